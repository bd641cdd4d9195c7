// Gets the player going again when the vehicle is held against an obstacle: offers the respawn,
// then respawns it as the opponents are respawned.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

/// Sits on the player's vehicle beside PlayerControl. While the race runs and the player asks the
/// vehicle to move (throttle or brake) but it stays below walking pace, it counts: after
/// `offerAfter` seconds `offered` is set (the HUD shows the respawn prompt), after
/// `respawnAfter` seconds the race puts the vehicle back on its last route node, free of
/// collisions for three seconds, as it does for a stuck opponent. Moving again, letting go of
/// the keys, or a respawn starts the count afresh. A vehicle that has fallen `fallDepth` below
/// the last route node it passed (off the edge of the ground, where nothing stops the fall) is
/// respawned at once, keys or not. It stands aside while the opponent driver rides the vehicle
/// or PlayerControl is off.
class StuckRecovery : public Component {
  APEX_COMPONENT(StuckRecovery)

 public:
  float walkingSpeed = 1.5f;  ///< world units per second below which the vehicle counts as held
  float offerAfter = 3;       ///< seconds held before the respawn is offered
  float respawnAfter = 8;     ///< seconds held before the vehicle is respawned
  float fallDepth = 50;       ///< world units below the last passed route node that count as fallen
  float stuckSeconds = 0;     ///< state: seconds held so far
  bool offered = false;       ///< state: the respawn is offered now

  static void Reflect(TypeBuilder<StuckRecovery>& t);

  void Update() override;
  void OnDisable() override;

 private:
  /// The player is riding the vehicle (not the opponent driver, PlayerControl on).
  bool PlayerRides() const;
  /// The player is riding the vehicle and wants it to move.
  bool PlayerWantsToMove() const;
  void Clear();
};

}  // namespace apex
