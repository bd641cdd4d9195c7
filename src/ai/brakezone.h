// A trigger volume over the track that holds opponents to a target speed while inside it.
#pragma once

#include "platform/core/component.h"

namespace apex {

class Brakezone : public Component {
  APEX_COMPONENT(Brakezone)

 public:
  /// The speed the AI will try to get to when in this trigger (display units).
  float targetSpeed = 50;

  static void Reflect(TypeBuilder<Brakezone>& t) {
    t.Field("targetSpeed", &Brakezone::targetSpeed);
  }
};

}  // namespace apex
