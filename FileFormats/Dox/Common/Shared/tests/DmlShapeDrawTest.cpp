// Preset shapes drawn into bitmaps: placement, fills, mirroring and rotation
// checked on pixels.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "DmlGeometry.h"
#include "DmlPresetDefinitions.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "DrawingCanvas.h"

namespace {

const int32_t kNoAdjusts[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

// A white 24-bit bitmap with an engine on it.
struct Canvas : DrawingCanvas {
  Canvas(int w, int hgt) : DrawingCanvas(w, hgt, true) {}
  // Pixels at least half covered by ink (any channel below the middle).
  std::vector<uint8_t> Mask() const {
    std::vector<uint8_t> m(size_t(h.Width) * h.Height);
    for (int y = 0; y < h.Height; ++y)
      for (int x = 0; x < h.Width; ++x) {
        const uint32_t c = Rgb(x, y);
        m[size_t(y) * h.Width + x] = ((c >> 16) & 0xFF) < 128 || ((c >> 8) & 0xFF) < 128 ||
                                     (c & 0xFF) < 128;
      }
    return m;
  }
  // Ink coverage 0..255 per pixel, for comparisons that must not hinge on
  // which way a half-covered pixel rounds.
  std::vector<uint8_t> Coverage() const {
    std::vector<uint8_t> m(size_t(h.Width) * h.Height);
    for (int y = 0; y < h.Height; ++y)
      for (int x = 0; x < h.Width; ++x) m[size_t(y) * h.Width + x] = uint8_t(255 - (Rgb(x, y) & 0xFF));
    return m;
  }
};

struct Ink {
  vkdrw::Engine* engine;
  vkdrw::Brush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  Ink(vkdrw::Engine* e, uint32_t fill, uint32_t line = 0, double width = 0) : engine(e) {
    DrawObjs_MakeBrush(e, fill, 0, 0, &brush);
    if (width > 0) DrawObjs_MakePen(e, line, 0, &pen, nullptr, width);
  }
  ~Ink() {
    DrawObjs_DisposeIfSet(engine, brush);
    DrawObjs_DisposeIfSet(engine, pen);
  }
};

double IoU(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += a[i] && b[i];
    either += a[i] || b[i];
  }
  return either == 0 ? 1.0 : double(both) / double(either);
}

// Intersection over union of two coverage maps.
double SoftIoU(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  double both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    both += std::min(a[i], b[i]);
    either += std::max(a[i], b[i]);
  }
  return either == 0 ? 1.0 : both / either;
}

size_t Count(const std::vector<uint8_t>& m) {
  size_t n = 0;
  for (uint8_t v : m) n += v;  // pixels of a mask, or summed coverage
  return n;
}

std::vector<uint8_t> Mirrored(const std::vector<uint8_t>& m, int w, int h, bool horizontal) {
  std::vector<uint8_t> out(m.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[size_t(y) * w + x] =
          horizontal ? m[size_t(y) * w + (w - 1 - x)] : m[size_t(h - 1 - y) * w + x];
  return out;
}

// Turned a quarter clockwise about the centre of a square bitmap.
std::vector<uint8_t> QuarterTurned(const std::vector<uint8_t>& m, int n) {
  std::vector<uint8_t> out(m.size());
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) out[size_t(x) * n + (n - 1 - y)] = m[size_t(y) * n + x];
  return out;
}

TEST(DmlShapeDraw, RectFillsAndStrokesItsBox) {
  Canvas c(100, 60);
  Ink ink(c.engine, 0xFF0000FF /* red */, 0xFF000000, 2);
  double text[4] = {-1, -1, -1, -1};
  ASSERT_EQ(DmlShape_DrawPresetTextRect("rect", c.engine, ink.brush, ink.pen, kNoAdjusts, 0, 0,
                                        10, 10, 50, 30, 0, text),
            1);
  EXPECT_EQ(c.Rgb(35, 25), 0xFF0000u);
  EXPECT_EQ(c.Rgb(5, 5), 0xFFFFFFu);
  EXPECT_EQ(c.Rgb(70, 50), 0xFFFFFFu);
  EXPECT_EQ(c.Rgb(35, 10), 0x000000u);  // the outline runs along the box edge
  EXPECT_EQ(c.Rgb(10, 25), 0x000000u);
  EXPECT_EQ(text[0], 0);
  EXPECT_EQ(text[1], 0);
  EXPECT_EQ(text[2], 50);
  EXPECT_EQ(text[3], 30);
}

