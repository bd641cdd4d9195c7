// The bundled menu played headless by pressing its buttons by name: through the panels to a
// loaded race with every choice applied, purchases, unlocks, customization kept in the store and
// on the race vehicle, the mended faults, and keyboard navigation over every panel.
#include <algorithm>
#include <set>

#include "data/menu_vehicle_info.h"
#include "data/player_data.h"
#include "main/headless_race.h"
#include "menu/menu_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_service.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/quality_settings.h"
#include "platform/render/render_settings.h"
#include "platform/ui/ui_dropdown.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "vehicle/vehicle_model.h"

namespace apex {
namespace {

// Plays the menu without a window: buttons are pressed by name, a frame runs after each press, and
// the results are read from the menu's panels, PlayerData, the store and the loaded race. A test
// writes its purse and choices to the store before LoadMenu, because the menu takes them up as it
// loads. Runtime::Reset followed by LoadMenu stands for a restart: the store lives on, so what
// shows again must have been saved. Cases that need a clean purse or no ownership also put a new
// memory store in place. LoadMenu refreshes the fixture's menu pointer, so it has to follow a
// reset before the pointer is used.
class MenuFlowTest : public testing::MenuTest {
 protected:
  /// The main texture paths on the renderers of an object, for the looks applied to it.
  /// The textures a vehicle shows: its renderers' and those its generated model makes its
  /// renderers with once it is drawn.
  static std::set<std::string> TexturePaths(SceneObject& root) {
    std::set<std::string> paths;
    // Empty material slots and materials without a main texture add nothing, and the set folds a
    // texture shared by several renderers into one path.
    auto add = [&paths](const std::shared_ptr<Material>& m) {
      if (m && m->mainTexture) paths.insert(m->mainTexture->path);
    };
    for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>())
      for (const auto& m : r->materials) add(m);
    // The model's paint and rim are read directly, since no renderer carries them until the model
    // has been drawn.
    for (VehicleModel* model : root.GetComponentsInChildren<VehicleModel>()) {
      add(model->paint);
      add(model->rim);
    }
    return paths;
  }
};

// Follows one purse through the whole path: 20000 less 2000 for the hatch leaves 18000, less 500
// for the red paint leaves 17500, and that sum must still be there after the restart.
TEST_F(MenuFlowTest, FromTheMainPanelToALoadedRaceWithEveryChoice) {
  Store::Main().SetInt("Currency", 20000);
  LoadMenu();
  ASSERT_EQ(menu->state, State::Main);
  EXPECT_EQ(Text(menu->playerCurrency), "20,000");

  // Buy the hatch, choose it and paint it red.
  ASSERT_TRUE(Press("GarageButton"));
  EXPECT_EQ(menu->state, State::VehicleSelect);
  // The list index is kept because the store saves the choice as an index under SelectedVehicle.
  // It is compared again after the restart, which works while the menu lists the same content in
  // the same order.
  const int hatch = VehicleNamed("Hatch");
  ASSERT_GE(hatch, 0);
  PageToVehicle(hatch);
  // A vehicle that is not owned offers its buy button in place of select, so the purchase has to
  // come first.
  EXPECT_FALSE(Shown("SelectButton"));
  ASSERT_TRUE(Press("BuyVehicleButton"));
  EXPECT_EQ(Text(menu->promptTitle), "CONFIRM ACTION");
  ASSERT_TRUE(Press("AcceptButton"));
  EXPECT_FALSE(Shown("PromptPanel"));
  EXPECT_EQ(PlayerData::currency, 18000);
  ASSERT_TRUE(Press("CustomizeButton"));
  ASSERT_TRUE(Press("ColorRed"));
  EXPECT_EQ(Text(menu->itemPrice), "500 Cr");
  ASSERT_TRUE(Press("BuyButton"));
  ASSERT_TRUE(Press("AcceptButton"));
  EXPECT_EQ(menu->state, State::VehicleSelect) << "a purchase in the garage goes back a panel";
  EXPECT_EQ(PlayerData::currency, 17500);
  ASSERT_TRUE(Press("SelectButton"));
  EXPECT_EQ(menu->state, State::Main);
  EXPECT_EQ(Store::Main().GetInt("SelectedVehicle"), hatch);

  // Set the race up on Coastline: speed trap, 4 laps, 2 opponents, hard.
  ASSERT_TRUE(Press("RaceButton"));
  EXPECT_EQ(menu->state, State::TrackSelect);
  PageToTrack(TrackNamed("Coastline"));
  // The presses step from the values Coastline starts with, so a change to that track's own race
  // defaults changes the texts expected below.
  for (const char* press : {"RaceTypeUp", "RaceTypeUp", "RaceTypeUp", "LapsUp", "OpponentsDown",
                            "DifficultyUp", "DifficultyUp", "DifficultyUp"})
    ASSERT_TRUE(Press(press)) << press;
  EXPECT_EQ(Text(menu->raceType), "SpeedTrap");
  EXPECT_EQ(Text(menu->lapCount), "4");
  EXPECT_EQ(Text(menu->aiCount), "2");
  EXPECT_EQ(Text(menu->aiDifficulty), "Hard");
  // No race has been run on this store, so the best time shows its placeholder.
  EXPECT_EQ(Text(menu->bestTime), "--:--:--");
  ASSERT_TRUE(Press("PlayButton"));
  EXPECT_EQ(menu->state, State::Loading);
  EXPECT_TRUE(Shown("LoadingPanel"));

  // The track loads in the background; the bar follows it until the race scene runs.
  std::vector<float> bar;
  // The limit of 60 frames turns a load that hangs into a failed assertion below instead of an
  // endless loop.
  for (int i = 0; i < 60 && SceneManager::GetActiveScene().name() != "Coastline"; ++i) {
    // The menu is looked up anew on each pass, because it may be gone once the race scene has
    // replaced it.
    if (MenuManager* m = Object::FindObjectOfType<MenuManager>())
      bar.push_back(m->loadingBar->fillAmount);
    StepFrames(1);
  }
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Coastline");
  // Sorted samples mean the bar did not move backwards, and a last sample above zero means it
  // moved at all. A bar stuck at zero would pass the first check alone.
  EXPECT_TRUE(std::is_sorted(bar.begin(), bar.end()));
  EXPECT_GT(bar.back(), 0.0f);
  StepFrames(2);
  RaceManager* race = RaceManager::instance;
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(race->_raceType, RaceManager::RaceType::SpeedTrap);
  EXPECT_EQ(race->totalLaps, 4);
  // The total counts the player too: 2 opponents and the player make 3.
  EXPECT_EQ(race->totalRacers, 3);
  EXPECT_EQ(race->aiDifficulty, OpponentControl::AiDifficulty::Hard);
  SceneObject* player = SceneObject::FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->GetComponent<Statistics>()->racerDetails.vehicleName, "Hatch");
  EXPECT_TRUE(TexturePaths(*player).count("textures/paint/red")) << "the bought colour is raced";

