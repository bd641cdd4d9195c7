// The race HUD's panels, per-frame read-outs, speedometer, messages, fades, pause, restart and
// exit, on a HUD and racers built in code.
#include "hud/race_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ads/my_ads_manager.h"
#include "hud/hud_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_settings.h"
#include "platform/core/mathf.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/text_mesh.h"
#include "platform/store/store.h"
#include "race/drift_point_controller.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"

namespace apex {
namespace {

// Adds two lookups to the HUD fixture: the top-level panels paired with their names, and the alpha
// of the full-screen fade image. Both read `hud` on each call, so they follow a HUD that is
// rebuilt after a Runtime reset. The tests mostly write race or racer state directly, step frames
// or call a HUD method, and then read the texts, colours and active flags that result.
class RaceUITest : public testing::HudTest {
 protected:
  /// Every panel by name, for checking which are shown.
  std::vector<std::pair<std::string, SceneObject*>> Panels() const {
    // The names serve as keys into a test's expected lists and as failure text. A panel added here
    // is expected hidden in any state whose list does not name it.
    return {{"StartingGridPanel", hud->startingGridPanel},
            {"RacePanel", hud->racePanel},
            {"PausePanel", hud->pausePanel},
            {"FailRacePanel", hud->failRacePanel},
            {"RaceCompletePanel", hud->raceCompletePanel},
            {"ReplayPanel", hud->replayPanel},
            {"MobilePanel", hud->mobilepanel}};
  }
  float FadeAlpha() const { return hud->screenFade->color.a; }
};

// The panels are checked right after SwitchRaceState with no frame stepped in between, so the
// switch itself has to swap them. Writing _raceState directly, as other tests do, would not
// exercise this path.
TEST_F(RaceUITest, EachRaceStateShowsItsPanelsAndTheTouchControlsOnlyWhileRacing) {
  MakeRace();
  MakeHud();
  struct Case {
    RaceState state;
    std::vector<std::string> shown;
  };
  // Each list is complete: a panel that is not named must be inactive, so Racing wants two of the
  // seven active and five inactive. StartingGrid comes last so that its panel has to come back
  // after the other states hid it.
  const Case cases[] = {
      {RaceState::Racing, {"RacePanel", "MobilePanel"}},
      {RaceState::Paused, {"PausePanel"}},
      {RaceState::Complete, {"RaceCompletePanel"}},
      {RaceState::KnockedOut, {"FailRacePanel"}},
      {RaceState::Replay, {"ReplayPanel"}},
      {RaceState::StartingGrid, {"StartingGridPanel"}},
  };
  for (const Case& c : cases) {
    race->SwitchRaceState(c.state);
    for (const auto& [name, panel] : Panels()) {
      bool expected = std::find(c.shown.begin(), c.shown.end(), name) != c.shown.end();
      EXPECT_EQ(panel->activeSelf(), expected) << name << " in state " << static_cast<int>(c.state);
    }
  }
}

// Panels are also chosen when the HUD starts, without a state switch. The two results panels are
// an either-or pair: a circuit race enables raceResultsPanel and a drift race driftResultsPanel.
TEST_F(RaceUITest, StartsWithThePanelsOfTheStateAndTheDriftPartsOnlyInADriftRace) {
  for (RaceType type : {RaceType::Circuit, RaceType::Drift}) {
    SCOPED_TRACE(static_cast<int>(type));
    // Removes the previous round's race and HUD. The new race must be made before the HUD, which
    // reads the race type as it starts.
    Runtime::Get().Reset();
    MakeRace(type);
    MakeHud();
    const bool drift = type == RaceType::Drift;
    EXPECT_TRUE(hud->startingGridPanel->activeSelf());
    EXPECT_FALSE(hud->racePanel->activeSelf());
    EXPECT_EQ(hud->driftUI.driftPanel->activeSelf(), drift);
    EXPECT_EQ(hud->driftResultsPanel->activeSelf(), drift);
    EXPECT_EQ(hud->raceResultsPanel->activeSelf(), !drift);
    // The medal targets are written once, in a drift race only.
    EXPECT_EQ(hud->driftUI.goldPoints->text, drift ? "10,000" : "");
    EXPECT_EQ(hud->driftUI.silverPoints->text, drift ? "5,000" : "");
    EXPECT_EQ(hud->driftUI.bronzePoints->text, drift ? "1,000" : "");
  }
}

// With no race the HUD has no state to pick panels from, so it leaves them active. The read-outs
// need the race as well: a tagged player is present here and the rank text is still not touched.
TEST_F(RaceUITest, WithoutARaceControllerThePanelsStayAsTheSceneSetThem) {
  MakeHud();
  for (const auto& [name, panel] : Panels()) EXPECT_TRUE(panel->activeSelf()) << name;
  EXPECT_TRUE(hud->driftUI.driftPanel->activeSelf());
  Statistics* player = MakeRacer("Player", true);
  player->rank = 1;
  // "stale" is a marker that the HUD does not write itself, so finding it afterwards means that
  // the text was not touched. Later tests use the same trick.
  hud->racingUI.rank->text = "stale";
  StepFrames(3);
  EXPECT_EQ(hud->racingUI.rank->text, "stale");
}

// The search for the player takes up a whole HUD update. A test that adds a racer and steps one
// frame would still see the old texts, so the finding frame has to pass before anything is
// checked.
TEST_F(RaceUITest, NothingIsWrittenUntilThePlayerIsFoundAndNothingMoreInThatFrame) {
  MakeRace();
  MakeHud();
  hud->racingUI.lap->text = "stale";
  StepFrames(3);
  EXPECT_EQ(hud->playerStatistics(), nullptr);
  EXPECT_EQ(hud->racingUI.lap->text, "stale");

  Statistics* player = MakeRacer("Player", true);
  StepFrames(1);
  EXPECT_EQ(hud->playerStatistics(), player);
  EXPECT_EQ(hud->racingUI.lap->text, "stale") << "the frame that finds the player writes nothing";
  StepFrames(1);
  EXPECT_EQ(hud->racingUI.lap->text, "Lap 0/3");
}

// One set of racer data is drawn under each race type in the table. The type is changed on a
// running race, so the HUD has to consult it every frame instead of remembering the one it started
// with. The outer loop repeats the table in three race states to show that these texts do not
// depend on the state.
TEST_F(RaceUITest, ReadOutTextsOfEveryRaceType) {
  MakeRace();
  MakeHud();
  Statistics* player = MakeRacer("Player", true);
  // Four standings give the 4 in "Pos 2/4"; the 2 is the player's rank, set below.
  std::vector<Statistics*> field{MakeRacer("A"), player, MakeRacer("B"), MakeRacer("C")};
  SetStandings(field);
  player->rank = 2;
  player->lap = 2;
  player->checkpoint = 0;
  // Five checkpoints a lap over three laps give the 15 in "CP 0/15".
  player->checkpoints.resize(5);
  player->currentLapTime = "00:12:34";
  player->totalRaceTime = "01:05:00";
  player->prevLapTime = "00:31:50";
  race->totalLaps = 3;
  // The Elimination row shows this counter in place of the lap time: 12.5 reads 00:12:50, as
  // minutes, seconds and hundredths.
  race->eliminationCounter = 12.5f;
  // The HUD looks up the best time under "BestTime" plus the active scene's name, so the key must
  // be put together the same way here or the best-time text falls back to dashes.
  const std::string bestKey = "BestTime" + SceneManager::GetActiveScene().name();
  Store::Main().SetString(bestKey, "00:30:00");
  FindPlayer();

  struct Case {
    RaceType type;
    const char *rank, *lap, *current, *total, *previous, *best;
  };
  // An empty string means that the text is cleared, not left alone, since it holds "stale"
  // beforehand. Checkpoints clears the total and last times, Drift clears the position, and
  // TimeTrial gives the lap without a lap count.
  const Case cases[] = {
      {RaceType::Circuit, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:05:00",
       "Last 00:31:50", "Best 00:30:00"},
      {RaceType::LapKnockout, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:05:00",
       "Last 00:31:50", "Best 00:30:00"},
      {RaceType::SpeedTrap, "Pos 2/4", "Lap 2/3", "Current 00:12:34", "Total 01:05:00",
       "Last 00:31:50", "Best 00:30:00"},
      {RaceType::TimeTrial, "Pos 2/4", "Lap 2", "Current 00:12:34", "Total 01:05:00",
       "Last 00:31:50", "Best 00:30:00"},
      {RaceType::Checkpoints, "Pos 2/4", "CP 0/15", "Time : 00:12:34", "", "", "Best 00:30:00"},
      {RaceType::Elimination, "Pos 2/4", "Lap 2/3", "Time : 00:12:50", "Total 01:05:00",
       "Last 00:31:50", "Best 00:30:00"},
      {RaceType::Drift, "", "Lap 2/3", "Time 00:12:34", "Total 01:05:00", "Last 00:31:50",
       "Best 00:30:00"},
  };
  RaceUI::RacingUI& ui = hud->racingUI;
  for (RaceState state : {RaceState::StartingGrid, RaceState::Racing, RaceState::Complete}) {
    // Written directly so that just the field changes; SwitchRaceState would also swap panels,
    // which is not under test here.
    race->_raceState = state;
    for (const Case& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.type));
      race->_raceType = c.type;
      // Many neighbouring rows expect the same text. Without this refill a read-out that was not
      // written for one type would pass on the text left by the type before.
      for (UIText* t : {ui.rank.get(), ui.lap.get(), ui.currentLapTime.get(), ui.totalTime.get(),
                        ui.previousLapTime.get(), ui.bestLapTime.get()})
        t->text = "stale";
      StepFrames(1);
      EXPECT_EQ(ui.rank->text, c.rank);
      EXPECT_EQ(ui.lap->text, c.lap);
      EXPECT_EQ(ui.currentLapTime->text, c.current);
      EXPECT_EQ(ui.totalTime->text, c.total);
      EXPECT_EQ(ui.previousLapTime->text, c.previous);
      EXPECT_EQ(ui.bestLapTime->text, c.best);
    }
  }

