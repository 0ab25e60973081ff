// Right-to-left words inside a justified left-to-right line
// (scripts/fixtures/make_doc_bidi_fixtures.py): LibreOffice's DOCX of a
// paragraph with a Hebrew phrase of two words in one run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// The first page of a fixture (bidi.docx unless named) as drawn.
void RenderPage1(DocxTestPageRender* render, const char* file = "bidi.docx") {
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(FixtureDir() + "/" + file, 1);
  ASSERT_GT(loaded.pageCount, 0);
  *render = loaded.page;
  ASSERT_EQ(render->status, VK_SUCCESS);
}

// The phrase reads from its right end on a justified line too: its second
// word stands left of its first, both between the Latin words around them
// (its words were left in reading order when the line's spaces widened).
TEST(DocxBidiLines, HebrewPhraseInJustifiedLatinLineReadsFromTheRight) {
  DocxTestPageRender render;
  ASSERT_NO_FATAL_FAILURE(RenderPage1(&render));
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
  DocxTestPageRender render;
  ASSERT_NO_FATAL_FAILURE(RenderPage1(&render));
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

// The word of the line that holds anchor, punctuation at its ends taken
// off. LibreOffice's page gives a Hebrew word's letters left to right
// (reversed): visual asks for that form.
const DocxTestWord* WordNear(const std::vector<DocxTestWord>& words, const std::string& anchor,
                             const std::string& word, bool visual) {
  const auto form = [visual](const std::string& w) {
    if (!visual || static_cast<unsigned char>(w[0]) < 0x80) return w;
    std::string out;
    for (size_t i = w.size(); i > 0;) {
      size_t start = i - 1;
      while (start > 0 && (static_cast<unsigned char>(w[start]) & 0xC0) == 0x80) --start;
      out += w.substr(start, i - start);
      i = start;
    }
    return out;
  };
  const auto bare = [](std::string t) {
    while (t.size() > 1 && (t.front() == ',' || t.front() == '.' || t.front() == ';')) t.erase(0, 1);
    while (t.size() > 1 && (t.back() == ',' || t.back() == '.' || t.back() == ';')) t.pop_back();
    return t;
  };
  const DocxTestWord* line = nullptr;
  for (const DocxTestWord& w : words)
    if (!line && bare(w.text) == form(anchor)) line = &w;
  if (!line) return nullptr;
  for (const DocxTestWord& w : words)
    if (std::fabs(w.y - line->y) < 3 && bare(w.text) == form(word)) return &w;
  return nullptr;
}

// Words of one line, left before right on LibreOffice's page of the same
// document and on ours: Latin words inside Hebrew text keep the Hebrew
// words around them in stored order; a number between two Hebrew words
// joins their right-to-left order; Latin words with a dash in a
// right-to-left paragraph keep their own order.
TEST(DocxBidiLines, WordsOfMixedLinesStandInLibreOfficeOrder) {
  struct Case {
    const char *anchor, *left, *right;
  };
  const Case cases[] = {
      {"opening", "דוח", "abc"},      {"opening", "abc", "המשלוחים"}, {"closing", "לכולם", "שלום"},
      {"closing", "סוף", "2024"},    {"closing", "2024", "זהו"},    {"ראשון", "abc", "-"},
      {"ראשון", "-", "def"},        {"ראשון", "def", "ראשון"},    {"ראשון", "שני", "def"},
  };
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(FixtureDir() + "/bidi-doc.pdf", 1);
  DocxTestPageRender render;
  ASSERT_NO_FATAL_FAILURE(RenderPage1(&render));
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
  std::string dump;
  for (const DocxTestWord& w : ours) dump += "'" + w.text + "' " + std::to_string(w.x) + "," + std::to_string(w.y) + "\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " before " + c.right);
    const DocxTestWord *a = WordNear(theirs, c.anchor, c.left, true), *b = WordNear(theirs, c.anchor, c.right, true);
    ASSERT_TRUE(a && b);
    ASSERT_LT(a->x, b->x);
    const DocxTestWord *x = WordNear(ours, c.anchor, c.left, false), *y = WordNear(ours, c.anchor, c.right, false);
    ASSERT_TRUE(x && y) << dump;
    EXPECT_LT(x->x, y->x) << dump;
  }
}

// A lone bracket in a right-to-left paragraph, a run of its own, is
// mirrored as a longer neutral run is; a dash inside Latin words there
// keeps its place ("- ", not " -").
TEST(DocxBidiLines, LoneBracketTurnsAndDashAmongLatinWordsKeepsItsOrder) {
  DocxTestPageRender render;
  ASSERT_NO_FATAL_FAILURE(RenderPage1(&render));
  int32_t turned = 0, unturned = 0, dashTurned = 0;
  for (const DocxTestStyledText& item : render.styled) {
    turned += item.text == ")";
    unturned += item.text == "(";
    dashTurned += item.text == " -" || item.text == " - ";
  }
  EXPECT_EQ(turned, 1);
  EXPECT_EQ(unturned, 0);
  EXPECT_EQ(dashTurned, 0);
}

