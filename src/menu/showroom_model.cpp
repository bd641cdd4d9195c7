// A walk over the source hierarchy that keeps what is seen and what the drag ray hits.
#include "menu/showroom_model.h"

#include <string_view>

#include "data/menu_vehicle_info.h"
#include "platform/core/copy_remap.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/core/type_info.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

namespace apex {
namespace {

/// The parts that only show, copied whole: the generated model, the rider and its pose, and the
/// display animation of lamps and wheels.
bool ShowsOnly(std::string_view type) {
  for (std::string_view shown : {"VehicleModel", "HumanoidBody", "Animator", "IKRacer",
                                 "ReferenceHand", "CarComponents"})
    if (type == shown) return true;
  return false;
}

void CopyInto(const SceneObject& from, SceneObject& to, CopyRemap& refs) {
  refs.Add(from, to);
  refs.Add(*from.transform(), *to.transform());
  const Transform* t = from.transform();
  to.transform()->SetLocalPosition(t->localPosition());
  to.transform()->SetLocalRotation(t->localRotation());
  to.transform()->SetLocalScale(t->localScale());
  if (auto* filter = from.GetComponent<MeshFilter>())
    to.AddComponent<MeshFilter>()->mesh = filter->mesh;
  if (auto* renderer = from.GetComponent<MeshRenderer>()) {
    auto* copy = to.AddComponent<MeshRenderer>();
    copy->materials = renderer->materials;
    copy->shadowCastingMode = renderer->shadowCastingMode;
    copy->receiveShadows = renderer->receiveShadows;
  }
  for (BoxCollider* box : from.GetComponents<BoxCollider>()) {
    if (box->isTrigger) continue;
    auto* copy = to.AddComponent<BoxCollider>();
    copy->center = box->center;
    copy->size = box->size;
  }
  for (Component* c : from.components()) {
    const TypeInfo& type = c->GetType();
    if (!type.clone || !ShowsOnly(type.name)) continue;
    refs.Add(*c, *to.AddComponent(type.clone(*c)));
  }
  for (Transform* child : t->children()) {
    const SceneObject* source = child->gameObject();
    SceneObject* made = SceneObject::CreateIn(*to.scene(), source->name, to.transform(), false);
    CopyInto(*source, *made, refs);
    made->SetActive(source->activeSelf());
  }
}

}  // namespace

ShowroomModel::Built ShowroomModel::Build(const SceneObject& source, Transform* parent,
                                          const std::string& name, const Material* sharedBody,
                                          const Material* sharedRims) {
  Built built;
  Scene& scene = parent ? *parent->gameObject()->scene() : SceneManager::GetActiveScene();
  built.root = SceneObject::CreateIn(scene, name, parent, false);
  CopyRemap refs;
  CopyInto(source, *built.root, refs);
  // Refs inside the copied parts (a rider's grips, the model's wheels) point into the copy.
  refs.ApplyTo(*built.root);
  built.root->transform()->SetLocalPosition(Vector3::zero());
  built.root->transform()->SetLocalRotation(Quaternion::identity());
  // Waking makes renderers (the generated model's, the rider's helmet): the own materials go
  // to the model before it makes them, and to every renderer after.
  if (sharedBody) built.body = std::make_shared<Material>(*sharedBody);
  if (sharedRims) built.rims = std::make_shared<Material>(*sharedRims);
  int bodyUses = MenuVehicleInfo::ReplaceMaterial(*built.root, sharedBody, built.body);
  int rimUses = MenuVehicleInfo::ReplaceMaterial(*built.root, sharedRims, built.rims);
  built.root->SetActive(true);
  // The showroom animates the lamps and wheels however the race leaves the display switched.
  for (Component* c : built.root->GetComponentsInChildren<Component>(true))
    if (c->GetType().name == "CarComponents") c->SetEnabled(true);
  bodyUses += MenuVehicleInfo::ReplaceMaterial(*built.root, sharedBody, built.body);
  rimUses += MenuVehicleInfo::ReplaceMaterial(*built.root, sharedRims, built.rims);
  if (bodyUses == 0) built.body.reset();
  if (rimUses == 0) built.rims.reset();
  return built;
}

}  // namespace apex
