// The table of bindable methods, looked up along the component's type chain.
#include "platform/ui/ui_methods.h"

#include <charconv>
#include <cstdlib>

#include "platform/core/debug.h"

namespace apex {

// Built on first use, so a registration that runs during static initialisation in another source
// file still finds a constructed map.
std::map<std::pair<std::string, std::string>, UIMethods::Call, std::less<>>& UIMethods::Table() {
  static std::map<std::pair<std::string, std::string>, Call, std::less<>> table;
  return table;
}

void UIMethods::Add(std::string_view typeName, std::string_view method, Call call) {
  // Adding the same type and method again replaces the earlier call.
  Table()[{std::string(typeName), std::string(method)}] = std::move(call);
}

// Walks from the component's own type towards its bases, so an entry on a derived type hides one
// of the same name on a base. The pointer stays valid as other entries are added, since map nodes
// do not move.
const UIMethods::Call* UIMethods::Find(const Component& target, std::string_view method) {
  auto& table = Table();
  for (const TypeInfo* t = &target.GetType(); t; t = t->base) {
    auto it = table.find(std::make_pair(t->name, std::string(method)));
    if (it != table.end()) return &it->second;
  }
  return nullptr;
}

bool UIMethods::Invoke(Component& target, std::string_view method, const std::string& argument) {
  const Call* call = Find(target, method);
  if (!call) {
    Debug::LogWarning("UI: no method \"" + std::string(method) + "\" on " + target.GetType().name);
    return false;
  }
  (*call)(target, argument);
  return true;
}

int UIMethods::ParseInt(const std::string& text) {
  int v = 0;
  // v stays 0 when no number can be read or it overflows; "12px" gives 12.
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

float UIMethods::ParseFloat(const std::string& text) {
  char* end = nullptr;
  float v = std::strtof(text.c_str(), &end);
  return end == text.c_str() ? 0.0f : v;
}

}  // namespace apex
