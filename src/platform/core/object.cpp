// The handle table behind Ref<T>, and the object-level operations: copy, destroy, keep.
#include "platform/core/object.h"

#include <unordered_map>

#include "platform/core/component.h"
#include "platform/core/debug.h"
#include "platform/core/runtime.h"

namespace apex {
namespace {

using Slot = HandleSlot;

// A slot is reused after its object dies, but under a new generation. If the object with handle
// {7, 1} is destroyed, the next one in that slot gets {7, 2}, and a Ref still holding {7, 1} reads
// as null.
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so a zero handle is always null
  std::vector<uint32_t> freeSlots;
  // Only counts up, so creation order stays clear even though slot indexes are reused.
  uint64_t created = 0;
};

// Never destroyed: objects owned by other statics may still unregister during exit.
HandleTable& Table() {
  static HandleTable* table = new HandleTable();
  return *table;
}

// Maps the handles of an original hierarchy to the matching objects of its copy.
class CopyRemap final : public RefRemap {
 public:
  void Add(const Object* original, const Object* copy) {
    _map[Key(original->handle())] = copy->handle();
  }
  // A handle that was never added comes back unchanged, so refs to objects outside the copied
  // hierarchy keep their target and null refs stay null.
  ObjectHandle Map(ObjectHandle h) const override {
    auto it = _map.find(Key(h));
    return it == _map.end() ? h : it->second;
  }

 private:
  // Packs both halves without overlap: index 3, generation 2 gives 0x0000000300000002.
  static uint64_t Key(ObjectHandle h) {
    return (static_cast<uint64_t>(h.index) << 32) | h.generation;
  }
  std::unordered_map<uint64_t, ObjectHandle> _map;  // lookups only; never iterated
};

// Copies `source` and its descendants under `parent`; the copy's root is left inactive.
SceneObject* CopyTree(const SceneObject& source, Scene& scene, Transform* parent,
                      CopyRemap& remap) {
  // A null parent marks the root of the copy. Descendants take their own active flag at once,
  // while the root stays off until the caller has finished the copy.
  SceneObject* copy =
      SceneObject::CreateIn(scene, source.name, parent, parent ? source.activeSelf() : false);
  copy->tag = source.tag;
  copy->SetLayer(source.layer());
  Transform* t = copy->transform();
  const Transform* st = source.transform();
  t->SetLocalPosition(st->localPosition());
  t->SetLocalRotation(st->localRotation());
  t->SetLocalScale(st->localScale());
  remap.Add(&source, copy);
  remap.Add(st, t);
  for (Component* c : source.components()) {
    // The new object already has a transform, filled in above, so cloning this one would add a
    // second.
    if (c == st) continue;
    const TypeInfo& type = c->GetType();
    if (!type.clone) {
      Debug::LogError("Instantiate: component type " + type.name + " of " + source.name +
                      " cannot be copied");
      continue;
    }
    // Refs inside the clone still name the originals; recording the pair here lets RemapTree
    // redirect them later.
    remap.Add(c, copy->AddComponent(type.clone(*c)));
  }
  for (Transform* child : st->children()) CopyTree(*child->gameObject(), scene, t, remap);
  return copy;
}

// Must run after the whole tree is copied, because a ref may point to an object that is copied
// later. The walk up the base types also reaches the fields that a component inherits.
void RemapTree(SceneObject& copy, const RefRemap& remap) {
  copy.ForEachInHierarchy(true, [&](SceneObject& o) {
    for (Component* c : o.components()) {
      for (const TypeInfo* type = &c->GetType(); type; type = type->base) {
        void* self = type->toSelf(c);
        type->record.Remap(self, remap);
      }
    }
    return true;
  });
}

}  // namespace

Object::Object() {
  HandleTable& table = Table();
  uint32_t index;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.push_back(Slot{});
    // Growing the vector can move its storage, so the pointer and count that Resolve reads are
    // refreshed here. Reusing a free slot changes neither.
    _slots = table.slots.data();
    _slotCount = static_cast<uint32_t>(table.slots.size());
  }
  Slot& slot = table.slots[index];
  slot.object = this;
  _handle = {index, slot.generation};
  _creationIndex = ++table.created;
}

// Delegating gives the copy its own slot. A memberwise copy would share the handle, and destroying
// either object would free the slot of both.
Object::Object(const Object&) : Object() {}

Object::~Object() {
  HandleTable& table = Table();
  Slot& slot = table.slots[_handle.index];
  slot.object = nullptr;
  ++slot.generation;
  // After 4294967295 the counter wraps to 0, which is reserved for null handles, so it skips to 1.
  if (slot.generation == 0) slot.generation = 1;
  table.freeSlots.push_back(_handle.index);
}

SceneObject* Object::Instantiate(const SceneObject* original) {
  return Instantiate(original, nullptr);
}

namespace {

// An inactive copy of the whole hierarchy, refs inside it re-pointed, named "(Clone)".
SceneObject* CopyInactive(const SceneObject* original, Transform* parent) {
  Scene& scene = parent && parent->gameObject()->scene() ? *parent->gameObject()->scene()
                                                         : Runtime::Get().activeScene();
  CopyRemap remap;
  // The parent has only chosen the scene so far; the copy is built as a root and the callers
  // attach it.
  SceneObject* copy = CopyTree(*original, scene, nullptr, remap);
  RemapTree(*copy, remap);
  copy->name = original->name + "(Clone)";
  return copy;
}

}  // namespace

SceneObject* Object::Instantiate(const SceneObject* original, Transform* parent) {
  if (!original) {
    Debug::LogError("Instantiate: the object to copy is null");
    return nullptr;
  }
  SceneObject* copy = CopyInactive(original, parent);
  const Transform* st = original->transform();
  if (parent) {
    copy->transform()->SetParent(parent, false);
  } else {
    // CopyTree copied local values only. An original at local (1, 0, 0) under an unrotated,
    // unscaled parent at (10, 0, 0) needs its parentless copy placed at (11, 0, 0).
    copy->transform()->SetPositionAndRotation(st->position(), st->rotation());
  }
  // Activation comes last, once refs and placement are final; a copy of an inactive original stays
  // inactive.
  copy->SetActive(original->activeSelf());
  return copy;
}

SceneObject* Object::Instantiate(const SceneObject* original, const Vector3& position,
                                 const Quaternion& rotation, Transform* parent) {
  if (!original) {
    Debug::LogError("Instantiate: the object to copy is null");
    return nullptr;
  }
  SceneObject* copy = CopyInactive(original, parent);
  if (parent) copy->transform()->SetParent(parent, false);
  // Set after attaching, so that the given pose is the final one whatever the parent's own pose
  // is.
  copy->transform()->SetPositionAndRotation(position, rotation);
  copy->SetActive(original->activeSelf());
  return copy;
}

void Object::Destroy(Object* target, float delaySeconds) {
  if (!target) return;
  Runtime::Get().QueueDestroy(target, delaySeconds);
}

// Accepts a scene object or a component, which stands for its owner; anything else, null included,
// is ignored. The root is what moves, so the whole hierarchy goes with it.
void Object::DontDestroyOnLoad(Object* target) {
  SceneObject* object = dynamic_cast<SceneObject*>(target);
  if (!object) {
    if (auto* c = dynamic_cast<Component*>(target)) object = c->gameObject();
  }
  if (!object) return;
  Transform* root = object->transform()->root();
  Scene& persistent = Runtime::Get().persistentScene();
  if (root->gameObject()->scene() == &persistent) return;
  root->gameObject()->MoveToScene(persistent);
}

}  // namespace apex
