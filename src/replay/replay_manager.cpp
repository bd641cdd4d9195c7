// The race recorder and player: recording, playback at every speed, the replay screen's calls,
// keeping the recording as a file, and running a race again on a recording's inputs.
#include "replay/replay_manager.h"

#include <algorithm>

#include "camera/camera_manager.h"
#include "hud/race_ui.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/core/debug.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/store/store.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/replay_storage.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/skidmark.h"

namespace apex {
namespace {

/// Frames reserved per racer when recording starts: room for the whole race at a slow pace
/// (at least a minute, at most half an hour), so a race records without growing its lists; a
/// longer one doubles them, a few large blocks, never by the tick. Room not yet written costs
/// no memory: blocks this large are mapped page by page as they fill.
constexpr size_t kMinReservedFrames = 3000;
constexpr size_t kMaxReservedFrames = 90000;
constexpr float kSlowPace = 20;  ///< world units per second
constexpr size_t kReservedEvents = 256;

using Event = ReplayFile::Event;

// Tests the controllers in the same order as Record and WriteInputs, so a racer's stored kind
// names the branch its frames came from. None matches the branch of Record that adds no frame.
ReplayFile::Controller ControllerOf(const ReplayManager::Racer& r) {
  if (r.carController) return ReplayFile::Controller::Car;
  if (r.motorbikeController) return ReplayFile::Controller::Motorbike;
  if (r.pcar_controller) return ReplayFile::Controller::PackageCar;
  return ReplayFile::Controller::None;
}

/// Binds a racer record to the vehicle and its controllers.
void BindRacer(ReplayManager::Racer& r, Transform* vehicle) {
  r.racer = vehicle;
  r.carController = vehicle->GetComponent<Car_Controller>();
  r.motorbikeController = vehicle->GetComponent<Motorbike_Controller>();
  // Cleared first because racer slots are reused: without this, a slot bound before to a motorbike
  // would keep that bike's chassis for its new vehicle.
  r.motorbikeChassis = nullptr;
  if (Motorbike_Controller* bike = r.motorbikeController)
    if (SceneObject* chassis = bike->chassis) r.motorbikeChassis = chassis->transform();
  r.pcar_controller = vehicle->GetComponent<CarPhysicsController>();
}

}  // namespace

void ReplayManager::Reflect(TypeBuilder<ReplayManager>& t) {
  t.Field("replayState", &ReplayManager::replayState)
      .Field("CurrentFrame", &ReplayManager::CurrentFrame)
      .Field("TotalFrames", &ReplayManager::TotalFrames)
      .Field("ReplayPercent", &ReplayManager::ReplayPercent)
      .Field("keepReplays", &ReplayManager::keepReplays);
  // Playback writes the inputs the vehicles act on, so it runs after the drivers and before the
  // vehicle controllers; recording then sees exactly the inputs of the tick it records.
  t.Order(ExecutionOrder::kDriver + 50);
}

void ReplayManager::Awake() {
  instance = this;
  replayState = ReplayState::NONE;
  // The request is moved out and `next` reset, so it is acted on once and does not carry over to a
  // later Awake.
  ReplayRequest request = std::move(next);
  next = ReplayRequest{};
  // A recording is run again from the generator state its race started with, so the grid,
  // names and every draw afterwards repeat.
  std::shared_ptr<const ReplayFile> from = request.play;
  // When a request names both a recording to play and one to verify, the one to verify supplies
  // the generator state.
  if (request.verify && request.verify->recording) from = request.verify->recording;
  // Must come before NoteSetup, which copies the generator's current state into `setup`. A rerun
  // that is itself recorded then stores the same starting state as its source.
  if (from) Random::SetState(from->setup.randomState);
  NoteSetup();
  // NoteSetup does not fill the seed or the extra grid slots; they come from the request alone.
  setup.seed = request.seed;
  setup.extraGridSlots = request.extraGridSlots;
  recordFile = request.recordFile;
  _pendingPlay = request.play;
  _verify = request.verify;
  _forceRecording = !recordFile.empty() || _verify || request.record;
  _unwatched = request.unwatched;
  // Frames may be let go once the file is kept only if nobody watches the race, no caller asked
  // for the recording and no verification is running. KeepRecording then picks TakeFile over
  // ToFile.
  _releaseWhenKept = request.unwatched && !request.record && !_verify;
}

// A watched race is recorded whatever the settings are. An unwatched one needs a forced recording,
// or both `keepReplays` and a folder to keep it in.
bool ReplayManager::RecordingWanted() const {
  if (!_unwatched || _forceRecording) return true;
  return keepReplays && !ReplayStorage::SaveFolder().empty();
}

void ReplayManager::NoteSetup() {
  const Store& store = Store::Main();
  // HasKey is asked first so that a missing preference becomes "" here, or -1 below. A stored 0
  // opponents therefore stays distinct from no stored value, which kept the track's own.
  auto text = [&](const char* key) { return store.HasKey(key) ? store.GetString(key) : ""; };
  auto number = [&](const char* key) { return store.HasKey(key) ? store.GetInt(key) : -1; };
  setup.track = gameObject()->scene() ? gameObject()->scene()->name() : "";
  setup.vehicle = text("PlayerVehicle");
  setup.raceType = text("RaceType");
  setup.difficulty = text("AiDifficulty");
  setup.playerName = text("PlayerName");
  setup.opponents = number("Opponents");
  setup.laps = number("Laps");
  Random::State state = Random::GetState();
  // The copy has no bounds check of its own: the generator's state must fit the four words of
  // `randomState`.
  std::copy(state.begin(), state.end(), setup.randomState.begin());
}

void ReplayManager::Update() {
  // Tried again on each update, because StartFilePlayback puts the request back while the track
  // has no racers. Once playback has started, or the recording was refused, the request is gone
  // and this does nothing.
  if (_pendingPlay && !_filePlayback) StartFilePlayback();
}

void ReplayManager::FixedUpdate() {
  switch (replayState) {
    case ReplayState::Playing:
      Playback();
      return;
    case ReplayState::NONE: {
      // Asked for a file, the race is recorded even where it keeps no replay (a time trial).
      RaceManager* race = RaceManager::instance;
      // `_recordingStarted` stays true after StopRecording has set the state back to NONE, so a
      // forced recording does not begin a second time when the race is over.
      if (!_forceRecording || _recordingStarted || !race || !race->raceStarted) return;
      GetRacersAndStartRecording(FindObjectsOfType<Statistics>());
      [[fallthrough]];
    }
    case ReplayState::Recording: {
      // The count of frames so far is the index of the frame Record is about to append: 0 on the
      // first tick, 1 on the second.
      const int tick = racers.empty() ? 0 : GetTotalFrames();
      // The order matters here: the recorded inputs must be in the controllers before Record reads
      // them, and CompareTick looks at the frame Record has just appended.
      if (_verify) FeedRecordedInputs(tick);
      Record();
      if (_verify) CompareTick(tick);
      return;
    }
  }
}

// `racers`, `_watch` and `_racerInfo` are filled side by side and share one index, which is also
// the racer number in the events and in the file. The order of `allRacers` therefore fixes the
// numbering for the whole recording, and its pointers must not be null.
void ReplayManager::GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers) {
  // Every racer is recorded: slots are added when there are more racers than slots.
  racers.resize(allRacers.size());
  _watch.assign(allRacers.size(), Watch{});
  _racerInfo.clear();
  events.clear();
  events.reserve(kReservedEvents);
  size_t reserved = kMinReservedFrames;
  if (const RaceManager* race = RaceManager::instance;
      race && race->raceDistance > 0 && race->totalLaps > 0 && Time::fixedDeltaTime > 0) {
    // Distance over pace gives seconds, and seconds over the step give ticks. For example, 3 laps
    // of 2000 units at 20 units per second take 300 s, which at a 0.02 s step is 15000 frames. The
    // clamp is done on the double, before the cast to an integer.
    const double ticks = static_cast<double>(race->totalLaps) * race->raceDistance / kSlowPace /
                         Time::fixedDeltaTime;
    reserved = static_cast<size_t>(std::clamp(ticks, static_cast<double>(kMinReservedFrames),
                                              static_cast<double>(kMaxReservedFrames)));
  }
  for (size_t i = 0; i < allRacers.size(); ++i) {
    Statistics* stats = allRacers[i];
    Racer& r = racers[i];
    // resize keeps the slots that already exist, so frames of an earlier recording have to be
    // emptied here.
    r.vehicleState.clear();
    r.motorbikeChassisState.clear();
    r.nitro.clear();
    BindRacer(r, stats->transform());
    r.vehicleState.reserve(reserved);
    r.nitro.reserve(reserved);
    if (r.motorbikeChassis) r.motorbikeChassisState.reserve(reserved);
    Watch& w = _watch[i];
    w.statistics = stats;
    w.body = stats->GetComponent<Rigidbody>();
    // The present values are the starting point for WatchEvents: laps, respawns, finishes and
    // knockouts that are already there when recording starts produce no events.
    w.lap = stats->lap;
    w.respawns = stats->respawnCount;
    w.finished = stats->finishedRace;
    w.knockedOut = stats->knockedOut;
    ReplayFile::Racer info;
    info.name = stats->racerDetails.racerName;
    info.vehicleName = stats->racerDetails.vehicleName;
    info.objectName = stats->gameObject()->name;
    info.player = stats->CompareTag("Player");
    info.controller = ControllerOf(r);
    info.hasChassis = static_cast<bool>(r.motorbikeChassis);
    _racerInfo.push_back(info);
  }
  // Positions in the file are relative to the first point of the track's path, or to the world's
  // zero point when there is no path or it has no points.
  _origin = Vector3::zero();
  if (RaceManager* race = RaceManager::instance; race && race->pathContainer)
    if (race->pathContainer->childCount() > 0)
      _origin = race->pathContainer->GetChild(0)->position();
  _contentHash = ReplayStorage::ContentHash();
  CurrentFrame = 0;
  _recordingStarted = true;
  replayState = ReplayState::Recording;
}

