// Number texts used by the game's read-outs (currency, points, speeds, times).
#pragma once

#include <string>

namespace apex {

/// Texts never depend on the locale. A value that rounds to zero prints without a sign; NaN and
/// infinities print as "NaN", "Infinity" and "-Infinity".
class NumberFormat {
 public:
  /// "N0": whole number rounded half to even, with "," thousands separators:
  /// 1234567.5 -> "1,234,568", 2.5 -> "2".
  static std::string N0(double value);
  /// "0.00": two decimals, rounded half to even on the exact value: 3.14159 -> "3.14",
  /// 0.125 -> "0.12".
  static std::string Fixed2(double value);
  /// "0.0" style with the given number of decimals (clamped to 0..20), no separators.
  static std::string Fixed(double value, int decimals);
  /// "{0:00}": at least two digits, sign kept in front: 5 -> "05", -5 -> "-05", 123 -> "123".
  static std::string Pad2(int value);
};

}  // namespace apex
