// Loading helpers shared by the field traits, and record loading with its error messages.
#include "platform/core/reflection.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/core/component.h"

namespace apex {
namespace reflection {

// Describes a value for error messages. Scalars show their content, such as "integer 5" or just
// "true", while arrays and objects show only their kind, which keeps messages short.
std::string TypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return j.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer " + j.dump();
    case Json::value_t::number_float: return "number " + j.dump();
    case Json::value_t::string: return "string " + j.dump();
    case Json::value_t::array: return "array";
    case Json::value_t::object: return "object";
    default: return "value";
  }
}

Status Mismatch(const std::string& path, const char* expected, const Json& got) {
  return Error{path + ": expected " + expected + ", got " + TypeName(got)};
}

// Nine significant digits are enough to tell any two floats apart, and %g drops trailing zeros, so
// 0.5 prints as "0.5".
std::string NumberText(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

Status OutOfRange(const std::string& path, double value, const FieldRange& range) {
  return Error{path + ": " + NumberText(value) + " is out of range (" + NumberText(range.min) +
               " to " + NumberText(range.max) + ")"};
}

// Whole numbers are accepted too. `out` is written only on success, and the magnitude is tested on
// the double, before the conversion to float.
Status LoadFloat(float& out, const Json& j, const std::string& path) {
  if (!j.is_number()) return Mismatch(path, "number", j);
  double v = j.get<double>();
  if (!std::isfinite(v)) return Mismatch(path, "finite number", j);
  if (std::abs(v) > kMaxMagnitude) return OutOfRange(path, v, {-kMaxMagnitude, kMaxMagnitude});
  out = static_cast<float>(v);
  return {};
}

Status LoadInteger(int64_t& out, const Json& j, const std::string& path, int64_t min,
                   int64_t max) {
  // True for signed and unsigned integers, but not for a number written as 3.0.
  if (!j.is_number_integer()) return Mismatch(path, "integer", j);
  auto outside = [&](const std::string& value) {
    return Error{path + ": " + value + " is out of range (" + std::to_string(min) + " to " +
                 std::to_string(max) + ")"};
  };
  // Unsigned values are compared as unsigned first: 18446744073709551615 read as int64_t would
  // turn into -1 and could pass the range test. A negative max is tested on its own because its
  // cast to unsigned would be huge.
  if (j.is_number_unsigned()) {
    uint64_t u = j.get<uint64_t>();
    if (max < 0 || u > static_cast<uint64_t>(max)) return outside(std::to_string(u));
    if (static_cast<int64_t>(u) < min) return outside(std::to_string(u));
    out = static_cast<int64_t>(u);
    return {};
  }
  int64_t v = j.get<int64_t>();
  if (v < min || v > max) return outside(std::to_string(v));
  out = v;
  return {};
}

// An array must have exactly `count` numbers, in the order of `keys`. An object may name just some
// of the keys, and the rest of `out` keeps its values. After an error, elements read earlier have
// already been written, so a caller that needs all or nothing passes a temporary.
Status LoadFloats(float* out, int count, const Json& j, const std::string& path,
                  const char* const* keys) {
  if (j.is_array()) {
    if (static_cast<int>(j.size()) != count)
      return Error{path + ": expected " + std::to_string(count) + " numbers, got " +
                   std::to_string(j.size())};
    for (int i = 0; i < count; ++i) {
      Status s = LoadFloat(out[i], j[static_cast<size_t>(i)], path + "/" + std::to_string(i));
      if (!s) return s;
    }
    return {};
  }
  if (j.is_object()) {
    for (auto it = j.begin(); it != j.end(); ++it) {
      int index = -1;
      for (int i = 0; i < count; ++i)
        if (it.key() == keys[i]) index = i;
      if (index < 0) return Error{path + "/" + it.key() + ": unknown field"};
      Status s = LoadFloat(out[index], it.value(), path + "/" + it.key());
      if (!s) return s;
    }
    return {};
  }
  return Mismatch(path, "array of numbers", j);
}

// A name stands for its position in `names`, so with {"Off", "On"} both "On" and 1 load as 1.
// Without a name table only integers are accepted, and any that fits an int passes.
Status LoadEnumValue(int& out, const Json& j, const std::string& path, const char* const* names,
                     int count) {
  if (j.is_number_integer()) {
    int64_t v = 0;
    Status s = LoadInteger(v, j, path, std::numeric_limits<int>::min(),
                           std::numeric_limits<int>::max());
    if (!s) return s;
    if (names && (v < 0 || v >= count))
      return Error{path + ": enum value " + std::to_string(v) + " is out of range"};
    out = static_cast<int>(v);
    return {};
  }
  if (j.is_string() && names) {
    std::string s = j.get<std::string>();
    for (int i = 0; i < count; ++i)
      if (s == names[i]) {
        out = i;
        return {};
      }
    // Lists every valid name in the message, separated by commas.
    std::string known;
    for (int i = 0; i < count; ++i) known += (i ? ", " : "") + std::string(names[i]);
    return Error{path + ": unknown value \"" + s + "\" (expected one of " + known + ")"};
  }
  return Mismatch(path, names ? "enum name or integer" : "integer", j);
}

// Chooses what a ref to `object` points at. A named component type is binding: if it is unknown,
// absent or does not fit the ref's type, the result is null, with no fallback. Without a name, the
// ref's own type decides, ending with the first component that fits.
Object* PickRefTarget(SceneObject* object, std::string_view componentType,
                      bool (*isInstance)(const Object*), bool wantsObject, bool wantsTransform) {
  if (!object) return nullptr;
  if (!componentType.empty()) {
    const TypeInfo* type = TypeRegistry::Find(componentType);
    if (!type) return nullptr;
    Component* c = object->GetComponent(*type);
    return c && isInstance(c) ? c : nullptr;
  }
  if (wantsObject) return object;
  if (wantsTransform) return object->transform();
  for (Component* c : object->components())
    if (isInstance(c)) return c;
  return nullptr;
}

Json SaveRef(const Object* target) {
  if (!target) return nullptr;
  const SceneObject* object = dynamic_cast<const SceneObject*>(target);
  std::string component;
  if (!object) {
    const auto* c = dynamic_cast<const Component*>(target);
    if (!c) return nullptr;
    object = c->gameObject();
    // A transform is saved by path alone, since PickRefTarget finds it from the object when the
    // ref wants a transform.
    if (!dynamic_cast<const Transform*>(c)) component = c->GetType().name;
  }
  if (!object) return nullptr;
  std::string path;
  // Climbs from the object to its root, putting each name in front: "/Wheel" becomes "/Car/Wheel".
  for (const SceneObject* o = object; o; o = o->parentObject()) path = "/" + o->name + path;
  Json out = {{"ref", path}};
  if (!component.empty()) out["component"] = component;
  return out;
}

}  // namespace reflection