void ReplayManager::StopRecording() {
  // Remembered before the state changes, so a call made while nothing is being recorded only
  // refreshes TotalFrames and does not write the file again.
  const bool wasRecording = replayState == ReplayState::Recording;
  replayState = ReplayState::NONE;
  // Set before KeepRecording, which tests it, and before the frames may be moved away; the count
  // outlasts the frames.
  TotalFrames = GetTotalFrames();
  if (!wasRecording) return;
  // The race usually ends in the physics step after the last recorded tick: its last laps,
  // finishes and knockouts are noted on that tick.
  WatchEvents(std::max(TotalFrames - 1, 0));
  KeepRecording();
}

void ReplayManager::Record() {
  // Taken before the loop: GetTotalFrames returns the longest list, which is one longer as soon as
  // the first racer has its frame.
  const int tick = GetTotalFrames();
  for (size_t i = 0; i < racers.size(); ++i) {
    Racer& r = racers[i];
    Transform* vehicle = r.racer;
    // A racer whose vehicle is gone gets no more frames, so its list ends earlier than the others.
    // Playback holds such a racer on its last frame.
    if (!vehicle) continue;
    Rigidbody* body = i < _watch.size() ? _watch[i].body.get() : nullptr;
    const Vector3 velocity = body ? body->velocity() : Vector3::zero();
    const Vector3 spin = body ? body->angularVelocity() : Vector3::zero();
    bool nitro = false;
    // A vehicle carries one kind of controller; each tick adds one frame per racer.
    if (Car_Controller* car = r.carController) {
      r.vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                                  car->motorInput, car->brakeInput, car->handbrakeInput,
                                  car->steerInput);
      nitro = car->usingNitro;
    } else if (Motorbike_Controller* bike = r.motorbikeController) {
      // A motorbike has no handbrake input, so 0 is stored in its place to keep one frame layout
      // for all vehicles.
      r.vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                                  bike->motorInput, bike->brakeInput, 0.0f, bike->steerInput);
      nitro = bike->usingNitro;
      if (Transform* chassis = r.motorbikeChassis)
        r.motorbikeChassisState.emplace_back(chassis->localRotation());
    } else if (CarPhysicsController* package = r.pcar_controller) {
      r.vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                                  package->throttleInput, package->brakeInput,
                                  package->handbrakeInput, package->steerInput);
    } else {
      // Skips the nitro entry as well, so that `nitro` and `vehicleState` keep the same length and
      // one index serves both.
      continue;
    }
    r.nitro.push_back(nitro ? 1 : 0);
  }
  WatchEvents(tick);
}

