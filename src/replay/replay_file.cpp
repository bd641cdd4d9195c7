// The replay file format: header, quantisation, the column layout of the ticks and zstd.
#include "replay/replay_file.h"

#include <fcntl.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

namespace apex {
namespace {

// File layout (little-endian):
//   magic "APEXRPLY" | u32 format version | u32 header length H | u64 hash of the header |
//   header (H bytes) | u64 payload length C | payload: one zstd frame (C bytes, checksummed)
// The header says how many frames each racer has and how many events there are, so the
// payload's size is known before anything is decompressed. The payload holds the events, then
// per racer its columns: every field of every tick, field after field, each written as the
// difference to what the two previous ticks predict (or, for the inputs, XOR with the previous
// tick) and split into byte planes, which is what lets the compressor find the repetition.
constexpr char kMagic[8] = {'A', 'P', 'E', 'X', 'R', 'P', 'L', 'Y'};
constexpr size_t kFixedHead = 24;  // magic, version, header length, header hash
// Must equal what Encode writes for one event: tick 4, racer 2, type 1, a filler byte, lap 4 and
// seconds 4.
constexpr size_t kEventBytes = 16;
// One tick's columns as ForEachColumn lists them: position 12, rotation 6, its index 1, flags 1,
// velocity 6, angular velocity 6, inputs 16, together 48. If this sum and ForEachColumn disagree,
// the size pledged to zstd is wrong and GetColumn reads from wrong offsets.
constexpr size_t kFrameBytes = 3 * 4 + 3 * 2 + 1 + 1 + 3 * 2 + 3 * 2 + 4 * 4;
constexpr size_t kChassisBytes = 3 * 2 + 1;
// Decode applies these limits to counts from a header before it allocates for them. For one racer
// without a chassis this one is reached first: 2^31 / 48 is about 44.7 million frames, below the
// 67.1 million of kMaxFrames.
constexpr uint64_t kMaxPayload = uint64_t{1} << 31;
constexpr uint32_t kMaxFrames = 1u << 26;
constexpr uint32_t kMaxRacers = 4096;
constexpr uint32_t kMaxEvents = 1u << 24;
// With the largest component of a unit quaternion left out, the other three lie within 0.7071 of
// zero; this stretches that range over int16, so 0.70710678 becomes 32767.
constexpr float kRotationScale = 32767.0f / 0.70710678f;
constexpr uint64_t kMaxFileBytes = uint64_t{1} << 31;

// Appends numbers lowest byte first, whatever the machine's byte order. The string is held by
// reference and must outlive the writer; Encode also appends to it directly between Put calls.
class Writer {
 public:
  explicit Writer(std::string& out) : _out(out) {}
  template <typename T>
  void Put(T v) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (size_t k = 0; k < sizeof(T); ++k) _out.push_back(static_cast<char>((u >> (8 * k)) & 0xFF));
  }
  void PutFloat(float f) { Put(std::bit_cast<uint32_t>(f)); }
  void PutString(const std::string& s) {
    size_t n = std::min<size_t>(s.size(), 0xFFFF);
    Put(static_cast<uint16_t>(n));
    _out.append(s.data(), n);
  }

 private:
  std::string& _out;
};

// Counterpart of Writer over bytes it does not own. A read past the end returns zero and sets a
// flag that stays set, so a run of fields can be read and failed() tested once afterwards. The
// start position must not lie beyond the bytes, because the remainder is an unsigned subtraction.
class Reader {
 public:
  Reader(std::string_view bytes, size_t at = 0) : _bytes(bytes), _at(at) {}
  template <typename T>
  T Get() {
    using U = std::make_unsigned_t<T>;
    if (_bytes.size() - _at < sizeof(T)) {
      _failed = true;
      return T{};
    }
    U u = 0;
    for (size_t k = 0; k < sizeof(T); ++k)
      u |= static_cast<U>(static_cast<U>(static_cast<unsigned char>(_bytes[_at + k])) << (8 * k));
    _at += sizeof(T);
    return static_cast<T>(u);
  }
  float GetFloat() { return std::bit_cast<float>(Get<uint32_t>()); }
  std::string GetString() {
    uint16_t n = Get<uint16_t>();
    if (_failed || _bytes.size() - _at < n) {
      _failed = true;
      return {};
    }
    std::string s(_bytes.substr(_at, n));
    _at += n;
    return s;
  }
  bool failed() const { return _failed; }
  bool atEnd() const { return _at == _bytes.size(); }
  size_t at() const { return _at; }

