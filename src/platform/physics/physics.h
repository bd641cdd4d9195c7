// Scene-wide physics services: gravity, ray casts on the running scenes' worlds, the layer
// collision matrix and its settings file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/mathf.h"
#include "platform/core/reflection.h"
#include "platform/core/result.h"
#include "platform/core/vector3.h"
#include "platform/physics/raycast_hit.h"

namespace apex {

class Rigidbody;

class Physics {
 public:
  /// m/s^2; read by every world at each step.
  static inline Vector3 gravity = {0, -9.81f, 0};
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
  /// Longest ray honoured; longer (or infinite) rays are cut to this, m.
  static constexpr float kMaxRayDistance = 100000.0f;

  /// First non-trigger collider along the ray on a layer of `layerMask`, nearest first (ties go
  /// to the collider created first). A convex collider that contains the origin is skipped.
  /// `direction` need not be unit length; a zero direction hits nothing.
  static bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance = Mathf::Infinity, uint32_t layerMask = kAllLayers);
  static bool Raycast(const Vector3& origin, const Vector3& direction,
                      float maxDistance = Mathf::Infinity, uint32_t layerMask = kAllLayers);
  /// Like Raycast but also skips every collider of `ignore` (the caster's own body).
  static bool RaycastIgnoring(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, const Rigidbody* ignore);

  /// Whether colliders on layers a and b pass through each other; takes effect at the next step.
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);
  static bool GetIgnoreLayerCollision(int a, int b);
  /// Bit b is set when `layer` collides with layer b.
  static uint32_t GetLayerCollisionMask(int layer);
  /// Bumped on every change of the matrix, so worlds know to refresh their pairs.
  static uint64_t collisionMatrixVersion();

  /// Reads layer names and the collision matrix:
  /// {"gravity": [0, -9.81, 0], "layers": ["Default", ..., up to 32 names, "" unnamed],
  ///  "ignoreCollisions": [["IgnoreCollision", "Default"], ...]}. Every key is optional; on an
  /// error nothing changes and the message names the file and the JSON path.
  static Status LoadSettings(const Json& physicsJson, const std::string& fileName);
  /// Built-in names, gravity and matrix: every pair collides except "IgnoreCollision" with
  /// "Default" and with itself.
  static void ResetSettings();
};

}  // namespace apex
