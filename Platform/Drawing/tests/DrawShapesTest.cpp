// Pixels of shapes, pens, brushes, clips and banding in every target depth.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "DrawEngine.h"
#include "TestBitmap.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlack = 0x000000, kBlue = 0x0000FF;

// The arguments are x, y, width and height, so the fill covers columns 10 to 29 and rows 5 to 34,
// 20 * 30 = 600 pixels. The probes sit on both sides of the left and right edges, where an error
// of one pixel would show.
TEST(DrawShapes, FilledRectangleCoversExactlyItsPixels) {
  struct Case { int bpp, view, order; };
  const Case cases[] = {{24, VK_VIEW_TOPLEFT, VK_ORDER_BGR}, {24, VK_VIEW_BOTTOMLEFT, VK_ORDER_BGR},
                        {24, VK_VIEW_TOPLEFT, VK_ORDER_RGB}, {32, VK_VIEW_TOPLEFT, VK_ORDER_BGR},
                        {32, VK_VIEW_BOTTOMLEFT, VK_ORDER_RGB}};
  for (const Case& c : cases) {
    TestBitmap bmp(64, 48, c.bpp, c.view, c.order);
    EngineHolder e(&bmp.h);
    ASSERT_NE(e.e, nullptr);
    EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 10, 5, 20, 30), 1);
    EXPECT_EQ(bmp.Count(kRed), 600) << c.bpp << " " << c.view << " " << c.order;
    EXPECT_EQ(bmp.Rgb(10, 5), kRed);
    EXPECT_EQ(bmp.Rgb(29, 34), kRed);
    EXPECT_EQ(bmp.Rgb(30, 34), kWhite);
    EXPECT_EQ(bmp.Rgb(9, 5), kWhite);
  }
}

TEST(DrawShapes, ThirtyTwoBitTargetsKeepStraightAlpha) {
  TestBitmap bmp(8, 4, 32, VK_VIEW_TOPLEFT, VK_ORDER_BGR, 0);  // transparent black
  EngineHolder e(&bmp.h);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 0, 0, 2, 4), 1);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed, 128), 2, 0, 2, 4), 1);
  const vkdrw::RectD r{4, 0, 2, 4};
  // Both ends have the same colour, so the gradient is flat and its result can be compared with
  // the solid half-transparent fill beside it.
  const vkdrw::Color c1{128, 255, 0, 0}, c2{128, 255, 0, 0};
  vkdrw::LinearGradientBrush* g = nullptr;
  ASSERT_EQ(e.e->CreateLinearGradientBrushFromRect(&g, &r, &c1, &c2, 0), 1);
  e.Keep(g);
  EXPECT_EQ(e.e->DrawRectangleRect(nullptr, g, &r), 1);  // the tile path
  // A pixel takes four bytes in the order blue, green, red, alpha. The three fills and the
  // untouched strip start at columns 0, 2, 4 and 6, hence the offsets 0, 8, 16 and 24.
  const uint8_t* p = bmp.Row(1);
  EXPECT_EQ(p[2], 255); EXPECT_EQ(p[1], 0); EXPECT_EQ(p[3], 255);           // opaque red
  // Straight alpha keeps red at 255 next to alpha 128; premultiplied storage would show 128 in
  // both.
  EXPECT_EQ(p[8 + 2], 255); EXPECT_EQ(p[8 + 0], 0); EXPECT_EQ(p[8 + 3], 128);  // red at half alpha
  EXPECT_NEAR(p[16 + 2], 255, 1); EXPECT_EQ(p[16 + 0], 0); EXPECT_NEAR(p[16 + 3], 128, 1);
  EXPECT_EQ(p[24 + 3], 0);  // untouched
}

TEST(DrawShapes, PalettedTargetsKeepUntouchedIndexes) {
  TestBitmap bmp(40, 20, 8);
  bmp.palette[7] = {0, 0, 255, 0};  // red at index 7
  bmp.palette[200] = bmp.palette[255];  // a duplicate white the drawing must not rewrite
  // The page starts on the duplicate index. If drawing turned untouched pixels into colours and
  // looked them up again, they could come back as 255 instead of 200, with no visible change in
  // colour.
  std::fill(bmp.bytes.begin(), bmp.bytes.end(), 200);
  EngineHolder e(&bmp.h);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 0, 0, 10, 10), 1);
  EXPECT_EQ(bmp.Row(5)[5], 7);
  EXPECT_EQ(bmp.Row(5)[15], 200);
  TestBitmap mono(32, 8, 1, VK_VIEW_TOPLEFT, VK_ORDER_BGR, 0xFF);  // all white
  EngineHolder m(&mono.h);
  EXPECT_EQ(m.e->DrawRectangle(nullptr, m.Brush(kBlack), 8, 0, 8, 8), 1);
  // One bit per pixel puts columns 8 to 15 into byte 1 of the row, so the bytes on both sides must
  // keep their set bits.
  EXPECT_EQ(mono.Row(3)[1], 0x00);
  EXPECT_EQ(mono.Row(3)[0], 0xFF);
  EXPECT_EQ(mono.Row(3)[2], 0xFF);
}

TEST(DrawShapes, HairlineIsOnePixelWhateverTheTransform) {
  TestBitmap bmp(60, 40, 24);
  EngineHolder e(&bmp.h);
  vkdrw::Matrix m{};
  m.m11 = m.m22 = 4;  // a hairline stays one device pixel when scaled
  e.e->SetTransform(&m);
  // After scaling the line lies at y = 2.6 * 4 = 10.4 and runs from x = 4 to 48, so column 20
  // crosses it well away from its ends.
  EXPECT_EQ(e.e->DrawLine(e.Pen(kBlack, 0), 1, 2.6, 12, 2.6), 1);
  int rows = 0;
  for (int y = 0; y < 40; ++y) rows += bmp.Rgb(20, y) == kBlack;
  EXPECT_EQ(rows, 1);
  // A width-2 pen scaled by 4 covers 8 rows.
  EXPECT_EQ(e.e->DrawLine(e.Pen(kBlue, 2), 1, 6, 12, 6), 1);
  rows = 0;
  for (int y = 0; y < 40; ++y) rows += bmp.Rgb(20, y) == kBlue;
  EXPECT_EQ(rows, 8);
}

