// Registers the physics component types with the type registry so content can name them.
#pragma once

namespace apex {

/// Rigidbody, the colliders, Terrain and PhysicsWheel become loadable by name. Call once at
/// start (idempotent).
void RegisterPhysicsTypes();

}  // namespace apex
