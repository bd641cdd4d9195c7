// Resources by path: checks the name the caller gave, then asks the template or asset cache.
#include "platform/content/resources.h"

#include <string>

#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/template_library.h"
#include "platform/core/debug.h"

namespace apex {
namespace {

// Turns a caller's path into a template root or a shared asset, or into null plus a log line. The
// public functions first refuse an unsafe name, and the two resource variants then put the
// resource folder in front. A shared helper looks on disk only when the cache does not already
// hold the item, and then asks the cache to load it. The name as the caller gave it travels beside
// the full content path, so that refused and not-found messages show what the caller wrote.
constexpr std::string_view kResourceDir = "resources/";

// True means the path was refused and the error is already logged, so a caller only has to return
// null.
bool Refuse(std::string_view path) {
  if (Content::IsSafePath(path)) return false;
  Debug::LogError("Resources: refused path \"" + std::string(path) + "\"");
  return true;
}

// Checks that the file exists and stays inside its root before asking a cache, so a missing
// resource is told apart from a broken one.
bool Findable(std::string_view shownPath, const std::string& relativeFile) {
  switch (Content::Locate(relativeFile).status) {
    case Content::Located::Status::kFound:
      return true;
    case Content::Located::Status::kRefused:
      Debug::LogError("Resources: refused path \"" + std::string(shownPath) + "\"");
      return false;
    case Content::Located::Status::kMissing:
      Debug::LogWarning("Resources: nothing found at \"" + std::string(shownPath) + "\"");
      return false;
  }
  // Reached only for a status outside the three cases; it counts as not found, without a log line.
  return false;
}

SceneObject* TemplateAt(std::string_view shownPath, const std::string& contentPath) {
  // A cached template skips the disk check, so it is still handed out after its file has gone. The
  // path "templates/a" is checked as "templates/a.json".
  if (!TemplateLibrary::IsLoaded(contentPath) && !Findable(shownPath, contentPath + ".json"))
    return nullptr;
  auto loaded = TemplateLibrary::Load(contentPath);
  if (!loaded) {
    Debug::LogError(loaded.error());
    return nullptr;
  }
  return loaded.value();
}

std::shared_ptr<Asset> AssetAt(std::string_view assetType, std::string_view shownPath,
                               const std::string& contentPath) {
  // Tested first, so that the extension lookup and the load below run only for a type that has a
  // loader.
  if (!AssetLoaders::Has(assetType)) {
    Debug::LogError("Resources: no loader for asset type \"" + std::string(assetType) + "\"");
    return nullptr;
  }
  if (!AssetLoaders::IsCached(assetType, contentPath) &&
      !Findable(shownPath, contentPath + AssetLoaders::ExtensionOf(assetType)))
    return nullptr;
  auto loaded = AssetLoaders::Load(assetType, contentPath);
  if (!loaded) {
    Debug::LogError(loaded.error());
    return nullptr;
  }
  return loaded.value();
}

}  // namespace

SceneObject* Resources::LoadTemplate(std::string_view contentPath) {
  if (Refuse(contentPath)) return nullptr;
  return TemplateAt(contentPath, std::string(contentPath));
}

std::shared_ptr<Asset> Resources::LoadAsset(std::string_view assetType,
                                            std::string_view contentPath) {
  if (Refuse(contentPath)) return nullptr;
  return AssetAt(assetType, contentPath, std::string(contentPath));
}

SceneObject* Resources::LoadResourceTemplate(std::string_view path) {
  if (Refuse(path)) return nullptr;
  // "PlayerVehicles/Bike" becomes "resources/PlayerVehicles/Bike", while log lines about a missing
  // file keep the short form.
  return TemplateAt(path, std::string(kResourceDir) + std::string(path));
}

std::shared_ptr<Asset> Resources::LoadResourceAsset(std::string_view assetType,
                                                    std::string_view path) {
  if (Refuse(path)) return nullptr;
  return AssetAt(assetType, path, std::string(kResourceDir) + std::string(path));
}

}  // namespace apex
