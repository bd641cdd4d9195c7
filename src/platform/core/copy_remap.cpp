// Handles of a copied hierarchy by those of the objects and components they were copied from.
#include "platform/core/copy_remap.h"

#include "platform/core/scene_object.h"
#include "platform/core/type_info.h"

namespace apex {

void CopyRemap::Add(const Object& original, const Object& copy) {
  _map[Key(original.handle())] = copy.handle();
}

ObjectHandle CopyRemap::Map(ObjectHandle original) const {
  auto it = _map.find(Key(original));
  return it == _map.end() ? original : it->second;
}

void CopyRemap::ApplyTo(SceneObject& root) const {
  root.ForEachInHierarchy(true, [&](SceneObject& o) {
    for (Component* c : o.components())
      for (const TypeInfo* type = &c->GetType(); type; type = type->base)
        type->record.Remap(type->toSelf(c), *this);
    return true;
  });
}

}  // namespace apex