  // The next start of the game shows every choice again.
  Runtime::Get().Reset();
  LoadMenu();
  EXPECT_EQ(PlayerData::currency, 17500);
  EXPECT_EQ(menu->vehicleIndexShown(), hatch);
  // The showroom body takes its texture from the store here, since the reset dropped the object
  // that was painted before.
  EXPECT_EQ(menu->menuVehicles[static_cast<size_t>(hatch)].vehicleBody->mainTexture->path,
            "textures/paint/red");
  ASSERT_TRUE(Press("RaceButton"));
  EXPECT_EQ(Text(menu->trackName), "Coastline");
  EXPECT_EQ(Text(menu->raceType), "SpeedTrap");
  EXPECT_EQ(Text(menu->lapCount), "4");
  EXPECT_EQ(Text(menu->aiCount), "2");
  EXPECT_EQ(Text(menu->aiDifficulty), "Hard");
  ASSERT_TRUE(Press("BackButton"));
  EXPECT_EQ(Text(menu->menuState), "") << "the main panel shows no panel title";
}

// The menu's dark showroom environment ends with the menu: a race entered from it is lit and
// fogged as one started straight from the command line.
TEST_F(MenuFlowTest, ARaceEnteredFromTheMenuLooksAsOneStartedDirectly) {
  // Flattens the shared render settings and the quality level into one list, so that two looks
  // compare in a single check. A setting missing from this list could leak from the menu into the
  // race unnoticed, so a new one belongs here too.
  auto look = [] {
    const auto& r = RenderSettings::ambientLight;
    return std::vector<float>{r.r, r.g, r.b,
                              RenderSettings::fog ? 1.0f : 0.0f,
                              RenderSettings::fogColor.r, RenderSettings::fogColor.g,
                              RenderSettings::fogColor.b,
                              static_cast<float>(RenderSettings::fogMode),
                              RenderSettings::fogDensity, RenderSettings::fogStartDistance,
                              RenderSettings::fogEndDistance,
                              RenderSettings::skyTopColor.r, RenderSettings::skyTopColor.g,
                              RenderSettings::skyTopColor.b,
                              RenderSettings::skyHorizonColor.r, RenderSettings::skyHorizonColor.g,
                              RenderSettings::skyHorizonColor.b,
                              RenderSettings::skyGroundColor.r, RenderSettings::skyGroundColor.g,
                              RenderSettings::skyGroundColor.b, RenderSettings::hazeStrength,
                              RenderSettings::cloudCover, RenderSettings::cloudSpeed,
                              RenderSettings::sunSize,
                              static_cast<float>(QualitySettings::GetQualityLevel())};
  };
  LoadMenu();
  // Taken while the menu is still up. Without proof that the showroom differs from the race, the
  // equality at the end would also hold if neither scene set anything.
  const std::vector<float> showroom = look();
  ASSERT_TRUE(Press("RaceButton"));
  PageToTrack(TrackNamed("Coastline"));
  ASSERT_TRUE(Press("PlayButton"));
  for (int i = 0; i < 60 && SceneManager::GetActiveScene().name() != "Coastline"; ++i)
    StepFrames(1);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Coastline");
  StepFrames(2);
  const std::vector<float> fromMenu = look();

  // A fresh start: nothing read yet, the look as the program begins with it.
  Runtime::Get().Reset();
  Content::Clear();
  // These settings are shared by the whole process. Left as they were, the direct start could
  // match merely by inheriting the values of the race before it.
  RenderSettings::Reset();
  ASSERT_TRUE(SceneManager::LoadScene("Coastline"));
  StepFrames(2);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Coastline");
  EXPECT_NE(showroom, fromMenu) << "the showroom has a look of its own";
  EXPECT_EQ(fromMenu, look());
}

