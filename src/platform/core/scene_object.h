// An entity of a scene: name, tag, layer, active flag, one transform and its components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace apex {

class SceneObject final : public Object {
 public:
  /// Makes a root object in the active scene (active by default; make it inactive to set fields
  /// before its components wake up).
  static SceneObject* Create(std::string_view name, bool active = true);
  /// Makes an object in the given scene (running or not) under `parent` (may be null).
  static SceneObject* CreateIn(Scene& scene, std::string_view name, Transform* parent,
                               bool active = true);
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";

  int layer() const { return _layer; }
  /// Changes the layer; physics picks it up from the next step.
  void SetLayer(int layer);
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool activeSelf() const { return _activeSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool active);

  Transform* transform() const { return _transform; }
  Scene* scene() const { return _scene; }

  const std::vector<Component*>& components() const { return _componentList; }
  Component* ComponentAt(int index) const;
  int IndexOfComponent(const Component* c) const;

  template <typename T>
  T* GetComponent() const;
  template <typename T>
  std::vector<T*> GetComponents() const;
  template <typename T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T>
  T* GetComponentInParent() const;
  template <typename T>
  T* AddComponent();
  /// Adds a component made by its type description (content loading); it wakes up at once when
  /// this object is active in a running scene.
  Component* AddComponent(std::unique_ptr<Component> component);
  Component* GetComponent(const TypeInfo& type) const;

  /// The first active object with the tag in the running scenes, in hierarchy order.
  static SceneObject* FindWithTag(std::string_view tag);
  static std::vector<SceneObject*> FindGameObjectsWithTag(std::string_view tag);
  /// An active object by name, or by path "Root/Child/Grandchild" from a root.
  static SceneObject* Find(std::string_view nameOrPath);

  /// Walks every object of the running scenes depth first in hierarchy order (active ones only
  /// unless `includeInactive`); stops when fn returns false.
  static void ForEachRunningObject(bool includeInactive,
                                   const std::function<bool(SceneObject&)>& fn);

  /// Layer index of a name from the physics layer table, or -1.
  static int NameToLayer(std::string_view layerName);
  static std::string LayerToName(int layer);

 private:
  friend class Runtime;
  friend class Scene;
  friend class Transform;
  SceneObject() = default;
  void ForEachInHierarchyImpl(bool includeInactive, const std::function<bool(SceneObject&)>& fn,
                              bool& go);

 public:
  /// Walks this object and its descendants depth first in hierarchy order; inactive ones (and
  /// their subtrees) only with `includeInactive`. Stops when fn returns false.
  void ForEachInHierarchy(bool includeInactive, const std::function<bool(SceneObject&)>& fn);
  /// Moves this root and its descendants into another scene (DontDestroyOnLoad).
  void MoveToScene(Scene& target);
  /// The parent's scene object, or null for a root.
  SceneObject* parentObject() const;

 private:

  int _layer = 0;
  bool _activeSelf = true;
  Scene* _scene = nullptr;
  Transform* _transform = nullptr;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<Component*> _componentList;  ///< _components in order, as plain pointers
  bool _destroying = false;
};

template <typename T>
T* SceneObject::GetComponent() const {
  for (Component* c : _componentList)
    if (T* t = c->As<T>(); t && !c->destroying()) return t;
  return nullptr;
}

template <typename T>
std::vector<T*> SceneObject::GetComponents() const {
  std::vector<T*> out;
  for (Component* c : _componentList)
    if (T* t = c->As<T>(); t && !c->destroying()) out.push_back(t);
  return out;
}

template <typename T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  const_cast<SceneObject*>(this)->ForEachInHierarchy(includeInactive, [&](SceneObject& o) {
    found = o.GetComponent<T>();
    return found == nullptr;
  });
  return found;
}

template <typename T>
std::vector<T*> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  const_cast<SceneObject*>(this)->ForEachInHierarchy(includeInactive, [&](SceneObject& o) {
    for (Component* c : o._componentList)
      if (T* t = c->As<T>(); t && !c->destroying()) out.push_back(t);
    return true;
  });
  return out;
}

template <typename T>
T* SceneObject::GetComponentInParent() const {
  for (const SceneObject* o = this; o; o = o->parentObject())
    if (T* t = o->GetComponent<T>()) return t;
  return nullptr;
}

template <typename T>
T* SceneObject::AddComponent() {
  TypeRegistry::Register<T>();
  return static_cast<T*>(AddComponent(std::make_unique<T>()));
}

}  // namespace apex

#include "platform/core/component_impl.h"
