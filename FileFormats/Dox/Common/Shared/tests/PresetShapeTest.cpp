// Legacy preset shapes: operands, integer formulas, path parameters and arcs
// through two points, against hand-computed values.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "PresetShape.h"
#include "vkdrw.h"

namespace {

const double kBox[4] = {0, 0, 21600, 21600};

struct Record {
  PresetShapeRecord r;
  Record() { std::memset(&r, 0, sizeof r); }
  int32_t Eval(int32_t op, const char* a, const char* b = nullptr, const char* c = nullptr) {
    PresetShape_EvalFormula(&r, op, a, b, c, kBox);
    return r.results[r.resultCount - 1];
  }
};

TEST(PresetShapeFormula, Operands) {
  int32_t adjust[8] = {5400, 1, 2, 3, 4, 5, 6, 77};
  int32_t results[128] = {};
  results[0] = 11;
  results[127] = 99;
  struct Case {
    const char* text;
    int32_t value;
  };
  const Case cases[] = {
      {nullptr, 0}, {"", 0}, {"#0", 5400}, {"#7", 77}, {"#8", 0}, {"#-1", 0},
      {"#00000000000000000001", 0},  // 20 digits
      {"@0", 11}, {"@127", 99}, {"@128", 0}, {"width", 21600}, {"height", 21600},
      {"xcenter", 10800}, {"ycenter", 10800}, {"xlimo", 0}, {"pixellinewidth", 21600},
      {"pixelheight", 21600}, {"emuwidth", 301376}, {"emuheight2", 150688},
      {"21600", 21600}, {"-5400", -5400}, {" +12x", 12}, {"Width", 0}, {"nothing", 0},
      {"99999999999", INT32_MAX},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PresetShape_FormulaOperand(nullptr, c.text, adjust, results, kBox), c.value)
        << (c.text ? c.text : "(null)");
  EXPECT_EQ(PresetShape_FormulaOperand(nullptr, "#0", nullptr, results, kBox), 0);
  EXPECT_EQ(PresetShape_FormulaOperand(nullptr, "hasstroke", adjust, results, kBox), 0);
  Record rec;
  rec.r.pen = reinterpret_cast<vkdrw::Pen*>(&rec);  // only compared with null
  EXPECT_EQ(PresetShape_FormulaOperand(&rec.r, "hasstroke", adjust, results, kBox), 1);
  EXPECT_EQ(PresetShape_FormulaOperand(&rec.r, "hasfill", adjust, results, kBox), 0);
  const double box[4] = {-3, 0, 0, 5};
  EXPECT_EQ(PresetShape_FormulaOperand(nullptr, "xcenter", adjust, results, box), -1);
}

TEST(PresetShapeFormula, Operations) {
  Record rec;
  EXPECT_EQ(rec.Eval(PresetOpVal, "@0"), 0);  // not evaluated yet
  EXPECT_EQ(rec.Eval(PresetOpProd, "21600", "3", "4"), 16200);
  EXPECT_EQ(rec.Eval(PresetOpProd, "21600", "3", "0"), 0);
  EXPECT_EQ(rec.Eval(PresetOpProd, "21600", "3"), 0);
  EXPECT_EQ(rec.Eval(PresetOpProd, "100000", "100000", "1"), 1410065408);  // wraps in 32 bits
  EXPECT_EQ(rec.Eval(PresetOpProd, "-2147483648", "1", "-1"), INT32_MIN);
  EXPECT_EQ(rec.Eval(PresetOpSum, "10", "5", "20"), -5);
  EXPECT_EQ(rec.Eval(PresetOpSum, "2147483647", "1"), INT32_MIN);
  EXPECT_EQ(rec.Eval(PresetOpMid, "-3", "0"), -1);
  EXPECT_EQ(rec.Eval(PresetOpAbs, "-7"), 7);
  EXPECT_EQ(rec.Eval(PresetOpMin, "-7", "3"), -7);
  EXPECT_EQ(rec.Eval(PresetOpMax, "-7", "3"), 3);
  EXPECT_EQ(rec.Eval(PresetOpIf, "0", "1", "2"), 2);
  EXPECT_EQ(rec.Eval(PresetOpIf, "-1", "1"), 0);
  EXPECT_EQ(rec.Eval(PresetOpIf, "1", "1", "2"), 1);
  EXPECT_EQ(rec.Eval(PresetOpMod, "3", "4", "12"), 13);
  EXPECT_EQ(rec.Eval(PresetOpAtan2, "0", "1"), 5898240);
  EXPECT_EQ(rec.Eval(PresetOpAtan2, "-1", "0"), 180 * 65536);
  EXPECT_EQ(rec.Eval(PresetOpSin, "1000", "5898240"), 1000);
  EXPECT_EQ(rec.Eval(PresetOpSin, "1000", "5963775"), 1000);  // one unit below 91 degrees
  EXPECT_EQ(rec.Eval(PresetOpSin, "1000", "-98304"), -17);    // -1.5 degrees taken as -1
  EXPECT_EQ(rec.Eval(PresetOpCos, "1000", "3932160"), 500);   // 60 degrees
  EXPECT_EQ(rec.Eval(PresetOpTan, "1000", "2949120"), 999);   // 45 degrees, just below 1
  EXPECT_EQ(rec.Eval(PresetOpCosAtan2, "1000", "3", "4"), 600);
  EXPECT_EQ(rec.Eval(PresetOpSinAtan2, "1000", "3", "4"), 799);  // sin is 0.79999... in double
  EXPECT_EQ(rec.Eval(PresetOpSumAngle, "0", "90", "0"), 5898240);
  EXPECT_EQ(rec.Eval(PresetOpSumAngle, "5", "0", "1"), 5 - 65536);
  EXPECT_EQ(rec.Eval(PresetOpEllipse, "0", "10800", "5000"), 5000);
  EXPECT_EQ(rec.Eval(PresetOpEllipse, "6480", "10800", "5000"), 4000);
  EXPECT_EQ(rec.Eval(PresetOpEllipse, "1", "0", "5000"), 0);
  EXPECT_EQ(rec.Eval(PresetOpEllipse, "20000", "10800", "5000"), 0);  // no point: 0
  EXPECT_EQ(rec.Eval(PresetOpSqrt, "16"), 4);
  EXPECT_EQ(rec.Eval(PresetOpSqrt, "-16"), 0);
  const int32_t before = rec.r.resultCount;
  EXPECT_EQ(rec.Eval(18, "5", "6"), 0);
  EXPECT_EQ(rec.r.resultCount, before + 1);
  // Results feed later formulas by their number.
  Record chain;
  chain.r.adjust[0] = 5400;
  chain.Eval(PresetOpSum, "#0", "0", "0");
  chain.Eval(PresetOpProd, "@0", "2", "1");
  EXPECT_EQ(chain.Eval(PresetOpSum, "width", "0", "@1"), 10800);
}

TEST(PresetShapeFormula, FullTableKeepsItsBounds) {
  Record rec;
  for (int i = 0; i < 200; ++i) PresetShape_EvalFormula(&rec.r, PresetOpVal, "7", nullptr, nullptr, kBox);
  EXPECT_EQ(rec.r.resultCount, kPresetResultCapacity);
  EXPECT_EQ(rec.r.results[127], 7);
  PresetShape_EvalFormula(nullptr, PresetOpVal, "7", nullptr, nullptr, kBox);  // no record: nothing
}

TEST(PresetPath, ParseNumbers) {
  int32_t results[3] = {100, 200, 300};
  struct Case {
    const char* text;
    int32_t count;
    double expected[4];
    int32_t end;
  };
  const Case cases[] = {
      {",10800", 2, {0, 10800}, 6},
      {"10,20l", 2, {10, 20}, 5},
      {"@1@2", 2, {200, 300}, 4},
      {"@3,@-1,5", 3, {0, 0, 5}, 8},
      {"12.75,3", 2, {12, 3}, 7},
      {"50%x,7", 2, {50, 7}, 6},
      {"1,2", 4, {1, 2, 0, 0}, 3},
      {"", 2, {0, 0}, 0},
  };
  for (const Case& c : cases) {
    double out[4] = {-9, -9, -9, -9};
    EXPECT_EQ(PresetPath_ParseNumbers(c.text, 0, c.count, out, results, 3), c.end) << c.text;
    for (int i = 0; i < c.count; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.text << " " << i;
  }
}

// A real path of the drawing library, read back as points.
struct Path {
  vkdrw::Engine* engine = nullptr;
  vkdrw::GraphicsPath* path = nullptr;
  Path() {
    EXPECT_EQ(V_Drw_Create(1, &engine), 1);
    path = DrawObjs_CreatePath(engine);
  }
  ~Path() {
    DrawObjs_DisposeIfSet(engine, path);
    V_Drw_Destroy(engine);
  }
  std::vector<vkdrw::PointD> Points() {
    std::vector<vkdrw::PointD> out;
    vkdrw::PathData* data = nullptr;
    if (path->GetPathData(&data) != 1 || data == nullptr) return out;
    out.assign(data->GetPoints(), data->GetPoints() + data->GetCount());
    DrawObjs_DisposeIfSet(engine, data);
    return out;
  }
};

TEST(PresetPath, ArcThroughTwoPoints) {
  struct Case {
    double sx, sy, ex, ey;
    int32_t clockwise;
    double midX, midY;  // a point the arc passes halfway
  };
  const double h = 100 / std::sqrt(2.0);
  const Case cases[] = {
      {200, 100, 100, 200, 1, 100 + h, 100 + h},  // right to bottom, clockwise
      {100, 0, 0, 100, 0, 100 - h, 100 - h},      // top to left, counter-clockwise
      {100, 0, 200, 100, 1, 100 + h, 100 - h},    // top to right, clockwise
      // The long way round, with the end on the horizontal line through the
      // centre: the angle between the ends alone gave a quarter to the left.
      {100, 0, 200, 100, 0, 100 - h, 100 + h},
      {0, 100, 100, 0, 0, 100 + h, 100 + h},      // left to top, counter-clockwise
  };
  for (const Case& c : cases) {
    Path p;
    ASSERT_NE(p.path, nullptr);
    EXPECT_EQ(PresetPath_AddArcThrough(p.path, 0, 0, 200, 200, c.sx, c.sy, c.ex, c.ey,
                                       c.clockwise, 10, 20),
              1);
    const std::vector<vkdrw::PointD> pts = p.Points();
    ASSERT_GE(pts.size(), 4u);
    EXPECT_NEAR(pts.front().x, c.sx + 10, 0.01);
    EXPECT_NEAR(pts.front().y, c.sy + 20, 0.01);
    EXPECT_NEAR(pts.back().x, c.ex + 10, 0.01);
    EXPECT_NEAR(pts.back().y, c.ey + 20, 0.01);
    ASSERT_EQ(p.path->Flatten(nullptr, 0.25), 1);
    bool passes = false;
    for (const vkdrw::PointD& q : p.Points())
      passes |= std::hypot(q.x - (c.midX + 10), q.y - (c.midY + 20)) < 8;
    EXPECT_TRUE(passes) << c.sx << "," << c.sy << " -> " << c.ex << "," << c.ey;
  }
}

// Zero-length sides used to give acos of not-a-number and an arc with
// undefined angles: a start or end at the centre, a box without width, the
// same start and end point.
TEST(PresetPath, DegenerateArcsStayFinite) {
  struct Case {
    double l, t, r, b, sx, sy, ex, ey;
  };
  const Case cases[] = {
      {0, 0, 200, 200, 100, 100, 200, 100},  // start at the centre
      {0, 0, 200, 200, 0, 100, 100, 100},    // end at the centre
      {0, 0, 0, 200, 0, 0, 0, 200},          // no width
      {0, 0, 200, 0, 0, 0, 200, 0},          // no height
      {0, 0, 200, 200, 200, 100, 200, 100},  // start equals end: sweep 0
      {0, 0, 200, 200, 100, 100, 100, 100},  // everything at the centre
  };
  for (const Case& c : cases) {
    for (int32_t clockwise = 0; clockwise < 2; ++clockwise) {
      Path p;
      ASSERT_NE(p.path, nullptr);
      EXPECT_EQ(PresetPath_AddArcThrough(p.path, c.l, c.t, c.r, c.b, c.sx, c.sy, c.ex, c.ey,
                                         clockwise, 0, 0),
                1);
      for (const vkdrw::PointD& q : p.Points()) {
        EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y));
        EXPECT_LE(std::hypot(q.x - 100, q.y - 100), 101 * std::sqrt(2.0));
      }
    }
  }
  Path p;
  EXPECT_EQ(PresetPath_AddArcThrough(nullptr, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0), -13);
  EXPECT_EQ(PresetPath_AddArcThrough(p.path, 0, 0, NAN, 1, 0, 0, 1, 1, 0, 0, 0), -13);
}

TEST(PresetPath, ShrinkingArcCentres) {
  // The four quarter-turn angles give the quarter-ellipse centres.
  struct Case {
    double degrees, x, y;
  };
  const Case cases[] = {{0, 50, 40}, {90, 60, 30}, {180, 70, 40}, {270, 60, 50}};
  for (const Case& c : cases) {
    vkdrw::PointD q{0, 0};
    PresetShape_PointOnShrinkingArc(&q, c.degrees, 60, 40, 10, 10);
    EXPECT_NEAR(q.x, c.x, 1e-3) << c.degrees;
    EXPECT_NEAR(q.y, c.y, 1e-3) << c.degrees;
  }
  // Halfway, the radius has shrunk halfway.
  vkdrw::PointD q{0, 0};
  PresetShape_PointOnShrinkingArc(&q, 45, 0, 0, 20, 10);
  EXPECT_NEAR(std::hypot(q.x, q.y), 15, 1e-6);
  EXPECT_LT(q.x, 0);
  EXPECT_LT(q.y, 0);
  PresetShape_PointOnShrinkingArc(nullptr, 45, 0, 0, 20, 10);
}

}  // namespace
