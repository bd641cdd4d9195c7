// Handles of a copied hierarchy by those of the objects and components they were copied from.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/core/reflection.h"

namespace apex {

class Object;
class SceneObject;

/// Filled while a hierarchy is copied; then points the copy's references into the copy.
class CopyRemap final : public RefRemap {
 public:
  /// Records that `copy` was made from `original`.
  void Add(const Object& original, const Object& copy);
  ObjectHandle Map(ObjectHandle original) const override;
  /// Remaps every reference field of every component under `root` (inactive ones included).
  void ApplyTo(SceneObject& root) const;

 private:
  static uint64_t Key(ObjectHandle h) {
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
  }
  std::unordered_map<uint64_t, ObjectHandle> _map;  // lookups only; never iterated
};

}  // namespace apex
