// The time-trial ghost: lap recording, the best-lap cache kept beside the save, and playback on
// the ghost copy.
#include "replay/ghost_vehicle.h"

#include <algorithm>
#include <filesystem>

#include "ai/keyboard_driver.h"
#include "ai/opponent_control.h"
#include "ai/progress_tracker.h"
#include "hud/waypoint_arrow.h"
#include "input/player_control.h"
#include "input/stuck_recovery.h"
#include "platform/audio/audio_source.h"
#include "platform/car_physics/car_physics_controller.h"
#include "platform/car_physics/car_physics_light.h"
#include "platform/core/debug.h"
#include "platform/core/scene.h"
#include "platform/core/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/particle_system.h"
#include "race/race_manager.h"
#include "race/statistics.h"
#include "race/time_trial_config.h"
#include "replay/replay_file.h"
#include "replay/replay_storage.h"
#include "vehicle/car_controller.h"
#include "vehicle/motorbike_controller.h"
#include "vehicle/wheels.h"

namespace apex {

void GhostVehicle::Reflect(TypeBuilder<GhostVehicle>& t) {
  t.Field("record", &GhostVehicle::record)
      .Field("play", &GhostVehicle::play)
      .Field("keepBestLap", &GhostVehicle::keepBestLap);
  // A ghost is driven like a replayed racer: after the drivers, before the controllers.
  t.Order(ExecutionOrder::kDriver + 50);
}

namespace {

// Room for one lap ridden at a slow pace, so recording a lap does not grow its lists by the tick.
constexpr double kMinLapFrames = 3000;
// Limits just the memory reserved in advance; a longer lap is still recorded in full, as the lists
// grow when needed.
constexpr double kMaxLapFrames = 90000;
constexpr double kSlowPace = 20;  ///< world units per second

// Estimates the ticks to reserve. A raceDistance of 2000 at 20 units per second takes 100 seconds,
// which at a fixed step of 0.02 is 5000 ticks; a distance of 500 gives 1250 and is raised to 3000.
size_t LapFrames() {
  double frames = kMinLapFrames;
  if (const RaceManager* race = RaceManager::instance;
      race && race->raceDistance > 0 && Time::fixedDeltaTime > 0)
    frames = race->raceDistance / kSlowPace / Time::fixedDeltaTime;
  return static_cast<size_t>(std::clamp(frames, kMinLapFrames, kMaxLapFrames));
}

}  // namespace

void GhostVehicle::Start() {
  FindControllers();
  CurrentFrame = 0;
  // A ghost that is already playing has its lap in the live lists and needs none from disk.
  if (!play) LoadBestLap();
  if (record) {
    const size_t frames = LapFrames();
    vehicleState.reserve(frames);
    if (motorbikeChassis) motorbikeChassisState.reserve(frames);
  }
}

// Can be called again at any time, since it looks everything up afresh on its own object.
// StartGhost depends on this to replace references that still belong to the vehicle the ghost was
// copied from.
void GhostVehicle::FindControllers() {
  _found = true;
  carController = GetComponent<Car_Controller>();
  motorbikeController = GetComponent<Motorbike_Controller>();
  // Cleared first, so a vehicle without a motorbike controller or chassis does not keep an earlier
  // reference.
  motorbikeChassis = nullptr;
  if (Motorbike_Controller* bike = motorbikeController)
    if (SceneObject* chassis = bike->chassis) motorbikeChassis = chassis->transform();
  pcar_controller = GetComponent<CarPhysicsController>();
  _body = GetComponent<Rigidbody>();
}

// Recording and playback both advance one frame per physics tick, so a lap plays back at the pace
// it was ridden as long as the fixed step is the same.
void GhostVehicle::FixedUpdate() {
  // A ghost made before its first frame tick finds its controllers on its first physics tick.
  if (!_found) FindControllers();
  if (record && _keptLapWaiting) {
    // The best lap of an earlier race starts at the line together with the player's first lap.
    _keptLapWaiting = false;
    // The same sequence as in GhostVehicleLogic. ClearValues has to run before Record below adds
    // its first frame, or the player's new lap would begin with all the frames of the kept one.
    if (RaceManager* race = RaceManager::instance) {
      UseCachedValues();
      race->CreateGhostVehicle(gameObject());
      ClearValues();
    }
  }
  if (record) Record();
  if (play) Playback();
}

// Appends one frame with the inputs of the first controller found, in the order car, motorbike,
// package. A vehicle with none of them records nothing. ToFile names the controller by the same
// order, so the two must be changed together.
void GhostVehicle::Record() {
  Transform* vehicle = transform();
  Rigidbody* body = _body;
  const Vector3 velocity = body ? body->velocity() : Vector3::zero();
  const Vector3 spin = body ? body->angularVelocity() : Vector3::zero();
  if (Car_Controller* car = carController) {
    vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                              car->motorInput, car->brakeInput, car->handbrakeInput,
                              car->steerInput);
  } else if (Motorbike_Controller* bike = motorbikeController) {
    // The motorbike frame stores 0 for the handbrake, and playback does not hand a handbrake value
    // to the motorbike controller either.
    vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                              bike->motorInput, bike->brakeInput, 0.0f, bike->steerInput);
    // Added in the same tick as the vehicle frame, which keeps both lists on one index for
    // Playback.
    if (Transform* chassis = motorbikeChassis)
      motorbikeChassisState.emplace_back(chassis->localRotation());
  } else if (CarPhysicsController* package = pcar_controller) {
    vehicleState.emplace_back(vehicle->position(), vehicle->rotation(), velocity, spin,
                              package->throttleInput, package->brakeInput,
                              package->handbrakeInput, package->steerInput);
  }
}

