// Resources and content files by path: escaping names refused, roots in order, caching, the
// bundled folder search and settings files.
#include <cstdlib>

#include "platform/content/content_test_support.h"

namespace apex::content_test {
namespace {

// A suite name of its own lets this file and the scene tests both have a test called
// UserRootComesBeforeTheBundledRoot.
class ResourcesTest : public ContentTest {};

// Sends each bad name through four Resources calls and then through Content::ReadJson. The log
// count goes from 4 to 5, which shows that each route logs the refusal once and that the last one
// also returns it as its error. "a..b" is in the list although it climbs to no parent folder: two
// dots inside a name are enough to be refused.
TEST_F(ResourcesTest, RefusesNamesThatLeaveTheContentFolder) {
  for (const char* path :
       {"..", "../secret", "PlayerVehicles/../../x", "a..b", "/abs", "/etc/passwd", "a\\b", ""}) {
    // The counts below hold for one path only, so entries from the previous path have to go first.
    log.Clear();
    const std::string refused = "Resources: refused path \"" + std::string(path) + "\"";
    EXPECT_EQ(Resources::Load<TextAsset>(path), nullptr) << path;
    EXPECT_EQ(Resources::Load<SceneObject>(path), nullptr) << path;
    EXPECT_EQ(Resources::LoadTemplate(path), nullptr) << path;
    EXPECT_EQ(Resources::LoadAsset<TextAsset>(path), nullptr) << path;
    EXPECT_EQ(log.Count(refused), 4) << path;
    auto json = Content::ReadJson(path);
    ASSERT_FALSE(json) << path;
    EXPECT_EQ(json.error(), refused);
    EXPECT_EQ(log.Count(refused), 5) << path;
  }
}

// The names here are harmless as text, so the refusal has to come from where the path really
// leads. One link points to a file and the other to a folder with the file below it.
TEST_F(ResourcesTest, RefusesSymlinksOutOfTheRoot) {
  TempDir outside;
  outside.Write("secret.txt", "secret");
  TempDir user;
  user.Write("resources/Inside.txt", "inside");
  std::filesystem::create_directories(user.str() + "/resources");
  std::filesystem::create_symlink(outside.str() + "/secret.txt",
                                  user.str() + "/resources/Escape.txt");
  std::filesystem::create_directory_symlink(outside.str(), user.str() + "/resources/Linked");
  Content::SetUserRoot(user.str());

  EXPECT_EQ(Resources::Load<TextAsset>("Escape"), nullptr);
  EXPECT_TRUE(log.Contains("Resources: refused path \"Escape\"", LogLevel::Error));
  EXPECT_EQ(Resources::Load<TextAsset>("Linked/secret"), nullptr);
  EXPECT_TRUE(log.Contains("Resources: refused path \"Linked/secret\"", LogLevel::Error));
  // A link out of the root is reported as refused, which is a different status from a file that
  // does not exist.
  EXPECT_EQ(Content::Locate("resources/Escape.txt").status, Content::Located::Status::kRefused);
  // An ordinary file in the same folder still loads, so the refusals above come from the links and
  // not from the root.
  ASSERT_NE(Resources::Load<TextAsset>("Inside"), nullptr);
  EXPECT_EQ(Resources::Load<TextAsset>("Inside")->text, "inside");
}

TEST_F(ResourcesTest, TextAssetsAreLoadedOnceAndSharedByPath) {
  auto names = Resources::Load<TextAsset>("RacerNames");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->text, "Alice\nBob\n\nCarol\n");
  EXPECT_EQ(names->name, "RacerNames");
  // The path is relative to the content root and has no extension, and the name is its last part.
  EXPECT_EQ(names->path, "resources/RacerNames");
  EXPECT_EQ(Resources::Load<TextAsset>("RacerNames"), names);
  // Load looks below "resources/" while LoadAsset takes the path from the content root. Both
  // spellings must end at the same cache entry.
  EXPECT_EQ(Resources::LoadAsset<TextAsset>("resources/RacerNames"), names);
  Content::Clear();
  auto again = Resources::Load<TextAsset>("RacerNames");
  ASSERT_NE(again, nullptr);
  // `names` still holds the first asset here, so its address cannot be reused and differing
  // pointers prove that a new object was made.
  EXPECT_NE(again, names) << "Clear drops the cache";
  EXPECT_EQ(again->text, names->text);
}

// All these calls return null, so the log is what tells the causes apart: a name with no file
// gives a warning, while a file that exists but cannot be used gives an error with the file and
// the JSON path of the fault.
TEST_F(ResourcesTest, MissingAndBrokenResourcesGiveNullAndSayWhy) {
  EXPECT_EQ(Resources::Load<TextAsset>("Nope"), nullptr);
  EXPECT_TRUE(log.Contains("Resources: nothing found at \"Nope\"", LogLevel::Warning));
  EXPECT_EQ(Resources::Load<SceneObject>("PlayerVehicles/Car"), nullptr);
  EXPECT_TRUE(
      log.Contains("Resources: nothing found at \"PlayerVehicles/Car\"", LogLevel::Warning));

  EXPECT_EQ(Resources::LoadAsset<TestMaterial>("materials/Soft"), nullptr);
  EXPECT_TRUE(log.Contains(Bundled() + "/materials/Soft.testmat.json: /friction: expected number, "
                                       "got string \"high\"",
                           LogLevel::Error));
  EXPECT_EQ(Resources::LoadTemplate("templates/broken"), nullptr);
  EXPECT_TRUE(log.Contains(
      Bundled() + "/templates/broken.json: /components/0/target: missing ref \"/Missing\"",
      LogLevel::Error));
  // The asset itself is one the Track scene loads with its proper type, so only the type name can
  // be the cause here.
  EXPECT_EQ(Resources::LoadAsset("NoSuchType", "materials/Asphalt"), nullptr);
  EXPECT_TRUE(log.Contains("Resources: no loader for asset type \"NoSuchType\"", LogLevel::Error));
}

TEST_F(ResourcesTest, ResourceTemplatesNeverRunAndCopyIntoTheScene) {
  SceneObject* bike = Resources::Load<SceneObject>("PlayerVehicles/Bike");
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(Resources::Load<SceneObject>("PlayerVehicles/Bike"), bike) << "cached by path";
  EXPECT_EQ(bike->name, "PlayerBike");
  EXPECT_FALSE(bike->scene()->running());
  auto* rider = bike->GetComponent<Rider>();
  ASSERT_NE(rider, nullptr);
  EXPECT_EQ(rider->laps, 9);
  EXPECT_EQ(rider->awakes, 0) << "templates get no callbacks";
  // The template's Rider exists in memory at this point, yet a search must not find it.
  EXPECT_EQ(Object::FindObjectOfType<Rider>(true), nullptr);

  SceneObject* copy = Object::Instantiate(bike);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "PlayerBike(Clone)");
  auto* copyRider = copy->GetComponent<Rider>();
  // No frame has been stepped since Instantiate, so Awake must have run within that call.
  EXPECT_EQ(copyRider->awakes, 1);
  EXPECT_EQ(copyRider->laps, 9);
  // The copied ref has to name the wheel below the copy; one that still named the template's wheel
  // would let the scene change the cached template.
  EXPECT_EQ(copyRider->target.get(), copy->transform()->Find("Body/Wheel"));
  EXPECT_EQ(rider->awakes, 0);
}

