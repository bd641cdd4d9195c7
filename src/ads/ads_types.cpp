// Registers the ads manager for content files and its methods for widget bindings.
#include "ads/ads_types.h"

#include "ads/my_ads_manager.h"
#include "platform/ui/ui_methods.h"

namespace apex {

void RegisterAdsTypes() {
  TypeRegistry::Register<MyAdsManager>();
  UIMethods::Register<MyAdsManager>("ShowTransitionAds", &MyAdsManager::ShowTransitionAds);
  UIMethods::Register<MyAdsManager>("AdsButton", &MyAdsManager::AdsButton);
  UIMethods::Register<MyAdsManager>("AudioClose", &MyAdsManager::AudioClose);
  UIMethods::Register<MyAdsManager>("AudioOpen", &MyAdsManager::AudioOpen);
}

}  // namespace apex