// The counter is raised before use, so playback begins at frame 1 and stops short of the last one.
// With 100 frames, 1 to 98 are applied and the ghost is destroyed at 99.
void GhostVehicle::Playback() {
  ++CurrentFrame;
  // The size is cast to int before subtracting: an empty list gives -1 and ends playback at once,
  // where an unsigned size would wrap round to a huge number.
  if (CurrentFrame >= static_cast<int>(vehicleState.size()) - 1) {
    play = false;
    Destroy(gameObject());
    return;
  }
  const VehicleState& frame = vehicleState[static_cast<size_t>(CurrentFrame)];
  SetVehicleStateFromReplayFrame(_body, frame.Position, frame.Rotation, frame.Velocity,
                                 frame.AngularVelocity, frame.Throttle, frame.Brake,
                                 frame.Handbrake, frame.Steer, true);
  if (Transform* chassis = motorbikeChassis;
      chassis && CurrentFrame < static_cast<int>(motorbikeChassisState.size()))
    SetMotorbikeChassisRotation(chassis,
                                motorbikeChassisState[static_cast<size_t>(CurrentFrame)].chassisRot);
}

// Applies one recorded frame to the body and to the controllers. With normalSpeed the body is
// moved through the physics engine and kept non-kinematic; without it the transform is placed
// directly and the body made kinematic. Playback passes true.
void GhostVehicle::SetVehicleStateFromReplayFrame(Rigidbody* body, const Vector3& position,
                                                  const Quaternion& rotation,
                                                  const Vector3& velocity,
                                                  const Vector3& angularVelocity, float throttle,
                                                  float brake, float handbrake, float steer,
                                                  bool normalSpeed) {
  if (body) {
    if (normalSpeed) {
      body->MovePosition(position);
      body->MoveRotation(rotation);
    } else {
      body->transform()->SetPositionAndRotation(position, rotation);
    }
    body->SetVelocity(velocity);
    body->SetAngularVelocity(angularVelocity);
    // Equal values mean the body is in the wrong mode: at normal speed it should not be kinematic.
    // The test skips the call when the mode is already right.
    if (body->isKinematic == normalSpeed) body->SetIsKinematic(!normalSpeed);
  }
  // The ghost's controller acts on the recorded inputs as in a race.
  if (Car_Controller* car = carController) {
    car->controllable = true;
    car->motorInput = throttle;
    car->brakeInput = brake;
    car->handbrakeInput = handbrake;
    car->steerInput = steer;
  }
  if (Motorbike_Controller* bike = motorbikeController) {
    bike->controllable = true;
    bike->motorInput = throttle;
    bike->brakeInput = brake;
    bike->steerInput = steer;
  }
  if (CarPhysicsController* package = pcar_controller) {
    package->throttleInput = throttle;
    package->brakeInput = brake;
    package->handbrakeInput = handbrake;
    package->steerInput = steer;
  }
}

void GhostVehicle::SetMotorbikeChassisRotation(Transform* chassis, const Quaternion& rotation) {
  if (chassis) chassis->SetLocalRotation(rotation);
}

