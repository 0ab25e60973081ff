// More documents from python-docx with hand-written parts
// (make_pydocx_documents2.py: headers of first, even and odd pages, mixed
// paper, spans and merges, nested tables, borders, theme styles, keep
// chains, legal lists, pictures of several resolutions, tabs and links, a
// line grid) beside LibreOffice's pages of the same files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_pydocx_documents2_test {

const std::vector<const char*> kDocuments = {"first_even_odd", "mixed_pages", "span_merge",  "nested_tables",
                                             "borders_shading", "theme_styles", "keep_chain", "legal_lists",
                                             "picture_dpi",    "links_tabs",   "grid_lines"};

// Empty when the script could not run (no python-docx or no LibreOffice).
std::string Dir() {
  static const std::string dir = [] {
    const std::string made = DocxTest_MakeScriptFixtures("pydocx_documents2", "make_pydocx_documents2.py");
    return DocxTest_LibreOfficePageCount(made + "/links_tabs") > 0 ? made : std::string();
  }();
  return dir;
}

// The words of a list that match the pattern, in order.
std::vector<std::string> Matching(const std::vector<DocxTestWord>& words, const std::regex& pattern) {
  std::vector<std::string> out;
  for (const DocxTestWord& word : words)
    if (std::regex_match(word.text, pattern)) out.push_back(word.text);
  return out;
}

// The first word of the list with the text, or null.
const DocxTestWord* Find(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

// A page's line tops in order, each marked when it opens a paragraph (the
// filler capitalises a paragraph's first word only).
struct LineTop {
  double y;
  bool opens;
};

std::vector<LineTop> LineTops(const std::vector<DocxTestWord>& words) {
  std::vector<LineTop> tops;
  for (const DocxTestWord& word : words)
    if (word.lineStart && !word.text.empty())
      tops.push_back({word.y, std::isupper(static_cast<unsigned char>(word.text[0])) != 0});
  return tops;
}

}  // namespace docx_pydocx_documents2_test

namespace pydocx2 = docx_pydocx_documents2_test;

// Every document has LibreOffice's page count and every page its words;
// grid_lines' count stays open: on a line grid a line snaps to whole rows
// of the pitch, where LibreOffice multiplies its rows by the line spacing
// (docs/limits.md), so it fills 2 pages to LibreOffice's 3.
TEST(DocxPyDocxDocuments2, PageCountsAndWordsAgree) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  DocxTest_ExpectPagesAndWordsAgree(dir, pydocx2::kDocuments, {0.97, true}, {"grid_lines"});
}

// A table cell's paragraph takes its own tab stops only (it took those of
// every cell laid out before it too, so a tab went to the first stop of
// any of them): in links_tabs' table the word after a tab stands at its
// row's stop from the cell's first word (150 dpi, 59.06 pixels a
// centimetre), a left tab's word starting there and a right tab's digits
// (11.46 pixels each in the 11 pt face) ending there. LibreOffice's text
// glues a leader to its neighbours, so the stops are the fixture's.
TEST(DocxPyDocxDocuments2, TabStopsInTableCellsAreEachParagraphsOwn) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "links_tabs", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ours = DocxTest_LetterWords(words.ours);
  struct Case {
    const char* first;
    const char* word;
    double stop;    // centimetres from the first word
    bool right;     // the word's digits end at the stop
  };
  const Case cases[] = {{"Crates", "412", 6.5, true},  {"Berth", "North", 3.5, false}, {"Weight", "1204", 2.5, false},
                        {"A", "7", 6.0, true},         {"B", "8", 6.0, true},          {"Total", "431", 4.5, true},
                        {"Paid", "431", 4.5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    const DocxTestWord* first = pydocx2::Find(ours, c.first);
    ASSERT_TRUE(first);
    // The word after the tab on the first word's line.
    const DocxTestWord* after = nullptr;
    for (const DocxTestWord& word : ours)
      if (word.text == c.word && std::fabs(word.y - first->y) < 3 && word.x > first->x) {
        after = &word;
        break;
      }
    ASSERT_TRUE(after);
    const double end = after->x - first->x + (c.right ? 11.46 * std::strlen(c.word) : 0);
    EXPECT_NEAR(end, c.stop * 150 / 2.54, 5);
  }
}

