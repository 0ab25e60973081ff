// Fonts and text runs: what reaches the engine (fonts, formats, brushes,
// positions), the estimates used when the engine cannot measure, spread and
// spaced runs, the per-character cache, and the drawn ink against the font's
// own metrics.
#include "DrawText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DrawObjects.h"
#include "DrawingCanvas.h"
#include "GraphicsTable.h"
#include "RecordingEngine.h"
#include "vkkrn_memory.h"

namespace {

using Lines = std::vector<std::string>;

// Takes pixels. At 96 dpi the engine log shows points with a minus sign, so a height of 12 appears
// as em -9 in the expectations below.
DrawFontDesc Desc(const char* face, double height, int32_t weight = 400) {
  DrawFontDesc d{};
  d.height = height;
  d.logHeight = -int32_t(std::lround(height));
  d.weight = weight;
  std::strncpy(d.faceName, face, sizeof d.faceName - 1);
  return d;
}

// The engine wraps the canvas's engine, so canvas must be declared first and thus outlive it. The
// destructor compares the counts before either member goes, so a test has to dispose everything it
// made by the end of its scope.
struct Fixture {
  DrawingCanvas canvas{240, 120, true};
  RecordingEngine engine{canvas.engine};
  ~Fixture() { EXPECT_EQ(engine.made, engine.disposed) << "objects left undisposed"; }
};

// Ink bounds of the non-white pixels: {left, top, right, bottom} inclusive.
struct Ink {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
// Only the lowest byte of the colour is compared, so the default threshold amounts to 0x80 there.
Ink InkOf(const DrawingCanvas& c, uint32_t threshold = 0x808080) {
  Ink ink;
  for (int y = 0; y < c.h.Height; ++y)
    for (int x = 0; x < c.h.Width; ++x)
      if ((c.Rgb(x, y) & 0xFF) < (threshold & 0xFF)) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
  return ink;
}

TEST(DrawText, FaceNamesTheEngineCannotMatchAreRenamed) {
  // fonts lists the creation calls in order: the requested name is tried first, then its
  // replacement. A name that is its own replacement, such as Times New Roman, therefore shows up
  // twice.
  struct Case {
    const char* face;
    Lines fonts;
  };
  const Case cases[] = {
      {"Times New Roman", {"font 'Times New Roman' style 0 em -9", "font 'Times New Roman' style 0 em -9"}},
      {"Times-Roman", {"font 'Times-Roman' style 0 em -9", "font 'Times New Roman' style 0 em -9"}},
      {"Courier  New", {"font 'Courier  New' style 0 em -9", "font 'Courier New' style 0 em -9"}},
      {"CourierNewPSMT", {"font 'CourierNewPSMT' style 0 em -9", "font 'Courier New' style 0 em -9"}},
      {"HelveticaNeue-Medium",
       {"font 'HelveticaNeue-Medium' style 0 em -9", "font 'Liberation Sans' style 0 em -9"}},
      {"Gill Sans", {"font 'Gill Sans' style 0 em -9", "font 'Gill Sans MT' style 0 em -9"}},
      {"courier new", {"font 'courier new' style 0 em -9"}},  // case counts
      {"Arial", {"font 'Arial' style 0 em -9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    Fixture f;
    vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, Desc(c.face, 12));
    ASSERT_NE(font, nullptr);
    // Disposing doesn't remove entries from the log, so the calls can still be checked afterwards.
    f.engine.DisposeObject(font);
    EXPECT_EQ(f.engine.With("font"), c.fonts);
  }
  // A face name filling all 32 bytes without a terminator stays inside them.
  Fixture f;
  DrawFontDesc full = Desc("", 12);
  // This overwrites the terminator too. The expected name has exactly 32 letters, so reading must
  // stop at the size of the field.
  std::memset(full.faceName, 'A', sizeof full.faceName);
  vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, full);
  ASSERT_NE(font, nullptr);
  f.engine.DisposeObject(font);
  EXPECT_EQ(f.engine.With("font"), (Lines{"font '" + std::string(32, 'A') + "' style 0 em -9"}));
}

TEST(DrawText, EmSizeAndStyleBits) {
  Fixture f;
  // With 150 dpi the size depends on the engine's resolution: 20 px * 72 / 150 = 9.6 points.
  f.engine.SetDpi(150);
  struct Case {
    int32_t weight;
    uint8_t italic, underline, strikeout;
    const char* font;
  };
  // Style bits are 1 bold, 2 italic, 4 underline and 8 strikeout, so 14 is the last three
  // together. Bold begins somewhere above weight 500 and no later than 600.
  const Case cases[] = {
      {600, 0, 0, 0, "font 'Arial' style 1 em -9.6"},
      {500, 0, 0, 0, "font 'Arial' style 0 em -9.6"},
      {400, 1, 1, 1, "font 'Arial' style 14 em -9.6"},
      {700, 2, 2, 2, "font 'Arial' style 1 em -9.6"},  // only 1 switches a byte on
  };
  for (const Case& c : cases) {
    // One engine serves all the cases, so the log is emptied before each.
    f.engine.calls.clear();
    DrawFontDesc d = Desc("Arial", 20, c.weight);
    d.italic = c.italic;
    d.underline = c.underline;
    d.strikeout = c.strikeout;
    vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, d);
    ASSERT_NE(font, nullptr);
    f.engine.DisposeObject(font);
    EXPECT_EQ(f.engine.With("font"), (Lines{c.font}));
  }
  // No font: nothing is drawn, measured or made, and the calls succeed.
  f.engine.calls.clear();
  const DrawFontDesc none = Desc("Arial", 0);
  EXPECT_EQ(DrawObjs_CreateFont(&f.engine, none), nullptr);
  EXPECT_EQ(DrawObjs_DrawText(&f.engine, "a", 1, &none, 0xFF000000, 0, 1, 1, 0, 0, 0, 0, nullptr), 1);
  // Starts non-zero to show that measuring without a font clears the result instead of leaving it.
  DrawTextSize size{5, 5};
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, "a", 1, &none, &size), 1);
  EXPECT_EQ(size.width, 0);
  EXPECT_TRUE(f.engine.With("text").empty());
  EXPECT_TRUE(f.engine.With("measure").empty());
}

