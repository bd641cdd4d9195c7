// Time-trial ghost recorder as the race calls it; the full component comes with replays.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// Records the player's lap and plays the best lap back on a ghost copy.
class GhostVehicle : public Component {
 public:
  /// Record a frame every physics step (set at the time-trial start).
  bool record = false;
  /// This vehicle is a ghost: play a frame every physics step.
  bool play = false;

  /// Turns this component, on a fresh copy of the player, into the ghost.
  virtual void StartGhost() = 0;
  /// The best-lap store becomes a copy of the lap just recorded.
  virtual void CacheValues() = 0;
  /// The best-lap store becomes the current recording again (when it holds frames).
  virtual void UseCachedValues() = 0;
  /// Empties the current recording for the next lap.
  virtual void ClearValues() = 0;
};

}  // namespace apex
