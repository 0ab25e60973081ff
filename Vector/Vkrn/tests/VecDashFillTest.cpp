// Dashes of wide pens and the special fill styles, judged on pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "DashStepper.h"
#include "VecCurveTestUtil.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// A 40 x 40 view, 1:1, white background.
struct View {
  Drawing d;
  View() {
    FitView(d.get(), 40, 40);
    AddLayer(d.get(), "A");
    V_VecSetBackgroundColor(d.get(), kWhite);
  }
};

void AddLine(VecDrawing* d, double x1, double y1, double x2, double y2, const VecPenDesc& pen) {
  VecLineObject o = Line(x1, y1, x2, y2);
  o.pen = pen;
  ASSERT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_LINE, &o, nullptr), 1);
}

// The square (5, 5) to (35, 35) in logical units: device rows and columns 5 to 35.
void AddSquare(VecDrawing* d, const VecBrushDesc& brush, uint32_t outline = 0x000000) {
  static const VecPoint pts[4] = {{5, 5, 0, 0}, {35, 5, 0, 0}, {35, 35, 0, 0}, {5, 35, 0, 0}};
  VecPolygonObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_POLYGON;
  o.points = const_cast<VecPoint*>(pts);
  o.count = 4;
  o.pen = Pen(outline);
  o.brush = brush;
  o.fillMode = 1;
  ASSERT_EQ(V_VecAddObjectA(d, nullptr, VEC_KIND_POLYGON, &o, nullptr), 1);
}

VecBrushDesc Pattern(uint32_t kind, int32_t cell, double angle, uint32_t line, uint32_t background) {
  VecBrushDesc b{};
  b.uStructSize = sizeof(b);
  b.kind = 3;
  b.u.pattern.patternKind = kind;
  b.u.pattern.linePen = {0, 1, 0, line};
  b.u.pattern.background = {0, background, 0};
  b.u.pattern.cellSize = cell;
  b.u.pattern.angle = angle;
  return b;
}

// Rows (or columns) of the square's middle column (row) that show the colour.
int CountLines(const Image& img, uint32_t colour, bool rows) {
  int n = 0;
  bool inside = false;
  for (int i = 7; i <= 33; i++) {
    const bool ink = Inked(rows ? img.At(20, i) : img.At(i, 20), colour);
    if (ink && !inside) n++;
    inside = ink;
  }
  return n;
}

}  // namespace

TEST(VecDashes, PatternsAndBezierLengths) {
  int lengths[6];
  ASSERT_EQ(DashPatternOf(1, 3, lengths), 2);
  EXPECT_EQ(lengths[0], 6);
  EXPECT_EQ(lengths[1], 6);
  ASSERT_EQ(DashPatternOf(3, 2, lengths), 4);
  EXPECT_EQ(lengths[2], 1);
  EXPECT_EQ(lengths[3], 4);
  ASSERT_EQ(DashPatternOf(2, 0, lengths), 2);  // width 0 counts as 1
  EXPECT_EQ(lengths[1], 2);
  EXPECT_EQ(DashPatternOf(7, 4, lengths), 0);  // user dashes: none in a logical pen
  EXPECT_EQ(DashPatternOf(0x10006, 4, lengths), 0);
  // A straight cubic: half its length is at t = 0.5.
  const double straight[8] = {0, 0, 10, 0, 20, 0, 30, 0};
  double t = 0, used = 0;
  BezierParamAtLength(straight, 15, &t, &used);
  EXPECT_NEAR(t, 0.5, 1e-9);
  EXPECT_NEAR(used, 15, 0.5);
  BezierParamAtLength(straight, 100, &t, &used);  // longer than the curve: all of it
  EXPECT_EQ(t, 1);
  EXPECT_NEAR(used, 30, 1e-9);
  double curve[8] = {0, 0, 10, 0, 20, 0, 30, 0}, first[8];
  BezierSplitAt(curve, first, 0.25);
  EXPECT_NEAR(first[6], 7.5, 1e-9);
  EXPECT_NEAR(curve[0], 7.5, 1e-9);
  int32_t remaining = 10;
  double whole[8] = {0, 0, 10, 0, 20, 0, 30, 0};
  EXPECT_NEAR(BezierDashStep(whole, &remaining), 1.0 / 3, 0.02);
  EXPECT_EQ(remaining, 0);
  // A piece shorter than the dash is taken whole; the rest of the dash carries on.
  const double shortPiece[8] = {0, 0, 1, 0, 3, 0, 5, 0};
  remaining = 10;
  EXPECT_EQ(BezierDashStep(shortPiece, &remaining), 1);
  EXPECT_EQ(remaining, 5);
  // A curve that never flattens (NaN) ends the search instead of recursing on.
  const double broken[8] = {NAN, 0, 10, 0, 20, 0, 30, 0};
  BezierParamAtLength(broken, 5, &t, &used);
  EXPECT_EQ(used, 0);
}

