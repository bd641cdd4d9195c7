// A flat bounding-volume tree for ray casts: triangles and height-field tiles tested in place,
// other entries handed back to the caller, nodes of four children stored depth first in one
// array.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/vector3.h"

namespace apex::physics_internal {

/// Built from entries, each a triangle, a tile of a height field, or a box standing for something
/// the caller tests itself (a convex collider, a whole body). Each entry names an owner the caller
/// numbers; a ray skips the owners whose layer bits miss its mask.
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
  /// A height field's triangles, made on the fly from its samples by tiles of cells: vertex
  /// (x, z) at `origin` + (x * cellX, heights[z * resolution + x], z * cellZ), each cell split
  /// along its diagonal from (x + 1, z) to (x, z + 1). The samples are read in place: they must
  /// stay alive and unchanged while the tree is used, until the next Clear.
  void AddHeightfield(uint32_t owner, const Vector3& origin, float cellX, float cellZ,
                      int resolution, const float* heights);
  /// The owner's layer bits (owners without bits set are on no layer).
  void SetOwnerBits(uint32_t owner, uint32_t layerBits);
  /// Builds the tree over the entries added since Clear. A compact tree keeps no spare room
  /// and drops its build scratch (for a tree built once); otherwise the buffers are kept, so
  /// rebuilding a tree of the same size allocates nothing.
  /// `singles` gives every entry a leaf of its own, for entries the caller tests at some cost
  /// (boxes of bodies): the walk then meets them four at a time in the nodes.
  void Build(bool compact, bool singles = false);

  /// Moves the box entries to new bounds, `mins[k]` and `maxs[k]` for owner k, and brings every
  /// node's bounds up to them, keeping the tree's shape: far cheaper than a build, and as exact,
  /// only slower to walk as the boxes drift away from where the tree was built.
  void Refit(const std::vector<Vector3>& mins, const std::vector<Vector3>& maxs);

  /// Walks the segment from `origin` along the unit `direction` up to `length`, nearest leaves
  /// first, passing every leaf beyond the distance the visitor last returned.
  void Raycast(const Vector3& origin, const Vector3& direction, float length, uint32_t mask,
               Visitor& visitor) const;

  bool empty() const { return _nodes.empty(); }
  /// Triangles of the entries, those of the height fields included.
  size_t triangleCount() const { return _triangleCount; }
  size_t entryCount() const { return _entries.size(); }
  /// Bytes held by the built tree (entries and nodes).
  size_t bytes() const;

 public:
  /// A ray as the walk meets nodes with it: its origin, direction and mask, and per axis the
  /// inverse of the direction (also side by side, for four children at once).
  struct Lanes;

 private:
  enum class Kind : uint32_t { Triangle, Box, Tile };
  /// A triangle (first corner and the edges to the other two), a box (min in `v0`, max in
  /// `e1`) or a tile (bounds as a box; its first cell's x and z and the field's index in `e2`,
  /// whole numbers held exactly). The kind sits in the top two bits of `tag`, the owner below.
  struct Entry {
    Vector3 v0, e1, e2;
    uint32_t tag = 0;
    uint32_t owner() const { return tag & kOwnerBits; }
    Kind kind() const { return static_cast<Kind>(tag >> 30); }
    void Set(uint32_t owner, Kind kind) {
      tag = (owner & kOwnerBits) | (static_cast<uint32_t>(kind) << 30);
    }
  };
  static constexpr uint32_t kOwnerBits = (1u << 30) - 1;
  struct Heightfield {
    Vector3 origin;
    float cellX = 1, cellZ = 1;
    int resolution = 0;
    const float* heights = nullptr;
    Vector3 Vertex(int x, int z) const {
      return {origin.x + static_cast<float>(x) * cellX,
              origin.y + heights[static_cast<size_t>(z) * static_cast<size_t>(resolution) +
                                 static_cast<size_t>(x)],
              origin.z + static_cast<float>(z) * cellZ};
    }
  };
  /// A node of the binary tree the build makes first: `count` 0 for an inner node, whose left
  /// child follows it and `next` is the right child; a leaf holds `count` entries from `next`.
  struct BinaryNode {
    float min[3];
    uint32_t next;
    float max[3];
    uint32_t count;
  };
  /// A node of the tree the rays walk: the bounds of up to four children side by side (min x,
  /// y, z then max x, y, z, four lanes each), so one ray meets all four at once. A child with
  /// `count` entries is a leaf of the entries from `child`; one with `count` 0 is the node
  /// `child`; an unused one has kNoChild and bounds no ray reaches.
  struct alignas(16) Node {
    float bounds[6][4];
    uint32_t child[4];
    uint32_t count[4];
  };
  static constexpr uint32_t kNoChild = ~0u;
  struct Pending {
    Vector3 min, max, centroid;
    uint32_t entry;
  };

  uint32_t BuildNode(uint32_t begin, uint32_t end, int depth, bool singles);
  /// Makes the four-wide node standing for binary node `index` and its descendants, in depth
  /// first order (children after their parent); returns its index.
  uint32_t Collapse(uint32_t index);
  /// The walk from the root for a ray moving down the axes whose bits `Octant` sets.
  template <unsigned Octant>
  void Walk(const Lanes& lanes, float reach, Visitor& visitor) const;
  /// A leaf's entries against the ray; returns the new reach.
  float TestLeaf(uint32_t first, uint32_t count, const Lanes& lanes, float reach,
                 Visitor& visitor) const;
  /// The tile's triangles under the ray from `enter`, where it meets the tile's bounds; returns
  /// the new reach.
  float TestTile(const Entry& e, const Vector3& origin, const Vector3& direction, float enter,
                 float reach, Visitor& visitor) const;

  std::vector<Entry> _entries;  ///< in leaf order once built
  std::vector<Node> _nodes;
  std::vector<uint32_t> _ownerBits;
  std::vector<Heightfield> _fields;
  size_t _triangleCount = 0;
  // Build scratch, kept between builds.
  std::vector<Entry> _added;
  std::vector<Pending> _pending;
  std::vector<BinaryNode> _binary;
};

}  // namespace apex::physics_internal