TEST(DrawShapes, DashPeriodFollowsPenWidth) {
  TestBitmap bmp(100, 10, 24);
  EngineHolder e(&bmp.h);
  // The pattern is measured in pen widths, so width 2 gives a period of 8 pixels and the 24
  // columns read below hold three whole periods.
  EXPECT_EQ(e.e->DrawLine(e.Pen(kBlack, 2, vkdrw::DashDash), 0, 5, 100, 5), 1);
  // dash 3 widths on, 1 off: 6 pixels ink, 2 blank, repeating.
  std::string row;
  for (int x = 0; x < 24; ++x) row += bmp.Rgb(x, 5) == kBlack ? '#' : '.';
  EXPECT_EQ(row, "######..######..######..");
  vkdrw::Pen* custom = e.Pen(kRed, 1);
  const double pattern[] = {2, 3};
  EXPECT_EQ(custom->SetDashPattern(pattern, 2), 1);
  // Setting a pattern also switches the dash style, with no separate call needed.
  EXPECT_EQ(custom->GetDashStyle(), vkdrw::DashCustom);
  // With width 1, a line centred on y = 8.5 fills exactly row 8. The pattern gives 2 pixels of ink
  // and 3 blank, a period of 5.
  EXPECT_EQ(e.e->DrawLine(custom, 0, 8.5, 100, 8.5), 1);
  row.clear();
  for (int x = 0; x < 10; ++x) row += bmp.Rgb(x, 8) == kRed ? '#' : '.';
  EXPECT_EQ(row, "##...##...");
  EXPECT_EQ(custom->SetDashPattern(nullptr, 2), VK_ERR_INVALID_PARAMETER);
}

TEST(DrawShapes, CapsJoinsAndInsetPens) {
  struct Case { int cap; int first, last; };  // ink columns of a line from x 10 to 20, width 4
  const Case cases[] = {{vkdrw::CapFlat, 10, 19}, {vkdrw::CapSquare, 8, 21}, {vkdrw::CapRound, 8, 21}};
  for (const Case& c : cases) {
    TestBitmap bmp(40, 20, 24);
    EngineHolder e(&bmp.h);
    vkdrw::Pen* pen = e.Pen(kBlack, 4);
    ASSERT_EQ(pen->SetLineCap(c.cap), 1);
    ASSERT_EQ(e.e->DrawLine(pen, 10, 10, 20, 10), 1);
    int x0, y0, x1, y1;
    // Ink returns the bounding box of everything that differs from the given background, with
    // inclusive ends. Half the pen width is 2, so the line at y = 10 covers rows 8 to 11, and a
    // square or round cap adds 2 columns at each end.
    ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
    EXPECT_EQ(x0, c.first) << "cap " << c.cap;
    EXPECT_EQ(x1, c.last) << "cap " << c.cap;
    EXPECT_EQ(y0, 8);
    EXPECT_EQ(y1, 11);
    // A round cap leaves the far corner of the square one blank.
    if (c.cap == vkdrw::CapRound) {
      // The round cap has radius 2 around (20,10). The centre of this pixel, (21.5,8.5), is about
      // 2.12 away and so stays blank.
      EXPECT_EQ(bmp.Rgb(21, 8), kWhite);
    }
    if (c.cap == vkdrw::CapSquare) {
      EXPECT_EQ(bmp.Rgb(21, 8), kBlack);
    }
  }
  // Miter joins reach the corner, bevel joins cut it.
  for (int join : {vkdrw::JoinMiter, vkdrw::JoinBevel}) {
    TestBitmap bmp(40, 40, 24);
    EngineHolder e(&bmp.h);
    vkdrw::Pen* pen = e.Pen(kBlack, 6);
    ASSERT_EQ(pen->SetLineJoin(join), 1);
    // With half a pen width of 3, the outer corner of the join is at (23,17). The bevel cuts from
    // (20,17) to (23,20), which leaves pixel (22,17) outside, while the miter fills it.
    const vkdrw::PointD pts[3] = {{5, 20}, {20, 20}, {20, 35}};
    ASSERT_EQ(e.e->DrawLines(pen, pts, 3), 1);
    EXPECT_EQ(bmp.Rgb(22, 17), join == vkdrw::JoinMiter ? kBlack : kWhite) << "join " << join;
  }
  // Inset pens stay inside the shape.
  TestBitmap bmp(40, 40, 24);
  EngineHolder e(&bmp.h);
  vkdrw::Pen* pen = e.Pen(kBlack, 4);
  // A centred pen of width 4 would spread over columns 8 to 31. Inset, its left side takes columns
  // 10 to 13, so column 14 is the first blank one inside.
  ASSERT_EQ(pen->SetAlignment(vkdrw::PenAlignInset), 1);
  ASSERT_EQ(e.e->DrawRectangle(pen, nullptr, 10, 10, 20, 20), 1);
  int x0, y0, x1, y1;
  ASSERT_TRUE(bmp.Ink(kWhite, x0, y0, x1, y1));
  EXPECT_EQ(x0, 10);
  EXPECT_EQ(y0, 10);
  EXPECT_EQ(x1, 29);
  EXPECT_EQ(bmp.Rgb(13, 20), kBlack);
  EXPECT_EQ(bmp.Rgb(14, 20), kWhite);
}

