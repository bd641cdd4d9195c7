// Rotation quaternion: construction from angles and frames, interpolation and composition.
#include "platform/core/quaternion.h"

#include <algorithm>
#include <cmath>

namespace apex {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDeg2Rad = kPi / 180.0;
constexpr double kRad2Deg = 180.0 / kPi;

// Rotation matrix with rows r[row][col], computed in double to keep angle extraction precise.
struct Basis {
  double r[3][3];
};

Basis ToBasis(const Quaternion& q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  double n = x * x + y * y + z * z + w * w;
  double s = n > 0 ? 2.0 / n : 0.0;  // also normalizes a quaternion that is not unit length
  Basis b;
  b.r[0][0] = 1 - s * (y * y + z * z);
  b.r[0][1] = s * (x * y - w * z);
  b.r[0][2] = s * (x * z + w * y);
  b.r[1][0] = s * (x * y + w * z);
  b.r[1][1] = 1 - s * (x * x + z * z);
  b.r[1][2] = s * (y * z - w * x);
  b.r[2][0] = s * (x * z - w * y);
  b.r[2][1] = s * (y * z + w * x);
  b.r[2][2] = 1 - s * (x * x + y * y);
  return b;
}

// Quaternion of an orthonormal basis whose columns are the rotated x, y and z axes.
Quaternion FromColumns(const Vector3& right, const Vector3& up, const Vector3& forward) {
  double m00 = right.x, m10 = right.y, m20 = right.z;
  double m01 = up.x, m11 = up.y, m21 = up.z;
  double m02 = forward.x, m12 = forward.y, m22 = forward.z;
  double trace = m00 + m11 + m22;
  double x, y, z, w;
  // Take the square root of the largest diagonal term to avoid cancellation.
  if (trace > 0) {
    double s = std::sqrt(trace + 1.0) * 2;
    w = 0.25 * s;
    x = (m21 - m12) / s;
    y = (m02 - m20) / s;
    z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    double s = std::sqrt(1.0 + m00 - m11 - m22) * 2;
    w = (m21 - m12) / s;
    x = 0.25 * s;
    y = (m01 + m10) / s;
    z = (m02 + m20) / s;
  } else if (m11 > m22) {
    double s = std::sqrt(1.0 + m11 - m00 - m22) * 2;
    w = (m02 - m20) / s;
    x = (m01 + m10) / s;
    y = 0.25 * s;
    z = (m12 + m21) / s;
  } else {
    double s = std::sqrt(1.0 + m22 - m00 - m11) * 2;
    w = (m10 - m01) / s;
    x = (m02 + m20) / s;
    y = (m12 + m21) / s;
    z = 0.25 * s;
  }
  return Quaternion(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                    static_cast<float>(w))
      .normalized();
}

// Degrees wrapped into [0, 360); a tiny negative angle must not round up to 360.
float WrapDegrees(double rad) {
  double deg = std::fmod(rad * kRad2Deg, 360.0);
  if (deg < 0) deg += 360.0;
  float f = static_cast<float>(deg);
  return f >= 360.0f ? 0.0f : f;
}

}  // namespace

Quaternion Quaternion::Euler(float xDeg, float yDeg, float zDeg) {
  double hx = xDeg * kDeg2Rad * 0.5, hy = yDeg * kDeg2Rad * 0.5, hz = zDeg * kDeg2Rad * 0.5;
  double sx = std::sin(hx), cx = std::cos(hx);
  double sy = std::sin(hy), cy = std::cos(hy);
  double sz = std::sin(hz), cz = std::cos(hz);
  // qy * qx * qz expanded, so z is applied first, then x, then y.
  double x = cy * sx * cz + sy * cx * sz;
  double y = sy * cx * cz - cy * sx * sz;
  double z = cy * cx * sz - sy * sx * cz;
  double w = cy * cx * cz + sy * sx * sz;
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
          static_cast<float>(w)};
}

Vector3 Quaternion::eulerAngles() const {
  if (x == 0 && y == 0 && z == 0 && w == 0) return Vector3::zero();
  // R = Ry(b) * Rx(a) * Rz(c): r12 = -sin(a); r10, r11 = cos(a) (sin c, cos c);
  // r02, r22 = cos(a) (sin b, cos b).
  Basis b = ToBasis(*this);
  double cosX = std::sqrt(b.r[1][0] * b.r[1][0] + b.r[1][1] * b.r[1][1]);
  double ax = std::atan2(-b.r[1][2], cosX);
  // Close to +-90 degrees of pitch z and y turn about the same axis; give it all to y.
  double az = cosX < 1e-6 ? 0.0 : std::atan2(b.r[1][0], b.r[1][1]);
  // y from the matrix with z already taken out, so the three angles stay consistent near the
  // pole: N = R * Rz(-c) = Ry(b) * Rx(a), with n00 = cos b and n20 = -sin b.
  double sc = std::sin(az), cc = std::cos(az);
  double n00 = b.r[0][0] * cc - b.r[0][1] * sc;
  double n20 = b.r[2][0] * cc - b.r[2][1] * sc;
  double ay = std::atan2(-n20, n00);
  return {WrapDegrees(ax), WrapDegrees(ay), WrapDegrees(az)};
}

