// The spline and typed Bezier kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VecCurveTestUtil.h"
#include "VecExplode.h"
#include "vkkrn_memory.h"

// Room for the typed descriptor of either curve kind.
union VecDescriptorLike {
  VecSplineObject spline;
  VecTypedBezierObject chain;
};


TEST(VecSplineKind, CurvesInWholeUnits) {
  const VecDevicePoint p[3] = {{0, 0}, {10, 10}, {20, 0}};
  std::vector<VecDevicePoint> natural, bspline;
  VecSplineCurve(p, 3, 0, natural);
  ASSERT_EQ(natural.size(), 121u);
  EXPECT_EQ(natural[0].x, 0);
  EXPECT_EQ(natural[0].y, 0);
  EXPECT_EQ(natural[60].x, 10);  // the natural curve passes through its points
  EXPECT_EQ(natural[60].y, 10);
  EXPECT_EQ(natural[120].x, 20);
  EXPECT_EQ(natural[120].y, 0);
  VecSplineCurve(p, 3, 0x20, bspline);
  ASSERT_EQ(bspline.size(), 121u);
  EXPECT_EQ(bspline[0].x, 0);
  EXPECT_EQ(bspline[0].y, 0);
  EXPECT_EQ(bspline[120].x, 20);
  EXPECT_EQ(bspline[120].y, 0);
  for (const VecDevicePoint& q : bspline) EXPECT_FALSE(q.x == 10 && q.y == 10);
  EXPECT_EQ(bspline[60].y, 5);  // the quadratic reaches half the control height
  // Whole part, raised only above a half; negative values are truncated.
  const std::pair<double, int32_t> cases[] = {{-2.7, -2}, {2.7, 3}, {2.5, 2}, {-0.4, 0}, {7.0, 7}, {1e300, INT32_MAX}};
  for (auto& c : cases) EXPECT_EQ(VecSplineRound(c.first), c.second) << c.first;
}

TEST(VecSplineKind, StoreCopyTransformAndFlatten) {
  Drawing d;
  AddLayer(d.get(), "A");
  Spline two({{0, 0}, {1, 1}});
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &two.o, nullptr), -13);
  Spline s({{0, 0}, {10, 10}, {20, 0}}, 0x20 | 0x1000);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &s.o, &h), 1);
  auto back = Get<VecSplineObject>(d.get(), h);
  ASSERT_EQ(back.count, 3);
  EXPECT_EQ(back.flags, 0x20u | 0x1000u);  // other bits are kept
  EXPECT_EQ(back.points[1].x, 10);
  EXPECT_EQ(back.pen.u.log.colour, 0xFF0000u);
  VecSplineObject dup{};
  ASSERT_EQ(V_VecDuplicateObjectDescriptor(VEC_KIND_SPLINE, &dup, &back), 1);
  EXPECT_NE(dup.points, back.points);
  EXPECT_EQ(dup.flags, back.flags);
  EXPECT_EQ(dup.points[2].x, 20);
  V_VecFreeObject(VEC_KIND_SPLINE, &dup);
  EXPECT_EQ(dup.points, nullptr);
  // The bounds are those of the curve: the B-spline stays below its middle point.
  VecPoint lo{}, hi{};
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &lo, &hi, 0), 1);
  EXPECT_NEAR(hi.y, 5, 0.01);
  EXPECT_EQ(lo.x, 0);
  EXPECT_EQ(hi.x, 20);
  VecPolyPoint list{};
  ASSERT_EQ(V_VecCreatePolyPoint(&back.header, &list), 1);
  EXPECT_EQ(list.count, 121);
  V_VecFreePolyPoint(&list);
  V_VecFreeObject(VEC_KIND_SPLINE, &back);
  // Turning keeps the kind and moves the control points.
  VecPoint turn{0, 0, 37, 0}, centre{0, 0, 0, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &turn, &h, &centre, 0), 1);
  back = Get<VecSplineObject>(d.get(), h);
  EXPECT_EQ(back.header.kind, uint32_t(VEC_KIND_SPLINE));
  EXPECT_NEAR(std::hypot(back.points[2].x, back.points[2].y), 20, 1e-9);
  EXPECT_GT(back.points[2].y, 1);
  V_VecFreeObject(VEC_KIND_SPLINE, &back);
  // Changing the descriptor keeps the count; another count is refused.
  Spline moved({{0, 0}, {10, 30}, {20, 0}});
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_SPLINE, &moved.o), 1);
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &lo, &hi, 0), 1);
  EXPECT_NEAR(hi.y, 30, 1e-9);  // symmetric: the top is the middle point
  Spline four({{0, 0}, {10, 30}, {20, 0}, {30, 0}});
  EXPECT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_SPLINE, &four.o), -13);
  // Copied into another drawing it keeps its points.
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject c{};
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &c, d.get(), &h), 1);
  auto copy = Get<VecSplineObject>(e.get(), c);
  EXPECT_EQ(copy.count, 3);
  EXPECT_EQ(copy.points[1].y, 30);
  V_VecFreeObject(VEC_KIND_SPLINE, &copy);
}

