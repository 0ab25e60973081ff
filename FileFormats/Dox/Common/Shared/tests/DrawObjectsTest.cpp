// Pens and brushes made from the shared line and fill style values.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "DrawObjects.h"
#include "DrawingCanvas.h"
#include "vkstatus.h"

namespace {

// Ties an engine to the scope of a test, so a failed ASSERT that returns early still destroys it.
// Pens and brushes made through e are disposed through e as well, so dispose them before the
// holder goes out of scope.
struct EngineHolder {
  vkdrw::Engine* e = nullptr;
  // EXPECT and not ASSERT, because a fatal GoogleTest assertion returns from the function and
  // cannot be used in a constructor. A failed create is reported, but the test body still runs.
  EngineHolder() { EXPECT_EQ(V_Drw_Create(1, &e), 1); }
  ~EngineHolder() { V_Drw_Destroy(e); }
};

TEST(DrawObjects, ColorRecordTakesChannelsFromTheColourWord) {
  // The word holds alpha in the top byte, then blue, green and red in the lowest. 0x80FF0000 is
  // therefore half-transparent blue, not red.
  const vkdrw::Color c = DrawObjs_ColorRecord(0x80FF0000u);
  EXPECT_EQ(c.a, 0x80);
  EXPECT_EQ(c.r, 0);
  EXPECT_EQ(c.g, 0);
  EXPECT_EQ(c.b, 0xFF);
  // Four different bytes tell the channels apart: 0x44 is the lowest byte and lands in red, 0x22
  // lands in blue.
  const vkdrw::Color d = DrawObjs_ColorRecord(0x11223344u);
  EXPECT_EQ(d.r, 0x44);
  EXPECT_EQ(d.g, 0x33);
  EXPECT_EQ(d.b, 0x22);
}

TEST(DrawObjects, PensFollowTheLineStyle) {
  EngineHolder h;
  // Style 5 is the row that yields no pen, and style 7 falls back to a solid one. Style 1 is a
  // plain dash here because no pattern is passed.
  struct Case {
    int32_t style;
    bool made;
    int32_t dash;
  } const kCases[] = {{0, true, vkdrw::DashSolid}, {2, true, 2}, {4, true, 4},
                      {5, false, 0}, {7, true, vkdrw::DashSolid}, {1, true, vkdrw::DashDash}};
  for (const Case& c : kCases) {
    // A non-null filler that is not dereferenced: if the pointer is null afterwards, the call
    // itself must have written the null.
    vkdrw::Pen* pen = reinterpret_cast<vkdrw::Pen*>(1);
    // The status is 0 whether or not a pen comes out, so callers have to look at the pointer to
    // know if they got one.
    EXPECT_EQ(DrawObjs_MakePen(h.e, 0xFF000000, c.style, &pen, nullptr, 2), 0);
    ASSERT_EQ(pen != nullptr, c.made) << c.style;
    if (pen == nullptr) continue;
    EXPECT_EQ(pen->GetDashStyle(), c.dash) << c.style;
    EXPECT_EQ(pen->GetWidth(), 2);
    // Opaque black is stored as the bytes FF 00 00 00 with alpha first, and as a little-endian
    // word that reads 0xFF.
    EXPECT_EQ(pen->GetColor(), 0xFFu);  // {a, r, g, b} read little-endian
    DrawObjs_DisposeIfSet(h.e, pen);
  }
  // The same style 1 that gave a plain dash above becomes a custom dash once a pattern is
  // supplied. The 2 in the record is the number of entries in the array.
  const double pattern[] = {3, 1};
  const DrawDashPattern dash{pattern, 2};
  vkdrw::Pen* custom = DrawObjs_CreatePen(h.e, 0xFF000000, 1, &dash, 2);
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->GetDashStyle(), vkdrw::DashCustom);
  DrawObjs_DisposeObject(h.e, custom);
}

