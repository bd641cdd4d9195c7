// Scene files: found by name in the content roots, parsed, then built object by object.
#include "platform/content/content_scene_loader.h"

#include <chrono>

#include "platform/content/content.h"
#include "platform/content/object_spec_builder.h"
#include "platform/core/runtime.h"

namespace apex {
namespace {

constexpr std::string_view kSceneDir = "scenes";
constexpr std::string_view kSceneSuffix = ".scene.json";

// Carries one scene from Prepare to Build or BuildStep. The builder queues pointers into `json`,
// so `json` must stay unchanged from the first step until Finish has run; being declared before
// `builder`, it is also destroyed after it.
class PreparedContentScene final : public PreparedScene {
 public:
  std::string file;  ///< as found, for messages
  Json json;
  /// A build spread over frames: the builder of the scene so far and the next root entry.
  std::unique_ptr<ObjectSpecBuilder> builder;
  // Index of the next "objects" entry to create; once it equals the array's size, Finish is what
  // remains.
  size_t next = 0;
};

// "Canyon" gives "scenes/Canyon.scene.json". The name is joined as it stands, so callers check it
// with IsValidSceneName first.
std::string RelativePath(std::string_view sceneName) {
  return std::string(kSceneDir) + "/" + std::string(sceneName) + std::string(kSceneSuffix);
}

Result<std::unique_ptr<PreparedScene>> PrepareSceneFile(std::string_view sceneName) {
  if (!ContentSceneLoader::IsValidSceneName(sceneName))
    return Error{"scene name \"" + std::string(sceneName) + "\" is not allowed"};
  // A refused path is reported like a missing file, since kFound alone passes.
  Content::Located found = Content::Locate(RelativePath(sceneName));
  if (found.status != Content::Located::Status::kFound)
    return Error{"scene \"" + std::string(sceneName) + "\" not found in the content folders"};
  auto text = Content::ReadFile(found.file);
  if (!text) return Error{text.error()};
  auto json = Content::ParseJson(text.value(), found.file);
  if (!json) return Error{json.error()};
  auto prepared = std::make_unique<PreparedContentScene>();
  prepared->file = found.file;
  prepared->json = std::move(json.value());
  return std::unique_ptr<PreparedScene>(std::move(prepared));
}

/// The file's "objects" array, or the error naming what is wrong with the file's top level.
Result<const Json*> SceneObjects(const PreparedContentScene& content) {
  const Json& root = content.json;
  auto fail = [&](const std::string& message) { return Error{content.file + ": " + message}; };
  if (!root.is_object()) return fail(reflection::Mismatch("/", "object", root).error());
  // Unknown keys are looked for before the required one, so a file holding just "object" is told
  // "/object: unknown field" rather than that "objects" is missing.
  for (auto it = root.begin(); it != root.end(); ++it)
    if (it.key() != "objects") return fail("/" + it.key() + ": unknown field");
  if (!root.contains("objects")) return fail("/: missing field \"objects\"");
  const Json& objects = root["objects"];
  if (!objects.is_array()) return fail(reflection::Mismatch("/objects", "array", objects).error());
  // Points into `content`, so it is good only while that scene and its JSON live.
  return &objects;
}

Status BuildSceneObjects(const PreparedContentScene& content, Scene& scene) {
  auto objects = SceneObjects(content);
  if (!objects) return Error{objects.error()};
  auto fail = [&](const std::string& message) { return Error{content.file + ": " + message}; };
  ObjectSpecBuilder builder(scene, ObjectSpecBuilder::RefBase::kSceneRoots);
  // Every entry is created before Finish runs, so a ref in entry 0 can name an object made by
  // entry 5.
  for (size_t i = 0; i < objects.value()->size(); ++i) {
    auto made = builder.Create((*objects.value())[i], "/objects/" + std::to_string(i), nullptr);
    if (!made) return fail(made.error());
  }
  Status finished = builder.Finish();
  if (!finished) return fail(finished.error());
  return {};
}

// Does one step of a spread build and returns the share done. With three entries and a zero
// budget, successive calls return 0.25, 0.5, 0.75 and, after Finish, 1.0; an empty array goes
// straight to Finish and returns 1.0 on the first call.
Result<float> BuildSomeSceneObjects(PreparedContentScene& content, Scene& scene,
                                    double budgetSeconds) {
  auto objects = SceneObjects(content);
  if (!objects) return Error{objects.error()};
  auto fail = [&](const std::string& message) { return Error{content.file + ": " + message}; };
  const Json& list = *objects.value();
  if (!content.builder)
    content.builder =
        std::make_unique<ObjectSpecBuilder>(scene, ObjectSpecBuilder::RefBase::kSceneRoots);
  // The field values and refs need every object, so they come last, as a step of their own.
  const float steps = static_cast<float>(list.size() + 1);
  if (content.next == list.size()) {
    Status finished = content.builder->Finish();
    // The builder is dropped whether or not Finish succeeded, so its pointers into the JSON end
    // here.
    content.builder.reset();
    if (!finished) return fail(finished.error());
    return 1.0f;
  }
  const auto start = std::chrono::steady_clock::now();
  // The clock is read after an entry is made, so a call makes at least one even with a zero
  // budget. An entry is not split, so one with many descendants can overrun the budget.
  do {
    const size_t i = content.next++;
    auto made = content.builder->Create(list[i], "/objects/" + std::to_string(i), nullptr);
    if (!made) return fail(made.error());
  } while (content.next < list.size() &&
           std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
               budgetSeconds);
  return static_cast<float>(content.next) / steps;
}

}  // namespace

void ContentSceneLoader::Install() {
  Runtime::Get().SetSceneLoader(std::make_shared<ContentSceneLoader>());
}

bool ContentSceneLoader::IsValidSceneName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Plain ranges, unlike isalnum, do not depend on the locale. Neither '.' nor '/' passes, so a
    // name cannot point above or below the scenes folder.
    bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == ' ';
    if (!ok) return false;
  }
  return true;
}

