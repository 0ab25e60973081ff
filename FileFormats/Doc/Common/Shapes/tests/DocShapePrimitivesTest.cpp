// Pens, brushes and primitive geometries of the shape drawing, read back
// from the recording engine: fill alphas, pen widths and dash kinds, corner
// sizes, freeform paths whose segments outrun their vertices, arrowheads.
#include <cmath>

#include "ShapeDrawHarness.h"

namespace {

// Left, top, right, bottom: 200 wide and 100 high. The unequal sides expose a swap of width and
// height, and the 100 is the shorter side that the corner sizes are measured against.
const DocShapeBox kBox{100, 50, 300, 150};
// The leading 0 switches the line off, so a shape drawn with this gets no pen whatever the other
// fields say.
const DocShapeLine kNoLine{0, 0, 0, 0, 0, nullptr};

// One fill and the brush it must give. The expected colour carries alpha in its top byte and is
// not looked at when drawn is false.
struct BrushCase {
  int32_t kind, color;
  double opacity;
  bool drawn;
  uint32_t expected;
};

class ShapeBrushes : public ShapeDrawTest, public ::testing::WithParamInterface<BrushCase> {};

TEST_P(ShapeBrushes, FillKindAndOpacityGiveTheBrushColour) {
  const BrushCase& c = GetParam();
  const DocShapeFill fill{c.kind, c.color, c.opacity};
  // The call succeeds even for a fill that draws nothing, so a result of 1 alone does not show
  // that a rectangle was recorded.
  ASSERT_EQ(DocShapes_DrawRect(&page, &fill, &kBox, &kNoLine), 1);
  const std::vector<Drawn> rects = OfKind(2);
  // This has to be a fatal check, because rects[0] is read below and an empty vector would be
  // indexed out of range.
  ASSERT_EQ(rects.size(), c.drawn ? 1u : 0u);
  if (!c.drawn) return;
  EXPECT_TRUE(rects[0].hasBrush);
  EXPECT_FALSE(rects[0].hasPen);
  EXPECT_EQ(rects[0].brushColour, c.expected);
  // The recorded rectangle holds width and height in its last two places, not right and bottom:
  // 300 - 100 = 200 and 150 - 50 = 100.
  EXPECT_DOUBLE_EQ(rects[0].rect[2], 200);
  EXPECT_DOUBLE_EQ(rects[0].rect[3], 100);
}

// Opacity becomes the alpha byte by truncation, so 0.5 * 255 = 127.5 gives 0x7F, and 2.0 is held
// at 0xFF. Kind 9 ignores its colour and still draws, in white with alpha 0, while kind 0 records
// no rectangle at all.
INSTANTIATE_TEST_SUITE_P(Fills, ShapeBrushes,
                         ::testing::Values(BrushCase{9, 0x123456, 1.0, true, 0x00FFFFFFu},
                                           BrushCase{1, 0x0000FF, 0.5, true, 0x7F0000FFu},
                                           BrushCase{1, 0x0000FF, 1.0, true, 0xFF0000FFu},
                                           BrushCase{3, 0x00FF00, 2.0, true, 0xFF00FF00u},
                                           BrushCase{0, 0x0000FF, 1.0, false, 0}));

// One line setting and the pen it must give. The two expected values are not read when drawn is
// false.
struct PenCase {
  int32_t on;
  double width;
  int32_t dashing;
  bool drawn;
  double expectedWidth;
  uint32_t expectedDash;
};

class ShapePens : public ShapeDrawTest, public ::testing::WithParamInterface<PenCase> {};

TEST_P(ShapePens, WidthAndDashKindGiveThePen) {
  const PenCase& c = GetParam();
  // The zero count and null pointer leave custom dashes out, so the dash kind alone decides the
  // style. A width of 0 comes out as a pen of 1, and kind 99 falls back to style 0.
  const DocShapeLine line{c.on, c.width, c.dashing, 0x0000FF, 0, nullptr};
  ASSERT_EQ(DocShapes_DrawLine(&page, &line, 10, 20, 110, 20), 1);
  const std::vector<Drawn> lines = OfKind(1);
  ASSERT_EQ(lines.size(), c.drawn ? 1u : 0u);
  if (!c.drawn) return;
  // The line colour has no alpha of its own; the pen adds a full 0xFF on top of 0x0000FF.
  EXPECT_EQ(lines[0].penColour, 0xFF0000FFu);
  EXPECT_DOUBLE_EQ(lines[0].penWidth, c.expectedWidth);
  EXPECT_EQ(lines[0].dash, c.expectedDash);
}

// Dash kinds 1-6 give pen styles 1, 2, 3, 4, 2, 1: 5 draws like 2 and 6 like 1.
INSTANTIATE_TEST_SUITE_P(Lines, ShapePens,
                         ::testing::Values(PenCase{1, 0, 0, true, 1.0, vkdrw::DashSolid},
                                           PenCase{1, 3, 0, true, 3.0, vkdrw::DashSolid},
                                           PenCase{1, 1, 1, true, 1.0, vkdrw::DashDash},
                                           PenCase{1, 1, 2, true, 1.0, 2}, PenCase{1, 1, 5, true, 1.0, 2},
                                           PenCase{1, 1, 6, true, 1.0, vkdrw::DashDash},
                                           PenCase{1, 1, 4, true, 1.0, 4}, PenCase{1, 1, 99, true, 1.0, 0},
                                           PenCase{0, 2, 0, false, 0, 0}));

// Two cases share one recording here: the ellipse at the end is judged by the total still being
// the one line drawn before it.
TEST_F(ShapeDrawTest, CustomDashesMakeACustomPenAndAShapeWithNothingToDrawWithSucceeds) {
  const uint32_t dashes[2] = {3, 1};
  // The dash kind is 0, which alone would give a solid pen. The two custom lengths take precedence
  // over it and select the custom style.
  const DocShapeLine line{1, 1, 0, 0xFF0000, 2, dashes};
  ASSERT_EQ(DocShapes_DrawLine(&page, &line, 0, 0, 50, 0), 1);
  std::vector<Drawn> lines = OfKind(1);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].dash, static_cast<uint32_t>(vkdrw::DashCustom));
  EXPECT_EQ(lines[0].dashes, (std::vector<double>{3, 1}));
  const DocShapeFill none{0, 0, 1};
  EXPECT_EQ(DocShapes_DrawEllipse(&page, &none, &kBox, &kNoLine), 1);
  // Neither fill nor line is on, so the ellipse reports success and adds nothing; the single entry
  // is the dashed line from above.
  EXPECT_EQ(Recorded().size(), 1u);
}

