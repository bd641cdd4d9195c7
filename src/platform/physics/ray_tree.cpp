// Building the tree by surface area over binned centroids, and the ray walk.
#include "platform/physics/ray_tree.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// Four children at once with SSE where the compiler offers it; plain loops elsewhere, or when
// APEX_NO_SIMD is defined (to try them on this machine).
#if defined(__SSE2__) && !defined(APEX_NO_SIMD)
#define APEX_RAY_SSE 1
#include <emmintrin.h>
#else
#define APEX_RAY_SSE 0
#endif

namespace apex::physics_internal {

struct RayTree::Lanes {
  Vector3 origin3, direction3;
  uint32_t mask = 0;
  float origin[3], inverse[3];
#if APEX_RAY_SSE
  __m128 origin4[3], inverse4[3];
#endif
};

namespace {

constexpr int kBins = 12;
constexpr uint32_t kLeafEntries = 4;  ///< split no further at this size
constexpr uint32_t kMaxLeafEntries = 16;
/// Deeper than any tree of a sane split.
constexpr int kMaxDepth = 60;
/// Children waiting in a ray's walk: three per level of a tree of kMaxDepth binary levels, with
/// room to spare.
constexpr int kStackSize = 3 * kMaxDepth + 8;
/// Where unused children of a node lie: no ray within the world's reach comes near.
constexpr float kFarAway = 1e30f;
/// Barycentric slack, so a ray on the edge two triangles share hits one of them.
constexpr float kEdgeSlack = 1e-5f;
/// Cost of a node visit against one entry test, for the split decision.
constexpr float kTraversalCost = 1.0f;
/// Cells per side of a height-field tile: small enough that a ray tests few triangles outside
/// its path, large enough that the tiles of a big terrain stay a small tree.
constexpr int kTileCells = 4;
/// Cell-coordinate slack when picking the cells under a ray, so none it touches at an edge is
/// missed.
constexpr float kCellSlack = 1e-3f;

/// Vector3::Min and Max, inlined here: the build calls them for every entry at every level.
inline Vector3 Lo(const Vector3& a, const Vector3& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}
inline Vector3 Hi(const Vector3& a, const Vector3& b) {
  return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

float Area(const Vector3& min, const Vector3& max) {
  Vector3 d = max - min;
  if (d.x < 0 || d.y < 0 || d.z < 0) return 0;
  return 2 * (d.x * d.y + d.y * d.z + d.z * d.x);
}

/// Bounds grown by a few units in the last place, so that a ray lying in the plane of a face
/// (which it does not move across: its slab there is all or nothing) is inside, not on it.
void Pad(Vector3& min, Vector3& max) {
  for (int a = 0; a < 3; ++a) {
    min[a] -= 1e-5f + 1e-6f * std::fabs(min[a]);
    max[a] += 1e-5f + 1e-6f * std::fabs(max[a]);
  }
}

/// Entry of the ray into the box within [0, reach], or a negative value for a miss.
inline float EnterBox(const float min[3], const float max[3], const float origin[3],
                      const float inverse[3], float reach) {
  // All three slabs, then one decision: no branch to mispredict per axis. The inverse is
  // finite, so no slab value is NaN and min/max pick what comparisons would.
  float t0 = 0, t1 = reach;
  for (int a = 0; a < 3; ++a) {
    float near = (min[a] - origin[a]) * inverse[a];
    float far = (max[a] - origin[a]) * inverse[a];
    t0 = std::max(t0, std::min(near, far));
    t1 = std::min(t1, std::max(near, far));
  }
  return t0 <= t1 ? t0 : -1;
}

/// The four children of a node against the ray within [0, reach]: a bit per child met, and
/// where the ray enters each in `enter`. Bit a of `Octant` is set when the ray moves down axis
/// a, whose max row it then crosses first.
template <unsigned Octant>
inline int EnterSlots(const float (&bounds)[6][4], const RayTree::Lanes& r, float reach,
                      float enter[4]) {
  constexpr int kNear[3] = {Octant & 1 ? 3 : 0, Octant & 2 ? 4 : 1, Octant & 4 ? 5 : 2};
  constexpr int kFar[3] = {Octant & 1 ? 0 : 3, Octant & 2 ? 1 : 4, Octant & 4 ? 2 : 5};
#if APEX_RAY_SSE
  __m128 t0 = _mm_setzero_ps(), t1 = _mm_set1_ps(reach);
  for (int a = 0; a < 3; ++a) {
    __m128 near =
        _mm_mul_ps(_mm_sub_ps(_mm_load_ps(bounds[kNear[a]]), r.origin4[a]), r.inverse4[a]);
    __m128 far = _mm_mul_ps(_mm_sub_ps(_mm_load_ps(bounds[kFar[a]]), r.origin4[a]), r.inverse4[a]);
    t0 = _mm_max_ps(t0, near);
    t1 = _mm_min_ps(t1, far);
  }
  _mm_storeu_ps(enter, t0);
  return _mm_movemask_ps(_mm_cmple_ps(t0, t1));
#else
  int hits = 0;
  for (int i = 0; i < 4; ++i) {
    float t0 = 0, t1 = reach;
    for (int a = 0; a < 3; ++a) {
      t0 = std::max(t0, (bounds[kNear[a]][i] - r.origin[a]) * r.inverse[a]);
      t1 = std::min(t1, (bounds[kFar[a]][i] - r.origin[a]) * r.inverse[a]);
    }
    enter[i] = t0;
    hits |= t0 <= t1 ? 1 << i : 0;
  }
  return hits;
#endif
}

/// Moller-Trumbore, both faces: the crossing within (0, reach] of the triangle with corner v0
/// and edges e1, e2, with its normal facing the ray's origin.
inline bool HitTriangle(const Vector3& v0, const Vector3& e1, const Vector3& e2,
                        const Vector3& origin, const Vector3& direction, float reach,
                        float& distance, Vector3& normal) {
  Vector3 p = Vector3::Cross(direction, e2);
  float det = Vector3::Dot(e1, p);
  if (det == 0) return false;
  float inv = 1 / det;
  Vector3 s = origin - v0;
  float u = Vector3::Dot(s, p) * inv;
  if (u < -kEdgeSlack || u > 1 + kEdgeSlack) return false;
  Vector3 q = Vector3::Cross(s, e1);
  float v = Vector3::Dot(direction, q) * inv;
  if (v < -kEdgeSlack || u + v > 1 + kEdgeSlack) return false;
  float t = Vector3::Dot(e2, q) * inv;
  if (!(t > 0) || t > reach) return false;
  distance = t;
  normal = Vector3::Cross(e1, e2).normalized();
  if (Vector3::Dot(normal, direction) > 0) normal = -normal;
  return true;
}

}  // namespace

void RayTree::Clear() {
  _added.clear();
  _ownerBits.clear();
  _fields.clear();
}

void RayTree::AddTriangle(uint32_t owner, const Vector3& a, const Vector3& b, const Vector3& c) {
  Entry e;
  e.v0 = a;
  e.e1 = b - a;
  e.e2 = c - a;
  if (Vector3::Cross(e.e1, e.e2).sqrMagnitude() == 0) return;
  e.Set(owner, Kind::Triangle);
  _added.push_back(e);
}

void RayTree::AddBox(uint32_t owner, const Vector3& min, const Vector3& max) {
  Entry e;
  e.v0 = min;
  e.e1 = max;
  Pad(e.v0, e.e1);
  e.Set(owner, Kind::Box);
  _added.push_back(e);
}

void RayTree::AddHeightfield(uint32_t owner, const Vector3& origin, float cellX, float cellZ,
                             int resolution, const float* heights) {
  if (resolution < 2 || !heights || !(cellX > 0) || !(cellZ > 0)) return;
  Heightfield field;
  field.origin = origin;
  field.cellX = cellX;
  field.cellZ = cellZ;
  field.resolution = resolution;
  field.heights = heights;
  auto index = static_cast<float>(_fields.size());
  _fields.push_back(field);
  int cells = resolution - 1;
  for (int z0 = 0; z0 < cells; z0 += kTileCells)
    for (int x0 = 0; x0 < cells; x0 += kTileCells) {
      int x1 = std::min(x0 + kTileCells, cells), z1 = std::min(z0 + kTileCells, cells);
      Vector3 min = field.Vertex(x0, z0), max = min;
      for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
          Vector3 v = field.Vertex(x, z);
          min = Lo(min, v);
          max = Hi(max, v);
        }
      Entry e;
      Pad(min, max);
      e.v0 = min;
      e.e1 = max;
      e.e2 = {static_cast<float>(x0), static_cast<float>(z0), index};
      e.Set(owner, Kind::Tile);
      _added.push_back(e);
    }
}

void RayTree::SetOwnerBits(uint32_t owner, uint32_t layerBits) {
  if (owner >= _ownerBits.size()) _ownerBits.resize(owner + 1, 0);
  _ownerBits[owner] = layerBits;
}

size_t RayTree::bytes() const {
  return _entries.capacity() * sizeof(Entry) + _nodes.capacity() * sizeof(Node) +
         _ownerBits.capacity() * sizeof(uint32_t) + _fields.capacity() * sizeof(Heightfield);
}

void RayTree::Build(bool compact, bool singles) {
  _nodes.clear();
  _entries.clear();
  _pending.clear();
  _pending.reserve(_added.size());
  _triangleCount = 0;
  for (uint32_t i = 0; i < _added.size(); ++i) {
    const Entry& e = _added[i];
    Pending p;
    if (e.kind() != Kind::Triangle) {
      p.min = e.v0;
      p.max = e.e1;
      if (e.kind() == Kind::Tile) {
        const Heightfield& f = _fields[static_cast<size_t>(e.e2.z)];
        int cells = f.resolution - 1;
        int nx = std::min(kTileCells, cells - static_cast<int>(e.e2.x));
        int nz = std::min(kTileCells, cells - static_cast<int>(e.e2.y));
        _triangleCount += static_cast<size_t>(2 * nx * nz);
      }
    } else {
      Vector3 b = e.v0 + e.e1, c = e.v0 + e.e2;
      p.min = Lo(e.v0, Lo(b, c));
      p.max = Hi(e.v0, Hi(b, c));
      Pad(p.min, p.max);
      ++_triangleCount;
    }
    p.centroid = (p.min + p.max) * 0.5f;
    p.entry = i;
    _pending.push_back(p);
  }
  if (_pending.empty()) return;
  // A tree rebuilt again and again keeps room for the most nodes a build can make; one built
  // once grows as it goes, which for leaves of several entries ends far below that.
  _binary.clear();
  if (!compact && _binary.capacity() < 2 * _pending.size()) _binary.reserve(2 * _pending.size());
  // Leaves of two entries or more on average, as the split's cost makes them: no regrowth.
  if (compact) _binary.reserve(_pending.size());
  if (!compact && _nodes.capacity() < _pending.size()) _nodes.reserve(_pending.size());
  BuildNode(0, static_cast<uint32_t>(_pending.size()), 0, singles);
  if (!compact) {
    Collapse(0);
    _entries.reserve(_pending.size());
    for (const Pending& p : _pending) _entries.push_back(_added[p.entry]);
    return;
  }
  // Built once: each piece of scratch goes as soon as it has served, so the build's peak stays
  // low (the static tree of a track holds tens of thousands of triangles), and the entries are
  // put in leaf order where they are, not copied.
  std::vector<uint32_t> order(_pending.size());
  for (size_t i = 0; i < _pending.size(); ++i) order[i] = _pending[i].entry;
  std::vector<Pending>().swap(_pending);
  Collapse(0);
  std::vector<BinaryNode>().swap(_binary);
  _nodes.shrink_to_fit();
  // Slot k takes the entry added as order[k]: each cycle of the permutation in one pass.
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start) continue;
    Entry first = _added[start];
    for (size_t k = start;;) {
      size_t from = order[k];
      order[k] = static_cast<uint32_t>(k);
      if (from == start) {
        _added[k] = first;
        break;
      }
      _added[k] = _added[from];
      k = from;
    }
  }
  _entries.swap(_added);
  std::vector<Entry>().swap(_added);
}

