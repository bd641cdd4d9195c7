// Reflection of component and record fields: registered once per type, it drives loading from
// content files, re-pointing refs when hierarchies are copied, the inspector and error messages.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/color.h"
#include "platform/core/quaternion.h"
#include "platform/core/ref.h"
#include "platform/core/result.h"
#include "platform/core/vector2.h"
#include "platform/core/vector3.h"

namespace apex {

using Json = nlohmann::json;

/// How a ref field wants its target: picks the object (the scene object, its transform or one of
/// its components) and stores it.
struct RefRequest {
  const char* wantedType;                           ///< for messages: "SceneObject", "Transform", ...
  std::function<Object*(SceneObject*, std::string_view componentType)> pick;
  std::function<void(Object*)> assign;
};

/// What a content loader offers field loading: refs resolved once every object exists, and
/// assets by path. Implemented by the content loader.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// Resolves `entry` ({"ref": "/A/B", "component": "Type"}) after every object of the file exists.
  virtual void DeferRef(const Json& entry, const std::string& jsonPath, RefRequest request) = 0;
  /// Loads the asset `entry` ({"asset": "audio/engine"}) of the given asset type.
  virtual Result<std::shared_ptr<Asset>> LoadAsset(const Json& entry, std::string_view assetType,
                                                   const std::string& jsonPath) = 0;
};

/// Maps handles of an original hierarchy to its copy; handles outside it map to themselves.
class RefRemap {
 public:
  virtual ~RefRemap() = default;
  virtual ObjectHandle Map(ObjectHandle original) const = 0;
};

/// Describes the value an enum field takes by name in content files; specialise with APEX_ENUM.
template <typename E>
struct EnumNames {
  static constexpr bool kNamed = false;
};

#define APEX_ENUM(E, ...)                                   \
  template <>                                               \
  struct apex::EnumNames<E> {                               \
    static constexpr bool kNamed = true;                    \
    static constexpr std::array kNames = {__VA_ARGS__};     \
  }

/// The values a numeric content field may take (each element of a vector or vector field), and
/// for a list field the most entries it may have.
struct FieldRange {
  double min = 0;
  double max = 0;
  size_t maxCount = static_cast<size_t>(-1);
};

namespace reflection {

/// Every number read into a float from content lies within this magnitude unless its field
/// states a narrower range: larger values are refused before they reach physics or geometry.
constexpr double kMaxMagnitude = 1e6;

std::string TypeName(const Json& j);  ///< "integer", "string", ... for messages
Status Mismatch(const std::string& path, const char* expected, const Json& got);
Status LoadFloat(float& out, const Json& j, const std::string& path);
Status LoadFloats(float* out, int count, const Json& j, const std::string& path,
                  const char* const* keys);
Status LoadEnumValue(int& out, const Json& j, const std::string& path, const char* const* names,
                     int count);
/// Reads an integer that must fit [min, max]; larger integers are refused, not truncated.
Status LoadInteger(int64_t& out, const Json& j, const std::string& path, int64_t min,
                   int64_t max);
/// "<path>: <value> is out of range (<min> to <max>)".
Status OutOfRange(const std::string& path, double value, const FieldRange& range);
/// A number as content messages print it: up to 9 significant digits ("1e+19", "0.25").
std::string NumberText(double value);

template <typename T>
concept Record = requires(T& t) { T::Reflect; };

}  // namespace reflection

struct FieldInfo {
  std::string name;
  /// `self` is the exact type that registered the field.
  std::function<Status(void* self, const Json& value, LoadContext& ctx, const std::string& path)>
      load;
  std::function<void(void* self, const RefRemap& remap)> remap;  ///< empty when no refs inside
  std::function<Json(const void* self)> save;
};

struct RecordInfo {
  std::vector<FieldInfo> fields;
  /// Limits spanning several fields, checked after loading; empty when there are none.
  std::function<Status(const void* self, const std::string& path)> check;
  const FieldInfo* Find(std::string_view name) const;
  Status Load(void* self, const Json& j, LoadContext& ctx, const std::string& path) const;
  void Remap(void* self, const RefRemap& remap) const;
  Json Save(const void* self) const;
};

template <typename C>
class RecordBuilder;

template <typename T>
const RecordInfo& RecordInfoOf();

