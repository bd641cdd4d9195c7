// Clip creation and the WAV and OGG Vorbis decoders.
#include "platform/audio/audio_clip.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/audio/audio_system.h"
#include "platform/core/debug.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

namespace apex {

/// Builds clips whose data stays compressed until it is needed.
struct AudioClipDecoding {
  // Copies the compressed bytes, since the caller keeps its own buffer. The format and frame count
  // are filled in now, while _samples stays empty until LoadAudioData decodes.
  static std::shared_ptr<AudioClip> Deferred(std::string name, const std::vector<uint8_t>& bytes,
                                             int channels, int frequency, int64_t frames) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->_encoded = std::make_shared<const std::vector<uint8_t>>(bytes);
    clip->_channels = channels;
    clip->_frequency = frequency;
    clip->_frames = frames;
    return clip;
  }
};

namespace {

constexpr int kMaxFrequency = 384000;

// Create and DecodeOgg both check this before building a clip. The lower bound also rejects header
// rates too large for an int that turn negative when converted, and zero, by which length() would
// divide.
bool ValidFormat(int channels, int frequency) {
  return (channels == 1 || channels == 2) && frequency > 0 && frequency <= kMaxFrequency;
}

// Meant for a format that ValidFormat has refused. The channel count is tested first, so when both
// values are bad only the channels are reported.
std::string FormatProblem(int channels, int frequency) {
  if (channels != 1 && channels != 2)
    return std::to_string(channels) + " channels (only mono and stereo are played)";
  return "sample rate " + std::to_string(frequency) + " Hz is out of range";
}

// Puts little-endian bytes together one at a time, so the host's byte order and the pointer's
// alignment do not matter. The bytes 10 27 00 00 in hex give 0x2710, which is 10000.
uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t ReadU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// The clip is named after the file without folder or extension: "sfx/hit.wav" becomes "hit".
std::shared_ptr<AudioClip> MakeClip(const std::string& fileName, std::vector<float> samples,
                                    int channels, int frequency) {
  std::string stem = std::filesystem::path(fileName).stem().string();
  return AudioClip::Create(stem, std::move(samples), channels, frequency);
}

// Walks the chunks to collect the format and the position of the samples, checks that the two
// agree, and then converts everything to floats from -1 to 1. Decode has already matched the
// leading RIFF tag.
Result<std::shared_ptr<AudioClip>> DecodeWav(const std::vector<uint8_t>& bytes,
                                             const std::string& fileName) {
  auto fail = [&](const std::string& problem) -> Result<std::shared_ptr<AudioClip>> {
    return Error{fileName + ": " + problem};
  };
  if (bytes.size() < 12 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return fail("not a WAVE file");
  int format = 0, channels = 0, frequency = 0, bits = 0, blockAlign = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  // Chunks are walked with every size checked against the bytes left; odd sizes are padded.
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + at;
    size_t size = ReadU32(chunk + 4);
    // The loop condition guarantees 8 bytes for the chunk header, so this subtraction cannot wrap
    // below zero.
    size_t left = bytes.size() - at - 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The fields read below end at byte 16 of the chunk body, so a shorter chunk has to be
      // refused before they are read.
      if (size < 16 || size > left) return fail("fmt chunk is truncated");
      format = ReadU16(chunk + 8);
      channels = ReadU16(chunk + 10);
      frequency = static_cast<int>(ReadU32(chunk + 12));
      blockAlign = ReadU16(chunk + 20);
      bits = ReadU16(chunk + 22);
      // WAVE_FORMAT_EXTENSIBLE keeps the real format in the first two bytes of its sub-format.
      if (format == 0xFFFE) {
        if (size < 40) return fail("extensible fmt chunk is truncated");
        format = ReadU16(chunk + 8 + 24);
      }
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = chunk + 8;
      dataSize = std::min(size, left);  // a data chunk cut short keeps the frames it has
    }
    // A chunk that claims more bytes than remain ends the walk. The format and data found so far
    // are kept, which lets a shortened recording still load.
    if (size > left) break;
    // A chunk of 5 bytes advances by 8 + 5 + 1 = 14, the last one being the padding byte.
    at += 8 + size + (size & 1);
  }
  if (format == 0) return fail("no fmt chunk");
  if (!data) return fail("no data chunk");
  bool pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24);
  bool ieee = format == 3 && bits == 32;
  if (!pcm && !ieee)
    return fail("unsupported sample format " + std::to_string(format) + " with " +
                std::to_string(bits) + " bits (PCM 8/16/24-bit or 32-bit float expected)");
  if (!ValidFormat(channels, frequency)) return fail(FormatProblem(channels, frequency));
  int bytesPerSample = bits / 8;
  // For 16-bit stereo this expects 2 * 2 = 4. Since the sample size and channel count are both at
  // least 1 by now, the check also keeps the division below from dividing by zero.
  if (blockAlign != bytesPerSample * channels) return fail("block size does not match format");
  // Rounding down drops an incomplete last frame: 10 bytes in blocks of 4 give 2 frames. It also
  // keeps the loop's reads within the data.
  size_t frames = dataSize / static_cast<size_t>(blockAlign);
  std::vector<float> samples(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint8_t* p = data + i * static_cast<size_t>(bytesPerSample);
    float v = 0;
    if (ieee) {
      uint32_t raw = ReadU32(p);
      std::memcpy(&v, &raw, sizeof v);
      if (!(v == v)) v = 0;  // NaN from a damaged file would poison the mix
      v = std::max(-1.0f, std::min(1.0f, v));
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 255 becomes about
      // 0.992.
      v = (static_cast<int>(p[0]) - 128) / 128.0f;
    } else if (bits == 16) {
      // The cast to a signed type restores negative values: 0x8000 becomes -32768 and so exactly
      // -1.
      v = static_cast<int16_t>(ReadU16(p)) / 32768.0f;
    } else {
      // The three bytes go into the top of the word so that shifting back down carries the sign
      // along. The bytes FF FF FF give 0xFFFFFF00, which shifts to -1.
      int32_t s =
          static_cast<int32_t>(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >>
          8;
      v = static_cast<float>(s) / 8388608.0f;
    }
    samples[i] = v;
  }
  return MakeClip(fileName, std::move(samples), channels, frequency);
}