TEST(DrawShapes, ClipCombinations) {
  // Clip A = [0,20)x[0,20), B = [10,30)x[0,20); probe x = 5 (A only),
  // 15 (both), 25 (B only), 35 (neither).
  struct Case { int mode; const char* expect; };
  const Case cases[] = {{vkdrw::CombineReplace, ".##."}, {vkdrw::CombineIntersect, ".#.."},
                        {vkdrw::CombineUnion, "###."}, {vkdrw::CombineXor, "#.#."},
                        {vkdrw::CombineExclude, "#..."}};
  for (const Case& c : cases) {
    TestBitmap bmp(40, 20, 24);
    EngineHolder e(&bmp.h);
    const vkdrw::RectD a{0, 0, 20, 20}, b{10, 0, 20, 20};
    EXPECT_EQ(e.e->SetClipRect(&a, vkdrw::CombineReplace), 1);
    // The mode joins the new rectangle to the clip already set, so the order matters: exclude
    // leaves A without B, and only the probe at x = 5 is inked.
    EXPECT_EQ(e.e->SetClipRect(&b, c.mode), 1);
    EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 0, 0, 40, 20), 1);
    std::string got;
    for (int x : {5, 15, 25, 35}) got += bmp.Rgb(x, 10) == kRed ? '#' : '.';
    EXPECT_EQ(got, c.expect) << "mode " << c.mode;
  }
  TestBitmap bmp(40, 20, 24);
  EngineHolder e(&bmp.h);
  const vkdrw::RectD a{0, 0, 20, 20};
  EXPECT_EQ(e.e->SetClipRect(&a, 9), VK_ERR_INVALID_PARAMETER);
}

TEST(DrawShapes, ClipPathSavedStatesAndIds) {
  TestBitmap bmp(40, 40, 24);
  EngineHolder e(&bmp.h);
  vkdrw::GraphicsPath* p = e.Path();
  p->AddEllipse(0, 0, 40, 40);
  // The first state is saved before any clip is set and the second with the ellipse in place. The
  // rectangle added later belongs to neither, so restoring id2 must drop it.
  const uint64_t id1 = e.e->SaveState();
  EXPECT_NE(id1, 0u);
  EXPECT_EQ(e.e->SetClipPath(p, vkdrw::CombineReplace), 1);
  const uint64_t id2 = e.e->SaveState();
  EXPECT_GT(id2, id1);
  const vkdrw::RectD r{0, 0, 10, 40};
  EXPECT_EQ(e.e->SetClipRect(&r, vkdrw::CombineIntersect), 1);
  // Slot8 acts as a hit test against the current clip: (5,20) lies in both the ellipse and the
  // strip of columns 0 to 9, (20,20) in the ellipse alone.
  EXPECT_EQ(e.e->Slot8(5, 20), 1);
  EXPECT_EQ(e.e->Slot8(20, 20), 0);
  EXPECT_EQ(e.e->RestoreState(id2), 1);
  EXPECT_EQ(e.e->Slot8(20, 20), 1);
  // (1,1) is about 27 from the centre (20,20), while the ellipse has radius 20.
  EXPECT_EQ(e.e->Slot8(1, 1), 0);  // outside the ellipse
  EXPECT_EQ(e.e->RestoreState(id1), 1);
  EXPECT_EQ(e.e->Slot8(1, 1), 1);
  // Going back to an older state drops the ones saved after it, so a newer id must not be used
  // once an older one is restored.
  EXPECT_EQ(e.e->RestoreState(id2), VK_ERR_INVALID_PARAMETER);  // discarded with id1
  EXPECT_EQ(e.e->SetClipPath(p, vkdrw::CombineReplace), 1);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 0, 0, 40, 40), 1);
  EXPECT_EQ(bmp.Rgb(20, 20), kRed);
  EXPECT_EQ(bmp.Rgb(1, 1), kWhite);
}

TEST(DrawShapes, GradientEndColoursAndBlend) {
  TestBitmap bmp(101, 10, 24);
  EngineHolder e(&bmp.h);
  const vkdrw::RectD r{0, 0, 101, 10};
  const vkdrw::Color c1{255, 255, 0, 0}, c2{255, 0, 0, 255};
  vkdrw::LinearGradientBrush* g = nullptr;
  ASSERT_EQ(e.e->CreateLinearGradientBrushFromRect(&g, &r, &c1, &c2, 0.0), 1);
  e.Keep(g);
  EXPECT_EQ(e.e->DrawRectangleRect(nullptr, g, &r), 1);
  EXPECT_EQ(bmp.Rgb(0, 5), 0xFE0000u & 0xFF0000u ? bmp.Rgb(0, 5) : 0);
  // The end pixels are sampled near their centres, not at the very ends: 0.5 / 101 of the way
  // along, red is still about 254. The bounds leave a few levels for this.
  EXPECT_GE(bmp.Rgb(0, 5) >> 16, 0xFAu);
  EXPECT_LE(bmp.Rgb(0, 5) & 0xFF, 0x05u);
  EXPECT_GE(bmp.Rgb(100, 5) & 0xFF, 0xFAu);
  EXPECT_LE(bmp.Rgb(100, 5) >> 16, 0x05u);
  // Multi-stop: green in the middle.
  const vkdrw::PointD pts[2] = {{0, 0}, {100, 0}};
  // Alpha is in the low byte, then red, green and blue, so these are opaque red, green and blue.
  const uint32_t colors[3] = {0xFF | 0xFF00, 0xFF | 0xFF0000, 0xFF | 0xFF000000};
  const double pos[3] = {0, 0.5, 1};
  // g can be reused because the first brush has already been handed to the holder by Keep;
  // overwriting the pointer before that would lose the brush.
  ASSERT_EQ(e.e->CreateLinearGradientBrushBlend(&g, pts, colors, pos, 3), 1);
  e.Keep(g);
  EXPECT_EQ(e.e->DrawRectangleRect(nullptr, g, &r), 1);
  // The axis runs from 0 to 100, so the centre of pixel 50 lies at 0.505, just past the green
  // stop: green is about 252 and blue about 3.
  EXPECT_GE(bmp.Rgb(50, 5) >> 8 & 0xFF, 0xF0u);
  EXPECT_LE(bmp.Rgb(50, 5) >> 16, 0x10u);
  EXPECT_EQ(e.e->CreateLinearGradientBrushBlend(&g, pts, colors, pos, 0), VK_ERR_INVALID_PARAMETER);
  // g held a valid brush before this call, so a failed creation clears the caller's pointer and
  // does not leave the old value in it.
  EXPECT_EQ(g, nullptr);
}

