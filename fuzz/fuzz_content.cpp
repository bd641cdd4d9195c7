// One set-up for the content fuzz targets, kept for the whole run.
#include "fuzz_content.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "main/game_types.h"
#include "platform/app/engine_setup.h"
#include "platform/content/content.h"
#include "platform/content/content_scene_loader.h"
#include "platform/core/debug.h"
#include "platform/store/store.h"

namespace apex::fuzz {
namespace {

std::string& ScratchRoot() {
  static std::string root;
  return root;
}

}  // namespace

void SetUpContent() {
  if (!ScratchRoot().empty()) return;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("apex_fuzz_" + std::to_string(getpid()));
  std::filesystem::create_directories(root);
  ScratchRoot() = root.string();
  // The scratch folder goes when the run ends, however many inputs it took.
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(ScratchRoot(), ec);
  });
  Debug::SetPrintEnabled(false);  // refusals are expected; only crashes and findings count
  EngineSetup::RegisterEngineTypes();
  RegisterGameTypes();
  Content::SetBundledRoot(APEX_FUZZ_CONTENT_DIR);
  Content::SetUserRoot(ScratchRoot());
  Store::SetMain(Store::OpenMemory());
  if (Status s = EngineSetup::LoadSettings(); !s) {
    std::fprintf(stderr, "fuzz: bundled settings: %s\n", s.error().c_str());
    std::abort();
  }
  ContentSceneLoader::Install();
}

void WriteUserFile(const std::string& relative, const std::string& bytes) {
  std::filesystem::path file = std::filesystem::path(ScratchRoot()) / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace apex::fuzz
