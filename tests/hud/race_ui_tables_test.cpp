// The HUD's racer tables (starting grid, in-race standings, results), drift results, reward lines,
// fail texts and the finish display.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/hud_fixture.h"
#include "hud/race_ui.h"
#include "hud/racer_table_scroll.h"
#include "platform/input/input.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_rect.h"
#include "platform/car_physics/car_physics_settings.h"
#include "race/drift_point_controller.h"

namespace apex {
namespace {

// The tests share one order: MakeRace, then the HUD, then Field for the standings, then a race
// state and a frame that fills the table belonging to that state. MakeHud gives a HUD ready for
// use; BuildHud and WakeHud split this in two for tests that must change widgets before start-up.
class RaceUITablesTest : public testing::HudTest {
 protected:
  /// A player and `opponents` others, the player in standings row `playerRow`.
  std::vector<Statistics*> Field(int opponents, int playerRow) {
    // Field(3, 2) gives R1, R2, Player, R3 with ranks 1 to 4. The names on screen carry a suffix,
    // as in "R1 Rider" and "Player Rider".
    std::vector<Statistics*> racers;
    for (int i = 0; i < opponents; ++i) racers.push_back(MakeRacer("R" + std::to_string(i + 1)));
    player = MakeRacer("Player", true);
    // `playerRow` must lie between 0 and `opponents`; the upper end puts the player last.
    racers.insert(racers.begin() + playerRow, player);
    // Ranks start out equal to row + 1. Tests that need to tell the rank from the row change it
    // afterwards.
    for (size_t i = 0; i < racers.size(); ++i) racers[i]->rank = static_cast<int>(i) + 1;
    SetStandings(racers);
    return racers;
  }
  // A row's container is the parent of its position text. Its own flag is read, so the answer does
  // not depend on whether the panel above is showing.
  bool RowShown(const RacerInfoUI& row) const {
    return row.position->transform()->parent()->gameObject()->activeSelf();
  }
  // Null unless the container has a UIRect; LayOutResultRows gives one to each results row that
  // exists when it runs.
  static UIRect* RowRect(const RacerInfoUI& row) {
    return row.position->transform()->parent()->GetComponent<UIRect>();
  }
  /// The results rows laid out as the bundled HUD lays them out (54 units apart from 56 below
  /// the panel's top), with a scroll on the panel; on a HUD still asleep.
  RacerTableScroll* LayOutResultRows() {
    // Has to run between BuildHud and WakeHud, so that start-up finds the rows in place. Downwards
    // is negative: row 0 lies at -56 and row 7 at -56 - 378 = -434.
    for (size_t i = 0; i < hud->raceResults.size(); ++i) {
      UIRect* rect = hud->raceResults[i].position->transform()->parent()->gameObject()
                         ->AddComponent<UIRect>();
      rect->anchoredPosition = {0, -56.0f - 54.0f * static_cast<float>(i)};
      rect->sizeDelta = {1400, 48};
    }
    // The HUD is told of the scroll through `resultsScroll`; on a HUD without one, all rows of a
    // large field show at once.
    auto* scroll = hud->raceResultsPanel->AddComponent<RacerTableScroll>();
    hud->resultsScroll = scroll;
    return scroll;
  }
  /// The first results row shown, or the row count when none is.
  size_t FirstShownResult() const {
    size_t i = 0;
    while (i < hud->raceResults.size() && !RowShown(hud->raceResults[i])) ++i;
    return i;
  }
  Statistics* player = nullptr;
};

TEST_F(RaceUITablesTest, StartUpNumbersAndHidesTheStandingRowsAndEmptiesTheTexts) {
  MakeRace();
  BuildHud(4);
  // The old texts go in while the HUD is still asleep, so their absence after WakeHud is the work
  // of start-up alone.
  for (RacerInfoUI& row : hud->startingGrid) row.name->text = "old";
  for (RacerInfoUI& row : hud->raceResults) row.totalTime->text = "old";
  for (UIText* t : {hud->racingUI.raceInfo.get(), hud->racingUI.countdown.get(),
                    hud->racingUI.finishedText.get(), hud->rewardTexts.rewardCurrency.get(),
                    hud->rewardTexts.rewardVehicle.get(), hud->rewardTexts.rewardTrack.get()})
    t->text = "old";
  WakeHud();
  for (size_t i = 0; i < 4; ++i) {
    const RacerInfoUI& row = hud->racingUI.inRaceStandings[i];
    EXPECT_EQ(row.position->text, std::to_string(i + 1));
    EXPECT_FALSE(RowShown(row)) << i;
    EXPECT_EQ(hud->startingGrid[i].name->text, "");
    EXPECT_EQ(hud->raceResults[i].totalTime->text, "");
  }
  for (UIText* t : {hud->racingUI.raceInfo.get(), hud->racingUI.countdown.get(),
                    hud->racingUI.finishedText.get(), hud->rewardTexts.rewardCurrency.get(),
                    hud->rewardTexts.rewardVehicle.get(), hud->rewardTexts.rewardTrack.get()})
    EXPECT_EQ(t->text, "") << t->name();
}

TEST_F(RaceUITablesTest, RefreshShowsOneStandingRowPerRacerAndNoneForARacerAlone) {
  struct Case {
    int racers;
    int rows;
    int shown;
  };
  // The count shown is the smaller of racers and rows, except that a single racer shows none: 6
  // racers fill 6 of 8 rows, 10 racers fill all 8.
  for (Case c : {Case{1, 8, 0}, Case{2, 8, 2}, Case{6, 8, 6}, Case{10, 8, 8}}) {
    SCOPED_TRACE(c.racers);
    // Each case builds its own race and HUD, so the objects of the case before must go first.
    Runtime::Get().Reset();
    MakeRace();
    MakeHud(c.rows);
    // The player is one of the racers counted, hence one opponent fewer.
    Field(c.racers - 1, 0);
    // Called directly: the rows must be right without a frame being stepped.
    hud->RefreshInRaceStandings();
    for (int i = 0; i < c.rows; ++i)
      EXPECT_EQ(RowShown(hud->racingUI.inRaceStandings[static_cast<size_t>(i)]), i < c.shown) << i;
  }
}

TEST_F(RaceUITablesTest, StandingsDrawThePlayerInItsColourAndTheColourMovesWithTheName) {
  MakeRace();
  MakeHud(8);
  std::vector<Statistics*> racers = Field(5, 2);
  // Writes the state field itself instead of going through SwitchRaceState; the next frame then
  // fills the table of that state.
  race->_raceState = RaceState::Racing;
  FindPlayer();
  StepFrames(1);
  auto& rows = hud->racingUI.inRaceStandings;
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(RowShown(rows[i]), i < 6);
    EXPECT_EQ(rows[i].position->text, std::to_string(i + 1));
    // Rows 6 and 7 are hidden but keep their numbers. `racers` has six entries, so the checks
    // below must not run for them.
    if (i >= 6) continue;
    EXPECT_EQ(rows[i].name->text, racers[i]->racerDetails.racerName);
    const Color expected = i == 2 ? Color::green() : Color::white();
    EXPECT_EQ(rows[i].name->color, expected);
    EXPECT_EQ(rows[i].position->color, expected);
  }

