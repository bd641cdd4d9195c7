// One place that makes every physics component type known by name.
#include "platform/physics/register_physics_types.h"

#include "platform/core/type_info.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_wheel.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"

namespace apex {

// Passes the physics component types to the type registry one by one and keeps no state of its
// own; a new component type joins them by getting its own line here.
void RegisterPhysicsTypes() {
  TypeRegistry::Register<Rigidbody>();
  // The base class of the five collider types below is registered too.
  TypeRegistry::Register<Collider>();
  TypeRegistry::Register<BoxCollider>();
  TypeRegistry::Register<SphereCollider>();
  TypeRegistry::Register<CapsuleCollider>();
  TypeRegistry::Register<MeshCollider>();
  TypeRegistry::Register<TerrainCollider>();
  TypeRegistry::Register<Terrain>();
  TypeRegistry::Register<PhysicsWheel>();
}

}  // namespace apex