// Every frame of an open stream, as interleaved floats.
std::vector<float> ReadVorbis(stb_vorbis* vorbis, int channels, size_t expectedFrames) {
  std::vector<float> samples;
  // The expected count only sizes the buffer in advance. Zero or a very large value skips the
  // reservation, and the vector grows as frames arrive.
  if (expectedFrames > 0 && expectedFrames < (size_t(1) << 28))
    samples.reserve(expectedFrames * size_t(channels));
  float chunk[4096];
  for (;;) {
    // The last argument counts floats, but the result counts frames per channel. A stereo call
    // thus returns at most 2048 frames, and the insert multiplies by the channels again.
    int frames = stb_vorbis_get_samples_float_interleaved(vorbis, channels, chunk, 4096);
    if (frames <= 0) break;
    samples.insert(samples.end(), chunk, chunk + frames * channels);
  }
  return samples;
}

Result<std::shared_ptr<AudioClip>> DecodeOgg(const std::vector<uint8_t>& bytes,
                                             const std::string& fileName) {
  // The decoder takes its length as an int. Deferred clips are built only after this check, so the
  // same cast in LoadAudioData is covered too.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) return Error{fileName + ": file too large"};
  int error = 0;
  stb_vorbis* vorbis =
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, nullptr);
  if (!vorbis)
    return Error{fileName + ": not a readable Ogg Vorbis stream (decoder error " +
                 std::to_string(error) + ")"};
  stb_vorbis_info info = stb_vorbis_get_info(vorbis);
  int channels = info.channels;
  int frequency = static_cast<int>(info.sample_rate);
  if (!ValidFormat(channels, frequency)) {
    stb_vorbis_close(vorbis);
    return Error{fileName + ": " + FormatProblem(channels, frequency)};
  }
  // A length of zero, or of 2^28 frames or more, is not relied on. Such a stream is decoded at
  // once, and its frame count comes from the samples obtained.
  unsigned int frames = stb_vorbis_stream_length_in_samples(vorbis);
  if (frames > 0 && frames < (1u << 28)) {
    // The length is known from the last page, so decoding can wait until the sound is heard.
    stb_vorbis_close(vorbis);
    return AudioClipDecoding::Deferred(std::filesystem::path(fileName).stem().string(), bytes,
                                       channels, frequency, frames);
  }
  std::vector<float> samples = ReadVorbis(vorbis, channels, 0);
  stb_vorbis_close(vorbis);
  return MakeClip(fileName, std::move(samples), channels, frequency);
}

}  // namespace