// A cell spanning columns below a vertical merge ends that merge: the
// merge's left line no longer runs on through the spanning cell of span_merge's
// last row (a column of ink across its text, 150 dpi). Only the line before
// the row's last cell ("97") crosses the row between "Crate" and "97".
TEST(DocxPyDocxDocuments2, ASpanningCellEndsTheMergeAboveIt) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/span_merge.pdf", 1);
  const DocxTestWord* south = pydocx2::Find(theirs, "South");
  const DocxTestWord* crate = pydocx2::Find(theirs, "Crate");
  const DocxTestWord* last = pydocx2::Find(theirs, "97");
  ASSERT_TRUE(south && crate && last);
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/span_merge.docx", 1, 150);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage& page = render.page;
  // The two lines of the spanning cell's text.
  const int32_t top = static_cast<int32_t>(south->y) + 2, bottom = top + 40;
  ASSERT_LT(bottom, page.height);
  // Runs of columns dark down the whole band: lines.
  int32_t lines = 0;
  bool inLine = false;
  for (int32_t x = static_cast<int32_t>(crate->x) + 4; x < static_cast<int32_t>(last->x) - 4 && x < page.width; ++x) {
    int32_t dark = 0;
    for (int32_t y = top; y < bottom; ++y) dark += page.At(x, y)[0] + page.At(x, y)[1] + page.At(x, y)[2] < 3 * 160;
    const bool column = dark >= bottom - top - 2;
    lines += column && !inLine;
    inLine = column;
  }
  EXPECT_EQ(lines, 1);
}

// A row's cells take their own top and bottom margins (w:tcMar), so a cell
// of none among cells of 3 pt (span_merge's "South" row) starts its text
// 3 pt higher than theirs, and the row is as tall as its tallest cell with
// that cell's margins. LibreOffice gives every cell the row's largest
// margins (docs/limits.md): its "Crate" stands level with "South" and the
// paragraph below the table 6 pt lower against "South". Layout positions
// (150 dpi) of the renders at 150 and 96 dpi.
TEST(DocxPyDocxDocuments2, EachCellTakesItsOwnMarginsInItsRow) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const std::vector<DocxTestWord> lo = DocxTest_PdfPageWords(dir + "/span_merge.pdf", 1);
  // y of `word` less y of "South", in points.
  const auto below = [](const std::vector<DocxTestWord>& words, const char* word) {
    const DocxTestWord* south = pydocx2::Find(words, "South");
    const DocxTestWord* other = pydocx2::Find(words, word);
    return south && other ? (other->y - south->y) * 72 / 150 : 1e9;
  };
  EXPECT_NEAR(below(lo, "Crate"), 0, 0.75);
  for (const int32_t dpi : {150, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    DocxTestLoadedFixture loaded(dir + "/span_merge.docx", dpi);
    ASSERT_TRUE(loaded.Ok());
    int status = 0;
    const std::vector<DocxTestWord> ours = loaded.Words(1, &status);
    ASSERT_EQ(status, VK_SUCCESS);
    EXPECT_NEAR(below(ours, "Crate"), -3, 0.75);
    EXPECT_NEAR(below(lo, "Counted") - below(ours, "Counted"), 6, 0.75);
  }
}

