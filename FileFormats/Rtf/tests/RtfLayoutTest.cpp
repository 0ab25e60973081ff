// Pagination: the page walk, paragraph cuts under keep and widow rules, and
// the text measuring behind them (fonts, widths, lines, tabs, grids).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "RtfHeaders.h"
#include "RtfLayout.h"
#include "RtfMemory.h"
#include "RtfTableLayout.h"
#include "RtfTestSupport.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;

// Exact lines of 300 twips (31.25 pixels) on a page whose body holds ten of
// them and a little more (3100 twips).
const char kTenLinePage[] = "{\\rtf1\\paperw12240\\paperh4100\\margt500\\margb500 ";

std::string Lines(int count, const char* prefix = "L") {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += "\\line ";
    text += prefix + std::to_string(i);
  }
  return text;
}

std::string Para(const std::string& words, const char* props = "") {
  return std::string("\\pard\\sl-300") + props + " " + words + "\\par ";
}

const RtfParaLayout* LayoutOf(const RtfDocument* d, int32_t item) {
  return static_cast<const RtfParaLayout*>(d->body->items[item].paragraph->layout);
}

struct PageEdge {
  int32_t startIndex, startLine, endIndex, endLine;
};

std::vector<PageEdge> Edges(const RtfDocument* d) {
  std::vector<PageEdge> out;
  for (int32_t p = 0; p < d->layout->pageCount; ++p) {
    const RtfPage& page = d->layout->pages[p];
    out.push_back({page.start.index, page.start.hasParaSplit ? page.start.paraSplit.firstLine : 0, page.end.index,
                   page.end.hasParaSplit ? page.end.paraSplit.lastLine : -1});
  }
  return out;
}

struct PageCountCase {
  const char* name;
  std::string rtf;
  int32_t status;
  int32_t pages;
};

class RtfPageCount : public ::testing::TestWithParam<PageCountCase> {};

TEST_P(RtfPageCount, WalkGivesThePages) {
  const PageCountCase& c = GetParam();
  Parsed parsed = Parse(c.rtf);
  ASSERT_EQ(parsed.status, c.status) << c.name;
  if (c.status != VK_SUCCESS) return;
  EXPECT_EQ(parsed.document->pageCount, c.pages) << c.name;
  EXPECT_EQ(parsed.document->layout->finalPageCount, c.pages) << c.name;
  for (int32_t p = 0; p < parsed.document->layout->pageCount; ++p)
    EXPECT_TRUE(std::isfinite(parsed.document->layout->curY)) << c.name;
}

std::string Columns(int count) {
  std::string rtf = "{\\rtf1\\cols" + std::to_string(count) + " ";
  for (int i = 0; i < count; ++i) rtf += "c" + std::to_string(i) + "\\column ";
  return rtf + "end\\par}";
}

// One letter a line, each line taller than the page: a page per letter.
std::string LetterPages(int letters) {
  return "{\\rtf1\\paperw1000\\paperh1000\\margl0\\margr0\\margt0\\margb0\\fs400 " + std::string(letters, 'W') + "}";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfPageCount,
    ::testing::Values(
        PageCountCase{"EmptyDocument", "{\\rtf1}", VK_SUCCESS, 1},
        PageCountCase{"OneParagraph", "{\\rtf1 Hello\\par}", VK_SUCCESS, 1},
        PageCountCase{"TrailingSectionBreak", "{\\rtf1 a\\par\\sect }", VK_SUCCESS, 1},
        PageCountCase{"TrailingPageBreakAddsAPage", "{\\rtf1 a\\page b\\par}", VK_SUCCESS, 2},
        PageCountCase{"OddSectionStartsOnePage", "{\\rtf1 a\\par\\sect\\sbkodd b\\par}", VK_SUCCESS, 2},
        PageCountCase{"EvenSectionStartsOnePage", "{\\rtf1 a\\par\\sect\\sbkeven b\\par}", VK_SUCCESS, 2},
        PageCountCase{"ContinuousSectionStaysOnPage", "{\\rtf1 a\\par\\sect\\sbknone b\\par}", VK_SUCCESS, 1},
        PageCountCase{"PageBreakBeforeAtTop", "{\\rtf1\\pard\\pagebb a\\par}", VK_SUCCESS, 1},
        PageCountCase{"PageBreakBeforeLater", "{\\rtf1 a\\par\\pard\\pagebb b\\par}", VK_SUCCESS, 2},
        PageCountCase{"PageBreakBeforeAfterPageBreak", "{\\rtf1 a\\page\\pard\\pagebb b\\par}", VK_SUCCESS, 2},
        PageCountCase{"LineTallerThanBodyStays", "{\\rtf1\\paperh3000\\margt100\\margb100 {\\fs600 X}\\par}", VK_SUCCESS, 1},
        PageCountCase{"TallLineAfterTextMoves", "{\\rtf1\\paperh3000\\margt100\\margb100 a\\par{\\fs600 X}\\par}", VK_SUCCESS, 2},
        // The twelfth break stands in the last column: "end" starts page 2.
        PageCountCase{"ThirteenColumns", Columns(12), VK_SUCCESS, 2},
        PageCountCase{"FourteenthColumnRefused", Columns(14), VK_ERR_FORMAT, 0},
        PageCountCase{"ColumnBreakInOneColumn", "{\\rtf1 a\\column b\\par}", VK_SUCCESS, 1},
        PageCountCase{"ColumnBreakInLastColumnStartsAPage", "{\\rtf1\\cols2 a\\column b\\column c\\par}", VK_SUCCESS, 2},
        PageCountCase{"ColumnBreakInFirstColumnStays", "{\\rtf1\\cols2 a\\column b\\par}", VK_SUCCESS, 1},
        PageCountCase{"NoBodyLeftStillEnds", "{\\rtf1\\margt31681\\margb31681 " + Lines(40) + "\\par}", VK_SUCCESS, 20},
        PageCountCase{"PaperOfNoHeight", "{\\rtf1\\paperh0 " + Lines(6) + "\\par}", VK_SUCCESS, 3},
        PageCountCase{"PagePerLetter", LetterPages(50), VK_SUCCESS, 50},
        PageCountCase{"PageCapStops", LetterPages(kRtfMaxPages + 1), VK_ERR_FORMAT, 0}));

