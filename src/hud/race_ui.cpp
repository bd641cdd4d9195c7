// The race HUD: panels by race state, per-frame read-outs, race messages, fades, pause, restart and
// exit, the racer tables, drift results, reward lines and fail texts.
#include "hud/race_ui.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "ads/my_ads_manager.h"
#include "audio/sound_manager.h"
#include "hud/racer_table_scroll.h"
#include "platform/audio/audio_listener.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_settings.h"
#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/number_format.h"
#include "platform/core/object.h"
#include "platform/core/presentation.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/store/store.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_rect.h"
#include "race/drift_point_controller.h"
#include "race/race_manager.h"
#include "race/rank_manager.h"
#include "race/statistics.h"
#include "replay/replay_manager.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/vehicle_math.h"

namespace apex {
namespace {

using RaceType = RaceManager::RaceType;
using RaceState = RaceManager::RaceState;

/// A whole number as text, on the stack, for assembling read-outs without allocating.
class IntText {
 public:
  // The longest 64-bit number takes 20 characters with its sign, so 24 are enough. A failed
  // conversion would leave the length at 0, which reads as an empty text.
  explicit IntText(long long value) {
    auto [end, ec] = std::to_chars(_digits, _digits + sizeof _digits, value);
    _length = ec == std::errc() ? static_cast<size_t>(end - _digits) : 0;
  }
  // The view points into this object and is valid only as long as the object lives. A temporary
  // passed straight to Write lasts until that call has returned, which is long enough for the
  // append.
  operator std::string_view() const { return {_digits, _length}; }  // NOLINT: text part

 private:
  char _digits[24];
  size_t _length = 0;
};

/// A float in plain decimal: whole values without a fraction ("87"), others in their shortest
/// round-trip form ("86.5").
class FloatText {
 public:
  // A whole value below 1e15 takes the integer path, where the cast cannot overflow: 87.0f gives
  // "87". Fractions, larger values and non-finite ones take the float path, so 86.5f gives "86.5".
  explicit FloatText(float value) {
    std::to_chars_result r{};
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15f) {
      r = std::to_chars(_digits, _digits + sizeof _digits, static_cast<long long>(value));
    } else {
      r = std::to_chars(_digits, _digits + sizeof _digits, value);
    }
    _length = r.ec == std::errc() ? static_cast<size_t>(r.ptr - _digits) : 0;
  }
  operator std::string_view() const { return {_digits, _length}; }  // NOLINT: text part

 private:
  char _digits[40];
  size_t _length = 0;
};

/// Replaces the widget's text by the parts joined; the text keeps its buffer, so a read-out
/// rewritten every frame does not allocate once its longest form has been shown.
template <typename... Parts>
void Write(UIText* text, const Parts&... parts) {
  if (!text) return;
  std::string& s = text->text;
  // Cleared before the parts are appended, so no part may be a view of this widget's own text.
  s.clear();
  (s.append(std::string_view(parts)), ...);
}

void Clear(UIText* text) {
  if (text) text->text.clear();
}

void SetActive(SceneObject* object, bool on) {
  if (object) object->SetActive(on);
}

/// The container of a table row: the parent of its position text.
SceneObject* RowContainer(const RaceUI::RacerInfoUI& row) {
  // A row without a position text has no container as far as the table code can tell, so that row
  // is not shown, hidden or placed, though its other texts are still written.
  UIText* position = row.position;
  if (!position) return nullptr;
  Transform* parent = position->transform()->parent();
  return parent ? parent->gameObject() : nullptr;
}

/// The layout rect of a table row's container, or null.
UIRect* RowRect(const RaceUI::RacerInfoUI& row) {
  SceneObject* container = RowContainer(row);
  return container ? container->GetComponent<UIRect>() : nullptr;
}

/// The text in `copy` (a copy of row container `original`) at the place `text` has in
/// `original`, or null: the path of child indices from the container down to the text.
UIText* SameTextIn(const Transform& original, const Transform& copy, const UIText* text) {
  // Climbs from the text to the container noting each sibling index, then walks down the copy with
  // the indices in reverse. A text that is child 2 of the container's child 0 is noted as 2, 0 and
  // found as child 0, then child 2. The result is null when the text is not under the container or
  // lies more than eight levels below it.
  if (!text) return nullptr;
  int path[8];
  int depth = 0;
  const Transform* at = text->transform();
  for (; at && at != &original; at = at->parent()) {
    if (depth == 8) return nullptr;
    path[depth++] = at->GetSiblingIndex();
  }
  if (!at) return nullptr;
  const Transform* found = &copy;
  while (depth > 0 && found) found = found->GetChild(path[--depth]);
  return found ? found->GetComponent<UIText>() : nullptr;
}

/// The statistics of the racer in standings row `row`, or null (which ends a table).
Statistics* RacerAt(const RankManager& ranks, size_t row) {
  // A row past the end of the standings, an entry without a racer object and a racer without
  // Statistics all give null. The loops that write rows stop at the first null, so the rows after
  // it are not written.
  if (row >= ranks.racerRanks.size()) return nullptr;
  SceneObject* racer = ranks.racerRanks[row].racer;
  return racer ? racer->GetComponent<Statistics>() : nullptr;
}

void SetAlpha(UIImage& image, float alpha) {
  Color c = image.color;
  c.a = alpha;
  image.color = c;
}

}  // namespace

