// The layer collision matrix, the physics settings file and scene-wide ray casts.
#include "platform/physics/physics.h"

#include <array>
#include <cmath>

#include "platform/core/layers.h"
#include "platform/core/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace apex {
namespace {

using Matrix = std::array<uint32_t, Layers::kCount>;

/// Row a has bit b set when layers a and b collide (kept symmetric).
Matrix DefaultMatrix() {
  Matrix m;
  m.fill(0xFFFFFFFFu);
  int ignore = Layers::NameToLayer("IgnoreCollision");
  int fallback = Layers::kDefault;
  // Without a layer of that name every pair collides. Otherwise both rows are edited to keep the
  // symmetry: with ignore 2 and fallback 0, row 2 becomes 0xFFFFFFFA and row 0 becomes 0xFFFFFFFB.
  if (ignore >= 0) {
    m[static_cast<size_t>(ignore)] &= ~(1u << ignore) & ~(1u << fallback);
    m[static_cast<size_t>(fallback)] &= ~(1u << ignore);
  }
  return m;
}

// Built on first use, when the layer names are looked up; renaming a layer later does not change
// the rows by itself.
Matrix& CollisionMatrix() {
  static Matrix matrix = DefaultMatrix();
  return matrix;
}

uint64_t& MatrixVersion() {
  static uint64_t version = 1;
  return version;
}

bool ValidLayer(int layer) { return layer >= 0 && layer < Layers::kCount; }

// Writes both rows so either layer can be asked about the other; a equal to b just writes one bit
// twice. Callers pass checked indices, since a shift by 32 or more is undefined.
void SetPair(Matrix& m, int a, int b, bool collide) {
  uint32_t bitA = 1u << a, bitB = 1u << b;
  if (collide) {
    m[static_cast<size_t>(a)] |= bitB;
    m[static_cast<size_t>(b)] |= bitA;
  } else {
    m[static_cast<size_t>(a)] &= ~bitB;
    m[static_cast<size_t>(b)] &= ~bitA;
  }
}

// Without an earlier hit, best is still the empty default, so it must not be compared. Equal
// distances fall to the lower creation index, which makes the result independent of the order the
// scenes are searched in.
bool Better(const RaycastHit& candidate, const RaycastHit& best, bool haveBest) {
  if (!haveBest) return true;
  if (candidate.distance != best.distance) return candidate.distance < best.distance;
  return candidate.collider->creationIndex() < best.collider->creationIndex();
}

bool CastAll(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
             uint32_t layerMask, const Rigidbody* ignore) {
  hit = RaycastHit{};
  Runtime& rt = Runtime::Get();
  bool found = false;
  for (Scene* scene : {&rt.activeScene(), &rt.persistentScene()}) {
    PhysicsWorld* world = PhysicsWorld::Of(*scene);
    RaycastHit candidate;
    if (!world || !world->Raycast(origin, direction, maxDistance, layerMask, ignore, candidate))
      continue;
    // found still tells whether an earlier scene had a hit, so it is set only after the
    // comparison.
    if (Better(candidate, hit, found)) hit = candidate;
    found = true;
  }
  return found;
}

}  // namespace

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                      float maxDistance, uint32_t layerMask) {
  return CastAll(origin, direction, hit, maxDistance, layerMask, nullptr);
}

bool Physics::Raycast(const Vector3& origin, const Vector3& direction, float maxDistance,
                      uint32_t layerMask) {
  RaycastHit hit;
  return CastAll(origin, direction, hit, maxDistance, layerMask, nullptr);
}

bool Physics::RaycastIgnoring(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                              float maxDistance, uint32_t layerMask, const Rigidbody* ignore) {
  return CastAll(origin, direction, hit, maxDistance, layerMask, ignore);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) return;
  Matrix& m = CollisionMatrix();
  bool collides = (m[static_cast<size_t>(a)] >> b) & 1u;
  // collides and ignore being different means the pair is already as asked, e.g. collides true and
  // ignore false. Leaving here keeps the version unchanged, so worlds are not told to refresh for
  // nothing.
  if (collides != ignore) return;
  SetPair(m, a, b, !ignore);
  ++MatrixVersion();
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
  // A layer out of range counts as not ignored, although its collision mask below is 0.
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return ((CollisionMatrix()[static_cast<size_t>(a)] >> b) & 1u) == 0;
}

uint32_t Physics::GetLayerCollisionMask(int layer) {
  if (!ValidLayer(layer)) return 0;
  return CollisionMatrix()[static_cast<size_t>(layer)];
}

uint64_t Physics::collisionMatrixVersion() { return MatrixVersion(); }