// The texts drawn on the line of the fixture page that holds anchor, from
// it up to the word "and", with where each starts.
struct Drawn {
  std::string text;
  double x;
};
std::vector<Drawn> LineFrom(const DocxTestPageRender& render, const std::string& anchor) {
  std::vector<Drawn> line;
  bool on = false;
  for (const std::string& call : render.calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    const size_t end = call.rfind("' at ");
    double x = 0, y = 0;
    if (end == std::string::npos || end < 6 || std::sscanf(call.c_str() + end + 5, "%lf,%lf", &x, &y) != 2) continue;
    const std::string text = call.substr(6, end - 6);
    if (text.find(anchor) != std::string::npos) on = true;
    if (!on) continue;
    line.push_back({text, x});
    if (text.compare(0, 3, "and") == 0) break;
  }
  return line;
}

// An underlined Hebrew phrase of two words on a justified Latin line: the
// widened space after its first word is drawn between its two words, where
// that word's left now is, so the underline runs on under it. One space
// stands between the phrase's right end and "and": in LibreOffice's DOCX a
// run of its own; where the phrase's run holds it (python-docx's), drawn
// there with the run's underline (it was drawn right of the word now at the
// phrase's left, over the space between the words, and the room before
// "and" got nothing).
TEST(DocxBidiLines, UnderlinedPhraseKeepsItsSpacesBetweenItsWordsAndAfterIt) {
  struct Case {
    const char *file, *anchor;
  };
  const Case cases[] = {{"bidi.docx", "signed"}, {"bidi-space.docx", "sealed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DocxTestPageRender render;
    ASSERT_NO_FATAL_FAILURE(RenderPage1(&render, c.file));
    const std::vector<Drawn> line = LineFrom(render, c.anchor);
    std::string dump;
    for (const Drawn& item : line) dump += "'" + item.text + "' " + std::to_string(item.x) + "\n";
    const Drawn *first = nullptr, *second = nullptr, *after = nullptr;
    std::vector<const Drawn*> spaces;
    for (const Drawn& item : line) {
      if (item.text.compare(0, 8, "שלום") == 0) first = &item;
      else if (item.text.compare(0, 16, "המשלוחים") == 0) second = &item;
      else if (item.text.find_first_not_of(' ') == std::string::npos) spaces.push_back(&item);
      else if (item.text.compare(0, 3, "and") == 0) after = &item;
    }
    ASSERT_TRUE(first && second && after) << dump;
    EXPECT_EQ(first->text, "שלום") << dump;
    EXPECT_EQ(second->text, "המשלוחים") << dump;
    EXPECT_LT(second->x, first->x) << dump;
    EXPECT_LT(first->x, after->x) << dump;
    int32_t between = 0, past = 0;
    for (const Drawn* space : spaces) {
      between += second->x < space->x && space->x < first->x;
      past += first->x < space->x && space->x < after->x;
    }
    EXPECT_EQ(between, 1) << dump;
    EXPECT_EQ(past, 1) << dump;
  }
}

// The underline of the phrase whose run holds the space after it, on the
// page's first line, runs on to "and": the first ink right of its end, in
// the rows above it, is that word's (a space's width of bare paper lay
// between them).
TEST(DocxBidiLines, UnderlineOfPhraseRunsOnUnderItsSpaceToTheNextWord) {
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(FixtureDir() + "/bidi-space.docx", 1, 192);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage& page = render.page;
  ASSERT_GT(page.width, 0);
  const auto ink = [&page](int32_t x, int32_t y) {
    const uint8_t* c = page.At(x, y);
    return c[0] + c[1] + c[2] < 384;
  };
  // The first line's rows, then its longest run of ink along one row: the
  // underline.
  int32_t top = -1, bottom = -1;
  for (int32_t y = 0; y < page.height && (top < 0 || bottom < 0); ++y) {
    bool any = false;
    for (int32_t x = 0; x < page.width && !any; ++x) any = ink(x, y);
    if (any && top < 0) top = y;
    if (!any && top >= 0) bottom = y;
  }
  ASSERT_GT(bottom, top);
  int32_t row = -1, from = 0, to = 0;
  for (int32_t y = top; y < bottom; ++y)
    for (int32_t x = 0; x < page.width;) {
      if (!ink(x, y)) {
        ++x;
        continue;
      }
      const int32_t start = x;
      while (x < page.width && ink(x, y)) ++x;
      if (x - start > to - from) row = y, from = start, to = x;
    }
  ASSERT_GT(to - from, 100) << "no underline";
  int32_t next = -1;
  for (int32_t x = to; x < page.width && next < 0; ++x)
    for (int32_t y = top; y < row - 2 && next < 0; ++y)
      if (ink(x, y)) next = x;
  ASSERT_GT(next, 0);
  EXPECT_LE(next - to, 3) << "underline " << from << "-" << to << " row " << row << ", next ink at " << next;
}

}  // namespace docx_bidi_lines_test