const FieldInfo* RecordInfo::Find(std::string_view name) const {
  for (const FieldInfo& f : fields)
    if (f.name == name) return &f;
  return nullptr;
}

// Fields missing from the JSON keep their current values, and an unknown key is an error. Loading
// stops at the first failure, leaving the fields loaded before it changed.
Status RecordInfo::Load(void* self, const Json& j, LoadContext& ctx,
                        const std::string& path) const {
  if (!j.is_object()) return reflection::Mismatch(path, "object", j);
  for (auto it = j.begin(); it != j.end(); ++it) {
    const FieldInfo* f = Find(it.key());
    if (!f) return Error{path + "/" + it.key() + ": unknown field"};
    Status s = f->load(self, it.value(), ctx, path + "/" + it.key());
    if (!s) return s;
  }
  // Runs after all fields are loaded, so it can compare them with each other; an empty object
  // reaches it too.
  if (check) return check(self, path);
  return {};
}

void RecordInfo::Remap(void* self, const RefRemap& remap) const {
  // Fields without a remap function are skipped.
  for (const FieldInfo& f : fields)
    if (f.remap) f.remap(self, remap);
}

// Writes every field, whether or not it differs from its default.
Json RecordInfo::Save(const void* self) const {
  Json out = Json::object();
  for (const FieldInfo& f : fields) out[f.name] = f.save(self);
  return out;
}

Status FieldTraits<Color>::Load(Color& f, const Json& j, LoadContext&, const std::string& path) {
  static const char* const keys[] = {"r", "g", "b", "a"};
  // Alpha starts at 1, so the array [1, 0, 0] loads as opaque red.
  float v[4] = {f.r, f.g, f.b, 1};
  if (j.is_array() && j.size() == 3) {
    Status s = reflection::LoadFloats(v, 3, j, path, keys);
    if (!s) return s;
  } else {
    // An object changes only the keys it names, so {"r": 1} must keep the present alpha as well.
    if (j.is_object()) v[3] = f.a;
    Status s = reflection::LoadFloats(v, 4, j, path, keys);
    if (!s) return s;
  }
  // Assigned only once everything has loaded, so a failed load leaves the old colour whole.
  f = {v[0], v[1], v[2], v[3]};
  return {};
}

}  // namespace apex
