// Physics material files: friction and bounciness with range checks.
#include "platform/physics/physics_material.h"

#include <string_view>

namespace apex {
namespace {

/// "content/materials/Mud.physmat.json" -> "Mud".
std::string StemOf(const std::string& file) {
  std::string_view name = file;
  size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view ext = PhysicsMaterial::kFileExtension;
  // Strictly longer, so a file named just ".physmat.json" is not cut to nothing; the dot > 0 test
  // below keeps its name too.
  if (name.size() > ext.size() && name.substr(name.size() - ext.size()) == ext) {
    name.remove_suffix(ext.size());
  } else if (size_t dot = name.find('.'); dot != std::string_view::npos && dot > 0) {
    // Cuts at the first dot, not the last: "Mud.v2.json" gives "Mud".
    name = name.substr(0, dot);
  }
  return std::string(name);
}

}  // namespace

Result<std::shared_ptr<PhysicsMaterial>> PhysicsMaterial::LoadJson(const Json& json,
                                                                   const std::string& file) {
  auto fail = [&file](const std::string& message) { return Error{file + ": " + message}; };
  if (!json.is_object()) return fail("expected an object, got " + reflection::TypeName(json));
  auto material = std::make_shared<PhysicsMaterial>();
  // Set before the keys are read, so a "name" key overrides it wherever it stands in the file.
  material->name = StemOf(file);
  for (auto it = json.begin(); it != json.end(); ++it) {
    const std::string& key = it.key();
    std::string path = "/" + key;
    if (key == "name") {
      if (!it->is_string()) return fail(reflection::Mismatch(path, "string", *it).error());
      material->name = it->get<std::string>();
      continue;
    }
    // The key picks the member to fill, so the three numbers share the load and range checks; null
    // marks a key that is not known.
    float* target = key == "dynamicFriction"  ? &material->dynamicFriction
                    : key == "staticFriction" ? &material->staticFriction
                    : key == "bounciness"     ? &material->bounciness
                                              : nullptr;
    if (!target) return fail(path + ": unknown field");
    Status s = reflection::LoadFloat(*target, *it, path);
    if (!s) return fail(s.error());
    // Checks the value after it is stored: a failure returns the error and the half-filled
    // material is dropped. Friction has no upper limit, so 1.5 passes there but fails for
    // bounciness.
    if (*target < 0) return fail(path + ": must not be negative, got " + it->dump());
    if (key == "bounciness" && *target > 1)
      return fail(path + ": must be between 0 and 1, got " + it->dump());
  }
  return material;
}

}  // namespace apex