void RaceUI::Reflect(TypeBuilder<RaceUI>& t) {
  t.Field("startingGridPanel", &RaceUI::startingGridPanel)
      .Field("startingGrid", &RaceUI::startingGrid)
      .Field("racePanel", &RaceUI::racePanel)
      .Field("pausePanel", &RaceUI::pausePanel)
      .Field("racingUI", &RaceUI::racingUI)
      .Field("driftUI", &RaceUI::driftUI)
      .Field("vehicleUI", &RaceUI::vehicleUI)
      .Field("mobilepanel", &RaceUI::mobilepanel)
      .Field("failRacePanel", &RaceUI::failRacePanel)
      .Field("failTitle", &RaceUI::failTitle)
      .Field("failReason", &RaceUI::failReason)
      .Field("raceCompletePanel", &RaceUI::raceCompletePanel)
      .Field("raceResultsPanel", &RaceUI::raceResultsPanel)
      .Field("driftResultsPanel", &RaceUI::driftResultsPanel)
      .Field("raceResults", &RaceUI::raceResults)
      .Field("resultsScroll", &RaceUI::resultsScroll)
      .Field("driftResults", &RaceUI::driftResults)
      .Field("rewardTexts", &RaceUI::rewardTexts)
      .Field("replayPanel", &RaceUI::replayPanel)
      .Field("progressBar", &RaceUI::progressBar)
      .Field("screenFade", &RaceUI::screenFade)
      .Field("fadeSpeed", &RaceUI::fadeSpeed)
      .Field("fadeOnStart", &RaceUI::fadeOnStart)
      .Field("fadeOnExit", &RaceUI::fadeOnExit)
      .Field("menuScene", &RaceUI::menuScene)
      .Field("raceInfos", &RaceUI::raceInfos);
  // After the race's own frame work, so the read-outs show this frame's times and places.
  t.Order(ExecutionOrder::kDefault + 10);
}

Statistics* RaceUI::playerStatistics() const { return player; }

// Makes this HUD the one reached through `instance`; if another HUD wakes later, it takes the
// place over.
void RaceUI::Awake() { instance = this; }

void RaceUI::OnEnable() {
  // The setup may run once only. On a second enable the result rows may have been moved by
  // LayOutResults and added to by AddResultRows, and measuring them again would take those for the
  // scene's own layout.
  if (_initialized) return;
  _initialized = true;
  // The nitro level and the replay progress are shown by fill amount, which only a filled image
  // draws (content files cannot name an image's kind: "type" names the component there).
  for (UIImage* bar : {vehicleUI.nitroBar.get(), progressBar.get()})
    if (bar) bar->type = UIImageType::Filled;
  if (fadeOnStart && screenFade) StartRoutine(ScreenFadeOut(fadeSpeed));
  // The results rows the scene lays out are the ones that fit; rows added for a larger field
  // continue their spacing.
  _sceneResultRows = raceResults.size();
  // Holds the places of the rows as the scene laid them out, index for index with raceResults. It
  // ends at the first row without a rect, and a list shorter than raceResults is how AddResultRows
  // and LayOutResults tell that the rows cannot be placed.
  _resultPlaces.clear();
  for (const RacerInfoUI& row : raceResults) {
    const UIRect* rect = RowRect(row);
    if (!rect) break;
    _resultPlaces.push_back(rect->anchoredPosition);
  }
  // The step is the distance between the last two rows, positive when they run towards smaller y.
  // Places at y -40 and -70 give -40 - (-70) = 30, so the next row goes to -100. With one row
  // there is no distance to measure and its own rect's height value is used.
  if (_resultPlaces.size() >= 2) {
    _resultRowStep = _resultPlaces[_resultPlaces.size() - 2].y - _resultPlaces.back().y;
  } else if (const UIRect* rect = raceResults.empty() ? nullptr : RowRect(raceResults.back())) {
    _resultRowStep = rect->sizeDelta.y;
  }
  ClearUI();
  ConfigureUiBasedOnRaceType();
  UpdateUIPanels();
}

void RaceUI::OnDisable() {
  // Routines end with the HUD's object: a message that was showing never finishes its fade, so
  // it is taken off now and the next one does not wait for it.
  if (_showingRaceInfo) Clear(racingUI.raceInfo);
  // Messages still waiting in raceInfos are kept; they follow once the next message shown has
  // faded.
  _showingRaceInfo = false;
}

// Empties what the scene's widgets held, so a table or line stays blank until it is written. The
// in-race standings differ: their positions are numbered 1, 2, 3 and so on here, because
// ShowInRaceStandings later rewrites the last row's number only, and their containers stay hidden
// until there are racers to show.
void RaceUI::ClearUI() {
  for (RacerInfoUI& row : startingGrid) {
    Clear(row.position);
    Clear(row.name);
    Clear(row.vehicleName);
  }
  for (size_t i = 0; i < racingUI.inRaceStandings.size(); ++i) {
    RacerInfoUI& row = racingUI.inRaceStandings[i];
    Write(row.position, IntText(static_cast<long long>(i) + 1));
    SetActive(RowContainer(row), false);
  }
  for (RacerInfoUI& row : raceResults) {
    Clear(row.position);
    Clear(row.name);
    Clear(row.totalTime);
    Clear(row.vehicleName);
    Clear(row.bestLapTime);
  }
  Clear(racingUI.raceInfo);
  Clear(racingUI.countdown);
  Clear(racingUI.finishedText);
  Clear(rewardTexts.rewardCurrency);
  Clear(rewardTexts.rewardVehicle);
  Clear(rewardTexts.rewardTrack);
}

// Turns on one of the two results panels, drift or ordinary, and the drift read-outs with the
// former. The medal targets are written here because DriftRaceUI, which runs every frame, leaves
// them alone. Without a race controller the panels stay as the scene has them.
void RaceUI::ConfigureUiBasedOnRaceType() {
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  const bool drift = race->_raceType == RaceType::Drift;
  SetActive(driftUI.driftPanel, drift);
  SetActive(raceResultsPanel, !drift);
  SetActive(driftResultsPanel, drift);
  if (!drift) return;
  Write(driftUI.goldPoints, NumberFormat::N0(race->goldDriftPoints));
  Write(driftUI.silverPoints, NumberFormat::N0(race->silverDriftPoints));
  Write(driftUI.bronzePoints, NumberFormat::N0(race->bronzeDriftPoints));
}

