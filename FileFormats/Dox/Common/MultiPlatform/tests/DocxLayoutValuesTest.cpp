// Lengths, colours, UTF-8 helpers, record defaults and the font description.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxTool.h"
#include "DrawText.h"

namespace docx_layout_values_test {

struct VmlLengthCase {
  const char* text;
  double pixels;
};

// Pixel lengths depend on the resolution, so it is fixed here: at 150 dpi an inch is 150 pixels
// and a point is 150 / 72.
DocxDocument* NewDocumentAt150() {
  DocxDocument* document = DocxDocument::New();
  document->resolution = 150.0;
  return document;
}

}  // namespace docx_layout_values_test

using docx_layout_values_test::NewDocumentAt150;

TEST(DocxLayoutLengths, VmlLengthsOfEveryUnit) {
  // The first seven rows spell one inch or, for the percentage, return the bare number. The f and
  // fd suffixes divide by 65536: 5898240 / 65536 = 90. A leading zero and blank are passed over,
  // so "0 10pt" is 10 points, and reading stops after the first unit, so "2pt3px" is 2 points.
  static const docx_layout_values_test::VmlLengthCase kCases[] = {
      {"72pt", 150},    {"1in", 150},       {"2.54cm", 150}, {"25.4mm", 150}, {"6pc", 150},    {"96px", 150},
      {"914400emu", 150}, {"50%", 50},      {"5898240f", 90}, {"5898240fd", 90}, {"12", 12},    {"", 0},
      {"0 10pt", 150.0 * 10 / 72}, {"1.5in", 225}, {"2pt3px", 150.0 * 2 / 72}};
  DocxDocument* document = NewDocumentAt150();
  for (const auto& c : kCases) EXPECT_NEAR(DocxDrawing_ParseVmlLength(document, c.text), c.pixels, 1e-9) << c.text;
  EXPECT_EQ(DocxDrawing_ParseVmlLength(document, nullptr), 0);
  DocxDocument::Delete(VK_SRC, document);
}

TEST(DocxLayoutLengths, TwipsEmuPointsAndAxis) {
  EXPECT_DOUBLE_EQ(Docx_TwipsToPixels(1440, 150), 150.0);
  EXPECT_DOUBLE_EQ(Docx_EmuToPixels(914400, 150), 150.0);
  EXPECT_NEAR(Docx_EmuToPixels(12700, 150), 2.0833, 1e-4);
  // A number without a unit is in twips, so "240" is 240 * 150 / 1440 = 25 pixels, the same as
  // "12pt" at 12 * 150 / 72.
  EXPECT_DOUBLE_EQ(Docx_ParseLength("240", 150), 25.0);
  EXPECT_DOUBLE_EQ(Docx_ParseLength("12pt", 150), 25.0);
  EXPECT_DOUBLE_EQ(Docx_ParseLength(nullptr, 150), 0);
  // The odd starting value shows whether the call writes the flag: a text without "pt" returns 0
  // and leaves it alone, and a point length sets it to 1. Callers must therefore initialise it
  // themselves.
  int32_t flag = 7;
  EXPECT_DOUBLE_EQ(Docx_ParsePointLength("240", &flag, 150), 0);
  EXPECT_EQ(flag, 7);
  EXPECT_DOUBLE_EQ(Docx_ParsePointLength("12pt", &flag, 150), 25.0);
  EXPECT_EQ(flag, 1);

  DocxDocument* document = NewDocumentAt150();
  DocxSectionProps section{};
  section.widthScale = 0.5;
  document->currentSection = &section;
  EXPECT_EQ(Docx_ParseLengthAxis(document, 1, "1440"), 0);
  EXPECT_EQ(Docx_ParseLengthAxis(document, 3, "1440"), 0);
  // The section's width scale applies to the twips length, 150 * 0.5 = 75, but not to the point
  // length, which stays 25. Axes 1 and 3 give 0 with this otherwise zeroed section.
  EXPECT_DOUBLE_EQ(Docx_ParseLengthAxis(document, 2, "1440"), 75.0);
  EXPECT_DOUBLE_EQ(Docx_ParseLengthAxis(document, 2, "12pt"), 25.0);
  DocxDocument::Delete(VK_SRC, document);

  // A bare number counts thousandths of a percent, so 100000 is the whole; with a percent sign it
  // is plain percent.
  EXPECT_DOUBLE_EQ(DocxDrawing_ParsePercentage("100000"), 1.0);
  EXPECT_DOUBLE_EQ(DocxDrawing_ParsePercentage("25%"), 0.25);
}

