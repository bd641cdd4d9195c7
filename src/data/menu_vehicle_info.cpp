// The stored body colour and rims put on the player's vehicle, and the helpers the menu's
// showroom shares with it.
#include "data/menu_vehicle_info.h"

#include "platform/content/resources.h"
#include "platform/core/debug.h"
#include "platform/render/material_user.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/texture2d.h"
#include "platform/store/store.h"

namespace apex {

// The menu name wins only when the component exists and its name is filled in; otherwise the
// caller's resource name is returned as a new string.
std::string MenuVehicleInfo::MenuName(const SceneObject& root, std::string_view resourceName) {
  if (auto* info = root.GetComponent<MenuVehicleInfo>(); info && !info->name.empty())
    return info->name;
  return std::string(resourceName);
}

// Plain concatenation, so a vehicle named "Coupe" uses "BodyTextureCoupe"; renaming a vehicle
// orphans its stored look.
std::string MenuVehicleInfo::BodyTextureKey(std::string_view vehicleName) {
  return "BodyTexture" + std::string(vehicleName);
}

std::string MenuVehicleInfo::RimTextureKey(std::string_view vehicleName) {
  return "RimTexture" + std::string(vehicleName);
}

// Matches by pointer, so a material with equal settings but another address stays. The result adds
// renderer slots to the counts reported by material users; a null on either side changes nothing
// and gives 0.
int MenuVehicleInfo::ReplaceMaterial(SceneObject& root, const Material* from,
                                     const std::shared_ptr<Material>& to) {
  if (!from || !to) return 0;
  int changed = 0;
  for (MeshRenderer* r : root.GetComponentsInChildren<MeshRenderer>(true))
    for (std::shared_ptr<Material>& slot : r->materials)
      if (slot.get() == from) {
        slot = to;
        ++changed;
      }
  // Components that hold materials outside a renderer's slots swap their own through this
  // interface.
  for (Component* c : root.GetComponentsInChildren<Component>(true))
    if (auto* user = dynamic_cast<MaterialUser*>(c)) changed += user->ReplaceMaterial(from, to);
  return changed;
}

void MenuVehicleInfo::PaintWith(Material& material, std::shared_ptr<Texture> texture) {
  material.mainTexture = std::move(texture);
  // White drops the old tint so it doesn't colour the texture, while alpha keeps the material's
  // transparency.
  material.color = {1, 1, 1, material.color.a};
}

void MenuVehicleInfo::Start() {
  if (!CompareTag("Player")) return;
  const std::string& vehicle = name;
  if (vehicle.empty()) return;
  const Store& store = Store::Main();
  struct Look {
    const std::shared_ptr<Material>& shared;
    std::string key;
  };
  for (const Look& look :
       {Look{vehicleBody, BodyTextureKey(vehicle)}, Look{VehicleRims, RimTextureKey(vehicle)}}) {
    // Body and rims are handled independently: one without a material, key or loadable texture
    // keeps its look, and the other is still applied.
    if (!look.shared || !store.HasKey(look.key)) continue;
    const std::string path = store.GetString(look.key);
    // The stored path is outside input; Resources refuses one that leaves the content folders.
    auto texture = Resources::LoadAsset<Texture2D>(path);
    if (!texture) {
      Debug::LogWarning("No texture \"" + path + "\" for the look of " + vehicle);
      continue;
    }
    // Painting a copy leaves the shared material unchanged for other vehicles using it.
    auto own = std::make_shared<Material>(*look.shared);
    PaintWith(*own, texture);
    ReplaceMaterial(*gameObject(), look.shared.get(), own);
  }
}

}  // namespace apex
