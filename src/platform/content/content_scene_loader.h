// Scenes by name from `scenes/<Name>.scene.json` in the content folders, for the runtime's
// LoadScene and LoadSceneAsync.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene_loader.h"

namespace apex {

class ContentSceneLoader final : public SceneLoader {
 public:
  /// Makes this loader the runtime's scene loader.
  static void Install();
  /// Scene names are letters, digits, '_', '-' and spaces; anything else (a path) is refused.
  static bool IsValidSceneName(std::string_view name);

  bool Exists(std::string_view sceneName) override;
  /// Reads and parses the file. Errors: `scene name "x" is not allowed`,
  /// `scene "X" not found in the content folders`, or `<file>: invalid JSON at line L, column C:
  /// ...`.
  Result<std::unique_ptr<PreparedScene>> Prepare(std::string_view sceneName) override;
  /// Builds `{"objects": [ObjectSpec...]}` into `scene`; the first fault refuses the whole file
  /// with `<file>: <JSON path>: <problem>`.
  Status Build(PreparedScene& prepared, Scene& scene) override;
  /// Builds root entries (each with everything below it) until the budget is spent, then, in a
  /// step of its own, the field values and refs of all of them.
  Result<float> BuildStep(PreparedScene& prepared, Scene& scene, double budgetSeconds) override;
  std::vector<std::string> SceneNames() override;
};

}  // namespace apex