void RaceUI::Update() {
  // Comes before the player search and the headless return, so a menu panel gets its focused
  // button even while no player is found or nothing is drawn.
  KeepFocus();
  // The search repeats each frame until a tagged object with Statistics turns up. The frame that
  // finds it writes nothing, so the read-outs start on the next one. The methods called below use
  // `player` without a check and rely on this.
  if (!player) {
    SceneObject* found = SceneObject::FindWithTag("Player");
    if (!found) return;
    player = found->GetComponent<Statistics>();
    driftpointcontroller = found->GetComponent<DriftPointController>();
    return;
  }
  // The read-outs only show: a headless race leaves them as they are.
  if (!Presentation::enabled) return;
  UpdateUI();
  VehicleGUI();
}

// Makes two separate choices each frame. The race type picks the read-outs, which are written
// whatever the state, and the race state then picks the table or the messages that go with them.
void RaceUI::UpdateUI() {
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  switch (race->_raceType) {
    case RaceType::TimeTrial:
      TimeTrialUI();
      break;
    case RaceType::Checkpoints:
      CheckpointRaceUI();
      break;
    case RaceType::Elimination:
      EliminationRaceUI();
      break;
    case RaceType::Drift:
      DriftRaceUI();
      break;
    case RaceType::Circuit:
    case RaceType::LapKnockout:
    case RaceType::SpeedTrap:
      DefaultUI();
      break;
  }
  switch (race->_raceState) {
    case RaceState::StartingGrid:
      ShowStartingGrid();
      break;
    case RaceState::Racing:
      ShowInRaceStandings();
      WrongwayUI();
      break;
    case RaceState::Complete:
      if (race->_raceType == RaceType::Drift) {
        ShowDriftResults();
      } else {
        ShowRaceResults();
      }
      break;
    case RaceState::Replay:
      ShowReplayUI();
      break;
    // These states add nothing per frame: the pause panel needs no text from here, and the fail
    // texts are written once by SetFailRace.
    case RaceState::Paused:
    case RaceState::KnockedOut:
      break;
  }
}

void RaceUI::WriteRank() {
  const Statistics* p = player;
  // Without a rank manager the total reads 0, as in "Pos 1/0".
  const int racers = RankManager::instance ? RankManager::instance->currentRacers : 0;
  Write(racingUI.rank, "Pos ", IntText(p->rank), "/", IntText(racers));
}

// Uses the race controller and the player unchecked, since Update and UpdateUI have returned
// before this point when either is absent. A call from elsewhere has to make those checks itself.
void RaceUI::WriteLapOfLaps() {
  const Statistics* p = player;
  Write(racingUI.lap, "Lap ", IntText(p->lap), "/", IntText(RaceManager::instance->totalLaps));
}

void RaceUI::WriteTotalTime() {
  const Statistics* p = player;
  Write(racingUI.totalTime, "Total ", p->totalRaceTime);
}

