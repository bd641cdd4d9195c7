// Engine start-up: the order matters — types and loaders before any content file is read.
#include "platform/app/engine_setup.h"

#include "platform/content/asset_loaders.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/component.h"
#include "platform/store/store.h"

namespace apex {

void EngineSetup::RegisterEngineTypes() { TypeRegistry::Register<Transform>(); }

Status EngineSetup::Init(const EngineOptions& options) {
  RegisterEngineTypes();
  Content::Configure(options.argv0, options.userContent);
  if (Content::bundledRoot().empty() && Content::userRoot().empty())
    return Error{"no content folder found (looked next to the executable and in the source tree)"};
  ContentSceneLoader::Install();

  if (options.savePath == ":memory:") {
    Store::SetMain(Store::OpenMemory());
  } else {
    Store::SetMain(Store::OpenFile(options.savePath.empty() ? Store::DefaultPath()
                                                            : options.savePath));
  }
  return {};
}

}  // namespace apex
