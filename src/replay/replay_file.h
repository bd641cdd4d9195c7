// A recorded race or ghost lap as one versioned binary file: a header saying how the race was set
// up, then every racer's quantised ticks and the race's events, compressed; and the reading API.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/quaternion.h"
#include "platform/core/result.h"
#include "platform/core/vector3.h"
#include "replay/vehicle_state.h"

namespace apex {

/// In memory a recording is a list of racers, each with one stored frame per physics tick from
/// the race's start, plus the events (laps, finishes, knockouts, respawns) in tick order. Frames
/// are kept quantised exactly as the file holds them: positions to the millimetre relative to
/// `origin`, rotations as the smallest three quaternion components, velocities to the centimetre
/// per second, angular velocities to the milliradian per second; the control inputs keep their
/// exact float values, so a race can be run again on them bit for bit.
///
/// Reading: `Load` a file, then walk `racers` and, per racer, `FrameCount` ticks of `GetFrame`;
/// `events` say when laps ended and racers finished or were knocked out.
class ReplayFile {
 public:
  static constexpr uint32_t kFormatVersion = 1;
  /// The file name extensions of the two kinds.
  static constexpr const char* kReplayExtension = ".apexreplay";
  static constexpr const char* kGhostExtension = ".apexghost";

  enum class Kind : uint8_t { Race = 0, Ghost = 1 };
  /// Which controller drives a racer's vehicle; a racer without one records no frames.
  enum class Controller : uint8_t { None = 0, Car = 1, Motorbike = 2, PackageCar = 3 };

  /// How the race was set up, so the same race can be run again: the race preferences the
  /// launcher (or the menu) stored, and the random generator's state when the scene started.
  struct RaceSetup {
    std::string track;       ///< the track's scene name
    std::string raceType;    ///< stored race type name; "" kept the track's own
    std::string difficulty;  ///< stored difficulty name; "" kept the track's own
    std::string vehicle;     ///< stored player vehicle; "" kept the track's own
    std::string playerName;  ///< stored player name; "" kept the track's own
    int laps = -1;           ///< stored laps; -1 kept the track's own
    int opponents = -1;      ///< stored opponents; -1 kept the track's own
    int extraGridSlots = 0;  ///< grid slots the launcher added behind the track's own
    uint64_t seed = 0;       ///< the seed the launcher started from (0: not given)
    std::array<uint64_t, 4> randomState{};  ///< the generator's state as the scene woke
  };

  /// One racer, in the race's own order (the order the scene lists its racers).
  struct Racer {
    std::string name;         ///< the racer's name as the standings show it
    std::string vehicleName;  ///< the vehicle's display name
    std::string objectName;   ///< the vehicle object's name: its template's name
    bool player = false;
    Controller controller = Controller::None;
    bool hasChassis = false;  ///< a motorbike with a leaning chassis: chassis rotations kept
  };

  /// Something that happened to a racer at a tick (the first recorded tick that shows it).
  struct Event {
    enum class Type : uint8_t { Lap = 0, Finish = 1, KnockedOut = 2, Respawn = 3 };
    int tick = 0;
    int racer = 0;
    Type type = Type::Lap;
    int lap = 0;        ///< laps completed after this event
    float seconds = 0;  ///< Lap: the lap's time; Finish: the race time; others: the race time
  };

  /// One tick of one racer, decoded.
  struct Frame {
    Vector3 position;
    Quaternion rotation;
    Vector3 velocity;         ///< metres per second
    Vector3 angularVelocity;  ///< radians per second
    float throttle = 0, brake = 0, handbrake = 0, steer = 0;
    bool nitro = false;
    Quaternion chassisRotation;  ///< local rotation of a motorbike's chassis
    /// Speed in metres per second.
    float speed() const { return velocity.magnitude(); }

    /// The frame of one recorded tick: the vehicle's state, its nitro and its chassis lean.
    static Frame Of(const VehicleState& s, bool nitro, const Quaternion& chassisRotation) {
      Frame f;
      f.position = s.Position;
      f.rotation = s.Rotation;
      f.velocity = s.Velocity;
      f.angularVelocity = s.AngularVelocity;
      f.throttle = s.Throttle;
      f.brake = s.Brake;
      f.handbrake = s.Handbrake;
      f.steer = s.Steer;
      f.nitro = nitro;
      f.chassisRotation = chassisRotation;
      return f;
    }
  };

