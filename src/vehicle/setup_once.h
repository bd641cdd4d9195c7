// A "set up already" flag that a copied component does not inherit, so every copy of a live
// vehicle (a ghost, for example) runs its own first-enable setup on its own objects.
#pragma once

namespace apex {

class SetupOnce {
 public:
  SetupOnce() = default;
  SetupOnce(const SetupOnce&) {}
  SetupOnce& operator=(const SetupOnce&) { return *this; }

  bool done() const { return _done; }
  /// True the first time it is called on this instance, false afterwards.
  bool Begin() {
    if (_done) return false;
    _done = true;
    return true;
  }

 private:
  bool _done = false;
};

}  // namespace apex
