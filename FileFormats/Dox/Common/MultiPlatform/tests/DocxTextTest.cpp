// Text lines of the body layout: character fitting, and pages against
// LibreOffice's PDF of the same python-docx fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxLoadFixture.h"
#include "DocxProps.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "DocxPageRenders.h"
#include "DocxOpenPackage.h"
#include "DocxParagraphBorders.h"
#include "DocxStyle.h"
#include "DocxText.h"
#include "DocxTextLine.h"
#include "DocxTool.h"
#include "../../Shared/tests/RecordingEngine.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_text_test {

// Every character 10 wide.
double TenEach(void*, const char*, int32_t) { return 10; }

struct FitCase {
  const char* text;
  double limit;
  int32_t expected;
};

const std::string& TextFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_text_fixtures", "make_docx_text_fixtures.py");
  return dir;
}

using GreyPage = DocxTestGreyPage;

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

using PageWord = DocxTestWord;

std::vector<PageWord> ReferenceWords(const std::string& pdf, int32_t page) {
  return DocxTest_PdfPageWords(pdf, page);
}

std::vector<PageWord> DrawnWords(const std::vector<std::string>& calls) { return DocxTest_DrawnWords(calls); }

double BagF1(const std::vector<PageWord>& ours, const std::vector<PageWord>& theirs) {
  return DocxTest_WordsF1(ours, theirs);
}

}  // namespace docx_text_test

using docx_text_test::FitCase;

// Words drawn into a recording host engine against LibreOffice's PDF of the
// same fixture: the words of every page, its first and last word, the first
// word of each line, and the left edge and top of each word matched.
TEST(DocxTextPages, WordsAndTheirBoxesMatchLibreOffice) {
  const std::string dir = docx_text_test::TextFixtureDir();
  for (const char* name : {"text", "breaks", "borders", "keeps", "keepsplit"}) {
    DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    int32_t matched = 0, within = 0, lines = 0, sameFirst = 0;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int rendered = 0;
      const std::vector<docx_text_test::PageWord> ours = loaded.Words(page, &rendered);
      ASSERT_EQ(rendered, VK_SUCCESS) << name << page;
      const std::vector<docx_text_test::PageWord> theirs =
          docx_text_test::ReferenceWords(dir + "/" + name + ".pdf", page);
      ASSERT_FALSE(ours.empty()) << name << page;
      ASSERT_FALSE(theirs.empty()) << name << page;
      EXPECT_GE(docx_text_test::BagF1(ours, theirs), 0.99) << name << " page " << page;
      EXPECT_EQ(ours.front().text, theirs.front().text) << name << " page " << page;
      EXPECT_EQ(ours.back().text, theirs.back().text) << name << " page " << page;
      // Words matched in order; lines are runs of words on one top.
      size_t j = 0;
      for (size_t i = 0; i < ours.size() && j < theirs.size(); ++i) {
        size_t k = j;
        while (k < theirs.size() && k < j + 8 && theirs[k].text != ours[i].text) ++k;
        if (k >= theirs.size() || theirs[k].text != ours[i].text) continue;
        if (ours[i].placed) {
          ++matched;
          within += std::fabs(ours[i].x - theirs[k].x) <= 3 && std::fabs(ours[i].y - theirs[k].y) <= 3;
        }
        j = k + 1;
      }
      // Every reference line's first word starts one of our lines at its top.
      for (const docx_text_test::PageWord& line : theirs) {
        if (!line.lineStart) continue;
        // A column after a tab is a line of its own to pdftotext: only the
        // leftmost word at a top starts a line.
        bool leftmost = true;
        for (const docx_text_test::PageWord& w : theirs)
          if (std::fabs(w.y - line.y) <= 1 && w.x < line.x - 1) leftmost = false;
        if (!leftmost) continue;
        ++lines;
        for (const docx_text_test::PageWord& w : ours)
          if (w.lineStart && w.text == line.text && std::fabs(w.y - line.y) <= 3) {
            ++sameFirst;
            break;
          }
      }
    }
    EXPECT_GE(sameFirst, lines * 97 / 100) << name << ": lines starting with the same word";
    EXPECT_GE(within, matched * 97 / 100) << name << ": word boxes within 3 pixels of " << matched;
  }
}

// Six empty paragraphs between text lines of one face, a page per face.
// Each is one line of its paragraph mark's height: in a plain face a text
// line's (28.75 px for 12 pt Liberation Serif at 150 dpi), as LibreOffice
// lays them out; for "MS Mincho" 1.3 and for "Mangal" 1.43 times that, a
// raise by face name that LibreOffice does not make (its empty lines there
// stay a text line high), so those are judged by the rule's numbers.
TEST(DocxTextPages, EmptyParagraphsAreTheirMarksHigh) {
  const std::string dir = docx_text_test::TextFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/marks.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  ASSERT_EQ(loaded.context->pageCount, 3);
  constexpr int32_t kEmpty = 6;
  struct Pitch {
    double line, empty;
  };
  // The text line's pitch, and the mean pitch of the empty paragraphs.
  auto pitches = [](const std::vector<docx_text_test::PageWord>& words) {
    double alpha = -1, beta = -1, gamma = -1;
    for (const docx_text_test::PageWord& w : words) {
      if (w.text == "alpha") alpha = w.y;
      if (w.text == "beta") beta = w.y;
      if (w.text == "gamma") gamma = w.y;
    }
    EXPECT_TRUE(alpha >= 0 && beta > alpha && gamma > beta);
    return Pitch{beta - alpha, (gamma - beta - (beta - alpha)) / kEmpty};
  };
  const struct {
    const char* face;
    double raise;
  } cases[] = {{"Liberation Serif", 1.0}, {"MS Mincho", 1.3}, {"Mangal", 1.43}};
  for (int32_t page = 1; page <= 3; ++page) {
    const auto& c = cases[page - 1];
    SCOPED_TRACE(c.face);
    int rendered = 0;
    const Pitch ours = pitches(loaded.Words(page, &rendered));
    ASSERT_EQ(rendered, VK_SUCCESS);
    const Pitch theirs = pitches(docx_text_test::ReferenceWords(dir + "/marks.pdf", page));
    EXPECT_NEAR(theirs.empty, theirs.line, 0.5);
    EXPECT_NEAR(ours.empty, ours.line * c.raise, 0.5);
    if (c.raise == 1.0) {
      EXPECT_NEAR(ours.line, 28.75, 0.5);
      EXPECT_NEAR(ours.line, theirs.line, 0.5);
      EXPECT_NEAR(ours.empty, theirs.empty, 0.5);
    }
  }
}

TEST(DocxTextFit, TakesWholeCharactersAndAtLeastOne) {
  const FitCase cases[] = {
      {"abcdef", 35, 3},              // three fit
      {"abcdef", 5, 1},               // nothing fits: one character, not two
      {"\xC3\xA9" "abc", 5, 2},       // a two-byte first character whole
      {"\xF0\x9F\x98\x80" "a", 5, 4}, // a four-byte one
      {"\xFF" "abc", 5, 1},           // an invalid byte counts one
      {"ab", 1000, 2},                // all of it
  };
  for (const FitCase& c : cases) {
    double fitted = -1;
    const int32_t end = static_cast<int32_t>(std::strlen(c.text));
    EXPECT_EQ(DocxText_FitIndex(c.text, 0, end, c.limit, docx_text_test::TenEach, nullptr, &fitted), c.expected)
        << c.text << " " << c.limit;
    EXPECT_GT(fitted, 0);
  }
}