// The settings panel shows the level in force (a window may have chosen it for the renderer)
// without storing it: only the player's own pick is kept.
TEST_F(MenuFlowTest, TheSettingsShowTheLevelInForceWithoutStoringIt) {
  // Stands for a level picked outside the menu: it is in force, yet the store has no GraphicLevel
  // key.
  QualitySettings::SetQualityLevel(1);
  LoadMenu();
  ASSERT_NE(menu->graphicLevel, nullptr);
  EXPECT_EQ(menu->graphicLevel->value(), 1);
  EXPECT_FALSE(Store::Main().HasKey("GraphicLevel"));
  // Setting the dropdown's value counts as the player's pick, so it both takes effect and is
  // stored.
  menu->graphicLevel->SetValue(3);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
  EXPECT_EQ(Store::Main().GetInt("GraphicLevel"), 3);
  // The quality level is shared by the process, so it is put back for the tests that follow.
  QualitySettings::ResetToDefaults();
}

// The hatch costs 2000, and the cases stand around that edge: 1999 is one short and is refused,
// 2000 is just enough and leaves 0, and 9000 leaves 7000.
TEST_F(MenuFlowTest, BuyingWithEnoughAndWithTooLittleCurrency) {
  struct Case {
    int currency;
    bool confirm;
    int left;  ///< after accepting, or unchanged after closing
  };
  for (Case c : {Case{1999, false, 1999}, Case{2000, true, 0}, Case{9000, true, 7000}}) {
    SCOPED_TRACE(c.currency);
    Runtime::Get().Reset();
    // A new store for each case: the hatch bought in the second would otherwise already be owned
    // in the third, with no buy button to press.
    Store::SetMain(Store::OpenMemory());
    Store::Main().SetInt("Currency", c.currency);
    LoadMenu();
    ASSERT_TRUE(Press("GarageButton"));
    const int hatch = VehicleNamed("Hatch");
    PageToVehicle(hatch);
    EXPECT_EQ(Text(menu->itemPrice), "2,000");
    EXPECT_TRUE(menu->locked->enabled());
    ASSERT_TRUE(Press("BuyVehicleButton"));
    EXPECT_TRUE(Shown("PromptPanel"));
    EXPECT_EQ(Shown("AcceptButton"), c.confirm);
    EXPECT_TRUE(Shown("CancelButton"));
    EXPECT_FALSE(Shown("AdsButton")) << "no ads manager, no advert offered";
    EXPECT_EQ(Text(menu->promptTitle), c.confirm ? "CONFIRM ACTION" : "NOT ENOUGH CURRENCY");
    ASSERT_TRUE(Press(c.confirm ? "AcceptButton" : "CancelButton"));
    EXPECT_FALSE(Shown("PromptPanel"));
    EXPECT_EQ(PlayerData::currency, c.left);
    EXPECT_EQ(Store::Main().GetInt("Currency"), c.left);
    EXPECT_EQ(menu->menuVehicles[static_cast<size_t>(hatch)].unlocked, c.confirm);
    // Ownership is stored as 1 under the vehicle's name. A refused purchase leaves no such mark,
    // and the key reads as 0.
    EXPECT_EQ(Store::Main().GetInt("Hatch"), c.confirm ? 1 : 0);
    EXPECT_EQ(Shown("SelectButton"), c.confirm);
    EXPECT_EQ(Shown("BuyVehicleButton"), !c.confirm);
  }
}

