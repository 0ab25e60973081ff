// Documents as pandoc users make them (make_pandoc_documents.py: Markdown
// through pandoc, with its reference document and with one edited for the
// page and the faces) beside LibreOffice's pages of the same files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "VkScratch.h"
#include "vkstatus.h"

namespace docx_pandoc_documents_test {

struct Fixtures {
  std::string dir;     // the documents and LibreOffice's pages of them
  std::string absent;  // a tool the script needs is missing: the tests skip
  std::string failed;  // the script ran but did not make them: its log
};

std::string FirstLine(const std::string& command) {
  std::string line;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    if (std::fgets(buffer, sizeof buffer, pipe)) line = buffer;
    pclose(pipe);
  }
  return line;
}

// Made once, keyed by pandoc's version too: another pandoc writes other
// packages.
const Fixtures& Made() {
  static const Fixtures fixtures = [] {
    Fixtures f;
    const std::string version = FirstLine("pandoc --version 2>/dev/null");
    if (version.empty()) f.absent = "pandoc absent";
    else if (std::system("command -v soffice >/dev/null 2>&1") != 0) f.absent = "LibreOffice absent";
    if (!f.absent.empty()) return f;
    f.dir = DocxTest_MakeScriptFixtures("pandoc_documents", "make_pandoc_documents.py", version);
    if (DocxTest_LibreOfficePageCount(f.dir + "/long") <= 0) {
      std::ifstream log(f.dir + "/.make.log");
      f.failed = "fixtures not made in " + f.dir + ":\n" +
                 std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }
    return f;
  }();
  return fixtures;
}

}  // namespace docx_pandoc_documents_test

// The fixtures' folder, or the test skips (a tool missing) or fails (the
// script failed).
#define PANDOC_FIXTURES(dir)                                                                  \
  const docx_pandoc_documents_test::Fixtures& fixtures_ = docx_pandoc_documents_test::Made(); \
  if (!fixtures_.absent.empty()) GTEST_SKIP() << fixtures_.absent;                            \
  ASSERT_TRUE(fixtures_.failed.empty()) << fixtures_.failed;                                  \
  const std::string dir = fixtures_.dir

namespace docx_pandoc_documents_test {

const DocxTestWord* Nearest(const std::vector<DocxTestWord>& words, const std::string& text, double y) {
  const DocxTestWord* found = nullptr;
  for (const DocxTestWord& word : words)
    if (word.text == text && (!found || std::fabs(word.y - y) < std::fabs(found->y - y))) found = &word;
  return found;
}

}  // namespace docx_pandoc_documents_test

namespace pandoc = docx_pandoc_documents_test;

// Every document has LibreOffice's page count and every page its words,
// but for the math page (we draw mathematical italic letters, LibreOffice's
// formula objects plain ones). The long reports' footnotes take more room than LibreOffice gives them
// (the separator a line of the default face, the notes their spacing
// after), so a paragraph LibreOffice splits above them moves whole and
// their counts are left open.
TEST(DocxPandocDocuments, PageCountsAndWordsAgree) {
  PANDOC_FIXTURES(dir);
  DocxTest_ExpectPagesAndWordsAgree(
      dir, {"prose", "lists", "code", "tables", "notes", "figures", "math", "title", "toc", "breaks", "long",
            "long_default"},
      {0.95, true}, {"long", "long_default"}, {"math 1"});
}

// pandoc's reference document wraps each sample text in line ends inside
// its w:t ("\nHeading 1\n", blanks preserved): each is one line, the number
// beside its word, where LibreOffice puts them (150 dpi), not broken in two.
TEST(DocxPandocDocuments, LineEndsInsideATextAreBlanks) {
  PANDOC_FIXTURES(dir);
  const std::string path = dir + "/custom-reference.docx";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  EXPECT_EQ(loaded.pageCount, 1);
  const DocxTestPageRender& render = loaded.page;
  ASSERT_EQ(render.status, VK_SUCCESS);
  // The engine would break a drawn text at its line feed.
  int32_t texts = 0;
  for (const std::string& call : render.calls) {
    if (call.compare(0, 6, "text '") != 0) continue;
    EXPECT_EQ(call.find_first_of("\r\n"), std::string::npos) << call;
    ++texts;
  }
  EXPECT_GT(texts, 20);
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls);
  const std::vector<DocxTestWord> theirs = DocxTest_PdfPageWords(dir + "/custom-reference.pdf", 1);
  int32_t headings = 0;
  for (const DocxTestWord& number : theirs) {
    if (number.text.size() != 1 || number.text[0] < '1' || number.text[0] > '9') continue;
    const DocxTestWord* word = pandoc::Nearest(theirs, "Heading", number.y);
    if (!word || std::fabs(word->y - number.y) > 2) continue;
    const DocxTestWord* ourWord = pandoc::Nearest(ours, "Heading", word->y);
    const DocxTestWord* ourNumber = pandoc::Nearest(ours, number.text, number.y);
    ASSERT_TRUE(ourWord && ourNumber) << "Heading " << number.text;
    EXPECT_NEAR(ourNumber->y, ourWord->y, 2) << "Heading " << number.text;
    EXPECT_NEAR(ourWord->y, word->y, 8) << "Heading " << number.text;
    ++headings;
  }
  EXPECT_EQ(headings, 9);
}

