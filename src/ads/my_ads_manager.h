// Ads manager as the race calls it; the full component comes with the ads subsystem.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// The one scene-independent component that shows adverts.
class MyAdsManager : public Component {
 public:
  /// The live ads manager; null when no scene has made one (a race started without the menu).
  static inline Ref<MyAdsManager> Instance;

  /// Shows the interstitial advert if one is loaded.
  virtual void ShowTransitionAds() = 0;
};

}  // namespace apex