TEST(DrawObjects, BrushesFollowTheFillType) {
  EngineHolder h;
  vkdrw::Brush* brush = nullptr;
  // No fill is expressed as a null brush, which the drawing calls accept.
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, kDrawFillNone, 0, &brush);
  EXPECT_EQ(brush, nullptr);
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, kDrawFillHatch, 2, &brush);
  ASSERT_NE(brush, nullptr);
  EXPECT_NE(dynamic_cast<vkdrw::HatchBrush*>(brush), nullptr);
  DrawObjs_DisposeHeld(h.e, nullptr, reinterpret_cast<vkdrw::Disposable**>(&brush));
  // Fill type 0 gives a solid brush. The pointer is reused, so the hatch brush has to be released
  // first.
  DrawObjs_MakeBrush(h.e, 0xFF0000FF, 0, 0, &brush);
  ASSERT_NE(dynamic_cast<vkdrw::SolidBrush*>(brush), nullptr);
  // The word 0xFF0000FF becomes the bytes a=FF, r=FF, g=0, b=0, which read little-endian give
  // 0xFFFF.
  EXPECT_EQ(brush->GetColor(), 0xFFFFu);  // alpha 0xFF, red 0xFF
  DrawObjs_DisposeIfSet(h.e, brush);
  // Disposing null counts as success and returns 1, so callers need no check of their own.
  EXPECT_EQ(DrawObjs_DisposeIfSet(h.e, nullptr), 1);
}

// Coded points become lines, Beziers and figures; a curve cut short at the
// end of the list is left out instead of reading past the points.
TEST(DrawObjects, PathAddPointsFollowsTheCodes) {
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &engine), 1);
  // One coded list and what the path holds afterwards. Code 6 starts a figure, 2 draws a line and
  // 4 marks a Bezier control point; two 4s are followed by the point that ends the curve, whatever
  // line code it carries.
  struct Case {
    std::vector<vkdrw::PointD> points;
    std::vector<uint8_t> types;
    int32_t count;  // points the path gets
    // Compared only when count is above zero, so the value in the row with an empty path is a
    // filler.
    double firstX;
  };
  // In the row {6, 1, 2} the move replaces the start point, so the path holds (50, 50) and (10,
  // 0). In the cut Bezier row the lone start point is not stored either, which gives 0 points.
  const Case cases[] = {
      {{{0, 0}, {10, 0}, {10, 10}}, {6, 2, 2}, 3, 0},
      {{{0, 0}, {5, 5}, {1, 9}, {7, 3}, {0, 0}}, {6, 4, 4, 2, 2}, 5, 0},
      {{{0, 0}, {50, 50}, {10, 0}}, {6, 1, 2}, 2, 50},     // 1 moves without drawing
      {{{0, 0}, {5, 5}, {1, 9}}, {6, 4, 4}, 0, 0},        // a Bezier without its end point
      {{{0, 0}, {3, 3}, {10, 0}}, {6, 9, 2}, 2, 0},       // unknown codes are skipped
  };
  for (const Case& c : cases) {
    vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
    ASSERT_NE(path, nullptr);
    // The status is 1 for every row, including the cut curve and the unknown code. A caller learns
    // what was dropped only from the path's contents.
    EXPECT_EQ(DrawObjs_PathAddPoints(engine, path, c.points.data(), c.types.data(),
                                     static_cast<int32_t>(c.points.size()), 0),
              1);
    // The path data is an object of its own that the caller must dispose, separately from the
    // path.
    vkdrw::PathData* data = nullptr;
    ASSERT_EQ(path->GetPathData(&data), 1);
    EXPECT_EQ(data->GetCount(), c.count);
    // An empty path has no first point to read.
    if (c.count > 0) {
      EXPECT_EQ(data->GetPoints()[0].x, c.firstX);
    }
    DrawObjs_DisposeIfSet(engine, data);
    DrawObjs_DisposeIfSet(engine, path);
  }
  vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
  // A chain of n segments needs 3n + 1 points, a start and then three for each segment, so 7
  // points make 2 segments.
  const vkdrw::PointD chain[7] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}};
  EXPECT_EQ(DrawObjs_PathAddBeziers(engine, path, chain, 7), 1);
  vkdrw::PathData* data = nullptr;
  ASSERT_EQ(path->GetPathData(&data), 1);
  EXPECT_EQ(data->GetCount(), 7);  // two segments sharing a point
  DrawObjs_DisposeIfSet(engine, data);
  // Three points are fewer than the four a segment needs, yet the call still reports success.
  EXPECT_EQ(DrawObjs_PathAddBeziers(engine, path, chain, 3), 1);
  // With a count of zero the null arrays are accepted. The next call has three points but no path,
  // and is refused.
  EXPECT_EQ(DrawObjs_PathAddPoints(engine, path, nullptr, nullptr, 0, 0), 1);
  EXPECT_EQ(DrawObjs_PathAddPoints(engine, nullptr, chain, nullptr, 3, 0), VK_ERR_INVALID_PARAMETER);
  DrawObjs_DisposeIfSet(engine, path);
  V_Drw_Destroy(engine);
}