// A line of pictures without text keeps no descent below them under the
// auto rule: blanks and tabs beside them are no text, hidden text and a
// word are. Text 10 px above the baseline, 2 px of line gap over it, 3 px
// below; the picture 40 px high.
TEST(DocxTextObjects, PicturesWithoutTextKeepNoDescent) {
  using namespace docx_text_detail;
  const struct {
    const char* pieces;  // P a picture, T a tab, H hidden text, else text
    bool text;
  } cases[] = {
      {"P", false},    {"PT", false},  {"PP", false},  {"PH", true},   {"P ", false},
      {" P", false},   {"P P", false}, {"Pw", true},   {"P  \t", false},
  };
  for (const auto& c : cases) {
    DocxTextLine line{};
    line.ascent = 10;
    line.leading = 2;
    line.fontHeight = 15;
    line.objectHeight = 40;
    DocxDrawingObject object{};
    DocxTextPiece pictures[4]{};
    DocxLineTab tab{};
    DocxRunProps run{};
    int32_t used = 0;
    for (const char* k = c.pieces; *k; ++k) {
      if (*k == 'P') {
        pictures[used].object = &object;
        AppendPiece(&line, &pictures[used++]);
      } else if (*k == 'T') {
        line.tabs = &tab;
        line.tabCount = 1;
      } else {
        run.vanish = *k == 'H';
        ASSERT_EQ(AddPiece(&line, &run, *k == 'H' ? "x" : k, 1, 5, nullptr), VK_SUCCESS);
      }
    }
    DocxParaProps para{};
    EXPECT_EQ(LineHoldsText(&line), c.text) << c.pieces;
    // Auto rule: the picture stands on the text's descent beside text, else
    // it takes the text's whole height.
    EXPECT_DOUBLE_EQ(ObjectRaise(&para, &line), c.text ? 28 : 25) << c.pieces;
    para.lineRule = 2;  // at least: the raise past the ascent either way
    EXPECT_DOUBLE_EQ(ObjectRaise(&para, &line), 30) << c.pieces;
    line.tabs = nullptr;
    FreePieceBlocks(&line);
  }
}

TEST(DocxTextSpacing, LargerOfTheTwoOrBothUnderTheCompatibilitySetting) {
  const struct {
    double after, before;
    int32_t sumBoth;
    double gap;
  } cases[] = {
      {25, 12.5, 0, 0},     // 12 pt after, 6 pt before: 12 pt in all
      {25, 12.5, 1, 12.5},  // under w:doNotUseHTMLParagraphAutoSpacing: 18 pt
      {12.5, 25, 0, 12.5},  // the larger before adds its excess
      {-5, 10, 0, 10},      // negative spacing counts as none
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DocxText_SpacingGap(c.after, c.before, c.sumBoth), c.gap) << c.after << " " << c.before;
}

// A first line starts back by a hanging indent, on by a first-line indent,
// else where the other lines do; its width changes the other way.
TEST(DocxTextLines, FirstLineStartsByItsIndentKind) {
  const struct {
    int32_t kind;
    double start;
  } cases[] = {{0, 100}, {1, 137.5}, {2, 25}};
  for (const auto& c : cases) {
    DocxParaProps para{};
    para.firstLineKind = c.kind;
    para.indentFirstLine = 37.5;
    para.indentHanging = 75;
    EXPECT_DOUBLE_EQ(DocxText_FirstLineStart(&para, 100), c.start) << c.kind;
  }
  EXPECT_DOUBLE_EQ(DocxText_FirstLineStart(nullptr, 100), 100);
}

// Notes placed on a page join that page's note area: the page's room starts
// empty on a new page and takes the separator with the first note; a page
// the table does not hold, or no document, changes nothing.
TEST(DocxTextNotes, NotesJoinTheCurrentPagesArea) {
  DocxDocument* d = DocxDocument::New();
  ASSERT_NE(d, nullptr);
  DocxPageRecord pages[2]{};
  d->pageTable = pages;
  d->pageTableCapacity = 2;
  d->noteLineHeight = 6;
  d->noteTrailing = 2;
  d->pageNumber = 2;
  d->para.notePage = 1;
  d->para.pageNoteRoom = 40;
  d->para.pageNoteTrailing = 5;
  DocxText_EnterNotePage(d);
  EXPECT_EQ(d->para.notePage, 2);
  EXPECT_EQ(d->para.pageNoteRoom, 0);
  EXPECT_EQ(d->para.pageNoteTrailing, 0);
  DocxText_ReserveNotes(d, 20, 26, 4);
  DocxText_EnterNotePage(d);  // the same page: its room stays
  EXPECT_EQ(d->para.pageNoteTrailing, 4);
  DocxText_ReserveNotes(d, 10, 10, 3);  // the last note's spacing after counts
  EXPECT_EQ(d->para.pageNoteRoom, 36);
  EXPECT_EQ(d->para.pageNoteTrailing, 3);
  EXPECT_EQ(pages[1].footnoteAreaHeight, 30);
  EXPECT_EQ(pages[1].footnoteSeparatorHeight, 6);
  EXPECT_EQ(pages[1].footnoteTrailing, 2);
  EXPECT_EQ(pages[0].footnoteAreaHeight, 0);
  for (int32_t page : {0, 3}) {
    d->pageNumber = page;
    DocxText_ReserveNotes(d, 10, 10, 0);
    EXPECT_EQ(d->para.pageNoteRoom, 36) << page;
  }
  DocxText_EnterNotePage(nullptr);
  DocxText_ReserveNotes(nullptr, 10, 10, 0);
  d->pageTable = nullptr;
  d->pageTableCapacity = 0;
  DocxDocument::Delete(VK_SRC, d);
}

// Page count and blurred similarity of every page against LibreOffice's PDF.
TEST(DocxTextPages, MatchLibreOfficePageByPage) {
  const std::string dir = docx_text_test::TextFixtureDir();
  for (const char* name : {"text", "breaks", "runs", "tabs", "borders", "keeps", "keepsplit", "widow37", "widow40"}) {
    const std::vector<std::string> pages = docx_text_test::ReadLines(dir + "/" + name + ".pages");
    ASSERT_GE(pages.size(), 1u) << name;
    DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
    ASSERT_EQ(loaded.status, VK_SUCCESS) << name;
    EXPECT_EQ(loaded.context->pageCount, static_cast<int32_t>(pages.size())) << name;
    const int32_t count = std::min(loaded.context->pageCount, static_cast<int32_t>(pages.size()));
    for (int32_t page = 1; page <= count; ++page) {
      BITMAPHANDLE bitmap;
      std::memset(&bitmap, 0, sizeof bitmap);
      FilterLoadRecord load{};
      ASSERT_EQ(DocxRenderPage(loaded.file, &load, &bitmap, page, loaded.context, &loaded.settings), VK_SUCCESS)
          << name << page;
      docx_text_test::GreyPage ours = DocxTest_GreyOf(bitmap);
      V_FreeBitmap(&bitmap);
      docx_text_test::GreyPage theirs =
          DocxTest_ReadPgm(dir + "/" + name + "-" + std::to_string(page) + ".pgm");
      ASSERT_EQ(ours.width, theirs.width) << name << page;
      ASSERT_EQ(ours.height, theirs.height) << name << page;
      DocxTest_GaussianBlur(&ours);
      DocxTest_GaussianBlur(&theirs);
      EXPECT_GE(DocxTest_MeanSsim7(ours, theirs), 0.9) << name << " page " << page;
    }
  }
}

