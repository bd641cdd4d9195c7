// Test fixture for race tests: a fresh runtime, an in-memory store, the bundled content, a fixed
// random seed and a RaceScene built on demand.
#pragma once

#include <memory>

#include "platform/audio/audio_listener.h"
#include "platform/content/content.h"
#include "platform/core/layers.h"
#include "platform/core/random.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"
#include "support/race/race_scene.h"
#include "support/runtime_fixture.h"

namespace apex::testing {

class RaceTest : public RuntimeTest {
 protected:
  void SetUp() override {
    RuntimeTest::SetUp();
    Store::SetMain(Store::OpenMemory());
    Physics::ResetSettings();
    Physics::IgnoreLayerCollision(Layers::kDefault, Layers::kDefault);
    Random::InitState(20240601);
    Content::SetUserRoot("");
    Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
    Content::Clear();
    AudioListener::volume = 1;
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    scene.reset();
    Physics::ResetSettings();
    Content::Clear();
  }

  /// Builds the scene (once) and returns it.
  RaceScene& MakeScene(RaceScene::Options options = {}) {
    if (!scene) scene = std::make_unique<RaceScene>(options);
    return *scene;
  }

  /// An object in the running scene carrying one service component (a HUD, a camera manager...).
  template <typename T>
  T* AddService(const char* name) {
    return SceneObject::Create(name)->AddComponent<T>();
  }

  /// Runs frames until `done` holds or `seconds` have passed; true when it held.
  template <typename Fn>
  bool RunUntil(Fn done, float seconds, float frameSeconds = 1.0f / 60.0f) {
    for (float t = 0; t < seconds; t += frameSeconds) {
      if (done()) return true;
      StepFrames(1, frameSeconds);
    }
    return done();
  }

  std::unique_ptr<RaceScene> scene;
};

}  // namespace apex::testing
