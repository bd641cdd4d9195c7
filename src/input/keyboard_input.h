// Keyboard axis names and keys the player's controls read.
#pragma once

#include <string>

#include "platform/core/reflection.h"
#include "platform/input/key_code.h"

namespace apex {

/// Axis names refer to the input settings (content/settings/input.json); keys are read directly.
/// The camera keys are read by the player camera.
struct KeyboardInput {
  std::string verticalAxis = "Vertical";  ///< forward (> 0) is throttle, backward is brake
  std::string horizontalAxis = "Horizontal";
  std::string handbrakeAxis = "Jump";
  KeyCode nitroKey = KeyCode::LeftShift;
  KeyCode respawnKey = KeyCode::Return;
  KeyCode pauseKey = KeyCode::Escape;
  KeyCode switchCamera = KeyCode::V;
  KeyCode cameraLookLEFT = KeyCode::Q;
  KeyCode cameraLookRIGHT = KeyCode::E;
  KeyCode cameraLookBACK = KeyCode::C;

  static void Reflect(RecordBuilder<KeyboardInput>& r) {
    r.Field("verticalAxis", &KeyboardInput::verticalAxis)
        .Field("horizontalAxis", &KeyboardInput::horizontalAxis)
        .Field("handbrakeAxis", &KeyboardInput::handbrakeAxis)
        .Field("nitroKey", &KeyboardInput::nitroKey)
        .Field("respawnKey", &KeyboardInput::respawnKey)
        .Field("pauseKey", &KeyboardInput::pauseKey)
        .Field("switchCamera", &KeyboardInput::switchCamera)
        .Field("cameraLookLEFT", &KeyboardInput::cameraLookLEFT)
        .Field("cameraLookRIGHT", &KeyboardInput::cameraLookRIGHT)
        .Field("cameraLookBACK", &KeyboardInput::cameraLookBACK);
  }
};

}  // namespace apex
