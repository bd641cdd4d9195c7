// Sound data: PCM float samples decoded from WAV or OGG files, or generated in code.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/result.h"

namespace apex {

class AudioClip : public Asset {
 public:
  static constexpr const char* kAssetType = "AudioClip";
  const char* assetType() const override { return kAssetType; }

  /// A clip over `samples` (interleaved frames of `channels` values in -1..1). Mono and stereo
  /// only; `frequency` in Hz, 1..384000. Null, with an error logged, when the format is invalid.
  static std::shared_ptr<AudioClip> Create(std::string name, std::vector<float> samples,
                                           int channels, int frequency);
  /// Loads a .wav (PCM 8/16/24-bit or 32-bit float) or .ogg (Vorbis) file; the clip is named
  /// after the file without folder and extension. Errors name the file and the problem. While no
  /// sound device is open (a headless run) the clip keeps only its format and length; its
  /// samples are read from the file again if they are ever asked for.
  static Result<std::shared_ptr<AudioClip>> LoadFile(const std::string& path);
  /// Decodes file bytes, telling WAV from OGG by their header; `fileName` is for messages.
  static Result<std::shared_ptr<AudioClip>> Decode(const std::vector<uint8_t>& bytes,
                                                   const std::string& fileName);

  /// The decoded frames. A Vorbis file is kept compressed until the first call (a backend that
  /// mixes it, or LoadAudioData), so runs without sound never hold a long song's samples.
  const std::vector<float>& samples() const;
  /// Decodes a clip still kept compressed now, rather than when it first sounds.
  void LoadAudioData() const;
  /// False while the clip is still compressed or left in its file.
  bool audioDataLoaded() const { return !_encoded && _file.empty(); }
  int channels() const { return _channels; }
  /// Sample frames per second (Hz).
  int frequency() const { return _frequency; }
  /// Sample frames (one value per channel each), known before the data is decoded.
  int64_t frameCount() const { return _frames; }
  /// Seconds of sound.
  float length() const;

 private:
  friend struct AudioClipDecoding;
  mutable std::vector<float> _samples;
  /// The whole Vorbis file while it is not yet decoded; null once decoded (or for other clips).
  mutable std::shared_ptr<const std::vector<uint8_t>> _encoded;
  /// The file the samples are read from when first asked for; empty once read (or for clips
  /// loaded with a sound device open).
  mutable std::string _file;
  int64_t _frames = 0;
  int _channels = 1;
  int _frequency = 44100;
};

}  // namespace apex
