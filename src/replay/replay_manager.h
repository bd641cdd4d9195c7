// The race recorder and player: every racer's state each physics tick from the race start until
// the player's race ends, played back at several speeds, backwards, paused and in a loop.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "replay/motorbike_chassis_state.h"
#include "replay/replay_file.h"
#include "replay/replay_verification.h"
#include "replay/vehicle_state.h"

namespace apex {

class Car_Controller;
class CarPhysicsController;
class Motorbike_Controller;
class Rigidbody;
class Statistics;

/// What the program asks of the next race scene's replay manager.
struct ReplayRequest {
  std::shared_ptr<const ReplayFile> play;      ///< play this recording instead of the race
  std::shared_ptr<ReplayVerification> verify;  ///< race on its inputs and compare each tick
  std::string recordFile;                      ///< write the recording here when it stops
  bool record = false;  ///< record the race even where it keeps no replay and writes no file
  /// Nobody can watch this race's replay (a headless race): it is recorded only when the
  /// recording is kept (a file, the save folder's replays) or asked for.
  bool unwatched = false;
  uint64_t seed = 0;                           ///< the seed the program started from
  int extraGridSlots = 0;                      ///< grid slots the program added
};

/// One per race scene, on the race controller's object, reached through `instance`. The race
/// starts and stops the recording; the replay screen's buttons drive the playback. When the
/// recording stops it is also kept as a file: in the save folder's replays (the newest ten), or
/// where the program was asked to write it.
class ReplayManager : public Component {
  APEX_COMPONENT(ReplayManager)

 public:
  enum class ReplayState { Recording = 0, Playing = 1, NONE = 2 };

  /// The recording of one racer.
  struct Racer {
    Ref<Transform> racer;                     ///< the racer's vehicle
    std::vector<VehicleState> vehicleState;   ///< one per recorded tick
    Ref<Car_Controller> carController;        ///< if the vehicle has one
    Ref<Motorbike_Controller> motorbikeController;
    Ref<CarPhysicsController> pcar_controller;
    Ref<Transform> motorbikeChassis;          ///< a motorbike's leaning chassis
    std::vector<MotorbikeChassisState> motorbikeChassisState;  ///< one per tick, with a chassis
    /// Per recorded tick: nitro asked for. Kept beside the frames for the file and the replay's
    /// nitro flames.
    std::vector<uint8_t> nitro;
  };

  /// The last replay manager created; null when the scene has none.
  static inline Ref<ReplayManager> instance;
  /// What the program asks of the next race scene's replay manager; taken when it wakes.
  static inline ReplayRequest next;

  ReplayState replayState = ReplayState::NONE;
  /// Pre-made racer slots; recording keeps the first N for N racers (and adds slots when there
  /// are more racers than slots).
  std::vector<Racer> racers = std::vector<Racer>(100);
  int CurrentFrame = 0;     ///< the frame being shown
  int TotalFrames = 0;      ///< frame count of the finished recording
  float ReplayPercent = 0;  ///< CurrentFrame / TotalFrames, for the progress bar

  /// Where the recording is written when it stops ("" for none); set from `next`.
  std::string recordFile;
  /// Keep finished recordings in the save folder's replays (with a save file, when the race
  /// records for replay).
  bool keepReplays = true;
  /// How the race was set up, noted when the scene woke.
  ReplayFile::RaceSetup setup;
  /// What happened to the racers while recording, in tick order.
  std::vector<ReplayFile::Event> events;

  static void Reflect(TypeBuilder<ReplayManager>& t);

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

  /// Whether the race is to be recorded: always where its replay can be watched; otherwise
  /// only when the recording is written, kept or asked for.
  bool RecordingWanted() const;
  /// Starts recording the given racers (every Statistics in the scene) at the race start.
  virtual void GetRacersAndStartRecording(const std::vector<Statistics*>& allRacers);
  /// Stops recording when the player's race ends, fixes TotalFrames and keeps the file.
  virtual void StopRecording();

  /// The replay screen: watch the recording, pause or resume, change speed (the same speed
  /// twice returns to normal), leave to the results.
  void ViewReplay();
  void PauseReplay();
  void AdjustPlaybackSpeed(int speed);
  void ExitReplay();

  void Record();
  void Playback();
  /// Puts one frame on a vehicle: at normal speed through the body's moves, so physics goes on
  /// between frames; otherwise placed directly with the body kinematic.
  void SetVehicleStateFromReplayFrame(Rigidbody* body, const Vector3& position,
                                      const Quaternion& rotation, const Vector3& velocity,
                                      const Vector3& angularVelocity, float throttle, float brake,
                                      float handbrake, float steer, bool normalSpeed);
  static void SetMotorbikeChassisRotation(Transform* chassis, const Quaternion& rotation);
  void RestartReplay();
  /// Takes every recorded racer's drivers off for the playback.
  void DisableInputs();
  /// Clears the skid marks (a replay started from its beginning).
  void ResetRaceValues();
  /// The longest racer record's frame count.
  int GetTotalFrames() const;

  /// Recorded frames advanced per physics tick: 0 paused, negative backwards.
  int playbackSpeed() const { return PlaybackSpeed; }
  /// The recording so far as a file.
  ReplayFile ToFile() const;
  /// The recording as a file, each racer's ticks let go once copied (the recorder holds none
  /// afterwards; TotalFrames still says how long it was).
  ReplayFile TakeFile();
  /// True while a recording loaded from a file is playing instead of a race.
  bool playingFile() const { return _filePlayback; }
  /// The file the last finished recording was written to ("" when none).
  const std::string& keptFile() const { return _keptFile; }

 private:
  /// Per racer, beside its record: what the events are read from.
  struct Watch {
    Ref<Statistics> statistics;
    Ref<Rigidbody> body;
    int lap = 0;
    int respawns = 0;
    bool finished = false;
    bool knockedOut = false;
  };

  void NoteSetup();
  void WatchEvents(int tick);
  /// Sets a racer's controller inputs (and nitro) to the recorded ones of `state`.
  static void WriteInputs(Racer& r, const VehicleState& state, bool nitro);
  void KeepRecording();
  bool _unwatched = false;
  /// Unwatched and nothing asked to read the recording afterwards: keeping it moves it out.
  bool _releaseWhenKept = false;
  ReplayFile FileHeader() const;
  static void AppendFrames(ReplayFile& file, int index, const Racer& r);
  /// Sets up the playback of the file asked for once the track has spawned its racers.
  void StartFilePlayback();
  void FeedRecordedInputs(int tick);
  void CompareTick(int tick);
  ReplayFile::Frame LastFrame(const Racer& r) const;

  int PlaybackSpeed = 1;
  bool _recordingStarted = false;
  bool _forceRecording = false;  ///< record even when the race does not (a file was asked for)
  bool _filePlayback = false;
  std::shared_ptr<const ReplayFile> _pendingPlay;
  std::shared_ptr<ReplayVerification> _verify;
  std::vector<Watch> _watch;
  std::vector<ReplayFile::Racer> _racerInfo;
  uint64_t _contentHash = 0;
  Vector3 _origin;
  std::string _keptFile;
};

}  // namespace apex

APEX_ENUM(apex::ReplayManager::ReplayState, "Recording", "Playing", "NONE");
