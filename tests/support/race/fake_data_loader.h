// Test double of the race preference loader: writes fixed preferences into the race controller.
#pragma once

#include "data/data_loader.h"
#include "race/race_manager.h"

namespace apex::testing {

class FakeDataLoader : public DataLoader {
  APEX_COMPONENT(FakeDataLoader)

 public:
  int loads = 0;
  int laps = 7;

  void LoadRacePreferences() override {
    ++loads;
    if (RaceManager::instance) RaceManager::instance->totalLaps = laps;
  }
};

}  // namespace apex::testing
