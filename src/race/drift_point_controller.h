// The drift scorer as the standings read it; the full component is built with drift scoring.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Scores drifts on a car in a drift race; the standings turn its total into a medal.
class DriftPointController : public Component {
 public:
  ~DriftPointController() override = 0;

  /// Banked points of the race.
  float totalDriftPoints = 0;
};

inline DriftPointController::~DriftPointController() = default;

}  // namespace apex