// Compares each racer with the copy of its values in `_watch`, notes an event where they differ
// and then updates the copy, so one change is reported once even though StopRecording calls this
// again for the last tick. Callers pass ticks that do not go down, which keeps `events` in tick
// order.
void ReplayManager::WatchEvents(int tick) {
  for (size_t i = 0; i < _watch.size(); ++i) {
    Watch& w = _watch[i];
    const Statistics* s = w.statistics;
    if (!s) continue;
    const int racer = static_cast<int>(i);
    const float raceTime = s->totalTimeCounter();
    if (s->lap > w.lap) {
      // The lap counter names the lap being driven, so the completed laps are one less: when it
      // goes from 1 to 2, the event stores lap 1 and that lap's time.
      events.push_back({tick, racer, Event::Type::Lap, s->lap - 1, s->prevLapCounter()});
      w.lap = s->lap;
    }
    if (s->finishedRace && !w.finished) {
      // Tested after the lap change, so a racer that completes its last lap and finishes between
      // two calls gets the Lap event before the Finish event.
      events.push_back({tick, racer, Event::Type::Finish, s->lap - 1, raceTime});
      w.finished = true;
    }
    if (s->knockedOut && !w.knockedOut) {
      events.push_back({tick, racer, Event::Type::KnockedOut, s->lap - 1, raceTime});
      w.knockedOut = true;
    }
    if (s->respawnCount > w.respawns) {
      events.push_back({tick, racer, Event::Type::Respawn, s->lap - 1, raceTime});
      w.respawns = s->respawnCount;
    }
  }
}

