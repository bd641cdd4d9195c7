// Opponent name label as the race sets it up; the full component comes with the HUD.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// A name label the race copies from its template for each opponent.
class RacerName : public Component {
 public:
  /// The racer labelled; set by the race before Initialize.
  Ref<Transform> target;

  /// Places the label on its target and attaches it there.
  virtual void Initialize() = 0;
};

}  // namespace apex