TEST(DmlShapeDraw, UnknownPresetDrawsNothing) {
  Canvas c(40, 40);
  Ink ink(c.engine, 0xFF000000);
  double text[4] = {7, 7, 7, 7};
  EXPECT_EQ(DmlShape_DrawPresetTextRect("notAShape", c.engine, ink.brush, nullptr, kNoAdjusts, 0,
                                        0, 0, 0, 40, 40, 0, text),
            1);
  EXPECT_EQ(Count(c.Mask()), 0u);
  for (double v : text) EXPECT_EQ(v, 0);
}

TEST(DmlShapeDraw, EllipseMatchesTheExactEllipseUprightAndRotated) {
  struct Case {
    float rotation;
    int32_t flipH, flipV;
  } const kCases[] = {{0, 0, 0}, {30, 0, 0}, {-75, 1, 0}, {135, 0, 1}};
  for (const Case& k : kCases) {
    Canvas c(120, 120);
    Ink ink(c.engine, 0xFF000000);
    ASSERT_EQ(DmlShape_DrawPreset("ellipse", c.engine, ink.brush, nullptr, kNoAdjusts, k.flipH,
                                  k.rotation, 20, 40, 80, 40, k.flipV),
              1);
    std::vector<uint8_t> expected(120 * 120);
    const double a = k.rotation * M_PI / 180;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) {
        const double dx = x + 0.5 - 60, dy = y + 0.5 - 60;
        const double u = dx * std::cos(a) + dy * std::sin(a), v = -dx * std::sin(a) + dy * std::cos(a);
        expected[size_t(y) * 120 + x] = (u * u) / 1600 + (v * v) / 400 <= 1;
      }
    EXPECT_GE(IoU(c.Mask(), expected), 0.97) << k.rotation;
  }
}

// Mirroring or turning a shape must give the mirrored or turned picture of
// the plain one: every preset, with arcs at any angle.
TEST(DmlShapeDraw, EveryPresetMirrorsAndTurnsLikeItsPicture) {
  const pugi::xml_document* definitions = DmlPresetDefinitions();
  ASSERT_NE(definitions, nullptr);
  constexpr int n = 96;
  int shapes = 0;
  for (pugi::xml_node shape : definitions->child("presetShapeDefinitons").children()) {
    auto draw = [&](int32_t flipH, int32_t flipV, float rotation) {
      Canvas c(n, n);
      Ink ink(c.engine, 0xFF000000);
      EXPECT_EQ(DmlShape_DrawPreset(shape.name(), c.engine, ink.brush, nullptr, kNoAdjusts, flipH,
                                    rotation, 8, 8, 80, 80, flipV),
                1)
          << shape.name();
      return c.Coverage();
    };
    const std::vector<uint8_t> plain = draw(0, 0, 0);
    if (Count(plain) < 50 * 255) continue;  // lines and connectors have no fill to compare
    ++shapes;
    EXPECT_GE(SoftIoU(draw(1, 0, 0), Mirrored(plain, n, n, true)), 0.97) << shape.name() << " flipH";
    EXPECT_GE(SoftIoU(draw(0, 1, 0), Mirrored(plain, n, n, false)), 0.97) << shape.name() << " flipV";
    EXPECT_GE(SoftIoU(draw(0, 0, 90), QuarterTurned(plain, n)), 0.97) << shape.name() << " turned";
  }
  EXPECT_GT(shapes, 150);
}

