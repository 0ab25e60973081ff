// Lists: the list and override tables, number texts of every format, the
// counters in document order, and the labels' layout and drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "RtfLayout.h"
#include "RtfLists.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

extern "C" int fltLoad(FilterLoadRecord* record);

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;

const char kLists[] =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}{\\f1 Symbol;}}"
    "{\\*\\listtable"
    "{\\list\\listtemplateid1"
    "{\\listlevel\\levelnfc0\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"
    "\\fi-360\\li720}"
    "{\\listlevel\\levelnfc4\\leveljc0\\levelfollow0\\levelstartat1{\\leveltext\\'04\\'00.\\'01.;}"
    "{\\levelnumbers\\'01\\'03;}\\fi-360\\li1440}"
    "\\listid100}"
    "{\\list{\\listlevel\\levelnfc23\\levelfollow1{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\f1\\fi-360\\li720}"
    "\\listid200}"
    "{\\list{\\listlevel\\levelnfc3\\levelstartat27{\\leveltext\\'01\\'00;}{\\levelnumbers\\'01;}}\\listid300}"
    "{\\list{\\listlevel\\levelnfc1\\levelstartat1994\\levelfollow2{\\leveltext\\'02\\'00);}{\\levelnumbers\\'01;}}"
    "\\listid400}"
    "{\\list\\listsimple{\\listlevel\\levelnfc0\\levellegal\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}}"
    "{\\listlevel\\levelnfc2\\levellegal\\levelstartat1{\\leveltext\\'03\\'00.\\'01;}{\\levelnumbers\\'01\\'03;}}"
    "\\listid500}}"
    "{\\*\\listoverridetable{\\listoverride\\listid100\\listoverridecount0\\ls1}"
    "{\\listoverride\\listid200\\listoverridecount0\\ls2}{\\listoverride\\listid300\\listoverridecount0\\ls3}"
    "{\\listoverride\\listid400\\listoverridecount0\\ls4}"
    "{\\listoverride\\listid100\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls5}"
    "{\\listoverride\\listid500\\listoverridecount0\\ls6}{\\listoverride\\listid999\\ls7}}"
    "\\pard\\ls1\\ilvl0\\fi-360\\li720 One\\par"
    "\\pard\\ls1\\ilvl0\\fi-360\\li720 Two\\par"
    "\\pard\\ls1\\ilvl1\\fi-360\\li1440 Sub a\\par"
    "\\pard\\ls1\\ilvl1\\fi-360\\li1440 Sub b\\par"
    "\\pard\\ls1\\ilvl0\\fi-360\\li720 Three\\par"
    "\\pard\\ls1\\ilvl1\\fi-360\\li1440 Sub again\\par"
    "\\pard\\ls2\\fi-360\\li720 Bullet\\par"
    "\\pard\\ls3 Letters\\par"
    "\\pard\\ls4 Roman\\par"
    "\\pard\\ls1\\ilvl100 Clamped\\par"
    "\\pard\\ls9 No override\\par"
    "\\pard\\ls7 No list\\par"
    "\\pard\\ls5\\ilvl0 Restart\\par"
    "\\pard\\ls6\\ilvl0 Legal\\par"
    "\\pard\\ls6\\ilvl1 Legal sub\\par"
    "\\pard Plain\\par}";

std::vector<std::string> ListLabels(const RtfDocument* document) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < document->body->itemCount; ++i) {
    const RtfContentItem& item = document->body->items[i];
    if (item.kind != kRtfItemParagraph || item.paragraph->runCount == 0) continue;
    const auto* number = static_cast<const RtfListNumber*>(item.paragraph->listNumber);
    out.push_back(number ? std::string("[") + number->text + "]" : "-");
  }
  return out;
}

const RtfParaLayout* ListLayoutOf(const RtfDocument* d, int32_t item) {
  return static_cast<const RtfParaLayout*>(d->body->items[item].paragraph->layout);
}