 private:
  std::string_view _bytes;
  size_t _at = 0;
  bool _failed = false;
};

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// Rounds to the nearest step and stops at T's limits instead of wrapping: a velocity component of
// 400, scaled by 100 to 40000, is stored as 32767 and reads back as 327.67. NaN and infinity give
// 0, as neither converts to an integer.
template <typename T>
T Quantised(double scaled) {
  constexpr double lo = std::numeric_limits<T>::min(), hi = std::numeric_limits<T>::max();
  if (!std::isfinite(scaled)) return 0;
  return static_cast<T>(std::clamp(std::nearbyint(scaled), lo, hi));
}

// Stores three components and the index of the largest, which UnpackRotation recovers from the
// unit length. For (0, 0.7071, 0, 0.7071) index 1 is left out, since on a tie the earlier one
// stays, and the rest becomes 0, 0, 32767. A zero quaternion is stored as the identity.
void PackRotation(const Quaternion& q, int16_t out[3], uint8_t& index) {
  float c[4] = {Finite(q.x), Finite(q.y), Finite(q.z), Finite(q.w)};
  float norm = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2] + c[3] * c[3]);
  if (!(norm > 0)) {
    c[0] = c[1] = c[2] = 0;
    c[3] = norm = 1;
  }
  uint8_t largest = 0;
  for (uint8_t k = 1; k < 4; ++k)
    if (std::fabs(c[k]) > std::fabs(c[largest])) largest = k;
  // q and -q are the same rotation, so the signs are flipped until the omitted component is not
  // negative; UnpackRotation can then take the positive root without a stored sign.
  float sign = c[largest] < 0 ? -1.0f : 1.0f;
  int n = 0;
  for (uint8_t k = 0; k < 4; ++k)
    if (k != largest) out[n++] = Quantised<int16_t>(c[k] / norm * sign * kRotationScale);
  index = largest;
}

Quaternion UnpackRotation(const int16_t in[3], uint8_t index) {
  // An index read from a file can be any byte; the limit keeps the write to c[index] inside the
  // array and leaves exactly one component to rebuild.
  if (index > 3) index = 3;
  float c[4];
  float sum = 0;
  int n = 0;
  for (uint8_t k = 0; k < 4; ++k) {
    if (k == index) continue;
    c[k] = static_cast<float>(in[n++]) / kRotationScale;
    sum += c[k] * c[k];
  }
  // Rounding, or large values from a file, can push the sum of squares past 1; the floor of 0
  // keeps the root from becoming NaN.
  c[index] = std::sqrt(std::max(0.0f, 1.0f - sum));
  return Quaternion(c[0], c[1], c[2], c[3]).normalized();
}

// A column of one field over every tick of a racer: residuals against the prediction of the
// two ticks before (2a - b, in wrapping unsigned arithmetic, so any value round-trips), or XOR
// with the tick before; written as byte planes, lowest byte of every tick first.
enum class Predict { Linear, Xor, None };

// Here a and b are the values one and two ticks back, both 0 at the start. Linear turns 100, 110,
// 121 into 100, -90, 1: steady motion leaves residuals near zero, whose upper byte planes repeat.
template <typename U, typename Get>
void PutColumn(std::string& out, const std::vector<ReplayFile::StoredFrame>& frames, Predict how,
               Get get) {
  const size_t n = frames.size();
  const size_t start = out.size();
  out.resize(start + n * sizeof(U));
  U a = 0, b = 0;
  for (size_t i = 0; i < n; ++i) {
    U v = get(frames[i]);
    U r = v;
    if (how == Predict::Linear) r = static_cast<U>(v - static_cast<U>(2 * a) + b);
    if (how == Predict::Xor) r = static_cast<U>(v ^ a);
    // Byte number plane of tick i lands at plane * n + i: for three ticks of a uint16_t the low
    // bytes take offsets 0 to 2, the high bytes 3 to 5.
    for (size_t plane = 0; plane < sizeof(U); ++plane)
      out[start + plane * n + i] = static_cast<char>((r >> (8 * plane)) & 0xFF);
    b = a;
    a = v;
  }
}

