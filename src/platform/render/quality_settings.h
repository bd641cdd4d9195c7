// Graphics quality levels (from settings/quality.json or built in) and the level in force.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/reflection.h"
#include "platform/core/result.h"

namespace apex {

struct QualityLevel {
  std::string name;
  /// The directional light casts shadows at this level.
  bool shadows = false;
  float shadowDistance = 0;     ///< world units from the camera that shadows cover
  int shadowResolution = 1024;  ///< shadow map edge in pixels, 256..8192
  /// Per-pixel lights; 0 lights the scene by vertex only (cheaper reflections).
  int pixelLightCount = 1;
  int antiAliasing = 0;  ///< samples: 0, 2, 4 or 8
  int vSyncCount = 1;    ///< 0 off, 1 every refresh
  /// Shadow cascades, 1..4: nearer ones cover less ground with the same pixels, so close
  /// shadows stay sharp while far ones still show.
  int shadowCascades = 1;
  /// Most anisotropic samples a texture may use (its `anisoLevel` asks), 1 = off, up to 16.
  int anisotropicFiltering = 1;
  /// Objects whose box lies farther than this from a camera are not drawn (the ground and road
  /// reach every camera, so they always are), world units; 0 draws everything in view.
  float drawDistance = 0;
  /// The scene is drawn at this fraction of the window's width and height, then stretched to
  /// it (the user interface stays sharp): fewer pixels to shade, 0.5..1.
  float renderScale = 1;

  static void Reflect(RecordBuilder<QualityLevel>& r) {
    r.Field("name", &QualityLevel::name)
        .Field("shadows", &QualityLevel::shadows)
        .Field("shadowDistance", &QualityLevel::shadowDistance)
        .Field("shadowResolution", &QualityLevel::shadowResolution)
        .Field("pixelLightCount", &QualityLevel::pixelLightCount)
        .Field("antiAliasing", &QualityLevel::antiAliasing)
        .Field("vSyncCount", &QualityLevel::vSyncCount)
        .Field("shadowCascades", &QualityLevel::shadowCascades)
        .Field("anisotropicFiltering", &QualityLevel::anisotropicFiltering)
        .Field("drawDistance", &QualityLevel::drawDistance)
        .Field("renderScale", &QualityLevel::renderScale);
  }
};

class QualitySettings {
 public:
  /// Index of the level in force.
  static int GetQualityLevel() { return _current; }
  /// Switches level; out-of-range values are clamped. `applyExpensiveChanges` is accepted for
  /// callers that pass it; every change here is cheap and applies at the next frame.
  static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
  static const std::vector<std::string>& names();
  static const std::vector<QualityLevel>& levels() { return _levels; }
  static const QualityLevel& current() { return _levels[static_cast<size_t>(_current)]; }
  /// Per-pixel light count in force: the level's, changed by code for special renders.
  static inline int pixelLightCount = 1;

  /// Reads {"default": 2, "levels": [{"name": "Low", "shadows": false, ...}, ...]}. On error
  /// nothing changes and the message names the file and JSON path.
  static Status LoadJson(const Json& json, const std::string& file);
  /// Reads and applies a quality file from disk.
  static Status LoadFile(const std::string& path);
  /// The built-in levels Low, Medium, High, Ultra, with High in force.
  static void ResetToDefaults();

  /// True when `glRenderer` (the driver's GL_RENDERER text) names a renderer that draws on the
  /// CPU: Mesa's llvmpipe, softpipe and swrast, or another driver calling itself software.
  static bool IsSoftwareRenderer(std::string_view glRenderer);
  /// The level a window starts at: the stored one when the player chose one, else the lowest
  /// level on a software renderer (a higher one is too slow to drive), else `defaultLevel`.
  static int StartingLevel(std::optional<int> stored, std::string_view glRenderer,
                           int defaultLevel);

 private:
  static std::vector<QualityLevel> Defaults();
  static inline std::vector<QualityLevel> _levels = Defaults();
  static inline int _current = 2;
  static inline std::vector<std::string> _names;
};

}  // namespace apex
