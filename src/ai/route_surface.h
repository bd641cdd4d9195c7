// The ground along a route: which surface lies under its centre line every few metres, so a
// driver can read what its tyres will get ahead.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "vehicle/surface_manager.h"

namespace apex {

class WaypointCircuit;

/// Sits on the route's object beside its WaypointCircuit. On the first query it casts one ray
/// down onto the ground layer every `sampleSpacing` along the route and matches what it hits in
/// the scene's SurfaceManager, as a wheel there would; queries after that only read the samples
/// and never allocate. Without a surface table, a route or ground under it, every sample is a
/// good road (grip 1). Distances are world units along the route, any value, wrapped round
/// the loop.
class RouteSurface : public Component {
  APEX_COMPONENT(RouteSurface)

 public:
  /// Distance between two samples, world units (at least 1).
  float sampleSpacing = 5;

  static void Reflect(TypeBuilder<RouteSurface>& t);

  /// The route's RouteSurface, added to the route's object when it has none.
  static RouteSurface* For(WaypointCircuit& circuit);

  /// The least grip a tyre gets over the route from `distance` to `distance + span`: each
  /// sample's surface grip, times `offRoadGrip` on off-road surfaces (the tyre's factor there).
  float LeastTyreGrip(float distance, float span, float offRoadGrip);
  /// The surface sampled at a route distance (the nearest sample at or before it).
  SurfaceManager::SurfaceGrip SurfaceAt(float distance);

  /// Samples the route again (after its waypoints or the ground under it changed).
  void Resample();
  /// Number of samples taken; 0 before the first query.
  int sampleCount() const { return static_cast<int>(_samples.size()); }

 private:
  void EnsureSampled();
  /// Index of the sample at or before a route distance.
  size_t IndexAt(float distance) const;

  std::vector<SurfaceManager::SurfaceGrip> _samples;
  float _length = 0;
  float _spacing = 5;
  bool _sampled = false;
};

}  // namespace apex