// Builds a one-shape definitions document and draws it.
int32_t DrawProbe(Canvas* c, const std::string& shapeXml, vkdrw::Brush* brush, vkdrw::Pen* pen,
                  double x, double y, double w, double h) {
  pugi::xml_document doc;
  const std::string text = "<presetShapeDefinitons><probe>" + shapeXml +
                           "</probe></presetShapeDefinitons>";
  if (!doc.load_string(text.c_str())) return -999;
  DmlGeometry g;
  int32_t status = DmlShape_PrepareGeometry(&g, doc, "probe", kNoAdjusts, 0, 0, 0, x, y, w, h,
                                            nullptr);
  if (status == 1) status = DmlShape_DrawCustomGeometry(&g, c->engine, brush, pen);
  g.Free();
  return status;
}

TEST(DmlShapeDraw, ArcAnglesAreAlwaysSixtyThousandthsOfADegree) {
  // A half ellipse, then a sweep computed to 45000 (three quarters of a
  // degree) that must stay a sliver and not wrap round as 45000 degrees.
  const char* kPie =
      "<gdLst><gd name='sw' fmla='*/ cd4 1 120'/></gdLst><pathLst><path>"
      "<moveTo><pt x='hc' y='vc'/></moveTo><lnTo><pt x='r' y='vc'/></lnTo>"
      "<arcTo wR='wd2' hR='hd2' stAng='0' swAng='%s'/><close/></path></pathLst>";
  auto area = [&](const char* sweep) {
    char xml[512];
    std::snprintf(xml, sizeof xml, kPie, sweep);
    Canvas c(100, 100);
    Ink ink(c.engine, 0xFF000000);
    EXPECT_EQ(DrawProbe(&c, xml, ink.brush, nullptr, 0, 0, 100, 100), 1);
    return Count(c.Mask());
  };
  const double quarter = M_PI * 50 * 50 / 4;
  EXPECT_NEAR(double(area("cd4")), quarter, quarter * 0.03);
  EXPECT_NEAR(double(area("cd2")), 2 * quarter, quarter * 0.06);
  EXPECT_LT(double(area("sw")), 60.0);
  EXPECT_LT(double(area("90")), 10.0);  // 90 is 90/60000 of a degree, not a right angle
}

TEST(DmlShapeDraw, ArcsWithoutAFiniteSizeOrAngleAreLeftOut) {
  // A square root of a negative value and a division by zero; the rest of
  // the figure still draws.
  const char* kShape =
      "<gdLst><gd name='bad' fmla='sqrt -4'/><gd name='inf' fmla='*/ 1 1 0'/></gdLst>"
      "<pathLst><path><moveTo><pt x='0' y='0'/></moveTo><arcTo wR='bad' hR='10' stAng='0' "
      "swAng='cd4'/><arcTo wR='10' hR='10' stAng='inf' swAng='cd4'/><lnTo><pt x='r' y='0'/>"
      "</lnTo><lnTo><pt x='r' y='b'/></lnTo><close/></path></pathLst>";
  Canvas c(60, 60);
  Ink ink(c.engine, 0xFF000000);
  EXPECT_EQ(DrawProbe(&c, kShape, ink.brush, nullptr, 10, 10, 40, 40), 1);
  EXPECT_EQ(c.Rgb(45, 20), 0x000000u);  // inside the triangle left
  EXPECT_EQ(c.Rgb(15, 45), 0xFFFFFFu);
}

TEST(DmlShapeDraw, FillModesAndStrokeFlags) {
  // Two squares side by side: the left only filled (darkened), the right
  // only stroked.
  const char* kShape =
      "<pathLst><path fill='darken' stroke='false' w='2' h='1'><moveTo><pt x='0' y='0'/></moveTo>"
      "<lnTo><pt x='1' y='0'/></lnTo><lnTo><pt x='1' y='1'/></lnTo><lnTo><pt x='0' y='1'/>"
      "</lnTo><close/></path><path fill='none' w='2' h='1'><moveTo><pt x='1' y='0'/></moveTo>"
      "<lnTo><pt x='2' y='0'/></lnTo><lnTo><pt x='2' y='1'/></lnTo><lnTo><pt x='1' y='1'/>"
      "</lnTo><close/></path></pathLst>";
  Canvas c(120, 60);
  Ink ink(c.engine, 0xFF808080, 0xFF0000FF, 2);
  ASSERT_EQ(DrawProbe(&c, kShape, ink.brush, ink.pen, 10, 10, 100, 40), 1);
  EXPECT_EQ(c.Rgb(30, 30), 0x4C4C4Cu);  // 0x80 * 0.6, truncated
  EXPECT_EQ(c.Rgb(85, 30), 0xFFFFFFu);  // not filled
  EXPECT_EQ(c.Rgb(85, 10), 0xFF0000u);  // stroked
  EXPECT_EQ(c.Rgb(30, 10) & 0xFF0000, 0x4C0000u);  // the filled half has no red outline
}