  // The player goes from row 2 to row 0, yet its `rank` field stays 3: the rows follow the order
  // of the standings. Row 2 must also turn white again, or two names would be green.
  std::swap(racers[0], racers[2]);
  SetStandings(racers);
  StepFrames(1);
  EXPECT_EQ(rows[0].name->text, "Player Rider");
  EXPECT_EQ(rows[0].name->color, Color::green());
  EXPECT_EQ(rows[2].name->color, Color::white());
  EXPECT_EQ(rows[0].position->text, "1") << "the position texts are never rewritten";
}

TEST_F(RaceUITablesTest, APlayerBelowTheStandingRowsTakesTheLastRowWithItsPosition) {
  // Fifteen racers on eight standing rows: the leaders fill seven, the eighth shows the eighth
  // racer or the player placed below it, with the player's position. The results, by contrast,
  // grow a row per racer.
  struct Case {
    int playerRow;
    const char* lastPosition;
  };
  // With playerRow 11 the player is twelfth, so the last row shows the player and "12". With 3 the
  // player is already among the leaders, and the last row shows the eighth racer, R7, with "8".
  for (Case c : {Case{3, "8"}, Case{7, "8"}, Case{11, "12"}, Case{14, "15"}}) {
    SCOPED_TRACE(c.playerRow);
    Runtime::Get().Reset();
    MakeRace();
    MakeHud(8);
    std::vector<Statistics*> racers = Field(14, c.playerRow);
    race->_raceState = RaceState::Racing;
    FindPlayer();
    StepFrames(1);
    auto& rows = hud->racingUI.inRaceStandings;
    // Stops before the last row, which has its own checks below.
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
      EXPECT_EQ(rows[i].position->text, std::to_string(i + 1));
      EXPECT_EQ(rows[i].name->text, racers[i]->racerDetails.racerName) << i;
    }
    const Statistics* last = c.playerRow >= 7 ? player : racers[7];
    EXPECT_EQ(rows[7].position->text, c.lastPosition);
    EXPECT_EQ(rows[7].name->text, last->racerDetails.racerName);
    EXPECT_EQ(rows[7].name->color, last == player ? Color::green() : Color::white());
    hud->ShowRaceResults();
    // Fatal, since the loop indexes fifteen rows; the HUD was built with eight.
    ASSERT_EQ(hud->raceResults.size(), 15u);
    for (size_t i = 0; i < 15; ++i) {
      EXPECT_EQ(hud->raceResults[i].name->text, racers[i]->racerDetails.racerName) << i;
      EXPECT_TRUE(RowShown(hud->raceResults[i])) << "without a scroll every row shows";
    }
  }
}

