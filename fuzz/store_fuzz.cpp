// Fuzz target: the input is a save file. Opening it never crashes, every value read back is
// well-formed, a write after the open works, and whatever was found the store still opens again.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz_target.h"
#include "platform/core/debug.h"
#include "platform/core/utf8.h"
#include "platform/store/store.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  apex::Debug::SetPrintEnabled(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("apex_store_fuzz_" + std::to_string(getpid()));
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(fs::temp_directory_path() /
                         ("apex_store_fuzz_" + std::to_string(getpid())),
                     ec);
    });
    return d;
  }();
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  const std::string path = (dir / "save.db").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data),
                                              static_cast<std::streamsize>(size));
  {
    std::unique_ptr<apex::Store> store = apex::Store::OpenFile(path);
    for (const char* key : {"PlayerName", "PlayerVehicle", "RaceType"})
      if (!apex::Utf8::IsValid(store->GetString(key))) std::abort();
    store->GetInt("Currency");
    store->GetFloat("MasterVolume");
    store->SetInt("Currency", store->GetInt("Currency") + 1);
  }
  std::unique_ptr<apex::Store> again = apex::Store::OpenFile(path);
  again->SetString("PlayerName", "Ann");
  return 0;
}