TEST(VecDashes, WideDashedLinesShowTheirPattern) {
  View v;
  // Dash pen of width 3 on a 30-pixel line: 6 on, 6 off, starting with a dash.
  AddLine(v.d.get(), 5, 30, 35, 30, Pen(0xFF0000, 3, 1));
  // Dot pen of width 4: one-pixel dots, eight-pixel gaps.
  AddLine(v.d.get(), 5, 15, 35, 15, Pen(0xFF0000, 4, 2));
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  const int dashRow = 10, dotRow = 25;
  for (int x : {6, 9, 18, 21, 30, 33}) EXPECT_TRUE(Inked(img.At(x, dashRow), 0xFF0000)) << x;
  for (int x : {12, 15, 24, 27}) EXPECT_EQ(img.At(x, dashRow), kWhite) << x;
  for (int x : {5, 14, 23, 32}) EXPECT_TRUE(Inked(img.At(x, dotRow), 0xFF0000)) << x;
  for (int x : {7, 9, 11, 16, 20, 26, 30}) EXPECT_EQ(img.At(x, dotRow), kWhite) << x;
  // A thin dashed pen is left to the drawing engine and still shows gaps.
  View thin;
  AddLine(thin.d.get(), 5, 30, 35, 30, Pen(0xFF0000, 1, 1));
  Image t(40, 40);
  ASSERT_EQ(V_VecRealize(&t.h, thin.d.get(), 1), 1);
  int blank = 0;
  for (int x = 6; x < 34; x++) blank += t.At(x, dashRow) == kWhite;
  EXPECT_GT(blank, 0);
}

TEST(VecDashes, PolylinePhaseRunsOnAroundCorners) {
  View v;
  // 4 pixels right, then down: the first dash (8 long at width 4) turns the corner.
  std::vector<VecPoint> pts{{5, 35, 0, 0}, {9, 35, 0, 0}, {9, 5, 0, 0}};
  VecPolylineObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_POLYLINE;
  o.points = pts.data();
  o.count = 3;
  o.pen = Pen(0x0000FF, 4, 1);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_POLYLINE, &o, nullptr), 1);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  // Down the second leg (device column 9): 4 more dash pixels, 8 of gap, 8 of dash.
  EXPECT_TRUE(Inked(img.At(9, 7), 0x0000FF));
  EXPECT_EQ(img.At(9, 12), kWhite);
  EXPECT_TRUE(Inked(img.At(9, 18), 0x0000FF));
  EXPECT_EQ(img.At(9, 26), kWhite);
}

