// Template bodies of Component and Object that need SceneObject complete; included by
// scene_object.h.
#pragma once

#include "platform/core/scene_object.h"

namespace apex {

// Holds the bodies for lookups by type, copying by component and loading of reference fields. The
// component lookups forward to the owning object and give null or an empty list when there is
// none. Searches across scenes walk the running objects with a callback. Reference fields load in
// two steps: the JSON shape is checked at once, while finding and assigning the target is left to
// the load context.
template <typename T>
T* Component::GetComponent() const {
  return _owner ? _owner->GetComponent<T>() : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponents() const {
  return _owner ? _owner->GetComponents<T>() : std::vector<T*>{};
}
template <typename T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return _owner ? _owner->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <typename T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return _owner ? _owner->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <typename T>
T* Component::GetComponentInParent() const {
  return _owner ? _owner->GetComponentInParent<T>() : nullptr;
}
template <typename T>
T* Component::AddComponent() {
  return _owner ? _owner->AddComponent<T>() : nullptr;
}

// Copies the whole object, then finds the counterpart by position: a component at index 2 of the
// source is read back at index 2 of the copy. This relies on the copy keeping the component order.
template <typename T>
T* Object::Instantiate(const T* originalComponent) {
  if (!originalComponent || !originalComponent->gameObject()) return nullptr;
  const SceneObject* source = originalComponent->gameObject();
  int index = source->IndexOfComponent(originalComponent);
  SceneObject* copy = Instantiate(source);
  if (!copy || index < 0) return nullptr;
  return dynamic_cast<T*>(copy->ComponentAt(index));
}

template <typename T>
T* Object::FindObjectOfType(bool includeInactive) {
  T* found = nullptr;
  SceneObject::ForEachRunningObject(includeInactive, [&](SceneObject& o) {
    if (!found) found = o.GetComponent<T>();
    // False once there is a match, which tells the walk to stop; the search for all objects below
    // returns true throughout.
    return found == nullptr;
  });
  return found;
}

template <typename T>
std::vector<T*> Object::FindObjectsOfType(bool includeInactive) {
  std::vector<T*> all;
  SceneObject::ForEachRunningObject(includeInactive, [&](SceneObject& o) {
    // Tests each component, so an object with two matches adds both; those being destroyed are
    // left out.
    for (Component* c : o.components())
      if (T* t = c->As<T>(); t && !c->destroying()) all.push_back(t);
    return true;
  });
  return all;
}

namespace reflection {
Object* PickRefTarget(SceneObject* object, std::string_view componentType,
                      bool (*isInstance)(const Object*), bool wantsObject, bool wantsTransform);
Json SaveRef(const Object* target);
}  // namespace reflection

template <typename T>
Status FieldTraits<Ref<T>>::Load(Ref<T>& f, const Json& j, LoadContext& ctx,
                                 const std::string& path) {
  if (j.is_null()) {
    f.Reset();
    return {};
  }
  // {"ref": "/A/B"} passes, while {"ref": 5} without a "template" string is reported as a mismatch
  // at this path.
  bool byPath = j.is_object() && j.contains("ref") && j["ref"].is_string();
  bool byTemplate = j.is_object() && j.contains("template") && j["template"].is_string();
  if (!byPath && !byTemplate)
    return reflection::Mismatch(path, "{\"ref\": path} or {\"template\": path}", j);
  RefRequest request;
  request.wantedType = std::is_same_v<T, SceneObject>  ? "SceneObject"
                       : std::is_same_v<T, Transform> ? "Transform"
                                                       : "component";
  request.pick = [](SceneObject* o, std::string_view componentType) -> Object* {
    // The type test captures nothing because PickRefTarget takes it as a plain function pointer.
    return reflection::PickRefTarget(
        o, componentType, [](const Object* x) { return dynamic_cast<const T*>(x) != nullptr; },
        std::is_same_v<T, SceneObject>, std::is_same_v<T, Transform>);
  };
  // The field's address is kept until the request is resolved, so the component that holds the
  // field must neither move nor be destroyed before then.
  Ref<T>* target = &f;
  // An object that is not a T casts to null, so the field is then set from a null pointer.
  request.assign = [target](Object* o) { *target = Ref<T>(dynamic_cast<T*>(o)); };
  ctx.DeferRef(j, path, std::move(request));
  return {};
}

template <typename T>
Json FieldTraits<Ref<T>>::Save(const Ref<T>& f) {
  return reflection::SaveRef(f.get());
}

}  // namespace apex
