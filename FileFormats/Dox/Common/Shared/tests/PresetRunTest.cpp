// The legacy preset path interpreter drawn into bitmaps: which pixels each
// path text fills, against hand-worked geometry.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "PresetShape.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "DrawingCanvas.h"

namespace {

constexpr int kSize = 240;

struct Canvas : DrawingCanvas {
  vkdrw::Brush* brush = nullptr;
  vkdrw::Pen* pen = nullptr;
  Canvas() : DrawingCanvas(kSize, kSize, false) {
    DrawObjs_MakeBrush(engine, 0xFFFF0000, 0, 0, &brush);  // blue
    DrawObjs_MakePen(engine, 0xFF000000, 0, &pen, nullptr, 1);
  }
  ~Canvas() {
    DrawObjs_DisposeIfSet(engine, brush);
    DrawObjs_DisposeIfSet(engine, pen);
  }
  bool Blue(int x, int y) const { return Rgb(x, y) == 0x0000FF; }
  bool White(int x, int y) const { return Rgb(x, y) == 0xFFFFFF; }
  int Count(uint32_t rgb) const {
    int n = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) n += Rgb(x, y) == rgb;
    return n;
  }
  // Draws `text` into the box (12, 12, 216, 216) of a 21600 space.
  int32_t Run(const std::string& text, const int32_t* results = nullptr, int32_t resultCount = 0) {
    PresetShapeRecord r;
    std::memset(&r, 0, sizeof r);
    r.engine = engine;
    r.brush = brush;
    r.pen = pen;
    r.coordWidth = r.coordHeight = 21600;
    for (int32_t i = 0; i < resultCount; ++i) r.results[i] = results[i];
    r.resultCount = resultCount;
    std::vector<char> path(text.begin(), text.end());
    path.push_back('\0');
    r.path = path.data();
    return PresetShape_RunPath(&r, 12, 12, 216, 216);
  }
};

TEST(PresetRun, EmptyTextsDrawNothing) {
  for (const char* text : {"", " , ,", "e", "zz"}) {
    Canvas c;
    EXPECT_EQ(c.Run(text), 1) << text;
    EXPECT_EQ(c.Count(0xFFFFFF), kSize * kSize) << text;
  }
  PresetShapeRecord r;
  std::memset(&r, 0, sizeof r);
  EXPECT_EQ(PresetShape_RunPath(nullptr, 0, 0, 1, 1), -13);
  EXPECT_EQ(PresetShape_RunPath(&r, 0, 0, 1, 1), -13);  // no engine
}

TEST(PresetRun, FiguresFillWhereTheyShould) {
  struct Case {
    const char* text;
    int inX, inY, outX, outY;  // a pixel filled blue, a pixel left white
  };
  const Case cases[] = {
      // An empty parameter is 0: the first point is (0, 10800).
      {"m,10800l10800,,21600,10800xe", 120, 60, 40, 40},
      // No "e": drawn once at the end of the text.
      {"m,l21600,,21600,10800,,10800x", 120, 60, 120, 180},
      // "v" places its second group relative to the end of the first.
      {"m0,0v0,0,0,0,21600,0,0,0,0,0,0,21600xe", 190, 50, 50, 190},
      // Clockwise from the left end to the right end: the upper half.
      {"wr,,21600,21600,,10800,21600,10800xe", 120, 50, 120, 190},
      // Counter-clockwise the same way round: the lower half.
      {"ar,,21600,21600,,10800,21600,10800xe", 120, 190, 120, 50},
      // Four quarters from the left around a circle.
      {"m,10800qy10800,,21600,10800,10800,21600,,10800xe", 120, 120, 20, 20},
  };
  for (const Case& k : cases) {
    Canvas c;
    EXPECT_EQ(c.Run(k.text), 1) << k.text;
    EXPECT_TRUE(c.Blue(k.inX, k.inY)) << k.text;
    EXPECT_TRUE(c.White(k.outX, k.outY)) << k.text;
  }
}

TEST(PresetRun, QuartersDrawTheWholeCircle) {
  Canvas c;
  ASSERT_EQ(c.Run("m,10800qy10800,,21600,10800,10800,21600,,10800xnse"), 1);
  const double area = c.Count(0x0000FF);
  EXPECT_NEAR(area / (M_PI * 108 * 108), 1.0, 0.03);
  EXPECT_TRUE(c.Blue(120, 15));
  EXPECT_TRUE(c.Blue(15, 120));
  EXPECT_TRUE(c.Blue(225, 120));
  EXPECT_TRUE(c.Blue(120, 225));
}

TEST(PresetRun, ResultReferencesAndFlagsPerGroup) {
  const int32_t results[1] = {10800};
  {
    Canvas c;
    // "@1" is at the result count: 0.
    ASSERT_EQ(c.Run("m@1,@1l@0,,@0,@0,,@0xe", results, 1), 1);
    EXPECT_TRUE(c.Blue(60, 60));
    EXPECT_TRUE(c.White(180, 180));
  }
  {
    Canvas c;
    // "nf" strokes the first group only; the second is filled again.
    ASSERT_EQ(c.Run("m,l10800,,10800,10800,,10800xnfe m10800,10800l21600,10800,21600,21600,"
                    "10800,21600xe"),
              1);
    EXPECT_TRUE(c.White(60, 60));
    int outline = 0;  // the outline of the first square
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 120; ++x) outline += c.Rgb(x, y) == 0x000000u;
    EXPECT_GT(outline, 300);
    EXPECT_TRUE(c.Blue(180, 180));
  }
}

