// Gamepad axis and button names the player's controls read.
#pragma once

#include <string>

#include "platform/core/reflection.h"

namespace apex {

/// Every field names an axis or button of the input settings. The gamepad has no look-right or
/// look-back control.
struct XboxControllerInput {
  std::string verticalAxis = "RT";          ///< throttle, 0..1
  std::string negativeVerticalAxis = "LT";  ///< brake, 0..1
  std::string horizontalAxis = "LeftAnalogHorizontal";
  std::string handbrakeButton = "B";
  std::string nitroButton = "A";
  std::string respawnButton = "Y";
  std::string pauseButton = "Start";
  std::string switchCamera = "Back";
  std::string cameraLookLEFT = "LB";

  static void Reflect(RecordBuilder<XboxControllerInput>& r) {
    r.Field("verticalAxis", &XboxControllerInput::verticalAxis)
        .Field("negativeVerticalAxis", &XboxControllerInput::negativeVerticalAxis)
        .Field("horizontalAxis", &XboxControllerInput::horizontalAxis)
        .Field("handbrakeButton", &XboxControllerInput::handbrakeButton)
        .Field("nitroButton", &XboxControllerInput::nitroButton)
        .Field("respawnButton", &XboxControllerInput::respawnButton)
        .Field("pauseButton", &XboxControllerInput::pauseButton)
        .Field("switchCamera", &XboxControllerInput::switchCamera)
        .Field("cameraLookLEFT", &XboxControllerInput::cameraLookLEFT);
  }
};

}  // namespace apex
