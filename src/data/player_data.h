// The player's currency and unlock flags, shared by every scene and kept in the save store.
#pragma once

#include <string_view>

#include "platform/core/component.h"

namespace apex {

class PlayerData : public Component {
  APEX_COMPONENT(PlayerData)

 public:
  /// The player's currency; 0 until LoadCurrency runs (the menu does it when created).
  static inline int currency = 0;

  /// Reads "Currency"; when the key is absent the whole store is reset (first run).
  static void LoadCurrency();
  /// Stores "Currency" from `currency`.
  static void SaveCurrency();
  /// Adds to the stored currency (the current `currency` when none is stored) and saves; the sum
  /// saturates at the 32-bit limits instead of wrapping.
  static void AddCurrency(int amount);
  /// Takes `amount` when there is currency left (the result may go below 0); saves either way.
  static void DeductCurrency(int amount);
  /// Marks a vehicle or track as owned: stores name ← 1.
  static void Unlock(std::string_view name);
  /// Deletes every key, starts again with the starting currency and logs the reset.
  static void ClearData();

  static constexpr int kStartingCurrency = 1000;

 private:
  static inline int startingCurrency = kStartingCurrency;
};

}  // namespace apex
