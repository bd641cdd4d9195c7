// Well-formedness as the UTF-8 standard defines it, byte by byte.
#include "platform/core/utf8.h"

#include <cstdio>

namespace apex {

// Steps through text with SequenceLength, which gives 1 to 4 for a well-formed sequence and 0 for
// anything else, including one cut off by the end of the text. The public methods share that step:
// IsValid stops at the first 0, while Sanitize, Length and Printable treat it as one bad byte and
// resume at the next. Callers have to pass an offset inside the text, since the first byte is read
// before any bounds check.
size_t Utf8::SequenceLength(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(at);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
  // C0 and C1 could only start overlong two-byte forms, so they end in the 0 below, as do stray
  // continuation bytes 80 to BF.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return 0;
  }
  // Has to come before the reads below, which would otherwise run past the end of a truncated
  // sequence.
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < lo || byte(at + 1) > hi) return 0;
  for (size_t i = 2; i < length; ++i)
    if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
  return length;
}

bool Utf8::IsValid(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t n = SequenceLength(text, at);
    if (n == 0) return false;
    at += n;
  }
  return true;
}

std::string Utf8::Sanitize(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    size_t n = SequenceLength(text, at);
    if (n == 0) {
      // One U+FFFD is written per bad byte, so a truncated E2 82 gives two, and the output can
      // outgrow the reserved size.
      out += "\xEF\xBF\xBD";
      ++at;
    } else {
      out.append(text.substr(at, n));
      at += n;
    }
  }
  return out;
}

size_t Utf8::Length(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); ++count) {
    size_t n = SequenceLength(text, at);
    // Counting a bad byte as one gives the same number as the code points in Sanitize's output.
    at += n == 0 ? 1 : n;
  }
  return count;
}

std::string Utf8::Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned char b) {
    char code[8];
    std::snprintf(code, sizeof code, "\\x%02X", b);
    out += code;
  };
  for (size_t at = 0; at < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[at]);
    size_t n = SequenceLength(text, at);
    if (n == 0) {
      hex(b);
      ++at;
      continue;
    }
    if (n == 1 && (b < 0x20 || b == 0x7F)) {
      if (b == '\n') out += "\\n";
      else if (b == '\r') out += "\\r";
      else if (b == '\t') out += "\\t";
      else hex(b);
    } else {
      out.append(text.substr(at, n));
    }
    at += n;
  }
  return out;
}

}  // namespace apex
