// Transform hierarchy and the cached world pose.
#include "platform/core/transform.h"

#include <algorithm>

#include "platform/core/debug.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace apex {
namespace {

// Keeps the parent and child links of transforms, their local poses and a world pose that is
// computed when read. Setters write local values and end in MarkDirty, which raises the change
// count, marks the subtree stale and notifies watchers; the world getters go through UpdateWorld,
// which refreshes ancestors first. World setters convert into the parent's space and store a local
// value. SetParent ties it together: it moves links, watcher counts and scene membership, keeps
// the change counts growing, and tells the Runtime last if the object became active or inactive.
bool RunningAndActive(const SceneObject* o) {
  return o && o->scene() && o->scene()->running() && o->activeInHierarchy();
}

}  // namespace

// Copies the local pose alone. Parent, children, watchers and change counts start at their
// defaults, and the copy starts stale, so its world pose is computed on first read.
Transform::Transform(const Transform& other)
    : Component(other),
      _localPosition(other._localPosition),
      _localRotation(other._localRotation),
      _localScale(other._localScale) {}

void Transform::MarkDirty() {
  ++_ownChanges;
  // Staleness comes before the notification, so a hook that reads the pose gets the new one.
  MarkWorldStale();
  NotifyWatchers();
}

void Transform::AddWatcher() {
  // Counting on the ancestors too lets a moved ancestor know, from its own counter, that something
  // below it is watching.
  for (Transform* t = this; t; t = t->_parent) ++t->_watchers;
}

void Transform::RemoveWatcher() {
  for (Transform* t = this; t; t = t->_parent)
    if (t->_watchers > 0) --t->_watchers;
}

void Transform::MarkWorldStale() {
  // Stopping here relies on the rule that everything below a stale transform is stale. It also
  // makes repeated moves cheap: until a pose in the subtree is read again, the second move does
  // not descend.
  if (_dirty) return;
  _dirty = true;
  for (Transform* c : _children) c->MarkWorldStale();
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  if (_parent) {
    // The parent must be current before its cached values are used; the recursion ends at the
    // first clean ancestor or at the root.
    _parent->UpdateWorld();
    // Rotation is kept apart from the matrix, so scale does not get into it, and it is normalized
    // so rounding errors do not build up down the hierarchy.
    _worldRotation = (_parent->_worldRotation * _localRotation).normalized();
    _worldPosition = _parent->_localToWorld.MultiplyPoint3x4(_localPosition);
    _localToWorld =
        _parent->_localToWorld * Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
  } else {
    _worldRotation = _localRotation;
    _worldPosition = _localPosition;
    _localToWorld = Matrix4x4::TRS(_localPosition, _localRotation, _localScale);
  }
  _dirty = false;
}

Vector3 Transform::position() const {
  UpdateWorld();
  return _worldPosition;
}

Quaternion Transform::rotation() const {
  UpdateWorld();
  return _worldRotation;
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return _localToWorld;
}

void Transform::SetPosition(const Vector3& p) {
  if (_parent) {
    SetLocalPosition(_parent->InverseTransformPoint(p));
  } else {
    SetLocalPosition(p);
  }
}

void Transform::SetRotation(const Quaternion& q) {
  if (_parent) {
    // From world = parent * local follows local = inverse(parent) * world.
    SetLocalRotation((Quaternion::Inverse(_parent->rotation()) * q).normalized());
  } else {
    SetLocalRotation(q.normalized());
  }
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  // Both come from the parent's pose alone, so the pair is one change of this subtree.
  if (_parent) {
    _localRotation = (Quaternion::Inverse(_parent->rotation()) * q).normalized();
    _localPosition = _parent->InverseTransformPoint(p);
  } else {
    _localRotation = q.normalized();
    _localPosition = p;
  }
  MarkDirty();
}

void Transform::SetLocalPosition(const Vector3& p) {
  _localPosition = p;
  MarkDirty();
}

void Transform::SetLocalRotation(const Quaternion& q) {
  _localRotation = q;
  MarkDirty();
}

void Transform::SetLocalScale(const Vector3& s) {
  _localScale = s;
  // Counted apart from moves, so scaleChangeCount stays put when a transform merely moves or
  // turns.
  ++_ownScaleChanges;
  MarkDirty();
}

Vector3 Transform::lossyScale() const {
  Vector3 s = _localScale;
  // Multiplies the local scales axis by axis: 2 here under a parent of 3 gives 6. It is not
  // cached, so the cost grows with depth.
  for (const Transform* p = _parent; p; p = p->_parent) s = Vector3::Scale(s, p->_localScale);
  return s;
}