// Loading the purse first puts the starting 1000 in place, so the reward makes 1000 + 1500 = 2500.
// Ridge is unlocked through PlayerData before the menu exists, so the menu has to learn of it as
// it loads.
TEST_F(MenuFlowTest, ARaceRewardPaysIntoTheShownPurseAndItsUnlockShowsAsOwned) {
  PlayerData::LoadCurrency();  // a first run, as the menu or a race starts it
  PlayerData::AddCurrency(1500);
  PlayerData::Unlock("Ridge");
  LoadMenu();
  EXPECT_EQ(Text(menu->playerCurrency), "2,500");
  ASSERT_TRUE(Press("RaceButton"));
  PageToTrack(TrackNamed("Ridge"));
  EXPECT_TRUE(Shown("PlayButton"));
  EXPECT_FALSE(Shown("BuyTrackButton"));
  // An owned track shows no price, while Dustbowl, still locked, shows its 3,000.
  EXPECT_EQ(Text(menu->itemPrice), "");
  PageToTrack(TrackNamed("Dustbowl"));
  EXPECT_FALSE(Shown("PlayButton"));
  EXPECT_EQ(Text(menu->itemPrice), "3,000");
}

// Without opponents the player is the sole racer and so the winner, which makes the reward
// certain. The store starts without a purse, so the race itself has to put the starting sum there
// before it adds the prize.
TEST_F(MenuFlowTest, AHeadlessRaceOnANewStoreStartsFromTheStartingPurse) {
  HeadlessRaceOptions o;
  o.track = "Coastline";
  o.laps = 1;
  o.opponents = 0;
  o.print = false;
  HeadlessRaceReport report = HeadlessRace::Race(o);
  ASSERT_EQ(report.exitCode, 0);
  ASSERT_EQ(report.racers.size(), 1u);
  EXPECT_EQ(Store::Main().GetInt("Currency"), PlayerData::kStartingCurrency + 1500)
      << "1000 to start with and the winner's 1500";
}

TEST_F(MenuFlowTest, TheShowroomShowsTheVehicleLastRacedFromTheCommandLine) {
  // The hatch chosen in the menu, then a command-line race on the dirt bike: the garage opens on
  // the dirt bike, and a later choice in the menu wins again.
  Store::Main().SetInt("Currency", 20000);
  LoadMenu();
  const int hatch = VehicleNamed("Hatch"), bike = VehicleNamed("Dirt Bike");
  ASSERT_TRUE(Press("GarageButton"));
  PageToVehicle(hatch);
  ASSERT_TRUE(Press("BuyVehicleButton"));
  ASSERT_TRUE(Press("AcceptButton"));
  ASSERT_TRUE(Press("SelectButton"));
  EXPECT_EQ(Store::Main().GetString("PlayerVehicle"), "Hatch");

  // What the window's command line writes before its race.
  HeadlessRaceOptions o;
  o.track = "Coastline";
  // The command line uses the resource name DirtBike, while the menu lists the vehicle as Dirt
  // Bike. The menu has to match the stored PlayerVehicle by resource name to open on it.
  o.vehicle = "DirtBike";
  HeadlessRace::StorePreferences(o, Store::Main());
  Runtime::Get().Reset();
  LoadMenu();
  EXPECT_EQ(menu->vehicleIndexShown(), bike);
  ASSERT_TRUE(Press("GarageButton"));
  EXPECT_EQ(menu->vehicleIndexShown(), bike);
  // The hatch is still owned from the purchase above, so the select button is there without buying
  // again.
  PageToVehicle(hatch);
  ASSERT_TRUE(Press("SelectButton"));
  Runtime::Get().Reset();
  LoadMenu();
  EXPECT_EQ(menu->vehicleIndexShown(), hatch);
}