Quaternion Quaternion::AngleAxis(float angleDeg, const Vector3& axis) {
  Vector3 n = axis.normalized();
  if (n == Vector3::zero()) return identity();
  double half = angleDeg * kDeg2Rad * 0.5;
  float s = static_cast<float>(std::sin(half));
  return {n.x * s, n.y * s, n.z * s, static_cast<float>(std::cos(half))};
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  Vector3 f = forward.normalized();
  if (f == Vector3::zero()) return identity();
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-10f * up.sqrMagnitude() || r.sqrMagnitude() < 1e-20f) {
    // No usable up (zero or along forward): the shortest turn of +z onto forward.
    return FromToRotation(Vector3::forward(), f);
  }
  r.Normalize();
  Vector3 u = Vector3::Cross(f, r);
  return FromColumns(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  double la =
      std::sqrt(static_cast<double>(from.x) * from.x + static_cast<double>(from.y) * from.y +
                static_cast<double>(from.z) * from.z);
  double lb = std::sqrt(static_cast<double>(to.x) * to.x + static_cast<double>(to.y) * to.y +
                        static_cast<double>(to.z) * to.z);
  if (!(la > 1e-20) || !(lb > 1e-20)) return identity();
  double ax = from.x / la, ay = from.y / la, az = from.z / la;
  double bx = to.x / lb, by = to.y / lb, bz = to.z / lb;
  // (a x b, 1 + a.b) is the doubled half-angle quaternion; in double it stays accurate for
  // every angle short of an exact half turn.
  double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  double w = std::max(0.0, 1.0 + ax * bx + ay * by + az * bz);
  double n = std::sqrt(cx * cx + cy * cy + cz * cz + w * w);
  if (n < 1e-12) {
    // Opposite directions: half a turn about an axis perpendicular to `from`.
    Vector3 a(static_cast<float>(ax), static_cast<float>(ay), static_cast<float>(az));
    Vector3 axis = Vector3::Cross(Vector3::right(), a);
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up(), a);
    axis.Normalize();
    return {axis.x, axis.y, axis.z, 0};
  }
  return {static_cast<float>(cx / n), static_cast<float>(cy / n), static_cast<float>(cz / n),
          static_cast<float>(w / n)};
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  float n = Dot(q, q);
  if (!(n > 0)) return identity();
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quaternion qa = a.normalized(), qb = b.normalized();
  double d = Dot(qa, qb);
  double sign = 1;
  if (d < 0) {  // q and -q are the same rotation; take the one on the shorter arc
    d = -d;
    sign = -1;
  }
  double wa, wb;
  if (d > 0.9995) {
    // Nearly equal: sin(theta) is too small to divide by, and a straight line is exact enough.
    wa = 1 - t;
    wb = t * sign;
  } else {
    double theta = std::acos(d);
    double s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s * sign;
  }
  return Quaternion(
             static_cast<float>(wa * qa.x + wb * qb.x), static_cast<float>(wa * qa.y + wb * qb.y),
             static_cast<float>(wa * qa.z + wb * qb.z), static_cast<float>(wa * qa.w + wb * qb.w))
      .normalized();
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  Quaternion qa = a.normalized(), qb = b.normalized();
  float wb = Dot(qa, qb) < 0 ? -t : t;
  float wa = 1 - t;
  return Quaternion(wa * qa.x + wb * qb.x, wa * qa.y + wb * qb.y, wa * qa.z + wb * qb.z,
                    wa * qa.w + wb * qb.w)
      .normalized();
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to, float maxDeg) {
  float angle = Angle(from, to);
  if (angle == 0) return to.normalized();
  return Slerp(from, to, maxDeg / angle);
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The angle of the relative rotation a^-1 * b; atan2 keeps small angles precise.
  Quaternion r = Inverse(a.normalized()) * b.normalized();
  double v = std::sqrt(static_cast<double>(r.x) * r.x + static_cast<double>(r.y) * r.y +
                       static_cast<double>(r.z) * r.z);
  return static_cast<float>(2.0 * std::atan2(v, std::fabs(static_cast<double>(r.w))) * kRad2Deg);
}

float Quaternion::Dot(const Quaternion& a, const Quaternion& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Quaternion Quaternion::normalized() const {
  float n = std::sqrt(Dot(*this, *this));
  if (!(n > 1e-20f)) return identity();
  return {x / n, y / n, z / n, w / n};
}

Quaternion Quaternion::operator*(const Quaternion& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vector3 Quaternion::operator*(const Vector3& v) const {
  // v + w t + q x t with t = 2 (q x v): the rotation q v q* without building a matrix.
  Vector3 q(x, y, z);
  Vector3 t = Vector3::Cross(q, v) * 2.0f;
  return v + t * w + Vector3::Cross(q, t);
}

}  // namespace apex
