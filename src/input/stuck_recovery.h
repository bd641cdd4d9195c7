// Gets the player going again when the vehicle is held against an obstacle: offers the respawn,
// then respawns it as the opponents are respawned.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/core/vector3.h"

namespace apex {

/// Sits on the player's vehicle beside PlayerControl. While the race runs and the player asks the
/// vehicle to move (throttle or brake), the count starts when it drops below walking pace and
/// goes on while it stays within `holdRadius` of where it did: after `offerAfter` seconds
/// `offered` is set (the HUD shows the respawn prompt), after `respawnAfter` seconds the race
/// puts the vehicle back on its last route node, free of collisions for three seconds, as it does
/// for a stuck opponent. The count goes by the ground actually covered, not by the speed of the
/// moment: a vehicle rocking nose-up against an obstacle reads speeds above walking pace without
/// getting anywhere and still counts, while one that crawls on slowly leaves the radius within a
/// few seconds and counts afresh, so it is never respawned. Leaving the radius, letting go of the
/// keys, or a respawn starts the count afresh. A vehicle that has fallen `fallDepth` below
/// the last route node it passed (off the edge of the ground, where nothing stops the fall) is
/// respawned at once, keys or not. It stands aside while the opponent driver rides the vehicle
/// or PlayerControl is off.
class StuckRecovery : public Component {
  APEX_COMPONENT(StuckRecovery)

 public:
  float walkingSpeed = 1.5f;  ///< world units per second below which the vehicle counts as held
  float offerAfter = 3;       ///< seconds held before the respawn is offered
  float respawnAfter = 8;     ///< seconds held before the vehicle is respawned
  float holdRadius = 2;       ///< world units from where it slowed that still count as held
  float fallDepth = 50;       ///< world units below the last passed route node that count as fallen
  float stuckSeconds = 0;     ///< state: seconds held so far
  bool offered = false;       ///< state: the respawn is offered now
  bool holding = false;       ///< state: counting, from `holdFrom`
  Vector3 holdFrom;           ///< state: where the vehicle was when the count started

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