void ReplayManager::ViewReplay() {
  // Needs TotalFrames to be set beforehand, by StopRecording or StartFilePlayback; without frames
  // the race's state and camera are left alone.
  if (TotalFrames <= 0) return;
  if (CameraManager::instance) CameraManager::instance->ActivateCinematicCamera();
  DisableInputs();
  if (RaceManager::instance) RaceManager::instance->SwitchRaceState(RaceManager::RaceState::Replay);
  replayState = ReplayState::Playing;
  // Skidmarks are cleared only when the replay starts from the beginning; a replay resumed further
  // on keeps the marks it has drawn.
  if (CurrentFrame <= 2) ResetRaceValues();
}

void ReplayManager::Playback() {
  // PlaybackSpeed is a signed step in frames per tick: 1 is normal speed, 0 a pause, a larger
  // value fast forward and a negative one rewind.
  CurrentFrame += PlaybackSpeed;
  // A rewind that would pass the first frame stops on it.
  if (CurrentFrame < 0) CurrentFrame = 0;
  // Within the first frames the speed goes back to normal, which ends a rewind at the start. At
  // speed -4 from frame 3, the step gives -1, the line above makes it 0, and this sets the speed
  // to 1.
  if (CurrentFrame <= 2) AdjustPlaybackSpeed(1);
  const int length = GetTotalFrames();
  for (Racer& r : racers) {
    // The replay restarts on reaching the last index: with 100 frames, frame 98 is still shown and
    // 99 starts again from 0.
    if (CurrentFrame < length - 1) {
      // A record shorter than the longest one stays on its last frame; an empty one is left.
      if (r.vehicleState.empty() || !r.racer) continue;
      // Relies on the check for an empty list above: the size is unsigned, and subtracting 1 from
      // 0 would wrap to a huge index.
      const size_t last = r.vehicleState.size() - 1;
      const size_t at = std::min(static_cast<size_t>(CurrentFrame), last);
      const VehicleState& frame = r.vehicleState[at];
      SetVehicleStateFromReplayFrame(r.racer->GetComponent<Rigidbody>(), frame.Position,
                                     frame.Rotation, frame.Velocity, frame.AngularVelocity,
                                     frame.Throttle, frame.Brake, frame.Handbrake, frame.Steer,
                                     PlaybackSpeed == 1);
      const bool nitro = at < r.nitro.size() && r.nitro[at] != 0;
      if (Car_Controller* car = r.carController) car->usingNitro = nitro;
      if (Motorbike_Controller* bike = r.motorbikeController) bike->usingNitro = nitro;
      if (Transform* chassis = r.motorbikeChassis; chassis && !r.motorbikeChassisState.empty())
        SetMotorbikeChassisRotation(
            chassis, r.motorbikeChassisState[std::min(at, r.motorbikeChassisState.size() - 1)]
                         .chassisRot);
    } else {
      // Sets CurrentFrame to 0, so the racers after this one in the loop take the branch above
      // with frame 0 and the restart is not repeated for each of them.
      RestartReplay();
    }
  }
  // A fraction from 0 to 1 despite its name: frame 50 of 200 gives 0.25.
  ReplayPercent = TotalFrames > 0
                      ? static_cast<float>(CurrentFrame) / static_cast<float>(TotalFrames)
                      : 0.0f;
}

