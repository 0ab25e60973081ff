// DrawImage from every readable depth, with palettes, row orders,
// transparency and alpha; -27 for depths it cannot read; pictures and
// gradients that do not depend on what the heap held.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "TestBitmap.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The 8x4 picture is red except for one blue pixel at the left end of its second row, and it lands
// unscaled at (5,6). It covers columns 5 to 12 and rows 6 to 9, so the probes in columns 13 and 4
// must stay white.
TEST(DrawImage, BlitsEveryDepthUnscaled) {
  struct Case { int bpp, view, order; };
  const Case cases[] = {{1, VK_VIEW_TOPLEFT, 1}, {8, VK_VIEW_BOTTOMLEFT, 1}, {24, VK_VIEW_TOPLEFT, 1},
                        {24, VK_VIEW_BOTTOMLEFT, 0}, {32, VK_VIEW_TOPLEFT, 1}};
  for (const Case& c : cases) {
    // The zero fill starts the paletted pictures as index 0 throughout, so one changed pixel is
    // enough to show that the second palette entry is used.
    TestBitmap src(8, 4, c.bpp, c.view, c.order, 0);
    if (c.bpp == 1) {
      src.palette[0] = {0, 0, 255, 0};    // red
      src.palette[1] = {255, 0, 0, 0};    // blue
      src.Row(1)[0] = 0x80;               // pixel (0,1) = index 1
    } else if (c.bpp == 8) {
      src.palette[0] = {0, 0, 255, 0};
      src.palette[9] = {255, 0, 0, 0};
      // Row counts from the top of the picture even when storage is bottom-up: the pixel is
      // expected at (5,7), one row below the upper edge.
      src.Row(1)[0] = 9;
    } else {
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) src.SetRgb(x, y, 0xFF0000);
      src.SetRgb(0, 1, 0x0000FF);
    }
    TestBitmap dst(20, 20, 24);
    EngineHolder e(&dst.h);
    // An all-zero source rectangle selects the whole picture, as a null one does in the tests
    // below.
    const vkdrw::RectD dest{5, 6, 8, 4}, all{0, 0, 0, 0};
    ASSERT_EQ(e.e->DrawImage(&src.h, &dest, &all, 1.0), 1) << c.bpp;
    EXPECT_EQ(dst.Rgb(5, 6), 0xFF0000u) << c.bpp;
    EXPECT_EQ(dst.Rgb(5, 7), 0x0000FFu) << c.bpp << " view " << c.view;
    EXPECT_EQ(dst.Rgb(12, 9), 0xFF0000u) << c.bpp;
    EXPECT_EQ(dst.Rgb(13, 9), kWhite);
    EXPECT_EQ(dst.Rgb(4, 6), kWhite);
    // 8 * 4 = 32, that is 31 red pixels and one blue, so none was lost, doubled or blended at the
    // edges.
    EXPECT_EQ(dst.Count(0xFF0000) + dst.Count(0x0000FF), 32);
  }
}

TEST(DrawImage, SourceRectangleScalingAndOpacity) {
  TestBitmap src(4, 4, 24, VK_VIEW_TOPLEFT, 1, 0);
  src.SetRgb(2, 2, 0xFFFFFF);
  TestBitmap dst(20, 20, 24);
  EngineHolder e(&dst.h);
  const vkdrw::RectD dest{0, 0, 10, 10}, part{2, 2, 1, 1};  // one white pixel scaled to 10x10
  ASSERT_EQ(e.e->DrawImage(&src.h, &dest, &part, 1.0), 1);
  // The page began white and the neighbours of the source pixel are black, so a full count shows
  // that scaling took no colour from outside the source rectangle.
  EXPECT_EQ(dst.Count(kWhite), 400);
  const vkdrw::RectD black{0, 0, 1, 1};
  ASSERT_EQ(e.e->DrawImage(&src.h, &dest, &black, 0.5), 1);  // half black over white
  // 0.5 * 0 + 0.5 * 255 = 127.5; the tolerance leaves room for rounding.
  EXPECT_NEAR(double(dst.Rgb(5, 5) & 0xFF), 128, 2);
}

