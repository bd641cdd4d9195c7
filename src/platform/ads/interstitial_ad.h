// One full-screen advert shown between screens (at the end of a race). An advert object is
// used once: after it was shown, the game makes a new one; the old one may still close.
#pragma once

#include <string>

#include "platform/ads/ad_event.h"
#include "platform/ads/ad_request.h"

namespace apex {

class InterstitialAd {
 public:
  virtual ~InterstitialAd() = default;

  /// Starts loading; it is ready once IsLoaded says so.
  virtual void LoadAd(const AdRequest& request) = 0;
  virtual bool IsLoaded() const = 0;
  /// Puts the advert on screen when it is loaded; nothing otherwise.
  virtual void Show() = 0;
  virtual const std::string& adUnitId() const = 0;

  AdEvent<> OnAdOpening;  ///< the advert covers the screen
  AdEvent<> OnAdClosed;   ///< the player closed it
};

}  // namespace apex
