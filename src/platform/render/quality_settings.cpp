// Quality levels: built-in defaults, the quality file reader and level switching.
#include "platform/render/quality_settings.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace apex {
namespace {

// Keeps the table of quality levels and the index of the one in force as static state shared by
// the whole program. LoadFile reads and parses the text, LoadJson checks each level into a local
// list, and only a list that passes in full replaces the old one; SetQualityLevel then sets the
// index and copies that level's light count. The names are built on demand from the table, so code
// that replaces the levels has to clear them. The load context refuses assets, since a level holds
// plain values only.
class NoAssets final : public LoadContext {
 public:
  void DeferRef(const Json&, const std::string&, RefRequest) override {}
  Result<std::shared_ptr<Asset>> LoadAsset(const Json&, std::string_view,
                                           const std::string& path) override {
    return Error{path + ": assets are not allowed here"};
  }
};

QualityLevel Level(const char* name, bool shadows, float distance, int resolution, int lights,
                   int aa, int cascades, int aniso, float drawDistance, float renderScale) {
  QualityLevel l;
  l.renderScale = renderScale;
  l.drawDistance = drawDistance;
  l.shadowCascades = cascades;
  l.anisotropicFiltering = aniso;
  l.name = name;
  l.shadows = shadows;
  l.shadowDistance = distance;
  l.shadowResolution = resolution;
  l.pixelLightCount = lights;
  l.antiAliasing = aa;
  return l;
}

}  // namespace

std::vector<QualityLevel> QualitySettings::Defaults() {
  return {Level("Low", false, 0, 512, 0, 0, 1, 2, 300, 0.7f),
          Level("Medium", true, 60, 1024, 1, 0, 2, 4, 450, 0.85f),
          Level("High", true, 120, 2048, 2, 4, 3, 8, 0, 1),
          Level("Ultra", true, 200, 4096, 4, 8, 4, 16, 0, 1)};
}

void QualitySettings::ResetToDefaults() {
  _levels = Defaults();
  _names.clear();
  // Index 2 is High in the list above. The levels must be in place first, as the index is clamped
  // to their number.
  SetQualityLevel(2);
}

bool QualitySettings::IsSoftwareRenderer(std::string_view glRenderer) {
  std::string name(glRenderer);
  // std::tolower is undefined for negative values, so the cast matters for bytes above 127 where
  // char is signed.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* word : {"llvmpipe", "softpipe", "swrast", "software", "swiftshader"})
    if (name.find(word) != std::string::npos) return true;
  return false;
}

int QualitySettings::StartingLevel(std::optional<int> stored, std::string_view glRenderer,
                                   int defaultLevel) {
  if (stored) return *stored;
  return IsSoftwareRenderer(glRenderer) ? 0 : defaultLevel;
}

const std::vector<std::string>& QualitySettings::names() {
  // A differing size is the one sign of an outdated list, so swapping four levels for four others
  // must clear _names, or the old names would stay.
  if (_names.size() != _levels.size()) {
    _names.clear();
    for (const QualityLevel& l : _levels) _names.push_back(l.name);
  }
  return _names;
}

void QualitySettings::SetQualityLevel(int index, bool /*applyExpensiveChanges*/) {
  // Needs at least one level, as the upper bound would otherwise be -1, below the lower one. With
  // four levels, 9 becomes 3 and -2 becomes 0.
  _current = std::clamp(index, 0, static_cast<int>(_levels.size()) - 1);
  pixelLightCount = current().pixelLightCount;
}

Status QualitySettings::LoadJson(const Json& json, const std::string& file) {
  const std::string root = file + ": ";
  if (!json.is_object())
    return Error{file + ": expected object, got " + reflection::TypeName(json)};
  NoAssets noAssets;
  std::vector<QualityLevel> levels;
  // -1 means that the file names no default. The upper bound is checked after the loop, because
  // the levels may be read after this key.
  int defaultLevel = -1;
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string path = root + "/" + it.key();
    if (it.key() == "levels") {
      if (!it->is_array()) return reflection::Mismatch(path, "array", *it);
      for (size_t i = 0; i < it->size(); ++i) {
        const std::string levelPath = path + "/" + std::to_string(i);
        QualityLevel level;
        Status s = RecordInfoOf<QualityLevel>().Load(&level, (*it)[i], noAssets, levelPath);
        if (!s) return s;
        if (level.name.empty()) return Error{levelPath + "/name: a level needs a name"};
        for (const QualityLevel& other : levels)
          if (other.name == level.name)
            return Error{levelPath + "/name: duplicate level name \"" + level.name + "\""};
        if (level.shadowResolution < 256 || level.shadowResolution > 8192)
          return Error{levelPath + "/shadowResolution: must be 256..8192"};
        if (level.shadowDistance < 0) return Error{levelPath + "/shadowDistance: must be >= 0"};
        if (level.drawDistance < 0) return Error{levelPath + "/drawDistance: must be >= 0"};
        // Written as a negated range so that NaN, for which both comparisons are false, is refused
        // too.
        if (!(level.renderScale >= 0.5f && level.renderScale <= 1))
          return Error{levelPath + "/renderScale: must be 0.5..1"};
        if (level.shadowCascades < 1 || level.shadowCascades > 4)
          return Error{levelPath + "/shadowCascades: must be 1..4"};
        if (level.anisotropicFiltering < 1 || level.anisotropicFiltering > 16)
          return Error{levelPath + "/anisotropicFiltering: must be 1..16"};
        if (level.antiAliasing < 0 || level.antiAliasing > 16)
          return Error{levelPath + "/antiAliasing: must be 0..16"};
        levels.push_back(std::move(level));
      }
    } else if (it.key() == "default") {
      if (!it->is_number_integer()) return reflection::Mismatch(path, "integer", *it);
      defaultLevel = it->get<int>();
      if (defaultLevel < 0) return Error{path + ": must be 0 or more"};
    } else {
      return Error{path + ": unknown field"};
    }
  }
  if (levels.empty()) return Error{root + "/levels: at least one level is needed"};
  if (defaultLevel >= static_cast<int>(levels.size()))
    return Error{root + "/default: no level " + std::to_string(defaultLevel)};
  // No static state is touched before this point, so the early returns above leave the old levels
  // in force.
  _levels = std::move(levels);
  _names.clear();
  // Without a default the last level is chosen: index 2 of three.
  SetQualityLevel(defaultLevel >= 0 ? defaultLevel : static_cast<int>(_levels.size()) - 1);
  return {};
}

Status QualitySettings::LoadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return Error{path + ": cannot open file"};
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions switched off, a syntax error comes back as a discarded value.
  Json json = Json::parse(text.str(), nullptr, false);
  if (json.is_discarded()) return Error{path + ": invalid JSON"};
  return LoadJson(json, path);
}

}  // namespace apex
