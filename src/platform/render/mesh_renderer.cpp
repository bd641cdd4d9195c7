// Per-renderer material instances: copies made on demand so a change stays on one renderer.
#include "platform/render/mesh_renderer.h"

#include "platform/render/render_registry.h"

namespace apex {

// Tracks which materials belong to this renderer alone, so that editing one leaves other renderers
// unchanged. `_instances` is the record: MakeInstance clones a slot's material unless it is listed
// there. The copy constructor leaves that list empty, so a copied renderer clones even the
// instances it took over.
MeshRenderer::MeshRenderer(const MeshRenderer& other)
    : Component(other),
      materials(other.materials),
      shadowCastingMode(other.shadowCastingMode),
      receiveShadows(other.receiveShadows) {}

void MeshRenderer::OnEnable() { RenderRegistry<MeshRenderer>::Add(this); }
void MeshRenderer::OnDisable() { RenderRegistry<MeshRenderer>::Remove(this); }

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials[0] = std::move(m);
}

void MeshRenderer::MakeInstance(size_t slot) {
  if (slot >= materials.size() || !materials[slot]) return;
  const Material* current = materials[slot].get();
  // Ownership goes by address, not by slot, so an own material found in a second slot is not
  // cloned again.
  for (const auto& mine : _instances)
    if (mine.get() == current) return;
  auto copy = std::make_shared<Material>(*materials[slot]);
  copy->name = materials[slot]->name + " (Instance)";
  copy->path.clear();
  materials[slot] = copy;
  _instances.push_back(copy);
}

Material* MeshRenderer::material() {
  if (materials.empty()) return nullptr;
  MakeInstance(0);
  return materials[0].get();
}

const std::vector<std::shared_ptr<Material>>& MeshRenderer::InstancedMaterials() {
  for (size_t i = 0; i < materials.size(); ++i) MakeInstance(i);
  return materials;
}

void MeshRenderer::SetMaterial(std::shared_ptr<Material> m) {
  SetSharedMaterial(std::move(m));
  // `m` has been moved from, so the slot is read instead; listing it here keeps material() from
  // cloning it.
  if (materials[0]) _instances.push_back(materials[0]);
}

}  // namespace apex
