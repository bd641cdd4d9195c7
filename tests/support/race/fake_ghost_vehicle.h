// Test double of the ghost recorder: logs its operations in call order.
#pragma once

#include <string>
#include <vector>

#include "replay/ghost_vehicle.h"

namespace apex::testing {

class FakeGhostVehicle : public GhostVehicle {
  APEX_COMPONENT(FakeGhostVehicle)

 public:
  std::vector<std::string> calls;

  // Only the calls are of interest: no recording, playback or kept laps.
  void Start() override {}
  void FixedUpdate() override {}

  void StartGhost() override {
    record = false;
    play = true;
    calls.push_back("StartGhost");
  }
  void CacheValues() override { calls.push_back("CacheValues"); }
  void UseCachedValues() override { calls.push_back("UseCachedValues"); }
  void ClearValues() override { calls.push_back("ClearValues"); }
};

}  // namespace apex::testing
