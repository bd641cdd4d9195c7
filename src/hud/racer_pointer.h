// A marker that follows a racer at a fixed height, turning only about the vertical axis (the
// racer's dot on the minimap).
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

/// The race copies one for the player and one per opponent and sets `target` right after.
class RacerPointer : public Component {
  APEX_COMPONENT(RacerPointer)

 public:
  /// The racer followed; set by the race right after copying the marker.
  Ref<Transform> target;
  /// Metres above the target's height when the pointer first has it; kept for the whole race.
  float height = 25;

  static void Reflect(TypeBuilder<RacerPointer>& t);

  void Start() override;
  void Update() override;

 private:
  /// Takes the world height once, the first time a target is there.
  void TakeHeight();

  float wantedHeight = 0;
  bool _heightTaken = false;
};

}  // namespace apex
