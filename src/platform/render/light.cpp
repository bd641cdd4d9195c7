// Lights: the enabled-light registry the renderer picks its sun from.
#include "platform/render/light.h"

#include <algorithm>

namespace apex {

// Holds the enabled lights in creation order and picks the sun from them. OnEnable inserts a light
// and OnDisable takes it out, both sweeping dead references, so sun() can return the first usable
// directional one.
std::vector<Ref<Light>>& Light::Registry() {
  static std::vector<Ref<Light>> registry;
  return registry;
}

Vector3 Light::direction() const {
  return transform() ? transform()->forward() : Vector3::forward();
}

void Light::OnEnable() {
  auto& list = Registry();
  list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Light>& r) { return !r; }),
             list.end());
  for (const Ref<Light>& r : list)
    if (r.get() == this) return;
  // Sorted insertion keeps the sun stable: re-enabling an older light puts it back ahead of newer
  // ones. Dead references are already gone, so the comparison can dereference r.
  auto at = std::upper_bound(
      list.begin(), list.end(), creationIndex(),
      [](uint64_t index, const Ref<Light>& r) { return index < r->creationIndex(); });
  list.insert(at, Ref<Light>(this));
}

void Light::OnDisable() {
  auto& list = Registry();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [this](const Ref<Light>& r) { return !r || r.get() == this; }),
             list.end());
}

Light* Light::sun() {
  for (const Ref<Light>& r : Registry()) {
    Light* l = r.get();
    if (l && l->type == LightType::Directional && l->isActiveAndEnabled()) return l;
  }
  return nullptr;
}

}  // namespace apex