// Inverse of PutColumn. The caller must have sized frames and made sure that n * sizeof(U) bytes
// follow at, as nothing here checks it; Decode does so by matching the payload's size to the
// header's counts.
template <typename U, typename Set>
void GetColumn(std::string_view in, size_t& at, std::vector<ReplayFile::StoredFrame>& frames,
               Predict how, Set set) {
  const size_t n = frames.size();
  U a = 0, b = 0;
  for (size_t i = 0; i < n; ++i) {
    U r = 0;
    for (size_t plane = 0; plane < sizeof(U); ++plane)
      r = static_cast<U>(
          r | static_cast<U>(static_cast<U>(static_cast<unsigned char>(in[at + plane * n + i]))
                             << (8 * plane)));
    U v = r;
    // After 100 and 110, a stored 1 gives 1 + 220 - 100 = 121. A tick needs the decoded ones
    // before it, so a column cannot be read from the middle.
    if (how == Predict::Linear) v = static_cast<U>(r + static_cast<U>(2 * a) - b);
    if (how == Predict::Xor) v = static_cast<U>(r ^ a);
    set(frames[i], v);
    b = a;
    a = v;
  }
  at += n * sizeof(U);
}

// Encode and Decode both walk this list, so its order and widths are the file format; changing
// them calls for a new kFormatVersion and matching byte counts above. The first argument to visit
// matters only for its type, the unsigned form used for prediction, while the field itself may be
// signed.
template <typename Visit>
void ForEachColumn(bool chassis, Visit visit) {
  using F = ReplayFile::StoredFrame;
  for (int k = 0; k < 3; ++k)
    visit(uint32_t{}, Predict::Linear, [k](F& f) -> int32_t& { return f.position[k]; });
  for (int k = 0; k < 3; ++k)
    visit(uint16_t{}, Predict::Linear, [k](F& f) -> int16_t& { return f.rotation[k]; });
  visit(uint8_t{}, Predict::None, [](F& f) -> uint8_t& { return f.rotationIndex; });
  visit(uint8_t{}, Predict::None, [](F& f) -> uint8_t& { return f.flags; });
  for (int k = 0; k < 3; ++k)
    visit(uint16_t{}, Predict::Linear, [k](F& f) -> int16_t& { return f.velocity[k]; });
  for (int k = 0; k < 3; ++k)
    visit(uint16_t{}, Predict::Linear, [k](F& f) -> int16_t& { return f.angularVelocity[k]; });
  // The inputs are raw float bits, and XOR gives 0 for as long as an input is held unchanged.
  for (int k = 0; k < 4; ++k)
    visit(uint32_t{}, Predict::Xor, [k](F& f) -> uint32_t& { return f.inputs[k]; });
  if (!chassis) return;
  for (int k = 0; k < 3; ++k)
    visit(uint16_t{}, Predict::Linear, [k](F& f) -> int16_t& { return f.chassis[k]; });
  visit(uint8_t{}, Predict::None, [](F& f) -> uint8_t& { return f.chassisIndex; });
}

Error Refuse(const std::string& file, const std::string& reason) {
  return Error{file + ": " + reason};
}

}  // namespace

// Compares the motion without flags or inputs. It works on the stored integers, so frames that
// differ by less than a quantisation step can count as equal.
bool ReplayFile::StoredFrame::SameState(const StoredFrame& o) const {
  return std::equal(position, position + 3, o.position) &&
         std::equal(rotation, rotation + 3, o.rotation) && rotationIndex == o.rotationIndex &&
         std::equal(velocity, velocity + 3, o.velocity) &&
         std::equal(angularVelocity, angularVelocity + 3, o.angularVelocity) &&
         std::equal(chassis, chassis + 3, o.chassis) && chassisIndex == o.chassisIndex;
}

bool ReplayFile::StoredFrame::operator==(const StoredFrame& o) const {
  return SameState(o) && flags == o.flags && std::equal(inputs, inputs + 4, o.inputs);
}