// A list restarted at 5 (startOverride) counts on over a page end: page 2's
// first item is "(H)", as in LibreOffice, not "(E)" (the override was
// applied again in the page's render), and the list restarted at 1 after
// it reads (A), (B), (C).
TEST(DocxPyDocxDocuments2, AStartOverrideHoldsOnceOverPages) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const std::regex label("\\([A-Z]\\)");
  const int32_t pages = DocxTest_LibreOfficePageCount(dir + "/legal_lists");
  ASSERT_EQ(pages, 2);
  std::vector<std::string> ours, theirs;
  for (int32_t page = 1; page <= pages; ++page) {
    const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "legal_lists", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    for (const std::string& text : pydocx2::Matching(words.ours, label)) ours.push_back(text);
    for (const std::string& text : pydocx2::Matching(words.theirs, label)) theirs.push_back(text);
  }
  const std::vector<std::string> expected = {"(E)", "(F)", "(G)", "(H)", "(A)", "(B)", "(C)"};
  EXPECT_EQ(theirs, expected);
  EXPECT_EQ(ours, expected);
}

// grid_lines' page 1 on its 18 pt line grid under the template's 1.15 lines:
// each line takes the whole rows of its spaced height, one for 9 and 11 pt
// text and two for 14 pt (17.1 pt of text times 1.15 passes a row), at 96
// and 150 dpi alike, and the heading opening the page stands where
// LibreOffice's does. LibreOffice steps 1.15 of the rows the text needs
// within a paragraph, 20.7 pt here (docs/limits.md), so its 17 lines, the
// same as ours, reach lower and its document takes a page more.
TEST(DocxPyDocxDocuments2, GridLinesTakeTheWholeRowsOfTheirSpacedHeight) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "grid_lines", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<pydocx2::LineTop> ours = pydocx2::LineTops(words.ours), theirs = pydocx2::LineTops(words.theirs);
  ASSERT_EQ(theirs.size(), 17u);
  ASSERT_EQ(ours.size(), theirs.size());
  const double point = 150.0 / 72;
  EXPECT_NEAR(ours[0].y / point, theirs[0].y / point, 1.0);
  // The heading's and the four paragraphs' rows a line.
  const int32_t rows[] = {2, 1, 1, 2, 1};
  std::vector<int32_t> lineRows(ours.size(), 0);
  int32_t paragraph = -1;
  for (size_t k = 0; k < ours.size(); ++k) {
    SCOPED_TRACE("line " + std::to_string(k + 1));
    ASSERT_EQ(ours[k].opens, theirs[k].opens);
    if (ours[k].opens) ++paragraph;
    ASSERT_LT(paragraph, 5);
    lineRows[k] = rows[paragraph];
    if (ours[k].opens) continue;
    EXPECT_NEAR((ours[k].y - ours[k - 1].y) / point, 18.0 * rows[paragraph], 0.5);
    EXPECT_NEAR((theirs[k].y - theirs[k - 1].y) / point, 18.0 * 1.15, 0.3);
  }
  // The same steps in the pixels of each resolution.
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/grid_lines.docx", 1, dpi);
    ASSERT_EQ(render.renderStatus, VK_SUCCESS);
    const std::vector<int32_t> bottoms = DocxTest_InkBandBottoms(render.page, true);
    ASSERT_EQ(bottoms.size(), ours.size());
    for (size_t k = 1; k < bottoms.size(); ++k) {
      if (ours[k].opens) continue;
      EXPECT_NEAR(bottoms[k] - bottoms[k - 1], 18.0 * lineRows[k] * dpi / 72, 1.0) << k + 1;
    }
    // LibreOffice's page at this resolution, in a file of this run's own.
    const std::string stem =
        ::testing::TempDir() + "/grid_lines_" + std::to_string(getpid()) + "_" + std::to_string(dpi);
    DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + dir + "/grid_lines.pdf' '" + stem +
                 "'");
    const std::vector<int32_t> reference = DocxTest_InkBandBottoms(DocxTest_ReadPpm(stem + ".ppm"), true);
    std::remove((stem + ".ppm").c_str());
    ASSERT_EQ(reference.size(), bottoms.size());
    EXPECT_NEAR(bottoms[0], reference[0], 1);
  }
}

