// The rider's body: bones, helmet and the segment shapes, and the per-frame posed mesh.
#include "platform/animation/humanoid_body.h"

#include <algorithm>
#include <cstring>

#include "platform/animation/animator.h"
#include "platform/animation/humanoid_skeleton.h"
#include "platform/core/presentation.h"
#include "platform/core/scene_object.h"
#include "platform/core/time.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_builder.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

namespace apex {
namespace {

using B = HumanBodyBones;

// Build also looks for this name under the head, so a body that already has its helmet, such as a
// copy, gets no second one.
constexpr const char* kHelmetName = "Helmet";

Color Darker(const Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

}  // namespace

// The bone references, the drawn mesh and its stored matrices are left out: the copy must find the
// bones of its own hierarchy and write its pose into its own mesh. The unposed shapes in _local
// and _segments are the same for both, so copying them saves a rebuild.
HumanoidBody::HumanoidBody(const HumanoidBody& other)
    : Component(other),
      WillRenderObject(other),
      height(other.height),
      bulk(other.bulk),
      suitColor(other.suitColor),
      trimColor(other.trimColor),
      gloveColor(other.gloveColor),
      bootColor(other.bootColor),
      material(other.material),
      helmet(other.helmet),
      helmetMaterial(other.helmetMaterial),
      _local(other._local),
      _segments(other._segments) {}

void HumanoidBody::Reflect(TypeBuilder<HumanoidBody>& t) {
  t.Field("height", &HumanoidBody::height)
      .Field("bulk", &HumanoidBody::bulk)
      .Field("suitColor", &HumanoidBody::suitColor)
      .Field("trimColor", &HumanoidBody::trimColor)
      .Field("gloveColor", &HumanoidBody::gloveColor)
      .Field("bootColor", &HumanoidBody::bootColor)
      .Field("material", &HumanoidBody::material)
      .Field("helmet", &HumanoidBody::helmet)
      .Field("helmetMaterial", &HumanoidBody::helmetMaterial);
}

void HumanoidBody::Awake() { Build(); }

Transform* HumanoidBody::Bone(HumanBodyBones bone) {
  // The search runs once and missing bones stay null in the cache, so whoever adds bones later
  // must clear _bones first, as Build does.
  if (_bones.empty()) {
    _bones.assign(static_cast<size_t>(B::LastBone), Ref<Transform>());
    transform()->Walk(false, [this](Transform& t) {
      B b = HumanBoneFromName(t.gameObject()->name);
      if (b != B::LastBone && !_bones[static_cast<size_t>(b)]) _bones[static_cast<size_t>(b)] = &t;
    });
  }
  auto i = static_cast<size_t>(bone);
  return i < _bones.size() ? _bones[i].get() : nullptr;
}

// Makes only what is missing, so bones, helmet, filter, renderer and materials that are already
// there are kept and a second call adds nothing twice.
void HumanoidBody::Build() {
  // The clamped values are written back to the fields, so the skeleton, helmet and segments all
  // use the same sizes.
  height = std::clamp(height, 0.5f, 3.0f);
  bulk = std::clamp(bulk, 0.5f, 2.0f);
  if (!Bone(B::Hips)) {
    std::vector<Transform*> bones;
    HumanoidSkeleton::Build(*transform(), height, bones);
    // The hips test above has filled the cache with the state before the bones existed; clearing
    // it makes the next lookup search again.
    _bones.clear();
    // The animator may have bound itself before these bones existed, and they are still at rest
    // now, as its rest pose requires.
    if (auto* animator = GetComponent<Animator>()) animator->Rebind();
  }
  if (Transform* head = Bone(B::Head); head && helmet) {
    bool has = false;
    for (int i = 0; i < head->childCount(); ++i)
      if (head->GetChild(i)->gameObject()->name == kHelmetName) has = true;
    if (!has) BuildHelmet(*head);
  }
  // The segment shapes (about 250 KB a rider) are only drawn: where no frame is drawn they wait
  // for the first posed mesh.
  if (_segments.empty() && Graphics::active) BuildSegments();
  // UpdateMesh does nothing without a filter, so this must come before the call at the end.
  if (!GetComponent<MeshFilter>()) AddComponent<MeshFilter>();
  auto* renderer = GetComponent<MeshRenderer>();
  if (!renderer) renderer = AddComponent<MeshRenderer>();
  // A renderer that already has materials keeps them, whatever the material field says.
  if (renderer->materials.empty()) {
    auto m = material ? material : std::make_shared<Material>("Standard");
    renderer->SetSharedMaterial(m);
  }
  // The posed copy of the mesh is made for drawing; with nobody watching it waits for a first
  // frame drawn (about 190 KB a rider).
  if (Presentation::enabled) UpdateMesh();
}

void HumanoidBody::BuildHelmet(Transform& head) {
  // The shape sizes below are for a body of the reference height; s scales them to this one.
  const float s = height / HumanoidSkeleton::kReferenceHeight;
  SceneObject* o = SceneObject::CreateIn(*gameObject()->scene(), kHelmetName, &head, true);
  o->SetLayer(gameObject()->layer());
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Helmet";
  // The shell is only drawn: where no frame is drawn the helmet stands empty (about 50 KB less
  // a rider).
  if (Graphics::active) {
    MeshBuilder b(*mesh);
    // A rounded shell a little longer than wide, the visor a dark band across its front, and a
    // chin guard below it.
    b.SetColor(Color::white());
    b.Superellipsoid({0, 0.085f * s, -0.01f * s}, Vector3{0.135f, 0.14f, 0.15f} * s, 2.3f, 20, 14);
    b.SetColor({0.06f, 0.07f, 0.09f, 1});
    // The visor reaches 0.06 + 0.1 = 0.16 forward and the shell -0.01 + 0.15 = 0.14, so the band
    // stands 0.02 proud of it at the front (before scaling).
    b.Superellipsoid({0, 0.075f * s, 0.06f * s}, Vector3{0.118f, 0.055f, 0.1f} * s, 2.6f, 18, 8);
    b.SetColor({0.85f, 0.85f, 0.86f, 1});
    b.Superellipsoid({0, -0.02f * s, 0.07f * s}, Vector3{0.1f, 0.04f, 0.085f} * s, 2.2f, 14, 6);
  }
  mesh->MarkChanged();
  o->AddComponent<MeshFilter>()->mesh = mesh;
  auto* r = o->AddComponent<MeshRenderer>();
  auto m = helmetMaterial ? helmetMaterial : std::make_shared<Material>("Standard");
  r->SetSharedMaterial(m);
}

void HumanoidBody::BuildSegments() {
  const float s = height / HumanoidSkeleton::kReferenceHeight;
  // Positions and lengths use s so that the shapes stay on the joints, while torso and limb
  // thickness uses g. Head, hands and feet use s alone, so bulk does not swell them. At the
  // reference height with bulk 1.2, s is 1 and g is 1.2.
  const float g = bulk * s;
  _local.Clear();
  _segments.clear();
  MeshBuilder b(_local);
  auto offset = [s](B bone) { return HumanoidSkeleton::RestOffset(bone) * s; };
  // Every vertex added between begin and end belongs to that one bone and later moves rigidly with
  // it. The end step fills in the count of the last segment, so the pairs must not nest.
  auto begin = [this](B bone) {
    _segments.push_back({bone, static_cast<uint32_t>(_local.vertices.size()), 0});
  };
  auto end = [this] {
    Segment& seg = _segments.back();
    seg.count = static_cast<uint32_t>(_local.vertices.size()) - seg.first;
  };
  const Color suit = suitColor, trim = trimColor, glove = gloveColor, boot = bootColor;

  // Each shape is given in its bone's own space with the joint at the origin, because UpdateMesh
  // multiplies it by that bone's matrix.
  begin(B::Hips);
  b.SetColor(Darker(suit, 0.8f));
  b.Superellipsoid({0, 0.02f * s, -0.01f * s}, Vector3{0.165f, 0.11f, 0.115f} * g, 2.6f, 16, 8);
  end();
  begin(B::Spine);
  b.SetColor(suit);
  b.Superellipsoid({0, 0.09f * s, 0}, Vector3{0.15f, 0.12f, 0.1f} * g, 2.4f, 16, 8);
  end();
  begin(B::Chest);
  b.SetColor(suit);
  b.Superellipsoid({0, 0.12f * s, 0.005f * s}, Vector3{0.185f, 0.15f, 0.115f} * g, 2.6f, 18, 10);
  b.SetColor(trim);
  // A stripe down the chest and a hump on the back, as racing leathers have.
  b.Superellipsoid({0, 0.12f * s, 0.1f * s}, Vector3{0.04f, 0.13f, 0.03f} * g, 2.5f, 8, 6);
  b.Superellipsoid({0, 0.2f * s, -0.11f * s}, Vector3{0.07f, 0.09f, 0.04f} * g, 2.2f, 10, 6);
  end();
  begin(B::Neck);
  b.SetColor(Darker(suit, 0.6f));
  b.Capsule({0, 0, 0}, offset(B::Head), 0.05f * g, 0.048f * g, 8, 2);
  end();
  begin(B::Head);
  b.SetColor({0.85f, 0.68f, 0.55f, 1});
  b.Ellipsoid({0, 0.08f * s, 0.01f * s}, Vector3{0.09f, 0.11f, 0.1f} * s, 12, 8);
  end();
  for (bool left : {true, false}) {
    B shoulder = left ? B::LeftShoulder : B::RightShoulder;
    B upperArm = left ? B::LeftUpperArm : B::RightUpperArm;
    B lowerArm = left ? B::LeftLowerArm : B::RightLowerArm;
    B hand = left ? B::LeftHand : B::RightHand;
    B upperLeg = left ? B::LeftUpperLeg : B::RightUpperLeg;
    B lowerLeg = left ? B::LeftLowerLeg : B::RightLowerLeg;
    B foot = left ? B::LeftFoot : B::RightFoot;
    B toes = left ? B::LeftToes : B::RightToes;
    begin(shoulder);
    b.SetColor(trim);
    b.Capsule({0, 0, 0}, offset(upperArm), 0.06f * g, 0.062f * g, 10, 2);
    end();
    begin(upperArm);
    b.SetColor(suit);
    // Neighbouring limb parts share the radius at their joint, 0.046 at the elbow and 0.062 at the
    // knee, so no step shows there.
    b.Capsule({0, 0, 0}, offset(lowerArm), 0.056f * g, 0.046f * g, 10, 2);
    end();
    begin(lowerArm);
    b.SetColor(suit);
    Vector3 wrist = offset(hand);
    // The sleeve ends at 0.7 of the way to the wrist and the glove's cuff starts at 0.62, so they
    // overlap and leave no gap; the cuff runs slightly past the wrist to meet the hand.
    b.Capsule({0, 0, 0}, wrist * 0.7f, 0.046f * g, 0.04f * g, 10, 2);
    b.SetColor(glove);
    b.Cylinder(wrist * 0.62f, wrist * 1.02f, 0.046f * g, 0.037f * g, 10, true, true);
    end();
    begin(hand);
    b.SetColor(glove);
    b.Superellipsoid({0, -0.045f * s, 0}, Vector3{0.022f, 0.05f, 0.045f} * s, 2.4f, 10, 6);
    end();
    // The loop relies on the enum's order: from the thumb's first joint, five fingers follow with
    // three joints each, 15 values per hand.
    int firstFinger = static_cast<int>(left ? B::LeftThumbProximal : B::RightThumbProximal);
    for (int k = 0; k < 15; ++k) {
      auto bone = static_cast<B>(firstFinger + k);
      bool last = k % 3 == 2;
      // A finger's last joint (k = 2, 5, 8, 11, 14) has no next joint to reach for, and k + 1
      // would be another finger's, so its length is 0.85 of its own offset. The other joints reach
      // to the next one.
      Vector3 tip = last ? offset(static_cast<B>(firstFinger + k)) * 0.85f
                         : offset(static_cast<B>(firstFinger + k + 1));
      // The first three values of k are the thumb, which is a little thicker.
      float r = (k < 3 ? 0.012f : 0.0105f) * s;
      begin(bone);
      b.SetColor(glove);
      b.Capsule({0, 0, 0}, tip, r, r * 0.9f, 6, 1);
      end();
    }
    begin(upperLeg);
    b.SetColor(suit);
    b.Capsule({0, 0, 0}, offset(lowerLeg), 0.085f * g, 0.062f * g, 12, 2);
    end();
    begin(lowerLeg);
    b.SetColor(trim);
    b.Ellipsoid({0, 0, 0.02f * s}, Vector3{0.065f, 0.06f, 0.06f} * g, 10, 6);  // knee slider
    b.SetColor(suit);
    Vector3 ankle = offset(foot);
    b.Capsule({0, 0, 0}, ankle * 0.55f, 0.062f * g, 0.05f * g, 10, 2);
    b.SetColor(boot);
    // The boot starts at half the shin and the suit ends at 0.55, so the two overlap.
    b.Cylinder(ankle * 0.5f, ankle, 0.056f * g, 0.05f * g, 10, true, true);
    end();
    begin(foot);
    b.SetColor(boot);
    b.Superellipsoid({0, -0.035f * s, 0.05f * s}, Vector3{0.05f, 0.045f, 0.12f} * s, 2.8f, 12, 6);
    end();
    begin(toes);
    b.SetColor(Darker(boot, 0.7f));
    b.Superellipsoid({0, 0, 0.02f * s}, Vector3{0.045f, 0.03f, 0.05f} * s, 2.5f, 8, 4);
    end();
  }
}

void HumanoidBody::OnWillRenderObject(Camera& /*camera*/) {
  // Several cameras may draw the body in one frame; only the first one poses the mesh.
  if (_lastFrame == Time::frameCount) return;
  _lastFrame = Time::frameCount;
  UpdateMesh();
}

void HumanoidBody::UpdateMesh() {
  auto* filter = GetComponent<MeshFilter>();
  if (!filter) return;
  // Build leaves the segments out when no frame is drawn, so the first posed mesh makes them here.
  if (_segments.empty()) BuildSegments();
  // A copy arrives holding its original's mesh: it draws into one of its own.
  bool fresh = _pose.size() != _segments.size();
  if (!_mesh || filter->mesh != _mesh) {
    fresh = true;
    _mesh = std::make_shared<Mesh>();
    _mesh->name = gameObject()->name + " body";
    _mesh->dynamic = true;
    // Texture coordinates, colours and triangles do not depend on the pose and are copied once;
    // vertices and normals only get their size here and are written per segment below.
    _mesh->uv = _local.uv;
    _mesh->colors = _local.colors;
    _mesh->triangles = _local.triangles;
    _mesh->vertices.resize(_local.vertices.size());
    _mesh->normals.resize(_local.normals.size());
    filter->mesh = _mesh;
  }
  // A fresh mesh holds no posed vertices, so the stored matrices are reset and the comparison
  // below is skipped for this pass.
  if (fresh) _pose.assign(_segments.size(), Matrix4x4{});
  bool changed = fresh;
  // The mesh is drawn by this object's renderer, so vertices must be in this object's space and
  // not in world space.
  const Matrix4x4 toRoot = transform()->worldToLocalMatrix();
  for (size_t k = 0; k < _segments.size(); ++k) {
    const Segment& seg = _segments[k];
    Transform* bone = Bone(seg.bone);
    if (!bone) continue;
    Matrix4x4 m = toRoot * bone->localToWorldMatrix();
    // A bone that has not moved relative to the root keeps its vertices. The comparison is bit by
    // bit, so a tiny difference costs a rewrite but never leaves an old pose in place.
    if (!fresh && std::memcmp(&m, &_pose[k], sizeof m) == 0) continue;
    _pose[k] = m;
    changed = true;
    for (uint32_t i = seg.first; i < seg.first + seg.count; ++i) {
      _mesh->vertices[i] = m.MultiplyPoint3x4(_local.vertices[i]);
      // A scale in the matrix would change the normal's length, so it is made unit length again.
      _mesh->normals[i] = m.MultiplyVector(_local.normals[i]).normalized();
    }
  }
  // A body whose pose stood still leaves the mesh unmarked.
  if (changed) _mesh->MarkChanged();
}

}  // namespace apex
