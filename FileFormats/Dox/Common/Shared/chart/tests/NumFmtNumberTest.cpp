/*
 * Checks how numbers are rendered under a format code, how codes are sorted into classes, and how
 * a value is turned into a fraction. Most tests walk a table of inputs and expected results
 * through one library call. The others give it tiny buffers, null pointers, broken codes and huge
 * or non-finite values, where what counts is that output stays within its size and that rejected
 * calls leave the destination untouched.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "NumFmt.h"

namespace {

// The size may be at most 256, the length of the array. The 'x' fill means the text ends only
// where the formatter put its terminator.
std::string FormatNumberText(const char* code, double value, int size = 256) {
  char out[256];
  std::memset(out, 'x', sizeof out);
  NumFmt_FormatNumber(code, out, size, value);
  return std::string(out);
}

TEST(NumFmtNumber, RendersTheSubset) {
  const struct {
    double value;
    const char* code;
    const char* text;
  } cases[] = {
      {1234.5, "#,##0.00", "1,234.50"},
      {-1234.5, "#,##0.00", "-1,234.50"},
      {-5, "0;(0)", "(5)"},
      {2.675, "0.00", "2.68"},
      {5, "00", "05"},
      {5, "0.00", "5.00"},
      {50, "0%", "50%"},
      {12345, "\\$#,##0", "$12,345"},
      {0, "0;-0;\"-\"", "-"},
      {0, "[>0]0;0", ""},
      {0, "[>0]0;[=0]0", "0"},
      {-3, "0;0", "3"},
      {1234.5, "General", "1234.5"},
      {-0.25, "General", "-0.25"},
      {7, "\"n/a\"", "n/a"},
      {999.999, "0.00", "1000.00"},
      {1234567, "#,##0", "1,234,567"},
      {1234567, "0", "1234567"},
      {1234567, "#", "1234567"},
      {0.4, "#", "0"},
      {5, "?.??", "5.  "},
      {0.5, "", "0.5"},
      {-0.5, ";;", "-0.5"},
      {-12, "@", "12"},
      {12.5, "0.0_);(0.0)", "12.5 "},
      {-12.5, "0.0_);(0.0)", "(12.5)"},
      {3, "**0", "3"},
      {42, "[Red]0;[Blue]-0", "42"},
      {-42, "[Red]0;[Blue]-0", "-42"},
      {1e-9, "0.00", "0.00"},
      {-0.0, "0.00", "0.00"},
      {1234567.891, "#,##0.000", "1,234,567.891"},
      {0.25, "0.00%", "0.25%"},  // no scaling here: callers pass x 100
      {9007199254740993.0, "0", "9007199254740992"},
      {5.00390625, "General", "5.0039062"},  // seven decimals, a tie rounded to even as printf does
      {5.00390625, "0.000000", "5.003906"},
      {0.0000004, "0.000000", "0.000000"},
      {0.00000051, "0.000000", "0.000001"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatNumberText(c.code, c.value), c.text) << c.code << " " << c.value;
}

TEST(NumFmtNumber, OutsideValuesStayBounded) {
  EXPECT_EQ(FormatNumberText("0.00", NAN), "#NUM!");
  EXPECT_EQ(FormatNumberText("0.00", INFINITY), "#NUM!");
  EXPECT_EQ(FormatNumberText("0", -INFINITY), "#NUM!");
  // 1e300 has 301 digits and 100 separators, 401 characters in all, so 255 and the terminator fill
  // the buffer.
  const std::string huge = FormatNumberText("#,##0", 1e300);
  EXPECT_EQ(huge.size(), 255u);  // cut at the buffer, never past it
  EXPECT_EQ(huge.substr(0, 6), "1,000,");
  EXPECT_EQ(FormatNumberText("0", -1e300).substr(0, 4), "-100");
  // 9.3e18 is above the largest signed 64-bit integer, so the digits cannot have come through one.
  EXPECT_EQ(FormatNumberText("0", 9.3e18), "9300000000000000000");
  // A fixed denominator over a value too large for an integer numerator: the
  // numerator stops at 10^18 rather than overflowing.
  char text[64];
  int32_t colour = 0;
  ASSERT_EQ(NumFmt_FormatCode("?/1", 1e300, text, int(sizeof text), &colour), 1);
  EXPECT_STREQ(text, "1000000000000000000/1");
  // A denominator written in the code is kept as it stands: the half is 4/8 and is not reduced to
  // 1/2.
  ASSERT_EQ(NumFmt_FormatCode("# ?/8", 2.5, text, int(sizeof text), &colour), 1);
  EXPECT_STREQ(text, "2 4/8");
}

TEST(NumFmtNumber, BufferLimitsAndNullArguments) {
  EXPECT_EQ(FormatNumberText("#,##0.00", 1234.5, 5), "1,23");
  // This array has no terminator, so only its first byte is looked at. Size 0 and a null code must
  // both leave it as it was.
  char out[4] = {'a', 'b', 'c', 'd'};
  NumFmt_FormatNumber("0", out, 0, 5);
  EXPECT_EQ(out[0], 'a');
  NumFmt_FormatNumber(nullptr, out, 4, 5);
  EXPECT_EQ(out[0], 'a');
  NumFmt_FormatNumber("0", nullptr, 4, 5);
  // Codes past 255 characters are cut; the output still fits.
  std::string longCode(10000, '0');
  EXPECT_EQ(FormatNumberText(longCode.c_str(), 1).size(), 255u);
  // Broken or cut-off codes: the loop checks only that the output is bounded, and two exact texts
  // follow below.
  for (const char* code : {"\"unclosed", "[Red", "0*", "0_", "0\\", "0.0\\", ".", ";;;;;;"}) {
    const std::string text = FormatNumberText(code, -12.5);
    EXPECT_LT(text.size(), 256u) << code;
  }
  EXPECT_EQ(FormatNumberText("\"unclosed", 3), "unclosed");
  EXPECT_EQ(FormatNumberText("0\\", 3), "3");
}

TEST(NumFmtNumber, Classes) {
  // Quoted and escaped letters do not make a date, so "\d0" is a plain number. A slash makes a
  // fraction in "0/" but not in "/0" or "0/x".
  const struct {
    const char* code;
    int expected;
  } cases[] = {
      {"", 1},           {"GENERAL", 0},       {"[Red]General", 0}, {"\"Date:\"0", 1},
      {"0.00E+00", 9},   {"0%", 7},            {"# ?/?", 8},        {"yyyy-mm-dd", 6},
      {"[$-409]mmmm", 6}, {"#,##0", 1},        {"/0", 1},           {"0/", 8},
      {"0/x", 1},        {"\\d0", 1},          {"[h]:mm", 6},       {"[Red", 1},
      {"\"unclosed d", 1}, {"h:mm AM/PM", 6},  {"0.0 \"m\"", 1},
  };
  for (const auto& c : cases) {
    // 77 is none of the expected classes, so a call that writes nothing fails.
    uint8_t cls = 77;
    NumFmt_Classify(c.code, &cls);
    EXPECT_EQ(cls, c.expected) << c.code;
  }
  uint8_t untouched = 77;
  NumFmt_Classify(nullptr, &untouched);
  EXPECT_EQ(untouched, 77);
}

TEST(NumFmtNumber, Fractions) {
  // The whole part stays in the numerator, 2.5 being 5/2. A negative value gives 0/1, and 0.999 is
  // close enough to become 1/1.
  const struct {
    double x;
    int numerator, denominator;
  } cases[] = {
      {1.0 / 3, 1, 3}, {0.5, 1, 2}, {0.999, 1, 1}, {0.7, 7, 10}, {2.5, 5, 2}, {-0.5, 0, 1}, {3, 3, 1},
  };
  for (const auto& c : cases) {
    int n = 0, d = 0;
    NumFmt_ApproxFraction(&n, &d, c.x);
    EXPECT_EQ(n, c.numerator) << c.x;
    EXPECT_EQ(d, c.denominator) << c.x;
  }
  int n = 0, d = 0;
  NumFmt_ApproxFraction(&n, &d, NAN);
  EXPECT_EQ(d, 1);
  // A value beyond the int range stops at the largest int.
  NumFmt_ApproxFraction(&n, &d, 1e300);
  EXPECT_EQ(n, 2147483647);
}

TEST(NumFmtNumber, AllZeroBytes) {
  const uint8_t zeros[8] = {}, one[8] = {0, 0, 0, 0, 0, 0, 0, 1};
  EXPECT_EQ(Mem_IsAllZero(zeros, 8), 1);
  EXPECT_EQ(Mem_IsAllZero(one, 8), 0);
  // The one nonzero byte is the eighth, so a count of 7 must not reach it.
  EXPECT_EQ(Mem_IsAllZero(one, 7), 1);
  EXPECT_EQ(Mem_IsAllZero(nullptr, 8), 1);
}

}  // namespace
