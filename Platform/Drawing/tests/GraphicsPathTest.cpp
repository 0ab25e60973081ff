// Paths: figures, point types round trip, boolean combination, flattening.
#include <gtest/gtest.h>

#include <cmath>

#include "TestBitmap.h"
#include "vkstatus.h"

namespace {

// Takes each figure as the polygon through its points, so the data should be flat: control points
// of a curve would count as corners. A hole is subtracted only if it runs in the opposite
// direction to its outline.
double Area(vkdrw::PathData* d) {  // signed areas summed per figure, even-odd regions
  double total = 0;
  const vkdrw::PointD* p = d->GetPoints();
  const int32_t* t = d->GetTypes();
  int start = 0;
  for (int i = 0; i < d->GetCount(); ++i) {
    // A figure ends at the last point or just before a start point, type 6. The mask drops bit 1,
    // the close flag, so 2 and 3 both read as a line and 4 as a curve, and the figure goes on.
    const bool last = i + 1 == d->GetCount() || (t[i + 1] & 6) == 6;
    if (!last) continue;
    double a = 0;
    for (int k = start; k <= i; ++k) {
      const vkdrw::PointD& u = p[k];
      // The last point is paired with the first, which closes the figure. Where the data already
      // repeats the start point, that edge has no length and adds nothing.
      const vkdrw::PointD& v = p[k == i ? start : k + 1];
      a += u.x * v.y - v.x * u.y;
    }
    // The cross products add up to twice the signed area: the square (0,0), (10,0), (10,10),
    // (0,10) gives 0 + 100 + 100 + 0 = 200, so 100.
    total += a / 2;
    start = i + 1;
  }
  // The sign is dropped only after the sum, since dropping it per figure would add holes instead
  // of subtracting them.
  return std::fabs(total);
}

TEST(GraphicsPath, PointTypesRoundTrip) {
  EngineHolder e(nullptr);
  vkdrw::GraphicsPath* p = e.Path();
  EXPECT_EQ(p->AddLine(0, 0, 10, 0), 1);
  EXPECT_EQ(p->AddLine(10, 10, 0, 10), 1);  // joins the open figure with a line
  EXPECT_EQ(p->CloseFigure(), 1);
  EXPECT_EQ(p->AddArc(0, 0, 20, 20, 0, 90), 1);
  vkdrw::PathData* d = nullptr;
  ASSERT_EQ(p->GetPathData(&d), 1);
  // Four points from the two lines and four from the arc: its start, two control points and its
  // end, as a quarter turn fits in one Bezier curve.
  ASSERT_EQ(d->GetCount(), 8);
  const int32_t* t = d->GetTypes();
  EXPECT_EQ(t[0], 6);
  EXPECT_EQ(t[1], 2);
  EXPECT_EQ(t[2], 2);
  EXPECT_EQ(t[3], 3);  // line + close
  EXPECT_EQ(t[4], 6);
  EXPECT_EQ(t[5], 4);
  // Arc from 0 degrees: starts at the right of the box, ends at the bottom.
  EXPECT_NEAR(d->GetPoints()[4].x, 20, 1e-9);
  EXPECT_NEAR(d->GetPoints()[7].y, 20, 1e-9);
  vkdrw::GraphicsPath* q = e.Path();
  EXPECT_EQ(q->AddPathData(d), 1);
  vkdrw::PathData* d2 = nullptr;
  ASSERT_EQ(q->GetPathData(&d2), 1);
  ASSERT_EQ(d2->GetCount(), d->GetCount());
  // Coordinates are compared exactly, because a round trip has to hand them on without recomputing
  // them.
  for (int i = 0; i < d->GetCount(); ++i) {
    EXPECT_EQ(d2->GetTypes()[i], d->GetTypes()[i]);
    EXPECT_EQ(d2->GetPoints()[i].x, d->GetPoints()[i].x);
  }
  // Path data is not registered with the holder, so it is released here, while the engine still
  // exists. The paths came through Path() and are left to the holder.
  e.e->DisposeObject(d);
  e.e->DisposeObject(d2);
  EXPECT_EQ(p->AddPathData(nullptr), VK_ERR_INVALID_PARAMETER);
  const vkdrw::PointD pts[2] = {{0, 0}, {1, 1}};
  // A curve takes three points of type 4 after its starting point, so a single one is incomplete
  // and the call has to refuse it.
  const int32_t bad[2] = {6, 4};
  EXPECT_EQ(p->AddPoints(pts, bad, 2), VK_ERR_INVALID_PARAMETER);
}

TEST(GraphicsPath, CombineModesMakeRealRegions) {
  EngineHolder e(nullptr);
  struct Case { int mode; double area; };
  // Squares [0,10]^2 and [5,15]x[0,10]: overlap 50.
  const Case cases[] = {{vkdrw::CombineReplace, 100}, {vkdrw::CombineIntersect, 50}, {vkdrw::CombineUnion, 150},
                        {vkdrw::CombineXor, 100}, {vkdrw::CombineExclude, 50}};
  for (const Case& c : cases) {
    vkdrw::GraphicsPath* a = e.Path();
    vkdrw::GraphicsPath* b = e.Path();
    a->AddRectangle(0, 0, 10, 10);
    b->AddRectangle(5, 0, 10, 10);
    // The result replaces the contents of a; b is only the second operand. Each square has area
    // 100, so union gives 100 + 100 - 50 = 150, xor 150 - 50 = 100 and exclude 100 - 50 = 50.
    ASSERT_EQ(a->CombinePath(e.e, b, c.mode), 1);
    vkdrw::PathData* d = nullptr;
    ASSERT_EQ(a->GetPathData(&d), 1);
    EXPECT_NEAR(Area(d), c.area, 1e-3) << "mode " << c.mode;
    e.e->DisposeObject(d);
  }
  // Copy into an empty path keeps the region; null combines as empty.
  vkdrw::GraphicsPath* clip = e.Path();
  vkdrw::GraphicsPath* circle = e.Path();
  circle->AddEllipse(0, 0, 100, 100);
  ASSERT_EQ(clip->CombinePath(e.e, circle, 0), 1);
  EXPECT_EQ(clip->IsVisible(50, 50), 1);
  // This point lies in the circle's bounding box but about 68 from its centre, beyond the radius
  // of 50, so a clip that kept only the box would fail.
  EXPECT_EQ(clip->IsVisible(2, 2), 0);
  ASSERT_EQ(clip->CombinePath(e.e, nullptr, vkdrw::CombineUnion), 1);
  EXPECT_EQ(clip->IsVisible(50, 50), 1);
  // Against an empty operand, union changes nothing and intersect leaves nothing, so the centre
  // turns from visible to not visible.
  ASSERT_EQ(clip->CombinePath(e.e, nullptr, vkdrw::CombineIntersect), 1);
  EXPECT_EQ(clip->IsVisible(50, 50), 0);
  EXPECT_EQ(clip->CombinePath(e.e, circle, 5), VK_ERR_INVALID_PARAMETER);
  // A circle intersected with a square in small units keeps its precision.
  vkdrw::GraphicsPath* small = e.Path();
  small->AddEllipse(0, 0, 1, 1);
  vkdrw::GraphicsPath* half = e.Path();
  half->AddRectangle(0, 0, 0.5, 1);
  ASSERT_EQ(small->CombinePath(e.e, half, vkdrw::CombineIntersect), 1);
  vkdrw::PathData* d = nullptr;
  ASSERT_EQ(small->GetPathData(&d), 1);
  // A circle of diameter 1 has area pi/4, and its left half pi/8, about 0.393. Combining on a grid
  // of whole units would lose the shape altogether.
  EXPECT_NEAR(Area(d), M_PI / 8, 1e-3);
  e.e->DisposeObject(d);
}

TEST(GraphicsPath, FillModesFlatteningAndHitTests) {
  TestBitmap bmp(30, 30, 24);
  EngineHolder e(&bmp.h);
  // Two nested squares drawn in the same direction: winding fills the
  // middle, alternate leaves a hole.
  const vkdrw::PointD pts[10] = {{0, 0}, {30, 0}, {30, 30}, {0, 30}, {0, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}};
  // Two closed figures of five points: 6 starts one, 2 continues it with a line, and 3 is a line
  // that also closes it.
  const int32_t types[10] = {6, 2, 2, 2, 3, 6, 2, 2, 2, 3};
  ASSERT_EQ(e.e->DrawPointsWithTypes(nullptr, e.Brush(0xFF0000), pts, types, 10, vkdrw::FillAlternate), 1);
  // The centre is inside both squares. Alternate counts two crossings, an even number, and leaves
  // the white background; winding adds two turns in the same direction to 2, which is not zero,
  // and fills it.
  EXPECT_EQ(bmp.Rgb(15, 15), 0xFFFFFFu);
  EXPECT_EQ(bmp.Rgb(5, 5), 0xFF0000u);
  ASSERT_EQ(e.e->DrawPointsWithTypes(nullptr, e.Brush(0x0000FF), pts, types, 10, vkdrw::FillWinding), 1);
  EXPECT_EQ(bmp.Rgb(15, 15), 0x0000FFu);
  vkdrw::GraphicsPath* p = e.Path();
  p->AddEllipse(0, 0, 10, 10);
  ASSERT_EQ(p->Flatten(nullptr, 0.01), 1);
  vkdrw::PathData* d = nullptr;
  ASSERT_EQ(p->GetPathData(&d), 1);
  EXPECT_GT(d->GetCount(), 20);
  // Type 4, with or without the close flag, would be a curve point that flattening left behind.
  for (int i = 0; i < d->GetCount(); ++i) EXPECT_NE(d->GetTypes()[i] & 6, 4);
  EXPECT_NEAR(Area(d), M_PI * 25, 0.1);
  e.e->DisposeObject(d);
  // The point (10, 5) is the rightmost one on the circle. The centre is inside the shape but far
  // from its line, so a hit there would mean that the fill was tested.
  EXPECT_EQ(p->IsOutlineVisible(nullptr, 10, 5), 1);
  EXPECT_EQ(p->IsOutlineVisible(nullptr, 5, 5), 0);
  vkdrw::RectD b{};
  ASSERT_EQ(p->GetBounds(&b, nullptr, nullptr), 1);
  EXPECT_NEAR(b.width, 10, 1e-6);
  // A pie swept beyond a full turn is a full ellipse.
  vkdrw::GraphicsPath* pie = e.Path();
  ASSERT_EQ(pie->AddArc(0, 0, 10, 10, 0, -450), 1);
  ASSERT_EQ(pie->GetBounds(&b, nullptr, nullptr), 1);
  // Reducing the sweep of -450 to its remainder of -90 would leave a quarter arc only 5 high.
  EXPECT_NEAR(b.height, 10, 1e-6);
}

}  // namespace
