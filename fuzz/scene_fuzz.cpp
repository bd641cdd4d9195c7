// Fuzz target: the input is a scene file in the user content folder. It is loaded as the program
// loads a track and started for one frame, so track building, terrain and physics see whatever
// the file manages to get past the loader.
#include <string>

#include "fuzz_content.h"
#include "fuzz_target.h"
#include "platform/content/content.h"
#include "platform/core/runtime.h"
#include "platform/core/scene_manager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  apex::fuzz::SetUpContent();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  apex::fuzz::SetUpContent();
  apex::fuzz::WriteUserFile("scenes/Fuzz.scene.json",
                            std::string(reinterpret_cast<const char*>(data), size));
  apex::Content::Clear();
  apex::SceneManager::LoadScene("Fuzz");
  apex::Runtime::Get().Frame(1.0f / 60.0f);  // carries the load out: Awake, OnEnable
  apex::Runtime::Get().Frame(1.0f / 60.0f);  // Start and the first physics step
  apex::Content::Clear();
  apex::Runtime::Get().Reset();
  return 0;
}