TEST(DocxTextRuns, LinkTargetsAndAutomaticColours) {
  const struct {
    uint32_t kind;
    const char* target;
    int32_t linked;
  } links[] = {
      {1, "http://a.b", 1},     {1, "HTTPS://example.org", 1}, {1, "http://a", 0},  // 8 characters: too short
      {1, "mailto:someone@example.net", 0}, {1, "ftp://example.com/x", 0},      {0, "http://example.com", 0},
      {1, nullptr, 0},
  };
  for (const auto& c : links)
    EXPECT_EQ(DocxText_LinkTarget(c.kind, c.target), c.linked) << (c.target ? c.target : "null");
  const struct {
    uint32_t fill, text;
  } colours[] = {
      {0xFF64381F, 0xFFFFFFFF},  // dark blue fill 1F3864: white text
      {0xFF000000, 0xFFFFFFFF},
      {0xFF4C4C4C, 0xFFFFFFFF},  // luminance 29.8
      {0xFF4D4D4D, 0xFF000000},  // luminance 30.2
      {0xFF00FFFF, 0xFF000000},  // yellow
  };
  for (const auto& c : colours) EXPECT_EQ(DocxText_AutoTextColour(c.fill), c.text) << std::hex << c.fill;
  EXPECT_EQ(DocxHighlightColor(17), 0xFF00FFFFu);
  EXPECT_EQ(DocxHighlightColor(6), 0xFF00FFFFu);
  EXPECT_EQ(DocxHighlightColor(16), 0xFF000000u);
}

TEST(DocxTextTabs, NextStopTable) {
  DocxParaProps para;
  std::memset(&para, 0, sizeof para);
  const struct {
    double stops[2];
    int32_t stopCount;
    int32_t indentKind;  // 2 hanging, 1 first line
    double indent;
    double start, x;
    double expected;
    int32_t isDefault;
  } cases[] = {
      {{0, 0}, 0, 0, 0, 0, 100, 192.1, 1},               // default stops of 96 from x 100
      {{720.000001, 800}, 2, 0, 0, 0, 720.000004, 800, 0}, // not beyond at 1e-5
      {{300, 0}, 1, 0, 0, 0, 100, 300, 0},               // an explicit stop
      {{300, 0}, 1, 0, 0, 50, 100, 300, 0},              // stops count from the margin
      {{300, 0}, 1, 2, 120, 0, 20, 120, 0},              // the hanging indent before the stop
      {{0, 0}, 0, 0, 0, 0, -5, -5, 1},                   // before the start: stays
  };
  for (const auto& c : cases) {
    para.tabCount = c.stopCount;
    for (int32_t i = 0; i < c.stopCount; ++i) para.tabStops[i].position = c.stops[i];
    para.firstLineKind = c.indentKind;
    para.indentHanging = c.indentKind == 2 ? c.indent : 0;
    para.indentFirstLine = c.indentKind == 1 ? c.indent : 0;
    int32_t leader = -1, isDefault = -1;
    EXPECT_NEAR(DocxText_NextStop(&para, 96, 0, c.start, c.x, &leader, &isDefault), c.expected, 1e-9) << c.x;
    EXPECT_EQ(isDefault, c.isDefault) << c.x;
  }
}

TEST(DocxTextTabs, AlignmentAndLeaderTable) {
  const struct {
    int32_t kind;
    double room, width, beforeDecimal, shift;
  } aligned[] = {
      {1, 100, 30, 30, 70},   // right: "12345" ends at the stop
      {1, 100, 130, 130, 0},  // more than the gap holds starts at the tab's start
      {2, 100, 40, 40, 80},   // centre: its middle at the stop
      {2, 100, 300, 300, 0},
      {3, 100, 50, 30, 70},   // decimal: "123" ends at the stop, ".45" follows
      {3, 100, 50, 50, 50},   // no decimal part: right-aligned
      {0, 100, 30, 30, 0},    // left
  };
  for (const auto& c : aligned)
    EXPECT_DOUBLE_EQ(DocxText_TabAlignShift(c.kind, c.room, c.width, c.beforeDecimal), c.shift) << c.kind << " " << c.width;
  const struct {
    double gap, width;
    int32_t count;
  } leaders[] = {
      {100, 7, 14}, {6, 7, 0}, {100, 0, 0},  // a leader that measures nothing never fills
      {100, -1, 0}, {-5, 7, 0}, {1e9, 0.001, kDocxMaxLeaderCharacters},
  };
  for (const auto& c : leaders) EXPECT_EQ(DocxText_LeaderCount(c.gap, c.width), c.count) << c.gap << " " << c.width;
}

TEST(DocxTextTabs, AbsoluteTabPositionTable) {
  // Area 900 wide, indents 75 and 150; origin: where the line starts.
  const struct {
    int32_t alignment, base;
    double origin, expected;
  } cases[] = {
      {0, 0, 0, 0},       {1, 0, 0, 450},      {2, 0, 0, 900},       // the margins
      {0, 1, 75, 0},      {1, 1, 75, 337.5},   {2, 1, 75, 675},      // the indents, from the indent
      {1, 0, 112.5, 337.5}, {2, 1, 112.5, 637.5},                      // a first-line indent
      {0, 1, 0, 75},                                                  // a hanging first line
      {5, 0, 0, 0},                                                   // an unknown alignment: left
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DocxText_PositionalStop(c.alignment, c.base, 900, 75, 150, c.origin), c.expected)
        << c.alignment << " " << c.base << " " << c.origin;
  // Indents wider than the area leave a position at the left indent.
  EXPECT_DOUBLE_EQ(DocxText_PositionalStop(2, 1, 100, 75, 150, 0), 75);
  EXPECT_DOUBLE_EQ(DocxText_PositionalStop(1, 0, -5, 0, 0, 0), 0);
  EXPECT_EQ(DocxText_PositionalTab(nullptr, 1, 0, 0), VK_ERR_INVALID_PARAMETER);
}

namespace docx_text_test {

// Left and right x of each word of a PDF, at 150 dpi, in order.
std::vector<std::pair<std::string, std::pair<double, double>>> PdfWordSpans(const std::string& pdf) {
  std::vector<std::pair<std::string, std::pair<double, double>>> words;
  std::istringstream in(DocxTest_Run("pdftotext -bbox '" + pdf + "' -"));
  for (std::string line; std::getline(in, line);) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    const size_t at = line.find("<word ");
    if (at == std::string::npos ||
        std::sscanf(line.c_str() + at, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &x0, &y0, &x1, &y1) != 4)
      continue;
    const size_t start = line.find('>', at) + 1, end = line.find("</word>", start);
    if (end == std::string::npos) continue;
    words.push_back({line.substr(start, end - start), {x0 * 150 / 72, x1 * 150 / 72}});
  }
  return words;
}

bool LeaderWord(const std::string& word) {
  if (word.empty()) return false;
  for (const std::string& fill : {std::string("."), std::string("-"), std::string("_"), std::string("\xC2\xB7")}) {
    bool all = word.size() % fill.size() == 0;
    for (size_t i = 0; all && i < word.size(); i += fill.size()) all = word.compare(i, fill.size(), fill) == 0;
    if (all) return true;
  }
  return false;
}

}  // namespace docx_text_test

