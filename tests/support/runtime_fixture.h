// Test fixture: a fresh runtime per test, frame stepping and a log capture.
#pragma once

#include <gtest/gtest.h>

#include "platform/core/component.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace apex::testing {

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Debug::SetPrintEnabled(false);
    Runtime::Get().Reset();
  }
  void TearDown() override {
    Runtime::Get().Reset();
    Debug::SetPrintEnabled(true);
  }
  /// Runs `n` frames of `frameSeconds` each.
  void StepFrames(int n, float frameSeconds = 1.0f / 60.0f) {
    for (int i = 0; i < n; ++i) Runtime::Get().Frame(frameSeconds);
  }
  void RunSeconds(float seconds, float frameSeconds = 1.0f / 60.0f) {
    Runtime::Get().RunSeconds(seconds, frameSeconds);
  }
  LogCapture log;
};

}  // namespace apex::testing
