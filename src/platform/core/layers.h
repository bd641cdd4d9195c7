// The 32 named layers objects sit on; physics decides which pairs collide.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace apex {

class Layers {
 public:
  static constexpr int kCount = 32;
  static constexpr int kDefault = 0;
  /// Index of the named layer, or -1.
  static int NameToLayer(std::string_view name);
  /// The layer's name, "" when unnamed or out of range.
  static std::string LayerToName(int layer);
  static void SetName(int layer, std::string_view name);
  /// Back to the built-in names.
  static void ResetNames();
  /// Bit mask of the named layers (unknown names add nothing).
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  static constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
};

}  // namespace apex
