// Places the scene's audio listener 12 metres behind the object it sits on.
#include "audio/add_audioliistener.h"

#include "platform/audio/audio_listener.h"

namespace apex {

void AddAudioliistener::Start() {
  SceneObject* ears = SceneObject::Create("AudioListener");
  ears->transform()->SetParent(transform(), false);
  ears->transform()->SetLocalPosition({0, 0, -12});
  ears->transform()->SetLocalRotation(Quaternion::identity());
  audioListener = ears->AddComponent<AudioListener>();
}

}  // namespace apex
