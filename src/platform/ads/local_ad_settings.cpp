// The local advertising service's settings and their settings file.
#include "platform/ads/local_ad_settings.h"

namespace apex {
namespace {

// Fills the local advert settings from a JSON document and keeps one shared copy for the process.
// LoadJson reads into a fresh object through the fields that Reflect registers, checks the three
// durations, and only then overwrites the object that Loaded returns, so a rejected document
// leaves the earlier values in force. The reader needs a load context, and the one given here
// answers any asset request with an error.
class NoAssets final : public LoadContext {
 public:
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& path) override {
    return Error{path + ": assets are not allowed here"};
  }
};

}  // namespace

void LocalAdSettings::Reflect(RecordBuilder<LocalAdSettings>& r) {
  r.Field("loadSeconds", &LocalAdSettings::loadSeconds)
      .Field("failToLoad", &LocalAdSettings::failToLoad)
      .Field("failToShow", &LocalAdSettings::failToShow)
      .Field("interstitialCloseDelaySeconds", &LocalAdSettings::interstitialCloseDelaySeconds)
      .Field("rewardedSeconds", &LocalAdSettings::rewardedSeconds)
      .Field("rewardType", &LocalAdSettings::rewardType)
      .Field("rewardAmount", &LocalAdSettings::rewardAmount);
}

LocalAdSettings& LocalAdSettings::Loaded() {
  static LocalAdSettings settings;
  return settings;
}

Status LocalAdSettings::LoadJson(const Json& json, const std::string& file) {
  if (!json.is_object())
    return Error{file + ": expected object, got " + reflection::TypeName(json)};
  NoAssets noAssets;
  // Starts from the built-in defaults, not from Loaded(), so nothing carries over from an earlier
  // document.
  LocalAdSettings settings;
  if (Status s = RecordInfoOf<LocalAdSettings>().Load(&settings, json, noAssets, file + ": "); !s)
    return s;
  struct Limit {
    const char* field;
    float value;
  };
  // The negated range test also rejects NaN, for which both comparisons are false; 0 and 600
  // themselves pass.
  for (Limit l : {Limit{"loadSeconds", settings.loadSeconds},
                  {"interstitialCloseDelaySeconds", settings.interstitialCloseDelaySeconds},
                  {"rewardedSeconds", settings.rewardedSeconds}})
    if (!(l.value >= 0 && l.value <= 600))
      return Error{file + ": /" + l.field + ": must be 0..600 seconds"};
  Loaded() = settings;
  return {};
}

}  // namespace apex
