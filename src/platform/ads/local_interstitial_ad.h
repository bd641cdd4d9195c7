// An interstitial advert of the local service: loads after the set time (or fails), then shows
// the service's own card until the player closes it.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_settings.h"

namespace apex {

class LocalInterstitialAd : public InterstitialAd {
 public:
  enum class State { New, Loading, Loaded, FailedToLoad, Showing, Done };

  LocalInterstitialAd(std::string adUnitId, const LocalAdSettings& settings, int variant);

  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return _state == State::Loaded; }
  void Show() override;
  const std::string& adUnitId() const override { return _adUnitId; }

  /// Advances loading and the card by real seconds; raises the events.
  void Tick(float seconds);
  State state() const { return _state; }

 private:
  std::string _adUnitId;
  LocalAdSettings _settings;
  int _variant;
  State _state = State::New;
  float _loadLeft = 0;
  std::unique_ptr<LocalAdScreen> _screen;
};

}  // namespace apex
