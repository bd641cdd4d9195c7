// Makes a text widget blink by moving its alpha up and down in real time.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"
#include "platform/ui/ui_text.h"

namespace apex {

/// On a text widget: while it is enabled and has a string, its alpha follows a triangle wave
/// from 0 to 1 and back, `fadeSpeed` / 2 times a second in unscaled time (it blinks on through
/// a pause). An empty string keeps the last alpha; red, green and blue never change.
class TextAlpha : public Component {
  APEX_COMPONENT(TextAlpha)

 public:
  float fadeSpeed = 2;

  static void Reflect(TypeBuilder<TextAlpha>& t);

  void Start() override;
  void Update() override;

 private:
  Ref<UIText> text;
};

}  // namespace apex
