// Documents as python-docx users make them (make_pydocx_documents.py: its
// default template, built-in styles, pictures, sections, merged cells)
// beside LibreOffice's pages of the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_pydocx_documents_test {

// tall_row: a row of exact height taller than any page, below a paragraph
// and with a first page header lower than the later pages': it moves once
// and stands on the next page's top (it moved on forever before).
const std::vector<const char*> kDocuments = {"headings",   "lists",  "table_styles", "pictures",
                                             "landscape",  "page_fields", "runs",   "paragraphs",
                                             "merged",     "long_table",  "tall_row"};

// Empty when the script could not run (no python-docx or no LibreOffice).
std::string PyDocxDir() {
  static const std::string dir = [] {
    const std::string made = DocxTest_MakeScriptFixtures("pydocx_documents", "make_pydocx_documents.py");
    return DocxTest_LibreOfficePageCount(made + "/long_table") > 0 ? made : std::string();
  }();
  return dir;
}

}  // namespace docx_pydocx_documents_test

namespace pydocx = docx_pydocx_documents_test;

// Every document has LibreOffice's page count and every page its words.
TEST(DocxPyDocxDocuments, PageCountsAndWordsAgree) {
  const std::string dir = pydocx::PyDocxDir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  DocxTest_ExpectPagesAndWordsAgree(dir, pydocx::kDocuments, {0.97, false});
}

// A long table's pages hold LibreOffice's rows: a row whose first line
// would pass the page's end by a fraction of a point moves whole to the
// next page (the numbers of the first column, at 150 dpi left of x 250).
TEST(DocxPyDocxDocuments, LongTableRowsBreakWhereLibreOfficeBreaksThem) {
  const std::string dir = pydocx::PyDocxDir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  auto numbers = [](const std::vector<DocxTestWord>& words) {
    std::vector<std::string> out;
    for (const DocxTestWord& word : words)
      if (word.x < 250 && !word.text.empty() && word.text.find_first_not_of("0123456789") == std::string::npos)
        out.push_back(word.text);
    return out;
  };
  const int32_t pages = DocxTest_LibreOfficePageCount(dir + "/long_table");
  ASSERT_GT(pages, 2);
  for (int32_t page = 1; page <= pages; ++page) {
    const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "long_table", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    EXPECT_EQ(numbers(words.ours), numbers(words.theirs)) << "page " << page;
  }
}

// A paragraph holding a picture alone is as high as the picture (and its
// line rule's extra), no text's descent below it, also with blanks before,
// after or between its pictures: every caption under the centred figures
// stands where LibreOffice puts it (150 dpi), each within 2 pixels, not
// some 6 more a figure further down.
TEST(DocxPyDocxDocuments, APictureAloneKeepsNoDescentBelowIt) {
  const std::string dir = pydocx::PyDocxDir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  int32_t captions = 0;
  const int32_t pages = DocxTest_LibreOfficePageCount(dir + "/pictures");
  for (int32_t page = 1; page <= pages; ++page) {
    const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "pictures", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    for (const DocxTestWord& theirs : words.theirs) {
      if (theirs.text != "Figure") continue;
      const DocxTestWord* ours = nullptr;
      for (const DocxTestWord& word : words.ours)
        if (word.text == "Figure" && (!ours || std::fabs(word.y - theirs.y) < std::fabs(ours->y - theirs.y)))
          ours = &word;
      ASSERT_TRUE(ours) << "page " << page;
      EXPECT_NEAR(ours->y, theirs.y, 2) << "page " << page;
      ++captions;
    }
  }
  EXPECT_EQ(captions, 7);
}

// The default template's "List Bullet" levels store their bullet as the
// "Symbol" face's private-use code U+F0B7: it is drawn (it drew nothing in
// the face's stand-in): ink in the box where LibreOffice draws each bullet
// of the lists' first page (150 dpi).
TEST(DocxPyDocxDocuments, SymbolBulletsAreDrawnWhereLibreOfficeDrawsThem) {
  const std::string dir = pydocx::PyDocxDir();
  if (dir.empty()) GTEST_SKIP() << "python-docx or LibreOffice absent";
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/lists.docx", 1, 150);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage& page = render.page;
  ASSERT_EQ(page.width, 1275);
  auto inkNear = [&page](double x, double y) {
    int32_t dark = 0;
    for (int32_t py = std::max(0, int32_t(y)); py < std::min(page.height, int32_t(y) + 24); ++py)
      for (int32_t px = std::max(0, int32_t(x) - 4); px < std::min(page.width, int32_t(x) + 16); ++px)
        dark += page.At(px, py)[0] + page.At(px, py)[1] + page.At(px, py)[2] < 3 * 128;
    return dark;
  };
  int32_t bullets = 0;
  for (const DocxTestWord& theirs : DocxTest_PdfPageWords(dir + "/lists.pdf", 1)) {
    if (theirs.text != "\xEF\x82\xB7") continue;
    EXPECT_GE(inkNear(theirs.x, theirs.y), 12) << "bullet at " << theirs.x << "," << theirs.y;
    ++bullets;
  }
  EXPECT_GE(bullets, 3);
}
