// Implemented by components that hold materials for renderers they make later (a vehicle model
// generated when it is first drawn), so swapping a shared material reaches them as it reaches
// the renderers already there.
#pragma once

#include <memory>

namespace apex {

class Material;

class MaterialUser {
 public:
  virtual ~MaterialUser() = default;
  /// Puts `to` in place of every use of `from`; returns the number of uses changed.
  virtual int ReplaceMaterial(const Material* from, const std::shared_ptr<Material>& to) = 0;
};

}  // namespace apex
