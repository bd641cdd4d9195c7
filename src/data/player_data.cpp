// Currency and unlocks on the save store.
#include "data/player_data.h"

#include <cstdint>
#include <limits>

#include "platform/core/debug.h"
#include "platform/store/store.h"

namespace apex {
namespace {

// Holds the currency in memory and mirrors it to the save store under one integer key. Loading
// takes an absent key as a first run and resets the store, which writes the key, so the next load
// reads it. Adding starts from the stored number but deducting from the one in memory, so load
// before deducting.
constexpr const char* kCurrencyKey = "Currency";

int SaturatingAdd(int a, int b) {
  // Summed in 64 bits because int overflow is undefined; 2147483647 + 1 gives 2147483647.
  int64_t sum = static_cast<int64_t>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

}  // namespace

void PlayerData::SaveCurrency() { Store::Main().SetInt(kCurrencyKey, currency); }

void PlayerData::LoadCurrency() {
  if (!Store::Main().HasKey(kCurrencyKey)) {
    ClearData();
    return;
  }
  currency = Store::Main().GetInt(kCurrencyKey);
}

void PlayerData::ClearData() {
  // Unlock flags go too; the currency is saved afterwards, or it would be erased with them.
  Store::Main().DeleteAll();
  currency = startingCurrency;
  SaveCurrency();
  Debug::Log("Player data has been reset.");
}

void PlayerData::AddCurrency(int amount) {
  int stored = Store::Main().HasKey(kCurrencyKey) ? Store::Main().GetInt(kCurrencyKey) : currency;
  currency = SaturatingAdd(stored, amount);
  SaveCurrency();
}

void PlayerData::DeductCurrency(int amount) {
  if (currency > 0) currency = SaturatingAdd(currency, amount == std::numeric_limits<int>::min()
                                                           ? std::numeric_limits<int>::max()
                                                           : -amount);
  SaveCurrency();
}

void PlayerData::Unlock(std::string_view name) { Store::Main().SetInt(name, 1); }

}  // namespace apex
