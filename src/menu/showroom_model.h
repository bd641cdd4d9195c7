// The showroom copy of a vehicle: its looks (the generated model, the rider on its rig, the lamp
// and wheel display animation) and body box without the parts that drive, sound or race, so it
// stands still on the turntable; body and rim materials of its own for previews.
#pragma once

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace apex {

class ShowroomModel {
 public:
  struct Built {
    SceneObject* root = nullptr;
    /// Own copies of the source's body and rim materials (null when the source names none or
    /// no renderer uses them).
    std::shared_ptr<Material> body, rims;
  };

  /// Copies `source`'s hierarchy under `parent` (names, local poses, active flags) with only
  /// mesh filters, mesh renderers, solid box colliders and the parts that only show (refs among
  /// them pointing into the copy), wakes it with its display animation switched on, then gives
  /// every renderer slot using `sharedBody` or `sharedRims` the copy's own material instead.
  static Built Build(const SceneObject& source, Transform* parent, const std::string& name,
                     const Material* sharedBody, const Material* sharedRims);
};

}  // namespace apex
