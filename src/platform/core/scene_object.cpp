// Scene objects: creation, activation, component lists and scene-wide lookups.
#include "platform/core/scene_object.h"

#include <algorithm>

#include "platform/core/debug.h"
#include "platform/core/layers.h"
#include "platform/core/runtime.h"
#include "platform/core/scene.h"

namespace apex {

// Builds scene objects, keeps their component lists, switches them on and off and finds them by
// name or tag. CreateIn wires up the transform, hands ownership to the scene and then links the
// object under a parent or as a root, and the hierarchy walks follow those links. The tag and
// single-name lookups run on ForEachRunningObject, which goes through the active scene first and
// the persistent one second. Changes made while the scene runs are passed on to the Runtime, so
// flags, owners and lists must be up to date before those calls.
SceneObject* SceneObject::Create(std::string_view name, bool active) {
  return CreateIn(Runtime::Get().activeScene(), name, nullptr, active);
}

SceneObject* SceneObject::CreateIn(Scene& scene, std::string_view name, Transform* parent,
                                   bool active) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<SceneObject> made(new SceneObject());
  made->name = std::string(name);
  made->_activeSelf = active;
  auto transform = std::make_unique<Transform>();
  transform->_owner = made.get();
  made->_transform = transform.get();
  // The transform goes in first and gets component index 0. _componentList mirrors _components
  // entry for entry, so both must be changed together.
  made->_componentList.push_back(transform.get());
  made->_components.push_back(std::move(transform));
  // Adoption has to come before the linking below, because SetParent reads the object's scene.
  SceneObject* object = scene.Adopt(std::move(made));
  if (parent) {
    object->_transform->SetParent(parent, false);
  } else {
    scene.AddRoot(object->_transform);
  }
  return object;
}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
  if (layer < 0 || layer >= Layers::kCount) {
    Debug::LogError("SetLayer: layer " + std::to_string(layer) + " is out of range on " + name);
    return;
  }
  if (layer == _layer) return;
  _layer = layer;
  // Static colliders on this object collide by the new layer from the next step.
  if (_transform) _transform->NotifyWatchers();
}

bool SceneObject::activeInHierarchy() const {
  // One inactive ancestor is enough: an object with its own flag set still counts as inactive
  // under a switched-off grandparent.
  for (const SceneObject* o = this; o; o = o->parentObject())
    if (!o->_activeSelf) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active == _activeSelf) return;
  bool running = _scene && _scene->running();
  if (!active) {
    // Runs before the flag is cleared, because activeInHierarchy reads that flag and would already
    // answer false afterwards.
    if (running && activeInHierarchy()) Runtime::Get().DeactivateHierarchy(*this);
    _activeSelf = false;
  } else {
    // Here the flag comes first, for the same reason. Under an inactive parent just the flag is
    // stored, and the Runtime is not called.
    _activeSelf = true;
    if (running && activeInHierarchy()) Runtime::Get().ActivateHierarchy(*this);
  }
}

Component* SceneObject::ComponentAt(int index) const {
  if (index < 0 || index >= static_cast<int>(_componentList.size())) return nullptr;
  return _componentList[static_cast<size_t>(index)];
}

int SceneObject::IndexOfComponent(const Component* c) const {
  for (size_t i = 0; i < _componentList.size(); ++i)
    if (_componentList[i] == c) return static_cast<int>(i);
  return -1;
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  // A second Transform is refused; the rejected component is destroyed with the unique_ptr when
  // the call returns null.
  if (dynamic_cast<Transform*>(component.get())) {
    Debug::LogError("AddComponent: " + name + " already has a Transform");
    return nullptr;
  }
  Component* c = component.get();
  c->_owner = this;
  _componentList.push_back(c);
  _components.push_back(std::move(component));
  // Owner and both lists are set by now, so the Runtime sees a fully attached component. It is
  // told even when this object is inactive.
  if (_scene && _scene->running()) Runtime::Get().OnComponentAdded(*c);
  return c;
}

Component* SceneObject::GetComponent(const TypeInfo& type) const {
  for (Component* c : _componentList)
    if (!c->destroying() && type.isInstance(c)) return c;
  return nullptr;
}

SceneObject* SceneObject::parentObject() const {
  Transform* p = _transform ? _transform->parent() : nullptr;
  return p ? p->gameObject() : nullptr;
}

