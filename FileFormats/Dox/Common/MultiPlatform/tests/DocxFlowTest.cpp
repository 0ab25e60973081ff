// Sections, columns, endnotes and footnote room: pages against LibreOffice's
// PDF of the same fixtures, the balancing and numbering rules as tables, and
// hostile section and note input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxSdtBlock.h"
#include "DocxStructs.h"
#include "DocxTestCore.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxLoadFixture.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"
#include "VkScratch.h"

namespace docx_flow_test {

const std::string& FlowFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_flow_fixtures", "make_docx_flow_fixtures.py");
  return dir;
}

using FlowWord = DocxTestWord;

// The words of one page of LibreOffice's PDF, at 150 dpi.
std::vector<FlowWord> LibreOfficeWords(const std::string& pdf, int32_t page) {
  return DocxTest_PdfPageWords(pdf, page);
}

struct RenderedPage {
  std::vector<FlowWord> words;
  std::vector<std::string> calls;
};

std::vector<std::string> FlowLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// A loaded fixture whose pages render to their words and calls at once.
struct LoadedFlow : DocxTestLoadedFixture {
  using DocxTestLoadedFixture::DocxTestLoadedFixture;
  RenderedPage Page(int32_t page, int* result) {
    RenderedPage rendered;
    rendered.calls = Calls(page, result);
    rendered.words = DocxTest_DrawnWords(rendered.calls);
    return rendered;
  }
};

// One page of a fixture as we draw it, and its words on LibreOffice's page
// (pages > 0: the fixture must have that many pages).
void PageBesideLibreOffice(const std::string& dir, const std::string& name, int32_t page, RenderedPage* ours,
                           std::vector<FlowWord>* theirs, int32_t pages = 0) {
  LoadedFlow loaded(dir + "/" + name + ".docx");
  ASSERT_TRUE(loaded.Ok());
  if (pages > 0) ASSERT_EQ(loaded.context->pageCount, pages);
  int status = 0;
  *ours = loaded.Page(page, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  *theirs = LibreOfficeWords(dir + "/" + name + ".pdf", page);
}

// A one-page fixture as we draw it, and its words on LibreOffice's page.
void OnePageBesideLibreOffice(const std::string& dir, const std::string& name, RenderedPage* ours,
                              std::vector<FlowWord>* theirs) {
  PageBesideLibreOffice(dir, name, 1, ours, theirs, 1);
}

const FlowWord* FindWord(const std::vector<FlowWord>& words, const std::string& text) {
  for (const FlowWord& w : words)
    if (w.text == text) return &w;
  return nullptr;
}

// The words in column order: each word joins the column of the rightmost
// line start at or left of it (starts shared by two lines or more), then
// columns left to right, lines top down.
std::vector<std::vector<FlowWord>> InColumns(const std::vector<FlowWord>& words) {
  std::map<long, int> starts;
  for (const FlowWord& w : words)
    if (w.lineStart) ++starts[std::lround(w.x / 10)];
  std::vector<double> lefts;
  for (const auto& start : starts)
    if (start.second >= 2 && (lefts.empty() || start.first * 10.0 > lefts.back() + 100)) lefts.push_back(start.first * 10.0);
  std::vector<std::vector<FlowWord>> columns(std::max<size_t>(lefts.size(), 1));
  for (const FlowWord& w : words) {
    size_t column = 0;
    for (size_t i = 0; i < lefts.size(); ++i)
      if (w.x + 10 >= lefts[i]) column = i;
    columns[column].push_back(w);
  }
  for (std::vector<FlowWord>& column : columns)
    std::stable_sort(column.begin(), column.end(), [](const FlowWord& a, const FlowWord& b) {
      return std::fabs(a.y - b.y) > 3 ? a.y < b.y : a.x < b.x;
    });
  return columns;
}

}  // namespace docx_flow_test

using docx_flow_test::FlowWord;
using docx_flow_test::LoadedFlow;
using docx_flow_test::RenderedPage;

namespace docx_flow_test {

// A column whose last row the layout rule moves on where LibreOffice keeps
// it: that row's line fits the column but the spacing its paragraph owes
// after it does not (LibreOffice lets the spacing pass the column's end).
struct RowMovedOn {
  int32_t page;
  size_t column;
};

// The last line of a column (words within 3 px of its last word's y).
std::vector<FlowWord> LastLine(const std::vector<FlowWord>& column) {
  std::vector<FlowWord> line;
  for (const FlowWord& w : column)
    if (std::fabs(w.y - column.back().y) <= 3) line.push_back(w);
  return line;
}

// Page count, the words of each page, its first and last word, and the
// start of every line (column lines included) against LibreOffice's pages
// with ink.
// Pages past lastPage (when positive) are only counted.
void ExpectPagesMatchLibreOffice(const std::string& dir, const std::vector<const char*>& names,
                                 int32_t lastPage = 0, const std::vector<RowMovedOn>& movedOn = {}) {
  for (const char* name : names) {
    const std::vector<std::string> pages = docx_flow_test::FlowLines(dir + "/" + name + ".pages");
    ASSERT_GE(pages.size(), 1u) << name;
    LoadedFlow loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    EXPECT_EQ(loaded.context->pageCount, static_cast<int32_t>(pages.size())) << name;
    int32_t lines = 0, sameStart = 0;
    double lowestF1 = 1;
    int32_t count = std::min(loaded.context->pageCount, static_cast<int32_t>(pages.size()));
    if (lastPage > 0) count = std::min(count, lastPage);
    for (int32_t page = 1; page <= count; ++page) {
      int status = 0;
      const RenderedPage ours = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS) << name << page;
      const int32_t pdfPage = std::atoi(pages[page - 1].c_str());
      const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/" + name + ".pdf", pdfPage);
      ASSERT_FALSE(ours.words.empty()) << name << page;
      ASSERT_FALSE(theirs.empty()) << name << page;
      const double f1 = DocxTest_WordsF1(ours.words, theirs);
      lowestF1 = std::min(lowestF1, f1);
      EXPECT_GE(f1, 0.99) << name << " page " << page;
      // The first and last word of every column (one column: of the page).
      const auto ourColumns = docx_flow_test::InColumns(ours.words);
      const auto theirColumns = docx_flow_test::InColumns(theirs);
      ASSERT_EQ(ourColumns.size(), theirColumns.size()) << name << " page " << page;
      for (size_t c = 0; c < ourColumns.size(); ++c) {
        ASSERT_FALSE(ourColumns[c].empty() || theirColumns[c].empty()) << name << " page " << page << " column " << c;
        EXPECT_EQ(ourColumns[c].front().text, theirColumns[c].front().text) << name << " page " << page << " column " << c;
        const bool moved = std::any_of(movedOn.begin(), movedOn.end(),
                                       [&](const RowMovedOn& m) { return m.page == page && m.column == c; });
        if (!moved) {
          EXPECT_EQ(ourColumns[c].back().text, theirColumns[c].back().text) << name << " page " << page << " column " << c;
          continue;
        }
        // This column follows the layout rule, not LibreOffice: its last
        // line goes to the next page, and the line above ends the column.
        const std::vector<FlowWord> last = LastLine(theirColumns[c]);
        std::vector<FlowWord> above(theirColumns[c].begin(), theirColumns[c].end() - last.size());
        ASSERT_FALSE(above.empty()) << name << " page " << page << " column " << c;
        EXPECT_EQ(ourColumns[c].back().text, above.back().text) << name << " page " << page << " column " << c;
        for (const FlowWord& w : last)
          EXPECT_FALSE(std::any_of(ourColumns[c].begin(), ourColumns[c].end(), [&](const FlowWord& o) {
            return o.text == w.text && std::fabs(o.y - w.y) <= 5 && std::fabs(o.x - w.x) <= 5;
          })) << name << " page " << page << " column " << c << " " << w.text;
        ASSERT_LT(page, loaded.context->pageCount) << name;
        int nextStatus = 0;
        const RenderedPage next = loaded.Page(page + 1, &nextStatus);
        ASSERT_EQ(nextStatus, VK_SUCCESS) << name << page + 1;
        const auto nextColumns = InColumns(next.words);
        ASSERT_FALSE(nextColumns.empty() || nextColumns[0].empty()) << name << page + 1;
        EXPECT_EQ(nextColumns[0].front().text, last.front().text) << name << " page " << page + 1;
      }
      // Every reference line (one per column line) starts one of ours at its
      // x within 3 px; 5 px in y allow for the note lines' pitch.
      for (const FlowWord& line : theirs) {
        if (!line.lineStart) continue;
        ++lines;
        for (const FlowWord& w : ours.words)
          if (w.placed && w.text == line.text && std::fabs(w.y - line.y) <= 5 && std::fabs(w.x - line.x) <= 3) {
            ++sameStart;
            break;
          }
      }
    }
    EXPECT_GE(sameStart, lines * 97 / 100) << name << ": line starts in place of " << lines;
    ::testing::Test::RecordProperty(std::string(name) + "_lowest_f1", std::to_string(lowestF1));
    ::testing::Test::RecordProperty(std::string(name) + "_line_starts",
                                    std::to_string(sameStart) + "/" + std::to_string(lines));
  }
}

// Every page rendered alone: together they draw the fixture's words once, in order.
void ExpectEveryWordOnceInOrder(const std::string& dir, const std::vector<const char*>& names) {
  for (const char* name : names) {
    const std::vector<std::string> expected = docx_flow_test::FlowLines(dir + "/" + name + ".words");
    LoadedFlow loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name;
    std::vector<std::string> drawn;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int status = 0;
      for (const FlowWord& w : loaded.Page(page, &status).words) drawn.push_back(w.text);
      ASSERT_EQ(status, VK_SUCCESS) << name << page;
    }
    EXPECT_EQ(drawn, expected) << name;
  }
}

}  // namespace docx_flow_test

TEST(DocxFlowPages, MatchLibreOfficePageByPage) {
  docx_flow_test::ExpectPagesMatchLibreOffice(
      docx_flow_test::FlowFixtureDir(), {"sections", "columns", "balance", "footnotes", "keep_style", "sdt_section"});
}

TEST(DocxFlowPages, PagesHoldEveryBodyWordOnceInOrder) {
  docx_flow_test::ExpectEveryWordOnceInOrder(docx_flow_test::FlowFixtureDir(), {"sections", "columns", "balance"});
}

// Keep-with-next given by the paragraph style alone: the chain leaves page 1
// with the paragraph it keeps with, as in LibreOffice.
TEST(DocxFlowPages, StyleKeepNextChainMovesWithTheNextParagraph) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const std::vector<std::string> pages = docx_flow_test::FlowLines(dir + "/keep_style.pages");
  ASSERT_EQ(pages.size(), 2u);
  LoadedFlow loaded(dir + "/keep_style.docx");
  ASSERT_TRUE(loaded.Ok());
  ASSERT_EQ(loaded.context->pageCount, 2);
  for (int32_t page = 1; page <= 2; ++page) {
    int status = 0;
    const RenderedPage ours = loaded.Page(page, &status);
    ASSERT_EQ(status, VK_SUCCESS);
    const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/keep_style.pdf", page);
    ASSERT_FALSE(ours.words.empty() || theirs.empty()) << page;
    EXPECT_EQ(ours.words.front().text, theirs.front().text) << page;
    EXPECT_EQ(ours.words.back().text, theirs.back().text) << page;
    EXPECT_EQ(docx_flow_test::FindWord(ours.words, "keep0") != nullptr, page == 2) << page;
  }
}

// A page break ending a paragraph leaves nothing of it for the next page,
// which starts with the next paragraph at the body's top; a space after the
// break keeps an empty line there; a break before a section break that
// starts a page, or at the body's end, opens no page of its own.
TEST(DocxFlowPages, APageBreakEndingAParagraphStartsTheNextPageWithTheNextParagraph) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"pagebreaks"});
  docx_flow_test::ExpectEveryWordOnceInOrder(dir, {"pagebreaks"});
}

// A list paragraph's text starts at the stop after its label's tab, and its
// further lines at the level's indent, whether the paragraph's style or its
// own w:numPr numbers it: every word where LibreOffice has it.
TEST(DocxFlowPages, ListTextStartsAfterTheLabelsTabAndWrapsAtTheLevelsIndent) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  RenderedPage ours;
  std::vector<FlowWord> theirs;
  ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, "labels", &ours, &theirs));
  // Symbol bullets: LibreOffice's text has their private-use codes.
  EXPECT_GE(DocxTest_WordsF1(ours.words, DocxTest_ShownSymbolWords(theirs)), 0.99);
  int32_t placed = 0, near = 0;
  std::string away;
  for (const FlowWord& w : ours.words) {
    // Bullets are symbol-font glyphs whose baseline differs between the faces.
    if (!w.placed || w.text.empty() || static_cast<unsigned char>(w.text[0]) >= 0x80) continue;
    ++placed;
    bool found = false;
    for (const FlowWord& t : theirs)
      found = found || (t.text == w.text && std::fabs(t.x - w.x) <= 3 && std::fabs(t.y - w.y) <= 3);
    if (found) ++near;
    else if (away.size() < 300) away += " " + w.text + "@" + std::to_string(std::lround(w.x));
  }
  EXPECT_GE(placed, 30);
  EXPECT_EQ(near, placed) << away;
}

// Footnotes referenced from table cells are drawn at their page's bottom
// as LibreOffice draws them (the rows and the notes are the pages' lines).
TEST(DocxFlowFootnotes, NotesOfTableCellsLieAtTheirPagesBottom) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"cellnotes"});
  RenderedPage ours;
  std::vector<FlowWord> theirs;
  ASSERT_NO_FATAL_FAILURE(docx_flow_test::PageBesideLibreOffice(dir, "cellnotes", 1, &ours, &theirs));
  const FlowWord* a = docx_flow_test::FindWord(ours.words, "Cellnote1");
  const FlowWord* b = docx_flow_test::FindWord(theirs, "Cellnote1");
  ASSERT_TRUE(a && b);
  // The page's note area as body notes have it.
  EXPECT_NEAR(a->y, b->y, 2);
  EXPECT_NEAR(a->x, b->x, 8);  // the marks' widths differ
}

