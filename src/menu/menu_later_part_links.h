// Calls from the menu into components of later steps that exist only as declarations so far: each
// call uses the member once the full component declares it, and otherwise does nothing.
#pragma once

#include <string>
#include <type_traits>

namespace apex {

struct MenuLaterPartLinks {
  /// The sound manager's named one-shot ("Button", 2D for the click); false when there is no
  /// manager or it does not declare PlaySound yet.
  template <typename Sound>
  static bool PlaySound(Sound* sound, const std::string& name, bool sound2D) {
    if constexpr (requires { sound->PlaySound(name, sound2D); }) {
      if (!sound) return false;
      sound->PlaySound(name, sound2D);
      return true;
    } else {
      (void)sound, (void)name, (void)sound2D;
      return false;
    }
  }

  /// Whether the ads manager has a rewarded video loaded (asking starts a load when not); false
  /// without a manager or while it does not declare ReadyReward yet.
  template <typename Ads>
  static bool ReadyReward(Ads* ads) {
    if constexpr (requires { static_cast<bool>(ads->ReadyReward()); }) {
      return ads && static_cast<bool>(ads->ReadyReward());
    } else {
      (void)ads;
      return false;
    }
  }

  /// Shows a rewarded video that pays currency (`RewardState::AddMoney`), the state type taken
  /// from the manager's scope or from its `State` field; false when it could not be asked.
  template <typename Ads>
  static bool ShowMoneyReward(Ads* ads) {
    if constexpr (requires { ads->ShowReward(Ads::RewardState::AddMoney); }) {
      if (!ads) return false;
      ads->ShowReward(Ads::RewardState::AddMoney);
      return true;
    } else if constexpr (requires {
                           ads->ShowReward(std::remove_cvref_t<decltype(ads->State)>::AddMoney);
                         }) {
      if (!ads) return false;
      ads->ShowReward(std::remove_cvref_t<decltype(ads->State)>::AddMoney);
      return true;
    } else {
      (void)ads;
      return false;
    }
  }
};

}  // namespace apex