void ReplayManager::SetVehicleStateFromReplayFrame(Rigidbody* body, const Vector3& position,
                                                   const Quaternion& rotation,
                                                   const Vector3& velocity,
                                                   const Vector3& angularVelocity, float throttle,
                                                   float brake, float handbrake, float steer,
                                                   bool normalSpeed) {
  if (!body) return;
  // At normal speed the body is moved through the physics and stays dynamic. At any other speed,
  // where frames are skipped, repeated or run backwards, it is kinematic and its transform is set
  // directly.
  if (normalSpeed) {
    body->MovePosition(position);
    body->MoveRotation(rotation);
  } else {
    body->transform()->SetPositionAndRotation(position, rotation);
  }
  body->SetVelocity(velocity);
  body->SetAngularVelocity(angularVelocity);
  // The wanted value is the opposite of `normalSpeed`, so the two being equal means the body is in
  // the wrong mode. The setter is thus called only when the mode changes, not on each tick.
  if (body->isKinematic == normalSpeed) body->SetIsKinematic(!normalSpeed);
  SceneObject* vehicle = body->gameObject();
  if (auto* car = vehicle->GetComponent<Car_Controller>()) {
    car->motorInput = throttle;
    car->brakeInput = brake;
    car->handbrakeInput = handbrake;
    car->steerInput = steer;
  }
  if (auto* bike = vehicle->GetComponent<Motorbike_Controller>()) {
    bike->motorInput = throttle;
    bike->brakeInput = brake;
    bike->steerInput = steer;
  }
  if (auto* package = vehicle->GetComponent<CarPhysicsController>()) {
    package->throttleInput = throttle;
    package->brakeInput = brake;
    package->handbrakeInput = handbrake;
    package->steerInput = steer;
  }
}

void ReplayManager::SetMotorbikeChassisRotation(Transform* chassis, const Quaternion& rotation) {
  if (chassis) chassis->SetLocalRotation(rotation);
}

void ReplayManager::AdjustPlaybackSpeed(int speed) {
  // Asking for the speed already in use switches back to normal: 2 while at 2 gives 1. Asking for
  // 1 gives 1 in either case, which Playback and ExitReplay rely on.
  PlaybackSpeed = PlaybackSpeed == speed ? 1 : speed;
  // Lifts a pause made by PauseReplay, which sets the time scale to 0.
  if (Time::timeScale < 1) Time::timeScale = 1;
}

void ReplayManager::PauseReplay() {
  if (PlaybackSpeed == 0) {
    // Resumes at normal speed, not at the speed before the pause: a replay paused at 2 goes on at
    // 1.
    PlaybackSpeed = 1;
    Time::timeScale = 1;
  } else {
    PlaybackSpeed = 0;
    Time::timeScale = 0;
  }
}

void ReplayManager::RestartReplay() {
  // Started on the HUD under its routine's name; the fade needs the HUD's fade image.
  if (RaceUI* hud = RaceUI::instance; hud && hud->screenFade)
    hud->StartRoutine(hud->ScreenFadeOut(0.3f));
  ResetRaceValues();
  CurrentFrame = 0;
}

void ReplayManager::ExitReplay() {
  // A recording played from a file has no race behind it to show the results of.
  if (_filePlayback) {
    // Done before leaving, so that a paused replay does not hand its time scale of 0 on to what
    // follows.
    AdjustPlaybackSpeed(1);
    if (RaceUI* hud = RaceUI::instance) hud->Exit();
    return;
  }
  if (RaceManager::instance)
    RaceManager::instance->SwitchRaceState(RaceManager::RaceState::Complete);
  AdjustPlaybackSpeed(1);
}

