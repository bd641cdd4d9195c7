// Appends shapes to a mesh: boxes, rounded solids (superellipsoids), tapered capsules, tubes,
// discs, tori and lofts through cross-sections, each placed by a transform and painted with a
// vertex colour. Every triangle winds clockwise seen from outside; smooth shapes get smooth
// normals, boxes flat ones. Vehicle bodies, wheels, riders and scenery are made with it.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/mesh.h"

namespace apex {

/// One cross-section of a loft: a rounded rectangle across x (width) and y (height) at a
/// position along z. `roundness` 2 is an ellipse; larger values square it off.
struct LoftSection {
  float z = 0;
  float halfWidth = 0.5f;
  float bottom = 0, top = 1;  ///< y of the lowest and highest point
  float roundness = 2.5f;     ///< superellipse exponent, >= 1
  /// Share of the width left at the top (1: walls straight up, below 1: they lean in).
  float topWidth = 1;
  float centerX = 0;
};

class MeshBuilder {
 public:
  explicit MeshBuilder(Mesh& mesh) : _mesh(mesh) {}

  /// Placement of the shapes that follow (points and normals pass through it).
  void SetTransform(const Matrix4x4& m);
  const Matrix4x4& transform() const { return _transform; }
  void SetColor(const Color& c) { _color = c; }
  const Color& color() const { return _color; }

  /// A box with flat faces; uv spans each face.
  void Box(const Vector3& center, const Vector3& size);
  /// A rounded solid of half sizes `radii`: exponent 2 an ellipsoid, larger ones towards a box
  /// with rounded edges.
  void Superellipsoid(const Vector3& center, const Vector3& radii, float exponent = 2,
                      int segments = 16, int rings = 10);
  void Ellipsoid(const Vector3& center, const Vector3& radii, int segments = 16, int rings = 10) {
    Superellipsoid(center, radii, 2, segments, rings);
  }
  /// A limb-like solid from `a` to `b`, radius `ra` at a and `rb` at b, with rounded ends.
  void Capsule(const Vector3& a, const Vector3& b, float ra, float rb, int sides = 10,
               int capRings = 3);
  /// A tube (or cone) from `a` to `b`; caps close the ends when asked.
  void Cylinder(const Vector3& a, const Vector3& b, float ra, float rb, int sides = 16,
                bool capA = true, bool capB = true);
  /// A flat round plate facing `normal`.
  void Disc(const Vector3& center, const Vector3& normal, float radius, int sides = 16);
  /// A ring round `axis`: tube radius `minor` at distance `major` from the centre.
  void Torus(const Vector3& center, const Vector3& axis, float major, float minor,
             int segments = 24, int sides = 10);
  /// A closed body through the sections (ordered along z), capped at both ends.
  void Loft(const std::vector<LoftSection>& sections, int around = 24);
  /// A quad a-b-c-d (in order round its edge) facing `normal`.
  void Quad(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
            const Vector3& normal);

  /// A grid of (columns + 1) x (rows + 1) points from `point(u, v)`, u and v in 0..1, joined
  /// into quads that face `outward(point)`; normals are averaged over the faces around each
  /// point (across the seam too when `wrapU`).
  void Grid(int columns, int rows, bool wrapU, const std::function<Vector3(float, float)>& point,
            const std::function<Vector3(const Vector3&)>& outward);

 private:
  uint32_t AddVertex(const Vector3& localPoint, const Vector3& localNormal, const Vector2& uv);

  Mesh& _mesh;
  Matrix4x4 _transform;
  Matrix4x4 _normalMatrix;
  Color _color = Color::white();
};

}  // namespace apex