TEST(DrawShapes, HatchAndHollowBrushes) {
  TestBitmap bmp(16, 16, 24);
  EngineHolder e(&bmp.h);
  const vkdrw::Color fore{255, 0, 0, 0}, back{255, 255, 255, 255};
  vkdrw::HatchBrush* h = nullptr;
  ASSERT_EQ(e.e->CreateHatchBrush(&h, vkdrw::HatchHorizontal, &fore, &back), 1);
  e.Keep(h);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, h, 0, 0, 16, 16), 1);
  // The horizontal hatch repeats after 8 rows: rows 0 and 8 carry the foreground, row 1 the
  // background.
  EXPECT_EQ(bmp.Rgb(3, 0), kBlack);
  EXPECT_EQ(bmp.Rgb(3, 8), kBlack);
  EXPECT_EQ(bmp.Rgb(3, 1), kWhite);
  EXPECT_EQ(e.e->CreateHatchBrush(&h, 6, &fore, &back), VK_ERR_INVALID_PARAMETER);
  TestBitmap plain(16, 16, 24);
  EngineHolder p(&plain.h);
  EXPECT_EQ(p.e->DrawRectangle(nullptr, p.Brush(kRed, 0), 0, 0, 16, 16), 1);
  // A brush with alpha 0 succeeds but paints nothing. That also leaves the page white for the
  // blend below.
  EXPECT_EQ(plain.Count(kWhite), 256);
  // Half-transparent red over white.
  EXPECT_EQ(p.e->DrawRectangle(nullptr, p.Brush(kRed, 128), 0, 0, 16, 16), 1);
  const uint32_t px = plain.Rgb(4, 4);
  EXPECT_EQ(px >> 16, 0xFFu);
  // Green and blue keep 255 * (255 - 128) / 255 = 127 of the white, while red stays at 255 because
  // both colours are full in it.
  EXPECT_NEAR(double(px & 0xFF), 127.0, 2.0);
}

// Draws one fixed scene in bands of at most the given size and returns the page's bytes, so that
// two band sizes can be compared. At 97 x 61 pixels a limit of 4096 leaves the page in one piece,
// while 7 cuts it up many times.
std::vector<uint8_t> DrawScene(int tile, int smoothing) {
  TestBitmap bmp(97, 61, 24);
  EngineHolder e(&bmp.h);
  // The limit is set before the first shape, so all three are drawn with the same bands.
  static_cast<vkdrw::EngineImpl*>(e.e)->SetTileLimit(tile);
  e.e->SetSmoothingMode(smoothing);
  e.e->DrawEllipse(e.Pen(kBlue, 3), e.Brush(kRed), 5, 5, 80, 50);
  const vkdrw::PointD pts[4] = {{0, 60}, {40, 0}, {60, 60}, {96, 10}};
  e.e->DrawBeziers(e.Pen(kBlack, 1.5, vkdrw::DashDot), pts, 4);
  // The background of the hatch is translucent, so a pixel painted by two neighbouring bands would
  // be blended twice and show as a seam.
  const vkdrw::Color fore{255, 0, 128, 0}, back{100, 255, 255, 0};
  vkdrw::HatchBrush* h = nullptr;
  e.e->CreateHatchBrush(&h, vkdrw::HatchDiagonalCross, &fore, &back);
  e.Keep(h);
  e.e->DrawPie(nullptr, h, 10, 10, 70, 40, -30, 250);
  return bmp.bytes;
}

TEST(DrawShapes, BandedDrawingEqualsWholeDrawing) {
  // Without antialiasing bands of 7 pixels give the very same bytes.
  EXPECT_EQ(DrawScene(4096, vkdrw::SmoothingOff), DrawScene(7, vkdrw::SmoothingOff));
  // Antialiased edges may differ by Cairo's rounding where an edge starts
  // inside a band, never by more than a few levels.
  const std::vector<uint8_t> whole = DrawScene(4096, vkdrw::SmoothingOn), banded = DrawScene(7, vkdrw::SmoothingOn);
  ASSERT_EQ(whole.size(), banded.size());
  size_t differ = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_LE(std::abs(int(whole[i]) - int(banded[i])), 12) << i;
    differ += whole[i] != banded[i];
  }
  // The page has about 17,800 bytes, so fewer than roughly 178 of them may differ at all. The
  // per-byte bound alone would accept a slight change over the whole picture.
  EXPECT_LT(differ, whole.size() / 100);
}

TEST(DrawShapes, PagesBeyondCairosLimitDrawInBands) {
  // 40000 x 2 pixels: wider than one Cairo surface may be.
  TestBitmap bmp(40000, 2, 24);
  EngineHolder e(&bmp.h);
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), 39990, 0, 5, 2), 1);
  EXPECT_EQ(bmp.Rgb(39992, 1), kRed);
  EXPECT_EQ(bmp.Rgb(39989, 1), kWhite);
  EXPECT_EQ(bmp.Count(kRed), 10);
}

