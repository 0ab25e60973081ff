// Ordinary documents that mix features (make_word_mixed_documents.py:
// LibreOffice's DOCX of flat ODT texts, and python-docx's) beside
// LibreOffice's pages of the same files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "VkEastAsianLines.h"
#include "vkstatus.h"

namespace docx_mixed_documents_test {

const std::string& MixedDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed", "make_word_mixed_documents.py");
  return dir;
}

using PageWords = DocxTestPageWords;

PageWords WordsOf(const std::string& name, int32_t page) {
  return DocxTest_PageWordsBeside(MixedDir(), name, page);
}

const std::string& SecondDir();

PageWords WordsOf2(const std::string& name, int32_t page) {
  return DocxTest_PageWordsBeside(SecondDir(), name, page);
}

const DocxTestWord* Find(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

// Letters and digits, F1 of at least 0.95 (a letter-spaced title is drawn a
// character a call).
constexpr DocxTestWordsJudge kJudge = {0.95, true};

}  // namespace docx_mixed_documents_test

namespace mixed = docx_mixed_documents_test;

// Every document has LibreOffice's page count, and every page its words
// (a letter-spaced title is drawn a character a call: 0.95).
TEST(DocxMixedDocuments, PageCountsAndWordsAgree) {
  DocxTest_ExpectPagesAndWordsAgree(mixed::MixedDir(),
                                    {"report", "letter", "landscape", "booklet", "newsletter", "form", "fonts",
                                     "leaders", "spacing", "indents", "pd_memo", "pd_sections"},
                                    mixed::kJudge);
}

// A page opened by a hard page break ending the paragraph before keeps the
// spacing before of its first paragraph: each chapter heading of the A5
// booklet stands where LibreOffice puts it, half a centimetre down.
TEST(DocxMixedDocuments, HardPageBreakKeepsTheSpacingBefore) {
  const char* const headings[] = {"Welcome", "Getting", "Where", "Eating"};
  for (int32_t page = 1; page <= 4; ++page) {
    const mixed::PageWords words = mixed::WordsOf("booklet", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    const DocxTestWord* ours = mixed::Find(words.ours, headings[page - 1]);
    const DocxTestWord* theirs = mixed::Find(words.theirs, headings[page - 1]);
    ASSERT_TRUE(ours && theirs) << page;
    EXPECT_NEAR(ours->y, theirs->y, 6) << "page " << page;  // 150 dpi
  }
}

namespace docx_mixed_documents_test {

// On the line whose words start at row `top` (150 dpi): the white room
// between the end of the text and the first leader dot. Columns with ink in
// the upper part of the line, more than a dash or a dot tall, are text; the
// leader is the longest stretch without such columns.
const DocxTestWord* Starting(const std::vector<DocxTestWord>& words, const char* start) {
  for (const DocxTestWord& word : words)
    if (word.text.compare(0, std::strlen(start), start) == 0) return &word;
  return nullptr;
}

int32_t LeaderGap(const DocxTestRgbPage& page, int32_t top) {
  // Rows of an 11 pt line at 150 dpi below its words' top; its x-height part.
  constexpr int32_t kLine = 26, kUpper = 14;
  auto ink = [&](int32_t x, int32_t from, int32_t to) {
    for (int32_t y = std::max(0, from); y < std::min(to, page.height); ++y) {
      const uint8_t* p = page.At(x, y);
      if (p[0] < 128 && p[1] < 128 && p[2] < 128) return true;
    }
    return false;
  };
  // A dash or a dot is a few rows of ink; a letter's column more.
  auto tall = [&](int32_t x) {
    int32_t rows = 0;
    for (int32_t y = std::max(0, top); y < std::min(top + kLine, page.height); ++y) {
      const uint8_t* p = page.At(x, y);
      rows += p[0] < 128 && p[1] < 128 && p[2] < 128;
    }
    return rows > 4;
  };
  int32_t bestFrom = -1, bestLength = 0, lastText = -1;
  for (int32_t x = 0; x < page.width; ++x) {
    if (!ink(x, top + 4, top + kUpper) || !tall(x)) continue;
    if (lastText >= 0 && x - lastText > bestLength) {
      bestLength = x - lastText;
      bestFrom = lastText;
    }
    lastText = x;
  }
  if (bestFrom < 0) return -1;
  // Past the last letter's own ink, the white run up to the first dot.
  int32_t x = bestFrom + 1;
  while (x < page.width && ink(x, top, top + kLine)) ++x;
  const int32_t end = x;
  while (x < page.width && !ink(x, top, top + kLine)) ++x;
  return x < page.width ? x - end : -1;
}

}  // namespace docx_mixed_documents_test

// A dot leader starts where its tab starts, against the text before it, as
// LibreOffice draws it (the room short of a whole dot goes before the page
// number): at 150 dpi, each contents line's gap within a pixel of
// LibreOffice's.
TEST(DocxMixedDocuments, DotLeaderStartsAtTheText) {
  const std::string stem = mixed::MixedDir() + "/leaders";
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 150);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-150-1.ppm");
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  ASSERT_GT(ours.page.width, 0);
  ASSERT_NEAR(ours.page.width, theirs.width, 1);
  const std::vector<DocxTestWord> words = DocxTest_PdfPageWords(stem + ".pdf", 1);
  for (const char* first : {"Introduction", "Getting", "Daily", "Loading", "Routes", "Paperwork", "Index", "Pallet"}) {
    // The lines stand at LibreOffice's heights on both pages.
    const DocxTestWord* word = mixed::Starting(words, first);
    ASSERT_TRUE(word) << first;
    const int32_t ourGap = mixed::LeaderGap(ours.page, static_cast<int32_t>(word->y));
    const int32_t theirGap = mixed::LeaderGap(theirs, static_cast<int32_t>(word->y));
    ASSERT_GT(theirGap, 0) << first;
    EXPECT_NEAR(ourGap, theirGap, 1) << first;
  }
}

namespace docx_mixed_documents_test {

// The second set (make_word_mixed_documents2.py): headers of first, even
// and odd pages, page borders, line numbers, Legal and A3 pages, a long
// table, a multi-level list, notes, unequal columns, contents and character
// formatting.
const std::string& SecondDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed2", "make_word_mixed_documents2.py");
  return dir;
}

}  // namespace docx_mixed_documents_test

// Every document of the second set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocxMixedDocuments, SecondSetPageCountsAndWordsAgree) {
  // LibreOffice cannot write them without an office installed.
  std::ifstream probe(mixed::SecondDir() + "/notes.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // Page counts still open: the long table's rows stand a little shorter
  // than LibreOffice's, so a row that LibreOffice splits stays whole.
  const std::set<std::string> openCounts = {"longtable"};
  // Pages still open: the last list item of the outline's first page, which
  // LibreOffice's slightly taller paragraphs push whole to page 2; the
  // contents page, whose web link is drawn by a call the words are not read
  // from; the notes' first two pages, where the long footnote goes whole
  // with the line of its reference to page 2 and LibreOffice carries its end
  // over instead (the endnotes' page 3 is judged; the two pages, as far as
  // they agree, below).
  const std::set<std::string> openPages = {"outline 2", "contents 1", "notes 1", "notes 2"};
  DocxTest_ExpectPagesAndWordsAgree(mixed::SecondDir(),
                                    {"pamphlet", "bordered", "legal", "a3wide", "longtable", "outline", "notes",
                                     "columns3", "contents", "charfmt"},
                                    mixed::kJudge, openCounts, openPages);
}

namespace docx_mixed_documents_test {

// How many of `ours` words `theirs` holds too (as bags).
size_t WordsAlsoIn(const std::vector<DocxTestWord>& ours, const std::vector<DocxTestWord>& theirs) {
  std::map<std::string, int> count;
  for (const DocxTestWord& word : theirs) ++count[word.text];
  size_t common = 0;
  for (const DocxTestWord& word : ours) common += count[word.text]-- > 0;
  return common;
}

}  // namespace docx_mixed_documents_test

