// Authoring aid on a route's parent: numbers the nodes, snaps them to the ground, trims the last.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

/// Keeps the route nodes named "000", "001", ... in hierarchy order every frame, so filling a
/// circuit from its children by name follows the route. Racing never depends on it.
class PathCreator : public Component {
  APEX_COMPONENT(PathCreator)

 public:
  /// This transform followed by every active transform below it, rebuilt every frame.
  std::vector<Ref<Transform>> nodes;
  /// An authoring switch no game code reads.
  bool layoutMode = false;

  static void Reflect(TypeBuilder<PathCreator>& t) {
    t.Field("layoutMode", &PathCreator::layoutMode);
  }

  void Update() override;
  /// Puts every node on the "Ground" or "Water" surface found below it within 500 units.
  void AlignToGround();
  /// Destroys the last node at once, when at least two nodes are left.
  void DeleteLastNode();

 private:
  void CollectNodes();

  Color pathColor{1, 1, 1, 0.2f};
  Color nodeColor{1, 235.0f / 255.0f, 4.0f / 255.0f, 1};
};

}  // namespace apex