TEST(DrawImage, TransparencyAndAlpha) {
  TestBitmap src(2, 1, 24, VK_VIEW_TOPLEFT, 1, 0);
  src.SetRgb(0, 0, 0x00FF00);
  src.SetRgb(1, 0, 0x0000FF);
  src.h.Flags |= VK_BMF_TRANSPARENT;
  src.h.TransparentColor = 0x00FF00 >> 8 << 8;  // COLORREF of green: 0x0000FF00
  TestBitmap dst(2, 1, 24);
  EngineHolder e(&dst.h);
  const vkdrw::RectD dest{0, 0, 2, 1};
  ASSERT_EQ(e.e->DrawImage(&src.h, &dest, nullptr, 1.0), 1);
  EXPECT_EQ(dst.Rgb(0, 0), kWhite);
  EXPECT_EQ(dst.Rgb(1, 0), 0x0000FFu);
  TestBitmap argb(1, 1, 32, VK_VIEW_TOPLEFT, 1, 0);
  // The colour is stored straight, not multiplied by alpha: red stays 255 at alpha 64. Over white,
  // red gives 64 + 191 = 255 and blue gives 255 * (255 - 64) / 255 = 191.
  argb.bytes[0] = 0; argb.bytes[1] = 0; argb.bytes[2] = 255; argb.bytes[3] = 64;  // red, alpha 64
  TestBitmap dst2(1, 1, 24);
  EngineHolder e2(&dst2.h);
  const vkdrw::RectD one{0, 0, 1, 1};
  ASSERT_EQ(e2.e->DrawImage(&argb.h, &one, nullptr, 1.0), 1);
  EXPECT_EQ(dst2.Rgb(0, 0) >> 16, 0xFFu);
  EXPECT_NEAR(double(dst2.Rgb(0, 0) & 0xFF), 191, 2);
}

TEST(DrawImage, OnlyTheRegionIsDrawn) {
  for (int view : {VK_VIEW_TOPLEFT, VK_VIEW_BOTTOMLEFT}) {
    TestBitmap src(4, 4, 24, view, 1, 0);  // black
    // Region: storage rows 0..1, columns 0..1.
    const VK_RECT rc{0, 0, 2, 2};
    ASSERT_EQ(V_SetBitmapRgnRect(&src.h, &rc, VK_RGNM_SET), 1);
    TestBitmap dst(4, 4, 24);
    EngineHolder e(&dst.h);
    const vkdrw::RectD dest{0, 0, 4, 4};
    ASSERT_EQ(e.e->DrawImage(&src.h, &dest, nullptr, 1.0), 1);
    // The right and bottom of the rectangle are exclusive, so 2 * 2 = 4 pixels are drawn and the
    // other 12 stay white.
    EXPECT_EQ(dst.Count(0), 4) << view;
    // Storage row 0 is the top row top-down and the bottom row bottom-up.
    EXPECT_EQ(dst.Rgb(0, view == VK_VIEW_TOPLEFT ? 0 : 3), 0u) << view;
    // The region belongs to this pass's bitmap header and has to be released while src still
    // exists.
    V_FreeBitmapRgn(&src.h);
  }
}