// Colour words carry alpha on top and red in the low byte, while the canvas reports pixels without
// alpha and with red in the high byte. Black and white look the same either way, but red is
// 0xFF0000FF going in and 0xFF0000 coming out.
constexpr uint32_t kBlack = 0xFF000000u;
constexpr uint32_t kWhiteRgb = 0xFFFFFF;

// Which way a hatch's lines run, read off its pixels: the one direction
// along which every pixel equals its neighbour.
const char* HatchDirection(const DrawingCanvas& c, int x0, int y0, int size) {
  // Rows grow downwards, so a step of (1, -1) climbs to the right and follows the strokes of "/".
  struct Dir {
    const char* name;
    int dx, dy;
  } const dirs[] = {{"horizontal", 1, 0}, {"vertical", 0, 1}, {"/", 1, -1}, {"\\", 1, 1}};
  for (const Dir& d : dirs) {
    bool same = true;
    // The margins keep each neighbour inside the square: dy can be -1 or 1, so the first and last
    // rows are left out, and dx is at most 1, so the last column is. With size 32 the rows are 1
    // to 30 and the columns 0 to 30.
    for (int y = y0 + 1; y < y0 + size - 1 && same; ++y)
      for (int x = x0; x < x0 + size - 1 && same; ++x)
        same = c.Rgb(x, y) == c.Rgb(x + d.dx, y + d.dy);
    // The first match wins, so an area of one flat colour also reads as "horizontal". Callers that
    // must tell the two apart have to check the brush type as well.
    if (same) return d.name;
  }
  // Reached when no direction keeps all pixels equal, as with crossed lines.
  return "none";
}

// The pattern brush's own index table (2 and 3 swap against the plain
// brush's, whose hatch has one colour for lines and gaps).
TEST(DrawObjects, PatternBrushHatchTable) {
  // Index to expected direction. 9 and 0 both come out horizontal.
  struct Case {
    int32_t index;
    const char* pattern;
  } const kCases[] = {{1, "vertical"}, {2, "/"}, {3, "\\"}, {9, "horizontal"}, {0, "horizontal"}};
  for (const Case& k : kCases) {
    DrawingCanvas c(32, 32, false);
    vkdrw::Brush* pattern = nullptr;
    // Black lines on a white ground make the direction visible in the pixels. This call reports
    // success as 0, while the drawing call below reports it as 1.
    EXPECT_EQ(DrawObjs_MakePatternBrush(c.engine, kBlack, 0xFFFFFFFFu, kDrawFillHatch, k.index,
                                        &pattern),
              0);
    ASSERT_NE(dynamic_cast<vkdrw::HatchBrush*>(pattern), nullptr);
    EXPECT_EQ(DrawObjs_Rectangle(c.engine, nullptr, pattern, 0, 0, 32, 32), 1);
    EXPECT_STREQ(HatchDirection(c, 0, 0, 32), k.pattern) << k.index;
    // The brush has to go before the canvas, whose engine made it, leaves scope at the end of the
    // pass.
    DrawObjs_DisposeObject(c.engine, pattern);
  }
  DrawingCanvas c(8, 8, false);
  // Again a non-null filler, to prove that the call writes null for no fill.
  vkdrw::Brush* brush = reinterpret_cast<vkdrw::Brush*>(1);
  EXPECT_EQ(DrawObjs_MakePatternBrush(c.engine, kBlack, kBlack, kDrawFillNone, 1, &brush), 0);
  EXPECT_EQ(brush, nullptr);
  EXPECT_EQ(DrawObjs_MakePatternBrush(c.engine, 0xFF0000FFu, kBlack, 0, 1, &brush), 0);
  ASSERT_NE(dynamic_cast<vkdrw::SolidBrush*>(brush), nullptr);
  EXPECT_EQ(brush->GetColor(), 0xFFFFu);  // the fore colour
  DrawObjs_DisposeObject(c.engine, brush);
}