// Absolute tabs (w:ptab) of each alignment, base and leader, in left and
// centred paragraphs with and without indents. LibreOffice lays a w:ptab out
// as a plain tab to the next default stop (and a left one as a line break),
// so only its words are the judge here; where the words after the tabs
// stand is checked against the positions the tab's alignment and base give
// (Letter page, margins 1.25 in: text 900 px from x 187.5 at 150 dpi; left
// indent 75, right 150, first line 37.5), with the word widths LibreOffice
// measured in the same font.
TEST(DocxTextTabs, AbsoluteTabsPlaceTheirText) {
  const std::string dir = docx_text_test::TextFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/ptabs.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  // One page of ours; LibreOffice's left tabs break lines, and its text takes two.
  EXPECT_EQ(loaded.context->pageCount, 1);
  int rendered = 0;
  const std::vector<docx_text_test::PageWord> ours = loaded.Words(1, &rendered);
  ASSERT_EQ(rendered, VK_SUCCESS);
  std::vector<docx_text_test::PageWord> text;  // without the leaders, which LibreOffice does not draw
  for (const docx_text_test::PageWord& w : ours)
    if (!docx_text_test::LeaderWord(w.text)) text.push_back(w);
  std::vector<docx_text_test::PageWord> theirs;
  for (int32_t page = 1; page <= 3; ++page) {
    const std::vector<docx_text_test::PageWord> words = docx_text_test::ReferenceWords(dir + "/ptabs.pdf", page);
    theirs.insert(theirs.end(), words.begin(), words.end());
  }
  ASSERT_FALSE(theirs.empty());
  EXPECT_GE(docx_text_test::BagF1(text, theirs), 0.99);
  std::map<std::string, double> width;
  const auto spans = docx_text_test::PdfWordSpans(dir + "/ptabs.pdf");
  for (size_t i = 0; i < spans.size(); ++i) {
    width[spans[i].first] = spans[i].second.second - spans[i].second.first;
    // The two-word texts of the last line count as one.
    if (i + 1 < spans.size() && (spans[i].first == "Centred" || spans[i].first == "Page"))
      width[spans[i].first] = spans[i + 1].second.second - spans[i].second.first;
  }
  auto find = [&](const std::string& word) -> const docx_text_test::PageWord* {
    for (const docx_text_test::PageWord& w : ours)
      if (w.text == word) return &w;
    return nullptr;
  };
  constexpr double kLeft = 187.5, kArea = 900, kIndentLeft = 75, kIndentRight = 150, kFirst = 37.5;
  int32_t cases = 0, leadersSeen = 0, leadersWanted = 0;
  for (const std::string& line : docx_text_test::ReadLines(dir + "/ptabs.ptabs")) {
    std::istringstream fields(line);
    std::string word, alignment, base, leader;
    int centred = 0, indented = 0;
    ASSERT_TRUE(static_cast<bool>(fields >> word >> alignment >> base >> leader >> centred >> indented)) << line;
    const docx_text_test::PageWord* after = find(word);
    ASSERT_NE(after, nullptr) << word;
    ASSERT_TRUE(width.count(word)) << word;
    const double origin = indented ? kIndentLeft + kFirst : 0;
    const double left = base == "margin" ? 0 : indented ? kIndentLeft : 0;
    const double right = base == "margin" ? kArea : indented ? kArea - kIndentRight : kArea;
    const std::string number = word.compare(0, 5, "After") == 0 ? word.substr(5) : "";
    const docx_text_test::PageWord* before = number.empty() ? nullptr : find("Before" + number);
    if (before) {
      // The line keeps its places: it starts at its indent whatever the alignment.
      EXPECT_NEAR(before->x, kLeft + origin, 1) << word;
      EXPECT_NEAR(after->y, before->y, 1) << word;
    }
    double expected = 0;
    if (alignment == "center")
      expected = kLeft + (left + right) / 2 - width[word] / 2;
    else if (alignment == "right")
      expected = kLeft + right - width[word];
    else  // left of the line's start already: the text follows on
      expected = kLeft + origin + width["Before" + number];
    EXPECT_NEAR(after->x, expected, 3) << word << " " << alignment << " " << base;
    ++cases;
    if (leader == "none" || alignment == "left") continue;
    ++leadersWanted;
    for (const docx_text_test::PageWord& w : ours)
      if (docx_text_test::LeaderWord(w.text) && std::fabs(w.y - after->y) <= 1 && w.x < after->x &&
          w.x > after->x - (alignment == "right" ? kArea : kArea / 2))
        ++leadersSeen;
  }
  EXPECT_EQ(cases, 26);
  EXPECT_EQ(leadersSeen, leadersWanted);
}

// The document-core road gets a tab for each absolute tab, between the
// texts it separates.
TEST(DocxTextTabs, AbsoluteTabsReachTheDocumentCoreAsTabs) {
  const std::string dir = docx_text_test::TextFixtureDir();
  const std::string json = ::testing::TempDir() + "/docx_ptabs_" + std::to_string(getpid()) + ".json";
  ASSERT_EQ(DocxTest_WriteDocCore(dir + "/ptabs.docx", json), VK_SUCCESS);
  std::ifstream in(json);
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::remove(json.c_str());
  const std::string text = bytes.str();
  size_t tabs = 0;
  for (size_t at = text.find("\"type\":2}"); at != std::string::npos; at = text.find("\"type\":2}", at + 1)) ++tabs;
  EXPECT_EQ(tabs, 26u);
  const std::pair<const char*, const char*> around[] = {
      {"Before2", "After2"}, {"Before24", "After24"}, {"Header left", "Centred title"}, {"Centred title", "Page 7"}};
  for (const auto& pair : around) {
    const size_t before = text.find(std::string("\"") + pair.first + "\""),
                 after = text.find(std::string("\"") + pair.second + "\"");
    ASSERT_NE(before, std::string::npos) << pair.first;
    ASSERT_NE(after, std::string::npos) << pair.second;
    EXPECT_LT(text.find("\"type\":2}", before), after) << pair.first;
  }
}

// Borders given by the paragraph style alone box its paragraphs together.
TEST(DocxTextBorders, StyleBordersAreFoundAndShared) {
  const DocxTestOpenedPackage package(docx_text_test::TextFixtureDir() + "/style_borders.docx");
  DocxDocument* document = package.document;
  const DocxLoadContext* context = package.context;
  ASSERT_EQ(DocxStyle_LoadStyles(document), 1);
  const pugi::xml_node first = pugi::xml_node(context->mainPart.root).child("w:body").first_child();
  DocxParagraphBorderRecord* records = nullptr;
  ASSERT_EQ(DocxParagraphBorders_Collect(document, first.internal_object(), 3, &records), VK_SUCCESS);
  ASSERT_NE(records, nullptr);
  const int32_t positions[] = {1, 3, 0}, bordered[] = {1, 1, 0};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].boxPosition, positions[i]) << i;
    EXPECT_EQ(records[i].hasBorders, bordered[i]) << i;
  }
  EXPECT_EQ(records[0].top.colour, records[1].top.colour);
  V_LocalFree(records, VK_SRC);
  EXPECT_EQ(DocxParagraphBorders_Share(document, first.internal_object(), first.next_sibling().internal_object()), 1);
}

