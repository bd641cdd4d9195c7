// Weak handle to a scene object or component that reads as null once the target is destroyed.
#pragma once

#include <cstddef>
#include <type_traits>

#include "platform/core/object.h"

namespace apex {

template <typename T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}  // NOLINT: implicit by design
  Ref(T* target) {                  // NOLINT
    if (target) _handle = static_cast<const Object*>(target)->handle();
  }
  template <typename U, typename = std::enable_if_t<std::is_base_of_v<T, U>>>
  Ref(const Ref<U>& other) : _handle(other.handle()) {}  // NOLINT

  /// The target, or null when unset or destroyed.
  T* get() const { return static_cast<T*>(Object::Resolve(_handle)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }  // NOLINT: reads like the pointer it stands for

  ObjectHandle handle() const { return _handle; }
  void Reset() { _handle = {}; }

  /// A ref of another type to the same object, null when the object is not a U.
  template <typename U>
  Ref<U> As() const {
    return Ref<U>(dynamic_cast<U*>(static_cast<Object*>(get())));
  }

  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }

 private:
  template <typename U>
  friend class Ref;
  friend struct RefAccess;
  ObjectHandle _handle;
};

/// Raw handle access for the engine's copying and loading code.
struct RefAccess {
  template <typename T>
  static ObjectHandle& HandleOf(Ref<T>& ref) {
    return ref._handle;
  }
};

}  // namespace apex
