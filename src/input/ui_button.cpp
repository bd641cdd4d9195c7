// One on-screen touch control: what it does and its value, ramped while a finger holds it.
#include "input/ui_button.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"
#include "platform/ui/ui_image.h"

namespace apex::mobile {

void UIButton::Update() {
  // Scaled time, so a held control freezes with the game while paused.
  float step = inputSensitivity * Time::deltaTime;
  inputValue = Mathf::Clamp01(buttonPressed ? inputValue + step : inputValue - step);
  // The control's image lights up while held, so the player sees the press take.
  if (UIImage* image = GetComponent<UIImage>()) {
    if (!_colorKept) {
      _releasedColor = image->color;
      _colorKept = true;
    }
    Color c = _releasedColor;
    if (buttonPressed) c.a = Mathf::Clamp01(c.a + 0.35f);
    image->color = c;
  }
}

void UIButton::OnPointerDown(int) {
  ++_pointersDown;
  buttonPressed = true;
}

void UIButton::OnPointerUp(int) {
  if (_pointersDown > 0) --_pointersDown;
  buttonPressed = _pointersDown > 0;
}

}  // namespace apex::mobile