TEST(DrawText, MeasuringAndItsEstimates) {
  Fixture f;
  DrawFontDesc d = Desc("Liberation Sans", 12);
  DrawTextSize size{};
  // The length given exceeds the text; the narrow form stops at the terminator, so only three
  // characters are measured.
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, "abc", 10, &d, &size), 1);
  EXPECT_EQ(f.engine.With("measure"), (Lines{"measure 'abc'"}));
  vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, d);
  double direct[2] = {};
  // Measures the same text with the same font directly on the engine, giving the reference for the
  // exact comparisons below and for the precise measurement at the end.
  ASSERT_EQ(f.engine.MeasureString("abc", 3, font, direct), 1);
  f.engine.DisposeObject(font);
  EXPECT_EQ(size.width, direct[0]);
  EXPECT_EQ(size.height, direct[1]);
  EXPECT_GT(size.width, 10);

  // With the engine refusing to measure, the calls still succeed and return characters * height *
  // 0.67: 3 * 12 * 0.67 = 24.12 wide and one height tall.
  f.engine.measureFails = true;
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, "abc", 10, &d, &size), 1);
  EXPECT_DOUBLE_EQ(size.width, 3 * 12 * 0.67);
  EXPECT_DOUBLE_EQ(size.height, 12);
  EXPECT_EQ(DrawObjs_MeasureTextW(&f.engine, L"abc", 10, &d, &size), 1);
  EXPECT_DOUBLE_EQ(size.width, 10 * 12 * 0.67);  // the caller's length
  // A known average width replaces the factor on the height: 3 * 7 = 21, and 4 * 7 = 28 when the
  // estimate is called directly.
  d.averageWidth = 7;
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, "abc", 3, &d, &size), 1);
  EXPECT_DOUBLE_EQ(size.width, 21);
  DrawObjs_EstimateTextSize(4, &d, &size);
  EXPECT_DOUBLE_EQ(size.width, 28);
  f.engine.measureFails = false;

  size = {3, 3};
  // Null text is a success with a zero size, while a missing result record is an error.
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, nullptr, 3, &d, &size), 1);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 0);
  EXPECT_EQ(DrawObjs_MeasureText(&f.engine, "a", 1, &d, nullptr), VK_ERR_INVALID_PARAMETER);

  // Precise: measured at a hundred times the size.
  f.engine.calls.clear();
  DrawTextSize precise{};
  d.averageWidth = 0;
  // The em of -900 is a hundred times the usual -9, and the width comes back scaled down to the
  // requested size. It may differ slightly from the direct width because of rounding at small
  // sizes, hence the half pixel.
  EXPECT_EQ(DrawObjs_MeasureTextPrecise(&f.engine, "abc", 3, &precise, d), 1);
  // The substitute of its own alias group: made twice.
  EXPECT_EQ(f.engine.With("font"), (Lines{"font 'Liberation Sans' style 0 em -900",
                                          "font 'Liberation Sans' style 0 em -900"}));
  EXPECT_NEAR(precise.width, direct[0], 0.5);
}