// An adjust value and the corner size it must give in the 200 by 100 box.
struct CornerCase {
  int32_t adjust;
  double corner;
};

class ShapeCorners : public ShapeDrawTest, public ::testing::WithParamInterface<CornerCase> {};

TEST_P(ShapeCorners, RoundedCornersFollowTheAdjustValue) {
  const DocShapeFill fill{1, 0xFF, 1};
  const DocShapeLine line{1, 1, 0, 0, 0, nullptr};
  // An output of the draw call: the box left inside the rounded corners, checked below against the
  // corner size.
  DocShapeBox inner{};
  ASSERT_EQ(DocShapes_DrawRoundRect(&page, &fill, GetParam().adjust, &inner, &kBox, &line), 1);
  const std::vector<Drawn> r = OfKind(3);
  ASSERT_EQ(r.size(), 1u);
  // The corner is adjust / 21600 of the shorter side, here 100: 2160 gives 10 and 10800 gives 50.
  // Zero and negative values take the default of 25.
  const double c = GetParam().corner;
  EXPECT_DOUBLE_EQ(r[0].corner, c);
  // The inner box is moved in by a quarter of the corner on each side. For a corner of 25 that is
  // 6.25, so left is 106.25 and the width 200 - 12.5 = 187.5.
  EXPECT_DOUBLE_EQ(inner.left, 100 + c / 4);
  EXPECT_DOUBLE_EQ(inner.top, 50 + c / 4);
  EXPECT_DOUBLE_EQ(inner.right - inner.left, 200 - c / 2);
  EXPECT_DOUBLE_EQ(inner.bottom - inner.top, 100 - c / 2);
}

// A quarter of the shorter side by default, half for 10800.
INSTANTIATE_TEST_SUITE_P(Adjust, ShapeCorners,
                         ::testing::Values(CornerCase{-1, 25}, CornerCase{0, 25}, CornerCase{10800, 50},
                                           CornerCase{2160, 10}));