/// Per-type loading, copying and saving of one field value.
template <typename F, typename = void>
struct FieldTraits {
  static_assert(sizeof(F) == 0, "this field type is not supported by reflection");
};

template <>
struct FieldTraits<bool> {
  static constexpr bool kHasRefs = false;
  static Status Load(bool& f, const Json& j, LoadContext&, const std::string& path) {
    if (!j.is_boolean()) return reflection::Mismatch(path, "boolean", j);
    f = j.get<bool>();
    return {};
  }
  static void Remap(bool&, const RefRemap&) {}
  static Json Save(const bool& f) { return f; }
};

template <typename F>
struct FieldTraits<F, std::enable_if_t<std::is_integral_v<F> && !std::is_same_v<F, bool>>> {
  static constexpr bool kHasRefs = false;
  static Status Load(F& f, const Json& j, LoadContext&, const std::string& path) {
    // Wider than int64 ranges (uint64) are not used by content fields; clip to what int64 holds.
    constexpr int64_t lo = std::is_signed_v<F> ? static_cast<int64_t>(std::numeric_limits<F>::min()) : 0;
    constexpr int64_t hi = sizeof(F) >= sizeof(int64_t)
                               ? std::numeric_limits<int64_t>::max()
                               : static_cast<int64_t>(std::numeric_limits<F>::max());
    int64_t v = 0;
    Status s = reflection::LoadInteger(v, j, path, lo, hi);
    if (s) f = static_cast<F>(v);
    return s;
  }
  static void Remap(F&, const RefRemap&) {}
  static Json Save(const F& f) { return f; }
};

template <>
struct FieldTraits<float> {
  static constexpr bool kHasRefs = false;
  static Status Load(float& f, const Json& j, LoadContext&, const std::string& path) {
    return reflection::LoadFloat(f, j, path);
  }
  static void Remap(float&, const RefRemap&) {}
  static Json Save(const float& f) { return f; }
};

template <>
struct FieldTraits<std::string> {
  static constexpr bool kHasRefs = false;
  static Status Load(std::string& f, const Json& j, LoadContext&, const std::string& path) {
    if (!j.is_string()) return reflection::Mismatch(path, "string", j);
    f = j.get<std::string>();
    return {};
  }
  static void Remap(std::string&, const RefRemap&) {}
  static Json Save(const std::string& f) { return f; }
};

template <typename E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
  static constexpr bool kHasRefs = false;
  static Status Load(E& f, const Json& j, LoadContext&, const std::string& path) {
    int v = 0;
    Status s = [&] {
      if constexpr (EnumNames<E>::kNamed) {
        return reflection::LoadEnumValue(v, j, path, EnumNames<E>::kNames.data(),
                                         static_cast<int>(EnumNames<E>::kNames.size()));
      } else {
        return reflection::LoadEnumValue(v, j, path, nullptr, 0);
      }
    }();
    if (s) f = static_cast<E>(v);
    return s;
  }
  static void Remap(E&, const RefRemap&) {}
  static Json Save(const E& f) {
    int v = static_cast<int>(f);
    if constexpr (EnumNames<E>::kNamed) {
      if (v >= 0 && v < static_cast<int>(EnumNames<E>::kNames.size()))
        return EnumNames<E>::kNames[static_cast<size_t>(v)];
    }
    return v;
  }
};

template <>
struct FieldTraits<Vector2> {
  static constexpr bool kHasRefs = false;
  static Status Load(Vector2& f, const Json& j, LoadContext&, const std::string& path) {
    static const char* const keys[] = {"x", "y"};
    return reflection::LoadFloats(&f.x, 2, j, path, keys);
  }
  static void Remap(Vector2&, const RefRemap&) {}
  static Json Save(const Vector2& f) { return Json::array({f.x, f.y}); }
};

template <>
struct FieldTraits<Vector3> {
  static constexpr bool kHasRefs = false;
  static Status Load(Vector3& f, const Json& j, LoadContext&, const std::string& path) {
    static const char* const keys[] = {"x", "y", "z"};
    return reflection::LoadFloats(&f.x, 3, j, path, keys);
  }
  static void Remap(Vector3&, const RefRemap&) {}
  static Json Save(const Vector3& f) { return Json::array({f.x, f.y, f.z}); }
};

