// Command-line parsing: values, flags and the exact error texts shown on stderr.
#include "platform/app/command_line.h"

#include <gtest/gtest.h>

namespace apex {
namespace {

// Builds a parser with one flag and two value options, then checks what parsing yields and the
// precise wording of each refusal. Parse judges the shape of the arguments: unknown names, missing
// values, repeats, and values given to a flag. Numbers are converted later, by GetFloat and
// GetInt, so a bad number passes Parse and fails when it is read. Each case starts from a fresh
// parser, so no case inherits arguments from another.
CommandLine Make() {
  CommandLine cl;
  cl.AddFlag("--headless", "run without a window");
  cl.AddOption("--scene", "NAME", "scene to run");
  cl.AddOption("--seconds", "S", "seconds to run");
  return cl;
}

TEST(CommandLine, ReadsFlagsAndOptions) {
  CommandLine cl = Make();
  ASSERT_TRUE(cl.Parse({"--headless", "--scene", "Sandbox", "--seconds=2.5"}));
  EXPECT_TRUE(cl.Has("--headless"));
  EXPECT_EQ(cl.Get("--scene"), "Sandbox");
  // The "=" form splits at the sign, and 2.5 is exact in binary, so comparing floats for equality
  // holds.
  EXPECT_EQ(cl.GetFloat("--seconds", 10).value(), 2.5f);
  // An option that was not given yields the fallback 10 and not an error, even for a name that was
  // never registered.
  EXPECT_EQ(cl.GetFloat("--missing", 10).value(), 10.0f);
}

TEST(CommandLine, Errors) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The third case shows that a following "--headless" is not swallowed as the scene name.
  for (const Case& c : {
           Case{{"--fly"}, "unknown argument '--fly' (see --help)"},
           Case{{"--scene"}, "argument '--scene' needs a value NAME"},
           Case{{"--scene", "--headless"}, "argument '--scene' needs a value NAME"},
           Case{{"--headless", "--headless"}, "argument '--headless' is given twice"},
           Case{{"--headless=1"}, "argument '--headless' takes no value"},
       }) {
    CommandLine cl = Make();
    Status s = cl.Parse(c.args);
    ASSERT_FALSE(s) << c.message;
    EXPECT_EQ(s.error(), c.message);
  }
  CommandLine cl = Make();
  ASSERT_TRUE(cl.Parse({"--seconds", "ten"}));
  auto v = cl.GetFloat("--seconds", 1);
  ASSERT_FALSE(v);
  EXPECT_EQ(v.error(), "argument '--seconds' expects a number, got 'ten'");
}

TEST(CommandLine, BoundedNumbersStateTheirRange) {
  struct Case {
    const char* text;
    const char* error;  // "" when accepted
  };
  for (const Case& c : {
           Case{"0", ""},
           Case{"3600", ""},
           Case{"1e30", "argument '--seconds' must be from 0 to 3600, got '1e30'"},
           Case{"inf", "argument '--seconds' must be from 0 to 3600, got 'inf'"},
           Case{"nan", "argument '--seconds' expects a number, got 'nan'"},
           Case{"-0.5", "argument '--seconds' must be from 0 to 3600, got '-0.5'"},
           Case{"2\n", "argument '--seconds' expects a number, got '2\\n'"},
       }) {
    CommandLine cl = Make();
    std::string text = c.text;
    ASSERT_TRUE(cl.Parse({"--seconds", text}));
    // Both bounds are inclusive, as the accepted 0 and 3600 show. Infinity parses as a number and
    // fails the range, while NaN is refused as not being a number.
    auto v = cl.GetFloat("--seconds", 1, 0, 3600);
    EXPECT_EQ(v ? "" : v.error(), std::string(c.error)) << c.text;
  }
  for (const Case& c : {
           Case{"4294967295", ""},
           Case{"-1", "argument '--seconds' must be from 0 to 4294967295, got '-1'"},
           Case{"99999999999999999999",
                "argument '--seconds' must be from 0 to 4294967295, got '99999999999999999999'"},
           Case{"7x", "argument '--seconds' expects a whole number, got '7x'"},
       }) {
    CommandLine cl = Make();
    ASSERT_TRUE(cl.Parse({"--seconds", c.text}));
    // The upper bound is the largest unsigned 32-bit value, hence the LL literal. The twenty-digit
    // case overflows even 64 bits and must still be reported as out of range.
    auto v = cl.GetInt("--seconds", 1, 0, 4294967295LL);
    EXPECT_EQ(v ? "" : v.error(), std::string(c.error)) << c.text;
  }
  EXPECT_EQ(CommandLine::Printable("a\nb\xFF"), "a\\nb\\xFF");
}

}  // namespace
}  // namespace apex