TEST_F(ResourcesTest, UserRootComesBeforeTheBundledRoot) {
  EXPECT_EQ(Resources::Load<TextAsset>("Shadowed")->text, "bundled");
  // Without this the second Load could be answered with the "bundled" text already cached for the
  // same path.
  Content::Clear();
  Content::SetUserRoot(User());
  EXPECT_EQ(Content::Roots(), (std::vector<std::string>{User(), Bundled()}));
  EXPECT_EQ(Resources::Load<TextAsset>("Shadowed")->text, "user");
  EXPECT_EQ(Resources::Load<TextAsset>("RacerNames")->text.substr(0, 5), "Alice");
  EXPECT_EQ(Content::Locate("resources/Shadowed.txt").file, User() + "/resources/Shadowed.txt");
}

TEST_F(ResourcesTest, SettingsFilesAsJson) {
  // ReadJson takes the path with its extension, unlike the Resources calls, which leave it off.
  auto physics = Content::ReadJson("settings/physics.json");
  ASSERT_TRUE(physics) << physics.error();
  EXPECT_DOUBLE_EQ(physics.value()["gravity"][1].get<double>(), -9.81);

  auto missing = Content::ReadJson("settings/none.json");
  ASSERT_FALSE(missing);
  // With no file found, the message can only give the relative path. The broken file below is
  // named with its full path.
  EXPECT_EQ(missing.error(), "settings/none.json: not found in the content folders");

  TempDir user;
  // This broken file hides the valid bundled one: the error is returned, with no fallback to the
  // next root. On its second line two spaces, "layers" in quotes, the colon and a space fill
  // columns 1 to 12, so the brace is at column 13.
  user.Write("settings/physics.json", "{\"gravity\": [0, -9.81, 0],\n  \"layers\": }");
  Content::SetUserRoot(user.str());
  auto broken = Content::ReadJson("settings/physics.json");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(),
            user.str() +
                "/settings/physics.json: invalid JSON at line 2, column 13: syntax error "
                "while parsing value - unexpected '}'; expected '[', '{', or a literal");
}