void SceneObject::ForEachInHierarchyImpl(bool includeInactive,
                                         const std::function<bool(SceneObject&)>& fn, bool& go) {
  if (!go) return;
  // Tests just the object's own flag: the recursion has already passed the ancestors, and
  // ForEachInHierarchy checks those above its starting point.
  if (!includeInactive && !_activeSelf) return;
  if (!fn(*this)) {
    // The flag is shared by reference through the whole recursion, so one false from fn ends every
    // level of the walk, not just this subtree.
    go = false;
    return;
  }
  for (size_t i = 0; i < _transform->_children.size() && go; ++i)
    _transform->_children[i]->gameObject()->ForEachInHierarchyImpl(includeInactive, fn, go);
}

void SceneObject::ForEachInHierarchy(bool includeInactive,
                                     const std::function<bool(SceneObject&)>& fn) {
  if (!includeInactive && !activeInHierarchy()) return;
  bool go = true;
  ForEachInHierarchyImpl(includeInactive, fn, go);
}

void SceneObject::ForEachRunningObject(bool includeInactive,
                                       const std::function<bool(SceneObject&)>& fn) {
  Runtime& rt = Runtime::Get();
  bool go = true;
  for (Scene* scene : {&rt.activeScene(), &rt.persistentScene()}) {
    for (size_t i = 0; i < scene->roots().size() && go; ++i) {
      SceneObject* root = scene->roots()[i]->gameObject();
      // Skips a root being destroyed along with its subtree. Descendants are not checked here,
      // which is why the lookups test _destroying themselves.
      if (root->_destroying) continue;
      root->ForEachInHierarchyImpl(includeInactive, fn, go);
    }
  }
}

SceneObject* SceneObject::FindWithTag(std::string_view t) {
  SceneObject* found = nullptr;
  ForEachRunningObject(false, [&](SceneObject& o) {
    if (o.tag == t && !o._destroying) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<SceneObject*> SceneObject::FindGameObjectsWithTag(std::string_view t) {
  std::vector<SceneObject*> all;
  ForEachRunningObject(false, [&](SceneObject& o) {
    if (o.tag == t && !o._destroying) all.push_back(&o);
    return true;
  });
  return all;
}

SceneObject* SceneObject::Find(std::string_view nameOrPath) {
  if (nameOrPath.empty()) return nullptr;
  std::string_view path = nameOrPath;
  if (path.front() == '/') path.remove_prefix(1);
  // "/A/B/C" becomes root name "A" and rest "B/C". "/A" has no slash left after the prefix is
  // removed, so it is looked up at any depth, not just among the roots.
  size_t slash = path.find('/');
  if (slash != std::string_view::npos) {
    std::string_view rootName = path.substr(0, slash);
    std::string_view rest = path.substr(slash + 1);
    SceneObject* found = nullptr;
    Runtime& rt = Runtime::Get();
    for (Scene* scene : {&rt.activeScene(), &rt.persistentScene()}) {
      for (Transform* root : scene->roots()) {
        if (found) break;
        if (root->gameObject()->name != rootName || !root->gameObject()->activeSelf()) continue;
        Transform* t = root->Find(rest);
        // Roots may share a name: if this one lacks the path, or leads to an inactive object, the
        // search goes on with the next.
        if (t && t->gameObject()->activeInHierarchy()) found = t->gameObject();
      }
    }
    return found;
  }
  SceneObject* found = nullptr;
  ForEachRunningObject(false, [&](SceneObject& o) {
    if (o.name == path && !o._destroying) found = &o;
    return found == nullptr;
  });
  return found;
}

int SceneObject::NameToLayer(std::string_view layerName) { return Layers::NameToLayer(layerName); }
std::string SceneObject::LayerToName(int layer) { return Layers::LayerToName(layer); }

void SceneObject::MoveToScene(Scene& target) {
  if (_scene == &target) return;
  // A child is first made a root of its own scene with its world pose kept, since the root lists
  // of both scenes are edited below.
  if (_transform->parent()) _transform->SetParent(nullptr, true);
  Scene* from = _scene;
  std::vector<SceneObject*> tree;
  // The subtree is collected before anything moves, inactive objects included, so the handover
  // does not alter scenes in the middle of the walk.
  ForEachInHierarchy(true, [&](SceneObject& o) {
    tree.push_back(&o);
    return true;
  });
  from->RemoveRoot(_transform);
  for (SceneObject* o : tree) target.Adopt(from->Release(o));
  target.AddRoot(_transform);
}

}  // namespace apex
