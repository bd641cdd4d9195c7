// Loading scenes by name, at the end of the frame or in the background with progress.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace apex {

class Scene;

/// Progress of a background scene load.
class AsyncOperation {
 public:
  /// 0 when asked, 1 once the new scene is running.
  float progress = 0;
  bool isDone = false;
  /// Set when the load failed (unknown scene or bad file); isDone is then true as well.
  bool failed = false;
  /// How long the load may build on each frame before the frame goes on (and is drawn), seconds;
  /// at least one object is built per frame, so 0 builds one object a frame.
  double frameBudgetSeconds = 0.02;
};

class SceneManager {
 public:
  /// Replaces the active scene at the end of this frame; false (with a logged error) when no
  /// scene of that name exists. Loading the active scene's name starts it fresh.
  static bool LoadScene(std::string_view name);
  /// Reads, builds and starts the scene over the next frames, reporting progress.
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static Scene& GetActiveScene();
  static bool SceneExists(std::string_view name);
};

}  // namespace apex
