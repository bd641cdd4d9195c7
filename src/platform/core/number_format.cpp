// Locale-independent number texts: grouped whole numbers, fixed decimals, two-digit padding.
#include "platform/core/number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace apex {

namespace {

constexpr int kMaxDecimals = 20;

// Texts for values that have no digits; shared by every format.
const char* NonFinite(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-Infinity" : "Infinity";
}

// Fixed-point digits of |value| with half-to-even rounding of the exact binary value, plus
// whether the text should carry a minus sign (not for a value that prints as all zeros).
std::string FixedDigits(double value, int decimals, bool& negative) {
  // 1.8e308 has 309 integer digits; the rest covers the point and the decimals.
  char buffer[309 + 2 + kMaxDecimals + 8];
  auto result = std::to_chars(buffer, buffer + sizeof(buffer), std::fabs(value),
                              std::chars_format::fixed, decimals);
  std::string digits(buffer, result.ptr);
  negative = std::signbit(value) && digits.find_first_not_of("0.") != std::string::npos;
  return digits;
}

}  // namespace

std::string NumberFormat::N0(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  bool negative = false;
  std::string digits = FixedDigits(value, 0, negative);
  std::string text;
  text.reserve(digits.size() + digits.size() / 3 + 1);
  if (negative) text += '-';
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

std::string NumberFormat::Fixed2(double value) { return Fixed(value, 2); }

std::string NumberFormat::Fixed(double value, int decimals) {
  if (!std::isfinite(value)) return NonFinite(value);
  bool negative = false;
  std::string digits = FixedDigits(value, std::clamp(decimals, 0, kMaxDecimals), negative);
  return negative ? "-" + digits : digits;
}

std::string NumberFormat::Pad2(int value) {
  // Widened so the magnitude of the most negative int is representable.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  std::string text = std::to_string(magnitude);
  if (text.size() < 2) text.insert(0, 1, '0');
  return value < 0 ? "-" + text : text;
}

}  // namespace apex
