// Templates by content path: each file is built once into a template scene of its own (which
// never runs, so no callbacks) and its root is handed out as the source of copies.
#pragma once

#include <string_view>

#include "platform/core/result.h"

namespace apex {

class SceneObject;

class TemplateLibrary {
 public:
  /// The root of the template in `<path>.json` (content-relative, e.g.
  /// "templates/vehicles/bike_red" or "resources/PlayerVehicles/Bike"), built on first use.
  /// Errors: `refused path "p"`, `unknown template "p"`, `template cycle "p"` (a template that
  /// contains itself), or the file's own error `<file>: <JSON path>: <problem>`. A template
  /// that fails is not kept; the next request reads the file again.
  static Result<SceneObject*> Load(std::string_view path);
  /// True when the template is built and cached.
  static bool IsLoaded(std::string_view path);
  /// Destroys every template scene; refs to template objects read as null afterwards.
  static void Clear();
};

}  // namespace apex
