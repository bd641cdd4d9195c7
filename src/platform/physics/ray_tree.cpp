// Building the tree by surface area over binned centroids, and the ray walk.
#include "platform/physics/ray_tree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace apex::physics_internal {
namespace {

constexpr int kBins = 12;
constexpr uint32_t kLeafEntries = 4;  ///< split no further at this size
constexpr uint32_t kMaxLeafEntries = 16;
/// Deeper than any tree of a sane split; the walk's stack holds this many nodes.
constexpr int kMaxDepth = 60;
/// Barycentric slack, so a ray on the edge two triangles share hits one of them.
constexpr float kEdgeSlack = 1e-5f;
/// Cost of a node visit against one entry test, for the split decision.
constexpr float kTraversalCost = 1.0f;

float Area(const Vector3& min, const Vector3& max) {
  Vector3 d = max - min;
  if (d.x < 0 || d.y < 0 || d.z < 0) return 0;
  return 2 * (d.x * d.y + d.y * d.z + d.z * d.x);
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

}  // namespace

void RayTree::Clear() {
  _added.clear();
  _ownerBits.clear();
}

void RayTree::AddTriangle(uint32_t owner, const Vector3& a, const Vector3& b, const Vector3& c) {
  Entry e;
  e.v0 = a;
  e.e1 = b - a;
  e.e2 = c - a;
  if (Vector3::Cross(e.e1, e.e2).sqrMagnitude() == 0) return;
  e.owner = owner;
  _added.push_back(e);
}

void RayTree::AddBox(uint32_t owner, const Vector3& min, const Vector3& max) {
  Entry e;
  e.v0 = min;
  e.e1 = max;
  e.owner = owner;
  e.box = true;
  _added.push_back(e);
}

void RayTree::SetOwnerBits(uint32_t owner, uint32_t layerBits) {
  if (owner >= _ownerBits.size()) _ownerBits.resize(owner + 1, 0);
  _ownerBits[owner] = layerBits;
}

size_t RayTree::bytes() const {
  return _entries.capacity() * sizeof(Entry) + _nodes.capacity() * sizeof(Node) +
         _ownerBits.capacity() * sizeof(uint32_t);
}

void RayTree::Build(bool compact) {
  _nodes.clear();
  _entries.clear();
  _pending.clear();
  _triangleCount = 0;
  for (uint32_t i = 0; i < _added.size(); ++i) {
    const Entry& e = _added[i];
    Pending p;
    if (e.box) {
      p.min = e.v0;
      p.max = e.e1;
    } else {
      Vector3 b = e.v0 + e.e1, c = e.v0 + e.e2;
      p.min = Vector3::Min(e.v0, Vector3::Min(b, c));
      p.max = Vector3::Max(e.v0, Vector3::Max(b, c));
      ++_triangleCount;
    }
    p.centroid = (p.min + p.max) * 0.5f;
    p.entry = i;
    _pending.push_back(p);
  }
  if (_pending.empty()) return;
  // A tree rebuilt again and again keeps room for the most nodes a build can make; one built
  // once grows as it goes, which for leaves of several entries ends far below that.
  if (!compact && _nodes.capacity() < 2 * _pending.size()) _nodes.reserve(2 * _pending.size());
  BuildNode(0, static_cast<uint32_t>(_pending.size()), 0);
  if (!compact) {
    _entries.reserve(_pending.size());
    for (const Pending& p : _pending) _entries.push_back(_added[p.entry]);
    return;
  }
  // Built once: the scratch goes as soon as it has served, so the build's peak stays low (the
  // static tree of a track holds tens of thousands of triangles).
  _nodes.shrink_to_fit();
  std::vector<uint32_t> order(_pending.size());
  for (size_t i = 0; i < _pending.size(); ++i) order[i] = _pending[i].entry;
  std::vector<Pending>().swap(_pending);
  _entries.reserve(order.size());
  for (uint32_t source : order) _entries.push_back(_added[source]);
  std::vector<Entry>().swap(_added);
}

void RayTree::Reserve(size_t entries) { _added.reserve(_added.size() + entries); }

void RayTree::Refit(const std::vector<Vector3>& mins, const std::vector<Vector3>& maxs) {
  for (Entry& e : _entries)
    if (e.box && e.owner < mins.size() && e.owner < maxs.size()) {
      e.v0 = mins[e.owner];
      e.e1 = maxs[e.owner];
    }
  // Children come after their parent in the array: one pass from the back sees them first.
  for (size_t i = _nodes.size(); i-- > 0;) {
    Node& n = _nodes[i];
    Vector3 lo, hi;
    if (n.count == 0) {
      const Node& l = _nodes[i + 1];
      const Node& r = _nodes[n.next];
      lo = Vector3::Min({l.min[0], l.min[1], l.min[2]}, {r.min[0], r.min[1], r.min[2]});
      hi = Vector3::Max({l.max[0], l.max[1], l.max[2]}, {r.max[0], r.max[1], r.max[2]});
    } else {
      for (uint32_t k = n.next; k < n.next + n.count; ++k) {
        const Entry& e = _entries[k];
        Vector3 emin = e.v0, emax = e.e1;
        if (!e.box) {
          Vector3 b = e.v0 + e.e1, c = e.v0 + e.e2;
          emin = Vector3::Min(e.v0, Vector3::Min(b, c));
          emax = Vector3::Max(e.v0, Vector3::Max(b, c));
        }
        lo = k == n.next ? emin : Vector3::Min(lo, emin);
        hi = k == n.next ? emax : Vector3::Max(hi, emax);
      }
    }
    for (int a = 0; a < 3; ++a) n.min[a] = lo[a], n.max[a] = hi[a];
  }
}

uint32_t RayTree::BuildNode(uint32_t begin, uint32_t end, int depth) {
  uint32_t index = static_cast<uint32_t>(_nodes.size());
  _nodes.emplace_back();
  Vector3 min = _pending[begin].min, max = _pending[begin].max;
  Vector3 cmin = _pending[begin].centroid, cmax = cmin;
  for (uint32_t i = begin + 1; i < end; ++i) {
    min = Vector3::Min(min, _pending[i].min);
    max = Vector3::Max(max, _pending[i].max);
    cmin = Vector3::Min(cmin, _pending[i].centroid);
    cmax = Vector3::Max(cmax, _pending[i].centroid);
  }
  auto makeLeaf = [&] {
    Node& n = _nodes[index];
    for (int a = 0; a < 3; ++a) n.min[a] = min[a], n.max[a] = max[a];
    n.next = begin;
    n.count = end - begin;
    return index;
  };
  uint32_t count = end - begin;
  // At the depth limit a leaf may be large; it stays correct, only slower.
  if (count <= kLeafEntries || depth >= kMaxDepth) return makeLeaf();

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
      bin.min = bin.n ? Vector3::Min(bin.min, _pending[i].min) : _pending[i].min;
      bin.max = bin.n ? Vector3::Max(bin.max, _pending[i].max) : _pending[i].max;
      ++bin.n;
    }
    // Areas and counts to the right of each split, then a sweep from the left.
    float rightArea[kBins];
    uint32_t rightCount[kBins];
    Vector3 rmin, rmax;
    uint32_t rn = 0;
    for (int b = kBins - 1; b > 0; --b) {
      if (bins[b].n) {
        rmin = rn ? Vector3::Min(rmin, bins[b].min) : bins[b].min;
        rmax = rn ? Vector3::Max(rmax, bins[b].max) : bins[b].max;
        rn += bins[b].n;
      }
      rightArea[b] = rn ? Area(rmin, rmax) : 0;
      rightCount[b] = rn;
    }
    Vector3 lmin, lmax;
    uint32_t ln = 0;
    for (int b = 0; b < kBins - 1; ++b) {
      if (bins[b].n) {
        lmin = ln ? Vector3::Min(lmin, bins[b].min) : bins[b].min;
        lmax = ln ? Vector3::Max(lmax, bins[b].max) : bins[b].max;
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
  if (!splitPays && count <= kMaxLeafEntries) return makeLeaf();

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
  BuildNode(begin, middle, depth + 1);
  uint32_t right = BuildNode(middle, end, depth + 1);
  Node& n = _nodes[index];
  for (int a = 0; a < 3; ++a) n.min[a] = min[a], n.max[a] = max[a];
  n.next = right;
  n.count = 0;
  return index;
}

void RayTree::Raycast(const Vector3& origin, const Vector3& direction, float length, uint32_t mask,
                      Visitor& visitor) const {
  if (_nodes.empty()) return;
  const float o[3] = {origin.x, origin.y, origin.z};
  float inverse[3];
  for (int a = 0; a < 3; ++a) {
    // A huge finite inverse for an axis the ray does not move along, so that no 0 × ∞ arises.
    float d = direction[a];
    inverse[a] = d == 0 ? 1e30f : 1 / d;
  }
  float reach = length;
  uint32_t stack[kMaxDepth + 2];
  int depth = 0;
  uint32_t node = 0;
  if (EnterBox(_nodes[0].min, _nodes[0].max, o, inverse, reach) < 0) return;
  for (;;) {
    const Node& n = _nodes[node];
    if (n.count == 0) {
      uint32_t left = node + 1, right = n.next;
      float tl = EnterBox(_nodes[left].min, _nodes[left].max, o, inverse, reach);
      float tr = EnterBox(_nodes[right].min, _nodes[right].max, o, inverse, reach);
      if (tl >= 0 && tr >= 0) {
        // Nearer child first; the other waits on the stack.
        if (tr < tl) std::swap(left, right);
        stack[depth++] = right;
        node = left;
        continue;
      }
      if (tl >= 0) {
        node = left;
        continue;
      }
      if (tr >= 0) {
        node = right;
        continue;
      }
    } else {
      for (uint32_t i = n.next, last = n.next + n.count; i < last; ++i) {
        const Entry& e = _entries[i];
        if (e.owner < _ownerBits.size() && !(_ownerBits[e.owner] & mask)) continue;
        if (e.box) {
          const float bmin[3] = {e.v0.x, e.v0.y, e.v0.z}, bmax[3] = {e.e1.x, e.e1.y, e.e1.z};
          if (EnterBox(bmin, bmax, o, inverse, reach) >= 0) reach = visitor.Box(e.owner);
          continue;
        }
        // Moller-Trumbore, both faces.
        Vector3 p = Vector3::Cross(direction, e.e2);
        float det = Vector3::Dot(e.e1, p);
        if (det == 0) continue;
        float inv = 1 / det;
        Vector3 s = origin - e.v0;
        float u = Vector3::Dot(s, p) * inv;
        if (u < -kEdgeSlack || u > 1 + kEdgeSlack) continue;
        Vector3 q = Vector3::Cross(s, e.e1);
        float v = Vector3::Dot(direction, q) * inv;
        if (v < -kEdgeSlack || u + v > 1 + kEdgeSlack) continue;
        float t = Vector3::Dot(e.e2, q) * inv;
        if (!(t > 0) || t > reach) continue;
        Vector3 normal = Vector3::Cross(e.e1, e.e2).normalized();
        if (Vector3::Dot(normal, direction) > 0) normal = -normal;
        reach = visitor.Triangle(e.owner, t, normal);
      }
    }
    // Next waiting node the ray still reaches before the closest hit.
    for (;;) {
      if (depth == 0) return;
      node = stack[--depth];
      if (EnterBox(_nodes[node].min, _nodes[node].max, o, inverse, reach) >= 0) break;
    }
  }
}

}  // namespace apex::physics_internal
