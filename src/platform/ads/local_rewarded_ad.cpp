// A rewarded video of the local service.
#include "platform/ads/local_rewarded_ad.h"

namespace apex {

// Runs one rewarded video as a state machine that Tick advances in real seconds, from loading
// through the countdown to closing, with an event for each outcome. LoadAd acts only in New and
// Show needs Loaded, so an object plays once. The reward is paid at most once, from Show or Tick,
// as soon as the screen counts as watched.
LocalRewardedAd::LocalRewardedAd(std::string adUnitId, const LocalAdSettings& settings, int variant)
    : _adUnitId(std::move(adUnitId)), _settings(settings), _variant(variant) {}

void LocalRewardedAd::LoadAd(const AdRequest&) {
  if (_state != State::New) return;  // an advert object loads once
  _state = State::Loading;
  _loadLeft = _settings.loadSeconds;  // ready on a later frame, never during this call
}

void LocalRewardedAd::Show() {
  if (_state != State::Loaded) {
    OnAdFailedToShow.Invoke("the video is not loaded");
    return;
  }
  if (_settings.failToShow) {
    _state = State::Done;
    OnAdFailedToShow.Invoke("the video could not be shown");
    return;
  }
  _state = State::Showing;
  _screen = std::make_unique<LocalAdScreen>(LocalAdScreen::Kind::Rewarded,
                                            _settings.rewardedSeconds, _variant);
  OnAdOpening.Invoke();
  // A screen that already counts as watched when it opens pays here, after OnAdOpening.
  PayIfWatched();
}

void LocalRewardedAd::Tick(float seconds) {
  if (_state == State::Loading) {
    _loadLeft -= seconds;
    if (_loadLeft > 0) return;
    if (_settings.failToLoad || _adUnitId.empty()) {
      _state = State::FailedToLoad;
      OnAdFailedToLoad.Invoke(_adUnitId.empty() ? "no ad unit identifier" : "no video to show");
    } else {
      _state = State::Loaded;
      OnAdLoaded.Invoke();
    }
  } else if (_state == State::Showing) {
    _screen->Tick(seconds);
    // Must come before the screen is destroyed below, which PayIfWatched reads; the reward is
    // therefore raised before OnAdClosed.
    PayIfWatched();
    if (!_screen->closed()) return;
    _screen.reset();
    _state = State::Done;
    OnAdClosed.Invoke();
  }
}

void LocalRewardedAd::PayIfWatched() {
  if (_paid || !_screen || !_screen->watched()) return;
  // Set before the event, so a handler that ticks the advert again cannot be paid twice.
  _paid = true;
  OnUserEarnedReward.Invoke(Reward{_settings.rewardType, _settings.rewardAmount});
}

}  // namespace apex