// The document-core road reads those texts with the same blanks: no line
// break where the package has a line end inside a w:t.
TEST(DocxPandocDocuments, LineEndsInsideATextAreBlanksInTheDocumentCore) {
  const char* vkdoc = std::getenv("VK_VKDOC");
  if (!vkdoc) GTEST_SKIP() << "vkdoc absent";
  PANDOC_FIXTURES(dir);
  const std::string json = vk_scratch::ProcessDir() + "/custom-reference.json";
  ASSERT_EQ(std::system(("'" + std::string(vkdoc) + "' convert '" + dir + "/custom-reference.docx' -o '" + json +
                         "' >/dev/null 2>&1")
                            .c_str()),
            0);
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"text\":\" Heading 1 \""), std::string::npos);
  EXPECT_NE(text.find("\"text\":\" Title \""), std::string::npos);
  EXPECT_EQ(text.find("\\nHeading"), std::string::npos);
}

namespace docx_pandoc_documents_test {

// The tops of the lines whose words stand from the first word's line to the
// last's, in order (words of one line within 2 px).
std::vector<double> LineTops(const std::vector<DocxTestWord>& words, const std::string& first,
                             const std::string& last) {
  const DocxTestWord* from = nullptr;
  const DocxTestWord* to = nullptr;
  for (const DocxTestWord& word : words) {
    if (!from && word.text == first) from = &word;
    if (from && !to && word.text == last && word.y > from->y) to = &word;
  }
  std::vector<double> tops;
  if (!from || !to) return tops;
  for (const DocxTestWord& word : words) {
    if (word.y < from->y - 2 || word.y > to->y + 2) continue;
    bool known = false;
    for (double top : tops) known = known || std::fabs(top - word.y) <= 2;
    if (!known) tops.push_back(word.y);
  }
  std::sort(tops.begin(), tops.end());
  return tops;
}

}  // namespace docx_pandoc_documents_test

