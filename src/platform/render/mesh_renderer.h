// Draws the MeshFilter's mesh with one material per submesh slot (slot 0 for a plain mesh).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/material.h"

namespace apex {

enum class ShadowCastingMode { Off, On, TwoSided, ShadowsOnly };

class MeshRenderer : public Component {
  APEX_COMPONENT(MeshRenderer)

 public:
  MeshRenderer() = default;
  /// The copy shares the materials; its own instances are made again on first `material()`.
  MeshRenderer(const MeshRenderer& other);

  /// The shared materials as content set them; every renderer using one sees its changes.
  std::vector<std::shared_ptr<Material>> materials;
  ShadowCastingMode shadowCastingMode = ShadowCastingMode::On;
  bool receiveShadows = true;

  /// The first shared material, or null.
  Material* sharedMaterial() const { return materials.empty() ? nullptr : materials[0].get(); }
  void SetSharedMaterial(std::shared_ptr<Material> m);
  /// This renderer's own copy of the first material (made on first call, named
  /// "<name> (Instance)"), so changes do not reach other renderers. Null without materials.
  Material* material();
  /// Own copies of every material slot, made on first call.
  const std::vector<std::shared_ptr<Material>>& InstancedMaterials();
  /// Replaces the first slot; the new material counts as this renderer's own.
  void SetMaterial(std::shared_ptr<Material> m);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override { OnDisable(); }

  static void Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("materials", &MeshRenderer::materials)
        .Field("shadowCastingMode", &MeshRenderer::shadowCastingMode)
        .Field("receiveShadows", &MeshRenderer::receiveShadows);
  }

 private:
  void MakeInstance(size_t slot);
  /// Materials this renderer made for itself; held so their addresses are never reused.
  std::vector<std::shared_ptr<const Material>> _instances;
};

}  // namespace apex

APEX_ENUM(apex::ShadowCastingMode, "Off", "On", "TwoSided", "ShadowsOnly");
