// Pages of make_docx_page_compare_fixtures.py's packages beside LibreOffice's
// pages of the same files: the words of each page, where the words of a
// feature stand, and the ink of the region that holds the feature (pdftoppm
// at 96 dpi against our render at 96 dpi).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxPagesAgree.h"
#include "DocxTestSupport.h"
#include "vkstatus.h"

namespace docx_page_compare_test {

// The words stand at 150 dpi (pdftotext's and the recording engine's), the
// pictures at 96.
constexpr double kWordDpi = 150, kPictureDpi = 96;

const std::string& CompareDir() {
  static const std::string dir =
      DocxTest_MakeScriptFixtures("docx_page_compare", "make_docx_page_compare_fixtures.py");
  return dir;
}

// Our words of page 1 of name.docx (positions at 150 dpi) and LibreOffice's.
using PageWords = DocxTestPageWords;

PageWords WordsOf(const std::string& name, int32_t page = 1) {
  return DocxTest_PageWordsBeside(CompareDir(), name, page);
}

const DocxTestWord* Find(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

// Page 1 of name at 96 dpi, ours and LibreOffice's.
struct PagePictures {
  DocxTestRgbPage ours, theirs;
};

PagePictures PicturesOf(const std::string& name, int32_t page = 1) {
  PagePictures out;
  const std::string stem = CompareDir() + "/" + name;
  const DocxTestRgbRender render = DocxTest_RenderRgbPage(stem + ".docx", page, 96);
  out.ours = render.page;
  out.theirs = DocxTest_ReadPpm(stem + "-" + std::to_string(page) + ".ppm");
  return out;
}

// Pixels of the band of rows [top, bottom) that the rule picks.
template <typename Rule>
int32_t CountIn(const DocxTestRgbPage& page, int32_t top, int32_t bottom, Rule rule) {
  int32_t count = 0;
  for (int32_t y = std::max(0, top); y < std::min(bottom, page.height); ++y)
    for (int32_t x = 0; x < page.width; ++x)
      if (rule(page.At(x, y))) ++count;
  return count;
}

// The longest horizontal run of dark pixels in rows [top, bottom).
int32_t LongestDarkRun(const DocxTestRgbPage& page, int32_t top, int32_t bottom) {
  int32_t longest = 0;
  for (int32_t y = std::max(0, top); y < std::min(bottom, page.height); ++y) {
    int32_t run = 0;
    for (int32_t x = 0; x < page.width; ++x) {
      const uint8_t* p = page.At(x, y);
      run = p[0] < 96 && p[1] < 96 && p[2] < 96 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

bool Red(const uint8_t* p) { return p[0] > 180 && p[1] < 90 && p[2] < 90; }
// A band's tint: light, coloured, neither white nor text.
bool Tinted(const uint8_t* p) {
  const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
  return hi > 180 && hi < 252 && hi - lo >= 12;
}

// LibreOffice's page has more than `least` red pixels, and ours as many
// within the share of them.
void ExpectRedInk(const PagePictures& pictures, int32_t least, double share) {
  const int32_t theirs = CountIn(pictures.theirs, 0, pictures.theirs.height, Red);
  const int32_t ours = CountIn(pictures.ours, 0, pictures.ours.height, Red);
  EXPECT_GT(theirs, least);
  EXPECT_NEAR(ours, theirs, theirs * share) << "LibreOffice " << theirs;
}

}  // namespace docx_page_compare_test

using namespace docx_page_compare_test;

// Every page's words agree with LibreOffice's.
TEST(DocxPageCompare, WordsOfEveryFixtureAgree) {
  for (const char* name : {"wrapbox", "hdrtabs", "tablestyles"}) {
    const PageWords words = WordsOf(name);
    ASSERT_EQ(words.status, VK_SUCCESS) << name;
    ASSERT_FALSE(words.theirs.empty()) << name;
    EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95) << name;
  }
}

// Every fixture has LibreOffice's page count: the math document's accents
// and group characters leave it one page; the sections' column parts that
// run on to a page end there, the text after them below. LibreOffice sets the notes'
// endnotes on a page of their own, we after the text (docEnd): one less.
TEST(DocxPageCompare, PageCountsAgree) {
  for (const char* name : {"wrapbox", "notes", "hdrtabs", "tablestyles", "chart", "math", "rtl", "alternate",
                           "sections", "restart", "footref", "headbreaks"}) {
    const std::string stem = CompareDir() + "/" + name;
    DocxTestLoadedFixture loaded(stem + ".docx");
    ASSERT_TRUE(loaded.Ok()) << name << " " << loaded.status;
    const int32_t theirs = DocxTest_LibreOfficePageCount(stem);
    ASSERT_GT(theirs, 0) << name;
    EXPECT_EQ(loaded.context->pageCount, std::string(name) == "notes" ? theirs - 1 : theirs) << name;
  }
}

// The default Header style's centre and right stops place the header's
// fields where LibreOffice places them.
TEST(DocxPageCompare, HeaderTabStopsPlaceTheFields) {
  const PageWords words = WordsOf("hdrtabs");
  ASSERT_EQ(words.status, VK_SUCCESS);
  for (const char* field : {"Leftfield", "Centrefield", "Rightfield"}) {
    const DocxTestWord* ours = Find(words.ours, field);
    const DocxTestWord* theirs = Find(words.theirs, field);
    ASSERT_TRUE(ours && theirs) << field;
    EXPECT_NEAR(ours->x, theirs->x, 20) << field;  // 150 dpi: within 1/8 inch
  }
}

// The word after the first `before` among the words, or "".
std::string After(const std::vector<DocxTestWord>& words, const std::string& before) {
  for (size_t i = 0; i + 1 < words.size(); ++i)
    if (words[i].text == before) return words[i + 1].text;
  return std::string();
}

// The notes: endnote marks i, ii, iii from 1 in the text and before the
// notes; the footnote separator line drawn above the footnotes; the note's
// text after its mark's tab. LibreOffice sets the endnotes on a page of their
// own, we after the text (docEnd): the words of both its pages count.
TEST(DocxPageCompare, NotesNumberAndSeparator) {
  PageWords words = WordsOf("notes");
  ASSERT_EQ(words.status, VK_SUCCESS);
  for (const DocxTestWord& word : DocxTest_PdfPageWords(CompareDir() + "/notes.pdf", 2))
    words.theirs.push_back(word);
  EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95);
  EXPECT_EQ(After(words.ours, "follow"), "i");
  EXPECT_EQ(After(words.ours, "then"), "ii");
  EXPECT_EQ(After(words.ours, "ii"), "and");
  EXPECT_EQ(After(words.ours, "and"), "go");
  for (const char* mark : {"i", "ii", "iii"}) {
    bool beforeNote = false;  // the mark that opens its endnote
    for (size_t i = 0; i + 1 < words.ours.size(); ++i)
      beforeNote = beforeNote || (words.ours[i].text == mark && words.ours[i + 1].text.find("end") != std::string::npos);
    EXPECT_TRUE(beforeNote) << mark;
  }
  const DocxTestWord* ours = Find(words.ours, "Firstfoot");
  const DocxTestWord* theirs = Find(words.theirs, "Firstfoot");
  ASSERT_TRUE(ours && theirs);
  EXPECT_NEAR(ours->x, theirs->x, 12);  // after the hanging indent's tab, not at the mark
  const PagePictures pictures = PicturesOf("notes");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  // The separator lies within an inch above the first footnote.
  const int32_t ourTop = static_cast<int32_t>(ours->y * kPictureDpi / kWordDpi);
  const int32_t theirTop = static_cast<int32_t>(theirs->y * kPictureDpi / kWordDpi);
  const int32_t theirRun = LongestDarkRun(pictures.theirs, theirTop - 96, theirTop);
  const int32_t ourRun = LongestDarkRun(pictures.ours, ourTop - 96, ourTop);
  EXPECT_GE(theirRun, 100);
  EXPECT_GE(ourRun, theirRun * 2 / 3) << "LibreOffice " << theirRun;
}

// Body text flows round the floating text box whose anchor stands after
// the paragraph's text (wrapSquare): on each line beside the box, the first
// word right of it starts where LibreOffice starts it.
TEST(DocxPageCompare, TextFlowsRoundTheFloatingTextBox) {
  const PagePictures pictures = PicturesOf("wrapbox");
  ASSERT_GT(pictures.ours.height, 0);
  // The box's fill (DDEEFF) in our picture, at the words' resolution.
  int32_t left = pictures.ours.width, right = -1, top = pictures.ours.height, bottom = -1;
  for (int32_t y = 0; y < pictures.ours.height; ++y)
    for (int32_t x = 0; x < pictures.ours.width; ++x) {
      const uint8_t* p = pictures.ours.At(x, y);
      if (std::abs(p[0] - 0xDD) < 6 && std::abs(p[1] - 0xEE) < 6 && p[2] > 0xF8)
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  ASSERT_GT(right, left);
  const double scale = kWordDpi / kPictureDpi;
  const double boxRight = right * scale, boxTop = top * scale, boxBottom = bottom * scale;
  const PageWords words = WordsOf("wrapbox");
  ASSERT_EQ(words.status, VK_SUCCESS);
  int32_t lines = 0;
  for (size_t i = 0; i < words.theirs.size(); ++i) {
    const DocxTestWord& w = words.theirs[i];
    if (w.y < boxTop || w.y > boxBottom || w.x < boxRight) continue;
    if (i > 0 && std::abs(words.theirs[i - 1].y - w.y) < 2 && words.theirs[i - 1].x >= boxRight) continue;
    ++lines;
    bool found = false;
    for (const DocxTestWord& o : words.ours)
      found = found || (o.placed && o.text == w.text && std::abs(o.x - w.x) < 15 && std::abs(o.y - w.y) < 12);
    EXPECT_TRUE(found) << w.text << " at " << w.x << ", " << w.y;
  }
  EXPECT_GE(lines, 5);
  // The box's own text, centred both ways (bodyPr anchor="ctr", a centred
  // paragraph), where LibreOffice centres it.
  const DocxTestWord* ours = Find(words.ours, "Boxed");
  const DocxTestWord* theirs = Find(words.theirs, "Boxed");
  ASSERT_TRUE(ours && theirs);
  EXPECT_NEAR(ours->x, theirs->x, 8);
  EXPECT_NEAR(ours->y, theirs->y, 8);
}

// The 3 pt red line shape is drawn as long as LibreOffice draws it.
TEST(DocxPageCompare, LineShapeIsDrawn) {
  const PagePictures pictures = PicturesOf("wrapbox");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  ExpectRedInk(pictures, 1000, 0.35);
}

// A chart whose axes give their labels a face and size but no colour:
// every tick label LibreOffice shows (the values 0 to 35 and the four
// category names) is drawn, near where LibreOffice draws it.
TEST(DocxPageCompare, ChartAxesShowTheirLabels) {
  const PageWords words = WordsOf("chart");
  ASSERT_EQ(words.status, VK_SUCCESS);
  const PagePictures pictures = PicturesOf("chart");
  ASSERT_GT(pictures.ours.height, 0);
  const double scale = kPictureDpi / kWordDpi;
  int32_t labels = 0;
  for (const DocxTestWord& theirs : words.theirs) {
    if (theirs.text == "Sales") continue;  // the legend
    ++labels;
    const DocxTestWord* ours = Find(words.ours, theirs.text);
    ASSERT_TRUE(ours) << theirs.text;
    EXPECT_NEAR(ours->y, theirs.y, 30) << theirs.text;
    // Ink about where LibreOffice has the label (our plot is a little
    // taller): drawn in black, not transparent.
    int32_t ink = 0;
    for (int32_t y = static_cast<int32_t>((theirs.y - 30) * scale); y < (theirs.y + 26) * scale; ++y)
      for (int32_t x = static_cast<int32_t>((theirs.x - 20) * scale); x < (theirs.x + 70) * scale; ++x)
        if (x >= 0 && y >= 0 && x < pictures.ours.width && y < pictures.ours.height && pictures.ours.At(x, y)[0] < 100 &&
            pictures.ours.At(x, y)[2] < 100)
          ++ink;
    EXPECT_GE(ink, 6) << theirs.text;
  }
  EXPECT_EQ(labels, 12);
}

// The first row holding ink in columns [x0, x1) between rows y0 and y1; -1
// for none.
int32_t InkTop(const DocxTestRgbPage& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  for (int32_t y = std::max(0, y0); y < std::min(y1, page.height); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(x1, page.width); ++x) {
      const uint8_t* p = page.At(x, y);
      if (p[0] < 110 && p[1] < 110 && p[2] < 110) return y;
    }
  return -1;
}

// Dark pixels in columns [x0, x1) and rows [y0, y1).
int32_t InkIn(const DocxTestRgbPage& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int32_t count = 0;
  for (int32_t y = std::max(0, y0); y < std::min(y1, page.height); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(x1, page.width); ++x) {
      const uint8_t* p = page.At(x, y);
      count += p[0] < 110 && p[1] < 110 && p[2] < 110;
    }
  return count;
}

// A group character on top (the over-brace of the third formula) stands
// above its letters, as in LibreOffice: ink above the top of the word
// "Formula" before it, in both pictures. (The first formula's arrow stands
// above its v too, but its accented a reaches as high.)
TEST(DocxPageCompare, MathGroupCharactersStandAboveTheirBase) {
  const PagePictures pictures = PicturesOf("math");
  const PageWords words = WordsOf("math");
  ASSERT_EQ(words.status, VK_SUCCESS);
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  auto formulaWords = [](const std::vector<DocxTestWord>& list) {
    std::vector<const DocxTestWord*> found;
    for (const DocxTestWord& w : list)
      if (w.text == "Formula") found.push_back(&w);
    return found;
  };
  const auto ours = formulaWords(words.ours), theirs = formulaWords(words.theirs);
  ASSERT_EQ(ours.size(), 3u);
  ASSERT_EQ(theirs.size(), 3u);
  const double k = kPictureDpi / kWordDpi;
  {
    const size_t i = 2;
    auto above = [&](const DocxTestRgbPage& page, const DocxTestWord& word) {
      const int32_t x = static_cast<int32_t>(word.x * k), y = static_cast<int32_t>(word.y * k);
      const int32_t top = InkTop(page, x, x + 40, y - 10, y + 30);  // the word's own ink
      if (top < 0) return -1;
      return InkIn(page, x + 45, x + 140, top - 14, top);
    };
    const int32_t theirInk = above(pictures.theirs, *theirs[i]), ourInk = above(pictures.ours, *ours[i]);
    EXPECT_GE(theirInk, 4) << "formula " << i + 1;
    EXPECT_GE(ourInk, 4) << "formula " << i + 1 << ", LibreOffice " << theirInk;
  }
  // The accents over x and y (the second formula) stand above the letters as
  // LibreOffice's do: the formula's ink starts as far above its word's ink.
  // (LibreOffice lowers a formula under a group character: those rise less.)
  auto rise = [&](const DocxTestRgbPage& page, const DocxTestWord& word) {
    const int32_t x = static_cast<int32_t>(word.x * k), y = static_cast<int32_t>(word.y * k);
    const int32_t top = InkTop(page, x, x + 40, y - 10, y + 30);
    const int32_t formula = InkTop(page, x + 45, x + 140, top - 20, top + 20);
    return top < 0 || formula < 0 ? 1000 : top - formula;
  };
  const int32_t theirRise = rise(pictures.theirs, *theirs[1]), ourRise = rise(pictures.ours, *ours[1]);
  ASSERT_LT(theirRise, 1000);
  EXPECT_NEAR(ourRise, theirRise, 3);
}

// The document-core JSON holds each paragraph's math text after its words,
// as python3-lxml reads the w:t and m:t elements.
TEST(DocxPageCompare, MathTextReachesTheDocumentCore) {
  const std::string json = CompareDir() + "/math-" + std::to_string(::getpid()) + ".json";
  ASSERT_EQ(DocxTest_WriteDocCore(CompareDir() + "/math.docx", json), VK_SUCCESS);
  std::ifstream in(json);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(json.c_str());
  // The texts of the JSON's "text" values, in order.
  std::string joined;
  for (size_t at = text.find("\"text\""); at != std::string::npos; at = text.find("\"text\"", at + 1)) {
    const size_t open = text.find('"', text.find(':', at) + 1);
    const size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    if (close == std::string::npos) break;
    joined += text.substr(open + 1, close - open - 1);
  }
  std::ifstream expected(CompareDir() + "/math.expected");
  int32_t paragraphs = 0;
  for (std::string line; std::getline(expected, line); ++paragraphs)
    EXPECT_NE(joined.find(line), std::string::npos) << line << " in " << joined;
  EXPECT_EQ(paragraphs, 4);
}

// The characters of a UTF-8 text in reverse order (pdftotext writes a
// right-to-left word in its visual order).
std::string ReversedCharacters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    size_t n = 1;
    while (i + n < text.size() && (static_cast<uint8_t>(text[i + n]) & 0xC0) == 0x80) ++n;
    characters.push_back(text.substr(i, n));
    i += n;
  }
  std::string out;
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) out += *it;
  return out;
}