uint32_t RayTree::Collapse(uint32_t index) {
  auto at = static_cast<uint32_t>(_nodes.size());
  _nodes.emplace_back();
  // The binary node's children, then, while there is room, the inner child with the largest
  // surface opened into its two.
  uint32_t kids[4] = {index, 0, 0, 0};
  int n = 1;
  if (_binary[index].count == 0) {
    kids[0] = index + 1;
    kids[1] = _binary[index].next;
    n = 2;
  }
  while (n < 4) {
    int widest = -1;
    float widestArea = -1;
    for (int i = 0; i < n; ++i) {
      const BinaryNode& k = _binary[kids[i]];
      if (k.count != 0) continue;
      float area = Area({k.min[0], k.min[1], k.min[2]}, {k.max[0], k.max[1], k.max[2]});
      if (area > widestArea) {
        widestArea = area;
        widest = i;
      }
    }
    if (widest < 0) break;
    uint32_t opened = kids[widest];
    kids[widest] = opened + 1;
    kids[n++] = _binary[opened].next;
  }
  for (int i = 0; i < 4; ++i) {
    uint32_t child = kNoChild, count = 0;
    float lo[3] = {kFarAway, kFarAway, kFarAway}, hi[3] = {kFarAway, kFarAway, kFarAway};
    if (i < n) {
      const BinaryNode& k = _binary[kids[i]];
      for (int a = 0; a < 3; ++a) lo[a] = k.min[a], hi[a] = k.max[a];
      count = k.count;
      child = count ? k.next : Collapse(kids[i]);
    }
    Node& node = _nodes[at];  // after the recursion, which may move the nodes
    for (int a = 0; a < 3; ++a) {
      node.bounds[a][i] = lo[a];
      node.bounds[a + 3][i] = hi[a];
    }
    node.child[i] = child;
    node.count[i] = count;
  }
  return at;
}

