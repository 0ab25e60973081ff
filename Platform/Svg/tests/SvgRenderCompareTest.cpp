// SVG written by the SVG engine, rendered by rsvg-convert, matches the
// raster engine's drawing of the same calls within antialiasing noise.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "SvgTestSupport.h"
#include "vkbitmap.h"

namespace {

// Draws one scene twice, once onto a bitmap through the raster engine and once into an SVG tree,
// then has rsvg-convert turn the saved SVG into a PNG and compares the two pictures pixel by
// pixel. DrawScene takes whichever engine it is given, so both get identical calls. Size,
// resolution and white background must agree on both sides, or the pixels would not line up.
constexpr int kW = 240, kH = 160;

void DrawScene(vkdrw::Engine* e) {
  // Its pens and brushes are disposed when this function returns, before the caller destroys the
  // engine.
  Objects o(e);
  e->SetSmoothingMode(vkdrw::SmoothingOn);
  ASSERT_EQ(e->DrawRectangle(o.Pen(0xCC0000, 4), o.Brush(0x2040FF), 10, 10, 80, 50), 1);
  ASSERT_EQ(e->DrawEllipse(o.Pen(0x008000, 3), o.Brush(0xFFD000), 110, 15, 90, 45), 1);
  // The outline crosses itself, so with the alternate rule the middle of the star stays unfilled;
  // a winding fill would show up as a patch of differing pixels.
  const vkdrw::PointD star[5] = {{40, 80}, {60, 140}, {10, 100}, {70, 100}, {20, 140}};
  ASSERT_EQ(e->DrawPolygon(o.Pen(0, 1), o.Brush(0x9020A0), star, 5, vkdrw::FillAlternate), 1);
  ASSERT_EQ(e->DrawLine(o.Pen(0x0080FF, 5, vkdrw::DashDash), 90, 150, 230, 150), 1);
  const vkdrw::PointD b[4] = {{90, 120}, {120, 70}, {170, 150}, {200, 90}};
  ASSERT_EQ(e->DrawBezier(o.Pen(0x404040, 2), &b[0], &b[1], &b[2], &b[3]), 1);
  vkdrw::LinearGradientBrush* grad = nullptr;
  // The gradient runs from x = 100 to 140 but the rectangle from 90 to 150, so the colours beyond
  // both ends are compared too.
  const vkdrw::PointD g0{100, 70}, g1{140, 70};
  const vkdrw::Color c0{255, 255, 0, 0}, c1{255, 0, 0, 255};
  ASSERT_EQ(e->CreateLinearGradientBrush(&grad, &g0, &g1, &c0, &c1), 1);
  o.kept.push_back(grad);
  ASSERT_EQ(e->DrawRectangle(nullptr, grad, 90, 65, 60, 20), 1);
  // Under a transform and a clip.
  const uint64_t saved = e->SaveState();
  // The clip is set before the rotation, so it is an upright rectangle in page units.
  const vkdrw::RectD clip{150, 80, 60, 40};
  ASSERT_EQ(e->SetClipRect(&clip, vkdrw::CombineReplace), 1);
  // A turn by 30 degrees, cosine 0.866 and sine 0.5, with the origin moved to (180, 60).
  const vkdrw::Matrix rot{0.8660254, 0.5, -0.5, 0.8660254, 180, 60, 0, 0};
  ASSERT_EQ(e->SetTransform(&rot), 1);
  ASSERT_EQ(e->DrawRectangle(nullptr, o.Brush(0x00A0A0), 0, 0, 60, 60), 1);
  ASSERT_EQ(e->RestoreState(saved), 1);
  // A picture scaled up (pixel-exact edges at a factor of 8).
  std::vector<uint8_t> px(4 * 4 * 3);
  for (int i = 0; i < 16; ++i) {
    // Row plus column, odd or even, gives a chessboard. Bytes are in blue, green, red order, so
    // dark squares are dark red and light ones magenta.
    const bool dark = ((i / 4) + (i % 4)) % 2;
    px[3 * i] = dark ? 0 : 255; px[3 * i + 1] = dark ? 0 : 40; px[3 * i + 2] = dark ? 120 : 255;
  }
  BITMAPHANDLE bm{};
  ASSERT_EQ(V_CreateBitmap(&bm, sizeof bm, VK_MEMORY_CONVENTIONAL, 4, 4, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT,
                           nullptr, 0), 1);
  for (int y = 0; y < 4; ++y) V_PutBitmapRow(&bm, px.data() + 12 * y, y, 12);
  const vkdrw::RectD dest{200, 112, 32, 32}, all{0, 0, 0, 0};
  ASSERT_EQ(e->DrawImage(&bm, &dest, &all, 1.0), 1);
  V_FreeBitmap(&bm);
}

}  // namespace

