/*
 * Pins down the text conversion helpers: colours, list numbers, hex bytes, grid types, string
 * pieces and UTF-8. Much of it concerns edges, such as input that is too short, too long, null or
 * out of range. Helpers that return or fill in a newly allocated string leave it to the caller, so
 * the tests release it with V_LocalFree and VK_SRC.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "DocxConv.h"
#include "vkkrn.h"

TEST(DocxConvColor, TextsGiveTheirColours) {
  struct Case {
    const char* text;
    uint32_t expected;
  };
  // Its top byte is 0x12, while the parsed colours here have 0xFF there, so the two cannot be
  // confused.
  const uint32_t fallback = 0x12345678u;
  // Results hold alpha, blue, green, red from the top byte down. #0F8 doubles its digits to 00,
  // FF, 88 and becomes 0xFF88FF00. Only the first word of a text counts, so "red lightgray" is
  // red.
  const Case colours[] = {{"#0F8", 0xFF88FF00u},         {"#00FF88", 0xFF88FF00u}, {"#12", fallback},
                          {"red lightgray", 0xFF0000FFu}, {"lightgray", 0xFFD3D3D3u}, {"#0000ff", 0xFFFF0000u}};
  for (const Case& c : colours) EXPECT_EQ(DocxConv_ParseColor(c.text, fallback), c.expected) << c.text;
  // Six digits are needed and what follows them is ignored: FF000 falls back, 00ff00xx is green.
  const Case hex[] = {{"FF0000", 0xFF0000FFu}, {"auto", fallback}, {"FF000", fallback}, {"00ff00xx", 0xFF00FF00u}};
  for (const Case& c : hex) EXPECT_EQ(DocxConv_ParseHexColor(c.text, fallback), c.expected) << c.text;
}

TEST(DocxConvColor, NamedColourLeavesTheSharedTextAlone) {
  // Cached attributes are shared by concurrent renders: nothing is written.
  const std::string original = "red lightgray";
  std::string text = original;
  DocxConv_ParseColor(&text[0], 0);
  // A terminator written over the space after "red" would show up here.
  EXPECT_EQ(text, original);
}

TEST(DocxConvNumbers, LettersAndRomanNumerals) {
  struct Case {
    int32_t number;
    int32_t upper;
    bool roman;
    const char* expected;
  };
  // Letters repeat rather than count in base 26: 28 gives letter (28 - 1) % 26 = 1, a B, written
  // 27 / 26 + 1 = 2 times. Zero gives a single Z, but an empty Roman numeral.
  const Case cases[] = {{1, 1, false, "A"},     {26, 1, false, "Z"},   {27, 1, false, "AA"},
                        {28, 1, false, "BB"},   {52, 0, false, "zz"},  {53, 1, false, "AAA"},
                        {0, 1, false, "Z"},     {1994, 0, true, "mcmxciv"}, {4, 1, true, "IV"},
                        {9, 1, true, "IX"},     {40, 1, true, "XL"},   {90, 1, true, "XC"},
                        {400, 1, true, "CD"},   {4999, 1, true, "MMMMCMXCIX"}, {0, 1, true, ""}};
  for (const Case& c : cases) {
    char buffer[64];
    // The filler makes the comparison depend on the function writing its own terminator, even for
    // the empty result.
    std::memset(buffer, 'x', sizeof buffer);
    if (c.roman)
      DocxConv_FormatRomanNumber(c.number, c.upper, buffer, sizeof buffer);
    else
      DocxConv_FormatLetterNumber(c.number, c.upper, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.expected) << c.number;
  }
}

TEST(DocxConvNumbers, HugeNumbersStopAtTheBuffer) {
  // Start values come from the file: 2,000,000,000 must not write 76 million letters.
  char buffer[16];
  std::memset(buffer, 'x', sizeof buffer);
  // The call is told 8 of the 16 bytes: seven letters and the terminator fit, and the upper half
  // must keep its filler.
  DocxConv_FormatLetterNumber(2000000000, 1, buffer, 8);
  EXPECT_EQ(std::strlen(buffer), 7u);
  EXPECT_EQ(std::string(buffer + 8, 8), "xxxxxxxx");
  DocxConv_FormatRomanNumber(2000000000, 1, buffer, 8);
  EXPECT_STREQ(buffer, "MMMMMMM");
  EXPECT_EQ(std::string(buffer + 8, 8), "xxxxxxxx");
}

TEST(DocxConvHex, BytesAndDigits) {
  EXPECT_EQ(DocxConv_HexByte("aF"), 0xAF);
  EXPECT_EQ(DocxConv_HexByte("zz"), 0);
  uint8_t out[3] = {1, 2, 3};
  // Five digits cannot fill three bytes. The array keeps its old values, yet the result is 1, the
  // same as for a full conversion, so the result does not tell the two apart.
  EXPECT_EQ(DocxConv_HexToBytes("00ff1", out, 3), 1);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(DocxConv_HexToBytes("00ff10", out, 3), 1);
  EXPECT_EQ(out[1], 0xFF);
  EXPECT_EQ(out[2], 0x10);
}

TEST(DocxConvText, DocGridTypes) {
  EXPECT_EQ(Docx_ParseDocGridType("lines"), 1);
  EXPECT_EQ(Docx_ParseDocGridType("linesAndChars"), 2);
  EXPECT_EQ(Docx_ParseDocGridType("snapToChars"), 3);
  // The match is exact: a trailing space already makes the type unknown, which gives 0, as
  // "default" does.
  EXPECT_EQ(Docx_ParseDocGridType("snapToChars "), 0);
  EXPECT_EQ(Docx_ParseDocGridType("default"), 0);
}

TEST(DocxConvText, SubstringStopsAtTheEnd) {
  char* inside = DocxConv_SubstringCopy("FORMTEXT", 4, 100);
  ASSERT_NE(inside, nullptr);
  EXPECT_STREQ(inside, "TEXT");
  V_LocalFree(inside, VK_SRC);
  // A start past the end gives an allocated empty string, not null, so it has to be freed too.
  char* beyond = DocxConv_SubstringCopy("abc", 50, 10);
  ASSERT_NE(beyond, nullptr);
  EXPECT_STREQ(beyond, "");
  V_LocalFree(beyond, VK_SRC);
  const std::string longText(600, 'q');
  // A copy holds at most 255 characters, whatever length is asked for.
  char* capped = DocxConv_SubstringCopy(longText.c_str(), 0, 600);
  EXPECT_EQ(std::strlen(capped), 255u);
  V_LocalFree(capped, VK_SRC);
  EXPECT_EQ(DocxConv_SubstringCopy(nullptr, 0, 1), nullptr);
}

TEST(DocxConvText, RemoveRangeAndSearches) {
  char* removed = DocxConv_RemoveRange("abcdef", 1, 2);
  EXPECT_STREQ(removed, "adef");
  V_LocalFree(removed, VK_SRC);
  // A range running past the end is refused, not shortened: 2 + 2 exceeds the length of 3.
  EXPECT_EQ(DocxConv_RemoveRange("abc", 2, 2), nullptr);
  EXPECT_EQ(DocxConv_RemoveRange("abc", -1, 1), nullptr);
  EXPECT_EQ(DocxConv_StartsWith("  PAGE \\* MERGEFORMAT", "PAGE"), 1);
  EXPECT_EQ(DocxConv_StartsWith("NUMPAGES", "PAGE"), 0);
  EXPECT_EQ(DocxConv_StartsWith(nullptr, "PAGE"), 0);
  EXPECT_EQ(DocxConv_Contains("x FORMCHECKBOX y", "FORMCHECKBOX"), 1);
  EXPECT_EQ(DocxConv_Contains("x", nullptr), 0);
}

TEST(DocxConvText, AppendAndCopies) {
  char* text = nullptr;
  EXPECT_EQ(DocxConv_AppendTextIfAny(nullptr, "a"), 0);
  // Adding null text counts as success, and the pointer can still be appended to from null
  // afterwards.
  EXPECT_EQ(DocxConv_AppendTextIfAny(&text, nullptr), 1);
  EXPECT_EQ(DocxConv_AppendText(&text, "PAGE"), 1);
  EXPECT_EQ(DocxConv_AppendText(&text, " \\* roman"), 1);
  EXPECT_STREQ(text, "PAGE \\* roman");
  V_LocalFree(text, VK_SRC);
  char buffer[5];
  std::memset(buffer, 'x', sizeof buffer);
  DocxConv_CopyBounded(buffer, sizeof buffer, "abcdefgh");
  EXPECT_STREQ(buffer, "abcd");
  char* copy = nullptr;
  // The size of 4 includes the terminator, leaving three characters.
  EXPECT_EQ(DocxConv_CopyString(&copy, 4, "media/image1.png", 1), 1);
  EXPECT_STREQ(copy, "med");
  V_LocalFree(copy, VK_SRC);
}

TEST(DocxConvText, Utf8ToWide) {
  wchar_t* wide = nullptr;
  // The count includes the terminator: h, the two-byte é and the exclamation mark make 3 + 1 = 4.
  EXPECT_EQ(DocxConv_Utf8ToWide("h\xC3\xA9!", &wide, 1, 0), 4);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide[1], L'\u00e9');
  EXPECT_EQ(wide[3], L'\0');
  V_LocalFree(wide, VK_SRC);
  wchar_t small[2];
  wchar_t* into = small;
  // Here the caller's buffer is used; "abc" needs four places and has two, so the result is 0, as
  // for empty or null text.
  EXPECT_EQ(DocxConv_Utf8ToWide("abc", &into, 0, 2), 0);
  const DocxTextRef empty{"", 0};
  EXPECT_EQ(DocxConv_TextToWide(&empty, &into, 0, 2), 0);
  EXPECT_EQ(DocxConv_TextToWide(nullptr, &into, 0, 2), 0);
}