TEST(VecDashes, CurvesAndShapesOfEveryKindShowThePattern) {
  // Straight curves of each kind along device row 10, x 5 to 35, dash pen of width 3.
  const VecPenDesc dash = Pen(0xFF0000, 3, 1);
  std::vector<VecPoint> four{{5, 30, 0, 0}, {15, 30, 0, 0}, {25, 30, 0, 0}, {35, 30, 0, 0}};
  std::vector<VecPoint> three{{5, 30, 0, 0}, {20, 30, 0, 0}, {35, 30, 0, 0}};
  std::vector<uint32_t> degree{3};
  for (uint32_t kind : {uint32_t(VEC_KIND_BEZIER), uint32_t(VEC_KIND_SPLINE), uint32_t(VEC_KIND_TYPED_BEZIER)}) {
    View v;
    if (kind == VEC_KIND_BEZIER) {
      VecPolylineObject o{};
      V_VecInitObject(&o.header);
      o.header = {sizeof(o), kind, 0, -1, -1, 13, 0, 0};
      o.points = four.data();
      o.count = 4;
      o.pen = dash;
      ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, kind, &o, nullptr), 1);
    } else if (kind == VEC_KIND_SPLINE) {
      VecSplineObject o{};
      o.header = {sizeof(o), kind, 0, -1, -1, 13, 0, 0};
      o.points = three.data();
      o.count = 3;
      o.pen = dash;
      ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, kind, &o, nullptr), 1);
    } else {
      VecTypedBezierObject o{};
      o.header = {sizeof(o), kind, 0, -1, -1, 13, 0, 0};
      o.points = four.data();
      o.segmentCount = 1;
      o.degrees = degree.data();
      o.pen = dash;
      ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, kind, &o, nullptr), 1);
    }
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    for (int x : {7, 9, 19, 21, 31}) EXPECT_TRUE(Inked(img.At(x, 10), 0xFF0000)) << kind << " " << x;
    for (int x : {13, 15, 25, 27}) EXPECT_EQ(img.At(x, 10), kWhite) << kind << " " << x;
  }
  // A rectangle keeps its fill under a dashed outline.
  View v;
  VecRectangleObject r = Rect(5, 5, 35, 35, 0x00FF00);
  r.pen = Pen(0x000000, 3, 1);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_RECTANGLE, &r, nullptr), 1);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  EXPECT_EQ(img.At(20, 20), 0x00FF00u);
  int dark = 0, light = 0;
  for (int x = 6; x < 34; x++) (img.At(x, 35) == 0 ? dark : light)++;
  EXPECT_GT(dark, 6);
  EXPECT_GT(light, 6);
  // A circle: its outline is cut into dashes along the curve, its inside filled.
  View c;
  VecCircleObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_CIRCLE;
  o.centre = {20, 20, 0, 0};
  o.radius = 12;
  o.pen = Pen(0x000000, 3, 1);
  o.brush = Brush(0x00FF00);
  ASSERT_EQ(V_VecAddObjectA(c.d.get(), nullptr, VEC_KIND_CIRCLE, &o, nullptr), 1);
  Image ring(40, 40);
  ASSERT_EQ(V_VecRealize(&ring.h, c.d.get(), 1), 1);
  EXPECT_EQ(ring.At(20, 20), 0x00FF00u);
  dark = light = 0;
  for (int step = 0; step < 360; step += 3) {
    const double a = step * 3.14159265358979 / 180;
    const uint32_t px = ring.At(int(std::lround(19.5 + 12 * std::cos(a))), int(std::lround(19.5 + 12 * std::sin(a))));
    (px == 0 ? dark : light)++;
  }
  EXPECT_GT(dark, 20);
  EXPECT_GT(light, 20);
}

TEST(VecFillStyles, GradientGoesLeftToRightAndKeepsTheOutlineFromPaintingOver) {
  View v;
  VecBrushDesc g{};
  g.uStructSize = sizeof(g);
  g.kind = 2;
  g.u.gradient = {0x0000FF, 0xFF0000, 256, 7};
  AddSquare(v.d.get(), g);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  const uint32_t left = img.At(8, 20), right = img.At(32, 20);
  EXPECT_GT(left & 0xFF, 0xC0u);  // mostly red
  EXPECT_LT((left >> 16) & 0xFF, 0x40u);
  EXPECT_GT((right >> 16) & 0xFF, 0xC0u);  // mostly blue
  EXPECT_LT(right & 0xFF, 0x40u);
  EXPECT_EQ(img.At(2, 20), kWhite);
  EXPECT_EQ(img.At(37, 20), kWhite);
}

