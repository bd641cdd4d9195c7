// Implemented by components that take the raw press and release of each pointer on their
// object (on-screen touch controls, held while a finger stays down), beside the clicks widgets
// get. Several fingers can each hold a different one.
#pragma once

namespace apex {

class UIPointerHandler {
 public:
  virtual ~UIPointerHandler() = default;
  /// A pointer went down on this object (or on a child that has no handler of its own).
  virtual void OnPointerDown(int pointerId) = 0;
  /// The pointer that went down here was lifted, wherever it is now.
  virtual void OnPointerUp(int pointerId) = 0;
};

}  // namespace apex
