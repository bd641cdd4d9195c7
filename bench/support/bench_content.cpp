// Runtime and content set-up shared by the race and replay benchmarks.
#include "support/bench_content.h"

#include <cstdlib>

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/physics/physics.h"

namespace apex::bench {

void SetUpContent() {
  Debug::SetPrintEnabled(false);
  Runtime::Get().Reset();
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  // getenv gives null for an unset variable, so the next line passes an empty string, which also
  // replaces a root set by an earlier call.
  const char* user = std::getenv("APEX_CONTENT_PATH");
  Content::SetUserRoot(user ? user : "");
  Content::SetBundledRoot(APEX_BENCH_CONTENT_DIR);
  // Cleared once both roots are set and before the settings are read.
  Content::Clear();
  (void)EngineSetup::LoadSettings();
  ContentSceneLoader::Install();
}

// Resets the runtime before clearing content; the roots stay set until the next SetUpContent.
void TearDownContent() {
  Runtime::Get().Reset();
  Content::Clear();
  Physics::ResetSettings();
}

}  // namespace apex::bench
