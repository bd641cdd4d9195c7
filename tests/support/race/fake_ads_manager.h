// Test double of the ads manager: counts interstitial requests.
#pragma once

#include "ads/my_ads_manager.h"

namespace apex::testing {

class FakeAdsManager : public MyAdsManager {
  APEX_COMPONENT(FakeAdsManager)

 public:
  int interstitials = 0;

  void Awake() override { Instance = this; }
  void ShowTransitionAds() override { ++interstitials; }
};

}  // namespace apex::testing
