// The ears of the scene: 3-D sounds are panned and faded relative to this object's transform.
// Also holds the global master volume and pause.
#pragma once

#include <vector>

#include "platform/core/component.h"

namespace apex {

class AudioListener : public Component {
  APEX_COMPONENT(AudioListener)

 public:
  /// Master gain of everything heard, 0..1 (values outside are clamped when applied).
  static inline float volume = 1;
  /// Pauses every source's playback (their clocks stop) while set.
  static inline bool pause = false;

  /// The listener sounds are heard through: the first one enabled that is still enabled, or
  /// null (sounds are then heard from the world origin).
  static AudioListener* current();

  void OnEnable() override;
  void OnDisable() override;

 private:
  static inline std::vector<Ref<AudioListener>> _enabled;
};

}  // namespace apex