  // No best time stored for this track and no lap finished yet.
  race->_raceType = RaceType::Circuit;
  // The same HUD showed 00:30:00 a frame ago, so the dashes also prove that the best time is read
  // from the store again and not kept from an earlier frame.
  Store::Main().DeleteKey(bestKey);
  player->prevLapTime.clear();
  StepFrames(1);
  EXPECT_EQ(ui.previousLapTime->text, "Last --:--:--");
  EXPECT_EQ(ui.bestLapTime->text, "Best --:--:--");
}

TEST_F(RaceUITest, DriftReadOutsFollowTheDriftScorer) {
  MakeRace(RaceType::Drift);
  MakeHud();
  Statistics* player = MakeRacer("Player", true);
  auto* scorer = player->gameObject()->AddComponent<DriftPointController>();
  // Disabled so that its own per-frame code does not change the points written below. The HUD
  // reads the fields regardless.
  scorer->SetEnabled(false);
  FindPlayer();
  struct Case {
    float total, current;
    int multiplier;
    const char *totalText, *currentText, *multiplierText;
  };
  // Totals lose their fraction and get thousands separators: 12345.4 reads 12,345. With no current
  // points and a multiplier of 1 both lines are blank. The test for blank looks at the value
  // before rounding, so 0.4 still shows as "+ 0 Pts", and 250.5 reads 250, not 251.
  const Case cases[] = {
      {12345.4f, 0, 1, "12,345 Pts", "", ""},
      {0, 250.5f, 2, "0 Pts", "+ 250 Pts", "x 2"},
      {1e6f, 0.4f, 10, "1,000,000 Pts", "+ 0 Pts", "x 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.totalText);
    scorer->totalDriftPoints = c.total;
    scorer->currentDriftPoints = c.current;
    scorer->driftMultiplier = c.multiplier;
    StepFrames(1);
    EXPECT_EQ(hud->driftUI.totalDriftPoints->text, c.totalText);
    EXPECT_EQ(hud->driftUI.currentDriftPoints->text, c.currentText);
    EXPECT_EQ(hud->driftUI.driftMultiplier->text, c.multiplierText);
  }
}

// The warning is a text and an image that go on and off together, both redrawn from goingWrongway
// on each racing frame.
TEST_F(RaceUITest, WrongWayWarningWhileRacingOnly) {
  MakeRace();
  MakeHud();
  Statistics* player = MakeRacer("Player", true);
  FindPlayer();
  race->_raceState = RaceState::Racing;
  player->goingWrongway = true;
  StepFrames(1);
  EXPECT_EQ(hud->racingUI.wrongwayText->text, "Wrong Way!");
  EXPECT_TRUE(hud->racingUI.wrongwayImage->enabled());
  player->goingWrongway = false;
  StepFrames(1);
  EXPECT_EQ(hud->racingUI.wrongwayText->text, "");
  EXPECT_FALSE(hud->racingUI.wrongwayImage->enabled());

  // The last racing frame emptied the text. With the flag set again it stays empty only because
  // the paused frame skips the warning.
  race->_raceState = RaceState::Paused;
  player->goingWrongway = true;
  StepFrames(1);
  EXPECT_EQ(hud->racingUI.wrongwayText->text, "") << "the warning is redrawn while racing only";
}

/// A body speed (world units per second) at which the package controller reports exactly
/// `shown` in its unit.
float BodySpeedFor(float shown) {
  // Just a first guess: dividing by the factor and multiplying again need not round back to the
  // same float.
  float v = shown / CarPhysicsSettings::SpeedFactor();
  // Moves v by one representable float at a time, up while the product is too small and down while
  // it is too large, for at most 64 steps. If no float hits `shown` exactly the last guess is
  // returned, so a caller that needs exactness must check the reported speed, as the speedometer
  // test does.
  for (int step = 0; step < 64 && v * CarPhysicsSettings::SpeedFactor() != shown; ++step)
    v = std::nextafter(v, v * CarPhysicsSettings::SpeedFactor() < shown ? 1e9f : 0.0f);
  return v;
}

// Pins where the game's own controllers and the package controller differ. The package rows print
// KMH although their unit column says MPH, because that column is written to the game's
// controllers alone. Their flat text is rounded with halves going to the even number, 86.5 to 86
// and 87.5 to 88, while the 3D text keeps the fraction. With no controller the texts stay as they
// were and the needle rests at -20.
TEST_F(RaceUITest, SpeedometerForEachControllerKind) {
  enum class Kind { Motorbike, Car, Package, None };
  struct Case {
    Kind kind;
    float speed;
    SpeedUnit unit;
    int gear;
    const char *speedText, *speedText3D, *gearText;
    // needleRotation is the HUD's own field; the needle's transform carries its negative. A speed
    // of 140 gives -20 + 150 = 130. A speed of 300 would give about 301 and is held at 280, the
    // end of the scale.
    float needleRotation, nitroFill;
  };
  // Needle: -20 + 300 x speed / 280, clamped; the nitro bar starts at 0.8 and only the game's own
  // controllers write it.
  const Case cases[] = {
      {Kind::Motorbike, 87, SpeedUnit::KPH, 3, "87KPH", "87KPH", "3", -20 + 300 * 87 / 280.0f,
       0.25f},
      {Kind::Car, 140, SpeedUnit::MPH, 4, "140MPH", "140MPH", "4", 130, 0.25f},
      {Kind::Car, 300, SpeedUnit::KPH, 6, "300KPH", "300KPH", "6", 280, 0.25f},
      {Kind::Package, 86.5f, SpeedUnit::MPH, 3, "86KMH", "86.5KMH", "3", -20 + 300 * 86.5f / 280.0f,
       0.8f},
      {Kind::Package, 87.5f, SpeedUnit::MPH, 3, "88KMH", "87.5KMH", "3", -20 + 300 * 87.5f / 280.0f,
       0.8f},
      {Kind::None, 0, SpeedUnit::MPH, 0, "stale", "stale", "stale", -20, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speedText3D);
    // A fresh runtime per row keeps the previous row's player and 3D texts from being found in
    // place of the new ones.
    Runtime::Get().Reset();
    MakeRace();
    MakeHud();
    // Differs from the 0.25 that the game's controllers are given, which tells a bar that was
    // written from one that was left alone.
    hud->vehicleUI.nitroBar->fillAmount = 0.8f;
    for (UIText* t : {hud->vehicleUI.currentSpeed.get(), hud->vehicleUI.currentGear.get()})
      t->text = "stale";
    // Made after the HUD and not assigned to it, so the HUD has to look up both 3D texts itself.
    TextMesh* speed3D = SceneObject::Create("3DSpeedText")->AddComponent<TextMesh>();
    TextMesh* gear3D = SceneObject::Create("3DGearText")->AddComponent<TextMesh>();
    speed3D->text = gear3D->text = "stale";

    // Created inactive so that the tag and components are in place before SetActive(true) wakes
    // them together.
    SceneObject* vehicle = SceneObject::Create("Player", false);
    vehicle->tag = "Player";
    vehicle->AddComponent<Statistics>()->SetEnabled(false);
    CarPhysicsController* package = nullptr;
    Rigidbody* body = nullptr;
    if (c.kind == Kind::Motorbike || c.kind == Kind::Car) {
      // Both of the game's controllers are written through their common base. One arm needs the
      // cast because the conditional operator cannot find a common type for two sibling pointers.
      VehicleController* controller =
          c.kind == Kind::Car
              ? static_cast<VehicleController*>(vehicle->AddComponent<Car_Controller>())
              : vehicle->AddComponent<Motorbike_Controller>();
      controller->SetEnabled(false);  // the test writes its state
      controller->currentSpeed = c.speed;
      controller->_speedUnit = c.unit;
      controller->currentGear = c.gear;
      controller->nitroCapacity = 0.25f;
    } else if (c.kind == Kind::Package) {
      // The package controller takes its speed from a body, so this kind gets a Rigidbody and no
      // speed field is written.
      body = vehicle->AddComponent<Rigidbody>();
      package = vehicle->AddComponent<CarPhysicsController>();
      package->externalControl = true;
    }
    vehicle->SetActive(true);
    if (package) {
      // The velocity is set after activation, and the package then has to update once to turn it
      // into a reported speed before the HUD reads it.
      body->SetVelocity({0, 0, BodySpeedFor(c.speed)});
      package->Update();
      // Must be exact because the package rows sit on a rounding edge: a hair above 86.5 would
      // read 87 instead of 86, and a hair below 87.5 would read 87 instead of 88.
      ASSERT_EQ(package->speed(), c.speed);
    }
    // Called directly so that no physics step changes the body's speed: the first call finds
    // the player, the second draws.
    hud->Update();
    hud->Update();

    EXPECT_EQ(hud->vehicleUI.currentSpeed->text, c.speedText);
    EXPECT_EQ(hud->vehicleUI.currentGear->text, c.gearText);
    EXPECT_EQ(speed3D->text, c.speedText3D);
    EXPECT_EQ(gear3D->text, c.gearText);
    EXPECT_NEAR(hud->vehicleUI.needleRotation, c.needleRotation, 1e-3f);
    // Angles read back lie between 0 and 360, so the negated rotation is wrapped first: 130
    // becomes -130 and then 230, and -20 becomes 20.
    EXPECT_NEAR(hud->vehicleUI.needle->eulerAngles().z, Mathf::Repeat(-c.needleRotation, 360),
                1e-2f);
    EXPECT_FLOAT_EQ(hud->vehicleUI.nitroBar->fillAmount, c.nitroFill);
  }
}

TEST_F(RaceUITest, APackageCarShowsTheNameOfThePackageUnit) {
  // Set before BodySpeedFor(50) runs, so that the factor it divides by is the one in force when
  // the HUD draws.
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::MPH;
  MakeRace();
  MakeHud();
  SceneObject* vehicle = SceneObject::Create("Player", false);
  vehicle->tag = "Player";
  vehicle->AddComponent<Statistics>()->SetEnabled(false);
  auto* body = vehicle->AddComponent<Rigidbody>();
  auto* package = vehicle->AddComponent<CarPhysicsController>();
  package->externalControl = true;
  vehicle->SetActive(true);
  body->SetVelocity({0, 0, BodySpeedFor(50)});
  package->Update();
  hud->Update();
  hud->Update();
  // The unit is a static and outlives this test's objects. It goes back to KMH as soon as the HUD
  // has drawn, since the speedometer test expects that unit.
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
  EXPECT_EQ(hud->vehicleUI.currentSpeed->text, "50MPH");
}

// Gives each test a race and a HUD and reads the message line. One message holds the line at a
// time; those that arrive meanwhile wait in raceInfos until the current one has faded.
class RaceInfoTest : public RaceUITest {
 protected:
  void SetUp() override {
    RaceUITest::SetUp();
    MakeRace();
    MakeHud();
  }
  // Both accessors return references into the live text, so the value changes as frames run and
  // must be copied to be kept. They need raceInfo to be set; the test that clears it does not call
  // them.
  const std::string& Shown() const { return hud->racingUI.raceInfo->text; }
  const Color& ShownColor() const { return hud->racingUI.raceInfo->color; }
};

TEST_F(RaceInfoTest, AMessageShowsOpaqueForItsTimeThenFadesOutInHalfASecond) {
  hud->ShowRaceInfo("Final Lap!", 2, {1, 0, 0, 0.5f});
  EXPECT_EQ(Shown(), "Final Lap!");
  EXPECT_EQ(ShownColor(), Color(1, 0, 0, 1)) << "the message's own alpha is not used";
  // The message ends its opaque part at 2 s and its fade at 2.5 s. The checks fall at 1.95 s
  // (still opaque), 2.25 s (half faded) and 2.55 s (gone).
  RunSeconds(1.95f);
  EXPECT_EQ(ShownColor().a, 1);
  RunSeconds(0.3f);
  EXPECT_EQ(Shown(), "Final Lap!");
  EXPECT_NEAR(ShownColor().a, 0.5f, 0.1f);
  RunSeconds(0.3f);
  EXPECT_EQ(Shown(), "");
  EXPECT_FALSE(hud->showingRaceInfo());
}

TEST_F(RaceInfoTest, WaitingMessagesShowNewestFirstForTwoSecondsInWhite) {
  const float start = Time::time;
  // A finds the line free and shows at once in red for 1 s. The others wait with their text alone,
  // so their colours and their times of 3 and 5 s are dropped.
  hud->ShowRaceInfo("A", 1, Color::red());
  hud->ShowRaceInfo("B", 5, Color::green());
  hud->ShowRaceInfo("C", 5, Color::blue());
  // Starting the RaceInfo routine directly joins the same queue as ShowRaceInfo.
  hud->StartRoutine(hud->RaceInfo("D", 3, Color::red()));
  // The list is in order of arrival and messages are taken from its back, which is why D shows
  // next and B last.
  EXPECT_EQ(hud->raceInfos, (std::vector<std::string>{"B", "C", "D"}));

  // This local type hides the fixture's method of the same name, hence the this->Shown() calls
  // below.
  struct Shown {
    std::string text;
    float at;
    Color color;
  };
  std::vector<Shown> seen{{this->Shown(), 0, ShownColor()}};
  // 600 frames have to reach past the 9 s mark at which the last message clears.
  for (int frame = 0; frame < 60 * 10; ++frame) {
    StepFrames(1);
    // Records changes only. A message that was lost, shown twice or followed by a blank gap would
    // alter the number of entries and stop at the size check below.
    if (this->Shown() != seen.back().text)
      seen.push_back({this->Shown(), Time::time - start, ShownColor()});
  }
  // Each shows for its time plus the half-second fade: A 1 s, then the waiting ones 2 s each.
  const std::vector<std::pair<std::string, float>> expected{
      {"A", 0}, {"D", 1.5f}, {"C", 4.0f}, {"B", 6.5f}, {"", 9.0f}};
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_EQ(seen[i].text, expected[i].first);
    EXPECT_NEAR(seen[i].at, expected[i].second, 0.05f);
    // A keeps the red it was given and the final entry is the empty line, so just the three that
    // waited must be white.
    if (i > 0 && i + 1 < expected.size()) {
      EXPECT_EQ(seen[i].color, Color::white());
    }
  }
  EXPECT_TRUE(hud->raceInfos.empty());
}