void ReplayManager::DisableInputs() {
  for (const Racer& r : racers)
    if (r.racer) RaceManager::TakeRacerOff(r.racer->gameObject());
}

// Clears the skidmarks and nothing else; lap counters, times and standings are not touched.
void ReplayManager::ResetRaceValues() {
  if (Skidmark* marks = FindObjectOfType<Skidmark>()) marks->ClearSkidmarks();
}

// Racers may have lists of different lengths, so the longest one sets the length of the replay;
// with no racers it is 0.
int ReplayManager::GetTotalFrames() const {
  size_t longest = 0;
  for (const Racer& r : racers) longest = std::max(longest, r.vehicleState.size());
  return static_cast<int>(longest);
}

// Builds everything but the frames. ToFile and TakeFile append those afterwards, since a frame
// needs its racer added and the origin set before it can be stored relative to it.
ReplayFile ReplayManager::FileHeader() const {
  ReplayFile file;
  file.kind = ReplayFile::Kind::Race;
  file.setup = setup;
  file.contentHash = _contentHash;
  file.tickSeconds = Time::fixedDeltaTime;
  file.origin = _origin;
  if (const RaceManager* race = RaceManager::instance) {
    const auto& names = EnumNames<RaceManager::RaceType>::kNames;
    const auto type = static_cast<size_t>(race->_raceType);
    // The type's value is used as an index into the names, so one beyond the table gives an empty
    // name instead of a read past its end.
    file.raceType = type < names.size() ? names[type] : "";
    file.totalLaps = race->totalLaps;
  }
  const size_t count = std::min(racers.size(), _racerInfo.size());
  for (size_t i = 0; i < count; ++i) file.AddRacer(_racerInfo[i]);
  file.events = events;
  return file;
}

void ReplayManager::AppendFrames(ReplayFile& file, int index, const Racer& r) {
  for (size_t k = 0; k < r.vehicleState.size(); ++k) {
    // The nitro and chassis lists may be shorter than the vehicle's. Missing entries are stored as
    // no nitro and an unturned chassis, which is what a vehicle without a leaning chassis gets for
    // all its frames.
    const bool nitro = k < r.nitro.size() && r.nitro[k] != 0;
    const Quaternion chassis = k < r.motorbikeChassisState.size()
                                   ? r.motorbikeChassisState[k].chassisRot
                                   : Quaternion::identity();
    file.Append(index, ReplayFile::Frame::Of(r.vehicleState[k], nitro, chassis));
  }
}

// Copies the frames and leaves the recording in place, so the race can still be replayed
// afterwards.
ReplayFile ReplayManager::ToFile() const {
  ReplayFile file = FileHeader();
  // Every racer's room at once: the lists are written once, not grown by doubling.
  size_t longest = 0;
  for (int i = 0; i < file.racerCount(); ++i)
    longest = std::max(longest, racers[static_cast<size_t>(i)].vehicleState.size());
  file.Reserve(static_cast<int>(longest));
  for (int i = 0; i < file.racerCount(); ++i) AppendFrames(file, i, racers[static_cast<size_t>(i)]);
  return file;
}

// Moves the recording out: afterwards the racers' lists are empty and GetTotalFrames returns 0, so
// this is for a race whose frames are not needed again.
ReplayFile ReplayManager::TakeFile() {
  ReplayFile file = FileHeader();
  for (int i = 0; i < file.racerCount(); ++i) {
    Racer& r = racers[static_cast<size_t>(i)];
    // Room for this racer only, so it can take the place the racers before it let go.
    file.ReserveRacer(i, static_cast<int>(r.vehicleState.size()));
    AppendFrames(file, i, r);
    // Each racer's ticks let go as soon as they are in the file: the two copies never coexist.
    std::vector<VehicleState>().swap(r.vehicleState);
    // Swapping with an empty temporary gives the memory back; clear() would empty the list but
    // keep its capacity.
    std::vector<uint8_t>().swap(r.nitro);
    std::vector<MotorbikeChassisState>().swap(r.motorbikeChassisState);
  }
  return file;
}

