/*
 * Runs the RTF parser over short in-memory documents and checks what it leaves behind: the status,
 * the body as a list of strings, and the settings, sections and runs of the document model. Two
 * tables feed parameterised tests, one for inputs with known text and one for inputs that must
 * fail; the remaining tests cover limits and state that the item list cannot show. One test
 * bypasses Parse and calls the control word reader directly on a handle it opens and closes
 * itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfKeywords.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::BodyItems;
using rtf_test::Parse;
using rtf_test::Parsed;

using Items = std::vector<std::string>;

// One input and the items its body must hold: a UTF-8 string per paragraph, with page, column and
// section breaks as items of their own.
struct TextCase {
  const char* name;
  const char* rtf;
  Items items;
};

class RtfText : public ::testing::TestWithParam<TextCase> {};

TEST_P(RtfText, BodyHoldsTheseItems) {
  const TextCase& c = GetParam();
  Parsed parsed = Parse(c.rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(BodyItems(parsed.document), c.items);
}

const TextCase kTextCases[] = {
    {"Plain", "{\\rtf1 Hello}", {"Hello"}},
    {"TrailingBytesIgnored", "{\\rtf1 a}trailing", {"a"}},
    {"OpenOuterGroupIsReadToTheEnd", "{\\rtf1 {\\b x}", {"x"}},
    {"HexEscapeMergesIntoTheRun", "{\\rtf1 caf\\'e9}", {"caf\xC3\xA9"}},
    {"UnassignedCp1252Byte", "{\\rtf1 \\'81}", {"\xEF\xBF\xBD"}},
    {"SpaceAfterHexEscape", "{\\rtf1 d\\'e9j\\'e0 vu \\'97 x}", {"d\xC3\xA9j\xC3\xA0 vu \xE2\x80\x94 x"}},
    {"LiteralEscapes", "{\\rtf1 \\{a\\}\\\\b\\~c\\_d\\-e}", {"{a}\\b c-de"}},
    {"TabByteEndsTheRun", "{\\rtf1 a\tb}", {"a\tb"}},
    {"TabWords", "{\\rtf1 a\\tab\\tab b}", {"a\t\tb"}},
    {"BackslashNewlineEndsParagraph", "{\\rtf1 one\\\ntwo}", {"one", "two"}},
    {"BackslashCrLfEndsParagraph", "{\\rtf1 one\\\r\ntwo}", {"one", "two"}},
    {"LineBreaksDropped", "{\\rtf1 wo\r\nrd}", {"word"}},
    {"NegativeParameterWordHasNone", "{\\rtf1 \\li-x}", {"x"}},
    {"PageBreak", "{\\rtf1 a\\page b}", {"a", "<page>", "b"}},
    {"ColumnBreak", "{\\rtf1 a\\column b}", {"a", "<column>", "b"}},
    {"SectionBreak", "{\\rtf1 a\\sect b}", {"a", "<section>", "b"}},
    {"TwoParagraphEnds", "{\\rtf1 \\par\\par}", {"", "", ""}},
    {"OnlyTheHeader", "{\\rtf1}", {""}},
    {"UnicodeWithHexFallback", "{\\rtf1 \\u8212\\'97}", {"\xE2\x80\x94"}},
    {"UnicodeWithoutFallback", "{\\rtf1 \\uc0\\u8212 x}", {"\xE2\x80\x94x"}},
    {"TwoUnicodeWordsOneRun", "{\\rtf1 \\u8212\\'97\\u8211\\'96 end}", {"\xE2\x80\x94\xE2\x80\x93 end"}},
    {"NegativeUnicodeIsAbove32767", "{\\rtf1 \\u-3913?}", {"\xEF\x82\xB7"}},
    {"UnicodeMinimum", "{\\rtf1 \\u-32768?}", {"\xE8\x80\x80"}},
    {"UnicodeSurrogatePair", "{\\rtf1 \\u-10179?\\u-8704?}", {"\xF0\x9F\x98\x80"}},
    {"UnicodeTwoFallbackCharacters", "{\\rtf1 \\uc2\\u233 ab c}", {"\xC3\xA9 c"}},
    {"UnicodeFallbackControlWord", "{\\rtf1 \\uc1\\u233\\emdash x}", {"\xC3\xA9x"}},
    {"IgnorableUnknownDestinationDropped", "{\\rtf1 a{\\*\\unknownword lost}b}", {"ab"}},
    {"UnknownWordKeepsText", "{\\rtf1 a{\\unknownword kept}b}", {"akeptb"}},
    {"ListTextSkipped", "{\\rtf1 {\\listtext\\tab 1.}item}", {"item"}},
    {"Symbols", "{\\rtf1 \\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote}",
     {"\xE2\x80\xA2\xE2\x80\x94\xE2\x80\x93\xE2\x80\x98\xE2\x80\x99\xE2\x80\x9C\xE2\x80\x9D"}},
    {"LineWord", "{\\rtf1 a\\line b}", {"a\nb"}},
    {"FontTableNeverText", "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red1\\green2\\blue3;}x}", {"x"}},
    {"BinaryDataNeverText", "{\\rtf1 a{\\*\\blob\\bin3 {}}b}", {"ab"}},
    {"BinaryDataOutsideIgnorable", "{\\rtf1 a\\bin3 }{} b}", {"a b"}},
    {"FieldResultStays", "{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}}}", {"7"}},
    {"Cp1251FromAnsicpg", "{\\rtf1\\ansi\\ansicpg1251 \\'e0\\'e1}", {"\xD0\xB0\xD0\xB1"}},
    {"Cp1253FromAnsicpg", "{\\rtf1\\ansi\\ansicpg1253 \\'e1}", {"\xCE\xB1"}},
    {"CodePageWord", "{\\rtf1 {\\cpg1251 \\'e0}}", {"\xD0\xB0"}},
    {"DoubleByteKeptTogether", "{\\rtf1\\ansicpg932 \\'82\\'a0\\'81@}", {"\xE3\x81\x82\xE3\x80\x80"}},
};

// The table name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, RtfText, ::testing::ValuesIn(kTextCases),
                         [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

struct FailCase {
  const char* name;
  std::string rtf;
  int status;
};

class RtfParseFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(RtfParseFailure, GivesTheStatus) {
  const FailCase& c = GetParam();
  Parsed parsed = Parse(c.rtf);
  EXPECT_EQ(parsed.status, c.status);
}

std::string Letters(int n) { return std::string(static_cast<size_t>(n), 'q'); }

// Stopping inside text or a control word is a read error, whereas stopping right after a closing
// brace is accepted in the table above. DeepGroups also ends early, so its format error shows that
// the nesting limit is met before the end of the file.
const FailCase kFailCases[] = {
    {"EndsInsideText", "{\\rtf1 a", VK_ERR_FILE_READ},
    {"EndsInsideControlWord", "{\\rtf1 \\par", VK_ERR_FILE_READ},
    {"ThirtyLetters", "{\\rtf1 \\" + Letters(30) + " x}", VK_ERR_FORMAT},
    {"TwentyDigits", "{\\rtf1 \\li12345678901234567890 x}", VK_ERR_FORMAT},
    {"BadHexDigits", "{\\rtf1 \\'zz}", VK_ERR_FORMAT},
    {"BinaryBeyondTheFile", "{\\rtf1 \\bin2147483647 x}", VK_ERR_FILE_READ},
    {"DeepGroups", "{\\rtf1 " + std::string(100000, '{') + "x", VK_ERR_FORMAT},
};

INSTANTIATE_TEST_SUITE_P(Cases, RtfParseFailure, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

// The accepted side of the limits in the failure table: 29 letters pass where 30 fail, and 19
// digits pass where 20 fail, with a minus sign not counted.
TEST(RtfTokenizer, WordLimitsAndParameters) {
  Parsed ok = Parse("{\\rtf1 \\" + Letters(29) + " x}");
  EXPECT_EQ(ok.status, VK_SUCCESS);
  Parsed digits = Parse("{\\rtf1 \\li1234567890123456789 x}");
  EXPECT_EQ(digits.status, VK_SUCCESS);
  Parsed big = Parse("{\\rtf1 \\li-9223372036854775808 x}");
  EXPECT_EQ(big.status, VK_SUCCESS);
}

TEST(RtfTokenizer, ControlWordTokens) {
  struct Case {
    const char* input;
    const char* text;
    // Tells an explicit zero, which switches a property off as in \b0, from a missing parameter,
    // since both leave param at 0. A minus without digits, as in li-x, is no parameter.
    int hasParam;
    int param;
  } cases[] = {
      {"b0 ", "b", 1, 0}, {"b x", "b", 0, 0}, {"li-720 ", "li", 1, -720}, {"li-x", "li", 0, 0},
      {"fs24x", "fs", 1, 24},
  };
  for (const Case& c : cases) {
    rtf_test::MemoryFile file(c.input);
    RtfInputReader reader;
    reader.file = file.Open();
    reader.fileSize = static_cast<int64_t>(std::string(c.input).size());
    RtfParserState state{};
    RtfToken token;
    ASSERT_EQ(RtfParser_ReadControlWord(&reader, &state, &token), VK_SUCCESS) << c.input;
    EXPECT_STREQ(token.text, c.text);
    EXPECT_EQ(token.hasParam, c.hasParam) << c.input;
    EXPECT_EQ(token.param, c.param) << c.input;
    V_RedirectedClose(reader.file);
  }
}

TEST(RtfTokenizer, LongTextIsSplitIntoBoundedRuns) {
  const std::string text(250000, 'a');
  Parsed parsed = Parse("{\\rtf1 " + text + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParagraph* paragraph = parsed.document->body->items[0].paragraph;
  ASSERT_GE(paragraph->runCount, 2);
  size_t total = 0;
  for (int32_t i = 0; i < paragraph->runCount; ++i) {
    // A run may pass 100000 bytes by less than 32768, so 250000 letters need at least two runs.
    // The sum then shows that no byte is lost at a split.
    EXPECT_LT(paragraph->runs[i].text->length, 100000u + 32768u);
    total += paragraph->runs[i].text->length;
  }
  EXPECT_EQ(total, text.size());
}

TEST(RtfTokenizer, GroupsRestoreTheState) {
  Parsed parsed = Parse("{\\rtf1 {\\cpg1251\\uc2 a}\\'e0}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  // Byte E0 is a Cyrillic letter in 1251 and an a with grave in 1252, so C3 A0 shows that the code
  // page set in the group ended with it.
  EXPECT_EQ(BodyItems(parsed.document), Items({"a\xC3\xA0"}));
  EXPECT_EQ(parsed.document->body->group.ucSkip, 1);
  EXPECT_EQ(parsed.document->body->depth, 0);
  EXPECT_EQ(parsed.document->body->groupStack, nullptr);
}

TEST(RtfDocumentModel, DefaultsOfAnEmptyDocument) {
  Parsed parsed = Parse("{\\rtf1}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  EXPECT_EQ(d->settings.defaultTab, 720);
  EXPECT_EQ(d->settings.paperWidth, 12240);
  EXPECT_EQ(d->settings.paperHeight, 15840);
  ASSERT_EQ(d->sectionCount, 1);
  const RtfSectionProps& s = d->sections[0].props;
  EXPECT_EQ(s.pageWidth, 12240);
  EXPECT_EQ(s.marginLeft, 1440);
  EXPECT_EQ(s.columnCount, 1);
  EXPECT_EQ(s.columnDefs[0].spaceAfter, 720);
  // The single column takes the page less both margins: 12240 - 2880 = 9360 twips.
  EXPECT_EQ(s.columnDefs[0].width, 12240 - 2 * 1440);
  ASSERT_EQ(d->body->itemCount, 1);
  EXPECT_EQ(d->body->items[0].paragraph->runCount, 0);
}

TEST(RtfDocumentModel, PaperAndMarginLimits) {
  struct Case {
    const char* words;
    int32_t width, height, left;
  } cases[] = {
      {"\\paperw-5\\paperh-5", 31681, 64800, 1440},
      {"\\paperw40000\\paperh40000\\margl40000", 12240, 15840, 1800},
      {"\\paperw11906\\paperh16838\\margl-31681", 11906, 16838, -31681},
  };
  // Values out of range are replaced, not moved to the nearest limit: negative paper sizes give
  // 31681 and 64800, 40000 gives the default paper, and a left margin of 40000 gives 1800,
  // although an unwritten one is 1440. A section without a page width of its own takes the
  // paper's.
  for (const Case& c : cases) {
    Parsed parsed = Parse(std::string("{\\rtf1") + c.words + " x}");
    ASSERT_EQ(parsed.status, VK_SUCCESS);
    EXPECT_EQ(parsed.document->settings.paperWidth, c.width) << c.words;
    EXPECT_EQ(parsed.document->settings.paperHeight, c.height) << c.words;
    EXPECT_EQ(parsed.document->settings.marginLeft, c.left) << c.words;
    EXPECT_EQ(parsed.document->sections[0].props.pageWidth, c.width) << c.words;
  }
}

TEST(RtfDocumentModel, SectionsAndColumns) {
  Parsed parsed = Parse("{\\rtf1\\paperw12240 \\pgwsxn10000\\pghsxn20000\\cols3\\colsx500 a\\sect\\pgwsxn9000 b}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfDocument* d = parsed.document;
  ASSERT_EQ(d->sectionCount, 2);
  EXPECT_EQ(d->sections[0].props.pageWidth, 10000);
  EXPECT_EQ(d->sections[0].props.pageHeight, 20000);
  EXPECT_EQ(d->sections[0].lastItem, -1);
  EXPECT_EQ(d->sections[1].firstItem, 0);
  EXPECT_EQ(d->sections[1].props.pageWidth, 9000);
  // Three columns have two gaps between them: (7120 - 1000) / 3 = 2040. The entry after the last
  // column stays 0.
  const int16_t width = static_cast<int16_t>(((10000 - 2880) - 2 * 500) / 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d->sections[0].props.columnDefs[i].width, width);
  EXPECT_EQ(d->sections[0].props.columnDefs[3].width, 0);
}

TEST(RtfDocumentModel, ColumnCountsOutsideTheLimits) {
  // The column width comes from a division by the count, so zero is the critical case here; the
  // others are negative or very large counts that could index past the column definitions.
  const char* counts[] = {"\\cols0", "\\cols14", "\\cols32767", "\\cols-3"};
  for (const char* words : counts) {
    Parsed parsed = Parse(std::string("{\\rtf1") + words + " a\\sect b}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << words;
    for (int s = 0; s < parsed.document->sectionCount; ++s)
      for (int i = 0; i < kRtfMaxColumns; ++i) EXPECT_GT(parsed.document->sections[s].props.columnDefs[i].width, -32768);
  }
}

TEST(RtfDocumentModel, InformationOnlyStopsAtTheFirstPageSize) {
  // The input stops inside text, which a full parse reports as a read error. Success with one
  // section shows that the second argument ends the parse before \sect.
  Parsed parsed = Parse("{\\rtf1 \\pgwsxn11906\\pghsxn16838 a\\sect\\pgwsxn1\\pghsxn1 b", 1);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(parsed.document->sections[0].props.pageWidth, 11906);
  EXPECT_EQ(parsed.document->sections[0].props.pageHeight, 16838);
  EXPECT_EQ(parsed.document->sectionCount, 1);
}

TEST(RtfDocumentModel, PlainIsUndoneAtTheGroupEnd) {
  Parsed parsed = Parse("{\\rtf1\\ansicpg1251 {\\plain a}{\\cpg1253 b}c}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParagraph* paragraph = parsed.document->body->items[0].paragraph;
  ASSERT_EQ(paragraph->runCount, 3);
  EXPECT_EQ(paragraph->runs[0].charProps.codePage, 1251);
  EXPECT_EQ(paragraph->runs[0].charProps.fontSize, 24);
  EXPECT_EQ(paragraph->runs[1].charProps.codePage, 1253);
  // \plain set 1251 inside its group; after the group the value is 0 again, as it was before.
  EXPECT_EQ(paragraph->runs[2].charProps.codePage, 0);
}

TEST(RtfDocumentModel, EmptyParagraphKeepsAnUncountedRun) {
  Parsed parsed = Parse("{\\rtf1 \\par\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParserState* body = parsed.document->body;
  ASSERT_EQ(body->itemCount, 3);
  for (int i = 0; i < 2; ++i) {
    const RtfParagraph* p = body->items[i].paragraph;
    EXPECT_EQ(p->runCount, 0);
    ASSERT_NE(p->runs, nullptr);
    // This entry lies past runCount but is allocated and holds the formatting of the empty
    // paragraph, so a loop up to runCount does not see it.
    EXPECT_EQ(p->runs[0].charProps.fontSize, 24);
  }
}

}  // namespace