// racers and _frames run in parallel: Encode looks up _frames by a racer's position, so an entry
// added to racers alone would have no list. The returned index is the racer argument of the other
// calls.
int ReplayFile::AddRacer(const Racer& racer) {
  racers.push_back(racer);
  _frames.emplace_back();
  return static_cast<int>(racers.size()) - 1;
}

void ReplayFile::Reserve(int frames) {
  for (auto& list : _frames) list.reserve(static_cast<size_t>(std::max(frames, 0)));
}

// The index must be one that AddRacer returned; it is not checked here.
void ReplayFile::ReserveRacer(int racer, int frames) {
  _frames[static_cast<size_t>(racer)].reserve(static_cast<size_t>(std::max(frames, 0)));
}

// Positions are stored relative to origin and GetFrame adds the current origin back, so it has to
// be set before the first frame and stay unchanged afterwards.
void ReplayFile::Append(int racer, const Frame& frame) {
  AppendStored(racer, Quantise(frame, origin));
}

void ReplayFile::AppendStored(int racer, const StoredFrame& frame) {
  if (racer < 0 || racer >= static_cast<int>(_frames.size())) return;
  _frames[static_cast<size_t>(racer)].push_back(frame);
}

// Truncate(100) keeps ticks 0 to 99 and the events before tick 100. Lists already shorter stay as
// they are, and a negative first empties them all.
void ReplayFile::Truncate(int first) {
  size_t keep = static_cast<size_t>(std::max(first, 0));
  for (auto& list : _frames)
    if (list.size() > keep) list.resize(keep);
  std::erase_if(events, [&](const Event& e) { return e.tick >= first; });
}

// Racers may have lists of different lengths and the longest counts, so a tick below this can
// still lie beyond one racer's frames; FrameCount gives that racer's own limit.
int ReplayFile::tickCount() const {
  size_t longest = 0;
  for (const auto& list : _frames) longest = std::max(longest, list.size());
  return static_cast<int>(longest);
}

int ReplayFile::FrameCount(int racer) const {
  if (racer < 0 || racer >= static_cast<int>(_frames.size())) return 0;
  return static_cast<int>(_frames[static_cast<size_t>(racer)].size());
}

ReplayFile::Frame ReplayFile::GetFrame(int racer, int tick) const {
  return Dequantise(Stored(racer, tick), origin);
}

// Neither index is checked: the tick must be at least 0 and below FrameCount(racer). Appending to
// that racer's list can invalidate the reference.
const ReplayFile::StoredFrame& ReplayFile::Stored(int racer, int tick) const {
  return _frames[static_cast<size_t>(racer)][static_cast<size_t>(tick)];
}

ReplayFile::StoredFrame& ReplayFile::MutableStored(int racer, int tick) {
  return _frames[static_cast<size_t>(racer)][static_cast<size_t>(tick)];
}

// Steps are 0.001 for position and angular velocity and 0.01 for velocity, so velocity is clamped
// at about 327.67 and angular velocity at about 32.767. A relative x of 12.3456 becomes 12346 and
// returns as 12.346.
ReplayFile::StoredFrame ReplayFile::Quantise(const Frame& f, const Vector3& origin) {
  StoredFrame s;
  const Vector3 rel = f.position - origin;
  s.position[0] = Quantised<int32_t>(static_cast<double>(rel.x) * 1000);
  s.position[1] = Quantised<int32_t>(static_cast<double>(rel.y) * 1000);
  s.position[2] = Quantised<int32_t>(static_cast<double>(rel.z) * 1000);
  PackRotation(f.rotation, s.rotation, s.rotationIndex);
  s.flags = f.nitro ? 1 : 0;
  const float v[3] = {f.velocity.x, f.velocity.y, f.velocity.z};
  const float w[3] = {f.angularVelocity.x, f.angularVelocity.y, f.angularVelocity.z};
  for (int k = 0; k < 3; ++k) {
    s.velocity[k] = Quantised<int16_t>(static_cast<double>(v[k]) * 100);
    s.angularVelocity[k] = Quantised<int16_t>(static_cast<double>(w[k]) * 1000);
  }
  PackRotation(f.chassisRotation, s.chassis, s.chassisIndex);
  // The inputs are copied bit for bit, so unlike the motion they come back exactly.
  s.inputs[0] = std::bit_cast<uint32_t>(f.throttle);
  s.inputs[1] = std::bit_cast<uint32_t>(f.brake);
  s.inputs[2] = std::bit_cast<uint32_t>(f.handbrake);
  s.inputs[3] = std::bit_cast<uint32_t>(f.steer);
  return s;
}