// borders_shading's three green paragraphs have equal sides (and a
// w:between rule): they share one box, its top and bottom (4 pt spaces, 1
// pt rules) at the group's ends only, so within the group a paragraph's
// first line stands a line and the 10 pt spacing after below the last
// line before it, as between unboxed paragraphs, and the box's left rule
// runs unbroken from its top to its foot, over the spacing. LibreOffice
// boxes each paragraph apart, its between rule over the next one's top,
// 5.5 pt more at each joint (docs/limits.md): the lines above the group
// stand with its, the paragraph after it 11 pt higher. Layout positions
// (150 dpi) and the pixels of the renders at 150 and 96 dpi.
TEST(DocxPyDocxDocuments2, EqualBordersShareOneBoxOverTheirSpacing) {
  const std::string dir = pydocx2::Dir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const double point = 150.0 / 72;
  const std::vector<pydocx2::LineTop> theirs =
      pydocx2::LineTops(DocxTest_PdfPageWords(dir + "/borders_shading.pdf", 1));
  // The index of the line opened by "Came", the group's first.
  const auto groupStart = [](const std::vector<DocxTestWord>& words) {
    size_t index = 0;
    for (const DocxTestWord& word : words) {
      if (!word.lineStart || word.text.empty()) continue;
      if (word.text == "Came") return index;
      ++index;
    }
    return size_t(0);
  };
  const size_t first = groupStart(DocxTest_PdfPageWords(dir + "/borders_shading.pdf", 1));
  ASSERT_GT(first, 0u);
  ASSERT_GT(theirs.size(), first + 6);
  // The group's two joints and the paragraph after it, each a paragraph's
  // first line two lines on.
  for (size_t k = first + 2; k <= first + 6; k += 2) ASSERT_TRUE(theirs[k].opens) << k;
  for (const int32_t dpi : {150, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::vector<DocxTestWord> words = DocxTest_WordsAt(dir + "/borders_shading.docx", 1, dpi);
    ASSERT_FALSE(words.empty());
    const std::vector<pydocx2::LineTop> ours = pydocx2::LineTops(words);
    ASSERT_EQ(groupStart(words), first);
    ASSERT_EQ(ours.size(), theirs.size());
    const double pitch = ours[first + 1].y - ours[first].y;
    const double theirPitch = theirs[first + 1].y - theirs[first].y;
    for (size_t k = first + 2; k < first + 6; k += 2) {
      SCOPED_TRACE("line " + std::to_string(k + 1));
      EXPECT_NEAR((ours[k].y - ours[k - 1].y - pitch) / point, 10, 0.5);
      EXPECT_NEAR((theirs[k].y - theirs[k - 1].y - theirPitch) / point, 15.5, 0.75);
    }
    EXPECT_NEAR((ours[first].y - theirs[first].y) / point, 0, 0.75);
    EXPECT_NEAR((theirs[first + 6].y - ours[first + 6].y) / point, 11, 0.75);
    // The box's left rule, 4 pt and its width left of the text: ink in
    // every row from the group's first line to its last.
    const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/borders_shading.docx", 1, dpi);
    ASSERT_EQ(render.renderStatus, VK_SUCCESS);
    const double scale = dpi / 150.0;
    const int32_t top = static_cast<int32_t>(ours[first].y * scale);
    const int32_t foot = static_cast<int32_t>((ours[first + 5].y + pitch) * scale);
    const int32_t textLeft = static_cast<int32_t>(words.front().x * scale);
    int32_t ruleX = -1;
    for (int32_t x = textLeft - 1; x > textLeft - static_cast<int32_t>(8 * dpi / 72.0) && x >= 0 && ruleX < 0; --x) {
      const uint8_t* p = render.page.At(x, (top + foot) / 2);
      if (p[0] + p[1] + p[2] < 3 * 160) ruleX = x;
    }
    ASSERT_GE(ruleX, 0);
    int32_t gaps = 0;
    for (int32_t y = top; y <= foot && y < render.page.height; ++y) {
      const uint8_t* p = render.page.At(ruleX, y);
      if (p[0] + p[1] + p[2] >= 3 * 160) ++gaps;
    }
    EXPECT_EQ(gaps, 0) << "rule at x " << ruleX << " from " << top << " to " << foot;
  }
}