TEST(RtfLists, NumbersInDocumentOrder) {
  Parsed parsed = Parse(kLists);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(parsed.document->listCount, 5);
  EXPECT_EQ(parsed.document->overrideCount, 7);
  // Numbers 1-3 with a period; the second level shows the parent's number
  // and restarts after each first-level paragraph; bullets, letters from 27,
  // roman from 1994 with nothing after; a level beyond 8 uses level 8 (no
  // template: empty); unknown overrides and lists give no label; an
  // override's start restarts the list; legal levels show decimal parents.
  EXPECT_EQ(ListLabels(parsed.document),
            std::vector<std::string>({"[1.]", "[2.]", "[2.a.]", "[2.b.]", "[3.]", "[3.a.]", "[\xE2\x80\xA2]", "[AA]",
                                      "[MCMXCIV)]", "[]", "-", "-", "[5.]", "[1.]", "[1.i]", "-"}));
}

TEST(RtfLists, LabelsMoveTheFirstLine) {
  Parsed parsed = Parse(kLists);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  // li720 fi-360: the label at 360 twips, the text at the left indent, the
  // tab stop it implies (150 pixels an inch).
  const RtfParaLayout* one = ListLayoutOf(parsed.document, 0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->hasListLabel, 1);
  EXPECT_NEAR(one->listX, 37.5, 1e-6);
  EXPECT_GT(one->listWidth, 5);
  EXPECT_NEAR(one->leftIndent + one->firstIndent, 75.0, 1e-6);
  // A space follows the bullet: the text starts right after it.
  const RtfParaLayout* bullet = ListLayoutOf(parsed.document, 6);
  EXPECT_EQ(bullet->hasListLabel, 1);
  const double start = bullet->leftIndent + bullet->firstIndent;
  EXPECT_GT(start, bullet->listX + bullet->listWidth);
  EXPECT_LT(start, bullet->listX + bullet->listWidth + 10);
  // Nothing after the roman number.
  const RtfParaLayout* roman = ListLayoutOf(parsed.document, 8);
  EXPECT_NEAR(roman->leftIndent + roman->firstIndent, roman->listX + roman->listWidth, 1e-6);
  EXPECT_EQ(ListLayoutOf(parsed.document, 15)->hasListLabel, 0);
}

TEST(RtfLists, SplitParagraphKeepsItsNumber) {
  std::string rtf = std::string(kLists).substr(0, std::string(kLists).find("\\pard\\ls1"));
  rtf.insert(6, "\\paperh2000\\margt200\\margb200 ");
  rtf += "\\pard\\ls1\\ilvl0 First\\par\\pard\\ls1\\ilvl0\\sl-300 ";
  for (int i = 0; i < 20; ++i) rtf += "Line " + std::to_string(i) + "\\line ";
  rtf += "\\par\\pard\\ls1\\ilvl0 After\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_GT(parsed.document->layout->pageCount, 1);
  EXPECT_EQ(ListLabels(parsed.document), std::vector<std::string>({"[1.]", "[2.]", "[3.]"}));
}

TEST(RtfLists, RomanAndLetters) {
  struct Case {
    int32_t value;
    int letters;  // 0 roman
    int32_t upper;
    int32_t length;
    const char* want;
  };
  const Case cases[] = {
      {1994, 0, 1, 32, "MCMXCIV"}, {1994, 0, 0, 32, "mcmxciv"}, {4, 0, 1, 32, "IV"},   {3999, 0, 1, 32, "MMMCMXCIX"},
      {0, 0, 1, 32, ""},           {3000, 0, 1, 3, "MM"},      {1, 1, 1, 32, "A"},    {26, 1, 1, 32, "Z"},
      {27, 1, 1, 32, "AA"},        {52, 1, 0, 32, "zz"},       {53, 1, 1, 32, "AAA"}, {0, 1, 1, 32, "Z"},
      {-5, 1, 1, 32, "Z"},
  };
  for (const Case& c : cases) {
    char buffer[32];
    if (c.letters) RtfList_FormatLetters(c.value, c.upper, buffer, c.length);
    else RtfList_FormatRoman(c.value, c.upper, buffer, c.length);
    EXPECT_STREQ(buffer, c.want) << c.value;
  }
  // Beyond 10^9 both stop at the buffer's end.
  char buffer[16];
  RtfList_FormatRoman(2000000000, 1, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer), std::string(15, 'M'));
  RtfList_FormatLetters(2000000000, 0, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer).size(), 15u);
}