// The hand-made number reader answers as the C library's for every shape of
// text the readers meet: signs, blanks, units, overflow either way.
TEST(DocxLayoutLengths, NumberReaderAgreesWithTheLibrary) {
  static const char* const kTexts[] = {"0", "720", "-360", "+15", "  \t\n42", "12pt", "0 10pt", "007", "", "-",
                                       "+", "+-5", "x12", "0x1F", "1.5", "9223372036854775807",
                                       "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
                                       "99999999999999999999999", "-99999999999999999999999", "2147483648",
                                       "-2147483649", "\v\f\r-8", "999999999999999999", "-999999999999999999",
                                       "1000000000000000000", "-1000000000000000000", "123456789012345678x",
                                       "000000000000000000000000000042", "-00000000000000000000009223372036854775808",
                                       "-0", "+720", "720 ",
                                       // Around the nine digits read without range checks.
                                       "999999999", "-999999999", "+999999999", "1000000000", "-1000000000",
                                       "0999999999", "000000000", "12345678x", "-12345678 ", "--5", "-+5",
                                       // The bytes beside the digits, and bytes past ASCII.
                                       "/", ":", "7:20", "72/0", "720/", "\xC2\xB0" "720", "720\xC2\xA0", "\xFF"};
  for (const char* text : kTexts) {
    // The library sets errno on a range error but does not clear it on success, so it is cleared
    // before each reader runs; otherwise one text's overflow would be blamed on the next.
    errno = 0;
    const long long expected = std::strtoll(text, nullptr, 10);
    const int expectedErrno = errno;
    errno = 0;
    EXPECT_EQ(DocxRead_Int64(text), expected) << text;
    EXPECT_EQ(errno, expectedErrno) << text;
    // The 32-bit reader saturates instead of dropping high bits: "2147483648" gives 2147483647,
    // not a negative number.
    const long long clamped = expected > INT32_MAX ? INT32_MAX : expected < INT32_MIN ? INT32_MIN : expected;
    EXPECT_EQ(DocxRead_Int(text), clamped) << text;
    // Twips at 1440 dpi are pixels; the part from the first blank on is read.
    if (text[0] && !std::strstr(text, "pt")) {
      // Since reading starts at the first blank, "720 " gives 0, as nothing follows the blank,
      // while the text that begins with blanks gives its 42. Tabs and line ends are not looked for
      // here; strtol skips those itself.
      const char* blank = std::strchr(text, ' ');
      EXPECT_DOUBLE_EQ(Docx_ParseLength(text, 1440), static_cast<double>(std::strtol(blank ? blank : text, nullptr, 10)))
          << text;
      // A text without "pt" is no point length, whichever road reads it.
      int32_t isPoints = 7;
      EXPECT_EQ(Docx_ParsePointLength(text, &isPoints, 1440), 0) << text;
      EXPECT_EQ(isPoints, 7) << text;
    }
    // The one-pass length reader gives the same pixels, bit for bit.
    for (const double dpi : {150.0, 1440.0, 96.5})
      EXPECT_EQ(DocxRead_Length(text, dpi), Docx_ParseLength(text, dpi)) << text << " at " << dpi;
    // Only a sign and digits take the short road.
    const char* digits = text[0] == '-' || text[0] == '+' ? text + 1 : text;
    // At least one digit is needed and nothing may follow the digits: "007" and "+720" are plain,
    // but "-", "+-5" and "720 " are not and must take the general road.
    const bool plain = *digits && std::strspn(digits, "0123456789") == std::strlen(digits);
    EXPECT_EQ(DocxRead_IsPlainInteger(text), plain) << text;
  }
  EXPECT_EQ(DocxRead_Int64(nullptr), 0);
  EXPECT_EQ(DocxRead_Length(nullptr, 150), Docx_ParseLength(nullptr, 150));
}