TEST_F(RaceUITablesTest, TheResultsHaveARowPerRacerWithThePlayersRowInView) {
  // Eight rows fit; a larger field gets copies of the last row, and the view is put on the
  // player's row, as near the middle as the table's ends allow.
  struct Case {
    size_t racers;
    int playerRow;
    size_t first;  ///< the first row in view
  };
  // The first row in view is the player's row less 4, held between 0 and racers - 8. For 15
  // racers: row 7 gives 3, and row 11 gives 7, also the upper limit, so row 14 gives 7 too. With 8
  // racers or fewer it is 0.
  for (Case c : {Case{15, 0, 0}, Case{15, 7, 3}, Case{15, 11, 7}, Case{15, 14, 7},
                 Case{4, 2, 0}, Case{8, 7, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.racers << " racers, player " << c.playerRow);
    Runtime::Get().Reset();
    // The selection must not carry over from the case before, since the last check of each case
    // depends on what is selected.
    UIEventSystem::Reset();
    MakeRace();
    BuildHud(8);
    RacerTableScroll* scroll = LayOutResultRows();
    WakeHud();
    std::vector<Statistics*> racers = Field(static_cast<int>(c.racers) - 1, c.playerRow);
    for (size_t i = 0; i < racers.size(); ++i) {
      racers[i]->finishedRace = true;
      // Each row gets times of its own, from "01:10:00" up to "01:24:00" for the fifteenth, so a
      // time in the wrong row is noticed.
      racers[i]->totalRaceTime = "01:" + std::to_string(10 + i) + ":00";
      racers[i]->bestLapTime = "00:" + std::to_string(40 + i) + ":00";
    }
    race->_raceState = RaceState::Complete;
    // Brings the panels in line with the state written directly above, so the results panel is up
    // when the scroll is to take the focus.
    hud->UpdateUIPanels();
    FindPlayer();
    StepFrames(1);
    const std::vector<RacerInfoUI>& rows = hud->raceResults;
    // Rows are added but not removed: four racers still leave eight rows, the spare ones hidden.
    ASSERT_EQ(rows.size(), std::max<size_t>(8, c.racers));
    size_t shown = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
      SCOPED_TRACE(i);
      // For 15 racers with the player in row 11, rows 7 to 14 are in view and rows 0 to 6 are not.
      const bool inView = i < c.racers && i >= c.first && i < c.first + 8;
      EXPECT_EQ(RowShown(rows[i]), inView);
      // Spare rows have no racer to compare with. The text checks below do cover rows scrolled out
      // of view, which must be filled as well.
      if (i >= c.racers) continue;
      EXPECT_EQ(rows[i].position->text, std::to_string(i + 1));
      EXPECT_EQ(rows[i].name->text, racers[i]->racerDetails.racerName);
      EXPECT_EQ(rows[i].vehicleName->text, racers[i]->racerDetails.vehicleName);
      EXPECT_EQ(rows[i].totalTime->text, racers[i]->totalRaceTime);
      EXPECT_EQ(rows[i].bestLapTime->text, racers[i]->bestLapTime);
      EXPECT_EQ(rows[i].name->color, racers[i] == player ? Color::green() : Color::white());
      if (!inView) continue;
      ++shown;
      // Rows take their place from the top of the view: with 7 as the first row, row 9 lies at -56
      // - 108 = -164. These are whole numbers, so an exact comparison holds.
      EXPECT_EQ(RowRect(rows[i])->anchoredPosition.y, -56.0f - 54.0f * static_cast<float>(i - c.first));
    }
    EXPECT_EQ(shown, std::min<size_t>(c.racers, 8)) << "no empty rows, none missing";
    EXPECT_TRUE(RowShown(rows[static_cast<size_t>(c.playerRow)]));
    // A table that fits must stay out of the key navigation: it does not scroll, cannot be
    // interacted with and is not selected.
    EXPECT_EQ(scroll->scrolls(), c.racers > 8);
    EXPECT_EQ(scroll->IsInteractable(), c.racers > 8);
    EXPECT_EQ(UIEventSystem::selected() == scroll, c.racers > 8) << "the keys scroll at once";
  }
}

