// Run-time description of a component type: name, execution order, fields, creation and copying.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/reflection.h"

namespace apex {

class Component;

/// Execution orders of the engine's hook passes (lower runs first): drivers write inputs before
/// vehicle controllers act on them, and controllers run before their wheels.
struct ExecutionOrder {
  static constexpr int kInput = -300;
  static constexpr int kDriver = -200;
  static constexpr int kVehicle = -100;
  static constexpr int kWheel = -50;
  static constexpr int kDefault = 0;
  static constexpr int kCamera = 100;
};

struct TypeInfo {
  std::string name;
  int executionOrder = 0;
  const TypeInfo* base = nullptr;
  RecordInfo record;  ///< this type's own fields; the base's are in `base`
  std::unique_ptr<Component> (*create)() = nullptr;  ///< null for abstract types
  std::unique_ptr<Component> (*clone)(const Component&) = nullptr;
  /// The C++ class this description was built for, and the per-tick hooks (kFixedUpdateHook,
  /// kUpdateHook, kLateUpdateHook) it or a base other than Component overrides: the runtime
  /// calls a hook only on components whose class has one.
  const std::type_info* cppClass = nullptr;
  uint8_t hooks = kAllHooks;
  static constexpr uint8_t kFixedUpdateHook = 1, kUpdateHook = 2, kLateUpdateHook = 4;
  static constexpr uint8_t kAllHooks = 7;
  bool (*isInstance)(const Object*) = nullptr;
  void* (*toSelf)(Component*) = nullptr;
  const void* (*toSelfConst)(const Component*) = nullptr;

  /// The field of that name on this type or a base, with the type that registered it.
  const FieldInfo* FindField(std::string_view fieldName, const TypeInfo** owner = nullptr) const;
  bool IsA(const TypeInfo& other) const;
};

template <typename C>
class TypeBuilder : public RecordBuilder<C> {
 public:
  explicit TypeBuilder(TypeInfo& info) : RecordBuilder<C>(info.record), _type(info) {}
  /// Hooks of lower orders run first; equal orders run in creation order.
  TypeBuilder& Order(int order) {
    _type.executionOrder = order;
    return *this;
  }
  /// Fields of the base component type are loaded and copied with this type's.
  template <typename B>
  TypeBuilder& Base() {
    _type.base = &B::StaticType();
    _type.executionOrder = _type.base->executionOrder;
    return *this;
  }

 private:
  TypeInfo& _type;
};

/// Component types by name, for content files and the inspector.
class TypeRegistry {
 public:
  static void Add(const TypeInfo& type);
  static const TypeInfo* Find(std::string_view name);
  /// Every registered type, sorted by name.
  static std::vector<const TypeInfo*> All();
  template <typename T>
  static void Register() {
    Add(T::StaticType());
  }
};

namespace type_info_detail {
/// Whether C has a hook of its own (or one of a base between it and Component); one that cannot
/// be named from here (not public, overloaded) counts as its own.
#define APEX_OVERRIDES_HOOK(Hook)                                        \
  template <typename C>                                                  \
  constexpr bool Overrides##Hook() {                                     \
    if constexpr (requires { &C::Hook; })                                \
      return !std::is_same_v<decltype(&C::Hook), void (Component::*)()>; \
    else                                                                 \
      return true;                                                       \
  }
APEX_OVERRIDES_HOOK(FixedUpdate)
APEX_OVERRIDES_HOOK(Update)
APEX_OVERRIDES_HOOK(LateUpdate)
#undef APEX_OVERRIDES_HOOK
}  // namespace type_info_detail

template <typename C>
TypeInfo BuildTypeInfo(const char* name) {
  TypeInfo info;
  info.name = name;
  info.cppClass = &typeid(C);
  info.hooks = static_cast<uint8_t>(
      (type_info_detail::OverridesFixedUpdate<C>() ? TypeInfo::kFixedUpdateHook : 0) |
      (type_info_detail::OverridesUpdate<C>() ? TypeInfo::kUpdateHook : 0) |
      (type_info_detail::OverridesLateUpdate<C>() ? TypeInfo::kLateUpdateHook : 0));
  if constexpr (!std::is_abstract_v<C> && std::is_default_constructible_v<C>) {
    info.create = [] { return std::unique_ptr<Component>(std::make_unique<C>()); };
  }
  if constexpr (!std::is_abstract_v<C> && std::is_copy_constructible_v<C>) {
    info.clone = [](const Component& c) {
      return std::unique_ptr<Component>(std::make_unique<C>(static_cast<const C&>(c)));
    };
  }
  info.isInstance = [](const Object* o) { return dynamic_cast<const C*>(o) != nullptr; };
  info.toSelf = [](Component* c) { return static_cast<void*>(static_cast<C*>(c)); };
  info.toSelfConst = [](const Component* c) {
    return static_cast<const void*>(static_cast<const C*>(c));
  };
  if constexpr (requires(TypeBuilder<C> & b) { C::Reflect(b); }) {
    TypeBuilder<C> builder(info);
    C::Reflect(builder);
  }
  return info;
}

/// Declares a component type's run-time description; put it first in the class body.
#define APEX_COMPONENT(T)                                                   \
 public:                                                                    \
  static const ::apex::TypeInfo& StaticType() {                             \
    static const ::apex::TypeInfo info = ::apex::BuildTypeInfo<T>(#T);      \
    return info;                                                            \
  }                                                                         \
  const ::apex::TypeInfo& GetType() const override { return StaticType(); } \
                                                                            \
 private:

}  // namespace apex
