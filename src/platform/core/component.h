// Base of every behaviour attached to a scene object: lifecycle hooks, lookups and routines.
#pragma once

#include <functional>
#include <string>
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

 private:
  friend class SceneObject;
  friend class Runtime;
  SceneObject* _owner = nullptr;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enabledCalled = false;  ///< OnEnable ran and OnDisable has not
  bool _destroying = false;
  bool _inBehaviours = false;
};

}  // namespace apex

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