// Symbol and Wingdings bullets become the characters LibreOffice draws for
// them (its PDF of a Wingdings U+F0FC list shows OpenSymbol's U+2713).
TEST(RtfLists, SymbolFaceBulletsShowTheirCharacters) {
  struct Case {
    const char* face;
    const char* levelText;
    const char* label;
  } cases[] = {
      {"Wingdings", "\\u-3844 ?", "\xE2\x9C\x93"},   // U+F0FC: check mark
      {"Wingdings", "\\'6c", "\xE2\x97\x8F"},        // "l": black circle
      {"Wingdings", "\\u-3929 ?", "\xE2\x96\xAA"},   // U+F0A7: small square
      {"Symbol", "\\u-3913 ?", "\xE2\x80\xA2"},      // U+F0B7: bullet
      {"Symbol", "\\u-3929 ?", "\xE2\x99\xA3"},      // U+F0A7: club
      {"Times New Roman", "\\u-3929 ?", "\xE2\x96\xAA"},  // no symbol face: as Wingdings
      {"Times New Roman", "\\u-3913 ?", "\xE2\x80\xA2"},  // and else as Symbol
      {"Times New Roman", "\\'6c", "l"},
  };
  for (const Case& c : cases) {
    const std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f7\\fcharset2 ") + c.face +
                            ";}}{\\*\\listtable{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01" + c.levelText +
                            ";}{\\levelnumbers;}\\f7}\\listid1}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
                            "\\pard\\ls1 Item\\par}";
    Parsed parsed = Parse(rtf);
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.face << " " << c.levelText;
    EXPECT_EQ(ListLabels(parsed.document), std::vector<std::string>{std::string("[") + c.label + "]"})
        << c.face << " " << c.levelText;
  }
}

TEST(RtfLists, PlaceholderNamingNoLevelIsText) {
  RtfList list{};
  for (RtfListLevel& level : list.levels) level.counter = 2;
  uint16_t text[] = {12, '.', 0};
  uint16_t numbers[] = {1, 3};
  RtfListLevel& level = list.levels[0];
  level.text = text;
  level.textLength = level.textCapacity = 3;
  level.numbers = numbers;
  level.numberCount = 2;
  char buffer[128];
  RtfList_FormatNumberText(&list, &level, 0, buffer);
  EXPECT_EQ(std::string(buffer), std::string("\x0c.1"));
}

TEST(RtfLists, HostileTablesStayBounded) {
  std::string rtf = "{\\rtf1{\\*\\listtable{\\list";
  for (int i = 0; i < 12; ++i)
    rtf += "{\\listlevel\\levelstartat-5{\\leveltext\\'05\\'09\\'ff\\'00\\'08.;}{\\levelnumbers\\'01\\'02\\'03\\'04;}}";
  rtf += "{\\listlevel\\levelstartat2147483647{\\leveltext\\'01\\'00;}{\\levelnumbers\\'01;}}\\listid1}}";
  rtf += "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount9";
  for (int i = 0; i < 20; ++i) rtf += "{\\lfolevel{\\listlevel\\levelnfc3}}";
  rtf += "\\ls1}}\\pard\\ls1\\ilvl-1 A\\par\\pard\\ls1\\ilvl8 B\\par\\pard\\ls1 C\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const auto labels = ListLabels(parsed.document);
  ASSERT_EQ(labels.size(), 3u);
  // Placeholders 9 and 255 are text; 0 and 8 are numbers; a tenth level is
  // not read as a level.
  EXPECT_EQ(labels[0], std::string("[\x09\xC3\xBF-5-5.]"));
  EXPECT_EQ(labels[2], std::string("[\x09\xC3\xBF-4-4.]"));
}
}  // namespace