TEST(DmlShapeDraw, ShadedPathsOfGradientsAndPatternsAreFilled) {
  // A bevel's four edge bands are darkened and lightened copies of its fill:
  // a brush without one colour fills them as it is, not leaving them empty.
  Canvas c(240, 120);
  vkdrw::Brush* gradient = DrawObjs_CreateGradientBrush(c.engine, 0xFF00A000, 0xFF006000, nullptr,
                                                        nullptr, 0, 0, vkdrw::RectD{10, 10, 100, 100});
  vkdrw::Brush* hatch = nullptr;
  DrawObjs_MakePatternBrush(c.engine, 0xFF0000C0, 0xFF00C0C0, 2, 2, &hatch);
  ASSERT_NE(gradient, nullptr);
  ASSERT_NE(hatch, nullptr);
  ASSERT_EQ(DmlShape_DrawPreset("bevel", c.engine, gradient, nullptr, kNoAdjusts, 0, 0, 10, 10, 100,
                                100, 0),
            1);
  ASSERT_EQ(DmlShape_DrawPreset("bevel", c.engine, hatch, nullptr, kNoAdjusts, 0, 0, 130, 10, 100,
                                100, 0),
            1);
  for (const int x0 : {10, 130}) {
    // Centre, then the middle of the left, top, right and bottom bands.
    for (const auto& p : {std::pair<int, int>{50, 50}, {5, 50}, {50, 5}, {95, 50}, {50, 95}})
      EXPECT_NE(c.Rgb(x0 + p.first, 10 + p.second), 0xFFFFFFu) << x0 << " " << p.first << "," << p.second;
  }
  DrawObjs_DisposeIfSet(c.engine, gradient);
  DrawObjs_DisposeIfSet(c.engine, hatch);
}

// Outlines of only horizontal and vertical lines are stroked with their
// edges on whole pixels, as print rasterisers adjust them; curves, slants
// and thin pens keep their smooth edges.
TEST(DmlShapeDraw, AxisAlignedOutlinesSnapToWholePixels) {
  struct Case {
    const char* preset;
    float rotation;
    double at, width;
    int fullPixels;  // across the left edge, -1: some pixels only partly inked
  } cases[] = {
      {"rect", 0, 10, 2.67, 2},    // edges 8.67 and 11.33 round to 9 and 11
      {"rect", 0, 10.5, 2.67, 3},  // edges 9.17 and 11.83 round to 9 and 12
      {"rect", 90, 10.5, 2.67, 3},
      {"ellipse", 0, 10, 2.67, -1},
      {"rect", 45, 10, 2.67, -1},
      {"rect", 0, 10, 1, -1},  // thinner than 1.5 px: left as it is
  };
  for (const Case& k : cases) {
    Canvas c(70, 70);
    Ink ink(c.engine, 0xFF000000, 0xFF000000, k.width);
    ASSERT_EQ(DmlShape_DrawPreset(k.preset, c.engine, nullptr, ink.pen, kNoAdjusts, 0, k.rotation, k.at, k.at, 40,
                                  40, 0),
              1);
    const std::vector<uint8_t> coverage = c.Coverage();
    int full = 0, partial = 0;
    const int y = static_cast<int>(k.at) + 20;
    for (int x = 0; x < 30; ++x) {
      const uint8_t v = coverage[size_t(y) * 70 + x];
      full += v >= 240;
      partial += v >= 16 && v < 240;
    }
    if (k.fullPixels >= 0) {
      EXPECT_EQ(full, k.fullPixels) << k.preset << " " << k.rotation << " at " << k.at << " width " << k.width;
      EXPECT_EQ(partial, 0) << k.preset << " " << k.rotation << " at " << k.at << " width " << k.width;
    } else {
      EXPECT_GT(partial, 0) << k.preset << " " << k.rotation << " at " << k.at << " width " << k.width;
    }
  }
}

