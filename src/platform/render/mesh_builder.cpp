// Shape generation on parametric grids: points first, then faces wound to face outwards and
// normals averaged over the faces around each point.
#include "platform/render/mesh_builder.h"

#include <algorithm>
#include <cmath>

#include "platform/core/mathf.h"

namespace apex {
namespace {

// Generates boxes, round solids, tubes and lofted bodies and appends them to one mesh. The round
// solids and lofts hand Grid two callbacks, one mapping (u, v) in 0..1 to a point and one giving
// an outward direction; Grid works out winding and normals from them, while Quad and Disc write
// their own triangles. Vertices pass through AddVertex, which applies the current transform and
// colour, so SetTransform has to come before the shapes it should place. Shapes are computed
// untransformed, and winding is corrected for mirroring transforms.
float SignedPow(float v, float e) {
  return std::copysign(std::pow(std::fabs(v), e), v);
}

/// Two unit vectors across `axis`.
void Basis(const Vector3& axis, Vector3& u, Vector3& v) {
  Vector3 n = axis.normalized();
  // The cross product needs a helper that is not close to parallel: up serves until |n.y| reaches
  // 0.9, then right takes over. For n = (0, 1, 0), up would give a zero vector.
  Vector3 helper = std::fabs(n.y) < 0.9f ? Vector3::up() : Vector3::right();
  u = Vector3::Cross(helper, n).normalized();
  v = Vector3::Cross(n, u).normalized();
}

// Signed volume scale of the upper 3x3 part. A negative result means the transform mirrors, as
// scale (-1, 1, 1) gives -1, and callers then reverse their winding.
float Determinant3(const Matrix4x4& m) {
  return m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
         m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
         m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
}

}  // namespace

void MeshBuilder::SetTransform(const Matrix4x4& m) {
  _transform = m;
  // The inverse transpose keeps normals perpendicular under uneven scale: with scale (2, 1, 1),
  // normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
  _normalMatrix = m.inverse().transpose();
}

uint32_t MeshBuilder::AddVertex(const Vector3& p, const Vector3& n, const Vector2& uv) {
  auto index = static_cast<uint32_t>(_mesh.vertices.size());
  _mesh.vertices.push_back(_transform.MultiplyPoint3x4(p));
  Vector3 wn = _normalMatrix.MultiplyVector(n);
  _mesh.normals.push_back(wn.sqrMagnitude() > 1e-12f ? wn.normalized() : Vector3::up());
  _mesh.uv.push_back(uv);
  _mesh.colors.push_back(_color);
  return index;
}

// Samples point on a lattice, builds triangles with summed normals, then emits vertices and
// indices. With 4 columns and 1 row that is 5 x 2 = 10 points and up to 8 triangles. For winding,
// outward only has to point to the correct side, since just its sign is used; it becomes the
// normal itself where no triangle contributed one. wrapU says that the first and last columns
// coincide.
void MeshBuilder::Grid(int columns, int rows, bool wrapU,
                       const std::function<Vector3(float, float)>& point,
                       const std::function<Vector3(const Vector3&)>& outward) {
  columns = std::max(columns, 1);
  rows = std::max(rows, 1);
  const int w = columns + 1, h = rows + 1;
  std::vector<Vector3> p(static_cast<size_t>(w * h)), n(static_cast<size_t>(w * h));
  auto at = [w](int i, int j) { return static_cast<size_t>(j * w + i); };
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      p[at(i, j)] = point(static_cast<float>(i) / columns, static_cast<float>(j) / rows);
  // Each quad's two triangles, wound to face outwards; their normals summed at the corners.
  struct Tri {
    size_t a, b, c;
  };
  std::vector<Tri> tris;
  tris.reserve(static_cast<size_t>(columns * rows * 2));
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      size_t q[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      Vector3 centre = (p[q[0]] + p[q[1]] + p[q[2]] + p[q[3]]) * 0.25f;
      Vector3 out = outward(centre);
      for (Tri t : {Tri{q[0], q[1], q[2]}, Tri{q[0], q[2], q[3]}}) {
        // Left at its full length, twice the triangle's area, so larger faces weigh more in the
        // corner normals.
        Vector3 cross = Vector3::Cross(p[t.b] - p[t.a], p[t.c] - p[t.a]);
        if (cross.sqrMagnitude() < 1e-14f) continue;  // collapsed at a pole
        if (Vector3::Dot(cross, out) < 0) {
          std::swap(t.b, t.c);
          cross = cross * -1.0f;
        }
        for (size_t k : {t.a, t.b, t.c}) n[k] = n[k] + cross;
        tris.push_back(t);
      }
    }
  if (wrapU)
    for (int j = 0; j < h; ++j) {
      // The seam points are kept twice because their u differs, 0 and 1; giving both the same sum
      // hides the seam in the shading.
      Vector3 sum = n[at(0, j)] + n[at(columns, j)];
      n[at(0, j)] = n[at(columns, j)] = sum;
    }
  // Points where every face collapsed (poles) take the average of their row's neighbours.
  for (size_t k = 0; k < n.size(); ++k)
    if (n[k].sqrMagnitude() < 1e-14f) n[k] = outward(p[k]);
  const bool mirrored = Determinant3(_transform) < 0;
  auto base = static_cast<uint32_t>(_mesh.vertices.size());
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      AddVertex(p[at(i, j)], n[at(i, j)].normalized(),
                {static_cast<float>(i) / columns, static_cast<float>(j) / rows});
  for (const Tri& t : tris) {
    auto a = base + static_cast<uint32_t>(t.a), b = base + static_cast<uint32_t>(t.b),
         c = base + static_cast<uint32_t>(t.c);
    if (mirrored) std::swap(b, c);
    _mesh.triangles.insert(_mesh.triangles.end(), {a, b, c});
  }
}

void MeshBuilder::Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                       const Vector3& normal) {
  uint32_t i0 = AddVertex(a, normal, {0, 0}), i1 = AddVertex(b, normal, {1, 0}),
           i2 = AddVertex(c, normal, {1, 1}), i3 = AddVertex(d, normal, {0, 1});
  // The corners may come in either turning direction; comparing with normal finds which. The test
  // uses untransformed points, so a mirroring transform inverts its answer.
  bool flip = Vector3::Dot(Vector3::Cross(b - a, c - a), normal) < 0;
  if (Determinant3(_transform) < 0) flip = !flip;
  if (flip)
    _mesh.triangles.insert(_mesh.triangles.end(), {i0, i2, i1, i0, i3, i2});
  else
    _mesh.triangles.insert(_mesh.triangles.end(), {i0, i1, i2, i0, i2, i3});
}

