// Column-major 4x4 matrices: poses, left-handed views and OpenGL clip-space projections.
#include "platform/core/matrix4x4.h"

#include <cmath>

namespace apex {

namespace {

// Builds pose, view and projection matrices and applies them to column vectors, so in A * B the
// matrix B acts first. Storage is m[column][row], which puts translation in m[3][0..2]. A new
// matrix starts as the identity, and the builders rely on that for entries they don't write; Zero
// serves those that need the rest cleared. Degenerate projections fall back to the identity, while
// a matrix that can't be inverted gives all zeros.
Matrix4x4 Zero() {
  Matrix4x4 r;
  for (auto& column : r.m)
    for (float& v : column) v = 0;
  return r;
}

}  // namespace

Matrix4x4 Matrix4x4::TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale) {
  // Normalized so that the length of each column comes from scale alone, not from a quaternion
  // that has drifted off unit length.
  Quaternion q = rot.normalized();
  // Columns are the rotated unit axes, each stretched by its scale.
  Vector3 axes[3] = {q * Vector3::right() * scale.x, q * Vector3::up() * scale.y,
                     q * Vector3::forward() * scale.z};
  Matrix4x4 r;
  for (int c = 0; c < 3; ++c) {
    r.m[c][0] = axes[c].x;
    r.m[c][1] = axes[c].y;
    r.m[c][2] = axes[c].z;
    r.m[c][3] = 0;
  }
  r.m[3][0] = pos.x;
  r.m[3][1] = pos.y;
  r.m[3][2] = pos.z;
  r.m[3][3] = 1;
  return r;
}

Matrix4x4 Matrix4x4::Perspective(float fovDeg, float aspect, float zNear, float zFar) {
  // Dividing by 360 instead of 180 takes half the angle while converting to radians: 90 degrees
  // gives tan(45 degrees) = 1, so focal is 1.
  double tanHalf = std::tan(fovDeg * 3.14159265358979323846 / 360.0);
  // The negated comparisons also reject NaN, which a plain <= 0 test would let through.
  if (!(tanHalf > 0) || !std::isfinite(tanHalf) || !(aspect > 0) || zNear == zFar)
    return identity();
  double focal = 1.0 / tanHalf;
  double depth = static_cast<double>(zFar) - zNear;
  // Starting from zeros matters for m[3][3]: the identity's 1 there would make clip w equal z + 1
  // instead of z.
  Matrix4x4 r = Zero();
  r.m[0][0] = static_cast<float>(focal / aspect);
  r.m[1][1] = static_cast<float>(focal);
  // The view looks along +z, so clip w = +z and depth maps near..far onto -1..1.
  r.m[2][2] = static_cast<float>((static_cast<double>(zFar) + zNear) / depth);
  r.m[2][3] = 1;
  // With near 1 and far 3, m[2][2] is 2 and this term is -3. Depth 1 gives (2 - 3) / 1 = -1 and
  // depth 3 gives (6 - 3) / 3 = 1 after the divide by w.
  r.m[3][2] = static_cast<float>(-2.0 * zFar * zNear / depth);
  return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear,
                           float zFar) {
  if (left == right || bottom == top || zNear == zFar) return identity();
  double w = static_cast<double>(right) - left;
  double h = static_cast<double>(top) - bottom;
  double d = static_cast<double>(zFar) - zNear;
  // The identity's last row is kept, so w stays 1 and the perspective divide changes nothing.
  Matrix4x4 r;
  r.m[0][0] = static_cast<float>(2.0 / w);
  r.m[1][1] = static_cast<float>(2.0 / h);
  r.m[2][2] = static_cast<float>(2.0 / d);  // +z forward: near -> -1, far -> +1
  // Moves the centre of the box to 0. For left 0 and right 10 the scale is 0.2 and the offset -1,
  // so x = 0 maps to -1 and x = 10 to 1.
  r.m[3][0] = static_cast<float>(-(static_cast<double>(right) + left) / w);
  r.m[3][1] = static_cast<float>(-(static_cast<double>(top) + bottom) / h);
  r.m[3][2] = static_cast<float>(-(static_cast<double>(zFar) + zNear) / d);
  return r;
}

Matrix4x4 Matrix4x4::LookAt(const Vector3& eye, const Vector3& target, const Vector3& up) {
  // The inverse of the camera pose: rows are the camera axes, then -axis . eye.
  Quaternion q = Quaternion::LookRotation(target - eye, up);
  // The axes are perpendicular and of unit length, so writing them as rows transposes the camera's
  // rotation, which is the same as inverting it.
  Vector3 axes[3] = {q * Vector3::right(), q * Vector3::up(), q * Vector3::forward()};
  Matrix4x4 r;
  for (int row = 0; row < 3; ++row) {
    r.m[0][row] = axes[row].x;
    r.m[1][row] = axes[row].y;
    r.m[2][row] = axes[row].z;
    // This offset is taken along the rotated axes, not in world axes, so that the eye itself lands
    // on the view-space origin.
    r.m[3][row] = -Vector3::Dot(axes[row], eye);
  }
  return r;
}

// Column c of the result is this matrix applied to column c of o. The sums go to a separate r, so
// m = m * m reads only unmodified entries.
Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row)
      r.m[c][row] = m[0][row] * o.m[c][0] + m[1][row] * o.m[c][1] + m[2][row] * o.m[c][2] +
                    m[3][row] * o.m[c][3];
  return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
  Vector4 r;
  r.x = m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w;
  r.y = m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w;
  r.z = m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w;
  r.w = m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w;
  return r;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
  // The w of 1 brings in the translation column; the divide below matters only when the last row
  // isn't 0, 0, 0, 1, as with Perspective.
  Vector4 r = *this * Vector4{p.x, p.y, p.z, 1};
  if (r.w == 0) return {r.x, r.y, r.z};  // a point at infinity has no finite projection
  return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Skips the last row and the divide, so it agrees with MultiplyPoint for poses and views but not
// for a perspective projection.
Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
  return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
          m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
          m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

// Leaves out column 3, as if w were 0, so directions and offsets don't shift with the position.
// Lengths still change with scale.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

// Fills inv with the adjugate, the cofactors already transposed, then divides by the determinant.
// Both arrays use the column-major order of m, so the copies in and out need no index swap.
Matrix4x4 Matrix4x4::inverse() const {
  // Cofactor expansion in double: a[i] is element (row i % 4, column i / 4).
  double a[16];
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) a[c * 4 + row] = m[c][row];
  double inv[16];
  inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
           a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
  inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
           a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
  inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
           a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
  inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
            a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
  inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
           a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
  inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
           a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
  inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
           a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
  inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
            a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
  inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
           a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
  inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
           a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
  inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
            a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
  inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
            a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
  inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
           a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
  inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
           a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
  inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
            a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
  inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] +
            a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
  // Row 0 of the adjugate times column 0 of the matrix, which reuses cofactors computed above
  // instead of expanding the determinant again.
  double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
  // A TRS with a zero scale on one axis has a column of zeros and ends here. The test is for
  // exactly zero, so a nearly singular matrix still goes on and can give very large entries.
  if (det == 0 || !std::isfinite(det)) return Zero();
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.m[c][row] = static_cast<float>(inv[c * 4 + row] / det);
  return r;
}

// For a pure rotation this equals the inverse at far less cost; with scale or translation the two
// differ.
Matrix4x4 Matrix4x4::transpose() const {
  Matrix4x4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) r.m[c][row] = m[row][c];
  return r;
}

}  // namespace apex