// A right-to-left paragraph is set from the right margin, its first word
// rightmost, the full stop at its visual end (the left), as LibreOffice sets
// it: the words in the same order across the page, each starting near where
// LibreOffice's does.
TEST(DocxPageCompare, RightToLeftParagraphReadsFromTheRight) {
  const PageWords words = WordsOf("rtl");
  ASSERT_EQ(words.status, VK_SUCCESS);
  auto hebrew = [](const std::vector<DocxTestWord>& list, bool visual) {
    std::vector<std::pair<double, std::string>> found;
    for (const DocxTestWord& w : list)
      if (!w.text.empty() && static_cast<uint8_t>(w.text[0]) >= 0xD6) found.push_back({w.x, w.text});
      else if (!w.text.empty() && w.text[0] == '.' && w.text.size() > 1) found.push_back({w.x, w.text});
    std::sort(found.begin(), found.end());
    std::vector<std::pair<double, std::string>> out;
    for (const auto& f : found) out.push_back({f.first, visual ? ReversedCharacters(f.second) : f.second});
    return out;
  };
  const auto ours = hebrew(words.ours, false), theirs = hebrew(words.theirs, true);
  ASSERT_EQ(theirs.size(), 3u);
  ASSERT_EQ(ours.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(ours[i].second, theirs[i].second) << i;
    EXPECT_NEAR(ours[i].first, theirs[i].first, 10) << ours[i].second;
  }
  EXPECT_EQ(ours[0].second.back(), '.');  // the stop with the last word, leftmost
}

