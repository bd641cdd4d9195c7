// A walk over the source hierarchy that keeps what is seen and what the drag ray hits.
#include "menu/showroom_model.h"

#include "data/menu_vehicle_info.h"
#include "platform/core/scene.h"
#include "platform/core/scene_manager.h"
#include "platform/physics/box_collider.h"
#include "platform/render/mesh_filter.h"
#include "platform/render/mesh_renderer.h"

namespace apex {
namespace {

void CopyInto(const SceneObject& from, SceneObject& to) {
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
  for (Transform* child : t->children()) {
    const SceneObject* source = child->gameObject();
    SceneObject* made = SceneObject::CreateIn(*to.scene(), source->name, to.transform(), false);
    CopyInto(*source, *made);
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
  CopyInto(source, *built.root);
  built.root->transform()->SetLocalPosition(Vector3::zero());
  built.root->transform()->SetLocalRotation(Quaternion::identity());
  if (sharedBody) {
    built.body = std::make_shared<Material>(*sharedBody);
    if (MenuVehicleInfo::ReplaceMaterial(*built.root, sharedBody, built.body) == 0)
      built.body.reset();
  }
  if (sharedRims) {
    built.rims = std::make_shared<Material>(*sharedRims);
    if (MenuVehicleInfo::ReplaceMaterial(*built.root, sharedRims, built.rims) == 0)
      built.rims.reset();
  }
  built.root->SetActive(true);
  return built;
}

}  // namespace apex
