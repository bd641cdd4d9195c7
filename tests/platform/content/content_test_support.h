// Shared by the content tests: small component and asset types, and a fixture that points the
// content roots at tests/support/content and installs the scene loader.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/content/resources.h"
#include "platform/content/template_library.h"
#include "platform/core/layers.h"
#include "platform/core/scene_manager.h"
#include "support/runtime_fixture.h"

namespace apex::content_test {

// The names handed to APEX_ENUM at the end of the file follow the order of these values, so a new
// value needs its name at the same position there.
enum class RideMode { Slow, Fast };

class TestMaterial : public Asset {
 public:
  // Serves both as the answer of assetType() and as the key under which SetUp registers the
  // loader, so the two cannot drift apart.
  static constexpr const char* kAssetType = "TestMaterial";
  const char* assetType() const override { return kAssetType; }
  float friction = 0;
};

// Carries one field of each kind the loader has to fill: integer, string, enum, refs to
// transforms, objects and components, a list of refs, and shared assets. A name that Reflect does
// not list is refused in a scene file as an unknown field.
class Rider : public Component {
  APEX_COMPONENT(Rider)

 public:
  int laps = 3;
  std::string label;
  RideMode mode = RideMode::Slow;
  Ref<Transform> target;
  Ref<SceneObject> other;
  Ref<Rider> peer;
  std::vector<Ref<Transform>> path;
  Ref<SceneObject> prefab;
  std::shared_ptr<TextAsset> notes;
  std::shared_ptr<TestMaterial> surface;
  // Left out of Reflect, as is totalAwakes, because both are counters for the tests and not
  // content.
  int awakes = 0;
  // Shared by all riders, so it still counts after a reload has destroyed the objects that held
  // their own awakes. SetUp sets it back to 0 for each test.
  static inline int totalAwakes = 0;

  static void Reflect(TypeBuilder<Rider>& t) {
    t.Field("laps", &Rider::laps)
        .Field("label", &Rider::label)
        .Field("mode", &Rider::mode)
        .Field("target", &Rider::target)
        .Field("other", &Rider::other)
        .Field("peer", &Rider::peer)
        .Field("path", &Rider::path)
        .Field("prefab", &Rider::prefab)
        .Field("notes", &Rider::notes)
        .Field("surface", &Rider::surface);
  }
  void Awake() override {
    ++awakes;
    ++totalAwakes;
  }
};

class Wheelie : public Component {
  APEX_COMPONENT(Wheelie)

 public:
  float grip = 1;
  static void Reflect(TypeBuilder<Wheelie>& t) { t.Field("grip", &Wheelie::grip); }
};

/// A folder under the system temp folder, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    // The process id keeps test programs running side by side apart, and the counter separates
    // folders within one process: the second one in process 123 ends in "_123_2".
    _path = std::filesystem::temp_directory_path() /
            ("apex_content_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter));
    // Clears what an earlier process with the same id may have left behind.
    std::filesystem::remove_all(_path);
    std::filesystem::create_directories(_path);
  }
  ~TempDir() {
    // The error_code form reports failure without throwing, since an exception leaving a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  // A copy would delete the folder while the other object still uses it.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string str() const { return _path.generic_string(); }
  /// Writes `text` to the relative file, making folders as needed.
  void Write(const std::string& relative, const std::string& text) const {
    // Joining an absolute path would replace _path altogether, so `relative` must really be
    // relative.
    std::filesystem::path file = _path / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk when Write
    // returns. An existing file is replaced, and binary mode keeps line ends as given.
    std::ofstream(file, std::ios::binary) << text;
  }

 private:
  std::filesystem::path _path;
};

class ContentTest : public testing::RuntimeTest {
 protected:
  static std::string Bundled() { return std::string(APEX_TEST_SUPPORT_DIR) + "/content/bundled"; }
  static std::string User() { return std::string(APEX_TEST_SUPPORT_DIR) + "/content/user"; }

  void SetUp() override {
    RuntimeTest::SetUp();
    TypeRegistry::Register<Rider>();
    TypeRegistry::Register<Wheelie>();
    AssetLoaders::Register(
        TestMaterial::kAssetType, ".testmat.json",
        [](const Json& j, const std::string& file) -> Result<std::shared_ptr<Asset>> {
          auto material = std::make_shared<TestMaterial>();
          if (!j.is_object() || !j.contains("friction"))
            return Error{file + ": /: missing field \"friction\""};
          Status s = reflection::LoadFloat(material->friction, j["friction"], "/friction");
          if (!s) return Error{file + ": " + s.error()};
          return std::shared_ptr<Asset>(material);
        });
    Content::Clear();
    Content::SetBundledRoot(Bundled());
    Content::SetUserRoot("");
    ContentSceneLoader::Install();
    Rider::totalAwakes = 0;
  }
  // Content state is static and would carry over into the next test, so the cache and both roots
  // are reset here.
  void TearDown() override {
    Content::Clear();
    Content::SetBundledRoot("");
    Content::SetUserRoot("");
    RuntimeTest::TearDown();
  }

  /// Loads the scene by name and runs the frame that carries the load out.
  Scene& Load(const std::string& name) {
    // LoadScene only queues the load; the swap happens in StepFrames. If the name is refused the
    // expectation fails, but the call still goes on and returns whichever scene is active.
    EXPECT_TRUE(SceneManager::LoadScene(name)) << name;
    StepFrames(1);
    return SceneManager::GetActiveScene();
  }
};

}  // namespace apex::content_test

APEX_ENUM(apex::content_test::RideMode, "Slow", "Fast");