// A right-to-left run takes the complex-script size (szCs 11 pt from the
// defaults) over the paragraph style's 14 pt, as LibreOffice draws it (its
// words' positions are checked above).
TEST(DocxPageCompare, RightToLeftRunTakesTheComplexScriptSize) {
  const std::string path = CompareDir() + "/rtl.docx";
  const DocxTestLoadedRender render = DocxTest_LoadAndRenderPage(path, 1);
  ASSERT_EQ(render.page.status, VK_SUCCESS);
  std::vector<double> hebrew, latin;
  for (const DocxTestStyledText& text : render.page.styled)
    if (!text.text.empty()) (static_cast<uint8_t>(text.text[0]) >= 0xD6 ? hebrew : latin).push_back(std::fabs(text.em));
  ASSERT_EQ(hebrew.size(), 3u);
  ASSERT_EQ(latin.size(), 3u);
  for (double em : hebrew) EXPECT_NEAR(em / latin[0], 11.0 / 14.0, 0.01);
  for (double em : latin) EXPECT_DOUBLE_EQ(em, latin[0]);
}

// Built-in table styles band their rows as LibreOffice bands them: the
// tinted area of the page is of the same size.
TEST(DocxPageCompare, TableStylesBandRows) {
  const PagePictures pictures = PicturesOf("tablestyles");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  const int32_t theirs = CountIn(pictures.theirs, 0, pictures.theirs.height, Tinted);
  const int32_t ours = CountIn(pictures.ours, 0, pictures.ours.height, Tinted);
  EXPECT_GT(theirs, 20000);
  EXPECT_NEAR(ours, theirs, theirs * 0.25) << "LibreOffice " << theirs;
}