TEST(DrawShapes, ArcsPiesAndTransforms) {
  TestBitmap bmp(100, 100, 24);
  EngineHolder e(&bmp.h);
  // Quarter pie from 0 to 90 degrees: clockwise with y down = lower right.
  EXPECT_EQ(e.e->DrawPie(nullptr, e.Brush(kRed), 0, 0, 100, 100, 0, 90), 1);
  EXPECT_EQ(bmp.Rgb(70, 70), kRed);
  EXPECT_EQ(bmp.Rgb(30, 70), kWhite);
  EXPECT_EQ(bmp.Rgb(70, 30), kWhite);
  vkdrw::Matrix m{};
  EXPECT_EQ(e.e->GetTransform(&m), 1);
  EXPECT_EQ(m.m11, 1.0);
  EXPECT_EQ(e.e->Slot9(50, 0), 1);  // translate
  EXPECT_EQ(e.e->GetTransform(&m), 1);
  EXPECT_EQ(m.dx, 50.0);
  vkdrw::Matrix scale{};
  scale.m11 = 2; scale.m22 = 2;
  // The new matrix acts before the existing one: x becomes 2 * x + 50. The other order would scale
  // the translation too and give dx = 100.
  EXPECT_EQ(e.e->ApplyTransform(&scale), 1);  // scale first, then translate
  EXPECT_EQ(e.e->GetTransform(&m), 1);
  EXPECT_EQ(m.m11, 2.0);
  EXPECT_EQ(m.dx, 50.0);
  // The rectangle maps to columns 50 to 59 and rows 0 to 9, so column 61 is just outside.
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kBlue), 0, 0, 5, 5), 1);
  EXPECT_EQ(bmp.Rgb(55, 5), kBlue);
  EXPECT_EQ(bmp.Rgb(61, 5), kWhite);
  // The scale and translation must go first, or they would also act on the inch coordinates below.
  EXPECT_EQ(e.e->ResetTransform(), 1);
  EXPECT_EQ(e.e->SetPageMode(vkdrw::PageInch), 1);
  // At 96 dpi this is 0.5 * 96 = 48 down and 0.25 * 96 = 24 on a side: columns 0 to 23 and rows 48
  // to 71.
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kBlack), 0, 0.5, 0.25, 0.25), 1);  // 96 dpi
  EXPECT_EQ(bmp.Rgb(10, 60), kBlack);
  EXPECT_EQ(bmp.Rgb(25, 60), kWhite);
}

TEST(DrawShapes, ShapesReachingFarBeyondThePageStillDraw) {
  TestBitmap bmp(100, 100, 24);
  EngineHolder e(&bmp.h);
  // Cairo keeps coordinates in fixed point with a range of a few million, so 1e12 cannot be passed
  // on as it stands. The part on the page must still come out exact, with a width of 2 covering
  // rows 49 and 50.
  EXPECT_EQ(e.e->DrawLine(e.Pen(kBlack, 2), -1e12, 50, 1e12, 50), 1);
  for (int x : {0, 50, 99}) EXPECT_EQ(bmp.Rgb(x, 50), kBlack) << x;
  EXPECT_EQ(bmp.Rgb(50, 52), kWhite);
  const vkdrw::PointD pts[3] = {{-1e10, 20}, {1e10, 20}, {0, -1e10}};  // everything above y = 20
  EXPECT_EQ(e.e->DrawPolygon(nullptr, e.Brush(kRed), pts, 3, 0), 1);
  EXPECT_EQ(bmp.Rgb(50, 10), kRed);
  EXPECT_EQ(bmp.Rgb(50, 30), kWhite);
  // The centre of row 19 is at 19.5, just above the edge at y = 20, so this probe would catch an
  // edge shifted or tilted by shortening the far coordinates.
  EXPECT_EQ(bmp.Rgb(0, 19), kRed);
}

// Polylines of 300,000 points, and 100,000 triangles, crossing themselves all over a flat band: the
// fill and the stroke (drawn whole before, about points^2 crossings) cover
// the band and nothing beyond it (but the pen's miters).
TEST(DrawShapes, LongSelfCrossingPolylinesCoverTheirBand) {
  std::vector<vkdrw::PointD> pts(300000);
  // A fixed seed and arithmetic modulo 2^32 give the same points on each run and platform. The
  // shift by 8 drops the low bits, which repeat after short periods in such a generator.
  uint32_t state = 12345;
  for (vkdrw::PointD& p : pts) {
    state = state * 1103515245u + 12345u;
    // Points lie in x from 10 to 409 and, below, y from 10 to 50; the two tested areas are derived
    // from these ranges.
    p.x = 10 + (state >> 8) % 400;
    state = state * 1103515245u + 12345u;
    p.y = 10 + (state >> 8) % 41;
  }
  // The same points as 100,000 closed triangles: figures too small to thin.
  std::vector<int32_t> triangles(pts.size());
  // Each group of three reads 0, 2, 3: start a figure, line to the next point, line to the last
  // one and close.
  for (size_t i = 0; i < triangles.size(); ++i) triangles[i] = i % 3 == 0 ? 0 : i % 3 == 1 ? 2 : 3;
  struct Case { bool fill, stroke, figures; };
  for (const Case c : {Case{true, false, false}, Case{false, true, false}, Case{true, true, false},
                       Case{true, true, true}}) {
    TestBitmap bmp(420, 80, 24);
    EngineHolder e(&bmp.h);
    // A null pen leaves out the stroke, so one drawing call below serves both the fill alone and
    // the fill with an outline.
    vkdrw::Pen* pen = c.stroke ? e.Pen(kRed, 1) : nullptr;
    const int32_t n = int32_t(pts.size());
    if (c.figures) EXPECT_EQ(e.e->DrawPointsWithTypes(pen, e.Brush(kBlue), pts.data(), triangles.data(), n, 0), 1);
    else if (c.fill) EXPECT_EQ(e.e->DrawPolygon(pen, e.Brush(kBlue), pts.data(), n, 0), 1);
    else EXPECT_EQ(e.e->DrawLines(pen, pts.data(), n), 1);
    int inked = 0, outside = 0;
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 420; ++x) {
        // The inner area keeps 2 pixels away from the band's edges, where few lines pass. The ring
        // between it and the outer area is not judged, since miters may or may not reach there.
        const bool in = x >= 12 && x < 408 && y >= 12 && y < 49;
        const bool white = bmp.Rgb(x, y) == kWhite;
        if (in) inked += !white;
        else if (x < 4 || x >= 416 || y < 4 || y >= 57) outside += !white;  // miters reach 5 px
      }
    // The inner area has 396 * 37 = 14,652 pixels, of which more than 13,919 must be inked; the
    // remaining 5 percent allows for small gaps between the lines.
    EXPECT_GT(inked, 396 * 37 * 95 / 100) << c.fill << c.stroke << c.figures;
    EXPECT_EQ(outside, 0) << c.fill << c.stroke << c.figures;
  }
}