// The notes document's first two pages, judged as far as they agree: the
// long footnote goes whole with the line of its reference to page 2, where
// LibreOffice carries its end over. Every word of our page 1 is on
// LibreOffice's, which also holds the note's head; the two pages together
// hold LibreOffice's words; page 3 (the endnotes) matches as it stands. The
// reference marks are drawn raised, smaller than their text, and are words
// of their own beside LibreOffice's; each note's own number is drawn in its
// run's size (LibreOffice raises it under its note characters style).
TEST(DocxMixedDocuments, NotesGoWholeWithTheLineOfTheirReference) {
  std::ifstream probe(mixed::SecondDir() + "/notes.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<DocxTestWord> ours, theirs;
  for (int32_t page = 1; page <= 3; ++page) {
    const mixed::PageWords words = mixed::WordsOf2("notes", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    const std::vector<DocxTestWord> own = DocxTest_LetterWords(words.ours), lo = DocxTest_LetterWords(words.theirs);
    ASSERT_FALSE(own.empty()) << page;
    const size_t common = mixed::WordsAlsoIn(own, lo);
    if (page == 1) {
      EXPECT_GE(common, own.size() * 99 / 100);
      // LibreOffice's page holds the long note's head beside ours.
      EXPECT_LE(common, lo.size() * 3 / 4);
      EXPECT_TRUE(mixed::Find(words.ours, "incomplete.")) << "the first note stays on page 1";
    }
    if (page == 3) { EXPECT_GE(DocxTest_WordsF1(own, lo), 0.97); }
    if (page < 3) {
      ours.insert(ours.end(), own.begin(), own.end());
      theirs.insert(theirs.end(), lo.begin(), lo.end());
    }
  }
  EXPECT_GE(DocxTest_WordsF1(ours, theirs), 0.98);
  const mixed::PageWords first = mixed::WordsOf2("notes", 1);
  for (const char* mark : {"1", "2"}) EXPECT_TRUE(mixed::Find(first.theirs, mark)) << mark;
  const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(mixed::SecondDir() + "/notes.docx", 1);
  ASSERT_EQ(render.page.status, VK_SUCCESS);
  const std::vector<DocxTestStyledText>& styled = render.page.styled;
  double textEm = 0;
  for (const DocxTestStyledText& item : styled)
    if (item.text.find("committee") != std::string::npos) textEm = std::fabs(item.em);  // sign: pixels or points
  ASSERT_GT(textEm, 0);
  int32_t references = 0, ownMarks = 0;
  for (size_t i = 0; i + 1 < styled.size(); ++i) {
    if (styled[i].text != "1") continue;
    const bool own = styled[i + 1].text.find("Records") != std::string::npos;
    if (own) {
      ++ownMarks;
      EXPECT_DOUBLE_EQ(std::fabs(styled[i].em), std::fabs(styled[i + 1].em));
    } else {
      ++references;
      EXPECT_LT(std::fabs(styled[i].em), textEm * 3 / 4);
    }
  }
  EXPECT_EQ(references, 1);
  EXPECT_EQ(ownMarks, 1);
}

// A double underline is drawn as two lines, as LibreOffice draws it: at
// 150 dpi the space between "Double" and "underlined" of charfmt holds two
// dark runs below the words on both pages, their distance within a pixel.
TEST(DocxMixedDocuments, DoubleUnderlineDrawsTwoLines) {
  std::ifstream probe(mixed::SecondDir() + "/charfmt.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::string stem = mixed::SecondDir() + "/charfmt";
  const mixed::PageWords words = mixed::WordsOf2("charfmt", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, 150);
  ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + "-150-1.ppm");
  ASSERT_GT(theirs.width, 0);
  // The tops of the dark runs in the column half a space before
  // "underlined", from below the x-height of the line to above the next.
  auto runs = [](const DocxTestRgbPage& page, const std::vector<DocxTestWord>& list) {
    std::vector<int32_t> tops;
    const DocxTestWord* first = mixed::Find(list, "Double");
    const DocxTestWord* second = mixed::Find(list, "underlined");
    if (!first || !second) return tops;
    const int32_t x = static_cast<int32_t>(second->x) - 5, y = static_cast<int32_t>(first->y);
    bool dark = false;
    for (int32_t row = y + 16; row < y + 31 && row < page.height; ++row) {
      const uint8_t* p = page.At(x, row);
      const bool now = p[0] < 160 && p[1] < 160 && p[2] < 160;
      if (now && !dark) tops.push_back(row);
      dark = now;
    }
    return tops;
  };
  const std::vector<int32_t> ourRuns = runs(ours.page, words.ours), theirRuns = runs(theirs, words.theirs);
  ASSERT_EQ(theirRuns.size(), 2u);
  ASSERT_EQ(ourRuns.size(), 2u);
  EXPECT_NEAR(ourRuns[1] - ourRuns[0], theirRuns[1] - theirRuns[0], 1);
}

namespace docx_mixed_documents_test {

// The third set (make_word_mixed_documents3.py): text boxes and floating
// pictures with their wraps, nested tables and cell layout, line spacing
// modes, bordered paragraphs, keep chains, page sizes changing with
// "Page X of Y", tab leaders, a bibliography, right-to-left paragraphs and
// comments.
const std::string& ThirdDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed3", "make_word_mixed_documents3.py");
  return dir;
}

}  // namespace docx_mixed_documents_test

// Every document of the third set has LibreOffice's page count and every
// page its words, but for the pages listed as open.
TEST(DocxMixedDocuments, ThirdSetPageCountsAndWordsAgree) {
  std::ifstream probe(mixed::ThirdDir() + "/frames.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::set<std::string> openCounts = {};
  // The Hebrew page is judged on its other words: LibreOffice's PDF text
  // gives the Hebrew ones in visual order (each word reversed).
  const std::set<std::string> openPages = {};
  DocxTest_ExpectPagesAndWordsAgree(mixed::ThirdDir(),
                                    {"frames", "figures", "nested", "spacing2", "keeps", "pagesizes", "prices",
                                     "biblio", "rtl", "comments"},
                                    mixed::kJudge, openCounts, openPages, {"rtl 1"});
}

// Steps kept with the next paragraph that do not fit below the text before
// them go down whole, chain and all, as LibreOffice takes them (they were
// split at the page's end as a paragraph without widow control is): each
// page starts with LibreOffice's first three words.
TEST(DocxMixedDocuments, KeptStepsMoveWholeToTheNextPage) {
  std::ifstream probe(mixed::ThirdDir() + "/keeps.pages");
  int32_t pages = 0;
  if (!(probe >> pages)) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  ASSERT_GE(pages, 3);
  for (int32_t page = 1; page <= pages; ++page) {
    const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::ThirdDir(), "keeps", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << "page " << page;
    ASSERT_GE(words.ours.size(), 3u) << "page " << page;
    ASSERT_GE(words.theirs.size(), 3u) << "page " << page;
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(words.ours[i].text, words.theirs[i].text) << "page " << page;
  }
  // The second page starts with the first step.
  const mixed::PageWords second = DocxTest_PageWordsBeside(mixed::ThirdDir(), "keeps", 2);
  ASSERT_GE(second.ours.size(), 2u);
  EXPECT_EQ(second.ours[0].text + " " + second.ours[1].text, "Step 1.");
}

// The text boxes behind the text on the frames document's first page keep
// their text: their headings are drawn.
TEST(DocxMixedDocuments, BoxesBehindTextDrawTheirHeadings) {
  std::ifstream probe(mixed::ThirdDir() + "/frames.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(mixed::ThirdDir() + "/frames.docx", 1);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  std::string words = " ";
  for (const DocxTestWord& word : DocxTest_DrawnWords(loaded.page.calls)) words += word.text + " ";
  for (const char* heading : {" Notice to all staff ", " In brief ", " Key facts "})
    EXPECT_NE(words.find(heading), std::string::npos) << heading << " not in:" << words;
}

// The text boxes of the frames document (wps, written by LibreOffice)
// beside LibreOffice's words at 150 dpi: the box placed by an offset from
// the page stands where LibreOffice's does; the boxes aligned to the top of
// their paragraph stand at its first line's top, at their column's right
// and left, the text beside the left one starting past its distance.
// LibreOffice sets a top-aligned box its distance from the text (distT,
// 2.85 pt) lower (docs/limits.md).
TEST(DocxMixedDocuments, TextBoxesStandBesideLibreOfficesWords) {
  std::ifstream probe(mixed::ThirdDir() + "/frames.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::ThirdDir(), "frames", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const double distT = 36195 * 150.0 / 914400;
  const struct {
    const char* word;   // a box's heading, or the first word of the text beside it
    const char* below;  // the first word of the paragraph the box is anchored to; "" page, nullptr x only
    double lower;       // how much lower LibreOffice sets it
  } cases[] = {{"Notice", "", 0}, {"In", "The", distT}, {"Key", "While", distT}, {"While", nullptr, 0}};
  for (const auto& c : cases) {
    const DocxTestWord* mine = mixed::Find(words.ours, c.word);
    const DocxTestWord* theirs = mixed::Find(words.theirs, c.word);
    ASSERT_TRUE(mine && theirs) << c.word;
    EXPECT_NEAR(mine->x, theirs->x, 1.5) << c.word;
    if (!c.below) continue;
    if (!*c.below) {
      EXPECT_NEAR(mine->y, theirs->y, 1.5) << c.word;
      continue;
    }
    const DocxTestWord* ourLine = mixed::Find(words.ours, c.below);
    const DocxTestWord* theirLine = mixed::Find(words.theirs, c.below);
    ASSERT_TRUE(ourLine && theirLine) << c.below;
    EXPECT_NEAR(mine->y - ourLine->y, theirs->y - theirLine->y - c.lower, 1.5) << c.word;
  }
}

// The text beside the "In brief" box of the frames document (aligned to the
// top of its paragraph, 1799590 EMU tall, distB 36195 EMU) keeps off the
// box's area down to the box's foot and that distance below it; the first
// line whose top lies below runs the whole width. LibreOffice sets the box
// its distT lower, and the area with it, so that line ("rose ...") stays
// beside the box there: one narrow line more (docs/limits.md). At 150 dpi.
TEST(DocxMixedDocuments, TextBesideATopAlignedBoxComesBackBelowItsArea) {
  std::ifstream probe(mixed::ThirdDir() + "/frames.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::ThirdDir(), "frames", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const double emu = 150.0 / 914400;
  // The highest line below `after` holding the word `text` (the boxes
  // behind the text are drawn first): its top and the x at which its last
  // word starts.
  struct Line {
    double y = -1, lastX = -1;
  };
  auto lineOf = [](const std::vector<DocxTestWord>& list, const std::string& text, double after) {
    Line line;
    for (const DocxTestWord& w : list)
      if (w.text == text && w.y > after + 3 && (line.y < 0 || w.y < line.y)) line.y = w.y;
    for (const DocxTestWord& w : list)
      if (line.y >= 0 && std::fabs(w.y - line.y) < 3) line.lastX = std::max(line.lastX, w.x);
    return line;
  };
  struct Side {
    const std::vector<DocxTestWord>& words;
    const char* who;
    bool ours;
  };
  for (const Side& side : {Side{words.ours, "ours", true}, Side{words.theirs, "LibreOffice's", false}}) {
    SCOPED_TRACE(side.who);
    const DocxTestWord* box = mixed::Find(side.words, "In");  // the box's first word, at its top left
    const DocxTestWord* quarterly = mixed::Find(side.words, "Quarterly");
    ASSERT_TRUE(box && quarterly);
    const double areaBottom = box->y + (1799590 + 36195) * emu;
    const Line first = lineOf(side.words, "Quarterly", quarterly->y - 6);
    const Line second = lineOf(side.words, "rose", quarterly->y);
    ASSERT_GE(second.y, 0);
    EXPECT_LT(first.y, areaBottom);
    EXPECT_LT(first.lastX, box->x) << "the paragraph's first line stands beside the box";
    if (side.ours) {
      EXPECT_GE(second.y, areaBottom - 1.5);
      EXPECT_GT(second.lastX, box->x) << "the line below the area runs the whole width";
    } else {
      EXPECT_LT(second.y, areaBottom);
      EXPECT_LT(second.lastX, box->x) << "LibreOffice's line stays beside its lower box";
    }
  }
}

// Mirrored margins: an even page has the wide inside margin on its right,
// its header, body and footer standing where LibreOffice puts them (they
// kept the odd page's left margin). At 150 dpi the leftmost word of each
// page (header "First", "Even" and "Field", the page's body) within 3
// pixels of LibreOffice's.
TEST(DocxMixedDocuments, MirroredMarginsTradeSidesOnEvenPages) {
  std::ifstream probe(mixed::SecondDir() + "/pamphlet.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  auto leftmost = [](const std::vector<DocxTestWord>& words) {
    double x = 1e9;
    for (const DocxTestWord& word : words) x = std::min(x, word.x);
    return x;
  };
  for (int32_t page = 1; page <= 3; ++page) {
    const mixed::PageWords words = mixed::WordsOf2("pamphlet", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << page;
    ASSERT_FALSE(words.ours.empty() || words.theirs.empty()) << page;
    EXPECT_NEAR(leftmost(words.ours), leftmost(words.theirs), 3) << "page " << page;
  }
}

namespace docx_mixed_documents_test {

// Hand-written packages of mirrored margins (make_docx_mirror_fixtures.py).
const std::string& MirrorDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_mirror", "make_docx_mirror_fixtures.py");
  return dir;
}

// The leftmost column of the page holding a pixel that `is` takes; -1 for none.
template <typename Is>
int32_t LeftmostOf(const DocxTestRgbPage& page, Is is) {
  int32_t left = -1;
  for (int32_t y = 0; y < page.height; ++y)
    for (int32_t x = 0; x < page.width && (left < 0 || x < left); ++x) {
      const uint8_t* p = page.At(x, y);
      if (is(p[0], p[1], p[2])) {
        left = x;
        break;
      }
    }
  return left;
}

}  // namespace docx_mixed_documents_test

// The even page's objects stand from its traded margins as LibreOffice
// places them: the even header's square, the square of the paragraph that
// opens the page with a break before it, and the page border measured from
// the text; a page-number restart at 2 leaves the first page odd, as there.
TEST(DocxMixedDocuments, MirroredMarginsMoveEvenPageObjects) {
  using mixed::LeftmostOf;
  const std::string dir = mixed::MirrorDir();
  if (DocxTest_LibreOfficePageCount(dir + "/mirror") < 0) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  auto red = [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; };
  auto blue = [](int r, int g, int b) { return b > 200 && r < 80 && g < 80; };
  auto green = [](int r, int g, int b) { return g > 120 && r < 80 && b < 80; };
  // What each page holds (red, blue, green), on LibreOffice's page; what it
  // lacks must be missing from ours too.
  struct Case {
    const char* name;
    int32_t page;
    bool holds[3];
  } cases[] = {{"mirror", 1, {false, false, true}},
               {"mirror", 2, {true, true, true}},
               {"mirrorstart", 1, {false, true, false}}};
  for (const Case& c : cases) {
    const std::string label = std::string(c.name) + " page " + std::to_string(c.page);
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/" + c.name + ".docx", c.page, 96);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << label;
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/" + c.name + "-" + std::to_string(c.page) + ".ppm");
    ASSERT_GT(theirs.width, 0) << label;
    const int32_t theirX[3] = {LeftmostOf(theirs, red), LeftmostOf(theirs, blue), LeftmostOf(theirs, green)};
    const int32_t ourX[3] = {LeftmostOf(ours.page, red), LeftmostOf(ours.page, blue), LeftmostOf(ours.page, green)};
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(theirX[i] > 0, c.holds[i]) << label << " colour " << i;
      if (c.holds[i]) EXPECT_NEAR(ourX[i], theirX[i], 3) << label << " colour " << i;
      else EXPECT_LT(ourX[i], 0) << label << " colour " << i;
    }
  }
}

// Header objects that the body wraps around move with the traded margins:
// on each page of mirrorwrap the text beside the square (blue on the odd
// page, red on the even one) starts where LibreOffice starts it, past the
// square, at 96 dpi within 3 pixels; in mirrorwide too, whose wrap edge
// lies left of the page.
TEST(DocxMixedDocuments, MirroredMarginsMoveHeaderWrapAreas) {
  using mixed::LeftmostOf;
  const std::string dir = mixed::MirrorDir();
  if (DocxTest_LibreOfficePageCount(dir + "/mirrorwrap") < 0) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  auto red = [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; };
  auto blue = [](int r, int g, int b) { return b > 200 && r < 80 && g < 80; };
  // The leftmost dark pixel in the rows the square stands on, and the
  // square's own left edge.
  auto beside = [](const DocxTestRgbPage& page, auto square, int32_t* squareX) {
    int32_t top = -1, bottom = -1;
    *squareX = -1;
    for (int32_t y = 0; y < page.height; ++y)
      for (int32_t x = 0; x < page.width; ++x) {
        const uint8_t* p = page.At(x, y);
        if (!square(p[0], p[1], p[2])) continue;
        if (top < 0) top = y;
        bottom = y;
        if (*squareX < 0 || x < *squareX) *squareX = x;
      }
    int32_t text = -1;
    for (int32_t y = std::max(0, top); top >= 0 && y <= bottom; ++y)
      for (int32_t x = 0; x < page.width && (text < 0 || x < text); ++x) {
        const uint8_t* p = page.At(x, y);
        if (p[0] < 100 && p[1] < 100 && p[2] < 100) {
          text = x;
          break;
        }
      }
    return text;
  };
  for (const char* name : {"mirrorwrap", "mirrorwide"}) {
    for (int32_t page = 1; page <= 2; ++page) {
      const std::string label = std::string(name) + " page " + std::to_string(page);
      const DocxTestRgbRender ours = DocxTest_RenderRgbPage(dir + "/" + name + ".docx", page, 96);
      ASSERT_EQ(ours.renderStatus, VK_SUCCESS) << label;
      const DocxTestRgbPage theirs = DocxTest_ReadPpm(dir + "/" + name + "-" + std::to_string(page) + ".ppm");
      ASSERT_GT(theirs.width, 0) << label;
      int32_t ourSquare = -1, theirSquare = -1;
      const int32_t ourText = page == 1 ? beside(ours.page, blue, &ourSquare) : beside(ours.page, red, &ourSquare);
      const int32_t theirText = page == 1 ? beside(theirs, blue, &theirSquare) : beside(theirs, red, &theirSquare);
      ASSERT_GT(theirSquare, 0) << label;
      ASSERT_GT(theirText, theirSquare) << label;
      EXPECT_NEAR(ourSquare, theirSquare, 3) << label;
      EXPECT_NEAR(ourText, theirText, 3) << label;
    }
  }
}

// The document-core road keeps the stored margins (its peer mirrors them):
// both squares, the even header's and the even page's, stand at the left
// margin's inch.
TEST(DocxMixedDocuments, MirroredMarginsLeaveTheBuilderRoadsMargins) {
  const std::string docx = mixed::MirrorDir() + "/mirror.docx";
  if (!std::ifstream(docx)) GTEST_SKIP() << "fixture unavailable";
  std::string json = ::testing::TempDir() + "/mirror_road_XXXXXX";
  const int fd = mkstemp(&json[0]);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_EQ(DocxTest_WriteDocCore(docx, json), VK_SUCCESS);
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(json.c_str());
  const std::string key = "\"double\",\"value\":\"";
  int32_t images = 0;
  for (size_t at = text.find("imageUrl"); at != std::string::npos; at = text.find("imageUrl", at + 1)) {
    const size_t x = text.find("\",\"key\":\"x\"", at);
    ASSERT_NE(x, std::string::npos);
    const size_t value = text.rfind(key, x);
    ASSERT_NE(value, std::string::npos);
    EXPECT_EQ(text.substr(value + key.size(), x - value - key.size()), "1") << "image " << images;
    ++images;
  }
  EXPECT_EQ(images, 2);
}

namespace docx_mixed_documents_test {

// The fourth set (make_word_mixed_documents4.py): a contents list with
// cross-references and fixed dates, endnotes in Roman numerals, drop caps,
// character spacing, kerning, capitals, hidden text and highlights, a page
// border with line numbers, one to three columns on one page, an envelope
// section, legal outline numbering, a check-box form, Greek and Cyrillic.
const std::string& FourthDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed4", "make_word_mixed_documents4.py");
  return dir;
}

// The texts of the `count` words after the first word `text` of the list.
std::vector<std::string> WordsAfter(const std::vector<DocxTestWord>& words, const std::string& text, size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].text != text) continue;
    for (size_t k = i + 1; k < words.size() && out.size() < count; ++k) out.push_back(words[k].text);
    break;
  }
  return out;
}

// The columns of a section between the first word `heading` and the first
// word `after` below it: each column's left (an x that five words or more
// start at) and the y of each word standing there, top down.
struct SectionColumns {
  double headingY = -1, afterY = -1;
  std::vector<double> lefts;
  std::vector<std::vector<double>> lines;
  double Lowest() const {
    double y = -1;
    for (const std::vector<double>& column : lines)
      if (!column.empty()) y = std::max(y, column.back());
    return y;
  }
};

SectionColumns ColumnsBetween(const std::vector<DocxTestWord>& words, const std::string& heading,
                              const std::string& after) {
  SectionColumns out;
  for (const DocxTestWord& w : words) {
    if (out.headingY < 0 && w.text == heading) out.headingY = w.y;
    if (out.headingY >= 0 && out.afterY < 0 && w.text == after && w.y > out.headingY) out.afterY = w.y;
  }
  if (out.headingY < 0 || out.afterY < 0) return out;
  std::map<long, int> starts;
  for (const DocxTestWord& w : words)
    if (w.y > out.headingY - 20 && w.y < out.afterY - 1) ++starts[std::lround(w.x / 2)];
  for (const auto& start : starts)
    if (start.second >= 5 && (out.lefts.empty() || start.first * 2.0 > out.lefts.back() + 20))
      out.lefts.push_back(start.first * 2.0);
  // Each left where its words stand on average, not its bucket's edge.
  for (double& left : out.lefts) {
    double sum = 0;
    int count = 0;
    for (const DocxTestWord& w : words)
      if (w.y > out.headingY - 20 && w.y < out.afterY - 1 && std::fabs(w.x - left - 1) <= 2) sum += w.x, ++count;
    if (count > 0) left = sum / count;
  }
  out.lines.resize(out.lefts.size());
  for (const DocxTestWord& w : words)
    for (size_t c = 0; c < out.lefts.size(); ++c)
      if (w.y > out.headingY - 20 && w.y < out.afterY - 1 && std::fabs(w.x - out.lefts[c]) <= 2) out.lines[c].push_back(w.y);
  for (std::vector<double>& column : out.lines) std::sort(column.begin(), column.end());
  return out;
}

}  // namespace docx_mixed_documents_test