// A number text of 40 digits before its unit used to overrun the 26-byte buffer.
TEST(DocxLayoutLengths, LongNumberBeforeUnitIsCutAt25Characters) {
  const std::string digits(40, '1');
  char buffer[kDocxNumberTextCapacity + 8];
  std::memset(buffer, 'Z', sizeof buffer);
  // The first 26 bytes are the buffer proper, and the 8 after it keep 'Z' as a guard, so a write
  // past the end shows at index 26.
  std::memset(buffer, 0, kDocxNumberTextCapacity);
  EXPECT_EQ(Docx_CopyPrefixBefore((digits + "pt").c_str(), "pt", buffer, kDocxNumberTextCapacity), 25);
  EXPECT_EQ(buffer[25], 0);
  EXPECT_EQ(buffer[kDocxNumberTextCapacity], 'Z');
  // Of the 40 ones, 25 are kept, which makes about 1.11e24, and at 72 dpi a point is one pixel.
  // The tolerance allows for what a double cannot hold at that size.
  EXPECT_NEAR(Docx_ParseLength((digits + "pt").c_str(), 72), 1.1111111111111111e24, 1e10);
  // A text that starts with the unit and a text without it both return 0, so the result alone does
  // not tell them apart.
  EXPECT_EQ(Docx_CopyPrefixBefore("pt12", "pt", buffer, kDocxNumberTextCapacity), 0);
  EXPECT_EQ(Docx_CopyPrefixBefore("12", "pt", buffer, kDocxNumberTextCapacity), 0);
}

TEST(DocxLayoutLengths, VmlCharacterClasses) {
  // The arguments are the text, its length and the index to test. The length bounds the
  // look-ahead: "2c" of length 2 has no room for a second letter, so it is refused, while a
  // percent sign is a unit on its own.
  EXPECT_TRUE(DocxVml_IsUnitStart("2cm", 3, 1));
  EXPECT_TRUE(DocxVml_IsUnitStart("2emu", 4, 1));
  EXPECT_FALSE(DocxVml_IsUnitStart("2c", 2, 1));
  EXPECT_FALSE(DocxVml_IsUnitStart("2ex", 3, 1));
  EXPECT_TRUE(DocxVml_IsUnitStart("5%", 2, 1));
  EXPECT_TRUE(DocxVml_IsSeparatorChar("1,2", 1));
  EXPECT_FALSE(DocxVml_IsSeparatorChar("1;2", 1));
  EXPECT_TRUE(DocxVml_IsPathCommandChar("m0,0", 0));
  // Path commands are case-sensitive: a small m is one and a capital M is not.
  EXPECT_FALSE(DocxVml_IsPathCommandChar("M0,0", 0));
}

