// Places the scene's audio listener 12 metres behind the object it sits on.
#pragma once

#include "platform/audio/audio_listener.h"
#include "platform/core/component.h"

namespace apex {

/// On a camera or vehicle: at start it makes an "AudioListener" child at local (0, 0, -12) with
/// no local rotation, so sounds are heard from just behind the object.
class AddAudioliistener : public Component {
  APEX_COMPONENT(AddAudioliistener)

 public:
  static void Reflect(TypeBuilder<AddAudioliistener>&) {}

  void Start() override;

  /// The listener made at start; null before.
  AudioListener* listener() const { return audioListener.get(); }

 private:
  Ref<AudioListener> audioListener;
};

}  // namespace apex
