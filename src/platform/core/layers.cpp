// Layer names, with built-in defaults the physics settings file may rename.
#include "platform/core/layers.h"

#include <cstdint>
#include <initializer_list>

namespace apex {
namespace {

// Keeps one shared table of layer names, filled from the defaults on first use and then changed in
// place by SetName and ResetNames. NameToLayer scans it from slot 0, so the lowest slot wins when
// two share a name, and GetMask builds on that scan.
std::array<std::string, Layers::kCount> Defaults() {
  std::array<std::string, Layers::kCount> names;
  names[0] = "Default";
  names[1] = "TransparentFX";
  names[2] = "Ignore Raycast";
  names[4] = "Water";
  names[5] = "UI";
  names[8] = "Ground";
  names[9] = "IgnoreCollision";
  return names;
}

std::array<std::string, Layers::kCount>& Names() {
  static std::array<std::string, Layers::kCount> names = Defaults();
  return names;
}

}  // namespace

int Layers::NameToLayer(std::string_view name) {
  // Unnamed slots hold empty strings, so an empty name would otherwise match one of them.
  if (name.empty()) return -1;
  auto& names = Names();
  for (int i = 0; i < kCount; ++i)
    if (names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string Layers::LayerToName(int layer) {
  if (layer < 0 || layer >= kCount) return "";
  return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string_view name) {
  if (layer < 0 || layer >= kCount) return;
  Names()[static_cast<size_t>(layer)] = std::string(name);
}

void Layers::ResetNames() { Names() = Defaults(); }

uint32_t Layers::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names) {
    int layer = NameToLayer(n);
    // Skips -1, which is no valid shift count. By default "Water" and "UI" give 16 | 32 = 48.
    if (layer >= 0) mask |= 1u << layer;
  }
  return mask;
}

}  // namespace apex
