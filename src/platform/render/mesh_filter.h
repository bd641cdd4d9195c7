// Holds the mesh a MeshRenderer on the same object draws.
#pragma once

#include <memory>

#include "platform/core/component.h"
#include "platform/core/mesh.h"

namespace apex {

class MeshFilter : public Component {
  APEX_COMPONENT(MeshFilter)

 public:
  /// Shared with every copy; edit it and call Mesh::MarkChanged to have it uploaded again.
  std::shared_ptr<Mesh> mesh;

  static void Reflect(TypeBuilder<MeshFilter>& t) { t.Field("mesh", &MeshFilter::mesh); }
};

}  // namespace apex
