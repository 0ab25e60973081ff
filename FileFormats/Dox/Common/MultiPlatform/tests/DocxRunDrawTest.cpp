// How run text is drawn, on make_docx_run_draw_fixtures.py's packages beside
// LibreOffice's pages of them: tab gaps, text effects, form-field shading,
// the character and line grids, the balancing of space runs, pair kerning
// and the boxes of bordered runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "DocxPageRender.h"
#include "DocxPageRenders.h"
#include "DocxTestSupport.h"
#include "DocxText.h"
#include "DocxTool.h"
#include "vkstatus.h"

namespace docx_run_draw_test {

// Words at 150 dpi (pdftotext's and the recording engine's), pictures at 96.
constexpr double kWordDpi = 150, kPictureDpi = 96;

const std::string& FixtureDir() {
  static const std::string dir = DocxTest_MakeScriptFixtures("docx_run_draw", "make_docx_run_draw_fixtures.py");
  return dir;
}

std::vector<DocxTestWord> OurWords(const std::string& name) {
  const std::string path = FixtureDir() + "/" + name + ".docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  if (!context) return {};
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  return render.status == VK_SUCCESS ? DocxTest_DrawnWords(render.calls) : std::vector<DocxTestWord>{};
}

std::vector<DocxTestWord> TheirWords(const std::string& name) {
  return DocxTest_PdfPageWords(FixtureDir() + "/" + name + ".pdf", 1);
}

const DocxTestWord* Find(const std::vector<DocxTestWord>& words, const std::string& text) {
  for (const DocxTestWord& word : words)
    if (word.text == text) return &word;
  return nullptr;
}

DocxTestRgbPage OurPicture(const std::string& name, int32_t dpi = 96) {
  return DocxTest_RenderRgbPage(FixtureDir() + "/" + name + ".docx", 1, dpi).page;
}

// LibreOffice's page 1 at 96 dpi, or at 150 where the script made it.
DocxTestRgbPage TheirPicture(const std::string& name, int32_t dpi = 96) {
  return DocxTest_ReadPpm(FixtureDir() + "/" + name + (dpi == 96 ? "" : "-" + std::to_string(dpi)) + "-1.ppm");
}

// Pixels of the rectangle that the rule picks.
template <typename Rule>
int32_t CountIn(const DocxTestRgbPage& page, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Rule rule) {
  int32_t count = 0;
  for (int32_t y = std::max(0, y0); y < std::min(y1, page.height); ++y)
    for (int32_t x = std::max(0, x0); x < std::min(x1, page.width); ++x) count += rule(page.At(x, y)) ? 1 : 0;
  return count;
}

bool Yellow(const uint8_t* p) { return p[0] > 230 && p[1] > 230 && p[2] < 60; }
bool Dark(const uint8_t* p) { return p[0] < 96 && p[1] < 96 && p[2] < 96; }
bool Grey(const uint8_t* p) { return p[0] > 100 && p[0] < 220 && std::abs(p[0] - p[2]) < 12 && std::abs(p[0] - p[1]) < 12; }
bool FormGrey(const uint8_t* p) { return std::abs(p[0] - 0xD3) < 8 && std::abs(p[1] - 0xD3) < 8 && std::abs(p[2] - 0xD3) < 8; }

// The longest horizontal run of dark pixels in rows [y0, y1) between x0 and x1.
int32_t LongestDarkRun(const DocxTestRgbPage& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int32_t longest = 0;
  for (int32_t y = std::max(0, y0); y < std::min(y1, page.height); ++y) {
    int32_t run = 0;
    for (int32_t x = std::max(0, x0); x < std::min(x1, page.width); ++x) {
      run = Dark(page.At(x, y)) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// The longest horizontal run of inked pixels in rows [y0, y1): a thin line
// that straddles two pixel rows counts where either of them is inked.
int32_t LongestInkedRun(const DocxTestRgbPage& page, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
  int32_t longest = 0;
  for (int32_t y = std::max(0, y0); y + 1 < std::min(y1, page.height); ++y) {
    int32_t run = 0;
    for (int32_t x = std::max(0, x0); x < std::min(x1, page.width); ++x) {
      const bool inked = std::min(page.At(x, y)[1], page.At(x, y + 1)[1]) < 150;
      run = inked ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

// The words of the given text, in reading order.
std::vector<const DocxTestWord*> WordsOf(const std::vector<DocxTestWord>& words, const std::string& text) {
  std::vector<const DocxTestWord*> out;
  for (const DocxTestWord& w : words)
    if (w.text == text) out.push_back(&w);
  return out;
}

// The right end of the ink at dpi in the rows of a line whose word has its
// top at y (150 dpi).
int32_t InkEnd(const DocxTestRgbPage& p, double y, int32_t dpi = 96) {
  const auto top = static_cast<int32_t>(y * dpi / kWordDpi);
  int32_t right = -1;
  for (int32_t row = std::max(0, top - 2); row < std::min(p.height, top + 18 * dpi / 96); ++row)
    for (int32_t x = 0; x < p.width; ++x)
      if (Dark(p.At(x, row))) right = std::max(right, x);
  return right;
}

// The rectangle at dpi from a word's start (150 dpi), its offsets and size
// given at 96 dpi.
struct Box {
  int32_t x0, y0, x1, y1;
};
Box BoxFrom(const DocxTestWord& word, int32_t dx, int32_t dy, int32_t width, int32_t height, int32_t dpi = 96) {
  const double k = dpi / kWordDpi, s = dpi / kPictureDpi;
  const int32_t x = static_cast<int32_t>(word.x * k + dx * s), y = static_cast<int32_t>(word.y * k + dy * s);
  return Box{x, y, x + static_cast<int32_t>(width * s), y + static_cast<int32_t>(height * s)};
}

}  // namespace docx_run_draw_test

using namespace docx_run_draw_test;

class DocxRunDrawAt : public ::testing::TestWithParam<int32_t> {};

// A tab in a highlighted run fills its gap up to the text after it, and a
// tab in an underlined run without a leader underlines its gap, as in
// LibreOffice's page.
TEST_P(DocxRunDrawAt, TabGapsTakeTheirRunsHighlightAndUnderline) {
  const int32_t dpi = GetParam();
  const double s = dpi / kPictureDpi, area = s * s;
  const std::vector<DocxTestWord> ours = OurWords("runs"), theirs = TheirWords("runs");
  const DocxTestRgbPage mine = OurPicture("runs", dpi), lo = TheirPicture("runs", dpi);
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  for (const char* word : {"Highlit", "Gapend", "Undertab", "Lineend"}) {
    const DocxTestWord *o = Find(ours, word), *t = Find(theirs, word);
    ASSERT_TRUE(o && t) << word;
    EXPECT_NEAR(o->x, t->x, 6) << word;
  }
  // From "Highlit" to "Gapend": about 4 inches less the word, a line high.
  const Box ourGap = BoxFrom(*Find(ours, "Highlit"), 0, -8, 420, 30, dpi);
  const Box theirGap = BoxFrom(*Find(theirs, "Highlit"), 0, -8, 420, 30, dpi);
  const int32_t ourYellow = CountIn(mine, ourGap.x0, ourGap.y0, ourGap.x1, ourGap.y1, Yellow);
  const int32_t theirYellow = CountIn(lo, theirGap.x0, theirGap.y0, theirGap.x1, theirGap.y1, Yellow);
  std::printf("run-draw-figure %d dpi: tab highlight pixels ours %d LibreOffice %d\n", dpi, ourYellow, theirYellow);
  EXPECT_GT(theirYellow, 4000 * area);
  EXPECT_NEAR(ourYellow, theirYellow, theirYellow * 0.3);
  const Box ourLine = BoxFrom(*Find(ours, "Undertab"), 60, -4, 360, 26, dpi);
  const Box theirLine = BoxFrom(*Find(theirs, "Undertab"), 60, -4, 360, 26, dpi);
  const int32_t ourRun = LongestDarkRun(mine, ourLine.x0, ourLine.x1, ourLine.y0, ourLine.y1);
  const int32_t theirRun = LongestDarkRun(lo, theirLine.x0, theirLine.x1, theirLine.y0, theirLine.y1);
  std::printf("run-draw-figure %d dpi: tab underline ours %d px LibreOffice %d px\n", dpi, ourRun, theirRun);
  EXPECT_GT(theirRun, 250 * s);
  EXPECT_NEAR(ourRun, theirRun, 12 * s);
}

// A justified line widens its spaces: an underlined and a struck-out line
// keep their lines unbroken across the widened spaces, as LibreOffice draws them.
TEST_P(DocxRunDrawAt, UnderlineAndStrikeRunThroughWidenedSpaces) {
  const int32_t dpi = GetParam();
  const double s = dpi / kPictureDpi;
  const std::vector<DocxTestWord> ours = OurWords("justified"), theirs = TheirWords("justified");
  const DocxTestRgbPage mine = OurPicture("justified", dpi), lo = TheirPicture("justified", 96);
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  for (const char* word : {"Wide", "Struck"}) {
    const DocxTestWord *o = Find(ours, word), *t = Find(theirs, word);
    ASSERT_TRUE(o && t) << word;
    const Box ourBand = BoxFrom(*o, -4, 0, 700, 22, dpi), theirBand = BoxFrom(*t, -4, 0, 700, 22);
    const int32_t ourRun = LongestInkedRun(mine, ourBand.x0, ourBand.x1, ourBand.y0, ourBand.y1);
    const int32_t theirRun = LongestInkedRun(lo, theirBand.x0, theirBand.x1, theirBand.y0, theirBand.y1);
    std::printf("run-draw-figure %d dpi: %s line ours %d px LibreOffice %d px (96 dpi)\n", dpi, word, ourRun, theirRun);
    EXPECT_GT(theirRun, 550);
    EXPECT_GT(ourRun, theirRun * s * 0.97) << word;
  }
}

// A justified right-to-left paragraph's lines stand at the right margin,
// its last line (which no justification widens) as LibreOffice sets it:
// the ink of each text line of rtljustified (96 dpi) ends on the right
// within 3 pixels of LibreOffice's, and a last line starts within 3 pixels
// of it too (the other lines keep their spaces, which LibreOffice widens).
// The word at a line's left end keeps its space before the word beside it
// (the line's trailing space had pushed it onto that word): up to the first
// white gap of 4 pixels or more the first lines' ink is as wide as there.
TEST(DocxRunDraw, JustifiedRightToLeftLinesStandAtTheRight) {
  const DocxTestRgbPage mine = docx_run_draw_test::OurPicture("rtljustified"),
                        lo = docx_run_draw_test::TheirPicture("rtljustified");
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  auto dark = [](const DocxTestRgbPage& page, int32_t x, int32_t y) {
    const uint8_t* p = page.At(x, y);
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
  };
  struct Line {
    int32_t top, bottom, left, right;
  };
  // The dark ink of every band of rows at least 5 tall (an underline or a
  // strike-out alone is not a text line).
  auto lines = [&](const DocxTestRgbPage& page) {
    std::vector<Line> out;
    Line line{-1, -1, page.width, -1};
    for (int32_t y = 0; y <= page.height; ++y) {
      int32_t first = -1, last = -1;
      for (int32_t x = 0; y < page.height && x < page.width; ++x)
        if (dark(page, x, y)) {
          if (first < 0) first = x;
          last = x;
        }
      if (first >= 0) {
        if (line.top < 0) line.top = y;
        line.left = std::min(line.left, first), line.right = std::max(line.right, last);
      } else if (line.top >= 0) {
        line.bottom = y;
        if (line.bottom - line.top >= 5) out.push_back(line);
        line = Line{-1, -1, page.width, -1};
      }
    }
    return out;
  };
  // From the line's left end to its first white gap of 4 columns or more.
  auto leftWord = [&](const DocxTestRgbPage& page, const Line& line) {
    int32_t white = 0;
    for (int32_t x = line.left; x <= line.right; ++x) {
      bool inked = false;
      for (int32_t y = line.top; y < line.bottom && !inked; ++y) inked = dark(page, x, y);
      white = inked ? 0 : white + 1;
      if (white == 4) return x - 4 - line.left;
    }
    return line.right - line.left;
  };
  const std::vector<Line> ours = lines(mine), theirs = lines(lo);
  ASSERT_EQ(theirs.size(), 4u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < theirs.size(); ++i) {
    EXPECT_NEAR(ours[i].right, theirs[i].right, 3) << "line " << i + 1;
    if (i % 2 == 1) EXPECT_NEAR(ours[i].left, theirs[i].left, 3) << "line " << i + 1;
    else EXPECT_NEAR(leftWord(mine, ours[i]), leftWord(lo, theirs[i]), 2) << "line " << i + 1;
  }
}

// The space ending a justified right-to-left line's last word stands past
// the line's left end and is not drawn, nor is its underline: in
// rtlunderlined (96 dpi) each line's underline starts and ends within a
// pixel of LibreOffice's.
TEST(DocxRunDraw, RightToLeftLinesUnderlineNoSpacePastTheirLeftEnd) {
  const DocxTestRgbPage mine = docx_run_draw_test::OurPicture("rtlunderlined"),
                        lo = docx_run_draw_test::TheirPicture("rtlunderlined");
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  struct Span {
    int32_t left, right;
  };
  // A thin line straddling two pixel rows inks either of them.
  auto inked = [](const DocxTestRgbPage& page, int32_t x, int32_t y) {
    return std::min(page.At(x, y)[1], page.At(x, y + 1)[1]) < 150;
  };
  // The first row of each band of rows holding an inked run of 200 pixels or
  // more (an underline under a line of words): that run's ends.
  auto underlines = [&](const DocxTestRgbPage& page) {
    std::vector<Span> out;
    bool inBand = false;
    for (int32_t y = 0; y + 1 < page.height; ++y) {
      Span found{-1, -1};
      for (int32_t x = 0, run = 0; x < page.width && found.left < 0; ++x) {
        run = inked(page, x, y) ? run + 1 : 0;
        if (run < 200) continue;
        int32_t end = x;
        while (end + 1 < page.width && inked(page, end + 1, y)) ++end;
        found = Span{x - run + 1, end};
      }
      if (found.left >= 0 && !inBand) out.push_back(found);
      inBand = found.left >= 0;
    }
    return out;
  };
  const std::vector<Span> ours = underlines(mine), theirs = underlines(lo);
  ASSERT_GE(theirs.size(), 2u);
  ASSERT_EQ(ours.size(), theirs.size());
  for (size_t i = 0; i < theirs.size(); ++i) {
    std::printf("run-draw-figure rtlunderlined line %zu: ours %d-%d LibreOffice %d-%d px\n", i + 1, ours[i].left,
                ours[i].right, theirs[i].left, theirs[i].right);
    EXPECT_NEAR(ours[i].left, theirs[i].left, 1) << "line " << i + 1;
    EXPECT_NEAR(ours[i].right, theirs[i].right, 1) << "line " << i + 1;
  }
}

// w:outline draws hollow letters, w:emboss and w:imprint a white face over
// a grey relief: much less dark ink than the same word size drawn plainly,
// in our page as in LibreOffice's, with the relief's grey.
TEST_P(DocxRunDrawAt, OutlinedEmbossedAndImprintedWordsAreNotSolid) {
  const int32_t dpi = GetParam();
  const double area = dpi * dpi / (kPictureDpi * kPictureDpi);
  const std::vector<DocxTestWord> ours = OurWords("runs"), theirs = TheirWords("runs");
  const DocxTestRgbPage mine = OurPicture("runs", dpi), lo = TheirPicture("runs", dpi);
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  auto ink = [dpi](const DocxTestRgbPage& page, const DocxTestWord& word, bool (*rule)(const uint8_t*)) {
    const Box b = BoxFrom(word, 0, -6, 190, 50, dpi);
    return CountIn(page, b.x0, b.y0, b.x1, b.y1, rule);
  };
  // Outlines are drawn as paths, not as text: the words' places are
  // LibreOffice's, where ours stand too (the plain word's shows it).
  const DocxTestWord *plain = Find(theirs, "Plainword"), *ourPlain = Find(ours, "Plainword");
  ASSERT_TRUE(plain && ourPlain);
  EXPECT_NEAR(ourPlain->x, plain->x, 6);
  EXPECT_NEAR(ourPlain->y, plain->y, 8);
  for (const DocxTestRgbPage* picture : {&mine, &lo}) {
    const char* who = picture == &mine ? "ours" : "LibreOffice";
    const int32_t solid = ink(*picture, *plain, Dark);
    EXPECT_GT(solid, 1000 * area) << who;
    for (const char* word : {"Outlined", "Embossed", "Imprinted"}) {
      const DocxTestWord* effect = Find(theirs, word);
      ASSERT_TRUE(effect) << word;
      const int32_t dark = ink(*picture, *effect, Dark), grey = ink(*picture, *effect, Grey);
      std::printf("run-draw-figure %d dpi %s: %s dark %d grey %d (plain dark %d)\n", dpi, who, word, dark, grey, solid);
      EXPECT_LT(dark, solid / 2) << who << " " << word;
      EXPECT_GT(grey, 150 * area) << who << " " << word;
    }
  }
}

// Embossed text lights from the top left, so its grey copy shows below
// and right of the face; imprinted text the other way round, as in
// LibreOffice's page. Counted on a coloured face, which stays visible:
// grey pixels beside a face pixel, by the side they lie on.
TEST_P(DocxRunDrawAt, ReliefCopiesLieOnTheirOwnSide) {
  const int32_t dpi = GetParam();
  const std::vector<DocxTestWord> theirs = TheirWords("relief");
  ASSERT_EQ(theirs.size(), 2u);
  const DocxTestRgbPage mine = OurPicture("relief", dpi);
  const DocxTestRgbPage lo = TheirPicture("relief", dpi);
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  auto face = [](const uint8_t* p) { return p[2] - p[0] > 60; };
  auto grey = [](const uint8_t* p) {
    return p[0] < 236 && std::abs(p[0] - p[2]) < 20 && std::abs(p[0] - p[1]) < 20;
  };
  for (const DocxTestRgbPage* picture : {&mine, &lo}) {
    const char* who = picture == &mine ? "ours" : "LibreOffice";
    for (size_t i = 0; i < theirs.size(); ++i) {
      const Box b = BoxFrom(theirs[i], -12, -12, 260, 72, dpi);
      int32_t belowRight = 0, aboveLeft = 0;
      for (int32_t y = std::max(1, b.y0); y < std::min(b.y1, picture->height - 1); ++y)
        for (int32_t x = std::max(1, b.x0); x < std::min(b.x1, picture->width - 1); ++x) {
          if (!grey(picture->At(x, y))) continue;
          belowRight += face(picture->At(x - 1, y)) + face(picture->At(x, y - 1));
          aboveLeft += face(picture->At(x + 1, y)) + face(picture->At(x, y + 1));
        }
      const bool emboss = i == 0;
      std::printf("run-draw-figure %d dpi %s: %s grey beside the face below/right %d above/left %d\n", dpi, who,
                  emboss ? "emboss" : "imprint", belowRight, aboveLeft);
      EXPECT_GT(emboss ? belowRight : aboveLeft, 2 * (emboss ? aboveLeft : belowRight)) << who << " " << i;
    }
  }
}

// Outlined, embossed and imprinted lines keep every glyph, at small sizes
// and far along the line too: each inks as far right as the plain line of
// its size (the run's glyph outlines once lost all but their first ems).
TEST_P(DocxRunDrawAt, EffectLinesInkAsFarAsThePlainLine) {
  const int32_t dpi = GetParam();
  const char* effects[] = {"", "<w:outline/>", "<w:emboss/>", "<w:imprint/>"};
  const int32_t sizes[] = {16, 22, 48};  // half-points: 8, 11 and 24 pt
  std::string body;
  for (const char* effect : effects)
    for (int32_t size : sizes)
      body += "<w:p><w:pPr><w:spacing w:after='120'/></w:pPr><w:r><w:rPr>" + std::string(effect) +
              "<w:sz w:val='" + std::to_string(size) + "'/></w:rPr><w:t>HHHH Notice of the annual fair</w:t></w:r></w:p>";
  DocxTestScratch scratch("docx_run_draw_effects");
  const DocxTestRgbRender render =
      DocxTest_RenderRgbPage(DocxTest_BodyPackage(scratch.path(), "effects.docx", body), 1, dpi);
  ASSERT_EQ(render.renderStatus, VK_SUCCESS);
  const DocxTestRgbPage& page = render.page;
  auto inked = [](const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; };
  // Bands of inked rows (one per line) and each band's leftmost and
  // rightmost inked column.
  struct Band {
    int32_t left, right;
  };
  std::vector<Band> bands;
  bool inBand = false;
  for (int32_t y = 0; y < page.height; ++y) {
    int32_t left = -1, right = -1;
    for (int32_t x = 0; x < page.width; ++x)
      if (inked(page.At(x, y))) {
        if (left < 0) left = x;
        right = x;
      }
    if (left >= 0 && !inBand) bands.push_back(Band{left, right});
    if (left >= 0) bands.back().left = std::min(bands.back().left, left), bands.back().right = std::max(bands.back().right, right);
    inBand = left >= 0;
  }
  ASSERT_EQ(bands.size(), 12u);
  for (size_t i = 3; i < bands.size(); ++i) {
    const Band& plain = bands[i % 3];
    const int32_t slack = 2 + dpi / 48;  // a relief's offset copy and the outline's pen
    std::printf("run-draw-figure %d dpi effect %zu size %d: inked %d-%d, plain %d-%d px\n", dpi, i / 3,
                sizes[i % 3], bands[i].left, bands[i].right, plain.left, plain.right);
    EXPECT_NEAR(bands[i].left, plain.left, slack) << "effect " << i / 3 << " size " << sizes[i % 3];
    EXPECT_NEAR(bands[i].right, plain.right, slack) << "effect " << i / 3 << " size " << sizes[i % 3];
  }
}

INSTANTIATE_TEST_SUITE_P(Resolutions, DocxRunDrawAt, ::testing::Values(96, 150));

// A FORMTEXT result is shaded light grey; w:doNotShadeFormData turns the
// shading off. (LibreOffice shades fields on screen only, not in its PDF.)
TEST(DocxRunDraw, FormFieldResultIsShadedUnlessTheSettingsForbid) {
  for (const char* name : {"runs", "formnoshade"}) {
    const std::vector<DocxTestWord> words = OurWords(name);
    const DocxTestWord* result = Find(words, "Formresult");
    ASSERT_TRUE(result) << name;
    const DocxTestRgbPage page = OurPicture(name);
    const Box b = BoxFrom(*result, -4, -6, 90, 30);
    const int32_t grey = CountIn(page, b.x0, b.y0, b.x1, b.y1, FormGrey);
    std::printf("run-draw-figure %s form shading pixels %d\n", name, grey);
    // Without shading only the letters' antialiased edges come near its grey.
    if (std::string(name) == "runs") EXPECT_GT(grey, 600) << name;
    else EXPECT_LT(grey, 60) << name;
  }
}

// Under a grid of lines and characters, East Asian characters stand one grid
// cell apart (12 pt text, w:charSpace 40960: 22 pt cells), as LibreOffice
// places them; without the grid they stand at their own widths.
TEST(DocxRunDraw, CharacterGridSpacesEastAsianText) {
  auto starts = [](const std::vector<DocxTestWord>& words) {
    std::vector<double> xs;
    for (const DocxTestWord& w : words)
      if (!w.text.empty() && static_cast<uint8_t>(w.text[0]) >= 0xE3) xs.push_back(w.x);
    std::sort(xs.begin(), xs.end());
    return xs;
  };
  const std::vector<double> ours = starts(OurWords("chargrid")), theirs = starts(TheirWords("chargrid"));
  ASSERT_EQ(theirs.size(), 10u);
  ASSERT_EQ(ours.size(), 10u);
  const double cell = 22.0 / 72 * kWordDpi;
  double worst = 0;
  for (size_t i = 1; i < ours.size(); ++i) {
    worst = std::max(worst, std::abs((ours[i] - ours[i - 1]) - (theirs[i] - theirs[i - 1])));
    EXPECT_NEAR(ours[i] - ours[i - 1], cell, 1.5) << i;
  }
  std::printf("run-draw-figure grid pitch ours %.2f LibreOffice %.2f px (150 dpi), worst step difference %.2f\n",
              (ours.back() - ours.front()) / 9, (theirs.back() - theirs.front()) / 9, worst);
  // Without the grid the ten characters take 10 em of 12 pt, as in LibreOffice.
  const DocxTestRgbPage plain = OurPicture("chargrid-off"), grid = OurPicture("chargrid");
  auto inkRight = [](const DocxTestRgbPage& page) {
    int32_t right = -1;
    for (int32_t y = 60; y < 140 && y < page.height; ++y)
      for (int32_t x = 0; x < page.width; ++x)
        if (Dark(page.At(x, y))) right = std::max(right, x);
    return right;
  };
  const int32_t plainRight = inkRight(plain), gridRight = inkRight(grid), theirPlain = inkRight(TheirPicture("chargrid-off"));
  EXPECT_NEAR(plainRight, theirPlain, 6);
  EXPECT_GT(gridRight - plainRight, 100);
}

// Grids of cells too large or below nothing: the text is laid out and drawn
// as without a grid, on one page.
TEST(DocxRunDraw, HostileCharacterGridsDrawPlainly) {
  for (const char* name : {"chargrid-huge", "chargrid-negative"}) {
    const DocxTestRgbRender render = DocxTest_RenderRgbPage(FixtureDir() + "/" + name + ".docx", 1, 96);
    EXPECT_EQ(render.loadStatus, VK_SUCCESS) << name;
    EXPECT_EQ(render.renderStatus, VK_SUCCESS) << name;
    EXPECT_EQ(render.pageCount, 1) << name;
  }
}

// w:adjustLineHeightInTable puts a table cell's lines on the section's
// line grid (720 twips, 36 pt) as LibreOffice does; without it they keep
// their own height (LibreOffice 7.4 snaps them either way).
TEST(DocxRunDraw, TableLinesSnapToTheGridOnlyWhenAdjusted) {
  auto step = [](const std::vector<DocxTestWord>& words) {
    const DocxTestWord *one = Find(words, "Cellone"), *two = Find(words, "Celltwo");
    return one && two ? two->y - one->y : -1.0;
  };
  const double pitch = 720.0 / 1440 * kWordDpi;
  const double adjusted = step(OurWords("tablegrid")), plain = step(OurWords("tablegrid-off"));
  const double theirs = step(TheirWords("tablegrid"));
  std::printf("run-draw-figure cell line step adjusted %.2f plain %.2f LibreOffice %.2f px (150 dpi)\n", adjusted, plain,
              theirs);
  EXPECT_NEAR(adjusted, pitch, 0.5);
  EXPECT_NEAR(adjusted, theirs, 5);
  EXPECT_GT(plain, 15);
  EXPECT_LT(plain, pitch * 0.6);
}

// w:balanceSingleByteDoubleByteWidth with w:useFELayout widens a run of
// spaces by the balancing factor (LibreOffice 7.4 has no such setting and
// keeps both pages alike).
TEST(DocxRunDraw, BalancedSpaceRunsAreWidened) {
  const DocxTestWord *balanced = nullptr, *plain = nullptr;
  const std::vector<DocxTestWord> on = OurWords("balance"), off = OurWords("balance-off");
  balanced = Find(on, "Omega");
  plain = Find(off, "Omega");
  const DocxTestWord* alpha = Find(off, "Alpha");
  ASSERT_TRUE(balanced && plain && alpha);
  // Five spaces of 12 pt Liberation Serif (0.25 em) at 150 dpi.
  const double spaces = 5 * 0.25 * 12 / 72 * kWordDpi;
  const double factor = 1 + (balanced->x - plain->x) / spaces;
  std::printf("run-draw-figure balanced space run factor %.3f\n", factor);
  EXPECT_GT(factor, 1.5);
  EXPECT_LT(factor, 2.8);
}

// Hebrew in runs marked neither right-to-left nor complex script takes the
// run's complex-script face and size, as LibreOffice sets it: the words
// after it stand where LibreOffice's stand (within 3 px at 150 dpi), and it
// is drawn in that face without the spaces after its words.
TEST(DocxRunDraw, ComplexScriptCharactersTakeTheComplexScriptFace) {
  const std::string path = FixtureDir() + "/scripts.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_TRUE(context);
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(render.status, VK_SUCCESS);
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls), theirs = TheirWords("scripts");
  for (const char* word : {"words", "more", "latin", "Sized", "tail"}) {
    const DocxTestWord *o = Find(ours, word), *t = Find(theirs, word);
    ASSERT_TRUE(o && t) << word;
    EXPECT_NEAR(o->x, t->x, 3) << word;
  }
  // The Hebrew in DejaVu Sans, of the run's w:szCs where it has one (18 pt
  // against 12 pt), the Latin in Liberation Serif.
  const std::string gadol = "\xd7\x92\xd7\x93\xd7\x95\xd7\x9c";
  std::vector<double> hebrewEms;
  int32_t latin = 0;
  for (const DocxTestStyledText& item : render.styled) {
    if (item.text.find("\xd7") != std::string::npos) {
      EXPECT_EQ(item.face, "DejaVu Sans") << item.text;
      // Spaces after a Hebrew word in a left-to-right line keep their room
      // at its right: drawn, the bidirectional order would set them at its left.
      EXPECT_NE(item.text.back(), ' ') << item.text;
      if (item.text.find(gadol) != std::string::npos) hebrewEms.push_back(item.em);
    } else if (item.text.find_first_not_of(" ") != std::string::npos) {
      EXPECT_EQ(item.face, "Liberation Serif") << item.text;
      ++latin;
    }
  }
  EXPECT_GE(latin, 5);
  // The two Hebrew words between Latin ones read from the right, the first
  // written right of the second, where LibreOffice draws them (its words
  // with their letters in the order drawn); the words after them keep
  // their places (above).
  const std::string shalom = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", olam = "\xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d";
  const DocxTestWord *first = Find(ours, shalom), *second = Find(ours, olam), *words = Find(ours, "words");
  const DocxTestWord* drawnFirst = Find(theirs, "\xd7\x9d\xd7\x95\xd7\x9c\xd7\xa9");
  const DocxTestWord* drawnSecond = Find(theirs, "\xd7\x9d\xd7\x9c\xd7\x95\xd7\xa2");
  ASSERT_TRUE(first && second && words && drawnFirst && drawnSecond);
  EXPECT_GT(first->x, second->x);
  EXPECT_NEAR(first->x, drawnFirst->x, 3);
  EXPECT_NEAR(second->x, drawnSecond->x, 3);
  ASSERT_EQ(hebrewEms.size(), 2u);
  EXPECT_NEAR(hebrewEms[1] / hebrewEms[0], 18.0 / 11.0, 0.02);  // the second line's w:szCs is the default 11 pt
}

// Japanese characters take the run's w:eastAsia face, as LibreOffice draws
// them: named beside the template's inherited w:eastAsiaTheme, or beside a
// theme attribute of the run's own element (whose theme face is empty); a
// run naming none keeps its ASCII face for them. Curly quotes keep the ASCII
// face, under w:hint="eastAsia" too (LibreOffice's page); the Latin words
// keep theirs, and the words and lines stand where LibreOffice's do.
TEST(DocxRunDraw, EastAsianCharactersTakeTheEastAsianFace) {
  const std::string path = FixtureDir() + "/eastasia.docx";
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  ASSERT_TRUE(context);
  const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
  DocxLoadContext::Release(context);
  ASSERT_EQ(render.status, VK_SUCCESS);
  auto facesOf = [&](const std::string& part) {
    std::vector<std::string> faces;
    for (const DocxTestStyledText& item : render.styled)
      if (item.text.find(part) != std::string::npos) faces.push_back(item.face);
    return faces;
  };
  const std::vector<std::string> closing = facesOf("Closing");
  ASSERT_EQ(closing.size(), 1u);
  const std::string latin = closing[0];
  EXPECT_EQ(latin.find("CJK"), std::string::npos) << latin;
  const std::string serif = "Noto Serif CJK JP", sans = "Noto Sans CJK JP";
  const std::string open = "\xe2\x80\x9c", close = "\xe2\x80\x9d";
  const struct {
    std::string text;
    std::vector<std::string> faces;
  } cases[] = {
      {"\xe6\x98\x8e\xe6\x9c\x9d\xe4\xbd\x93", {serif}},          // explicit over the inherited theme
      {"\xe6\xbc\xa2\xe5\xad\x97", {sans}},                          // a theme attribute beside it
      {"\xe8\xa8\x80\xe8\x91\x89", {serif, serif}},                  // with and without the hint
      {"\xe6\x96\x87\xe5\xad\x97", {latin}},                         // no East Asian face
      {open + "Hinted" + close, {latin}},                               // quotes under the hint
      {open + "Plain" + close, {latin}},                                // and without it
      {"Explicit", {latin}},
      {"Faceless", {latin}},
      {"after", {latin, latin, latin, latin, latin}},
  };
  for (const auto& c : cases) EXPECT_EQ(facesOf(c.text), c.faces) << c.text;
  // Each line where LibreOffice's is, the words after the Japanese ones too.
  const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls), theirs = TheirWords("eastasia");
  std::vector<const DocxTestWord*> mine, lo;
  for (const DocxTestWord& w : ours)
    if (w.text == "after" || w.text == "Closing") mine.push_back(&w);
  for (const DocxTestWord& w : theirs)
    if (w.text == "after" || w.text == "Closing") lo.push_back(&w);
  ASSERT_EQ(mine.size(), 6u);
  ASSERT_EQ(lo.size(), 6u);
  for (size_t i = 0; i < mine.size(); ++i) {
    std::printf("run-draw-figure east asian line %zu: ours %.1f,%.1f LibreOffice %.1f,%.1f\n", i, mine[i]->x,
                mine[i]->y, lo[i]->x, lo[i]->y);
    EXPECT_NEAR(mine[i]->y, lo[i]->y, 6) << i;  // in the ASCII face "Closing" stood 36 px high
    EXPECT_NEAR(mine[i]->x, lo[i]->x, 4) << i;
  }
}

// A Japanese stretch too long for the rest of a Latin line goes down whole:
// the Latin line keeps its own height (it took the East Asian face's and
// stood every later line low), and the lines stand where LibreOffice's do.
TEST(DocxRunDraw, AMovedEastAsianStretchLeavesTheLineBeforeItsHeight) {
  const std::vector<DocxTestWord> ours = OurWords("eastasia-wrap"), theirs = TheirWords("eastasia-wrap");
  ASSERT_FALSE(ours.empty()) << "eastasia-wrap.docx not drawn";
  for (const char* word : {"sig", "after", "Closing"}) {
    const DocxTestWord *mine = Find(ours, word), *lo = Find(theirs, word);
    ASSERT_TRUE(mine && lo) << word;
    std::printf("run-draw-figure east asian wrap %s: ours %.1f,%.1f LibreOffice %.1f,%.1f\n", word, mine->x, mine->y,
                lo->x, lo->y);
    EXPECT_NEAR(mine->y, lo->y, 4) << word;
  }
}

// On a grid page Japanese characters take the run's w:eastAsia face too
// (Noto Sans CJK JP, where the serif run's fallback would be serif), while
// each line keeps one grid row (18 pt, 37.5 px at 150 dpi, with 10 pt after
// each paragraph): the ASCII face gives the line its height. A header
// stands off the grid: its line where LibreOffice's is, in that face too.
TEST(DocxRunDraw, EastAsianFaceOnAGridPageKeepsOneRowPerLine) {
  const double row = 360.0 / 1440 * kWordDpi, after = 200.0 / 1440 * kWordDpi;
  const struct {
    const char* name;
    int32_t kanji;  // characters drawn: 13 in the body, 4 in the header
  } cases[] = {{"chargrid-sans", 13}, {"chargrid-header", 17}};
  for (const auto& c : cases) {
    const std::string path = FixtureDir() + "/" + c.name + ".docx";
    DocxLoadContext* context = DocxTest_LoadForRenders(path);
    ASSERT_TRUE(context) << c.name;
    const DocxTestPageRender render = DocxTest_RenderPage(path, context, 1);
    DocxLoadContext::Release(context);
    ASSERT_EQ(render.status, VK_SUCCESS) << c.name;
    int32_t kanji = 0;
    for (const DocxTestStyledText& item : render.styled) {
      // Counts the lead bytes of U+3000-U+FFFF (0xE3-0xEF; the fixtures have
      // no characters past U+FFFF, whose lead bytes would count too).
      const int32_t here = static_cast<int32_t>(
          std::count_if(item.text.begin(), item.text.end(), [](char b) { return static_cast<uint8_t>(b) >= 0xE3; }));
      if (here == 0) continue;
      EXPECT_EQ(item.face, "Noto Sans CJK JP") << c.name << " " << item.text;
      kanji += here;
    }
    EXPECT_EQ(kanji, c.kanji) << c.name;
    const std::vector<DocxTestWord> ours = DocxTest_DrawnWords(render.calls), theirs = TheirWords(c.name);
    const DocxTestWord *middle = Find(ours, "Middle"), *closing = Find(ours, "Closing");
    ASSERT_TRUE(middle && closing) << c.name;
    std::printf("run-draw-figure %s paragraph step %.2f px (150 dpi), one row and the spacing %.2f\n", c.name,
                closing->y - middle->y, row + after);
    EXPECT_NEAR(closing->y - middle->y, row + after, 1.5) << c.name;
    if (std::string(c.name) == "chargrid-header") {
      const DocxTestWord *mine = Find(ours, "Headword"), *lo = Find(theirs, "Headword");
      ASSERT_TRUE(mine && lo);
      EXPECT_NEAR(mine->y, lo->y, 4);
      EXPECT_LT(mine->y, middle->y - row);
    }
  }
}

// A 36 pt word start at a line's end whose 12 pt rest, in the next run,
// passes it: the whole word goes down and its line takes the 36 pt height
// (it kept the 12 pt one, the word standing into the line below), while the
// line before keeps what raised it before the word: an inline fraction left
// on it, but not the word's w:position extents (raised: a gap above the
// line; lowered: below it) nor its hidden start's height. The lines as in
// LibreOffice's page. (LibreOffice sets the tall line 8-12 px lower at 150
// dpi, whether the word is carried or wraps alone; our fraction of
// fractions stands 20 px lower in its line than LibreOffice's, carried word
// or not: slack.)
TEST(DocxRunDraw, AWordCarriedToANewLineLendsItItsHeight) {
  constexpr double kTheirTallDrop = 10;
  const struct {
    const char* name;
    const char* word;   // the carried word's first drawn piece
    const char* above;  // the paragraph before, or null
    double slack;       // px more on the line of the fraction
  } cases[] = {{"carried", "Tall", nullptr, 0},
               {"carried-math", "Tall", "Opening", 24},
               {"carried-raised", "Tall", "Opening", 0},
               {"carried-lowered", "Tall", "Opening", 0},
               {"carried-hidden", "continuedcontinued", "Opening", 0}};
  for (const auto& c : cases) {
    const std::vector<DocxTestWord> ours = OurWords(c.name), theirs = TheirWords(c.name);
    ASSERT_FALSE(ours.empty()) << c.name << ".docx not drawn";
    const DocxTestWord *lead = Find(ours, "lead"), *word = Find(ours, c.word), *closing = Find(ours, "Closing");
    const DocxTestWord *loLead = Find(theirs, "lead"), *loWord = Find(theirs, c.word),
                       *loClosing = Find(theirs, "Closing");
    ASSERT_TRUE(lead && word && closing && loLead && loWord && loClosing) << c.name;
    std::printf("run-draw-figure %s: lead %.1f / %.1f, %s %.1f,%.1f / %.1f,%.1f, Closing %.1f / %.1f "
                "(ours / LibreOffice, 150 dpi)\n", c.name, lead->y, loLead->y, c.word, word->x, word->y, loWord->x,
                loWord->y, closing->y, loClosing->y);
    EXPECT_NEAR(lead->y, loLead->y, 3 + c.slack) << c.name;
    EXPECT_NEAR(word->x, loWord->x, 4) << c.name;
    EXPECT_GT(word->y, lead->y + 20) << c.name;
    EXPECT_NEAR(word->y - lead->y, loWord->y - loLead->y - kTheirTallDrop, 5 + c.slack) << c.name;
    EXPECT_NEAR(closing->y - word->y, loClosing->y - loWord->y, 4) << c.name;
    if (c.above) {
      const DocxTestWord *above = Find(ours, c.above), *loAbove = Find(theirs, c.above);
      ASSERT_TRUE(above && loAbove) << c.name;
      EXPECT_NEAR(lead->y - above->y, loLead->y - loAbove->y, 3 + c.slack) << c.name;
    }
  }
}

// A line a break opens stands by the text laid on it, not by the break's
// run: breaklines.docx's 11 pt code lines after breaks in 20 pt runs stand
// an 11 pt line apart (1.15 of it under the template's spacing), where a
// 20 pt line would be 55 px; the empty line between two such breaks keeps
// the break's 20 pt, and the last line of a paragraph ending in one takes
// the paragraph's own 12 pt, as LibreOffice sets them. An empty line
// between breaks of 20 and 6 pt runs takes the run of the break that opens
// it, where LibreOffice takes the one that ends it (docs/limits.md).
// Layout positions (150 dpi) of the renders at 150 and 96 dpi.
TEST(DocxRunDraw, ALineABreakOpensStandsByItsText) {
  const std::vector<DocxTestWord> theirs = TheirWords("breaklines");
  const auto step = [](const std::vector<DocxTestWord>& words, const char* from, const char* to) {
    const DocxTestWord *a = Find(words, from), *b = Find(words, to);
    return a && b ? b->y - a->y : 1e9;
  };
  const double line = 11 * 1.164 * 1.15 * kWordDpi / 72;
  const char* const order[] = {"Alpha", "Bravo", "Charlie", "Delta", "Echo", "Foxtrot", "Closing"};
  for (size_t k = 1; k < 4; ++k) EXPECT_NEAR(step(theirs, order[k - 1], order[k]), line, 1) << order[k];
  // Empty lines of 20 and 6 pt runs, 1.15 of their height each.
  const double large = 20 * 1.15 * 1.15 * kWordDpi / 72, small = 6 * 1.15 * 1.15 * kWordDpi / 72;
  EXPECT_NEAR(step(theirs, "Golf", "Hotel"), line + small, 2);
  EXPECT_NEAR(step(theirs, "Hotel", "India"), line + large, 2);
  for (const int32_t dpi : {150, 96}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    const std::vector<DocxTestWord> ours = DocxTest_WordsAt(FixtureDir() + "/breaklines.docx", 1, dpi);
    ASSERT_FALSE(ours.empty());
    for (size_t k = 1; k < 7; ++k) {
      SCOPED_TRACE(order[k]);
      EXPECT_NEAR(step(ours, order[k - 1], order[k]), step(theirs, order[k - 1], order[k]), 1);
      if (k < 4) EXPECT_NEAR(step(ours, order[k - 1], order[k]), line, 1);
    }
    // Delta's line and the empty 20 pt one.
    EXPECT_NEAR(step(ours, "Delta", "Echo"), line + large, 2);
    EXPECT_NEAR(step(ours, "Golf", "Hotel"), line + large, 2);
    EXPECT_NEAR(step(ours, "Hotel", "India"), line + small, 2);
  }
}

// LibreOffice kerns a run's letter pairs whenever its w:kern is set, even
// at a threshold above the run's size, and never without it: "end" after
// the 16 pt "AVATAR WAVE Today LYNX" stands where LibreOffice puts it on each
// of kerning.docx's lines (none, w:kern 0, 2, 40, 2 underlined; 150 dpi),
// about 29 px further left when kerned; at 96 dpi the drawn ink of every
// line ends within 2 px of LibreOffice's and leaves as many blank columns
// between its letters (within 3).
TEST(DocxRunDraw, KernedRunsSetTheirPairsCloser) {
  const std::vector<DocxTestWord> ours = OurWords("kerning"), theirs = TheirWords("kerning");
  const std::vector<const DocxTestWord*> mine = WordsOf(ours, "end"), lo = WordsOf(theirs, "end");
  ASSERT_EQ(lo.size(), 5u);
  ASSERT_EQ(mine.size(), lo.size());
  const bool kerned[] = {false, false, true, true, true};
  for (size_t i = 0; i < lo.size(); ++i) {
    std::printf("run-draw-figure kerning line %zu: end at %.1f / %.1f (ours / LibreOffice, 150 dpi)\n", i + 1,
                mine[i]->x, lo[i]->x);
    EXPECT_NEAR(mine[i]->x, lo[i]->x, 3) << "line " << i + 1;
    EXPECT_NEAR(mine[i]->x, mine[0]->x - (kerned[i] ? 29 : 0), 4) << "line " << i + 1;
  }
  const DocxTestRgbPage page = OurPicture("kerning"), their = TheirPicture("kerning");
  ASSERT_GT(page.height, 0);
  ASSERT_GT(their.height, 0);
  // The blank columns between the line's first and last ink: letters drawn
  // unkerned inside their kerned words would cover some.
  auto blankColumns = [](const DocxTestRgbPage& p, double y) {
    const auto top = static_cast<int32_t>(y * kPictureDpi / kWordDpi);
    std::vector<bool> inked(static_cast<size_t>(p.width), false);
    for (int32_t row = std::max(0, top - 4); row < std::min(p.height, top + 24); ++row)
      for (int32_t x = 0; x < p.width; ++x)
        if (Dark(p.At(x, row))) inked[static_cast<size_t>(x)] = true;
    const auto first = std::find(inked.begin(), inked.end(), true);
    const auto last = std::find(inked.rbegin(), inked.rend(), true).base();
    return first < last ? static_cast<int32_t>(std::count(first, last, false)) : -1;
  };
  for (size_t i = 0; i < lo.size(); ++i) {
    const int32_t a = InkEnd(page, mine[i]->y), b = InkEnd(their, lo[i]->y);
    const int32_t ba = blankColumns(page, mine[i]->y), bb = blankColumns(their, lo[i]->y);
    std::printf("run-draw-figure kerning line %zu: ink ends at %d / %d, blank columns %d / %d (96 dpi)\n", i + 1, a, b,
                ba, bb);
    EXPECT_GT(b, 0) << "line " << i + 1;
    EXPECT_NEAR(a, b, 2) << "line " << i + 1;
    if (i < 4) {  // an underline leaves no blank column
      EXPECT_NEAR(ba, bb, 3) << "line " << i + 1;
    }
  }
}

// Small capitals kern among themselves at their own size, as LibreOffice
// sets them (a pair across the change of size keeps its advances): in
// smallcaps.docx "Avatar wave Tango yankee" in 16 pt small capitals, kerned
// (line 1) and not (line 2), then "end". The kerning takes as much off the
// line as LibreOffice's does (within 1.5 px at 150 dpi, by the words; within
// 2 px by the ink at 96 and 150 dpi); unkerned it took nothing off. Our small
// capitals are set at the size less the whole part of a fifth (13 pt here,
// LibreOffice's 12.8), so both lines end some 5 px (150 dpi) right of
// LibreOffice's.
TEST(DocxRunDraw, SmallCapitalsKernAmongThemselves) {
  const std::vector<DocxTestWord> ours = OurWords("smallcaps"), theirs = TheirWords("smallcaps");
  const std::vector<const DocxTestWord*> mine = WordsOf(ours, "end"), lo = WordsOf(theirs, "end");
  ASSERT_EQ(lo.size(), 2u);
  ASSERT_EQ(mine.size(), lo.size());
  for (size_t i = 0; i < lo.size(); ++i) {
    std::printf("run-draw-figure smallcaps line %zu: end at %.1f / %.1f (ours / LibreOffice, 150 dpi)\n", i + 1,
                mine[i]->x, lo[i]->x);
    EXPECT_NEAR(mine[i]->x, lo[i]->x, 8) << "line " << i + 1;
  }
  EXPECT_GT(lo[1]->x - lo[0]->x, 8);  // the fixture holds kerned pairs
  EXPECT_NEAR(mine[1]->x - mine[0]->x, lo[1]->x - lo[0]->x, 1.5);
  for (int32_t dpi : {96, 150}) {
    const DocxTestRgbPage page = OurPicture("smallcaps", dpi), their = TheirPicture("smallcaps", dpi);
    ASSERT_GT(page.height, 0);
    ASSERT_GT(their.height, 0);
    int32_t a[2], b[2];
    for (size_t i = 0; i < lo.size(); ++i) {
      a[i] = InkEnd(page, mine[i]->y, dpi);
      b[i] = InkEnd(their, lo[i]->y, dpi);
      std::printf("run-draw-figure smallcaps line %zu: ink ends at %d / %d (%d dpi)\n", i + 1, a[i], b[i], dpi);
      ASSERT_GT(b[i], 0) << "line " << i + 1;
    }
    EXPECT_NEAR(a[1] - a[0], b[1] - b[0], 2) << dpi << " dpi";
  }
}

// The words of a bordered run share one box, as LibreOffice draws it: in
// bordered.docx (96 dpi) the line of "boxed words here" holds two upright
// border lines, one at each end, as far apart as LibreOffice's two (3 px;
// LibreOffice also moves the text right by the box's side). The box's
// space and width above and below the text make its line taller: the next
// paragraph stands as far below it as in LibreOffice's (150 dpi, 2 px).
TEST(DocxRunDraw, BorderedWordsShareOneBox) {
  const std::vector<DocxTestWord> ours = OurWords("bordered"), theirs = TheirWords("bordered");
  const DocxTestWord *boxed = Find(ours, "boxed"), *loBoxed = Find(theirs, "boxed");
  const DocxTestWord *closing = Find(ours, "Closing"), *loClosing = Find(theirs, "Closing");
  ASSERT_TRUE(boxed && loBoxed && closing && loClosing);
  std::printf("run-draw-figure bordered: Closing %.1f below the box's line / %.1f (150 dpi)\n", closing->y - boxed->y,
              loClosing->y - loBoxed->y);
  EXPECT_NEAR(closing->y - boxed->y, loClosing->y - loBoxed->y, 2);
  const DocxTestRgbPage mine = OurPicture("bordered"), lo = TheirPicture("bordered");
  ASSERT_GT(mine.height, 0);
  ASSERT_GT(lo.height, 0);
  // Columns crossed by an upright line taller than any letter's stem.
  auto uprights = [](const DocxTestRgbPage& p, double y) {
    std::vector<int32_t> xs;
    const auto top = static_cast<int32_t>(y * kPictureDpi / kWordDpi);
    int32_t last = -2;
    for (int32_t x = 0; x < p.width; ++x) {
      int32_t run = 0, longest = 0;
      for (int32_t row = std::max(0, top - 8); row < std::min(p.height, top + 28); ++row) {
        run = Dark(p.At(x, row)) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
      if (longest < 16) continue;
      if (x > last + 1) xs.push_back(x);
      last = x;
    }
    return xs;
  };
  const std::vector<int32_t> a = uprights(mine, boxed->y), b = uprights(lo, loBoxed->y);
  for (size_t i = 0; i < a.size(); ++i) std::printf("run-draw-figure bordered upright %zu at %d\n", i + 1, a[i]);
  for (size_t i = 0; i < b.size(); ++i) std::printf("run-draw-figure bordered LibreOffice upright %zu at %d\n", i + 1, b[i]);
  ASSERT_EQ(b.size(), 2u);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_NEAR(a[1] - a[0], b[1] - b[0], 3);
}

TEST(DocxRunDraw, ScriptClassesOfCharacters) {
  const struct {
    uint32_t c;
    int32_t cls;
  } cases[] = {{'a', 0},     {'Z', 0},     {'7', -1},    {' ', -1},    {',', -1},     {0xA0, -1},    {0x2014, -1},
               {0x00E9, 0},  {0x05D0, 1},  {0x0627, 1},  {0x0915, 1},  {0x0E01, 1},   {0xFB1D, 1},   {0xFEFC, 1},
               {0x4E00, 0},  {0x0400, 0},  {0x1F600, 0}};
  for (const auto& c : cases) EXPECT_EQ(DocxScriptClassOf(c.c), c.cls) << std::hex << c.c;
}

// Where a run's text is cut into stretches of one face: ideographs of the
// supplementary planes and the kana supplement are East Asian; combining
// marks and variation selectors stay with the character before them.
TEST(DocxRunDraw, FaceStretchCuts) {
  const std::string kanji = "\xe6\xbc\xa2", astral = "\xf0\xa0\xae\xb7", kana = "\xf0\x9b\x80\x81";
  const std::string selector = "\xef\xb8\x80", ivs = "\xf3\xa0\x84\x80", acute = "\xcc\x81";
  struct Case {
    std::string text;
    bool eastAsianFace;
    std::vector<int32_t> cuts, scripts;
  };
  std::vector<Case> cases = {
      {"ab" + astral + "cd", true, {2, 6, 8}, {0, 2, 0}},                  // U+20BB7 does not join the ASCII
      {"ab" + kana, true, {2, 6}, {0, 2}},                                 // U+1B001
      {kanji + ivs + "x", true, {7, 8}, {2, 0}},                           // U+E0100 after a kanji
      {kanji + selector + kanji + "x", true, {9, 10}, {2, 0}},             // U+FE00
      {"e" + acute + kanji, true, {3, 6}, {0, 2}},                         // U+0301 after a Latin letter
      {kanji + acute + "a", true, {5, 6}, {2, 0}},                         // and after a kanji
      {"ab" + astral + "cd", false, {8}, {0}},                             // no East Asian face: one stretch
      {acute + "a", true, {3}, {0}},                                       // a mark at the start
  };
  // Letters before and past the eight ASCII bytes read at a time: the cut is
  // at the first Hebrew letter or kanji wherever it falls.
  const std::string alef = "\xd7\x90", letters = "abcdefghijklmnopq";
  for (int32_t n = 1; n <= 17; ++n) {
    const std::string ascii = letters.substr(0, static_cast<size_t>(n));
    cases.push_back({ascii + alef, false, {n, n + 2}, {0, 1}});
    cases.push_back({ascii + kanji, true, {n, n + 3}, {0, 2}});
  }
  // A two-byte Latin letter anywhere in sixteen ASCII letters: one stretch.
  for (size_t at = 0; at <= 16; ++at) {
    const std::string ascii = letters.substr(0, 16);
    cases.push_back({ascii.substr(0, at) + "\xc3\xa9" + ascii.substr(at), true, {18}, {0}});
  }
  for (const auto& c : cases) {
    std::vector<int32_t> cuts, scripts;
    const int32_t length = static_cast<int32_t>(c.text.size());
    for (int32_t at = 0; at < length && cuts.size() < 16;) {
      int32_t script = -1;
      at += DocxText_ScriptStretch(c.text.data() + at, length - at, c.eastAsianFace, &script);
      cuts.push_back(at);
      scripts.push_back(script);
    }
    EXPECT_EQ(cuts, c.cuts) << c.text;
    EXPECT_EQ(scripts, c.scripts) << c.text;
  }
}

// Every ASCII byte cuts as its script class says: a letter ends its stretch
// before a Hebrew letter, a character of no script joins the Hebrew one.
TEST(DocxRunDraw, AsciiStretchCutsFollowScriptClasses) {
  const std::string alef = "\xd7\x90";
  for (int b = 0; b < 0x80; ++b) {
    const std::string text = std::string(1, static_cast<char>(b)) + alef;
    const int32_t cls = DocxScriptClassOf(static_cast<uint32_t>(b));
    for (const bool eastAsianFace : {false, true}) {
      int32_t script = -2;
      const int32_t cut = DocxText_ScriptStretch(text.data(), static_cast<int32_t>(text.size()), eastAsianFace, &script);
      EXPECT_EQ(cut, cls == 0 ? 1 : 3) << b;
      EXPECT_EQ(script, cls == 0 ? 0 : 1) << b;
    }
    int32_t alone = -2;
    EXPECT_EQ(DocxText_ScriptStretch(text.data(), 1, false, &alone), 1) << b;
    EXPECT_EQ(alone, cls) << b;
  }
}

TEST(DocxRunDraw, SpaceBalanceFactorRules) {
  struct Case {
    double space, eastAsian, em, factor;
  } const cases[] = {
      {25, 50, 60, 2.7},    // half as wide as the East Asian space
      {44.4, 50, 60, 2.7},  // just under 0.89 of it
      {45, 50, 60, 2.4},    // between 0.89 and 0.91
      {45.4, 50, 60, 2.4},
      {46, 50, 60, 1.61},   // nearly as wide
      {60, 50, 60, 1},      // as wide as "M": monospaced
      {0, 50, 60, 1},       // nothing measured
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(DocxText_SpaceBalanceFactor(c.space, c.eastAsian, c.em), c.factor) << c.space;
}

// Eight threads loading pages of one open package get the pixels one
// thread gets: tab gaps, effects, shading, the character grid, washed-out
// pictures alike.
TEST(DocxRunDraw, EightThreadsDrawTheSamePages) {
  for (const char* name : {"runs", "chargrid", "balance"})
    DocxTest_HostPagesAgreeOnEightThreads(FixtureDir() + "/" + name + ".docx", 1, 1);
}