// The line counts as busy while its routine runs, whatever the text. The empty message takes 1 s
// plus the half-second fade, so "Next" is still waiting at 1.4 s and is up by 1.6 s.
TEST_F(RaceInfoTest, AnEmptyMessageStillHoldsTheLineForItsTime) {
  hud->ShowRaceInfo("", 1, Color::white());
  EXPECT_TRUE(hud->showingRaceInfo());
  hud->ShowRaceInfo("Next", 1, Color::white());
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(hud->raceInfos, (std::vector<std::string>{"Next"}));
  RunSeconds(1.4f);
  EXPECT_EQ(Shown(), "");
  RunSeconds(0.2f);
  EXPECT_EQ(Shown(), "Next");
}

// Deactivating the object ends the routine before it can clear the line. The HUD must drop the
// text and the busy state itself, or the next message would wait in raceInfos for an end that does
// not come.
TEST_F(RaceInfoTest, AMessageCutOffByHidingTheHudDoesNotHoldUpTheNextOne) {
  hud->ShowRaceInfo("Final Lap!", 5, Color::white());
  hud->gameObject()->SetActive(false);  // its routines end here
  hud->gameObject()->SetActive(true);
  EXPECT_EQ(Shown(), "");
  hud->ShowRaceInfo("New best time!", 2, Color::white());
  EXPECT_EQ(Shown(), "New best time!");
}