TEST_F(RaceUITablesTest, TheResultsScrollByKeysWheelAndDragAndStopAtTheEnds) {
  MakeRace();
  BuildHud(8);
  RacerTableScroll* scroll = LayOutResultRows();
  WakeHud();
  // Fifteen racers with the player first, so the view starts at the top and can go down by 15 - 8
  // = 7 rows.
  Field(14, 0);
  race->_raceState = RaceState::Complete;
  hud->UpdateUIPanels();
  FindPlayer();
  StepFrames(1);
  EXPECT_EQ(FirstShownResult(), 0u);
  // Fatal, because Navigate below acts on the selected element.
  ASSERT_EQ(UIEventSystem::selected(), scroll);

  UIEventSystem::Navigate(UIMoveDirection::Down);
  StepFrames(1);
  EXPECT_EQ(FirstShownResult(), 1u);
  EXPECT_TRUE(RowShown(hud->raceResults[8]));
  EXPECT_FALSE(RowShown(hud->raceResults[0]));
  // Row 8 is now the last of the eight in view, seven steps below the first.
  EXPECT_EQ(RowRect(hud->raceResults[8])->anchoredPosition.y, -56.0f - 54.0f * 7);

  // One row per wheel unit: from row 1 the view goes to row 4.
  Input::InjectMouseScroll({0, -3});  // towards the user: down the table
  StepFrames(2);
  EXPECT_EQ(FirstShownResult(), 4u);
  // Ten units up from row 4 would pass the top.
  Input::InjectMouseScroll({0, 10});
  StepFrames(2);
  EXPECT_EQ(FirstShownResult(), 0u) << "the view stops at the top";
  EXPECT_FALSE(scroll->OnMove(UIMoveDirection::Up)) << "at the top the key moves the focus on";

  // Dragging up pulls later rows in, a row per row step; the view stops at the bottom.
  scroll->OnPointerDown({700, 300});
  // 162 units are three row steps, counted from a view that was at the top when the pointer went
  // down.
  scroll->OnPointerDrag({700, 300 + 54 * 3});
  StepFrames(1);
  EXPECT_EQ(FirstShownResult(), 3u);
  // Twenty steps, far past the end, must leave the view at row 7, where rows 7 to 14 show.
  scroll->OnPointerDrag({700, 300 + 54 * 20});
  StepFrames(1);
  EXPECT_EQ(FirstShownResult(), 7u);
  EXPECT_TRUE(RowShown(hud->raceResults[14]));
  EXPECT_FALSE(scroll->OnMove(UIMoveDirection::Down)) << "at the bottom the key moves on";
  // Sideways moves are not taken by the table either, so the focus can leave it for another
  // control.
  EXPECT_FALSE(scroll->OnMove(UIMoveDirection::Left));
  for (size_t i = 0; i < hud->raceResults.size(); ++i)
    EXPECT_EQ(RowShown(hud->raceResults[i]), i >= 7) << i;
}

