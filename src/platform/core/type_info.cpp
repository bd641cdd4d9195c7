// The registry of component types by name.
#include "platform/core/type_info.h"

#include <algorithm>
#include <map>

namespace apex {
namespace {

// Keeps a map from type name to TypeInfo that Add fills and Find and All read, and answers
// questions about one type by walking its base chain. The map is a function-local static, so it
// exists by the first call, even one made during static initialization. It holds bare pointers, so
// a registered TypeInfo has to outlive its use here.
std::map<std::string, const TypeInfo*, std::less<>>& Types() {
  static std::map<std::string, const TypeInfo*, std::less<>> types;
  return types;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view fieldName, const TypeInfo** owner) const {
  // The walk starts at the most derived type, so a field there hides one of the same name in a
  // base.
  for (const TypeInfo* t = this; t; t = t->base) {
    if (const FieldInfo* f = t->record.Find(fieldName)) {
      if (owner) *owner = t;
      return f;
    }
  }
  return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
  for (const TypeInfo* t = this; t; t = t->base)
    if (t == &other) return true;
  return false;
}

// emplace keeps the first entry, so adding another type under a taken name changes nothing.
void TypeRegistry::Add(const TypeInfo& type) { Types().emplace(type.name, &type); }

const TypeInfo* TypeRegistry::Find(std::string_view name) {
  auto& types = Types();
  auto it = types.find(name);
  return it == types.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() {
  std::vector<const TypeInfo*> out;
  for (const auto& [name, type] : Types()) out.push_back(type);
  return out;
}

}  // namespace apex