void ReplayManager::KeepRecording() {
  _keptFile.clear();
  // Where nobody can watch the replay and nothing asked to read it afterwards, the recording
  // moves into the file it is kept as.
  auto file = [this] { return _releaseWhenKept ? TakeFile() : ToFile(); };
  // An explicitly named file takes precedence and does not depend on `keepReplays` or on the race
  // allowing replays. If it cannot be written, the error is logged and the replay folder is not
  // tried instead.
  if (!recordFile.empty()) {
    if (Status saved = file().Save(recordFile); !saved) {
      Debug::LogError("Replay not written: " + saved.error());
    } else {
      _keptFile = recordFile;
    }
    return;
  }
  const RaceManager* race = RaceManager::instance;
  // These checks come before `file()` is called, so a replay that will not be kept costs no copy
  // and its frames are not taken from the racers.
  if (!keepReplays || !race || !race->enableReplay || TotalFrames <= 0) return;
  if (ReplayStorage::SaveFolder().empty()) return;
  Result<std::string> kept = ReplayStorage::KeepReplay(file());
  if (!kept) {
    Debug::LogError("Replay not kept: " + kept.error());
    return;
  }
  _keptFile = kept.value();
  Debug::Log("Replay kept: " + _keptFile);
}

void ReplayManager::StartFilePlayback() {
  // Taken out of `_pendingPlay` at the start, so that a recording refused below is not tried again
  // at the next update.
  const std::shared_ptr<const ReplayFile> file = std::move(_pendingPlay);
  _pendingPlay.reset();
  std::vector<Statistics*> spawned = FindObjectsOfType<Statistics>();
  RaceManager* race = RaceManager::instance;
  if (spawned.empty() || !race) {
    _pendingPlay = file;  // the track has not spawned its racers yet
    return;
  }
  // Frames are given to vehicles by index, so both the number of racers and the object names in
  // their order must match; otherwise a vehicle would follow another racer's path.
  bool same = spawned.size() == file->racers.size();
  for (size_t i = 0; same && i < spawned.size(); ++i)
    same = spawned[i]->gameObject()->name == file->racers[i].objectName;
  if (!same) {
    Debug::LogError("Replay of " + file->setup.track +
                    ": the track spawned other racers than the recording holds; not played");
    if (RaceUI* hud = RaceUI::instance) hud->Exit();
    return;
  }
  // The race itself does not run: no countdown, no flying start.
  race->StopAllRoutines();
  for (Statistics* stats : spawned)
    if (auto* start = stats->GetComponent<TimeTrialConfig>()) Destroy(start);
  racers.resize(spawned.size());
  for (size_t i = 0; i < spawned.size(); ++i) {
    Racer& r = racers[i];
    BindRacer(r, spawned[i]->transform());
    r.vehicleState.clear();
    r.motorbikeChassisState.clear();
    r.nitro.clear();
    const int frames = file->FrameCount(static_cast<int>(i));
    r.vehicleState.reserve(static_cast<size_t>(frames));
    for (int k = 0; k < frames; ++k) {
      const ReplayFile::Frame f = file->GetFrame(static_cast<int>(i), k);
      r.vehicleState.emplace_back(f.position, f.rotation, f.velocity, f.angularVelocity,
                                  f.throttle, f.brake, f.handbrake, f.steer);
      r.nitro.push_back(f.nitro ? 1 : 0);
      // Filled only for a vehicle that has a chassis now; for the others Playback finds the list
      // empty and leaves the chassis alone.
      if (r.motorbikeChassis) r.motorbikeChassisState.emplace_back(f.chassisRotation);
    }
    // The recorded inputs act on the vehicles as they did in the race.
    if (Car_Controller* car = r.carController) car->controllable = true;
    if (Motorbike_Controller* bike = r.motorbikeController) bike->controllable = true;
  }
  events = file->events;
  // Stops Update from starting the playback again and makes ExitReplay leave through the HUD
  // instead of showing results.
  _filePlayback = true;
  CurrentFrame = 0;
  // Must be set before ViewReplay, which returns at once while it is 0.
  TotalFrames = GetTotalFrames();
  ViewReplay();
}

