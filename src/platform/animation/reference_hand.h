// A hand of finger bones with no body, posed as a hand closed round a grip: riders copy their
// finger rotations from it (the hand's object is the hand bone, its fingers below it).
#pragma once

#include "platform/core/component.h"

namespace apex {

class ReferenceHand : public Component {
  APEX_COMPONENT(ReferenceHand)

 public:
  bool left = true;      ///< a left hand (else a right one)
  float height = 1.75f;  ///< body height the hand is sized for, metres
  float curl = 0.85f;    ///< 0 open .. 1 closed

  static void Reflect(TypeBuilder<ReferenceHand>& t) {
    t.Field("left", &ReferenceHand::left)
        .Field("height", &ReferenceHand::height)
        .Field("curl", &ReferenceHand::curl);
  }

  /// Builds the fingers when the object has no children yet.
  void Awake() override;
};

}  // namespace apex