// Alternate content draws its DrawingML choice (a red triangle and a 4.5 pt
// red line), as LibreOffice does, not the fallback's thin black rectangle.
TEST(DocxPageCompare, AlternateContentDrawsItsDrawingChoice) {
  const PagePictures pictures = PicturesOf("alternate");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  ExpectRedInk(pictures, 3000, 0.25);
  // The rectangle's 153-pixel edges would be the page's longest dark runs.
  EXPECT_LT(LongestDarkRun(pictures.ours, 0, pictures.ours.height), 100);
  EXPECT_LT(LongestDarkRun(pictures.theirs, 0, pictures.theirs.height), 100);
}

// Footers read "Page N": numbered through sections that do not restart,
// from 1 again where one does (w:pgNumType w:start), as LibreOffice's.
TEST(DocxPageCompare, PageNumbersRestartOnlyWhereASectionSaysSo) {
  for (const char* name : {"sections", "restart"}) {
    const std::string stem = CompareDir() + "/" + name;
    const int32_t theirs = DocxTest_LibreOfficePageCount(stem);
    ASSERT_GE(theirs, 5) << name;
    int32_t restarts = 0;
    for (int32_t page = 1; page <= theirs; ++page) {
      const PageWords words = WordsOf(name, page);
      ASSERT_EQ(words.status, VK_SUCCESS) << name << " " << page;
      const std::string shown = After(words.theirs, "Page");
      ASSERT_FALSE(shown.empty()) << name << " " << page;
      EXPECT_EQ(After(words.ours, "Page"), shown) << name << " page " << page;
      if (page > 1 && shown == "1") ++restarts;
    }
    EXPECT_EQ(restarts, std::string(name) == "restart" ? 1 : 0) << name;
  }
}