TEST_F(RaceUITablesTest, ASpeedTrapRaceShowsTheSpeedTotalAfterTheName) {
  struct Case {
    float speedRecord;
    CarPhysicsSpeedUnit unit;
    const char* text;
  };
  // The cases cover a whole total, one with a fraction and zero: the number carries no trailing
  // zeros, and a total of zero is still written.
  for (Case c : {Case{152, CarPhysicsSpeedUnit::KMH, "Player Rider [152 KMH"},
                 Case{152.5f, CarPhysicsSpeedUnit::KMH, "Player Rider [152.5 KMH"},
                 Case{0, CarPhysicsSpeedUnit::MPH, "Player Rider [0 MPH"}}) {
    SCOPED_TRACE(c.text);
    Runtime::Get().Reset();
    // The unit is a static setting shared by all tests, so it is set anew for each case and put
    // back after the loop.
    CarPhysicsSettings::speedUnit = c.unit;
    MakeRace(RaceType::SpeedTrap);
    MakeHud(8);
    Field(1, 0);
    // The total is read from the standings entry, not from the racer's Statistics, so it has to be
    // set after Field has filled the standings.
    ranks->racerRanks[0].speedRecord = c.speedRecord;
    race->_raceState = RaceState::Racing;
    FindPlayer();
    StepFrames(1);
    EXPECT_EQ(hud->racingUI.inRaceStandings[0].name->text, c.text);
    race->_raceState = RaceState::Complete;
    StepFrames(1);
    EXPECT_EQ(hud->raceResults[0].name->text, c.text);
    // Going back to the grid with the total still set shows that the suffix depends on the table
    // and not merely on the race type.
    race->_raceState = RaceState::StartingGrid;
    StepFrames(1);
    EXPECT_EQ(hud->startingGrid[0].name->text, "Player Rider") << "the grid shows plain names";
  }
  CarPhysicsSettings::speedUnit = CarPhysicsSpeedUnit::KMH;
}

TEST_F(RaceUITablesTest, StartingGridRowsShowRankNameAndVehicle) {
  MakeRace();
  MakeHud(3);
  std::vector<Statistics*> racers = Field(4, 1);  // five racers, three rows
  // Makes rank and row differ for the first racer; the third keeps rank 3, which equals its row
  // number.
  racers[0]->rank = 4;
  FindPlayer();
  StepFrames(1);
  EXPECT_EQ(hud->startingGrid[0].position->text, "4") << "the rank, not the row";
  EXPECT_EQ(hud->startingGrid[0].name->text, "R1 Rider");
  EXPECT_EQ(hud->startingGrid[1].name->text, "Player Rider");
  EXPECT_EQ(hud->startingGrid[1].vehicleName->text, "Player Model");
  EXPECT_EQ(hud->startingGrid[2].position->text, "3");
}

