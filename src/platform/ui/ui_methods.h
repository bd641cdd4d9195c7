// Component methods that content can bind to widget events by name ("RaceUI", "Restart").
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/component.h"

namespace apex {

class UIMethods {
 public:
  /// A bound call: the target component and the binding's argument text (or the event's value
  /// written as text when the binding gives none).
  using Call = std::function<void(Component&, const std::string& argument)>;

  static void Add(std::string_view typeName, std::string_view method, Call call);
  /// Registers T::method for bindings; arguments are parsed from the binding's text.
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)()) {
    Add(T::StaticType().name, method,
        [fn](Component& c, const std::string&) { (static_cast<T&>(c).*fn)(); });
  }
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)(int)) {
    Add(T::StaticType().name, method,
        [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(ParseInt(a)); });
  }
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)(float)) {
    Add(T::StaticType().name, method,
        [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(ParseFloat(a)); });
  }
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)(bool)) {
    Add(T::StaticType().name, method, [fn](Component& c, const std::string& a) {
      (static_cast<T&>(c).*fn)(a == "true" || a == "1");
    });
  }
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)(const std::string&)) {
    Add(T::StaticType().name, method,
        [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); });
  }
  template <typename T>
  static void Register(std::string_view method, void (T::*fn)(std::string)) {
    Add(T::StaticType().name, method,
        [fn](Component& c, const std::string& a) { (static_cast<T&>(c).*fn)(a); });
  }

  /// The call registered for the component's type (or a base type), or null.
  static const Call* Find(const Component& target, std::string_view method);
  /// Calls it; logs a warning naming type and method when there is none.
  static bool Invoke(Component& target, std::string_view method, const std::string& argument);

  static int ParseInt(const std::string& text);
  static float ParseFloat(const std::string& text);

 private:
  static std::map<std::pair<std::string, std::string>, Call, std::less<>>& Table();
};

}  // namespace apex
