// The ads manager over the local advertising service: rewarded videos that load, fail to load,
// fail to show, run to the end or are skipped; the interstitial card; the muted audio; the
// currency paid and saved; one manager across scene loads.
#include "ads/my_ads_manager.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "audio/sound_manager.h"
#include "data/player_data.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_service.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/scene_loader.h"
#include "platform/core/scene_manager.h"
#include "platform/store/store.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_event_system.h"
#include "platform/ui/ui_rect.h"
#include "support/runtime_fixture.h"

namespace apex {
namespace {

const char* kRewardShown = "\uFFFDd\uFFFDl reklam\uFFFD g\uFFFDsterildi.";
const char* kInterstitialAsked = "Geçiş reklamı eklenecek";

class AdsTest : public testing::RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Store::SetMain(Store::OpenMemory());
    PlayerData::currency = 0;
    AudioListener::volume = 1;
  }
  void TearDown() override {
    Runtime::Get().Reset();
    AdService::Set(nullptr);
    AudioListener::volume = 1;
    RuntimeTest::TearDown();
  }
  /// A local service with these settings and a manager over it, run until its adverts loaded.
  MyAdsManager* Start(const LocalAdSettings& settings) {
    auto service = std::make_unique<LocalAdService>(settings);
    local = service.get();
    AdService::Set(std::move(service));
    MyAdsManager* ads = SceneObject::Create("Ads")->AddComponent<MyAdsManager>();
    RunSeconds(settings.loadSeconds + 0.1f);
    return ads;
  }
  static SceneObject* Advert() { return SceneObject::Find(LocalAdScreen::kRootName); }
  static UIButton* CloseButton() { return UIButton::Find(LocalAdScreen::kCloseName); }
  LocalAdService* local = nullptr;
};

LocalAdSettings Settings(bool failToLoad = false, bool failToShow = false) {
  LocalAdSettings s;
  s.loadSeconds = 0.5f;
  s.rewardedSeconds = 2;
  s.interstitialCloseDelaySeconds = 1;
  s.failToLoad = failToLoad;
  s.failToShow = failToShow;
  return s;
}