TEST_F(RaceInfoTest, WithoutAMessageTextNothingIsQueued) {
  hud->racingUI.raceInfo = nullptr;
  // Two calls are needed: the first must not claim the line, and the second must not queue behind
  // it.
  hud->ShowRaceInfo("Final Lap!", 2, Color::white());
  hud->ShowRaceInfo("New best time!", 2, Color::white());
  EXPECT_FALSE(hud->showingRaceInfo());
  EXPECT_TRUE(hud->raceInfos.empty());
}

// Unlike the race messages these have no queue, and each routine keeps its own time. The first
// line runs from 0 to 2 s. The second, started at 1 s, would last until 3 s, but it is gone at
// 2.05 s because the first routine clears the text whoever wrote it.
TEST_F(RaceInfoTest, DriftStatusLineShowsTwoSecondsAndAnOlderOneStillClearsIt) {
  UIText* status = hud->driftUI.driftStatus;
  hud->StartRoutine(hud->ShowDriftRaceInfo("+ 1,200", {0, 1, 0, 0.5f}));
  EXPECT_EQ(status->text, "+ 1,200");
  EXPECT_EQ(status->color, Color(0, 1, 0, 0.5f)) << "the status line keeps the colour's alpha";
  RunSeconds(1);
  hud->StartRoutine(hud->ShowDriftRaceInfo("Drift Failed!", Color::red()));
  EXPECT_EQ(status->text, "Drift Failed!");
  EXPECT_EQ(status->color, Color::red());
  RunSeconds(1.05f);
  EXPECT_EQ(status->text, "") << "the first line's end clears the newer one";
}