// Every document of the fourth set has LibreOffice's page count and every
// page its words, but for those still open.
TEST(DocxMixedDocuments, FourthSetPageCountsAndWordsAgree) {
  std::ifstream probe(mixed::FourthDir() + "/fields.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  // The endnotes follow the text on its last page, as the document's
  // endnote position (the end of the document) asks; LibreOffice gives them
  // a page of their own.
  const std::set<std::string> openCounts = {"endnotes"};
  // Still open: the style sheet's second page, whose lines start a line
  // later than LibreOffice's: its kerned 16 pt title (w:kern) is set
  // without pair kerning and takes a second line.
  const std::set<std::string> openPages = {"typeset 2"};
  DocxTest_ExpectPagesAndWordsAgree(mixed::FourthDir(),
                                    {"fields", "endnotes", "dropcaps", "typeset", "lined", "colchange", "envelope",
                                     "legalnum", "checkform", "scripts"},
                                    mixed::kJudge, openCounts, openPages);
}

// Columns changing on one page (colchange: one column, two balanced, one,
// three balanced, one; a heading of 198 twips before opens each balanced
// section after 113 twips after), beside LibreOffice's words at 150 dpi:
// the columns stand at its lefts, the first column's lines follow the
// heading as its do, and the text after the section stands below the
// section's lowest line by its spacing. A later column starts at the
// columns' top, above the heading's line by the heading's spacing before
// less the spacing after owed above it, where LibreOffice starts it level
// with that line (docs/limits.md); the columns are balanced from there.
TEST(DocxMixedDocuments, ChangingColumnsStandBesideLibreOfficesWords) {
  std::ifstream probe(mixed::FourthDir() + "/colchange.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FourthDir(), "colchange", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const double lead = (198 - 113) * 150.0 / 1440;
  const struct {
    const char* heading;
    const char* after;
    size_t columns;
  } sections[] = {{"Results", "And", 2}, {"Notices", "Next", 3}};
  for (const auto& section : sections) {
    SCOPED_TRACE(section.heading);
    const mixed::SectionColumns mine = mixed::ColumnsBetween(words.ours, section.heading, section.after);
    const mixed::SectionColumns theirs = mixed::ColumnsBetween(words.theirs, section.heading, section.after);
    ASSERT_EQ(theirs.lefts.size(), section.columns);
    ASSERT_EQ(mine.lefts.size(), section.columns);
    for (size_t c = 0; c < section.columns; ++c) {
      EXPECT_NEAR(mine.lefts[c], theirs.lefts[c], 1.5) << "column " << c + 1;
      ASSERT_FALSE(mine.lines[c].empty() || theirs.lines[c].empty()) << "column " << c + 1;
    }
    const std::vector<double>&ourFirst = mine.lines[0], &theirFirst = theirs.lines[0];
    for (size_t i = 0; i < std::min(ourFirst.size(), theirFirst.size()); ++i)
      EXPECT_NEAR(ourFirst[i] - mine.headingY, theirFirst[i] - theirs.headingY, 1.5) << "column 1 line " << i;
    for (size_t c = 1; c < section.columns; ++c)
      EXPECT_NEAR(mine.lines[c].front() - mine.headingY, theirs.lines[c].front() - theirs.headingY - lead, 1.5)
          << "column " << c + 1;
    EXPECT_NEAR(mine.afterY - mine.Lowest(), theirs.afterY - theirs.Lowest(), 1.5);
  }
}

// A locked date and time (w:fldLock, as LibreOffice writes its fixed
// fields) show the result stored with them, not today's date (both showed
// the current date).
TEST(DocxMixedDocuments, LockedDateKeepsItsResult) {
  std::ifstream probe(mixed::FourthDir() + "/fields.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FourthDir(), "fields", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::vector<std::string> theirs = mixed::WordsAfter(words.theirs, "Issued", 5);
  ASSERT_EQ(theirs.size(), 5u);
  EXPECT_EQ(theirs[2], "2026");
  EXPECT_EQ(mixed::WordsAfter(words.ours, "Issued", 5), theirs);
}

// The check form's rows of exact height (510 twips, in cells of 57-twip top
// and bottom margins) stand that height plus the bottom margin apart, as
// their rule asks; LibreOffice's stand the height alone apart
// (docs/limits.md). Their labels are centred: the pitch of "Name",
// "Boats" and "Paid" at 150 dpi is the rows'.
TEST(DocxMixedDocuments, ExactRowsStandTheirHeightAndBottomMarginApart) {
  std::ifstream probe(mixed::FourthDir() + "/checkform.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FourthDir(), "checkform", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  auto pitch = [](const std::vector<DocxTestWord>& list) {
    const DocxTestWord* first = mixed::Find(list, "Name");
    const DocxTestWord* second = mixed::Find(list, "Boats");
    const DocxTestWord* fourth = mixed::Find(list, "Paid");
    if (!first || !second || !fourth) return -1.0;
    EXPECT_NEAR(second->y - first->y, 2 * (fourth->y - second->y), 1.5);
    return (fourth->y - first->y) / 3;
  };
  EXPECT_NEAR(pitch(words.ours), (510 + 57) * 150.0 / 1440, 1);
  EXPECT_NEAR(pitch(words.theirs), 510 * 150.0 / 1440, 1);
}

// A hidden run inside a justified line takes none of the room the line's
// spaces are widened by: the word after it stands where LibreOffice puts
// it (the hidden run's seven spaces took their share, a wide gap before
// "Agreed"). At 150 dpi, within 4 pixels of LibreOffice's gap.
TEST(DocxMixedDocuments, HiddenRunTakesNoJustifiedRoom) {
  std::ifstream probe(mixed::FourthDir() + "/typeset.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FourthDir(), "typeset", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  auto gap = [](const std::vector<DocxTestWord>& list) {
    for (size_t i = 1; i < list.size(); ++i)
      if (list[i].text == "Agreed" && list[i - 1].text == "year." && std::fabs(list[i].y - list[i - 1].y) < 3)
        return list[i].x - list[i - 1].x;
    return -1.0;
  };
  const double theirs = gap(words.theirs), ours = gap(words.ours);
  ASSERT_GT(theirs, 0);
  EXPECT_NEAR(ours, theirs, 4);
}

// The fields document's header holds an empty box in the left margin,
// wrapped top and bottom (page-placed at 5039995 EMU, 287655 EMU tall):
// its area spans the text's width, so on pages 2 to 4 no body line stands
// in its band; LibreOffice runs its lines past it, a line or more of words
// in the band on each page (docs/limits.md). At 150 dpi.
TEST(DocxMixedDocuments, MarginHeaderBoxWrappedTopAndBottomClearsItsBand) {
  std::ifstream probe(mixed::FourthDir() + "/fields.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const double emu = 150.0 / 914400, top = 5039995 * emu, bottom = (5039995 + 287655) * emu;
  // A line of the body's 11 pt text is 26 pixels high; a word whose top
  // lies this far above the band reaches into it. Our words stand where
  // the 96 dpi render put them, within a pixel and a half.
  const double line = 11 * 1.15 * 150 / 72;
  auto inBand = [&](const std::vector<DocxTestWord>& list) {
    int count = 0;
    for (const DocxTestWord& w : list) count += w.y + 1.5 < bottom && w.y + line > top + 1.5;
    return count;
  };
  for (int32_t page = 2; page <= 4; ++page) {
    const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FourthDir(), "fields", page);
    ASSERT_EQ(words.status, VK_SUCCESS) << "page " << page;
    ASSERT_GT(words.ours.size(), 50u) << "page " << page;
    EXPECT_EQ(inBand(words.ours), 0) << "page " << page;
    EXPECT_GT(inBand(words.theirs), 0) << "page " << page;
  }
}

namespace docx_mixed_documents_test {

// The fifth set (make_word_mixed_documents5.py): text turned in table
// cells and tabs inside them, a table in a wrapped frame and tables aligned
// right and indented, underline styles, character borders and effects,
// formulas, an alphabetical index in two columns, custom bullets, a header
// picture and a footer table, Chinese and Japanese with emphasis marks, an
// automatic first-line indent.
const std::string& FifthDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed5", "make_word_mixed_documents5.py");
  return dir;
}

}  // namespace docx_mixed_documents_test

// Every document of the fifth set has LibreOffice's page count and every
// page its words, but for those still open.
TEST(DocxMixedDocuments, FifthSetPageCountsAndWordsAgree) {
  std::ifstream probe(mixed::FifthDir() + "/timetable.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  std::vector<const char*> names = {"timetable", "floattab", "underlines", "effects",   "formulas",
                                    "index",     "bullets",  "letterhead", "autoindent"};
  // The CJK document is made only where a CJK font is installed.
  if (std::ifstream(mixed::FifthDir() + "/cjk.pages")) names.push_back("cjk");
  // Still open: the formulas' page, whose letters the formula drawing sets
  // as mathematical italic characters (U+1D44E on) where LibreOffice's PDF
  // text has the plain letters: the words differ, the page agrees; the CJK
  // page, whose justified lines we draw a character a string to spread
  // their room (as LibreOffice does, tested below), where LibreOffice's PDF
  // text keeps a stretch it did not spread as one word.
  const std::set<std::string> openPages = {"formulas 1", "cjk 1"};
  DocxTest_ExpectPagesAndWordsAgree(mixed::FifthDir(), names, mixed::kJudge, {}, openPages);
}

// Lines holding a bordered run are taller by the border's width and space
// above and below, as LibreOffice sets them: the words under the boxes of
// the first paragraph stand where LibreOffice puts them (they were 18 px
// higher at 96 dpi).
TEST(DocxMixedDocuments, BorderedRunsMakeTheirLinesTaller) {
  std::ifstream probe(mixed::FifthDir() + "/effects.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FifthDir(), "effects", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  auto drop = [](const std::vector<DocxTestWord>& list, const char* word) {
    // The text's first word (the outlined title is drawn as glyph outlines, no words).
    const DocxTestWord* title = mixed::Find(list, "The");
    const DocxTestWord* below = mixed::Find(list, word);
    return title && below ? below->y - title->y : -1.0;
  };
  for (const char* word : {"Reviewed", "Figures"}) {
    const double theirs = drop(words.theirs, word), ours = drop(words.ours, word);
    ASSERT_GT(theirs, 0) << word;
    EXPECT_NEAR(ours, theirs, 2) << word;
  }
}

// A bullet of the Wingdings face, which is not installed, is drawn as the
// check mark it stands for in LibreOffice's symbol face, and its lines keep
// the text's pitch: the check-marked items (level 0 in Wingdings, level 1
// a DejaVu Sans check) stand LibreOffice's distances apart, within a pixel
// at 150 dpi (the substitute face raised each Wingdings line 5 pixels).
TEST(DocxMixedDocuments, MissingSymbolFaceBulletKeepsTheLinePitch) {
  std::ifstream probe(mixed::FifthDir() + "/bullets.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::FifthDir(), "bullets", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const std::string check = "\u2713", wingdingsCheck = "\uF0FC";
  // Each item's first word, in the text's face (a label's own top depends
  // on its face's ascent); LibreOffice's text gives its Wingdings labels
  // back as the private-use code.
  std::vector<double> ours, theirs;
  for (size_t i = 0; i + 1 < words.ours.size(); ++i)
    if (words.ours[i].text == check) ours.push_back(words.ours[i + 1].y);
  for (size_t i = 0; i + 1 < words.theirs.size(); ++i)
    if (words.theirs[i].text == check || words.theirs[i].text == wingdingsCheck) theirs.push_back(words.theirs[i + 1].y);
  ASSERT_EQ(theirs.size(), 6u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 1; i < theirs.size(); ++i)
    EXPECT_NEAR(ours[i] - ours[i - 1], theirs[i] - theirs[i - 1], 1.0) << "label " << i;
  // The label is drawn in a face that has it, not in the substitute for Wingdings.
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(mixed::FifthDir() + "/bullets.docx", 1);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  int32_t labels = 0;
  for (const DocxTestStyledText& drawn : loaded.page.styled)
    if (drawn.text.find(check) != std::string::npos && drawn.face != "DejaVu Sans") {
      EXPECT_TRUE(drawn.face == "OpenSymbol") << drawn.face;
      ++labels;
    }
  EXPECT_EQ(labels, 4);
}

// A tab among the runs of a field's instruction (LibreOffice writes an
// index's separator as a w:tab between its instruction texts) is part of
// the instruction: the index's first heading letter, the field's first
// result, is drawn alone as the other letters are, where the tab was
// drawn with it in the result (a blank before the letter).
TEST(DocxMixedDocuments, TabInAFieldInstructionIsNotShown) {
  const std::string path = mixed::FifthDir() + "/index.docx";
  if (!std::ifstream(path)) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 2);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  int32_t letters = 0;
  for (const DocxTestStyledText& drawn : loaded.page.styled) {
    EXPECT_EQ(drawn.text.find('\t'), std::string::npos) << drawn.text;
    letters += drawn.text == "A" || drawn.text == "B";
  }
  EXPECT_EQ(letters, 2);
}

// East Asian text breaks between its characters where it meets the line's
// end: after Latin text, after a closing comma, inside a Japanese sentence
// and in the paragraphs without a blank, each line of every page begins and
// ends with LibreOffice's words (a Chinese sentence that passed the end moved
// whole to the next line, leaving a gap), and those paragraphs take as many
// lines as LibreOffice's.
TEST(DocxMixedDocuments, EastAsianTextBreaksBetweenCharactersAsLibreOffice) {
  const std::string path = mixed::FifthDir() + "/cjk.docx";
  std::ifstream count(mixed::FifthDir() + "/cjk.pages");  // LibreOffice's page count
  int32_t pages = 0;
  if (!(count >> pages)) GTEST_SKIP() << "CJK fixture unavailable";
  const DocxTestLoadedRender first = DocxTest_LoadAndRenderPage(path, 1);
  ASSERT_EQ(first.page.status, VK_SUCCESS);
  ASSERT_EQ(first.pageCount, pages);
  const auto placed = [](const std::vector<DocxTestWord>& words) {
    std::vector<vk_east_asian::PlacedWord> out;
    for (const DocxTestWord& w : words) out.push_back({w.text, w.x, w.y});
    return vk_east_asian::EastAsianLineEnds(out, 7);
  };
  size_t lines = 0, unbroken = 0, theirUnbroken = 0;
  for (int32_t page = 1; page <= pages; ++page) {
    const DocxTestLoadedRender loaded = page == 1 ? first : DocxTest_LoadAndRenderPage(path, page);
    ASSERT_EQ(loaded.page.status, VK_SUCCESS) << "page " << page;
    const auto ours = placed(DocxTest_DrawnWords(loaded.page.calls));
    const auto theirs = placed(DocxTest_PdfPageWords(mixed::FifthDir() + "/cjk.pdf", page));
    ASSERT_EQ(ours.size(), theirs.size()) << "page " << page;
    for (size_t i = 0; i < theirs.size(); ++i) {
      EXPECT_EQ(ours[i].first, theirs[i].first) << "page " << page << " line " << i;
      EXPECT_EQ(ours[i].last, theirs[i].last) << "page " << page << " line " << i;
      unbroken += !ours[i].latin;
      theirUnbroken += !theirs[i].latin;
    }
    lines += theirs.size();
  }
  ASSERT_GE(lines, 8u);
  // Three sentences without a blank, twice: three lines each.
  EXPECT_GE(theirUnbroken, 6u);
  EXPECT_EQ(unbroken, theirUnbroken);
}

// Lines holding text under w:em keep LibreOffice's room for the marks (a
// quarter of the text's height above it), and lines mixing East Asian and
// Latin text the East Asian face's ascent and descent: every line's step
// from the one before within a pixel (96 dpi) of LibreOffice's. Ours from the words'
// tops and their face's ascent (Noto Serif CJK for East Asian text,
// Liberation Serif for the rest), LibreOffice's 0.95 of the size below
// pdftotext's box tops; the 16 pt heading is left out of both.
TEST(DocxMixedDocuments, EastAsianLinesStandOnLibreOfficesBaselines) {
  const std::string path = mixed::FifthDir() + "/cjk.docx";
  if (!std::ifstream(mixed::FifthDir() + "/cjk.pages")) GTEST_SKIP() << "CJK fixture unavailable";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  constexpr double kSize = 11 * 150 / 72.0, kCjkAscent = 1151 / 1000.0, kSerifAscent = 1825 / 2048.0;
  const auto lines = [](std::vector<double> ys) {
    std::sort(ys.begin(), ys.end());
    std::vector<double> out;
    for (double y : ys)
      if (out.empty() || y - out.back() > 8) out.push_back(y);
    return out;
  };
  std::vector<double> ours, theirs;
  for (const DocxTestWord& w : DocxTest_DrawnWords(loaded.page.calls)) {
    if (!w.placed || w.text.empty()) continue;
    const bool cjk = static_cast<unsigned char>(w.text[0]) >= 0xE3;
    ours.push_back(w.y + (cjk ? kCjkAscent : kSerifAscent) * kSize);
  }
  for (const DocxTestWord& w : DocxTest_PdfPageWords(mixed::FifthDir() + "/cjk.pdf", 1)) theirs.push_back(w.y + 0.95 * kSize);
  std::vector<double> ourLines = lines(ours), theirLines = lines(theirs);
  ASSERT_GE(theirLines.size(), 41u);
  ourLines.erase(ourLines.begin());
  theirLines.erase(theirLines.begin());
  ASSERT_EQ(ourLines.size(), theirLines.size());
  // Each step within a pixel; the whole within two, as the Latin lines'
  // rounding leaves ours up to 2 px higher by the page's foot.
  for (size_t i = 0; i < theirLines.size(); ++i) {
    EXPECT_NEAR(ourLines[i], theirLines[i], 2 * 150 / 96.0) << "line " << i;
    if (i > 0) {
      EXPECT_NEAR(ourLines[i] - ourLines[i - 1], theirLines[i] - theirLines[i - 1], 150 / 96.0) << "line " << i;
    }
  }
}

// A justified line holding East Asian text spreads its room after each of
// its characters as after its spaces: the first paragraph's third line,
// from its first ideograph on, steps as LibreOffice's (11 pt characters
// 1.6 pt apart), within half a pixel at 96 dpi.
TEST(DocxMixedDocuments, JustifiedLinesSpreadTheirRoomOverEastAsianCharacters) {
  const std::string path = mixed::FifthDir() + "/cjk.docx";
  if (!std::ifstream(mixed::FifthDir() + "/cjk.pages")) GTEST_SKIP() << "CJK fixture unavailable";
  const DocxTestLoadedRender loaded = DocxTest_LoadAndRenderPage(path, 1);
  ASSERT_EQ(loaded.page.status, VK_SUCCESS);
  // The line begins with the paragraph's second "同" (the first ends a
  // sentence); its ideographs' left edges, 150 dpi px on both sides.
  const auto steps = [](const std::vector<DocxTestWord>& words) {
    std::vector<double> xs, out;
    double y = -1;
    for (const DocxTestWord& w : words) {
      if (!w.placed) continue;
      if (y < 0 && w.text.compare(0, 3, "\xe5\x90\x8c") == 0 && w.x < 160) y = w.y;
      if (y < 0 || std::fabs(w.y - y) > 1) continue;
      if (static_cast<unsigned char>(w.text[0]) < 0xE3) break;
      xs.push_back(w.x);
    }
    for (size_t k = 1; k < xs.size(); ++k) out.push_back(xs[k] - xs[k - 1]);
    return out;
  };
  const std::vector<double> ours = steps(DocxTest_DrawnWords(loaded.page.calls)),
                            theirs = steps(DocxTest_PdfPageWords(mixed::FifthDir() + "/cjk.pdf", 1));
  ASSERT_GE(theirs.size(), 15u);
  ASSERT_GE(ours.size(), theirs.size());
  for (size_t k = 0; k < theirs.size(); ++k) EXPECT_NEAR(ours[k], theirs[k], 0.5 * 150 / 96) << "character " << k;
}

// Where East Asian text is cut at the line's end, a mark or a variation
// selector stays with its character, closing punctuation does not start
// the next line and an opening bracket does not end this one; no character
// is lost. The page holds five ideographs of 20 points and a little more.
TEST(DocxMixedDocuments, EastAsianCutKeepsMarksAndPunctuationWithTheirCharacters) {
  const std::string face = "Noto Sans CJK SC";
  if (DocxTest_Run("fc-list \"" + face + "\" family").empty()) GTEST_SKIP() << face << " not installed";
  struct Case {
    const char* name;
    const char* text;  // the fifth character meets the line's end
  };
  const Case cases[] = {
      {"selector", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE4\xB8\xAD\xF3\xA0\x84\x80\xE6\x96\x87\xE4\xBA\x94"},
      {"voicing mark", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE3\x81\x8B\xE3\x82\x99\xE6\x96\x87\xE4\xBA\x94"},
      {"ascii comma", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE6\x96\x87,\xE4\xBA\x94\xE5\x85\xAD"},
      {"opening bracket", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE3\x80\x8C\xE4\xB8\xAD\xE4\xBA\x94"},
      {"full stop", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE6\x96\x87\xE3\x80\x82\xE4\xBA\x94"},
      {"closing bracket", "\xE4\xB8\x80\xE4\xBA\x8C\xE4\xB8\x89\xE5\x9B\x9B\xE6\x96\x87\xE3\x80\x8D\xE4\xBA\x94"},
  };
  const auto codeAt = [](const std::string& s, size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(s.data() + at);
    if (b[0] < 0x80) return static_cast<uint32_t>(b[0]);
    if (b[0] < 0xE0) return static_cast<uint32_t>((b[0] & 0x1F) << 6 | (b[1] & 0x3F));
    if (b[0] < 0xF0) return static_cast<uint32_t>((b[0] & 0x0F) << 12 | (b[1] & 0x3F) << 6 | (b[2] & 0x3F));
    return static_cast<uint32_t>((b[0] & 0x07) << 18 | (b[1] & 0x3F) << 12 | (b[2] & 0x3F) << 6 | (b[3] & 0x3F));
  };
  const auto lastStart = [](const std::string& s) {
    size_t at = s.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    return at;
  };
  const std::u32string closing = U",.;:!?)]}\u3001\u3002\uFF0C\u300D\uFF09", opening = U"([{\u300C\uFF08\u3010";
  for (const Case& c : cases) {
    const std::string document =
        std::string("<?xml version='1.0' encoding='UTF-8' standalone='yes'?><w:document xmlns:w="
                    "'http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body><w:p><w:r><w:rPr>"
                    "<w:rFonts w:ascii='") +
        face + "' w:hAnsi='" + face + "' w:eastAsia='" + face + "'/><w:sz w:val='40'/></w:rPr><w:t>" + c.text +
        "</w:t></w:r></w:p><w:sectPr><w:pgSz w:w='4420' w:h='4000'/><w:pgMar w:top='720' w:right='1200' "
        "w:bottom='720' w:left='1200'/></w:sectPr></w:body></w:document>";
    DocxTestScratch scratch("docx_east_asian_cut");
    const std::string path = DocxTest_DocumentPackage(scratch.path(), "cut.docx", document);
    const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(path, 1);
    ASSERT_EQ(render.page.status, VK_SUCCESS) << c.name;
    std::vector<DocxTestWord> words = DocxTest_DrawnWords(render.page.calls);
    std::stable_sort(words.begin(), words.end(), [](const DocxTestWord& a, const DocxTestWord& b) {
      return std::fabs(a.y - b.y) > 3 ? a.y < b.y : a.x < b.x;
    });
    std::vector<std::string> lines;
    for (size_t i = 0; i < words.size(); ++i) {
      if (i == 0 || std::fabs(words[i].y - words[i - 1].y) > 3) lines.emplace_back();
      lines.back() += words[i].text;
    }
    std::string all;
    for (const std::string& line : lines) all += line;
    EXPECT_EQ(all, c.text) << c.name;
    EXPECT_GE(lines.size(), 2u) << c.name;
    for (size_t i = 0; i < lines.size(); ++i) {
      const uint32_t first = codeAt(lines[i], 0), last = codeAt(lines[i], lastStart(lines[i]));
      const bool mark = first == 0x3099 || first == 0x309A || (first >= 0xE0100 && first <= 0xE01EF);
      EXPECT_FALSE(mark) << c.name << ": line " << i << " " << lines[i];
      EXPECT_EQ(closing.find(static_cast<char32_t>(first)), std::u32string::npos) << c.name << ": line " << i << " "
                                                                                   << lines[i];
      if (i + 1 < lines.size()) {
        EXPECT_EQ(opening.find(static_cast<char32_t>(last)), std::u32string::npos) << c.name << ": line " << i
                                                                                    << " " << lines[i];
      }
    }
  }
}

namespace docx_mixed_documents_test {

// The sixth set (make_word_mixed_documents6.py): a page background and a
// watermark shape, Roman page numbers restarting, first, even and odd
// headers, captions with their lists and references, hidden paragraphs,
// marked words in cells, pictures in three columns, a table of turned
// header cells, A5 and Legal sections, a landscape section in the middle.
const std::string& SixthDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("word_mixed6", "make_word_mixed_documents6.py");
  return dir;
}

}  // namespace docx_mixed_documents_test

// Every document of the sixth set has LibreOffice's page count and every
// page its words, but for those still open.
TEST(DocxMixedDocuments, SixthSetPageCountsAndWordsAgree) {
  std::ifstream probe(mixed::SixthDir() + "/backdrop.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const std::vector<const char*> names = {"backdrop",  "roman",   "chapters",    "captions", "hidden",
                                          "cellmarks", "gallery", "rotatedhead", "sizes",    "midland"};
  // Left out: the rota, whose small-capital and letter-spaced words are
  // drawn a character a call, so its drawn words are letters there (judged
  // by letters and places in SpacedAndSmallCapitalWordsStandAsLibreOffices);
  // still open: the landscape section's table, whose last row we move to
  // the next page where LibreOffice keeps its line (its space after does
  // not fit: see docs/limits.md).
  const std::set<std::string> openPages = {"cellmarks 1", "midland 3"};
  DocxTest_ExpectPagesAndWordsAgree(mixed::SixthDir(), names, mixed::kJudge, {}, openPages);
}

// roman.docx page 4 ends with a line that would pass the body's foot by one
// twip: it opens page 5, as in LibreOffice. Each page's first and lowest
// line start stand where LibreOffice's do (150 dpi, 1.5 px down); page 4
// kept that line and page 5 began a line later.
TEST(DocxMixedDocuments, ALinePassingTheFootByATwipOpensTheNextPage) {
  std::ifstream probe(mixed::SixthDir() + "/roman.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const int32_t page : {4, 5}) {
    SCOPED_TRACE(page);
    const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::SixthDir(), "roman", page);
    ASSERT_EQ(words.status, VK_SUCCESS);
    const DocxTestWord* first = nullptr;
    const DocxTestWord* lowest = nullptr;
    for (const DocxTestWord& w : words.theirs) {
      if (!w.lineStart || w.x > 400) continue;  // the body's lines, not the centred page number
      if (!first || w.y < first->y) first = &w;
      if (!lowest || w.y > lowest->y) lowest = &w;
    }
    ASSERT_TRUE(first && lowest);
    for (const DocxTestWord* line : {first, lowest}) {
      const bool placed = std::any_of(words.ours.begin(), words.ours.end(), [&](const DocxTestWord& w) {
        return w.text == line->text && std::fabs(w.x - line->x) <= 3 && std::fabs(w.y - line->y) <= 1.5;
      });
      EXPECT_TRUE(placed) << line->text << " at " << line->x << "," << line->y;
    }
  }
}

// Paragraphs whose text and mark are both hidden take no room: on each page
// of hidden, at 96 and 150 dpi, the lines (bands of ink) are LibreOffice's
// in number and within a line's tenth of their rows; the page count is
// theirs. Each such paragraph took a blank line and its spacing before.
TEST(DocxMixedDocuments, HiddenParagraphsTakeNoRoom) {
  const std::string stem = mixed::SixthDir() + "/hidden";
  const int32_t pages = DocxTest_LibreOfficePageCount(stem);
  if (pages < 0) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const int32_t dpi : {96, 150}) {
    for (int32_t page = 1; page <= pages; ++page) {
      SCOPED_TRACE(std::to_string(dpi) + " dpi page " + std::to_string(page));
      const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", page, dpi);
      ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
      EXPECT_EQ(ours.pageCount, pages);
      const std::string suffix = (dpi == 96 ? "-" : "-150-") + std::to_string(page) + ".ppm";
      const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + suffix);
      ASSERT_GT(theirs.width, 0);
      const std::vector<int32_t> ourRows = DocxTest_InkBandBottoms(ours.page), theirRows = DocxTest_InkBandBottoms(theirs);
      ASSERT_EQ(ourRows.size(), theirRows.size());
      for (size_t i = 0; i < ourRows.size(); ++i) EXPECT_NEAR(ourRows[i], theirRows[i], 3 * dpi / 96.0) << "band " << i;
    }
  }
}

namespace docx_mixed_documents_test {

// In the band between a page's first two table rules (rows dark across
// more than half the page), the rightmost ink of each cell, from the
// cell's left line (columns dark down the whole band).
std::vector<int32_t> HeaderCellInkRights(const DocxTestRgbPage& page) {
  auto dark = [&](int32_t x, int32_t y) {
    const uint8_t* p = page.At(x, y);
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
  };
  std::vector<int32_t> rules;
  for (int32_t y = 0; y < page.height && rules.size() < 2; ++y) {
    int32_t count = 0;
    for (int32_t x = 0; x < page.width; ++x) count += dark(x, y) ? 1 : 0;
    if (count > page.width / 2 && (rules.empty() || y > rules.back() + 3)) rules.push_back(y);
  }
  std::vector<int32_t> rights;
  if (rules.size() < 2) return rights;
  const int32_t top = rules[0] + 3, bottom = rules[1] - 3;
  std::vector<int32_t> lines;
  for (int32_t x = 0; x < page.width; ++x) {
    bool full = bottom > top;
    for (int32_t y = top; y <= bottom && full; ++y) full = dark(x, y);
    if (full && (lines.empty() || x > lines.back() + 3)) lines.push_back(x);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    int32_t right = -1;
    for (int32_t x = lines[i - 1] + 3; x < lines[i] - 1; ++x)
      for (int32_t y = top; y <= bottom && right < x; ++y)
        if (dark(x, y)) right = x;
    rights.push_back(right < 0 ? -1 : right - lines[i - 1]);
  }
  return rights;
}

}  // namespace docx_mixed_documents_test

// Turned header cells aligned to the bottom (w:vAlign bottom) set their
// names at the cell's right (btLr text's bottom), not its left: at 96 and
// 150 dpi each day name's ink ends within 0.3 cm of LibreOffice's (we keep
// the paragraph's space after inside the cell, see docs/limits.md).
TEST(DocxMixedDocuments, TurnedBottomAlignedCellsSetTextRight) {
  const std::string stem = mixed::SixthDir() + "/rotatedhead";
  if (DocxTest_LibreOfficePageCount(stem) < 0) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + (dpi == 96 ? "-1.ppm" : "-150-1.ppm"));
    ASSERT_GT(theirs.width, 0);
    const std::vector<int32_t> ourRights = mixed::HeaderCellInkRights(ours.page);
    const std::vector<int32_t> theirRights = mixed::HeaderCellInkRights(theirs);
    ASSERT_EQ(theirRights.size(), 9u);
    ASSERT_EQ(ourRights.size(), theirRights.size());
    for (size_t i = 1; i < theirRights.size(); ++i) {
      ASSERT_GT(theirRights[i], 0) << "cell " << i;
      EXPECT_NEAR(ourRights[i], theirRights[i], 0.3 / 2.54 * dpi) << "cell " << i;
    }
  }
}

// Small-capital and letter-spaced words are drawn a character a call, as
// their spacing asks, so the drawn words are letters there; the page is
// LibreOffice's all the same: its letters (case folded) agree as a bag,
// and each of LibreOffice's words starts where one of ours (or of our
// letters) does, within 6 pixels at 150 dpi, for all but a few.
TEST(DocxMixedDocuments, SpacedAndSmallCapitalWordsStandAsLibreOffices) {
  std::ifstream probe(mixed::SixthDir() + "/cellmarks.pages");
  if (!probe) GTEST_SKIP() << "LibreOffice fixtures unavailable";
  const mixed::PageWords words = DocxTest_PageWordsBeside(mixed::SixthDir(), "cellmarks", 1);
  ASSERT_EQ(words.status, VK_SUCCESS);
  ASSERT_FALSE(words.theirs.empty());
  auto letters = [](const std::vector<DocxTestWord>& list) {
    std::map<char, int> bag;
    for (const DocxTestWord& w : list)
      for (const char c : w.text)
        if (std::isalnum(static_cast<unsigned char>(c))) ++bag[static_cast<char>(std::tolower(c))];
    return bag;
  };
  const std::map<char, int> ours = letters(words.ours), theirs = letters(words.theirs);
  int common = 0, ourCount = 0, theirCount = 0;
  for (const auto& entry : ours) {
    ourCount += entry.second;
    const auto found = theirs.find(entry.first);
    if (found != theirs.end()) common += std::min(entry.second, found->second);
  }
  for (const auto& entry : theirs) theirCount += entry.second;
  ASSERT_GT(ourCount, 0);
  EXPECT_GE(2.0 * common / (ourCount + theirCount), 0.99);
  int placed = 0;
  for (const DocxTestWord& their : words.theirs) {
    const auto starts = [&](const DocxTestWord& our) {
      return our.placed && !our.text.empty() &&
             std::tolower(static_cast<unsigned char>(our.text[0])) ==
                 std::tolower(static_cast<unsigned char>(their.text[0])) &&
             std::fabs(our.x - their.x) < 6 && std::fabs(our.y - their.y) < 6;
    };
    placed += std::any_of(words.ours.begin(), words.ours.end(), starts) ? 1 : 0;
  }
  EXPECT_GE(placed, static_cast<int>(words.theirs.size() * 0.9)) << placed << " of " << words.theirs.size();
}
