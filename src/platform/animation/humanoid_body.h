// A humanoid rider or driver: builds the rig's bones under its object when it wakes, a helmet on
// the head, and draws the body as rounded segments that follow their bones (limbs, torso,
// hands with fingers, boots), gathered into one mesh so a whole body is one draw.
#pragma once

#include <memory>
#include <vector>

#include "platform/animation/human_body_bones.h"
#include "platform/core/color.h"
#include "platform/core/component.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/mesh.h"
#include "platform/render/material.h"
#include "platform/render/will_render_object.h"

namespace apex {

/// Sits on the rig's root object beside its Animator. The body's mesh is updated just before a
/// camera draws it (once a frame), so headless runs never pay for it.
class HumanoidBody : public Component, public WillRenderObject {
  APEX_COMPONENT(HumanoidBody)

 public:
  HumanoidBody() = default;
  /// The copy keeps the segment shapes but draws into a mesh of its own, from its own bones.
  HumanoidBody(const HumanoidBody& other);

  float height = 1.75f;  ///< metres, head to heel standing
  float bulk = 1;        ///< girth of the limbs and torso, 0.5..2
  Color suitColor{0.15f, 0.3f, 0.8f, 1};
  Color trimColor{0.95f, 0.95f, 0.95f, 1};
  Color gloveColor{0.08f, 0.08f, 0.09f, 1};
  Color bootColor{0.1f, 0.1f, 0.11f, 1};
  /// The body's material; the colours above are vertex colours it multiplies.
  std::shared_ptr<Material> material;
  bool helmet = true;
  /// The helmet shell's material (the visor is a dark vertex colour in the same mesh).
  std::shared_ptr<Material> helmetMaterial;

  static void Reflect(TypeBuilder<HumanoidBody>& t);

  void Awake() override;
  /// Makes what is missing: the bones, the helmet, the segment shapes and the drawn mesh.
  void Build();
  /// Poses the segments into the drawn mesh from the bones as they are now; segments whose bone
  /// has not moved against the body keep their vertices, and an unchanged pose is not sent to
  /// the GPU again.
  void UpdateMesh();
  void OnWillRenderObject(Camera& camera) override;

  /// The mesh drawn (null before Build).
  const std::shared_ptr<Mesh>& mesh() const { return _mesh; }
  /// How many segments the body is drawn with.
  size_t segmentCount() const { return _segments.size(); }

 private:
  struct Segment {
    HumanBodyBones bone = HumanBodyBones::Hips;
    uint32_t first = 0, count = 0;  ///< vertex range in `_local`
  };
  void BuildSegments();
  void BuildHelmet(Transform& head);
  Transform* Bone(HumanBodyBones bone);

  Mesh _local;  ///< every segment, each in the space of its bone
  std::vector<Segment> _segments;
  std::vector<Ref<Transform>> _bones;
  std::shared_ptr<Mesh> _mesh;
  /// Each segment's bone-to-body matrix its vertices were last posed with.
  std::vector<Matrix4x4> _pose;
  int64_t _lastFrame = -1;
};

}  // namespace apex
