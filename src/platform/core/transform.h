// Position, rotation and scale of a scene object, its parent and ordered children; the world
// pose is cached and recomputed only after a change above it.
#pragma once

#include <vector>

#include "platform/core/component.h"
#include "platform/core/matrix4x4.h"
#include "platform/core/quaternion.h"
#include "platform/core/vector3.h"

namespace apex {

enum class Space { World, Self };

class Transform final : public Component {
  APEX_COMPONENT(Transform)

 public:
  Transform() = default;
  Transform(const Transform& other);

  Vector3 position() const;
  void SetPosition(const Vector3& p);
  Quaternion rotation() const;
  void SetRotation(const Quaternion& q);
  void SetPositionAndRotation(const Vector3& p, const Quaternion& q);
  /// World Euler angles in degrees, each 0..360.
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vector3& deg) { SetRotation(Quaternion::Euler(deg)); }

  const Vector3& localPosition() const { return _localPosition; }
  void SetLocalPosition(const Vector3& p);
  const Quaternion& localRotation() const { return _localRotation; }
  void SetLocalRotation(const Quaternion& q);
  Vector3 localEulerAngles() const { return _localRotation.eulerAngles(); }
  void SetLocalEulerAngles(const Vector3& deg) { SetLocalRotation(Quaternion::Euler(deg)); }
  const Vector3& localScale() const { return _localScale; }
  void SetLocalScale(const Vector3& s);
  /// World scale, ignoring any skew from rotated non-uniform parents.
  Vector3 lossyScale() const;

  Vector3 forward() const { return rotation() * Vector3::forward(); }
  Vector3 right() const { return rotation() * Vector3::right(); }
  Vector3 up() const { return rotation() * Vector3::up(); }
  /// Turns the transform so +z points along `f` (up kept as world up).
  void SetForward(const Vector3& f) { SetRotation(Quaternion::LookRotation(f)); }

  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

  Vector3 TransformPoint(const Vector3& p) const;
  Vector3 InverseTransformPoint(const Vector3& p) const;
  /// Rotation only (no scale).
  Vector3 TransformDirection(const Vector3& d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(const Vector3& d) const;
  /// Rotation and scale.
  Vector3 TransformVector(const Vector3& v) const;
  Vector3 InverseTransformVector(const Vector3& v) const;

  void LookAt(const Vector3& target, const Vector3& worldUp = Vector3::up());
  void LookAt(const Transform& target, const Vector3& worldUp = Vector3::up());
  /// Rotates by Euler degrees about the local axes (Self) or the world axes (World).
  void Rotate(const Vector3& eulerDeg, Space relativeTo = Space::Self);
  void Rotate(const Vector3& axis, float angleDeg, Space relativeTo = Space::Self);
  void RotateAround(const Vector3& point, const Vector3& axis, float angleDeg);
  void Translate(const Vector3& delta, Space relativeTo = Space::Self);

  Transform* parent() const { return _parent; }
  /// Re-parents; with `worldPositionStays` the world pose is kept, otherwise the local one.
  /// A parent in another scene moves the object into that scene. Refuses cycles.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(_children.size()); }
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return _children; }
  /// A direct child by name, or a path "A/B/C" below this transform.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform* ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void DetachChildren();

  /// This transform and every descendant, depth first in hierarchy order (inactive included).
  std::vector<Transform*> GetHierarchy(bool includeSelf = true) const;
  /// Walks the descendants (and this one with includeSelf) depth first in hierarchy order.
  void Walk(bool includeSelf, const std::function<void(Transform&)>& fn) const;

  /// Grows with every change of this transform's world pose (physics uses it to notice moves):
  /// its own changes plus those of every transform above it, so a change marks no counter
  /// below it. It never comes back to a value it had, re-parenting included.
  uint64_t changeCount() const {
    uint64_t n = _ownChanges;
    for (const Transform* p = _parent; p; p = p->_parent) n += p->_ownChanges;
    return n;
  }
  /// The same for changes of lossyScale alone (a scale here or above, a new parent).
  uint64_t scaleChangeCount() const {
    uint64_t n = _ownScaleChanges;
    for (const Transform* p = _parent; p; p = p->_parent) n += p->_ownScaleChanges;
    return n;
  }

  /// Physics hears of the moves of transforms that its static colliders sit on or below, so it
  /// need not look at every collider every step: each watching collider counts on its transform
  /// and on every transform above it, and a counted transform that moves, scales, changes parent
  /// (or whose object changes layer) calls the hook with itself; everything below it may have
  /// changed. The counts follow re-parenting.
  using WatchHook = void (*)(Transform& changed);
  static void SetWatchHook(WatchHook hook) { s_watchHook = hook; }
  /// Counts one watcher on this transform and every transform above it.
  void AddWatcher();
  void RemoveWatcher();
  /// Watchers at or below this transform.
  uint32_t watchers() const { return _watchers; }
  /// Calls the hook when something at or below this transform watches it.
  void NotifyWatchers() {
    if (_watchers && s_watchHook) s_watchHook(*this);
  }

 private:
  friend class SceneObject;
  friend class Runtime;
  friend class Scene;
  void MarkDirty();
  /// Marks the cached world pose of this transform and everything below it stale; stops at a
  /// stale one, since below a stale transform every transform is stale already.
  void MarkWorldStale();
  void UpdateWorld() const;
  void DetachFromParent();

  Vector3 _localPosition;
  Quaternion _localRotation;
  Vector3 _localScale = Vector3::one();
  Transform* _parent = nullptr;  ///< kept consistent by the engine, cleared on destroy
  std::vector<Transform*> _children;

  /// The world pose below needs recomputing; true on a transform implies true on all below it.
  mutable bool _dirty = true;
  mutable Vector3 _worldPosition;
  mutable Quaternion _worldRotation;
  mutable Matrix4x4 _localToWorld;
  uint64_t _ownChanges = 0;       ///< this transform's own share of changeCount()
  uint64_t _ownScaleChanges = 0;  ///< and of scaleChangeCount()
  uint32_t _watchers = 0;         ///< see AddWatcher; never copied
  static inline WatchHook s_watchHook = nullptr;
};

}  // namespace apex
