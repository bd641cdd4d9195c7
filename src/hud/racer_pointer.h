// Racer pointer marker as the race sets it up; the full component comes with the HUD.
#pragma once

#include "platform/core/component.h"

namespace apex {

/// A pointer marker the race copies from its template for each racer.
class RacerPointer : public Component {
 public:
  ~RacerPointer() override = 0;

  /// The racer followed; set by the race right after copying the marker.
  Ref<Transform> target;
};

inline RacerPointer::~RacerPointer() = default;

}  // namespace apex
