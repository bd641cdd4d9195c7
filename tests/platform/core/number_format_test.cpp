// Read-out number texts: grouped whole numbers, fixed decimals and two-digit padding.
#include "platform/core/number_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

namespace apex {
namespace {

// Runs each formatter over a table of values with the exact text expected. The tables for doubles
// fix the same rules twice: ties go to the even digit, a value that rounds to zero loses its minus
// sign, and non-finite values become words. The grouped form puts in commas, and the fixed form
// does not.
TEST(NumberFormat, N0) {
  struct Case {
    double value;
    const char* text;
  };
  // 999.5 is a tie that rounds to the even 1000 and so gains a comma: digits must be grouped after
  // rounding, not before.
  const Case cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {-0.4, "0"},
      {0.5, "0"},
      {1.5, "2"},
      {2.5, "2"},
      {-2.5, "-2"},
      {3.5, "4"},
      {999, "999"},
      {999.5, "1,000"},
      {1000, "1,000"},
      {-1000, "-1,000"},
      {12345, "12,345"},
      {123456, "123,456"},
      {1234567.5, "1,234,568"},
      {-1234567, "-1,234,567"},
      {1500, "1,500"},
      {10000.4999, "10,000"},
      {1e15, "1,000,000,000,000,000"},
      {2147483647.0, "2,147,483,647"},
      {NAN, "NaN"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberFormat::N0(c.value), c.text) << c.value;
}

TEST(NumberFormat, FixedDecimals) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // The value as stored decides. 0.125 is exact, a true tie, and goes to 0.12; 2.675 is stored
  // slightly below that and gives 2.67. A negative number of decimals counts as 0.
  const Case cases[] = {
      {3.14159, 2, "3.14"},   {3.456f, 2, "3.46"},   {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},     {2.675, 2, "2.67"},    {0, 2, "0.00"},
      {-0.001, 2, "0.00"},    {-0.0, 2, "0.00"},     {-1.5, 2, "-1.50"},
      {1234.5, 2, "1234.50"}, {99.999, 2, "100.00"}, {2.5, 0, "2"},
      {3.5, 0, "4"},          {-0.25, 1, "-0.2"},    {1.0 / 3, 3, "0.333"},
      {7, -1, "7"},           {NAN, 2, "NaN"},       {-INFINITY, 2, "-Infinity"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NumberFormat::Fixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  EXPECT_EQ(NumberFormat::Fixed2(3.14159), "3.14");
  // 1e300 has 301 digits before the point; the 3 are the point and two decimals.
  EXPECT_EQ(NumberFormat::Fixed2(1e300).size(), 301u + 3u);  // no truncation of huge values
}

TEST(NumberFormat, Pad2) {
  struct Case {
    int value;
    const char* text;
  };
  // The sign does not count towards the two digits, so -5 becomes "-05". INT_MIN is listed because
  // its positive counterpart does not fit in an int.
  const Case cases[] = {{0, "00"},
                        {5, "05"},
                        {-5, "-05"},
                        {10, "10"},
                        {-50, "-50"},
                        {123, "123"},
                        {-123, "-123"},
                        {99, "99"},
                        {INT_MAX, "2147483647"},
                        {INT_MIN, "-2147483648"}};
  for (const Case& c : cases) EXPECT_EQ(NumberFormat::Pad2(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace apex