  /// One tick of one racer as stored.
  struct StoredFrame {
    int32_t position[3] = {};         ///< millimetres from `origin`
    int16_t rotation[3] = {};         ///< the three smaller quaternion components, scaled
    uint8_t rotationIndex = 3;        ///< the component left out (the largest, kept positive)
    uint8_t flags = 0;                ///< bit 0: nitro
    int16_t velocity[3] = {};         ///< centimetres per second
    int16_t angularVelocity[3] = {};  ///< milliradians per second
    int16_t chassis[3] = {};          ///< chassis rotation, as `rotation`
    uint8_t chassisIndex = 3;
    uint32_t inputs[4] = {};  ///< throttle, brake, handbrake, steer: their float bits

    /// Position, rotations and velocities equal (the inputs are not compared).
    bool SameState(const StoredFrame& other) const;
    bool operator==(const StoredFrame& other) const;
  };

  Kind kind = Kind::Race;
  RaceSetup setup;
  /// Hash of the content the race was run with; a changed game refuses the file.
  uint64_t contentHash = 0;
  std::string raceType;  ///< the race type that ran (after the race's own rules)
  int totalLaps = 0;     ///< laps to finish as the race ran
  float tickSeconds = 0.02f;
  Vector3 origin;        ///< positions are kept relative to this point of the track
  float lapSeconds = 0;  ///< a ghost: the lap's time
  std::vector<Racer> racers;
  std::vector<Event> events;  ///< in tick order

  /// Adds a racer with no frames; returns its index.
  int AddRacer(const Racer& racer);
  /// Room for this many frames of every racer added so far, so appending does not allocate.
  void Reserve(int frames);
  /// Room for this many frames of one racer (in range).
  void ReserveRacer(int racer, int frames);
  void Append(int racer, const Frame& frame);
  void AppendStored(int racer, const StoredFrame& frame);
  /// Frames of every racer from `first` on are removed.
  void Truncate(int first);

  int racerCount() const { return static_cast<int>(racers.size()); }
  /// The longest racer's frame count.
  int tickCount() const;
  int FrameCount(int racer) const;
  /// Frame `tick` of `racer`; both must be in range.
  Frame GetFrame(int racer, int tick) const;
  const StoredFrame& Stored(int racer, int tick) const;
  /// For tools and tests that edit a recording.
  StoredFrame& MutableStored(int racer, int tick);

  /// The stored form of `frame`, relative to `origin`.
  static StoredFrame Quantise(const Frame& frame, const Vector3& origin);
  static Frame Dequantise(const StoredFrame& frame, const Vector3& origin);

  /// The file's bytes; `compressionLevel` is zstd's (1 fast .. 19 small).
  std::string Encode(int compressionLevel = kDefaultCompressionLevel) const;
  /// Reads the bytes of a file named `file` (used in messages). A file that is not a recording,
  /// is of another format version, is cut short or is damaged is refused with one message
  /// naming the file and the reason.
  static Result<ReplayFile> Decode(std::string_view bytes, const std::string& file);
  /// Writes the file whole or not at all (through a temporary file renamed into place).
  Status Save(const std::string& path, int compressionLevel = kDefaultCompressionLevel) const;
  static Result<ReplayFile> Load(const std::string& path);
  /// Whether a recording can be written to `path` before a race is run for it: the folder is
  /// made if missing, and a trial file beside the target is created and removed again. A folder
  /// or a place that cannot be written is refused with one message naming the file.
  static Status CheckWritable(const std::string& path);
  /// Refuses a recording made with other content than `currentHash` describes.
  Status CheckContent(uint64_t currentHash, const std::string& file) const;

  /// 64-bit FNV-1a of `data`, continuing from `hash`.
  static uint64_t Hash(std::string_view data, uint64_t hash = kHashStart);
  static constexpr uint64_t kHashStart = 0xcbf29ce484222325ull;
  static constexpr int kDefaultCompressionLevel = 9;

 private:
  std::vector<std::vector<StoredFrame>> _frames;  ///< per racer
};

}  // namespace apex
