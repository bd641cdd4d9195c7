// Race preferences from the store into RaceManager, with the log lines the menu's player sees.
#include "data/data_loader.h"

#include <array>

#include "data/menu_vehicle_info.h"
#include "platform/content/resources.h"
#include "platform/core/debug.h"
#include "platform/store/store.h"
#include "race/race_manager.h"

namespace apex {
namespace {

constexpr std::array<const char*, 7> kRaceTypeNames = {
    "Circuit", "LapKnockout", "TimeTrial", "SpeedTrap", "Checkpoints", "Elimination", "Drift"};

}  // namespace

bool DataLoader::IsPlainName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos)
    return false;
  if (name.find("..") != std::string_view::npos) return false;
  return name.find('\0') == std::string_view::npos;
}

void DataLoader::LoadRacePreferences() {
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  Store& store = Store::Main();

  if (store.HasKey("PlayerVehicle")) {
    std::string vehicle = store.GetString("PlayerVehicle");
    Debug::Log("Loading Player Vehicle : " + vehicle);
    // Only a plain name is looked up, inside the content folders; anything else leaves the
    // player vehicle empty and the race reports it missing.
    SceneObject* found =
        IsPlainName(vehicle) ? Resources::Load<SceneObject>(ResourceFolder + vehicle) : nullptr;
    race->playerCar = found;
    // The vehicle's applied looks are stored under its menu name, which defaults to the
    // resource's name; the copies raced take it from the template.
    auto* info = found ? found->GetComponent<MenuVehicleInfo>() : nullptr;
    if (info && info->name.empty()) info->name = vehicle;
  }
  if (store.HasKey("PlayerName")) {
    std::string name = store.GetString("PlayerName");
    if (!name.empty()) {
      Debug::Log("Loading Player Name : " + name);
      race->playerName = name;
    }
  }
  if (store.HasKey("Laps")) {
    int laps = store.GetInt("Laps");
    Debug::Log("Loading Laps : " + std::to_string(laps));
    race->totalLaps = laps;
  }
  if (store.HasKey("Opponents")) {
    int racers = store.GetInt("Opponents") + 1;
    Debug::Log("Loading Racers : " + std::to_string(racers));
    race->totalRacers = racers;
  }
  if (store.HasKey("AiDifficulty")) {
    std::string value = store.GetString("AiDifficulty");
    using Difficulty = OpponentControl::AiDifficulty;
    struct Entry {
      const char* stored;
      Difficulty difficulty;
      const char* name;
    };
    for (Entry e : {Entry{"Easy", Difficulty::Easy, "Easy"},
                    Entry{"Medium", Difficulty::Meduim, "Meduim"},
                    Entry{"Hard", Difficulty::Hard, "Hard"}}) {
      if (value != e.stored) continue;
      Debug::Log(std::string("Loading AI Difficulty : ") + e.name);
      race->aiDifficulty = e.difficulty;
    }
  }
  if (store.HasKey("RaceType")) {
    std::string value = store.GetString("RaceType");
    if (value.empty()) {
      Debug::Log("Race type was not loaded");
    } else {
      for (size_t i = 0; i < kRaceTypeNames.size(); ++i) {
        if (value != kRaceTypeNames[i]) continue;
        Debug::Log("Loading Race Type : " + value);
        race->_raceType = static_cast<RaceManager::RaceType>(i);
      }
    }
  }
}

}  // namespace apex
