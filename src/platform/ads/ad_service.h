// The advertising service the game talks to: initialisation and advert objects for ad unit
// identifiers. Every event arrives on the main thread, from the frame loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_ad.h"

namespace apex {

class AdService {
 public:
  virtual ~AdService() = default;

  /// The service in use: the local one (no network) unless a test or port set another.
  static AdService& Get();
  /// Replaces the service; null goes back to a fresh local one with the loaded settings.
  static void Set(std::unique_ptr<AdService> service);

  /// Starts the service once; `onComplete` runs when it is ready.
  virtual void Initialize(std::function<void()> onComplete) = 0;
  virtual std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
  virtual std::shared_ptr<RewardedAd> CreateRewarded(const std::string& adUnitId) = 0;
};

}  // namespace apex
