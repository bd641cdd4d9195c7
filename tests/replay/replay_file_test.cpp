// The replay file: what is written reads back; damaged, cut, foreign and stale files are refused.
#include "replay/replay_file.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

namespace apex {
namespace {

namespace fs = std::filesystem;

/// Two racers (a car, and a motorbike with a chassis) on a curving run, with events.
ReplayFile MakeRecording(int ticks) {
  ReplayFile file;
  file.setup.track = "Coastline";
  file.setup.raceType = "Elimination";
  file.setup.vehicle = "Coupe";
  file.setup.laps = 3;
  file.setup.opponents = 5;
  file.setup.seed = 7;
  file.setup.randomState = {1, 2, 3, 4};
  file.contentHash = 0x1234;
  file.raceType = "Elimination";
  file.totalLaps = 3;
  // The run starts at x 100, z -50, half a metre above this origin, so quantised positions are
  // stored relative to a point near the racers.
  file.origin = {100, 2, -50};
  int car = file.AddRacer({"Ann", "Coupe", "Coupe", true, ReplayFile::Controller::Car, false});
  int bike = file.AddRacer(
      {"Gale", "Road Bike", "RoadBike", false, ReplayFile::Controller::Motorbike, true});
  // Every value is a function of the tick alone, so two calls with the same count build equal
  // recordings. At 1500 ticks s reaches 29.98, which takes z from -50 to about 1149.
  for (int t = 0; t < ticks; ++t) {
    const float s = static_cast<float>(t) * 0.02f;
    ReplayFile::Frame f;
    f.position = {100 + 30 * std::sin(s), 2.5f + 0.1f * s, -50 + 40 * s};
    f.rotation = Quaternion::Euler(3 * std::sin(s), 20 * s, 1);
    f.velocity = {30 * std::cos(s), 0.1f, 40};
    f.angularVelocity = {0.01f, 0.4f * std::cos(s), -0.2f};
    f.throttle = 0.5f + 0.5f * std::sin(3 * s);
    // The brake is on for 10 of every 97 ticks and nitro for 30 of every 200, so the two drift
    // against each other and each of the four on/off pairings turns up in a long run.
    f.brake = t % 97 < 10 ? 1.0f : 0.0f;
    f.steer = std::sin(s) * 0.37f;
    f.nitro = t % 200 < 30;
    file.Append(car, f);
    // The car's frame is already stored, so the shift and the chassis lean reach the bike alone.
    // The next turn of the loop starts from a fresh Frame.
    f.position.x += 3;
    f.chassisRotation = Quaternion::Euler(0, 0, 25 * std::sin(2 * s));
    // The bike stops ten ticks early: 1500 ticks leave it 1490 frames, and a count of ten or less
    // would leave it none.
    if (t < ticks - 10) file.Append(bike, f);  // a shorter record
  }
  // Event ticks are not tied to the frames held. The knock-out falls after the bike's last frame,
  // and a 50-tick recording still carries a lap at tick 120, yet must load.
  file.events = {{120, car, ReplayFile::Event::Type::Lap, 1, 52.5f},
                 {ticks - 1, bike, ReplayFile::Event::Type::KnockedOut, 1, 80}};
  return file;
}

TEST(ReplayFile, RoundTripKeepsEveryTickAndTheHeader) {
  const ReplayFile written = MakeRecording(1500);
  Result<ReplayFile> read = ReplayFile::Decode(written.Encode(), "race.apexreplay");
  ASSERT_TRUE(read.ok()) << read.error();
  const ReplayFile& r = read.value();
  EXPECT_EQ(r.setup.track, "Coastline");
  EXPECT_EQ(r.setup.raceType, "Elimination");
  EXPECT_EQ(r.setup.vehicle, "Coupe");
  EXPECT_EQ(r.setup.laps, 3);
  EXPECT_EQ(r.setup.opponents, 5);
  EXPECT_EQ(r.setup.seed, 7u);
  EXPECT_EQ(r.setup.randomState, written.setup.randomState);
  EXPECT_EQ(r.contentHash, 0x1234u);
  EXPECT_EQ(r.origin, written.origin);
  ASSERT_EQ(r.racerCount(), 2);
  EXPECT_EQ(r.racers[1].name, "Gale");
  EXPECT_EQ(r.racers[1].controller, ReplayFile::Controller::Motorbike);
  EXPECT_TRUE(r.racers[1].hasChassis);
  EXPECT_EQ(r.FrameCount(0), 1500);
  EXPECT_EQ(r.FrameCount(1), 1490);
  // The file's length is that of its longest record, here the car's.
  EXPECT_EQ(r.tickCount(), 1500);
  // Comparing the stored form keeps this exact: quantising happens once, on Append, and encoding
  // must lose nothing more.
  for (int racer = 0; racer < 2; ++racer)
    for (int t = 0; t < r.FrameCount(racer); ++t)
      ASSERT_TRUE(r.Stored(racer, t) == written.Stored(racer, t)) << racer << " " << t;
  ASSERT_EQ(r.events.size(), 2u);
  EXPECT_EQ(r.events[0].tick, 120);
  EXPECT_EQ(r.events[0].seconds, 52.5f);
  EXPECT_EQ(r.events[1].type, ReplayFile::Event::Type::KnockedOut);
}

TEST(ReplayFile, QuantisedFramesStayCloseAndInputsExact) {
  ReplayFile::Frame f;
  f.position = {1234.5678f, -3.21f, 0.0004f};
  f.rotation = Quaternion::Euler(10, 200, -35);
  f.velocity = {55.555f, -1.234f, 0};
  f.angularVelocity = {1.2345f, -6.5f, 0.0001f};
  f.throttle = 0.123456789f;
  f.steer = -0.987654321f;
  f.chassisRotation = Quaternion::Euler(0, 0, 33);
  // With the origin at x 1000 only 234.5678 is left to quantise on that axis. The same origin has
  // to be passed both ways, or the position comes back shifted.
  const Vector3 origin{1000, 0, 0};
  ReplayFile::Frame g = ReplayFile::Dequantise(ReplayFile::Quantise(f, origin), origin);
  EXPECT_LE((g.position - f.position).magnitude(), 0.001f);
  EXPECT_LE(Quaternion::Angle(g.rotation, f.rotation), 0.01f);
  EXPECT_LE(Quaternion::Angle(g.chassisRotation, f.chassisRotation), 0.01f);
  EXPECT_LE((g.velocity - f.velocity).magnitude(), 0.01f);
  EXPECT_LE((g.angularVelocity - f.angularVelocity).magnitude(), 0.001f);
  // Comparing bits is stricter than comparing floats, which would let 0 and -0 pass as equal.
  EXPECT_EQ(std::bit_cast<uint32_t>(g.throttle), std::bit_cast<uint32_t>(f.throttle));
  EXPECT_EQ(std::bit_cast<uint32_t>(g.steer), std::bit_cast<uint32_t>(f.steer));
  // The same state quantised twice is the same stored frame; a millimetre apart is not.
  ReplayFile::StoredFrame a = ReplayFile::Quantise(f, origin);
  // Stored positions count millimetres, so a move of two cannot round back to the same step.
  f.position.y += 0.002f;
  EXPECT_FALSE(a.SameState(ReplayFile::Quantise(f, origin)));
}

TEST(ReplayFile, BadFilesAreRefusedWithOneMessageNamingTheFile) {
  const std::string good = MakeRecording(400).Encode();
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Flipping one bit always changes the byte, whatever it held, and works on a copy so that each
  // case starts from the good file.
  auto flipped = [&](size_t at) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ 0x40);
    return b;
  };
  std::string foreign = good;
  // This is a changed header byte too, but the version message is expected rather than "damaged",
  // so the version has to be looked at first.
  foreign[8] = 2;  // the format version
  // Missing bytes and surplus bytes give different reasons: a file cut by 100 bytes is
  // "truncated", while two extra bytes make it "damaged".
  const Case cases[] = {
      {"empty", "", "not a replay or ghost file"},
      {"some text", "{\"objects\": []}", "not a replay or ghost file"},
      {"cut in the header", good.substr(0, 40), "truncated"},
      {"cut in the ticks", good.substr(0, good.size() - 100), "truncated"},
      {"another format version", foreign, "format version 2, but this game reads version 1"},
      {"a header byte changed", flipped(60), "damaged"},
      {"a tick byte changed", flipped(good.size() - 200), "damaged"},
      {"bytes appended", good + "xx", "damaged"},
  };
  for (const Case& c : cases) {
    Result<ReplayFile> read = ReplayFile::Decode(c.bytes, "kept/race.apexreplay");
    ASSERT_FALSE(read.ok()) << c.what;
    // Searching backwards from position 0 can only match at the start, so the message must begin
    // with the file name.
    EXPECT_EQ(read.error().rfind("kept/race.apexreplay: ", 0), 0u) << c.what << ": "
                                                                   << read.error();
    EXPECT_NE(read.error().find(c.reason), std::string::npos) << c.what << ": " << read.error();
  }
}

TEST(ReplayFile, SaveLoadAndContentCheck) {
  // The process id keeps test programs running side by side out of each other's folder, and the
  // removal clears what an earlier process with the same id left.
  const fs::path dir = fs::temp_directory_path() / ("apex_replay_file_" + std::to_string(getpid()));
  fs::remove_all(dir);
  // Neither the folder nor "a" exists at this point, so Save has to create both.
  const std::string path = (dir / "a" / "race.apexreplay").string();
  ReplayFile file = MakeRecording(50);
  ASSERT_TRUE(file.Save(path).ok());
  EXPECT_FALSE(fs::exists(path + ".part")) << "written whole, then renamed into place";
  Result<ReplayFile> read = ReplayFile::Load(path);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(read->FrameCount(0), 50);
  // The hash is the one MakeRecording put in the header. The path is passed along only to be named
  // in the message.
  EXPECT_TRUE(read->CheckContent(0x1234, path).ok());
  Status stale = read->CheckContent(0x9999, path);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), path + ": made for other content (the tracks, vehicles or settings "
                                  "have changed since it was recorded)");
  Result<ReplayFile> missing = ReplayFile::Load((dir / "none.apexreplay").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("cannot be read"), std::string::npos) << missing.error();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace apex