TEST(DocxFlowPages, BalancedColumnsHoldFiveLinesEachAndTheNextSectionStartsBelow) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  RenderedPage ours;
  std::vector<FlowWord> theirs;
  ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, "balance", &ours, &theirs));
  std::vector<const FlowWord*> lines;
  for (int i = 0; i < 10; ++i) {
    const FlowWord* w = docx_flow_test::FindWord(ours.words, "line" + std::to_string(i));
    const FlowWord* reference = docx_flow_test::FindWord(theirs, "line" + std::to_string(i));
    ASSERT_NE(w, nullptr) << i;
    ASSERT_NE(reference, nullptr) << i;
    EXPECT_NEAR(w->x, reference->x, 3) << i;
    EXPECT_NEAR(w->y, reference->y, 3) << i;
    lines.push_back(w);
  }
  for (int i = 1; i < 5; ++i) {
    EXPECT_NEAR(lines[i]->x, lines[0]->x, 1) << i;
    EXPECT_NEAR(lines[i + 5]->x, lines[5]->x, 1) << i;
  }
  EXPECT_GT(lines[5]->x, lines[0]->x + 100);
  EXPECT_NEAR(lines[5]->y, lines[0]->y, 1);
  // The next section's first line lies below the taller column.
  const FlowWord* after = nullptr;
  for (const FlowWord& w : ours.words)
    if (!after && w.text.find("b3p0") != std::string::npos) after = &w;
  ASSERT_NE(after, nullptr);
  EXPECT_GT(after->y, lines[4]->y);
}

// Below a balanced section whose left column ends lower, the next
// paragraph stands below that column by the larger of the section's last
// spacing after (7.2 pt, in the shorter right column) and its own spacing
// before: its whole 12.25 pt before (colspacing), or that spacing after
// when it has none (colafter; it stood right under the column).
TEST(DocxFlowPages, SpacingBelowABalancedSectionIsTheLargerOfAfterAndBefore) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  for (const char* name : {"colspacing", "colafter"}) {
    RenderedPage ours;
    std::vector<FlowWord> theirs;
    ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, name, &ours, &theirs));
    for (const char* word : {"deltaspcol", "spacedhead", "mikesp3p"}) {
      const FlowWord* w = docx_flow_test::FindWord(ours.words, word);
      const FlowWord* reference = docx_flow_test::FindWord(theirs, word);
      ASSERT_NE(w, nullptr) << name << " " << word;
      ASSERT_NE(reference, nullptr) << name << " " << word;
      EXPECT_NEAR(w->x, reference->x, 3) << name << " " << word;
      EXPECT_NEAR(w->y, reference->y, 3) << name << " " << word;
    }
  }
}

// Below a balanced section on one page whose right column, ending with the
// section's last paragraph, is the taller, the text after keeps the larger
// of that paragraph's spacing after and its own spacing before.
TEST(DocxFlowPages, SpacingAfterBelowATallerLastColumnIsKept) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  RenderedPage ours;
  std::vector<FlowWord> theirs;
  ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, "tallright", &ours, &theirs));
  // The section's lowest line on a page, and where "tallafter" lies.
  auto measure = [](const std::vector<FlowWord>& words, double* lowest, double* right, double* after) {
    *lowest = -1, *right = -1, *after = -1;
    for (const FlowWord& w : words) {
      if (w.text == "tallafter") *after = w.y;
      if (w.text.size() < 4 || w.text[0] != 't' || !std::isdigit(static_cast<unsigned char>(w.text[1]))) continue;
      if (w.y > *lowest) *lowest = w.y, *right = w.x;
    }
  };
  double lowest, right, after, theirLowest, theirRight, theirAfter;
  measure(ours.words, &lowest, &right, &after);
  measure(theirs, &theirLowest, &theirRight, &theirAfter);
  ASSERT_GT(theirAfter, 0);
  ASSERT_GT(after, 0);
  EXPECT_GT(right, 500) << "the right column is the taller";
  EXPECT_NEAR(right, theirRight, 3);
  EXPECT_NEAR(lowest, theirLowest, 3);
  EXPECT_NEAR(after - lowest, theirAfter - theirLowest, 2);
}

// A two-column section run on to a second page and ended there by a
// continuous break is balanced on that page: a column begins with a
// paragraph's spacing before kept, never leaving a widow or an orphan nor
// inside a kept paragraph, and the text after starts below the taller
// column with its whole spacing before.
TEST(DocxFlowPages, ColumnsRunOnToTheirLastPageBalanceByThePagesRules) {
  struct Case {
    const char* name;
    int32_t fewestLines;  // of a paragraph's part in one column
    bool whole;  // each paragraph in one column
  };
  const Case cases[] = {{"runongap", 1, true}, {"runonwidow", 2, false}, {"runonkeep", 1, true}};
  // The section's words: its paragraphs' (tagged rNN) and its end mark's.
  auto inSection = [](const std::string& text) {
    return text == "roend" || (text.size() > 3 && text[0] == 'r' && std::isdigit(static_cast<unsigned char>(text[1])));
  };
  const std::string dir = docx_flow_test::FlowFixtureDir();
  for (const Case& c : cases) {
    LoadedFlow loaded(dir + "/" + c.name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << c.name;
    ASSERT_EQ(loaded.context->pageCount, 2) << c.name;
    int status = 0;
    const RenderedPage ours = loaded.Page(2, &status);
    ASSERT_EQ(status, VK_SUCCESS) << c.name;
    // Its lowest line, and where its columns start.
    std::vector<const FlowWord*> tagged;
    double lowest = -1, after = -1, leftX = 1e9, rightX = -1;
    for (const FlowWord& w : ours.words) {
      if (!w.placed) continue;
      if (w.text == "afterrun") after = w.y;
      if (!inSection(w.text)) continue;
      lowest = std::max(lowest, w.y);
      if (w.lineStart) leftX = std::min(leftX, w.x), rightX = std::max(rightX, w.x);
      if (w.text != "roend") tagged.push_back(&w);
    }
    // Lines (their tops) of each paragraph in each column.
    std::map<std::string, std::map<int, std::set<long>>> lines;
    for (const FlowWord* w : tagged)
      lines[w->text.substr(0, 3)][w->x > rightX - 1 ? 2 : 1].insert(std::lround(w->y));
    ASSERT_GT(rightX, leftX + 200) << c.name << ": both columns hold lines";
    ASSERT_GE(lines.size(), 3u) << c.name;
    EXPECT_GT(after, lowest + 20) << c.name << ": the text after lies below the taller column";
    {
      // Below a taller first column the last paragraph's spacing after does
      // not cut the spacing before of the text after; below a taller last
      // column the larger of the two lies between them.
      const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/" + c.name + ".pdf", 2);
      const FlowWord* theirAfter = docx_flow_test::FindWord(theirs, "afterrun");
      double theirLowest = -1;
      for (const FlowWord& w : theirs)
        if (inSection(w.text)) theirLowest = std::max(theirLowest, w.y);
      ASSERT_NE(theirAfter, nullptr) << c.name;
      EXPECT_NEAR(after - lowest, theirAfter->y - theirLowest, 2) << c.name;
    }
    for (const auto& paragraph : lines) {
      if (c.whole) { EXPECT_EQ(paragraph.second.size(), 1u) << c.name << " " << paragraph.first; }
      for (const auto& part : paragraph.second)
        EXPECT_GE(static_cast<int32_t>(part.second.size()), c.fewestLines)
            << c.name << " " << paragraph.first << " column " << part.first;
    }
  }
}

// The footer numbers LibreOffice shows on its pages with ink: odd and even
// section breaks skip a number, w:pgNumType w:start restarts it.
TEST(DocxFlowPages, ShownPageNumbersEqualLibreOffice) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const std::vector<std::string> numbers = docx_flow_test::FlowLines(dir + "/pagenums.numbers");
  LoadedFlow loaded(dir + "/pagenums.docx");
  ASSERT_TRUE(loaded.Ok());
  ASSERT_EQ(loaded.context->pageCount, static_cast<int32_t>(numbers.size()));
  for (int32_t i = 0; i < loaded.context->pageCount; ++i)
    EXPECT_EQ(std::to_string(loaded.context->pages[i].displayPageNumber), numbers[i]) << "page " << i + 1;
}

// Endnotes follow the last paragraph under a 300 px separator, numbered in
// reference order (references in table cells too). LibreOffice
// starts its endnotes on a page of their own: its pages count together.
TEST(DocxFlowEndnotes, PlacedAfterTheLastContentUnderTheSeparator) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const struct {
    const char* name;
    int32_t pages;
    const char* lastBody;  // the body's last word, on the page of the first note
    const char* firstNote;
  } cases[] = {
      {"endnotes_doc", 1, "lastpara", "Endnote1"},
      {"endnotes_many", 2, "mref12", "Endnote1"},
      {"endnotes_sect", 2, "sa1", "Endnote1"},
      {"cellendnotes", 1, "lastpara", "Endnote1"},  // references in table cells too
  };
  for (const auto& c : cases) {
    LoadedFlow loaded(dir + "/" + c.name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << c.name;
    EXPECT_EQ(loaded.context->pageCount, c.pages) << c.name;
    std::vector<FlowWord> ours, theirs;
    bool checked = false;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int status = 0;
      const RenderedPage rendered = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS) << c.name << page;
      ours.insert(ours.end(), rendered.words.begin(), rendered.words.end());
      const FlowWord* body = docx_flow_test::FindWord(rendered.words, c.lastBody);
      const FlowWord* note = docx_flow_test::FindWord(rendered.words, c.firstNote);
      if (body && note) {
        checked = true;
        EXPECT_GT(note->y, body->y) << c.name;
      }
      // Every block of notes is headed by one 300 px separator.
      const FlowWord* firstOnPage = nullptr;
      for (const FlowWord& w : rendered.words)
        if (w.text.compare(0, 7, "Endnote") == 0 && (!firstOnPage || w.y < firstOnPage->y)) firstOnPage = &w;
      if (!firstOnPage) continue;
      int separators = 0;
      for (const std::string& call : rendered.calls) {
        double x1, y1, x2, y2;
        if (std::sscanf(call.c_str(), "line %lf,%lf %lf,%lf", &x1, &y1, &x2, &y2) != 4) continue;
        if (std::fabs(x2 - x1 - 300) < 0.5 && std::fabs(y2 - y1) < 0.5 && y1 < firstOnPage->y &&
            y1 > firstOnPage->y - 60)
          ++separators;
      }
      EXPECT_EQ(separators, 1) << c.name << " page " << page;
    }
    EXPECT_TRUE(checked) << c.name << ": the first note on the page of the last body word";
    const int32_t pdfPages = static_cast<int32_t>(docx_flow_test::FlowLines(dir + "/" + c.name + ".pages").size());
    for (int32_t page = 1; page <= pdfPages; ++page) {
      const std::vector<FlowWord> words = docx_flow_test::LibreOfficeWords(dir + "/" + c.name + ".pdf", page);
      theirs.insert(theirs.end(), words.begin(), words.end());
    }
    // LibreOffice numbers endnotes and their marks in lower Roman as this layout does.
    EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.99) << c.name;
  }
}

namespace docx_flow_test {

// Paragraphs of one word each: word1, word2, ...
std::string OneWordParagraphs(const char* word, int count) {
  std::string paragraphs;
  for (int i = 1; i <= count; ++i) paragraphs += "<w:p><w:r><w:t>" + (word + std::to_string(i)) + "</w:t></w:r></w:p>";
  return paragraphs;
}

// One run of word1 to wordN split by w:br.
std::string BrokenRun(const char* word, int count) {
  std::string run = "<w:r>";
  for (int i = 1; i <= count; ++i)
    run += std::string(i > 1 ? "<w:br/>" : "") + "<w:t>" + word + std::to_string(i) + "</w:t>";
  return run + "</w:r>";
}

}  // namespace docx_flow_test

// Endnotes after the last paragraph stop above the page's footnotes: a
// tall footnote on the last page sends them to a page of their own instead
// of under the note's text; a short one leaves them room above it, whole or
// (when they outgrow it) split, the rest on the next page; without a
// footnote they stay below the paragraph.
TEST(DocxFlowEndnotes, StopAboveThePagesFootnotes) {
  using docx_flow_test::OneWordParagraphs;
  const struct {
    const char* name;
    int footLines;  // 0 no footnote
    int endnotes, endLines;  // endnotes, and the lines of each
    int32_t pages;
    int32_t firstPage, lastPage;  // of the endnotes
  } cases[] = {{"with_footnote", 45, 1, 30, 2, 2, 2},
               {"without_footnote", 0, 1, 30, 1, 1, 1},
               {"short_footnote", 3, 1, 30, 1, 1, 1},
               {"split_above_footnote", 3, 4, 15, 2, 1, 2}};
  for (const auto& c : cases) {
    // Endnote k's lines are Endline<letter k><line>.
    std::string references, endnotes;
    for (int k = 0; k < c.endnotes; ++k) {
      const std::string id = std::to_string(k + 1);
      references += "<w:r><w:endnoteReference w:id='" + id + "'/></w:r>";
      endnotes += "<w:endnote w:id='" + id + "'>" +
                  OneWordParagraphs(("Endline" + std::string(1, static_cast<char>('a' + k))).c_str(), c.endLines) +
                  "</w:endnote>";
    }
    const std::string body = OneWordParagraphs("Bodyline", 4) + "<w:p><w:r><w:t>Bodyline5</w:t></w:r>" +
                             (c.footLines ? "<w:r><w:footnoteReference w:id='1'/></w:r>" : "") + references +
                             "</w:p>";
    DocxTestScratch scratch(std::string("docx_endnotes_") + c.name);
    LoadedFlow loaded(DocxTest_BodyPackage(
        scratch.path(), "notes.docx", body, {},
        "<w:footnote w:id='1'>" + OneWordParagraphs("Footline", c.footLines ? c.footLines : 1) + "</w:footnote>",
        endnotes, ""));
    ASSERT_TRUE(loaded.Ok()) << c.name;
    EXPECT_EQ(loaded.context->pageCount, c.pages) << c.name;
    const std::string lastWord =
        "Endline" + std::string(1, static_cast<char>('a' + c.endnotes - 1)) + std::to_string(c.endLines);
    int32_t checked = 0;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int status = 0;
      const RenderedPage rendered = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS) << c.name << " page " << page;
      const FlowWord* first = docx_flow_test::FindWord(rendered.words, "Endlinea1");
      const FlowWord* last = docx_flow_test::FindWord(rendered.words, lastWord);
      EXPECT_EQ(first != nullptr, page == c.firstPage) << c.name << " page " << page;
      EXPECT_EQ(last != nullptr, page == c.lastPage) << c.name << " page " << page;
      const FlowWord* note = docx_flow_test::FindWord(rendered.words, "Footline1");
      if (!note) continue;
      // Every endnote line of the footnote's page ends above the footnote.
      for (const FlowWord& w : rendered.words)
        if (w.text.compare(0, 7, "Endline") == 0) {
          EXPECT_LT(w.y, note->y) << c.name << ": " << w.text << " stands above the footnotes";
          ++checked;
        }
    }
    if (c.footLines && c.firstPage == 1) { EXPECT_GT(checked, 0) << c.name << ": endnotes share the footnote's page"; }
  }
}

