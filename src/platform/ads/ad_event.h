// An advert's event: handlers subscribed by the game, raised by the advertising service on the
// main thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace apex {

template <typename... Args>
class AdEvent {
 public:
  using Handler = std::function<void(Args...)>;

  void Subscribe(Handler handler) { _handlers.push_back(std::move(handler)); }
  /// Calls every handler in the order they subscribed; handlers added meanwhile wait.
  void Invoke(Args... args) const {
    std::vector<Handler> handlers = _handlers;
    for (const Handler& h : handlers)
      if (h) h(args...);
  }
  int handlerCount() const { return static_cast<int>(_handlers.size()); }

 private:
  std::vector<Handler> _handlers;
};

}  // namespace apex
