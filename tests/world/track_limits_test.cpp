// Track files that ask for too much: every number the track parts read is held to its stated
// range when the file loads, and routes placed by hand meet the same length limit when built.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ai/waypoint_circuit.h"
#include "platform/content/content.h"
#include "platform/core/scene_manager.h"
#include "support/bundled_content.h"
#include "support/runtime_fixture.h"
#include "world/track_builder.h"
#include "world/track_layout.h"

namespace apex {
namespace {

namespace fs = std::filesystem;

// Each load case writes an altered copy of the Coastline scene into a temporary user content
// folder, loads it by name, and expects one log line naming the file, the JSON pointer and the
// limit, with the active scene unchanged. The unaltered copy must load by the same path, which
// shows the refusals come from the values and not from the setup. The last test needs no file: it
// assembles a route from scene objects and calls the track builder directly.
class TrackLimitsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = testing::UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
    // The process id keeps test processes that run at the same time out of each other's folder.
    _user = fs::temp_directory_path() / ("apex_track_limits_" + std::to_string(getpid()));
    fs::create_directories(_user / "scenes");
    Content::SetUserRoot(_user.string());
  }
  void TearDown() override {
    // The error_code overload reports failure without throwing, so the rest of the teardown still
    // runs.
    std::error_code ec;
    fs::remove_all(_user, ec);
    testing::ReleaseBundledContent();
    RuntimeTest::TearDown();
  }

  /// The bundled Coastline scene as JSON.
  static Json Coastline() {
    auto json = Content::ReadJson("scenes/Coastline.scene.json");
    EXPECT_TRUE(json) << json.error();
    // A failed read returns an empty Json. ComponentPath then finds nothing, and the caller's
    // ASSERT_FALSE on the path stops the test there.
    return json ? json.value() : Json();
  }
  /// JSON pointer of the first component of `type` in a scene.
  static std::string ComponentPath(const Json& scene, const std::string& type) {
    // Flattening turns the scene into pointer and value pairs, so a component is found at any
    // depth by a pointer ending in "/type". Cutting those five characters leaves the component's
    // own pointer.
    std::string found;
    Json flat = scene.flatten();
    for (auto& [pointer, value] : flat.items()) {
      if (value != type || pointer.size() < 5 || pointer.substr(pointer.size() - 5) != "/type")
        continue;
      std::string path = pointer.substr(0, pointer.size() - 5);
      // Smallest in string order, not in array order: "/10" sorts before "/2".
      if (found.empty() || path < found) found = path;
    }
    return found;
  }
  std::string Write(const Json& scene) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anything loads it.
    std::ofstream(_user / "scenes" / "Hostile.scene.json") << scene.dump();
    return _user.string() + "/scenes/Hostile.scene.json";
  }

  fs::path _user;
};

TEST_F(TrackLimitsTest, OutOfRangeTrackValuesRefuseTheFileWithTheirPath) {
  const Json coastline = Coastline();
  const std::string layout = ComponentPath(coastline, "TrackLayout");
  const std::string builder = ComponentPath(coastline, "TrackBuilder");
  ASSERT_FALSE(layout.empty());
  ASSERT_FALSE(builder.empty());

  // A route of 20 nodes zig-zagging 7.8 km each way: every node in range, the lap 156 km long.
  Json zigzag = Json::array();
  // With 20 nodes the closing leg also crosses the full width, so the lap is 20 legs of 7800, or
  // 156000.
  for (int i = 0; i < 20; ++i) zigzag.push_back({i % 2 ? 3900 : -3900, 0, i});
  Json many = Json::array();
  // Rows of 50 nodes one unit apart make a lap of about 4000, so only the number of entries is
  // over its limit.
  for (int i = 0; i < 2001; ++i) many.push_back({i % 50, 0, i / 50});

  struct Case {
    std::string pointer;
    Json value;
    std::string problem;  // after the file's name
  };
  // The last two values fall below their range and the other single numbers lie above it. The two
  // whole-list cases break a limit that no single entry breaks.
  const Case cases[] = {
      {layout + "/points/0/0", 1e19, layout + "/points/0/0: 1e+19 is out of range (-1000000 to 1000000)"},
      {layout + "/points/3/2", 65536, layout + "/points/3/2: 65536 is out of range (-4000 to 4000)"},
      {layout + "/points", zigzag, layout + "/points: the route is 156000 long; at most 30000"},
      {layout + "/points", many, layout + "/points: 2001 entries; at most 2000"},
      {layout + "/brakeZones/0/length", 1e38,
       layout + "/brakeZones/0/length: 1e+38 is out of range (0 to 2000)"},
      {layout + "/gridSlots", 2147483647, layout + "/gridSlots: 2147483647 is out of range (0 to 64)"},
      {layout + "/checkpoints/0/at", 7, layout + "/checkpoints/0/at: 7 is out of range (0 to 1)"},
      {builder + "/kerbWidth", 1.5e30, builder + "/kerbWidth: 1.5e+30 is out of range (0 to 20)"},
      {builder + "/sampleSpacing", 0.001,
       builder + "/sampleSpacing: 0.001 is out of range (0.25 to 50)"},
      {builder + "/roadWidth", -3, builder + "/roadWidth: -3 is out of range (1 to 100)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pointer);
    // A fresh copy for each case, so the file holds exactly one bad value.
    Json scene = coastline;
    scene[Json::json_pointer(c.pointer)] = c.value;
    std::string file = Write(scene);
    log.Clear();
    Content::Clear();
    // LoadScene returns true even for a refused file; the outcome shows in the active scene after
    // a frame.
    EXPECT_TRUE(SceneManager::LoadScene("Hostile"));
    StepFrames(1);
    EXPECT_NE(SceneManager::GetActiveScene().name(), "Hostile");
    EXPECT_EQ(log.Count(file + ": " + c.problem), 1)
        << (log.entries().empty() ? "" : log.entries().back().text);
  }

  // The unchanged file still loads: the limits leave room for the bundled tracks.
  Write(coastline);
  EXPECT_TRUE(SceneManager::LoadScene("Hostile"));
  StepFrames(1);
  EXPECT_EQ(SceneManager::GetActiveScene().name(), "Hostile");
}

TEST_F(TrackLimitsTest, HandPlacedRouteLongerThanTheLimitBuildsNothing) {
  // Created inactive, so the circuit and its node list are in place before the track builder is
  // activated.
  SceneObject* route = SceneObject::Create("Far", false);
  for (int i = 0; i < 4; ++i) {
    SceneObject* node = SceneObject::Create("Node", true);
    node->transform()->SetParent(route->transform());
    // Four legs of 1800000 each, the closing one included, give the 7200000 in the expected
    // message.
    node->transform()->SetPosition({i % 2 ? 900000.0f : -900000.0f, 0, static_cast<float>(i)});
  }
  auto* circuit = route->AddComponent<WaypointCircuit>();
  for (Transform* node : route->transform()->children())
    circuit->waypointList.items.push_back(Ref<Transform>(node));
  auto* track = route->AddComponent<TrackBuilder>();
  track->circuit = circuit;
  route->SetActive(true);
  EXPECT_FALSE(track->Build());
  EXPECT_TRUE(track->meshes.empty());
  EXPECT_TRUE(track->samples().empty());
  EXPECT_EQ(log.Count("TrackBuilder: the route \"Far\" is 7200000 long, more than 30000; the "
                      "track \"Far\" is not built"),
            1);
}

}  // namespace
}  // namespace apex
