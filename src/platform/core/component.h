// Base of every behaviour attached to a scene object: lifecycle hooks, lookups and routines.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/core/routine.h"
#include "platform/core/type_info.h"

namespace apex {

class Collider;
struct Collision;

class Component : public Object {
 public:
  Component() = default;
  /// Copies settings and state; the copy belongs to no object until the engine attaches it.
  Component(const Component& other);
  ~Component() override;

  static const TypeInfo& StaticType();
  virtual const TypeInfo& GetType() const;

  SceneObject* gameObject() const { return _owner; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  bool enabled() const { return _enabled; }
  /// Switches the component on or off; OnEnable/OnDisable run when its object is active.
  void SetEnabled(bool on);
  /// Enabled, on an active object of a running scene, and not being destroyed.
  bool isActiveAndEnabled() const;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  /// First T on this object or its descendants, depth first in hierarchy order.
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;
  template <typename T>
  T* AddComponent();

  /// Runs the routine at once up to its first wait; it then continues from the scheduler.
  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();
  /// Calls fn after `firstSeconds`, then every `intervalSeconds`, on scaled time.
  void InvokeRepeating(std::function<void()> fn, float firstSeconds, float intervalSeconds);
  /// Calls fn once after `delaySeconds` of scaled time.
  void Invoke(std::function<void()> fn, float delaySeconds);
  void CancelInvoke();
  bool IsInvoking() const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider* /*other*/) {}
  virtual void OnTriggerStay(Collider* /*other*/) {}
  virtual void OnTriggerExit(Collider* /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}

  // Engine bookkeeping; game code does not call these.
  bool awoken() const { return _awoken; }
  bool started() const { return _started; }
  bool destroying() const { return _destroying; }

  /// This component as a T, or null: what dynamic_cast<T*> gives, learnt once per class (the
  /// answer depends on the class alone) and then read from a table, since lookups by type run
  /// many times a tick.
  template <typename T>
  T* As() {
    if constexpr (std::is_same_v<std::remove_cv_t<T>, Component>) {
      return this;
    } else if constexpr (std::is_base_of_v<Component, T>) {
      // Per thread, so that nothing is shared between threads; the table grows by new classes.
      thread_local std::vector<uint8_t> known;  // 0 not learnt, 1 a T, 2 not a T
      uint32_t slot = classSlot();
      if (slot >= known.size()) known.resize(slot + 1, 0);
      uint8_t& k = known[slot];
      if (k == 0) k = dynamic_cast<T*>(this) ? 1 : 2;
      return k == 1 ? static_cast<T*>(this) : nullptr;
    } else {
      return dynamic_cast<T*>(this);
    }
  }

 private:
  /// A small number of this component's own C++ class, given on first use (a class without a
  /// registered type of its own shares its base's TypeInfo, but not this number).
  uint32_t classSlot() const {
    if (_classSlot == 0) _classSlot = SlotOfClass(typeid(*this));
    return _classSlot;
  }
  static uint32_t SlotOfClass(const std::type_info& type);

  friend class SceneObject;
  friend class Runtime;
  SceneObject* _owner = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledCalled = false;  ///< OnEnable ran and OnDisable has not
  bool _destroying = false;
  bool _inBehaviours = false;
  mutable uint32_t _classSlot = 0;  ///< 0 until classSlot() first runs
};

}  // namespace apex

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
