// Link from a physics component to its record inside a PhysicsWorld; a copied component starts
// unlinked because the copy is a different body or collider.
#pragma once

namespace apex {

template <typename T>
class WorldLink {
 public:
  WorldLink() = default;
  WorldLink(const WorldLink&) {}
  WorldLink& operator=(const WorldLink&) { return *this; }

  T* get() const { return _target; }
  explicit operator bool() const { return _target != nullptr; }
  T* operator->() const { return _target; }
  void Set(T* target) { _target = target; }
  void Reset() { _target = nullptr; }

 private:
  T* _target = nullptr;
};

}  // namespace apex