TEST_F(RaceInfoTest, CountdownTextIsSetVerbatim) {
  for (const char* value : {"3", "GO!", ""}) {
    hud->SetCountDownText(value);
    EXPECT_EQ(hud->racingUI.countdown->text, value);
  }
  // With no countdown text the call must simply do nothing; getting through it is the check.
  hud->racingUI.countdown = nullptr;
  hud->SetCountDownText("2");
}

TEST_F(RaceUITest, FadeOutGoesFromBlackToClearAtItsSpeedAndOnlyFromClear) {
  MakeRace();
  MakeHud();
  // The fade needs alpha 0 to begin. The uneven red, green and blue would show up any write to the
  // colour beyond its alpha.
  hud->screenFade->color = {0.1f, 0.2f, 0.3f, 0};
  hud->StartRoutine(hud->ScreenFadeOut(0.5f));
  // No frame has been stepped yet, so the routine's first part runs inside StartRoutine and sets
  // the alpha to about 1. The speed is alpha per second: at 0.5 the image is half clear after 1 s
  // and exactly 0 once 2 s have passed.
  EXPECT_NEAR(FadeAlpha(), 1, 0.02f);
  RunSeconds(1);
  EXPECT_NEAR(FadeAlpha(), 0.5f, 0.02f);
  RunSeconds(1.1f);
  EXPECT_EQ(FadeAlpha(), 0);
  EXPECT_EQ(hud->screenFade->color, Color(0.1f, 0.2f, 0.3f, 0)) << "only the alpha changes";

  // At 0.4 the image is not clear, so the routine must end without touching it; running on would
  // have changed the alpha within the half second.
  hud->screenFade->color.a = 0.4f;
  hud->StartRoutine(hud->ScreenFadeOut(0.5f));
  RunSeconds(0.5f);
  EXPECT_EQ(FadeAlpha(), 0.4f) << "a fade already on screen is left alone";
}