// A \keepn paragraph that would be cut at the page end goes whole to the next
// page with the paragraph it keeps with, as LibreOffice lays it out; one
// taller than a page is still cut.
TEST(RtfPagination, KeepWithNextParagraphMovesWhole) {
  struct Case {
    int lines;
    const char* props;
    int32_t secondStartsAt;  // item that starts page 2
    int32_t firstLine;       // its first line there
  } cases[] = {{4, "", 1, 2}, {4, "\\keepn", 1, 0}, {14, "\\keepn", 1, 2}};
  for (const Case& c : cases) {
    Parsed parsed = Parse(std::string(kTenLinePage) + Para(Lines(8, "P")) + Para(Lines(c.lines, "K"), c.props) +
                          Para("N") + "}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.lines << c.props;
    ASSERT_GE(parsed.document->layout->pageCount, 2) << c.lines << c.props;
    const RtfLayoutPos& start = parsed.document->layout->pages[1].start;
    EXPECT_EQ(start.index, c.secondStartsAt) << c.lines << c.props;
    EXPECT_EQ(start.hasParaSplit ? start.paraSplit.firstLine : 0, c.firstLine) << c.lines << c.props;
  }
}

TEST(RtfPagination, TenExactLinesFillOnePage) {
  Parsed parsed = Parse(std::string(kTenLinePage) + Para(Lines(10)) + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(parsed.document->pageCount, 1);
  const RtfParaLayout* layout = LayoutOf(parsed.document, 0);
  ASSERT_EQ(layout->lineCount, 10);
  EXPECT_DOUBLE_EQ(layout->textHeight, 312.5);
}

struct WidowCase {
  const char* name;
  std::string body;
  std::vector<PageEdge> edges;
};

class RtfWidow : public ::testing::TestWithParam<WidowCase> {};

TEST_P(RtfWidow, CutFollowsTheRules) {
  const WidowCase& c = GetParam();
  Parsed parsed = Parse(std::string(kTenLinePage) + c.body + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS) << c.name;
  const std::vector<PageEdge> edges = Edges(parsed.document);
  ASSERT_EQ(edges.size(), c.edges.size()) << c.name;
  for (size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(edges[i].startIndex, c.edges[i].startIndex) << c.name << " page " << i;
    EXPECT_EQ(edges[i].startLine, c.edges[i].startLine) << c.name << " page " << i;
    EXPECT_EQ(edges[i].endIndex, c.edges[i].endIndex) << c.name << " page " << i;
    EXPECT_EQ(edges[i].endLine, c.edges[i].endLine) << c.name << " page " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfWidow,
    ::testing::Values(
        // Eleven lines, ten fit: widow control sends the last two on.
        WidowCase{"WidowKeepsTwoLines", Para(Lines(11), "\\widctlpar"), {{0, 0, 0, 8}, {0, 9, 1, -1}}},
        WidowCase{"NoWidowControlCutsAfterTen", Para(Lines(11), "\\nowidctlpar"), {{0, 0, 0, 9}, {0, 10, 1, -1}}},
        // Nine lines, then three of which only one fits: the three move whole.
        WidowCase{"OrphanMovesWhole", Para(Lines(9)) + Para(Lines(3, "M"), "\\widctlpar"), {{0, 0, 0, -1}, {1, 0, 2, -1}}},
        WidowCase{"OrphanStaysWithoutControl", Para(Lines(9)) + Para(Lines(3, "M"), "\\nowidctlpar"),
                  {{0, 0, 1, 0}, {1, 1, 2, -1}}},
        // Keep-together moves a paragraph whole even though lines would fit.
        WidowCase{"KeepMovesWhole", Para(Lines(7)) + Para(Lines(5, "K"), "\\keep"), {{0, 0, 0, -1}, {1, 0, 2, -1}}},
        // A paragraph longer than two pages becomes pieces, one page each.
        WidowCase{"PiecesOfATallParagraph", Para(Lines(25), "\\nowidctlpar"),
                  {{0, 0, 0, 9}, {0, 10, 0, 19}, {0, 20, 1, -1}}}),
    [](const ::testing::TestParamInfo<WidowCase>& info) { return std::string(info.param.name); });

TEST(RtfParagraphSpacing, ListParagraphsGetNoAutomaticSpace) {
  Parsed parsed = Parse("{\\rtf1\\pard\\ls1\\sbauto1\\saauto1 one\\par\\pard\\ls1\\sbauto1\\saauto1 two\\par"
                        "\\pard\\sbauto1\\saauto1 three\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const double r = 150.0 / 1440.0;
  EXPECT_EQ(LayoutOf(parsed.document, 0)->spaceBefore, 0);  // first of the document
  EXPECT_EQ(LayoutOf(parsed.document, 0)->spaceAfter, 0);   // the next is a list paragraph too
  EXPECT_EQ(LayoutOf(parsed.document, 1)->spaceBefore, 0);
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 1)->spaceAfter, 200 * r);
  // 100 twips before are not more than the 200 after the previous one.
  EXPECT_EQ(LayoutOf(parsed.document, 2)->spaceBefore, 0);
}

TEST(RtfParagraphSpacing, ContextualSpacingBetweenOneStyle) {
  Parsed parsed = Parse("{\\rtf1\\pard\\s1\\contextualspace\\sb100\\sa240 one\\par"
                        "\\pard\\s1\\contextualspace\\sb480\\sa240 two\\par\\pard\\s2\\sb480 three\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const double r = 150.0 / 1440.0;
  EXPECT_EQ(LayoutOf(parsed.document, 0)->spaceAfter, 0);
  EXPECT_EQ(LayoutOf(parsed.document, 1)->spaceBefore, 0);
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 1)->spaceAfter, 240 * r);
  // Another style keeps its space before in full once it exceeds the space after.
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 2)->spaceBefore, 480 * r);
}

TEST(RtfParagraphSpacing, SmallerSpaceBeforeDisappears) {
  Parsed parsed = Parse("{\\rtf1\\pard\\sa300 one\\par\\pard\\sb200 two\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(LayoutOf(parsed.document, 1)->spaceBefore, 0);
}

TEST(RtfTextFonts, MissingFontIsTimesNewRoman) {
  Parsed parsed = Parse("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fprq2 Arial;}}\\f7 x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfCharProps props = parsed.document->defaultCharProps;
  props.font = 7;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, parsed.document, &props, 150);
  EXPECT_STREQ(desc.faceName, "Times New Roman");
  EXPECT_EQ(desc.pitchAndFamily, 2);
  props.font = 0;
  RtfText_MakeFontDesc(&desc, parsed.document, &props, 150);
  EXPECT_STREQ(desc.faceName, "Arial");
  EXPECT_EQ(desc.pitchAndFamily, 2 | 2);
}

TEST(RtfTextFonts, SubAndSuperAtTwoThirds) {
  RtfCharProps props;
  RtfCharProps_Reset(&props);
  props.fontSize = 36;
  props.bold = 1;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, nullptr, &props, 150);
  EXPECT_DOUBLE_EQ(desc.height, 18 * 150 / 72.0);
  EXPECT_EQ(desc.logHeight, -38);
  EXPECT_EQ(desc.weight, 700);
  props.superscript = 1;
  RtfText_MakeFontDesc(&desc, nullptr, &props, 150);
  EXPECT_DOUBLE_EQ(desc.height, 18 * 150 / 72.0 * 2 / 3);
  props.superscript = 0;
  props.subscript = 1;
  RtfText_MakeFontDesc(&desc, nullptr, &props, 150);
  EXPECT_DOUBLE_EQ(desc.height, 25.0);
}