// Writes the inputs but no position or velocity: in a verification the vehicle has to get to the
// recorded state by its own simulation.
void ReplayManager::WriteInputs(Racer& r, const VehicleState& s, bool nitro) {
  if (Car_Controller* car = r.carController) {
    car->motorInput = s.Throttle;
    car->brakeInput = s.Brake;
    car->handbrakeInput = s.Handbrake;
    car->steerInput = s.Steer;
    car->usingNitro = nitro;
  } else if (Motorbike_Controller* bike = r.motorbikeController) {
    bike->motorInput = s.Throttle;
    bike->brakeInput = s.Brake;
    bike->steerInput = s.Steer;
    bike->usingNitro = nitro;
  } else if (CarPhysicsController* package = r.pcar_controller) {
    package->throttleInput = s.Throttle;
    package->brakeInput = s.Brake;
    package->handbrakeInput = s.Handbrake;
    package->steerInput = s.Steer;
  }
}

void ReplayManager::FeedRecordedInputs(int tick) {
  const ReplayFile& file = *_verify->recording;
  for (size_t i = 0; i < racers.size() && i < file.racers.size(); ++i) {
    const int racer = static_cast<int>(i);
    // A racer whose recording has ended keeps the inputs it has. CompareTick reports it if the
    // race still records a frame for it.
    if (tick >= file.FrameCount(racer)) continue;
    const ReplayFile::Frame f = file.GetFrame(racer, tick);
    // The state is left at its defaults because WriteInputs reads only the four inputs.
    WriteInputs(racers[i], VehicleState({}, {}, {}, {}, f.throttle, f.brake, f.handbrake, f.steer),
                f.nitro);
  }
}

// The racer must have at least one frame, since back() of an empty list is undefined. CompareTick
// makes sure of this by calling it only for a racer that recorded the current tick.
ReplayFile::Frame ReplayManager::LastFrame(const Racer& r) const {
  return ReplayFile::Frame::Of(r.vehicleState.back(), !r.nitro.empty() && r.nitro.back() != 0,
                               r.motorbikeChassisState.empty()
                                   ? Quaternion::identity()
                                   : r.motorbikeChassisState.back().chassisRot);
}

void ReplayManager::CompareTick(int tick) {
  ReplayVerification& v = *_verify;
  // Only the first difference is kept: once the runs part, later ticks would differ as a
  // consequence and would overwrite the tick and racer that matter.
  if (v.diverged) return;
  const ReplayFile& file = *v.recording;
  auto diverge = [&](int racer, std::string detail) {
    v.diverged = true;
    v.tick = tick;
    v.racer = racer;
    v.detail = std::move(detail);
  };
  if (racers.size() != file.racers.size()) {
    // Racer -1 says that the difference concerns the whole field and not one racer.
    diverge(-1, "the race has " + std::to_string(racers.size()) + " racers, the recording " +
                    std::to_string(file.racers.size()));
    return;
  }
  for (size_t i = 0; i < racers.size(); ++i) {
    const int racer = static_cast<int>(i);
    const Racer& r = racers[i];
    // A list of exactly `tick + 1` frames got one in this tick. At tick 10 that is 11 frames; a
    // racer that stopped recording earlier has fewer.
    const bool recordedNow = static_cast<int>(r.vehicleState.size()) == tick + 1;
    const bool inFile = tick < file.FrameCount(racer);
    if (recordedNow != inFile) {
      diverge(racer, inFile ? "the racer has no frame where the recording has one"
                            : "the race runs on past the end of the recording");
      return;
    }
    if (!recordedNow) continue;
    // The new frame is rounded with the recording's own origin before comparing, so both sides
    // went through the same quantisation. SameState leaves the inputs out, as those were fed from
    // the recording.
    const ReplayFile::StoredFrame now = ReplayFile::Quantise(LastFrame(r), file.origin);
    const ReplayFile::StoredFrame& then = file.Stored(racer, tick);
    if (now.SameState(then)) continue;
    const ReplayFile::Frame a = ReplayFile::Dequantise(now, file.origin);
    const ReplayFile::Frame b = ReplayFile::Dequantise(then, file.origin);
    // Measured on the decoded positions, so the distance is in metres; when it is 0, the
    // difference lies in a rotation or a velocity.
    const float off = (a.position - b.position).magnitude();
    diverge(racer, off > 0 ? "position off by " + std::to_string(off) + " m"
                           : "rotation or velocity differs");
    return;
  }
  // Reached only when no racer differed, so it counts the ticks that matched from the start: after
  // tick 0 it is 1.
  v.ticksCompared = tick + 1;
}

}  // namespace apex