TEST_F(RaceUITest, TheSceneStartsWithAFadeFromBlackWhenSetTo) {
  MakeRace();
  MakeHud(8, /*fadeOnStart=*/true);
  EXPECT_NEAR(FadeAlpha(), 1, 0.02f);
  RunSeconds(1);
  EXPECT_NEAR(FadeAlpha(), 0.5f, 0.02f) << "at fadeSpeed";

  Runtime::Get().Reset();
  MakeRace();
  // Built and woken in separate steps so that the image can be taken away before the HUD starts.
  BuildHud(8, true);
  hud->screenFade = nullptr;  // the start-up fade tests for its image
  WakeHud();
  StepFrames(2);
}

// At speed 1 the alpha climbs from 0 to 1 in one second. Nothing may be loaded at 0.95 s, while
// the picture is still fading, and one load is due by 1.05 s.
TEST_F(RaceUITest, FadeInGoesToBlackThenLoadsTheSceneTheFrameAfter) {
  MakeRace();
  MakeHud();
  loader->known.push_back("Ridge");
  hud->StartRoutine(hud->ScreenFadeIn(1, "Ridge"));
  RunSeconds(0.5f);
  EXPECT_NEAR(FadeAlpha(), 0.5f, 0.02f);
  RunSeconds(0.45f);
  EXPECT_TRUE(loader->loads.empty());
  RunSeconds(0.1f);
  EXPECT_EQ(loader->loads, (std::vector<std::string>{"Ridge"}));
}

