// The UI component types, registered by name for content files.
#include "platform/ui/ui_types.h"

#include "platform/ui/canvas.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_dropdown.h"
#include "platform/ui/ui_image.h"
#include "platform/ui/ui_input_field.h"
#include "platform/ui/ui_lines.h"
#include "platform/ui/ui_rect.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_text.h"
#include "platform/ui/ui_toggle.h"

namespace apex {

// Enters the canvas, graphic and control types in TypeRegistry, with UIGraphic and UISelectable
// ahead of UIText, UIToggle and UISlider, whose Reflect functions name them as base; a further UI
// component has to be added to this list before the registry knows it.
void RegisterUiTypes() {
  TypeRegistry::Register<Canvas>();
  TypeRegistry::Register<UIRect>();
  TypeRegistry::Register<UIGraphic>();
  TypeRegistry::Register<UIText>();
  TypeRegistry::Register<UIImage>();
  TypeRegistry::Register<UILines>();
  TypeRegistry::Register<UISelectable>();
  TypeRegistry::Register<UIButton>();
  TypeRegistry::Register<UIToggle>();
  TypeRegistry::Register<UISlider>();
  TypeRegistry::Register<UIDropdown>();
  TypeRegistry::Register<UIInputField>();
}

}  // namespace apex