// Counts its calls through the user pointer and answers with a negative status, which the draw
// calls are expected to hand back unchanged.
int StopDrawing(int32_t, void* user) {
  ++*static_cast<int*>(user);
  return -100;
}

TEST_F(ShapeDrawTest, EveryPrimitiveAnswersTheStatusCallbackAfterDrawing) {
  int calls = 0;
  status.Callback = StopDrawing;
  // The callback writes through this pointer, so the counter has to outlive each draw call made
  // while the status is attached.
  status.UserData = &calls;
  page.status = &status;
  const DocShapeFill fill{1, 0xFF, 1};
  const DocShapeLine line{1, 1, 0, 0, 0, nullptr};
  EXPECT_EQ(DocShapes_DrawRect(&page, &fill, &kBox, &line), -100);
  EXPECT_EQ(DocShapes_DrawEllipse(&page, &fill, &kBox, &line), -100);
  EXPECT_EQ(DocShapes_DrawLine(&page, &line, 0, 0, 5, 5), -100);
  EXPECT_EQ(DocShapes_DrawPreset(&page, &fill, nullptr, 5, nullptr, &kBox, &line), -100);
  // One question per primitive, also for the preset with both a fill and a line: four draws, four
  // calls.
  EXPECT_EQ(calls, 4);
  // The refused shapes are in the recording all the same, which shows that the callback is asked
  // after the drawing and not before it.
  EXPECT_EQ(OfKind(2).size(), 1u);
  EXPECT_EQ(OfKind(4).size(), 1u);
  EXPECT_EQ(OfKind(1).size(), 1u);
}

TEST_F(ShapeDrawTest, PresetsDrawInTheirBoxAndGiveTheTextRectangle) {
  const DocShapeFill fill{1, 0xFF, 1};
  const DocShapeLine line{1, 1, 0, 0, 0, nullptr};
  DocShapeBox text{};
  ASSERT_EQ(DocShapes_DrawPreset(&page, &fill, nullptr, 4, &text, &kBox, &line), 1);
  const std::vector<Drawn> paths = OfKind(10);
  // A preset may record more than one path. The first is the one measured, so there must be at
  // least one before it is indexed.
  ASSERT_FALSE(paths.empty());
  EXPECT_NEAR(paths[0].MinX(), 100, 0.5);
  EXPECT_NEAR(paths[0].MaxX(), 300, 0.5);
  EXPECT_NEAR(paths[0].MinY(), 50, 0.5);
  EXPECT_NEAR(paths[0].MaxY(), 150, 0.5);
  // The text rectangle is held to the box's sides and to a positive width; its exact place is left
  // open.
  EXPECT_GE(text.left, 100);
  EXPECT_LE(text.right, 300);
  EXPECT_GT(text.right, text.left);
}

DocVertex V(int32_t x, int32_t y) { return DocVertex{x, y}; }

// Segment counts are not trusted over the vertex count: the path is cut short and still reported
// as a success.
TEST_F(ShapeDrawTest, AFreeformPathEndsWhereItsVerticesRunOut) {
  const DocVertex vertices[3] = {V(0, 0), V(40, 0), V(40, 40)};
  // Line-to 9 vertices, curve-to, move-to: far more than the three there are.
  const DocPathSegment segments[4] = {{9, 0}, {1, 1}, {1, 2}, {1, 4}};
  // Zeroing the struct leaves the fill off, so the path is drawn by its line alone.
  DocFreeform f{};
  // Kind 4 makes the path follow its segments; with kind 1, used in the next test, they are
  // ignored.
  f.kind = 4;
  f.vertices = vertices;
  f.vertexCount = 3;
  f.segments = segments;
  f.segmentCount = 4;
  f.line = DocShapeLine{1, 1, 0, 0, 0, nullptr};
  ASSERT_EQ(DocShapes_DrawPath(&page, &f), 1);
  const std::vector<Drawn> paths = OfKind(10);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_DOUBLE_EQ(paths[0].MaxX(), 40);
  EXPECT_DOUBLE_EQ(paths[0].MaxY(), 40);
  // Points are stored as x, y pairs, so three vertices make at most six numbers. A larger count
  // would mean points that came from outside the array.
  EXPECT_LE(paths[0].points.size(), 6u);
}