TEST_F(MenuFlowTest, CustomizationIsKeptInTheStoreAndShownAgainAfterARestart) {
  Store::Main().SetInt("Currency", 5000);
  LoadMenu();
  // On a new store the menu opens on a vehicle the player owns, so it can be customized without
  // buying one first.
  const int bike = menu->vehicleIndexShown();
  const std::string name = menu->menuVehicles[static_cast<size_t>(bike)].name;
  ASSERT_TRUE(Press("GarageButton"));
  ASSERT_TRUE(Press("CustomizeButton"));
  // A colour at 500 and a rim at 300 make one cart, one prompt and one deduction.
  ASSERT_TRUE(Press("ColorBlue"));
  ASSERT_TRUE(Press("RimSilver"));
  // One colour and one rim add up: 500 + 300 = 800. The purse then falls once, from 5000 to 4200.
  EXPECT_EQ(menu->cartTotal(), 800);
  EXPECT_EQ(Text(menu->itemPrice), "800 Cr");
  EXPECT_TRUE(Shown("BuyButton"));
  EXPECT_FALSE(Shown("ApplyButton"));
  ASSERT_TRUE(Press("BuyButton"));
  ASSERT_TRUE(Press("AcceptButton"));
  EXPECT_EQ(PlayerData::currency, 4200);
  const Store& store = Store::Main();
  // Keys end in the vehicle's name, so each vehicle keeps its own look. The Current keys hold the
  // index in use, here colour 1 and rim 0. The keys with the index inside them mark that item as
  // owned, and BodyTexture holds the path of the paint.
  EXPECT_EQ(store.GetInt("CurrentBodyColor" + name), 1);
  EXPECT_EQ(store.GetInt("CurrentRim" + name), 0);
  EXPECT_EQ(store.GetInt("BodyColor1" + name), 1);
  EXPECT_EQ(store.GetInt("VehicleRim0" + name), 1);
  EXPECT_EQ(store.GetString("BodyTexture" + name), "textures/paint/blue");

  // Owned now: picking it again shows apply, costs nothing and goes back.
  ASSERT_TRUE(Press("CustomizeButton"));
  EXPECT_EQ(Text(menu->bodyColors[1].priceText), "Owned");
  EXPECT_EQ(Text(menu->bodyColors[0].priceText), "500");
  ASSERT_TRUE(Press("ColorBlue"));
  // A cart made of owned items costs nothing, so apply takes the place of buy and no prompt comes
  // up.
  EXPECT_TRUE(Shown("ApplyButton"));
  EXPECT_FALSE(Shown("BuyButton"));
  ASSERT_TRUE(Press("ApplyButton"));
  EXPECT_EQ(menu->state, State::VehicleSelect);
  EXPECT_EQ(PlayerData::currency, 4200);

  // A preview left with back puts the applied look back.
  ASSERT_TRUE(Press("CustomizeButton"));
  ASSERT_TRUE(Press("ColorPurple"));
  // The preview paints the showroom vehicle itself, which is why going back has to restore the
  // blue and not merely drop the choice.
  EXPECT_EQ(menu->menuVehicles[static_cast<size_t>(bike)].vehicleBody->mainTexture->path,
            "textures/paint/purple");
  ASSERT_TRUE(Press("BackButton"));
  EXPECT_EQ(menu->menuVehicles[static_cast<size_t>(bike)].vehicleBody->mainTexture->path,
            "textures/paint/blue");
  ASSERT_TRUE(Press("CustomizeButton"));
  // Leaving with back also empties the cart; a purple left in it would be charged with the next
  // purchase.
  EXPECT_EQ(menu->cartTotal(), 0);
  EXPECT_FALSE(Shown("BuyButton"));

  // A new start of the menu shows the applied look on the showroom vehicle.
  Runtime::Get().Reset();
  LoadMenu();
  const MenuManager::MenuVehicle& again = menu->menuVehicles[static_cast<size_t>(bike)];
  ASSERT_TRUE(again.vehicleBody && again.vehicleBody->mainTexture);
  EXPECT_EQ(again.vehicleBody->mainTexture->path, "textures/paint/blue");
  EXPECT_EQ(again.VehicleRims->mainTexture->path, "textures/rims/silver");
  EXPECT_TRUE(Errors().empty());
}

// A bad vehicle index falls back quietly to the Dirt Bike, whether it is beyond the list, negative
// or points to a vehicle not owned. A bad colour or rim index logs one error that names the index
// and leaves the body without a stored texture.
TEST_F(MenuFlowTest, StoredValuesOutsideTheListsAreMendedAtStart) {
  // Keys as a shorter list, an edited store or an older version may leave them.
  struct Case {
    const char* key;
    int value;
    const char* error;  ///< the error logged, or "" for none
  };
  const std::string bike = "Dirt Bike";
  for (Case c :
       {Case{"SelectedVehicle", 99, ""}, Case{"SelectedVehicle", -3, ""},
        Case{"SelectedVehicle", 3, ""},  // a vehicle not owned
        Case{"CurrentBodyColorDirt Bike", 42, "color"}, Case{"CurrentRimDirt Bike", -1, "rim"}}) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.value));
    Runtime::Get().Reset();
    // Errors() gathers from the whole log, so an error left from the case before would spoil the
    // count of one.
    log.Clear();
    Store::SetMain(Store::OpenMemory());
    Store::Main().SetInt("Currency", 100);
    Store::Main().SetInt(c.key, c.value);
    LoadMenu();
    EXPECT_EQ(menu->vehicleIndexShown(), VehicleNamed(bike));
    std::vector<std::string> errors = Errors();
    // An empty text marks the cases that must stay silent, so its first character decides which
    // checks run.
    if (*c.error) {
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_EQ(errors[0], std::string("You haven't properly configured ") + c.error +
                               " customizations for this vehicle! Ensure you have assigned a "
                               "material for your vehicle and the index [" +
                               std::to_string(c.value) +
                               "] of this customization exists or "
                               "isn't null.");
      EXPECT_EQ(
          menu->menuVehicles[static_cast<size_t>(VehicleNamed(bike))].vehicleBody->mainTexture,
          nullptr)
          << "the vehicle keeps its own look";
    } else {
      EXPECT_TRUE(errors.empty());
    }
    EXPECT_TRUE(Press("GarageButton"));
    EXPECT_TRUE(Shown("SelectButton")) << "the vehicle shown is owned";
  }
}

