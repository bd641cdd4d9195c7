// Placing the generated meshes: each part is made in the vehicle's space and moved into the
// space of the object it hangs under, so it follows that object (a leaning chassis, turning
// handlebars, a spinning wheel).
#include "vehicle/vehicle_model.h"

#include <algorithm>
#include <cmath>

#include "platform/core/debug.h"
#include "platform/core/scene_object.h"
#include "platform/render/graphics.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_dials.h"

namespace apex {
namespace {

/// Moves a mesh's points and normals by `m`.
void MoveInto(Mesh& mesh, const Matrix4x4& m) {
  // Normals go through the inverse transpose, so they stay square to their surface when `m` scales
  // unevenly: with x doubled, a normal along (1, 1, 0) becomes (0.5, 1, 0) before it is brought
  // back to unit length.
  const Matrix4x4 normals = m.inverse().transpose();
  for (Vector3& v : mesh.vertices) v = m.MultiplyPoint3x4(v);
  for (Vector3& n : mesh.normals) {
    Vector3 w = normals.MultiplyVector(n);
    // A normal shorter than about 1e-6 has no usable direction left, so it becomes straight up
    // instead of being divided by almost nothing.
    n = w.sqrMagnitude() > 1e-12f ? w.normalized() : Vector3::up();
  }
  mesh.MarkChanged();
}

// An empty slot gets a fresh Standard material on each call, and the slot itself stays null; two
// parts with empty slots therefore do not share one.
std::shared_ptr<Material> OrDefault(const std::shared_ptr<Material>& m) {
  return m ? m : std::make_shared<Material>("Standard");
}

}  // namespace

void VehicleModel::Reflect(TypeBuilder<VehicleModel>& t) {
  t.Field("style", &VehicleModel::style)
      .Field("length", &VehicleModel::length)
      .Field("width", &VehicleModel::width)
      .Field("roofHeight", &VehicleModel::roofHeight)
      .Field("wheelRadius", &VehicleModel::wheelRadius)
      .Field("wheelWidth", &VehicleModel::wheelWidth)
      .Field("body", &VehicleModel::body)
      .Field("frontEnd", &VehicleModel::frontEnd)
      .Field("steeringWheel", &VehicleModel::steeringWheel)
      .Field("headLights", &VehicleModel::headLights)
      .Field("brakeLights", &VehicleModel::brakeLights)
      .Field("speedNeedle", &VehicleModel::speedNeedle)
      .Field("rpmNeedle", &VehicleModel::rpmNeedle)
      .Field("dialRadius", &VehicleModel::dialRadius)
      .Field("wheels", &VehicleModel::wheels)
      .Field("paint", &VehicleModel::paint)
      .Field("glass", &VehicleModel::glass)
      .Field("trim", &VehicleModel::trim)
      .Field("headLightGlow", &VehicleModel::headLightGlow)
      .Field("brakeLightGlow", &VehicleModel::brakeLightGlow)
      .Field("tyre", &VehicleModel::tyre)
      .Field("rim", &VehicleModel::rim);
}

// Without active graphics nothing is made and `_built` stays false, so a later call to Build can
// still do the work.
void VehicleModel::Awake() {
  if (Graphics::active) Build();
}

// Sizes come from the fields, clamped to workable ranges; axle positions come from the wheel
// transforms, taken into the vehicle's own space so that where the vehicle stands or faces does
// not matter.
VehicleMeasures VehicleModel::Measures() const {
  VehicleMeasures m;
  m.style = style;
  m.length = std::clamp(length, 0.5f, 20.0f);
  m.width = std::clamp(width, 0.2f, 6.0f);
  m.roofHeight = std::clamp(roofHeight, 0.5f, 6.0f);
  m.wheelRadius = std::clamp(wheelRadius, 0.05f, 2.0f);
  m.wheelWidth = std::clamp(wheelWidth, 0.02f, 1.0f);
  const Transform* root = transform();
  // The first live wheel seeds front, rear and height, because starting from 0 would win wrongly:
  // wheels at z -1 and -3 would give a front of 0. Track may start at 0, as it compares absolute
  // values. Wheels at z 1.35 and -1.3 with x of 0.78 either way give front 1.35, rear -1.3 and
  // track 0.78.
  bool any = false;
  float front = 0, rear = 0, track = 0, height = 0;
  for (const Ref<Transform>& w : wheels) {
    const Transform* t = w.get();
    if (!t) continue;
    Vector3 p = root->InverseTransformPoint(t->position());
    front = any ? std::max(front, p.z) : p.z;
    rear = any ? std::min(rear, p.z) : p.z;
    track = std::max(track, std::fabs(p.x));
    height = any ? std::min(height, p.y) : p.y;
    any = true;
  }
  // With no live wheel the defaults of VehicleMeasures stand.
  if (any) {
    m.frontAxleZ = front;
    m.rearAxleZ = rear;
    m.trackHalf = track;
    m.axleHeight = height;
  }
  if (const Transform* s = steeringWheel.get())
    m.steeringWheel = root->InverseTransformPoint(s->position());
  return m;
}

// Slots match by identity, not by content, and a null `from` matches none, so empty slots are
// never filled. Only the slots change: Build reads them while placing parts, so a swap made after
// it does not reach the renderers.
int VehicleModel::ReplaceMaterial(const Material* from, const std::shared_ptr<Material>& to) {
  int changed = 0;
  for (std::shared_ptr<Material>* slot :
       {&paint, &glass, &trim, &headLightGlow, &brakeLightGlow, &tyre, &rim})
    if (from && slot->get() == from) *slot = to, ++changed;
  return changed;
}

// Works once; a repeat call returns true and makes nothing. Dials must be merged into the trim and
// front-end meshes before those are placed, since placing moves the vertices out of vehicle space.
bool VehicleModel::Build() {
  if (_built) return true;
  _built = true;
  const VehicleMeasures measures = Measures();
  VehicleParts parts = VehicleMeshes::Body(measures);
  Transform* root = transform();
  Scene& scene = *gameObject()->scene();
  int made = 0;
  // Skips a part whose mesh or parent is null, without counting it. The pointer is taken by value,
  // so moving it into the filter leaves the caller's own pointer intact for the next wheel or
  // needle.
  auto place = [&](std::shared_ptr<Mesh> mesh, Transform* under, const char* name,
                   const std::shared_ptr<Material>& material, bool fromVehicleSpace, bool shadows) {
    if (!mesh || !under) return;
    // Goes from vehicle space to world and then into the parent's space. This edits the mesh in
    // place, so a mesh shared by several objects must pass false, or it would be moved again for
    // each one.
    if (fromVehicleSpace) MoveInto(*mesh, under->worldToLocalMatrix() * root->localToWorldMatrix());
    SceneObject* o = SceneObject::CreateIn(scene, name, under, false);
    o->SetLayer(under->gameObject()->layer());
    o->AddComponent<MeshFilter>()->mesh = std::move(mesh);
    auto* r = o->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(OrDefault(material));
    if (!shadows) r->shadowCastingMode = ShadowCastingMode::Off;
    // Switched on last, once layer, mesh and material are all set.
    o->SetActive(true);
    ++made;
  };
  // Dials cost no draw of their own: each face joins the mesh of the part its needle hangs on,
  // made round the needle's pivot in its parent's space; a needle is one small renderer.
  const float dialR = std::clamp(dialRadius, 0.01f, 0.5f);
  std::shared_ptr<Mesh> needleMesh;
  for (Transform* needle : {speedNeedle.get(), rpmNeedle.get()}) {
    if (!needle) continue;
    const bool onBars = parts.frontEnd && frontEnd && needle->IsChildOf(frontEnd.get());
    // A reference, so that a mesh created just below lands in `parts.trim` and is placed with it;
    // `onBars` already requires a front-end mesh, so only the trim can be missing here.
    std::shared_ptr<Mesh>& into = onBars ? parts.frontEnd : parts.trim;
    if (!into) {
      into = std::make_shared<Mesh>();
      into->name = "Dials";
    }
    Matrix4x4 parentToWorld = needle->parent() ? needle->parent()->localToWorldMatrix()
                                               : Matrix4x4::identity();
    // Takes the needle's position but not its rotation, so the face keeps its marks upright in the
    // parent's space whatever angle the needle starts at.
    const Matrix4x4 dialToWorld =
        parentToWorld *
        Matrix4x4::TRS(needle->localPosition(), Quaternion::identity(), Vector3::one());
    // A clock on the bars is stayed to their middle rather than left floating.
    Vector3 mount;
    // The origin of the front end, expressed in the dial's space as AddDial expects.
    if (onBars) mount = dialToWorld.inverse().MultiplyPoint3x4(frontEnd->position());
    // The dial goes through world into vehicle space, matching the mesh it joins, and is later
    // carried along when that mesh is placed. Only the rev counter gets the red marks.
    VehicleMeshes::AddDial(*into, root->worldToLocalMatrix() * dialToWorld, dialR,
                           needle == rpmNeedle.get(), onBars ? &mount : nullptr);
    if (!needleMesh) needleMesh = VehicleMeshes::Needle(dialR);
  }
  Transform* bodyAt = body ? body.get() : root;
  place(parts.paint, bodyAt, "Paint", paint, true, true);
  place(parts.glass, bodyAt, "Glass", glass, true, false);
  place(parts.trim, bodyAt, "Trim", trim, true, true);
  if (SceneObject* lights = headLights.get())
    place(parts.headGlow, lights->transform(), "Glow", headLightGlow, true, false);
  if (SceneObject* lights = brakeLights.get())
    place(parts.brakeGlow, lights->transform(), "Glow", brakeLightGlow, true, false);
  place(parts.frontEnd, frontEnd.get(), "FrontEnd", trim, true, true);
  place(parts.steering, steeringWheel.get(), "Rim", trim, false, false);
  for (Transform* needle : {speedNeedle.get(), rpmNeedle.get()})
    if (needle) place(needleMesh, needle, "Needle", trim, false, false);

  // Every wheel shares its side's meshes; a car's rims face outwards on both sides.
  std::shared_ptr<Mesh> tyreMesh = VehicleMeshes::Tyre(style, measures.wheelRadius,
                                                       measures.wheelWidth);
  // Indexed by side + 1: 0 for a car's left, 1 for bikes, 2 for a car's right. Each is made when
  // the first wheel needs it, so a wheel at x -0.78 gives side -1 and fills slot 0.
  std::shared_ptr<Mesh> rims[3];
  for (const Ref<Transform>& w : wheels) {
    Transform* t = w.get();
    if (!t) continue;
    int side = 0;
    if (!VehicleMeshes::IsBike(style)) side = root->InverseTransformPoint(t->position()).x < 0 ? -1 : 1;
    std::shared_ptr<Mesh>& rimMesh = rims[side + 1];
    if (!rimMesh) rimMesh = VehicleMeshes::Rim(style, measures.wheelRadius, measures.wheelWidth, side);
    place(tyreMesh, t, "Tyre", tyre, false, true);
    place(rimMesh, t, "Rim", rim, false, false);  // inside the tyre, whose shadow is its own
  }
  // In a race the needles read the vehicle; a showroom's copy has no controller, and its
  // display animation turns them instead.
  if ((speedNeedle || rpmNeedle) && !GetComponent<VehicleDials>())
    if (auto* controller = GetComponent<VehicleController>()) {
      // Reached only when the object has no VehicleDials yet, so one that was set up beforehand
      // keeps its own references.
      auto* dials = gameObject()->AddComponent<VehicleDials>();
      dials->controller = controller;
      dials->speedNeedle = speedNeedle;
      dials->rpmNeedle = rpmNeedle;
    }
  if (made == 0) {
    Debug::LogWarning("VehicleModel: nothing to build on \"" + name() + "\"");
    return false;
  }
  return true;
}

}  // namespace apex