void RaceUI::DefaultUI() {
  const Statistics* p = player;
  WriteRank();
  WriteLapOfLaps();
  Write(racingUI.currentLapTime, "Current ", p->currentLapTime);
  WriteTotalTime();
  // The widget is tested here although Write accepts null, because the argument would be built
  // first: a string for the previous lap, and a store lookup for the best one below.
  if (racingUI.previousLapTime) Write(racingUI.previousLapTime, GetPrevLapTime());
  if (racingUI.bestLapTime) Write(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::TimeTrialUI() {
  const Statistics* p = player;
  WriteRank();
  // A time trial shows the lap alone, without the total that WriteLapOfLaps adds.
  Write(racingUI.lap, "Lap ", IntText(p->lap));
  Write(racingUI.currentLapTime, "Current ", p->currentLapTime);
  WriteTotalTime();
  if (racingUI.previousLapTime) Write(racingUI.previousLapTime, GetPrevLapTime());
  if (racingUI.bestLapTime) Write(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::CheckpointRaceUI() {
  const Statistics* p = player;
  // The total covers the whole race: 12 checkpoints a lap over 3 laps make 36, as in "CP 5/36".
  // One factor is widened first so that the product is formed in 64 bits.
  const long long total =
      static_cast<long long>(p->checkpoints.size()) * RaceManager::instance->totalLaps;
  WriteRank();
  Write(racingUI.lap, "CP ", IntText(p->checkpoint), "/", IntText(total));
  Write(racingUI.currentLapTime, "Time : ", p->currentLapTime);
  // This race type has no total or previous lap line, so both widgets are kept empty.
  Clear(racingUI.totalTime);
  Clear(racingUI.previousLapTime);
  if (racingUI.bestLapTime) Write(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::EliminationRaceUI() {
  WriteRank();
  WriteLapOfLaps();
  // The widget of the current lap time shows the elimination counter in this race type, so the
  // player sees that clock in the place of the lap's.
  Write(racingUI.currentLapTime,
        "Time : ", RaceManager::FormatTime(RaceManager::instance->eliminationCounter));
  WriteTotalTime();
  if (racingUI.previousLapTime) Write(racingUI.previousLapTime, GetPrevLapTime());
  if (racingUI.bestLapTime) Write(racingUI.bestLapTime, GetBestLapTime());
}

void RaceUI::DriftRaceUI() {
  const Statistics* p = player;
  Clear(racingUI.rank);
  WriteLapOfLaps();
  Write(racingUI.currentLapTime, "Time ", p->currentLapTime);
  WriteTotalTime();
  if (racingUI.previousLapTime) Write(racingUI.previousLapTime, GetPrevLapTime());
  if (racingUI.bestLapTime) Write(racingUI.bestLapTime, GetBestLapTime());

  const DriftPointController* drift = driftpointcontroller;
  if (!drift) return;
  Write(driftUI.totalDriftPoints, NumberFormat::N0(drift->totalDriftPoints), " Pts");
  // The running drift has its own line only while it has points, such as "+ 1,250 Pts"; at 0 the
  // line is emptied rather than left on the last drift's value.
  if (drift->currentDriftPoints > 0) {
    Write(driftUI.currentDriftPoints, "+ ", NumberFormat::N0(drift->currentDriftPoints), " Pts");
  } else {
    Clear(driftUI.currentDriftPoints);
  }
  // Shown from 2 upwards, as in "x 2"; at 1 or less the text is empty.
  if (drift->driftMultiplier < 2) {
    Clear(driftUI.driftMultiplier);
  } else {
    Write(driftUI.driftMultiplier, "x ", IntText(drift->driftMultiplier));
  }
}

// An empty previous lap time means there is none to show yet, and the dashes keep the line in
// place.
std::string RaceUI::GetPrevLapTime() const {
  const Statistics* p = player;
  if (p && !p->prevLapTime.empty()) return "Last " + p->prevLapTime;
  return "Last --:--:--";
}

std::string RaceUI::GetBestLapTime() {
  // The key is "BestTime" and the active scene's name, so a scene called "Desert" reads
  // "BestTimeDesert" and each track has its own record. The key is built in a member because this
  // runs every frame and the string's buffer can then be used again.
  _bestTimeKey.assign("BestTime");
  _bestTimeKey.append(SceneManager::GetActiveScene().name());
  const Store& store = Store::Main();
  if (store.HasKey(_bestTimeKey)) return "Best " + store.GetString(_bestTimeKey);
  return "Best --:--:--";
}

void RaceUI::WrongwayUI() {
  const bool wrongWay = player->goingWrongway;
  if (wrongWay) {
    Write(racingUI.wrongwayText, "Wrong Way!");
  } else {
    Clear(racingUI.wrongwayText);
  }
  if (UIImage* image = racingUI.wrongwayImage) image->SetEnabled(wrongWay);
}

void RaceUI::ShowReplayUI() {
  UIImage* bar = progressBar;
  if (!bar) return;
  // Without a replay manager the bar keeps the fill it last had.
  if (const ReplayManager* replay = ReplayManager::instance) bar->fillAmount = replay->ReplayPercent;
}

void RaceUI::VehicleGUI() {
  SceneObject* vehicle = player->gameObject();
  // What each controller the player carries shows, in the order car, motorbike, package car;
  // each one present writes, so with several the last one's values stand.
  struct Reading {
    float speed;     ///< display speed, whole for the game's own controllers
    float rawSpeed;  ///< unrounded: the package speed for the needle and the 3-D text
    const char* unit;
    int gear;
    bool hasNitro;
    float nitro;
  };
  // One slot for each of the three controller checks below; a further kind of controller needs a
  // larger array, as `count` is not checked against its size.
  Reading readings[3];
  int count = 0;
  if (auto* car = vehicle->GetComponent<Car_Controller>())
    readings[count++] = {car->currentSpeed,
                         car->currentSpeed,
                         VehicleMath::SpeedUnitName(car->_speedUnit),
                         car->currentGear,
                         true,
                         car->nitroCapacity};
  if (auto* bike = vehicle->GetComponent<Motorbike_Controller>())
    readings[count++] = {bike->currentSpeed,
                         bike->currentSpeed,
                         VehicleMath::SpeedUnitName(bike->_speedUnit),
                         bike->currentGear,
                         true,
                         bike->nitroCapacity};
  if (auto* package = vehicle->GetComponent<CarPhysicsController>())
    readings[count++] = {Mathf::Round(package->speed()),
                         package->speed(),
                         CarPhysicsSettings::SpeedUnitName(),
                         package->currentGear(),
                         false,
                         0};

  VehicleUI& v = vehicleUI;
  // Turns a speed into a needle angle: the speed's share of the scale, held to 0 to 1, is blended
  // between the two end angles. With ends 0 and 240 and a multiplier of 1, speed 60 gives a share
  // of 0.25 and an angle of 60, while speed 300 is held at 240. The maximum angle serves as the
  // speed scale too, so changing it alters both.
  auto needleAngle = [&v](float speed) {
    float share = speed / v.maxNeedleAngle * v.rotationMultiplier;
    share = std::isnan(share) ? 0.0f : std::clamp(share, 0.0f, 1.0f);  // 0 / 0 at a zero scale
    return v.minNeedleAngle + (v.maxNeedleAngle - v.minNeedleAngle) * share;
  };
  // With no controller on the vehicle the loop below does not run, so the needle is set to its
  // place at speed 0 here.
  if (count == 0) v.needleRotation = needleAngle(0);
  for (int i = 0; i < count; ++i) {
    const Reading& r = readings[i];
    Write(v.currentSpeed, FloatText(r.speed), r.unit);
    Write(v.currentGear, IntText(r.gear));
    // Takes the unrounded speed, so with the package car the needle moves smoothly while the
    // number beside it steps by whole units.
    v.needleRotation = needleAngle(r.rawSpeed);
    if (UIImage* bar = v.nitroBar; bar && r.hasNitro) bar->fillAmount = r.nitro;
  }
  if (Transform* needle = v.needle) {
    // Only the turn about z is replaced; x and y keep the angles the scene gave the needle.
    Vector3 e = needle->eulerAngles();
    needle->SetEulerAngles({e.x, e.y, -v.needleRotation});
  }

  // Searched again only once objects were made or switched on since the last search.
  if ((!v.speedText3D || !v.gearText3D) && _searched3DTexts != Runtime::Get().objectsAppeared()) {
    _searched3DTexts = Runtime::Get().objectsAppeared();
    if (!v.speedText3D)
      if (SceneObject* o = SceneObject::Find("3DSpeedText"))
        v.speedText3D = o->GetComponent<TextMesh>();
    if (!v.gearText3D)
      if (SceneObject* o = SceneObject::Find("3DGearText"))
        v.gearText3D = o->GetComponent<TextMesh>();
  }
  // A second pass, because the 3-D texts may have been found only just above, after the first pass
  // was over. Each text is emptied and appended to in place, so its buffer is used again.
  for (int i = 0; i < count; ++i) {
    const Reading& r = readings[i];
    if (TextMesh* speed = v.speedText3D) {
      speed->text.clear();
      speed->text.append(std::string_view(FloatText(r.rawSpeed))).append(r.unit);
    }
    if (TextMesh* gear = v.gearText3D) {
      gear->text.clear();
      gear->text.append(std::string_view(IntText(r.gear)));
    }
  }
}

// The routine holds its own copies of the text and colour, so the caller's may be gone while the
// message is still showing.
void RaceUI::ShowRaceInfo(const std::string& info, float time, const Color& c) {
  StartRoutine(RaceInfo(info, time, c));
}

Routine RaceUI::RaceInfo(std::string info, float time, Color c) {
  if (!racingUI.raceInfo) co_return;
  // The flag, not the text, says a message is showing: a message may well be empty.
  if (_showingRaceInfo) {
    // Only the text waits. The time and colour asked for are dropped, and CheckRaceInfoList later
    // shows the text for 2 seconds in white.
    raceInfos.push_back(std::move(info));
    co_return;
  }
  _showingRaceInfo = true;
  Color shown{c.r, c.g, c.b, 1};
  racingUI.raceInfo->text = std::move(info);
  racingUI.raceInfo->color = shown;
  co_await WaitForSeconds(time);
  // Alpha falls by 2 a second, so the fade lasts half a second: at 0.02 s a frame it drops 0.04
  // each time and is gone after about 25 frames. The widget is fetched anew each frame because it
  // may have been destroyed while the routine waited.
  while (shown.a > 0) {
    shown.a -= 2 * Time::deltaTime;
    if (UIText* text = racingUI.raceInfo)
      text->color = {shown.r, shown.g, shown.b, std::max(shown.a, 0.0f)};
    co_await NextFrame();
  }
  Clear(racingUI.raceInfo);
  // Has to be reset before the list is looked at; otherwise the next message would find the flag
  // set, go back on the list and not be shown.
  _showingRaceInfo = false;
  CheckRaceInfoList();
}

// Each message that ends starts one from the list, and that one returns here when it has faded, so
// the waiting messages follow one another until the list is empty.
void RaceUI::CheckRaceInfoList() {
  if (raceInfos.empty()) return;
  std::string next = std::move(raceInfos.back());
  raceInfos.pop_back();
  StartRoutine(RaceInfo(std::move(next), 2, Color::white()));
}

// Has neither the waiting list nor the fade of RaceInfo: the new text replaces the one on show at
// once.
Routine RaceUI::ShowDriftRaceInfo(std::string info, Color c) {
  if (!driftUI.driftStatus) co_return;
  driftUI.driftStatus->text = std::move(info);
  driftUI.driftStatus->color = c;
  co_await WaitForSeconds(2);
  Clear(driftUI.driftStatus);
}

void RaceUI::SetCountDownText(const std::string& value) {
  if (UIText* text = racingUI.countdown) text->text = value;
}

void RaceUI::StartCountDown(float time) {
  // The countdown runs on the race controller, whose routine it is: it then cannot outlive the
  // object it works on.
  if (RaceManager* race = RaceManager::instance) race->StartRoutine(race->Countdown(time));
}

// Sets every panel from the state rather than switching just the old and the new one, so it may be
// called repeatedly and from any state. Update does not call it, so it has to be called after each
// change of the race state or the old panel stays up.
void RaceUI::UpdateUIPanels() {
  RaceManager* race = RaceManager::instance;
  if (!race) return;
  const RaceState s = race->_raceState;
  SetActive(startingGridPanel, s == RaceState::StartingGrid);
  SetActive(racePanel, s == RaceState::Racing);
  SetActive(pausePanel, s == RaceState::Paused);
  SetActive(failRacePanel, s == RaceState::KnockedOut);
  SetActive(raceCompletePanel, s == RaceState::Complete);
  SetActive(replayPanel, s == RaceState::Replay);
  SetActive(mobilepanel, s == RaceState::Racing);
}

// Keeps one widget of the open menu panel selected so that keys or a controller can work it. The
// selection is left alone once the HUD is leaving for another scene.
void RaceUI::KeepFocus() {
  RaceManager* race = RaceManager::instance;
  if (!race || _leaving) return;
  SceneObject* panel = nullptr;
  switch (race->_raceState) {
    case RaceState::StartingGrid:
      panel = startingGridPanel.get();
      break;
    case RaceState::Paused:
      panel = pausePanel.get();
      break;
    case RaceState::KnockedOut:
      panel = failRacePanel.get();
      break;
    case RaceState::Complete:
      panel = raceCompletePanel.get();
      break;
    case RaceState::Replay:
      panel = replayPanel.get();
      break;
    default:
      return;  // racing: the keys drive
  }
  // A panel may still be off for its state, for example until UpdateUIPanels has run after a
  // change; selecting inside it would put the focus on something unseen.
  if (!panel || !panel->activeInHierarchy()) return;
  // The focus moves when nothing is selected, when the selected widget no longer takes input, or
  // when it belongs to another part of this HUD, such as a button on the panel just closed.
  UISelectable* focused = UIEventSystem::selected();
  // Kept while on the panel, or on a screen of its own over the HUD (an advert).
  if (focused && focused->IsInteractable() &&
      (focused->transform()->IsChildOf(panel->transform()) ||
       !focused->transform()->IsChildOf(transform())))
    return;
  if (UISelectable* first = UIEventSystem::FirstSelectableIn(panel))
    UIEventSystem::SetSelected(first);
}

Routine RaceUI::ScreenFadeOut(float speed) {
  if (!screenFade) co_return;
  if (screenFade->color.a > 0) co_return;  // a fade is already on screen
  if (!(speed > 0)) co_return;             // a fade that never clears would leave it black
  // Alpha falls by `speed` a second, so a speed of 0.5 clears the screen in 2 seconds. The last
  // step may pass 0, which is why the written value is limited while the loop tests the raw one.
  float alpha = 1;
  SetAlpha(*screenFade, alpha);
  while (alpha > 0) {
    alpha -= Time::deltaTime * speed;
    UIImage* image = screenFade;
    if (!image) co_return;
    SetAlpha(*image, std::max(alpha, 0.0f));
    co_await NextFrame();
  }
}

Routine RaceUI::ScreenFadeIn(float speed, std::string scene) {
  // The scene change is what was asked for; without an image (or a speed) it happens at once.
  if (screenFade && speed > 0) {
    // Alpha climbs by `speed` a second; at the doubled fadeSpeed that Restart and LeaveFor pass,
    // it takes half as long as the opening fade. The scene name is held by value, since it is
    // needed only after the last frame of the fade.
    float alpha = 0;
    SetAlpha(*screenFade, alpha);
    while (alpha < 1) {
      alpha += Time::deltaTime * speed;
      UIImage* image = screenFade;
      // Leaves the loop, not the routine: if the image is destroyed midway the scene must still
      // load, because `_leaving` is set by then and the buttons no longer answer.
      if (!image) break;
      SetAlpha(*image, std::min(alpha, 1.0f));
      co_await NextFrame();
    }
  }
  SceneManager::LoadScene(scene);
}

void RaceUI::PauseResume() {
  if (RaceManager* race = RaceManager::instance) race->PauseRace();
}

void RaceUI::ResumeTimeAndSound() {
  // Pausing a replay stops time without the race's pause state, and a fade in stopped time never
  // ends.
  if (Time::timeScale < 1) Time::timeScale = 1;
  // A volume below 1 may come from a pause or be the player's own setting, so it is set from the
  // setting again and not simply raised to 1.
  if (AudioListener::volume < 1) {
    if (SoundManager* sound = SoundManager::instance) {
      sound->SetVolume();
    } else {
      // Without a sound manager the stored setting is read directly: a MasterVolume of 0.6 gives
      // 0.6, and an absent key gives full volume.
      const Store& store = Store::Main();
      AudioListener::volume = store.HasKey("MasterVolume") ? store.GetFloat("MasterVolume") : 1.0f;
    }
  }
}

void RaceUI::Restart() {
  // A second press during the fade is ignored, as it would start another fade and another load.
  if (_leaving) return;
  if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Paused)
    PauseResume();
  ResumeTimeAndSound();
  const std::string scene = SceneManager::GetActiveScene().name();
  if (fadeOnExit && screenFade) {
    // Set ahead of the routine, so Restart, Exit and KeepFocus all see that a scene change is
    // under way.
    _leaving = true;
    StartRoutine(ScreenFadeIn(fadeSpeed * 2, scene));
    // A race scene started on its own, without the menu, may have no ads manager.
    if (MyAdsManager* ads = MyAdsManager::Instance) ads->ShowReward(RewardState::Restart);
  } else {
    // Takes the result of the load, so if it reports failure the flag stays false and the buttons
    // still answer.
    _leaving = SceneManager::LoadScene(scene);
  }
}

void RaceUI::Exit() {
  if (_leaving) return;
  if (RaceManager* race = RaceManager::instance; race && race->_raceState == RaceState::Paused)
    PauseResume();
  ResumeTimeAndSound();
  // Checked before leaving, because a fade that has begun ends in a load and has no way back to
  // the panel. If the menu scene does not exist, the current race scene is loaded again instead.
  if (SceneManager::SceneExists(menuScene)) {
    LeaveFor(menuScene);
    return;
  }
  Debug::LogWarning("No " + menuScene + " scene; restarting the race instead");
  LeaveFor(SceneManager::GetActiveScene().name());
}

// The last step of Exit: a fade that loads the scene at its end, or a load at once when fading is
// off or there is no image. Time must be running by now, as the fade counts in game time.
void RaceUI::LeaveFor(const std::string& scene) {
  if (fadeOnExit && screenFade) {
    _leaving = true;
    StartRoutine(ScreenFadeIn(fadeSpeed * 2, scene));
  } else {
    _leaving = SceneManager::LoadScene(scene);
  }
}

// `row` is the racer's index in the standings, not the table's row number, since the speed record
// is read from that entry. The two differ when ShowInRaceStandings puts the player in its last
// row.
void RaceUI::WriteRacerName(UIText* text, const Statistics& racer, size_t row) const {
  if (!text) return;
  const RaceManager* race = RaceManager::instance;
  const RankManager* ranks = RankManager::instance;
  if (race && ranks && race->_raceType == RaceType::SpeedTrap && row < ranks->racerRanks.size()) {
    Write(text, racer.racerDetails.racerName, " [", FloatText(ranks->racerRanks[row].speedRecord),
          " ", CarPhysicsSettings::SpeedUnitName());
  } else {
    Write(text, racer.racerDetails.racerName);
  }
}

void RaceUI::RefreshInRaceStandings() {
  RankManager* ranks = RankManager::instance;
  // With fewer than two racers there is no order to show, so the rows stay hidden. The test also
  // keeps a negative count from the cast below, which would turn it into a huge one.
  if (!ranks || ranks->totalRacers < 2) return;
  const size_t shown =
      std::min(racingUI.inRaceStandings.size(), static_cast<size_t>(ranks->totalRacers));
  for (size_t i = 0; i < shown; ++i) SetActive(RowContainer(racingUI.inRaceStandings[i]), true);
}

void RaceUI::ShowStartingGrid() {
  RankManager* ranks = RankManager::instance;
  if (startingGrid.empty() || !ranks) return;
  // A negative count is raised to 0 before the cast, since as size_t it would become huge and let
  // every row through.
  const size_t rows =
      std::min(startingGrid.size(), static_cast<size_t>(std::max(ranks->totalRacers, 0)));
  size_t written = 0;
  for (size_t i = 0; i < rows; ++i) {
    const Statistics* racer = RacerAt(*ranks, i);
    if (!racer) break;
    RacerInfoUI& row = startingGrid[i];
    Write(row.position, IntText(racer->rank));
    Write(row.name, racer->racerDetails.racerName);
    Write(row.vehicleName, racer->racerDetails.vehicleName);
    // Counts the rows really filled, which may be fewer than `rows` when the standings end early;
    // ShowRowsUpTo hides the others.
    written = i + 1;
  }
  ShowRowsUpTo(startingGrid, written);
}

void RaceUI::ShowInRaceStandings() {
  RankManager* ranks = RankManager::instance;
  if (racingUI.inRaceStandings.empty() || !ranks || ranks->totalRacers < 2) return;
  const size_t rows =
      std::min(racingUI.inRaceStandings.size(), static_cast<size_t>(ranks->totalRacers));
  const Statistics* me = player;
  // A player placed below the rows takes the last row, with its own position, so the list
  // always shows where the player is.
  const size_t count = ranks->racerRanks.size();
  // Set to the player's index only when that lies below the visible rows. With 4 rows and the
  // player at index 6, the rows show indices 0, 1, 2 and 6, and the last one reads position 7. A
  // player at index 2 is not found by this search, so all rows show their own index.
  size_t mine = count;  // none below the rows
  for (size_t k = rows; me && k < count; ++k)
    if (RacerAt(*ranks, k) == me) mine = k;
  for (size_t i = 0; i < rows; ++i) {
    const size_t at = i + 1 == rows && mine < count ? mine : i;
    const Statistics* racer = RacerAt(*ranks, at);
    if (!racer) break;
    RacerInfoUI& row = racingUI.inRaceStandings[i];
    // Only the last row's number can change, between its own and the player's, so it is written
    // every frame; the others keep the numbers ClearUI gave them.
    if (i + 1 == rows) Write(row.position, IntText(static_cast<long long>(at) + 1));
    WriteRacerName(row.name, *racer, at);
    SetActive(RowContainer(row), true);
    const Color& c = racer == me ? racingUI.playerColor : racingUI.normalColor;
    if (UIText* position = row.position) position->color = c;
    if (UIText* name = row.name) name->color = c;
  }
}

void RaceUI::ShowRaceResults() {
  RankManager* ranks = RankManager::instance;
  if (raceResults.empty() || !ranks) return;
  const size_t racers = static_cast<size_t>(std::max(ranks->totalRacers, 0));
  // Done before the rows are counted, so a field larger than the scene's table gets a row each. If
  // copies cannot be made, the count below falls back to the rows there are.
  if (raceResults.size() < racers) AddResultRows(racers);
  const size_t rows = std::min(raceResults.size(), racers);
  const Statistics* me = player;
  size_t written = 0;
  // The player's row for the first view of the table; 0, the top, when the player is not among the
  // rows.
  size_t mine = 0;
  for (size_t i = 0; i < rows; ++i) {
    const Statistics* racer = RacerAt(*ranks, i);
    if (!racer) break;
    RacerInfoUI& row = raceResults[i];
    Write(row.position, IntText(racer->rank));
    WriteRacerName(row.name, *racer, i);
    // Tested first, so a racer that is both knocked out and marked as finished reads "Knocked
    // Out". A racer that is neither reads "Running...", which changes to a time here once it
    // finishes, as the table is rewritten every frame.
    if (racer->knockedOut) {
      Write(row.totalTime, "Knocked Out");
    } else if (racer->finishedRace) {
      Write(row.totalTime, racer->totalRaceTime);
    } else {
      Write(row.totalTime, "Running...");
    }
    Write(row.bestLapTime, racer->bestLapTime.empty() ? std::string_view("--:--:--")
                                                      : std::string_view(racer->bestLapTime));
    Write(row.vehicleName, racer->racerDetails.vehicleName);
    // The player finds its own row in a long table by its colour, as in the standings.
    const Color& c = racer == me ? racingUI.playerColor : racingUI.normalColor;
    if (UIText* position = row.position) position->color = c;
    if (UIText* name = row.name) name->color = c;
    if (racer == me) mine = i;
    written = i + 1;
  }
  // Comes after the writing, since it needs to know how many rows were filled and which is the
  // player's.
  LayOutResults(written, mine);
}

void RaceUI::AddResultRows(size_t count) {
  // Without layout rects the copies still make the rows; they are only not placed.
  const bool measured = _resultPlaces.size() == raceResults.size();
  // A copy, not a reference: the vector grows below, and every new row is modelled on this same
  // row of the scene.
  const RacerInfoUI last = raceResults.back();
  SceneObject* original = RowContainer(last);
  Transform* parent = original ? original->transform()->parent() : nullptr;
  // Without a container and a parent for it there is nothing to copy or to hang the copies on, so
  // the table keeps its size.
  if (!parent) return;
  raceResults.reserve(count);
  if (measured) _resultPlaces.reserve(count);
  while (raceResults.size() < count) {
    SceneObject* copy = Object::Instantiate(original, parent);
    if (!copy) return;
    copy->name = "Row" + std::to_string(raceResults.size() + 1);
    const Transform& from = *original->transform();
    const Transform& to = *copy->transform();
    // The values are given in the order of the row's fields, so this list has to change with them.
    // A text that the original row lacks is null in the copy too, and Write skips it.
    raceResults.push_back({SameTextIn(from, to, last.position), SameTextIn(from, to, last.name),
                           SameTextIn(from, to, last.vehicleName),
                           SameTextIn(from, to, last.bestLapTime),
                           SameTextIn(from, to, last.totalTime)});
    if (measured) {
      // Continues the spacing from the last place: with -70 as the last y and a step of 30, the
      // new rows go to -100, -130 and so on. Both lists grow together, so their sizes stay equal,
      // as LayOutResults requires.
      Vector2 place = _resultPlaces.back();
      place.y -= _resultRowStep;
      _resultPlaces.push_back(place);
      if (UIRect* rect = copy->GetComponent<UIRect>()) rect->anchoredPosition = place;
    }
    // A copy carries the texts of the row it was made from, which may already hold a racer's
    // results.
    for (UIText* text : {raceResults.back().position.get(), raceResults.back().name.get(),
                         raceResults.back().vehicleName.get(), raceResults.back().bestLapTime.get(),
                         raceResults.back().totalTime.get()})
      Clear(text);
  }
}

// Shows the part of the table that fits and moves its rows into the scene's own places. Without a
// scroll widget, or when some row has no known place, every filled row is shown where it stands.
void RaceUI::LayOutResults(size_t count, size_t playerRow) {
  RacerTableScroll* scroll = resultsScroll;
  const bool placed = scroll && _resultPlaces.size() == raceResults.size();
  size_t first = 0;
  size_t shown = count;
  if (placed) {
    // The view is never taller than the rows the scene laid out: 20 racers on 8 scene rows give a
    // view of 8, and 5 racers a view of 5.
    scroll->SetRows(count, std::min(count, _sceneResultRows), _resultRowStep);
    // Runs once, on the first frame with results. This method is called every frame, and repeating
    // the step would pull the view back to the player's row whenever someone scrolls.
    if (!_resultsPlaced && count > 0) {
      // At first the view is on the player's row, and the keys scroll the table while it has
      // the focus; the buttons below are one key press past the table's end.
      _resultsPlaced = true;
      scroll->ShowRow(playerRow);
      UISelectable* focused = UIEventSystem::selected();
      SceneObject* panel = raceCompletePanel;
      if (scroll->scrolls() && (!focused || (panel && focused->transform()->IsChildOf(
                                                          panel->transform()))))
        UIEventSystem::SetSelected(scroll);
    }
    first = scroll->firstRow();
    shown = scroll->shownRows();
  }
  for (size_t i = 0; i < raceResults.size(); ++i) {
    // A row is on when it is filled and inside the view. With the first row at 5 and 8 rows shown,
    // rows 5 to 12 are on, and row 7 takes place 7 - 5 = 2, counted from 0.
    const bool on = i < count && i >= first && i < first + shown;
    SceneObject* container = RowContainer(raceResults[i]);
    // Switched only on a real change, as this runs for every row in every frame.
    if (container && container->activeSelf() != on) container->SetActive(on);
    if (!on || !placed) continue;
    if (UIRect* rect = RowRect(raceResults[i]); rect && i - first < _resultPlaces.size())
      rect->anchoredPosition = _resultPlaces[i - first];
  }
}

void RaceUI::ShowRowsUpTo(std::vector<RacerInfoUI>& rows, size_t count) {
  // A table shows as many rows as it has racers; the rest of its rows, backgrounds and all, hide.
  for (size_t i = 0; i < rows.size(); ++i) {
    SceneObject* container = RowContainer(rows[i]);
    if (container && container->activeSelf() != (i < count)) container->SetActive(i < count);
  }
}

void RaceUI::ShowDriftResults() {
  const DriftPointController* drift = driftpointcontroller;
  const Statistics* p = player;
  // Without a drift controller or a player the panel keeps what it shows.
  if (!drift || !p) return;
  Write(driftResults.totalPoints, "Total Points : ", NumberFormat::N0(drift->totalDriftPoints));
  Write(driftResults.driftRaceTime, "Time : ", p->totalRaceTime);
  Write(driftResults.bestDrift, "Best Drift : ", NumberFormat::N0(drift->bestDrift), " pts");
  Write(driftResults.longestDrift, "Longest Drift : ", NumberFormat::Fixed2(drift->longestDrift),
        " s");
  auto medal = [](UIImage* image, bool on) {
    if (image) image->gameObject()->SetActive(on);
  };
  // One medal shows for any rank from 1 up, bronze standing for every place after the second; rank
  // 0 shows none. The images' objects are switched, so anything under them goes along.
  medal(driftResults.gold, p->rank == 1);
  medal(driftResults.silver, p->rank == 2);
  medal(driftResults.bronze, p->rank > 2);
}

void RaceUI::SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                           const std::string& trackUnlock) {
  // An empty argument leaves its line as it is, so separate calls can fill the three lines without
  // erasing each other. ClearUI is what empties them.
  if (!currency.empty()) Write(rewardTexts.rewardCurrency, "You won : ", currency, " Cr");
  if (!vehicleUnlock.empty()) Write(rewardTexts.rewardVehicle, "You Unlocked : ", vehicleUnlock);
  if (!trackUnlock.empty()) Write(rewardTexts.rewardTrack, "You Unlocked : ", trackUnlock);
}

void RaceUI::SetFailRace(const std::string& title, const std::string& reason) {
  Write(failTitle, title);
  Write(failReason, reason);
}

void RaceUI::finishImageShow() {
  if (UIImage* image = racingUI.FinishImage) image->gameObject()->SetActive(true);
}

void RaceUI::DisableRacePanelChildren() {
  UIText* keep = racingUI.finishedText;
  SceneObject* panel = racePanel;
  if (!keep || !panel) return;
  // Collected first: deactivating while walking would change what the walk visits.
  std::vector<Ref<SceneObject>> visible;
  // Gathers Refs instead of raw pointers, so that an object destroyed while others are being
  // switched off is noticed by the test below.
  panel->ForEachInHierarchy(false, [&](SceneObject& o) {
    visible.emplace_back(&o);
    return true;
  });
  // The panel and the finish text's own object stay on, everything else collected goes off. The
  // text therefore has to be a direct child of the panel: an object between them would be switched
  // off and hide it.
  for (const Ref<SceneObject>& o : visible)
    if (o && o.get() != panel && o.get() != keep->gameObject()) o->SetActive(false);
}

// Writes to the one widget that DisableRacePanelChildren leaves on, so the word can still be seen
// after the rest of the panel has gone.
void RaceUI::SetFinishedText(const std::string& word) { Write(racingUI.finishedText, word); }

}  // namespace apex