TEST(RtfTextLines, LongWordIsCutByCharacters) {
  const std::string word(300, 'W');
  Parsed parsed = Parse("{\\rtf1\\paperw3000\\margl500\\margr500 " + word + "\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParaLayout* layout = LayoutOf(parsed.document, 0);
  ASSERT_GT(layout->lineCount, 5);
  int32_t chars = 0;
  for (const RtfLine* line = layout->firstLine; line; line = line->next) {
    EXPECT_GE(line->lastChar, line->firstChar);  // every line holds a character
    EXPECT_LE(line->widthWithSpaces, layout->width + 0.01);
    chars += line->lastChar - line->firstChar + 1;
  }
  EXPECT_EQ(chars, 300);
}

TEST(RtfTextLines, NarrowColumnKeepsOneCharacterPerLine) {
  Parsed parsed = Parse("{\\rtf1\\paperw1000\\margl600\\margr600 abc\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(LayoutOf(parsed.document, 0)->lineCount, 3);
}

TEST(RtfTextLines, WordsWrapAtTheRightLimit) {
  std::string words;
  for (int i = 0; i < 60; ++i) words += "word ";
  Parsed parsed = Parse("{\\rtf1 " + words + "\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParaLayout* layout = LayoutOf(parsed.document, 0);
  ASSERT_GT(layout->lineCount, 1);
  for (const RtfLine* line = layout->firstLine; line; line = line->next) {
    EXPECT_LE(line->widthWithoutSpaces, layout->width + 0.01);
    // Lines break between words: each starts at a word's first letter.
    EXPECT_EQ(line->firstChar % 5, 0);
  }
}

struct LineHeightCase {
  const char* name;
  const char* props;
  double expected;  // pixels; < 0: times the natural height
};

class RtfLineHeight : public ::testing::TestWithParam<LineHeightCase> {};

TEST_P(RtfLineHeight, FollowsTheSpacing) {
  const LineHeightCase& c = GetParam();
  Parsed plain = Parse("{\\rtf1\\pard x\\par}");
  Parsed parsed = Parse(std::string("{\\rtf1\\pard") + c.props + " x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const double natural = LayoutOf(plain.document, 0)->firstLine->height;
  ASSERT_GT(natural, 10);
  const double height = LayoutOf(parsed.document, 0)->firstLine->height;
  if (c.expected >= 0) EXPECT_NEAR(height, c.expected, 1e-9) << c.name;
  else EXPECT_NEAR(height, -c.expected * natural, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RtfLineHeight,
    ::testing::Values(LineHeightCase{"Exact", "\\sl-300", 31.25},
                      LineHeightCase{"MultipleOfNatural", "\\sl300\\slmult1", -1.25},
                      LineHeightCase{"AtLeastBelowNatural", "\\sl20", -1.0},
                      LineHeightCase{"AtLeastAboveNatural", "\\sl720", 75.0},
                      LineHeightCase{"ZeroMultipleIsNatural", "\\sl0\\slmult1", -1.0},
                      // A line grid without a pitch does not snap.
                      LineHeightCase{"GridWithoutPitch", "\\sectspecifyl", -1.0},
                      LineHeightCase{"GridPitchZero", "\\sectspecifyl\\sectlinegrid0", -1.0},
                      LineHeightCase{"GridSnaps", "\\sectspecifyl\\sectlinegrid480", 50.0}),
    [](const ::testing::TestParamInfo<LineHeightCase>& info) { return std::string(info.param.name); });

TEST(RtfTextTabs, DefaultStopsEvery75Pixels) {
  Parsed parsed = Parse("{\\rtf1\\deftab720 x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfParaLayout layout{};
  RtfTabEntry entry{};
  RtfText_NextTabStop(parsed.document, parsed.document->layout, &layout, nullptr, &entry, 0, 0, 0);
  EXPECT_DOUBLE_EQ(entry.position, 75);
  RtfText_NextTabStop(parsed.document, parsed.document->layout, &layout, nullptr, &entry, 0, 75, 0);
  EXPECT_DOUBLE_EQ(entry.position, 150);
  // A default tab of no width falls back to half an inch.
  parsed.document->settings.defaultTab = 0;
  RtfText_NextTabStop(parsed.document, parsed.document->layout, &layout, nullptr, &entry, 0, 10, 0);
  EXPECT_DOUBLE_EQ(entry.position, 75);
  // A hanging indent is a stop on the first line.
  layout.leftIndent = 50;
  RtfText_NextTabStop(parsed.document, parsed.document->layout, &layout, nullptr, &entry, 0, 10, 0);
  EXPECT_DOUBLE_EQ(entry.position, 50);
}

TEST(RtfTextTabs, StopsOfTheParagraph) {
  Parsed parsed = Parse("{\\rtf1\\pard\\tqr\\tx4320\\tx-5\\tqc\\tx2880 a\\tab b\\tab c\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfParaLayout* layout = LayoutOf(parsed.document, 0);
  ASSERT_EQ(layout->tabCount, 2);
  EXPECT_EQ(layout->tabs[0].kind, 2);  // the centre stop at 300 pixels comes first
  EXPECT_EQ(layout->tabs[1].kind, 1);
  // Right and centre tabs pull the words after them back over the stop.
  const RtfLine* line = layout->firstLine;
  EXPECT_LT(line->curX, 4320 * 150 / 1440.0 + 0.01);
  EXPECT_GT(line->curX, 2880 * 150 / 1440.0);
}

TEST(RtfTextTabs, ManyTabsStayLinear) {
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 10000; ++i) rtf += "\\tab ";
  Parsed parsed = Parse(rtf + "x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_GT(LayoutOf(parsed.document, 0)->lineCount, 100);
}

TEST(RtfTextGrid, GridSizeRaisesToAMultiple) {
  Parsed parsed = Parse("{\\rtf1{\\stylesheet{\\fs21 Normal;}}\\sectspecifycl x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_EQ(parsed.document->layout->normalFontSize, 21);
  RtfSectionProps section = parsed.document->sections[0].props;
  EXPECT_EQ(RtfText_GridFontSize(parsed.document, &section, 24), 42);
  EXPECT_EQ(RtfText_GridFontSize(parsed.document, &section, 21), 21);
  section.gridExpand = 4096 * 2;  // two half-points more per grid cell
  EXPECT_EQ(RtfText_GridFontSize(parsed.document, &section, 24), 25);
  // A grid of no size keeps the run's size.
  parsed.document->layout->normalFontSize = 0;
  section.gridExpand = 0;
  EXPECT_EQ(RtfText_GridFontSize(parsed.document, &section, 24), 24);
}

TEST(RtfTextGrid, IdeographsMeasureOneEmEach) {
  // Three ideographs in a grid section: three ems of the grid font.
  Parsed parsed = Parse("{\\rtf1{\\stylesheet{\\fs24 Normal;}}\\sectspecifycl\\fs24 \\u26085?\\u26412?\\u35486?\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfCharProps props = parsed.document->body->items[0].paragraph->runs[0].charProps;
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, parsed.document, &props, 150);
  RtfLayoutContext* context = parsed.document->layout;
  DrawTextSize em{};
  ASSERT_EQ(RtfText_CharWidth(context->widthCache, context->engine, 0x2003, &desc, &em), VK_SUCCESS);
  const RtfParaLayout* layout = LayoutOf(parsed.document, 0);
  EXPECT_NEAR(layout->firstLine->widthWithSpaces, 3 * em.width, 0.01);
}

TEST(RtfTextCache, TwentyFirstFaceGrowsTheBucketByOne) {
  Parsed parsed = Parse("{\\rtf1 x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfCharWidthCache* cache = static_cast<RtfCharWidthCache*>(RtfMem_Alloc(sizeof(RtfCharWidthCache), __LINE__));
  ASSERT_NE(cache, nullptr);
  RtfCharProps props;
  RtfCharProps_Reset(&props);
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, nullptr, &props, 150);
  std::strcpy(desc.faceName, "Zeta");
  DrawTextSize size{};
  for (int i = 0; i < 22; ++i) {
    desc.height = 10 + i;  // a new face entry per size
    ASSERT_EQ(RtfText_CachedCharWidth(cache, parsed.document->layout->engine, 'a', &desc, &size), VK_SUCCESS);
    const RtfCharWidthBucket* bucket = cache->buckets['Z' - 'A'];
    ASSERT_NE(bucket, nullptr);
    EXPECT_EQ(bucket->count, i + 1);
    EXPECT_EQ(bucket->capacity, i < 20 ? 20 : i + 1);
  }
  // A face that does not begin with a letter is not cached.
  std::strcpy(desc.faceName, "3D");
  EXPECT_EQ(RtfText_CachedCharWidth(cache, parsed.document->layout->engine, 'a', &desc, &size), 2);
  RtfCharWidthCache_Free(cache);
}

TEST(RtfTextCache, RunWidthIsTheSumOfItsCharacters) {
  Parsed parsed = Parse("{\\rtf1 x\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfLayoutContext* context = parsed.document->layout;
  RtfCharProps props;
  RtfCharProps_Reset(&props);
  DrawFontDesc desc;
  RtfText_MakeFontDesc(&desc, parsed.document, &props, 150);
  DrawTextSize a{}, b{}, ab{};
  ASSERT_EQ(RtfText_MeasureRun(context->widthCache, context->engine, "A", 1, &desc, &a), VK_SUCCESS);
  ASSERT_EQ(RtfText_MeasureRun(context->widthCache, context->engine, "W", 1, &desc, &b), VK_SUCCESS);
  ASSERT_EQ(RtfText_MeasureRun(context->widthCache, context->engine, "AW", 2, &desc, &ab), VK_SUCCESS);
  EXPECT_GT(a.width, 0);
  EXPECT_DOUBLE_EQ(ab.width, a.width + b.width);
}

TEST(RtfTextCache, ScaledAndExpandedText) {
  Parsed plain = Parse("{\\rtf1 abcdefgh\\par}");
  Parsed scaled = Parse("{\\rtf1\\charscalex200 abcdefgh\\par}");
  Parsed zero = Parse("{\\rtf1\\charscalex0 abcdefgh\\par}");
  Parsed expanded = Parse("{\\rtf1\\expndtw144 abcdefgh\\par}");
  ASSERT_EQ(plain.status, VK_SUCCESS);
  const double w = LayoutOf(plain.document, 0)->firstLine->widthWithSpaces;
  EXPECT_NEAR(LayoutOf(scaled.document, 0)->firstLine->widthWithSpaces, std::trunc(2 * w), 1.0);
  EXPECT_TRUE(std::isfinite(LayoutOf(zero.document, 0)->firstLine->widthWithSpaces));
  EXPECT_NEAR(LayoutOf(expanded.document, 0)->firstLine->widthWithSpaces, w + 8 * 15.0, 0.01);
}

TEST(RtfPagination, SecondPaginationGivesTheSamePages) {
  std::string rtf = std::string(kTenLinePage);
  for (int i = 0; i < 12; ++i) rtf += Para(Lines(4));
  Parsed parsed = Parse(rtf + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const std::vector<PageEdge> first = Edges(parsed.document);
  ASSERT_EQ(RtfPageCalc_Paginate(parsed.document), VK_SUCCESS);
  const std::vector<PageEdge> second = Edges(parsed.document);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].endIndex, second[i].endIndex);
}

TEST(RtfPagination, BalancedColumnsBeforeAContinuousSection) {
  std::string rtf = "{\\rtf1\\cols2 ";
  for (int i = 0; i < 20; ++i) rtf += "Line " + std::to_string(i) + (i < 19 ? "\\par " : "");
  rtf += "\\sect\\sectd\\sbknone after\\par}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(parsed.document->pageCount, 1);
  const auto* section = static_cast<const RtfSectionLayout*>(parsed.document->sections[0].layout);
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(section->blockCount, 1);
  EXPECT_EQ(section->blocks[0].columnsUsed, 2);
  // Ten paragraphs in each column.
  EXPECT_EQ(section->blocks[0].columns[1].start.index, 10);
  const auto* next = static_cast<const RtfSectionLayout*>(parsed.document->sections[1].layout);
  ASSERT_NE(next, nullptr);
  EXPECT_NEAR(next->startY, section->balancedHeight, 0.5);
}

TEST(RtfPagination, SectionPagesOfTheirOwnSize) {
  std::string rtf = "{\\rtf1 ";
  rtf += Lines(3) + "\\par\\sect\\sectd\\pgwsxn8000\\pghsxn4100\\margtsxn500\\margbsxn500 " + Para(Lines(15)) + "}";
  Parsed parsed = Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_EQ(parsed.document->pageCount, 3);
  EXPECT_EQ(parsed.document->layout->pages[0].section, 0);
  EXPECT_EQ(parsed.document->layout->pages[1].section, 1);
  EXPECT_EQ(parsed.document->layout->pages[2].section, 1);
}
}  // namespace

namespace {
TEST(RtfBodyArea, TitlePageIsTheSectionsFirstPage) {
  Parsed parsed = Parse("{\\rtf1\\margt1440\\headery720 a\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  RtfDocument* d = parsed.document;
  RtfSection section{};
  section.props = d->sections[0].props;
  section.props.titlePage = 1;
  RtfHeaderFooter first{};
  first.height = 200;
  section.slots[kRtfHeaderFirst].record = &first;
  section.hasHeaderOrFooter = 1;
  section.hasHeader = 1;
  RtfSectionLayout layout{};
  layout.firstPage = 3;
  section.layout = &layout;
  RtfLayoutContext* c = d->layout;
  const double r = 150.0 / 1440.0;
  c->pageCount = 3;  // the section's first page: its first-page header
  RtfPageCalc_SetBodyArea(c, &section);
  EXPECT_DOUBLE_EQ(c->bodyTop, 720 * r + 200);
  c->pageCount = 1;  // the document's first page is not the section's
  RtfPageCalc_SetBodyArea(c, &section);
  EXPECT_DOUBLE_EQ(c->bodyTop, 1440 * r);
  c->pageCount = 4;
  RtfPageCalc_SetBodyArea(c, &section);
  EXPECT_DOUBLE_EQ(c->bodyTop, 1440 * r);
  section.layout = nullptr;
}

TEST(RtfBodyArea, NoRoomLeavesHalfAnInch) {
  Parsed parsed = Parse("{\\rtf1\\margt31681\\margb31681 a\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_DOUBLE_EQ(parsed.document->layout->bodyHeight, kRtfMinBodyHeight);
}
}  // namespace

namespace {
TEST(RtfHeaders, HeaderPushesTheBodyDown) {
  Parsed parsed = Parse("{\\rtf1\\margt1440\\headery720{\\header \\pard\\sl-300 H1\\line H2\\line H3\\line H4\\par}"
                        "\\pard\\sl-300 Body\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfSection& section = parsed.document->sections[0];
  ASSERT_NE(section.slots[kRtfHeader].record, nullptr);
  EXPECT_DOUBLE_EQ(section.slots[kRtfHeader].record->height, 4 * 31.25);
  // The body starts below \headery plus the header: 75 + 125 pixels.
  EXPECT_DOUBLE_EQ(parsed.document->layout->bodyTop, 200);
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 0)->y, 200);
}

// The header and footer a page shows (drawing) and measures: first pages
// take the first-page stories, left pages of facing pages the left ones,
// other pages the plain ones; all fall back to the right story, and a story
// not measured yet is drawn nowhere.
TEST(RtfHeaders, ChoiceOfThePageStories) {
  RtfDocument document{};
  RtfHeaderFooter slots[kRtfHeaderSlotCount] = {};
  struct Case {
    const char* what;
    int32_t facing, titlePage, page, forDrawing;
    std::vector<int> present, measured;
    int header, footer;  // slot index, -1 for none
  } cases[] = {
      {"plain story", 0, 0, 3, 1, {kRtfHeader, kRtfHeaderRight, kRtfFooter}, {kRtfHeader, kRtfHeaderRight, kRtfFooter},
       kRtfHeader, kRtfFooter},
      {"right story without a plain one", 0, 0, 3, 1, {kRtfHeaderRight, kRtfFooterRight},
       {kRtfHeaderRight, kRtfFooterRight}, kRtfHeaderRight, kRtfFooterRight},
      {"left page of facing pages", 1, 0, 2, 1, {kRtfHeaderLeft, kRtfHeaderRight, kRtfFooterLeft},
       {kRtfHeaderLeft, kRtfHeaderRight, kRtfFooterLeft}, kRtfHeaderLeft, kRtfFooterLeft},
      {"right page of facing pages", 1, 0, 3, 1, {kRtfHeaderLeft, kRtfHeaderRight}, {kRtfHeaderLeft, kRtfHeaderRight},
       kRtfHeaderRight, -1},
      {"left story not measured: the right one", 1, 0, 2, 1, {kRtfHeaderLeft, kRtfHeaderRight}, {kRtfHeaderRight},
       kRtfHeaderRight, -1},
      {"first page without a first-page header", 0, 1, 1, 1, {kRtfHeader, kRtfFooterFirst},
       {kRtfHeader, kRtfFooterFirst}, -1, kRtfFooterFirst},
      {"measuring: the plain story while not measured", 0, 0, 3, 0, {kRtfHeader, kRtfHeaderRight}, {},
       kRtfHeader, -1},
      {"measuring: the right story once the plain one is", 0, 0, 3, 0, {kRtfHeader, kRtfHeaderRight}, {kRtfHeader},
       kRtfHeaderRight, -1},
      {"measuring: a footer measured or not", 0, 0, 3, 0, {kRtfFooter}, {kRtfFooter}, -1, kRtfFooter},
  };
  for (const Case& c : cases) {
    RtfSection section{};
    section.props.titlePage = c.titlePage;
    section.hasHeaderOrFooter = 1;
    document.settings.facingPages = c.facing;
    for (int i = 0; i < kRtfHeaderSlotCount; ++i) slots[i].height = 0;
    for (int i : c.present) section.slots[i].record = &slots[i];
    for (int i : c.measured) slots[i].height = 10;
    RtfHeaderFooter* header = nullptr;
    RtfHeaderFooter* footer = nullptr;
    RtfSection_ChooseHeaderFooter(&document, &section, c.page, c.forDrawing, &header, &footer);
    EXPECT_EQ(header, c.header < 0 ? nullptr : &slots[c.header]) << c.what;
    EXPECT_EQ(footer, c.footer < 0 ? nullptr : &slots[c.footer]) << c.what;
  }
}

// Rows of a header count with its paragraphs; a positioned table's rows take
// no height. Lines of 31.25 pixels (\\sl-300), rows of 62.5 (\\trrh-600).
TEST(RtfHeaders, TableRowsAddTheirHeight) {
  const std::string row = "\\trowd\\trrh-600%s\\cellx3000\\cellx6000\\pard\\intbl\\sl-300 A\\cell B\\cell\\row ";
  struct Case {
    const char* what;
    const char* rowWords;
    int rows;
    double height;  // of the header
  } cases[] = {
      {"two rows in the flow", "", 2, 2 * 31.25 + 2 * 62.5},
      {"a positioned table", "\\tposx1440\\tposy200", 2, 2 * 31.25},
  };
  for (const Case& c : cases) {
    char rowText[256];
    std::snprintf(rowText, sizeof rowText, row.c_str(), c.rowWords);
    std::string header = "{\\header \\pard\\sl-300 Top\\par ";
    for (int i = 0; i < c.rows; ++i) header += rowText;
    header += "\\pard\\sl-300 Bottom\\par}";
    Parsed parsed = Parse("{\\rtf1\\margt720\\headery360" + header + "\\pard\\sl-300 Body\\par}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.what;
    const RtfHeaderFooter* record = parsed.document->sections[0].slots[kRtfHeader].record;
    ASSERT_NE(record, nullptr) << c.what;
    EXPECT_DOUBLE_EQ(record->height, c.height) << c.what;
    // The body starts below \\headery plus the header.
    EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 0)->y, 37.5 + c.height) << c.what;
  }
}

// A header measured at a page end inside a body table leaves the body
// table's measure as it was: the autofit widths that widen its narrow
// cells hold on the later pages too, and its pages end where they end
// without that header (the top margin holds either header).
TEST(RtfHeaders, AHeaderTableInsideABodyTableKeepsTheBodysRows) {
  std::string rows;
  for (int i = 0; i < 80; ++i)
    rows += "\\trowd\\trautofit1\\cellx400\\cellx800\\pard\\intbl\\sl-300 word" + std::to_string(i) +
            "\\cell longerword\\cell\\row ";
  const std::string head = "{\\rtf1\\margt1440\\margb720\\headery360\\facingp{\\headerr \\pard\\sl-300 Right\\par}";
  const std::string body = "\\pard\\sl-300 Body\\par " + rows + "\\pard\\sl-300 End\\par}";
  Parsed plain = Parse(head + body);
  Parsed tabled = Parse(head + "{\\headerl \\trowd\\trautofit1\\trrh-600\\cellx500\\pard\\intbl\\sl-300 L\\cell\\row }" +
                        body);
  ASSERT_EQ(plain.status, VK_SUCCESS);
  ASSERT_EQ(tabled.status, VK_SUCCESS);
  EXPECT_DOUBLE_EQ(tabled.document->sections[0].slots[kRtfHeaderLeft].record->height, 62.5);
  ASSERT_GE(plain.document->pageCount, 2);
  ASSERT_EQ(tabled.document->pageCount, plain.document->pageCount);
  for (int32_t p = 0; p < plain.document->pageCount; ++p)
    EXPECT_EQ(tabled.document->layout->pages[p].start.index, plain.document->layout->pages[p].start.index) << p;
  const RtfParserState* a = plain.document->body;
  const RtfParserState* b = tabled.document->body;
  ASSERT_EQ(a->itemCount, b->itemCount);
  for (int32_t i = 0; i < a->itemCount; ++i) {
    if (a->items[i].kind != kRtfItemRow) continue;
    const auto* ra = static_cast<const RtfRowLayout*>(a->items[i].row->layout);
    const auto* rb = static_cast<const RtfRowLayout*>(b->items[i].row->layout);
    ASSERT_NE(ra, nullptr);
    ASSERT_NE(rb, nullptr);
    EXPECT_DOUBLE_EQ(ra->height, rb->height) << i;
    EXPECT_DOUBLE_EQ(ra->width, rb->width) << i;
    EXPECT_GT(ra->width, 800 * 150 / 1440.0) << i;  // widened to its words
  }
}

TEST(RtfHeaders, TitlePageWithoutFirstHeaderShowsNone) {
  Parsed parsed = Parse("{\\rtf1\\margt1440\\headery720\\titlepg{\\header \\pard\\sl-300 H1\\line H2\\line H3\\line H4\\par}"
                        "\\pard\\sl-300 One\\page Two\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_EQ(parsed.document->pageCount, 2);
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 0)->y, 150);  // page 1: no header
  EXPECT_DOUBLE_EQ(LayoutOf(parsed.document, 2)->y, 200);  // page 2: the header
}
}  // namespace

namespace {
// A paragraph whose footnote does not fit below it goes to the next page with
// its note; the notes of a page are counted once with their separator.
TEST(RtfLayout, FootnotesTakeRoomFromTheBody) {
  std::string body;
  for (int i = 0; i < 9; ++i) body += Para("P" + std::to_string(i));
  const std::string note = "{\\super\\chftn}{\\footnote\\pard\\sl-300 " + Lines(3, "N") + "}";
  Parsed plain = Parse(std::string(kTenLinePage) + body + Para("Last") + "}");
  Parsed noted = Parse(std::string(kTenLinePage) + body + Para("Last" + note) + "}");
  ASSERT_EQ(plain.status, VK_SUCCESS);
  ASSERT_EQ(noted.status, VK_SUCCESS);
  EXPECT_EQ(plain.document->layout->pageCount, 1);
  ASSERT_EQ(noted.document->layout->pageCount, 2);
  const RtfParaLayout* last = static_cast<const RtfParaLayout*>(noted.document->body->items[9].paragraph->layout);
  EXPECT_EQ(last->notePage, 2);
  EXPECT_NEAR(last->noteHeight, 93.75, 1e-6);
  EXPECT_GT(noted.document->layout->footnoteHeight, 93.75);
  EXPECT_EQ(noted.document->layout->pages[0].footnoteHeight, 0);
}
}  // namespace

namespace {
// Endnotes follow the last item on pages of their own, as many as they fill.
TEST(RtfLayout, EndnotesOnPagesAfterTheBody) {
  auto document = [](int notes) {
    std::string rtf = std::string(kTenLinePage) + "\\aftnnar ";
    for (int i = 0; i < notes; ++i)
      rtf += Para("P" + std::to_string(i) + "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\sl-300 {\\super\\chftn} E}");
    return rtf + "}";
  };
  Parsed none = Parse(document(0)), few = Parse(document(3)), many = Parse(document(25));
  ASSERT_EQ(few.status, VK_SUCCESS);
  ASSERT_EQ(many.status, VK_SUCCESS);
  EXPECT_EQ(none.document->layout->pageCount, 1);
  EXPECT_EQ(few.document->layout->pageCount, 2);
  EXPECT_EQ(few.document->layout->pages[1].start.notesOnly, 1);
  // 25 body lines on three pages; a rule and 25 notes on three more.
  EXPECT_EQ(many.document->layout->pageCount, 6);
  const RtfLayoutContext* c = many.document->layout;
  ASSERT_EQ(c->placedNoteCount, 26);
  EXPECT_EQ(c->placedNotes[0].paragraph, nullptr);
  EXPECT_EQ(c->placedNotes[0].page, 4);
  EXPECT_EQ(c->placedNotes[25].page, 6);
  for (int32_t i = 1; i < c->placedNoteCount; ++i) EXPECT_GE(c->placedNotes[i].page, c->placedNotes[i - 1].page);
}
}  // namespace

namespace {
// Small capitals are capitals of a smaller size: narrower than capitals, and
// lower-case letters take the capitals' width.
TEST(RtfLayout, SmallCapitalsMeasureAsSmallerCapitals) {
  Parsed parsed = Parse("{\\rtf1 \\pard{\\scaps abcd}\\par\\pard{\\caps abcd}\\par\\pard{\\scaps ABCD}\\par}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  auto width = [&](int32_t item) {
    const auto* layout = static_cast<const RtfParaLayout*>(parsed.document->body->items[item].paragraph->layout);
    return layout->firstLine->curX - layout->leftIndent;
  };
  EXPECT_GT(width(0), 0);
  EXPECT_LT(width(0), width(1) * 0.9);
  EXPECT_DOUBLE_EQ(width(0), width(2));
}
}  // namespace

namespace {
// Footnote numbers: running through the document, again from the start on
// every page (set once the pages are known), or again in every section.
TEST(RtfLayout, FootnoteNumbersRestartByPageOrSection) {
  struct Case {
    const char* head;
    const char* sectionBreak;
    const char* expected;  // the marks, pages apart by '|', sections by '/'
  } cases[] = {
      {"", "", "1 2 3 4|5 6 7 8|9 10"},
      {"\\ftnrstpg", "", "1 2 3 4|1 2 3 4|1 2"},
      {"\\sectd\\sftnrstpg\\sftnnalc", "", "a b c d|a b c d|a b"},
      {"\\ftnstart3\\ftnrstpg", "", "3 4 5 6|3 4 5 6|3 4"},
      {"\\sectd\\sftnrestart", "\\sect\\sectd\\sftnrestart ", "1 2 3 4|5 6/1 2 3 4"},
      {"\\sectd\\sftnrstpg", "\\sect\\sectd ", "1 2 3 4|1 2/3 4 5 6"},
  };
  for (const Case& c : cases) {
    std::string rtf = std::string(kTenLinePage) + c.head + " ";
    for (int i = 0; i < 10; ++i) {
      if (i == 6 && c.sectionBreak[0]) rtf += c.sectionBreak;
      rtf += Para("P" + std::to_string(i) + "{\\super\\chftn}{\\footnote\\pard\\sl-300 {\\super\\chftn} N}");
    }
    Parsed parsed = Parse(rtf + "}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.head;
    std::string got;
    int32_t page = 0;
    const RtfParserState* body = parsed.document->body;
    for (int32_t i = 0; i < body->itemCount; ++i) {
      if (body->items[i].kind == kRtfItemBreak && got.size()) got += "/";
      const RtfParagraph* p = body->items[i].kind == kRtfItemParagraph ? body->items[i].paragraph : nullptr;
      if (!p || p->runCount < 3) continue;
      const auto* layout = static_cast<const RtfParaLayout*>(p->layout);
      if (page && layout->notePage != page && got.back() != '/') got += "|";
      else if (got.size() && got.back() != '/') got += " ";
      page = layout->notePage;
      ASSERT_TRUE(p->runs[1].text) << c.head;
      const std::string mark = p->runs[1].text->utf8;
      got += mark;
      // The note starts with the same number.
      const RtfParagraph* note = p->runs[2].note->story->items[0].paragraph;
      EXPECT_EQ(std::string(note->runs[0].text->utf8), mark) << c.head;
    }
    EXPECT_EQ(got, c.expected) << c.head;
  }
}
}  // namespace

namespace {
// Footnotes in table cells count with the body's in reading order and stand
// at the bottom of their row's page; a row whose notes do not fit under it
// moves on with them.
TEST(RtfLayout, CellFootnotesNumberInOrderAndMoveWithTheirRow) {
  const std::string note = "{\\super\\chftn}{\\footnote\\pard\\sl-300 {\\super\\chftn} N}";
  const std::string row = "\\trowd\\cellx3000\\cellx6000\\pard\\intbl\\sl-300 A" + note +
                          "\\cell\\pard\\intbl\\sl-300 B" + note + "\\cell\\row ";
  for (const int before : {1, 7}) {
    Parsed parsed =
        Parse(std::string(kTenLinePage) + Para(Lines(before, "P") + note) + row + Para("Z" + note) + "}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << before;
    const RtfParserState* body = parsed.document->body;
    ASSERT_GE(body->itemCount, 3);
    ASSERT_EQ(body->items[1].kind, kRtfItemRow);
    std::vector<std::string> marks;
    std::vector<int32_t> pages;
    auto take = [&](const RtfParagraph* p) {
      for (int32_t r = 0; r + 1 < p->runCount; ++r) {
        if (p->runs[r].kind != kRtfRunFootnoteMark || !p->runs[r].text) continue;
        marks.push_back(p->runs[r].text->utf8);
        const RtfNote* n = p->runs[r + 1].note;
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(std::string(n->story->items[0].paragraph->runs[0].text->utf8), marks.back());
        pages.push_back(n->page ? n->page : static_cast<const RtfParaLayout*>(p->layout)->notePage);
      }
    };
    take(body->items[0].paragraph);
    for (int32_t c = 0; c < 2; ++c) take(body->items[1].row->cells[c].items[0].paragraph);
    take(body->items[2].paragraph);
    EXPECT_EQ(marks, (std::vector<std::string>{"1", "2", "3", "4"})) << before;
    // Seven lines and a note leave room for the row but not its two notes.
    const std::vector<int32_t> expected =
        before == 1 ? std::vector<int32_t>{1, 1, 1, 1} : std::vector<int32_t>{1, 2, 2, 2};
    EXPECT_EQ(pages, expected) << before;
    EXPECT_EQ(parsed.document->pageCount, before == 1 ? 1 : 2) << before;
  }
}
}  // namespace

namespace {
// A row cut at the page end: a note whose reference line goes on with the
// cut goes to the next page with it, and takes its room there.
TEST(RtfLayout, CutRowNotesFollowTheirLines) {
  const std::string note = "{\\super\\chftn}{\\footnote\\pard\\sl-300 {\\super\\chftn} N}";
  std::string cell = "X0" + note;
  for (int i = 1; i < 6; ++i) cell += "\\line X" + std::to_string(i);
  cell += note;
  Parsed parsed = Parse(std::string(kTenLinePage) + Para(Lines(4, "P")) + "\\trowd\\cellx4000\\pard\\intbl\\sl-300 " +
                        cell + "\\cell\\row " + Para("Z") + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_EQ(parsed.document->pageCount, 2);
  const RtfLayoutContext* c = parsed.document->layout;
  ASSERT_EQ(c->pages[1].start.index, 1);
  ASSERT_NE(c->pages[1].start.rowSplit, nullptr);
  const RtfParagraph* p = parsed.document->body->items[1].row->cells[0].items[0].paragraph;
  std::vector<int32_t> pages;
  for (int32_t r = 0; r < p->runCount; ++r)
    if (p->runs[r].kind == kRtfRunFootnote && p->runs[r].note) pages.push_back(p->runs[r].note->page);
  EXPECT_EQ(pages, (std::vector<int32_t>{1, 2}));
  // One note and its separator on each page.
  EXPECT_NEAR(c->pages[0].footnoteHeight, c->footnoteHeight, 1e-6);
  EXPECT_GT(c->footnoteHeight, 31.25);
}
}  // namespace

namespace {
// On a page of two columns a note stands under the column of its reference's
// line: a paragraph cut at the first column's end leaves its first note
// there and takes the second, with its room, to the next column.
TEST(RtfLayout, ColumnNotesFollowTheirLines) {
  const std::string note = "{\\super\\chftn}{\\footnote\\pard\\sl-300 {\\super\\chftn} N}";
  std::string cut = "X0" + note;
  for (int i = 1; i < 6; ++i) cut += "\\line X" + std::to_string(i);
  cut += note;
  Parsed parsed = Parse(std::string(kTenLinePage) + "\\sectd\\cols2 " + Para(Lines(4, "P")) + Para(cut) + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(parsed.document->pageCount, 1);
  const RtfParagraph* p = parsed.document->body->items[1].paragraph;
  std::vector<std::pair<int32_t, int32_t>> places;  // page, column
  for (int32_t r = 0; r < p->runCount; ++r)
    if (p->runs[r].kind == kRtfRunFootnote && p->runs[r].note)
      places.emplace_back(p->runs[r].note->page ? p->runs[r].note->page
                                                : static_cast<const RtfParaLayout*>(p->layout)->notePage,
                          p->runs[r].note->column);
  EXPECT_EQ(places, (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 2}}));
  // One column's notes do not take room from the other.
  const auto* section = static_cast<const RtfSectionLayout*>(parsed.document->sections[0].layout);
  ASSERT_NE(section, nullptr);
  ASSERT_GE(section->blockCount, 1);
  const RtfColumnBlock& block = section->blocks[0];
  ASSERT_EQ(block.columnsUsed, 2);
  EXPECT_EQ(block.columns[1].start.index, 1);
  EXPECT_GT(block.columns[1].start.paraSplit.firstLine, 0);
  EXPECT_NEAR(block.columns[0].footnoteHeight, block.columns[1].footnoteHeight, 1e-6);
  EXPECT_GT(block.columns[1].footnoteHeight, 31.25);
}
}  // namespace

namespace {
// A cut paragraph's note goes to the page of its reference's line, and the
// room of the notes that move on is given back to the lines on the page.
TEST(RtfLayout, CutParagraphNotesFollowTheirLines) {
  const std::string note = "{\\super\\chftn}{\\footnote\\pard\\sl-300 {\\super\\chftn} N}";
  std::string cut = "X0" + note;
  for (int i = 1; i < 6; ++i) cut += "\\line X" + std::to_string(i);
  cut += note;
  Parsed parsed = Parse(std::string(kTenLinePage) + "\\ftnrstpg " + Para(Lines(4, "P")) + Para(cut) + "}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  ASSERT_EQ(parsed.document->pageCount, 2);
  const RtfPage& second = parsed.document->layout->pages[1];
  ASSERT_EQ(second.start.index, 1);
  ASSERT_TRUE(second.start.hasParaSplit);
  // Four lines and the first note fit on page 1 once the second note's room
  // comes back; without it three lines would.
  EXPECT_EQ(second.start.paraSplit.firstLine, 4);
  const RtfParagraph* p = parsed.document->body->items[1].paragraph;
  std::vector<int32_t> pages;
  std::vector<std::string> marks;
  for (int32_t r = 0; r < p->runCount; ++r) {
    if (p->runs[r].kind == kRtfRunFootnote) pages.push_back(p->runs[r].note->page);
    if (p->runs[r].kind == kRtfRunFootnoteMark) marks.push_back(p->runs[r].text->utf8);
  }
  EXPECT_EQ(pages, std::vector<int32_t>({1, 2}));
  EXPECT_EQ(marks, std::vector<std::string>({"1", "1"}));
}
}  // namespace

namespace {
// "\par\sect": the empty paragraph the section mark leaves takes no room, so
// a continuous section starts right under the text before it; an empty
// paragraph elsewhere keeps its line.
TEST(RtfLayout, SectionMarkParagraphTakesNoRoom) {
  Parsed marked = Parse(std::string(kTenLinePage) + Para("A") + "\\sect\\sectd\\sbknone " + Para("B") + "}");
  Parsed empty = Parse(std::string(kTenLinePage) + Para("A") + Para("") + Para("B") + "}");
  ASSERT_EQ(marked.status, VK_SUCCESS);
  ASSERT_EQ(empty.status, VK_SUCCESS);
  ASSERT_EQ(marked.document->body->itemCount, 5);
  ASSERT_EQ(marked.document->body->items[2].kind, kRtfItemBreak);
  EXPECT_DOUBLE_EQ(LayoutOf(marked.document, 3)->y - LayoutOf(marked.document, 0)->y, 31.25);
  EXPECT_DOUBLE_EQ(LayoutOf(empty.document, 2)->y - LayoutOf(empty.document, 0)->y, 62.5);
}
}  // namespace

namespace {
// \aendnotes: each section's endnotes follow its last text on pages of their
// own before the next section starts; \aenddoc: all after the last text.
TEST(RtfLayout, EndnotesAtTheirSectionsEndOrTheDocuments) {
  struct Case {
    const char* head;
    const char* sectionBreak;
    std::vector<int32_t> rulePages;  // the page of each separator rule
    int32_t pages;
  } cases[] = {
      {"\\aendnotes", "\\sect\\sectd\\sbkpage ", {2, 4, 6}, 6},
      {"\\aendnotes", "\\sect\\sectd\\sbknone ", {2, 4, 6}, 6},
      // Balanced columns: each section after a notes page starts at the
      // break that opened its page, and its balancing keeps to it.
      {"\\aendnotes\\sectd\\cols2", "\\sect\\sectd\\sbknone\\cols2 ", {2, 4, 6}, 6},
      {"\\aenddoc", "\\sect\\sectd\\sbkpage ", {4}, 4},
      {"", "\\sect\\sectd\\sbkpage ", {4}, 4},
  };
  for (const Case& c : cases) {
    std::string rtf = std::string(kTenLinePage) + c.head + "\\aftnnar ";
    for (int s = 0; s < 3; ++s) {
      if (s) rtf += c.sectionBreak;
      for (int i = 0; i < 2; ++i)
        rtf += Para("S" + std::to_string(s) + "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\sl-300 {\\super\\chftn} E}");
    }
    Parsed parsed = Parse(rtf + "}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << c.head << c.sectionBreak;
    const RtfLayoutContext* layout = parsed.document->layout;
    std::vector<int32_t> rules;
    int32_t notes = 0;
    for (int32_t i = 0; i < layout->placedNoteCount; ++i) {
      if (!layout->placedNotes[i].paragraph) rules.push_back(layout->placedNotes[i].page);
      else ++notes;
    }
    EXPECT_EQ(rules, c.rulePages) << c.head << c.sectionBreak;
    EXPECT_EQ(notes, 6) << c.head << c.sectionBreak;
    EXPECT_EQ(parsed.document->pageCount, c.pages) << c.head << c.sectionBreak;
    // Notes pages hold no body text.
    for (int32_t page : rules) EXPECT_EQ(layout->pages[page - 1].start.notesOnly, 1) << c.head;
  }
}
}  // namespace

namespace {
// Hebrew, Arabic and Cyrillic words wrap whole, as Latin ones do; only
// East-Asian text breaks between its characters.
TEST(RtfLayout, NonLatinWordsWrapWhole) {
  const char* words[] = {"\\u1513?\\u1500?\\u1493?\\u1501?", "\\u1605?\\u1585?\\u1581?\\u1576?\\u1575?",
                         "\\u1087?\\u1088?\\u1080?\\u1074?\\u1077?\\u1090?"};
  for (const char* word : words) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += std::string(word) + " ";
    Parsed parsed = Parse("{\\rtf1\\paperw6000\\margl1000\\margr1000 \\pard " + text + "\\par}");
    ASSERT_EQ(parsed.status, VK_SUCCESS) << word;
    const RtfParagraph* p = parsed.document->body->items[0].paragraph;
    ASSERT_EQ(p->runCount, 1);
    const std::string chars(p->runs[0].text->utf8, p->runs[0].text->length);
    const auto* layout = static_cast<const RtfParaLayout*>(p->layout);
    ASSERT_GT(layout->lineCount, 3) << word;
    for (const RtfLine* line = layout->firstLine->next; line; line = line->next)
      if (line->firstChar > 0 && line->firstChar < static_cast<int32_t>(chars.size()))
        EXPECT_EQ(chars[line->firstChar - 1], ' ') << word << " line starting at " << line->firstChar;
  }
}
}  // namespace
