// Base of drawn UI elements (text, images): a colour and whether it catches pointer presses.
#pragma once

#include "platform/core/color.h"
#include "platform/core/component.h"

namespace apex {

class UIGraphic : public Component {
  APEX_COMPONENT(UIGraphic)

 public:
  Color color = Color::white();
  /// Pointer presses on this element stop here (and reach a widget on it or above it).
  bool raycastTarget = true;

  static void Reflect(TypeBuilder<UIGraphic>& t) {
    t.Field("color", &UIGraphic::color).Field("raycastTarget", &UIGraphic::raycastTarget);
  }
};

}  // namespace apex