// A bad format is logged and yields a null pointer, not an Error, so callers have to check the
// result.
std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::vector<float> samples,
                                             int channels, int frequency) {
  if (!ValidFormat(channels, frequency)) {
    Debug::LogError("AudioClip.Create: " + name + ": " + FormatProblem(channels, frequency));
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->name = std::move(name);
  // A trailing partial frame cannot be played; it is dropped.
  samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
  clip->_samples = std::move(samples);
  // Counted after the trim, so data and frame count agree: 7 stereo samples are cut to 6, which
  // makes 3 frames.
  clip->_frames = static_cast<int64_t>(clip->_samples.size()) / channels;
  clip->_channels = channels;
  clip->_frequency = frequency;
  return clip;
}

// The file is decoded even when nothing is audible, so a damaged header is reported at load time
// in either case.
Result<std::shared_ptr<AudioClip>> AudioClip::LoadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Error{path + ": cannot open file"};
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return Error{path + ": read error"};
  Result<std::shared_ptr<AudioClip>> clip = Decode(bytes, path);
  if (clip && !AudioSystem::Get().audible()) {
    // Nothing is heard: the clip keeps its format and length, not its data.
    AudioClip& c = *clip.value();
    // Swapping with an empty vector releases the memory, whereas clear would keep the capacity.
    std::vector<float>().swap(c._samples);
    c._encoded.reset();
    // The path marks the clip as emptied, and LoadAudioData reads the file again if the samples
    // are asked for after all.
    c._file = path;
  }
  return clip;
}

Result<std::shared_ptr<AudioClip>> AudioClip::Decode(const std::vector<uint8_t>& bytes,
                                                     const std::string& fileName) {
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
    return DecodeWav(bytes, fileName);
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
    return DecodeOgg(bytes, fileName);
  return Error{fileName + ": unknown sound format (WAV or OGG expected)"};
}

// The first call may read and decode. Later calls find no pending path or compressed bytes and
// return the same vector.
const std::vector<float>& AudioClip::samples() const {
  LoadAudioData();
  return _samples;
}

// A clip's data waits in one of three forms: a path in _file, compressed bytes in _encoded, or
// floats in _samples. This moves it along to the last form, and a path to an Ogg file passes
// through all three.
void AudioClip::LoadAudioData() const {
  if (!_file.empty()) {
    // The path is taken out before reading, so a failed read is not tried again on every call.
    const std::string file = std::move(_file);
    _file.clear();
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    Result<std::shared_ptr<AudioClip>> read = Decode(bytes, file);
    // After either error below nothing has been stored, so the resize fills the clip with silence
    // of the announced length.
    if (!read) {
      Debug::LogError("AudioClip: " + name + ": " + read.error());
    } else if (read.value()->_channels != _channels || read.value()->_frequency != _frequency) {
      Debug::LogError("AudioClip: " + file + ": the sound's format changed since it was loaded");
    } else if (read.value()->_encoded) {
      // An Ogg file comes back still compressed and goes on to the decoding below. A WAV file
      // arrives as finished samples and needs only the resize.
      _encoded = std::move(read.value()->_encoded);
    } else {
      _samples = std::move(read.value()->_samples);
    }
    if (!_encoded) {
      // Exactly the length announced at loading, even if the file changed since.
      _samples.resize(static_cast<size_t>(_frames) * static_cast<size_t>(_channels), 0.0f);
      return;
    }
  }
  if (!_encoded) return;
  // The local pointer keeps the bytes alive while the decoder reads them in place, and gives them
  // up when the method returns. Clearing the member also means a stream that fails to open is not
  // tried again.
  std::shared_ptr<const std::vector<uint8_t>> bytes = std::move(_encoded);
  _encoded.reset();
  int error = 0;
  stb_vorbis* vorbis =
      stb_vorbis_open_memory(bytes->data(), static_cast<int>(bytes->size()), &error, nullptr);
  if (vorbis) {
    _samples = ReadVorbis(vorbis, _channels, static_cast<size_t>(_frames));
    stb_vorbis_close(vorbis);
  } else {
    Debug::LogError("AudioClip: " + name +
                    ": the Vorbis stream could not be decoded (decoder error " +
                    std::to_string(error) + ")");
  }
  // Exactly the length announced before decoding, so playback clocks and the data agree.
  _samples.resize(static_cast<size_t>(_frames) * static_cast<size_t>(_channels), 0.0f);
}

float AudioClip::length() const {
  // The division is done in double and rounded to float once at the end: 66150 frames at 44100 Hz
  // give 1.5 seconds.
  return static_cast<float>(static_cast<double>(frameCount()) / _frequency);
}

}  // namespace apex