TEST(PresetRun, LineEnds) {
  const PresetArrowEnd triangle{1, 1, 1, 1};
  {
    Canvas c;
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &triangle, 96, 20, 120, 120, 120), 1);
    EXPECT_EQ(c.Count(0xFFFFFF), kSize * kSize);  // below 150 dpi: no line end
  }
  {
    Canvas c;
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &triangle, 300, 20, 120, 120, 120), 1);
    // Base size 22 pointing back along the line: ink only within 22 px left
    // of the tip.
    int inked = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (c.Rgb(x, y) != 0xFFFFFF) {
          ++inked;
          EXPECT_TRUE(x >= 96 && x <= 122 && std::abs(y - 120) <= 12) << x << "," << y;
        }
    EXPECT_GT(inked, 50);
    EXPECT_TRUE(c.Rgb(110, 120) != 0xFFFFFF);
  }
  {
    Canvas c;
    const PresetArrowEnd open{1, 5, 1, 1};
    const PresetArrowEnd oval{1, 4, 2, 2};
    const PresetArrowEnd other{1, 2, 1, 1};
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &open, 300, 120, 120, 120, 120), 1);  // no direction
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &oval, 300, 0, 0, 60, 60), 1);
    EXPECT_EQ(c.Rgb(60, 60), 0x000000u);
    const int before = c.Count(0xFFFFFF);
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &other, 300, 0, 0, 180, 180), 1);
    EXPECT_EQ(PresetArrow_Draw(c.engine, nullptr, &triangle, 300, 0, 0, 180, 180), 1);
    EXPECT_EQ(c.Count(0xFFFFFF), before);
    EXPECT_EQ(PresetArrow_Draw(c.engine, c.pen, &triangle, 300, NAN, 0, 180, 180), -9);
  }
  {
    // The path's end line end sits at its last point.
    Canvas c;
    PresetShapeRecord r;
    std::memset(&r, 0, sizeof r);
    r.engine = c.engine;
    r.pen = c.pen;
    r.coordWidth = r.coordHeight = 21600;
    r.dpi = 300;
    r.endArrow = triangle;
    char path[] = "m,10800l21600,10800nfe";
    r.path = path;
    ASSERT_EQ(PresetShape_RunPath(&r, 12, 12, 216, 216), 1);
    EXPECT_NE(c.Rgb(214, 123), 0xFFFFFFu);  // widened near the tip
    EXPECT_EQ(c.Rgb(100, 123), 0xFFFFFFu);  // a plain line elsewhere
  }
}

int32_t DrawType(Canvas* c, int32_t type, double* textRect, const int32_t* adjusts = nullptr) {
  return PresetShape_Draw(c->engine, c->brush, c->pen, adjusts, 0, type, 12, 12, 216, 216,
                          textRect, nullptr, nullptr, 96);
}

TEST(PresetCatalogue, PlainFiguresAndTheirTextBoxes) {
  struct Case {
    int32_t type;
    double text[4];  // on the bounds 12, 12, 216, 216
  };
  const Case cases[] = {
      {1, {12, 12, 216, 216}},
      {202, {12, 12, 216, 216}},
      {4, {66, 66, 108, 108}},
      {6, {30, 138, 108, 72}},
      {177, {12, 12, 216, 172.55}},
      {111, {55.21, 12, 128.83, 216}},  // the data figure's box runs its full height
      {2, {12, 12, 216, 216}},    // no entry
      {150, {12, 12, 216, 216}},  // no entry
      {300, {12, 12, 216, 216}},  // beyond the catalogue
  };
  for (const Case& k : cases) {
    Canvas c;
    double rect[4] = {-1, -1, -1, -1};
    ASSERT_EQ(DrawType(&c, k.type, rect), 1) << k.type;
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(rect[i], k.text[i], 1e-9) << k.type << " " << i;
  }
  Canvas rect, box, none;
  double t[4];
  DrawType(&rect, 1, t);
  DrawType(&box, 202, t);
  DrawType(&none, 150, t);
  EXPECT_EQ(rect.bytes, box.bytes);
  EXPECT_TRUE(rect.Blue(120, 120));
  EXPECT_EQ(none.Count(0xFFFFFF), kSize * kSize);
  EXPECT_EQ(PresetShape_Draw(nullptr, nullptr, nullptr, nullptr, 0, 1, 0, 0, 1, 1, nullptr,
                             nullptr, nullptr, 96),
            -13);
}