// Three paragraphs with equal sides (their spaces differ) share one box;
// the fourth, in another colour, stands alone, as does the shaded fifth.
TEST(DocxTextBorders, EqualSidesShareOneBox) {
  const DocxTestOpenedPackage package(docx_text_test::TextFixtureDir() + "/borders.docx");
  DocxDocument* document = package.document;
  const DocxLoadContext* context = package.context;
  ASSERT_EQ(DocxStyle_LoadStyles(document), 1);
  const pugi::xml_node body = pugi::xml_node(context->mainPart.root).child("w:body");
  DocxParagraphBorderRecord* records = nullptr;
  ASSERT_EQ(DocxParagraphBorders_Collect(document, body.first_child().internal_object(), 6, &records), VK_SUCCESS);
  ASSERT_NE(records, nullptr);
  const int32_t positions[] = {1, 2, 3, 0, 0, 0};
  const int32_t bordered[] = {1, 1, 1, 1, 0, 0};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(records[i].boxPosition, positions[i]) << i;
    EXPECT_EQ(records[i].hasBorders, bordered[i]) << i;
  }
  EXPECT_EQ(records[3].top.colour, 0xFF0000C0u);
  V_LocalFree(records, VK_SRC);
  const pugi::xml_node first = body.first_child();
  EXPECT_EQ(DocxParagraphBorders_Share(document, first.internal_object(), first.next_sibling().internal_object()), 1);
  EXPECT_EQ(DocxParagraphBorders_Share(document, first.next_sibling().next_sibling().internal_object(),
                                       first.next_sibling().next_sibling().next_sibling().internal_object()),
            0);
  EXPECT_EQ(DocxParagraphBorders_Share(document, first.internal_object(), nullptr), 0);
  // Nothing to collect, and no out record.
  EXPECT_EQ(DocxParagraphBorders_Collect(document, first.internal_object(), 0, &records), VK_SUCCESS);
  EXPECT_EQ(records, nullptr);
  EXPECT_EQ(DocxParagraphBorders_Collect(document, first.internal_object(), 3, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxTextKeeps, ChainMovesOnlyFromBelowItsPageTop) {
  const struct {
    int32_t open, chainPage, page;
    double chainY;
    int32_t moves;
  } cases[] = {
      {1, 3, 3, 400, 1},  // a heading near the end goes down with its paragraph
      {1, 3, 3, 100, 0},  // the chain starts at the page's top: moving it gains nothing and never ends
      {1, 2, 3, 400, 0},  // started on an earlier page
      {0, 3, 3, 400, 0},  // no chain
  };
  for (const auto& c : cases)
    EXPECT_EQ(DocxText_KeepChainMoves(c.open, c.chainPage, c.page, c.chainY, 100), c.moves) << c.chainY;
}

TEST(DocxTextGrid, LinesSnapToWholePitches) {
  const struct {
    double height;
    int32_t type, pitch, rule;
    double snapped;
  } cases[] = {
      {40, 1, 300, 0, 62.5},   // a 300-twip pitch is 31.25 pixels: two of them
      {31.25, 1, 300, 0, 31.25},
      {40, 1, 300, 2, 62.5},   // at least
      {40, 1, 300, 1, 40},     // exact heights keep theirs
      {40, 0, 300, 0, 40},     // no grid
      {40, 2, 0, 0, 40},       // no pitch
      {40, 3, -300, 0, 40},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DocxText_SnapToGrid(c.height, c.type, c.pitch, c.rule, 150), c.snapped) << c.height << " " << c.type;
}

// The text's drop below the line's top: half of what the rows it needs
// leave; a proportional rule's further rows stay below the text.
TEST(DocxTextGrid, TextStandsCentredInTheRowsItNeeds) {
  const struct {
    double text, line;
    int32_t type, pitch, rule;
    double lead;
  } cases[] = {
      {40, 62.5, 1, 300, 0, 11.25},   // two 31.25-pixel rows
      {40, 93.75, 2, 300, 0, 11.25},  // a multiple's third row goes below
      {20, 31.25, 3, 300, 0, 5.625},
      {31.25, 31.25, 1, 300, 0, 0},   // the text fills its row
      {40, 40, 1, 300, 1, 0},         // exact
      {40, 62.5, 1, 300, 2, 0},       // at least
      {40, 62.5, 0, 300, 0, 0},       // no grid
      {40, 62.5, 1, 0, 0, 0},         // no pitch
      {40, 40, 1, 300, 0, 0},         // shorter than its rows (a cell off the grid)
      {std::nan(""), 62.5, 1, 300, 0, 0},
      {1e9, 1e9, 1, 300, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(DocxText_GridTextLead(c.text, c.line, c.type, c.pitch, c.rule, 150), c.lead) << c.text << " " << c.line;
}

TEST(DocxTextNotes, FootnoteRoomPushesTheLineThatReferencesIt) {
  const struct {
    double y, height, noteRoom, bottom;
    int32_t fits;
  } cases[] = {
      {900, 25, 0, 950, 1},
      {900, 25, 40, 950, 0},     // its note does not fit below it: the line moves
      {900, 25, 25, 950, 1},     // exactly
      {900, 25.04, 25, 950, 1},  // within the sums' rounding
      {900, 25.1, 25, 950, 0},   // a twip past the foot (0.1 px at 150 dpi): LibreOffice moves it
      {900, 25, -10, 950, 1},    // no negative room
  };
  for (const auto& c : cases) EXPECT_EQ(DocxText_LineFits(c.y, c.height, c.noteRoom, c.bottom), c.fits) << c.noteRoom;
  EXPECT_EQ(DocxText_AddFootnoteRoom(nullptr, 10), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxTextWidows, BreakTable) {
  const struct {
    int32_t lineNumber, lineCount, firstOnPage, expected;
  } cases[] = {
      {2, 5, 0, 1},  // one line would stay behind: the paragraph moves whole
      {5, 5, 0, 4},  // one line would go alone: one more goes with it
      {3, 3, 0, 1},  // three lines: two and one become none and three
      {3, 5, 0, 3},  // two and three: as it falls
      {2, 5, 1, 2},  // at the page's top already: nothing to gain by moving
      {9, 20, 7, 9}, // a long paragraph continued from the page before
  };
  for (const auto& c : cases)
    EXPECT_EQ(DocxText_WidowBreak(c.lineNumber, c.lineCount, c.firstOnPage), c.expected)
        << c.lineNumber << "/" << c.lineCount << " from " << c.firstOnPage;
}

namespace docx_text_test {
int CancelAfterCount(int32_t, void* user) {
  auto* left = static_cast<int*>(user);
  return --*left > 0 ? 1 : VK_ERR_USER_ABORT;
}
}  // namespace docx_text_test

// Hostile sizes, spacings, indents, tabs and bytes load and render every
// page; a cancel from the status callback at any point is a clean failure.
TEST(DocxTextBadInput, HostileParagraphsRenderAndCancelCleanly) {
  const std::string path = docx_text_test::TextFixtureDir() + "/hostile.docx";
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  {
    DocxLoadContext* context = DocxLoadContext::New();
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    ASSERT_NE(file, -1);
    ASSERT_EQ(DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr), VK_SUCCESS);
    // An indent wider than the page puts one character on each line: many
    // pages, but bounded.
    EXPECT_GT(context->pageCount, 3);
    EXPECT_LT(context->pageCount, 200);
    for (int32_t page = 1; page <= context->pageCount; ++page) {
      BITMAPHANDLE bitmap;
      std::memset(&bitmap, 0, sizeof bitmap);
      FilterLoadRecord load{};
      ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, page, context, &settings), VK_SUCCESS) << page;
      V_FreeBitmap(&bitmap);
    }
    V_RedirectedClose(file);
    DocxLoadContext::Release(context);
  }
  for (int stop : {1, 2, 3, 5, 20, 60}) {
    DocxLoadContext* context = DocxLoadContext::New();
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    int left = stop;
    StatusCallbackRecord status{0, docx_text_test::CancelAfterCount, &left};
    EXPECT_EQ(DocxDocument_Load(file, context, &settings, nullptr, &status, nullptr), VK_ERR_USER_ABORT) << stop;
    EXPECT_EQ(context->pageCount, 0) << stop;
    V_RedirectedClose(file);
    DocxLoadContext::Release(context);
  }
}

namespace docx_text_test {
int CountCalls(int32_t, void* user) {
  ++*static_cast<int*>(user);
  return 1;
}
}  // namespace docx_text_test

// A render starts at its page: the last page of fifty like pages asks the
// status callback about as often as the first; at 300 dpi the host engine
// receives the same drawing under a transform of two.
TEST(DocxTextPages, LastPageCostsAsMuchAsTheFirstAndDpiOnlyScales) {
  DocxTestLoadedFixture loaded(docx_text_test::TextFixtureDir() + "/pages50.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  DocxLoadContext* context = loaded.context;
  const VKRHANDLE file = loaded.file;
  RenderSettings& settings = loaded.settings;
  ASSERT_GE(context->pageCount, 45);
  int asked[2] = {0, 0};
  const int32_t pages[2] = {1, context->pageCount};
  for (int i = 0; i < 2; ++i) {
    StatusCallbackRecord status{0, docx_text_test::CountCalls, &asked[i]};
    FilterLoadRecord load{};
    load.Status = &status;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, pages[i], context, &settings), VK_SUCCESS) << pages[i];
    V_FreeBitmap(&bitmap);
  }
  EXPECT_GT(asked[0], 0);
  EXPECT_LE(std::abs(asked[1] - asked[0]), asked[0] / 10 + 1) << asked[0] << " " << asked[1];
  std::vector<std::string> drawn[2];
  for (int i = 0; i < 2; ++i) {
    vkdrw::Engine* inner = nullptr;
    ASSERT_EQ(V_Drw_Create(1, &inner), VK_SUCCESS);
    RecordingEngine recording(inner);
    FilterLoadRecord load{};
    load.Engine = &recording;
    RenderSettings scaled = settings;
    scaled.XResolution = scaled.YResolution = i == 0 ? 150 : 300;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    ASSERT_EQ(DocxRenderPage(file, &load, &bitmap, 2, context, &scaled), VK_SUCCESS);
    VK_MATRIX transform{};
    ASSERT_EQ(recording.GetTransform(&transform), VK_SUCCESS);
    EXPECT_DOUBLE_EQ(transform.m11, i == 0 ? 1.0 : 2.0);
    drawn[i] = recording.With("text ");
    V_Drw_Destroy(inner);
  }
  EXPECT_FALSE(drawn[0].empty());
  EXPECT_EQ(drawn[0], drawn[1]);
}

