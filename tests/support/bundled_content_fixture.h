// Test fixture over the bundled content: a fresh runtime per test (RuntimeTest) with every type
// registered, content/ as the content folder, its settings read, the scene loader installed and
// a fresh in-memory store; all of it released after the test.
#pragma once

#include <gtest/gtest.h>

#include "support/bundled_content.h"
#include "support/runtime_fixture.h"

namespace apex::testing {

class BundledContentTest : public RuntimeTest {
 protected:
  /// A fixture that adds its own set-up calls this first and stops on HasFatalFailure().
  void SetUp() override {
    RuntimeTest::SetUp();
    Status ready = UseBundledContent();
    ASSERT_TRUE(ready.ok()) << ready.error();
  }
  void TearDown() override {
    ReleaseBundledContent();
    RuntimeTest::TearDown();
  }
};

}  // namespace apex::testing