void RayTree::Reserve(size_t entries) { _added.reserve(_added.size() + entries); }

void RayTree::Refit(const std::vector<Vector3>& mins, const std::vector<Vector3>& maxs) {
  for (Entry& e : _entries)
    if (e.kind() == Kind::Box && e.owner() < mins.size() && e.owner() < maxs.size()) {
      e.v0 = mins[e.owner()];
      e.e1 = maxs[e.owner()];
      Pad(e.v0, e.e1);
    }
  // Children come after their parent in the array: one pass from the back sees them first.
  for (size_t i = _nodes.size(); i-- > 0;) {
    Node& n = _nodes[i];
    for (int s = 0; s < 4; ++s) {
      if (n.child[s] == kNoChild) continue;
      Vector3 lo, hi;
      if (n.count[s] == 0) {
        const Node& c = _nodes[n.child[s]];
        bool first = true;
        for (int k = 0; k < 4; ++k) {
          if (c.child[k] == kNoChild) continue;
          Vector3 clo(c.bounds[0][k], c.bounds[1][k], c.bounds[2][k]);
          Vector3 chi(c.bounds[3][k], c.bounds[4][k], c.bounds[5][k]);
          lo = first ? clo : Lo(lo, clo);
          hi = first ? chi : Hi(hi, chi);
          first = false;
        }
      } else {
        for (uint32_t k = n.child[s]; k < n.child[s] + n.count[s]; ++k) {
          const Entry& e = _entries[k];
          Vector3 emin = e.v0, emax = e.e1;
          if (e.kind() == Kind::Triangle) {
            Vector3 b = e.v0 + e.e1, c = e.v0 + e.e2;
            emin = Lo(e.v0, Lo(b, c));
            emax = Hi(e.v0, Hi(b, c));
            Pad(emin, emax);
          }
          lo = k == n.child[s] ? emin : Lo(lo, emin);
          hi = k == n.child[s] ? emax : Hi(hi, emax);
        }
      }
      for (int a = 0; a < 3; ++a) n.bounds[a][s] = lo[a], n.bounds[a + 3][s] = hi[a];
    }
  }
}

