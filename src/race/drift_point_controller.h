// Scores drifts on a car in a drift race; the standings turn the banked total into a medal.
#pragma once

#include "platform/core/component.h"

namespace apex {

class Car_Controller;
class Rigidbody;
class Statistics;

class DriftPointController : public Component {
  APEX_COMPONENT(DriftPointController)

 public:
  bool drifting = false;         ///< written every step by the vehicle controller
  float minDriftSpeed = 10;      ///< mph; slower slides score nothing
  float driftSuccessTime = 3;    ///< seconds without drifting after which a drift is banked
  float multiplyRate = 5;        ///< seconds of drifting per multiplier step
  int maxMultiply = 10;
  int driftMultiplier = 1;       ///< multiplier of the drift in progress
  float totalDriftPoints = 0;    ///< banked points of the race
  float currentDriftPoints = 0;  ///< points of the drift in progress, before the multiplier
  float currentDriftTime = 0;    ///< seconds of the drift in progress
  float bestDrift = 0;           ///< best banked drift, multiplier included
  float longestDrift = 0;        ///< seconds of the longest banked drift

  static void Reflect(TypeBuilder<DriftPointController>& t);

  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnCollisionEnter(const Collision& collision) override;

  /// Banks the drift in progress: points × multiplier go to the total and the status line.
  void SuccessfulDrift();
  /// Loses the drift in progress ("Drift Failed!"); the banked total stays.
  void FailedDrift();
  /// The multiplier step of the scoring step, on its own.
  void CountDriftMultiplier();

 private:
  void ShowStatus(const std::string& text, const Color& c);

  Ref<Statistics> stats;
  Ref<Car_Controller> controller;
  Ref<Rigidbody> rigid;
  float lastMultiply = 5;
  float driftSuccessCounter = 0;
  float lastcrash = 0;
  bool countedLastDrift = true;
  bool countedFinalDrift = false;
};

}  // namespace apex