// Auto acceleration has a store key of its own, apart from MobileControlType. Choosing another
// scheme must therefore remove that key, or the next start would switch auto acceleration on
// again.
TEST_F(MenuFlowTest, ChoosingTouchOrTiltClearsTheStoredAutoAcceleration) {
  struct Case {
    const char* toggle;
    const char* scheme;
  };
  for (Case c : {Case{"TouchSteer", "Touch"}, Case{"TiltSteer", "Tilt"}}) {
    SCOPED_TRACE(c.toggle);
    Runtime::Get().Reset();
    Store::SetMain(Store::OpenMemory());
    Store::Main().SetInt("Currency", 100);
    Store::Main().SetString("AutoAcceleration", "Accel");
    LoadMenu();
    EXPECT_TRUE(menu->mobileAutoAcceleration->isOn());
    ASSERT_TRUE(Press("SettingsButton"));
    // Toggles are clicked directly, because Press finds buttons by name and these are not buttons.
    SceneObject::Find(c.toggle)->GetComponent<UIToggle>()->OnPointerClick();
    EXPECT_FALSE(menu->mobileAutoAcceleration->isOn());
    EXPECT_TRUE(SceneObject::Find(c.toggle)->GetComponent<UIToggle>()->isOn());
    EXPECT_FALSE(Store::Main().HasKey("AutoAcceleration"));
    EXPECT_EQ(Store::Main().GetString("MobileControlType"), c.scheme);
    // And auto acceleration chosen again is stored again, the others switched off.
    menu->mobileAutoAcceleration->OnPointerClick();
    EXPECT_EQ(Store::Main().GetString("AutoAcceleration"), "Accel");
    EXPECT_FALSE(SceneObject::Find(c.toggle)->GetComponent<UIToggle>()->isOn());
  }
}

TEST_F(MenuFlowTest, AFailedTrackLoadReturnsToTrackSelect) {
  LoadMenu();
  MenuManager::MenuTrack missing;
  missing.name = "Atlantis";
  missing.sceneName = "Atlantis";
  missing.unlocked = true;
  // The track is added after the menu has built its lists, so it can be picked like the others
  // although no scene of that name exists.
  menu->menuTracks.push_back(missing);
  ASSERT_TRUE(Press("RaceButton"));
  PageToTrack(static_cast<int>(menu->menuTracks.size()) - 1);
  ASSERT_TRUE(Press("PlayButton"));
  StepFrames(2);
  EXPECT_EQ(menu->state, State::TrackSelect);
  EXPECT_TRUE(Shown("TrackSelectPanel"));
  EXPECT_FALSE(Shown("LoadingPanel"));
  ASSERT_NE(menu->loadOperation(), nullptr);
  // The operation stays readable after the panel has changed back, so the failure can still be
  // told from a load that is merely unfinished.
  EXPECT_TRUE(menu->loadOperation()->failed);
  std::vector<std::string> errors = Errors();
  ASSERT_FALSE(errors.empty());
  // The menu's own message is expected last, which leaves room for errors logged by the load
  // before it.
  EXPECT_EQ(errors.back(),
            "Menu: the track scene 'Atlantis' could not be loaded; back to track select");
}

// Settings are opened from track select on purpose: going back must lead there and not straight to
// the main panel. Cancel acts at once, so the state is read without running a frame.
TEST_F(MenuFlowTest, PanelsGoBackOneLevelAndMainQuits) {
  LoadMenu();
  ASSERT_TRUE(Press("RaceButton"));
  ASSERT_TRUE(Press("SettingsButton"));
  EXPECT_EQ(menu->state, State::Settings);
  UIEventSystem::Cancel();  // Escape or B
  EXPECT_EQ(menu->state, State::TrackSelect) << "settings return to where they were opened";
  UIEventSystem::Cancel();
  EXPECT_EQ(menu->state, State::Main);
  // Checked before the last cancel, so that the quit is known to come from the main panel and not
  // from an earlier step.
  EXPECT_FALSE(Application::quitRequested());
  UIEventSystem::Cancel();
  EXPECT_TRUE(Application::quitRequested());
}

