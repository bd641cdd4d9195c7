// Reflection of component and record fields: registered once per type, it drives loading from
// content files, re-pointing refs when hierarchies are copied, the inspector and error messages.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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

namespace reflection {

std::string TypeName(const Json& j);  ///< "integer", "string", ... for messages
Status Mismatch(const std::string& path, const char* expected, const Json& got);
Status LoadFloat(float& out, const Json& j, const std::string& path);
Status LoadFloats(float* out, int count, const Json& j, const std::string& path,
                  const char* const* keys);
Status LoadEnumValue(int& out, const Json& j, const std::string& path, const char* const* names,
                     int count);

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
    if (!j.is_number_integer()) return reflection::Mismatch(path, "integer", j);
    f = static_cast<F>(j.get<int64_t>());
    return {};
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
