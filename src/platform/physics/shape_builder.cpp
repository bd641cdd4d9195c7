// Shapes with the object's scale baked in, so each Bullet shape is in world units.
#include "platform/physics/shape_builder.h"

#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/mathf.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain.h"
#include "platform/physics/terrain_collider.h"

namespace apex::physics_internal {
namespace {

// Turns collider components into Bullet shapes, with the volume and unit-mass inertia their body
// needs. KeyOf copies the inputs a shape depends on into a key; Build stores that key in the
// ColliderRec and makes the shape, while Matches and SameFields compare a collider with a stored
// key to tell whether its shape is still current. The record owns the vertices, indices, heights
// and edge data that the shape points into, so these must stay in place as long as the shape
// lives. ComputeMassProperties combines the records of one body into its centre of mass and
// moments of inertia.
constexpr float kMinExtent = 1e-4f;  ///< shapes never collapse below this, m
constexpr float kMargin = 0.04f;     ///< Bullet's collision margin, shrunk for thin shapes
// Bullet keys its triangle edge data by part << 21 | triangle with parts below 1024, and a height
// field numbers the triangles of column x as parts 2x and 2x + 1: a mesh (one part) of more
// triangles, or a height field of more samples a side, would mix up entries.
constexpr int kMaxEdgeInfoTriangles = 1 << 21;
// 513 samples a side make 512 columns, whose highest part is 2 * 511 + 1 = 1023, the last one
// below 1024.
constexpr int kMaxEdgeInfoResolution = 513;

/// Edge data with room for `entries` triangles made at once. Grown one insert at a time, Bullet's
/// map doubles to the power of two above the count and copies itself on the way (a terrain's
/// map held 7 MB of its 5 MB of entries, and half as much again while it grew). Here the room is
/// a power of two or one and a half times one: its hash mask then still spreads the keys over
/// at least two thirds of the buckets. What the map holds, and so every lookup, is the same.
std::unique_ptr<btTriangleInfoMap> EdgeInfoFor(size_t entries) {
  // The map's arrays are protected, so sizing them takes a subclass. It adds no fields.
  struct Presized : btTriangleInfoMap {
    explicit Presized(int room) {
      // Bullet takes its hash mask from the value array's capacity, so both tables below must have
      // that same length, filled with the null index.
      m_valueArray.reserve(room);
      m_keyArray.reserve(room);
      m_hashTable.resize(room, BT_HASH_NULL);
      m_next.resize(room, BT_HASH_NULL);
    }
  };
  // For 700 entries the doubling stops at 512, as 768 is enough, and the room becomes 768; for
  // 1000 it goes on to 1024.
  size_t room = 2;
  while (room < entries && room * 3 / 2 < entries) room *= 2;
  if (room < entries) room = room * 3 / 2;
  return std::make_unique<Presized>(static_cast<int>(room));
}

Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

bool Finite(const Vector3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Copies the mesh into the record with scale applied and builds a triangle shape over the copy.
// With no usable triangle it returns early and the record's shape stays null.
void BuildMesh(ColliderRec& r, const MeshCollider& collider, const Vector3& scale) {
  const Mesh* mesh = collider.sharedMesh.get();
  if (!mesh || mesh->triangles.size() < 3) return;
  const auto& v = mesh->vertices;
  r.mesh.vertices.resize(v.size() * 3);
  for (size_t i = 0; i < v.size(); ++i) {
    // The scale keeps its sign here, so a mirrored object gets a mirrored mesh. Every vertex is
    // copied, even an unused or non-finite one, to keep the indices valid.
    Vector3 p = Vector3::Scale(v[i], scale);
    r.mesh.vertices[i * 3] = p.x;
    r.mesh.vertices[i * 3 + 1] = p.y;
    r.mesh.vertices[i * 3 + 2] = p.z;
  }
  r.mesh.indices.clear();
  r.mesh.indices.reserve(mesh->triangles.size());
  size_t dropped = 0;
  // One or two indices left over at the end are ignored: 7 indices give two triangles.
  for (size_t t = 0; t + 2 < mesh->triangles.size(); t += 3) {
    bool ok = true;
    for (size_t k = 0; k < 3; ++k) {
      uint32_t index = mesh->triangles[t + k];
      // The range test comes first, so the position is never read past the end of the vertices.
      if (index >= v.size() || !Finite(v[index])) ok = false;
    }
    if (!ok) {
      ++dropped;
      continue;
    }
    for (size_t k = 0; k < 3; ++k)
      r.mesh.indices.push_back(static_cast<int>(mesh->triangles[t + k]));
  }
  if (dropped > 0)
    Debug::LogWarning("MeshCollider on " + collider.name() + ": " + std::to_string(dropped) +
                      " triangles with bad vertex indices or positions were left out");
  int triangles = static_cast<int>(r.mesh.indices.size() / 3);
  if (triangles == 0) return;
  // Bullet keeps these pointers and does not copy the data, so neither vector may be resized after
  // this.
  r.mesh.array = std::make_unique<btTriangleIndexVertexArray>(
      triangles, r.mesh.indices.data(), static_cast<int>(3 * sizeof(int)),
      static_cast<int>(v.size()), r.mesh.vertices.data(), static_cast<int>(3 * sizeof(float)));
  // The constructor builds the bounding volume tree at once, with quantized boxes, so the vertices
  // must be final by now.
  auto shape = std::make_unique<btBvhTriangleMeshShape>(r.mesh.array.get(), true, true);
  if (triangles <= kMaxEdgeInfoTriangles) {
    r.edgeInfo = EdgeInfoFor(static_cast<size_t>(triangles));
    // This also attaches the map to the shape as a raw pointer, which is why the record holds on
    // to it.
    btGenerateInternalEdgeInfo(shape.get(), r.edgeInfo.get());
  } else {
    Debug::LogWarning("MeshCollider on " + collider.name() +
                      ": edges between triangles are smoothed for up to " +
                      std::to_string(kMaxEdgeInfoTriangles) + " triangles, not " +
                      std::to_string(triangles) + "; bodies may catch on them");
  }
  r.shape = std::move(shape);
}

// Copies the height samples into the record and builds a height field over them. A missing
// terrain, or fewer than 2 samples a side, leaves the shape null.
void BuildTerrain(ColliderRec& r, const TerrainCollider& collider) {
  const Terrain* terrain = collider.terrainData();
  if (!terrain) return;
  int res = terrain->heightmapResolution;
  if (res < 2) return;
  r.heights.resize(static_cast<size_t>(res) * static_cast<size_t>(res));
  float lo = Mathf::Infinity, hi = -Mathf::Infinity;
  for (int z = 0; z < res; ++z)
    for (int x = 0; x < res; ++x) {
      float h = terrain->GetHeight(x, z);
      // Row by row along z, with x running fastest, as Bullet reads it: at resolution 3, sample x
      // = 1, z = 2 lands at index 7.
      r.heights[static_cast<size_t>(z) * static_cast<size_t>(res) + static_cast<size_t>(x)] = h;
      lo = std::min(lo, h);
      hi = std::max(hi, h);
    }
  // Bullet centres a height field on the middle of this range: heights from 2 to 10 put the
  // shape's local zero at height 6.
  r.minHeight = lo;
  r.maxHeight = hi;
  // The 1 makes y the up axis. The heights are read from the record's array, not copied.
  auto shape =
      std::make_unique<btHeightfieldTerrainShape>(res, res, r.heights.data(), lo, hi, 1, false);
  Vector3 size = terrain->size;
  // Samples lie 1 unit apart until scaled: 100 m over 5 samples is 4 cells of 25 m. The factor for
  // y is 1, so heights stay as GetHeight returned them.
  shape->setLocalScaling(btVector3(std::max(size.x, kMinExtent) / static_cast<float>(res - 1), 1,
                                   std::max(size.z, kMinExtent) / static_cast<float>(res - 1)));
  // After the scaling: the edge data is computed from the scaled triangles.
  if (res <= kMaxEdgeInfoResolution) {
    // Two triangles a cell, and each has neighbours.
    r.edgeInfo = EdgeInfoFor(2 * static_cast<size_t>(res - 1) * static_cast<size_t>(res - 1));
    btGenerateInternalEdgeInfo(shape.get(), r.edgeInfo.get());
  } else {
    Debug::LogWarning("TerrainCollider on " + collider.name() +
                      ": edges between triangles are smoothed up to heightmapResolution " +
                      std::to_string(kMaxEdgeInfoResolution) + ", not " + std::to_string(res) +
                      "; bodies may catch on them");
  }
  r.shape = std::move(shape);
}

}  // namespace

ShapeKey ShapeBuilder::KeyOf(const Collider& collider) {
  return KeyOf(collider, collider.transform()->lossyScale());
}

// Fields a shape type does not use keep their defaults, so two keys can be compared whole. A mesh
// or terrain is identified by pointer, version and element count, not by its contents.
ShapeKey ShapeBuilder::KeyOf(const Collider& collider, const Vector3& lossyScale) {
  ShapeKey k;
  k.type = collider.shapeType();
  k.scale = lossyScale;
  switch (k.type) {
    case ColliderShape::Box:
      k.center = collider.center;
      k.size = static_cast<const BoxCollider&>(collider).size;
      break;
    case ColliderShape::Sphere:
      k.center = collider.center;
      k.radius = static_cast<const SphereCollider&>(collider).radius;
      break;
    case ColliderShape::Capsule: {
      const auto& c = static_cast<const CapsuleCollider&>(collider);
      k.center = collider.center;
      k.radius = c.radius;
      k.height = c.height;
      k.direction = c.direction;
      break;
    }
    case ColliderShape::Mesh: {
      const Mesh* mesh = static_cast<const MeshCollider&>(collider).sharedMesh.get();
      k.source = mesh;
      if (mesh) {
        k.sourceVersion = mesh->version;
        // Packs two counts into one number, vertices in the upper 32 bits: 4 vertices and 6
        // indices give (4 << 32) ^ 6.
        k.sourceCount = (mesh->vertices.size() << 32) ^ mesh->triangles.size();
      }
      break;
    }
    case ColliderShape::Terrain: {
      const Terrain* terrain = static_cast<const TerrainCollider&>(collider).terrainData();
      k.scale = Vector3::one();  // terrains ignore their transform's scale
      k.source = terrain;
      if (terrain) {
        k.sourceVersion = terrain->version();
        k.size = terrain->size;
        // For terrain, `direction` carries the resolution instead of an axis.
        k.direction = terrain->heightmapResolution;
        k.sourceCount = terrain->heights.size();
      }
      break;
    }
  }
  return k;
}

// Gives the answer of KeyOf(collider, lossyScale) == key without building a key for box, sphere
// and mesh. A field added to KeyOf for those types must be added here and in SameFields too, or
// its changes go unnoticed.
bool ShapeBuilder::Matches(const Collider& collider, const Vector3& lossyScale,
                           const ShapeKey& key) {
  switch (key.type) {
    case ColliderShape::Box:
      // The type test must stay first: it guards the cast at the end of the expression.
      return collider.shapeType() == ColliderShape::Box && key.scale == lossyScale &&
             key.center == collider.center &&
             key.size == static_cast<const BoxCollider&>(collider).size;
    case ColliderShape::Sphere:
      return collider.shapeType() == ColliderShape::Sphere && key.scale == lossyScale &&
             key.center == collider.center &&
             key.radius == static_cast<const SphereCollider&>(collider).radius;
    case ColliderShape::Mesh: {
      if (collider.shapeType() != ColliderShape::Mesh || !(key.scale == lossyScale)) return false;
      const Mesh* mesh = static_cast<const MeshCollider&>(collider).sharedMesh.get();
      if (mesh != key.source) return false;
      return !mesh || (mesh->version == key.sourceVersion &&
                       key.sourceCount == ((mesh->vertices.size() << 32) ^ mesh->triangles.size()));
    }
    case ColliderShape::Capsule:
    case ColliderShape::Terrain:
      break;
  }
  return KeyOf(collider, lossyScale) == key;
}

bool ShapeBuilder::SameFields(const ColliderRec& r, const Collider& collider) {
  return SameFields(r.key, r.type, r.lossyScale, collider);
}

// Compares only the collider's own fields. The caller must know that `type` is the collider's real
// type, since the casts rely on it, and that the scale still fits, since box, sphere and mesh do
// not check it.
bool ShapeBuilder::SameFields(const ShapeKey& k, ColliderShape type, const Vector3& lossyScale,
                              const Collider& collider) {
  switch (type) {
    case ColliderShape::Box:
      return k.center == collider.center && k.size == static_cast<const BoxCollider&>(collider).size;
    case ColliderShape::Sphere:
      return k.center == collider.center &&
             k.radius == static_cast<const SphereCollider&>(collider).radius;
    case ColliderShape::Mesh: {
      const Mesh* mesh = static_cast<const MeshCollider&>(collider).sharedMesh.get();
      return mesh == k.source &&
             (!mesh || (mesh->version == k.sourceVersion &&
                        k.sourceCount == ((mesh->vertices.size() << 32) ^ mesh->triangles.size())));
    }
    case ColliderShape::Capsule:
    case ColliderShape::Terrain:
      break;
  }
  return Matches(collider, lossyScale, k);
}

void ShapeBuilder::Build(ColliderRec& r, const Collider& collider) {
  r.key = KeyOf(collider);
  r.type = r.key.type;
  // The shape goes first, because it points into the edge data and arrays released after it.
  r.shape.reset();
  r.edgeInfo.reset();
  r.mesh.array.reset();
  r.mesh.vertices.clear();
  r.mesh.indices.clear();
  r.heights.clear();
  // Mesh and terrain never set these two, so they add no volume or inertia to a body.
  r.volume = 0;
  r.localInertia = Vector3::zero();
  // Box, sphere and capsule are symmetric, so a negative scale counts by its size alone.
  Vector3 scale = Abs(r.key.scale);
  switch (r.type) {
    case ColliderShape::Box: {
      // Size (2, 1, 4) at scale (1, -2, 1) gives half extents (1, 1, 2) and a volume of 16.
      Vector3 h = Vector3::Scale(Abs(r.key.size), scale) * 0.5f;
      h = Vector3::Max(h, {kMinExtent, kMinExtent, kMinExtent});
      auto shape = std::make_unique<btBoxShape>(btVector3(h.x, h.y, h.z));
      // The margin is a fifth of the thinnest half extent, up to 0.04: a half extent of 0.1 gets
      // 0.02, and from 0.2 upwards the full margin applies.
      shape->setMargin(std::min(kMargin, 0.2f * std::min({h.x, h.y, h.z})));
      r.shape = std::move(shape);
      r.halfExtents = h;
      r.volume = 8 * h.x * h.y * h.z;
      // Solid box per unit mass: the usual (a * a + b * b) / 12 over full sides becomes a division
      // by 3 with half sides.
      r.localInertia = {(h.y * h.y + h.z * h.z) / 3, (h.x * h.x + h.z * h.z) / 3,
                        (h.x * h.x + h.y * h.y) / 3};
      break;
    }
    case ColliderShape::Sphere: {
      // A sphere cannot be stretched, so the largest axis scale sets its radius.
      float s = std::max({scale.x, scale.y, scale.z});
      float radius = std::max(std::fabs(r.key.radius) * s, kMinExtent);
      r.shape = std::make_unique<btSphereShape>(radius);
      r.radius = radius;
      r.volume = 4.0f / 3.0f * Mathf::PI * radius * radius * radius;
      float i = 0.4f * radius * radius;
      r.localInertia = {i, i, i};
      break;
    }
    case ColliderShape::Capsule: {
      int axis = std::clamp(r.key.direction, 0, 2);
      float axial = scale[axis];
      // The larger scale of the two axes across the capsule sets its radius.
      float radial = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
      float radius = std::max(std::fabs(r.key.radius) * radial, kMinExtent);
      // Height includes the round ends. Radius 0.5 and height 2 leave a cylinder of 1; height 0.6
      // is raised to 1, leaving a cylinder of 0, a plain sphere.
      float total = std::max(std::fabs(r.key.height) * axial, 2 * radius);
      float cylinder = total - 2 * radius;
      if (axis == 0) {
        r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
      } else if (axis == 2) {
        r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
      } else {
        r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
      }
      r.axis = axis;
      r.radius = radius;
      r.halfLength = cylinder * 0.5f;
      float cylinderVolume = Mathf::PI * radius * radius * cylinder;
      float capsVolume = 4.0f / 3.0f * Mathf::PI * radius * radius * radius;
      r.volume = cylinderVolume + capsVolume;
      // Per unit mass: cylinder plus two half spheres shifted out to the ends.
      float mc = cylinderVolume / r.volume, ms = capsVolume / r.volume;
      float r2 = radius * radius, h = cylinder;
      float along = mc * r2 * 0.5f + ms * 0.4f * r2;
      // A half sphere's centre of mass lies 3/8 of the radius beyond its flat face, hence the last
      // term. With h = 0 both moments become 0.4 * r2, the sphere's value.
      float across = mc * (h * h / 12 + r2 / 4) + ms * (0.4f * r2 + h * h / 4 + 3 * h * radius / 8);
      r.localInertia = {across, across, across};
      r.localInertia[axis] = along;
      break;
    }
    case ColliderShape::Mesh:
      BuildMesh(r, static_cast<const MeshCollider&>(collider), r.key.scale);
      break;
    case ColliderShape::Terrain:
      BuildTerrain(r, static_cast<const TerrainCollider&>(collider));
      break;
  }
  // Leads from a Bullet shape back to its record, so the record must not move in memory while the
  // shape exists.
  if (r.shape) r.shape->setUserPointer(&r);
}

// Spreads the mass over the shapes by volume and sums their moments about the common centre.
// Overlapping shapes count in full, each with its own volume.
void ShapeBuilder::ComputeMassProperties(const std::vector<ColliderRec*>& solids, float mass,
                                         Vector3& centerOfMass, Vector3& inertia) {
  float volume = 0;
  Vector3 weighted;
  for (const ColliderRec* c : solids) {
    volume += c->volume;
    weighted += c->relPosition * c->volume;
  }
  // The negated test also catches a NaN volume.
  if (!(volume > 0)) {
    // No volume to spread the mass over: a unit cube's inertia at the body's origin.
    centerOfMass = Vector3::zero();
    inertia = Vector3::one() * (mass / 6);
    return;
  }
  centerOfMass = weighted / volume;
  Vector3 sum;
  for (const ColliderRec* c : solids) {
    // With a mass of 10, volumes of 1 and 4 get 2 and 8.
    float m = mass * c->volume / volume;
    Vector3 own = c->localInertia * m;
    Vector3 columns[3] = {c->relRotation * Vector3::right(), c->relRotation * Vector3::up(),
                          c->relRotation * Vector3::forward()};
    Vector3 d = c->relPosition - centerOfMass;
    for (int a = 0; a < 3; ++a) {
      float rotated = 0;
      // Diagonal of the rotated inertia: each own moment is weighted by the squared share of its
      // axis along `a`. A quarter turn about y thus swaps the x and z moments. Off-diagonal terms
      // are not kept.
      for (int k = 0; k < 3; ++k) rotated += columns[k][a] * columns[k][a] * own[k];
      // Parallel axis theorem, with the squared distance from axis `a`: for d = (3, 0, 4) that is
      // 25 about y, but 25 - 9 = 16 about x.
      sum[a] += rotated + m * (d.sqrMagnitude() - d[a] * d[a]);
    }
  }
  // Keeps each moment at or above a millionth of the mass; near zero, its inverse would turn a
  // small torque into a huge spin.
  float floor = mass * 1e-6f;
  inertia = {std::max(sum.x, floor), std::max(sum.y, floor), std::max(sum.z, floor)};
}

}  // namespace apex::physics_internal