// Treats the focus as a graph. From the selectable focused at first, the four directions are tried
// on each one found, and every interactable button of the panel must turn up among those reached.
TEST_F(MenuFlowTest, KeyboardNavigationReachesAndPressesEveryButtonOfEachPanel) {
  Store::Main().SetInt("Currency", 100);
  LoadMenu();
  struct Case {
    const char* open;  ///< button pressed to reach the panel ("" for the main panel)
    const char* panel;
  };
  // The cases form one route, each starting on the panel where the one before ended. The two back
  // steps without a panel lead from customize through the garage to the main panel, and their walk
  // is skipped.
  for (Case c :
       {Case{"", "MainPanel"}, Case{"GarageButton", "VehicleSelectPanel"},
        Case{"CustomizeButton", "CustomizePanel"}, Case{"BackButton", ""}, Case{"BackButton", ""},
        Case{"RaceButton", "TrackSelectPanel"}, Case{"SettingsButton", "SettingsPanel"}}) {
    SCOPED_TRACE(c.open);
    if (*c.open) {
      ASSERT_TRUE(Press(c.open));
    }
    StepFrames(1);
    if (!*c.panel) continue;
    // Every shown button of the panel (and the paging arrows), found from the focus by arrows.
    std::set<UISelectable*> want;
    for (UIButton* b : SceneObject::Find(c.panel)->GetComponentsInChildren<UIButton>())
      if (b->IsInteractable()) want.insert(b);
    // The paging arrows are shared between panels and are not found below the panel object, so
    // they are added by name when shown.
    for (const char* arrow : {"NextArrow", "PrevArrow"})
      if (UIButton* b = UIButton::Find(arrow)) want.insert(b);
    ASSERT_NE(UIEventSystem::selected(), nullptr) << "the panel has the focus";
    std::set<UISelectable*> reached{UIEventSystem::selected()};
    std::vector<UISelectable*> todo{UIEventSystem::selected()};
    while (!todo.empty()) {
      UISelectable* from = todo.back();
      todo.pop_back();
      for (UIMoveDirection d : {UIMoveDirection::Left, UIMoveDirection::Right, UIMoveDirection::Up,
                                UIMoveDirection::Down}) {
        // Navigate moves the focus, so it is put back on the same selectable before each direction
        // is tried.
        UIEventSystem::SetSelected(from);
        UIEventSystem::Navigate(d);
        // The insert succeeds just once for each selectable, so none is queued twice and the walk
        // ends even though the arrows lead round in circles.
        if (UISelectable* to = UIEventSystem::selected(); to && reached.insert(to).second)
          todo.push_back(to);
      }
    }
    for (UISelectable* b : want)
      EXPECT_TRUE(reached.count(b)) << b->gameObject()->name << " cannot be reached";
  }

  // Pressing with Enter: the focused button of a fresh panel does its job.
  ASSERT_TRUE(Press("BackButton"));
  // The walk ended on settings opened from track select, so two steps back are needed to reach the
  // main panel.
  ASSERT_TRUE(Press("BackButton"));
  ASSERT_EQ(menu->state, State::Main);
  for (const char* name : {"GarageButton", "BackButton", "RaceButton", "NextArrow", "BackButton"}) {
    SCOPED_TRACE(name);
    UIEventSystem::SetSelected(UIButton::Find(name));
    State before = menu->state;
    int shownTrack = menu->trackIndexShown();
    UIEventSystem::Submit();
    StepFrames(1);
    // NextArrow stays on track select and changes the track instead of the state, so either change
    // counts as the button having worked.
    EXPECT_TRUE(menu->state != before || menu->trackIndexShown() != shownTrack);
  }
}

TEST_F(MenuFlowTest, APanelLeftWithThePointerGetsItsButtonBackAsTheFocus) {
  LoadMenu();
  // A pointer press focuses the button and changes the panel in the same frame.
  for (const char* name : {"GarageButton", "SettingsButton"}) {
    SCOPED_TRACE(name);
    UIEventSystem::SetSelected(UIButton::Find(name));
    ASSERT_TRUE(Press(name));
    ASSERT_NE(menu->state, State::Main);
    ASSERT_TRUE(Press("BackButton"));
    StepFrames(1);
    ASSERT_NE(UIEventSystem::selected(), nullptr);
    EXPECT_EQ(UIEventSystem::selected()->gameObject()->name, name);
  }
}

TEST_F(MenuFlowTest, AnAdvertOverThePromptKeepsTheFocusUntilItCloses) {
  LocalAdSettings settings;
  // The advert loads in 0.5 seconds and plays for 2. The runs of 0.6 and 2.2 seconds below go just
  // past these, so a change here needs a change there.
  settings.loadSeconds = 0.5f;
  settings.rewardedSeconds = 2;
  AdService::Set(std::make_unique<LocalAdService>(settings));
  // A failed assertion leaves the test early, but this destructor still runs. It resets the
  // runtime first, so that the service is taken away after the scene that used it.
  struct Unset {
    ~Unset() {
      Runtime::Get().Reset();
      AdService::Set(nullptr);
    }
  } unset;
  Store::Main().SetInt("Currency", 1000);
  LoadMenu();
  RunSeconds(0.6f);
  ASSERT_TRUE(Press("GarageButton"));
  PageToVehicle(VehicleNamed("Hatch"));
  ASSERT_TRUE(Press("BuyVehicleButton"));
  ASSERT_EQ(UIEventSystem::selected(), UIButton::Find("AdsButton")) << "too little: the advert";
  UIEventSystem::Submit();  // Enter
  StepFrames(2);
  ASSERT_TRUE(Shown(LocalAdScreen::kRootName));
  // The close button holds the focus from the start of the advert, which keeps Enter away from the
  // prompt below it.
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find(LocalAdScreen::kCloseName));
  RunSeconds(2.2f);
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find(LocalAdScreen::kCloseName));
  UIEventSystem::Submit();  // Enter closes the advert, and only that
  StepFrames(2);
  EXPECT_FALSE(Shown(LocalAdScreen::kRootName)) << "no second advert started under it";
  // The finished advert pays 500 once: 1000 + 500 = 1500. A second advert opened by the same Enter
  // would show in the check above.
  EXPECT_EQ(PlayerData::currency, 1500);
  EXPECT_EQ(UIEventSystem::selected(), UIButton::Find("AdsButton")) << "back on the prompt";
}