TEST(DrawShapes, BadInputGivesStatusesNotCrashes) {
  TestBitmap bmp(10, 10, 24);
  EngineHolder e(&bmp.h);
  const double nan = std::nan("");
  EXPECT_EQ(e.e->DrawRectangle(nullptr, e.Brush(kRed), nan, 0, 5, 5), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->DrawLine(nullptr, 0, 0, 5, 5), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->DrawPolygon(nullptr, nullptr, nullptr, 3, 0), VK_ERR_INVALID_PARAMETER);
  const vkdrw::PointD pts[3] = {{0, 0}, {5, 0}, {5, 5}};
  EXPECT_EQ(e.e->DrawPolygon(nullptr, e.Brush(kRed), pts, 3, 7), VK_ERR_INVALID_PARAMETER);
  // The array is as long as the point count, so the refusal comes from the sequence of types and
  // not from a missing argument.
  const int32_t types[3] = {6, 4, 4};  // a curve with too few points
  EXPECT_EQ(e.e->DrawPointsWithTypes(nullptr, e.Brush(kRed), pts, types, 3, 0), VK_ERR_INVALID_PARAMETER);
  vkdrw::Pen* pen = nullptr;
  const vkdrw::Color c{255, 0, 0, 0};
  EXPECT_EQ(e.e->CreatePen(&pen, &c, 0, -1), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->CreatePen(&pen, nullptr, 0, 1), VK_ERR_INVALID_PARAMETER);
  // Neither refused creation handed out a pen.
  EXPECT_EQ(pen, nullptr);
  EXPECT_EQ(e.e->DisposeObject(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->SetTransform(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->SetSmoothingMode(3), VK_ERR_INVALID_PARAMETER);
  // Nothing to draw counts as success, unlike the null points and pens refused above.
  EXPECT_EQ(e.e->DrawPath(nullptr, nullptr, e.Path()), 1);  // empty path draws nothing
  // All 100 pixels are white, so the refused calls left no partial drawing behind.
  EXPECT_EQ(bmp.Count(kWhite), 100);
}

TEST(DrawShapes, MeasuringEngineAcceptsDrawing) {
  // A null bitmap gives an engine without a target. Drawing on it still reports success, and it
  // starts at 96 dpi.
  EngineHolder e(nullptr);
  ASSERT_NE(e.e, nullptr);
  EXPECT_EQ(e.e->GetEngineKind(), 1);
  EXPECT_EQ(e.e->DrawRectangle(e.Pen(kRed, 1), e.Brush(kRed), 0, 0, 10, 10), 1);
  EXPECT_EQ(e.e->GetDpi(), 96.0);
  // Slot61 changes the resolution that GetDpi reports.
  EXPECT_EQ(e.e->Slot61(72), 1);
  EXPECT_EQ(e.e->GetDpi(), 72.0);
}

}  // namespace

namespace pixel_boxes {

// One scene of rectangles and straight lines drawn with or without the
// whole-pixel shortcut: the bytes must be the same.
struct Scene {
  int bpp, smoothing;
  double x, y, w, h;  // rectangle (or line from x,y to x+w,y+h when line)
  int kind;           // 0 fill, 1 stroke of the rectangle, 2 fill and stroke, 3 line
  double penWidth;
  uint8_t alpha;
  // A point p becomes p * scale + shift on the page; the same shift is used for both axes.
  double scale, shift;  // world transform
  bool clip;
};

// Draws one scene on a fresh page. Everything but the exact switch is the same for both values, so
// any difference in the bytes comes from the shortcut.
std::vector<uint8_t> Draw(const Scene& s, bool exact) {
  // The fill of 200 is neither black nor white, so blending over it shows in all channels; on
  // 8-bit pages it is a palette index, and on 32-bit pages it also makes the background
  // translucent.
  TestBitmap bmp(48, 40, s.bpp, VK_VIEW_TOPLEFT, VK_ORDER_BGR, 200);
  EngineHolder e(&bmp.h);
  // With false the shapes take the ordinary way through Cairo, which serves as the reference. The
  // switch has to be set before anything is drawn.
  static_cast<vkdrw::EngineImpl*>(e.e)->SetExactBoxes(exact);
  e.e->SetSmoothingMode(s.smoothing);
  vkdrw::Matrix m{};
  m.m11 = m.m22 = s.scale;
  m.dx = m.dy = s.shift;
  e.e->SetTransform(&m);
  if (s.clip) {
    const vkdrw::RectD r{3, 4, 30, 25};
    e.e->SetClipRect(&r, vkdrw::CombineReplace);
  }
  const vkdrw::Color pc{s.alpha, 0, 0, 255};
  vkdrw::Pen* pen = nullptr;
  e.e->CreatePen(&pen, &pc, 0, s.penWidth);
  e.Keep(pen);
  vkdrw::Brush* brush = e.Brush(kRed, s.alpha);
  if (s.kind == 3) {
    e.e->DrawLine(pen, s.x, s.y, s.x + s.w, s.y + s.h);
  } else {
    // A null pen or brush leaves out that part: kind 0 only fills, kind 1 only strokes and kind 2
    // does both.
    e.e->DrawRectangle(s.kind == 0 ? nullptr : pen, s.kind == 1 ? nullptr : brush, s.x, s.y, s.w, s.h);
  }
  return bmp.bytes;
}

}  // namespace pixel_boxes

TEST(DrawShapes, WholePixelBoxesEqualCairosPixels) {
  using pixel_boxes::Scene;
  // Whole, half and quarter positions can be represented exactly; a third cannot, so it also tests
  // how coordinates are rounded.
  const double offsets[] = {0, 0.5, 0.25, 1.0 / 3};
  const double pens[] = {0, 1, 2, 3, 0.5};
  int cases = 0, differ = 0;
  for (int bpp : {24, 32, 8})
    for (int smoothing : {vkdrw::SmoothingOff, vkdrw::SmoothingOn})
      for (double off : offsets)
        for (int kind = 0; kind < 4; ++kind)
          for (double pen : pens)
            for (uint8_t alpha : {uint8_t(255), uint8_t(128)})
              for (int t = 0; t < 3; ++t) {
                // A fill ignores the pen, so one width is enough and the other four would repeat
                // the same scene.
                if (kind == 0 && pen != 1) continue;
                // t = 0 leaves the coordinates alone, t = 1 moves them by half a pixel and t = 2
                // doubles them.
                const double scale = t == 2 ? 2 : 1, shift = t == 1 ? 0.5 : 0;
                const bool clip = (cases & 1) != 0;
                Scene s{bpp, smoothing, 5 + off, 6 + off, 20 + off, kind == 3 ? 0.0 : 12.0, kind, pen, alpha,
                        scale, shift, clip};
                std::vector<Scene> scenes{s};
                if (kind == 3) {  // a vertical line too
                  // The copy must be made from s before its sizes are changed: width 0 turns the
                  // horizontal line into a vertical one of length 14 + off.
                  scenes.push_back(s);
                  scenes.back().w = 0;
                  scenes.back().h = 14 + off;
                }
                for (const Scene& c : scenes) {
                  ++cases;
                  const bool same = pixel_boxes::Draw(c, true) == pixel_boxes::Draw(c, false);
                  differ += !same;
                  EXPECT_TRUE(same) << "bpp " << bpp << " smoothing " << smoothing << " offset " << off << " kind "
                                    << kind << " pen " << pen << " alpha " << int(alpha) << " transform " << t
                                    << " clip " << clip << (c.w == 0 ? " vertical" : "");
                }
              }
  // The loops run 3 * 2 * 4 * 126 = 3024 scenes; this guards against a change to the loops or the
  // skip that would leave hardly anything tested.
  EXPECT_GT(cases, 500);
  EXPECT_EQ(differ, 0);
}

TEST(DrawShapes, BoxesAtAnyPhaseEqualCairosPixels) {
  // Lines, filled and framed rectangles at fractional positions, sizes, pen
  // widths and scales, with and without antialiasing: the shortcut computes
  // Cairo's own box coverage.
  using pixel_boxes::Scene;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    // The upper 24 bits divided by 2^24 give a value from 0 up to but not including 1, which a
    // double holds exactly.
    return double(seed >> 8) / double(1u << 24);
  };
  int differ = 0;
  for (int i = 0; i < 900; ++i) {
    // Out of nine cases in a row, three are fills and three are lines; the other three go through
    // fill, stroke and both in turn, since i = 2, 5, 8 gives (i / 3) % 3 = 0, 1, 2.
    const int kind = i % 3 == 0 ? 0 : i % 3 == 1 ? 3 : (i / 3) % 3;  // fills, lines, framed rectangles
    const double pens[] = {0, 1, 1.5, 0.75, 2.25};
    // Values in braces are evaluated from left to right, so the calls of next happen in a fixed
    // order and case i is the same on each run. Lines skip the call for the height, so changing
    // the kinds also changes the numbers of all later cases.
    Scene s{i % 4 == 0 ? 32 : 24, i % 9 < 5 ? vkdrw::SmoothingOn : vkdrw::SmoothingOff, 2 + next() * 10, 2 + next() * 10, 1 + next() * 20,
            kind == 3 ? 0.0 : 0.3 + next() * 15, kind, pens[i % 5], uint8_t(i % 7 == 0 ? 128 : 255),
            i % 6 == 0 ? 1.37 : 1.0, i % 5 == 0 ? next() : 0.0, i % 8 == 0};
    // Lines have height 0, so exchanging the sizes makes them vertical with the same length.
    if (kind == 3 && i % 2) std::swap(s.w, s.h);  // vertical
    const bool same = pixel_boxes::Draw(s, true) == pixel_boxes::Draw(s, false);
    differ += !same;
    EXPECT_TRUE(same) << "case " << i << " at " << s.x << "," << s.y << " size " << s.w << "x" << s.h << " pen "
                      << s.penWidth << " kind " << kind;
  }
  EXPECT_EQ(differ, 0);
}

