// The menu's lists from the content folders: the bundled vehicles and tracks with their prices
// and stats in price order, then the user folder's, each with what its info says or the defaults
// without one; a track whose info is wrong is left out with the file and field named.
#include "menu/menu_catalog.h"

#include <gtest/gtest.h>

#include "platform/content/content.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

class MenuCatalogTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    Content::SetUserRoot(std::string(APEX_TEST_SUPPORT_DIR) + "/content/menu_user");
  }
  void TearDown() override {
    Content::SetUserRoot("");
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }
};

TEST_F(MenuCatalogTest, VehiclesBundledFirstByPriceThenTheUsersOwn) {
  std::vector<MenuManager::MenuVehicle> vehicles = MenuCatalog::ContentVehicles({"Coupe"});
  struct Row {
    const char* name;
    const char* resource;
    int price;
    bool unlocked;
    float speed;
  };
  std::vector<Row> want{{"Dirt Bike", "DirtBike", 0, true, 0.62f},
                        {"Hatch", "Hatch", 2000, false, 0.72f},
                        {"Road Bike", "RoadBike", 8000, false, 0.93f},
                        {"Plain", "Plain", 0, true, 0.5f},  // no info: free, owned, middle stats
                        {"Go Kart", "Kart", 1200, false, 0.3f}};
  ASSERT_EQ(vehicles.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].name);
    EXPECT_EQ(vehicles[i].name, want[i].name);
    EXPECT_EQ(vehicles[i].resourceName, want[i].resource);
    EXPECT_EQ(vehicles[i].price, want[i].price);
    EXPECT_EQ(vehicles[i].unlocked, want[i].unlocked);
    EXPECT_FLOAT_EQ(vehicles[i].speed, want[i].speed);
  }
  // Stat bars follow the price among the bundled vehicles, so a dearer vehicle never shows slower.
  EXPECT_LT(vehicles[0].speed, vehicles[1].speed);
  EXPECT_LT(vehicles[1].speed, vehicles[2].speed);
}

TEST_F(MenuCatalogTest, TracksWithTheirInfoAndABrokenOneLeftOutWithItsError) {
  std::vector<MenuManager::MenuTrack> tracks = MenuCatalog::ContentTracks({});
  std::vector<std::string> names;
  for (const auto& t : tracks) names.push_back(t.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Coastline", "Ridge", "Dustbowl", "Nodes", "The Loop"}));
  const MenuManager::MenuTrack& loop = tracks.back();
  EXPECT_EQ(loop.sceneName, "Loop");
  EXPECT_EQ(loop.price, 700);
  EXPECT_FALSE(loop.unlocked);
  EXPECT_EQ(loop.raceType, RaceManager::RaceType::Elimination);
  EXPECT_EQ(loop.laps, 5);
  EXPECT_EQ(loop.aiCount, 2);
  EXPECT_EQ(loop.aiDifficulty, OpponentControl::AiDifficulty::Easy);
  const MenuManager::MenuTrack& nodes = tracks[3];
  EXPECT_TRUE(nodes.unlocked);
  EXPECT_EQ(nodes.price, 0);
  EXPECT_EQ(nodes.laps, 3);
  EXPECT_EQ(nodes.aiCount, 4);
  ASSERT_EQ(log.entries().size(), 1u);
  EXPECT_EQ(log.entries()[0].text,
            std::string(APEX_TEST_SUPPORT_DIR) +
                "/content/menu_user/scenes/Broken.scene.json: /objects/1/children/0/components/1/"
                "laps: expected integer, got string \"many\"");

  // Each gets a picture drawn from its route and its measured length.
  for (MenuManager::MenuTrack& t : tracks) {
    SCOPED_TRACE(t.name);
    MenuCatalog::CompleteTrack(t);
    ASSERT_NE(t.image, nullptr);
    EXPECT_EQ(t.image->width(), MenuCatalog::kPictureSize);
    EXPECT_FALSE(t.trackLength.empty());
  }
  EXPECT_EQ(tracks[0].trackLength, "2.3 km");
}

}  // namespace
}  // namespace apex