TEST(VecFillStyles, PatternsDrawTheirFiguresInsideTheOutline) {
  {
    // Cell size 1 or less fills like a plain brush in the line colour.
    View v;
    AddSquare(v.d.get(), Pattern(1, 1, 0, 0x00FF00, 0x0000FF));
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    EXPECT_EQ(img.At(20, 20), 0x00FF00u);
  }
  {
    // Squares of 10 pixels from the box's corner: black grid, green cells.
    View v;
    AddSquare(v.d.get(), Pattern(1, 10, 0, 0x000000, 0x00FF00));
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    EXPECT_EQ(img.At(10, 10), 0x00FF00u);
    EXPECT_EQ(img.At(20, 20), 0x00FF00u);
    EXPECT_TRUE(Inked(img.At(15, 10), 0x000000));  // a cell border
    EXPECT_TRUE(Inked(img.At(25, 20), 0x000000));
    EXPECT_EQ(img.At(2, 2), kWhite);
  }
  for (double angle : {0.0, 90.0}) {
    // Parallel lines 6 apart: horizontal at 0 degrees, vertical at 90.
    View v;
    AddSquare(v.d.get(), Pattern(4, 6, angle, 0x0000FF, 0xFFFFFF));
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    const bool horizontal = angle == 0;
    const int across = CountLines(img, 0x0000FF, horizontal);
    EXPECT_GE(across, 4) << angle;
    EXPECT_LE(across, 6) << angle;
    // The first line met runs unbroken across the square.
    int at = 7;
    while (at < 33 && !Inked(horizontal ? img.At(20, at) : img.At(at, 20), 0x0000FF)) at++;
    for (int i = 8; i <= 32; i += 4) EXPECT_TRUE(Inked(horizontal ? img.At(i, at) : img.At(at, i), 0x0000FF)) << i;
    EXPECT_EQ(img.At(2, 20), kWhite);
    EXPECT_EQ(img.At(20, 38), kWhite);
  }
  {
    // A polygon figure (a 4 x 4 square at each cell's corner) in 8-pixel cells.
    View v;
    VecBrushDesc b = Pattern(5, 8, 0, 0x0000FF, 0xFFFFFF);
    int32_t shape[8] = {0, 0, 4, 0, 4, 4, 0, 4};
    b.u.pattern.count = 4;
    b.u.pattern.slots = shape;
    AddSquare(v.d.get(), b);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    // The second cell's figure spans device 13 to 17 (lines fall on the pixel before).
    EXPECT_TRUE(Inked(img.At(12, 6), 0x0000FF));
    EXPECT_TRUE(Inked(img.At(16, 6), 0x0000FF));
    EXPECT_EQ(img.At(14, 6), kWhite);  // its inside: the background brush
    EXPECT_EQ(img.At(18, 10), kWhite);  // between figures
  }
}

TEST(VecFillStyles, CustomHatchAndBitmapTiles) {
  {
    // One family: lines along x one unit apart, dashes under a pixel drawn whole.
    View v;
    VecBrushDesc b = Pattern(0xFFFFFF, 4, 0, 0x0000FF, 0xFFFFFF);
    uint64_t slots[9] = {};
    const int32_t count = 7;
    std::memcpy(&slots[0], &count, 4);
    const double values[7] = {0, 0, 0, 0, 1, 0.5, 0.25};
    std::memcpy(&slots[1], values, sizeof(values));
    b.u.pattern.count = 8;
    b.u.pattern.slots = slots;
    AddSquare(v.d.get(), b);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    int inked = 0, outside = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) {
        const bool in = x > 6 && x < 34 && y > 6 && y < 34, out = x < 4 || x > 36 || y < 4 || y > 36;
        if (in) inked += Inked(img.At(x, y), 0x0000FF);
        if (out) outside += img.At(x, y) != kWhite;
      }
    EXPECT_GT(inked, 40);
    EXPECT_EQ(outside, 0);
  }
  {
    // A 4 x 4 red tile repeats over the square; without a bitmap nothing is filled.
    View v;
    VecBrushDesc b{};
    b.uStructSize = sizeof(b);
    b.kind = 1;
    ASSERT_EQ(V_CreateBitmap(&b.u.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, 4, 4, 24, VK_ORDER_BGR,
                             nullptr, VK_VIEW_TOPLEFT, nullptr, 0),
              1);
    V_FillBitmap(&b.u.bitmap, 0x0000FF);
    AddSquare(v.d.get(), b);
    V_FreeBitmap(&b.u.bitmap);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    EXPECT_EQ(img.At(12, 12), 0x0000FFu);
    EXPECT_EQ(img.At(30, 22), 0x0000FFu);
    EXPECT_EQ(img.At(2, 2), kWhite);
    View e;
    VecBrushDesc none{};
    none.uStructSize = sizeof(none);
    none.kind = 1;
    AddSquare(e.d.get(), none);
    Image blank(40, 40);
    ASSERT_EQ(V_VecRealize(&blank.h, e.d.get(), 1), 1);
    EXPECT_NE(blank.At(20, 20), 0x0000FFu);
  }
}