// With no image there is nothing to wait for, so the scene change comes within one frame instead
// of after the second that speed 1 would take.
TEST_F(RaceUITest, FadesWithoutAnImageChangeNothingButStillChangeScene) {
  MakeRace();
  MakeHud();
  loader->known.push_back("Menu");
  hud->screenFade = nullptr;
  hud->StartRoutine(hud->ScreenFadeOut(0.5f));
  hud->StartRoutine(hud->ScreenFadeIn(1, "Menu"));
  StepFrames(1);
  EXPECT_EQ(loader->loads, (std::vector<std::string>{"Menu"}));
}

// One method does both: from Racing it pauses and stops game time, from Paused it returns to
// Racing and sets the time scale back to 1. State, time and panels change inside the call.
TEST_F(RaceUITest, PauseResumeTogglesThePauseWithItsPanel) {
  MakeRace();
  MakeHud();
  race->SwitchRaceState(RaceState::Racing);
  hud->PauseResume();
  EXPECT_EQ(race->_raceState, RaceState::Paused);
  EXPECT_EQ(Time::timeScale, 0);
  EXPECT_TRUE(hud->pausePanel->activeSelf());
  EXPECT_FALSE(hud->racePanel->activeSelf());
  hud->PauseResume();
  EXPECT_EQ(race->_raceState, RaceState::Racing);
  EXPECT_EQ(Time::timeScale, 1);
  EXPECT_TRUE(hud->racePanel->activeSelf());
}

TEST_F(RaceUITest, RestartFromThePauseResumesThenFadesAtTwiceTheFadeSpeedAndReloads) {
  MakeRace();
  MakeHud();
  const std::string track = SceneManager::GetActiveScene().name();
  race->SwitchRaceState(RaceState::Racing);
  hud->PauseResume();
  hud->Restart();
  EXPECT_EQ(race->_raceState, RaceState::Racing);
  EXPECT_EQ(Time::timeScale, 1);
  RunSeconds(0.5f);
  EXPECT_NEAR(FadeAlpha(), 0.5f, 0.02f) << "2 x fadeSpeed 0.5";
  // A second fade or load begun here would show as a late reload or as a second entry in loads.
  hud->Restart();  // a second press while the first one fades changes nothing
  RunSeconds(0.45f);
  EXPECT_TRUE(loader->loads.empty());
  RunSeconds(0.1f);
  EXPECT_EQ(loader->loads, (std::vector<std::string>{track}));
}

// With fadeOnExit off the change has to be made by the next frame. Restart reloads the active
// scene, which is "Untitled" after a reset, and Exit loads "Menu".
TEST_F(RaceUITest, WithoutTheExitFadeRestartAndExitChangeSceneAtOnce) {
  for (bool restart : {true, false}) {
    SCOPED_TRACE(restart ? "Restart" : "Exit");
    Runtime::Get().Reset();
    loader->loads.clear();
    loader->known = {SceneManager::GetActiveScene().name(), "Menu"};
    MakeRace();
    MakeHud();
    hud->fadeOnExit = false;
    restart ? hud->Restart() : hud->Exit();
    StepFrames(1);
    EXPECT_EQ(loader->loads, (std::vector<std::string>{restart ? "Untitled" : "Menu"}));
  }
}