// A paragraph that only carries a section break takes no room: the text
// after each of page 1's two breaks stands where LibreOffice sets it.
TEST(DocxPageCompare, SectionBreakParagraphsTakeNoRoom) {
  const PageWords words = WordsOf("sections");
  ASSERT_EQ(words.status, VK_SUCCESS);
  ASSERT_FALSE(words.theirs.empty());
  EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95);
  // The page's last body word (the footer's "Page 1" after it).
  const auto lastBody = [](const std::vector<DocxTestWord>& list) -> const DocxTestWord* {
    for (size_t i = list.size(); i-- > 0;)
      if (list[i].text != "Page" && list[i].text != "1" && list[i].placed) return &list[i];
    return nullptr;
  };
  const DocxTestWord* ours = lastBody(words.ours);
  const DocxTestWord* theirs = lastBody(words.theirs);
  ASSERT_TRUE(ours && theirs);
  EXPECT_EQ(ours->text, theirs->text);
  EXPECT_NEAR(ours->y, theirs->y, 8);  // 150 dpi: two empty lines would be 58 pixels
}

// The longest vertical run of dark pixels in columns [left, right), and its x.
std::pair<int32_t, int32_t> LongestDarkColumn(const DocxTestRgbPage& page, int32_t left, int32_t right) {
  std::pair<int32_t, int32_t> best = {0, -1};
  for (int32_t x = std::max(0, left); x < std::min(right, page.width); ++x) {
    int32_t run = 0;
    for (int32_t y = 0; y < page.height; ++y) {
      const uint8_t* p = page.At(x, y);
      run = p[0] < 160 && p[1] < 160 && p[2] < 160 ? run + 1 : 0;
      if (run > best.first) best = {run, x};
    }
  }
  return best;
}