TEST(VecSplineKind, RenderHitTestAndExplode) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  Spline s({{10, 10}, {30, 40}, {50, 10}});
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &s.o, &h), 1);
  Image img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  VecDevicePoint top = Device(d.get(), 30, 40), mid = Device(d.get(), 20, 25), start = Device(d.get(), 10, 10);
  EXPECT_TRUE(img.Near(top.x, top.y, 0xFF0000));
  EXPECT_TRUE(img.Near(start.x, start.y, 0xFF0000));
  EXPECT_EQ(img.At(mid.x, mid.y), 0xFFFFFFu);  // the control polygon itself is not drawn
  VecDevicePoint below = Device(d.get(), 30, 20);
  EXPECT_EQ(img.At(below.x, below.y), 0xFFFFFFu);
  // Hit testing follows the control polygon, not the curve.
  EXPECT_EQ(V_VecHitTest(d.get(), &mid, &got), 1);
  EXPECT_EQ(got.slot, h.slot);
  VecDevicePoint onCurveOnly = Device(d.get(), 15, 24);  // the natural curve bulges out there
  EXPECT_TRUE(img.Near(onCurveOnly.x, onCurveOnly.y, 0xFF0000, 2));
  EXPECT_EQ(V_VecHitTest(d.get(), &onCurveOnly, &got), -505);
  // Four control points explode into 180 lines and the spline goes.
  Spline four({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
  VecObject h4{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &four.o, &h4), 1);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h4, 0), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 181u);
  for (size_t i = 1; i < all.size(); i++) ASSERT_EQ(all[i].kind, uint32_t(VEC_KIND_LINE));
  auto last = Get<VecLineObject>(d.get(), all.back());
  EXPECT_EQ(last.p2.x, 30);
  EXPECT_EQ(last.p2.y, 10);
}

