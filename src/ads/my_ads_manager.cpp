// The ads manager: one interstitial and one rewarded video kept loaded, shown on request, the
// audio muted while they are on screen, and the reward paid when a video was watched.
#include "ads/my_ads_manager.h"

#include "data/player_data.h"
#include "platform/ads/ad_service.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/debug.h"

namespace apex {

void MyAdsManager::Reflect(TypeBuilder<MyAdsManager>& t) {
  t.Field("State", &MyAdsManager::State)
      .Field("interstitialAdUnitId", &MyAdsManager::interstitialAdUnitId)
      .Field("rewardedAdUnitId", &MyAdsManager::rewardedAdUnitId);
}

void MyAdsManager::Awake() {
  if (MyAdsManager* first = Instance.get(); first && first != this) {
    // One survives from an earlier scene; it keeps its loaded adverts.
    Destroy(gameObject());
    return;
  }
  Instance = this;
  DontDestroyOnLoad(gameObject());
  AdService::Get().Initialize([] {});
  RequestInterstitial();
  CreateAndLoadRewardedAd();
}

void MyAdsManager::RequestInterstitial() {
  interstitial = AdService::Get().CreateInterstitial(interstitialAdUnitId);
  interstitial->LoadAd(AdRequest::Default());
  // The handlers hold a weak handle: an advert outliving this manager raises nothing here.
  Ref<MyAdsManager> self = this;
  interstitial->OnAdOpening.Subscribe([self] {
    if (MyAdsManager* m = self.get()) m->HandleOnAdOpened();
  });
  interstitial->OnAdClosed.Subscribe([self] {
    if (MyAdsManager* m = self.get()) m->HandleOnAdClosed();
  });
}

void MyAdsManager::CreateAndLoadRewardedAd() {
  rewardedAd = AdService::Get().CreateRewarded(rewardedAdUnitId);
  Ref<MyAdsManager> self = this;
  rewardedAd->OnAdClosed.Subscribe([self] {
    if (MyAdsManager* m = self.get()) m->HandleRewardedAdClosed();
  });
  rewardedAd->OnAdLoaded.Subscribe([self] {
    if (MyAdsManager* m = self.get()) m->HandleRewardedAdLoaded();
  });
  rewardedAd->OnAdFailedToLoad.Subscribe([self](const std::string& reason) {
    if (MyAdsManager* m = self.get()) m->HandleRewardedAdFailedToLoad(reason);
  });
  rewardedAd->OnAdOpening.Subscribe([self] {
    if (MyAdsManager* m = self.get()) m->HandleRewardedAdOpening();
  });
  rewardedAd->OnAdFailedToShow.Subscribe([self](const std::string& reason) {
    if (MyAdsManager* m = self.get()) m->HandleRewardedAdFailedToShow(reason);
  });
  rewardedAd->OnUserEarnedReward.Subscribe([self](const RewardedAd::Reward& reward) {
    if (MyAdsManager* m = self.get()) m->HandleUserEarnedReward(reward);
  });
  rewardedAd->LoadAd(AdRequest::Default());
}

bool MyAdsManager::ReadyTransitions() {
  if (interstitial && interstitial->IsLoaded()) return true;
  RequestInterstitial();
  return false;
}

bool MyAdsManager::ReadyReward() {
  if (rewardedAd && rewardedAd->IsLoaded()) return true;
  CreateAndLoadRewardedAd();
  return false;
}

void MyAdsManager::ShowTransitionAds() {
  if (ReadyTransitions()) interstitial->Show();
  Debug::Log("Geçiş reklamı eklenecek");
}

void MyAdsManager::ShowReward(RewardState state) {
  Debug::Log("\uFFFDd\uFFFDl reklam\uFFFD g\uFFFDsterildi.");
  State = state;
  if (ReadyReward()) rewardedAd->Show();
}

void MyAdsManager::AdsButton() { ShowReward(RewardState::AddMoney); }

void MyAdsManager::AudioClose() { AudioListener::volume = 0; }

void MyAdsManager::AudioOpen() { AudioListener::volume = 1; }

void MyAdsManager::HandleOnAdOpened() {
  ++_interstitialsOnScreen;
  AudioClose();
}

void MyAdsManager::HandleOnAdClosed() {
  if (_interstitialsOnScreen > 0) --_interstitialsOnScreen;
  AudioOpen();
  ReadyTransitions();
}

void MyAdsManager::HandleRewardedAdLoaded() { Debug::Log("HandleRewardedAdLoaded event received"); }

void MyAdsManager::HandleRewardedAdFailedToLoad(const std::string&) {}

void MyAdsManager::HandleRewardedAdOpening() {
  ++_videosOnScreen;
  AudioClose();
}

void MyAdsManager::HandleRewardedAdFailedToShow(const std::string&) {
  AudioOpen();
  ReadyReward();
}

void MyAdsManager::HandleRewardedAdClosed() {
  if (_videosOnScreen > 0) --_videosOnScreen;
  AudioOpen();
  ReadyReward();
}

void MyAdsManager::HandleUserEarnedReward(const RewardedAd::Reward&) {
  RewardComplated();
  AudioOpen();
  ReadyReward();
}

void MyAdsManager::RewardComplated() {
  if (State == RewardState::AddMoney) {
    // From the stored currency, saturating, as race rewards are paid: the held value may not
    // have been read from the store in this run.
    PlayerData::AddCurrency(kRewardCurrency);
    Debug::Log("Para eklendi");
  } else {
    Debug::Log("Resart Yap\uFFFDld\uFFFD");
  }
}

}  // namespace apex