ReplayFile::Frame ReplayFile::Dequantise(const StoredFrame& s, const Vector3& origin) {
  Frame f;
  f.position = origin + Vector3(static_cast<float>(s.position[0]) / 1000,
                                static_cast<float>(s.position[1]) / 1000,
                                static_cast<float>(s.position[2]) / 1000);
  f.rotation = UnpackRotation(s.rotation, s.rotationIndex);
  f.velocity = Vector3(s.velocity[0], s.velocity[1], s.velocity[2]) / 100;
  f.angularVelocity =
      Vector3(s.angularVelocity[0], s.angularVelocity[1], s.angularVelocity[2]) / 1000;
  f.nitro = (s.flags & 1) != 0;
  f.chassisRotation = UnpackRotation(s.chassis, s.chassisIndex);
  f.throttle = std::bit_cast<float>(s.inputs[0]);
  f.brake = std::bit_cast<float>(s.inputs[1]);
  f.handbrake = std::bit_cast<float>(s.inputs[2]);
  f.steer = std::bit_cast<float>(s.inputs[3]);
  return f;
}

// Header and payload are built apart because the fixed part in front needs the header's length and
// hash. The order of the Put calls is the format: Decode reads the fields in the same order and
// refuses a header with bytes left over.
std::string ReplayFile::Encode(int compressionLevel) const {
  std::string header;
  Writer h(header);
  h.Put(static_cast<uint8_t>(kind));
  h.Put(contentHash);
  h.PutString(setup.track);
  h.PutString(setup.raceType);
  h.PutString(setup.difficulty);
  h.PutString(setup.vehicle);
  h.PutString(setup.playerName);
  h.Put(static_cast<int32_t>(setup.laps));
  h.Put(static_cast<int32_t>(setup.opponents));
  h.Put(static_cast<int32_t>(setup.extraGridSlots));
  h.Put(setup.seed);
  for (uint64_t word : setup.randomState) h.Put(word);
  h.PutString(raceType);
  h.Put(static_cast<int32_t>(totalLaps));
  h.PutFloat(tickSeconds);
  h.PutFloat(origin.x);
  h.PutFloat(origin.y);
  h.PutFloat(origin.z);
  h.PutFloat(lapSeconds);
  h.Put(static_cast<uint32_t>(racers.size()));
  for (size_t r = 0; r < racers.size(); ++r) {
    const Racer& racer = racers[r];
    h.PutString(racer.name);
    h.PutString(racer.vehicleName);
    h.PutString(racer.objectName);
    h.Put(static_cast<uint8_t>(racer.player));
    h.Put(static_cast<uint8_t>(racer.controller));
    h.Put(static_cast<uint8_t>(racer.hasChassis));
    h.Put(static_cast<uint32_t>(_frames[r].size()));
  }
  h.Put(static_cast<uint32_t>(events.size()));

  // Has to match the bytes fed below exactly, or zstd reports an error when the frame ends. The
  // pledged size is also written into the frame, where Decode compares it with its own sum.
  size_t payloadBytes = events.size() * kEventBytes;
  for (size_t r = 0; r < racers.size(); ++r)
    payloadBytes += _frames[r].size() * (kFrameBytes + (racers[r].hasChassis ? kChassisBytes : 0));

  // The payload is laid out piece by piece (the events, then one racer's columns at a time) and
  // each piece handed to the compressor as a stream, whose output grows with what comes out:
  // writing a recording holds one racer's columns besides the frames, never the whole payload
  // or room for the worst case. The bytes are those of compressing the payload in one piece.
  std::string compressed;
  ZSTD_CCtx* cctx = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, compressionLevel);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setPledgedSrcSize(cctx, payloadBytes);
  // Match tables of 2^18 entries rather than the level's 2^21-2^22: a recording's columns find
  // their repeats as well (files about 0.05 % larger) with some 10 MB less held while writing.
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_hashLog, 18);
  ZSTD_CCtx_setParameter(cctx, ZSTD_c_chainLog, 18);
  std::string chunk(ZSTD_CStreamOutSize(), '\0');
  bool failed = false;
  // Drains the output through chunk. For a piece in the middle it stops once the input is
  // consumed, though zstd may still hold output back; with last set it continues until the call
  // returns 0, when the frame is complete.
  auto feed = [&](const std::string& piece, bool last) {
    ZSTD_inBuffer in{piece.data(), piece.size(), 0};
    const ZSTD_EndDirective mode = last ? ZSTD_e_end : ZSTD_e_continue;
    while (!failed) {
      ZSTD_outBuffer out{chunk.data(), chunk.size(), 0};
      size_t left = ZSTD_compressStream2(cctx, &out, &in, mode);
      if (ZSTD_isError(left)) {
        failed = true;
        break;
      }
      compressed.append(chunk.data(), out.pos);
      if (last ? left == 0 : in.pos == in.size) break;
    }
  };
  std::string piece;
  Writer p(piece);
  for (const Event& e : events) {
    p.Put(static_cast<int32_t>(e.tick));
    p.Put(static_cast<uint16_t>(e.racer));
    p.Put(static_cast<uint8_t>(e.type));
    // A filler that brings the event to kEventBytes; Decode reads and drops it.
    p.Put(uint8_t{0});
    p.Put(static_cast<int32_t>(e.lap));
    p.PutFloat(e.seconds);
  }
  for (size_t r = 0; r < racers.size(); ++r) {
    // Sends the piece filled earlier: the events on the first pass, the previous racer's columns
    // after that. The last racer's columns, or the events when there are no racers, go out with
    // the closing feed after the loop.
    feed(piece, false);
    piece.clear();
    const auto& frames = _frames[r];
    ForEachColumn(racers[r].hasChassis, [&](auto width, Predict how, auto field) {
      using U = decltype(width);
      PutColumn<U>(piece, frames, how, [&](const StoredFrame& f) {
        return static_cast<U>(field(const_cast<StoredFrame&>(f)));
      });
    });
  }
  feed(piece, true);
  ZSTD_freeCCtx(cctx);
  if (failed) compressed.clear();

  std::string out;
  out.reserve(kFixedHead + header.size() + 8 + compressed.size());
  out.append(kMagic, sizeof kMagic);
  Writer o(out);
  o.Put(kFormatVersion);
  o.Put(static_cast<uint32_t>(header.size()));
  o.Put(Hash(header));
  out += header;
  o.Put(static_cast<uint64_t>(compressed.size()));
  out += compressed;
  return out;
}

