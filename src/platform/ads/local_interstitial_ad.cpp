// An interstitial advert of the local service.
#include "platform/ads/local_interstitial_ad.h"

namespace apex {

// Runs one interstitial advert as a state machine: LoadAd starts a countdown, Tick ends it in
// Loaded or FailedToLoad, Show puts up the card, and Tick takes it down once it is closed. LoadAd
// acts only in New and Show only in Loaded, so an object goes through this once. It works on its
// own copy of the settings.
LocalInterstitialAd::LocalInterstitialAd(std::string adUnitId, const LocalAdSettings& settings,
                                         int variant)
    : _adUnitId(std::move(adUnitId)), _settings(settings), _variant(variant) {}

void LocalInterstitialAd::LoadAd(const AdRequest&) {
  if (_state != State::New) return;  // an advert object loads once
  _state = State::Loading;
  _loadLeft = _settings.loadSeconds;  // ready on a later frame, never during this call
}

void LocalInterstitialAd::Show() {
  if (_state != State::Loaded) return;
  if (_settings.failToShow) {
    _state = State::Done;
    return;
  }
  _state = State::Showing;
  _screen = std::make_unique<LocalAdScreen>(LocalAdScreen::Kind::Interstitial,
                                            _settings.interstitialCloseDelaySeconds, _variant);
  OnAdOpening.Invoke();
}

void LocalInterstitialAd::Tick(float seconds) {
  if (_state == State::Loading) {
    _loadLeft -= seconds;
    if (_loadLeft > 0) return;
    // An empty ad unit identifier fails the load whatever failToLoad says.
    _state = _settings.failToLoad || _adUnitId.empty() ? State::FailedToLoad : State::Loaded;
  } else if (_state == State::Showing) {
    _screen->Tick(seconds);
    if (!_screen->closed()) return;
    _screen.reset();
    // Set before the event, so a handler already sees a finished advert.
    _state = State::Done;
    OnAdClosed.Invoke();
  }
}

}  // namespace apex