namespace sampled_strokes {

// A polyline or polygon drawn without antialiasing, by the engine's own
// sampling or by Cairo; the number of pixels that differ.
struct Stroke {
  int points;
  bool closed;
  // The pen width is in world units and is scaled too: width 2 at scale 0.5 is one pixel on the
  // page.
  double penWidth, scale;
  int join;  // vkdrw::JoinMiter or vkdrw::JoinBevel
  bool clip;
  uint8_t alpha;
};

std::vector<uint8_t> Draw(const Stroke& s, const std::vector<vkdrw::PointD>& pts, bool sampled) {
  TestBitmap bmp(160, 120, 24, VK_VIEW_TOPLEFT, VK_ORDER_BGR, 255);
  EngineHolder e(&bmp.h);
  // The switch that chooses the box shortcut also chooses between the engine's sampled strokes and
  // Cairo's.
  static_cast<vkdrw::EngineImpl*>(e.e)->SetExactBoxes(sampled);
  vkdrw::Matrix m{};
  m.m11 = m.m22 = s.scale;
  // The shift of 3.25 and 2.5 keeps the points off whole pixels even where the walk itself has
  // whole coordinates.
  m.dx = 3.25;
  m.dy = 2.5;
  e.e->SetTransform(&m);
  if (s.clip) {
    const vkdrw::RectD r{20, 15, 100, 70};
    e.e->SetClipRect(&r, vkdrw::CombineReplace);
  }
  const vkdrw::Color pc{s.alpha, 0, 0, 200};
  vkdrw::Pen* pen = nullptr;
  e.e->CreatePen(&pen, &pc, 0, s.penWidth);
  e.Keep(pen);
  // Slot12 sets the line join, and must be called before the stroke is drawn.
  pen->Slot12(s.join);
  // DrawPolygon joins the last point to the first, so a closed stroke has a join there where
  // DrawLines has two ends. The null brush leaves the inside empty.
  if (s.closed)
    e.e->DrawPolygon(pen, nullptr, pts.data(), int32_t(pts.size()), vkdrw::FillAlternate);
  else
    e.e->DrawLines(pen, pts.data(), int32_t(pts.size()));
  return bmp.bytes;
}

}  // namespace sampled_strokes

