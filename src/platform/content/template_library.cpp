// Template files built once into scenes of their own, cached by content path.
#include "platform/content/template_library.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/object_spec_builder.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace apex {
namespace {

struct Entry {
  std::unique_ptr<Scene> scene;
  Ref<SceneObject> root;
};

struct Library {
  std::map<std::string, Entry, std::less<>> templates;
  std::vector<std::string> loading;  ///< templates being built now, outermost first
};

// Never destroyed: at exit the handle table behind every Object may already be gone, so
// template objects must not be destroyed then.
Library& TheLibrary() {
  static Library* library = new Library;
  return *library;
}

std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

Result<SceneObject*> Build(const std::string& path) {
  Content::Located found = Content::Locate(path + ".json");
  if (found.status == Content::Located::Status::kRefused)
    return Error{"refused path " + Quoted(path)};
  if (found.status == Content::Located::Status::kMissing)
    return Error{"unknown template " + Quoted(path)};
  auto text = Content::ReadFile(found.file);
  if (!text) return Error{text.error()};
  auto json = Content::ParseJson(text.value(), found.file);
  if (!json) return Error{json.error()};

  std::unique_ptr<Scene> scene = Runtime::MakeTemplateScene(path);
  ObjectSpecBuilder builder(*scene, ObjectSpecBuilder::RefBase::kTemplateRoot, path);
  auto root = builder.Create(json.value(), "", nullptr);
  if (!root) return Error{found.file + ": " + root.error()};
  Status finished = builder.Finish();
  if (!finished) return Error{found.file + ": " + finished.error()};

  SceneObject* made = root.value();
  TheLibrary().templates[path] = Entry{std::move(scene), Ref<SceneObject>(made)};
  return made;
}

}  // namespace

Result<SceneObject*> TemplateLibrary::Load(std::string_view path) {
  if (!Content::IsSafePath(path)) return Error{"refused path " + Quoted(path)};
  Library& library = TheLibrary();
  if (auto it = library.templates.find(path); it != library.templates.end()) {
    if (SceneObject* root = it->second.root.get()) return root;
    library.templates.erase(it);  // its root was destroyed: build it again
  }
  std::string key(path);
  if (std::find(library.loading.begin(), library.loading.end(), key) != library.loading.end())
    return Error{"template cycle " + Quoted(path)};
  library.loading.push_back(key);
  Result<SceneObject*> built = Error{""};
  try {
    built = Build(key);
  } catch (const std::exception& e) {
    built = Error{"template " + Quoted(path) + ": " + e.what()};
  }
  library.loading.pop_back();
  return built;
}

bool TemplateLibrary::IsLoaded(std::string_view path) {
  auto& templates = TheLibrary().templates;
  auto it = templates.find(path);
  return it != templates.end() && it->second.root;
}

void TemplateLibrary::Clear() {
  // Out of the map first, so nothing finds an entry while its scene is being destroyed.
  std::map<std::string, Entry, std::less<>> gone;
  gone.swap(TheLibrary().templates);
  gone.clear();
}

}  // namespace apex