TEST_F(ShapeDrawTest, FreeformSegmentsDrawEachFigureOnceAtItsEnd) {
  // A segment is a count and then a type. The first vertex starts the figure without a move, the
  // line takes one and the curve three, ending at (40, 0). The move then takes (100, 100) although
  // its count is 0, and the two lines use up the last two vertices.
  const DocVertex vertices[8] = {V(0, 0), V(10, 0), V(20, 10), V(30, 0), V(40, 0),
                                 V(100, 100), V(110, 100), V(110, 110)};
  // Line, curve, end; then move, two lines, close, end.
  const DocPathSegment segments[7] = {{1, 0}, {1, 1}, {0, 4}, {0, 2}, {2, 0}, {0, 3}, {0, 4}};
  DocFreeform f{};
  f.kind = 4;
  f.vertices = vertices;
  f.vertexCount = 8;
  f.segments = segments;
  f.segmentCount = 7;
  f.line = DocShapeLine{1, 1, 0, 0, 0, nullptr};
  f.fillOn = 1;
  f.fillColor = 0x00FF00;
  ASSERT_EQ(DocShapes_DrawPath(&page, &f), 1);
  const std::vector<Drawn> paths = OfKind(10);
  // Each end segment yields one path, so the close before the second end must not produce a third.
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_DOUBLE_EQ(paths[0].MaxX(), 40);
  // The second figure begins at its own move and does not stretch back to the first one's last
  // point at x = 40.
  EXPECT_DOUBLE_EQ(paths[1].MinX(), 100);
  EXPECT_EQ(paths[1].brushColour, 0xFF00FF00u);
  // Open and closed polylines ignore the segments.
  f.kind = 1;
  f.vertexCount = 3;
  ASSERT_EQ(DocShapes_DrawPath(&page, &f), 1);
  // The recording was not cleared, so the count is a running total: two figures from before and
  // one polyline now.
  EXPECT_EQ(OfKind(10).size(), 3u);
  // Without segments there is no path; a polygon draws the polyline.
  f.segments = nullptr;
  f.segmentCount = 0;
  ASSERT_EQ(DocShapes_DrawPath(&page, &f), 1);
  // Still three: the call without segments succeeded and added no path.
  EXPECT_EQ(OfKind(10).size(), 3u);
  ASSERT_EQ(DocShapes_DrawPolygon(&page, &f), 1);
  const std::vector<Drawn> lines = OfKind(8);
  ASSERT_EQ(lines.size(), 1u);
  // Kind 8 keeps the vertices in their order, and the first one is not repeated at the end. The
  // vertex count is still 3, so the other five vertices stay out.
  EXPECT_EQ(lines[0].points, (std::vector<double>{0, 0, 10, 0, 20, 10}));
}

// Heads are sized in line widths: 2, 3 or 5 by class, a line under
// 2 points counting as 2 points at the resolution.
struct ArrowSizeCase {
  double lineWidth;
  int32_t dpi, widthClass, lengthClass;
  // Width is measured across the line and length along it, both in the same pixels as the line
  // width.
  double width, length;
};

class ShapeArrowSizes : public ShapeDrawTest, public ::testing::WithParamInterface<ArrowSizeCase> {};

TEST_P(ShapeArrowSizes, WidthAndLengthClassesScaleTheTriangleWithTheLine) {
  const ArrowSizeCase& c = GetParam();
  const DocShapeLine line{1, c.lineWidth, 0, 0x00FF00, 0, nullptr};
  const DocArrowEnd end{1, c.widthClass, c.lengthClass};
  double w = 0, l = 0;
  // The size is asked for directly first and then compared with what is drawn, so the two calls
  // must agree on the same numbers.
  DocShapes_ArrowSize(&line, &end, c.dpi, &w, &l);
  EXPECT_NEAR(w, c.width, 1e-9);
  EXPECT_NEAR(l, c.length, 1e-9);
  ASSERT_EQ(DocShapes_DrawArrowEnd(engine, 0, 50, 200, 50, c.dpi, &line, &end), 1);
  const std::vector<Drawn> all = Recorded();
  // One record in all: this call draws the head and leaves the line itself to its caller.
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].kind, 7u);
  // Filled only, so the tip stays on the line's end point.
  EXPECT_FALSE(all[0].hasPen);
  EXPECT_EQ(all[0].brushColour, 0xFF00FF00u);
  // The tip comes first, then the two base corners. A 36 by 36 head gives (200, 50), (164, 68),
  // (164, 32). The vectors are compared exactly, without the tolerance used above, so a change in
  // the order of the arithmetic can fail here.
  EXPECT_EQ(all[0].points, (std::vector<double>{200, 50, 200 - c.length, 50 + c.width / 2, 200 - c.length,
                                                50 - c.width / 2}));
}

