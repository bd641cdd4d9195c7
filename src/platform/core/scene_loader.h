// The seam between the scene manager and the content loader that reads scene files.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/result.h"

namespace apex {

class Scene;

/// A scene file read and checked, ready to be built.
class PreparedScene {
 public:
  virtual ~PreparedScene() = default;
};

class SceneLoader {
 public:
  virtual ~SceneLoader() = default;
  virtual bool Exists(std::string_view sceneName) = 0;
  /// Reads and parses the scene's file.
  virtual Result<std::unique_ptr<PreparedScene>> Prepare(std::string_view sceneName) = 0;
  /// Creates the scene's objects in `scene`, which is not running yet; on failure the caller
  /// throws the scene away whole.
  virtual Status Build(PreparedScene& prepared, Scene& scene) = 0;
  /// Names of the scenes that can be loaded, sorted.
  virtual std::vector<std::string> SceneNames() = 0;
};

}  // namespace apex