bool ContentSceneLoader::Exists(std::string_view sceneName) {
  return IsValidSceneName(sceneName) &&
         Content::Locate(RelativePath(sceneName)).status == Content::Located::Status::kFound;
}

Result<std::unique_ptr<PreparedScene>> ContentSceneLoader::Prepare(std::string_view sceneName) {
  try {
    return PrepareSceneFile(sceneName);
  } catch (const std::exception& e) {
    return Error{"scene \"" + std::string(sceneName) + "\": " + e.what()};
  }
}

Status ContentSceneLoader::Build(PreparedScene& prepared, Scene& scene) {
  // A prepared scene of another loader's type gives null here and ends as an error.
  auto* content = dynamic_cast<PreparedContentScene*>(&prepared);
  if (!content) return Error{"scene was not prepared by the content loader"};
  // No fault in a file may leave the loader as an exception: it is refused like any other.
  try {
    return BuildSceneObjects(*content, scene);
  } catch (const std::exception& e) {
    return Error{content->file + ": " + e.what()};
  }
}

Result<float> ContentSceneLoader::BuildStep(PreparedScene& prepared, Scene& scene,
                                            double budgetSeconds) {
  auto* content = dynamic_cast<PreparedContentScene*>(&prepared);
  if (!content) return Error{"scene was not prepared by the content loader"};
  try {
    return BuildSomeSceneObjects(*content, scene, budgetSeconds);
  } catch (const std::exception& e) {
    return Error{content->file + ": " + e.what()};
  }
}

std::vector<std::string> ContentSceneLoader::SceneNames() {
  std::vector<std::string> names;
  // List goes by suffix alone, so "a.b.scene.json" yields the stem "a.b"; Exists drops it, because
  // Prepare would refuse that name.
  for (std::string& name : Content::List(kSceneDir, kSceneSuffix))
    if (Exists(name)) names.push_back(std::move(name));
  return names;
}

}  // namespace apex