uint32_t RayTree::BuildNode(uint32_t begin, uint32_t end, int depth, bool singles) {
  uint32_t index = static_cast<uint32_t>(_binary.size());
  _binary.emplace_back();
  Vector3 min = _pending[begin].min, max = _pending[begin].max;
  Vector3 cmin = _pending[begin].centroid, cmax = cmin;
  for (uint32_t i = begin + 1; i < end; ++i) {
    min = Lo(min, _pending[i].min);
    max = Hi(max, _pending[i].max);
    cmin = Lo(cmin, _pending[i].centroid);
    cmax = Hi(cmax, _pending[i].centroid);
  }
  auto makeLeaf = [&] {
    BinaryNode& n = _binary[index];
    for (int a = 0; a < 3; ++a) n.min[a] = min[a], n.max[a] = max[a];
    n.next = begin;
    n.count = end - begin;
    return index;
  };
  uint32_t count = end - begin;
  // At the depth limit a leaf may be large; it stays correct, only slower.
  if (count <= (singles ? 1 : kLeafEntries) || depth >= kMaxDepth) return makeLeaf();

  // The cheapest split by surface area over kBins bins per axis.
  float bestCost = std::numeric_limits<float>::infinity();
  int bestAxis = -1, bestBin = 0;
  for (int axis = 0; axis < 3; ++axis) {
    float lo = cmin[axis], extent = cmax[axis] - lo;
    if (!(extent > 0)) continue;
    struct Bin {
      Vector3 min, max;
      uint32_t n = 0;
    } bins[kBins];
    float scale = kBins / extent;
    for (uint32_t i = begin; i < end; ++i) {
      int b = std::min(kBins - 1, static_cast<int>((_pending[i].centroid[axis] - lo) * scale));
      Bin& bin = bins[b];
      bin.min = bin.n ? Lo(bin.min, _pending[i].min) : _pending[i].min;
      bin.max = bin.n ? Hi(bin.max, _pending[i].max) : _pending[i].max;
      ++bin.n;
    }
    // Areas and counts to the right of each split, then a sweep from the left.
    float rightArea[kBins];
    uint32_t rightCount[kBins];
    Vector3 rmin, rmax;
    uint32_t rn = 0;
    for (int b = kBins - 1; b > 0; --b) {
      if (bins[b].n) {
        rmin = rn ? Lo(rmin, bins[b].min) : bins[b].min;
        rmax = rn ? Hi(rmax, bins[b].max) : bins[b].max;
        rn += bins[b].n;
      }
      rightArea[b] = rn ? Area(rmin, rmax) : 0;
      rightCount[b] = rn;
    }
    Vector3 lmin, lmax;
    uint32_t ln = 0;
    for (int b = 0; b < kBins - 1; ++b) {
      if (bins[b].n) {
        lmin = ln ? Lo(lmin, bins[b].min) : bins[b].min;
        lmax = ln ? Hi(lmax, bins[b].max) : bins[b].max;
        ln += bins[b].n;
      }
      if (ln == 0 || rightCount[b + 1] == 0) continue;
      float cost = Area(lmin, lmax) * static_cast<float>(ln) +
                   rightArea[b + 1] * static_cast<float>(rightCount[b + 1]);
      if (cost < bestCost) {
        bestCost = cost;
        bestAxis = axis;
        bestBin = b;
      }
    }
  }
  float parentArea = Area(min, max);
  float leafCost = static_cast<float>(count);
  bool splitPays =
      bestAxis >= 0 && kTraversalCost + (parentArea > 0 ? bestCost / parentArea : 0) < leafCost;
  if (!splitPays && !singles && count <= kMaxLeafEntries) return makeLeaf();

  uint32_t middle = begin;
  if (bestAxis >= 0) {
    int axis = bestAxis;
    float lo = cmin[axis], scale = kBins / (cmax[axis] - lo);
    auto* first = _pending.data() + begin;
    auto* split = std::partition(first, _pending.data() + end, [&](const Pending& p) {
      return std::min(kBins - 1, static_cast<int>((p.centroid[axis] - lo) * scale)) <= bestBin;
    });
    middle = static_cast<uint32_t>(split - _pending.data());
  }
  if (middle == begin || middle == end) {
    // All centroids in one place: halve by position along the longest axis.
    Vector3 d = max - min;
    int axis = d.x >= d.y && d.x >= d.z ? 0 : (d.y >= d.z ? 1 : 2);
    middle = begin + count / 2;
    std::nth_element(
        _pending.begin() + begin, _pending.begin() + middle, _pending.begin() + end,
        [axis](const Pending& a, const Pending& b) { return a.centroid[axis] < b.centroid[axis]; });
  }
  BuildNode(begin, middle, depth + 1, singles);
  uint32_t right = BuildNode(middle, end, depth + 1, singles);
  BinaryNode& n = _binary[index];
  for (int a = 0; a < 3; ++a) n.min[a] = min[a], n.max[a] = max[a];
  n.next = right;
  n.count = 0;
  return index;
}