// A rect at 10.5, 40 wide, dashed 4:3 pen widths: its left edge's dash over
// rows 37 to 45 (the pattern runs on round the figure from the top left).
TEST(DmlShapeDraw, DashedAxisAlignedOutlinesSnapWhereTheWidthStays) {
  struct Case {
    const char* preset;
    double width;
    int fullPixels;  // across the left edge in row 40; -1: some partly inked
  } cases[] = {
      {"rect", 2, 2},      // edges 9.5 and 11.5 round to 10 and 12
      {"rect", 2.67, -1},  // a snapped width would change the dash lengths
      {"ellipse", 2, -1},
  };
  const double pattern[] = {4, 3};
  for (const Case& k : cases) {
    Canvas c(70, 70);
    Ink ink(c.engine, 0xFF000000, 0xFF000000, k.width);
    ASSERT_EQ(ink.pen->SetDashPattern(pattern, 2), 1);
    ASSERT_EQ(DmlShape_DrawPreset(k.preset, c.engine, nullptr, ink.pen, kNoAdjusts, 0, 0, 10.5, 10.5, 40, 40, 0), 1);
    const std::vector<uint8_t> coverage = c.Coverage();
    int full = 0, partial = 0;
    for (int x = 0; x < 30; ++x) {
      const uint8_t v = coverage[size_t(40) * 70 + x];
      full += v >= 240;
      partial += v >= 16 && v < 240;
    }
    if (k.fullPixels >= 0) {
      EXPECT_EQ(full, k.fullPixels) << k.preset << " width " << k.width;
      EXPECT_EQ(partial, 0) << k.preset << " width " << k.width;
      // The dashes keep their lengths: 8 pixels of ink in a period of 14
      // along the top edge (row 11).
      double ink = 0;
      for (int x = 25; x < 39; ++x) ink += coverage[size_t(11) * 70 + x] / 255.0;
      EXPECT_NEAR(ink, 8, 0.5) << k.preset << " width " << k.width;
    } else {
      // Rows of the left edge that hold a fully inked pixel also hold
      // partly inked ones, as drawn without adjustment (dash ends aside).
      for (int y = 12; y < 50; ++y) {
        int rowFull = 0, rowPartial = 0;
        for (int x = 0; x < 20; ++x) {
          const uint8_t v = coverage[size_t(y) * 70 + x];
          rowFull += v >= 240;
          rowPartial += v >= 16 && v < 240;
        }
        if (rowFull > 0) partial += rowPartial;
      }
      EXPECT_GT(partial, 0) << k.preset << " width " << k.width;
    }
  }
}

// mathDivide at 10, 40 wide: its bar is a figure of horizontal and vertical
// lines (left edge at x 15.3, row 30 its middle), its dots are curves.
TEST(DmlShapeDraw, AxisAlignedFiguresSnapBesideCurvedOnes) {
  struct Case {
    uint32_t line;
    bool snapped;  // the bar's left edge without partly inked pixels
  } cases[] = {
      {0xFF000000, true},
      {0x80000000, false},  // translucent: stroked as one path, as it is
  };
  for (const Case& k : cases) {
    Canvas c(70, 70);
    Ink ink(c.engine, 0xFF000000, k.line, 2.67);
    ASSERT_EQ(DmlShape_DrawPreset("mathDivide", c.engine, nullptr, ink.pen, kNoAdjusts, 0, 0, 10, 10, 40, 40, 0), 1);
    const std::vector<uint8_t> coverage = c.Coverage();
    int full = 0, partial = 0, inked = 0;
    for (int x = 0; x < 25; ++x) {
      const uint8_t v = coverage[size_t(30) * 70 + x];
      full += v >= 240;
      partial += v >= 16 && v < 240;
      inked += v >= 16;
    }
    EXPECT_GE(inked, 2) << std::hex << k.line;
    if (k.snapped) {
      EXPECT_GE(full, 2) << std::hex << k.line;
      EXPECT_EQ(partial, 0) << std::hex << k.line;
    } else {
      EXPECT_GT(partial, 0) << std::hex << k.line;
    }
    // The dots keep their smooth edges.
    int dotPartial = 0;
    for (int y = 10; y < 22; ++y)
      for (int x = 22; x < 38; ++x) dotPartial += coverage[size_t(y) * 70 + x] >= 16 && coverage[size_t(y) * 70 + x] < 240;
    EXPECT_GT(dotPartial, 4) << std::hex << k.line;
  }
}