// The dash pattern is given for a pen one unit wide; the pen takes it in
// its widths, so {3, 1} on a 2-wide pen repeats every 16 pixels.
TEST(DrawObjects, CustomDashesScaleWithTheWidth) {
  const double pattern[] = {3, 1};
  const DrawDashPattern dash{pattern, 2};
  // The width counts twice, once in scaling the entries and once because dashes are measured in
  // pen widths. For width 2, {3, 1} becomes {6, 2}, 8 widths of 2 pixels, so 16. For 1.005 it is 4
  // * 1.005 * 1.005, about 4.04.
  struct Case {
    double width;
    int period;
  } const kCases[] = {{2, 16}, {1.005, 4}};
  for (const Case& k : kCases) {
    DrawingCanvas c(200, 20, false);
    vkdrw::Pen* pen = DrawObjs_CreatePen(c.engine, kBlack, 1, &dash, k.width);
    ASSERT_NE(pen, nullptr);
    EXPECT_EQ(DrawObjs_Line(c.engine, pen, 0, 10, 200, 10), 1);
    DrawObjs_DisposeObject(c.engine, pen);
    std::vector<int> starts;  // where ink starts along the line
    // A start is an inked pixel with a white one to its left. The scan begins at 1 because it
    // looks back one pixel, so a dash beginning at 0 is not counted.
    for (int x = 1; x < 200; ++x)
      if (c.Rgb(x, 10) != kWhiteRgb && c.Rgb(x - 1, 10) == kWhiteRgb) starts.push_back(x);
    // Three starts give at least two gaps to compare. Without this check a solid or missing line
    // would pass, since the loop below would have nothing to test.
    ASSERT_GE(starts.size(), 3u) << k.width;
    // One pixel of slack covers dash edges that fall between pixels.
    for (size_t i = 1; i < starts.size(); ++i)
      EXPECT_NEAR(starts[i] - starts[i - 1], k.period, 1) << k.width;
  }
}

TEST(DrawObjects, NothingToDrawWithIsNotAFailure) {
  DrawingCanvas c(20, 20, false);
  // The null pen is the expected result of the no-line style, and it is passed on to the shape
  // calls below as it is.
  vkdrw::Pen* none = DrawObjs_CreatePen(c.engine, kBlack, kDrawLineNone, nullptr, 1);
  EXPECT_EQ(none, nullptr);
  const vkdrw::PointD pts[3] = {{0, 0}, {10, 0}, {0, 10}};
  // The same codes twice, because one drawing call takes them as bytes and the other as 32-bit
  // integers.
  const uint8_t bytes[3] = {6, 2, 2};
  const int32_t codes[3] = {6, 2, 2};
  // Having neither pen nor brush is a valid request that returns 1, so callers can pass on
  // whatever the make functions gave them.
  EXPECT_EQ(DrawObjs_Line(c.engine, none, 0, 0, 10, 10), 1);
  EXPECT_EQ(DrawObjs_Rectangle(c.engine, none, nullptr, 0, 0, 10, 10), 1);
  EXPECT_EQ(DrawObjs_RoundRectangle(c.engine, none, nullptr, 0, 0, 10, 10, 2, 2), 1);
  EXPECT_EQ(DrawObjs_Ellipse(c.engine, none, nullptr, 0, 0, 10, 10), 1);
  EXPECT_EQ(DrawObjs_Polygon(c.engine, none, nullptr, pts, 3, 2), 1);
  EXPECT_EQ(DrawObjs_Polyline(c.engine, none, pts, 3), 1);
  // Three points are too few for a Bezier segment, but without a pen that does not turn into an
  // error.
  EXPECT_EQ(DrawObjs_Beziers(c.engine, none, pts, 3), 1);
  EXPECT_EQ(DrawObjs_DrawPathPoints(c.engine, none, nullptr, pts, codes, 3, 0), 1);
  EXPECT_EQ(DrawObjs_DrawPointsWithTypes(c.engine, none, nullptr, pts, bytes, 3, 0), 1);
  EXPECT_EQ(DrawObjs_ArcByPoints(c.engine, none, 0, 0, 10, 10, 10, 5, 5, 0), 1);
  EXPECT_EQ(DrawObjs_PieByPoints(c.engine, none, nullptr, 0, 0, 10, 10, 10, 5, 5, 0), 1);
  // The statuses alone would not show a stray mark, so the whole page is checked.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(c.Rgb(x, y), kWhiteRgb);
}

