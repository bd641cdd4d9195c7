// Starts the engine services a program needs before its first scene: content folders, asset
// loaders, engine component types, settings files, the scene loader and the save store.
#pragma once

#include <string>

#include "platform/core/result.h"

namespace apex {

struct EngineOptions {
  /// argv[0], to find the bundled content next to the executable.
  std::string argv0;
  /// User content folder searched first ("" → APEX_CONTENT_PATH, if set).
  std::string userContent;
  /// Save file; "" → APEX_SAVE_PATH or the default in the user's data folder. ":memory:" keeps
  /// progress in memory only.
  std::string savePath;
};

class EngineSetup {
 public:
  /// Sets everything up; an error names what could not be read (a bad settings file). The store
  /// never fails: a damaged save is moved aside and a fresh one started.
  static Status Init(const EngineOptions& options);
  /// Registers the engine's own component types and asset loaders (tests call this alone).
  static void RegisterEngineTypes();
  /// Reads settings/physics.json, input.json and quality.json from the content folders; a file
  /// that is absent keeps the built-in defaults, a broken one is an error naming it.
  static Status LoadSettings();
};

}  // namespace apex
