// Clip decoding: WAV sample formats, Ogg Vorbis through the real decoder, and refused files.
#include "platform/audio/audio_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/audio/audio_system.h"
#include "platform/core/debug.h"
#include "support/audio/sound_files.h"

namespace apex {
namespace {

using testing::MakeSilentVorbis;
using testing::MakeWav;

// Feeds the clip decoder sound files built in memory, written to a temporary folder or taken from
// the game content, and compares the decoded format and samples with what went in. Decode works on
// bytes plus a file name, which supplies both the clip name and the prefix of error texts.
// LoadFile takes a path and can leave the samples on disk until samples() asks for them, while
// Create takes ready samples and returns null after logging an error. The result is asserted
// before it is dereferenced, because a refused file holds an error instead of a clip.
TEST(AudioClipWav, DecodesEveryFormatToTheSameSamples) {
  const std::vector<float> wave = {0.0f, 0.5f, -0.5f, 0.99f, -0.99f, 0.25f};
  struct Case {
    int format, bits;
    // Sized to the rounding step of each format: an 8-bit step is 1/128, about 0.0078, which fits
    // within 1/100, and a 16-bit step is about 0.00003, well within 1e-4. Float samples must come
    // back unchanged.
    float tolerance;
  };
  for (auto [format, bits, tolerance] :
       {Case{1, 16, 1e-4f}, {1, 8, 1.0f / 100}, {1, 24, 1e-6f}, {3, 32, 0}}) {
    auto bytes = MakeWav(wave, 2, 22050, format, bits);
    auto clip = AudioClip::Decode(bytes, "sounds/beep.wav");
    ASSERT_TRUE(clip) << bits << ": " << clip.error();
    const AudioClip& c = *clip.value();
    EXPECT_EQ(c.name, "beep");
    EXPECT_EQ(c.channels(), 2);
    EXPECT_EQ(c.frequency(), 22050);
    // Six interleaved samples in two channels make three frames.
    EXPECT_EQ(c.frameCount(), 3);
    EXPECT_FLOAT_EQ(c.length(), 3.0f / 22050);
    ASSERT_EQ(c.samples().size(), wave.size());
    for (size_t i = 0; i < wave.size(); ++i)
      EXPECT_NEAR(c.samples()[i], wave[i], tolerance + 1e-7f) << bits << " bits, sample " << i;
  }
}

TEST(AudioClipWav, SkipsUnknownChunksAndKeepsWhatATruncatedDataChunkHolds) {
  auto bytes = MakeWav({0.1f, 0.2f, 0.3f, 0.4f}, 1, 8000, 1, 16);
  // A LIST chunk before "fmt " must be stepped over.
  std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
  // Offset 12 is just past "RIFF", the size field and "WAVE". The chunk declares 3 bytes but
  // occupies 4, since RIFF pads odd chunks to an even length, so a reader that forgets the pad
  // byte loses its place before "fmt ".
  bytes.insert(bytes.begin() + 12, list.begin(), list.end());
  auto clip = AudioClip::Decode(bytes, "a.wav");
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(clip.value()->frameCount(), 4);

  bytes.resize(bytes.size() - 3);  // the last frame and a half are cut off
  clip = AudioClip::Decode(bytes, "a.wav");
  ASSERT_TRUE(clip) << clip.error();
  // Four 16-bit mono samples take 8 bytes; 5 remain, which is two whole samples and one stray
  // byte. The chunk header still declares the old size, so the decoder has to trust the bytes
  // present over the header.
  EXPECT_EQ(clip.value()->frameCount(), 2);
}

TEST(AudioClipWav, RefusesBadFilesNamingTheFile) {
  auto good = MakeWav({0, 0}, 1, 8000, 1, 16);
  // Six samples divide evenly into one or three channels, so the refusal comes from the format
  // fields and not from a partial frame.
  auto withFormat = [&](int format, int channels, int bits) {
    auto b = MakeWav({0, 0, 0, 0, 0, 0}, channels, 8000, format, bits);
    return b;
  };
  // 36 bytes are the 12-byte RIFF header and the complete 24-byte fmt chunk, so the file ends
  // exactly where the data chunk would begin.
  std::vector<uint8_t> noData(good.begin(), good.begin() + 36);
  // The RIFF size field counts everything after its own 8 bytes: 36 - 8 = 28.
  noData[4] = 28;
  // 24 bytes leave the fmt chunk header and just 4 bytes of its body.
  std::vector<uint8_t> shortFmt(good.begin(), good.begin() + 24);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* message;
  };
  const Case cases[] = {
      {{}, "bad.wav: unknown sound format (WAV or OGG expected)"},
      {{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '}, "bad.wav: not a WAVE file"},
      {noData, "bad.wav: no data chunk"},
      {shortFmt, "bad.wav: fmt chunk is truncated"},
      {withFormat(2, 1, 16),
       "bad.wav: unsupported sample format 2 with 16 bits (PCM 8/16/24-bit or 32-bit float "
       "expected)"},
      {withFormat(1, 1, 12),
       "bad.wav: unsupported sample format 1 with 12 bits (PCM 8/16/24-bit or 32-bit float "
       "expected)"},
      {withFormat(1, 3, 16), "bad.wav: 3 channels (only mono and stereo are played)"},
  };
  for (const Case& c : cases) {
    auto clip = AudioClip::Decode(c.bytes, "bad.wav");
    ASSERT_FALSE(clip) << c.message;
    EXPECT_EQ(clip.error(), c.message);
  }
}

TEST(AudioClipOgg, DecodesAVorbisStream) {
  for (int channels : {1, 2}) {
    // At 128 frames per overlap, 20 audio packets give 19 x 128 = 2432 frames, and the bounds
    // below allow one block either way.
    auto bytes = MakeSilentVorbis(channels, 32000, 20);
    auto clip = AudioClip::Decode(bytes, "music/theme.ogg");
    ASSERT_TRUE(clip) << clip.error();
    const AudioClip& c = *clip.value();
    EXPECT_EQ(c.name, "theme");
    EXPECT_EQ(c.channels(), channels);
    EXPECT_EQ(c.frequency(), 32000);
    // 19 block overlaps of 128 frames each; the decoder may keep or drop one edge block.
    EXPECT_GE(c.frameCount(), 18 * 128);
    EXPECT_LE(c.frameCount(), 20 * 128);
    // ASSERT stops at the first wrong sample instead of printing thousands of failures.
    for (float s : c.samples()) ASSERT_EQ(s, 0.0f);
  }
}

TEST(AudioClipOgg, RefusesADamagedStream) {
  auto bytes = MakeSilentVorbis(1, 22050, 4);
  // The Ogg page header takes 28 bytes here and the packet type one more, so byte 31 falls inside
  // the signature. "OggS" at the start is untouched, which means the file is still recognised as
  // Ogg and the refusal comes from the Vorbis decoder.
  bytes[31] ^= 0xFF;  // the "vorbis" signature of the identification header
  auto clip = AudioClip::Decode(bytes, "broken.ogg");
  ASSERT_FALSE(clip);
  // Searching backwards from position 0 makes this a prefix test, leaving the rest of the message
  // free to carry decoder detail.
  EXPECT_EQ(clip.error().rfind("broken.ogg: not a readable Ogg Vorbis stream", 0), 0u)
      << clip.error();
}

TEST(AudioClipFile, LoadsFromDiskAndNamesAMissingFile) {
  auto dir = std::filesystem::temp_directory_path() / "apex_audio_clip_test";
  std::filesystem::create_directories(dir);
  auto path = (dir / "engine_loop.wav").string();
  auto bytes = MakeWav(std::vector<float>(441, 0.5f), 1, 44100, 1, 16);
  // The stream is a temporary, destroyed at the end of this statement, so the file is flushed and
  // closed before LoadFile opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  auto clip = AudioClip::LoadFile(path);
  ASSERT_TRUE(clip) << clip.error();
  EXPECT_EQ(clip.value()->name, "engine_loop");
  // 441 frames at 44100 Hz last 0.01 s. The length is known before any samples are loaded, as the
  // check below confirms.
  EXPECT_NEAR(clip.value()->length(), 0.01f, 1e-6f);
  // With no sound device open the samples stay in the file until they are asked for.
  ASSERT_FALSE(AudioSystem::Get().audible());
  EXPECT_FALSE(clip.value()->audioDataLoaded());
  // This call does the loading, so the check that nothing is loaded yet has to come before it.
  const std::vector<float>& samples = clip.value()->samples();
  EXPECT_TRUE(clip.value()->audioDataLoaded());
  ASSERT_EQ(samples.size(), 441u);
  EXPECT_NEAR(samples[0], 0.5f, 1e-4f);

  auto missing = AudioClip::LoadFile((dir / "nope.ogg").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), (dir / "nope.ogg").string() + ": cannot open file");
  std::filesystem::remove_all(dir);
}

TEST(AudioClipFile, TheBundledSoundsLoadAndTheirLoopsJoinWithoutAClick) {
  for (std::string_view name :
       {"engine_loop.wav", "nitro_loop.wav", "skid_loop.wav", "crash_1.wav", "crash_2.wav",
        "crash_3.wav", "countdown_beep.wav", "start_race.wav", "checkpoint.wav", "speed_trap.wav",
        "button_click.wav", "music_1.ogg", "music_2.ogg"}) {
    auto clip =
        AudioClip::LoadFile(std::string(APEX_TEST_CONTENT_DIR "/audio/") + std::string(name));
    ASSERT_TRUE(clip) << clip.error();
    const std::vector<float>& s = clip.value()->samples();
    // Also guarantees that front() and back() exist for the loop check below.
    ASSERT_GT(s.size(), 100u) << name;
    if (name.starts_with("music")) {
      // Songs of their own, long enough not to wear thin over a race.
      EXPECT_GE(clip.value()->length(), 60.0f) << name;
      EXPECT_EQ(clip.value()->channels(), 2) << name;
    }
    if (name.find("_loop") != std::string_view::npos || name.starts_with("music")) {
      // The step from the last sample back to the first is no larger than the clip's own steps.
      float largest = 0;
      for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::fabs(s[i] - s[i - 1]));
      EXPECT_LE(std::fabs(s.front() - s.back()), largest) << name;
    }
  }
}

TEST(AudioClipCreate, RefusesFormatsThatCannotBePlayed) {
  // Keeps the expected errors out of the test output; the capture still receives them. The switch
  // is global, so it is turned back on at the end.
  Debug::SetPrintEnabled(false);
  LogCapture log;
  // Twelve samples are two whole frames of six channels, so the channel count alone is at fault.
  EXPECT_EQ(AudioClip::Create("surround", std::vector<float>(12), 6, 44100), nullptr);
  EXPECT_EQ(AudioClip::Create("slow", std::vector<float>(12), 1, 0), nullptr);
  EXPECT_TRUE(log.Contains(
      "AudioClip.Create: surround: 6 channels (only mono and stereo are played)", LogLevel::Error));
  // A trailing half frame of a stereo clip is dropped rather than read past.
  auto clip = AudioClip::Create("odd", std::vector<float>(5, 0.1f), 2, 8000);
  ASSERT_NE(clip, nullptr);
  // Five samples in two channels hold two whole frames, and the fifth is removed from the stored
  // samples too.
  EXPECT_EQ(clip->frameCount(), 2);
  EXPECT_EQ(clip->samples().size(), 4u);
  Debug::SetPrintEnabled(true);
}

}  // namespace
}  // namespace apex