TEST(VecTypedBezierKind, StoreValidateCopyAndBounds) {
  Drawing d;
  AddLayer(d.get(), "A");
  Chain bad({{0, 0}, {1, 1}, {2, 0}}, {2, 1});
  EXPECT_EQ(V_VecIsObjectValidForAdding(VEC_KIND_TYPED_BEZIER, &bad.o), -13);
  Chain zero({{0, 0}, {1, 1}}, {0});
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &zero.o, nullptr), -13);
  Chain none({{0, 0}}, {});
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &none.o, nullptr), -13);
  // Degrees 2 and 3: six points, the second segment starts at the third.
  Chain c({{0, 0}, {10, 40}, {20, 0}, {30, -30}, {40, 30}, {50, 0}}, {2, 3});
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &c.o, &h), 1);
  auto back = Get<VecTypedBezierObject>(d.get(), h);
  ASSERT_EQ(back.segmentCount, 2);
  EXPECT_EQ(back.degrees[0], 2u);
  EXPECT_EQ(back.degrees[1], 3u);
  EXPECT_EQ(back.points[5].x, 50);
  VecTypedBezierObject dup{};
  ASSERT_EQ(V_VecDuplicateObjectDescriptor(VEC_KIND_TYPED_BEZIER, &dup, &back), 1);
  EXPECT_NE(dup.points, back.points);
  EXPECT_NE(dup.degrees, back.degrees);
  EXPECT_EQ(dup.degrees[1], 3u);
  EXPECT_EQ(dup.points[3].y, -30);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &dup);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
  // The bounds are the box of the control points, bulges or not.
  VecPoint lo{}, hi{};
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &lo, &hi, 0), 1);
  EXPECT_EQ(lo.y, -30);
  EXPECT_EQ(hi.y, 40);
  EXPECT_EQ(hi.x, 50);
  // Flattened: 65 samples per segment.
  back = Get<VecTypedBezierObject>(d.get(), h);
  VecPolyPoint list{};
  ASSERT_EQ(V_VecCreatePolyPoint(&back.header, &list), 1);
  EXPECT_EQ(list.count, 130);
  V_VecFreePolyPoint(&list);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
  // Scaling keeps the kind; a descriptor of another shape is refused.
  VecPoint twice{2, 2, 1, 0}, origin{0, 0, 0, 0};
  ASSERT_EQ(V_VecSetScale(d.get(), &twice, &h, &origin, 0), 1);
  back = Get<VecTypedBezierObject>(d.get(), h);
  EXPECT_EQ(back.header.kind, uint32_t(VEC_KIND_TYPED_BEZIER));
  EXPECT_EQ(back.points[5].x, 100);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
  Chain other({{0, 0}, {1, 1}, {2, 0}, {3, 3}, {4, 0}}, {2, 2});
  EXPECT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_TYPED_BEZIER, &other.o), -13);
  Chain same({{0, 0}, {1, 1}, {2, 0}, {3, 3}, {4, 0}, {5, 5}}, {3, 2});
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_TYPED_BEZIER, &same.o), 1);
  back = Get<VecTypedBezierObject>(d.get(), h);
  EXPECT_EQ(back.degrees[0], 3u);
  EXPECT_EQ(back.points[5].y, 5);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject copy{};
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &copy, d.get(), &h), 1);
  back = Get<VecTypedBezierObject>(e.get(), copy);
  EXPECT_EQ(back.segmentCount, 2);
  EXPECT_EQ(back.degrees[1], 2u);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
}

TEST(VecTypedBezierKind, RenderHitTestAndExplode) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  // One cubic from (10, 10) to (50, 10) rising to y 32.5 in its middle.
  Chain c({{10, 10}, {10, 40}, {50, 40}, {50, 10}}, {3});
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &c.o, &h), 1);
  Image img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  VecDevicePoint top = Device(d.get(), 30, 32.5), end = Device(d.get(), 50, 10), corner = Device(d.get(), 10, 40);
  EXPECT_TRUE(img.Near(top.x, top.y, 0xFF0000, 2));
  EXPECT_TRUE(img.Near(end.x, end.y, 0xFF0000, 2));
  EXPECT_EQ(img.At(corner.x, corner.y), 0xFFFFFFu);
  // Hit: on the control polygon's top edge; miss: the curve's top.
  VecDevicePoint edge = Device(d.get(), 30, 40);
  EXPECT_EQ(V_VecHitTest(d.get(), &edge, &got), 1);
  EXPECT_EQ(got.slot, h.slot);
  EXPECT_EQ(V_VecHitTest(d.get(), &top, &got), -505);
  // Without 0x400 a chain splits into one object per segment.
  Chain two({{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 5}, {25, 0}}, {2, 3});
  VecObject h2{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &two.o, &h2), 1);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h2, 0), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 3u);
  auto second = Get<VecTypedBezierObject>(d.get(), all[2]);
  ASSERT_EQ(second.segmentCount, 1);
  EXPECT_EQ(second.degrees[0], 3u);
  EXPECT_EQ(second.points[0].x, 10);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &second);
  // With 0x400 a degree-3 segment becomes 66 lines, the first of zero length.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
  all = Objects(d.get());
  ASSERT_EQ(all.size(), 2u + 66u);
  auto first = Get<VecLineObject>(d.get(), all[2]);
  EXPECT_EQ(first.p1.x, 10);
  EXPECT_EQ(first.p2.x, 10);
  EXPECT_EQ(first.p2.y, 10);
  auto last = Get<VecLineObject>(d.get(), all.back());
  EXPECT_EQ(last.p2.x, 50);
  EXPECT_EQ(last.p2.y, 10);
}

