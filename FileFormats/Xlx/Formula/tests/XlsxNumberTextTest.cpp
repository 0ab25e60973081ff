// Display texts of number cells: General fitted to 1 to 14 digits, the
// scientific, fraction and percent categories and showZeros.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "NumFmt.h"
#include "XlsxNumberText.h"
#include "vkstatus.h"

using namespace testing;
using VuviVodurezeduzov::XlsxCharMeasure;
using VuviVodurezeduzov::XlsxNumberTextInput;

namespace {

// Digit and "#" 7 pixels, "." 3 pixels; records what was measured.
class FixedCharMeasure : public XlsxCharMeasure {
 public:
  // Looks at the first character: "." and "#" have widths of their own, and anything else counts
  // as a digit. Each request is appended to measured.
  double Width(const char* text) override {
    measured += text;
    if (text[0] == '.') return point;
    if (text[0] == '#') return hash;
    return digit;
  }
  // The widths can be changed by a test, for example to zero or below, to reach the cases where a
  // column width cannot be turned into digits.
  double digit = 7, point = 3, hash = 7;
  std::string measured;
};

// Gives the width of a column that holds the given number of digits: 7 pixels for each and 4 more
// for the cell, so 8 digits make 60 pixels.
double ColumnOfDigits(int digits) { return digits * 7.0 + 4.0; }

// Formats a value without a format code, which selects General. The category starts at 99 so that
// a call which fails to set it is noticed.
std::string General(double value, double width, XlsxCharMeasure* measure) {
  XlsxNumberTextInput input;
  input.number = value;
  input.cellWidth = width;
  input.measure = measure;
  char out[256];
  uint8_t category = 99;
  EXPECT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
  EXPECT_EQ(category, kNumFmtGeneral);
  return out;
}

TEST(XlsxNumberTextTest, GeneralFitsTheDigitsOfEachColumnWidth) {
  // The index is the number of digits, so entry 0 is unused. The decimals are rounded to fit: 8
  // digits show 1234.6 and 9 show 1234.57. From 4 to 7 digits just the rounded integer fits, and
  // below that come hashes, one fewer than the digits.
  const char* const expected[15] = {nullptr,  "",         "#",         "##",        "1235",
                                    "1235",   "1235",     "1235",      "1234.6",    "1234.57",
                                    "1234.568", "1234.5678", "1234.5678", "1234.5678", "1234.5678"};
  FixedCharMeasure measure;
  for (int digits = 1; digits <= 14; ++digits)
    EXPECT_EQ(General(1234.5678, ColumnOfDigits(digits), &measure), expected[digits]) << digits << " digits";
}

TEST(XlsxNumberTextTest, GeneralCasesOfTheTable) {
  struct GeneralCase {
    double value;
    int digits;
    const char* text;
  };
  // A large number that does not fit turns to scientific form if that fits: 12345678 in 7 digits
  // is 1E+07. With 4 digits 99999 has no room for that either and becomes hashes. A short fraction
  // such as 0.5 is shown even in one digit, and negative zero loses its sign.
  const GeneralCase cases[] = {
      {123456789012.0, 14, "123456789012"}, {12345678901.0, 14, "12345678901"}, {-5, 1, ""},
      {-5, 3, "-5"},                      {12345678, 7, "1E+07"},             {123456789012.0, 9, "1.2E+11"},
      {12345678, 12, "12345678"},         {0.1 + 0.2, 14, "0.3"},             {2.5, 3, "2.5"},
      {1.23456789, 5, "1.23"},            {1.23456789, 6, "1.2346"},          {1.23456789, 7, "1.23457"},
      {99999, 4, "###"},                  {1e15, 14, "1E+15"},           {0.5, 1, "0.5"},
      {0, 1, "0"},                        {-0.25, 14, "-0.25"},               {1e308, 14, "1E+308"},
      {-1e308, 3, "##"},                  {-0.0, 3, "0"},                     {-1234567890.0, 14, "-1234567890"},
      {9007199254740991.0, 14, "9.0072E+15"}, {9007199254740992.0, 14, "9.0072E+15"}, {10000000000.0, 12, "10000000000"},
  };
  FixedCharMeasure measure;
  for (const GeneralCase& c : cases)
    EXPECT_EQ(General(c.value, ColumnOfDigits(c.digits), &measure), c.text) << c.value << " in " << c.digits;
}

// A digit width of zero or less, or no measure at all, gives nothing to fit the number to. The
// plain General text is returned then, whatever the cell width, even 1e300.
TEST(XlsxNumberTextTest, NoDigitWidthGivesThePlainText) {
  FixedCharMeasure zero;
  zero.digit = 0;
  EXPECT_EQ(General(1234.5678, 60, &zero), "1234.5678");
  EXPECT_EQ(General(1234.5678, 60, nullptr), "1234.5678");
  zero.digit = -3;
  EXPECT_EQ(General(0.5, 1e300, &zero), "0.5");
}

TEST(XlsxNumberTextTest, TheRowOfHashesStopsAt255) {
  FixedCharMeasure narrowHash;
  // At 1000 pixels a digit, a column of 4000 has no room for 123456, so hashes fill it. At half a
  // pixel each, 8000 of them would fit, and the row must stop at 255, which with the ending NUL
  // exactly fills the buffer of 256.
  narrowHash.digit = 1000;
  narrowHash.hash = 0.5;
  std::string text = General(123456, 4000, &narrowHash);
  EXPECT_EQ(text, std::string(255, '#'));
  // A negative width leaves no room for even one hash, so the text is empty.
  EXPECT_EQ(General(123456, -1e300, &narrowHash), "");
}

TEST(XlsxNumberTextTest, FormattedCategories) {
  struct FormatCase {
    double value;
    const char* code;
    uint8_t category;
    const char* text;
  };
  // The fraction code keeps the places of its parts: 0.5 starts with a blank where the whole
  // number would be, and 3 is followed by four blanks for the space, the numerator, the slash and
  // the denominator.
  const FormatCase cases[] = {
      // The code's own layout, as LibreOffice shows these cells.
      {0.5, "# ?/?", kNumFmtFraction, " 1/2"},
      {3, "# ?/?", kNumFmtFraction, "3    "},
      {123456, "0.00E+00", kNumFmtScientific, "1.23E+05"},
      {0.00123, "0.00E+00", kNumFmtScientific, "1.23E-03"},
      {1.5, "0.00E+00", kNumFmtScientific, "1.50E+00"},
  };
  for (const FormatCase& c : cases) {
    XlsxNumberTextInput input;
    input.number = c.value;
    input.formatCode = c.code;
    char out[256];
    uint8_t category = 99;
    ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
    EXPECT_EQ(category, c.category) << c.code;
    EXPECT_STREQ(out, c.text) << c.value << " " << c.code;
  }
}

// Takes the expected text from the format renderer itself, so this checks that the cell path picks
// the right renderer and scales the value, not what the text looks like.
TEST(XlsxNumberTextTest, PercentAndNumberFormatsUseTheFormatRenderer) {
  const char* const codes[] = {"0%", "0.00", "#,##0", "yyyy-mm-dd"};
  const double values[] = {0.25, 1234.5, 1234567, 45000};
  for (int i = 0; i < 4; ++i) {
    XlsxNumberTextInput input;
    input.number = values[i];
    input.formatCode = codes[i];
    char out[256], direct[256];
    uint8_t category = 99;
    ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
    uint8_t expected = 0;
    NumFmt_Classify(codes[i], &expected);
    EXPECT_EQ(category, expected);
    // The number renderer takes a percent value already multiplied by 100, so 0.25 is passed as 25
    // for "0%". Dates go to their own function with the serial number unchanged.
    if (expected == kNumFmtDateTime)
      NumFmt_FormatDateTime(0, codes[i], direct, sizeof(direct), values[i]);
    else
      NumFmt_FormatNumber(codes[i], direct, sizeof(direct), expected == kNumFmtPercent ? values[i] * 100 : values[i]);
    EXPECT_STREQ(out, direct) << codes[i];
  }
}

// One input is used for all three calls, so just the changed fields can explain the different
// texts. Zeros are shown by default; with showZeros off an exact zero becomes empty, while 0.5 is
// still shown.
TEST(XlsxNumberTextTest, ShowZerosOffEmptiesZeroCells) {
  FixedCharMeasure measure;
  XlsxNumberTextInput input;
  input.number = 0;
  input.cellWidth = ColumnOfDigits(8);
  input.measure = &measure;
  char out[256];
  uint8_t category;
  ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
  EXPECT_STREQ(out, "0");
  input.showZeros = 0;
  ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
  EXPECT_STREQ(out, "");
  input.number = 0.5;
  ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
  EXPECT_STREQ(out, "0.5");
}

// A null buffer, a buffer size of 8 and a number that is NaN are all refused with the same status.
// The size passed is what counts, not the real size of the array.
TEST(XlsxNumberTextTest, BadArgumentsAreRefused) {
  XlsxNumberTextInput input;
  char out[256];
  uint8_t category;
  EXPECT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, nullptr, 256, &category), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, 8, &category), VK_ERR_INVALID_PARAMETER);
  input.number = std::nan("");
  EXPECT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), VK_ERR_INVALID_PARAMETER);
}

