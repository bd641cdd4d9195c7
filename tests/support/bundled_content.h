// Test set-up for scenes from the bundled content: every engine and game type registered, the
// content folders pointed at content/, its settings read, the scene loader installed and a fresh
// in-memory store.
#pragma once

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/physics/physics.h"
#include "platform/store/store.h"

namespace apex::testing {

/// Call from SetUp after the runtime fixture's own SetUp; the error names a bad settings file.
inline Status UseBundledContent() {
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  Content::SetUserRoot("");
  Content::SetBundledRoot(APEX_TEST_CONTENT_DIR);
  Content::Clear();
  Store::SetMain(Store::OpenMemory());
  Status settings = EngineSetup::LoadSettings();
  if (!settings) return settings;
  ContentSceneLoader::Install();
  return {};
}

/// Call from TearDown before the runtime fixture's own TearDown.
inline void ReleaseBundledContent() {
  Content::Clear();
  Physics::ResetSettings();
}

}  // namespace apex::testing
