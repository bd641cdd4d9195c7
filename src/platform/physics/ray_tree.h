// A flat bounding-volume tree for ray casts: triangles tested in place, other entries handed back
// to the caller, nodes stored depth first in one array.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/vector3.h"

namespace apex::physics_internal {

/// Built from entries, each a triangle or a box standing for something the caller tests itself
/// (a convex collider, a terrain, a whole body). Each entry names an owner the caller numbers; a
/// ray skips the owners whose layer bits miss its mask.
class RayTree {
 public:
  /// Told what a ray meets, nearest leaves first. Both calls return the distance the walk may
  /// still reach: the closest hit so far, or the ray's length.
  class Visitor {
   public:
    virtual ~Visitor() = default;
    /// A triangle crossed at `distance` with its normal facing the ray's origin.
    virtual float Triangle(uint32_t owner, float distance, const Vector3& normal) = 0;
    /// A box entry whose bounds the ray reaches.
    virtual float Box(uint32_t owner) = 0;
  };

  /// Starts a new set of entries (the tree stays usable until Build).
  void Clear();
  /// Room for this many more entries, for a caller that knows how many it will add.
  void Reserve(size_t entries);
  /// A triangle with corners a, b, c; degenerate ones are left out.
  void AddTriangle(uint32_t owner, const Vector3& a, const Vector3& b, const Vector3& c);
  /// A box entry with world bounds.
  void AddBox(uint32_t owner, const Vector3& min, const Vector3& max);
  /// The owner's layer bits (owners without bits set are on no layer).
  void SetOwnerBits(uint32_t owner, uint32_t layerBits);
  /// Builds the tree over the entries added since Clear. A compact tree keeps no spare room
  /// and drops its build scratch (for a tree built once); otherwise the buffers are kept, so
  /// rebuilding a tree of the same size allocates nothing.
  void Build(bool compact);

  /// Moves the box entries to new bounds, `mins[k]` and `maxs[k]` for owner k, and brings every
  /// node's bounds up to them, keeping the tree's shape: far cheaper than a build, and as exact,
  /// only slower to walk as the boxes drift away from where the tree was built.
  void Refit(const std::vector<Vector3>& mins, const std::vector<Vector3>& maxs);

  /// Walks the segment from `origin` along the unit `direction` up to `length`, nearest leaves
  /// first, passing every leaf beyond the distance the visitor last returned.
  void Raycast(const Vector3& origin, const Vector3& direction, float length, uint32_t mask,
               Visitor& visitor) const;

  bool empty() const { return _nodes.empty(); }
  size_t triangleCount() const { return _triangleCount; }
  size_t entryCount() const { return _entries.size(); }
  /// Bytes held by the built tree (entries and nodes).
  size_t bytes() const;

 private:
  /// A triangle (first corner and the edges to the other two) or a box (min in `v0`, max in
  /// `e1`).
  struct Entry {
    Vector3 v0, e1, e2;
    uint32_t owner = 0;
    bool box = false;
  };
  /// Inner node: `count` 0, the left child follows it and `next` is the right child. Leaf:
  /// `count` entries from `next`.
  struct Node {
    float min[3];
    uint32_t next;
    float max[3];
    uint32_t count;
  };
  struct Pending {
    Vector3 min, max, centroid;
    uint32_t entry;
  };

  uint32_t BuildNode(uint32_t begin, uint32_t end, int depth);

  std::vector<Entry> _entries;  ///< in leaf order once built
  std::vector<Node> _nodes;
  std::vector<uint32_t> _ownerBits;
  size_t _triangleCount = 0;
  // Build scratch, kept between builds.
  std::vector<Entry> _added;
  std::vector<Pending> _pending;
};

}  // namespace apex::physics_internal
