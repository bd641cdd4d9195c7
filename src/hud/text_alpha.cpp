// The blinking text: alpha as a ping-pong of unscaled time.
#include "hud/text_alpha.h"

#include "platform/core/mathf.h"
#include "platform/core/time.h"

namespace apex {

void TextAlpha::Reflect(TypeBuilder<TextAlpha>& t) { t.Field("fadeSpeed", &TextAlpha::fadeSpeed); }

void TextAlpha::Start() { text = GetComponent<UIText>(); }

void TextAlpha::Update() {
  UIText* shown = text.get();
  if (!shown || !shown->enabled() || shown->text.empty()) return;
  shown->color.a = Mathf::PingPong(Time::unscaledTime * fadeSpeed, 1);
}

}  // namespace apex
