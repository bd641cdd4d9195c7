// Test double of the race HUD: records every call the race flow makes, with the game time.
#pragma once

#include <string>
#include <vector>

#include "hud/race_ui.h"
#include "platform/core/time.h"

namespace apex::testing {

// Stands in for the race HUD and keeps what it is told, so a test can check messages, fades,
// rewards and refreshes after the race flow has run. Waking puts it in the static instance,
// through which other code can reach it. Both race info calls pass through one private helper,
// while the other calls append to their own lists or raise a counter. Nothing is cleared here, so
// the records cover the object's whole life.
class FakeRaceUI : public RaceUI {
  APEX_COMPONENT(FakeRaceUI)

 public:
  struct Text {
    std::string text;
    float time = 0;  ///< Time::time when it was set
  };

  std::vector<Text> countdownTexts;
  // Entry k here belongs with entry k of the colours and seconds, since all three lists grow
  // together in Record.
  std::vector<std::string> raceInfos;  ///< ShowRaceInfo and RaceInfo messages, in order
  std::vector<Color> raceInfoColors;
  std::vector<float> raceInfoSeconds;
  std::vector<std::string> failTitles, failReasons;
  std::vector<std::string> rewardCurrency, rewardVehicle, rewardTrack;
  int panelUpdates = 0;
  int standingsRefreshes = 0;
  int finishImages = 0;
  int panelChildrenDisabled = 0;
  std::vector<float> fadeOutSpeeds;
  std::vector<std::string> driftInfos;  ///< ShowDriftRaceInfo texts, in order
  std::vector<Color> driftInfoColors;

  void Awake() override { instance = this; }

  // Counts exact matches only, adding each comparison as 0 or 1; drift texts are kept apart and do
  // not count.
  int CountInfo(const std::string& text) const {
    int n = 0;
    for (const std::string& s : raceInfos) n += s == text;
    return n;
  }

  void ShowRaceInfo(const std::string& info, float time, const Color& c) override {
    Record(info, time, c);
  }
  // Takes its text and colour by value, so the coroutine owns copies; it ends without waiting out
  // the given time.
  Routine RaceInfo(std::string info, float time, Color c) override {
    Record(info, time, c);
    co_return;
  }
  Routine ShowDriftRaceInfo(std::string info, Color c) override {
    driftInfos.push_back(info);
    driftInfoColors.push_back(c);
    co_return;
  }
  void SetCountDownText(const std::string& value) override {
    countdownTexts.push_back({value, Time::time});
  }
  void UpdateUIPanels() override { ++panelUpdates; }
  Routine ScreenFadeOut(float speed) override {
    fadeOutSpeeds.push_back(speed);
    co_return;
  }
  void RefreshInRaceStandings() override { ++standingsRefreshes; }
  void SetRewardText(const std::string& currency, const std::string& vehicleUnlock,
                     const std::string& trackUnlock) override {
    rewardCurrency.push_back(currency);
    rewardVehicle.push_back(vehicleUnlock);
    rewardTrack.push_back(trackUnlock);
  }
  void SetFailRace(const std::string& title, const std::string& reason) override {
    failTitles.push_back(title);
    failReasons.push_back(reason);
  }
  void finishImageShow() override { ++finishImages; }
  void DisableRacePanelChildren() override { ++panelChildrenDisabled; }

 private:
  void Record(const std::string& info, float time, const Color& c) {
    raceInfos.push_back(info);
    raceInfoSeconds.push_back(time);
    raceInfoColors.push_back(c);
  }
};

}  // namespace apex::testing
