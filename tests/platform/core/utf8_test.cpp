// UTF-8 well-formedness, repair and printable escapes, as text crossing a boundary needs them.
#include "platform/core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace apex {
namespace {

// Puts each text through the validity check, the repair and the escaping. Valid text must pass
// through the repair unchanged, and repaired text must itself be valid.
TEST(Utf8, ValidityRepairAndEscapes) {
  struct Case {
    std::string text;
    bool valid;
    std::string sanitized;
    std::string printable;
  };
  const std::string ff = "\xEF\xBF\xBD";  // U+FFFD
  for (const Case& c : {
           // The repair puts in one replacement character per bad byte, so the overlong pair gives
           // two and the surrogate three. Control characters are valid and survive the repair, but
           // they are escaped for printing.
           Case{"Ann", true, "Ann", "Ann"},
           Case{"Zoë 名前 🏁", true, "Zoë 名前 🏁", "Zoë 名前 🏁"},
           Case{"", true, "", ""},
           Case{"A\xFF", false, "A" + ff, "A\\xFF"},
           Case{"\xC3", false, ff, "\\xC3"},                       // cut short
           Case{"\xC0\xAF", false, ff + ff, "\\xC0\\xAF"},          // overlong
           Case{"\xED\xA0\x80", false, ff + ff + ff, "\\xED\\xA0\\x80"},  // surrogate
           Case{"\xF4\x90\x80\x80", false, ff + ff + ff + ff, "\\xF4\\x90\\x80\\x80"},  // > U+10FFFF
           Case{"a\nb\tc\r\x01\x7F", true, "a\nb\tc\r\x01\x7F", "a\\nb\\tc\\r\\x01\\x7F"},
       }) {
    EXPECT_EQ(Utf8::IsValid(c.text), c.valid) << c.printable;
    EXPECT_EQ(Utf8::Sanitize(c.text), c.sanitized) << c.printable;
    EXPECT_TRUE(Utf8::IsValid(Utf8::Sanitize(c.text))) << c.printable;
    EXPECT_EQ(Utf8::Printable(c.text), c.printable);
  }
  // Counts characters, not bytes: three letters, two spaces, two ideographs and a flag.
  EXPECT_EQ(Utf8::Length("Zoë 名前 🏁"), 8u);
}

}  // namespace
}  // namespace apex