TEST(DrawImage, UnreadableDepthsAndBadArguments) {
  TestBitmap dst(4, 4, 24);
  EngineHolder e(&dst.h);
  const vkdrw::RectD dest{0, 0, 4, 4};
  for (int bpp : {2, 16, 48, 64}) {
    TestBitmap src(2, 2, bpp);
    EXPECT_EQ(e.e->DrawImage(&src.h, &dest, nullptr, 1.0), VK_ERR_UNSUPPORTED_DEPTH) << bpp;
  }
  TestBitmap src(2, 2, 24);
  EXPECT_EQ(e.e->DrawImage(nullptr, &dest, nullptr, 1.0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.e->DrawImage(&src.h, nullptr, nullptr, 1.0), VK_ERR_INVALID_PARAMETER);
  const vkdrw::RectD nan{std::nan(""), 0, 1, 1};
  EXPECT_EQ(e.e->DrawImage(&src.h, &nan, nullptr, 1.0), VK_ERR_INVALID_PARAMETER);
  // Data is cleared last because the calls above need an otherwise valid picture, so that each
  // refusal comes from the one bad argument.
  src.h.Data = nullptr;
  EXPECT_EQ(e.e->DrawImage(&src.h, &dest, nullptr, 1.0), VK_ERR_NO_BITMAP_DATA);
  // All 16 pixels are still white: a refused call must not have painted part of its picture.
  EXPECT_EQ(dst.Count(kWhite), 16);
}

TEST(DrawingApi, EnginesAndTargets) {
  EXPECT_EQ(V_Drw_GetDefaultEngine(), 1);
  vkdrw::Engine* e = nullptr;
  EXPECT_EQ(V_Drw_Create(1, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_Drw_Create(10, &e), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(e, nullptr);
  TestBitmap b16(4, 4, 16), b24(4, 4, 24);
  EXPECT_EQ(V_Drw_FromBitmap(1, &e, &b16.h), VK_ERR_UNSUPPORTED_DEPTH);
  EXPECT_EQ(V_Drw_FromBitmap(1, &e, nullptr), VK_ERR_INVALID_PARAMETER);
  // Four 24-bit pixels need 12 bytes, so a row length of 3 would make the rows overlap. It is put
  // back before the record size is spoiled, which keeps the two refusals apart.
  b24.h.BytesPerLine = 3;
  EXPECT_EQ(V_Drw_FromBitmap(1, &e, &b24.h), VK_ERR_INVALID_PARAMETER);
  b24.h.BytesPerLine = 12;
  b24.h.uStructSize = 100;
  EXPECT_EQ(V_Drw_FromBitmap(1, &e, &b24.h), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(e, nullptr);
  b24.h.uStructSize = VK_BITMAPHANDLE_SIZE;
  ASSERT_EQ(V_Drw_FromBitmap(1, &e, &b24.h), 1);
  // Types cross casts rely on.
  EXPECT_NE(dynamic_cast<vkdrw::Disposable*>(e), nullptr);
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color red{255, 255, 0, 0};
  ASSERT_EQ(e->CreateSolidBrush(&brush, &red), 1);
  EXPECT_NE(dynamic_cast<vkdrw::Brush*>(static_cast<vkdrw::Disposable*>(brush)), nullptr);
  // The packed colour has alpha in the low byte and red in the next: 0xFF | 0xFF00 = 0xFFFF. The
  // colour arrays of the blend gradients use the same layout, with green and blue above.
  EXPECT_EQ(brush->GetColor(), 0xFFu | 0xFFu << 8);
  int marker = 0;
  brush->SetUserData(&marker);
  EXPECT_EQ(brush->GetUserData(), &marker);
  // The brush is disposed while the engine that created it is still alive; the engine goes last.
  EXPECT_EQ(e->DisposeObject(brush), 1);
  EXPECT_EQ(V_Drw_Destroy(e), 1);
  EXPECT_EQ(V_Drw_Destroy(nullptr), 1);
  vkdrw::FontManager* fm = nullptr;
  EXPECT_EQ(V_Drw_GetFontManager(1, &fm), 1);
  EXPECT_EQ(fm->GetUnitsPerInch(), 72.0);
  char face[64];
  EXPECT_EQ(fm->GetFaceNameFor(L"Arial", face, sizeof face), 1);
  EXPECT_STREQ(face, "Liberation Sans");
  EXPECT_EQ(fm->RegisterFontFile("x.tmp", "/nonexistent.ttf"), VK_ERR_FORMAT);
}

// A page's pictures and gradients come out the same whatever the heap held
// before: blocks of many sizes are filled with a byte and freed ahead of each
// drawing, so a read of memory the drawing never wrote shows as changed pixels.
std::vector<uint8_t> DrawPicturesAndGradients() {
  TestBitmap photo(7, 5, 24, VK_VIEW_BOTTOMLEFT, VK_ORDER_BGR, 0);
  TestBitmap alpha(6, 6, 32, VK_VIEW_TOPLEFT, VK_ORDER_BGR, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) photo.SetRgb(x, y, uint32_t(x * 36) << 16 | uint32_t(y * 60) << 8 | 0x40);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x) {
      uint8_t* p = alpha.Row(y) + x * 4;
      // Alpha runs from 30 in the top row to 230 in the bottom one, so no pixel is fully opaque or
      // fully clear and all of them go through blending.
      p[0] = 255; p[1] = uint8_t(x * 40); p[2] = 0; p[3] = uint8_t(40 * y + 30);
    }
  TestBitmap page(90, 70, 24);
  EngineHolder e(&page.h);
  e.e->SetSmoothingMode(vkdrw::SmoothingOn);
  const vkdrw::RectD all{0, 0, 0, 0};
  // The fractional edges, 3.4 to 56.7 and 2.7 to 40.6, leave partly covered pixels on each side.
  // The source part lies one pixel inside the photo, so it has neighbours all round that filtering
  // could reach.
  const vkdrw::RectD scaled{3.4, 2.7, 53.3, 37.9}, part{1, 1, 5, 3};
  EXPECT_EQ(e.e->DrawImage(&photo.h, &scaled, &all, 1.0), 1);
  EXPECT_EQ(e.e->DrawImage(&photo.h, &scaled, &part, 0.6), 1);
  const vkdrw::RectD r{10.5, 30.25, 70, 30};
  const vkdrw::PointD pts[2] = {{10.5, 30}, {80.5, 60}};
  const uint32_t colors[3] = {0xFF | 0x2040C000u, 0x80 | 0xE0A01000u, 0xFF | 0x10F02000u};
  const double pos[3] = {0, 0.37, 1};
  vkdrw::LinearGradientBrush* g = nullptr;
  EXPECT_EQ(e.e->CreateLinearGradientBrushBlend(&g, pts, colors, pos, 3), 1);
  if (g) {
    e.Keep(g);
    EXPECT_EQ(e.e->DrawRectangleRect(nullptr, g, &r), 1);
  }
  vkdrw::Matrix m{};
  // 0.866 and 0.5 are the cosine and sine of 30 degrees, so the pictures below are turned and
  // their edges cross the pixel grid at a slant.
  m.m11 = m.m22 = 0.866;
  m.m12 = 0.5;
  m.m21 = -0.5;
  m.dx = 40.3;
  m.dy = 5.6;
  e.e->SetTransform(&m);
  const vkdrw::RectD turned{0, 0, 31.7, 23.2};
  EXPECT_EQ(e.e->DrawImage(&alpha.h, &turned, &all, 0.8), 1);
  EXPECT_EQ(e.e->DrawImage(&photo.h, &turned, &part, 1.0), 1);
  // The bytes are copied while the engine is still alive, so a drawing call must have reached the
  // page by the time it returns.
  return page.bytes;
}

TEST(DrawImage, PicturesAndGradientsIgnoreWhatTheHeapHeld) {
  std::vector<std::vector<uint8_t>> pages;
  for (uint8_t poison : {0x5A, 0xA5, 0x01}) {
    {
      // The inner block ends the life of churn, which frees the filled blocks before the drawing
      // allocates its own.
      std::vector<std::unique_ptr<uint8_t[]>> churn;
      // Sizes grow by a quarter plus 8, as in 8, 18, 30, 45, up to 256 KiB, so that small and
      // large allocations alike may land on filled memory.
      for (size_t n = 8; n < (1u << 18); n = n * 5 / 4 + 8)
        for (int k = 0; k < 8; ++k) {
          churn.emplace_back(new uint8_t[n]);
          std::memset(churn.back().get(), poison, n);
        }
    }
    pages.push_back(DrawPicturesAndGradients());
  }
  // This counts bytes, not pixels, out of 90 * 70 * 3 = 18,900. Without it three blank pages would
  // pass as equal.
  const auto ink = std::count_if(pages[0].begin(), pages[0].end(), [](uint8_t v) { return v != 255; });
  EXPECT_GT(ink, 6000);  // the scene drew
  EXPECT_EQ(pages[0], pages[1]);
  EXPECT_EQ(pages[0], pages[2]);
}

}  // namespace
