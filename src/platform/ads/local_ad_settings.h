// How the local advertising service behaves: load time, failures and on-screen times, so every
// path of the game's advert handling can be tried and tested. Read from settings/ads.json.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/core/result.h"

namespace apex {

struct LocalAdSettings {
  float loadSeconds = 1;    ///< real seconds from LoadAd until the advert is ready (or fails)
  bool failToLoad = false;  ///< every load fails ("no advert to show")
  bool failToShow = false;  ///< every show fails (the advert never reaches the screen)
  float interstitialCloseDelaySeconds = 2;  ///< the card's close button appears after this
  float rewardedSeconds = 5;                ///< the video runs this long before it pays
  std::string rewardType = "Currency";      ///< what the service says was earned
  float rewardAmount = 500;

  static void Reflect(RecordBuilder<LocalAdSettings>& r);

  /// The settings new local services start with (the built-in ones until a file is loaded).
  static LocalAdSettings& Loaded();
  /// Replaces the loaded settings with a settings document; a bad one changes nothing and the
  /// error names `file`, the field and the problem.
  static Status LoadJson(const Json& json, const std::string& file);
};

}  // namespace apex