void MeshBuilder::Box(const Vector3& center, const Vector3& size) {
  Vector3 h = size * 0.5f;
  struct Face {
    Vector3 n, u, v;
  };
  for (Face f : {Face{{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, Face{{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                 Face{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, Face{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                 Face{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, Face{{0, 0, -1}, {1, 0, 0}, {0, 1, 0}}}) {
    // The normal scaled by the half size reaches from the box centre to the middle of this side.
    // Each face gets its own four vertices, so edges stay sharp, and Quad sorts out the winding.
    Vector3 c = center + Vector3::Scale(f.n, h);
    Vector3 u = Vector3::Scale(f.u, h), v = Vector3::Scale(f.v, h);
    Quad(c - u - v, c + u - v, c + u + v, c - u + v, f.n);
  }
}

void MeshBuilder::Superellipsoid(const Vector3& center, const Vector3& radii, float exponent,
                                 int segments, int rings) {
  // Exponent 2 gives e = 1, a plain ellipsoid; 4 gives e = 0.5, which lifts cos 45° from 0.71 to
  // 0.84 and squares the shape off. The floor of 0.5 caps e at 4 and avoids dividing by zero.
  const float e = 2.0f / std::max(exponent, 0.5f);
  Grid(
      std::max(segments, 3), std::max(rings, 2), true,
      [&](float u, float v) {
        float lon = u * 2 * Mathf::PI, lat = (v - 0.5f) * Mathf::PI;
        float cl = std::cos(lat), sl = std::sin(lat);
        float r = SignedPow(cl, e);
        return center + Vector3{radii.x * r * SignedPow(std::cos(lon), e),
                                radii.y * SignedPow(sl, e),
                                radii.z * r * SignedPow(std::sin(lon), e)};
      },
      [&](const Vector3& q) { return q - center; });
}

void MeshBuilder::Capsule(const Vector3& a, const Vector3& b, float ra, float rb, int sides,
                          int capRings) {
  Vector3 axis = b - a;
  float length = axis.magnitude();
  if (length < 1e-6f) {
    Superellipsoid(a, Vector3::one() * std::max(ra, rb), 2, sides, capRings * 2 + 2);
    return;
  }
  Vector3 dir = axis / length, u, v;
  Basis(dir, u, v);
  capRings = std::max(capRings, 1);
  // With capRings = 3 there are 7 rows between 8 rings of points: rings 0 to 3 form a's cap, 4 to
  // 7 form b's, and the single row between 3 and 4 is the body.
  const int rows = capRings * 2 + 1;
  // Rows: a's cap from its tip to the equator, the body, b's cap from its equator to the tip.
  auto profile = [&](float t, float& along, float& radius) {
    // Recovers the whole row number from t = row / rows; truncating could land one row lower
    // through float error.
    int row = static_cast<int>(std::lround(t * rows));
    if (row <= capRings) {
      float ang = (1 - static_cast<float>(row) / capRings) * Mathf::PI * 0.5f;
      along = -std::sin(ang) * ra;
      radius = std::cos(ang) * ra;
    } else {
      float ang = static_cast<float>(row - capRings - 1) / capRings * Mathf::PI * 0.5f;
      along = length + std::sin(ang) * rb;
      radius = std::cos(ang) * rb;
    }
  };
  Grid(
      std::max(sides, 3), rows, true,
      [&](float s, float t) {
        float along = 0, radius = 0;
        profile(t, along, radius);
        float ang = s * 2 * Mathf::PI;
        return a + dir * along + (u * std::cos(ang) + v * std::sin(ang)) * radius;
      },
      [&](const Vector3& q) {
        // Outward from the nearest point of the axis.
        float t = Mathf::Clamp(Vector3::Dot(q - a, dir), 0.0f, length);
        Vector3 out = q - (a + dir * t);
        // A point on the axis itself has no sideways direction and takes that of the nearer end.
        return out.sqrMagnitude() > 1e-12f ? out : (t < length * 0.5f ? dir * -1.0f : dir);
      });
}

void MeshBuilder::Cylinder(const Vector3& a, const Vector3& b, float ra, float rb, int sides,
                           bool capA, bool capB) {
  Vector3 axis = b - a;
  float length = axis.magnitude();
  if (length < 1e-6f) return;
  Vector3 dir = axis / length, u, v;
  Basis(dir, u, v);
  sides = std::max(sides, 3);
  Grid(
      sides, 1, true,
      [&](float s, float t) {
        float ang = s * 2 * Mathf::PI;
        return a + dir * (length * t) +
               (u * std::cos(ang) + v * std::sin(ang)) * Mathf::Lerp(ra, rb, t);
      },
      [&](const Vector3& q) {
        float t = Mathf::Clamp(Vector3::Dot(q - a, dir), 0.0f, length);
        return q - (a + dir * t);
      });
  // Caps are separate discs with their own rim vertices, which keeps the edge between side and cap
  // sharp. A radius of 0 makes a cone tip and needs none.
  if (capA && ra > 0) Disc(a, dir * -1.0f, ra, sides);
  if (capB && rb > 0) Disc(b, dir, rb, sides);
}

void MeshBuilder::Disc(const Vector3& center, const Vector3& normal, float radius, int sides) {
  Vector3 n = normal.normalized(), u, v;
  Basis(n, u, v);
  sides = std::max(sides, 3);
  uint32_t c = AddVertex(center, n, {0.5f, 0.5f});
  std::vector<uint32_t> ring;
  // One point more than sides: the last repeats the first position, so the triangle loop can use i
  // + 1 without wrapping.
  for (int i = 0; i <= sides; ++i) {
    float ang = static_cast<float>(i) / sides * 2 * Mathf::PI;
    Vector3 d = u * std::cos(ang) + v * std::sin(ang);
    ring.push_back(AddVertex(center + d * radius, n,
                             {0.5f + std::cos(ang) * 0.5f, 0.5f + std::sin(ang) * 0.5f}));
  }
  for (int i = 0; i < sides; ++i) {
    uint32_t p = ring[static_cast<size_t>(i)], q = ring[static_cast<size_t>(i + 1)];
    const Vector3& pc = _mesh.vertices[c];
    Vector3 cross = Vector3::Cross(_mesh.vertices[p] - pc, _mesh.vertices[q] - pc);
    // Tested on the placed points, so a mirroring transform is covered too.
    bool flip = Vector3::Dot(cross, _normalMatrix.MultiplyVector(n)) < 0;
    if (flip)
      _mesh.triangles.insert(_mesh.triangles.end(), {c, q, p});
    else
      _mesh.triangles.insert(_mesh.triangles.end(), {c, p, q});
  }
}

void MeshBuilder::Torus(const Vector3& center, const Vector3& axis, float major, float minor,
                        int segments, int sides) {
  Vector3 n = axis.normalized(), u, v;
  Basis(n, u, v);
  Grid(
      std::max(segments, 3), std::max(sides, 3), true,
      [&](float s, float t) {
        float a = s * 2 * Mathf::PI, b = t * 2 * Mathf::PI;
        Vector3 radial = u * std::cos(a) + v * std::sin(a);
        return center + radial * (major + std::cos(b) * minor) + n * (std::sin(b) * minor);
      },
      [&](const Vector3& q) {
        Vector3 rel = q - center;
        // Removes the part along the axis, so flat leads towards the nearest point of the tube's
        // centre circle and rel - ring points outwards from there.
        Vector3 flat = rel - n * Vector3::Dot(rel, n);
        Vector3 ring = flat.sqrMagnitude() > 1e-12f ? flat.normalized() * major : Vector3::zero();
        return rel - ring;
      });
}

void MeshBuilder::Loft(const std::vector<LoftSection>& sections, int around) {
  if (sections.size() < 2) return;
  around = std::max(around, 8);
  const int rows = static_cast<int>(sections.size()) - 1;
  auto sectionPoint = [&](const LoftSection& s, float ang) {
    float e = 2.0f / std::max(s.roundness, 1.0f);
    float c = std::cos(ang), sn = std::sin(ang);
    float midY = (s.bottom + s.top) * 0.5f, halfH = (s.top - s.bottom) * 0.5f;
    float y = midY + halfH * SignedPow(sn, e);
    // Walls lean in towards the top by the section's top width.
    float share = Mathf::Lerp(1.0f, s.topWidth, Mathf::Clamp01((SignedPow(sn, e) + 1) * 0.5f));
    // At half height sn is 0, so a topWidth of 0.6 gives share = 0.8, against 1 at the foot and
    // 0.6 at the top.
    float x = s.centerX + s.halfWidth * share * SignedPow(c, e);
    return Vector3{x, y, s.z};
  };
  auto centreOf = [](const LoftSection& s) {
    return Vector3{s.centerX, (s.bottom + s.top) * 0.5f, s.z};
  };
  Grid(
      around, rows, true,
      [&](float s, float t) {
        int row = static_cast<int>(std::lround(t * rows));
        return sectionPoint(sections[static_cast<size_t>(row)], s * 2 * Mathf::PI);
      },
      [&](const Vector3& q) {
        // Outward from the centre line, between the two nearest sections.
        size_t k = 0;
        while (k + 2 < sections.size() && sections[k + 1].z < q.z) ++k;
        // The search expects sections in ascending z, as do the caps below, which face back at the
        // first section and forward at the last.
        const LoftSection& s0 = sections[k];
        const LoftSection& s1 = sections[k + 1];
        float t = Mathf::InverseLerp(s0.z, s1.z, q.z);
        Vector3 c = Vector3::Lerp(centreOf(s0), centreOf(s1), t);
        return Vector3{q.x - c.x, q.y - c.y, 0};
      });
  // Caps at both ends: fans round each end section's centre.
  for (size_t end : {size_t{0}, sections.size() - 1}) {
    const LoftSection& s = sections[end];
    Vector3 n = end == 0 ? Vector3::back() : Vector3::forward();
    Grid(
        around, 1, true,
        [&](float u, float t) {
          Vector3 rim = sectionPoint(s, u * 2 * Mathf::PI);
          // At t = 0 all points fall on the centre, so one of each quad's two triangles has no
          // area and Grid drops it.
          return Vector3::Lerp(centreOf(s), rim, t);
        },
        [&](const Vector3&) { return n; });
  }
}

}  // namespace apex
