// One rewarded video advert: the player earns a reward by watching it to the end. An advert
// object is used once: after it was shown or failed, the game makes a new one.
#pragma once

#include <string>

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_request.h"

namespace apex {

class RewardedAd {
 public:
  /// What the service says the player earned (the game decides what it grants).
  struct Reward {
    std::string type;
    double amount = 0;
  };

  virtual ~RewardedAd() = default;

  /// Starts loading; OnAdLoaded or OnAdFailedToLoad follows.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  /// Puts the video on screen; OnAdFailedToShow when it cannot (not loaded, or refused).
  virtual void Show() = 0;
  virtual const std::string& adUnitId() const = 0;

  AdEvent<> OnAdLoaded;
  AdEvent<const std::string&> OnAdFailedToLoad;  ///< with the reason
  AdEvent<> OnAdOpening;
  AdEvent<const std::string&> OnAdFailedToShow;  ///< with the reason
  AdEvent<> OnAdClosed;
  AdEvent<const Reward&> OnUserEarnedReward;  ///< watched to the end (before it closes)
};

}  // namespace apex
