// Text: face resolution, metrics, measuring that agrees with drawing,
// wrapping and fitting, anchors, decorations and concurrent measuring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>

#include "TestBitmap.h"
#include "vkstatus.h"

namespace {

// Pixels compare as 0xRRGGBB without alpha. White is the untouched background that Ink is told to
// ignore, so a glyph's soft edge pixels count as ink along with its black ones.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0;

// A null font and a failed call both give an empty string, so a comparison with a real name fails
// instead of crashing. Check for empty separately where only inequality is tested.
std::string Family(vkdrw::Font* f) {
  char buf[256];
  return f && f->GetFamilyName(buf, sizeof buf) == 1 ? buf : "";
}

TEST(Text, SubstitutionReportsTheFaceUsed) {
  EngineHolder e(nullptr);
  struct Case { const char* request; const char* face; };
  const Case cases[] = {{"Liberation Sans", "Liberation Sans"}, {"Arial", "Liberation Sans"},
                        {"Times New Roman", "Liberation Serif"}, {"Calibri", "Carlito"},
                        {"Cambria", "Caladea"}, {"DejaVu Sans", "DejaVu Sans"}};
  // The name reported is that of the face in use, not of the request: asking for "Arial" must give
  // "Liberation Sans". The table therefore needs these substitute fonts installed.
  for (const Case& c : cases) {
    vkdrw::Font* f = e.Font(c.request, 12);
    ASSERT_NE(f, nullptr) << c.request;
    EXPECT_EQ(Family(f), c.face) << c.request;
    char face[50];
    EXPECT_EQ(f->GetFaceName(face, sizeof face), 1);
    EXPECT_STREQ(face, c.face);
    EXPECT_EQ(f->HasFamilyName(c.face), 1);
  }
  // Never fails where a similar face exists; the name tells the truth.
  vkdrw::Font* f = e.Font("No Such Family 123", 12);
  ASSERT_NE(f, nullptr);
  EXPECT_NE(Family(f), "No Such Family 123");
  EXPECT_FALSE(Family(f).empty());
  // Asked in lower case, so a match that ignores case cannot find the requested name kept anywhere
  // in the font either.
  EXPECT_EQ(f->HasFamilyName("no such family 123"), 0);
  // Four bytes hold three letters and the terminator, so this relies on the fallback's name being
  // longer. The call must report the short buffer, not hand back a cut name.
  char tiny[4];
  EXPECT_EQ(f->GetFamilyName(tiny, sizeof tiny), VK_ERR_BUFFER_TOO_SMALL);
  wchar_t wide[64];
  // The wide variant takes its capacity in elements, 64, where the narrow calls above pass bytes.
  EXPECT_EQ(e.Font("Arial", 12)->GetFamilyNameW(wide, 64), 1);
  EXPECT_EQ(std::wstring(wide), L"Liberation Sans");
  // Style: a real bold face reports bold.
  EXPECT_EQ(e.Font("Liberation Sans", 12, vkdrw::FontStyleBold | vkdrw::FontStyleUnderline)->GetStyle(),
            uint32_t(vkdrw::FontStyleBold | vkdrw::FontStyleUnderline));
  // Starts null and must still be null after both refusals. NaN needs its own case because every
  // ordered comparison with it is false, so a test such as size <= 0 would let it through.
  vkdrw::Font* bad = nullptr;
  EXPECT_EQ(e.e->CreateFont(&bad, nullptr, "Arial", 0, std::nan("")), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->CreateFont(&bad, nullptr, "Arial", 0, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(bad, nullptr);
}

TEST(Text, MetricsGlyphsWidthsAndTables) {
  EngineHolder e(nullptr);
  vkdrw::Font* f = e.Font("Liberation Sans", 72);  // 72 pt at 96 dpi = 96 px em
  ASSERT_NE(f, nullptr);
  // With a 96 px em the ascent is 1854 * 96 / 2048 = 86.9, rounded to 87, and the descent 434 * 96
  // / 2048 = 20.3, rounded to 20.
  const vkdrw::FontMetrics m = f->GetMetrics(e.e, 96);
  // Liberation Sans: upem 2048, winAscent 1854, winDescent 434 (Arial's).
  EXPECT_EQ(m.ascent, int(std::lround(1854 * 96.0 / 2048)));
  EXPECT_EQ(m.descent, int(std::lround(434 * 96.0 / 2048)));
  EXPECT_GE(m.height, m.ascent + m.descent);
  EXPECT_GT(m.avgCharWidth, 0);
  EXPECT_EQ(f->GetUnitsPerEm(e.e), 2048);
  // These widths are in design units and do not depend on the font's size: 1366 of 2048 for "A".
  // The ABC widths below are in pixels at the font's size, where the same advance is 1366 * 96 /
  // 2048 = 64.
  uint16_t widths[256];
  EXPECT_EQ(f->GetCharWidths(e.e, widths), 1);
  EXPECT_EQ(widths['A'], 1366);  // Arial-compatible advance
  EXPECT_EQ(widths[' '], 569);
  // The character range includes both ends, so 'A' to 'B' fills two entries.
  vkdrw::AbcWidth abc[2];
  EXPECT_EQ(f->GetCharABCWidths(e.e, 'A', 'B', abc), 1);
  EXPECT_EQ(abc[0].a + abc[0].b + abc[0].c, int(std::lround(1366 * 96.0 / 2048)));
  // There is one output glyph per input unit, not per character: the surrogate pair for U+1F600
  // takes two slots, and its second half reads 0.
  const wchar_t text[] = {L'A', 0xD83D, 0xDE00, L'z'};
  uint16_t glyphs[4];
  EXPECT_EQ(f->GetGlyphIndices(e.e, text, 4, glyphs), 1);
  EXPECT_NE(glyphs[0], 0);
  EXPECT_EQ(glyphs[2], 0);  // second half of the pair
  // A null buffer asks only for the table's length. The length written here then serves as the
  // capacity for the read into head.
  uint32_t len = 0;
  EXPECT_EQ(f->GetFontData(e.e, vkdrw::FontTableHead, 0, nullptr, &len), 1);
  EXPECT_EQ(len, 54u);
  uint8_t head[54];
  EXPECT_EQ(f->GetFontData(e.e, vkdrw::FontTableHead, 0, head, &len), 1);
  // Font tables are big-endian whatever the machine, so the value is put together byte by byte:
  // 0x08, 0x00 is 2048.
  EXPECT_EQ(head[18] << 8 | head[19], 2048);  // unitsPerEm
  uint8_t two[2];
  uint32_t n2 = 2;
  EXPECT_EQ(f->GetFontData(e.e, vkdrw::FontTableHead, 18, two, &n2), 1);
  EXPECT_EQ(two[0] << 8 | two[1], 2048);
  // The length goes in by address and the call may change it, so it is set again. Offset 60 lies
  // beyond the table's 54 bytes and must give a position error, not a short read.
  n2 = 2;
  EXPECT_EQ(f->GetFontData(e.e, vkdrw::FontTableHead, 60, two, &n2), VK_ERR_BAD_POSITION);
  // With no buffer the result is the size needed, with a large enough one the bytes written, and
  // with one too small 0xFFFFFFFF. Callers must test for that last value before using the result
  // as a length.
  const uint32_t fileSize = f->GetFontFile(nullptr, 0);
  ASSERT_GT(fileSize, 1000u);
  std::vector<uint8_t> file(fileSize);
  EXPECT_EQ(f->GetFontFile(file.data(), fileSize), fileSize);
  EXPECT_EQ(file[0], 0);
  EXPECT_EQ(file[1], 1);  // TrueType sfnt version 1.0
  EXPECT_EQ(f->GetFontFile(file.data(), 8), 0xFFFFFFFFu);
  EXPECT_EQ(f->GetFontData(e.e, vkdrw::FontTableWholeFont, 0, nullptr, &len), 1);
  EXPECT_EQ(len, fileSize);
}

TEST(Text, MeasuredBoxHoldsTheInk) {
  TestBitmap bmp(400, 120, 24);
  EngineHolder e(&bmp.h);
  vkdrw::Font* f = e.Font("Liberation Serif", 24, vkdrw::FontStyleItalic);
  ASSERT_NE(f, nullptr);
  // The capital, the slanted f and the descenders of j, g, y and p reach towards the edges of the
  // measured box.
  const char* text = "Quick fjord, gypsy!";
  double size[2];
  ASSERT_EQ(e.e->MeasureString(text, -1, f, size), 1);
  EXPECT_GT(size[0], 100);
  EXPECT_NEAR(size[1], f->GetHeight(e.e), 1e-9);
  // Without a format the point is the top left corner of the text, not its baseline, which is why
  // no ink may lie above row 30.
  const vkdrw::PointD at{20, 30};
  ASSERT_EQ(e.e->DrawStringAt(text, -1, f, e.Brush(kBlack), &at, nullptr), 1);
  int x0, y0, x1, y1;
  ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
  EXPECT_GE(x0, 20 - 2);  // italic overhang may reach a pixel or two
  EXPECT_LE(x1, int(20 + size[0]) + 3);
  EXPECT_GE(y0, 30);
  EXPECT_LE(y1, int(30 + size[1]));
  // Spaces count: " " alone has width.
  ASSERT_EQ(e.e->MeasureString(" ", 1, f, size), 1);
  EXPECT_GT(size[0], 0);
  const wchar_t wide[] = L"ab";
  double ws[2];
  ASSERT_EQ(e.e->MeasureStringW(wide, -1, f, ws), 1);
  ASSERT_EQ(e.e->MeasureString("ab", 2, f, size), 1);
  EXPECT_DOUBLE_EQ(ws[0], size[0]);
  EXPECT_EQ(e.e->MeasureString("ab", 2, nullptr, size), VK_ERR_INVALID_PARAMETER);
  // In inches a 24-point line measures a third of an inch and more.
  double px[2];
  // Measured again because size is overwritten in the new unit below. The font stays 24 points, a
  // 32 px em, and only the unit of the result changes: 32 / 96 is a third of an inch.
  ASSERT_EQ(e.e->MeasureString("ab", 2, f, px), 1);
  ASSERT_EQ(e.e->SetPageMode(vkdrw::PageInch), 1);
  ASSERT_EQ(e.e->MeasureString("ab", 2, f, size), 1);
  EXPECT_NEAR(size[0], px[0] / 96, 1e-9);
  EXPECT_NEAR(size[1], px[1] / 96, 1e-9);
}

TEST(Text, AnchorsTopBaselineBottom) {
  struct Case { int lineAlign; int expectTopOffset; };  // relative to y = 60
  // Each anchor gets a fresh bitmap, since ink left from the one before would widen the box that
  // Ink finds.
  for (int anchor : {vkdrw::AlignNear, vkdrw::AlignBaseline, vkdrw::AlignFar}) {
    TestBitmap bmp(200, 120, 24);
    EngineHolder e(&bmp.h);
    vkdrw::Font* f = e.Font("Liberation Sans", 30);
    const vkdrw::FontMetrics m = f->GetMetrics(e.e, 96);
    const vkdrw::PointD at{10, 60};
    ASSERT_EQ(e.e->DrawStringAt("HHH", 3, f, e.Brush(kBlack), &at, e.Format(0, anchor, 0)), 1);
    int x0, y0, x1, y1;
    ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
    // The bottom of "H" sits on the baseline.
    const double baseline = anchor == vkdrw::AlignNear ? 60 + m.ascent
                            : anchor == vkdrw::AlignBaseline ? 60.0
                                                             : 60 - f->GetHeight(e.e) + m.ascent;
    // Ink gives the last inked row, and the baseline is the edge beneath it, hence the + 1. For
    // the near anchor, a 40 px em has an ascent of 1854 * 40 / 2048, about 36, so the baseline
    // falls near 96.
    EXPECT_NEAR(y1 + 1, baseline, 1.5) << "anchor " << anchor;
  }
}

TEST(Text, CentredAndRightAlignedInRectangle) {
  TestBitmap bmp(300, 60, 24);
  EngineHolder e(&bmp.h);
  vkdrw::Font* f = e.Font("Liberation Sans", 14);
  const vkdrw::RectD r{0, 0, 300, 60};
  ASSERT_EQ(e.e->DrawStringInRect("I", 1, f, e.Brush(kBlack), &r, e.Format(1, 1, 0)), 1);
  int x0, y0, x1, y1;
  ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
  EXPECT_NEAR((x0 + x1) / 2.0, 150, 2);
  // The vertical slack is wider because the line's box is what gets centred, and it includes room
  // for descenders that "I" does not use.
  EXPECT_NEAR((y0 + y1) / 2.0, 30, 5);
  TestBitmap bmp2(300, 60, 24);
  EngineHolder e2(&bmp2.h);
  ASSERT_EQ(e2.e->DrawStringInRect("I", 1, e2.Font("Liberation Sans", 14), e2.Brush(kBlack), &r,
                                   e2.Format(2, 0, 0)), 1);
  ASSERT_TRUE(bmp2.Ink(kWhite, x0, y0, x1, y1));
  // The rectangle ends at 300, so the narrow letter must lie wholly within its last ten pixels.
  EXPECT_GT(x0, 290);
}

TEST(Text, WrappingAndFitting) {
  EngineHolder e(nullptr);
  vkdrw::Font* f = e.Font("Liberation Sans", 12);
  const double lh = f->GetHeight(e.e);
  double size[2];
  e.e->MeasureString("word ", 5, f, size);
  // The width of one word with its trailing space is the yardstick for the layouts below, so the
  // cases do not depend on exact font metrics.
  const double word = size[0];
  const wchar_t* text = L"word word word word";
  vkdrw::StringFormat* wrap = e.Format(0, 0, 0);
  vkdrw::StringFormat* nowrap = e.Format(0, 0, vkdrw::FormatNoWrap);
  struct Case {
    double width, height;
    vkdrw::StringFormat* format;
    int fitted, lines;
    double measuredHeight;
  };
  // Fitted counts characters, spaces included: the text has 4 * 4 + 3 = 19, and the first line,
  // "word word ", has 10. When the height is under one line, fitted is still 10 while lines and
  // height are 0, so fitted alone does not tell whether anything shows.
  const Case cases[] = {
      {word * 2.2, 100, wrap, 19, 2, 2 * lh},       // two words per line
      {word * 2.2, lh * 1.5, wrap, 10, 1, lh},     // only one whole line fits
      {word * 2.2, lh * 0.5, wrap, 10, 0, 0},      // does not fit vertically
      {word * 2.2, 100, nowrap, 10, 1, lh},        // rest of the line dropped
      {0, 0, wrap, 19, 1, lh},                     // unbounded
  };
  for (const Case& c : cases) {
    // The origin is not zero, so the check on out.x shows that the result is placed in the layout
    // rectangle and not at 0.
    const vkdrw::RectD layout{5, 7, c.width, c.height};
    vkdrw::RectD out{};
    // No valid result is -1, so a count the call leaves unwritten fails the comparison.
    int32_t fitted = -1, lines = -1;
    ASSERT_EQ(e.e->MeasureStringLayoutW(text, -1, f, &layout, c.format, &out, &fitted, &lines), 1);
    EXPECT_EQ(fitted, c.fitted) << c.width << "x" << c.height;
    EXPECT_EQ(lines, c.lines) << c.width << "x" << c.height;
    EXPECT_NEAR(out.height, c.measuredHeight, 1e-6);
    EXPECT_EQ(out.x, 5);
    // A width of 0 means no limit, so there is no bound to hold the result to.
    if (c.width > 0) {
      EXPECT_LE(out.width, c.width + 1e-9);
    }
  }
  // A surrogate pair counts as one fitted character.
  const wchar_t pair[] = {L'a', 0xD835, 0xDC00, L'b', 0};
  // Zero width and height again mean unbounded, which keeps wrapping out of the counts that
  // follow.
  const vkdrw::RectD big{0, 0, 0, 0};
  vkdrw::RectD out{};
  int32_t fitted = 0, lines = 0;
  ASSERT_EQ(e.e->MeasureStringLayoutW(pair, 4, f, &big, wrap, &out, &fitted, &lines), 1);
  EXPECT_EQ(fitted, 3);
  // Empty text: nothing to show.
  ASSERT_EQ(e.e->MeasureStringLayoutW(L"", 0, f, &big, wrap, &out, &fitted, &lines), 1);
  EXPECT_EQ(fitted, 0);
  // Only a height under one unit is asked for, not exactly 0, so callers should not compare an
  // empty text's height with zero.
  EXPECT_LT(out.height, 1);
  // "i" estimates capacity.
  const vkdrw::RectD page{0, 0, 500, 500};
  ASSERT_EQ(e.e->MeasureStringLayoutW(L"i", 1, f, &page, wrap, &out, &fitted, &lines), 1);
  EXPECT_GT(out.width, 0);
  EXPECT_EQ(fitted, 1);
  // UTF-8 counts bytes.
  ASSERT_EQ(e.e->MeasureStringLayout("\xC3\xA9t\xC3\xA9", -1, f, &big, wrap, &out, &fitted, &lines), 1);
  // Two bytes for each accented letter and one for "t" make 5, though only three characters are
  // shown.
  EXPECT_EQ(fitted, 5);
}

TEST(Text, WrappedDrawingStaysInItsRectangleAndUnderlines) {
  TestBitmap bmp(200, 200, 24);
  EngineHolder e(&bmp.h);
  vkdrw::Font* f = e.Font("Liberation Sans", 12, vkdrw::FontStyleUnderline);
  const vkdrw::RectD r{20, 20, 80, 150};
  ASSERT_EQ(e.e->DrawStringInRect("alpha beta gamma delta epsilon zeta eta theta", -1, f, e.Brush(kBlack), &r,
                                  nullptr), 1);
  int x0, y0, x1, y1;
  ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
  EXPECT_GE(x0, 20);
  // The rectangle runs from 20 to 20 + 80 = 100, and its right edge is exclusive.
  EXPECT_LT(x1, 100);
  EXPECT_GT(y1 - y0, 3 * f->GetHeight(e.e));  // wrapped into several lines
  // Underline: a run of ink along one row.
  int longest = 0;
  for (int y = y0; y <= y1; ++y) {
    int run = 0;
    for (int x = x0; x <= x1; ++x) {
      run = bmp.Rgb(x, y) != kWhite ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  // At 12 points the em is 16 px, so no single letter gives an unbroken run of over 30 pixels; the
  // underline, which also passes beneath the spaces, does.
  EXPECT_GT(longest, 30);
}

TEST(Text, DirectGlyphsAgreeWithCairoText) {
  // A solid brush takes the glyph-cache path, a one-colour gradient the
  // Cairo path: the ink must land in the same place.
  int box[2][4];
  for (int pass = 0; pass < 2; ++pass) {
    TestBitmap bmp(300, 80, 24);
    EngineHolder e(&bmp.h);
    vkdrw::Font* f = e.Font("Liberation Serif", 20, vkdrw::FontStyleBold);
    // The fractional position makes both paths deal with a start between pixels. They may differ
    // by one pixel on each side of the box but no more.
    const vkdrw::PointD at{10.3, 20.6};
    vkdrw::Brush* brush = e.Brush(kBlack);
    if (pass == 1) {
      // Both stops are the same opaque black, so the gradient changes the path taken and not the
      // colour.
      const vkdrw::PointD a{0, 0}, z{300, 0};
      const vkdrw::Color black{255, 0, 0, 0};
      vkdrw::LinearGradientBrush* g = nullptr;
      ASSERT_EQ(e.e->CreateLinearGradientBrush(&g, &a, &z, &black, &black), 1);
      brush = e.Keep(g);
    }
    ASSERT_EQ(e.e->DrawStringAt("Hamburgefonts", -1, f, brush, &at, nullptr), 1);
    ASSERT_TRUE(bmp.Ink(kWhite, box[pass][0], box[pass][1], box[pass][2], box[pass][3]));
  }
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(box[0][k], box[1][k], 1) << k;
}

TEST(Text, ConcurrentMeasuringOnOneEngine) {
  EngineHolder e(nullptr);
  vkdrw::Font* shared = e.Font("Liberation Sans", 11);
  // Measured before any thread starts and only read afterwards, so the workers can share it
  // without a lock.
  double expect[2];
  ASSERT_EQ(e.e->MeasureString("Concurrent text 123", -1, shared, expect), 1);
  std::vector<std::thread> threads;
  // Workers only count failures, and the total is checked after the joins. It must be atomic
  // because all eight add to it.
  std::atomic<int> bad{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      const char* families[] = {"Liberation Serif", "DejaVu Sans", "Carlito", "Arial"};
      for (int i = 0; i < 50; ++i) {
        vkdrw::Font* own = nullptr;
        // The thread number shifts the family list, so threads at the same step ask for different
        // faces, while sizes run from 10 to 14. Face lookup and font creation thus overlap with
        // the measuring of the shared font.
        if (e.e->CreateFont(&own, nullptr, families[(t + i) % 4], 0, 10 + i % 5) != 1) ++bad;
        double s[2];
        // The comparison is exact: measuring the same font again must give the same double,
        // whatever the other threads do.
        if (e.e->MeasureString("Concurrent text 123", -1, shared, s) != 1 || s[0] != expect[0]) ++bad;
        if (own && e.e->MeasureStringW(L"abc \x4E2D", -1, own, s) != 1) ++bad;
        // Each round gives back its own font. The shared one must outlive every thread.
        if (own) e.e->DisposeObject(own);
      }
    });
  }
  // The workers hold references to the engine holder, expect and bad, so all must finish before
  // these locals go out of scope.
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
}

// Text past the glyph sizes FreeType takes is outlined at one it takes and
// scaled back: the outline keeps its proportion to the size.
TEST(Text, HugeTextOutlinesScaleWithTheirSize) {
  EngineHolder e(nullptr);
  // Builds a new font and path for each size and gives the height of the "O" outline, or -1 if a
  // step fails, which no expected ratio can match.
  auto height = [&](double size) {
    vkdrw::Font* f = e.Font("DejaVu Sans", size);
    vkdrw::GraphicsPath* p = e.Path();
    const vkdrw::PointD at{0, 0};
    vkdrw::RectD b{};
    if (p->AddString(e.e, "O", 1, f, &at, nullptr) != 1 || p->GetBounds(&b, nullptr, nullptr) != 1) return -1.0;
    return b.height;
  };
  const double base = height(20);
  // Guards the divisions below against a zero height or the -1 of a failed outline.
  ASSERT_GT(base, 15);
  for (double size : {2e4, 6e4, 1e5, 1e6}) {
    SCOPED_TRACE(size);
    // The slack is one percent of the expected ratio: for 2e4 the ratio is 1000 and may be off by
    // 10.
    EXPECT_NEAR(height(size) / base, size / 20, size / 20 * 0.01);
  }
}

// A text's outline holds every glyph wherever it stands: a long line of
// small letters, and one placed far from the origin, span all their letters.
TEST(Text, OutlineKeepsGlyphsFarFromOrigin) {
  EngineHolder e(nullptr);
  const std::string text(40, 'H');
  for (double size : {8.0, 11.0, 24.0}) {
    for (double x : {0.0, 500.0, -3000.0, 1e5}) {
      SCOPED_TRACE(size);
      SCOPED_TRACE(x);
      vkdrw::Font* f = e.Font("DejaVu Sans", size);
      double advance[2]{};
      ASSERT_EQ(e.e->MeasureString(text.c_str(), int32_t(text.size()), f, advance), 1);
      vkdrw::GraphicsPath* p = e.Path();
      // The vertical offset is twice the horizontal one, so the text moves far along both axes and
      // mixing them up would show.
      const vkdrw::PointD at{x, 2 * x};
      vkdrw::RectD b{};
      ASSERT_EQ(p->AddString(e.e, text.c_str(), int32_t(text.size()), f, &at, nullptr), 1);
      ASSERT_EQ(p->GetBounds(&b, nullptr, nullptr), 1);
      EXPECT_NEAR(b.x, x, size);
      EXPECT_GT(b.y, 2 * x);
      // Losing five of the 40 letters at an end leaves at most 35 / 40 = 0.875 of the advance and
      // fails. The full advance is the upper bound, because the outline leaves out the blank
      // margins beside the outer letters.
      EXPECT_GT(b.width, advance[0] * 0.9);
      EXPECT_LE(b.width, advance[0]);
    }
  }
}

// Text too large for a scaled font on the device is drawn as its filled
// outline: a point inside a stem of a huge H is inked, one between its stems
// is not.
TEST(Text, HugeTextDrawsItsOutline) {
  for (double size : {100.0, 2e5}) {
    SCOPED_TRACE(size);
    // Nothing is drawn on this bitmap. It only gives the measuring engine the same kind of target
    // as the drawing one.
    TestBitmap probe(20, 20, 24);
    EngineHolder measure(&probe.h);
    vkdrw::GraphicsPath* p = measure.Path();
    const vkdrw::PointD origin{0, 0};
    vkdrw::RectD b{};
    ASSERT_EQ(p->AddString(measure.e, "H", 1, measure.Font("DejaVu Sans", size), &origin, nullptr), 1);
    ASSERT_EQ(p->GetBounds(&b, nullptr, nullptr), 1);
    // Five percent in from the left at half height falls in the left stem. The other point is
    // centred but only 20 percent down, because at half height it would hit the crossbar.
    const vkdrw::PointD inside{b.x + 0.05 * b.width, b.y + 0.5 * b.height};
    const vkdrw::PointD between{b.x + 0.5 * b.width, b.y + 0.2 * b.height};
    // The two points are checked against the outline first, so a failure further down lies in the
    // drawing and not in the choice of points.
    ASSERT_EQ(p->IsVisible(inside.x, inside.y), 1);
    ASSERT_EQ(p->IsVisible(between.x, between.y), 0);
    for (const vkdrw::PointD* target : {&inside, &between}) {
      TestBitmap bmp(20, 20, 24);
      EngineHolder e(&bmp.h);
      // Shifts the text so that the chosen point lands on pixel (10, 10). At the larger size
      // nearly all of the letter then lies outside the 20 by 20 bitmap.
      const vkdrw::PointD at{10 - target->x, 10 - target->y};
      ASSERT_EQ(e.e->DrawStringAt("H", 1, e.Font("DejaVu Sans", size), e.Brush(kBlack), &at, nullptr), 1);
      EXPECT_EQ(bmp.Rgb(10, 10), target == &inside ? kBlack : kWhite);
    }
  }
}

TEST(Text, OutlinesCollectionsAndCoverage) {
  EngineHolder e(nullptr);
  vkdrw::Font* f = e.Font("DejaVu Sans", 20);
  vkdrw::GraphicsPath* p = e.Path();
  const vkdrw::PointD at{0, 0};
  ASSERT_EQ(p->AddString(e.e, "O", 1, f, &at, nullptr), 1);
  vkdrw::PathData* d = nullptr;
  ASSERT_EQ(p->GetPathData(&d), 1);
  EXPECT_GT(d->GetCount(), 8);
  e.e->DisposeObject(d);
  vkdrw::RectD b{};
  ASSERT_EQ(p->GetBounds(&b, nullptr, nullptr), 1);
  EXPECT_GT(b.height, 15);
  EXPECT_EQ(p->IsVisible(b.x + b.width / 2, b.y + b.height / 2), 0);  // the hole of the O
  // Private collection resolving by family name.
  vkdrw::FontManager* fm = nullptr;
  ASSERT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  vkdrw::FontCollection* c = nullptr;
  ASSERT_EQ(fm->CreateFontCollection("test", &c), 1);
  // The font's own bytes, read back through GetFontFile, feed the collection, so the test needs no
  // font path.
  const uint32_t size = f->GetFontFile(nullptr, 0);
  std::vector<uint8_t> data(size);
  ASSERT_EQ(f->GetFontFile(data.data(), size), size);
  EXPECT_EQ(c->AddFontMemory(data.data(), data.size()), 1);
  EXPECT_EQ(c->AddFontFile("/nonexistent/font.ttf"), VK_ERR_FORMAT);
  // Still one family: the file that could not be added leaves no entry behind.
  EXPECT_EQ(c->GetFamilyCount(), 1);
  vkdrw::Font* cf = nullptr;
  ASSERT_EQ(e.e->CreateFont(&cf, c, "DejaVu Sans", 0, 12), 1);
  EXPECT_EQ(Family(cf), "DejaVu Sans");
  // The font made from the collection is disposed of before the collection itself.
  e.e->DisposeObject(cf);
  EXPECT_EQ(fm->DisposeFontCollection(c), 1);
  // Coverage questions.
  const uint16_t han[] = {0x4E2D};
  char face[64];
  EXPECT_EQ(e.e->Slot74(f, han, 1), 0);
  const uint16_t latin[] = {'A', 'b'};
  EXPECT_EQ(e.e->Slot74(f, latin, 2), 1);
  EXPECT_EQ(e.e->Slot75(latin, 2, face, sizeof face), 1);
  uint32_t sz = 1;
  EXPECT_EQ(e.e->Slot73(nullptr, 'A', 0, 0, &sz), 1);
  // 0xD800 is half of a surrogate pair and not a character, so the answer is a plain 0 and not an
  // error code.
  EXPECT_EQ(e.e->Slot73(nullptr, 0xD800, 0, 0, &sz), 0);
  vkdrw::Font* nf = nullptr;
  EXPECT_EQ(V_Drw_Engine_NewFontA(e.e, &nf, "Liberation Sans", 0, 12, 96), 1);
  ASSERT_NE(nf, nullptr);
  EXPECT_NEAR(nf->GetEmSize(), 12, 1e-9);  // 16 px at 96 dpi
  e.e->DisposeObject(nf);
}

// A face with no U+0020: the per-character widths the writers and the OCR
// measure with give the space the width measuring and drawing give it, not
// the missing-glyph box's.
TEST(Text, PerCharacterWidthsOfASpaceTheFaceLacksAgreeWithMeasuring) {
  EngineHolder e(nullptr);
  vkdrw::Font* f = e.Font("rsfs10", 72);
  // Font creation substitutes a similar face for a missing one, so a non-null font is not enough
  // and the name must be checked too.
  if (!f || Family(f) != "rsfs10") GTEST_SKIP() << "no face lacking U+0020";
  const wchar_t space[] = L" ";
  uint16_t glyph = 1;
  ASSERT_EQ(f->GetGlyphIndices(e.e, space, 1, &glyph), 1);
  if (glyph != 0) GTEST_SKIP() << "the face has U+0020";
  double ab[2], aSpaceB[2];
  ASSERT_EQ(e.e->MeasureString("AB", 2, f, ab), 1);
  ASSERT_EQ(e.e->MeasureString("A B", 3, f, aSpaceB), 1);
  // The space's width is taken as the difference between the two strings, so it is the width it
  // has between letters.
  const double measured = aSpaceB[0] - ab[0];
  const int32_t upem = f->GetUnitsPerEm(e.e);
  EXPECT_NEAR(measured, 96.0 / 4, 1e-6);  // 72 pt at 96 dpi: a 96 px em
  double advances[2];
  // A last argument of 0 gives pixels at the font's size, here 24. With 1, as below, the result is
  // in design units, a quarter of the em: 250 if the em has 1000.
  ASSERT_EQ(f->GetCharAdvances(e.e, ' ', '!', advances, 0), 1);
  EXPECT_NEAR(advances[0], measured, 1e-6);
  ASSERT_EQ(f->GetCharAdvances(e.e, ' ', ' ', advances, 1), 1);
  EXPECT_NEAR(advances[0], upem / 4.0, 1e-6);
  uint16_t widths[256];
  ASSERT_EQ(f->GetCharWidths(e.e, widths), 1);
  EXPECT_EQ(widths[' '], std::lround(upem / 4.0));
  vkdrw::AbcWidth abc[1];
  ASSERT_EQ(f->GetCharABCWidths(e.e, ' ', ' ', abc), 1);
  // With nothing drawn there are no side bearings, so the middle part carries the whole advance of
  // 24 pixels.
  EXPECT_EQ(abc[0].a, 0);
  EXPECT_EQ(abc[0].c, 0);
  EXPECT_EQ(abc[0].b, std::lround(measured));
}

}  // namespace
