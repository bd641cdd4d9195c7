// Test double of the opponent driver: records the difficulty it was given.
#pragma once

#include <vector>

#include "ai/opponent_control.h"

namespace apex::testing {

class FakeOpponentControl : public OpponentControl {
  APEX_COMPONENT(FakeOpponentControl)

 public:
  std::vector<AiDifficulty> difficulties;

  void SetDifficulty(AiDifficulty level) override { difficulties.push_back(level); }
};

}  // namespace apex::testing