void Physics::ResetSettings() {
  // Names come first because DefaultMatrix looks up "IgnoreCollision" among them.
  Layers::ResetNames();
  CollisionMatrix() = DefaultMatrix();
  ++MatrixVersion();
  gravity = {0, -9.81f, 0};
}

Status Physics::LoadSettings(const Json& json, const std::string& fileName) {
  auto fail = [&fileName](const std::string& message) -> Status {
    return Error{fileName + ": " + message};
  };
  if (!json.is_object()) return fail("expected an object, got " + reflection::TypeName(json));
  for (auto it = json.begin(); it != json.end(); ++it)
    if (it.key() != "gravity" && it.key() != "layers" && it.key() != "ignoreCollisions")
      return fail("/" + it.key() + ": unknown field");

  // Read everything first; apply only when the whole file is good.
  Vector3 newGravity = gravity;
  std::array<std::string, Layers::kCount> names;
  // Starts from the current names, so a file without "layers" keeps them.
  for (int i = 0; i < Layers::kCount; ++i) names[static_cast<size_t>(i)] = Layers::LayerToName(i);
  if (json.contains("gravity")) {
    static const char* const keys[] = {"x", "y", "z"};
    // Writes three floats from x on, which relies on x, y and z lying next to each other in
    // Vector3.
    Status s = reflection::LoadFloats(&newGravity.x, 3, json["gravity"], "/gravity", keys);
    if (!s) return fail(s.error());
  }
  if (json.contains("layers")) {
    const Json& layers = json["layers"];
    if (!layers.is_array()) return fail(reflection::Mismatch("/layers", "array", layers).error());
    if (layers.size() > static_cast<size_t>(Layers::kCount))
      return fail("/layers: at most 32 layers, got " + std::to_string(layers.size()));
    // A given list replaces all names: layers past its end become unnamed.
    names.fill("");
    for (size_t i = 0; i < layers.size(); ++i) {
      std::string at = "/layers/" + std::to_string(i);
      if (!layers[i].is_string())
        return fail(reflection::Mismatch(at, "string", layers[i]).error());
      std::string name = layers[i].get<std::string>();
      // Compares with earlier entries only, which is enough to find a repeat; empty names may
      // repeat because they mark unnamed layers.
      for (size_t k = 0; k < i && !name.empty(); ++k)
        if (names[k] == name) return fail(at + ": duplicate layer name \"" + name + "\"");
      names[i] = name;
    }
  }
  // Searches the names about to be installed, not the current ones, so pairs can use layers the
  // same file defines.
  auto layerOf = [&names](const std::string& name) {
    for (int i = 0; i < Layers::kCount; ++i)
      if (!name.empty() && names[static_cast<size_t>(i)] == name) return i;
    return -1;
  };
  // Begins with every pair colliding, not with the current matrix: a given list replaces earlier
  // settings, and an empty one leaves no pair ignored.
  Matrix matrix;
  matrix.fill(0xFFFFFFFFu);
  if (json.contains("ignoreCollisions")) {
    const Json& pairs = json["ignoreCollisions"];
    if (!pairs.is_array())
      return fail(reflection::Mismatch("/ignoreCollisions", "array", pairs).error());
    for (size_t i = 0; i < pairs.size(); ++i) {
      std::string at = "/ignoreCollisions/" + std::to_string(i);
      const Json& pair = pairs[i];
      if (!pair.is_array() || pair.size() != 2)
        return fail(at + ": expected a pair of layer names, got " + reflection::TypeName(pair));
      int layer[2];
      for (size_t k = 0; k < 2; ++k) {
        std::string atK = at + "/" + std::to_string(k);
        if (!pair[k].is_string()) return fail(reflection::Mismatch(atK, "string", pair[k]).error());
        layer[k] = layerOf(pair[k].get<std::string>());
        if (layer[k] < 0)
          return fail(atK + ": unknown layer \"" + pair[k].get<std::string>() + "\"");
      }
      // Order within a pair does not matter, and a name given twice stops the layer colliding with
      // itself.
      SetPair(matrix, layer[0], layer[1], false);
    }
  } else {
    // No list given: the built-in pairs, for the names as loaded.
    int ignore = layerOf("IgnoreCollision"), fallback = layerOf("Default");
    if (ignore >= 0) {
      SetPair(matrix, ignore, ignore, false);
      if (fallback >= 0) SetPair(matrix, ignore, fallback, false);
    }
  }
  // No error return follows, so names, matrix and gravity change together.
  for (int i = 0; i < Layers::kCount; ++i) Layers::SetName(i, names[static_cast<size_t>(i)]);
  CollisionMatrix() = matrix;
  ++MatrixVersion();
  gravity = newGravity;
  return {};
}

}  // namespace apex