// A w:br in a header's, a note's or a text box's paragraph ends its line, as
// in the body: each word stands on a line of its own, one under the other,
// and a footnote of four such lines takes four lines' room at the page foot.
// A page or column break in a note ends its line the same way.
TEST(DocxFlowFootnotes, LineBreaksInNotesAndHeadersEndTheirLines) {
  using docx_flow_test::BrokenRun;
  DocxTestScratch scratch("docx_note_breaks");
  LoadedFlow loaded(DocxTest_BodyPackage(
      scratch.path(), "notes.docx", "<w:p>" + BrokenRun("Bodyline", 3) +
                          "<w:r><w:footnoteReference w:id='1'/></w:r><w:r><w:endnoteReference w:id='1'/></w:r></w:p>"
                          "<w:p><w:r><w:pict><v:rect xmlns:v='urn:schemas-microsoft-com:vml' style='width:200pt;"
                          "height:90pt'><v:textbox><w:txbxContent><w:p>" + BrokenRun("Boxline", 3) +
                          "</w:p></w:txbxContent></v:textbox></v:rect></w:pict></w:r></w:p>",
      {}, "<w:footnote w:id='1'><w:p>" + BrokenRun("Footline", 4) +
          "</w:p><w:p><w:r><w:t>Notea</w:t><w:br w:type='page'/><w:t>Noteb</w:t><w:br w:type='column'/>"
          "<w:t>Notec</w:t></w:r></w:p></w:footnote>",
      "<w:endnote w:id='1'><w:p>" + BrokenRun("Endline", 3) + "</w:p></w:endnote>",
      "<w:p>" + BrokenRun("Headline", 3) + "</w:p>"));
  ASSERT_TRUE(loaded.Ok());
  ASSERT_EQ(loaded.context->pageCount, 1);
  int status = 0;
  const RenderedPage rendered = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const struct {
    const char* word;
    int count;
  } cases[] = {{"Bodyline", 3}, {"Headline", 3}, {"Footline", 4}, {"Endline", 3}, {"Boxline", 3}, {"Note", 3}};
  for (const auto& c : cases) {
    double previousY = -1, x = -1;
    for (int i = 1; i <= c.count; ++i) {
      // Note takes the letters a to c: the note's page and column breaks.
      const std::string word = c.word + (std::string(c.word) == "Note" ? std::string(1, static_cast<char>('a' + i - 1))
                                                                          : std::to_string(i));
      const FlowWord* found = docx_flow_test::FindWord(rendered.words, word);
      ASSERT_NE(found, nullptr) << word;
      if (i > 1) {
        EXPECT_GT(found->y, previousY + 5) << word << " stands below the word before it";
        EXPECT_NEAR(found->x, x, 1) << word << " starts its line";
      }
      previousY = found->y;
      x = found->x;
    }
  }
  // The page foot holds the whole note: its last line lies above the bottom
  // margin (an inch, at 150 dpi).
  const FlowWord* last = docx_flow_test::FindWord(rendered.words, "Notec");
  ASSERT_NE(last, nullptr);
  EXPECT_LT(last->y, (11 - 1) * 150);
}

// Each page draws the footnotes of the references it holds, below its body.
TEST(DocxFlowFootnotes, EachPageDrawsTheNotesOfItsReferencesBelowItsBody) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  LoadedFlow loaded(dir + "/footnotes.docx");
  ASSERT_TRUE(loaded.Ok());
  const std::vector<std::string> pages = docx_flow_test::FlowLines(dir + "/footnotes.pages");
  ASSERT_EQ(loaded.context->pageCount, static_cast<int32_t>(pages.size()));
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    const RenderedPage ours = loaded.Page(page, &status);
    ASSERT_EQ(status, VK_SUCCESS);
    const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/footnotes.pdf", page);
    double lowestBody = 0, highestNote = 1e9;
    for (int i = 1; i <= 9; ++i) {
      const std::string note = "Footnote" + std::to_string(i);
      const FlowWord* mine = docx_flow_test::FindWord(ours.words, note);
      EXPECT_EQ(mine != nullptr, docx_flow_test::FindWord(theirs, note) != nullptr) << note << " page " << page;
      if (mine) highestNote = std::min(highestNote, mine->y);
    }
    for (const FlowWord& w : ours.words)
      if (w.text.size() > 1 && (w.text[0] != 'F')) lowestBody = std::max(lowestBody, w.y < highestNote ? w.y : 0);
    EXPECT_LT(lowestBody, highestNote) << page;
  }
}

// The document-core road: one page break per section break that starts a
// page, every paragraph once (a balanced section too), the first section's
// page size.
TEST(DocxFlowRoad, APageBreakPerSectionStartingAPageAndEveryParagraphOnce) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const struct {
    const char* name;
    int32_t breaks;  // odd, even, even and next page in sections; two next pages in columns
  } cases[] = {{"sections", 4}, {"columns", 2}, {"balance", 0}};
  for (const auto& c : cases) {
    const std::string docx = dir + "/" + c.name + ".docx";
    const std::string json = vk_scratch::ProcessDir() + "/" + c.name + ".road.json";
    ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS) << V_FileHostLastError();
    DocxTestCoreHandle doc, section;
    ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
    V_DCE_GetSection(doc.h, 0, section.out());
    double width = 0;
    V_DC_GetDOUBLE(section.h, "_width", &width);
    EXPECT_NEAR(width, 8.5, 0.01) << c.name;
    int32_t breaks = 0, paragraphs = 0;
    for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content")) {
      uint32_t type = 99;
      V_DC_GetUINT32(block.h, "blockType", &type);
      (type == 0 ? paragraphs : breaks) += 1;
    }
    EXPECT_EQ(breaks, c.breaks) << c.name;
    const std::string count = DocxTest_Run(DocxTest_Python() + " -c \"import docx; print(len(docx.Document('" +
                                           docx + "').paragraphs))\"");
    EXPECT_EQ(paragraphs, std::atoi(count.c_str())) << c.name;
    std::remove(json.c_str());
  }
}

// Runs standing directly in a block control's content (a run, an insertion,
// a smart tag, a simple field) are laid out as a paragraph of their own
// between the control's paragraphs; the deletion among them shows nothing.
// LibreOffice shows the insertion and the deletion at the start of the next
// paragraph and drops the rest: every word of its page but the deleted one
// is on ours, in its order.
TEST(DocxFlowControls, RunsStandingInABlockControlShowAsTheirOwnParagraph) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::LoadedFlow loaded(dir + "/sdt_inline.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_EQ(loaded.context->pageCount, 1);
  int status = 0;
  const docx_flow_test::RenderedPage ours = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  std::vector<std::string> words;
  for (const docx_flow_test::FlowWord& w : ours.words) words.push_back(w.text);
  const std::vector<std::string> expected = {
      "beforepara", "plain", "words", "boldpara", "one",    "two",   "barerun", "three", "inserted",
      "four",       "smart", "five",  "1",        "afterpara", "six", "seven", "nestedpara", "eight",
      "nine",       "outsidepara", "plain", "end"};
  EXPECT_EQ(words, expected);
  const std::vector<docx_flow_test::FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/sdt_inline.pdf", 1);
  ASSERT_FALSE(theirs.empty());
  size_t at = 0;
  for (const docx_flow_test::FlowWord& w : theirs) {
    std::string text = w.text;
    const size_t deleted = text.find("deletedword");
    if (deleted != std::string::npos) text.erase(deleted, std::strlen("deletedword"));
    if (text.empty()) continue;
    while (at < words.size() && words[at] != text) ++at;
    EXPECT_LT(at, words.size()) << "LibreOffice's " << text << " missing or out of order";
    ++at;
  }
  // The runs' line lies between the paragraphs around it.
  const docx_flow_test::FlowWord* two = docx_flow_test::FindWord(ours.words, "two");
  const docx_flow_test::FlowWord* bare = docx_flow_test::FindWord(ours.words, "barerun");
  const docx_flow_test::FlowWord* five = docx_flow_test::FindWord(ours.words, "five");
  const docx_flow_test::FlowWord* after = docx_flow_test::FindWord(ours.words, "afterpara");
  ASSERT_TRUE(two && bare && five && after);
  EXPECT_GT(bare->y, two->y + 5);
  EXPECT_NEAR(five->y, bare->y, 1);
  EXPECT_GT(after->y, bare->y + 5);
  EXPECT_TRUE(bare->lineStart);
}

// The document-core road: a w:rPr in the control's w:sdtPr (and a nested
// control's w:sdtEndPr) formats the content, the runs standing in it among
// it, and nothing after the control.
TEST(DocxFlowRoad, ABlockControlsRunPropertiesFormatItsContent) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const std::string docx = dir + "/sdt_inline.docx";
  const std::string json = ::testing::TempDir() + "/sdt_inline." + std::to_string(getpid()) + ".road.json";
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS) << V_FileHostLastError();
  DocxTestCoreHandle doc, section;
  ASSERT_EQ(V_DCE_ImportJSON(json.c_str(), doc.out()), VK_SUCCESS);
  std::remove(json.c_str());
  V_DCE_GetSection(doc.h, 0, section.out());
  struct Expected {
    const char* text;
    int32_t bold, italic;
  };
  const Expected expected[] = {{"beforepara plain words", 0, 0},
                               {"boldpara one two", 1, 0},
                               {"barerun three inserted four smart five 1", 1, 0},
                               {"afterpara six seven", 1, 0},
                               {"nestedpara eight nine", 1, 1},
                               {"outsidepara plain end", 0, 0}};
  size_t index = 0;
  for (const DocxTestCoreHandle& block : DocxTest_CoreMembers(section.h, "content")) {
    uint32_t type = 99;
    V_DC_GetUINT32(block.h, "blockType", &type);
    if (type != 0) continue;
    ASSERT_LT(index, sizeof expected / sizeof expected[0]);
    std::string text;
    for (const DocxTestCoreHandle& item : DocxTest_CoreMembers(block.h, "content")) {
      const std::string piece = DocxTest_CoreString(item.h, "text");
      text += piece;
      int32_t bold = -1, italic = -1;
      V_DC_GetBOOL(item.h, "_bold", &bold);
      V_DC_GetBOOL(item.h, "_italic", &italic);
      EXPECT_EQ(bold != 0, expected[index].bold != 0) << piece;
      EXPECT_EQ(italic != 0, expected[index].italic != 0) << piece;
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_EQ(text, expected[index].text);
    ++index;
  }
  EXPECT_EQ(index, sizeof expected / sizeof expected[0]);
}