/// Rotations are written as Euler degrees [x, y, z] in content files.
template <>
struct FieldTraits<Quaternion> {
  static constexpr bool kHasRefs = false;
  static Status Load(Quaternion& f, const Json& j, LoadContext&, const std::string& path) {
    static const char* const keys[] = {"x", "y", "z"};
    Vector3 e;
    Status s = reflection::LoadFloats(&e.x, 3, j, path, keys);
    if (s) f = Quaternion::Euler(e);
    return s;
  }
  static void Remap(Quaternion&, const RefRemap&) {}
  static Json Save(const Quaternion& f) {
    Vector3 e = f.eulerAngles();
    return Json::array({e.x, e.y, e.z});
  }
};

/// Colours are [r, g, b] or [r, g, b, a] (alpha 1 when left out) or {"r":..,"g":..,"b":..,"a":..}.
template <>
struct FieldTraits<Color> {
  static constexpr bool kHasRefs = false;
  static Status Load(Color& f, const Json& j, LoadContext&, const std::string& path);
  static void Remap(Color&, const RefRemap&) {}
  static Json Save(const Color& f) { return Json::array({f.r, f.g, f.b, f.a}); }
};

template <typename T>
struct FieldTraits<Ref<T>> {
  static constexpr bool kHasRefs = true;
  static Status Load(Ref<T>& f, const Json& j, LoadContext& ctx, const std::string& path);
  static void Remap(Ref<T>& f, const RefRemap& remap) {
    ObjectHandle& h = RefAccess::HandleOf(f);
    h = remap.Map(h);
  }
  static Json Save(const Ref<T>& f);
};

template <typename T>
struct FieldTraits<std::shared_ptr<T>, std::enable_if_t<std::is_base_of_v<Asset, T>>> {
  static constexpr bool kHasRefs = false;
  static Status Load(std::shared_ptr<T>& f, const Json& j, LoadContext& ctx,
                     const std::string& path) {
    if (j.is_null()) {
      f.reset();
      return {};
    }
    auto loaded = ctx.LoadAsset(j, T::kAssetType, path);
    if (!loaded) return Error{loaded.error()};
    auto typed = std::dynamic_pointer_cast<T>(loaded.value());
    if (!typed) return Error{path + ": expected asset of type " + T::kAssetType};
    f = std::move(typed);
    return {};
  }
  static void Remap(std::shared_ptr<T>&, const RefRemap&) {}
  static Json Save(const std::shared_ptr<T>& f) {
    if (!f) return nullptr;
    return Json{{"asset", f->path}};
  }
};

template <typename T>
struct FieldTraits<std::vector<T>> {
  static constexpr bool kHasRefs = FieldTraits<T>::kHasRefs;
  static Status Load(std::vector<T>& f, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_array()) return reflection::Mismatch(path, "array", j);
    std::vector<T> items(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      Status s = FieldTraits<T>::Load(items[i], j[i], ctx, path + "/" + std::to_string(i));
      if (!s) return s;
    }
    // Deferred refs point into `items`; keep its storage by moving the buffer, not the elements.
    f = std::move(items);
    return {};
  }
  static void Remap(std::vector<T>& f, const RefRemap& remap) {
    for (T& item : f) FieldTraits<T>::Remap(item, remap);
  }
  static Json Save(const std::vector<T>& f) {
    Json out = Json::array();
    for (const T& item : f) out.push_back(FieldTraits<T>::Save(item));
    return out;
  }
};

/// Plain records with a static Reflect(RecordBuilder<T>&) load from JSON objects.
template <typename T>
struct FieldTraits<T, std::enable_if_t<reflection::Record<T> && !std::is_base_of_v<Object, T>>> {
  static constexpr bool kHasRefs = true;  // conservative: records may hold refs
  static Status Load(T& f, const Json& j, LoadContext& ctx, const std::string& path) {
    return RecordInfoOf<T>().Load(&f, j, ctx, path);
  }
  static void Remap(T& f, const RefRemap& remap) { RecordInfoOf<T>().Remap(&f, remap); }
  static Json Save(const T& f) { return RecordInfoOf<T>().Save(&f); }
};

