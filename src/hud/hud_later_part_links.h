// Calls from the HUD into components of later steps that exist only as declarations so far: each
// call uses the member once the full component declares it, and otherwise does nothing.
#pragma once

#include <type_traits>

namespace apex {

struct HudLaterPartLinks {
  /// Asks the ads manager for a rewarded video in its `Restart` mode, which grants nothing.
  /// `RewardState` is taken from the manager's own scope or, failing that, from the type of its
  /// `State` field. Returns whether it was asked: not without a manager (a race scene started
  /// without the menu) or while the manager does not declare ShowReward yet.
  template <typename Ads>
  static bool ShowRestartReward(Ads* ads) {
    if constexpr (requires { ads->ShowReward(Ads::RewardState::Restart); }) {
      if (!ads) return false;
      ads->ShowReward(Ads::RewardState::Restart);
      return true;
    } else if constexpr (requires {
                           ads->ShowReward(std::remove_cvref_t<decltype(ads->State)>::Restart);
                         }) {
      if (!ads) return false;
      ads->ShowReward(std::remove_cvref_t<decltype(ads->State)>::Restart);
      return true;
    } else {
      (void)ads;
      return false;
    }
  }
};

}  // namespace apex