Vector3 Transform::TransformPoint(const Vector3& p) const {
  return localToWorldMatrix().MultiplyPoint3x4(p);
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  // Rotation and scale are inverted directly; cheaper and steadier than a full matrix inverse.
  Vector3 local = Quaternion::Inverse(rotation()) * (p - position());
  Vector3 s = lossyScale();
  // Undoes position, rotation and then scale. With the transform at x = 10, unrotated and scaled
  // by 2, world x = 14 gives (14 - 10) / 2 = 2. An axis with zero scale yields 0 instead of a
  // division by zero.
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

Vector3 Transform::InverseTransformDirection(const Vector3& d) const {
  return Quaternion::Inverse(rotation()) * d;
}

Vector3 Transform::TransformVector(const Vector3& v) const {
  return localToWorldMatrix().MultiplyVector(v);
}

Vector3 Transform::InverseTransformVector(const Vector3& v) const {
  Vector3 local = Quaternion::Inverse(rotation()) * v;
  Vector3 s = lossyScale();
  return {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::LookAt(const Vector3& target, const Vector3& worldUp) {
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
  if (dir.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::LookAt(const Transform& target, const Vector3& worldUp) {
  LookAt(target.position(), worldUp);
}

void Transform::Rotate(const Vector3& eulerDeg, Space relativeTo) {
  Quaternion q = Quaternion::Euler(eulerDeg);
  if (relativeTo == Space::Self) {
    // Multiplying on the right turns about the local axes; the world branch multiplies on the left
    // of the world rotation.
    SetLocalRotation((_localRotation * q).normalized());
  } else {
    SetRotation((q * rotation()).normalized());
  }
}

void Transform::Rotate(const Vector3& axis, float angleDeg, Space relativeTo) {
  if (relativeTo == Space::Self) {
    SetLocalRotation((_localRotation * Quaternion::AngleAxis(angleDeg, axis)).normalized());
  } else {
    SetRotation((Quaternion::AngleAxis(angleDeg, axis) * rotation()).normalized());
  }
}

void Transform::RotateAround(const Vector3& point, const Vector3& axis, float angleDeg) {
  Quaternion q = Quaternion::AngleAxis(angleDeg, axis);
  Vector3 p = position();
  // Turns the offset from the pivot: 180 degrees about y around (1,0,0) takes (2,0,0) to (0,0,0).
  // The next step turns the transform itself by the same angle.
  SetPosition(point + q * (p - point));
  SetRotation((q * rotation()).normalized());
}

void Transform::Translate(const Vector3& delta, Space relativeTo) {
  if (relativeTo == Space::Self) {
    // TransformDirection applies rotation without scale, so a delta of 1 moves one world unit even
    // on a scaled object.
    SetPosition(position() + TransformDirection(delta));
  } else {
    SetPosition(position() + delta);
  }
}

void Transform::DetachFromParent() {
  SceneObject* self = gameObject();
  if (_parent) {
    auto& siblings = _parent->_children;
    // Leaves the transform in neither a child list nor the root list; SetParent has to link it
    // again.
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // The watchers below leave the transforms above with this subtree.
    for (Transform* t = _parent; t && _watchers; t = t->_parent)
      t->_watchers -= std::min(t->_watchers, _watchers);
    _parent = nullptr;
  } else if (self && self->scene()) {
    self->scene()->RemoveRoot(this);
  }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == _parent) return;
  // A cycle would make the loops that follow _parent upwards run forever.
  if (newParent && (newParent == this || newParent->IsChildOf(this))) {
    Debug::LogError("SetParent: " + gameObject()->name + " cannot become a child of itself");
    return;
  }
  SceneObject* self = gameObject();
  // Activity and world pose are read before detaching, while the old ancestors still determine
  // them.
  bool wasActive = RunningAndActive(self);
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();

  // The change count of this subtree sums the counts above it: under the new parent it must
  // still grow, not fall back to a value seen before.
  uint64_t countAbove = changeCount() - _ownChanges;
  uint64_t scaleCountAbove = scaleChangeCount() - _ownScaleChanges;
  DetachFromParent();
  Scene* targetScene = newParent ? newParent->gameObject()->scene() : self->scene();
  if (targetScene && targetScene != self->scene()) {
    self->scene()->AddRoot(this);  // MoveToScene works on roots
    self->MoveToScene(*targetScene);
    // MoveToScene has just listed this transform as a root of the target scene, but it is about to
    // become a child there.
    targetScene->RemoveRoot(this);
  }
  _parent = newParent;
  if (newParent) {
    newParent->_children.push_back(this);
    // Adds this subtree's watchers to the new ancestors, matching what DetachFromParent took from
    // the old ones.
    for (Transform* t = newParent; t && _watchers; t = t->_parent) t->_watchers += _watchers;
  } else if (targetScene) {
    targetScene->AddRoot(this);
  }
  uint64_t newAbove = changeCount() - _ownChanges;
  // If the old ancestors summed to 10 and the new ones sum to 3, the missing 7 go into the own
  // share. The total then stands where it was, and the MarkDirty below pushes it past that.
  if (newAbove < countAbove) _ownChanges += countAbove - newAbove;
  uint64_t newScaleAbove = scaleChangeCount() - _ownScaleChanges;
  if (newScaleAbove < scaleCountAbove) _ownScaleChanges += scaleCountAbove - newScaleAbove;
  // A new parent counts as a scale change even when the resulting scale is the same.
  ++_ownScaleChanges;
  if (worldPositionStays) {
    SetRotation(worldRot);
    SetPosition(worldPos);
    Vector3 parentScale = newParent ? newParent->lossyScale() : Vector3::one();
    // Divides out the new parent's scale: a world scale of 6 under a parent of 3 gives 2 locally.
    // On an axis where the parent has zero scale, the world value is stored unchanged.
    _localScale = {parentScale.x != 0 ? worldScale.x / parentScale.x : worldScale.x,
                   parentScale.y != 0 ? worldScale.y / parentScale.y : worldScale.y,
                   parentScale.z != 0 ? worldScale.z / parentScale.z : worldScale.z};
  }
  // Needed in both modes: with the local pose kept, the world pose changes, and with the world
  // pose kept, the scale was written directly.
  MarkDirty();

  // Left to the end, so the Runtime's callbacks find links, scene and pose already settled.
  bool nowActive = RunningAndActive(self);
  if (wasActive && !nowActive) Runtime::Get().DeactivateHierarchy(*self);
  if (!wasActive && nowActive) Runtime::Get().ActivateHierarchy(*self);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->_parent) t = t->_parent;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Debug::LogError("GetChild: index " + std::to_string(index) + " is out of range on " +
                    gameObject()->name);
    return nullptr;
  }
  return _children[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view nameOrPath) const {
  size_t slash = nameOrPath.find('/');
  std::string_view head = nameOrPath.substr(0, slash);
  for (Transform* c : _children) {
    if (c->gameObject()->name != head) continue;
    if (slash == std::string_view::npos) return c;
    // With siblings of the same name, one that lacks the rest of the path does not end the search;
    // the next is tried.
    if (Transform* deeper = c->Find(nameOrPath.substr(slash + 1))) return deeper;
  }
  return nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->_parent)
    if (t == ancestor) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  const std::vector<Transform*>* list = nullptr;
  if (_parent) {
    list = &_parent->_children;
  } else if (gameObject() && gameObject()->scene()) {
    list = &gameObject()->scene()->roots();
  }
  if (!list) return 0;
  auto it = std::find(list->begin(), list->end(), this);
  // 0 means first in the list, but it is also the answer for a transform that is not listed.
  return it == list->end() ? 0 : static_cast<int>(it - list->begin());
}

void Transform::SetSiblingIndex(int index) {
  std::vector<Transform*>* list = nullptr;
  if (_parent) {
    list = &_parent->_children;
  } else if (gameObject() && gameObject()->scene()) {
    list = &gameObject()->scene()->_roots;
  }
  if (!list) return;
  list->erase(std::remove(list->begin(), list->end(), this), list->end());
  // Clamped after the removal, so the index is the final position: moving A to 1 in A, B, C gives
  // B, A, C, and 5 puts it at the end.
  index = std::clamp(index, 0, static_cast<int>(list->size()));
  list->insert(list->begin() + index, this);
}

void Transform::DetachChildren() {
  // SetParent erases from _children, so the loop needs a copy to iterate over.
  std::vector<Transform*> copy = _children;
  for (Transform* c : copy) c->SetParent(nullptr, true);
}

std::vector<Transform*> Transform::GetHierarchy(bool includeSelf) const {
  std::vector<Transform*> out;
  Walk(includeSelf, [&](Transform& t) { out.push_back(&t); });
  return out;
}

void Transform::Walk(bool includeSelf, const std::function<void(Transform&)>& fn) const {
  if (includeSelf) fn(*const_cast<Transform*>(this));
  // Indexing with the size read again on each pass keeps the loop valid if fn appends children,
  // where an iterator could be left dangling.
  for (size_t i = 0; i < _children.size(); ++i) _children[i]->Walk(true, fn);
}

}  // namespace apex