namespace reflection {

/// Checks a loaded field value against its stated range; a vector's elements each.
template <typename F>
Status CheckRange(const F& value, const FieldRange& range, const std::string& path) {
  if constexpr (std::is_arithmetic_v<F> && !std::is_same_v<F, bool>) {
    double v = static_cast<double>(value);
    if (!(v >= range.min && v <= range.max)) return OutOfRange(path, v, range);
  } else if constexpr (std::is_same_v<F, Vector2> || std::is_same_v<F, Vector3>) {
    const float* c = &value.x;
    for (int i = 0; i < static_cast<int>(sizeof(F) / sizeof(float)); ++i) {
      double v = static_cast<double>(c[i]);
      if (!(v >= range.min && v <= range.max))
        return OutOfRange(path + "/" + std::to_string(i), v, range);
    }
  } else if constexpr (requires { value.size(); value[0]; }) {
    if (value.size() > range.maxCount)
      return Error{path + ": " + std::to_string(value.size()) + " entries; at most " +
                   std::to_string(range.maxCount)};
    FieldRange each = range;
    each.maxCount = static_cast<size_t>(-1);
    for (size_t i = 0; i < value.size(); ++i) {
      Status s = CheckRange(value[i], each, path + "/" + std::to_string(i));
      if (!s) return s;
    }
  } else if constexpr (!Record<F>) {
    // A list of records takes a count limit only; their own fields state their ranges.
    static_assert(sizeof(F) == 0, "this field type takes no range");
  }
  return {};
}

}  // namespace reflection

template <typename C, typename F>
FieldInfo MakeField(const char* name, F C::*member, const FieldRange& range) {
  FieldInfo info = MakeField<C>(name, member);
  info.load = [member, range](void* self, const Json& j, LoadContext& ctx,
                              const std::string& path) {
    F& value = static_cast<C*>(self)->*member;
    // Single numbers are checked against the field's own range, which the message then states.
    if constexpr (std::is_same_v<F, float>) {
      if (!j.is_number()) return reflection::Mismatch(path, "number", j);
      double v = j.get<double>();
      if (!std::isfinite(v)) return reflection::Mismatch(path, "finite number", j);
      if (!(v >= range.min && v <= range.max)) return reflection::OutOfRange(path, v, range);
      value = static_cast<float>(v);
      return Status{};
    } else if constexpr (std::is_integral_v<F> && !std::is_same_v<F, bool>) {
      int64_t v = 0;
      Status s = reflection::LoadInteger(v, j, path, static_cast<int64_t>(range.min),
                                         static_cast<int64_t>(range.max));
      if (s) value = static_cast<F>(v);
      return s;
    } else {
      Status s = FieldTraits<F>::Load(value, j, ctx, path);
      if (!s) return s;
      return reflection::CheckRange(value, range, path);
    }
  };
  return info;
}

template <typename C, typename F>
FieldInfo MakeField(const char* name, F C::*member) {
  FieldInfo info;
  info.name = name;
  info.load = [member](void* self, const Json& j, LoadContext& ctx, const std::string& path) {
    return FieldTraits<F>::Load(static_cast<C*>(self)->*member, j, ctx, path);
  };
  if constexpr (FieldTraits<F>::kHasRefs) {
    info.remap = [member](void* self, const RefRemap& remap) {
      FieldTraits<F>::Remap(static_cast<C*>(self)->*member, remap);
    };
  }
  info.save = [member](const void* self) {
    return FieldTraits<F>::Save(static_cast<const C*>(self)->*member);
  };
  return info;
}

template <typename C>
class RecordBuilder {
 public:
  explicit RecordBuilder(RecordInfo& info) : _info(info) {}
  template <typename F>
  RecordBuilder& Field(const char* name, F C::*member) {
    _info.fields.push_back(MakeField<C>(name, member));
    return *this;
  }
  /// A numeric field (or list of numbers or vectors) that content must keep within `range`.
  template <typename F>
  RecordBuilder& Field(const char* name, F C::*member, const FieldRange& range) {
    _info.fields.push_back(MakeField<C>(name, member, range));
    return *this;
  }
  /// A check of the whole record after its fields are loaded, for limits that span fields;
  /// the error names the record's path.
  RecordBuilder& Check(std::function<Status(const C& self, const std::string& path)> check) {
    _info.check = [check](const void* self, const std::string& path) {
      return check(*static_cast<const C*>(self), path);
    };
    return *this;
  }

 private:
  RecordInfo& _info;
};

template <typename T>
const RecordInfo& RecordInfoOf() {
  static const RecordInfo info = [] {
    RecordInfo built;
    RecordBuilder<T> builder(built);
    T::Reflect(builder);
    return built;
  }();
  return info;
}

}  // namespace apex
