// Samples the ground under a route once and answers what a tyre gets along it.
#include "ai/route_surface.h"

#include <algorithm>
#include <cmath>

#include "ai/waypoint_circuit.h"
#include "platform/core/layers.h"
#include "platform/core/mathf.h"
#include "platform/core/object.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics.h"
#include "platform/physics/raycast_hit.h"

namespace apex {

namespace {

/// The ray starts this far above the route line and reaches this far below it: the road and the
/// terrain lie within a few metres of the line on every track.
constexpr float kRayAbove = 4;
constexpr float kRayBelow = 8;
/// Most samples a route takes, whatever its length and spacing.
constexpr float kMostSamples = 20000;

}  // namespace

void RouteSurface::Reflect(TypeBuilder<RouteSurface>& t) {
  t.Field("sampleSpacing", &RouteSurface::sampleSpacing);
}

RouteSurface* RouteSurface::For(WaypointCircuit& circuit) {
  if (RouteSurface* existing = circuit.GetComponent<RouteSurface>()) return existing;
  return circuit.gameObject()->AddComponent<RouteSurface>();
}

void RouteSurface::Resample() {
  _sampled = false;
  EnsureSampled();
}

void RouteSurface::EnsureSampled() {
  if (_sampled) return;
  _sampled = true;
  _samples.clear();
  _length = 0;
  WaypointCircuit* circuit = GetComponent<WaypointCircuit>();
  const SurfaceManager* table = Object::FindObjectOfType<SurfaceManager>();
  const int groundLayer = Layers::NameToLayer("Ground");
  if (!circuit || circuit->numPoints < 2 || circuit->distances.empty()) return;
  _length = circuit->distances.back();
  if (!(_length > 0)) return;
  // Spacing no finer than 1 unit, and the route cut into at most kMostSamples pieces.
  _spacing =
      std::max({std::isfinite(sampleSpacing) ? sampleSpacing : 5.0f, 1.0f, _length / kMostSamples});
  const size_t count = static_cast<size_t>(std::ceil(_length / _spacing));
  _samples.assign(count, SurfaceManager::SurfaceGrip{});
  if (!table || groundLayer < 0) return;
  const uint32_t mask = 1u << static_cast<unsigned>(groundLayer);
  RaycastHit hit;
  for (size_t k = 0; k < count; ++k) {
    Vector3 on = circuit->GetRoutePosition(static_cast<float>(k) * _spacing);
    if (!Physics::Raycast(on + Vector3::up() * kRayAbove, Vector3::down(), hit,
                          kRayAbove + kRayBelow, mask))
      continue;
    _samples[k] = table->GripOn(hit.collider, hit.point);
  }
}

size_t RouteSurface::IndexAt(float distance) const {
  float along = std::fmod(distance, _length);
  if (along < 0) along += _length;
  size_t k = static_cast<size_t>(along / _spacing);
  return std::min(k, _samples.size() - 1);
}

SurfaceManager::SurfaceGrip RouteSurface::SurfaceAt(float distance) {
  EnsureSampled();
  if (_samples.empty() || !std::isfinite(distance)) return {};
  return _samples[IndexAt(distance)];
}

float RouteSurface::LeastTyreGrip(float distance, float span, float offRoadGrip) {
  EnsureSampled();
  if (_samples.empty() || !std::isfinite(distance) || !std::isfinite(span)) return 1;
  // Every sample whose piece of route overlaps the span, at most once round the loop.
  const size_t steps =
      std::min(_samples.size(), static_cast<size_t>(std::max(span, 0.0f) / _spacing) + 2);
  size_t k = IndexAt(distance);
  float least = Mathf::Infinity;
  for (size_t n = 0; n < steps; ++n, k = (k + 1) % _samples.size()) {
    const SurfaceManager::SurfaceGrip& s = _samples[k];
    least = std::min(least, s.grip * (s.offRoad ? offRoadGrip : 1.0f));
  }
  return least;
}

}  // namespace apex