TEST(PresetCatalogue, EveryPlainFigureDrawsInItsBounds) {
  const int32_t types[] = {1, 4, 6, 12, 32, 33, 56, 71, 72, 73, 74, 95, 99, 101, 109, 110, 111,
                           112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125,
                           126, 127, 128, 130, 131, 132, 133, 134, 135, 177, 202};
  for (int32_t type : types) {
    Canvas c;
    double t[4];
    ASSERT_EQ(DrawType(&c, type, t), 1) << type;
    int ink = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (c.Rgb(x, y) != 0xFFFFFF) {
          ++ink;
          EXPECT_TRUE(x >= 10 && x <= 229 && y >= 10 && y <= 229) << type << ": " << x << "," << y;
          if (x < 10 || x > 229 || y < 10 || y > 229) break;
        }
    EXPECT_GT(ink, 200) << type;
  }
  // The connector circle is a circle of radius 108.
  Canvas circle;
  double t[4];
  DrawType(&circle, 120, t);
  EXPECT_NEAR(circle.Count(0x0000FF) / (M_PI * 108 * 108), 1.0, 0.03);
  // The half ring and the circular arrow ignore adjust values.
  for (int32_t type : {95, 99}) {
    Canvas a, b;
    const int32_t adjusts[8] = {100, 200, 300, 400, 500, 600, 700, 800};
    DrawType(&a, type, t);
    DrawType(&b, type, t, adjusts);
    EXPECT_EQ(a.bytes, b.bytes) << type;
  }
}

const int32_t kNone[8] = {-1, -1, -1, -1, -1, -1, -1, -1};

TEST(PresetCatalogue, FiguresFromFormulas) {
  {
    // The default apex sits at the top centre; the text box is the band
    // under it, half the width, centred under the apex.
    Canvas c;
    double t[4];
    ASSERT_EQ(DrawType(&c, 5, t, kNone), 1);
    EXPECT_TRUE(c.Blue(120, 200));
    EXPECT_TRUE(c.White(30, 30));
    EXPECT_TRUE(c.White(210, 30));
    const double expected[4] = {66, 120, 108, 72};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(t[i], expected[i]);
  }
  {
    // Text boxes that follow the figure (LibreOffice places text the same
    // way): under a moved apex, on the cube's front face, from where an
    // arrow head is as wide as the shaft.
    struct Case {
      int32_t type;
      int32_t adjust0;
      double text[4];  // on the bounds 12, 12, 216, 216
    } const cases[] = {
        {5, 0, {12, 120, 108, 72}},
        {16, -1, {12, 66, 162, 162}},
        {66, -1, {39, 66, 189, 108}},
        {68, -1, {66, 39, 108, 189}},
        {13, -1, {12, 66, 189, 108}},  // the right arrow, for the mirror
    };
    for (const Case& k : cases) {
      Canvas c;
      double t[4];
      const int32_t adjusts[8] = {k.adjust0, -1, -1, -1, -1, -1, -1, -1};
      ASSERT_EQ(DrawType(&c, k.type, t, adjusts), 1);
      for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(t[i], k.text[i]) << k.type << " " << i;
    }
  }
  {
    // Apex value 0: a right triangle with the right angle at the bottom left.
    Canvas c, same;
    double t[4];
    const int32_t apex0[8] = {0, -1, -1, -1, -1, -1, -1, -1};
    const int32_t unused[8] = {0, -1, -1, -1, -1, 1234, -1, -1};
    ASSERT_EQ(DrawType(&c, 5, t, apex0), 1);
    ASSERT_EQ(DrawType(&same, 5, t, unused), 1);
    EXPECT_TRUE(c.Blue(20, 40));
    EXPECT_TRUE(c.White(200, 40));
    EXPECT_EQ(c.bytes, same.bytes);  // a slot the figure does not use changes nothing
  }
  {
    // The can's text box runs from 5400 to 18900.
    Canvas c;
    double t[4];
    ASSERT_EQ(DrawType(&c, 22, t, kNone), 1);
    EXPECT_DOUBLE_EQ(t[1], 12 + 54);
    EXPECT_DOUBLE_EQ(t[3], 135);
  }
  {
    // The sun's text box follows its adjust value; the no-smoking sign's
    // does not.
    double a[4], b[4];
    const int32_t other[8] = {3000, -1, -1, -1, -1, -1, -1, -1};
    Canvas c1, c2, c3, c4;
    DrawType(&c1, 183, a, kNone);
    DrawType(&c2, 183, b, other);
    EXPECT_NE(a[0], b[0]);
    DrawType(&c3, 57, a, kNone);
    DrawType(&c4, 57, b, other);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(a[i], b[i]);
    EXPECT_NE(c3.bytes, c4.bytes);
  }
}

TEST(PresetCatalogue, EveryFigureDraws) {
  int drawn = 0;
  for (int32_t type = -1; type <= 210; ++type) {
    Canvas c;
    double t[4];
    ASSERT_EQ(DrawType(&c, type, t, kNone), 1) << type;
    for (double v : t) EXPECT_TRUE(std::isfinite(v)) << type;
    if (c.Count(0xFFFFFF) < kSize * kSize - 100) ++drawn;
  }
  EXPECT_EQ(drawn, 42 + 86);
}

}  // namespace
