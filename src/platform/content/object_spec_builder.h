// Builds object entries of a content file into a scene that does not run: objects first, then
// field values, then refs, so that a ref can name any object of the file.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

class Scene;

class ObjectSpecBuilder final : public LoadContext {
 public:
  /// How `{"ref": "/A/B"}` paths start: at the scene's root objects (scene files), or at the
  /// file's one root object, which "/" names itself (template files).
  enum class RefBase { kSceneRoots, kTemplateRoot };

  /// `selfPath` is the content path of the template being built (refs of the form
  /// {"template": selfPath} then name its own root); "" for scenes.
  ObjectSpecBuilder(Scene& scene, RefBase refBase, std::string selfPath = "");

  /// Creates the object of `entry` and everything below it under `parent` (null: a root of the
  /// scene). `path` is the entry's JSON pointer ("" for a file's root). Errors read
  /// "<JSON path>: <problem>" without the file.
  Result<SceneObject*> Create(const Json& entry, const std::string& path, Transform* parent);
  /// Applies the field values of every created component, then resolves the refs.
  Status Finish();

  void DeferRef(const Json& entry, const std::string& jsonPath, RefRequest request) override;
  Result<std::shared_ptr<Asset>> LoadAsset(const Json& entry, std::string_view assetType,
                                           const std::string& jsonPath) override;

 private:
  struct PendingFields {
    Component* component;
    const TypeInfo* type;
    const Json* entry;
    std::string path;
  };
  struct PendingRef {
    Json entry;
    std::string path;
    RefRequest request;
  };

  Status AddComponents(SceneObject& object, const Json& list, const std::string& path,
                       bool fromTemplate);
  Status ApplyObjectKeys(SceneObject& object, const Json& entry, const std::string& path);
  Status Resolve(PendingRef& ref);
  Result<SceneObject*> FindByPath(const std::string& refPath, const std::string& jsonPath);

  Scene& _scene;
  RefBase _refBase;
  std::string _selfPath;
  int _depth = 0;                    ///< nesting of the entry being created
  SceneObject* _fileRoot = nullptr;  ///< first object created at the top, for kTemplateRoot
  std::vector<PendingFields> _fields;
  std::vector<PendingRef> _refs;
};

}  // namespace apex