// Two points at 72 to the inch, in pixels: about 4.17 at 150 dpi and 8.33 at 300.
constexpr double kFloor150 = 150 * 2 / 72.0, kFloor300 = 300 * 2 / 72.0;

// A 12-pixel line lies above both floors, so its medium head is 3 * 12 = 36 at either resolution.
// A width of 0 at 150 dpi counts as 4.17, which makes the wide, short head about 20.8 by 8.3.
INSTANTIATE_TEST_SUITE_P(Classes, ShapeArrowSizes,
                         ::testing::Values(ArrowSizeCase{12, 150, 1, 1, 36, 36}, ArrowSizeCase{12, 150, 0, 0, 24, 24},
                                           ArrowSizeCase{12, 150, 2, 2, 60, 60}, ArrowSizeCase{12, 150, 0, 2, 24, 60},
                                           ArrowSizeCase{12, 150, 2, 0, 60, 24}, ArrowSizeCase{12, 300, 1, 1, 36, 36},
                                           // Classes outside the three are medium.
                                           ArrowSizeCase{12, 150, 7, -1, 36, 36},
                                           // Thin lines: the floor grows with the resolution.
                                           ArrowSizeCase{1, 150, 1, 1, 3 * kFloor150, 3 * kFloor150},
                                           ArrowSizeCase{1, 300, 1, 1, 3 * kFloor300, 3 * kFloor300},
                                           ArrowSizeCase{0, 150, 2, 0, 5 * kFloor150, 2 * kFloor150}));

// Each kind of end against a 12-pixel line to (200, 50), medium: 36 by 36.
struct ArrowKindCase {
  int32_t type;
  size_t points;  // of the one filled polygon; 0 draws nothing
  // Inset is how far the line has to stop before its end so that it does not show past the head.
  double minX, maxX, inset;
};

class ShapeArrowKinds : public ShapeDrawTest, public ::testing::WithParamInterface<ArrowKindCase> {};

TEST_P(ShapeArrowKinds, EachKindHasItsOutlineAndCoversTheLinesEnd) {
  const ArrowKindCase& c = GetParam();
  const DocShapeLine line{1, 12, 0, 0x00FF00, 0, nullptr};
  const DocArrowEnd end{c.type, 1, 1};
  // This comes before the early return, so the end without a head is also checked for an inset of
  // 0.
  EXPECT_NEAR(DocShapes_ArrowInset(&line, &end, 150), c.inset, 1e-9);
  ASSERT_EQ(DocShapes_DrawArrowEnd(engine, 0, 50, 200, 50, 150, &line, &end), 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), c.points ? 1u : 0u);
  if (!c.points) return;
  EXPECT_EQ(all[0].kind, 7u);
  EXPECT_FALSE(all[0].hasPen);
  // Each corner takes two numbers, so a triangle's three corners make six.
  ASSERT_EQ(all[0].points.size(), 2 * c.points);
  EXPECT_NEAR(all[0].MinX(), c.minX, 1e-9);
  EXPECT_NEAR(all[0].MaxX(), c.maxX, 1e-9);
  // All the heads drawn here are 36 across, centred on the line: 50 - 18 = 32 and 50 + 18 = 68.
  EXPECT_NEAR(all[0].MinY(), 32, 1e-9);
  EXPECT_NEAR(all[0].MaxY(), 68, 1e-9);
}

// Pointed heads run back from the tip, 200 - 36 = 164, and shorten the line by its width of 12.
// Centred ones reach 18 to either side of the end, 182 to 218, and need no inset. The oval is
// drawn as a polygon of 48 corners.
INSTANTIATE_TEST_SUITE_P(Kinds, ShapeArrowKinds,
                         ::testing::Values(ArrowKindCase{0, 0, 0, 0, 0},
                                           ArrowKindCase{1, 3, 164, 200, 12},      // triangle
                                           ArrowKindCase{2, 4, 164, 200, 12},      // stealth
                                           ArrowKindCase{3, 4, 182, 218, 0},       // diamond, centred
                                           ArrowKindCase{4, 48, 182, 218, 0},      // oval, centred
                                           ArrowKindCase{5, 6, 164, 200, 12},      // open
                                           ArrowKindCase{6, 3, 164, 200, 12}));    // others: triangle

