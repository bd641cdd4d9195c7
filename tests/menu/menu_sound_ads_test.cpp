// The bundled menu's sound and adverts: music from the start and the button click, the reward
// button offered once a video has loaded and paying when watched, the on-screen controls
// setting, and one ads manager through menu, race and menu again.
#include <gtest/gtest.h>

#include "ads/my_ads_manager.h"
#include "audio/sound_manager.h"
#include "data/player_data.h"
#include "menu/menu_fixture.h"
#include "platform/ads/ad_service.h"
#include "platform/ads/local_ad_screen.h"
#include "platform/ads/local_ad_service.h"
#include "platform/audio/audio_listener.h"
#include "platform/ui/ui_toggle.h"

namespace apex {
namespace {

// Runs the menu against a local ad service that takes 1 second to load a video and 5 to play it,
// so the tests advance time just past those marks. The fixture installs the service before a test
// loads the menu. Each test then acts through button presses, the toggle or scene loads, and
// checks what reaches shared state: the store, the player data, the listener volume and the sound
// and ads singletons.
class MenuSoundAdsTest : public testing::MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    LocalAdSettings settings;  // the bundled settings file's values
    settings.loadSeconds = 1;
    settings.rewardedSeconds = 5;
    AdService::Set(std::make_unique<LocalAdService>(settings));
  }
  void TearDown() override {
    // Reset comes before the service is removed, so whatever the runtime tears down still finds
    // one installed.
    Runtime::Get().Reset();
    AdService::Set(nullptr);
    // The volume is static and drops to 0 during a video, so a test that stops partway would leave
    // the next one muted.
    AudioListener::volume = 1;
    MenuTest::TearDown();
  }
};

TEST_F(MenuSoundAdsTest, MusicPlaysAndButtonsClick) {
  LoadMenu();
  StepFrames(1);
  SoundManager* sound = SoundManager::instance;
  ASSERT_NE(sound, nullptr) << "the menu has a sound manager";
  ASSERT_NE(sound->musicSource(), nullptr) << "its music starts at once";
  EXPECT_TRUE(sound->musicSource()->isPlaying());
  size_t before = sound->cueSource()->oneShots().size();
  ASSERT_TRUE(Press("SettingsButton"));
  ASSERT_EQ(sound->cueSource()->oneShots().size(), before + 1);
  EXPECT_EQ(sound->cueSource()->oneShots().back().clip->name, "button_click");
}

TEST_F(MenuSoundAdsTest, TheRewardButtonAppearsWhenAVideoIsReadyAndPaysWhenWatched) {
  // Stored before the menu loads; the reward of 500 then makes 2,500.
  Store::Main().SetInt("Currency", 2000);
  LoadMenu();
  EXPECT_FALSE(Shown("AddRewardButton")) << "no video loaded yet";
  RunSeconds(1.2f);
  ASSERT_TRUE(Shown("AddRewardButton")) << "offered once the video has loaded";
  ASSERT_TRUE(Press("AddRewardButton"));
  ASSERT_TRUE(Shown(LocalAdScreen::kRootName));
  EXPECT_EQ(AudioListener::volume, 0);
  EXPECT_FALSE(Shown("AddRewardButton")) << "the video is in use";
  // 5.2 seconds outlasts the 5-second video, so closing it counts as watched.
  RunSeconds(5.2f);
  ASSERT_TRUE(Press(LocalAdScreen::kCloseName));
  StepFrames(1);
  EXPECT_FALSE(Shown(LocalAdScreen::kRootName));
  EXPECT_EQ(Store::Main().GetInt("Currency"), 2500);
  EXPECT_EQ(PlayerData::currency, 2500);
  EXPECT_EQ(Text(menu->playerCurrency), "2,500") << "the purse shows it";
  EXPECT_EQ(AudioListener::volume, 1);
  RunSeconds(1.2f);
  EXPECT_TRUE(Shown("AddRewardButton")) << "the next video is ready";
}

TEST_F(MenuSoundAdsTest, TheOnScreenControlsSettingChoosesTheRacesControls) {
  LoadMenu();
  ASSERT_TRUE(Press("SettingsButton"));
  UIToggle* toggle = menu->onScreenControls.get();
  ASSERT_NE(toggle, nullptr);
  EXPECT_FALSE(toggle->isOn());
  toggle->SetIsOn(true);
  EXPECT_EQ(Store::Main().GetString("InputType"), "Mobile");
  toggle->SetIsOn(false);
  EXPECT_EQ(Store::Main().GetString("InputType"), "Desktop");
  // Written past the toggle, which last stored "Desktop", so only a fresh read of the store can
  // turn it on.
  Store::Main().SetString("InputType", "Mobile");
  LoadMenu();
  EXPECT_TRUE(menu->onScreenControls->isOn()) << "read back when the menu opens";
}

TEST_F(MenuSoundAdsTest, OneAdsManagerLivesThroughMenuRaceMenu) {
  LoadMenu();
  RunSeconds(1.2f);
  Ref<MyAdsManager> first = MyAdsManager::Instance;
  ASSERT_TRUE(first);
  // Holding the pointer keeps this ad alive, so a replacement could not reuse its address and pass
  // the comparison below.
  std::shared_ptr<RewardedAd> video = first->rewardedAd;
  for (const char* scene : {"Coastline", "Menu"}) {
    SCOPED_TRACE(scene);
    ASSERT_TRUE(SceneManager::LoadScene(scene));
    StepFrames(2);
    EXPECT_EQ(Runtime::Get().activeScene().name(), scene);
    EXPECT_EQ(MyAdsManager::Instance.get(), first.get());
    // Catches a second manager living beside the first, which the instance check alone would miss.
    EXPECT_EQ(Object::FindObjectsOfType<MyAdsManager>().size(), 1u);
    EXPECT_EQ(first->rewardedAd, video) << "the loaded video is kept";
    EXPECT_NE(SoundManager::instance, nullptr) << "each scene has its own sound manager";
  }
}

}  // namespace
}  // namespace apex
