// Static colliders hear of their own moves: they watch the transforms they sit on or below, so
// a step looks closely only at those that moved or changed layer instead of at every one.
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"

namespace apex {

using physics_internal::ColliderRec;

void PhysicsWorld::Impl::Watch(ColliderRec& c) {
  if (c.watched || c.body || c.type == ColliderShape::Terrain) return;
  c.watched = true;
  // The first step after joining reads the transforms once, as for any collider.
  c.changeReported = true;
  staticsReported = true;
  collidersListed = false;
  c.collider->transform()->AddWatcher();
}

void PhysicsWorld::Impl::Unwatch(ColliderRec& c) {
  if (!c.watched) return;
  c.watched = false;
  collidersListed = false;
  c.collider->transform()->RemoveWatcher();
}

void PhysicsWorld::Impl::OnWatchedTransformChanged(Transform& changed) {
  if (changed.watchers() == 0) return;
  if (SceneObject* o = changed.gameObject())
    for (Component* component : o->components())
      if (auto* collider = component->As<Collider>())
        if (ColliderRec* c = collider->_rec.get(); c && c->watched) {
          c->changeReported = true;
          c->world->staticsReported = true;
        }
  for (Transform* child : changed.children()) OnWatchedTransformChanged(*child);
}

}  // namespace apex
