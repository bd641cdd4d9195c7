// The one scene-independent component that shows adverts: an interstitial at the end of a race
// and rewarded videos on request, with the game's audio muted while one is on screen.
#pragma once

#include <memory>
#include <string>

#include "platform/ads/interstitial_ad.h"
#include "platform/ads/rewarded_ad.h"
#include "platform/core/component.h"

namespace apex {

/// What a rewarded video is shown for.
enum class RewardState { Restart = 0, AddMoney = 1 };

/// Placed in the first scene the game loads (and in every race scene, for races started on
/// their own): the first one survives scene loads, later copies remove themselves. Callers go
/// on whether or not an advert is loaded; nothing waits for one.
class MyAdsManager : public Component {
  APEX_COMPONENT(MyAdsManager)

 public:
  using RewardState = apex::RewardState;

  /// The live ads manager; null when no scene has made one.
  static inline Ref<MyAdsManager> Instance;

  /// The purpose of the rewarded video asked for last.
  RewardState State = RewardState::Restart;
  /// The advertising service's identifiers of the two advert units.
  std::string interstitialAdUnitId = "apex-local/interstitial/race-end";
  std::string rewardedAdUnitId = "apex-local/rewarded/currency";

  std::shared_ptr<InterstitialAd> interstitial;
  std::shared_ptr<RewardedAd> rewardedAd;

  static constexpr int kRewardCurrency = 500;

  static void Reflect(TypeBuilder<MyAdsManager>& t);

  void Awake() override;

  /// Shows the interstitial when one is loaded (otherwise asks for the next one).
  void ShowTransitionAds();
  /// Shows the rewarded video for `state` when one is loaded; otherwise starts a load and keeps
  /// the purpose for the next video.
  void ShowReward(RewardState state);
  /// The menu's reward button: a video that pays currency.
  void AdsButton();
  /// Whether the interstitial is loaded; when not, a new one is requested.
  bool ReadyTransitions();
  /// Whether the rewarded video is loaded; when not, a new one is made and loaded.
  bool ReadyReward();
  /// Global audio volume 0 / 1.
  void AudioClose();
  void AudioOpen();

  /// An advert of this manager is on screen now (between its opening and its closing).
  bool advertOnScreen() const { return _interstitialsOnScreen + _videosOnScreen > 0; }
  /// A rewarded video is on screen now; the player can skip it at any time.
  bool rewardedVideoOnScreen() const { return _videosOnScreen > 0; }

  // Advertising service events.
  void HandleOnAdOpened();
  void HandleOnAdClosed();
  void HandleRewardedAdLoaded();
  void HandleRewardedAdFailedToLoad(const std::string& reason);
  void HandleRewardedAdOpening();
  void HandleRewardedAdFailedToShow(const std::string& reason);
  void HandleRewardedAdClosed();
  void HandleUserEarnedReward(const RewardedAd::Reward& reward);

  /// Carries out the reward: currency in AddMoney mode, nothing in Restart mode.
  void RewardComplated();

 private:
  void RequestInterstitial();
  void CreateAndLoadRewardedAd();

  int _interstitialsOnScreen = 0;
  int _videosOnScreen = 0;
};

}  // namespace apex

APEX_ENUM(apex::RewardState, "Restart", "AddMoney");