TEST(DocxLayoutColours, NamesAndHighlights) {
  struct NameCase {
    const char* name;
    uint32_t colour;
  };
  // The layout is 0xAABBGGRR: navy has its 0x80 in the blue byte and maroon in the red one. Case
  // does not matter, and a name the table lacks, such as orange here, gives opaque black, as null
  // does.
  static const NameCase kNames[] = {{"NAVY", 0xFF800000u}, {"Window", 0xFFFFFFFFu}, {"orange", 0xFF000000u},
                                    {"maroon", 0xFF000080u}, {"Aqua", 0xFFFFFF00u}, {"teal", 0xFF808000u}};
  for (const auto& c : kNames) EXPECT_EQ(DocxColorFromName(c.name), c.colour) << c.name;
  EXPECT_EQ(DocxColorFromName(nullptr), 0xFF000000u);
  // Highlight numbers 0 and 17, just outside 1 to 16, both fall back to yellow, while 16 still has
  // its own colour, black.
  EXPECT_EQ(DocxHighlightColor(0), 0xFF00FFFFu);
  EXPECT_EQ(DocxHighlightColor(17), 0xFF00FFFFu);
  EXPECT_EQ(DocxHighlightColor(16), 0xFF000000u);
  EXPECT_EQ(DocxHighlightColor(1), 0xFFFF0000u);
}

TEST(DocxLayoutText, Utf8HelpersAndCharacterTests) {
  EXPECT_EQ(DocxHasEastAsianText("abc", 3), 0);
  EXPECT_EQ(DocxHasEastAsianText("a\xE3\x81\x82", 4), 1);  // U+3042
  EXPECT_EQ(DocxHasEastAsianText("\xEF\xBC\xA1", 3), 1);   // U+FF21
  EXPECT_EQ(DocxHasEastAsianText("\xF0\xA0\x80\x80", 4), 1);  // U+20000, the first ideograph beyond the BMP
  EXPECT_EQ(DocxHasEastAsianText("\xF0\xB1\x8D\x8A", 4), 1);  // U+3134A, the last of extension G
  EXPECT_EQ(DocxHasEastAsianText("\xF0\xB1\x8D\x90", 4), 0);  // U+31350
  EXPECT_EQ(DocxHasEastAsianText("\xF0\x9F\x98\x80", 4), 0);  // U+1F600, an emoji
  EXPECT_EQ(DocxHasEastAsianText("\xED\xA0\x80", 3), 0);  // an encoded surrogate is no character
  EXPECT_EQ(DocxHasEastAsianTextChecked(nullptr, 5), 0);
  EXPECT_EQ(DocxUtf8Decode("\xE3\x81\x82", 3), 0x3042u);
  EXPECT_EQ(DocxUtf8Decode("\xF0\x9F\x98\x80", 4), 0x1F600u);
  // No UTF-8 character is 5 bytes long, so the answer is 0 and the two-byte text is not read past
  // its end.
  EXPECT_EQ(DocxUtf8Decode("ab", 5), 0u);
  EXPECT_EQ(DocxUtf8CharLength("\xE3\x81\x82", 3), 3);
  EXPECT_EQ(DocxUtf8CharLength("\xE3\x81", 2), 1);  // cut short: one byte
  // Null still counts as one byte, not 0, so a loop that steps by the result keeps moving.
  EXPECT_EQ(DocxUtf8CharLengthChecked(nullptr, 3), 1);
  // Zero means that the text starts with the character, as with strcmp. A mismatch can be positive
  // or negative, so callers should test against 0 and not against 1.
  EXPECT_EQ(DocxIsNotChar(" x", 32), 0);
  EXPECT_EQ(DocxIsNotChar("x", 32), 1);
  EXPECT_EQ(DocxIsNotChar(" x", 65), -1);
  EXPECT_EQ(DocxIsNotChar("-", 45), 0);
  EXPECT_EQ(DocxIsNotChar("\xC2\xA0", 160), 0);
  EXPECT_NE(DocxIsNotChar("a", 160), 0);
  EXPECT_EQ(DocxIsEastAsianFont("MS Mincho"), 1);
  // The name must match exactly; one trailing blank is enough to miss it.
  EXPECT_EQ(DocxIsEastAsianFont("MS Mincho "), 0);
  EXPECT_EQ(DocxIsEastAsianFont(nullptr), 0);
  double pixels = 0;
  // The exact height comes back through the pointer and the rounded one as the result, negative in
  // the manner of a Windows font height that measures the character and not the cell.
  EXPECT_EQ(DocxFontHeightFromPoints(&pixels, 12, 150), -25);
  EXPECT_DOUBLE_EQ(pixels, 25.0);
}

