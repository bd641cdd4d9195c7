// Test doubles of the racer markers: a name label that counts its set-up calls, and a pointer.
#pragma once

#include "hud/racer_name.h"
#include "hud/racer_pointer.h"

namespace apex::testing {

class FakeRacerName : public RacerName {
  APEX_COMPONENT(FakeRacerName)

 public:
  int initialized = 0;
  void Initialize() override { ++initialized; }
};

class FakeRacerPointer : public RacerPointer {
  APEX_COMPONENT(FakeRacerPointer)
};

}  // namespace apex::testing