// Turns a copied vehicle into a ghost that only replays. It must run on the copy, because it
// destroys and disables components throughout the hierarchy.
void GhostVehicle::StartGhost() {
  record = false;
  play = true;
  // With `record` off and this flag cleared, FixedUpdate cannot create a further ghost from the
  // copy.
  _keptLapWaiting = false;
  CurrentFrame = 0;
  // The copy's own controllers, not those of the vehicle it was copied from.
  FindControllers();
  // Collected first: destroying and deactivating while walking would change the walk.
  std::vector<Transform*> hierarchy = transform()->GetHierarchy(true);
  for (Transform* t : hierarchy) {
    SceneObject* o = t->gameObject();
    // Without its scorecard the ghost counts no laps or checkpoints when it rides through the
    // triggers.
    if (auto* stats = o->GetComponent<Statistics>()) Destroy(stats);
    if (auto* tracker = o->GetComponent<ProgressTracker>()) Destroy(tracker);
    // A copy made during the flying start carries the start component; the ghost starts nothing.
    if (auto* start = o->GetComponent<TimeTrialConfig>()) Destroy(start);
    // Nothing drives the ghost but its recording: the copied player input would respawn it and
    // light its nitro on the player's keys, and a copied driver would press keys of its own.
    if (auto* input = o->GetComponent<PlayerControl>()) input->SetEnabled(false);
    if (auto* driver = o->GetComponent<OpponentControl>()) driver->SetEnabled(false);
    if (auto* keys = o->GetComponent<KeyboardDriver>()) keys->SetEnabled(false);
    if (auto* recovery = o->GetComponent<StuckRecovery>()) recovery->SetEnabled(false);
    // The arrow in view belongs to the player; the ghost must not turn it.
    if (auto* arrow = o->GetComponent<WaypointArrow>()) arrow->SetEnabled(false);
    for (AudioSource* source : o->GetComponents<AudioSource>()) source->mute = true;
    // The root is spared here and in the light test below: deactivating it would stop this
    // component and the playback with it.
    if (o->GetComponent<ParticleSystem>() && o != gameObject()) o->SetActive(false);
    for (Wheels* wheel : o->GetComponents<Wheels>()) wheel->SetEnabled(false);
    if (auto* car = o->GetComponent<Car_Controller>(); car && car->brakelightGroup) {
      // The reference is cleared along with the object, so the ghost's controller does not keep
      // pointing at a destroyed light group.
      Destroy(car->brakelightGroup.get());
      car->brakelightGroup = nullptr;
    }
    if (auto* bike = o->GetComponent<Motorbike_Controller>(); bike && bike->brakelightGroup) {
      Destroy(bike->brakelightGroup.get());
      bike->brakelightGroup = nullptr;
    }
    if (o->GetComponent<CarPhysicsLight>() && o != gameObject()) o->SetActive(false);
  }
}

// Called when a lap is the best of this race, which need not beat the lap kept from an earlier
// one. With 58.2 seconds kept, a first lap of 61.0 leaves the cache alone and puts the kept lap
// back in the live lists for the ghost; a lap of 57.9 replaces it and is saved.
void GhostVehicle::CacheValues() {
  const Statistics* stats = GetComponent<Statistics>();
  const float lap = stats ? stats->prevLapCounter() : 0;
  // A best lap kept from an earlier race stays until a lap beats it.
  if (cacheLapSeconds > 0 && lap > 0 && cacheLapSeconds <= lap && !vehicleStateCache.empty()) {
    UseCachedValues();
    return;
  }
  // Copied and not moved: the live lists are still needed by the ghost that GhostVehicleLogic
  // creates next.
  vehicleStateCache = vehicleState;
  motorbikeChassisStateCache = motorbikeChassisState;
  cacheLapSeconds = lap;
  KeepBestLap();
}

void GhostVehicle::UseCachedValues() {
  // With nothing cached, the lap just recorded stays in the live lists.
  if (vehicleStateCache.empty()) return;
  vehicleState = vehicleStateCache;
  motorbikeChassisState = motorbikeChassisStateCache;
}

// Clearing a vector keeps its capacity, so the next lap reuses the memory already allocated.
void GhostVehicle::ClearValues() {
  vehicleState.clear();
  motorbikeChassisState.clear();
}

// An empty result means that no lap is kept on disk; KeepBestLap and LoadBestLap both stop on it.
std::string GhostVehicle::BestLapFile() const {
  if (!keepBestLap) return "";
  const Scene* scene = gameObject()->scene();
  if (!scene) return "";
  return ReplayStorage::GhostFile(scene->name(), gameObject()->name);
}

