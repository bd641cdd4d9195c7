// Test driver: rides a racer's rigid body along the route towards its look-ahead target.
#include "support/race/route_driver.h"

#include "platform/physics/rigidbody.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex::testing {

void RouteDriver::FixedUpdate() {
  Rigidbody* body = GetComponent<Rigidbody>();
  Statistics* stats = GetComponent<Statistics>();
  if (!body || !stats || !stats->target) return;
  bool hold = waitForStart && RaceManager::instance && !RaceManager::instance->raceStarted;
  Vector3 to = stats->target->position() - transform()->position();
  to.y = 0;
  Vector3 heading = to.normalized();
  if (reverse) heading = -heading;
  if (hold || heading == Vector3::zero()) {
    body->SetVelocity(Vector3::zero());
    return;
  }
  body->SetVelocity(heading * speed);
  body->MoveRotation(Quaternion::LookRotation(heading));
}

}  // namespace apex::testing