TEST(DrawObjects, ShapesReachThePage) {
  DrawingCanvas c(100, 100, false);
  vkdrw::Brush* brush = DrawObjs_CreateBrush(c.engine, kBlack, 0, 0);
  vkdrw::Pen* pen = DrawObjs_CreatePen(c.engine, kBlack, 0, nullptr, 3);
  // A bow tie: alternate and winding fill the same, a self-crossing star
  // would not.
  const vkdrw::PointD star[5] = {{50, 0}, {80, 90}, {5, 35}, {95, 35}, {20, 90}};
  // The star's outline winds twice around its centre. Mode 0 counts crossings, finds an even
  // number and leaves a hole; mode 2 fills wherever the winding is not zero.
  EXPECT_EQ(DrawObjs_Polygon(c.engine, nullptr, brush, star, 5, 0), 1);
  EXPECT_EQ(c.Rgb(50, 50), kWhiteRgb);  // the centre of a star is outside with alternate
  // The winding fill has to come second, because it inks the centre that the check above needs to
  // be white.
  EXPECT_EQ(DrawObjs_Polygon(c.engine, nullptr, brush, star, 5, 2), 1);
  EXPECT_NE(c.Rgb(50, 50), kWhiteRgb);  // and inside with winding
  DrawingCanvas d(100, 100, false);
  // Type bytes: a figure of lines, then one of a curve; 9 reads as a line.
  const vkdrw::PointD pts[8] = {{0, 0}, {40, 0}, {0, 40}, {60, 60}, {100, 60}, {100, 100},
                                {60, 100}, {60, 60}};
  const uint8_t bytes[8] = {6, 2, 9, 6, 4, 4, 4, 2};
  // The triangle (0, 0), (40, 0), (0, 40) contains (8, 8) but not (30, 30), whose coordinates add
  // up to 60. The curve bulges right to x = 90 at y = 80, so (80, 80) is inside the second figure.
  // Code 9 draws a line here, whereas DrawObjs_PathAddPoints skips it.
  EXPECT_EQ(DrawObjs_DrawPointsWithTypes(d.engine, nullptr, brush, pts, bytes, 8, 0), 1);
  EXPECT_NE(d.Rgb(8, 8), kWhiteRgb);
  EXPECT_EQ(d.Rgb(30, 30), kWhiteRgb);
  EXPECT_NE(d.Rgb(80, 80), kWhiteRgb);
  // A curve code without its two points is refused, not read past the end.
  const uint8_t cut[3] = {6, 2, 4};
  // Here a cut curve fails the call, unlike DrawObjs_PathAddPoints, which drops the curve and
  // returns 1.
  EXPECT_NE(DrawObjs_DrawPointsWithTypes(d.engine, nullptr, brush, pts, cut, 3, 0), 1);
  EXPECT_EQ(DrawObjs_DrawPointsWithTypes(d.engine, nullptr, brush, nullptr, cut, 3, 0),
            VK_ERR_INVALID_PARAMETER);
  // Disposed through c's engine, which made the brush, although it also painted on d.
  DrawObjs_DisposeObject(c.engine, brush);
  DrawObjs_DisposeObject(c.engine, pen);
}

// Windows arcs by points: from the start direction to the end direction,
// counter-clockwise on the page. A thick pen shows which quarters are inked.
TEST(DrawObjects, ArcsAndPiesByPoints) {
  // The start and end points only give directions from the centre of the box, (50, 50). The order
  // of quarters must match the order of the probe points.
  struct Case {
    double sx, sy, ex, ey;
    bool quarters[4];  // top-right, top-left, bottom-left, bottom-right
  } const kCases[] = {
      {100, 50, 50, 0, {true, false, false, false}},   // 0 to -90: sweep -90
      {50, 0, 100, 50, {false, true, true, true}},     // -90 to 0: sweep -270
      {0, 50, 50, 100, {false, false, true, false}},   // 180 to 90: sweep -90
  };
  // Each probe lies 35 * sqrt(2), about 49.5, from the centre. The 8-wide pen covers radii 46 to
  // 54, so a probe is inked when the arc passes through its quarter.
  const int probe[4][2] = {{85, 15}, {15, 15}, {15, 85}, {85, 85}};
  for (const Case& k : kCases) {
    // 101 pixels, so that coordinate 100 of the box still falls on the canvas.
    DrawingCanvas arc(101, 101, false);
    vkdrw::Pen* pen = DrawObjs_CreatePen(arc.engine, kBlack, 0, nullptr, 8);
    EXPECT_EQ(DrawObjs_ArcByPoints(arc.engine, pen, 0, 0, 100, 100, k.sx, k.sy, k.ex, k.ey), 1);
    DrawingCanvas pie(101, 101, false);
    vkdrw::Brush* brush = DrawObjs_CreateBrush(pie.engine, kBlack, 0, 0);
    EXPECT_EQ(DrawObjs_PieByPoints(pie.engine, nullptr, brush, 0, 0, 100, 100, k.sx, k.sy, k.ex,
                                   k.ey),
              1);
    for (int q = 0; q < 4; ++q) {
      // The arc passes near (50 ± 35, 50 ± 35) on the circle of radius 50.
      EXPECT_EQ(arc.Rgb(probe[q][0], probe[q][1]) != kWhiteRgb, k.quarters[q]) << q;
      // The pie is probed halfway to the centre, well inside the filled sector. The probe (85, 15)
      // becomes (67, 33), because 35 / 2 is cut to 17.
      const int px = 50 + (probe[q][0] - 50) / 2, py = 50 + (probe[q][1] - 50) / 2;
      EXPECT_EQ(pie.Rgb(px, py) != kWhiteRgb, k.quarters[q]) << q;
    }
    DrawObjs_DisposeObject(arc.engine, pen);
    DrawObjs_DisposeObject(pie.engine, brush);
  }
}