TEST(VecCurveKinds, BezierPiecesExplodeToLinesEndingOnTheirLastPoints) {
  Drawing d;
  AddLayer(d.get(), "A");
  std::vector<VecPoint> pts{{0.3, 0.7, 0, 0}, {1.9, 5.1, 0, 0}, {7.7, 5.3, 0, 0}, {9.9, 0.1, 0, 0}};
  VecPolylineObject b{};
  V_VecInitObject(&b.header);
  b.header.uStructSize = sizeof(b);
  b.header.kind = VEC_KIND_BEZIER;
  b.points = pts.data();
  b.count = 4;
  b.pen = Pen(0);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_BEZIER, &b, &h), 1);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 11u);  // the first of zero length
  auto first = Get<VecLineObject>(d.get(), all.front());
  EXPECT_EQ(first.p1.x, first.p2.x);
  EXPECT_EQ(first.p1.y, first.p2.y);
  auto last = Get<VecLineObject>(d.get(), all.back());
  EXPECT_EQ(last.p2.x, 9.9);
  EXPECT_EQ(last.p2.y, 0.1);
  // Curves of a flattened outline give ten lines a piece: an ellipse of four
  // pieces becomes 40 lines, closing on its first point.
  Drawing e;
  AddLayer(e.get(), "A");
  VecEllipseObject el{};
  V_VecInitObject(&el.header);
  el.header.uStructSize = sizeof(el);
  el.header.kind = VEC_KIND_ELLIPSE;
  el.centre = {20, 10, 0, 0};
  el.radiusX = 8;
  el.radiusY = 4;
  el.pen = Pen(0);
  el.brush = Brush(0xFF);
  ASSERT_EQ(V_VecAddObjectA(e.get(), nullptr, VEC_KIND_ELLIPSE, &el, &h), 1);
  ASSERT_EQ(V_VecExplodeObject(e.get(), &h, 0x400), 1);
  all = Objects(e.get());
  ASSERT_EQ(all.size(), 40u);
  for (const VecObject& o : all) {
    auto line = Get<VecLineObject>(e.get(), o);
    EXPECT_FALSE(line.p1.x == line.p2.x && line.p1.y == line.p2.y);
  }
  auto closing = Get<VecLineObject>(e.get(), all.back());
  EXPECT_EQ(closing.p2.x, 12);
  EXPECT_EQ(closing.p2.y, 10);
}

TEST(VecCurveKinds, RawEnumerationAndGroups) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  Spline s({{10, 10}, {30, 40}, {50, 10}}, 0x20);
  Chain c({{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 5}, {25, 0}}, {2, 3});
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_SPLINE, &s.o, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TYPED_BEZIER, &c.o, nullptr), 1);
  struct Seen {
    int splines = 0, chains = 0;
    double splineX = 0;
    uint32_t lastDegree = 0;
  } seen;
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  auto* k = static_cast<Seen*>(u);
                  auto* h = static_cast<VecObject*>(desc);
                  if (h->kind == VEC_KIND_SPLINE) {
                    auto* o = static_cast<VecSplineObject*>(desc);
                    k->splines++;
                    k->splineX = o->count == 3 ? o->points[2].x : -1;
                  } else if (h->kind == VEC_KIND_TYPED_BEZIER) {
                    auto* o = static_cast<VecTypedBezierObject*>(desc);
                    k->chains++;
                    k->lastDegree = o->segmentCount == 2 ? o->degrees[1] : 0;
                  }
                  return 1;
                },
                &seen),
            1);
  EXPECT_EQ(seen.splines, 1);
  EXPECT_EQ(seen.chains, 1);
  EXPECT_NEAR(seen.splineX, 50, 1e-9);
  EXPECT_EQ(seen.lastDegree, 3u);
  // In a group: stored, read back and deleted with it, vertices and all.
  VecGroupDesc gd{};
  gd.uStructSize = sizeof(gd);
  std::strcpy(gd.name, "G");
  VecGroup g{8, -1};
  ASSERT_EQ(V_VecAddGroupA(d.get(), &gd, &g, 0), 1);
  VecObject inGroup{};
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_TYPED_BEZIER, &c.o, &inGroup), 1);
  EXPECT_EQ(inGroup.layer, -1);
  auto back = Get<VecTypedBezierObject>(d.get(), inGroup);
  EXPECT_EQ(back.points[5].x, 25);
  V_VecFreeObject(VEC_KIND_TYPED_BEZIER, &back);
  ASSERT_EQ(V_VecDeleteGroup(d.get(), &g), 1);
  int vertices = 0;
  V_VecEnumVertices(d.get(), [](VecDrawing*, VecPoint*, void* u) { return ++*static_cast<int*>(u), 1; }, &vertices, 0);
  EXPECT_EQ(vertices, 3 + 6);
}