namespace {

// One hatch family: angle (radians), base point, offset, dash lengths.
struct Family {
  double angle, baseX, baseY, offsetX, offsetY;
  std::vector<double> dashes;
};

// A custom hatch brush whose definition is copied into `slots`.
VecBrushDesc Hatch(const std::vector<Family>& families, std::vector<uint64_t>& slots) {
  slots.clear();
  for (const Family& f : families) {
    const int32_t c = 5 + static_cast<int32_t>(f.dashes.size());
    uint64_t head = 0;
    std::memcpy(&head, &c, 4);
    slots.push_back(head);
    std::vector<double> values = {f.angle, f.baseX, f.baseY, f.offsetX, f.offsetY};
    values.insert(values.end(), f.dashes.begin(), f.dashes.end());
    for (double v : values) {
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      slots.push_back(bits);
    }
  }
  VecBrushDesc b = Pattern(0xFFFFFF, 10, 0, 0x0000FF, 0xFFFFFF);
  b.u.pattern.background.style = 1;
  b.u.pattern.count = static_cast<int32_t>(slots.size());
  b.u.pattern.slots = slots.data();
  return b;
}

// An empty group named "H".
void AddGroup(VecDrawing* d, VecGroup* g) {
  VecGroupDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strncpy(desc.name, "H", 63);
  *g = VecGroup{8, -1};
  ASSERT_EQ(V_VecAddGroupA(d, &desc, g, 0), 1);
}

// A closed polydraw square from (lo, lo) to (hi, hi) without an outline.
VecPolyDrawObject Square(double lo, double hi, const VecBrushDesc& brush, VecPoint pts[4], uint8_t types[4]) {
  pts[0] = {lo, lo, 0, 0}, pts[1] = {hi, lo, 0, 0}, pts[2] = {hi, hi, 0, 0}, pts[3] = {lo, hi, 0, 0};
  types[0] = 6, types[1] = 2, types[2] = 2, types[3] = 3;
  VecPolyDrawObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_POLYDRAW;
  o.points = pts;
  o.types = types;
  o.count = 4;
  o.pen = Pen(0x000000, 1, 5);
  o.brush = brush;
  return o;
}

// Device rows (columns) from `from` to `to` at column (row) `at` where a
// run of the colour starts.
std::vector<int> Runs(const Image& img, uint32_t colour, bool rows, int at, int from, int to) {
  std::vector<int> starts;
  bool inside = false;
  for (int i = from; i <= to; i++) {
    const bool ink = Inked(rows ? img.At(at, i) : img.At(i, at), colour);
    if (ink && !inside) starts.push_back(i);
    inside = ink;
  }
  return starts;
}

bool Dark(uint32_t pixel) { return (pixel & 0xFF) < 0x80 && ((pixel >> 8) & 0xFF) < 0x80 && ((pixel >> 16) & 0xFF) < 0x80; }

}  // namespace

