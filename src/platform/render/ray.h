// A half line from an origin along a unit direction (picking through the screen).
#pragma once

#include "platform/core/vector3.h"

namespace apex {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward();  ///< unit length

  Ray() = default;
  Ray(const Vector3& o, const Vector3& d) : origin(o), direction(d.normalized()) {}
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace apex
