// More documents from python-docx with hand-written parts
// (make_pydocx_documents2.py: headers of first, even and odd pages, mixed
// paper, spans and merges, nested tables, borders, theme styles, keep
// chains, legal lists, pictures of several resolutions, tabs and links, a
// line grid) beside LibreOffice's pages of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace docx_pydocx_documents2_test

namespace pydocx2 = docx_pydocx_documents2_test;

// Every document has LibreOffice's page count and every page its words;
// grid_lines' count stays open: on a line grid a line snaps to whole rows
// of the pitch, where LibreOffice adds the line spacing's multiple to its
// rows (docs/limits.md), so it fills 2 pages to LibreOffice's 3.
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