TEST(DmlColor, HslRoundTripAndShades) {
  double h = 0, s = 0, l = 0;
  DmlColor_RgbToHsl(0xFF0000FF, &h, &s, &l);  // red
  EXPECT_DOUBLE_EQ(h, 0);
  EXPECT_DOUBLE_EQ(s, 100);
  EXPECT_DOUBLE_EQ(l, 50);
  DmlColor_RgbToHsl(0x00FF8000, &h, &s, &l);  // green 0x80, blue 0xFF
  EXPECT_NEAR(h, 210, 0.3);
  uint32_t back = 0;
  DmlColor_HslToRgb(&back, h, s, l, 0x7F);
  EXPECT_NEAR(double(back & 0xFF), 0, 1);
  EXPECT_NEAR(double((back >> 8) & 0xFF), 0x80, 1);
  EXPECT_NEAR(double((back >> 16) & 0xFF), 0xFF, 1);
  EXPECT_EQ(back >> 24, 0x7Fu);
  DmlColor_HslToRgb(&back, 0, 0, 150, 0xFF);  // over-bright stays within its bytes
  EXPECT_EQ(back, 0xFFFFFFFFu);
}

TEST(DmlShapeDraw, BadArguments) {
  Canvas c(10, 10);
  EXPECT_LT(DmlShape_DrawPreset(nullptr, c.engine, nullptr, nullptr, kNoAdjusts, 0, 0, 0, 0, 5, 5,
                                0),
            0);
  EXPECT_LT(DmlShape_DrawPreset("rect", nullptr, nullptr, nullptr, kNoAdjusts, 0, 0, 0, 0, 5, 5, 0),
            0);
  // No adjust values at all is the same as none given.
  EXPECT_EQ(DmlShape_DrawPreset("roundRect", c.engine, nullptr, nullptr, nullptr, 0, 0, 0, 0, 5, 5,
                                0),
            1);
}

}  // namespace

namespace {

TEST(DmlShapeDraw, PictureFillsThePathOverTheBrushUnderTheOutline) {
  // A 2 x 2 red picture stretched over an ellipse filled blue and outlined
  // black.
  std::vector<uint8_t> pixels(8 * 2, 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pixels[size_t(y) * 8 + x * 3 + 2] = 255;  // BGR red
  BITMAPHANDLE picture = Bgr24Handle(pixels, 2, 2);

  Canvas c(100, 100);
  Ink ink(c.engine, 0xFFFF0000 /* blue */, 0xFF000000, 3);
  ASSERT_EQ(DmlShape_DrawPresetFilled("ellipse", c.engine, ink.brush, ink.pen, kNoAdjusts, 0, 0,
                                      10, 10, 80, 80, 0, &picture),
            1);
  EXPECT_EQ(c.Rgb(50, 50), 0xFF0000u);  // picture over the blue fill
  EXPECT_EQ(c.Rgb(12, 12), 0xFFFFFFu);  // outside the ellipse: clipped
  EXPECT_EQ(c.Rgb(50, 10), 0x000000u);  // the outline drawn last
  EXPECT_EQ(c.Rgb(5, 50), 0xFFFFFFu);

  // A picture whose flag says it holds no pixels is not used.
  picture.Flags = 0;
  Canvas d(100, 100);
  Ink blue(d.engine, 0xFFFF0000);
  ASSERT_EQ(DmlShape_DrawPresetFilled("ellipse", d.engine, blue.brush, nullptr, kNoAdjusts, 0, 0,
                                      10, 10, 80, 80, 0, &picture),
            1);
  EXPECT_EQ(d.Rgb(50, 50), 0x0000FFu);
}

}  // namespace