// pandoc leaves a code block's line breaks in runs of the 12 pt body font
// between its 11 pt code runs: each line after a break stands by the code
// laid on it, not by the break's run, so the block's lines stand closer
// than the text paragraph's above it (over 1.5 px at 150 dpi), as
// LibreOffice's do.
TEST(DocxPandocDocuments, CodeLinesAfterBreaksStandByTheirCode) {
  PANDOC_FIXTURES(dir);
  const DocxTestPageWords words = DocxTest_PageWordsBeside(dir, "code", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  struct Pitches {
    double text, code;
  };
  auto pitches = [](const std::vector<DocxTestWord>& list, Pitches* out) {
    const std::vector<double> text = pandoc::LineTops(list, "Inline", "than");
    const std::vector<double> code = pandoc::LineTops(list, "def", "return");
    ASSERT_EQ(text.size(), 3u);
    ASSERT_EQ(code.size(), 7u);
    *out = {(text.back() - text.front()) / 2, (code.back() - code.front()) / 6};
  };
  Pitches ours{}, theirs{};
  ASSERT_NO_FATAL_FAILURE(pitches(words.ours, &ours));
  ASSERT_NO_FATAL_FAILURE(pitches(words.theirs, &theirs));
  EXPECT_LT(theirs.code, theirs.text - 1.5);
  EXPECT_LT(ours.code, ours.text - 1.5);
  EXPECT_NEAR(ours.code, theirs.code, 0.25);
}

namespace docx_pandoc_documents_test {

// The first word with the text at or below y, or null.
const DocxTestWord* Below(const std::vector<DocxTestWord>& words, const std::string& text, double y = -1e9) {
  for (const DocxTestWord& word : words)
    if (word.text == text && word.y >= y) return &word;
  return nullptr;
}

// y of `to`'s line less y of `from`'s (the first `to` below `from`), 1e9
// when either is missing.
double Step(const std::vector<DocxTestWord>& words, const std::string& from, const std::string& to) {
  const DocxTestWord* a = Below(words, from);
  const DocxTestWord* b = a ? Below(words, to, a->y + 2) : nullptr;
  return a && b ? b->y - a->y : 1e9;
}

}  // namespace docx_pandoc_documents_test

// The empty line between the two breaks after "#include <stdio.h>" holds
// only the second break, whose run is of the 12 pt body font: it is as tall
// as a line of body text, in LibreOffice's page too. So "#include" and
// "int" stand that line plus the first line's height apart, the first
// line's height being what "plain" and "as" (a code line of the same runs)
// stand apart. Layout positions (150 dpi) of the renders at 150 and 96 dpi.
TEST(DocxPandocDocuments, AnEmptyLineBetweenBreaksIsTheBreakRunsLine) {
  PANDOC_FIXTURES(dir);
  const std::vector<DocxTestWord> lo = DocxTest_PdfPageWords(dir + "/code.pdf", 1);
  // The empty line's height and the body text's pitch.
  const auto heights = [](const std::vector<DocxTestWord>& words) {
    return std::make_pair(pandoc::Step(words, "#include", "int") - pandoc::Step(words, "plain", "as"),
                          pandoc::Step(words, "Inline", "northern"));
  };
  const auto theirs = heights(lo);
  EXPECT_NEAR(theirs.first, theirs.second, 0.5);
  for (const int32_t dpi : {150, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::vector<DocxTestWord> words = DocxTest_WordsAt(dir + "/code.docx", 1, dpi);
    ASSERT_FALSE(words.empty());
    const auto ours = heights(words);
    EXPECT_NEAR(ours.first, ours.second, 0.5);
    EXPECT_NEAR(ours.first, theirs.first, 0.5);
  }
}

// pandoc's wp:inline carries no distL and distR: each inline picture stands
// against the blanks beside it and the full-width figure at the left
// margin (as the drawing reads only the extent and effect extents), where
// LibreOffice keeps its default 0.125 in on each side (docs/limits.md).
// "sits", after the first inline picture, stands 0.25 in further from
// "picture" there; the first figure's frame starts 0.125 in right of ours,
// ours at the margin (1418 twips), in the pixels of 150 and 96 dpi.
TEST(DocxPandocDocuments, InlinePicturesWithoutDistancesStandAgainstTheirText) {
  PANDOC_FIXTURES(dir);
  const std::vector<DocxTestWord> lo = DocxTest_PdfPageWords(dir + "/figures.pdf", 1);
  const auto apart = [](const std::vector<DocxTestWord>& words) {
    const DocxTestWord* picture = pandoc::Below(words, "picture");
    const DocxTestWord* sits = picture ? pandoc::Below(words, "sits", picture->y - 2) : nullptr;
    return picture && sits && std::fabs(sits->y - picture->y) < 2 ? sits->x - picture->x : 1e9;
  };
  // The first column of dark ink in the row halfway down the first figure.
  const auto frameLeft = [](const DocxTestRgbPage& page, double y) {
    const int32_t row = static_cast<int32_t>(y);
    for (int32_t x = 0; row >= 0 && row < page.height && x < page.width; ++x) {
      const uint8_t* p = page.At(x, row);
      if (p[0] < 96 && p[1] < 96 && p[2] < 96) return x;
    }
    return -1;
  };
  const DocxTestWord* loTop = pandoc::Below(lo, "reported");
  const DocxTestWord* loFoot = pandoc::Below(lo, "Loads");
  ASSERT_TRUE(loTop && loFoot);
  for (const int32_t dpi : {150, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::vector<DocxTestWord> words = DocxTest_WordsAt(dir + "/figures.docx", 1, dpi);
    ASSERT_FALSE(words.empty());
    EXPECT_NEAR(apart(lo) - apart(words), 0.25 * 150, 2);
    const double middle = (loTop->y + loFoot->y) / 2 * dpi / 150;
    const DocxTestRgbRender render = DocxTest_RenderRgbPage(dir + "/figures.docx", 1, dpi);
    ASSERT_EQ(render.renderStatus, VK_SUCCESS);
    const int32_t ours = frameLeft(render.page, middle);
    EXPECT_NEAR(ours, 1418.0 / 1440 * dpi, 1.5);
    // LibreOffice's page at this resolution, in a file of this run's own.
    const std::string stem = ::testing::TempDir() + "/figures_" + std::to_string(getpid()) + "_" + std::to_string(dpi);
    DocxTest_Run("pdftoppm -r " + std::to_string(dpi) + " -f 1 -l 1 -singlefile '" + dir + "/figures.pdf' '" + stem +
                 "'");
    const DocxTestRgbPage reference = DocxTest_ReadPpm(stem + ".ppm");
    std::remove((stem + ".ppm").c_str());
    ASSERT_GT(reference.width, 0);
    EXPECT_NEAR(frameLeft(reference, middle) - ours, 0.125 * dpi, 1.5);
  }
}
