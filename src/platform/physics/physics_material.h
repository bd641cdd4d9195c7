// Surface properties of colliders (friction, bounciness); the name identifies the surface to
// game code, e.g. "Asphalt", "Grass", "Mud".
#pragma once

#include <memory>
#include <string>

#include "platform/core/asset.h"
#include "platform/core/reflection.h"
#include "platform/core/result.h"

namespace apex {

class PhysicsMaterial : public Asset {
 public:
  static constexpr const char* kAssetType = "PhysicsMaterial";
  /// Content files: content/materials/<name>.physmat.json.
  static constexpr const char* kFileExtension = ".physmat.json";
  const char* assetType() const override { return kAssetType; }

  float dynamicFriction = 0.6f;  ///< friction while sliding, >= 0
  float staticFriction = 0.6f;   ///< friction at rest, >= 0
  float bounciness = 0;          ///< restitution, 0 (no bounce) .. 1

  /// Reads {"name": "Mud", "dynamicFriction": 0.9, "staticFriction": 1, "bounciness": 0};
  /// every key is optional and the name defaults to the file name without its extension.
  /// Errors name the file and the JSON path: "content/materials/Mud.physmat.json: /bounciness:
  /// must be between 0 and 1, got 1.5".
  static Result<std::shared_ptr<PhysicsMaterial>> LoadJson(const Json& json,
                                                           const std::string& file);
};

}  // namespace apex