// Checks from the outside in: fixed part, header hash, header fields, payload length, zstd frame,
// then the events, so the payload's size is verified before memory is taken for it. The file
// argument serves the error messages only.
Result<ReplayFile> ReplayFile::Decode(std::string_view bytes, const std::string& file) {
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
    return Refuse(file, "not a replay or ghost file");
  if (bytes.size() < kFixedHead) return Refuse(file, "truncated (the header is cut short)");
  Reader fixed(bytes, sizeof kMagic);
  uint32_t version = fixed.Get<uint32_t>();
  uint32_t headerBytes = fixed.Get<uint32_t>();
  uint64_t headerHash = fixed.Get<uint64_t>();
  if (version != kFormatVersion)
    return Refuse(file, "format version " + std::to_string(version) + ", but this game reads " +
                            "version " + std::to_string(kFormatVersion));
  // The size is at least 24 here, so the subtraction cannot wrap. The 8 is the payload length
  // behind the header: a header of 100 bytes needs a file of at least 132.
  if (bytes.size() - kFixedHead < uint64_t{headerBytes} + 8)
    return Refuse(file, "truncated (the header is cut short)");
  std::string_view headerView = bytes.substr(kFixedHead, headerBytes);
  if (Hash(headerView) != headerHash) return Refuse(file, "damaged (the header does not check)");

  ReplayFile out;
  Reader h(headerView);
  uint8_t kindByte = h.Get<uint8_t>();
  out.contentHash = h.Get<uint64_t>();
  out.setup.track = h.GetString();
  out.setup.raceType = h.GetString();
  out.setup.difficulty = h.GetString();
  out.setup.vehicle = h.GetString();
  out.setup.playerName = h.GetString();
  out.setup.laps = h.Get<int32_t>();
  out.setup.opponents = h.Get<int32_t>();
  out.setup.extraGridSlots = h.Get<int32_t>();
  out.setup.seed = h.Get<uint64_t>();
  for (uint64_t& word : out.setup.randomState) word = h.Get<uint64_t>();
  out.raceType = h.GetString();
  out.totalLaps = h.Get<int32_t>();
  out.tickSeconds = h.GetFloat();
  out.origin.x = h.GetFloat();
  out.origin.y = h.GetFloat();
  out.origin.z = h.GetFloat();
  out.lapSeconds = h.GetFloat();
  uint32_t racerCount = h.Get<uint32_t>();
  // One test covers the reads above because failed() stays set once a read has run out.
  if (h.failed() || racerCount > kMaxRacers || kindByte > 1)
    return Refuse(file, "damaged (the header does not read)");
  out.kind = static_cast<Kind>(kindByte);
  uint64_t payloadBytes = 0;
  std::vector<uint32_t> frameCounts;
  for (uint32_t r = 0; r < racerCount && !h.failed(); ++r) {
    Racer racer;
    racer.name = h.GetString();
    racer.vehicleName = h.GetString();
    racer.objectName = h.GetString();
    racer.player = h.Get<uint8_t>() != 0;
    uint8_t controller = h.Get<uint8_t>();
    racer.hasChassis = h.Get<uint8_t>() != 0;
    uint32_t frames = h.Get<uint32_t>();
    if (controller > 3 || frames > kMaxFrames) return Refuse(file, "damaged (a racer does not read)");
    racer.controller = static_cast<Controller>(controller);
    frameCounts.push_back(frames);
    payloadBytes += uint64_t{frames} * (kFrameBytes + (racer.hasChassis ? kChassisBytes : 0));
    out.AddRacer(racer);
  }
  uint32_t eventCount = h.Get<uint32_t>();
  if (h.failed() || !h.atEnd() || eventCount > kMaxEvents)
    return Refuse(file, "damaged (the header does not read)");
  payloadBytes += uint64_t{eventCount} * kEventBytes;
  if (payloadBytes > kMaxPayload) return Refuse(file, "damaged (the recording is too long)");

  Reader tail(bytes, kFixedHead + headerBytes);
  uint64_t compressedBytes = tail.Get<uint64_t>();
  const uint64_t present = bytes.size() - tail.at();
  if (compressedBytes > present)
    return Refuse(file, "truncated (" + std::to_string(present) + " of " +
                            std::to_string(compressedBytes) + " bytes of recording)");
  if (compressedBytes < present) return Refuse(file, "damaged (bytes after the recording)");
  std::string_view compressed = bytes.substr(tail.at());
  unsigned long long declared = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
  // For an unreadable frame or an unknown size zstd returns values near 2^64, which cannot equal a
  // size capped at 2^31. The second test requires one frame to fill the rest, with nothing behind
  // it.
  if (declared != payloadBytes ||
      ZSTD_findFrameCompressedSize(compressed.data(), compressed.size()) != compressed.size())
    return Refuse(file, "damaged (the recording does not match its header)");
  std::string payload(payloadBytes, '\0');
  size_t got = ZSTD_decompress(payload.data(), payload.size(), compressed.data(), compressed.size());
  if (ZSTD_isError(got) || got != payloadBytes)
    return Refuse(file, std::string("damaged (") +
                            (ZSTD_isError(got) ? ZSTD_getErrorName(got) : "short recording") + ")");

  Reader events(payload);
  out.events.reserve(eventCount);
  for (uint32_t k = 0; k < eventCount; ++k) {
    Event e;
    e.tick = events.Get<int32_t>();
    e.racer = events.Get<uint16_t>();
    uint8_t type = events.Get<uint8_t>();
    events.Get<uint8_t>();
    e.lap = events.Get<int32_t>();
    e.seconds = events.GetFloat();
    // Refuses an event that points at a racer the header does not list; lap and seconds are taken
    // as read.
    if (type > 3 || e.racer >= static_cast<int>(racerCount) || e.tick < 0)
      return Refuse(file, "damaged (an event does not read)");
    e.type = static_cast<Event::Type>(type);
    out.events.push_back(e);
  }
  // The columns start right behind the events, at offset 160 for 10 events, and GetColumn moves
  // this on from column to column and racer to racer.
  size_t at = events.at();
  for (uint32_t r = 0; r < racerCount; ++r) {
    auto& frames = out._frames[r];
    frames.resize(frameCounts[r]);
    ForEachColumn(out.racers[r].hasChassis, [&](auto width, Predict how, auto field) {
      using U = decltype(width);
      // The decoded value is unsigned while the field may be signed; the cast brings the sign
      // back, so 0xFFFF becomes -1 in an int16_t.
      GetColumn<U>(payload, at, frames, how, [&](StoredFrame& f, U v) {
        field(f) = static_cast<std::remove_reference_t<decltype(field(f))>>(v);
      });
    });
  }
  return out;
}

