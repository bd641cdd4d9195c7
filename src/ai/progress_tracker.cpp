// A racer's running distance along the route, its look-ahead target and its race completion.
#include "ai/progress_tracker.h"

#include <algorithm>

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "race/race_manager.h"
#include "race/statistics.h"

namespace apex {

void ProgressTracker::Awake() {
  target = SceneObject::Create("pt")->transform();
  circuit = FindObjectOfType<WaypointCircuit>();
  _statistics = GetComponent<Statistics>();
  if (_statistics) _statistics->target = target;
}

void ProgressTracker::Start() {
  if (target && _statistics)
    target->gameObject()->name = _statistics->racerDetails.racerName + " Progress Tracker";
}

void ProgressTracker::Update() {
  if (!RaceManager::instance || !circuit || !target) return;
  const Vector3 position = transform()->position();

  float dt = Time::deltaTime;
  if (dt > 0) {
    float measured = (lastPosition - position).magnitude() / dt;
    speed = speed + (measured - speed) * Mathf::Clamp01(dt);
  }

  target->SetPosition(circuit
                          ->GetRoutePoint(progressDistance + lookAheadForTargetOffset +
                                          lookAheadForTargetFactor * speed)
                          .position);
  target->SetRotation(
      Quaternion::LookRotation(circuit
                                   ->GetRoutePoint(progressDistance + lookAheadForSpeedOffset +
                                                   lookAheadForSpeedFactor * speed)
                                   .direction,
                               Vector3::up()));

  // The progress point chases the racer, halving the gap each frame, and settles between 0 and
  // 5 units ahead of it along the route.
  progressPoint = circuit->GetRoutePoint(progressDistance);
  Vector3 delta = progressPoint.position - position;
  float along = Vector3::Dot(delta, progressPoint.direction);
  if (along < 0) {
    progressDistance += delta.magnitude() * 0.5f;
  } else if (along > 5) {
    progressDistance -= delta.magnitude() * 0.5f;
  }

  lastPosition = position;

  if (_statistics && _statistics->finishedRace) {
    raceCompletion = 100;
  } else if (_statistics && _statistics->knockedOut) {
    // frozen at its last value
  } else {
    float whole = circuit->Length() * static_cast<float>(RaceManager::instance->totalLaps);
    raceCompletion = whole > 0 ? progressDistance / whole * 100 : 0;
    // Distance covered on a lap that did not count (a missed node) must not carry a racer still
    // on the track to or past 100 %, ahead of the racers who have finished.
    if (_statistics && !_statistics->infiniteLaps)
      raceCompletion = std::min(raceCompletion, 99.99f);
  }
  raceCompletion = Mathf::Round(raceCompletion * 100) / 100;
}

void ProgressTracker::OnDestroy() {
  if (target) Destroy(target->gameObject());
}

}  // namespace apex
