// Enabled components of one kind in creation order, kept up to date from OnEnable/OnDisable so
// the renderer walks them every frame without searching the scene or allocating.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/ref.h"

namespace apex {

template <typename T>
class RenderRegistry {
 public:
  static void Add(T* item) {
    auto& list = Items();
    for (const Ref<T>& r : list)
      if (r.get() == item) return;
    auto at = std::upper_bound(
        list.begin(), list.end(), item->creationIndex(),
        [](uint64_t index, const Ref<T>& r) { return !r || index < r->creationIndex(); });
    list.insert(at, Ref<T>(item));
  }
  static void Remove(T* item) {
    auto& list = Items();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [item](const Ref<T>& r) { return !r || r.get() == item; }),
               list.end());
  }
  /// May hold entries whose target is gone (they read as null); skip those.
  static const std::vector<Ref<T>>& items() { return Items(); }

 private:
  static std::vector<Ref<T>>& Items() {
    static std::vector<Ref<T>> list;
    return list;
  }
};

}  // namespace apex
