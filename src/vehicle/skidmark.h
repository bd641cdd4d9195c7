// The tyre marks of every slipping wheel of a race scene, kept in a fixed ring of sections and
// drawn as one dynamic mesh.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/mesh.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"
#include "platform/render/material.h"
#include "vehicle/setup_once.h"

namespace apex {

class MeshFilter;
class MeshRenderer;

class Skidmark : public Component {
  APEX_COMPONENT(Skidmark)

 public:
  static constexpr int MAX_MARKS = 1024;         ///< sections in the ring
  static constexpr float MARK_WIDTH = 0.35f;     ///< trail width, world units
  static constexpr float GROUND_OFFSET = 0.02f;  ///< lift along the ground normal, world units
  static constexpr float MIN_DISTANCE = 1.0f;    ///< minimum spacing of a trail's sections
  static constexpr float MIN_SQR_DISTANCE = MIN_DISTANCE * MIN_DISTANCE;

  /// A four-component vector: the across-trail direction with w = 1.
  struct Tangent4 {
    float x = 0, y = 0, z = 0, w = 0;
  };

  /// One ring entry.
  struct MarkSection {
    Vector3 Pos;     ///< contact point lifted by GROUND_OFFSET along the normal
    Vector3 Normal;  ///< ground normal
    Tangent4 Tangent;
    Vector3 Posl;           ///< left edge point
    Vector3 Posr;           ///< right edge point
    uint8_t Intensity = 0;  ///< opacity 0..255
    int LastIndex = 0;      ///< previous section of the trail, -1 for a trail's first section
  };

  /// Setting: the marks' material (a transparent shader using the vertex alpha).
  std::shared_ptr<Material> skidmarksMaterial;

  static void Reflect(TypeBuilder<Skidmark>& t) {
    t.Field("skidmarksMaterial", &Skidmark::skidmarksMaterial);
  }

  void OnEnable() override;
  void LateUpdate() override;

  /// Adds a section after section `lastIndex` of the same trail (−1 starts a new trail) and
  /// returns the index to pass next time; −1 when nothing was written. `intensity` 0..1 (higher
  /// is clamped, negative refused).
  int AddSkidMark(const Vector3& pos, const Vector3& normal, float intensity, int lastIndex);
  /// Removes every mark from the mesh; the ring keeps its sections and write position.
  void ClearSkidmarks();

  int markIndex = 0;  ///< ring index where the next section is written
  /// MAX_MARKS sections once made: when enabled, or with nobody watching at the first mark.
  std::vector<MarkSection> skidmarks;
  std::shared_ptr<Mesh> marksMesh;
  Ref<MeshRenderer> mr;             ///< renders marksMesh (added when missing)
  Ref<MeshFilter> mf;               ///< holds marksMesh (added when missing)
  std::vector<Vector3> vertices;    ///< 4 per ring entry
  std::vector<Vector3> normals;     ///< 4 per ring entry
  std::vector<Tangent4> tangents;   ///< 4 per ring entry
  std::vector<Color> colors;        ///< 4 per ring entry; black, alpha = intensity / 255
  std::vector<Vector2> uvs;         ///< 4 per ring entry
  std::vector<uint32_t> triangles;  ///< 6 per ring entry
  bool updated = false;             ///< arrays changed since the last upload
  bool haveSetBounds = false;       ///< the mesh bounds were set once

 private:
  /// The ring and the mesh arrays, all sections empty.
  void MakeRing();
  void UpdateSkidmarksMesh(int index, const MarkSection& previous);
  SetupOnce _setup;
};

}  // namespace apex