// w:sep draws a line down the middle of the gap between the columns, as
// long as the columns, where LibreOffice draws it (page 1's gap lies at
// 10.5 cm, 397 pixels at 96 dpi).
TEST(DocxPageCompare, ColumnSeparatorIsDrawn) {
  const PagePictures pictures = PicturesOf("sections");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  const auto theirs = LongestDarkColumn(pictures.theirs, 380, 415);
  const auto ours = LongestDarkColumn(pictures.ours, 380, 415);
  EXPECT_GT(theirs.first, 150);  // twelve lines of the columns
  EXPECT_NEAR(ours.first, theirs.first, 20) << "LibreOffice " << theirs.first;
  EXPECT_NEAR(ours.second, theirs.second, 3) << "LibreOffice " << theirs.second;
}

// How far above the first text line's baseline a raised mark in columns
// [left, right) ends: the lowest ink of the columns that stop short of it.
int32_t RaiseBefore(const DocxTestRgbPage& page, int32_t left, int32_t right) {
  const auto dark = [&page](int32_t x, int32_t y) {
    const uint8_t* p = page.At(x, y);
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
  };
  int32_t top = -1;
  for (int32_t y = 0; y < page.height && top < 0; ++y)
    for (int32_t x = 0; x < page.width && top < 0; ++x)
      if (dark(x, y)) top = y;
  if (top < 0) return -1;
  int32_t baseline = top;  // the last row of the band of rows with ink
  for (bool any = true; any && baseline + 1 < page.height;) {
    any = false;
    for (int32_t x = 0; x < page.width && !any; ++x) any = dark(x, baseline + 1);
    if (any) ++baseline;
  }
  int32_t markBottom = -1;
  for (int32_t x = std::max(0, left); x < std::min(right, page.width); ++x) {
    int32_t lowest = -1;
    for (int32_t y = top; y <= baseline; ++y)
      if (dark(x, y)) lowest = y;
    if (lowest >= 0 && lowest < baseline - 1) markBottom = std::max(markBottom, lowest);
  }
  return markBottom < 0 ? -1 : baseline - markBottom;
}

// A footnote reference whose run gives it no place of its own stands
// raised after its word, as LibreOffice shows it; the note's own number
// below stays on the line.
TEST(DocxPageCompare, FootnoteReferenceStandsRaised) {
  const PageWords words = WordsOf("footref");
  ASSERT_EQ(words.status, VK_SUCCESS);
  EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95);
  const PagePictures pictures = PicturesOf("footref");
  ASSERT_GT(pictures.ours.height, 0);
  ASSERT_GT(pictures.theirs.height, 0);
  const DocxTestWord* ourNext = Find(words.ours, "after");
  const DocxTestWord* theirNext = Find(words.theirs, "after");
  ASSERT_TRUE(ourNext && theirNext);
  // The 12 pixels (96 dpi) before the next word hold the mark and the space.
  const auto before = [](const DocxTestRgbPage& page, const DocxTestWord& next) {
    const int32_t x = static_cast<int32_t>(next.x * kPictureDpi / kWordDpi);
    return RaiseBefore(page, x - 12, x - 3);
  };
  const int32_t theirs = before(pictures.theirs, *theirNext);
  EXPECT_GE(theirs, 3);
  EXPECT_NEAR(before(pictures.ours, *ourNext), theirs, 2) << "LibreOffice " << theirs;
}

// The page a section starts on keeps its first paragraph's spacing before,
// as LibreOffice does (0.5 cm: 30 pixels at 150 dpi).
TEST(DocxPageCompare, SectionStartPageKeepsTheSpacingBefore) {
  const PageWords words = WordsOf("sections", 2);
  ASSERT_EQ(words.status, VK_SUCCESS);
  const DocxTestWord* ours = Find(words.ours, "Section");
  const DocxTestWord* theirs = Find(words.theirs, "Section");
  ASSERT_TRUE(ours && theirs);
  EXPECT_NEAR(ours->y, theirs->y, 8);
  EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.9);
}