// Eight threads render every page of one loaded fixture at once: the same
// pixels as one thread (run under ThreadSanitizer too).
TEST(DocxTextPages, EightThreadsRenderTheSamePages) {
  DocxTest_ExpectSameOnEightThreads(docx_text_test::TextFixtureDir() + "/breaks.docx", "breaks.docx", FilterLoadRecord{},
                                    0, [](const BITMAPHANDLE& bitmap) { return DocxTest_GreyOf(bitmap).pixels; });
}

// A word that runs over several runs and past the line's end is cut as the
// same word in one run is: splitting it into runs must not open empty lines
// (each one carried the word's start along again).
TEST(DocxTextRuns, AWordSplitIntoRunsPaginatesAsOneRun) {
  const DocxTestScratch scratch("docx_text_split_word");
  const std::string dir = scratch.path();
  const std::string script = dir + "/make.py";
  DocxTest_WriteFile(script,
                     "import os, sys, docx\n"
                     "os.makedirs(sys.argv[1], exist_ok=True)\n"
                     "w = 'alpha beta gamma delta epsilon zeta eta theta iota kappa'.split()\n"
                     "words = [w[i * 7 % 10] for i in range(3000)]\n"
                     "halves = [h for x in words for h in (x[:2], x[2:] + ' ')]\n"
                     "for name, pieces in (('runs', ['abcdefgh'] * 3000), ('one', ['abcdefgh' * 3000]),\n"
                     "                     ('halves', halves), ('words', [' '.join(words)])):\n"
                     "    d = docx.Document()\n"
                     "    p = d.add_paragraph()\n"
                     "    for piece in pieces:\n"
                     "        p.add_run(piece)\n"
                     "    d.save(sys.argv[1] + '/' + name + '.docx')\n");
  DocxTest_Run(DocxTest_Python() + " " + script + " " + dir);
  // Words split over runs move their starts down at line ends, pieces and all.
  int32_t pages[4] = {0, 0, 0, 0};
  const char* names[4] = {"runs", "one", "halves", "words"};
  for (int i = 0; i < 4; ++i) {
    DocxTestLoadedFixture loaded(dir + "/" + names[i] + ".docx");
    ASSERT_EQ(loaded.status, VK_SUCCESS) << names[i];
    pages[i] = loaded.context->pageCount;
  }
  EXPECT_GE(pages[1], 2);
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_GE(pages[3], 2);
  EXPECT_EQ(pages[2], pages[3]);
}

// One line of 11 pt Liberation Serif whose exact advances sum to 9358.9
// twips and whose advances in whole pixels of an 8640 dpi grid sum to
// 9361.3: on a line of 9361 twips or less its last word goes down, on one of
// 9362 it stays, as LibreOffice breaks these four (its PDF of each, made from
// this script's files, puts "times" on a second line for right margins of
// 1441, 1440 and 1439 twips and on the first for 1438).
namespace {

// The start of a python-docx script whose page(right) makes a Letter page of
// 11 pt Liberation Serif, a 1 in left margin and the given right margin.
const char kLinePageScript[] =
    "import sys, docx\n"
    "from docx.shared import Pt, Twips\n"
    "def page(right):\n"
    "    d = docx.Document()\n"
    "    s = d.sections[0]\n"
    "    s.page_width, s.page_height = Twips(12240), Twips(15840)\n"
    "    s.left_margin, s.right_margin = Twips(1440), Twips(right)\n"
    "    d.styles['Normal'].font.name = 'Liberation Serif'\n"
    "    d.styles['Normal'].font.size = Pt(11)\n"
    "    return d\n";

// Runs kLinePageScript followed by body, which saves its files in argv[1].
void MakeLinePages(const std::string& dir, const std::string& body) {
  const std::string script = dir + "/make.py";
  DocxTest_WriteFile(script, kLinePageScript + body);
  DocxTest_Run(DocxTest_Python() + " " + script + " " + dir);
}

// The first page's words of a file (empty, with a failure, when it cannot be
// read) and the number of lines they start.
std::vector<docx_text_test::PageWord> FirstPageWords(const std::string& path, int32_t* lines) {
  *lines = 0;
  DocxTestLoadedFixture loaded(path);
  if (!loaded.Ok()) {
    ADD_FAILURE() << path << " " << loaded.status;
    return {};
  }
  int rendered = 0;
  std::vector<docx_text_test::PageWord> words = loaded.Words(1, &rendered);
  if (rendered != VK_SUCCESS || words.empty()) {
    ADD_FAILURE() << path << " rendered " << rendered << ", " << words.size() << " words";
    return {};
  }
  for (const docx_text_test::PageWord& w : words) *lines += w.lineStart ? 1 : 0;
  return words;
}

}  // namespace

