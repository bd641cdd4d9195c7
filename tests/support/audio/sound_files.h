// Writes small WAV and Ogg Vorbis files in memory, so the clip decoders are tested on bytes
// made by the tests themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace apex::testing {

/// A RIFF/WAVE file. `format` 1 = PCM (8, 16 or 24 bits), 3 = IEEE float (32 bits); samples
/// in -1..1, interleaved.
std::vector<uint8_t> MakeWav(const std::vector<float>& samples, int channels, int frequency,
                             int format, int bits);

/// A valid Ogg Vorbis stream of `packets` audio packets of 256-sample blocks whose floors are
/// all unused, i.e. silence: about (packets - 1) x 128 frames.
std::vector<uint8_t> MakeSilentVorbis(int channels, int frequency, int packets);

}  // namespace apex::testing
