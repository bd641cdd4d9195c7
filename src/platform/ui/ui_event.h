// A widget event: listeners added by code, plus bindings from content that call a component
// method by name. Copies keep the bindings (re-pointed with the hierarchy) but not code
// listeners, which belong to the original's owners.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/ui/ui_methods.h"

namespace apex {

/// One content binding: `method` of `target`, with `argument` as its parameter text (empty:
/// the event's own value).
struct UIBinding {
  Ref<Component> target;
  std::string method;
  std::string argument;

  static void Reflect(RecordBuilder<UIBinding>& r) {
    r.Field("target", &UIBinding::target)
        .Field("method", &UIBinding::method)
        .Field("argument", &UIBinding::argument);
  }
};

template <typename... Args>
class UIEvent {
 public:
  using Listener = std::function<void(Args...)>;

  UIEvent() = default;
  UIEvent(const UIEvent& other) : bindings(other.bindings) {}
  UIEvent& operator=(const UIEvent& other) {
    if (this != &other) {
      bindings = other.bindings;
      RemoveAllListeners();
    }
    return *this;
  }

  std::vector<UIBinding> bindings;

  /// Returns an id for RemoveListener.
  int AddListener(Listener fn) {
    _listeners.push_back({++_nextId, std::move(fn)});
    return _nextId;
  }
  void RemoveListener(int id) {
    for (auto& l : _listeners)
      if (l.id == id) l.fn = nullptr;
  }
  void RemoveAllListeners() {
    for (auto& l : _listeners) l.fn = nullptr;
  }
  int listenerCount() const {
    int n = 0;
    for (const auto& l : _listeners) n += l.fn ? 1 : 0;
    return n;
  }

  /// Calls the bindings in order, then the code listeners in the order they were added.
  /// Listeners added while invoking wait for the next event; removed ones are skipped.
  void Invoke(Args... args) {
    for (size_t i = 0; i < bindings.size(); ++i) {
      UIBinding b = bindings[i];
      Component* target = b.target.get();
      if (!target || b.method.empty()) continue;
      std::string argument = b.argument.empty() ? ValueText(args...) : b.argument;
      UIMethods::Invoke(*target, b.method, argument);
    }
    ++_depth;
    size_t n = _listeners.size();
    for (size_t i = 0; i < n && i < _listeners.size(); ++i) {
      Listener fn = _listeners[i].fn;
      if (fn) fn(args...);
    }
    // Removed entries are dropped only by the outermost call, so nested calls keep indexes.
    if (--_depth == 0) Compact();
  }

  static void Reflect(RecordBuilder<UIEvent>& r) { r.Field("bindings", &UIEvent::bindings); }

 private:
  struct Entry {
    int id;
    Listener fn;
  };
  static std::string ValueText() { return {}; }
  template <typename A>
  static std::string ValueText(const A& a) {
    if constexpr (std::is_same_v<A, bool>) {
      return a ? "true" : "false";
    } else if constexpr (std::is_convertible_v<A, std::string>) {
      return std::string(a);
    } else {
      std::ostringstream out;
      out << a;
      return out.str();
    }
  }
  void Compact() {
    std::erase_if(_listeners, [](const Entry& e) { return !e.fn; });
  }
  std::vector<Entry> _listeners;
  int _nextId = 0;
  int _depth = 0;
};

}  // namespace apex