namespace docx_page_compare_test {
struct WordOnPage {
  int32_t page;
  const char* word;
};

// Each word stands within 6 px (150 dpi) of LibreOffice's on its page, and
// the page holds LibreOffice's words.
void ExpectWordsInPlace(const char* name, std::initializer_list<WordOnPage> cases) {
  for (const WordOnPage& c : cases) {
    const PageWords words = WordsOf(name, c.page);
    ASSERT_EQ(words.status, VK_SUCCESS) << c.page;
    const DocxTestWord* ours = Find(words.ours, c.word);
    const DocxTestWord* theirs = Find(words.theirs, c.word);
    ASSERT_TRUE(ours && theirs) << c.word;
    EXPECT_NEAR(ours->x, theirs->x, 6) << c.word;
    EXPECT_NEAR(ours->y, theirs->y, 6) << c.word;
    EXPECT_GE(DocxTest_WordsF1(words.ours, words.theirs), 0.95) << c.page;
  }
}
}  // namespace docx_page_compare_test

// A heading opened on a new page by its style's break before, or by a page
// break ending the paragraph before it, keeps its spacing before at the
// page top (0.5 in), where LibreOffice draws it.
TEST(DocxPageCompare, HeadingAfterAPageBreakKeepsTheSpacingBefore) {
  ASSERT_EQ(DocxTest_LibreOfficePageCount(CompareDir() + "/headbreaks"), 4);
  ExpectWordsInPlace("headbreaks", {{2, "Styled0"}, {3, "Styled1"}, {4, "Broken"}});
}

// A paragraph whose first content is a page break opens the next page with
// its list label and its spacing before, as LibreOffice reads such a break:
// a numbered item, a paragraph after a bookmark. No label is left at the
// foot of the page before; a paragraph of the break alone stays before it.
TEST(DocxPageCompare, LeadingPageBreakTakesTheParagraphAlong) {
  ASSERT_EQ(DocxTest_LibreOfficePageCount(CompareDir() + "/leadbreak"), 4);
  DocxTest_ExpectPagesAndWordsAgree(CompareDir(), {"leadbreak"}, {0.95, false});
  const PageWords first = WordsOf("leadbreak", 1);
  ASSERT_EQ(first.status, VK_SUCCESS);
  EXPECT_EQ(Find(first.ours, "2."), nullptr);
  ExpectWordsInPlace("leadbreak", {{2, "2."}, {2, "Leading"}, {3, "Marked"}, {4, "Closing"}});
}

// Every page of the section-rich packages holds LibreOffice's words: their
// pages break where LibreOffice's do.
TEST(DocxPageCompare, SectionPagesHoldLibreOfficesWords) {
  for (const char* name : {"sections", "restart"})
    ASSERT_GE(DocxTest_LibreOfficePageCount(CompareDir() + "/" + name), 5) << name;
  DocxTest_ExpectPagesAndWordsAgree(CompareDir(), {"sections", "restart"}, {0.95, false});
}

// The two-column part that runs on from page 4 ends on page 5 at a
// continuous break: there its lines are shared over both columns, as
// LibreOffice balances them, and the text after it starts below them.
TEST(DocxPageCompare, ColumnPartRunOnToAPageIsBalancedThere) {
  for (const char* name : {"sections", "restart"}) {
    const PageWords words = WordsOf(name, 5);
    ASSERT_EQ(words.status, VK_SUCCESS) << name;
    int32_t placed = 0, inPlace = 0;
    for (const DocxTestWord& ours : words.ours) {
      if (!ours.placed) continue;
      ++placed;
      for (const DocxTestWord& theirs : words.theirs)
        if (theirs.text == ours.text && std::fabs(theirs.x - ours.x) < 8 && std::fabs(theirs.y - ours.y) < 8) {
          ++inPlace;
          break;
        }
    }
    ASSERT_GT(placed, 10) << name;
    EXPECT_GE(inPlace, placed * 9 / 10) << name << ": " << inPlace << " of " << placed;
  }
}

