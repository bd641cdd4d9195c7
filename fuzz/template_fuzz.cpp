// Fuzz target: the input is a template file, loaded through the template library and copied into
// a running scene as a scene entry naming it would.
#include <string>

#include "fuzz_content.h"
#include "fuzz_target.h"
#include "platform/content/content.h"
#include "platform/content/template_library.h"
#include "platform/core/runtime.h"
#include "platform/core/object.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  apex::fuzz::SetUpContent();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  apex::fuzz::SetUpContent();
  apex::fuzz::WriteUserFile("templates/fuzz.json",
                            std::string(reinterpret_cast<const char*>(data), size));
  apex::Content::Clear();
  auto loaded = apex::TemplateLibrary::Load("templates/fuzz");
  if (loaded) {
    apex::Object::Instantiate(loaded.value());
    apex::Runtime::Get().Frame(1.0f / 60.0f);
  }
  apex::Content::Clear();
  apex::Runtime::Get().Reset();
  return 0;
}
