// Number labels of every scheme for any counter value, the level counters,
// and the bullet character, face and size.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "PptxBullet.h"
#include "PptxView.h"

namespace ppx_bullet_tests {
namespace {

// The buffer starts full of 'x' and the gap at -1, so whatever is checked must have been written
// by the call itself. The size passed must not exceed the 128 bytes of the buffer.
std::string Label(const char* type, int32_t n, int32_t size = 64, int32_t* gap = nullptr) {
  char buffer[128];
  std::memset(buffer, 'x', sizeof buffer);
  int32_t units = -1;
  const int32_t length = PptxView_FormatAutoNumber(type, n, buffer, size, &units);
  EXPECT_EQ(length, static_cast<int32_t>(std::strlen(buffer)));
  EXPECT_LT(length, size);
  if (gap) *gap = units;
  return buffer;
}

// Letters repeat rather than carry: 53 gives letter (53 - 1) % 26 = 0, 'a', written 52 / 26 + 1 =
// 3 times. Scheme names ignore case, a roman zero falls back to the digit, and an unknown or null
// scheme gives an empty label with a gap of 2.
TEST(PptxBullet, LabelsOfEverySchemeAndAnyCounter) {
  struct Case {
    const char* type;
    int32_t n;
    const char* want;
    int32_t gap;
  } const cases[] = {
      {"arabicPeriod", 1, "1.", 2},          {"arabicPeriod", 10, "10.", 2},
      {"arabicPeriod", 30, "30.", 2},        {"arabicPeriod", 100000, "100000.", 2},
      {"ARABICPERIOD", 3, "3.", 2},          {"arabicParenBoth", 12, "(12)", 5},
      {"arabicParenR", 9, "9)", 5},          {"arabicPlain", 2147483647, "2147483647", 5},
      {"alphaLcParenBoth", 2, "(b)", 5},     {"alphaLcParenR", 26, "z)", 5},
      {"alphaLcPeriod", 27, "aa.", 5},       {"alphaLcPeriod", 52, "zz.", 5},
      {"alphaLcPeriod", 53, "aaa.", 5},      {"alphaUcParenBoth", 28, "(BB)", 5},
      {"alphaUcParenR", 1, "A)", 5},         {"alphaUcPeriod", 30, "DD.", 5},
      {"romanLcParenBoth", 9, "(ix)", 7},    {"romanLcParenR", 10, "x)", 7},
      {"romanLcPeriod", 3999, "mmmcmxcix.", 7}, {"romanUcParenBoth", 14, "(XIV)", 7},
      {"romanUcParenR", 40, "XL)", 7},       {"romanUcPeriod", 4, "IV.", 7},
      {"romanUcPeriod", 1994, "MCMXCIV.", 7}, {"romanUcPeriod", 0, "0.", 7},
      {"circleNumDbPlain", 3, "", 2},        {nullptr, 3, "", 2},
  };
  for (const Case& c : cases) {
    int32_t gap = -1;
    EXPECT_EQ(Label(c.type, c.n, 64, &gap), c.want) << (c.type ? c.type : "(null)") << " " << c.n;
    EXPECT_EQ(gap, c.gap) << (c.type ? c.type : "(null)");
  }
}

// A label too long is cut to size - 1 characters and still terminated: "(100000)" in 4 bytes
// leaves "(10". The roman form of 100000 would be a hundred M's, of which 15 fit in 16 bytes.
TEST(PptxBullet, LabelsStayInsideTheirBuffer) {
  EXPECT_EQ(Label("arabicParenBoth", 100000, 4), "(10");
  EXPECT_EQ(Label("alphaLcPeriod", INT_MAX, 64).size(), 63u);
  EXPECT_EQ(Label("romanUcPeriod", 100000, 16), std::string(15, 'M'));
  EXPECT_EQ(Label("romanUcPeriod", 5, 1), "");
  int32_t gap = -1;
  // With a null buffer or no room even for a terminator the answer is 0, and the byte at hand
  // stays untouched.
  EXPECT_EQ(PptxView_FormatAutoNumber("arabicPeriod", 1, nullptr, 8, &gap), 0);
  char one[1] = {'x'};
  EXPECT_EQ(PptxView_FormatAutoNumber("arabicPeriod", 1, one, 0, &gap), 0);
  EXPECT_EQ(one[0], 'x');
}

// The counter is read before it is advanced, as for a paragraph being drawn. The second level-2
// paragraph shows "1." again because the level-1 number before it restarted the deeper level.
TEST(PptxBullet, LevelCountersRestartBelowAndSaturate) {
  PptxView view{};
  PptxView_ResetAutoNumbers(&view);
  std::string labels;
  // Level 1, 1, 2, 1, 2: a level-1 number restarts level 2.
  for (int32_t level : {1, 1, 2, 1, 2}) {
    view.paragraphLevel = level;
    labels += Label("arabicPeriod", PptxView_AutoNumberCounter(&view)) + " ";
    PptxView_AdvanceAutoNumber(&view);
  }
  EXPECT_EQ(labels, "1. 2. 1. 3. 1. ");
  view.paragraphLevel = 9;
  // Level 9 uses the last of the nine counters, index 8. At INT_MAX it has to stay put, as adding
  // one would overflow.
  view.autoNumbers[8] = INT_MAX;
  PptxView_AdvanceAutoNumber(&view);
  EXPECT_EQ(view.autoNumbers[8], INT_MAX);
  // A level outside the counters answers 1 and is not clamped to the nearest one: level 9 still
  // holds INT_MAX here.
  view.paragraphLevel = 100;
  EXPECT_EQ(PptxView_AutoNumberCounter(&view), 1);
  PptxView_AdvanceAutoNumber(&view);
  view.paragraphLevel = -1;
  EXPECT_EQ(PptxView_AutoNumberCounter(&view), 1);
}

// Only the first character of the text is used. Malformed UTF-8, or a text that does not fit,
// gives the default bullet U+2022, whose three bytes and terminator just fill the 4-byte case.
TEST(PptxBullet, BulletCharactersAreWellFormed) {
  struct Case {
    const char* text;
    int32_t size;
    const char* want;
    uint32_t codePoint;
  } const cases[] = {
      {"\xC2\xA7", 16, "\xC2\xA7", 0xA7},
      {"\xE2\x80\x93", 16, "\xE2\x80\x93", 0x2013},
      {"ab", 16, "a", 'a'},
      {"\xF0\x9F\x98\x80", 16, "\xF0\x9F\x98\x80", 0x1F600},
      {"", 16, "\xE2\x80\xA2", 0x2022},
      {nullptr, 16, "\xE2\x80\xA2", 0x2022},
      {"\xC3", 16, "\xE2\x80\xA2", 0x2022},           // cut short
      {"\xFF\xFE", 16, "\xE2\x80\xA2", 0x2022},       // no such lead byte
      {"\xC0\xAF", 16, "\xE2\x80\xA2", 0x2022},       // overlong
      {"\xED\xA0\x80", 16, "\xE2\x80\xA2", 0x2022},   // a surrogate
      {"\xE2\x80", 16, "\xE2\x80\xA2", 0x2022},
      {"abcdefgh", 4, "\xE2\x80\xA2", 0x2022},        // not shorter than the buffer
  };
  for (const Case& c : cases) {
    char buffer[16];
    uint32_t cp = 0;
    const int32_t length = PptxView_BulletCharacter(c.text, buffer, c.size, &cp);
    EXPECT_EQ(std::string(buffer, length), c.want) << (c.text ? c.text : "(null)");
    EXPECT_EQ(cp, c.codePoint);
  }
  // Two bytes hold neither the three-byte character nor the default bullet, so the result is empty
  // with length 0. The code point output may be null.
  char small[2];
  EXPECT_EQ(PptxView_BulletCharacter("\xE2\x80\x93", small, 2, nullptr), 0);
  EXPECT_STREQ(small, "");
}

// A symbol face is kept only for characters it suits: Wingdings stays for 0xA7 but gives way to
// Calibri for 0x2013. Numbered paragraphs keep the text face, "+mj-lt" and "+mn-lt" pick the major
// and minor faces, and long names are cut to 31 characters.
TEST(PptxBullet, FacesAndSizes) {
  struct Case {
    const char* typeface;
    int32_t autoNumber;
    uint32_t firstChar;
    const char* want;
  } const cases[] = {
      {"Wingdings", 0, 0xA7, "Wingdings"},  {"Wingdings", 0, 0x2013, "Calibri"},
      {"Symbol", 0, 0x2022, "Calibri"},     {"Arial", 0, 0x2022, "Arial"},
      {nullptr, 0, 0x2022, "Text Face"},
      {"+mj-lt", 0, 0x2022 & 0xFF, "Major"}, {"+mn-lt", 0, 'o', "Minor"},
      {"Symbol", 1, '1', "Text Face"},      {nullptr, 0, 'o', "Text Face"},
      {"A Face Name Longer Than Thirty-One Characters", 0, 'o', "A Face Name Longer Than Thirty-"},
  };
  for (const Case& c : cases) {
    // The face is both input and output, so it is set anew for each case; a null typeface must
    // leave it as it was.
    char face[32] = "Text Face";
    PptxView_BulletFace(c.typeface, c.autoNumber, c.firstChar, "Major", "Minor", face);
    EXPECT_STREQ(face, c.want);
  }
  // 24-point text at 96 dpi is 32 pixels.
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, nullptr, "75000", 96), 24);
  // The percentage comes either as thousandths of a percent or with a sign: "75000" and "75%" both
  // make 32 * 0.75 = 24.
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, nullptr, "75%", 96), 24);
  // A size in hundredths of a point wins over the percentage: 1800 is 18 points, and 18 * 96 / 72
  // = 24 pixels.
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, "1800", "75000", 96), 24);
  // Out-of-range values are clamped, not ignored: percentages to 25 and 400 (8 and 128 pixels of
  // 32), points to 4000, which at 72 dpi is as many pixels.
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, nullptr, "0", 96), 8);
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, nullptr, "1000000000", 96), 128);
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, "99999999999999999999", nullptr, 72), 4000);
  EXPECT_DOUBLE_EQ(PptxView_BulletSize(32, nullptr, nullptr, 96), 32);
}

}  // namespace
}  // namespace ppx_bullet_tests
