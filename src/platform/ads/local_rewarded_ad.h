// A rewarded video of the local service: loads after the set time (or fails), then runs the
// service's countdown; the reward is earned only when it runs out, never when skipped.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_settings.h"
#include "platform/ads/rewarded_ad.h"

namespace apex {

class LocalRewardedAd : public RewardedAd {
 public:
  enum class State { New, Loading, Loaded, FailedToLoad, Showing, Done };

  LocalRewardedAd(std::string adUnitId, const LocalAdSettings& settings, int variant);

  void LoadAd(const AdRequest& request) override;
  bool IsLoaded() const override { return _state == State::Loaded; }
  void Show() override;
  const std::string& adUnitId() const override { return _adUnitId; }

  /// Advances loading and the countdown by real seconds; raises the events.
  void Tick(float seconds);
  State state() const { return _state; }

 private:
  /// Pays once when the video has run to its end.
  void PayIfWatched();

  std::string _adUnitId;
  LocalAdSettings _settings;
  int _variant;
  State _state = State::New;
  float _loadLeft = 0;
  bool _paid = false;
  std::unique_ptr<LocalAdScreen> _screen;
};

}  // namespace apex
