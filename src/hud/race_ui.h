// The race HUD: panels by race state, per-frame read-outs, race messages, fades, pause, restart and
// exit, the racer tables, drift results, reward lines and fail texts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/routine.h"
#include "platform/core/vector2.h"
#include "platform/render/text_mesh.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_text.h"

namespace apex {

class DriftPointController;
class RacerTableScroll;
class Statistics;

/// One per race scene, reached through `instance`. Each frame it rebuilds the read-outs from the
/// race state; on every race-state switch the race calls UpdateUIPanels. Every widget and panel
/// reference is scene content and may be empty: an empty one is skipped. The race flow only calls
/// the virtual operations, so race tests can stand a recording double in for the HUD.
class RaceUI : public Component {
  APEX_COMPONENT(RaceUI)

 public:
  /// One row of a racer table (starting grid, in-race standings, results).
  struct RacerInfoUI {
    Ref<UIText> position;
    Ref<UIText> name;
    Ref<UIText> vehicleName;
    Ref<UIText> bestLapTime;
    Ref<UIText> totalTime;

    static void Reflect(RecordBuilder<RacerInfoUI>& r) {
      r.Field("position", &RacerInfoUI::position)
          .Field("name", &RacerInfoUI::name)
          .Field("vehicleName", &RacerInfoUI::vehicleName)
          .Field("bestLapTime", &RacerInfoUI::bestLapTime)
          .Field("totalTime", &RacerInfoUI::totalTime);
    }
  };

  /// The race panel's read-outs.
  struct RacingUI {
    Ref<UIText> rank;
    Ref<UIText> lap;
    Ref<UIText> currentLapTime;
    Ref<UIText> previousLapTime;
    Ref<UIText> bestLapTime;
    Ref<UIText> totalTime;
    Ref<UIText> countdown;
    Ref<UIText> raceInfo;
    Ref<UIText> finishedText;
    Ref<UIImage> FinishImage;
    /// Standing rows; each row's `position` text sits in a row container (its parent) that is
    /// shown and hidden as a whole.
    std::vector<RacerInfoUI> inRaceStandings;
    Color playerColor{0, 1, 0, 1};
    Color normalColor{1, 1, 1, 1};
    Ref<UIText> wrongwayText;
    Ref<UIImage> wrongwayImage;

    static void Reflect(RecordBuilder<RacingUI>& r) {
      r.Field("rank", &RacingUI::rank)
          .Field("lap", &RacingUI::lap)
          .Field("currentLapTime", &RacingUI::currentLapTime)
          .Field("previousLapTime", &RacingUI::previousLapTime)
          .Field("bestLapTime", &RacingUI::bestLapTime)
          .Field("totalTime", &RacingUI::totalTime)
          .Field("countdown", &RacingUI::countdown)
          .Field("raceInfo", &RacingUI::raceInfo)
          .Field("finishedText", &RacingUI::finishedText)
          .Field("FinishImage", &RacingUI::FinishImage)
          .Field("inRaceStandings", &RacingUI::inRaceStandings)
          .Field("playerColor", &RacingUI::playerColor)
          .Field("normalColor", &RacingUI::normalColor)
          .Field("wrongwayText", &RacingUI::wrongwayText)
          .Field("wrongwayImage", &RacingUI::wrongwayImage);
    }
  };

  /// The drift read-outs (drift races only).
  struct DriftingUI {
    Ref<SceneObject> driftPanel;
    Ref<UIText> totalDriftPoints;
    Ref<UIText> currentDriftPoints;
    Ref<UIText> driftMultiplier;
    Ref<UIText> driftStatus;
    Ref<UIText> goldPoints;
    Ref<UIText> silverPoints;
    Ref<UIText> bronzePoints;

    static void Reflect(RecordBuilder<DriftingUI>& r) {
      r.Field("driftPanel", &DriftingUI::driftPanel)
          .Field("totalDriftPoints", &DriftingUI::totalDriftPoints)
          .Field("currentDriftPoints", &DriftingUI::currentDriftPoints)
          .Field("driftMultiplier", &DriftingUI::driftMultiplier)
          .Field("driftStatus", &DriftingUI::driftStatus)
          .Field("goldPoints", &DriftingUI::goldPoints)
          .Field("silverPoints", &DriftingUI::silverPoints)
          .Field("bronzePoints", &DriftingUI::bronzePoints);
    }
  };

  /// The drift results of the race-complete panel.
  struct DriftResults {
    Ref<UIText> totalPoints;
    Ref<UIText> driftRaceTime;
    Ref<UIText> bestDrift;
    Ref<UIText> longestDrift;
    Ref<UIImage> gold;
    Ref<UIImage> silver;
    Ref<UIImage> bronze;

    static void Reflect(RecordBuilder<DriftResults>& r) {
      r.Field("totalPoints", &DriftResults::totalPoints)
          .Field("driftRaceTime", &DriftResults::driftRaceTime)
          .Field("bestDrift", &DriftResults::bestDrift)
          .Field("longestDrift", &DriftResults::longestDrift)
          .Field("gold", &DriftResults::gold)
          .Field("silver", &DriftResults::silver)
          .Field("bronze", &DriftResults::bronze);
    }
  };