// Builds the file from the cached best lap and not from the live lists. LoadBestLap accepts it on
// the strength of the content hash, the Ghost kind, the single racer and the object name set here.
ReplayFile GhostVehicle::ToFile() const {
  ReplayFile file;
  file.kind = ReplayFile::Kind::Ghost;
  file.contentHash = ReplayStorage::ContentHash();
  if (const Scene* scene = gameObject()->scene()) file.setup.track = scene->name();
  file.raceType = "TimeTrial";
  file.lapSeconds = cacheLapSeconds;
  if (RaceManager* race = RaceManager::instance; race && race->pathContainer)
    if (race->pathContainer->childCount() > 0)
      file.origin = race->pathContainer->GetChild(0)->position();
  ReplayFile::Racer racer;
  const Statistics* stats = GetComponent<Statistics>();
  racer.name = stats ? stats->racerDetails.racerName : "";
  racer.vehicleName = stats ? stats->racerDetails.vehicleName : "";
  racer.objectName = gameObject()->name;
  racer.player = true;
  racer.controller = carController         ? ReplayFile::Controller::Car
                     : motorbikeController ? ReplayFile::Controller::Motorbike
                     : pcar_controller     ? ReplayFile::Controller::PackageCar
                                           : ReplayFile::Controller::None;
  racer.hasChassis = static_cast<bool>(motorbikeChassis);
  int index = file.AddRacer(racer);
  file.Reserve(static_cast<int>(vehicleStateCache.size()));
  for (size_t k = 0; k < vehicleStateCache.size(); ++k) {
    // A frame without a matching chassis entry gets the identity rotation, so vehicles without a
    // chassis can be written by the same loop.
    const Quaternion chassis = k < motorbikeChassisStateCache.size()
                                   ? motorbikeChassisStateCache[k].chassisRot
                                   : Quaternion::identity();
    file.Append(index, ReplayFile::Frame::Of(vehicleStateCache[k], false, chassis));
  }
  return file;
}

void GhostVehicle::KeepBestLap() {
  const std::string path = BestLapFile();
  // Playback shows nothing of a lap with fewer than 3 frames: with 2, the first tick already ends
  // it. The negated comparison also turns away a lap time that is not a number.
  if (path.empty() || vehicleStateCache.size() < 3 || !(cacheLapSeconds > 0)) return;
  // A lap the opponent driver rode (a headless time trial rides the player's vehicle so) is not
  // the player's own, as for the stored best time.
  if (const auto* driver = GetComponent<OpponentControl>(); driver && driver->isActiveAndEnabled())
    return;
  // A failed save is only logged; the cache in memory still serves the ghost for this race.
  if (Status saved = ToFile().Save(path); !saved) {
    Debug::LogError("Best-lap ghost not kept: " + saved.error());
    return;
  }
  Debug::Log("Best-lap ghost kept: " + path);
}

// Fills the cache, not the live lists, so that recording starts clean. A file that is turned down
// leaves the cache untouched, and the race goes on without a kept lap.
void GhostVehicle::LoadBestLap() {
  const std::string path = BestLapFile();
  std::error_code ec;
  // The overload with an error code does not throw; a path that cannot be examined is treated as
  // having no file.
  if (path.empty() || !std::filesystem::exists(path, ec)) return;
  Result<ReplayFile> loaded = ReplayFile::Load(path);
  // A load error becomes a failed status, so both kinds of failure end in the one warning below.
  // The next test reads `loaded` only after checking `usable`, which is true only when a file was
  // loaded.
  Status usable = loaded ? loaded->CheckContent(ReplayStorage::ContentHash(), path)
                         : Status(Error{loaded.error()});
  if (usable && (loaded->kind != ReplayFile::Kind::Ghost || loaded->racerCount() != 1 ||
                 loaded->racers[0].objectName != gameObject()->name))
    usable = Error{path + ": not a best lap of this vehicle"};
  if (!usable) {
    Debug::LogWarning("Best-lap ghost not used: " + usable.error());
    return;
  }
  const ReplayFile& file = loaded.value();
  vehicleStateCache.clear();
  motorbikeChassisStateCache.clear();
  for (int k = 0; k < file.FrameCount(0); ++k) {
    const ReplayFile::Frame f = file.GetFrame(0, k);
    vehicleStateCache.emplace_back(f.position, f.rotation, f.velocity, f.angularVelocity,
                                   f.throttle, f.brake, f.handbrake, f.steer);
    // Left empty for a vehicle without a chassis; otherwise it gets one entry per frame, on the
    // same index as the vehicle list.
    if (file.racers[0].hasChassis) motorbikeChassisStateCache.emplace_back(f.chassisRotation);
  }
  // Gives CacheValues the time that a new lap has to beat.
  cacheLapSeconds = file.lapSeconds;
  // Needs at least 3 frames, the fewest that Playback can show. The ghost is not created here but
  // on the first physics tick with `record` set, so it sets off together with the player's lap.
  _keptLapWaiting = vehicleStateCache.size() > 2;
}

}  // namespace apex