// A path arc runs the same way as the drawn arc, so it ends in the
// direction of the end point.
TEST(DrawObjects, PathArcsEndAtTheEndPointsDirection) {
  // The start and end points lie on the circle of the 100 by 100 box, so the path's first and last
  // points should equal them. The last two rows sweep 270 degrees, the long way round.
  struct Case {
    double sx, sy, ex, ey;
    vkdrw::PointD first, last;
  } const kCases[] = {
      {100, 50, 50, 0, {100, 50}, {50, 0}},
      {50, 0, 100, 50, {50, 0}, {100, 50}},
      {50, 100, 0, 50, {50, 100}, {0, 50}},
  };
  vkdrw::Engine* engine = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &engine), 1);
  for (const Case& k : kCases) {
    vkdrw::GraphicsPath* path = DrawObjs_CreatePath(engine);
    // The engine may be null here; the path is what the call needs, as the check after the loop
    // shows.
    ASSERT_EQ(DrawObjs_PathAddArcByPoints(nullptr, path, 0, 0, 100, 100, k.sx, k.sy, k.ex, k.ey),
              1);
    vkdrw::PathData* data = nullptr;
    ASSERT_EQ(path->GetPathData(&data), 1);
    const int32_t n = data->GetCount();
    // At least two points are needed for the first and the last to be different ones.
    ASSERT_GT(n, 1);
    // The points come from angle calculations, so they are compared with a small tolerance.
    EXPECT_NEAR(data->GetPoints()[0].x, k.first.x, 1e-6);
    EXPECT_NEAR(data->GetPoints()[0].y, k.first.y, 1e-6);
    EXPECT_NEAR(data->GetPoints()[n - 1].x, k.last.x, 1e-6);
    EXPECT_NEAR(data->GetPoints()[n - 1].y, k.last.y, 1e-6);
    DrawObjs_DisposeObject(engine, data);
    DrawObjs_DisposeObject(engine, path);
  }
  EXPECT_EQ(DrawObjs_PathAddArcByPoints(nullptr, nullptr, 0, 0, 1, 1, 0, 0, 1, 1),
            VK_ERR_INVALID_PARAMETER);
  V_Drw_Destroy(engine);
}

