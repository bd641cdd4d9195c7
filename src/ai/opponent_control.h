// The opponent driver as the race flow uses it; the full component is built with the opponent AI.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflection.h"

namespace apex {

/// The computer-controlled driver of a vehicle. The race enables, disables or adds it and hands
/// it the race's difficulty.
class OpponentControl : public Component {
 public:
  enum class AiDifficulty { Custom = 0, Easy = 1, Meduim = 2, Hard = 3 };

  /// Applies a difficulty profile; Custom changes nothing.
  virtual void SetDifficulty(AiDifficulty difficulty) = 0;
};

}  // namespace apex

APEX_ENUM(apex::OpponentControl::AiDifficulty, "Custom", "Easy", "Meduim", "Hard");
