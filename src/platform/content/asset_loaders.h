// Asset loaders by asset type name, and the cache that hands out one shared asset per path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"
#include "platform/core/result.h"

namespace apex {

/// Builds an asset from its parsed JSON file; `file` is the file as found, for messages
/// ("content/materials/Asphalt.physmat.json: /friction: expected number, got ...").
using JsonAssetLoader =
    std::function<Result<std::shared_ptr<Asset>>(const Json& fileJson, const std::string& file)>;
/// Builds an asset from a file it reads itself (sounds, images); `file` is the path to open.
using FileAssetLoader = std::function<Result<std::shared_ptr<Asset>>(const std::string& file)>;

class AssetLoaders {
 public:
  /// Registers the loader of a JSON-based asset type; its files are `<path><extension>`, e.g.
  /// Register("PhysicsMaterial", ".physmat.json", ...). A later registration replaces one.
  static void Register(std::string assetType, std::string extension, JsonAssetLoader loader);
  /// Registers the loader of an asset type read from its own file format (".png"); a list such
  /// as ".ogg|.wav" is tried in that order.
  static void RegisterFile(std::string assetType, std::string extension, FileAssetLoader loader);
  static bool Has(std::string_view assetType);
  /// The file extension of the type, "" when no loader is registered.
  static std::string ExtensionOf(std::string_view assetType);

  /// The asset at the content-relative `path` (without extension), loaded once and then shared:
  /// the same path gives the same object until ClearCache. Errors: `refused path "p"`,
  /// `no loader for asset type "T"`, `missing asset "p"`, or the loader's message naming the
  /// file. The asset's `path` is set to `path`, its `name` (when left empty) to the last part.
  static Result<std::shared_ptr<Asset>> Load(std::string_view assetType, std::string_view path);
  /// True when the asset is loaded and cached.
  static bool IsCached(std::string_view assetType, std::string_view path);
  /// Forgets the loaded assets (the registrations stay).
  static void ClearCache();
};

}  // namespace apex
