// The flat ray tree against a brute-force loop over the same triangles: loose triangles and a
// height field's, on a table of rays aimed at faces, shared edges and corners, tile seams,
// grazing slopes and back faces, and on many seeded random rays.
#include "platform/physics/ray_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/random.h"

namespace apex {
namespace {

using physics_internal::RayTree;

// Winding does not matter: the brute force flips each normal against the ray. The owner must be
// the id the same geometry has in the tree, because hits are compared by it.
struct Tri {
  Vector3 a, b, c;
  uint32_t owner;
};

/// The nearest crossing of a brute-force loop in double precision, barycentric bounds widened
/// by `slack` (0: exact edges).
struct Brute {
  bool hit = false;
  double distance = 0;
  Vector3 normal;
  uint32_t owner = 0;
  int near = 0;  ///< triangles crossed within 1e-5 of the nearest, it included
};

// Solves o + dist * d = a + u * e1 + v * e2 for each triangle by Cramer's rule. The direction must
// be a unit vector for dist to be a length comparable with reach.
Brute Nearest(const std::vector<Tri>& tris, const Vector3& o, const Vector3& d, float reach,
              double slack) {
  Brute best;
  std::vector<double> crossings;
  for (const Tri& t : tris) {
    double e1[3] = {t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z};
    double e2[3] = {t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
    double dir[3] = {d.x, d.y, d.z};
    double s[3] = {o.x - t.a.x, o.y - t.a.y, o.z - t.a.z};
    auto cross = [](const double* u, const double* v, double* out) {
      out[0] = u[1] * v[2] - u[2] * v[1];
      out[1] = u[2] * v[0] - u[0] * v[2];
      out[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double* u, const double* v) {
      return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    double p[3], q[3];
    cross(dir, e2, p);
    double det = dot(e1, p);
    // A zero determinant means the ray runs parallel to the face or the triangle has no area, so
    // skip it before dividing. Either sign passes, so back faces count as hits.
    if (det == 0) continue;
    double u = dot(s, p) / det;
    cross(s, e1, q);
    double v = dot(dir, q) / det;
    double dist = dot(e2, q) / det;
    // The slack is a fraction of the triangle, not a length: 1e-4 along a 1.5 m edge is 0.15 mm.
    // With slack 0 the edges still belong to the triangle, so a ray on a shared edge can cross
    // both neighbours.
    if (u < -slack || v < -slack || u + v > 1 + slack) continue;
    // Written as a negation so that a NaN distance is dropped too. A face exactly at the origin
    // does not count, one exactly at reach does.
    if (!(dist > 0) || dist > reach) continue;
    crossings.push_back(dist);
    // On equal distances the triangle earlier in the list wins.
    if (best.hit && dist >= best.distance) continue;
    best.hit = true;
    best.distance = dist;
    double n[3];
    cross(e1, e2, n);
    Vector3 normal =
        Vector3(static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]))
            .normalized();
    best.normal = Vector3::Dot(normal, d) > 0 ? -normal : normal;
    best.owner = t.owner;
  }
  // This has to wait until the loop is over, since the nearest distance may still drop. The
  // nearest crossing counts itself, so any hit gives at least 1.
  for (double c : crossings) best.near += c - best.distance < 1e-5 ? 1 : 0;
  return best;
}

// Keeps the nearest hit reported so far. Both callbacks return the current reach, which shrinks
// with each nearer hit, so an instance serves one ray only.
struct Closest : RayTree::Visitor {
  float reach;
  bool hit = false;
  float distance = 0;
  Vector3 normal;
  uint32_t owner = 0;
  int boxes = 0;
  explicit Closest(float length) : reach(length) {}
  float Triangle(uint32_t o, float t, const Vector3& n) override {
    // The second condition accepts a first hit lying exactly at the full ray length. After that
    // only strictly nearer ones replace it.
    if (t < reach || !hit) {
      hit = true;
      distance = reach = t;
      normal = n;
      owner = o;
    }
    return reach;
  }
  float Box(uint32_t) override {
    ++boxes;
    return reach;
  }
};

/// A bumpy 11 x 11 height field (tiles of four cells and a narrower last one) with cells of
/// 1.5 x 1.25 m from (-5, 1, -7), a wall standing on it and a ramp above one corner.
class RayTreeTest : public ::testing::Test {
 protected:
  // Counts vertices per side, so there are 10 cells each way and the field spans x from -5 to 10
  // and z from -7 to 5.5.
  static constexpr int kRes = 11;
  static constexpr float kCellX = 1.5f, kCellZ = 1.25f;
  const Vector3 kOrigin{-5, 1, -7};

  void SetUp() override {
    // Rows run along x, giving the index z * kRes + x that Vertex reads back. The extra 2 m at (5,
    // 5) makes a peak: -0.98 + 0.59 + 2 is about 1.61, or 2.61 with the origin's height.
    for (int z = 0; z < kRes; ++z)
      for (int x = 0; x < kRes; ++x)
        _heights.push_back(std::sin(0.9f * static_cast<float>(x)) +
                           0.6f * std::cos(1.3f * static_cast<float>(z)) +
                           (x == 5 && z == 5 ? 2.0f : 0.0f));
    for (int z = 0; z + 1 < kRes; ++z)
      for (int x = 0; x + 1 < kRes; ++x) {
        // Each cell is cut along the diagonal from b to c. The tree must cut it the same way, or
        // the two surfaces would differ wherever the four corners are not in one plane.
        Vector3 a = Vertex(x, z), b = Vertex(x, z + 1), c = Vertex(x + 1, z);
        Vector3 d = Vertex(x + 1, z + 1);
        _tris.push_back({a, b, c, 0});
        _tris.push_back({c, b, d, 0});
      }
    // The wall across x = 3 from z = -6 to -1, 0 to 5 m high; the ramp over the far corner.
    _tris.push_back({{3, 0, -6}, {3, 5, -6}, {3, 0, -1}, 1});
    // Shares the diagonal from (3, 5, -6) to (3, 0, -1) with the triangle above. Its midpoint (3,
    // 2.5, -3.5) is the target of the shared edge case.
    _tris.push_back({{3, 5, -6}, {3, 5, -1}, {3, 0, -1}, 1});
    _tris.push_back({{6, 4, 2}, {10, 6, 2}, {6, 4, 5}, 2});
    // The field answers to mask bit 1, the wall and the ramp to bit 2, and nothing to bit 4, which
    // the mask test relies on.
    _tree.SetOwnerBits(0, 1);
    _tree.SetOwnerBits(1, 2);
    _tree.SetOwnerBits(2, 2);
    _tree.AddHeightfield(0, kOrigin, kCellX, kCellZ, kRes, _heights.data());
    // Only the wall and ramp go in as loose triangles, since the field was added from its heights.
    // They must therefore stay the last three entries of the list.
    for (size_t i = _tris.size() - 3; i < _tris.size(); ++i)
      _tree.AddTriangle(_tris[i].owner, _tris[i].a, _tris[i].b, _tris[i].c);
    _tree.Build(true);
  }

  Vector3 Vertex(int x, int z) const {
    return kOrigin + Vector3(static_cast<float>(x) * kCellX,
                             _heights[static_cast<size_t>(z * kRes + x)],
                             static_cast<float>(z) * kCellZ);
  }

  /// The tree's hit lies between the exact brute force and one with slightly widened edges.
  void ExpectMatches(const std::string& what, const Vector3& origin, const Vector3& direction,
                     float length) {
    Vector3 d = direction.normalized();
    Closest tree(length);
    _tree.Raycast(origin, d, length, ~0u, tree);
    // Rounding may put a ray near an edge on either side of it. A hit on the exact triangles is
    // therefore required of the tree, while one found only with widened edges is merely allowed.
    Brute exact = Nearest(_tris, origin, d, length, 0);
    Brute wide = Nearest(_tris, origin, d, length, 1e-4);
    if (exact.hit) {
      ASSERT_TRUE(tree.hit) << what;
      EXPECT_LE(tree.distance, exact.distance + 1e-4) << what;
    }
    if (!wide.hit) {
      EXPECT_FALSE(tree.hit) << what << " at " << tree.distance;
      return;
    }
    // Only the widened edges were hit here, so a miss is also a valid answer.
    if (!tree.hit) return;
    EXPECT_GE(tree.distance, wide.distance - 1e-4) << what;
    EXPECT_LE(Vector3::Dot(tree.normal, d), 0) << what << ": the normal faces the origin";
    EXPECT_NEAR(tree.normal.magnitude(), 1, 1e-5f) << what;
    // With several faces equally near, as on a shared edge or corner, the tree may report any of
    // them, so normal and owner are compared only when one face stands alone.
    if (exact.hit && wide.near == 1) {
      // One face well inside: the same face.
      EXPECT_GT(Vector3::Dot(tree.normal, exact.normal), 0.999f) << what;
      EXPECT_EQ(tree.owner, exact.owner) << what;
    }
  }

  std::vector<float> _heights;
  std::vector<Tri> _tris;
  RayTree _tree;
};

TEST_F(RayTreeTest, HitsMatchABruteForceLoopOnEdgesSeamsAndGrazingRays) {
  const Vector3 down(0, -1, 0);
  // Takes fractional cell coordinates and starts 20 m above the field's origin height, so 50 m
  // downwards passes the ground while 5 m ends at y = 16, still above it.
  auto grid = [&](float x, float z) { return kOrigin + Vector3(x * kCellX, 20, z * kCellZ); };
  struct Case {
    std::string what;
    Vector3 origin, direction;
    float length;
  };
  Vector3 peak = Vertex(5, 5);
  // Follows the cell edge between two neighbouring vertices, so the grazing ray starts 0.02 m
  // above the surface and runs almost parallel to it.
  Vector3 slope = Vertex(2, 3) - Vertex(1, 3);
  for (const Case& c : std::vector<Case>{
           {"inside a cell", grid(2.3f, 6.6f), down, 50},
           {"on a grid corner six triangles share", grid(3, 3), down, 50},
           {"on a cell's diagonal", grid(1.5f, 7.5f), down, 50},
           {"on the seam of two tiles", grid(4, 2.5f), down, 50},
           {"on the corner of four tiles", grid(8, 8), down, 50},
           {"in the narrow last tile", grid(9.5f, 9.2f), down, 50},
           {"on the far edge of the field", grid(10, 4.5f), down, 50},
           {"just outside the field", grid(10.01f, 4.5f), down, 50},
           {"on the peak", {peak.x, 20, peak.z}, down, 50},
           {"short of the ground", grid(2.3f, 6.6f), down, 5},
           {"up from below the ground", grid(6.2f, 1.7f) - Vector3(0, 40, 0), -down, 50},
           {"along a row line through the hills",
            kOrigin + Vector3(-2, 1.1f, 5 * kCellZ),
            {1, 0, 0},
            40},
           {"along a column line", kOrigin + Vector3(7 * kCellX, 0.8f, -3), {0, 0, 1}, 40},
           {"grazing down a slope", Vertex(1, 3) + Vector3(0, 0.02f, 0),
            slope + Vector3(0, -0.01f, 0.002f), 20},
           {"diagonal across many cells", kOrigin + Vector3(-1, 3, -1), {1, -0.12f, 0.9f}, 40},
           {"onto the wall's face", {0, 2, -3}, {1, 0, 0}, 10},
           {"onto the wall's shared edge", {0, 2.5f, -3.5f}, {1, 0, 0}, 10},
           {"onto the wall's back", {6, 2, -3}, {-1, 0, 0}, 10},
           {"onto the ramp above the ground", {7, 10, 3}, down, 20},
           {"past the ramp's edge", {6, 10, 3}, down, 20},
           {"above everything", {-8, 9, -8}, {1, 0.01f, 1}, 40},
       })
    ExpectMatches(c.what, c.origin, c.direction, c.length);

  // The fixed seed repeats the same rays on every run, so the index in a failure message
  // identifies the ray.
  Random::InitState(11);
  for (int i = 0; i < 3000; ++i) {
    Vector3 from(Random::Range(-8.0f, 13.0f), Random::Range(-2.0f, 9.0f),
                 Random::Range(-10.0f, 8.0f));
    // Leans downwards so that more rays meet the ground, while some still point up.
    Vector3 dir(Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 0.3f), Random::Range(-1.0f, 1.0f));
    // A vector this close to zero gives no dependable direction once normalized.
    if (dir.magnitude() < 0.05f) continue;
    ExpectMatches("random ray " + std::to_string(i), from, dir, Random::Range(0.5f, 30.0f));
  }
}

TEST_F(RayTreeTest, MasksLeaveOwnersOutAndTheTriangleCountHoldsTheField) {
  // Two triangles for each of the 10 x 10 cells plus the three loose ones: 203.
  EXPECT_EQ(_tree.triangleCount(), static_cast<size_t>(2 * (kRes - 1) * (kRes - 1) + 3));
  // Through the wall to the ground behind it: the wall's owner only on layer 2.
  Vector3 origin(0, 2, -3), dir = Vector3(1, -0.4f, 0).normalized();
  // The ray meets the wall at x = 3 and y = 2 - 0.4 * 3 = 0.8, about 3.23 m out. Masking the wall
  // away must uncover the ground further on, not lose the hit.
  Closest all(40), groundOnly(40);
  _tree.Raycast(origin, dir, 40, ~0u, all);
  _tree.Raycast(origin, dir, 40, 1, groundOnly);
  ASSERT_TRUE(all.hit);
  ASSERT_TRUE(groundOnly.hit);
  EXPECT_EQ(all.owner, 1u);
  EXPECT_EQ(groundOnly.owner, 0u);
  EXPECT_GT(groundOnly.distance, all.distance);
  Closest none(40);
  _tree.Raycast(origin, dir, 40, 4, none);
  EXPECT_FALSE(none.hit);
}

}  // namespace
}  // namespace apex