void RayTree::Raycast(const Vector3& origin, const Vector3& direction, float length, uint32_t mask,
                      Visitor& visitor) const {
  if (_nodes.empty()) return;
  Lanes lanes;
  lanes.origin3 = origin;
  lanes.direction3 = direction;
  lanes.mask = mask;
  unsigned octant = 0;
  for (int a = 0; a < 3; ++a) {
    // A huge finite inverse for an axis the ray does not move along, so that no 0 × ∞ arises;
    // the padded bounds keep a ray in a face's plane strictly inside or outside.
    float d = direction[a];
    lanes.origin[a] = origin[a];
    lanes.inverse[a] = d == 0 ? 1e30f : 1 / d;
    if (lanes.inverse[a] < 0) octant |= 1u << a;
#if APEX_RAY_SSE
    lanes.origin4[a] = _mm_set1_ps(lanes.origin[a]);
    lanes.inverse4[a] = _mm_set1_ps(lanes.inverse[a]);
#endif
  }
  // One walk for each combination of the directions' signs, so that which bounds the ray
  // crosses first is known when the walk is compiled.
  switch (octant) {
    case 0:
      Walk<0>(lanes, length, visitor);
      break;
    case 1:
      Walk<1>(lanes, length, visitor);
      break;
    case 2:
      Walk<2>(lanes, length, visitor);
      break;
    case 3:
      Walk<3>(lanes, length, visitor);
      break;
    case 4:
      Walk<4>(lanes, length, visitor);
      break;
    case 5:
      Walk<5>(lanes, length, visitor);
      break;
    case 6:
      Walk<6>(lanes, length, visitor);
      break;
    default:
      Walk<7>(lanes, length, visitor);
      break;
  }
}