TEST(DocxLayoutRecords, RunAndParagraphDefaults) {
  DocxRunProps run{};
  DocxRunProps::Init(&run);
  // Run sizes are in half-points, so 20 is 10 points.
  EXPECT_EQ(run.size, 20);
  EXPECT_STREQ(run.fontAscii, "Times New Roman");
  EXPECT_STREQ(run.fontEastAsia, "Times New Roman");
  EXPECT_STREQ(run.fontCs, "Times New Roman");
  EXPECT_STREQ(run.fontHAnsi, "");
  EXPECT_EQ(run.colour, 0xFF000000u);
  EXPECT_EQ(run.colourAuto, 1);
  EXPECT_EQ(run.scale, 100);
  // The OR is zero only if all three fields are.
  EXPECT_EQ(run.underline | run.highlight | run.shadingSet, 0);

  DocxParaProps para;
  // Filled with junk so that a field Init fails to set shows up, which a zeroed record would hide
  // for the defaults that are 0.
  std::memset(&para, 0x5A, sizeof para);
  DocxParaProps::Init(&para, 3);
  EXPECT_EQ(para.line, 240);
  EXPECT_EQ(para.lineRule, 0);
  EXPECT_EQ(para.justification, 1);
  EXPECT_EQ(para.textAlignment, 4);
  EXPECT_EQ(para.widowControl, 1);
  // No list is -1, because 0 is a real list level.
  EXPECT_EQ(para.listLevel, -1);
  EXPECT_EQ(para.numId, -1);
  EXPECT_EQ(para.styleCount, 3);
  EXPECT_EQ(para.spaceAfter, 0);
}

// With flag 0 each field but the toggle words is taken over, so the destination's 2s survive
// beside the new size; with flag 1 the record is copied byte for byte.
TEST(DocxLayoutRecords, CopyWithFlagZeroKeepsTheToggleBlock) {
  DocxRunProps source{}, destination{};
  DocxRunProps::Init(&source);
  source.size = 48;
  for (int i = 0; i < kDocxToggleWords; ++i) {
    source.toggles[i] = 1;
    destination.toggles[i] = 2;
  }
  DocxRunProps::CopyFrom(&destination, &source, 0);
  EXPECT_EQ(destination.size, 48);
  for (int i = 0; i < kDocxToggleWords; ++i) EXPECT_EQ(destination.toggles[i], 2);
  DocxRunProps::CopyFrom(&destination, &source, 1);
  EXPECT_EQ(std::memcmp(&destination, &source, sizeof source), 0);
}

TEST(DocxLayoutFonts, DescriptionHeightsAndFaces) {
  DocxDocument* document = NewDocumentAt150();
  DocxRunProps run{};
  DocxRunProps::Init(&run);
  run.size = 24;
  DrawFontDesc desc;
  DocxDocument::MakeFontDesc(&desc, document, &run, nullptr, 0, 0, 150, 0, 0);
  // 24 half-points are 12 points, or 25 pixels at 150 dpi.
  EXPECT_DOUBLE_EQ(desc.height, 25.0);
  EXPECT_EQ(desc.logHeight, -25);
  EXPECT_EQ(desc.weight, 400);
  EXPECT_STREQ(desc.faceName, "Times New Roman");
  DocxDocument::MakeFontDesc(&desc, document, &run, nullptr, 1, 0, 150, 0, 0);
  // A fifth argument of 1 cuts the height to two thirds, 25 to 16.67, which rounds to -17. The
  // run's own pixelSize keeps the full 25, so it must not be taken as the height of the font made.
  EXPECT_NEAR(desc.height, 16.67, 0.01);
  EXPECT_EQ(desc.logHeight, -17);
  EXPECT_EQ(run.pixelSize, 25);

  // An East Asian run named "Times New Roman" with equal ASCII and hAnsi fonts takes the ASCII font.
  std::strcpy(run.fontAscii, "Liberation Sans");
  std::strcpy(run.fontHAnsi, "Liberation Sans");
  DocxDocument::MakeFontDesc(&desc, document, &run, nullptr, 0, 0, 150, 1, 0);
  EXPECT_STREQ(desc.faceName, "Liberation Sans");
  run.bold = 1;
  run.underline = 1;
  DocxLinkRecord link{1};
  // Inside a table of contents field a linked run loses its underline although the run asks for
  // one; its bold still gives weight 700.
  document->inTocField = 1;
  DocxDocument::MakeFontDesc(&desc, document, &run, &link, 0, 0, 150, 0, 0);
  EXPECT_EQ(desc.weight, 700);
  EXPECT_EQ(desc.underline, 0);
  DocxDocument::Delete(VK_SRC, document);
}