TEST(DocxFlowRoad, ControlItemsRefuseMissingArguments) {
  DocxDocument* none = nullptr;
  auto emit = [](DocxDocument*, pugi::xml_node_struct*, void*) -> int { return VK_SUCCESS; };
  EXPECT_EQ(DocxSdtBlock_EmitItems(none, nullptr, emit, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DocxSdtBlock_Layout(none, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(DocxFlowRules, BalancedHeightTable) {
  const struct {
    std::vector<double> heights;
    int32_t columns;
    double expected;
  } cases[] = {
      {{20, 20, 20, 20, 20, 20, 20, 20, 20, 20}, 2, 100.1},  // ten equal lines: five and five
      {{10, 4, 12}, 2, 14.1},                                // more than half of the straddling line fits: it stays
      {{10, 10, 10, 10, 10, 10}, 3, 20.1},
      {{50}, 2, 50.1},
      {{}, 2, 0},
  };
  for (const auto& c : cases) {
    const std::vector<double> gaps(c.heights.size(), 0);
    EXPECT_NEAR(DocxFlow_BalancedHeight(c.heights.data(), gaps.data(), static_cast<int32_t>(c.heights.size()),
                                        c.columns),
                c.expected, 0.02)
        << c.heights.size() << " lines over " << c.columns;
  }
  // Eleven lines over two columns: the last column must not overflow.
  const std::vector<double> eleven(11, 20), none(11, 0);
  EXPECT_GE(DocxFlow_BalancedHeight(eleven.data(), none.data(), 11, 2), 120);
}

// Six lines of 10, the fourth 5 below the third. A column begins at the
// nearest line marked at or before the one that does not fit; with none
// marked, the column grows past its height.
TEST(DocxFlowRules, FillColumnsBeginsColumnsOnlyAtMarkedLines) {
  const double heights[] = {10, 10, 10, 10, 10, 10}, gaps[] = {0, 0, 0, 5, 0, 0};
  const uint8_t notFourth[] = {1, 1, 1, 0, 1, 1}, onlyFirst[] = {1, 0, 0, 0, 0, 0};
  const struct {
    const uint8_t* mayStart;
    double limit;
    int32_t columns, used;
    std::vector<int32_t> starts;
    std::vector<double> columnHeights;
  } cases[] = {
      {nullptr, 30, 2, 2, {0, 3}, {30, 30}},
      {notFourth, 35, 3, 3, {0, 2, 5}, {20, 35, 10}},
      {onlyFirst, 30, 2, 1, {0}, {65}},
  };
  for (const auto& c : cases) {
    int32_t starts[3] = {};
    double columnHeights[3] = {};
    ASSERT_EQ(DocxFlow_FillColumns(heights, gaps, 6, c.limit, c.columns, starts, c.mayStart, columnHeights), c.used)
        << c.limit;
    for (int32_t i = 0; i < c.used; ++i) {
      EXPECT_EQ(starts[i], c.starts[i]) << c.limit << " column " << i;
      EXPECT_NEAR(columnHeights[i], c.columnHeights[i], 1e-9) << c.limit << " column " << i;
    }
  }
  // Too few columns for the lines: more are reported.
  EXPECT_EQ(DocxFlow_FillColumns(heights, gaps, 6, 35, 2, nullptr, notFourth, nullptr), 3);
}

// A one-column section filling its page to the body's foot puts the
// continuous section after it on the next page, which is that section's
// first: its title-page header and its margins there. LibreOffice keeps the
// earlier section's header and margins on that page.
TEST(DocxFlowPages, AContinuousSectionAfterAFullPageStartsTheNextAsItsFirst) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const struct {
    const char* name;
    const char* header;  // the header word of page 2
    double indent;       // page 2's text further right than page 1's, 150 dpi pixels
  } cases[] = {{"sectiontop", "titlehdr", 0}, {"sectiontop_margins", "defaulthdr", 150}};
  for (const auto& c : cases) {
    LoadedFlow loaded(dir + "/" + c.name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << c.name;
    ASSERT_EQ(loaded.context->pageCount, 2) << c.name;
    int firstStatus = 0, secondStatus = 0;
    const RenderedPage first = loaded.Page(1, &firstStatus), second = loaded.Page(2, &secondStatus);
    ASSERT_EQ(firstStatus, VK_SUCCESS) << c.name;
    ASSERT_EQ(secondStatus, VK_SUCCESS) << c.name;
    const FlowWord* opening = docx_flow_test::FindWord(first.words, "opening");
    const FlowWord* next = docx_flow_test::FindWord(second.words, "second");
    ASSERT_TRUE(opening && next) << c.name;
    EXPECT_TRUE(docx_flow_test::FindWord(first.words, "openhdr")) << c.name;
    EXPECT_TRUE(docx_flow_test::FindWord(second.words, c.header)) << c.name;
    EXPECT_FALSE(docx_flow_test::FindWord(second.words, "openhdr")) << c.name;
    EXPECT_NEAR(next->x - opening->x, c.indent, 2) << c.name;
    // The second section's first line heads the page's body, as the opening
    // section's first line heads page 1's.
    EXPECT_NEAR(next->y, opening->y, 2) << c.name;
  }
}

// Exact 12 pt lines of 12 pt Liberation Serif (13.3 pt of ascent and
// descent, sectiontop_margins.docx) are cut at the top: each baseline
// stands its descent above the line's foot, a pixel's rounding lower at
// most, as LibreOffice's (set at the text's ascent they stood 1.3 pt lower).
// From the body lines' ink bottoms on page 1, the header's first.
TEST(DocxFlowPages, AnExactLineShorterThanItsTextKeepsItsFoot) {
  const std::string stem = docx_flow_test::FlowFixtureDir() + "/sectiontop_margins";
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestPagesAtDpi pages = DocxTest_PagesAtDpi(stem, 1, dpi);
    ASSERT_EQ(pages.ours.renderStatus, VK_SUCCESS);
    ASSERT_GT(pages.theirs.height, 0);
    const std::vector<int32_t> a = DocxTest_InkBandBottoms(pages.ours.page), b = DocxTest_InkBandBottoms(pages.theirs);
    ASSERT_GE(b.size(), 40u);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NEAR(a[0], b[0], 1);  // the header, at single lines
    for (size_t i = 1; i < 40; ++i) {
      EXPECT_GE(a[i] - b[i], 0) << i;
      EXPECT_LE(a[i] - b[i], 1) << i;
      if (i > 1) { EXPECT_NEAR(a[i] - a[i - 1], 12.0 * dpi / 72, 1) << i; }
    }
  }
}

TEST(DocxFlowRules, FirstPageNumberOfASectionStartingAPage) {
  DocxSectionProps section{};
  const struct {
    int32_t type, hasStart, start, previous, expected;
  } cases[] = {
      {4, 0, 0, 1, 3},              // odd page after page 1
      {3, 0, 0, 2, 4},              // even page after page 2
      {3, 0, 0, 3, 4},              // even page after page 3: no gap
      {4, 0, 0, 2, 3},
      {0, 0, 0, 5, 6},              // next page
      {4, 1, 20, 7, 20},            // a start of its own wins
      {0, 1, -5, 7, 0},             // negative start: 0
      {0, 1, INT32_MAX, 7, 1 << 30},  // bounded, so later pages cannot overflow
  };
  for (const auto& c : cases) {
    section.sectionType = c.type;
    section.hasNumberingStart = c.hasStart;
    section.numberingStart = c.start;
    EXPECT_EQ(DocxFlow_FirstPageNumber(&section, c.previous), c.expected) << c.type << " " << c.previous;
  }
}

TEST(DocxFlowRules, ColumnWidthsAndOffsetsStayWithinTheText) {
  DocxSectionColumn columns[3] = {{-50, 300}, {1e9, 200}, {10, 5000}};
  DocxSectionProps section{};
  section.pageWidth = 1275;
  section.marginLeft = section.marginRight = 150;
  section.columnCount = 3;
  section.columns = columns;
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnWidth(&section, 1), 300);
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnWidth(&section, 3), 975);  // wider than the text: the text
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnOffset(&section, 1), 0);
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnOffset(&section, 2), 300);  // a negative space counts as none
  EXPECT_LE(DocxFlow_ColumnOffset(&section, 3), 975);         // a space of 10^9 ends at the text's edge
  // A width the reader made negative (a space of 10^9): equal columns without spaces.
  columns[1].width = -3e8;
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnWidth(&section, 2), 325);
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnOffset(&section, 3), 650);
  section.columnCount = 1;
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnWidth(&section, 1), 975);
  EXPECT_DOUBLE_EQ(DocxFlow_ColumnWidth(nullptr, 1), 0);
}

// A section of more columns than are recorded (20 here; w:num 1,000 alike)
// flows through its first 13 only, as fewer columns flow through all.
TEST(DocxFlowRules, ColumnsPastTheThirteenthAreNotEntered) {
  DocxSectionColumn columns[20] = {};
  DocxSectionProps section{};
  section.pageWidth = 1275;
  section.marginLeft = section.marginRight = 150;
  section.columns = columns;
  DocxDocument* d = DocxDocument::New();
  ASSERT_NE(d, nullptr);
  d->currentSection = &section;
  struct Case {
    int32_t count, column;
    bool next;
  } cases[] = {{20, 1, true}, {20, 12, true}, {20, 13, false}, {20, 20, false},
               {3, 2, true},  {3, 3, false},  {1, 1, false}};
  for (const Case& c : cases) {
    section.columnCount = c.count;
    d->currentColumn = c.column;
    EXPECT_EQ(DocxFlow_HasNextColumn(d), c.next) << c.count << " columns, in column " << c.column;
  }
  d->currentSection = nullptr;
  EXPECT_FALSE(DocxFlow_HasNextColumn(d));
  DocxDocument::Delete(__LINE__, __FILE__, d);
}

// Hostile sections and notes load with bounded pages, and every page renders.
TEST(DocxFlowBadInput, HostileSectionsAndNotesStayBounded) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  for (const char* name : {"hostile_flow", "endnotes_nopart", "footer_notes", "hostile_rownotes"}) {
    LoadedFlow loaded(dir + "/" + name + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    EXPECT_GE(loaded.context->pageCount, 1) << name;
    EXPECT_LE(loaded.context->pageCount, 30000) << name;
    for (int32_t page : {1, loaded.context->pageCount / 2 + 1, loaded.context->pageCount}) {
      int status = 0;
      loaded.Page(page, &status);
      EXPECT_EQ(status, VK_SUCCESS) << name << " page " << page;
    }
    for (int32_t i = 0; i < loaded.context->pageCount; ++i)
      EXPECT_LE(loaded.context->pages[i].displayPageNumber, (1 << 30) + loaded.context->pageCount) << name;
  }
}

// fltLoad through the file host from eight threads on one open package of
// sections, columns and endnotes: every thread gets the page one thread gets.
TEST(DocxFlowConcurrency, EightThreadsLoadColumnAndNotePagesThroughTheHost) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  for (const char* name : {"columns", "endnotes_sect"})
    DocxTest_HostPagesAgreeOnEightThreads(dir + "/" + name + ".docx", 1 + 3 * (name[0] == 'c'), 2);
}

// ---- Tables and block controls in columns, sections ending inside a control ----

namespace docx_flow_test {

const std::string& ColumnFixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_cols_fixtures", "make_docx_cols_fixtures.py");
  return dir;
}

// A Letter page's size and one-inch margins, as a w:sectPr's children.
const char* const kLetterMargins =
    "<w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' w:left='1440' "
    "w:header='720' w:footer='720' w:gutter='0'/>";

// A paragraph of one run of text with the paragraph properties given.
std::string ParaWith(const std::string& text, const std::string& properties) {
  return "<w:p><w:pPr>" + properties + "</w:pPr><w:r><w:t xml:space='preserve'>" + text + "</w:t></w:r></w:p>";
}

}  // namespace docx_flow_test

TEST(DocxColumnsPages, TablesAndControlsInColumnsMatchLibreOffice) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colsdt", "sdt_midsect"});
  // The last row of page 1's second text column (the third line-start
  // group: the first row's second cell makes one): its one line fits, the
  // spacing after it does not, so the row opens page 2 (LibreOffice keeps
  // it and lets the spacing pass the column's end).
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"coltable"}, 1, {{1, 2}});
}

TEST(DocxColumnsPages, PagesHoldEveryWordOnceInOrder) {
  docx_flow_test::ExpectEveryWordOnceInOrder(docx_flow_test::ColumnFixtureDir(),
                                             {"coltable", "colsdt", "sdt_midsect"});
}

// A table row longer than the rest of its column goes on in the next
// column between the lines of its cell, and from the last column onto the
// next page's first, as LibreOffice splits it, with the table's header row
// at the top of every column it continues in: the first and last word of
// every column, every line start within 3 px.
TEST(DocxColumnsPages, RowsSplitBetweenColumnsAsBetweenPages) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colsplit", "colsplithead"});
  docx_flow_test::ExpectEveryWordOnceInOrder(dir, {"colsplit"});
}

// A two-column section ending inside a block content control before a
// continuous section is balanced as one ending at a body paragraph: the
// control's items share the columns as LibreOffice shares them, and its
// items of the next section start below the taller column.
TEST(DocxColumnsPages, ASectionEndingInsideAControlIsBalanced) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colsdtbal"});
  docx_flow_test::ExpectEveryWordOnceInOrder(dir, {"colsdtbal"});
}

// A heading ending a one-column section one line above the page's foot,
// and below it a long first paragraph of a continuous two-column section
// (keepcross.docx, the heading kept with it; nokeepcross.docx, not kept;
// keepbal.docx and nokeepbal.docx, a shorter paragraph whose section ends
// on page 2, balanced): the paragraph's one line that fits would be a lone
// first line in either column, so it goes to page 2, the kept heading with
// it, as LibreOffice lays them out; there column 2 starts level with column
// 1's first line, below the heading. At 150 and 96 dpi. The paragraph stood
// in column 2 of page 1 (column 1 empty), its second line past the body's
// foot; moved to page 2, a balanced section lost its first line there.
TEST(DocxColumnsPages, AParagraphThatFitsNeitherColumnGoesOnWithItsKeptHeading) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  const struct {
    const char* name;
    bool kept;
    int32_t pages;
  } cases[] = {{"keepcross", true, 4}, {"nokeepcross", false, 4}, {"keepbal", true, 2}, {"nokeepbal", false, 2}};
  for (const auto& c : cases) {
    docx_flow_test::ExpectPagesMatchLibreOffice(dir, {c.name});
    docx_flow_test::ExpectEveryWordOnceInOrder(dir, {c.name});
    for (const int32_t dpi : {0, 96}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi));
      LoadedFlow loaded(dir + "/" + c.name + ".docx", dpi);
      ASSERT_TRUE(loaded.Ok());
      ASSERT_EQ(loaded.context->pageCount, c.pages);
      int status = 0;
      const RenderedPage first = loaded.Page(1, &status), second = loaded.Page(2, &status);
      ASSERT_EQ(status, VK_SUCCESS);
      EXPECT_EQ(docx_flow_test::FindWord(first.words, "KEPT") != nullptr, !c.kept);
      EXPECT_EQ(docx_flow_test::FindWord(second.words, "KEPT") != nullptr, c.kept);
      EXPECT_EQ(docx_flow_test::FindWord(first.words, "word0"), nullptr);
      const auto columns = docx_flow_test::InColumns(second.words);
      ASSERT_EQ(columns.size(), 2u);
      const FlowWord* top = docx_flow_test::FindWord(columns[0], "word0");
      ASSERT_NE(top, nullptr);
      EXPECT_NEAR(columns[1].front().y, top->y, 1);
    }
  }
}