template <unsigned Octant>
void RayTree::Walk(const Lanes& lanes, float reach, Visitor& visitor) const {
  // Children met and not yet looked into, the nearest on top, with where the ray enters them.
  struct Waiting {
    uint32_t child, count;
    float enter;
  };
  Waiting stack[kStackSize];
  int depth = 0;
  uint32_t node = 0;
  for (;;) {
    const Node& n = _nodes[node];
    float enter[4];
    int hits = EnterSlots<Octant>(n.bounds, lanes, reach, enter);
    Waiting next;
    if (hits != 0 && (hits & (hits - 1)) == 0) {
      // One child met, the common case deep in the tree: straight into it.
      int i = std::countr_zero(static_cast<unsigned>(hits));
      if (n.count[i] == 0) {
        node = n.child[i];
        continue;
      }
      next = {n.child[i], n.count[i], enter[i]};
    } else if (hits != 0) {
      // The children met by distance; all but the nearest wait on the stack, farthest first.
      // Room for three more per level always remains, as the stack is far deeper than any
      // tree.
      int order[4], count = 0;
      for (unsigned left = static_cast<unsigned>(hits); left != 0; left &= left - 1) {
        int i = std::countr_zero(left);
        int k = count++;
        while (k > 0 && enter[order[k - 1]] < enter[i]) {
          order[k] = order[k - 1];
          --k;
        }
        order[k] = i;
      }
      for (int k = 0; k + 1 < count && depth < kStackSize; ++k) {
        int i = order[k];
        stack[depth++] = {n.child[i], n.count[i], enter[i]};
      }
      int i = order[count - 1];
      if (n.count[i] == 0) {
        node = n.child[i];
        continue;
      }
      next = {n.child[i], n.count[i], enter[i]};
    } else {
      next = {0, 1, reach + 1};  // nothing met here: on to the waiting children
    }
    // Leaves are tested as they come; the walk goes on from the next inner node the ray still
    // reaches before the closest hit.
    for (;;) {
      if (next.enter <= reach) {
        if (next.count == 0) break;
        reach = TestLeaf(next.child, next.count, lanes, reach, visitor);
      }
      if (depth == 0) return;
      next = stack[--depth];
    }
    node = next.child;
  }
}

