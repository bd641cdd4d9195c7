// Outcome of fallible file, JSON and store work: a value or a message naming what failed.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace apex {

/// Error message carried by a failed Result, e.g.
/// "content/scenes/Canyon.scene.json: /objects/4/components/1/totalLaps: expected integer".
struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : _value(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error error) : _error(std::move(error.message)) {}  // NOLINT

  bool ok() const { return _value.has_value(); }
  explicit operator bool() const { return ok(); }
  T& value() { return *_value; }
  const T& value() const { return *_value; }
  T* operator->() { return &*_value; }
  const T* operator->() const { return &*_value; }
  T& operator*() { return *_value; }
  const std::string& error() const { return _error; }

 private:
  std::optional<T> _value;
  std::string _error;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : _failed(true), _error(std::move(error.message)) {}  // NOLINT

  bool ok() const { return !_failed; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return _error; }

 private:
  bool _failed = false;
  std::string _error;
};

using Status = Result<void>;

}  // namespace apex