// A kept heading ending a section with its own header ("openhdr") and a
// kept subheading ending a continuous section with another ("defaulthdr"),
// above a 900-word paragraph in two columns (keepdeep.docx): the chain goes
// to page 2 with the paragraph's first line, and page 2 opens in the
// heading's section, its header there, as LibreOffice's (it opened in the
// subheading's section, under "defaulthdr"). At 150 and 96 dpi. (Later
// pages take the columns' section's header, docs/limits.md.)
TEST(DocxColumnsPages, AChainOverTwoSectionsOpensThePageInItsFirstSection) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  for (const int32_t dpi : {0, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    LoadedFlow loaded(dir + "/keepdeep.docx", dpi);
    ASSERT_TRUE(loaded.Ok());
    ASSERT_EQ(loaded.context->pageCount, 4);  // as LibreOffice's
    int status = 0;
    const RenderedPage first = loaded.Page(1, &status), second = loaded.Page(2, &status);
    ASSERT_EQ(status, VK_SUCCESS);
    EXPECT_EQ(docx_flow_test::FindWord(first.words, "KEPT"), nullptr);
    const FlowWord* heading = docx_flow_test::FindWord(second.words, "HEADING");
    const FlowWord* sub = docx_flow_test::FindWord(second.words, "SUB");
    ASSERT_TRUE(heading && sub);
    EXPECT_LT(heading->y, sub->y);
    EXPECT_TRUE(docx_flow_test::FindWord(second.words, "openhdr"));
    EXPECT_FALSE(docx_flow_test::FindWord(second.words, "defaulthdr"));
    const auto columns = docx_flow_test::InColumns(second.words);
    ASSERT_EQ(columns.size(), 2u);
    const FlowWord* top = docx_flow_test::FindWord(columns[0], "word0");
    ASSERT_NE(top, nullptr);
    EXPECT_GT(top->y, sub->y);
    EXPECT_NEAR(columns[1].front().y, top->y, 1);
  }
}

namespace docx_flow_test {

// A rendered page's body lines top down (words within 3 px of a line's
// first), those of the header's lines ("tallhdr ...") apart.
struct PageLines {
  std::vector<std::vector<FlowWord>> body;
  double headerFoot = 0;  // the lowest header line's y (0: none)
};

PageLines LinesOf(const std::vector<FlowWord>& words) {
  std::vector<FlowWord> sorted(words);
  std::stable_sort(sorted.begin(), sorted.end(), [](const FlowWord& a, const FlowWord& b) {
    return std::fabs(a.y - b.y) > 3 ? a.y < b.y : a.x < b.x;
  });
  std::vector<std::vector<FlowWord>> lines;
  for (const FlowWord& w : sorted) {
    if (lines.empty() || std::fabs(w.y - lines.back().front().y) > 3) lines.emplace_back();
    lines.back().push_back(w);
  }
  PageLines page;
  for (auto& line : lines) {
    if (line.front().text == "tallhdr")
      page.headerFoot = std::max(page.headerFoot, line.front().y);
    else
      page.body.push_back(std::move(line));
  }
  return page;
}

}  // namespace docx_flow_test

// A page opened in a section of other margins or header than the page before
// (the kept heading's section, a chain moved with the paragraph it keeps with:
// chaingeo_top, chaingeo_hdr, chaingeo_rev; or the paragraph's own continuous
// section: chaingeo_flow, chaingeo_full) is laid out in that section's body,
// as it is drawn: its lines start at that section's top (below its header when
// it has one) and fill the body down to its foot, never past it, and every
// word is drawn once, in order. At 150 and 96 dpi. The moved lines were laid
// out in the body of the page they left: drawn past the page's foot
// (chaingeo_top, chaingeo_flow: the lines below the heading drawn from the
// later section's top, 1.5 in lower; chaingeo_rev: into the header's room) or
// ending the page a line early (chaingeo_hdr). chaingeo_top's page 2 is
// LibreOffice's line for line; the other pages keep the margins and header of
// their own section, not LibreOffice's, and chaingeo_full's heading, ending
// its section at the body's foot, stays on page 1: the next section starts a
// new page there (LibreOffice moves the heading on with its paragraph;
// docs/limits.md).
TEST(DocxColumnsPages, APageOpenedInAnotherSectionIsLaidOutInItsBody) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  constexpr double kInch = 150, kFoot = 10 * kInch;  // the layout's pixels; every section's foot
  const struct {
    const char* name;
    double pageTwoTop;  // where page 2's first line stands (inches)
    bool pageTwoHeader;
    int32_t keptPage;  // the page of the heading
  } cases[] = {{"chaingeo_top", 1, false, 2},
               {"chaingeo_flow", 2.5, false, 1},
               {"chaingeo_hdr", 2.5, false, 2},
               {"chaingeo_rev", 0, true, 2},
               {"chaingeo_full", 1, false, 1}};
  for (const auto& c : cases) {
    const std::vector<std::string> expected = docx_flow_test::FlowLines(dir + "/" + c.name + ".words");
    for (const int32_t dpi : {0, 96}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(dpi));
      LoadedFlow loaded(dir + "/" + c.name + ".docx", dpi);
      ASSERT_TRUE(loaded.Ok());
      ASSERT_GE(loaded.context->pageCount, 3);
      std::vector<std::string> drawn;
      for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
        SCOPED_TRACE(page);
        int status = 0;
        const RenderedPage rendered = loaded.Page(page, &status);
        ASSERT_EQ(status, VK_SUCCESS);
        const docx_flow_test::PageLines lines = docx_flow_test::LinesOf(rendered.words);
        ASSERT_GE(lines.body.size(), 2u);
        for (const auto& line : lines.body)
          for (const FlowWord& w : line) drawn.push_back(w.text);
        const double first = lines.body.front().front().y, last = lines.body.back().front().y;
        const double height = lines.body[1].front().y - first;
        EXPECT_GE(first, kInch - 1);
        if (lines.headerFoot > 0) EXPECT_GT(first, lines.headerFoot + height - 1);
        // A line's room below its text may pass the foot (its extra height of the line rule).
        EXPECT_LE(last + height, kFoot + height / 4);
        // The pages the paragraph goes on over are full.
        if (page > 1 && page < loaded.context->pageCount) EXPECT_GT(last + 2 * height, kFoot);
        EXPECT_EQ(docx_flow_test::FindWord(rendered.words, "KEPT") != nullptr, page == c.keptPage);
        if (page != 2) continue;
        EXPECT_EQ(lines.headerFoot > 0, c.pageTwoHeader);
        if (c.pageTwoTop > 0) EXPECT_NEAR(first, c.pageTwoTop * kInch, 1);
      }
      EXPECT_EQ(drawn, expected);
    }
  }
  // chaingeo_top's page 2 as LibreOffice's: the paragraph right below the heading.
  RenderedPage ours;
  std::vector<FlowWord> theirs;
  ASSERT_NO_FATAL_FAILURE(docx_flow_test::PageBesideLibreOffice(dir, "chaingeo_top", 2, &ours, &theirs));
  ASSERT_FALSE(theirs.empty());
  EXPECT_GE(DocxTest_WordsF1(ours.words, theirs), 0.99);
  for (const char* word : {"KEPT", "word0", "word410"}) {
    const FlowWord *a = docx_flow_test::FindWord(ours.words, word), *b = docx_flow_test::FindWord(theirs, word);
    ASSERT_TRUE(a && b) << word;
    EXPECT_NEAR(a->y, b->y, 2) << word;
  }
}

// The kept chain of keepcross.docx begun two sections before the columns:
// a kept heading ending a one-column section, a kept line ending a second
// one, then the long first paragraph of a continuous two-column section
// (ended by a continuous break before a one-column tail). The chain goes
// on to the next page with the paragraph; that page opens in the heading's
// section, so each later section there keeps its own columns: every word of
// the paragraph is drawn once, in order, in two columns. Page 2 opened in
// the kept line's section, and its render stepped one section too far at
// each break: the paragraph was laid out one column wide there.
TEST(DocxColumnsPages, AChainBegunTwoSectionsBackOpensItsPageInItsOwnSection) {
  using docx_flow_test::ParaWith;
  const std::string tight = "<w:spacing w:after='0'/>", margins = docx_flow_test::kLetterMargins;
  constexpr int kWords = 900;
  std::string words;
  for (int i = 0; i < kWords; ++i) words += (i ? " word" : "word") + std::to_string(i);
  // Page 1's lowest line at each length: where the headings went on with
  // the paragraph, page 1 is left short of the longest.
  std::map<int, double> lowest;
  std::set<int> keptOnTwo;
  for (int fillers = 45; fillers <= 60; ++fillers) {
    SCOPED_TRACE(fillers);
    std::string body;
    for (int i = 0; i < fillers; ++i) body += ParaWith("Filler" + std::to_string(i), tight);
    body += ParaWith("KEPT", "<w:keepNext/>" + tight + "<w:sectPr>" + margins + "</w:sectPr>");
    body += ParaWith("MIDDLE", "<w:keepNext/>" + tight + "<w:sectPr><w:type w:val='continuous'/>" + margins + "</w:sectPr>");
    body += ParaWith(words, tight + "<w:sectPr><w:type w:val='continuous'/>" + margins +
                            "<w:cols w:num='2' w:space='720'/></w:sectPr>");
    body += ParaWith("TAIL", tight);
    DocxTestScratch scratch("docx_chain_two_back");
    LoadedFlow loaded(DocxTest_BodyPackage(scratch.path(), "chain.docx", body));
    ASSERT_TRUE(loaded.Ok());
    // Pages drawn last to first: each opens from its own record.
    std::vector<std::vector<std::string>> byPage(static_cast<size_t>(loaded.context->pageCount) + 1);
    for (int32_t page = loaded.context->pageCount; page >= 1; --page) {
      int status = 0;
      const RenderedPage rendered = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS);
      for (const FlowWord& w : rendered.words) {
        if (w.text.compare(0, 4, "word") == 0) byPage[page].push_back(w.text);
        if (page == 1) lowest[fillers] = std::max(lowest[fillers], w.y);
      }
      if (!docx_flow_test::FindWord(rendered.words, "KEPT")) continue;
      if (page == 2) keptOnTwo.insert(fillers);
      // The columns' paragraph shares the heading's page in two columns.
      EXPECT_NE(docx_flow_test::FindWord(rendered.words, "MIDDLE"), nullptr);
      EXPECT_EQ(docx_flow_test::InColumns(rendered.words).size(), 2u);
    }
    std::vector<std::string> drawn, expected;
    for (const auto& page : byPage) drawn.insert(drawn.end(), page.begin(), page.end());
    for (int i = 0; i < kWords; ++i) expected.push_back("word" + std::to_string(i));
    EXPECT_EQ(drawn, expected);
  }
  double full = 0;
  for (const auto& page : lowest) full = std::max(full, page.second);
  int32_t moved = 0;
  for (const int fillers : keptOnTwo) moved += lowest[fillers] < full - 1 ? 1 : 0;
  EXPECT_GT(moved, 0) << "no length moved the chain on to page 2";
}

// A two-column section of one-line paragraphs, three kept headings and a
// paragraph of 120 words, ended by a continuous break before a one-column
// tail, at 26 lengths: where the paragraph does not fit below the headings
// they go on with it to page 2, where the section ends balanced. The tail
// stands below every line of the columns and every word is drawn once, in
// order. The headings' lines were left out of page 2's line list: the
// balanced columns were found that much too short and the tail was drawn
// over column 1's last lines.
TEST(DocxColumnsPages, AKeptChainMovedToABalancedPageKeepsItsLinesThere) {
  using docx_flow_test::ParaWith;
  const std::string tight = "<w:spacing w:after='0'/>", margins = docx_flow_test::kLetterMargins;
  constexpr int kWords = 120;
  std::string words;
  for (int i = 0; i < kWords; ++i) words += (i ? " word" : "word") + std::to_string(i);
  int32_t moved = 0;
  for (int fillers = 100; fillers <= 125; ++fillers) {
    SCOPED_TRACE(fillers);
    std::string body;
    for (int i = 0; i < fillers; ++i) body += ParaWith("Filler" + std::to_string(i), tight);
    for (const char* heading : {"KEPT1", "KEPT2", "KEPT3"}) body += ParaWith(heading, "<w:keepNext/>" + tight);
    body += ParaWith(words, tight + "<w:sectPr>" + margins + "<w:cols w:num='2' w:space='720'/></w:sectPr>");
    body += ParaWith("TAIL", tight);
    const std::string document =
        "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:document "
        "xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>" + body +
        "<w:sectPr><w:type w:val='continuous'/>" + margins + "</w:sectPr></w:body></w:document>";
    DocxTestScratch scratch("docx_chain_in_columns");
    LoadedFlow loaded(DocxTest_DocumentPackage(scratch.path(), "chain.docx", document));
    ASSERT_TRUE(loaded.Ok());
    std::vector<std::string> drawn;
    for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
      int status = 0;
      const RenderedPage rendered = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS);
      for (const FlowWord& w : rendered.words)
        if (w.text.compare(0, 4, "word") == 0) drawn.push_back(w.text);
      const FlowWord* tail = docx_flow_test::FindWord(rendered.words, "TAIL");
      if (!tail) continue;
      const FlowWord* kept = docx_flow_test::FindWord(rendered.words, "KEPT1");
      if (kept && page > 1 && kept->y < docx_flow_test::FindWord(rendered.words, "word0")->y) ++moved;
      for (const FlowWord& w : rendered.words)
        if (&w != tail) { EXPECT_LT(w.y, tail->y) << w.text << " on page " << page; }
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kWords; ++i) expected.push_back("word" + std::to_string(i));
    EXPECT_EQ(drawn, expected);
  }
  EXPECT_GT(moved, 0) << "no length moved the headings on with the paragraph";
}

// Paragraphs that run on from a narrow column into a wide one, from a wide
// one onto the next page's narrow one, and through three columns of three
// widths: every column line breaks where LibreOffice breaks it.
TEST(DocxColumnsPages, AParagraphRunOnIntoAColumnOfAnotherWidthBreaksAtThatWidth) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colwidths"});
  docx_flow_test::ExpectEveryWordOnceInOrder(dir, {"colwidths"});
}