// The ads manager is optional and the reload does not wait for its video: in both rounds the
// one-second fade ends in exactly one load.
TEST_F(RaceUITest, RestartGoesOnWithOrWithoutAnAdsManager) {
  for (bool ads : {false, true}) {
    SCOPED_TRACE(ads);
    Runtime::Get().Reset();
    loader->loads.clear();
    if (ads) AddService<MyAdsManager>("Ads");
    MakeRace();
    MakeHud();
    hud->Restart();
    if (ads) {
      // A video in Restart mode, which grants nothing when watched.
      EXPECT_TRUE(log.Contains("\uFFFDd\uFFFDl reklam\uFFFD g\uFFFDsterildi."));
      EXPECT_EQ(MyAdsManager::Instance->State, RewardState::Restart);
    }
    RunSeconds(1.2f);
    EXPECT_EQ(loader->loads.size(), 1u);
  }
}

TEST_F(RaceUITest, ExitGoesToTheMenuOrRestartsTheRaceWhenThereIsNone) {
  for (bool menu : {true, false}) {
    SCOPED_TRACE(menu);
    Runtime::Get().Reset();
    log.Clear();
    loader->loads.clear();
    // The current scene can be loaded in both rounds, "Menu" only in the first. In the second,
    // Exit must log the fallback and reload "Untitled".
    loader->known = {SceneManager::GetActiveScene().name()};
    if (menu) loader->known.push_back("Menu");
    MakeRace();
    MakeHud();
    race->SwitchRaceState(RaceState::Racing);
    // Leaving from the pause means that Exit also has to restore the time scale, or its fade would
    // not advance.
    hud->PauseResume();
    hud->Exit();
    EXPECT_EQ(Time::timeScale, 1);
    RunSeconds(1.2f);
    EXPECT_EQ(loader->loads, (std::vector<std::string>{menu ? "Menu" : "Untitled"}));
    EXPECT_EQ(log.Contains("No Menu scene; restarting the race instead"), !menu);
  }
}

TEST_F(RaceUITest, LeavingAPausedReplayBringsTimeAndSoundBackSoTheFadeEnds) {
  struct Case {
    bool restart;
    bool storedVolume;
    float volume;
  };
  // Sound comes back at the stored MasterVolume, 0.7 here, or at 1 when none is stored. Both ways
  // of leaving have to do this.
  for (Case c : {Case{true, false, 1}, Case{false, true, 0.7f}, Case{true, true, 0.7f}}) {
    SCOPED_TRACE(c.restart ? "Restart" : "Exit");
    Runtime::Get().Reset();
    loader->loads.clear();
    // Clears any MasterVolume stored earlier, which would spoil the case that expects 1.
    Store::Main().DeleteAll();
    if (c.storedVolume) Store::Main().SetFloat("MasterVolume", 0.7f);
    MakeRace();
    MakeHud();
    race->_raceState = RaceState::Replay;
    // The replay's own pause: time stopped and the sound off, with no pause state to resume.
    Time::timeScale = 0;
    AudioListener::volume = 0;
    c.restart ? hud->Restart() : hud->Exit();
    EXPECT_EQ(Time::timeScale, 1);
    EXPECT_FLOAT_EQ(AudioListener::volume, c.volume);
    // Covers the one-second fade with some margin. Had time stayed stopped, the alpha would not
    // move and loads would be empty.
    RunSeconds(1.2f);
    EXPECT_EQ(loader->loads.size(), 1u) << "the fade reached black and changed scene";
  }
}

// Runs on a complete race scene, because the button has to start the race's own countdown. The
// state turns to Racing as soon as the button is pressed, while raceStarted follows when the
// counts are over.
TEST_F(RaceUITest, StartCountDownFromTheGridIsTheRaceCountdown) {
  testing::RaceScene& s = MakeScene();
  s.UseVehicles(15, {14});
  s.race->totalRacers = 2;
  s.race->showStartingGrid = true;
  hud = AddService<RaceUI>("HUD");
  s.Begin();
  StepFrames(5);
  EXPECT_EQ(s.race->_raceState, RaceState::StartingGrid) << "the grid waits for its control";
  hud->StartCountDown(0.5f);
  hud->StartCountDown(0.5f);  // a second press starts no second countdown
  EXPECT_EQ(s.race->_raceState, RaceState::Racing);
  const float pressed = Time::time;
  // A delay of 0.5 s and three one-second counts make 3.5 s, so the start must come later than
  // that and within the 6 s limit.
  EXPECT_TRUE(RunUntil([&] { return s.race->raceStarted; }, 6));
  EXPECT_GT(Time::time - pressed, 0.5f + 3) << "the delay, then the three counts";
}

}  // namespace
}  // namespace apex