// Hatch families are laid out in the drawing's units from their base point,
// whatever the outline's size, and drawn without the outline.
TEST(VecFillStyles, CustomHatchKeepsItsScaleAndPhase) {
  constexpr double kQuarter = 1.5707963267948966;
  struct Case {
    double lo, hi;
    Family family;
    bool rows;        // lines across rows (horizontal) or across columns
    std::vector<int> lines;  // device rows (columns) at column (row) 20, each within a pixel
  } cases[] = {
      // Logical y runs up: logical y 10 is device row 30.
      {5, 35, {0, 0, 0, 0, 5, {}}, true, {10, 15, 20, 25, 30}},
      {12, 28, {0, 0, 0, 0, 5, {}}, true, {15, 20, 25}},  // a smaller outline, the same lines
      {5, 35, {0, 0, 2, 0, 5, {}}, true, {8, 13, 18, 23, 28, 33}},  // moved by the base point
      {5, 35, {kQuarter, 3, 0, -7, 0, {}}, false, {10, 17, 24, 31}},  // turned: columns 3 + 7k
  };
  for (const Case& c : cases) {
    View v;
    std::vector<uint64_t> slots;
    VecPoint pts[4];
    uint8_t types[4];
    VecPolyDrawObject o = Square(c.lo, c.hi, Hatch({c.family}, slots), pts, types);
    ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_POLYDRAW, &o, nullptr), 1);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    const int from = int(40 - c.hi) + 2, to = int(40 - c.lo) - 2;
    const std::vector<int> got = Runs(img, 0x0000FF, c.rows, 20, std::min(from, int(c.lo) + 2),
                                      std::max(to, int(c.hi) - 2));
    ASSERT_EQ(got.size(), c.lines.size()) << c.lo << " " << c.family.baseY;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], c.lines[i], 1) << i;
    // No outline: the square's edge between two lines stays white.
    const int edge = int(c.lo);
    const int between = c.rows ? c.lines[0] + 2 : 40 - (c.lines[0] + 2);
    EXPECT_EQ(c.rows ? img.At(edge, between) : img.At(between, 40 - edge), kWhite) << c.lo;
  }
}

// Dashes follow their signs (dash, gap) from each line's base point.
TEST(VecFillStyles, CustomHatchDashes) {
  View v;
  std::vector<uint64_t> slots;
  VecPoint pts[4];
  uint8_t types[4];
  VecPolyDrawObject o = Square(5, 35, Hatch({{0, 0, 0, 0, 10, {4, -4}}}, slots), pts, types);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_POLYDRAW, &o, nullptr), 1);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  // Logical y 20 is device row 20; dashes on x in [8k, 8k + 4).
  for (int x : {10, 18, 26}) EXPECT_TRUE(img.Near(x, 20, 0x0000FF)) << x;
  for (int x : {14, 22, 30}) {
    EXPECT_EQ(img.At(x, 19), kWhite) << x;
    EXPECT_EQ(img.At(x, 20), kWhite) << x;
  }
}

// Inside a clone the hatch takes the clone's scale and turn.
TEST(VecFillStyles, CustomHatchInAClone) {
  for (double turn : {0.0, 90.0}) {
    View v;
    VecGroup g;
    ASSERT_NO_FATAL_FAILURE(AddGroup(v.d.get(), &g));
    std::vector<uint64_t> slots;
    VecPoint pts[4];
    uint8_t types[4];
    VecPolyDrawObject o = Square(0, 10, Hatch({{0, 0, 0, 0, 2.5, {}}}, slots), pts, types);
    ASSERT_EQ(V_VecAddObjectToGroupA(v.d.get(), &g, VEC_KIND_POLYDRAW, &o, nullptr), 1);
    // About the group's centre: the square spans 5 to 25.
    VecCloneObject c = CloneOf(g, {10, 10, 0, 0}, turn, 0, 2);
    ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_CLONE, &c, nullptr), 1);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    // Lines 5 apart (2.5 scaled by 2): rows 20, 25, 30 or columns 10, 15, 20.
    const bool rows = turn == 0;
    const std::vector<int> got = Runs(img, 0x0000FF, rows, rows ? 15 : 25, rows ? 17 : 7, rows ? 33 : 23);
    const std::vector<int> want = rows ? std::vector<int>{20, 25, 30} : std::vector<int>{10, 15, 20};
    ASSERT_EQ(got.size(), want.size()) << turn;
    for (size_t i = 0; i < got.size(); i++) EXPECT_NEAR(got[i], want[i], 1) << turn;
  }
}

