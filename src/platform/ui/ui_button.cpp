// Buttons: clicks from any source go through Click.
#include "platform/ui/ui_button.h"

namespace apex {

bool UIButton::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

UIButton* UIButton::Find(std::string_view objectName) {
  SceneObject* o = SceneObject::Find(objectName);
  return o ? o->GetComponent<UIButton>() : nullptr;
}

}  // namespace apex
