// Collider base: joining the scene's world while enabled, material instances, bounds.
#include "platform/physics/collider.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/scene.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"

namespace apex {

// Ties a collider to the physics world of its running scene, gives it a private material on
// demand, and turns a subclass's local bounds into world bounds. Enabling adds it to the world;
// disabling goes through `_rec`, so a collider without a record is left alone.
Collider::Collider(const Collider& other)
    : Component(other),
      isTrigger(other.isTrigger),
      center(other.center),
      sharedMaterial(other.sharedMaterial) {
  // A copy gets its own instance with the original instance's current values.
  if (other._instance) _instance = std::make_shared<PhysicsMaterial>(*other._instance);
}

void Collider::Reflect(TypeBuilder<Collider>& t) {
  t.Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("material", &Collider::sharedMaterial);
}

PhysicsMaterial* Collider::material() {
  // The copy is made once, so later changes to `sharedMaterial` no longer reach a collider that
  // has its instance.
  if (!_instance && sharedMaterial) {
    _instance = std::make_shared<PhysicsMaterial>(*sharedMaterial);
    _instance->name = sharedMaterial->name + " (Instance)";
  }
  return _instance.get();
}

Rigidbody* Collider::attachedRigidbody() const {
  // The search starts at the collider's own object, and a disabled body is passed over in favour
  // of one higher up.
  for (SceneObject* o = gameObject(); o; o = o->parentObject())
    for (Component* c : o->components())
      if (auto* rb = c->As<Rigidbody>(); rb && rb->isActiveAndEnabled()) return rb;
  return nullptr;
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
  Vector3 lo, hi;
  GetLocalBounds(lo, hi);
  if (shapeType() == ColliderShape::Terrain) {
    // Terrains span from their position along the world axes.
    const Terrain* t = static_cast<const TerrainCollider*>(this)->terrainData();
    Vector3 p = t ? t->transform()->position() : transform()->position();
    min = p + lo;
    max = p + hi;
    return;
  }
  const Transform* t = transform();
  // Starts inside out, so the first corner sets both ends.
  min = Vector3(Mathf::Infinity, Mathf::Infinity, Mathf::Infinity);
  max = -min;
  for (int i = 0; i < 8; ++i) {
    // The bits of `i` pick the corner: 5 takes hi.x, lo.y, hi.z. Under rotation any of the eight
    // can be outermost.
    Vector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
    Vector3 w = t->TransformPoint(corner);
    min = Vector3::Min(min, w);
    max = Vector3::Max(max, w);
  }
}

void Collider::OnEnable() {
  Scene* scene = gameObject()->scene();
  if (scene && scene->running()) PhysicsWorld::Get(*scene).AddCollider(*this);
}

void Collider::OnDisable() {
  if (_rec) _rec->world->owner.RemoveCollider(*this);
}

}  // namespace apex
