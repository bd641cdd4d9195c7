// The advertising service that stands in for an advertising network: it opens no connection
// and shows its own adverts, with load time and failures from its settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_settings.h"
#include "platform/core/runtime.h"

namespace apex {

class LocalInterstitialAd;
class LocalRewardedAd;

class LocalAdService : public AdService, public FrameListener {
 public:
  explicit LocalAdService(const LocalAdSettings& settings = LocalAdSettings::Loaded());
  ~LocalAdService() override;
  LocalAdService(const LocalAdService&) = delete;
  LocalAdService& operator=(const LocalAdService&) = delete;

  void Initialize(std::function<void()> onComplete) override;
  std::shared_ptr<InterstitialAd> CreateInterstitial(const std::string& adUnitId) override;
  std::shared_ptr<RewardedAd> CreateRewarded(const std::string& adUnitId) override;

  /// Adverts load, count down and close on real (unscaled) time, also while the game is paused.
  void TimeAdvanced() override;
  /// Advances every advert by real seconds (the frame loop does this; tests may too).
  void Advance(float seconds);

  LocalAdSettings settings;
  /// Adverts made so far (interstitials and videos), for tests and logs.
  int advertsCreated() const { return _created; }
  /// An advert of this service is on screen now.
  bool showing() const;

 private:
  std::vector<std::shared_ptr<LocalInterstitialAd>> _interstitials;
  std::vector<std::shared_ptr<LocalRewardedAd>> _rewarded;
  std::vector<std::function<void()>> _pendingInit;
  int _created = 0;
};

}  // namespace apex