// Codes of every section kind (make_number_format_cases.py: openpyxl writes
// the cells, LibreOffice's CSV export gives the texts as shown): the text of
// each value, and the palette index of its section's colour tag.
TEST(XlsxNumberTextTest, SectionKindsShowLibreOfficesTextsAndColours) {
  struct ColourCase {
    const char* code;
    double value;
    int32_t colour;  // palette index, -1 none
  };
  // With two sections zero uses the first, so it is blue here, and with three it has its own. With
  // a single section a negative number takes that section's colour as well. Conditions replace the
  // sign rule: 50 is neither >= 100 nor below 0, so it falls to the last section, which has no
  // colour tag.
  const ColourCase colours[] = {
      {"[Red]0.00", 12.345, 10},
      {"[Red]0.00", -1, 10},
      {"[Blue]#,##0;[Red]-#,##0", 1234.5, 12},
      {"[Blue]#,##0;[Red]-#,##0", -1234.5, 10},
      {"[Blue]#,##0;[Red]-#,##0", 0, 12},
      {"0.00;[Red]-0.00", 5, -1},
      {"0.00;[Red]-0.00", -5, 10},
      {"[Color10]0", 7, 17},
      {"[Green]0;[Magenta](0);[Cyan]\"zero\"", 3, 11},
      {"[Green]0;[Magenta](0);[Cyan]\"zero\"", -3, 14},
      {"[Green]0;[Magenta](0);[Cyan]\"zero\"", 0, 15},
      {"[>=100][Blue]0;[<0][Red]0;0.0", 150, 12},
      {"[>=100][Blue]0;[<0][Red]0;0.0", -20, 10},
      {"[>=100][Blue]0;[<0][Red]0;0.0", 50, -1},
      {"# ?/?", 2.375, -1},
  };
  for (const ColourCase& c : colours) EXPECT_EQ(NumFmt_SectionColour(c.code, c.value), c.colour) << c.code << " " << c.value;
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/fixtures/number_format_cases.tsv");
  std::string line;
  int compared = 0;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::stringstream fields(line);
    std::string code, number, shown;
    std::getline(fields, code, '\t');
    std::getline(fields, number, '\t');
    // Reads to the end of the line with getline because blanks at either end belong to the shown
    // text, as in " 1/2"; the >> operator would drop the leading ones.
    std::getline(fields, shown);
    // The long date of [$-F800] is the locale's, with its weekday; ours
    // follows the date renderer's long-date rule.
    if (code.find("F800") != std::string::npos) continue;
    XlsxNumberTextInput input;
    input.number = std::strtod(number.c_str(), nullptr);
    input.formatCode = code.c_str();
    char out[256];
    uint8_t category;
    ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
    EXPECT_EQ(std::string(out), shown) << code << " " << number;
    ++compared;
  }
  // The exact count makes a missing or shortened fixture fail, as the loop would otherwise pass
  // without comparing anything.
  EXPECT_EQ(compared, 92);
}

