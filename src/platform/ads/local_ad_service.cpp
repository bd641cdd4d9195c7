// The local advertising service: advert objects, their clocks and the events they raise.
#include "platform/ads/local_ad_service.h"

#include <algorithm>

#include "platform/ads/local_interstitial_ad.h"
#include "platform/ads/local_rewarded_ad.h"
#include "platform/core/time.h"

namespace apex {

LocalAdService::LocalAdService(const LocalAdSettings& s) : settings(s) {
  Runtime::Get().AddFrameListener(this);
}

LocalAdService::~LocalAdService() { Runtime::Get().RemoveFrameListener(this); }

void LocalAdService::Initialize(std::function<void()> onComplete) {
  // Ready from the next frame on, as a network service would answer later.
  if (onComplete) _pendingInit.push_back(std::move(onComplete));
}

std::shared_ptr<InterstitialAd> LocalAdService::CreateInterstitial(const std::string& adUnitId) {
  auto ad = std::make_shared<LocalInterstitialAd>(adUnitId, settings, _created++);
  _interstitials.push_back(ad);
  return ad;
}

std::shared_ptr<RewardedAd> LocalAdService::CreateRewarded(const std::string& adUnitId) {
  auto ad = std::make_shared<LocalRewardedAd>(adUnitId, settings, _created++);
  _rewarded.push_back(ad);
  return ad;
}

void LocalAdService::TimeAdvanced() { Advance(Time::unscaledDeltaTime); }

void LocalAdService::Advance(float seconds) {
  if (!_pendingInit.empty()) {
    std::vector<std::function<void()>> done;
    done.swap(_pendingInit);
    for (const auto& fn : done) fn();
  }
  // Events may make new adverts; those wait for the next frame.
  size_t interstitials = _interstitials.size(), rewarded = _rewarded.size();
  for (size_t i = 0; i < interstitials; ++i) _interstitials[i]->Tick(seconds);
  for (size_t i = 0; i < rewarded; ++i) _rewarded[i]->Tick(seconds);
  // An advert is let go once it is used up, or once the game holds it no more and it is not on
  // screen (the service keeps a shown advert alive so it can still close).
  std::erase_if(_interstitials, [](const std::shared_ptr<LocalInterstitialAd>& ad) {
    using S = LocalInterstitialAd::State;
    return ad->state() == S::Done || (ad->state() != S::Showing && ad.use_count() == 1);
  });
  std::erase_if(_rewarded, [](const std::shared_ptr<LocalRewardedAd>& ad) {
    using S = LocalRewardedAd::State;
    return ad->state() == S::Done || (ad->state() != S::Showing && ad.use_count() == 1);
  });
}

bool LocalAdService::showing() const {
  return std::any_of(
             _interstitials.begin(), _interstitials.end(),
             [](const auto& ad) { return ad->state() == LocalInterstitialAd::State::Showing; }) ||
         std::any_of(_rewarded.begin(), _rewarded.end(),
                     [](const auto& ad) { return ad->state() == LocalRewardedAd::State::Showing; });
}

}  // namespace apex