TEST(SvgRender, RsvgConvertMatchesTheRasterEngine) {
  // Raster engine.
  BITMAPHANDLE raster{};
  // A row is rounded up to a multiple of four bytes; 240 x 3 = 720 is one already, so the page
  // takes 720 x 160 = 115200 bytes, all white.
  std::vector<uint8_t> white(size_t((kW * 3 + 3) / 4 * 4) * kH, 255);
  ASSERT_EQ(V_CreateBitmap(&raster, sizeof raster, VK_MEMORY_CONVENTIONAL, kW, kH, 24, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, white.data(), int64_t(white.size())), 1);
  // The same 96 that the SVG engine and rsvg-convert are given.
  raster.XResolution = raster.YResolution = 96;
  vkdrw::Engine* re = nullptr;
  ASSERT_EQ(V_Drw_FromBitmap(1, &re, &raster), 1);
  DrawScene(re);
  V_Drw_Destroy(re);

  // SVG engine, rendered by rsvg-convert at the page's resolution.
  SvgEngineHolder s(kW, kH, 96);
  DrawScene(s.e);
  const std::string svg = TempPath("render.svg"), png = TempPath("render.png");
  ASSERT_EQ(V_SvgSaveDocumentA(svg.c_str(), s.tree, 0), 1);
  const std::string cmd = "rsvg-convert --dpi-x 96 --dpi-y 96 -b white -o '" + png + "' '" + svg + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  cairo_surface_t* img = cairo_image_surface_create_from_png(png.c_str());
  std::remove(svg.c_str());
  std::remove(png.c_str());
  ASSERT_EQ(cairo_surface_status(img), CAIRO_STATUS_SUCCESS);
  ASSERT_EQ(cairo_image_surface_get_width(img), kW);
  ASSERT_EQ(cairo_image_surface_get_height(img), kH);
  // Cairo asks for a flush before a surface's pixels are read directly.
  cairo_surface_flush(img);
  const unsigned char* data = cairo_image_surface_get_data(img);
  const int stride = cairo_image_surface_get_stride(img);

  int inked = 0, differ = 0;
  for (int y = 0; y < kH; ++y) {
    const uint8_t* r = raster.Data + size_t(y) * size_t(raster.BytesPerLine);
    const uint32_t* v = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < kW; ++x) {
      // The raster row holds blue, green, red bytes, while a cairo pixel is one 32-bit number with
      // red in bits 16 to 23.
      const int rb = r[3 * x], rg = r[3 * x + 1], rr = r[3 * x + 2];
      const int vr = int(v[x] >> 16 & 255), vg = int(v[x] >> 8 & 255), vb = int(v[x] & 255);
      if (rr != 255 || rg != 255 || rb != 255) ++inked;
      const int d = std::max({std::abs(rr - vr), std::abs(rg - vg), std::abs(rb - vb)});
      if (d > 96) ++differ;
    }
  }
  cairo_surface_destroy(img);
  V_FreeBitmap(&raster);
  // Of 38400 pixels more than 9600 must be coloured, so two blank pages cannot pass; fewer than
  // 192 may differ by more than 96 in some channel.
  EXPECT_GT(inked, kW * kH / 4);           // the scene really drew
  EXPECT_LT(differ, kW * kH / 200) << differ;  // edges only
}