TEST(VecCurveKinds, ShortOfMemoryTheyFailCleanly) {
  // Under a limit that grows a little at a time every step of a store, a
  // copy and a read can fail; each failure leaves the drawing as it was.
  for (int kind : {VEC_KIND_SPLINE, VEC_KIND_TYPED_BEZIER}) {
    Spline s({{0, 0}, {10, 10}, {20, 0}, {30, 10}});
    Chain c({{0, 0}, {5, 5}, {10, 0}, {15, 5}, {20, 5}, {25, 0}}, {2, 3});
    void* desc = kind == VEC_KIND_SPLINE ? static_cast<void*>(&s.o) : static_cast<void*>(&c.o);
    // 1 when the store succeeded under `extra` bytes more than in use.
    auto attempt = [&](int64_t extra) {
      Drawing d;
      AddLayer(d.get(), "A");
      V_SetMemoryLimit(V_GetMemoryInUse() + extra);
      VecObject h{};
      const int r = V_VecAddObjectA(d.get(), nullptr, uint32_t(kind), desc, &h);
      V_SetMemoryLimit(0);
      if (r == 1) return true;
      EXPECT_EQ(r, VK_ERR_NO_MEMORY) << kind << " " << extra;
      EXPECT_TRUE(Objects(d.get()).empty());
      int vertices = 0;
      V_VecEnumVertices(d.get(), [](VecDrawing*, VecPoint*, void* u) { return ++*static_cast<int*>(u), 1; },
                        &vertices, 0);
      EXPECT_EQ(vertices, 0);
      return false;
    };
    // Coarse steps find the amount the store needs; fine steps walk the
    // last allocations before it.
    int64_t enough = -1;
    for (int64_t extra = 0; extra < (int64_t(1) << 22) && enough < 0; extra += 4096)
      if (attempt(extra)) enough = extra;
    ASSERT_GE(enough, 0) << kind;
    for (int64_t extra = std::max<int64_t>(0, enough - 4096); extra < enough; extra += 8) attempt(extra);
    // Reading back and duplicating under the limit: -1 and nothing held.
    Drawing d;
    AddLayer(d.get(), "A");
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, uint32_t(kind), desc, &h), 1);
    VecDescriptorLike out{};
    std::memcpy(&out, &h, sizeof(h));
    V_SetMemoryLimit(V_GetMemoryInUse());
    EXPECT_EQ(V_VecGetObjectA(d.get(), &h, uint32_t(kind), &out), VK_ERR_NO_MEMORY);
    EXPECT_EQ(V_VecDuplicateObjectDescriptor(uint32_t(kind), &out, desc), VK_ERR_NO_MEMORY);
    EXPECT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), VK_ERR_NO_MEMORY);
    V_SetMemoryLimit(0);
    EXPECT_EQ(Objects(d.get()).size(), 1u);
  }
}