TEST_F(ShapeDrawTest, StealthAndOpenHeadsAreNotchedAndHollow) {
  const DocShapeLine line{1, 12, 0, 0x00FF00, 0, nullptr};
  DocArrowEnd end{2, 1, 1};
  ASSERT_EQ(DocShapes_DrawArrowEnd(engine, 0, 50, 200, 50, 150, &line, &end), 1);
  end.type = 5;
  ASSERT_EQ(DocShapes_DrawArrowEnd(engine, 0, 50, 200, 50, 150, &line, &end), 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), 2u);
  // The stealth notch lies on the axis half way back.
  EXPECT_NEAR(all[0].points[4], 182, 1e-9);
  EXPECT_NEAR(all[0].points[5], 50, 1e-9);
  // The open head's arms are a line width thick: their inner edges meet on
  // the axis one line width over the half angle's sine back from the tip.
  const double sine = 18 / std::sqrt(36.0 * 36 + 18 * 18);
  EXPECT_NEAR(all[1].points[6], 200 - 12 / sine, 1e-9);
  EXPECT_NEAR(all[1].points[7], 50, 1e-9);
}

// A level line stops inside its heads, covers whole pixel rows, and its
// heads keep their tips on its ends; a hidden line has none.
TEST_F(ShapeDrawTest, AnArrowLineStopsInsideItsHeadsOnWholePixelRows) {
  DocShapeStyle style;
  // The reset leaves the line on and the arrow sizes medium; the checks below rely on both.
  ResetStyle(&style);
  style.lineWidth = 11.75;
  style.lineColor = 0x00FF00;
  style.endArrow = 1;
  style.startArrow = 3;
  // Narrow applies to the start alone, so the two ends must be sized from their own fields.
  style.startArrowWidth = 0;
  // Left as it is, the line would cover 44.475 to 56.225 and blur both edges across a pixel row.
  ASSERT_EQ(DocShapes_DrawArrowLine(&page, style, 10, 50.35, 210, 50.35), 1);
  const std::vector<Drawn> all = Recorded();
  // The order is fixed: the line, the head at the end, then the head at the start.
  ASSERT_EQ(all.size(), 3u);
  ASSERT_EQ(all[0].kind, 1u);
  // Rows 44 to 55: 12 whole rows about 50.
  EXPECT_DOUBLE_EQ(all[0].penWidth, 12);
  EXPECT_DOUBLE_EQ(all[0].p1[1], 50);
  EXPECT_DOUBLE_EQ(all[0].p2[1], 50);
  // The centred diamond covers the start; the triangle the last line width.
  EXPECT_DOUBLE_EQ(all[0].p1[0], 10);
  // The inset uses the real width of 11.75, not the 12 of the snapped pen.
  EXPECT_NEAR(all[0].p2[0], 210 - 11.75, 1e-9);
  EXPECT_NEAR(all[1].points[0], 210, 1e-9);
  // Only the line is moved to whole rows; the tip keeps the y it was given.
  EXPECT_NEAR(all[1].points[1], 50.35, 1e-9);
  EXPECT_NEAR(all[1].MinX(), 210 - 3 * 11.75, 1e-9);
  // The start's narrow diamond: 2 line widths across, centred on the start.
  EXPECT_NEAR(all[2].MaxY() - all[2].MinY(), 2 * 11.75, 1e-9);
  EXPECT_NEAR((all[2].MaxX() + all[2].MinX()) / 2, 10, 1e-9);

  // Without clearing, the two heads from the first call would still be found below.
  ClearRecordingAndCalls();
  style.lineOn = 0;
  ASSERT_EQ(DocShapes_DrawArrowLine(&page, style, 10, 50, 210, 50), 1);
  EXPECT_TRUE(OfKind(7).empty());
}

TEST_F(ShapeDrawTest, ALineOfNoLengthGetsNoArrowhead) {
  const DocShapeLine line{1, 1, 0, 0, 0, nullptr};
  // Equal end points give no direction to turn the head to, so the call succeeds and draws
  // nothing.
  EXPECT_EQ(DocShapes_DrawArrowhead(engine, 10, 10, 10, 10, 150, &line, 1), 1);
  EXPECT_TRUE(Recorded().empty());
}

}  // namespace
