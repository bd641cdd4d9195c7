// UTF-8 checks for text that crosses a boundary: command-line values, saved strings, names
// printed into JSON.
#pragma once

#include <string>
#include <string_view>

namespace apex {

class Utf8 {
 public:
  /// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past
  /// U+10FFFF).
  static bool IsValid(std::string_view text);
  /// `text` with every byte that is not part of a well-formed sequence replaced by U+FFFD.
  static std::string Sanitize(std::string_view text);
  /// Code points in well-formed `text`.
  static size_t Length(std::string_view text);
  /// `text` safe for a one-line message: control characters as \n, \t, \r or \xNN, bytes that
  /// are not well-formed UTF-8 as \xNN, everything else as it is.
  static std::string Printable(std::string_view text);

 private:
  /// Length of the well-formed sequence starting at `at`, or 0 when it is not one.
  static size_t SequenceLength(std::string_view text, size_t at);
};

}  // namespace apex
