// The HUD's calls into components of later steps: used once declared, skipped until then.
#include "hud/hud_later_part_links.h"

#include <gtest/gtest.h>

#include <vector>

#include "ads/my_ads_manager.h"

namespace apex {
namespace {

// Stand-ins shaped the way the later steps declare these members.
struct AdsWithNestedState {
  enum class RewardState { Restart = 0, AddMoney = 1 };
  RewardState State = RewardState::AddMoney;
  std::vector<RewardState> asked;
  void ShowReward(RewardState s) { asked.push_back(s); }
};

enum class RewardState { Restart = 0, AddMoney = 1 };
struct AdsWithSharedState {
  RewardState State = RewardState::AddMoney;
  std::vector<RewardState> asked;
  void ShowReward(RewardState s) { asked.push_back(s); }
};

TEST(HudLaterPartLinks, RestartAdvertIsAskedForOnceTheAdsManagerDeclaresIt) {
  AdsWithNestedState nested;
  EXPECT_TRUE(HudLaterPartLinks::ShowRestartReward(&nested));
  EXPECT_EQ(nested.asked, (std::vector{AdsWithNestedState::RewardState::Restart}));

  AdsWithSharedState shared;
  EXPECT_TRUE(HudLaterPartLinks::ShowRestartReward(&shared));
  EXPECT_EQ(shared.asked, (std::vector{RewardState::Restart}));

  EXPECT_FALSE(HudLaterPartLinks::ShowRestartReward(static_cast<AdsWithNestedState*>(nullptr)))
      << "a race scene started without the menu has no ads manager";
  EXPECT_FALSE(HudLaterPartLinks::ShowRestartReward(static_cast<MyAdsManager*>(nullptr)));
}

}  // namespace
}  // namespace apex
