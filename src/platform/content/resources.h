// Loading by path from code: templates and assets under `resources/` (e.g. "RacerNames",
// "PlayerVehicles/Bike"), templates by content path, and assets by content path.
#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/core/asset.h"

namespace apex {

class SceneObject;

/// Every load returns null on failure and logs why: `Resources: refused path "p"` (error) for a
/// name that could leave the content folder, `Resources: nothing found at "p"` (warning) when
/// no such file exists, or the file's own error message.
class Resources {
 public:
  /// T = SceneObject: the template root in `resources/<path>.json`; the result is the source of
  /// copies, to be kept as a Ref. T = an asset type (TextAsset, ...): the shared asset in
  /// `resources/<path><extension of T>`.
  template <typename T>
  static auto Load(std::string_view path) {
    if constexpr (std::is_same_v<T, SceneObject>) {
      return LoadResourceTemplate(path);
    } else {
      static_assert(std::is_base_of_v<Asset, T>, "Resources::Load takes SceneObject or an asset");
      return std::dynamic_pointer_cast<T>(LoadResourceAsset(T::kAssetType, path));
    }
  }
  /// The template root at a content path such as "templates/vehicles/bike_red".
  static SceneObject* LoadTemplate(std::string_view contentPath);
  /// The asset of type T at a content path such as "audio/engine_loop".
  template <typename T>
  static std::shared_ptr<T> LoadAsset(std::string_view contentPath) {
    return std::dynamic_pointer_cast<T>(LoadAsset(T::kAssetType, contentPath));
  }
  static std::shared_ptr<Asset> LoadAsset(std::string_view assetType, std::string_view contentPath);

 private:
  static SceneObject* LoadResourceTemplate(std::string_view path);
  static std::shared_ptr<Asset> LoadResourceAsset(std::string_view assetType,
                                                  std::string_view path);
};

}  // namespace apex
