// Calls into components of later steps that exist only as declarations so far: each call uses
// the member once the full component declares it, and otherwise does the documented fallback.
#pragma once

#include <memory>

#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/core/vector3.h"

namespace apex {

struct LaterPartLinks {
  /// The sound manager's PlayClip (a positional one-shot at `point`); until it declares one, the
  /// platform's play-at-point does the same: a temporary "One shot audio" source that removes
  /// itself when the clip ends.
  template <typename Manager>
  static void PlayClip(Manager* manager, const std::shared_ptr<AudioClip>& clip,
                       const Vector3& point, float volume, float minDistance) {
    if constexpr (requires { manager->PlayClip(clip, point, volume, minDistance); }) {
      manager->PlayClip(clip, point, volume, minDistance);
    } else {
      (void)manager;
      if (AudioSource* source = AudioSource::PlayClipAtPoint(clip, point, volume))
        source->minDistance = minDistance;
    }
  }
};

}  // namespace apex