TEST(DrawText, MetricsAndTheirEstimate) {
  Fixture f;
  DrawFontDesc d = Desc("Liberation Sans", 32);
  DrawTextMetrics m{};
  EXPECT_EQ(DrawObjs_GetTextMetrics(&f.engine, &d, &m), 1);
  vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, d);
  const vkdrw::FontMetrics direct = font->GetTextMetrics(&f.engine, 96);
  f.engine.DisposeObject(font);
  // Compared byte by byte, so every field must be passed on unchanged from the font's own answer
  // at 96 dpi.
  EXPECT_EQ(std::memcmp(&m, &direct, sizeof m), 0);
  // 32 * 0.905 = 28.96 and 32 * 0.212 = 6.78, both rounded to whole pixels.
  EXPECT_EQ(m.ascent, 29);  // Liberation Sans: 0.905 em
  EXPECT_EQ(m.descent, 7);  // 0.212 em

  // The estimate works from the magnitude of logHeight: height is still 32 here, yet the first
  // value expected is 12.
  d.logHeight = -12;
  DrawObjs_EstimateFontMetrics(&d, &m);
  const int32_t want[9] = {12, 8, 3, 0, 0, 8, 3, 0, 0};
  EXPECT_EQ(std::memcmp(&m, want, sizeof want), 0);
  d.averageWidth = 5;
  DrawObjs_EstimateFontMetrics(&d, &m);
  EXPECT_EQ(m.averageWidth, 8);  // positive for the negated height

  // No font: the record stays zero.
  const DrawFontDesc none = Desc("Arial", 0);
  // A stale value that the call has to clear even though it has no font to ask.
  m.height = 99;
  EXPECT_EQ(DrawObjs_GetTextMetrics(&f.engine, &none, &m), 1);
  EXPECT_EQ(m.height, 0);

  char face[64] = {};
  EXPECT_EQ(DrawObjs_GetResolvedFaceName(&f.engine, &d, face, sizeof face), 1);
  EXPECT_STREQ(face, "Liberation Sans");
  // Room for three characters and the terminator. The error still leaves a usable, terminated
  // string.
  char small[4] = {};
  EXPECT_EQ(DrawObjs_GetResolvedFaceName(&f.engine, &d, small, sizeof small), VK_ERR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(small, "Lib");  // the requested face, cut to the buffer

  // Deliberately holds a bad pointer and a wrong count: the call must treat the record as output
  // only and neither read nor free what was in it.
  DrawCharWidths widths{reinterpret_cast<double*>(1), 7};
  EXPECT_EQ(DrawObjs_GetFontCharWidths(&f.engine, 'A', 'C', &d, &widths, 0), 1);
  // Both ends of the range are included, so A to C gives three widths.
  ASSERT_EQ(widths.count, 3);
  font = DrawObjs_CreateFont(&f.engine, d);
  double advances[3] = {};
  font->GetCharAdvances(&f.engine, 'A', 'C', advances, 0);
  f.engine.DisposeObject(font);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(widths.widths[i], advances[i]);
  // The array belongs to the caller, who frees it with V_LocalFree.
  V_LocalFree(widths.widths, VK_SRC);
  // A reversed range is refused and the pointer cleared, so after this error there is nothing to
  // free.
  EXPECT_EQ(DrawObjs_GetFontCharWidths(&f.engine, 'C', 'A', &d, &widths, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(widths.widths, nullptr);
}

// Line metrics from the font's own tables (values as fontTools reads them):
// the horizontal header with its gap, not the taller Windows values
// (Caladea 1.3 em, Carlito 1.22 em plus gap against 1.27 em).
TEST(DrawText, FontLineMetricsComeFromTheHorizontalHeader) {
  Fixture f;
  struct Case {
    const char* face;
    double height, ascent, descent, gap;
  };
  // Each height equals the font's units per em, so the results come out in the font's own units
  // and can be compared almost exactly.
  for (const Case& c : {Case{"Liberation Serif", 2048, 1825, 443, 87}, Case{"Carlito", 2048, 1536, 512, 452},
                        Case{"Caladea", 1000, 900, 250, 0}}) {
    SCOPED_TRACE(c.face);
    const DrawFontDesc d = Desc(c.face, c.height);
    double ascent = -1, descent = -1, gap = -1;
    ASSERT_EQ(DrawObjs_GetFontLineMetrics(&f.engine, &d, &ascent, &descent, &gap), 1);
    EXPECT_NEAR(ascent, c.ascent, 1e-9);
    EXPECT_NEAR(descent, c.descent, 1e-9);
    EXPECT_NEAR(gap, c.gap, 1e-9);
  }
  const DrawFontDesc none = Desc("Liberation Serif", 0);
  double ascent = -1, descent = -1, gap = -1;
  // Without a font this call returns 0, where the other metric calls above return 1. The three
  // values, set to -1 before, come back as zero.
  EXPECT_EQ(DrawObjs_GetFontLineMetrics(&f.engine, &none, &ascent, &descent, &gap), 0);
  EXPECT_EQ(ascent + descent + gap, 0);
  EXPECT_EQ(DrawObjs_GetFontLineMetrics(nullptr, &none, &ascent, &descent, &gap), VK_ERR_INVALID_PARAMETER);
}

TEST(DrawText, StandInForSegoeUiIsScaledOnRasterEnginesOnly) {
  Fixture f;
  const DrawFontDesc asked = Desc("Tahoma", 40);
  DrawTextMetrics plain{}, m{};
  DrawObjs_GetTextMetrics(&f.engine, &asked, &plain);
  // Makes the engine report this face for whatever was asked. plain was taken beforehand and is
  // the unscaled record that the later checks use.
  f.engine.reportFace = "Segoe UI";
  EXPECT_EQ(DrawObjs_GetTextMetricsEx(&f.engine, &asked, &m), 1);
  // Three fields are scaled, each by its own factor, and cut down to whole numbers rather than
  // rounded; ascent and average width stay as they were.
  EXPECT_EQ(m.height, int32_t(plain.height * 0.851));
  EXPECT_EQ(m.typoAscent, int32_t(plain.typoAscent * 0.836));
  EXPECT_EQ(m.typoDescent, int32_t(plain.typoDescent * 0.854));
  EXPECT_EQ(m.ascent, plain.ascent);
  EXPECT_EQ(m.averageWidth, plain.averageWidth);
  // Not for the face itself, not on other engine kinds, not for other faces.
  const DrawFontDesc segoe = Desc("Segoe UI", 40);
  DrawTextMetrics segoePlain{};
  DrawObjs_GetTextMetrics(&f.engine, &segoe, &segoePlain);
  EXPECT_EQ(DrawObjs_GetTextMetricsEx(&f.engine, &segoe, &m), 1);
  EXPECT_EQ(std::memcmp(&m, &segoePlain, sizeof m), 0);
  // Any kind other than raster turns the scaling off, even with the reported face still in place.
  f.engine.kind = 10;
  DrawObjs_GetTextMetricsEx(&f.engine, &asked, &m);
  EXPECT_EQ(std::memcmp(&m, &plain, sizeof m), 0);
  f.engine.kind = vkdrw::EngineKindRaster;
  // The reported name has to match in full; a longer name with the same beginning isn't scaled.
  f.engine.reportFace = "Segoe UI Light";
  DrawObjs_GetTextMetricsEx(&f.engine, &asked, &m);
  EXPECT_EQ(std::memcmp(&m, &plain, sizeof m), 0);
}

TEST(DrawText, DrawingCallsReachTheEngineAsGiven) {
  Fixture f;
  const DrawFontDesc d = Desc("Liberation Sans", 16);
  // 0xAABBGGRR: opaque blue.
  EXPECT_EQ(DrawObjs_DrawText(&f.engine, "ab", 2, &d, 0xFFFF0000, 3, 10, 20, 0, 0, 1, 2, nullptr), 1);
  // The log shows which engine call was chosen: a zero width and height draw at a point, one
  // non-zero side is enough for a rectangle, and an alternative text selects textEx.
  EXPECT_EQ(DrawObjs_DrawText(&f.engine, "cd", 2, &d, 0xFF000000, 0, 10, 20, 0, 5, 0, 0, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawText(&f.engine, "ef", 2, &d, 0xFF000000, 0, 10, 20, 30, 40, 0, 0, "alt"), 1);
  EXPECT_EQ(DrawObjs_DrawTextBox(&f.engine, "gh", 2, &d, 0xFF000000, 0, 1, 2, 3, 4, 0, 0), 1);
  EXPECT_EQ(DrawObjs_DrawTextBoxW(&f.engine, L"ij", 2, &d, 0xFF000000, 0, 1, 2, 0, 0, 0, 0), 1);
  EXPECT_EQ(DrawObjs_DrawTextFlagged(&f.engine, "kl", 2, &d, 0xFF000000, 0x20, 5, 6, 0, 0, 1), 1);
  // The numbers are the two alignments and then the option. The 0x20 given to DrawTextFlagged
  // arrives as 288, which is 0x20 + 0x100.
  EXPECT_EQ(f.engine.With("format"),
            (Lines{"format 1 2 3", "format 0 0 0", "format 0 0 0", "format 0 0 0", "format 0 0 0",
                   "format 1 2 288"}));
  // Colours come in with red in the low byte and reach the brush with blue there, so 0xFFFF0000
  // turns into ff0000ff.
  EXPECT_EQ(f.engine.With("brush").front(), "brush ff0000ff");
  EXPECT_EQ(f.engine.With("text"),
            (Lines{"text 'ab' at 10,20", "text 'cd' in 10,20 0x5", "textEx 'ef' 'alt' in 10,20 30x40",
                   "text 'gh' in 1,2 3x4", "textW 2 at 1,2", "text 'kl' at 5,6"}));
  // The "if text" forms skip empty runs without making anything.
  f.engine.calls.clear();
  EXPECT_EQ(DrawObjs_DrawTextIfText(&f.engine, "", 0, &d, 0, 0, 1, 1, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawTextIfText(&f.engine, nullptr, 3, &d, 0, 0, 1, 1, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawTextBox(&f.engine, nullptr, 2, &d, 0, 0, 1, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(DrawObjs_DrawTextFlagged(&f.engine, "x", 0, &d, 0, 0, 1, 1, 0, 0, 0), 1);
  EXPECT_TRUE(f.engine.calls.empty());
  // A failed draw is the call's status.
  EXPECT_LT(DrawObjs_DrawText(&f.engine, "x", 1, &d, 0xFF000000, 0, NAN, 1, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(DrawObjs_DrawText(nullptr, "x", 1, &d, 0, 0, 1, 1, 0, 0, 0, 0, nullptr), VK_ERR_INVALID_PARAMETER);
}

// Kept objects serve the next words of one font, colour and option, are made
// again when one of them changes, and draw the pixels the plain call draws.
TEST(DrawText, KeptObjectsServeLikeWords) {
  // Two separate engines, so that calls and pixels of the two ways of drawing can be compared side
  // by side.
  Fixture kept, plain;
  const DrawFontDesc d = Desc("Liberation Serif", 16);
  DrawFontDesc bold = d;
  bold.weight = 700;
  struct Word {
    const char* text;
    const DrawFontDesc* desc;
    uint32_t colour;
    int32_t option;
    double x;
  };
  const Word words[] = {{"ab", &d, 0xFF000000, 0, 10},    {"cd ", &d, 0xFF000000, 0, 40},
                        {"ef", &d, 0xFF000000, 4, 70},    {"gh", &d, 0xFF0000FF, 4, 100},
                        {"ij", &bold, 0xFF0000FF, 4, 130}, {"kl", &bold, 0xFF0000FF, 4, 160}};
  // All zero is the empty state, from which the first word makes its objects.
  DrawKeptText objects{};
  for (const Word& w : words) {
    const int32_t n = int32_t(std::strlen(w.text));
    EXPECT_EQ(DrawObjs_DrawTextKept(&objects, &kept.engine, w.text, n, w.desc, w.colour, w.option, w.x, 30), 1);
    EXPECT_EQ(DrawObjs_DrawText(&plain.engine, w.text, n, w.desc, w.colour, w.option, w.x, 30, 0, 0, 0, 0, nullptr),
              1);
  }
  EXPECT_EQ(kept.engine.With("text"), plain.engine.With("text"));
  // Made for the first word, the option change, the colour change and the bold font.
  EXPECT_EQ(kept.engine.With("font").size(), 4u);
  EXPECT_EQ(kept.engine.With("format"), (Lines{"format 0 0 0", "format 0 0 4", "format 0 0 4", "format 0 0 4"}));
  // The whole set is replaced on any change: the third word only has a new option, yet a second
  // black brush is made with it.
  EXPECT_EQ(kept.engine.With("brush"),
            (Lines{"brush ff000000", "brush ff000000", "brush ffff0000", "brush ffff0000"}));
  // The plain call makes a font for each of the six words, against four kept ones.
  EXPECT_EQ(plain.engine.With("font").size(), 6u);
  DrawObjs_ReleaseKeptText(&objects);
  EXPECT_EQ(kept.engine.made, kept.engine.disposed);
  DrawObjs_ReleaseKeptText(&objects);  // released twice: nothing more
  // Makes sure that the last word really left ink, since two blank canvases would also be equal.
  EXPECT_GE(InkOf(kept.canvas).right, 160);
  EXPECT_TRUE(kept.canvas.bytes == plain.canvas.bytes);
  EXPECT_EQ(DrawObjs_DrawTextKept(nullptr, &kept.engine, "x", 1, &d, 0, 0, 1, 1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(DrawObjs_DrawTextKept(&objects, nullptr, "x", 1, &d, 0, 0, 1, 1), VK_ERR_INVALID_PARAMETER);
}

TEST(DrawText, RunsDrawnThroughACell) {
  Fixture f;
  // The table is opened, then the row, then the cell, each before anything is added to it or set
  // on it.
  GraphicsTable* t = GraphicsTable_Create(VK_SRC, &f.engine);
  t->Open();
  t->AddRows(1);
  t->GetRow(0)->Open();
  t->GetRow(0)->AddCells(1);
  GraphicsCell* cell = t->GetRow(0)->GetCell(0);
  cell->Open();
  // Only the margins are set, so any shift in the logged positions comes from them: 5 across and 2
  // down.
  GraphicsCellProperties p{};
  p.leftMargin = 5;
  p.topMargin = 2;
  cell->SetProperties(&p);
  const DrawFontDesc d = Desc("Liberation Sans", 16);
  EXPECT_EQ(DrawObjs_DrawTextToTarget(&f.engine, cell, "ab", 2, &d, 0xFF000000, 10, 20, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawTextToTarget(&f.engine, cell, "cd", 2, &d, 0xFF000000, 10, 20, 50, 9, 0, 0, 0, nullptr), 1);
  // With a link text the position stays 10,20: this path doesn't add the cell's margins.
  EXPECT_EQ(DrawObjs_DrawTextToTarget(&f.engine, cell, "ef", 2, &d, 0xFF000000, 10, 20, 0, 0, 0, 0, 0, "link"), 1);
  EXPECT_EQ(DrawObjs_DrawTextToTargetIfText(&f.engine, cell, "", 0, &d, 0, 10, 20, 0, 0, 0, 0, 0, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawTextViaTarget(&f.engine, cell, "gh", 2, &d, 0xFF000000, 1, 1, 0, 0, 0, 0, 0), 1);
  double next = 0;
  vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, d);
  double width[2] = {};
  f.engine.MeasureString("ij", 2, font, width);
  f.engine.DisposeObject(font);
  // The attempt is logged before the engine refuses it, which is why 'ij' appears twice in the
  // list below.
  EXPECT_EQ(DrawObjs_DrawTextAndAdvance(&f.engine, cell, 1, "ij", 2, &d, 30, 40, 4, nullptr,
                                        nullptr, &next),
            VK_ERR_INVALID_PARAMETER);  // the engine refuses a missing brush: no advance
  EXPECT_EQ(next, 0);
  vkdrw::Brush* brush = DrawObjs_CreateBrush(&f.engine, 0xFF000000, 0, 0);
  EXPECT_EQ(DrawObjs_DrawTextAndAdvance(&f.engine, cell, 1, "ij", 2, &d, 30, 40, 4, nullptr, brush, &next), 1);
  // The next position is start + measured width + spacing in the caller's coordinates; the cell's
  // margin of 5 isn't part of it, although the text itself is drawn at 35.
  EXPECT_DOUBLE_EQ(next, 30 + width[0] + 4);
  // Without a cell the text is drawn at the plain point, and the caller may leave out the next
  // position.
  EXPECT_EQ(DrawObjs_DrawTextAndAdvance(&f.engine, nullptr, 0, "kl", 2, &d, 30, 40, 0, nullptr, brush, nullptr), 1);
  EXPECT_EQ(DrawObjs_DrawTextAndAdvanceIfText(&f.engine, nullptr, 0, nullptr, 2, &d, 0, 0, 0, nullptr, brush, nullptr), 1);
  f.engine.DisposeObject(brush);
  EXPECT_EQ(f.engine.With("text"),
            (Lines{"text 'ab' at 15,22", "text 'cd' in 15,22 50x9", "textEx 'ef' 'link' in 10,20 0x0",
                   "text 'gh' at 6,3", "text 'ij' at 35,42", "text 'ij' at 35,42", "text 'kl' at 30,40"}));
  // The table is closed and freed before the fixture counts the objects.
  t->Close();
  GraphicsTable_Free(VK_SRC, t);
}

TEST(DrawText, JustifiedRunsSpreadTheExtraSpaces) {
  struct Case {
    const char* text;
    int32_t spaces, extra;
    const char* drawn;
  };
  // The extra spaces are shared evenly between the gaps, with the remainder going to the leftmost:
  // 5 over 2 gaps adds 3 and 2, and 2 over 3 gaps adds 1, 1 and 0. A zero or negative extra leaves
  // the text alone, and a text with no gaps must not lead to a division by zero.
  const Case cases[] = {
      {"a b c", 2, 5, "text 'a    b   c' at 4,5"},
      {"a b c d", 3, 2, "text 'a  b  c d' at 4,5"},
      {"a b c", 2, 2, "text 'a  b  c' at 4,5"},
      {"a b", 1, 0, "text 'a b' at 4,5"},
      {"a b", 1, -3, "text 'a b' at 4,5"},
      {"ab", 0, 4, "text 'ab' at 4,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Fixture f;
    const DrawFontDesc d = Desc("Liberation Sans", 16);
    EXPECT_EQ(DrawObjs_DrawJustifiedText(&f.engine, nullptr, 0, c.text, int32_t(std::strlen(c.text)), &d,
                                         4, 5, 0, 0xFF000000, c.spaces, c.extra, 0, nullptr),
              1);
    EXPECT_EQ(f.engine.With("text"), (Lines{c.drawn}));
  }
  Fixture f;
  const DrawFontDesc d = Desc("Liberation Sans", 16);
  EXPECT_EQ(DrawObjs_DrawJustifiedText(&f.engine, nullptr, 0, "a b", 3, &d, 4, 5, 7, 0xFF000000, 1, 2, 1, "x"), 1);
  // Empty text succeeds without drawing but still makes its format, so the format appears twice
  // below and the text once. The "if text" forms differ in this.
  EXPECT_EQ(DrawObjs_DrawJustifiedText(&f.engine, nullptr, 0, "", 0, &d, 4, 5, 7, 0xFF000000, 1, 2, 1, "x"), 1);
  EXPECT_EQ(f.engine.With("text"), (Lines{"textEx 'a   b' 'x' in 4,5 0x0"}));
  EXPECT_EQ(f.engine.With("format"), (Lines{"format 1 0 7", "format 1 0 7"}));
}

TEST(DrawText, CharacterSpacedRuns) {
  Fixture f;
  const DrawFontDesc d = Desc("Liberation Sans", 20);
  vkdrw::Font* font = DrawObjs_CreateFont(&f.engine, d);
  double a[2] = {}, e[2] = {};
  f.engine.MeasureString("a", 1, font, a);
  // Two bytes of UTF-8 forming one character: it must be measured and drawn as a whole, not byte
  // by byte.
  f.engine.MeasureString("\xC3\xA9", 2, font, e);
  f.engine.DisposeObject(font);
  f.engine.calls.clear();
  // The literal is split because the hex escape would otherwise take the letter b as another
  // digit. The length of 4 counts bytes, not characters.
  EXPECT_EQ(DrawObjs_DrawTextCharSpaced(&f.engine, "a\xC3\xA9" "b", 4, &d, 0, 0xFF000000, 10, 30, 3), 1);
  char want[3][64];
  std::snprintf(want[0], 64, "text 'a' at 10,30");
  // Each character starts at the previous start plus that character's own measured width plus the
  // spacing of 3. %g has to produce the same digits as the engine's log.
  std::snprintf(want[1], 64, "text '\xC3\xA9' at %g,30", 10 + a[0] + 3);
  std::snprintf(want[2], 64, "text 'b' at %g,30", 10 + a[0] + 3 + e[0] + 3);
  EXPECT_EQ(f.engine.With("text"), (Lines{want[0], want[1], want[2]}));
  // A failed draw does not stop the run; the last status is returned.
  EXPECT_EQ(DrawObjs_DrawTextCharSpaced(&f.engine, "ab", 2, &d, 0, 0xFF000000, NAN, 30, 3),
            VK_ERR_INVALID_PARAMETER);
  // A length of zero succeeds whatever the text holds.
  EXPECT_EQ(DrawObjs_DrawTextCharSpaced(&f.engine, "ab", 0, &d, 0, 0xFF000000, 0, 0, 3), 1);
}

TEST(DrawText, OutlinesAddedToAPath) {
  Fixture f;
  const DrawFontDesc d = Desc("Liberation Sans", 40);
  vkdrw::GraphicsPath* path = nullptr;
  // The path starts as null and is made by the call; the caller disposes it. The pair 2, 3 reaches
  // the format as 1, 2, and the pair 4, 9 further down as 4, 0.
  EXPECT_EQ(DrawObjs_AddTextToPath(&f.engine, &d, "Hi", 2, 20, 10, 2, 3, 0, &path), 1);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(f.engine.With("format"), (Lines{"format 1 2 0"}));
  vkdrw::RectD bounds{};
  ASSERT_EQ(path->GetBounds(&bounds, nullptr, nullptr), 1);
  EXPECT_GT(bounds.width, 10);
  EXPECT_GT(bounds.height, 20);
  f.engine.DisposeObject(path);
  f.engine.calls.clear();
  EXPECT_EQ(DrawObjs_AddTextToPath(&f.engine, &d, "Hi", 2, 20, 10, 4, 9, 0, &path), 1);
  EXPECT_EQ(f.engine.With("format"), (Lines{"format 4 0 0"}));
  f.engine.DisposeObject(path);
}

TEST(DrawText, CharacterSizeCache) {
  Fixture f;
  DrawFontMetricsCache cache{};
  DrawFontDesc d = Desc("Liberation Sans", 16);
  DrawTextSize size{};
  // A result of 2 means the cache doesn't handle the request: the character lies outside its
  // slots, or the face doesn't begin with a letter. The engine isn't touched, so the caller has to
  // measure in some other way.
  EXPECT_EQ(DrawObjs_GetCachedCharSize(&f.engine, &cache, 0xE9, &size, d), 2);
  EXPECT_EQ(DrawObjs_GetCachedCharSize(&f.engine, &cache, 0x141, &size, d), 2);  // no slot
  EXPECT_EQ(DrawObjs_GetCachedCharSize(&f.engine, &cache, 'W', &size, Desc("9 Sans", 16)), 2);
  EXPECT_TRUE(f.engine.calls.empty());
  // The first request measures the character at a hundred times the size (16 px is 12 points,
  // hence -1200) and fills the slot; the second is answered without the engine.
  EXPECT_EQ(DrawObjs_GetCachedCharSize(&f.engine, &cache, 'W', &size, d), 1);
  EXPECT_EQ(f.engine.With("measure"), (Lines{"measure 'W'"}));
  EXPECT_EQ(f.engine.With("font").back(), "font 'Liberation Sans' style 0 em -1200");
  DrawTextSize again{};
  EXPECT_EQ(DrawObjs_GetCachedCharSize(&f.engine, &cache, 'W', &again, d), 1);
  EXPECT_EQ(f.engine.With("measure").size(), 1u);  // from the slot
  EXPECT_EQ(again.width, size.width);
  DrawTextSize direct{};
  DrawObjs_MeasureTextPrecise(&f.engine, "W", 1, &direct, d);
  // The cached width must equal what the precise measurement gives, so that callers can mix the
  // two.
  EXPECT_DOUBLE_EQ(size.width, direct.width);
  // Many fonts of one initial: the list grows past its first twenty entries.
  for (int i = 0; i < 30; ++i) {
    // Sizes from 10 to 39 make all thirty fonts different, so none can reuse an earlier entry. The
    // small and capital initials both belong under L.
    DrawFontDesc other = Desc(i % 2 ? "liberation Serif" : "Liberation Sans", 10 + i, i % 3 ? 400 : 700);
    ASSERT_EQ(DrawObjs_GetCachedFontMetrics(&f.engine, &cache, 'x', &size, other), 1);
    EXPECT_GT(size.width, 0);
  }
  ASSERT_NE(cache.lists['L' - 'A'], nullptr);
  DrawObjs_FreeFontMetricsCache(&cache);
  // Freeing also clears the pointers, so the same cache can be used again, as happens below. A
  // null cache is accepted.
  for (DrawFontMetricsList* list : cache.lists) EXPECT_EQ(list, nullptr);
  DrawObjs_FreeFontMetricsCache(nullptr);
  // Out of memory leaves no list behind.
  const int64_t limit = V_GetMemoryLimit();
  // Leaves 64 bytes beyond what is already used or reserved, too little for a new list.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 64);
  const int32_t status = DrawObjs_GetCachedFontMetrics(&f.engine, &cache, 'x', &size, d);
  // The old limit is restored before any check, so that a failing one can still allocate and later
  // tests aren't affected.
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(cache.lists['L' - 'A'], nullptr);
}

// The ink of a drawn run against the font's metrics: the baseline sits an
// ascent below the point, a capital stands its cap height above it, and the
// run is as wide as it measures.
TEST(DrawText, DrawnInkMatchesTheFontMetrics) {
  Fixture f;
  const DrawFontDesc d = Desc("Liberation Sans", 40);
  DrawTextMetrics m{};
  DrawObjs_GetTextMetrics(&f.engine, &d, &m);
  EXPECT_EQ(DrawObjs_DrawText(&f.engine, "HH", 2, &d, 0xFF000000, 0, 20, 30, 0, 0, 0, 0, nullptr), 1);
  const Ink ink = InkOf(f.canvas);
  // 30 + 36.2 = 66.2 for the baseline. The cap height is 27.5, so the top of the letters is
  // expected near 38.7.
  const double baseline = 30 + 40 * 0.905;  // Liberation Sans ascent 1854/2048
  const double capHeight = 40 * 1409.0 / 2048;
  // The ink edges are inclusive pixel numbers, so the lower and right edges need one more to give
  // the boundary of the ink.
  EXPECT_NEAR(ink.bottom + 1, baseline, 1.0);
  EXPECT_NEAR(ink.top, baseline - capHeight, 1.0);
  EXPECT_NEAR(30 + m.ascent, baseline, 1.0);
  DrawTextSize size{};
  DrawObjs_MeasureText(&f.engine, "HH", 2, &d, &size);
  // H: left side bearing 0.079 em on each side of its stems.
  EXPECT_NEAR(ink.left, 20 + 40 * 0.079, 1.0);
  // The measured width includes the empty space on both sides of the letters, so one bearing is
  // taken off at the right: 40 * 0.079 = 3.16 px.
  EXPECT_NEAR(ink.right + 1, 20 + size.width - 40 * 0.079, 1.0);
}

}  // namespace
