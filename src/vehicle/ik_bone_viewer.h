// A development aid that holds a rig's root and its bones for drawing the skeleton in tools.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

/// A development aid: a rig's root and a bone list to draw it by. No behaviour at run time.
class IKBoneViewer : public Component {
  APEX_COMPONENT(IKBoneViewer)

 public:
  Ref<Transform> rootNode;
  Color gizmoColor{1, 0, 0, 1};
  std::vector<Ref<Transform>> childBones;  ///< filled by tools; not read from content

  static void Reflect(TypeBuilder<IKBoneViewer>& t) {
    t.Field("rootNode", &IKBoneViewer::rootNode).Field("gizmoColor", &IKBoneViewer::gizmoColor);
  }
};

}  // namespace apex