TEST_F(AdsTest, RewardedVideoPathsPayOnlyWhenWatchedToTheEnd) {
  struct Case {
    const char* what;
    LocalAdSettings settings;
    RewardState state;
    float closeAfter;  ///< seconds on screen before the player presses close; < 0: never
    bool shown;
    int paid;
    const char* log;  ///< the reward's own line, or empty
  };
  const std::vector<Case> cases = {
      {"watched to the end", Settings(), RewardState::AddMoney, 2.3f, true, 500, "Para eklendi"},
      {"skipped early", Settings(), RewardState::AddMoney, 1.0f, true, 0, ""},
      {"restart video watched", Settings(), RewardState::Restart, 2.3f, true, 0,
       "Resart Yap\uFFFDld\uFFFD"},
      {"failed to load", Settings(true), RewardState::AddMoney, -1, false, 0, ""},
      {"failed to show", Settings(false, true), RewardState::AddMoney, -1, false, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Runtime::Get().Reset();
    Store::Main().DeleteAll();
    Store::Main().SetInt("Currency", 1200);
    PlayerData::currency = 0;  // the menu has not read it in this run
    AudioListener::volume = 0.4f;
    MyAdsManager* ads = Start(c.settings);
    log.Clear();
    int made = local->advertsCreated();

    ads->ShowReward(c.state);
    EXPECT_TRUE(log.Contains(kRewardShown));
    EXPECT_EQ(ads->State, c.state);
    EXPECT_EQ(Advert() != nullptr, c.shown);
    EXPECT_EQ(ads->rewardedVideoOnScreen(), c.shown);
    if (c.shown) {
      EXPECT_EQ(AudioListener::volume, 0) << "silent while the video is up";
      RunSeconds(c.closeAfter);
      ASSERT_NE(CloseButton(), nullptr) << "a video can be closed at any time";
      CloseButton()->Click();
      StepFrames(1);
      EXPECT_EQ(Advert(), nullptr);
      EXPECT_FALSE(ads->advertOnScreen());
    } else {
      StepFrames(2);
      EXPECT_GT(local->advertsCreated(), made) << "a new video is asked for";
    }
    EXPECT_EQ(Store::Main().GetInt("Currency"), 1200 + c.paid);
    EXPECT_EQ(PlayerData::currency, c.paid ? 1200 + c.paid : 0);
    if (*c.log) {
      EXPECT_TRUE(log.Contains(c.log));
    }
    EXPECT_FALSE(log.Contains(c.paid ? "Resart Yap\uFFFDld\uFFFD" : "Para eklendi"));
    // Full volume after a video, whatever the master volume; a refused one leaves it alone.
    EXPECT_EQ(AudioListener::volume, c.shown || c.settings.failToShow ? 1.0f : 0.4f);
  }
}

TEST_F(AdsTest, AskingWhileNoVideoIsLoadedStartsALoadEachTime) {
  LocalAdSettings s = Settings();
  s.loadSeconds = 3;
  MyAdsManager* ads = Start(s);  // runs 3.1 s: the first video has loaded
  ads->ShowReward(RewardState::AddMoney);
  CloseButton()->Click();
  StepFrames(1);
  int made = local->advertsCreated();
  ads->ShowReward(RewardState::AddMoney);
  ads->ShowReward(RewardState::AddMoney);
  EXPECT_EQ(local->advertsCreated(), made + 2) << "each ask before the load completes loads";
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_EQ(ads->State, RewardState::AddMoney) << "kept for the next video";
}

TEST_F(AdsTest, RewardsSaturateAtTheIntegerLimit) {
  MyAdsManager* ads = Start(Settings());
  Store::Main().SetInt("Currency", INT_MAX - 100);
  ads->State = RewardState::AddMoney;
  ads->RewardComplated();
  EXPECT_EQ(Store::Main().GetInt("Currency"), INT_MAX);
  EXPECT_EQ(PlayerData::currency, INT_MAX);
}

TEST_F(AdsTest, InterstitialCardClosesAfterItsDelayAndTheNextIsRequested) {
  Store::Main().SetFloat("MasterVolume", 0.4f);
  AudioListener::volume = 0.4f;
  MyAdsManager* ads = Start(Settings());
  log.Clear();
  ads->ShowTransitionAds();
  EXPECT_TRUE(log.Contains(kInterstitialAsked));
  ASSERT_NE(Advert(), nullptr);
  EXPECT_EQ(AudioListener::volume, 0);
  EXPECT_EQ(CloseButton(), nullptr) << "no close button at first";
  RunSeconds(0.8f);
  EXPECT_EQ(CloseButton(), nullptr);
  RunSeconds(0.3f);
  ASSERT_NE(CloseButton(), nullptr);
  std::shared_ptr<InterstitialAd> shown = ads->interstitial;
  CloseButton()->Click();
  StepFrames(1);
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_EQ(AudioListener::volume, 1) << "full volume after an advert";
  EXPECT_NE(ads->interstitial, shown) << "the next one is requested on close";
  RunSeconds(0.6f);
  EXPECT_TRUE(ads->interstitial->IsLoaded());

  // Not loaded: nothing is shown, the line is logged and another is requested.
  Runtime::Get().Reset();
  ads = Start(Settings(true));
  log.Clear();
  std::shared_ptr<InterstitialAd> failed = ads->interstitial;
  ads->ShowTransitionAds();
  EXPECT_TRUE(log.Contains(kInterstitialAsked));
  EXPECT_EQ(Advert(), nullptr);
  EXPECT_NE(ads->interstitial, failed);
}

TEST_F(AdsTest, ASoundManagerWokenWhileAnAdvertIsUpKeepsTheGameSilent) {
  // A restart's video plays over the reloaded race; the race end's card over the menu. Each
  // new scene's sound manager sets the master volume, which must wait for the advert to close.
  Store::Main().SetFloat("MasterVolume", 0.4f);
  for (bool video : {true, false}) {
    SCOPED_TRACE(video);
    Runtime::Get().Reset();
    AudioListener::volume = 0.4f;
    MyAdsManager* ads = Start(Settings());
    video ? ads->ShowReward(RewardState::Restart) : ads->ShowTransitionAds();
    ASSERT_NE(Advert(), nullptr);
    SoundManager* sound = SceneObject::Create("Sound")->AddComponent<SoundManager>();
    EXPECT_EQ(AudioListener::volume, 0);
    sound->SetVolume();  // a resume or the menu's volume slider
    EXPECT_EQ(AudioListener::volume, 0);
    RunSeconds(2.1f);
    CloseButton()->Click();
    StepFrames(1);
    EXPECT_EQ(AudioListener::volume, 1) << "full volume after an advert";
    sound->SetVolume();
    EXPECT_FLOAT_EQ(AudioListener::volume, 0.4f);
  }
}

TEST_F(AdsTest, KeysAndTheGamepadStayOnTheAdvert) {
  // A game button behind the advert, selected, and a game that goes back (or quits) on Escape.
  SceneObject* game = SceneObject::Create("GameCanvas");
  game->AddComponent<Canvas>();
  SceneObject* behind = SceneObject::Create("Behind");
  behind->transform()->SetParent(game->transform(), false);
  behind->AddComponent<UIRect>()->sizeDelta = {300, 100};
  UIButton* button = behind->AddComponent<UIButton>();
  int clicks = 0, cancels = 0;
  button->onClick.AddListener([&] { ++clicks; });
  UIEventSystem::onCancel.AddListener([&] { ++cancels; });
  MyAdsManager* ads = Start(Settings());
  for (bool video : {false, true}) {
    SCOPED_TRACE(video);
    video ? ads->ShowReward(RewardState::AddMoney) : ads->ShowTransitionAds();
    ASSERT_NE(Advert(), nullptr);
    UIEventSystem::SetSelected(button);  // a selection left on the game behind
    UIEventSystem::Cancel();
    UIEventSystem::Submit();
    UIEventSystem::Navigate(UIMoveDirection::Down);
    EXPECT_EQ(cancels, 0) << "Escape does not go back behind the advert";
    EXPECT_EQ(clicks, 0) << "Return does not press the game's button";
    EXPECT_NE(UIEventSystem::selected(), button);
    RunSeconds(2.1f);
    ASSERT_NE(CloseButton(), nullptr);
    UIEventSystem::SetSelected(CloseButton());
    UIEventSystem::Submit();  // Return closes it
    StepFrames(1);
    EXPECT_EQ(Advert(), nullptr);
    UIEventSystem::Cancel();
    EXPECT_EQ(cancels, 1) << "the game has its keys back";
    cancels = 0;
    RunSeconds(0.6f);  // the next advert loads
  }
  EXPECT_EQ(Store::Main().GetInt("Currency"), 500) << "the video ran to its end";
}

/// Scenes "Menu" and "Race", each built with an ads manager of its own, as the content has.
class ScenesWithAds : public SceneLoader {
 public:
  bool Exists(std::string_view name) override { return name == "Menu" || name == "Race"; }
  Result<std::unique_ptr<PreparedScene>> Prepare(std::string_view) override {
    return std::make_unique<PreparedScene>();
  }
  Status Build(PreparedScene&, Scene& scene) override {
    SceneObject::CreateIn(scene, "Ads", nullptr)->AddComponent<MyAdsManager>();
    return {};
  }
  std::vector<std::string> SceneNames() override { return {"Menu", "Race"}; }
};

TEST_F(AdsTest, OneManagerSurvivesTheMenuRaceMenuCycleWithItsAdverts) {
  auto service = std::make_unique<LocalAdService>(Settings());
  local = service.get();
  AdService::Set(std::move(service));
  Runtime::Get().SetSceneLoader(std::make_shared<ScenesWithAds>());
  SceneManager::LoadScene("Menu");
  StepFrames(1);
  RunSeconds(0.6f);
  Ref<MyAdsManager> first = MyAdsManager::Instance;
  ASSERT_TRUE(first);
  std::shared_ptr<RewardedAd> video = first->rewardedAd;
  ASSERT_TRUE(video->IsLoaded());
  first->ShowTransitionAds();  // the card of a race end stays up while the next scene loads
  for (const char* scene : {"Race", "Menu", "Race"}) {
    SCOPED_TRACE(scene);
    SceneManager::LoadScene(scene);
    StepFrames(2);
    EXPECT_EQ(MyAdsManager::Instance.get(), first.get());
    EXPECT_EQ(Object::FindObjectsOfType<MyAdsManager>().size(), 1u);
    EXPECT_EQ(first->rewardedAd, video) << "the loaded video is kept";
    EXPECT_NE(Advert(), nullptr);
  }
  EXPECT_EQ(first->gameObject()->scene(), &Runtime::Get().persistentScene());
  Runtime::Get().SetSceneLoader(nullptr);
}

}  // namespace
}  // namespace apex
