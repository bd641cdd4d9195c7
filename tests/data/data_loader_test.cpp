// Race preferences from the store into the race controller: every key, log line and refusal.
#include "data/data_loader.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

// Runs LoadRacePreferences against a store held in memory and compares the fields of a
// RaceManager, and the lines logged, with what each stored key should give. Each test writes keys
// through Store::Main(), calls the loader, then reads the race controller, which the loader
// reaches without being handed it. Vehicle names are resolved under the bundled content root, so
// that root is set for each test and cleared again afterwards.
class DataLoaderTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Store::SetMain(Store::OpenMemory());
    Content::Clear();
    Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
    // The race controller is made inactive so its own start-up does not run; only its fields
    // are read here.
    SceneObject* o = SceneObject::Create("Race", false);
    race = o->AddComponent<RaceManager>();
    // Set by hand, because start-up does not run on the inactive object and nothing in this
    // fixture passes the controller to the loader.
    RaceManager::instance = race;
    loader = o->AddComponent<DataLoader>();
  }
  void TearDown() override {
    Content::Clear();
    RuntimeTest::TearDown();
  }
  RaceManager* race = nullptr;
  DataLoader* loader = nullptr;
};

TEST_F(DataLoaderTest, NothingStoredChangesNothing) {
  loader->LoadRacePreferences();
  EXPECT_EQ(race->totalLaps, 3);
  EXPECT_EQ(race->totalRacers, 4);
  EXPECT_EQ(race->playerName, "You");
  EXPECT_TRUE(log.entries().empty());
}

// Opponents leaves the player out: 3 stored opponents give 4 racers. The stored word "Medium" maps
// to the enumerator Meduim, whose spelling is also the one logged. Comparing the whole list fixes
// the order of the lines as well as their text.
TEST_F(DataLoaderTest, StoredPreferencesWithTheirLogLines) {
  Store& s = Store::Main();
  s.SetString("PlayerName", "Ann");
  s.SetInt("Laps", 2);
  s.SetInt("Opponents", 3);
  s.SetString("AiDifficulty", "Medium");
  s.SetString("RaceType", "Elimination");
  loader->LoadRacePreferences();
  EXPECT_EQ(race->playerName, "Ann");
  EXPECT_EQ(race->totalLaps, 2);
  EXPECT_EQ(race->totalRacers, 4);
  EXPECT_EQ(race->aiDifficulty, OpponentControl::AiDifficulty::Meduim);
  EXPECT_EQ(race->_raceType, RaceManager::RaceType::Elimination);
  std::vector<std::string> lines;
  for (const LogEntry& e : log.entries()) lines.push_back(e.text);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Loading Player Name : Ann", "Loading Laps : 2", "Loading Racers : 4",
                       "Loading AI Difficulty : Meduim", "Loading Race Type : Elimination"}));
}

// Matching is exact, so "hard" and "circuit" in lower case select nothing. The fields are preset
// to Easy and SpeedTrap before each load, and have to come back unchanged.
TEST_F(DataLoaderTest, IgnoredValues) {
  struct Case {
    const char* key;
    const char* value;
    const char* logged;  ///< the one line expected, or "" for none
  };
  for (Case c : {Case{"AiDifficulty", "Custom", ""}, {"AiDifficulty", "hard", ""},
                 {"RaceType", "circuit", ""}, {"RaceType", "", "Race type was not loaded"},
                 {"PlayerName", "", ""}}) {
    // Store and log are emptied for each case; a key or line left from the one before would upset
    // the count of log entries.
    Store::Main().DeleteAll();
    log.Clear();
    race->_raceType = RaceManager::RaceType::SpeedTrap;
    race->aiDifficulty = OpponentControl::AiDifficulty::Easy;
    Store::Main().SetString(c.key, c.value);
    loader->LoadRacePreferences();
    EXPECT_EQ(race->_raceType, RaceManager::RaceType::SpeedTrap) << c.key << "=" << c.value;
    EXPECT_EQ(race->aiDifficulty, OpponentControl::AiDifficulty::Easy);
    EXPECT_EQ(race->playerName, "You");
    if (*c.logged) {
      ASSERT_EQ(log.entries().size(), 1u);
      EXPECT_EQ(log.entries()[0].text, c.logged);
    } else {
      EXPECT_TRUE(log.entries().empty()) << c.key << "=" << c.value;
    }
  }
}

// A value with a path separator must not load a vehicle, and neither must a plain name with no
// file behind it. The log line still appears, since it reports the stored value and not the
// outcome.
TEST_F(DataLoaderTest, PlayerVehicleMustBeAPlainName) {
  struct Case {
    const char* value;
  };
  for (Case c : {Case{"../templates/x"}, {"/etc/passwd"}, {"a\\b"}, {"sub/dir"}, {"NoSuchBike"}}) {
    Store::Main().SetString("PlayerVehicle", c.value);
    race->playerCar = nullptr;
    loader->LoadRacePreferences();
    EXPECT_EQ(race->playerCar.get(), nullptr) << c.value;
    EXPECT_TRUE(log.Contains(std::string("Loading Player Vehicle : ") + c.value));
  }
  EXPECT_FALSE(DataLoader::IsPlainName(".."));
}

TEST_F(DataLoaderTest, PlayerVehicleResolvesInsideTheResourceFolder) {
  // The process id in the folder name keeps test processes running side by side out of each
  // other's files.
  auto root = std::filesystem::temp_directory_path() /
              ("apex_data_loader_" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "resources/PlayerVehicles");
  std::ofstream(root / "resources/PlayerVehicles/RoadBike.json") << R"({"name": "RoadBike"})";
  Content::SetBundledRoot(root.string());
  Store::Main().SetString("PlayerVehicle", "RoadBike");
  loader->LoadRacePreferences();
  ASSERT_NE(race->playerCar.get(), nullptr);
  EXPECT_EQ(race->playerCar->name, "RoadBike");
  // Content lets go of the temporary root before the folder is deleted beneath it.
  Content::Clear();
  std::filesystem::remove_all(root);
  EXPECT_TRUE(DataLoader::IsPlainName("RoadBike"));
}

}  // namespace
}  // namespace apex
