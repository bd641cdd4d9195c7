// Adds a component of a later subsystem once its type is complete; abstract ones add nothing.
#pragma once

#include <type_traits>

#include "platform/core/component.h"

namespace apex {

/// `object.AddComponent<T>()` once T is a complete component; null while T is only declared
/// (abstract), so callers treat it like a missing component.
template <typename T>
T* AddComponentIfBuilt(SceneObject& object) {
  if constexpr (std::is_abstract_v<T>) {
    return nullptr;
  } else {
    return object.AddComponent<T>();
  }
}

}  // namespace apex