TEST_F(RaceUITablesTest, ResultsRowsShowTimesKnockoutsAndRacersStillRunning) {
  MakeRace();
  MakeHud(4);
  struct Case {
    bool finished, knockedOut;
    const char* bestLap;
    const char *totalText, *bestText;
  };
  // A knockout wins over everything else in the time column, even for a racer marked as finished.
  // The best lap is judged on its own: an empty one turns into dashes, while a knocked out racer
  // that has one keeps it.
  const Case cases[] = {
      {true, false, "00:40:10", "02:01:50", "00:40:10"},
      {false, false, "", "Running...", "--:--:--"},
      {false, true, "00:41:00", "Knocked Out", "00:41:00"},
      {true, true, "", "Knocked Out", "--:--:--"},
  };
  // The fifth racer has no row; the loops touch only the first four.
  std::vector<Statistics*> racers = Field(4, 0);  // five racers, four rows
  for (size_t i = 0; i < 4; ++i) {
    racers[i]->finishedRace = cases[i].finished;
    racers[i]->knockedOut = cases[i].knockedOut;
    racers[i]->bestLapTime = cases[i].bestLap;
    // The racer still running gets a total time as well, so "Running..." has to come from its
    // flags and not from an empty time.
    racers[i]->totalRaceTime = "02:01:50";
  }
  // A rank that differs from the row: the results print the rank, as the grid does.
  racers[1]->rank = 7;
  race->_raceState = RaceState::Complete;
  FindPlayer();
  StepFrames(1);
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const RacerInfoUI& row = hud->raceResults[i];
    EXPECT_EQ(row.position->text, std::to_string(racers[i]->rank));
    EXPECT_EQ(row.name->text, racers[i]->racerDetails.racerName);
    EXPECT_EQ(row.vehicleName->text, racers[i]->racerDetails.vehicleName);
    EXPECT_EQ(row.totalTime->text, cases[i].totalText);
    EXPECT_EQ(row.bestLapTime->text, cases[i].bestText);
  }

  // The table stays live: a racer that finishes shows its time on the next frame.
  racers[1]->finishedRace = true;
  racers[1]->totalRaceTime = "02:10:00";
  StepFrames(1);
  EXPECT_EQ(hud->raceResults[1].totalTime->text, "02:10:00");
}

// Four racers and eight rows: the grid and the results show four rows, the other four hide with
// their backgrounds instead of standing empty under the table.
TEST_F(RaceUITablesTest, GridAndResultsHaveAsManyRowsAsRacers) {
  MakeRace();
  MakeHud(8);
  Field(3, 2);
  FindPlayer();
  for (RaceState state : {RaceState::StartingGrid, RaceState::Complete}) {
    SCOPED_TRACE(static_cast<int>(state));
    // One frame in each state fills that state's table; the other table is left for its own turn.
    race->_raceState = state;
    StepFrames(1);
    const std::vector<RacerInfoUI>& rows =
        state == RaceState::StartingGrid ? hud->startingGrid : hud->raceResults;
    // The spare rows stay in the list and are only hidden.
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(RowShown(rows[i]), i < 4) << i;
  }
}

TEST_F(RaceUITablesTest, AStandingsEntryWithoutStatisticsEndsEveryTable) {
  MakeRace();
  MakeHud(4);
  std::vector<Statistics*> racers = Field(3, 0);
  // The gap is in the second place with valid racers after it. The tables must stop there rather
  // than step over it, so the third row stays empty although its entry is good.
  SetStandings({racers[0], nullptr, racers[2], racers[3]});
  FindPlayer();
  // A frame in each of the three states gives every table its chance to run into the gap.
  for (RaceState state : {RaceState::StartingGrid, RaceState::Racing, RaceState::Complete}) {
    race->_raceState = state;
    StepFrames(1);
  }
  EXPECT_EQ(hud->startingGrid[0].name->text, "Player Rider");
  EXPECT_EQ(hud->startingGrid[2].name->text, "");
  EXPECT_EQ(hud->racingUI.inRaceStandings[2].name->text, "");
  EXPECT_FALSE(RowShown(hud->racingUI.inRaceStandings[2]));
  // The row before the gap is written as usual; this racer has not finished.
  EXPECT_EQ(hud->raceResults[0].totalTime->text, "Running...");
  EXPECT_EQ(hud->raceResults[2].totalTime->text, "");
}

