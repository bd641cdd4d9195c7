// Authoring aid on a route's parent: numbers the nodes, snaps them to the ground, trims the last.
#include "ai/path_creator.h"

#include <cstdio>

#include "platform/core/layers.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/raycast_hit.h"

namespace apex {

void PathCreator::CollectNodes() {
  nodes.clear();
  gameObject()->ForEachInHierarchy(false, [&](SceneObject& o) {
    nodes.emplace_back(o.transform());
    return true;
  });
}

void PathCreator::Update() {
  CollectNodes();
  // Numbered in hierarchy order so that sorting the children by name keeps the route order.
  char label[24];
  for (size_t k = 1; k < nodes.size(); ++k) {
    std::snprintf(label, sizeof label, "%03zu", k - 1);
    if (Transform* node = nodes[k].get()) node->gameObject()->name = label;
  }
}

void PathCreator::AlignToGround() {
  const int ground = Layers::NameToLayer("Ground");
  const int water = Layers::NameToLayer("Water");
  const Vector3 down = -transform()->up();
  CollectNodes();
  for (size_t k = 1; k < nodes.size(); ++k) {
    Transform* node = nodes[k].get();
    if (!node) continue;
    RaycastHit hit;
    if (!Physics::Raycast(node->position(), down, hit, 500)) continue;
    if (!hit.collider) continue;
    int layer = hit.collider->gameObject()->layer();
    if (layer != ground && layer != water) continue;
    Vector3 p = node->position();
    node->SetPosition({p.x, hit.point.y, p.z});
  }
}

void PathCreator::DeleteLastNode() {
  std::vector<Transform*> hierarchy = transform()->GetHierarchy(true);
  if (hierarchy.size() < 3) return;
  Destroy(hierarchy.back()->gameObject());
}

}  // namespace apex
