// A text widget: a string drawn in its rect with a size, colour and alignment.
#pragma once

#include <string>

#include "platform/render/text_mesh.h"
#include "platform/ui/ui_graphic.h"

namespace apex {

class UIText : public UIGraphic {
  APEX_COMPONENT(UIText)

 public:
  UIText() { raycastTarget = false; }

  std::string text;
  float fontSize = 14;  ///< canvas units (line height)
  TextAnchor alignment = TextAnchor::UpperLeft;
  float lineSpacing = 1;

  static void Reflect(TypeBuilder<UIText>& t) {
    t.Base<UIGraphic>();
    t.Field("text", &UIText::text)
        .Field("fontSize", &UIText::fontSize)
        .Field("alignment", &UIText::alignment)
        .Field("lineSpacing", &UIText::lineSpacing);
  }
};

}  // namespace apex