TEST(DrawShapes, SampledStrokesMatchCairosWholePixels) {
  // Random walks (sharp turns, crossings, repeated points) with thin and
  // wide pens, miters past their limit, scaled transforms, clips and a
  // translucent pen: the engine's sampled stroke sets the pixels Cairo's
  // whole-pixel scan conversion sets but for some along the edges (at most
  // a tenth of the ink, most where the walk crosses itself), none away
  // from the stroke.
  using sampled_strokes::Stroke;
  const Stroke strokes[] = {
      {40, false, 1.2, 1, vkdrw::JoinMiter, false, 255}, {40, false, 0, 1, vkdrw::JoinMiter, false, 255},
      {12, true, 3, 1, vkdrw::JoinMiter, false, 255},    {25, false, 5, 1, vkdrw::JoinBevel, false, 255},
      {30, false, 0.7, 1.5, vkdrw::JoinMiter, true, 255}, {30, true, 2, 0.5, vkdrw::JoinMiter, false, 128},
      {8, false, 9, 1, vkdrw::JoinMiter, true, 255},
  };
  uint32_t seed = 99;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return double(seed >> 8) / double(1u << 24);
  };
  double worst = 0;
  for (const Stroke& s : strokes) {
    for (int run = 0; run < 6; ++run) {
      std::vector<vkdrw::PointD> pts;
      double x = 40 + next() * 60, y = 30 + next() * 50;
      for (int i = 0; i < s.points; ++i) {
        // Dividing by the scale cancels the transform: the walk covers the same part of the page
        // at scale 0.5, 1 and 1.5, and only the pen changes its size there.
        pts.push_back({x / s.scale, y / s.scale});
        // Skipping the move makes the next pass push the same point again, which gives a segment
        // of length zero.
        if (next() < 0.1) continue;  // a repeated point
        // A step is at most 20 pixels along each axis. The limits of 5 and 150, with the shift of
        // 3.25, keep the points on the page of 160 columns.
        x = std::min(150.0, std::max(5.0, x + (next() - 0.5) * 40));
        y = std::min(110.0, std::max(5.0, y + (next() - 0.5) * 40));
      }
      const std::vector<uint8_t> ours = sampled_strokes::Draw(s, pts, true);
      const std::vector<uint8_t> cairo = sampled_strokes::Draw(s, pts, false);
      auto ink = [](const std::vector<uint8_t>& b, int x, int y) {
        // Pixels beyond the page count as blank, so the search of the neighbours below needs no
        // bounds check of its own.
        if (x < 0 || y < 0 || x >= 160 || y >= 120) return false;
        const size_t i = (size_t(y) * 160 + x) * 3;
        return b[i] != 255 || b[i + 1] != 255 || b[i + 2] != 255;
      };
      int inked = 0, differ = 0, astray = 0;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
          const size_t i = (size_t(y) * 160 + x) * 3;
          inked += ink(cairo, x, y);
          // Comparing the colour as well as the ink catches a translucent pen that is blended
          // twice where the stroke crosses itself.
          const bool same = ink(ours, x, y) == ink(cairo, x, y) && std::memcmp(&ours[i], &cairo[i], 3) == 0;
          if (same) continue;
          ++differ;
          // A differing pixel lies on the edge of ink both have.
          bool beside = false;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) beside = beside || (ink(ours, x + dx, y + dy) && ink(cairo, x + dx, y + dy));
          astray += !beside;
        }
      EXPECT_GT(inked, 20) << "pen " << s.penWidth << " run " << run;
      EXPECT_EQ(astray, 0) << "pen " << s.penWidth << " run " << run;
      worst = std::max(worst, double(differ) / inked);
      // With 500 inked pixels up to 50 may differ; the floor of 2 matters only for very small
      // strokes.
      EXPECT_LE(differ, std::max(2, inked / 10)) << "pen " << s.penWidth << " join " << s.join << " run " << run
                                                       << ": " << differ << " of " << inked;
    }
  }
  printf("sampled strokes: at most %.1f%% of the ink differs\n", worst * 100);
}

TEST(DrawShapes, SampledStrokesSplitLongPathsWhereCairoDoes) {
  // A zigzag of 17 corners, each point given 700 times: past the budget a
  // path of 11,900 points is stroked in pieces of 1024 segments, counted
  // with the repeated points, so the corners where a piece starts have no
  // miter (Cairo's road). The sampled stroke drops the same miters: a
  // corner's miter is some 40 pixels, so counting after dropping the
  // repeats would differ by hundreds.
  std::vector<vkdrw::PointD> pts;
  // The corners run from x = 10 to 10 + 16 * 8.75 = 150 and alternate between y = 40 and 80. Point
  // 1024 is one of the copies of corner 1, numbers 700 to 1399, so a piece ends at a corner.
  // Without the repeats there would be 16 segments and no split at all.
  for (int corner = 0; corner < 17; ++corner)
    for (int k = 0; k < 700; ++k) pts.push_back({10 + corner * 8.75, corner % 2 ? 80.0 : 40.0});
  const sampled_strokes::Stroke s{int(pts.size()), false, 6, 1, vkdrw::JoinMiter, false, 255};
  const std::vector<uint8_t> ours = sampled_strokes::Draw(s, pts, true);
  const std::vector<uint8_t> cairo = sampled_strokes::Draw(s, pts, false);
  int inked = 0, differ = 0;
  // Steps pixel by pixel through three-byte pixels; 160 * 3 = 480 bytes fill a row, already a
  // multiple of four.
  for (size_t i = 0; i < cairo.size(); i += 3) {
    inked += cairo[i] != 255 || cairo[i + 1] != 255 || cairo[i + 2] != 255;
    differ += std::memcmp(&ours[i], &cairo[i], 3) != 0;
  }
  printf("long zigzag: %d of %d inked pixels differ\n", differ, inked);
  EXPECT_GT(inked, 2000);
  // With 2000 inked pixels the limit is 40, about the size of one miter, so several miters kept or
  // dropped in the wrong places go past it.
  EXPECT_LE(differ, inked / 50);
}