TEST_F(RaceUITablesTest, DriftResultsAndTheMedalOfTheRank) {
  MakeRace(RaceType::Drift);
  MakeHud();
  // No opponents: the player is the only racer and therefore in row 0.
  Field(0, 0);
  auto* scorer = player->gameObject()->AddComponent<DriftPointController>();
  // Disabled so that stepping frames does not change the figures set below; the HUD reads them
  // from the component all the same.
  scorer->SetEnabled(false);
  scorer->totalDriftPoints = 12345.6f;
  scorer->bestDrift = 5000;
  scorer->longestDrift = 3.456f;
  player->totalRaceTime = "01:00:00";
  race->_raceState = RaceState::Complete;
  FindPlayer();
  struct Case {
    int rank;
    bool gold, silver, bronze;
  };
  // Fourth place still gets the bronze medal. The ranks run through one HUD in turn, so each frame
  // also has to put out the medal of the rank before.
  for (Case c : {Case{1, true, false, false}, Case{2, false, true, false},
                 Case{3, false, false, true}, Case{4, false, false, true}}) {
    SCOPED_TRACE(c.rank);
    player->rank = c.rank;
    StepFrames(1);
    EXPECT_EQ(hud->driftResults.gold->gameObject()->activeSelf(), c.gold);
    EXPECT_EQ(hud->driftResults.silver->gameObject()->activeSelf(), c.silver);
    EXPECT_EQ(hud->driftResults.bronze->gameObject()->activeSelf(), c.bronze);
  }
  // Points are rounded to whole numbers with a comma between thousands, 12345.6 to 12,346; the
  // longest drift is rounded to two decimals, 3.456 to 3.46.
  EXPECT_EQ(hud->driftResults.totalPoints->text, "Total Points : 12,346");
  EXPECT_EQ(hud->driftResults.driftRaceTime->text, "Time : 01:00:00");
  EXPECT_EQ(hud->driftResults.bestDrift->text, "Best Drift : 5,000 pts");
  EXPECT_EQ(hud->driftResults.longestDrift->text, "Longest Drift : 3.46 s");
}

TEST_F(RaceUITablesTest, DriftResultsNeedTheDriftScorer) {
  MakeRace(RaceType::Drift);
  MakeHud();
  Field(0, 0);
  race->_raceState = RaceState::Complete;
  // A marker text: with no DriftPointController on the player the table must be left as it is,
  // neither filled nor emptied.
  hud->driftResults.totalPoints->text = "stale";
  FindPlayer();
  StepFrames(1);
  EXPECT_EQ(hud->driftResults.totalPoints->text, "stale");
}

TEST_F(RaceUITablesTest, RewardLinesAreWrittenOnlyForTheRewardsGiven) {
  MakeRace();
  MakeHud();
  hud->SetRewardText("1,500", "", "");
  EXPECT_EQ(hud->rewardTexts.rewardCurrency->text, "You won : 1,500 Cr");
  EXPECT_EQ(hud->rewardTexts.rewardVehicle->text, "");
  EXPECT_EQ(hud->rewardTexts.rewardTrack->text, "");
  // Each call names one reward and must leave the other lines alone, so after both calls all three
  // lines stand, the currency from the first call included.
  hud->SetRewardText("", "Coupe", "");
  hud->SetRewardText("", "", "Ridge");
  EXPECT_EQ(hud->rewardTexts.rewardCurrency->text, "You won : 1,500 Cr");
  EXPECT_EQ(hud->rewardTexts.rewardVehicle->text, "You Unlocked : Coupe");
  EXPECT_EQ(hud->rewardTexts.rewardTrack->text, "You Unlocked : Ridge");
  // Drops all three text references at once. The call after it has no check of its own; getting
  // through it is the test.
  hud->rewardTexts = {};
  hud->SetRewardText("10", "Coupe", "Ridge");  // missing lines are skipped
}

