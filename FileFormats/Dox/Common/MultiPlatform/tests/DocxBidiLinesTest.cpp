// Right-to-left words inside a justified left-to-right line
// (scripts/fixtures/make_doc_bidi_fixtures.py): LibreOffice's DOCX of a
// paragraph with a Hebrew phrase of two words in one run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_bidi_lines_test {

const std::string& FixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_bidi_lines", "make_doc_bidi_fixtures.py");
  return dir;
}

const DocxTestWord* Find(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

// The phrase reads from its right end on a justified line too: its second
// word stands left of its first, both between the Latin words around them
// (its words were left in reading order when the line's spaces widened).
TEST(DocxBidiLines, HebrewPhraseInJustifiedLatinLineReadsFromTheRight) {
  const std::string path = FixtureDir() + "/bidi.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_TRUE(context);
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(render.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
  const DocxTestWord *reads = Find(ours, "reads"), *first = Find(ours, "דוח"), *second = Find(ours, "המשלוחים"),
                     *after = Find(ours, "and");
  ASSERT_TRUE(reads && first && second && after);
  EXPECT_LT(reads->x, second->x);
  EXPECT_LT(second->x, first->x);
  EXPECT_LT(first->x, after->x);
  EXPECT_EQ(first->y, second->y);
}

// A right-to-left paragraph's comma, a run of its own after the first two
// words, reads from its right end: drawn " ,", between those words and the
// next, its comma against the word it follows (it was drawn ", ", the comma
// against the next word).
TEST(DocxBidiLines, CommaOfRightToLeftParagraphStandsAgainstTheWordItFollows) {
  const std::string path = FixtureDir() + "/bidi.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_TRUE(context);
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(render.status, VK_SUCCESS);
  int32_t turned = 0, unturned = 0;
  for (const DocxTestStyledText& item : render.styled) {
    turned += item.text == " ,";
    unturned += item.text == ", ";
  }
  EXPECT_EQ(turned, 1);
  EXPECT_EQ(unturned, 0);
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
  const DocxTestWord *greeting = Find(ours, "לכולם"), *comma = Find(ours, ","), *next = Find(ours, "זהו");
  ASSERT_TRUE(greeting && comma && next);
  EXPECT_LT(next->x, comma->x);
  EXPECT_LT(comma->x, greeting->x);
}

}  // namespace docx_bidi_lines_test
