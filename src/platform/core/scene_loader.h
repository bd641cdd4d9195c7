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
  /// Builds the next part of the scene: objects until `budgetSeconds` have passed (at least
  /// one), and returns the share of the scene built so far, 1 once it is complete. Called again
  /// with the same `prepared` and `scene` until then; on failure the caller throws the scene
  /// away whole. The default builds it whole in one call.
  virtual Result<float> BuildStep(PreparedScene& prepared, Scene& scene, double budgetSeconds) {
    (void)budgetSeconds;
    if (Status s = Build(prepared, scene); !s) return Error{s.error()};
    return 1.0f;
  }
  /// Names of the scenes that can be loaded, sorted.
  virtual std::vector<std::string> SceneNames() = 0;
};

}  // namespace apex