// All candidates exist at first and are removed one by one, so each answer shows which comes next
// in the order. The executable is never created; only its path counts, with "share" looked up
// beside the "bin" folder.
TEST_F(ResourcesTest, BundledRootIsFoundNextToTheExecutable) {
  TempDir installed;
  std::filesystem::create_directories(installed.str() + "/bin");
  std::filesystem::create_directories(installed.str() + "/share/apex/content");
  std::filesystem::create_directories(installed.str() + "/bin/content");
  EXPECT_EQ(Content::FindBundledRoot(installed.str() + "/bin/apex"),
            installed.str() + "/share/apex/content");
  std::filesystem::remove_all(installed.str() + "/share");
  EXPECT_EQ(Content::FindBundledRoot(installed.str() + "/bin/apex"),
            installed.str() + "/bin/content");
  std::filesystem::remove_all(installed.str() + "/bin/content");
  EXPECT_EQ(Content::FindBundledRoot(installed.str() + "/bin/apex"), APEX_TEST_CONTENT_DIR)
      << "the source tree's content folder comes last";
}

TEST_F(ResourcesTest, ConfigureTakesTheUserRootFromTheArgumentOrTheEnvironment) {
  const char* saved = std::getenv("APEX_CONTENT_PATH");
  // Copied because the setenv call below may invalidate the text getenv returned. Afterwards
  // `saved` is only tested for null.
  std::string savedValue = saved ? saved : "";
  setenv("APEX_CONTENT_PATH", "/from/env", 1);
  // Nothing is installed around this path, so the bundled root falls through to the source tree's
  // folder.
  Content::Configure("/nowhere/bin/apex", "");
  EXPECT_EQ(Content::userRoot(), "/from/env");
  EXPECT_EQ(Content::bundledRoot(), APEX_TEST_CONTENT_DIR);
  // The variable is still set here, so this shows that the argument wins over it.
  Content::Configure("/nowhere/bin/apex", "/from/flag");
  EXPECT_EQ(Content::userRoot(), "/from/flag");
  // The environment belongs to the whole process and later tests would see the change. A variable
  // that was unset is removed again and not left empty. The checks above are EXPECTs, which carry
  // on after a failure, so this still runs.
  if (saved) {
    setenv("APEX_CONTENT_PATH", savedValue.c_str(), 1);
  } else {
    unsetenv("APEX_CONTENT_PATH");
  }
}


// Each file's text is its own extension, so the loaded text tells which file was picked. "both"
// has two candidates and must give "ogg", the first in the list; "only_wav" has to go on to the
// second.
TEST_F(ResourcesTest, ExtensionListsAreTriedInOrder) {
  TempDir dir;
  dir.Write("audio/only_wav.wav", "wav");
  dir.Write("audio/both.ogg", "ogg");
  dir.Write("audio/both.wav", "wav");
  Content::SetBundledRoot(dir.str());
  // RegisterFile hands the loader a file path to read by itself, where Register in the fixture
  // hands it parsed JSON.
  AssetLoaders::RegisterFile("RawText", ".ogg|.wav",
                             [](const std::string& file) -> Result<std::shared_ptr<Asset>> {
                               auto text = Content::ReadFile(file);
                               if (!text) return Error{text.error()};
                               auto asset = std::make_shared<TextAsset>();
                               asset->text = text.value();
                               return std::shared_ptr<Asset>(asset);
                             });
  auto both = AssetLoaders::Load("RawText", "audio/both");
  ASSERT_TRUE(both) << both.error();
  // The cast is valid because the loader registered above makes nothing but TextAsset objects.
  EXPECT_EQ(static_cast<TextAsset&>(*both.value()).text, "ogg");
  auto wav = AssetLoaders::Load("RawText", "audio/only_wav");
  ASSERT_TRUE(wav) << wav.error();
  EXPECT_EQ(static_cast<TextAsset&>(*wav.value()).text, "wav");
  auto none = AssetLoaders::Load("RawText", "audio/none");
  ASSERT_FALSE(none);
  // With several extensions tried, the message names the path as asked for, without one.
  EXPECT_EQ(none.error(), "missing asset \"audio/none\"");
}

}  // namespace
}  // namespace apex::content_test