// Writes a .part file beside the target, flushes it to disk and renames it over path. The rename
// replaces the target in one step, so a failed write leaves an earlier recording there as it was.
Status ReplayFile::Save(const std::string& path, int compressionLevel) const {
  std::string bytes = Encode(compressionLevel);
  std::error_code ec;
  std::filesystem::path target(path);
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  const std::string temporary = path + ".part";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Error{path + ": cannot be written (" + std::strerror(errno) + ")"};
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than asked, so the loop continues from done; a call interrupted
    // by a signal is repeated.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = done == bytes.size() && ::fsync(fd) == 0;
  // Kept before close and remove can change errno; if the rename is what failed, its own errno
  // replaces this.
  int saved = errno;
  ::close(fd);
  if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (ok) saved = errno;
    std::remove(temporary.c_str());
    return Error{path + ": cannot be written (" + std::strerror(saved) + ")"};
  }
  return {};
}

// Tries out the target by creating and removing the .part file, without touching a file already at
// path. Missing parent folders are created and stay.
Status ReplayFile::CheckWritable(const std::string& path) {
  std::error_code ec;
  if (path.empty()) return Error{"no file named to write the recording to"};
  std::filesystem::path target(path);
  if (std::filesystem::is_directory(target, ec)) return Error{path + ": is a folder, not a file"};
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  // The same temporary name Save writes through, so the trial needs what the save will need.
  const std::string temporary = path + ".part";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Error{path + ": cannot be written (" + std::strerror(errno) + ")"};
  ::close(fd);
  std::remove(temporary.c_str());
  return {};
}