TEST_F(MenuFlowTest, AUsersVehicleAndTrackAreBoughtAndRacedLikeTheBundledOnes) {
  // Set before LoadMenu, because the lists are built from the content folders as the menu loads.
  Content::SetUserRoot(std::string(APEX_TEST_SUPPORT_DIR) + "/content/menu_user");
  // Clears the user folder even when an assertion ends the test early, so later tests list the
  // bundled content alone.
  struct Unset {
    ~Unset() { Content::SetUserRoot(""); }
  } unset;
  Store::Main().SetInt("Currency", 3000);
  LoadMenu();
  ASSERT_TRUE(Press("GarageButton"));
  const int kart = VehicleNamed("Go Kart");
  ASSERT_GE(kart, 0) << "the user's vehicle is listed";
  PageToVehicle(kart);
  EXPECT_EQ(Text(menu->itemPrice), "1,200");
  ASSERT_TRUE(Press("BuyVehicleButton"));
  ASSERT_TRUE(Press("AcceptButton"));
  EXPECT_EQ(PlayerData::currency, 1800);
  ASSERT_TRUE(Press("SelectButton"));

  ASSERT_TRUE(Press("RaceButton"));
  const int loop = TrackNamed("The Loop");
  ASSERT_GE(loop, 0) << "the user's track is listed";
  PageToTrack(loop);
  EXPECT_FALSE(Shown("PlayButton")) << "locked until bought";
  ASSERT_TRUE(Press("BuyTrackButton"));
  ASSERT_TRUE(Press("AcceptButton"));
  // The kart's 1200 and the track's 700 leave 3000 - 1200 - 700 = 1100.
  EXPECT_EQ(PlayerData::currency, 1100);
  // Ownership goes by the shown name, The Loop, while the scene that loads is called Loop. The
  // vehicle differs in the same way: PlayerVehicle holds Kart, and the raced object's info says Go
  // Kart.
  EXPECT_EQ(Store::Main().GetInt("The Loop"), 1);
  ASSERT_TRUE(Press("PlayButton"));
  for (int i = 0; i < 10 && SceneManager::GetActiveScene().name() != "Loop"; ++i) StepFrames(1);
  ASSERT_EQ(SceneManager::GetActiveScene().name(), "Loop");
  StepFrames(2);
  ASSERT_NE(RaceManager::instance, nullptr);
  // No race type was pressed in the menu, so Elimination comes from the track's own info.
  EXPECT_EQ(RaceManager::instance->_raceType, RaceManager::RaceType::Elimination);
  SceneObject* player = SceneObject::FindWithTag("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(Store::Main().GetString("PlayerVehicle"), "Kart");
  MenuVehicleInfo* info = player->GetComponent<MenuVehicleInfo>();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->name, "Go Kart") << "the user's vehicle is raced";
}

TEST_F(MenuFlowTest, UpAndDownWalkTheSettingsRowByRow) {
  LoadMenu();
  ASSERT_TRUE(Press("SettingsButton"));
  ASSERT_NE(UIEventSystem::selected(), nullptr);
  // The order of these names is the order expected on the panel; a row added or moved there has to
  // be added or moved here.
  const std::vector<std::string> rows{"GraphicLevel", "MasterVolume", "PlayerName",
                                      "TouchSteer",   "TiltSteer",    "AutoAcceleration"};
  EXPECT_EQ(UIEventSystem::selected()->gameObject()->name, rows.front());
  for (size_t i = 1; i < rows.size(); ++i) {
    UIEventSystem::Navigate(UIMoveDirection::Down);
    EXPECT_EQ(UIEventSystem::selected()->gameObject()->name, rows[i]);
  }
  // The test lowers i before the body runs, so i goes from 4 to 0 over the six rows. That makes
  // five steps up, from the last row back to the first, and the unsigned index is not used after
  // it passes zero.
  for (size_t i = rows.size() - 1; i-- > 0;) {
    UIEventSystem::Navigate(UIMoveDirection::Up);
    EXPECT_EQ(UIEventSystem::selected()->gameObject()->name, rows[i]);
  }
}

}  // namespace
}  // namespace apex