TEST_F(RaceUITablesTest, AKnockedOutPlayerGetsTheFailPanelWithTheTextsOfTheRaceType) {
  struct Case {
    RaceType type;
    const char *title, *reason, *message;
  };
  const Case cases[] = {
      {RaceType::Elimination, "ELIMINATED", "You were eliminated from the race.",
       "Player Rider eliminated."},
      {RaceType::LapKnockout, "KNOCKED OUT", "You were knocked out of the race.",
       "Player Rider knocked out."},
      {RaceType::Checkpoints, "TIMED OUT", "You ran out of time.", "Player Rider timed out."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Runtime::Get().Reset();
    MakeRace(c.type);
    MakeHud();
    Field(2, 1);
    race->SwitchRaceState(RaceState::Racing);
    // The knockout writes texts and switches panels within the call; no frame is stepped before
    // the checks.
    race->KnockoutRacer(player);
    EXPECT_EQ(hud->failTitle->text, c.title);
    EXPECT_EQ(hud->failReason->text, c.reason);
    EXPECT_EQ(hud->racingUI.raceInfo->text, c.message);
    for (SceneObject* panel :
         {hud->startingGridPanel.get(), hud->racePanel.get(), hud->pausePanel.get(),
          hud->raceCompletePanel.get(), hud->replayPanel.get(), hud->mobilepanel.get()})
      EXPECT_FALSE(panel->activeSelf()) << panel->name;
    EXPECT_TRUE(hud->failRacePanel->activeSelf());
  }
}

TEST_F(RaceUITablesTest, TheFinishLeavesOnlyTheFinishedTextAndTheFinishImage) {
  MakeRace();
  MakeHud();
  race->SwitchRaceState(RaceState::Racing);
  // Hidden beforehand so the last check can show that the finish steps do not bring the drift
  // panel back.
  hud->driftUI.driftPanel->SetActive(false);
  hud->SetFinishedText("FINISHED");
  hud->DisableRacePanelChildren();
  // Comes after the children are hidden, so the banner appears on a panel already cleared.
  hud->finishImageShow();
  EXPECT_TRUE(hud->racePanel->activeSelf());
  std::vector<std::string> shown;
  // With false the walk visits only what is showing, starting with the panel itself, so the list
  // holds exactly what the player sees. Returning true keeps the walk going.
  hud->racePanel->ForEachInHierarchy(false, [&](SceneObject& o) {
    shown.push_back(o.name);
    return true;
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"RacePanel", "FinishedText", "FinishImage"}));
  EXPECT_EQ(hud->racingUI.finishedText->text, "FINISHED");
  EXPECT_FALSE(hud->driftUI.driftPanel->activeSelf());
}

TEST_F(RaceUITablesTest, TheFinishDisplayNeedsItsWidgets) {
  MakeRace();
  MakeHud();
  race->SwitchRaceState(RaceState::Racing);
  // Both references are cleared before the finish steps run. Hiding the panel's children with no
  // finished text to leave standing would empty it, so the rank text must still be active at the
  // end.
  hud->racingUI.finishedText = nullptr;
  hud->racingUI.FinishImage = nullptr;
  hud->DisableRacePanelChildren();
  hud->finishImageShow();
  hud->SetFinishedText("FINISHED");
  EXPECT_TRUE(hud->racingUI.rank->gameObject()->activeSelf()) << "nothing is hidden";
}

}  // namespace
}  // namespace apex