Result<ReplayFile> ReplayFile::Load(const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return Refuse(path, "is a folder, not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Refuse(path, std::string("cannot be read (") + std::strerror(errno) + ")");
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return Refuse(path, "cannot be read");
  // Tested before the buffer is allocated. An empty file passes here and is refused by Decode,
  // which finds no magic.
  if (static_cast<uint64_t>(size) > kMaxFileBytes) return Refuse(path, "too large for a recording");
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  in.read(bytes.data(), size);
  if (!in) return Refuse(path, "cannot be read");
  return Decode(bytes, path);
}

// Decode reads contentHash without comparing it, so a caller that needs matching content has to
// ask here after loading.
Status ReplayFile::CheckContent(uint64_t currentHash, const std::string& file) const {
  if (contentHash == currentHash) return {};
  return Refuse(file, "made for other content (the tracks, vehicles or settings have changed "
                      "since it was recorded)");
}

// FNV-1a: XOR a byte in, then multiply. The second argument is the running value, so Hash(b,
// Hash(a)) equals the hash of a followed by b. Reading bytes as unsigned char gives the same
// result where plain char is signed. Any change here makes Decode refuse existing files, whose
// header hash would no longer match.
uint64_t ReplayFile::Hash(std::string_view data, uint64_t hash) {
  for (unsigned char c : data) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

}  // namespace apex