namespace docx_flow_test {

// Every footnote's first word ("FootnoteN") on the page LibreOffice draws it
// on, within 6 px in x (the note mark's width) and 5 px in y.
// Page 1 of a two-column fixture: each column's first and last word as
// LibreOffice's; returns LibreOffice's first word of column 2. lines, when
// given, gets the count of column 2's lines: ours, then LibreOffice's.
std::string ColumnStartsAsLibreOffice(const std::string& dir, const std::string& name,
                                      std::pair<long, long>* lines = nullptr) {
  LoadedFlow loaded(dir + "/" + name + ".docx");
  EXPECT_TRUE(loaded.Ok()) << name;
  if (!loaded.Ok()) return "";
  int status = 0;
  const RenderedPage ours = loaded.Page(1, &status);
  EXPECT_EQ(status, VK_SUCCESS) << name;
  const auto mine = InColumns(ours.words), theirs = InColumns(LibreOfficeWords(dir + "/" + name + ".pdf", 1));
  EXPECT_EQ(mine.size(), 2u) << name;
  EXPECT_EQ(theirs.size(), 2u) << name;
  if (mine.size() != 2 || theirs.size() != 2) return "";
  for (size_t c = 0; c < 2; ++c) {
    EXPECT_FALSE(mine[c].empty() || theirs[c].empty()) << name << " column " << c;
    if (mine[c].empty() || theirs[c].empty()) return "";
    EXPECT_EQ(mine[c].front().text, theirs[c].front().text) << name << " column " << c;
    EXPECT_EQ(mine[c].back().text, theirs[c].back().text) << name << " column " << c;
  }
  const auto count = [](const std::vector<FlowWord>& column) {
    return static_cast<long>(std::count_if(column.begin(), column.end(), [](const FlowWord& w) { return w.lineStart; }));
  };
  if (lines) *lines = {count(mine[1]), count(theirs[1])};
  return theirs[1].front().text;
}

void ExpectNotesWhereLibreOffice(const std::string& dir, const std::string& name, int32_t notes) {
  LoadedFlow loaded(dir + "/" + name + ".docx");
  ASSERT_TRUE(loaded.Ok()) << name;
  const std::vector<std::string> pages = FlowLines(dir + "/" + name + ".pages");
  ASSERT_EQ(loaded.context->pageCount, static_cast<int32_t>(pages.size())) << name;
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    const RenderedPage ours = loaded.Page(page, &status);
    ASSERT_EQ(status, VK_SUCCESS) << name;
    const std::vector<FlowWord> theirs =
        LibreOfficeWords(dir + "/" + name + ".pdf", std::atoi(pages[page - 1].c_str()));
    for (int i = 1; i <= notes; ++i) {
      const std::string note = "Footnote" + std::to_string(i);
      const FlowWord* mine = FindWord(ours.words, note);
      const FlowWord* lo = FindWord(theirs, note);
      ASSERT_EQ(mine != nullptr, lo != nullptr) << name << " " << note << " page " << page;
      if (!mine) continue;
      EXPECT_NEAR(mine->x, lo->x, 6) << name << " " << note << " page " << page;
      EXPECT_NEAR(mine->y, lo->y, 2) << name << " " << note << " page " << page;
    }
  }
}

}  // namespace docx_flow_test

// The text of a page's last note ends at the body's foot, as LibreOffice
// lays it out: neither its spacing after nor a proportional line rule's
// room below its last line takes room there (one page a line rule and
// spacing; the last note has two paragraphs, the first one's spacing kept).
TEST(DocxFlowFootnotes, TheLastNotesTextEndsAtTheBodysFootWhateverItsSpacing) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  LoadedFlow loaded(dir + "/notespacing.docx");
  ASSERT_TRUE(loaded.Ok());
  const std::vector<std::string> pages = docx_flow_test::FlowLines(dir + "/notespacing.pages");
  ASSERT_EQ(pages.size(), 6u);
  ASSERT_EQ(loaded.context->pageCount, 6);
  for (int32_t page = 1; page <= 6; ++page) {
    int status = 0;
    const RenderedPage ours = loaded.Page(page, &status);
    ASSERT_EQ(status, VK_SUCCESS) << page;
    const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/notespacing.pdf", page);
    std::vector<std::string> notes = {"Spaced" + std::to_string(page)};
    if (page == 6) notes.push_back("Spaced0");
    for (const std::string& note : notes) {
      const FlowWord* mine = docx_flow_test::FindWord(ours.words, note);
      const FlowWord* lo = docx_flow_test::FindWord(theirs, note);
      ASSERT_TRUE(mine && lo) << note;
      EXPECT_NEAR(mine->y, lo->y, 2) << note;
      EXPECT_NEAR(mine->x, lo->x, 6) << note;
    }
  }
}

// A balanced continuous two-column section with footnotes: the columns
// balance as they would without notes, and the notes lie across the page's
// text at its bottom, as LibreOffice lays them out.
TEST(DocxFlowFootnotes, ABalancedSectionKeepsItsNotesAcrossThePageBelowIt) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"balnotes"});
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "balnotes", 3);
}

// Rows cut into pages keep the room of the notes their cells reference:
// the row that does not fit with its notes opens the next page, and each
// page stacks its rows' notes in order, each note drawn once.
TEST(DocxFlowFootnotes, RowsCutIntoPagesLeaveRoomForTheirCellsNotes) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const std::vector<std::string> pages = docx_flow_test::FlowLines(dir + "/rownotes.pages");
  LoadedFlow loaded(dir + "/rownotes.docx");
  ASSERT_TRUE(loaded.Ok());
  ASSERT_EQ(loaded.context->pageCount, static_cast<int32_t>(pages.size()));
  // The first and last row of each page (a row's first cell starts "rN").
  auto rows = [](const std::vector<FlowWord>& words) {
    std::vector<std::string> found;
    for (const FlowWord& w : words)
      if (w.text.size() > 1 && w.text[0] == 'r' && std::isdigit(static_cast<unsigned char>(w.text[1])))
        found.push_back(w.text);
    return found;
  };
  std::map<std::string, int> drawn;
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    const RenderedPage ours = loaded.Page(page, &status);
    ASSERT_EQ(status, VK_SUCCESS) << page;
    const std::vector<FlowWord> theirs =
        docx_flow_test::LibreOfficeWords(dir + "/rownotes.pdf", std::atoi(pages[page - 1].c_str()));
    // Page 1 ends with row 32: the spacing after the page's last note does
    // not count against the rows above the notes.
    if (page == 1) {
      const std::vector<std::string> lo = rows(theirs);
      ASSERT_FALSE(lo.empty());
      ASSERT_EQ(lo.back(), "r32");
    }
    EXPECT_GE(DocxTest_WordsF1(ours.words, theirs), 0.99) << page;
    const std::vector<std::string> mine = rows(ours.words), lo = rows(theirs);
    ASSERT_FALSE(mine.empty() || lo.empty()) << page;
    EXPECT_EQ(mine.front(), lo.front()) << page;
    EXPECT_EQ(mine.back(), lo.back()) << page;
    for (const FlowWord& w : ours.words) ++drawn[w.text];
  }
  for (const char* note : {"Footnote1", "Footnote2", "Footnote3"}) EXPECT_EQ(drawn[note], 1) << note;
  // Stacked in order at each page's bottom, where LibreOffice puts them.
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "rownotes", 3);
}

// The same rows in a two-column section: each column keeps the notes of
// its own rows at its bottom, as LibreOffice lays them out, no row of a
// column reaches its notes, and each column ends with LibreOffice's last row
// (the spacing after a column's last note lies past its foot).
TEST(DocxColumnsPages, RowsInColumnsKeepTheirCellsNotesAtTheirColumnsBottom) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "colrownotes", 3);
  LoadedFlow loaded(dir + "/colrownotes.docx");
  ASSERT_TRUE(loaded.Ok());
  int status = 0;
  const RenderedPage ours = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const FlowWord* first = docx_flow_test::FindWord(ours.words, "Footnote1");
  const FlowWord* second = docx_flow_test::FindWord(ours.words, "Footnote2");
  ASSERT_TRUE(first && second);
  ASSERT_GT(second->x, first->x + 300);  // one note area per column
  int32_t rows = 0;
  for (const FlowWord& w : ours.words) {
    if (w.text.size() < 2 || w.text[0] != 'r' || !std::isdigit(static_cast<unsigned char>(w.text[1]))) continue;
    ++rows;
    const FlowWord* notes = w.x < second->x - 20 ? first : second;
    EXPECT_LE(w.y + 30, notes->y) << w.text;
  }
  EXPECT_EQ(rows, 60);
  auto lastRows = [](const std::vector<FlowWord>& words, double middle) {
    std::pair<std::string, std::string> last;
    double bottom[2] = {-1, -1};
    for (const FlowWord& w : words) {
      if (w.text.size() < 2 || w.text[0] != 'r' || !std::isdigit(static_cast<unsigned char>(w.text[1]))) continue;
      const int column = w.x < middle ? 0 : 1;
      if (w.y <= bottom[column]) continue;
      bottom[column] = w.y;
      (column == 0 ? last.first : last.second) = w.text;
    }
    return last;
  };
  const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/colrownotes.pdf", 1);
  const double middle = second->x - 20;
  const auto mine = lastRows(ours.words, middle), lo = lastRows(theirs, middle);
  EXPECT_EQ(mine.first, lo.first);
  EXPECT_EQ(mine.second, lo.second);
  EXPECT_EQ(lo.first, "r31");
}

// The short rules of a page (longer than a word, shorter than a column), in
// reading order: each one's start and height in points.
std::vector<std::pair<double, double>> SeparatorsInPoints(const DocxTestRgbPage& page, int32_t dpi) {
  std::vector<std::pair<double, double>> found;
  const double toPoints = 72.0 / dpi;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width;) {
      int32_t end = x;
      while (end < page.width && page.At(end, y)[1] < 128) ++end;
      // Shorter than a column, longer than any word: the separator's length.
      if ((end - x) * toPoints >= 40 && (end - x) * toPoints <= 160) {
        const double px = x * toPoints, py = (y + 0.5) * toPoints;
        if (!found.empty() && std::fabs(found.back().first - px) < 1 && py - found.back().second < 1.5)
          found.back().second = (found.back().second + py) / 2;  // a rule a few rows thick
        else
          found.push_back({px, py});
      }
      x = end + 1;
    }
  return found;
}

// The footnote separator sits just above its notes, as LibreOffice draws it
// (within 2 pt), in one column and in each of two columns, below table rows
// and below body paragraphs.
TEST(DocxFlowFootnotes, TheSeparatorSitsJustAboveTheNotesAsLibreOfficeDrawsIt) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const int32_t dpi = 144;
  for (const char* name : {"rownotes", "colrownotes", "footnotes"}) {
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/" + name + ".docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << name;
    const DocxTestRgbPage theirs = DocxTest_PdfRgbPage(dir + "/" + name, 1, dpi);
    ASSERT_GT(theirs.width, 0) << name;
    const auto mine = SeparatorsInPoints(ours.page, dpi), lo = SeparatorsInPoints(theirs, dpi);
    ASSERT_EQ(mine.size(), lo.size()) << name;
    ASSERT_FALSE(lo.empty()) << name;
    for (size_t i = 0; i < lo.size(); ++i) {
      EXPECT_NEAR(mine[i].first, lo[i].first, 2) << name << " separator " << i;
      EXPECT_NEAR(mine[i].second, lo[i].second, 2) << name << " separator " << i;
    }
  }
}

// Body lines above a page's (or column's) last note, whose paragraph keeps
// 60 pt of spacing after: that spacing lies past the foot, so the line with
// the reference ends the page or column as in LibreOffice.
TEST(DocxFlowFootnotes, TheLastNotesSpacingAfterDoesNotPushBodyLinesOff) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"bodynotes"});
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "bodynotes", 1);
  EXPECT_EQ(docx_flow_test::ColumnStartsAsLibreOffice(dir, "colbodynotes"), "b37");
}

// A line without a note of its own below the page's (column's) last note
// fits only when that note's spacing after passes the foot.
TEST(DocxFlowFootnotes, TheLastNotesSpacingAfterDoesNotPushLaterLinesOff) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"bodytrail"});
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "bodytrail", 1);
  EXPECT_EQ(docx_flow_test::ColumnStartsAsLibreOffice(dir, "colbodytrail"), "b37");
}

// A new column starts at the top of the columns: the 4 pt before the page's
// first paragraph stays in column 1, so column 2's first line (no spacing of
// its own) stands 4 pt above column 1's. LibreOffice starts column 2 level
// with column 1's first line instead.
TEST(DocxColumnsPages, ANewColumnStartsAtTheColumnsTopWithoutTheFirstParagraphsSpacing) {
  const std::string dir = docx_flow_test::FlowFixtureDir();
  const double spacing = 4 * 150.0 / 72;  // 80 twips at 150 dpi
  for (const char* name : {"colbodynotes", "colbodytrail"}) {
    docx_flow_test::RenderedPage ours;
    std::vector<docx_flow_test::FlowWord> theirs;
    ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, name, &ours, &theirs));
    const auto* first = docx_flow_test::FindWord(ours.words, "b0");
    const auto* second = docx_flow_test::FindWord(ours.words, "b37");
    const auto* loFirst = docx_flow_test::FindWord(theirs, "b0");
    const auto* loSecond = docx_flow_test::FindWord(theirs, "b37");
    ASSERT_TRUE(first && second && loFirst && loSecond) << name;
    EXPECT_GT(second->x, first->x + 200) << name;
    EXPECT_NEAR(first->y - second->y, spacing, 1.5) << name;
    EXPECT_NEAR(loFirst->y - loSecond->y, 0, 1.5) << name;
  }
}

// A balanced section whose first line has a lead (20 pt text with 0.8 cm
// before; make_docx_collead_fixtures.py): the lead counts in column 1's
// height, so each column starts and ends with LibreOffice's words, column 2
// with as many lines. (LibreOffice starts column 2 below the lead, at
// column 1's first line; a new column starts at the columns' top here.)
TEST(DocxColumnsPages, AFirstLineWithALeadIsBalancedAsLibreOfficeBalancesIt) {
  const std::string dir = DocxTest_MakeScriptFixtures("docx_collead", "make_docx_collead_fixtures.py");
  std::pair<long, long> lines{-1, -1};
  ASSERT_FALSE(docx_flow_test::ColumnStartsAsLibreOffice(dir, "collead", &lines).empty());
  EXPECT_EQ(lines.first, lines.second);
  EXPECT_GT(lines.first, 20);
}

