// A shader named in content ({"asset": ...} or by name); materials refer to shaders by name.
#pragma once

#include <memory>
#include <string>

#include "platform/core/asset.h"

namespace apex {

class Shader : public Asset {
 public:
  static constexpr const char* kAssetType = "Shader";
  const char* assetType() const override { return kAssetType; }

  /// A shader by name (see Material::shader for the built-in names); unknown names still make
  /// a shader, which draws as "Standard".
  static std::shared_ptr<Shader> Find(const std::string& shaderName) {
    auto s = std::make_shared<Shader>();
    s->name = shaderName;
    return s;
  }
};

}  // namespace apex