  /// The speedometer. The needle turns about z from minNeedleAngle at speed 0 to maxNeedleAngle
  /// at a speed of maxNeedleAngle display units (the maximum angle doubles as full scale).
  struct VehicleUI {
    Ref<UIText> currentSpeed;
    Ref<UIText> currentGear;
    Ref<UIImage> nitroBar;
    /// 3-D texts on the vehicle; looked up by the object names "3DSpeedText" and "3DGearText"
    /// every frame while empty.
    Ref<TextMesh> speedText3D;
    Ref<TextMesh> gearText3D;
    Ref<Transform> needle;
    float minNeedleAngle = -20;    ///< degrees
    float maxNeedleAngle = 280;    ///< degrees, and the full-scale speed in display units
    float rotationMultiplier = 1;  ///< scales the speed share before it is clamped to 0..1
    float needleRotation = 0;      ///< the last computed needle angle, degrees

    static void Reflect(RecordBuilder<VehicleUI>& r) {
      r.Field("currentSpeed", &VehicleUI::currentSpeed)
          .Field("currentGear", &VehicleUI::currentGear)
          .Field("nitroBar", &VehicleUI::nitroBar)
          .Field("speedText3D", &VehicleUI::speedText3D)
          .Field("gearText3D", &VehicleUI::gearText3D)
          .Field("needle", &VehicleUI::needle)
          .Field("minNeedleAngle", &VehicleUI::minNeedleAngle)
          .Field("maxNeedleAngle", &VehicleUI::maxNeedleAngle)
          .Field("rotationMultiplier", &VehicleUI::rotationMultiplier)
          .Field("needleRotation", &VehicleUI::needleRotation);
    }
  };

  /// The reward lines of the race-complete panel.
  struct Rewards {
    Ref<UIText> rewardCurrency;
    Ref<UIText> rewardVehicle;
    Ref<UIText> rewardTrack;

    static void Reflect(RecordBuilder<Rewards>& r) {
      r.Field("rewardCurrency", &Rewards::rewardCurrency)
          .Field("rewardVehicle", &Rewards::rewardVehicle)
          .Field("rewardTrack", &Rewards::rewardTrack);
    }
  };

  /// The HUD of the running scene; null when the scene has none.
  static inline Ref<RaceUI> instance;

 private:
  Ref<Statistics> player;  ///< found by the "Player" tag
  Ref<DriftPointController> driftpointcontroller;

 public:
  Ref<SceneObject> startingGridPanel;
  std::vector<RacerInfoUI> startingGrid;
  Ref<SceneObject> racePanel;
  Ref<SceneObject> pausePanel;
  RacingUI racingUI;
  DriftingUI driftUI;
  VehicleUI vehicleUI;
  Ref<SceneObject> mobilepanel;  ///< the touch controls, shown only while racing
  Ref<SceneObject> failRacePanel;
  Ref<UIText> failTitle;
  Ref<UIText> failReason;
  Ref<SceneObject> raceCompletePanel;
  Ref<SceneObject> raceResultsPanel;   ///< inside the complete panel; non-drift races
  Ref<SceneObject> driftResultsPanel;  ///< inside the complete panel; drift races
  /// The results rows. The scene's rows are the ones that fit; once the field is known, copies
  /// of the last row are added below them, so the table has a row for every racer.
  std::vector<RacerInfoUI> raceResults;
  /// Scrolls the results when they have more rows than the scene's; may be empty (every row then
  /// shows where it was laid out).
  Ref<RacerTableScroll> resultsScroll;
  DriftResults driftResults;
  Rewards rewardTexts;
  Ref<SceneObject> replayPanel;
  Ref<UIImage> progressBar;  ///< replay progress, by fill amount
  /// Full-screen image of the fades; only its alpha changes. Content starts it clear.
  Ref<UIImage> screenFade;
  float fadeSpeed = 0.5f;  ///< alpha change per second of the fades
  bool fadeOnStart = true;
  bool fadeOnExit = true;
  std::string menuScene = "Menu";
  /// Messages waiting while another one shows; the newest is shown next.
  std::vector<std::string> raceInfos;