float RayTree::TestLeaf(uint32_t first, uint32_t count, const Lanes& lanes, float reach,
                        Visitor& visitor) const {
  const Vector3& origin = lanes.origin3;
  const Vector3& direction = lanes.direction3;
  for (uint32_t i = first, last = first + count; i < last; ++i) {
    const Entry& e = _entries[i];
    uint32_t owner = e.owner();
    if (owner < _ownerBits.size() && !(_ownerBits[owner] & lanes.mask)) continue;
    Kind kind = e.kind();
    if (kind != Kind::Triangle) {
      const float bmin[3] = {e.v0.x, e.v0.y, e.v0.z}, bmax[3] = {e.e1.x, e.e1.y, e.e1.z};
      float enter = EnterBox(bmin, bmax, lanes.origin, lanes.inverse, reach);
      if (enter < 0) continue;
      reach = kind == Kind::Box ? visitor.Box(owner)
                                : TestTile(e, origin, direction, enter, reach, visitor);
      continue;
    }
    float t = 0;
    Vector3 normal;
    if (HitTriangle(e.v0, e.e1, e.e2, origin, direction, reach, t, normal))
      reach = visitor.Triangle(owner, t, normal);
  }
  return reach;
}

float RayTree::TestTile(const Entry& e, const Vector3& origin, const Vector3& direction,
                        float enter, float reach, Visitor& visitor) const {
  // Where the ray leaves the tile's bounds, from the axes it moves along only: one it does not
  // move along, lying in a face's plane, would end the stretch at once.
  float exit = reach;
  for (int a = 0; a < 3; ++a)
    if (direction[a] != 0)
      exit = std::min(exit, ((direction[a] > 0 ? e.e1[a] : e.v0[a]) - origin[a]) / direction[a]);
  exit = std::max(exit, enter);
  const Heightfield& f = _fields[static_cast<size_t>(e.e2.z)];
  const int cells = f.resolution - 1;
  const int x0 = static_cast<int>(e.e2.x), z0 = static_cast<int>(e.e2.y);
  const int x1 = std::min(x0 + kTileCells, cells) - 1, z1 = std::min(z0 + kTileCells, cells) - 1;
  // The ray's stretch over the tile in cell coordinates; each row of cells it crosses is tested
  // over the columns its part of the stretch spans.
  const float ax = (origin.x - f.origin.x) / f.cellX, dx = direction.x / f.cellX;
  const float az = (origin.z - f.origin.z) / f.cellZ, dz = direction.z / f.cellZ;
  auto cellOf = [](float c, int lo, int hi) {
    return std::clamp(static_cast<int>(std::floor(c)), lo, hi);
  };
  float zEnter = az + dz * enter, zExit = az + dz * exit;
  int rowFirst = cellOf(std::min(zEnter, zExit) - kCellSlack, z0, z1);
  int rowLast = cellOf(std::max(zEnter, zExit) + kCellSlack, z0, z1);
  for (int z = rowFirst; z <= rowLast; ++z) {
    // The part of [enter, exit] over this row (all of it for a ray along the rows).
    float t0 = enter, t1 = exit;
    if (dz != 0) {
      float ta = (static_cast<float>(z) - kCellSlack - az) / dz;
      float tb = (static_cast<float>(z + 1) + kCellSlack - az) / dz;
      t0 = std::max(enter, std::min(ta, tb));
      t1 = std::min(exit, std::max(ta, tb));
      if (t0 > t1) continue;
    }
    float xa = ax + dx * t0, xb = ax + dx * t1;
    int first = cellOf(std::min(xa, xb) - kCellSlack, x0, x1);
    int last = cellOf(std::max(xa, xb) + kCellSlack, x0, x1);
    for (int x = first; x <= last; ++x) {
      // The two triangles of the cell, split from (x + 1, z) to (x, z + 1).
      Vector3 a = f.Vertex(x, z), b = f.Vertex(x, z + 1), c = f.Vertex(x + 1, z);
      Vector3 d = f.Vertex(x + 1, z + 1);
      float t = 0;
      Vector3 normal;
      if (HitTriangle(a, b - a, c - a, origin, direction, reach, t, normal))
        reach = visitor.Triangle(e.owner(), t, normal);
      if (HitTriangle(c, b - c, d - c, origin, direction, reach, t, normal))
        reach = visitor.Triangle(e.owner(), t, normal);
    }
  }
  return reach;
}

}  // namespace apex::physics_internal
