// Where a point lies along a built track's route, for tests of what the builder placed.
#pragma once

#include "platform/core/mathf.h"
#include "platform/core/vector3.h"
#include "world/track_builder.h"

namespace apex::testing {

/// Route distance of the centre-line sample nearest to a point.
inline float DistanceAlong(const TrackBuilder& builder, const Vector3& p) {
  float best = Mathf::Infinity, at = 0;
  for (const RouteSample& s : builder.samples()) {
    float d = Vector3::Distance(s.position, p);
    if (d < best) best = d, at = s.distance;
  }
  return at;
}

}  // namespace apex::testing