TEST(DrawObjects, PathBuildersAndTheStyledDraw) {
  DrawingCanvas c(100, 100, false);
  vkdrw::GraphicsPath* path = DrawObjs_CreatePath(c.engine);
  ASSERT_NE(path, nullptr);
  // The two lines and the two listed points trace the box from (10, 10) to (90, 40) without its
  // left side; filling closes it.
  EXPECT_EQ(DrawObjs_PathAddLineInt(c.engine, path, nullptr, 10, 10, 90, 10), 1);
  EXPECT_EQ(DrawObjs_PathAddLine(nullptr, path, 90, 10, 90, 40), 1);
  const vkdrw::PointD tail[2] = {{50, 40}, {10, 40}};
  EXPECT_EQ(DrawObjs_PathAddPointList(c.engine, path, tail, 2), 1);
  EXPECT_EQ(DrawObjs_PathMoveToHook(c.engine, path, 0, 0), 1);
  DrawObjs_PathCompleteHook(c.engine, path, 0);
  // The call takes the address of the path because it disposes the path and clears the caller's
  // pointer. The path must not be used or disposed again afterwards.
  EXPECT_EQ(DrawObjs_DrawPathStyled(c.engine, &path, kDrawLineNone, 1, kBlack, 0, 0xFF0000FFu, 0),
            1);
  EXPECT_EQ(path, nullptr);  // drawn and disposed
  // The fill word 0xFF0000FF has red in its low byte, and the canvas reports that red as 0xFF0000.
  EXPECT_EQ(c.Rgb(50, 25), 0xFF0000u);
  EXPECT_EQ(c.Rgb(50, 60), kWhiteRgb);
  // Neither pen nor brush: nothing drawn, the path still released.
  path = DrawObjs_CreatePath(c.engine);
  // The last two numbers are width and height, so the rectangle covers (50, 75), the pixel that
  // must stay white below.
  EXPECT_EQ(DrawObjs_PathAddRectInt(nullptr, path, 0, 50, 100, 50), 1);
  EXPECT_EQ(DrawObjs_DrawPathStyled(c.engine, &path, kDrawLineNone, 1, kBlack, kDrawFillNone,
                                    kBlack, 0),
            1);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(c.Rgb(50, 75), kWhiteRgb);
  // Releasing a holder that is already empty succeeds, so cleanup may run after a styled draw.
  EXPECT_EQ(DrawObjs_FreePathHolder(c.engine, &path), 1);
  vkdrw::Disposable* none = nullptr;
  EXPECT_EQ(DrawObjs_DisposeIfSetPtr(c.engine, nullptr, &none), 1);
}

TEST(DrawObjects, ClipsAndTheirModes) {
  // Modes 0 and 6 act like 2 here and keep the inside; 3 keeps the outside. For modes 4 and 5 the
  // flags are overridden in the loop.
  struct Case {
    int32_t mode;
    bool insideInked, outsideInked;
  } const kCases[] = {{2, true, false}, {3, false, true}, {0, true, false}, {6, true, false},
                      {4, true, false}, {5, true, false}};
  for (const Case& k : kCases) {
    // A new canvas for each mode, so the clip of one row does not carry over into the next.
    DrawingCanvas c(100, 100, false);
    vkdrw::GraphicsPath* path = DrawObjs_CreatePath(c.engine);
    DrawObjs_PathAddRectInt(nullptr, path, 25, 25, 50, 50);
    // Union and xor combine with the current clip, the whole page here.
    const bool wholePage = k.mode == 4;
    // Union with the whole page is still the whole page. Xor removes the part both share, which
    // leaves a hole where the path is.
    const bool xorHole = k.mode == 5;
    EXPECT_EQ(DrawObjs_SetClip(c.engine, path, k.mode), 1);
    vkdrw::Brush* brush = DrawObjs_CreateBrush(c.engine, kBlack, 0, 0);
    DrawObjs_Rectangle(c.engine, nullptr, brush, 0, 0, 100, 100);
    EXPECT_EQ(c.Rgb(50, 50) != kWhiteRgb, xorHole ? false : k.insideInked) << k.mode;
    // The condition groups as (wholePage || xorHole) ? true : outsideInked.
    EXPECT_EQ(c.Rgb(5, 5) != kWhiteRgb, wholePage || xorHole ? true : k.outsideInked) << k.mode;
    DrawObjs_DisposeObject(c.engine, brush);
    DrawObjs_DisposeObject(c.engine, path);
  }
  DrawingCanvas c(100, 100, false);
  vkdrw::Brush* brush = DrawObjs_CreateBrush(c.engine, kBlack, 0, 0);
  // The numbers are left, top, right and bottom. Were 30 a width, the clip would reach x = 40 and
  // (35, 50) would be inked.
  const int32_t kept = DrawObjs_SetClipRect(c.engine, 10, 20, 30, 60);
  EXPECT_EQ(kept, 0);
  DrawObjs_Rectangle(c.engine, nullptr, brush, 0, 0, 100, 100);
  EXPECT_NE(c.Rgb(15, 50), kWhiteRgb);
  EXPECT_EQ(c.Rgb(35, 50), kWhiteRgb);
  EXPECT_EQ(c.Rgb(15, 65), kWhiteRgb);
  // The value returned when the clip was set is handed back here. Afterwards (90, 90), which was
  // outside the clip, can be painted.
  EXPECT_EQ(DrawObjs_ResetClip(c.engine, kept), 1);
  DrawObjs_Rectangle(c.engine, nullptr, brush, 0, 0, 100, 100);
  EXPECT_NE(c.Rgb(90, 90), kWhiteRgb);
  DrawObjs_DisposeObject(c.engine, brush);
}

