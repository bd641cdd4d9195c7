// Base of everything the scene holds (scene objects and components), with the handle table
// that lets `Ref<T>` read as null once its target is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

class Component;
class Object;
class SceneObject;
class Transform;
class Scene;

/// Index and generation of a live object in the handle table. A handle whose generation no
/// longer matches its slot belongs to a destroyed object.
struct ObjectHandle {
  uint32_t index = 0;
  uint32_t generation = 0;  ///< 0 never names a live object
  constexpr bool operator==(const ObjectHandle&) const = default;
};

/// One entry of the handle table: the object living in it and the generation its handles carry.
struct HandleSlot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

class Object {
 public:
  Object();
  /// A copy is a new object with its own handle; nothing of the original's identity is kept.
  Object(const Object&);
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectHandle handle() const { return _handle; }
  /// Creation counter: later objects have larger values; used to keep orders stable.
  uint64_t creationIndex() const { return _creationIndex; }

  /// The live object of a handle, or null once it has been destroyed. Inline: every Ref read
  /// comes here, many times a tick.
  static Object* Resolve(ObjectHandle handle) {
    if (handle.index >= _slotCount) return nullptr;
    const HandleSlot& slot = _slots[handle.index];
    // Slot generations start at 1, so the zero handle matches none.
    return slot.generation == handle.generation ? slot.object : nullptr;
  }

  /// Deep copy of `original`'s hierarchy into the active scene (or `parent`'s scene). Refs that
  /// point inside the copied hierarchy are redirected to the copy; the root is named
  /// original name + "(Clone)".
  static SceneObject* Instantiate(const SceneObject* original);
  static SceneObject* Instantiate(const SceneObject* original, Transform* parent);
  static SceneObject* Instantiate(const SceneObject* original, const Vector3& position,
                                  const Quaternion& rotation, Transform* parent = nullptr);
  /// Copies the component's whole scene object and returns the matching component of the copy.
  template <typename T>
  static T* Instantiate(const T* originalComponent);
  /// Destroys a scene object (with its children) or a component at the end of the frame, or once
  /// `delaySeconds` of scaled time have passed.
  static void Destroy(Object* target, float delaySeconds = 0);
  /// Moves a root object (or the root of the given object) into the set that survives scene loads.
  static void DontDestroyOnLoad(Object* target);

  /// First component of type T on an active object of the running scenes, in hierarchy order.
  template <typename T>
  static T* FindObjectOfType(bool includeInactive = false);
  /// Every component of type T on active objects of the running scenes, in hierarchy order.
  template <typename T>
  static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

 private:
  ObjectHandle _handle;
  uint64_t _creationIndex = 0;
  /// The handle table's slots as Resolve reads them, kept up to date as the table grows.
  static inline const HandleSlot* _slots = nullptr;
  static inline uint32_t _slotCount = 0;
};

}  // namespace apex
