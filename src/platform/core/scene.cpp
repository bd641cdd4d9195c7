// Scene ownership of objects and the order of its roots.
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/runtime.h"
#include "platform/core/scene_object.h"

namespace apex {

Scene::Scene(std::string name, bool running) : _name(std::move(name)), _running(running) {}

Scene::~Scene() {
  // Systems go first: they may hold engine handles to bodies of the objects below.
  _systems.clear();
  for (auto& o : _objects) o->_destroying = true;
  _roots.clear();
  // Cut the hierarchy links first so no destructor walks a half-destroyed tree.
  for (auto& o : _objects) {
    o->_transform->_parent = nullptr;
    o->_transform->_children.clear();
  }
  _objects.clear();
}

std::vector<SceneObject*> Scene::GetRootGameObjects() const {
  std::vector<SceneObject*> out;
  out.reserve(_roots.size());
  for (Transform* t : _roots) out.push_back(t->gameObject());
  return out;
}

void Scene::AddRoot(Transform* t, int index) {
  if (std::find(_roots.begin(), _roots.end(), t) != _roots.end()) return;
  if (index < 0 || index > static_cast<int>(_roots.size())) {
    _roots.push_back(t);
  } else {
    _roots.insert(_roots.begin() + index, t);
  }
}

void Scene::RemoveRoot(Transform* t) {
  _roots.erase(std::remove(_roots.begin(), _roots.end(), t), _roots.end());
}

SceneObject* Scene::Adopt(std::unique_ptr<SceneObject> object) {
  SceneObject* raw = object.get();
  raw->_scene = this;
  _objects.push_back(std::move(object));
  Runtime::Get().ObjectAppeared();
  return raw;
}

std::unique_ptr<SceneObject> Scene::Release(SceneObject* object) {
  auto it = std::find_if(_objects.begin(), _objects.end(),
                         [&](const std::unique_ptr<SceneObject>& o) { return o.get() == object; });
  if (it == _objects.end()) return nullptr;
  std::unique_ptr<SceneObject> out = std::move(*it);
  _objects.erase(it);
  out->_scene = nullptr;
  return out;
}

}  // namespace apex