TEST(DocxTextLines, WordsFitByTheirAdvancesOnTheReferenceGrid) {
  const DocxTestScratch scratch("docx_text_reference_grid");
  const std::string dir = scratch.path();
  MakeLinePages(dir,
                "for right in (1441, 1440, 1439, 1438):\n"
                "    d = page(right)\n"
                "    d.add_paragraph('savings remain possible next year the committee reviewed quarterly figures '\n"
                "                    'and agreed that delivery times')\n"
                "    d.save('%s/right%d.docx' % (sys.argv[1], right))\n");
  const struct {
    int32_t right;
    int32_t lines;
  } cases[] = {{1441, 2}, {1440, 2}, {1439, 2}, {1438, 1}};
  for (const auto& c : cases) {
    int32_t lines = 0;
    const std::vector<docx_text_test::PageWord> words =
        FirstPageWords(dir + "/right" + std::to_string(c.right) + ".docx", &lines);
    if (words.empty()) continue;
    EXPECT_EQ(lines, c.lines) << "right margin " << c.right;
    EXPECT_EQ(words.back().text, "times") << c.right;
    EXPECT_EQ(words.back().lineStart, c.lines == 2) << c.right;
  }
}

// Where the breaking grid's excess counts. Each file's margin sits where a
// rule decides: a left tab's jump to its stop starts the excess afresh, so
// "ab" after it stays on the line; the rest of a word continued from the
// run before, which the line holds alone, fits by its exact width and stays
// whole beside its start, its space after it ("next" starts the following
// line at the margin, not a space along); a word alone on its line that fits
// only by its exact width stays whole, its space with it.
TEST(DocxTextLines, TheGridExcessCountsWhereWordsStandBesideOthers) {
  const DocxTestScratch scratch("docx_text_grid_excess");
  const std::string dir = scratch.path();
  MakeLinePages(dir,
                "def make(name, right, runs, stop=0):\n"
                "    d = page(right)\n"
                "    p = d.add_paragraph()\n"
                "    if stop: p.paragraph_format.tab_stops.add_tab_stop(Twips(stop))\n"
                "    for t in runs: p.add_run(t)\n"
                "    d.save('%s/%s%d.docx' % (sys.argv[1], name, right))\n"
                "for r in (1891, 1892): make('tab', r, ['m' * 50 + '\\tab'], 8700)\n"
                "for r in (2242, 2243):\n"
                "    make('carried', r, ['ab mmmmmmmmmm', 'm' * 40, ' next words here'])\n"
                "    make('carriedspace', r, ['ab mmmmmmmmmm', 'm' * 40 + ' next words here'])\n"
                "for r in (3091, 3094): make('s', r, ['s' * 90 + ' ab'])\n"
                "for r in (2987, 2988): make('e', r, ['e' * 80 + ' ab'])\n");
  const struct {
    const char* name;
    int32_t right;
    const char* word;
    int32_t lines;
  } cases[] = {{"tab", 1891, "ab", 1},          {"tab", 1892, "ab", 1},          {"carried", 2242, "next", 3},
               {"carried", 2243, "next", 3},    {"carriedspace", 2242, "next", 3}, {"carriedspace", 2243, "next", 3},
               {"s", 3091, "ab", 2},            {"s", 3094, "ab", 2},            {"e", 2987, "ab", 2},
               {"e", 2988, "ab", 2}};
  for (const auto& c : cases) {
    const std::string file = std::string(c.name) + std::to_string(c.right);
    int32_t lines = 0;
    const std::vector<docx_text_test::PageWord> words = FirstPageWords(dir + "/" + file + ".docx", &lines);
    if (words.empty()) continue;
    bool found = false;
    for (const docx_text_test::PageWord& w : words)
      if (w.lineStart) { EXPECT_NEAR(w.x, words.front().x, 0.5) << file << " line starting at " << w.text; }
    for (const docx_text_test::PageWord& w : words)
      if (w.text == c.word) {
        found = true;
        EXPECT_EQ(w.lineStart, c.lines > 1) << file;
      }
    EXPECT_TRUE(found) << file;
    EXPECT_EQ(lines, c.lines) << file;
  }
}

namespace docx_text_test {

// LibreOffice's DOCX of lines of 10 to 36 pt on line grids of 15.6, 18 and
// 24 pt, under a first line of 12 pt.
const std::string& GridFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_grid_fixtures", "make_docx_grid_fixtures.py");
  return dir;
}

}  // namespace docx_text_test

class DocxGridLineSizes : public ::testing::TestWithParam<const char*> {};

// Single-spaced lines on a line grid: each line's text stands centred in
// the grid rows its height needs, so every line's top, from the page's
// first line, is within a point of LibreOffice's (pdftotext's box tops of
// its PDF of the same DOCX).
TEST_P(DocxGridLineSizes, LinesStandCentredInTheirGridRows) {
  const std::string dir = docx_text_test::GridFixtureDir(), name = GetParam();
  DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
  ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
  int rendered = 0;
  std::vector<docx_text_test::PageWord> ours, theirs;
  for (const docx_text_test::PageWord& w : loaded.Words(1, &rendered))
    if (w.lineStart && (w.text == "Top" || w.text[0] == 'Z')) ours.push_back(w);
  ASSERT_EQ(rendered, VK_SUCCESS);
  for (const docx_text_test::PageWord& w : docx_text_test::ReferenceWords(dir + "/" + name + ".pdf", 1))
    if (w.lineStart && (w.text == "Top" || w.text[0] == 'Z')) theirs.push_back(w);
  ASSERT_EQ(theirs.size(), 11u);
  ASSERT_EQ(ours.size(), theirs.size());
  const double point = 150.0 / 72;
  for (size_t k = 1; k < theirs.size(); ++k) {
    ASSERT_EQ(ours[k].text, theirs[k].text);
    const double want = theirs[k].y - theirs[0].y;
    EXPECT_NEAR((ours[k].y - ours[0].y) / point, want / point, 1.0) << name << " " << theirs[k].text;
  }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxGridLineSizes, ::testing::Values("gridsizes15_6", "gridsizes18", "gridsizes24"));

// A line holding an inline picture takes the whole grid rows of its height,
// picture and all: the 0.6 in picture's line with the text's descent
// (45.8 pt) takes three 18 pt rows, the 0.4 in one's two, and the lines
// after them stand where LibreOffice's do.
TEST(DocxGridPictures, APictureLineTakesTheWholeRowsOfItsHeight) {
  const std::string dir = docx_text_test::GridFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/gridpicture.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  int rendered = 0;
  std::map<std::string, double> ours, theirs;
  for (const docx_text_test::PageWord& w : loaded.Words(1, &rendered))
    if (w.lineStart) ours.emplace(w.text, w.y);
  ASSERT_EQ(rendered, VK_SUCCESS);
  for (const docx_text_test::PageWord& w : docx_text_test::ReferenceWords(dir + "/gridpicture.pdf", 1))
    if (w.lineStart) theirs.emplace(w.text, w.y);
  const double point = 150.0 / 72;
  for (const char* word : {"Before", "Mid", "Next", "Last"}) {
    ASSERT_TRUE(ours.count(word) && theirs.count(word)) << word;
    EXPECT_NEAR((ours[word] - ours["Top"]) / point, (theirs[word] - theirs["Top"]) / point, 1.0) << word;
  }
  EXPECT_NEAR((theirs["Mid"] - theirs["Before"]) / point, 18.0 * 4, 1.0);
  EXPECT_NEAR((theirs["Next"] - theirs["Mid"]) / point, 18.0 * 3, 1.0);
  EXPECT_EQ(loaded.context->pageCount, 1);
  // The pictures stand at the tops of their lines, as LibreOffice's: the
  // first and last pixel rows of each blue square.
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/gridpicture.docx", 1, 150);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage reference = DocxTest_ReadPpm(dir + "/gridpicture-1.ppm");
  ASSERT_EQ(render.page.height, reference.height);
  auto blueEdges = [](const DocxTestRgbPage& page) {
    std::vector<int32_t> edges;
    bool inside = false;
    for (int32_t y = 0; y < page.height; ++y) {
      bool blue = false;
      for (int32_t x = 0; x < page.width && !blue; ++x) {
        const uint8_t* p = page.At(x, y);
        blue = p[2] > 150 && p[0] < 60 && p[1] < 60;
      }
      if (blue != inside) edges.push_back(y);
      inside = blue;
    }
    return edges;
  };
  const std::vector<int32_t> ourEdges = blueEdges(render.page), theirEdges = blueEdges(reference);
  ASSERT_EQ(theirEdges.size(), 4u);
  ASSERT_EQ(ourEdges.size(), theirEdges.size());
  for (size_t k = 0; k < ourEdges.size(); ++k) EXPECT_NEAR(ourEdges[k], theirEdges[k], 2) << k;
}

