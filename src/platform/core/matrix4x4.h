// Column-major 4x4 float matrix for poses, cameras and projections.
#pragma once

#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4x4 {
  /// m[column][row]
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4x4 identity() { return {}; }
  /// Translation, then rotation, then scale applied to a point: T * R * S.
  static Matrix4x4 TRS(const Vector3& pos, const Quaternion& rot, const Vector3& scale);
  /// Perspective projection (OpenGL clip space, -1..1 depth), fov vertical in degrees, for a
  /// view that looks along +z: clip w = view z, near maps to -1 and far to +1.
  /// Identity when fov, aspect or the depth range is degenerate.
  static Matrix4x4 Perspective(float fovDeg, float aspect, float zNear, float zFar);
  /// Orthographic projection of the box left..right, bottom..top, zNear..zFar of a +z view onto
  /// -1..1 on every axis. Identity when an extent is zero.
  static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
  /// View matrix of a camera at `eye` looking at `target` (left-handed, +z forward): world to
  /// view space, the inverse of the pose TRS(eye, LookRotation(target - eye, up), one).
  static Matrix4x4 LookAt(const Vector3& eye, const Vector3& target, const Vector3& up);

  float Get(int row, int column) const { return m[column][row]; }
  void Set(int row, int column, float v) { m[column][row] = v; }
  Vector4 GetColumn(int c) const { return {m[c][0], m[c][1], m[c][2], m[c][3]}; }
  Vector4 GetRow(int r) const { return {m[0][r], m[1][r], m[2][r], m[3][r]}; }

  Matrix4x4 operator*(const Matrix4x4& o) const;
  Vector4 operator*(const Vector4& v) const;
  Vector3 MultiplyPoint(const Vector3& p) const;     ///< with perspective divide (none at w 0)
  Vector3 MultiplyPoint3x4(const Vector3& p) const;  ///< affine part only
  Vector3 MultiplyVector(const Vector3& v) const;    ///< rotation/scale only
  /// All zeros when the matrix is singular.
  Matrix4x4 inverse() const;
  Matrix4x4 transpose() const;
};

}  // namespace apex