  static void Reflect(TypeBuilder<RaceUI>& t);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// Shows a race information message for `time` seconds in colour `c` (alpha ignored); runs
  /// the RaceInfo routine on the HUD.
  virtual void ShowRaceInfo(const std::string& info, float time, const Color& c);
  /// The message routine itself; may be started on the HUD directly with the same effect. While
  /// a message shows, a new one waits in `raceInfos` and later shows for 2 seconds in white.
  virtual Routine RaceInfo(std::string info, float time, Color c);
  /// The drift status line: shows `info` in colour `c` for 2 seconds; run by the caller.
  virtual Routine ShowDriftRaceInfo(std::string info, Color c);
  /// Sets the countdown text verbatim ("3", "GO!", "").
  virtual void SetCountDownText(const std::string& value);
  /// Starts the race countdown after `time` seconds (the starting-grid panel's start control).
  void StartCountDown(float time);
  /// Shows and hides the panels for the current race state.
  virtual void UpdateUIPanels();
  /// Fade from black to clear at `speed` alpha per second; run by the caller. Does nothing while
  /// the fade image is already partly opaque.
  virtual Routine ScreenFadeOut(float speed);
  /// Fade from clear to black at `speed` alpha per second, then loads the scene named `scene`.
  Routine ScreenFadeIn(float speed, std::string scene);
  /// Pauses or resumes the race.
  void PauseResume();
  /// Reloads the race scene (with a fade and a rewarded advert in restart mode when set up).
  void Restart();
  /// Loads `menuScene`, or restarts the race when there is no such scene.
  void Exit();

  /// The replay screen's buttons: the HUD's content reaches the scene's replay manager and
  /// camera manager through these (each does nothing without them).
  void ViewReplay();
  void PauseReplay();
  void AdjustPlaybackSpeed(int speed);
  void RestartReplay();
  void ExitReplay();
  void SwicthBetweenReplayCameras();

  /// Shows the in-race standing rows for the racers just spawned.
  virtual void RefreshInRaceStandings();
  /// Writes the starting-grid rows; every frame at the starting grid.
  void ShowStartingGrid();
  /// Writes the standing rows' names and colours; every frame while racing.
  void ShowInRaceStandings();
  /// Writes the results rows, one per racer, and lays out the rows in view with the player's
  /// row in view at first; every frame once the race is complete (non-drift races).
  void ShowRaceResults();
  /// Shows the row containers (parents of the position texts) of the first `count` rows of a
  /// table and hides the others, so a table has as many rows as racers.
  static void ShowRowsUpTo(std::vector<RacerInfoUI>& rows, size_t count);
  /// Writes the drift results and medal images; every frame once a drift race is complete.
  void ShowDriftResults();
  /// Writes one reward line per non-empty argument.
  virtual void SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                             const std::string& trackUnlock);
  /// The fail panel's title and reason for a knocked-out player.
  virtual void SetFailRace(const std::string& title, const std::string& reason);
  /// Shows the finish image when the player's race ends.
  virtual void finishImageShow();
  /// Reduces the race panel to the finished text when the player's race ends.
  virtual void DisableRacePanelChildren();
  void SetFinishedText(const std::string& word);

  /// The player's statistics once found (null before).
  Statistics* playerStatistics() const;
  /// True while a race information message is on screen (it may have an empty text).
  bool showingRaceInfo() const { return _showingRaceInfo; }

 private:
  void ClearUI();
  void ConfigureUiBasedOnRaceType();
  void UpdateUI();
  void VehicleGUI();
  void DefaultUI();
  void TimeTrialUI();
  void CheckpointRaceUI();
  void EliminationRaceUI();
  void DriftRaceUI();
  void WrongwayUI();
  void ShowReplayUI();
  void CheckRaceInfoList();
  /// Keyboard and pad focus on the shown panel with buttons (grid, pause, knocked out, results,
  /// replay): its first button when the focus is elsewhere, so Enter or A presses it.
  void KeepFocus();
  /// Adds copies of the scene's last results row up to `count` rows, each a row step below the
  /// one before (the step between the scene's last two rows); once, when the field is known.
  void AddResultRows(size_t count);
  /// Shows the results rows in the scroll view (all `count` without a scroll) at their places.
  void LayOutResults(size_t count, size_t playerRow);
  std::string GetPrevLapTime() const;
  std::string GetBestLapTime();

  /// Writes the rank, lap and time texts shared by most race types.
  void WriteRank();
  void WriteLapOfLaps();
  void WriteTotalTime();
  /// A racer's name as the tables show it (with the speed total in a speed-trap race).
  void WriteRacerName(UIText* text, const Statistics& racer, size_t row) const;
  /// Leaves the scene (restart or exit) towards `scene`, with the fade when set up.
  void LeaveFor(const std::string& scene);
  /// A paused replay or race leaves time stopped and sound muted; a scene change needs both back.
  static void ResumeTimeAndSound();

  bool _initialized = false;
  bool _showingRaceInfo = false;
  bool _leaving = false;     ///< a restart or exit is under way
  std::string _bestTimeKey;  ///< reused buffer for the best-time store key
  uint64_t _searched3DTexts = ~0ull;  ///< Runtime::objectsAppeared() at the last 3-D text search
  size_t _sceneResultRows = 0;          ///< results rows from the scene: the ones that fit
  std::vector<Vector2> _resultPlaces;   ///< where each results row sits with the view at the top
  float _resultRowStep = 0;             ///< canvas units from one results row to the next
  bool _resultsPlaced = false;          ///< the view was first put on the player's row
};

}  // namespace apex