// Lines of 10 pt Liberation Serif in a balanced two-column section and
// around it, a 13 pt heading among them, and a line below 40 empty
// paragraphs (make_docx_collead_fixtures.py): every line of LibreOffice's
// page has ours with its first word within 3 px across and 1.5 px down
// (150 dpi), the columns dealt as its. Line metrics unrounded (229.96
// twips a line against LibreOffice's 231), the columns' last lines stood
// 4 px high, and so did the line below the empty paragraphs.
TEST(DocxColumnsPages, ColumnLinesStandWhereLibreOfficeSpacesThem) {
  const std::string dir = DocxTest_MakeScriptFixtures("docx_collead", "make_docx_collead_fixtures.py");
  const struct {
    const char* name;
    int32_t lines;
    double deepest;
  } cases[] = {{"colpitch", 70, 1000}, {"colmarks", 2, 1000}};
  for (const auto& c : cases) {
    docx_flow_test::RenderedPage ours;
    std::vector<FlowWord> theirs;
    ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, c.name, &ours, &theirs));
    int32_t lines = 0;
    double deepest = 0;
    for (const FlowWord& line : theirs) {
      if (!line.lineStart) continue;
      ++lines;
      deepest = std::max(deepest, line.y);
      const bool placed = std::any_of(ours.words.begin(), ours.words.end(), [&](const FlowWord& w) {
        return w.placed && w.text == line.text && std::fabs(w.x - line.x) <= 3 && std::fabs(w.y - line.y) <= 1.5;
      });
      EXPECT_TRUE(placed) << c.name << " " << line.text << " at " << line.x << "," << line.y;
    }
    EXPECT_GE(lines, c.lines) << c.name;
    EXPECT_GT(deepest, c.deepest) << c.name;
  }
}

// A kept heading (keep with next) that fits at a column's foot where its
// paragraph's first line does not, in a balanced section and in a page's
// columns (make_docx_collead_fixtures.py): the column ends above the
// heading, which opens the next column with its paragraph as in
// LibreOffice; the heading, the line below it and the page's last line
// (below the balanced section) stand within 3 px across and 1.5 px down of
// LibreOffice's (150 dpi). The heading stood alone at the first column's
// foot, its paragraph in the next.
TEST(DocxColumnsPages, AKeptHeadingGoesOnToTheNextColumnWithItsParagraph) {
  const std::string dir = DocxTest_MakeScriptFixtures("docx_collead", "make_docx_collead_fixtures.py");
  for (const char* name : {"colkeep", "colkeepfoot"}) {
    SCOPED_TRACE(name);
    docx_flow_test::RenderedPage ours;
    std::vector<FlowWord> theirs;
    ASSERT_NO_FATAL_FAILURE(docx_flow_test::OnePageBesideLibreOffice(dir, name, &ours, &theirs));
    const FlowWord* loHeading = docx_flow_test::FindWord(theirs, "Heading");
    ASSERT_NE(loHeading, nullptr);
    EXPECT_GT(loHeading->x, 600) << "LibreOffice's heading opens column 2 (638 px in)";
    // LibreOffice's line starts: the one below the heading, and the lowest.
    const FlowWord* below = nullptr;
    const FlowWord* lowest = nullptr;
    for (const FlowWord& w : theirs) {
      if (!w.lineStart) continue;
      if (std::fabs(w.x - loHeading->x) < 3 && w.y > loHeading->y + 5 && (!below || w.y < below->y)) below = &w;
      if (!lowest || w.y > lowest->y) lowest = &w;
    }
    ASSERT_TRUE(below && lowest);
    for (const FlowWord* line : {loHeading, below, lowest}) {
      const bool placed = std::any_of(ours.words.begin(), ours.words.end(), [&](const FlowWord& w) {
        return w.placed && w.text == line->text && std::fabs(w.x - line->x) <= 3 && std::fabs(w.y - line->y) <= 1.5;
      });
      EXPECT_TRUE(placed) << line->text << " at " << line->x << "," << line->y;
    }
  }
}

// A balanced section whose kept heading falls near the columns' target
// (colkeepmid.docx of make_docx_collead_fixtures.py): the columns are dealt
// by their lines' heights, the heading opening column 2 with its paragraph,
// and the columns end within a line of each other on page 1.
// LibreOffice leaves them unbalanced there (docs/limits.md): its first
// column runs down past ours by more than ten lines, the heading in it,
// and the text after the section goes on to page 2.
TEST(DocxColumnsPages, AHeadingNearTheTargetLeavesTheColumnsBalanced) {
  const std::string dir = DocxTest_MakeScriptFixtures("docx_collead", "make_docx_collead_fixtures.py");
  const std::string stem = dir + "/colkeepmid";
  ASSERT_EQ(DocxTest_LibreOfficePageCount(stem), 2);
  docx_flow_test::RenderedPage ours;
  LoadedFlow loaded(stem + ".docx");
  ASSERT_TRUE(loaded.Ok());
  EXPECT_EQ(loaded.context->pageCount, 1);
  int status = 0;
  ours = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(stem + ".pdf", 1);
  const auto mine = docx_flow_test::InColumns(ours.words), lo = docx_flow_test::InColumns(theirs);
  ASSERT_EQ(mine.size(), 2u);
  ASSERT_EQ(lo.size(), 2u);
  // Each column's lowest line start above `above`: our column 1 holds the
  // one-column text after the section too, a line and its spacing below
  // the taller column, so its section lines are those at most a line below
  // column 2's lowest.
  const auto lowest = [](const std::vector<FlowWord>& column, double above) {
    double y = 0;
    for (const FlowWord& w : column)
      if (w.lineStart && w.y < above) y = std::max(y, w.y);
    return y;
  };
  const double line = 26.4;  // 11 pt Liberation Serif, 253 twips at 150 dpi
  const FlowWord* heading = docx_flow_test::FindWord(ours.words, "Heading");
  const FlowWord* loHeading = docx_flow_test::FindWord(theirs, "Heading");
  ASSERT_TRUE(heading && loHeading);
  EXPECT_GT(heading->x, 600);
  EXPECT_LT(loHeading->x, 600);
  const double ours2 = lowest(mine[1], 1e9), lo2 = lowest(lo[1], 1e9);
  const double ours1 = lowest(mine[0], ours2 + 1.2 * line), lo1 = lowest(lo[0], 1e9);
  EXPECT_NEAR(ours1, ours2, 1.1 * line);
  EXPECT_GT(lo1, ours1 + 10 * line);
  EXPECT_GT(lo1, lo2 + 10 * line);
}

// Footnotes of a two-column section: each column keeps the room of the
// notes its lines reference and draws them at its own bottom, as LibreOffice
// does (the first and last word of every column, every line start within 3 px).
TEST(DocxColumnsPages, EachColumnDrawsItsFootnotesAtItsBottom) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colnotes"});
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "colnotes", 4);
}

// Column breaks in a two-column section of unequal widths: one after a
// paragraph's first lines (the text after it wraps at the wide column's
// width), one opening a paragraph (its first line takes the wide column's
// width), notes on both sides of them, and a continuous section after the
// columns starting below the taller one, as LibreOffice lays them out.
TEST(DocxColumnsPages, ColumnBreaksKeepWidthsNotesAndTheTallerColumn) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colbreaks", "colpagebreak", "colpagecolbreak"});
  docx_flow_test::ExpectNotesWhereLibreOffice(dir, "colbreaks", 3);
}

// A paragraph ending in a page break in the second column is drawn there,
// and column breaks after a page break in the last column go on to the new
// page's next columns (taken as page breaks, each opened a page of its own),
// where LibreOffice draws them: every word of both pages at its place.
TEST(DocxColumnsPages, ParagraphEndingInAPageBreakStaysInItsColumn) {
  for (const char* name : {"colpagebreak", "colpagecolbreak"}) {
    SCOPED_TRACE(name);
    const std::string stem = docx_flow_test::ColumnFixtureDir() + "/" + name;
    docx_flow_test::LoadedFlow loaded(stem + ".docx");
    ASSERT_TRUE(loaded.Ok()) << loaded.status;
    ASSERT_EQ(loaded.context->pageCount, 2);
    for (int32_t page = 1; page <= 2; ++page) {
      int status = 0;
      const docx_flow_test::RenderedPage ours = loaded.Page(page, &status);
      ASSERT_EQ(status, VK_SUCCESS) << page;
      const std::vector<docx_flow_test::FlowWord> theirs = docx_flow_test::LibreOfficeWords(stem + ".pdf", page);
      ASSERT_EQ(ours.words.size(), theirs.size()) << page;
      for (size_t k = 0; k < theirs.size(); ++k) {
        const auto same = std::find_if(ours.words.begin(), ours.words.end(),
                                       [&](const docx_flow_test::FlowWord& w) { return w.text == theirs[k].text; });
        ASSERT_NE(same, ours.words.end()) << theirs[k].text;
        EXPECT_NEAR(same->x, theirs[k].x, 3) << theirs[k].text;
        EXPECT_NEAR(same->y, theirs[k].y, 3) << theirs[k].text;
      }
    }
  }
}

// A table whose grid is far wider than the columns of its eight-column
// section: its cells' lines break at the grid's width, not the column's, so
// labels wider than the column stay whole on one line, as LibreOffice keeps
// them, and a 40-letter word breaks where LibreOffice breaks it.
TEST(DocxColumnsTables, ATableWiderThanItsColumnBreaksItsLinesAtItsCells) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  docx_flow_test::ExpectPagesMatchLibreOffice(dir, {"colwidetable"});
}

// A table of auto width in a two-column section is as wide as the column:
// its first row's text wraps there, and rows go on in the second column.
TEST(DocxColumnsTables, AutoWidthTableTakesTheColumnWidthAndFlowsOn) {
  const std::string dir = docx_flow_test::ColumnFixtureDir();
  LoadedFlow loaded(dir + "/coltable.docx");
  ASSERT_TRUE(loaded.Ok());
  int status = 0;
  const RenderedPage ours = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const std::vector<FlowWord> theirs = docx_flow_test::LibreOfficeWords(dir + "/coltable.pdf", 1);
  const DocxPageState& page = loaded.context->pages[0];
  ASSERT_NE(page.section, nullptr);
  const double columnRight = page.section->marginLeft + DocxFlow_ColumnWidth(page.section, 1);
  // Row 0's cells and a row of each column against LibreOffice's places.
  for (const char* word : {"wide0", "wide1", "r1a", "r30a", "r41a"}) {
    const FlowWord* mine = docx_flow_test::FindWord(ours.words, word);
    const FlowWord* reference = docx_flow_test::FindWord(theirs, word);
    ASSERT_NE(reference, nullptr) << word;
    ASSERT_NE(mine, nullptr) << word;
    EXPECT_NEAR(mine->x, reference->x, 3) << word;
    EXPECT_NEAR(mine->y, reference->y, 5) << word;
  }
  // Nothing of the first column's rows passes the column's right edge.
  const FlowWord* second = docx_flow_test::FindWord(ours.words, "r30a");
  ASSERT_NE(second, nullptr);
  EXPECT_GT(second->x, columnRight);
  for (const FlowWord& w : ours.words)
    if (w.x < columnRight - 20 && w.y >= docx_flow_test::FindWord(ours.words, "wide0")->y - 1) {
      EXPECT_LT(w.x + 10, columnRight) << w.text;
    }
}