// Proportional spacing on an 18 pt line grid, in the body and in a table's
// cells under w:adjustLineHeightInTable: single lines and the first line
// of a 150 % paragraph stand where LibreOffice's do, from the page's first
// line, and 200 % lines a whole 36 pt apart as LibreOffice's. A 150 % line
// takes the whole rows of 1.5 times its height, 36 pt, where LibreOffice
// steps 1.5 rows (27 pt) and from a paragraph's last line the rows its text
// needs and half the text's 13.8 pt (24.9 pt; docs/limits.md).
class DocxGridSpacing : public ::testing::TestWithParam<const char*> {};

TEST_P(DocxGridSpacing, ProportionalLinesTakeWholeRows) {
  const std::string dir = docx_text_test::GridFixtureDir(), name = GetParam();
  const bool cell = name == "gridcell";
  DocxTestLoadedFixture loaded(dir + "/" + name + ".docx");
  ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
  int rendered = 0;
  std::map<std::string, double> ours, theirs;
  for (const docx_text_test::PageWord& w : loaded.Words(1, &rendered))
    if (w.lineStart) ours.emplace(w.text, w.y);
  ASSERT_EQ(rendered, VK_SUCCESS);
  for (const docx_text_test::PageWord& w : docx_text_test::ReferenceWords(dir + "/" + name + ".pdf", 1))
    if (w.lineStart) theirs.emplace(w.text, w.y);
  auto word = [cell](const char* body, const char* inCell) { return std::string(cell ? inCell : body); };
  for (const std::string& w : {std::string("Top"), word("Sa1", "Cs1"), word("Sa2", "Cs2"), word("Sa3", "Cs3"),
                               word("Ha1", "Ch1"), word("Ha2", "Ch2"), word("Ha3", "Ch3"), word("Da1", "Cd1"),
                               word("Da2", "Cd2"), word("Da3", "Cd3")})
    ASSERT_TRUE(ours.count(w) && theirs.count(w)) << name << " " << w;
  auto apart = [](const std::map<std::string, double>& m, const std::string& from, const std::string& to) {
    return (m.at(to) - m.at(from)) / (150.0 / 72);
  };
  for (const std::string& w : {word("Sa1", "Cs1"), word("Sa2", "Cs2"), word("Sa3", "Cs3"), word("Ha1", "Ch1")})
    EXPECT_NEAR(apart(ours, "Top", w), apart(theirs, "Top", w), 1.0) << name << " " << w;
  for (const std::string& w : {word("Da2", "Cd2"), word("Da3", "Cd3")})
    EXPECT_NEAR(apart(ours, word("Da1", "Cd1"), w), apart(theirs, word("Da1", "Cd1"), w), 1.0) << name << " " << w;
  const std::string half1 = word("Ha1", "Ch1"), half2 = word("Ha2", "Ch2");
  EXPECT_NEAR(apart(ours, half1, half2), 36.0, 0.5) << name;
  std::printf("grid-figure %s 150 %% line step ours %.2f LibreOffice %.2f pt\n", name.c_str(),
              apart(ours, half1, half2), apart(theirs, half1, half2));
  EXPECT_NEAR(apart(theirs, half1, half2), 27.0, 0.5) << name;
  // A cell's next row adds its border's half point.
  const std::string last = word("Ha3", "Ch3"), next = word("Da1", "Cd1");
  std::printf("grid-figure %s 150 %% paragraph end ours %.2f LibreOffice %.2f pt\n", name.c_str(),
              apart(ours, last, next), apart(theirs, last, next));
  EXPECT_NEAR(apart(ours, last, next), 36.0, 1.0) << name;
  EXPECT_NEAR(apart(theirs, last, next), 18.0 + 0.5 * 13.8, 1.0) << name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxGridSpacing, ::testing::Values("gridspacing", "gridcell"));

// The body of a line-grid page holds the whole rows that fit, centred in
// the 9 in between the margins: the first line's top stands where
// LibreOffice's does, but for the 24 pt grid, whose pitch LibreOffice keeps
// as 8.47 mm so that 26 rows fit and their centring lowers its line by
// (648 - 26 x 24.0094) / 2 = 11.88 pt; 27 rows of 24 pt fill the 9 in.
// The header's line stands off the grid, so it does not grow the header to
// a row and push the body down; the pages break where LibreOffice's do.
struct DocxGridOriginCase {
  const char* name;
  double theirRowsShift, ourRowsShift;  // points, half the room the rows leave
};

void PrintTo(const DocxGridOriginCase& c, std::ostream* out) { *out << c.name; }

class DocxGridBodyOrigin : public ::testing::TestWithParam<DocxGridOriginCase> {};

TEST_P(DocxGridBodyOrigin, FirstLineStandsWhereTheCentredRowsStart) {
  const DocxGridOriginCase c = GetParam();
  const std::string dir = docx_text_test::GridFixtureDir();
  DocxTestLoadedFixture loaded(dir + "/" + c.name + ".docx");
  ASSERT_TRUE(loaded.Ok()) << c.name << " " << loaded.status;
  int rendered = 0;
  std::vector<docx_text_test::PageWord> ours, theirs;
  for (const docx_text_test::PageWord& w : loaded.Words(1, &rendered))
    if (w.lineStart && w.text == "Top") ours.push_back(w);
  ASSERT_EQ(rendered, VK_SUCCESS);
  for (const docx_text_test::PageWord& w : docx_text_test::ReferenceWords(dir + "/" + c.name + ".pdf", 1))
    if (w.lineStart && w.text == "Top") theirs.push_back(w);
  ASSERT_EQ(ours.size(), 1u);
  ASSERT_EQ(theirs.size(), 1u);
  const double point = 150.0 / 72;
  EXPECT_NEAR(ours[0].y / point, theirs[0].y / point - c.theirRowsShift + c.ourRowsShift, 1.0) << c.name;
  EXPECT_EQ(loaded.context->pageCount, DocxTest_LibreOfficePageCount(dir + "/" + c.name)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, DocxGridBodyOrigin,
                         ::testing::Values(DocxGridOriginCase{"gridsizes15_6", 0, 0},
                                           DocxGridOriginCase{"gridsizes18", 0, 0},
                                           DocxGridOriginCase{"gridsizes24", 11.88, 0},
                                           DocxGridOriginCase{"gridheader20", 0, 0}));