// Compares with a second list of expected texts, with tab-separated code, number and text in each
// line. Empty lines and lines starting with "#" are passed over.
TEST(XlsxNumberTextTest, FormattedNumbersShowLibreOfficesTexts) {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/fixtures/number_texts_expected.tsv");
  std::string line;
  int compared = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::stringstream fields(line);
    std::string code, number, shown;
    std::getline(fields, code, '\t');
    std::getline(fields, number, '\t');
    std::getline(fields, shown, '\t');
    XlsxNumberTextInput input;
    input.number = std::strtod(number.c_str(), nullptr);
    input.formatCode = code.c_str();
    char out[256];
    uint8_t category;
    ASSERT_EQ(VuviVodurezeduzov::XlsxSheet_NumberDisplayText(input, out, sizeof(out), &category), 1);
    // Before 1 March 1900 the 1900 date system counts its 29 February 1900,
    // which LibreOffice's calendar does not have: one day apart.
    if (category == kNumFmtDateTime && input.number < 61 && code.find('h') == std::string::npos) continue;
    EXPECT_EQ(std::string(out), shown) << code << " " << number;
    ++compared;
  }
  // Skipped date rows are not counted, so this is a minimum instead of an exact number. It still
  // fails if the fixture cannot be opened.
  EXPECT_GE(compared, 60);
}

}  // namespace