TEST(DrawObjects, GradientQualityColourAndHooks) {
  DrawingCanvas c(100, 20, false);
  // The filler proves that the call stores the new brush through the pointer. The stored and the
  // returned pointer are the same object, so it is disposed once.
  vkdrw::Brush* held = reinterpret_cast<vkdrw::Brush*>(1);
  vkdrw::Brush* brush = DrawObjs_CreateGradientBrush(c.engine, 0xFF0000FFu, 0xFFFF0000u, &held,
                                                     nullptr, 0, 0, vkdrw::RectD{0, 0, 100, 20});
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(held, brush);
  DrawObjs_Rectangle(c.engine, nullptr, brush, 0, 0, 100, 20);
  // Samples one column in from each edge. The colour runs from red on the left to blue on the
  // right, and the limits leave room for the small change already made there.
  const uint32_t left = c.Rgb(1, 10), right = c.Rgb(98, 10);
  EXPECT_GT(left >> 16, 0xF0u);          // red at the start
  EXPECT_GT(right & 0xFF, 0xF0u);        // blue at the end
  EXPECT_LT(right >> 16, 0x10u);
  DrawObjs_DisposeObject(c.engine, brush);
  // Without an engine there is no brush and no status, just a null result.
  EXPECT_EQ(DrawObjs_CreateGradientBrush(nullptr, 0, 0, &held, nullptr, 0, 0, {}), nullptr);

  EXPECT_EQ(DrawObjs_SetHighQuality(c.engine), 1);
  EXPECT_EQ(c.engine->Slot65(), 2);  // smoothing
  EXPECT_EQ(c.engine->Slot63(), 2);  // text hint
  DrawObjs_EndDrawingHook(c.engine);

  // A rotation left by 8 bits: the top byte 0x11 moves to the bottom and the others shift up.
  EXPECT_EQ(DrawObjs_RotateColour(0x11223344u), 0x22334411u);
  EXPECT_EQ(DrawObjs_RotateColour(0xFF000000u), 0x000000FFu);
}

TEST(DrawObjects, DoubleLineAndCheckBox) {
  DrawingCanvas c(60, 60, false);
  // Thickness 40 twentieths: lines 2 wide at y + 35 / 1.75 +- 2.
  EXPECT_EQ(DrawObjs_DrawDoubleLine(c.engine, kBlack, 0, 0, 60, 35, -40), 1);
  // 35 / 1.75 is 20, so the lines are centred on 18 and 22 and cover 17 to 19 and 21 to 23. Row 20
  // is the gap between them and row 26 lies below both.
  EXPECT_NE(c.Rgb(30, 22), kWhiteRgb);
  EXPECT_NE(c.Rgb(30, 17), kWhiteRgb);
  EXPECT_EQ(c.Rgb(30, 20), kWhiteRgb);
  EXPECT_EQ(c.Rgb(30, 26), kWhiteRgb);

  // At 150 dpi: filled grey, framed 2.34 in with a 1.56 pen, crossed when checked.
  for (int checked : {0, 1}) {
    DrawingCanvas box(40, 40, false);
    EXPECT_EQ(DrawObjs_DrawCheckBox(box.engine, checked, kBlack, 0xFFC0C0C0u, 150, 0, 0, 40, 40), 1);
    // The frame covers 2.34 +- 0.78, about 1.56 to 3.12. Column 0 is still background and column 2
    // is solid frame.
    EXPECT_EQ(box.Rgb(0, 20), 0xC0C0C0u);
    EXPECT_EQ(box.Rgb(2, 20), 0u);
    // (10, 20) lies on neither diagonal, so it stays grey in both states, while (20, 20) and (10,
    // 10) lie on the cross.
    EXPECT_EQ(box.Rgb(10, 20), 0xC0C0C0u);
    EXPECT_EQ(box.Rgb(20, 20), checked ? 0u : 0xC0C0C0u) << checked;
    EXPECT_EQ(box.Rgb(10, 10), checked ? 0u : 0xC0C0C0u) << checked;
  }
  EXPECT_EQ(DrawObjs_DrawCheckBox(nullptr, 1, kBlack, kBlack, 150, 0, 0, 4, 4),
            VK_ERR_INVALID_PARAMETER);
}

}  // namespace