// The default template's 1.15 lines in Carlito, Caladea and Liberation
// Serif, and single 12 pt lines under defaults that name a size alone (no
// face: Times New Roman, drawn in Liberation Serif; no paragraph defaults:
// single lines, no spacing after): LibreOffice's page count, and every line
// on every page within a pixel of LibreOffice's, at 96 and 150 dpi.
TEST(DocxPageCompare, LinePitchIsLibreOfficesInEachFace) {
  for (const char* name : {"pitch_carlito", "pitch_caladea", "pitch_serif", "pitch_sized"}) {
    const std::string stem = CompareDir() + "/" + name;
    const int32_t pages = DocxTest_LibreOfficePageCount(stem);
    ASSERT_GE(pages, 2) << name;
    for (const int32_t dpi : {96, 150}) {
      const std::string suffix = dpi == 96 ? "-" : "-150-";
      for (int32_t page = 1; page <= pages; ++page) {
        SCOPED_TRACE(std::string(name) + " at " + std::to_string(dpi) + " dpi, page " + std::to_string(page));
        const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", page, dpi);
        ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
        EXPECT_EQ(ours.pageCount, pages);
        const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + suffix + std::to_string(page) + ".ppm");
        ASSERT_GT(theirs.height, 0);
        const std::vector<int32_t> a = DocxTest_InkBandBottoms(ours.page), b = DocxTest_InkBandBottoms(theirs);
        ASSERT_GE(b.size(), 20u);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], 1) << "line " << k + 1;
      }
    }
  }
}

// Two-line paragraphs of 11 pt Cambria (Caladea) under 1.15 lines whose
// second line ends in 14 pt italic (pitch_mixed.docx): each line takes 1.15
// of its tallest run's height, so a paragraph with its 10 pt after is
// 1.15 x 12.65 + 1.15 x 16.1 + 10 = 43.06 pt; LibreOffice's stand 0.5 pt
// further apart (docs/limits.md), its lines as many on the page. From the
// second lines' ink bottoms on page 1, at 96 and 150 dpi.
TEST(DocxPageCompare, AMixedSizeLineTakesTheMultipleOfItsTallestRun) {
  const std::string stem = CompareDir() + "/pitch_mixed";
  ASSERT_EQ(DocxTest_LibreOfficePageCount(stem), 2);
  for (const int32_t dpi : {96, 150}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const DocxTestRgbRender ours = DocxTest_RenderRgbPage(stem + ".docx", 1, dpi);
    ASSERT_EQ(ours.renderStatus, VK_SUCCESS);
    EXPECT_EQ(ours.pageCount, 2);
    const DocxTestRgbPage theirs = DocxTest_ReadPpm(stem + (dpi == 96 ? "-1.ppm" : "-150-1.ppm"));
    ASSERT_GT(theirs.height, 0);
    const std::vector<int32_t> a = DocxTest_InkBandBottoms(ours.page), b = DocxTest_InkBandBottoms(theirs);
    ASSERT_GE(b.size(), 20u);
    ASSERT_EQ(a.size(), b.size());
    const size_t last = (a.size() / 2) * 2 - 1, paragraphs = a.size() / 2 - 1;
    const double point = dpi / 72.0;
    const double mine = (a[last] - a[1]) / point / paragraphs, lo = (b[last] - b[1]) / point / paragraphs;
    EXPECT_NEAR(mine, 1.15 * 11 * 1.15 + 1.15 * 14 * 1.15 + 10, 0.15);
    EXPECT_NEAR(lo - mine, 0.5, 0.2);
  }
}

// A style part without w:docDefaults stands for Times New Roman at 10 pt,
// single lines and no spacing after: its pages are line for line those of
// the package that spells these out. (LibreOffice takes Carlito at 11 pt
// there instead.)
TEST(DocxPageCompare, MissingDocDefaultsAreTimesTenPointSingleLines) {
  const std::string bare = CompareDir() + "/pitch_bare.docx", spelt = CompareDir() + "/pitch_tnr10.docx";
  for (const int32_t dpi : {96, 150}) {
    const DocxTestRgbRender first = DocxTest_RenderRgbPage(bare, 1, dpi);
    ASSERT_EQ(first.renderStatus, VK_SUCCESS);
    ASSERT_EQ(first.pageCount, 2);
    for (int32_t page = 1; page <= first.pageCount; ++page) {
      SCOPED_TRACE("page " + std::to_string(page) + " at " + std::to_string(dpi) + " dpi");
      const DocxTestRgbRender ours = DocxTest_RenderRgbPage(bare, page, dpi);
      const DocxTestRgbRender theirs = DocxTest_RenderRgbPage(spelt, page, dpi);
      ASSERT_EQ(theirs.renderStatus, VK_SUCCESS);
      EXPECT_EQ(theirs.pageCount, first.pageCount);
      const std::vector<int32_t> a = DocxTest_InkBandBottoms(ours.page), b = DocxTest_InkBandBottoms(theirs.page);
      ASSERT_GE(b.size(), 10u);
      EXPECT_EQ(a, b);
    }
  }
}