// A w:sectPr in a control's second item ends its section there: the items
// after it start the next (landscape) page.
TEST(DocxColumnsSections, ASectionEndingInsideAControlStartsTheNextThere) {
  const std::string dir = docx_flow_test::ColumnFixtureDir();
  LoadedFlow loaded(dir + "/sdt_midsect.docx");
  ASSERT_TRUE(loaded.Ok());
  ASSERT_EQ(loaded.context->pageCount, 2);
  EXPECT_LT(loaded.context->pages[0].pageWidth, loaded.context->pages[0].pageHeight);
  EXPECT_GT(loaded.context->pages[1].pageWidth, loaded.context->pages[1].pageHeight);
  int status = 0;
  const RenderedPage first = loaded.Page(1, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  const RenderedPage second = loaded.Page(2, &status);
  ASSERT_EQ(status, VK_SUCCESS);
  ASSERT_FALSE(first.words.empty() || second.words.empty());
  EXPECT_NE(second.words.front().text.find("i2p0"), std::string::npos) << second.words.front().text;
}

// 10^4 sections ending inside one control and a long table in 13 columns:
// bounded pages, and every page asked for renders. Every other section
// opens a page (5,000 pages, as LibreOffice's); the table's section, the
// 10,001st, opens the next and lays it out in its 13 columns, so the table
// takes about ten pages (LibreOffice's 5,010 in all), not one column's 84.
TEST(DocxColumnsBadInput, SectionsInsideAControlAndALongTableInColumnsStayBounded) {
  LoadedFlow loaded(docx_flow_test::ColumnFixtureDir() + "/cols_hostile.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_GE(loaded.context->pageCount, 5001);
  EXPECT_LE(loaded.context->pageCount, 5015);
  int drawn = 0;
  const RenderedPage last = loaded.Page(5000, &drawn);
  ASSERT_EQ(drawn, VK_SUCCESS);
  ASSERT_FALSE(last.words.empty());
  EXPECT_EQ(last.words.back().text, "h9999");
  const RenderedPage table = loaded.Page(5001, &drawn);
  ASSERT_EQ(drawn, VK_SUCCESS);
  ASSERT_FALSE(table.words.empty());
  EXPECT_EQ(table.words.front().text, "h0");
  std::map<long, int> lefts;
  for (const FlowWord& w : table.words)
    if (w.lineStart) ++lefts[std::lround(w.x / 10)];
  EXPECT_GE(lefts.size(), 13u);
  for (int32_t page : {1, loaded.context->pageCount / 2 + 1, loaded.context->pageCount}) {
    int status = 0;
    loaded.Page(page, &status);
    EXPECT_EQ(status, VK_SUCCESS) << page;
  }
}

// Twenty columns of two widths (records for 13): a paragraph laid out again
// at every switch the plan can hold, and one broken into 21 column parts,
// stay bounded and draw every character once, in order (words wider than a
// column are cut into pieces).
TEST(DocxColumnsBadInput, ManyColumnsOfTwoWidthsKeepEveryCharacterOnce) {
  const std::string& dir = docx_flow_test::ColumnFixtureDir();
  std::string expected, drawn;
  for (const std::string& word : docx_flow_test::FlowLines(dir + "/colwidths_hostile.words")) expected += word;
  LoadedFlow loaded(dir + "/colwidths_hostile.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_LE(loaded.context->pageCount, 200);
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    for (const FlowWord& w : loaded.Page(page, &status).words) drawn += w.text;
    ASSERT_EQ(status, VK_SUCCESS) << page;
  }
  EXPECT_EQ(drawn, expected);
}

// Column counts and widths far out of range, and a frame far larger than
// the page: 10,000 columns of zero width (shared equally, the count held to
// the pixels of the text width), 10,000 equal ones without space, three
// of zero width, and a page-anchored frame twice the page's size standing
// off its top left corner, wrapped round. They load to a bounded page
// count, every page renders, and every body character is drawn once, in
// order (a word wider than its column is cut into pieces), on its page:
// the lines of the page the frame covers stand from its top, over the
// frame (moved below it, the first was drawn below the page's foot and
// the rest went to the next page).
TEST(DocxColumnsBadInput, ColumnCountsAndWidthsOutOfRangeAndAHugeFrameStayBounded) {
  auto words = [](const char* stem, int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += std::string(i ? " " : "") + stem + std::to_string(i);
    return text;
  };
  auto paragraph = [](const std::string& text, const std::string& props = {}) {
    return "<w:p>" + (props.empty() ? "" : "<w:pPr>" + props + "</w:pPr>") + "<w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
  };
  auto sectionEnd = [](const std::string& type, const std::string& cols) {
    return "<w:p><w:pPr><w:sectPr>" + (type.empty() ? "" : "<w:type w:val='" + type + "'/>") +
           "<w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' w:bottom='1440' "
           "w:left='1440' w:header='720' w:footer='720' w:gutter='0'/>" + cols + "</w:sectPr></w:pPr></w:p>";
  };
  std::string zeroCols;
  for (int i = 0; i < 10000; ++i) zeroCols += "<w:col w:w='0' w:space='0'/>";
  const std::string body =
      paragraph(words("a", 30)) + sectionEnd("", "<w:cols w:num='10000' w:equalWidth='0'>" + zeroCols + "</w:cols>") +
      paragraph(words("b", 30)) + sectionEnd("continuous", "<w:cols w:num='10000' w:space='0'/>") +
      paragraph(words("c", 30)) +
      sectionEnd("continuous", "<w:cols w:num='3' w:equalWidth='0'><w:col w:w='0'/><w:col w:w='0' w:space='-99999'/>"
                               "<w:col w:w='0'/></w:cols>") +
      paragraph("huge frame", "<w:framePr w:w='24480' w:h='31680' w:hRule='exact' w:x='-12240' w:y='-15840' "
                              "w:hAnchor='page' w:vAnchor='page' w:wrap='around'/>") +
      paragraph(words("d", 30));
  DocxTestScratch scratch("docx_cols_out_of_range");
  LoadedFlow loaded(DocxTest_BodyPackage(scratch.path(), "cols.docx", body));
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_GE(loaded.context->pageCount, 1);
  EXPECT_LE(loaded.context->pageCount, 40);
  std::string drawn;
  int32_t firstPage = 0, lastPage = 0;  // of the paragraph after the frame
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    for (const FlowWord& w : loaded.Page(page, &status).words) {
      if (w.text == "d0") firstPage = page;
      if (w.text == "d29") lastPage = page;
      drawn += w.text;
      // Above the body's foot (1 in above the page's at 150 dpi).
      if (w.text != "huge" && w.text != "frame") { EXPECT_TRUE(w.y > 0 && w.y < 10 * 150) << w.text << " at " << w.y; }
    }
    ASSERT_EQ(status, VK_SUCCESS) << page;
  }
  std::string expected;
  for (const char* stem : {"a", "b", "c", "d"})
    for (int i = 0; i < 30; ++i) expected += stem + std::to_string(i);
  const size_t frame = drawn.find("hugeframe");
  if (frame != std::string::npos) drawn.erase(frame, 9);
  EXPECT_EQ(drawn, expected);
  // Its lines all stand over the frame, on the frame's page.
  EXPECT_GT(firstPage, 0);
  EXPECT_EQ(lastPage, firstPage);
}

// Kept chains in two columns: 1,500 kept headings each before a paragraph
// (chains going on to the next column wherever a heading meets a column's
// foot), a chain of 2,000 kept paragraphs (longer than a chain that goes
// on), and kept one-line paragraphs before a paragraph taller than a
// column. They load to a bounded page count, every page renders, and
// every word is drawn once, in order.
TEST(DocxColumnsBadInput, KeptChainsInColumnsDrawEveryWordOnce) {
  auto paragraph = [](const std::string& text, bool kept) {
    return std::string("<w:p>") + (kept ? "<w:pPr><w:keepNext/></w:pPr>" : "") + "<w:r><w:t>" + text +
           "</w:t></w:r></w:p>";
  };
  std::string body, expected;
  auto add = [&](const std::string& stem, int32_t count, bool kept) {
    std::string text;
    for (int32_t i = 0; i < count; ++i) text += std::string(i ? " " : "") + stem + std::to_string(i);
    body += paragraph(text, kept);
    for (int32_t i = 0; i < count; ++i) expected += stem + std::to_string(i);
  };
  for (int32_t i = 0; i < 1500; ++i) {
    add("h" + std::to_string(i) + "x", 2, true);
    add("p" + std::to_string(i) + "x", 12 + i % 17, false);
  }
  for (int32_t i = 0; i < 2000; ++i) add("k" + std::to_string(i) + "x", 1, true);
  for (int32_t i = 0; i < 8; ++i) add("o" + std::to_string(i) + "x", 1, true);
  add("t", 1500, false);
  // The section of two columns ends with the last paragraph.
  body += "<w:p><w:pPr><w:sectPr><w:pgSz w:w='12240' w:h='15840'/><w:pgMar w:top='1440' w:right='1440' "
          "w:bottom='1440' w:left='1440' w:header='720' w:footer='720' w:gutter='0'/><w:cols w:num='2' "
          "w:space='720'/></w:sectPr></w:pPr></w:p>";
  DocxTestScratch scratch("docx_cols_kept_chains");
  LoadedFlow loaded(DocxTest_BodyPackage(scratch.path(), "chains.docx", body));
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_GE(loaded.context->pageCount, 50);
  EXPECT_LE(loaded.context->pageCount, 400);
  std::string drawn;
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    for (const FlowWord& w : loaded.Page(page, &status).words) drawn += w.text;
    ASSERT_EQ(status, VK_SUCCESS) << page;
  }
  EXPECT_EQ(drawn, expected);
}

// A row of 3,000 lines in two columns (25 a column): its parts go through
// both columns of 60 pages, every page renders and shows its lines, and
// every line is drawn once, in order (once the row's 49th part overflowed
// its column and the rest of the row was lost below the page); the empty
// last section ends it with an empty page.
TEST(DocxColumnsBadInput, ARowOfSixtyPagesInColumnsStaysBounded) {
  LoadedFlow loaded(docx_flow_test::ColumnFixtureDir() + "/colsplit_hostile.docx");
  ASSERT_TRUE(loaded.Ok()) << loaded.status;
  EXPECT_GE(loaded.context->pageCount, 60);
  EXPECT_LE(loaded.context->pageCount, 64);
  std::string drawn, expected;
  for (int32_t i = 0; i < 3000; ++i) expected += "x" + std::to_string(i) + " ";
  for (int32_t page = 1; page <= loaded.context->pageCount; ++page) {
    int status = 0;
    const std::vector<FlowWord> words = loaded.Page(page, &status).words;
    if (page < loaded.context->pageCount) EXPECT_FALSE(words.empty()) << page;
    // The body's last section (next page, nothing in it) opens a page of
    // its own and leaves it empty, as LibreOffice does.
    else EXPECT_TRUE(words.empty()) << words.size() << " words on the last page";
    EXPECT_EQ(status, VK_SUCCESS) << page;
    for (const FlowWord& w : words)
      if (w.text.size() > 1 && w.text[0] == 'x' && std::isdigit(static_cast<unsigned char>(w.text[1])))
        drawn += w.text + " ";
  }
  EXPECT_TRUE(drawn == expected) << drawn.size() << " of " << expected.size() << " characters";
}

// fltLoad through the file host from eight threads on one open package of
// a table and a control in columns, a section ending inside a control (one
// balanced) and rows split between columns.
TEST(DocxColumnsConcurrency, EightThreadsLoadColumnTablesAndControlsThroughTheHost) {
  const std::string dir = docx_flow_test::ColumnFixtureDir();
  for (const char* name : {"coltable", "sdt_midsect", "colwidths", "colsplit"})
    DocxTest_HostPagesAgreeOnEightThreads(dir + "/" + name + ".docx", 1, 2);
  DocxTest_HostPagesAgreeOnEightThreads(dir + "/colsdtbal.docx", 1, 1);
}

namespace docx_flow_test {

// A red rectangle anchored to the page at x,y (EMU) with the given wrap.
std::string PageShape(long long x, long long y, long long cx, long long cy, const std::string& wrap) {
  const std::string X = std::to_string(x), Y = std::to_string(y), CX = std::to_string(cx), CY = std::to_string(cy);
  return "<w:r><w:drawing><wp:anchor distT='0' distB='0' distL='0' distR='0' simplePos='0' relativeHeight='1' "
         "behindDoc='0' locked='0' layoutInCell='1' allowOverlap='1'><wp:simplePos x='0' y='0'/>"
         "<wp:positionH relativeFrom='page'><wp:posOffset>" + X + "</wp:posOffset></wp:positionH>"
         "<wp:positionV relativeFrom='page'><wp:posOffset>" + Y + "</wp:posOffset></wp:positionV>"
         "<wp:extent cx='" + CX + "' cy='" + CY + "'/><wp:effectExtent l='0' t='0' r='0' b='0'/>" + wrap +
         "<wp:docPr id='1' name='S'/><a:graphic><a:graphicData "
         "uri='http://schemas.microsoft.com/office/word/2010/wordprocessingShape'><wps:wsp><wps:cNvSpPr/>"
         "<wps:spPr><a:xfrm><a:off x='0' y='0'/><a:ext cx='" + CX + "' cy='" + CY + "'/></a:xfrm>"
         "<a:prstGeom prst='rect'><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
         "</wps:spPr><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r>";
}

// count words stem0 stem1 ... as one run, and the same words in order.
std::string CountedWords(const std::string& stem, int count, std::vector<std::string>* order) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += (i ? " " : "") + stem + std::to_string(i);
    order->push_back(stem + std::to_string(i));
  }
  return "<w:r><w:t xml:space='preserve'>" + text + "</w:t></w:r>";
}

}  // namespace docx_flow_test

// Areas that cover the body (in the body's own paragraphs or the header's):
// every word is drawn once, in order, on a page, and the pages stay few.
TEST(DocxWrapCover, AreasCoveringTheBodyLoseNoWordsAndOpenNoPageOfOneLine) {
  using docx_flow_test::CountedWords;
  using docx_flow_test::PageShape;
  const long long in = 914400, W = 7772400, H = 10058400;
  const std::string tb = "<wp:wrapTopAndBottom/>", sq = "<wp:wrapSquare wrapText='bothSides'/>";
  struct Case {
    const char* name;
    std::string shape;  // of the body's second paragraph, or the header's
    bool inHeader;
    int32_t maxPages;
    bool late = false;  // the shape after 400 words of its paragraph, 50 following
  };
  const Case cases[] = {
      {"body-full-tb", PageShape(0, 0, W, H, tb), false, 2},
      {"body-full-sq", PageShape(0, 0, W, H, sq), false, 2},
      // The paragraph resumed on page 2 is broken there as on page 1.
      {"body-late-full-sq", PageShape(0, 0, W, H, sq), false, 2, true},
      // Reaching the body's foot: the header does not take the body's room.
      {"header-full-tb", PageShape(0, 0, W, H, tb), true, 2},
      {"header-full-sq", PageShape(0, 0, W, H, sq), true, 2},
      {"header-to-foot-tb", PageShape(0, in / 2, W, 9 * in + in / 2, tb), true, 2},
  };
  DocxTestScratch scratch("docx_wrap_cover");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected;
    std::string body, header;
    if (c.inHeader) {
      header = "<w:p>" + c.shape + "</w:p>";
      for (const char* stem : {"a", "b", "c", "d"}) body += "<w:p>" + CountedWords(stem, 150, &expected) + "</w:p>";
    } else {
      // The shape's paragraph goes to page 2, the shape with it.
      body = "<w:p>" + CountedWords("a", 40, &expected) + "</w:p>";
      if (c.late) {
        const std::string space = "<w:r><w:t xml:space='preserve'> </w:t></w:r>";
        body += "<w:p>" + CountedWords("b", 400, &expected) + c.shape + space;
        body += CountedWords("c", 50, &expected) + "</w:p>";
        body += "<w:p>" + CountedWords("d", 150, &expected) + "</w:p>";
      } else {
        body += "<w:p>" + c.shape + CountedWords("b", 150, &expected) + "</w:p>";
        for (const char* stem : {"d", "e"}) body += "<w:p>" + CountedWords(stem, 150, &expected) + "</w:p>";
      }
    }
    LoadedFlow loaded(DocxTest_BodyPackage(scratch.path(), std::string(c.name) + ".docx", body, {}, {}, {}, header));
    ASSERT_TRUE(loaded.Ok());
    EXPECT_LE(loaded.context->pageCount, c.maxPages);
    std::vector<std::string> drawn;
    for (int32_t page = 1; page <= loaded.context->pageCount && page <= 40; ++page) {
      int status = 0;
      const std::vector<FlowWord> words = loaded.Page(page, &status).words;
      EXPECT_EQ(status, VK_SUCCESS) << page;
      // Letter at 150 dpi: 1650 pixels tall; a line holds 30 words at most,
      // and each page but the last more than one.
      if (page < loaded.context->pageCount) { EXPECT_GT(words.size(), 30u) << page; }
      for (const FlowWord& w : words) {
        EXPECT_TRUE(w.y > 0 && w.y < 11 * 150) << page << " " << w.text << " y " << w.y;
        drawn.push_back(w.text);
      }
    }
    EXPECT_EQ(drawn, expected);
  }
}
