// Simple generated meshes (boxes, cylinders, spheres) for vehicle bodies, wheels and scenery,
// and the mesh file format that names them: {"primitive": "box", "size": [x, y, z]}.
#pragma once

#include <memory>
#include <string>

#include "platform/core/mesh.h"
#include "platform/core/reflection.h"

namespace apex {

class MeshPrimitives {
 public:
  /// A box centred on the origin with flat-shaded faces.
  static std::shared_ptr<Mesh> Box(const Vector3& size);
  /// A cylinder centred on the origin along the x axis (a wheel), capped at both ends.
  static std::shared_ptr<Mesh> Cylinder(float radius, float width, int segments);
  /// A UV sphere centred on the origin.
  static std::shared_ptr<Mesh> Sphere(float radius, int segments);
  /// Reads a mesh file: {"primitive": "box", "size": [1, 1, 1]},
  /// {"primitive": "cylinder", "radius": 0.5, "width": 0.3, "segments": 24} or
  /// {"primitive": "sphere", "radius": 0.5, "segments": 16}. Errors name the file and field.
  static Result<std::shared_ptr<Mesh>> LoadJson(const Json& json, const std::string& file);
};

}  // namespace apex