// A clone that imposes its own pen and brush keeps a hatch's lines (in the
// clone's colour, without an outline) and fills the plain figures after it
// with its brush, not with the hatch's.
TEST(VecFillStyles, CustomHatchUnderACloneBrush) {
  View v;
  VecGroup g;
  ASSERT_NO_FATAL_FAILURE(AddGroup(v.d.get(), &g));
  std::vector<uint64_t> slots;
  VecPoint pts[4], plainPts[4];
  uint8_t types[4], plainTypes[4];
  VecPolyDrawObject hatch = Square(5, 35, Hatch({{0, 0, 0, 0, 5, {}}}, slots), pts, types);
  ASSERT_EQ(V_VecAddObjectToGroupA(v.d.get(), &g, VEC_KIND_POLYDRAW, &hatch, nullptr), 1);
  VecPolyDrawObject plain = Square(16, 24, Brush(0x00FF00), plainPts, plainTypes);
  ASSERT_EQ(V_VecAddObjectToGroupA(v.d.get(), &g, VEC_KIND_POLYDRAW, &plain, nullptr), 1);
  VecCloneObject c = CloneOf(g, {0, 0, 0, 0}, 0, 7);
  c.pen = Pen(0xFF0000);
  c.brush = Brush(0xFF0000);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_CLONE, &c, nullptr), 1);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  // Lines 5 apart along x, in the clone's red, none in the hatch's blue;
  // between them white, and no outline down the square's left side.
  const std::vector<int> lines = Runs(img, 0xFF0000, true, 8, 7, 14);
  EXPECT_EQ(lines.size(), 2u);
  EXPECT_EQ(Runs(img, 0x0000FF, true, 8, 7, 33).size(), 0u);
  int white = 0;
  for (int y = 7; y <= 14; y++) white += img.At(8, y) == kWhite && img.At(5, y) == kWhite;
  EXPECT_GE(white, 4);
  // The plain square after the hatch: filled with the clone's brush.
  EXPECT_EQ(img.At(20, 22), 0xFF0000u);
  EXPECT_EQ(Runs(img, 0xFF0000, true, 20, 17, 23).size(), 1u);
}

// A pen of style 5 (null) outlines nothing: the fill alone shows.
TEST(VecFillStyles, NullPenDrawsNoOutline) {
  View v;
  VecRectangleObject r = Rect(5, 5, 35, 35, 0x0000FF, 0x000000);
  r.pen = Pen(0x000000, 1, 5);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_RECTANGLE, &r, nullptr), 1);
  VecLineObject l = Line(2, 38, 38, 38, 0x000000);
  l.pen = Pen(0x000000, 1, 5);
  ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_LINE, &l, nullptr), 1);
  Image img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
  int dark = 0;
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) dark += Dark(img.At(x, y));
  EXPECT_EQ(dark, 0);
  EXPECT_EQ(img.At(20, 20), 0x0000FFu);
  EXPECT_EQ(img.At(20, 2), kWhite);
}

// Lines far under a pixel apart show as a tone of the line colour, and a
// base point far out of the view costs nothing and draws its lines.
TEST(VecFillStyles, CustomHatchDenseOrFarOut) {
  struct Case {
    Family family;
    int minInked;  // of the 24 x 24 pixels inside the square
  } cases[] = {{{0, 0, 0, 0, 0.001, {}}, 500}, {{0, 1e18, 0, 0, 5, {}}, 50}, {{0.5, 3e15, -2e15, 0, 1e-6, {}}, 0}};
  for (const Case& c : cases) {
    View v;
    std::vector<uint64_t> slots;
    VecPoint pts[4];
    uint8_t types[4];
    VecPolyDrawObject o = Square(5, 35, Hatch({c.family}, slots), pts, types);
    ASSERT_EQ(V_VecAddObjectA(v.d.get(), nullptr, VEC_KIND_POLYDRAW, &o, nullptr), 1);
    Image img(40, 40);
    ASSERT_EQ(V_VecRealize(&img.h, v.d.get(), 1), 1);
    int inked = 0, outside = 0;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 40; x++) {
        if (x >= 8 && x < 32 && y >= 8 && y < 32) inked += Inked(img.At(x, y), 0x0000FF);
        if (x < 3 || x > 37 || y < 3 || y > 37) outside += img.At(x, y) != kWhite;
      }
    EXPECT_GE(inked, c.minInked) << c.family.offsetY;
    EXPECT_EQ(outside, 0);
  }
}
