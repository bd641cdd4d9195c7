// A set of scene objects with their root order and per-scene systems (such as the physics
// world). Running scenes receive callbacks; template scenes hold inactive sources of copies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace apex {

class SceneObject;
class Transform;
class Component;

/// A per-scene engine service that takes part in the fixed step (physics, for example).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  /// Runs after every FixedUpdate of the step.
  virtual void FixedStep(float /*dt*/) {}
  /// Runs after FixedStep of every system: deliver the step's events.
  virtual void DispatchEvents() {}
  /// The component is about to be destroyed (its OnDestroy has run).
  virtual void OnComponentDestroyed(Component& /*c*/) {}
};

class Scene {
 public:
  Scene(std::string name, bool running);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return _name; }
  /// Running scenes get lifecycle callbacks and fixed steps; template scenes never do.
  bool running() const { return _running; }
  const std::vector<Transform*>& roots() const { return _roots; }
  int rootCount() const { return static_cast<int>(_roots.size()); }
  std::vector<SceneObject*> GetRootGameObjects() const;

  /// The system of type T, made on first use.
  template <typename T>
  T& GetOrAddSystem() {
    if (T* s = FindSystem<T>()) return *s;
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    _systems.push_back({&SystemKey<T>, std::move(made)});
    return ref;
  }
  template <typename T>
  T* FindSystem() const {
    for (const auto& [key, system] : _systems)
      if (key == &SystemKey<T>) return static_cast<T*>(system.get());
    return nullptr;
  }
  const std::vector<std::pair<const void*, std::unique_ptr<SceneSystem>>>& systems() const {
    return _systems;
  }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Runtime;
  template <typename T>
  static inline const char SystemKey = 0;

  void AddRoot(Transform* t, int index = -1);
  void RemoveRoot(Transform* t);
  SceneObject* Adopt(std::unique_ptr<SceneObject> object);
  std::unique_ptr<SceneObject> Release(SceneObject* object);

  std::string _name;
  bool _running;
  std::vector<std::unique_ptr<SceneObject>> _objects;  ///< creation order
  std::vector<Transform*> _roots;
  std::vector<std::pair<const void*, std::unique_ptr<SceneSystem>>> _systems;
};

}  // namespace apex
