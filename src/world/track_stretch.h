// A stretch of a track that is dressed differently from the rest (gravel, mud, unpaved ground).
#pragma once

#include <memory>

#include "platform/core/reflection.h"
#include "platform/physics/physics_material.h"

namespace apex {

/// Part of the lap, from `from` to `to` as fractions of the lap length (0..1, measured from
/// route node 0). `from` > `to` wraps over node 0. Later stretches override earlier ones.
struct TrackStretch {
  float from = 0;
  float to = 0;
  /// Road surface here; empty keeps the track's road material.
  std::shared_ptr<PhysicsMaterial> surface;
  /// Run-off surface here; empty keeps the track's run-off material.
  std::shared_ptr<PhysicsMaterial> runoff;
  bool kerbs = true;
  bool barriers = true;
  /// false: no road, kerbs or run-off are laid here; the ground or terrain is the surface.
  bool paved = true;

  /// Whether a lap fraction (0..1) lies in this stretch.
  bool Contains(float fraction) const {
    if (from <= to) return fraction >= from && fraction < to;
    return fraction >= from || fraction < to;
  }

  static void Reflect(RecordBuilder<TrackStretch>& r) {
    r.Field("from", &TrackStretch::from, {0, 1})
        .Field("to", &TrackStretch::to, {0, 1})
        .Field("surface", &TrackStretch::surface)
        .Field("runoff", &TrackStretch::runoff)
        .Field("kerbs", &TrackStretch::kerbs)
        .Field("barriers", &TrackStretch::barriers)
        .Field("paved", &TrackStretch::paved);
  }
};

}  // namespace apex