TEST(DocxLayoutFonts, SizeFallsBackToTheDocumentDefault) {
  DocxDocument* document = NewDocumentAt150();
  // The run's size of 0 means that none was given, so the default's 48 half-points apply: 24
  // points, or 50 pixels.
  DocxRunProps defaults{}, run{};
  DocxRunProps::Init(&defaults);
  defaults.size = 48;
  document->defaultRun = &defaults;
  DrawFontDesc desc;
  DocxDocument::MakeFontDesc(&desc, document, &run, nullptr, 0, 0, 150, 0, 0);
  EXPECT_DOUBLE_EQ(desc.height, 50.0);
  document->defaultRun = nullptr;
  DocxDocument::Delete(VK_SRC, document);
}

TEST(DocxLayoutFonts, GridUnitAndNegativeCharacterSpace) {
  DocxDocument* document = NewDocumentAt150();
  DocxRunProps defaults{}, current{};
  defaults.size = 21;
  current.size = 24;
  document->defaultRun = &defaults;
  document->currentRun = &current;
  DocxSectionProps section{};
  document->currentSection = &section;
  DrawFontDesc source{}, grid{};
  source.height = 25.0;
  source.logHeight = -25;
  source.weight = 700;
  DocxDocument::MakeGridFontDesc(&grid, document, &source);
  // 43.75 equals 21 * 150 / 72, and the logical height rounds it to -44. The source's own 25 is
  // replaced, but its weight is carried over.
  EXPECT_DOUBLE_EQ(grid.height, 43.75);
  EXPECT_EQ(grid.logHeight, -44);
  EXPECT_EQ(grid.weight, 700);
  // A w:charSpace that drives the unit to 0 or below leaves the heights as they were.
  for (int32_t space : {-43008, -100000}) {
    // Character space counts in 4096ths of a point: -43008 is -10.5 points, which exactly cancels
    // the default run's 21 half-points and makes the unit 0, and -100000 takes it below.
    section.gridCharSpace = space;
    DocxDocument::MakeGridFontDesc(&grid, document, &source);
    EXPECT_DOUBLE_EQ(grid.height, 25.0) << space;
    EXPECT_EQ(grid.logHeight, -25) << space;
  }
  // A run size read as 2^31 - 1 half-points: a height no int holds keeps the source's.
  section.gridCharSpace = 0;
  current.size = 2147483647;
  // The same grid record is used again, so its heights must be written back from the source each
  // time; left alone, they could pass on the values of an earlier call.
  DocxDocument::MakeGridFontDesc(&grid, document, &source);
  EXPECT_DOUBLE_EQ(grid.height, 25.0);
  EXPECT_EQ(grid.logHeight, -25);
  // These records are on the stack, so they are detached before Delete can follow the pointers.
  document->defaultRun = document->currentRun = nullptr;
  DocxDocument::Delete(VK_SRC, document);
}
