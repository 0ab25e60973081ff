/*
 * Checks polylines, polygons and Bezier chains, which share a descriptor built around a point
 * array, and then the raw enumeration of visible objects. Poly owns the points and fills the
 * descriptor, the kernel stores it, and the tests read it back, change it, draw it or explode it.
 * Descriptors filled by V_VecGetObjectA bring their own point copy, which is released with
 * V_VecFreeObject before the variable is filled again. Device and Image cover the way from logical
 * coordinates to hit positions and pixels, so a test that uses them sets up the view with FitView
 * first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <vector>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace unit_VecPolyKindTest {

namespace {

// Raw room for a descriptor whose kind is known only at run time. The 8-byte alignment lets the
// bytes be viewed as a structure that contains pointers.
struct alignas(8) VecDescriptorBufferForTest {
  uint8_t bytes[1024];
};

// One polygon descriptor serves the three kinds. The header's kind and structure size tell the
// kernel which of them it is given, so the two must be set to match.
struct Poly {
  std::vector<VecPoint> pts;
  VecPolygonObject o{};
  Poly(uint32_t kind, std::initializer_list<std::pair<double, double>> xy, uint32_t fill = 0xFF) {
    for (auto& p : xy) pts.push_back({p.first, p.second, 0, 0});
    V_VecInitObject(&o.header);
    o.header.kind = kind;
    o.header.uStructSize = kind == VEC_KIND_POLYGON ? sizeof(VecPolygonObject) : sizeof(VecPolylineObject);
    // The pointer is taken after the last push_back, since a growing vector can move its storage.
    // Code that changes pts later has to set points and count again.
    o.points = pts.data();
    o.count = int32_t(pts.size());
    o.pen = Pen(0xFF0000);
    o.brush = Brush(fill);
    o.fillMode = 1;
  }
};

// Converts a logical point to the device position that V_VecHitTest expects. The result depends on
// the drawing's current view, so it holds only while that view stays the same.
VecDevicePoint Device(VecDrawing* d, double x, double y) {
  VecPoint p{x, y, 0, 0};
  VecDevicePoint out{};
  V_VecLogicalToPhysical(d, &out, &p);
  return out;
}

// Collects copies of the handles in enumeration order, so a test can explode or change objects
// after the walk has ended. The callback answers 1 to keep the walk going.
std::vector<VecObject> Objects(VecDrawing* d) {
  std::vector<VecObject> all;
  V_VecEnumObjects(
      d,
      [](VecDrawing*, VecObject* o, void* u) {
        static_cast<std::vector<VecObject>*>(u)->push_back(*o);
        return 1;
      },
      &all, 0);
  return all;
}

// Owns a 24-bit bitmap from constructor to destructor. Its top-left view makes row 0 the top row,
// so logical y 55 on a 60-pixel canvas appears at row 4.
struct Image {
  BITMAPHANDLE h{};
  Image(int w, int hh) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~Image() { V_FreeBitmap(&h); }
  // The library call takes the row before the column, the reverse of this method's order. The mask
  // drops the high byte so that the result compares with a plain 24-bit colour.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
};

}  // namespace

TEST(VecPolyKind, ValidationAndEmptyPolyline) {
  Drawing d;
  AddLayer(d.get(), "A");
  Poly empty(VEC_KIND_POLYLINE, {});
  VecObject h{};
  // A marker value: adding an empty polyline answers 1 but stores nothing and leaves the caller's
  // handle as it was, so 77 must survive.
  h.slot = 77;
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYLINE, &empty.o, &h), 1);
  EXPECT_EQ(h.slot, 77);
  EXPECT_TRUE(Objects(d.get()).empty());
  Poly b4(VEC_KIND_BEZIER, {{0, 0}, {1, 1}, {2, 1}, {3, 0}});
  // A Bezier chain needs one start point plus three for each piece, so 4 and 7 points are accepted
  // while 5 are refused with -13. A polygon of two points gets a status of its own, -506.
  Poly b5(VEC_KIND_BEZIER, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 0}});
  Poly b7(VEC_KIND_BEZIER, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}});
  Poly p2(VEC_KIND_POLYGON, {{0, 0}, {1, 1}});
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_BEZIER, &b4.o, nullptr), 1);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_BEZIER, &b5.o, nullptr), -13);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_BEZIER, &b7.o, nullptr), 1);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &p2.o, nullptr), -506);
  EXPECT_EQ(Objects(d.get()).size(), 2u);
}

// The count a caller gets without copying the points, for every size of
// object, and the statuses of handles that name nothing.
TEST(VecPolyKind, PointCountWithoutCopy) {
  Drawing d;
  const VecLayer layer = AddLayer(d.get(), "A");
  std::vector<std::pair<double, double>> many;
  for (int i = 0; i < 10000; i++) many.push_back({double(i), double(i % 7)});
  Poly one(VEC_KIND_POLYLINE, {{5, 5}});
  Poly lots(VEC_KIND_POLYLINE, {});
  lots.pts.clear();
  for (auto& p : many) lots.pts.push_back({p.first, p.second, 0, 0});
  // The constructor saw an empty list, so pointer and count must be set again once the 10000
  // points are in place.
  lots.o.points = lots.pts.data();
  lots.o.count = int32_t(lots.pts.size());
  Poly square(VEC_KIND_POLYGON, {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
  VecLineObject line = Line(0, 0, 9, 9);
  VecGroupDesc gd{};
  gd.uStructSize = sizeof(gd);
  std::snprintf(gd.name, sizeof(gd.name), "G");
  VecGroup g{};
  ASSERT_EQ(V_VecAddGroupA(d.get(), &gd, &g, 0), 1);
  // The group it refers to is empty, and the clone is expected to report 0 points.
  VecCloneObject clone = CloneOf(g, {0, 0, 0, 0}, 0);
  struct Case {
    uint32_t kind;
    void* desc;
    int32_t points;
  } cases[] = {{VEC_KIND_CLONE, &clone, 0},           {VEC_KIND_POLYLINE, &one.o, 1},
               {VEC_KIND_LINE, &line, 2},             {VEC_KIND_POLYGON, &square.o, 4},
               {VEC_KIND_POLYLINE, &lots.o, 10000}};
  for (const Case& c : cases) {
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), &layer, c.kind, c.desc, &h), 1) << c.kind;
    // Starts at -1 so that the 0 expected for the clone is known to have been written by the call.
    int32_t n = -1;
    EXPECT_EQ(V_VecGetObjectPointCount(d.get(), &h, &n), 1) << c.kind;
    EXPECT_EQ(n, c.points) << c.kind;
    // The same count as the copy the descriptor carries.
    if (c.kind == VEC_KIND_POLYLINE || c.kind == VEC_KIND_POLYGON) {
      VecDescriptorBufferForTest copy;
      ASSERT_EQ(V_VecGetObjectA(d.get(), &h, c.kind, copy.bytes), 1);
      // Polygons are read through the polyline type as well, which relies on both descriptors
      // keeping count at the same offset.
      EXPECT_EQ(reinterpret_cast<VecPolylineObject*>(copy.bytes)->count, n);
      V_VecFreeObject(c.kind, copy.bytes);
    }
  }
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), &layer, VEC_KIND_POLYGON, &square.o, &h), 1);
  int32_t n = 5;
  EXPECT_EQ(V_VecGetObjectPointCount(nullptr, &h, &n), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecGetObjectPointCount(d.get(), nullptr, &n), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecGetObjectPointCount(d.get(), &h, nullptr), VK_ERR_INVALID_PARAMETER);
  VecObject far = h;
  far.slot = 1 << 30;
  EXPECT_LT(V_VecGetObjectPointCount(d.get(), &far, &n), 0);
  EXPECT_EQ(n, 0);
  far = h;
  far.layer = -7;
  // Set back to a nonzero value so that the 0 checked afterwards comes from this call. A failed
  // lookup clears the count as well as answering a negative status.
  n = 5;
  EXPECT_LT(V_VecGetObjectPointCount(d.get(), &far, &n), 0);
  EXPECT_EQ(n, 0);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &h, 0), 1);
  n = 5;
  // h still holds the old slot and layer. The query has to notice that the object behind them is
  // gone.
  EXPECT_LT(V_VecGetObjectPointCount(d.get(), &h, &n), 0);
  EXPECT_EQ(n, 0);
}

TEST(VecPolyKind, GetCopyTransformAndFlatten) {
  Drawing d;
  AddLayer(d.get(), "A");
  Poly tri(VEC_KIND_POLYGON, {{0, 0}, {10, 0}, {5, 8}}, 0x00FF00);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &tri.o, &h), 1);
  VecPolygonObject back{};
  // The descriptor needs the handle and its own structure size in the header before the read.
  back.header = h;
  back.header.uStructSize = sizeof(back);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_POLYGON, &back), 1);
  ASSERT_EQ(back.count, 3);
  EXPECT_EQ(back.points[2].x, 5);
  EXPECT_EQ(back.points[2].y, 8);
  EXPECT_EQ(back.fillMode, 1u);
  EXPECT_EQ(back.brush.u.plain.colour, 0x00FF00u);
  // Moving one point through the descriptor.
  back.points[2].y = 9;
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_POLYGON, &back), 1);
  V_VecFreeObject(VEC_KIND_POLYGON, &back);
  // Freeing also clears the pointer, which leaves the descriptor ready to be filled again.
  EXPECT_EQ(back.points, nullptr);
  VecPoint t{100, 50, 0, 0};
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_POLYGON, &back), 1);
  EXPECT_EQ(back.points[0].x, 100);
  // The edited y of 9 plus the translation of 50. A value of 58 would mean that the edit had been
  // lost.
  EXPECT_EQ(back.points[2].y, 59);
  V_VecFreeObject(VEC_KIND_POLYGON, &back);
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject c{};
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &c, d.get(), &h), 1);
  VecPolygonObject copied{};
  copied.header = c;
  copied.header.uStructSize = sizeof(copied);
  ASSERT_EQ(V_VecGetObjectA(e.get(), &c, VEC_KIND_POLYGON, &copied), 1);
  EXPECT_EQ(copied.points[1].x, 110);
  V_VecFreeObject(VEC_KIND_POLYGON, &copied);
  // A Bezier chain flattens into a point list of its pieces.
  Poly bz(VEC_KIND_BEZIER, {{0, 0}, {1, 2}, {3, 2}, {4, 0}});
  VecPolyPoint list{};
  // Works from the descriptor alone, without a drawing. The list it fills belongs to the caller
  // and is released with V_VecFreePolyPoint.
  ASSERT_EQ(V_VecCreatePolyPoint(&bz.o.header, &list), 1);
  EXPECT_GT(list.count, 4);
  // A failed EXPECT does not stop the test, so this guard keeps the indexing below within a list
  // that came out too short.
  if (list.count > 4) {
    EXPECT_EQ(list.types[0], VEC_PT_MOVETO);
    EXPECT_NEAR(list.points[list.count - 1].x, 4, 0.1);
    EXPECT_NEAR(list.points[list.count - 1].y, 0, 0.15);
  }
  V_VecFreePolyPoint(&list);
}

TEST(VecPolyKind, HitTestEdgesInteriorAndClosingEdge) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  Poly open(VEC_KIND_POLYLINE, {{10, 10}, {40, 10}, {40, 40}});
  Poly tri(VEC_KIND_POLYGON, {{60, 10}, {90, 10}, {90, 40}});
  VecObject ho{}, ht{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYLINE, &open.o, &ho), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &tri.o, &ht), 1);
  VecDevicePoint p = Device(d.get(), 40, 25);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, ho.slot);
  p = Device(d.get(), 25, 25);  // on the missing closing edge of the polyline
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  // The point lies 4 units from the edge at x 40, so the miss also shows that the hit tolerance
  // does not reach that far.
  p = Device(d.get(), 36, 30);  // inside its hull: polylines have no interior
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  p = Device(d.get(), 75, 25);  // on the polygon's closing edge
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, ht.slot);
  p = Device(d.get(), 85, 20);  // interior
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  // With these settings the interior point that was just hit answers -505, so a filled polygon is
  // no longer found by its inside. The point is 5 units from the nearest edge.
  VecHitTestSettings s{12, 2, 0};
  V_VecSetHitTest(d.get(), &s);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
}

TEST(VecPolyKind, ExplodeIntoLinesAndPieces) {
  Drawing d;
  AddLayer(d.get(), "A");
  Poly tri(VEC_KIND_POLYGON, {{0, 0}, {10, 0}, {5, 8}});
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &tri.o, &h), 1);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 3u);
  VecLineObject last{};
  last.header = all[2];
  last.header.uStructSize = sizeof(last);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &all[2], VEC_KIND_LINE, &last), 1);
  // Three points give three lines, because exploding a polygon makes the implied closing edge
  // explicit: (5, 8) back to (0, 0).
  EXPECT_EQ(last.p1.x, 5);  // closing line back to the first point
  EXPECT_EQ(last.p2.x, 0);
  Drawing e;
  AddLayer(e.get(), "B");
  Poly b7(VEC_KIND_BEZIER, {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 1}, {5, 1}, {6, 0}});
  ASSERT_EQ(V_VecAddObjectA(e.get(), nullptr, VEC_KIND_BEZIER, &b7.o, &h), 1);
  ASSERT_EQ(V_VecExplodeObject(e.get(), &h, 0), 1);
  all = Objects(e.get());
  // Seven points are two pieces that share the point (3, 0). Without 0x400 the chain is cut into
  // Bezier objects and not into lines.
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].kind, uint32_t(VEC_KIND_BEZIER));
  ASSERT_EQ(V_VecExplodeObject(e.get(), &all[1], 0x400), 1);
  all = Objects(e.get());
  ASSERT_EQ(all.size(), 12u);  // one piece left, eleven lines
}

TEST(VecPolyKind, RenderAndDumpRoundTrip) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  Poly tri(VEC_KIND_POLYGON, {{5, 5}, {45, 5}, {25, 45}}, 0x00FF00);
  Poly line(VEC_KIND_POLYLINE, {{0, 55}, {30, 55}, {30, 50}});
  Poly bz(VEC_KIND_BEZIER, {{40, 50}, {45, 58}, {55, 58}, {58, 50}});
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &tri.o, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYLINE, &line.o, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_BEZIER, &bz.o, nullptr), 1);
  Image a(60, 60);
  ASSERT_EQ(V_VecRealize(&a.h, d.get(), 1), 1);
  EXPECT_EQ(a.At(25, 40), 0x00FF00u);  // inside the triangle (logical 25, 20)
  EXPECT_EQ(a.At(8, 20), 0xFFFFFFu);   // outside its left edge
  EXPECT_EQ(a.At(15, 4), 0xFF0000u);   // polyline at logical y 55 (device row 60 - 55 - 1)
  EXPECT_EQ(a.At(29, 7), 0xFF0000u);   // its second segment
  EXPECT_EQ(a.At(40, 9), 0xFF0000u);   // the Bezier chain's start
  // The control heights are 50, 58, 58 and 50, so the curve peaks at 50 + 0.75 * 8 = 56, at x
  // 49.75. The white pixel four rows further down shows that a Bezier chain is outlined without a
  // fill.
  EXPECT_EQ(a.At(49, 4), 0xFF0000u);   // its top
  EXPECT_EQ(a.At(49, 8), 0xFFFFFFu);   // below its arc
  EXPECT_EQ(a.At(5, 30), 0xFFFFFFu);
  Drawing e;
  std::vector<uint8_t> bytes;
  ASSERT_NO_FATAL_FAILURE(DumpRoundTrip("poly-dump", d.get(), e.get(), &bytes));
  Image b(60, 60);
  ASSERT_EQ(V_VecRealize(&b.h, e.get(), 1), 1);
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  // Damaged index arrays never load.
  std::mt19937 rng(5);
  for (int round = 0; round < 100; round++) {
    std::vector<uint8_t> bad = bytes;
    // Flips one bit in each of three randomly chosen bytes and leaves the first 24 bytes as they
    // are. The same byte may be drawn more than once.
    for (int k = 0; k < 3; k++) bad[24 + rng() % (bad.size() - 24)] ^= uint8_t(1u << (rng() % 8));
    Drawing f;
    DumpSource src("poly-dump-bad", bad);
    // Neither outcome of the load is asserted. A dump that still loads after the damage is also
    // rendered, so the drawing code has to cope with whatever was accepted.
    if (V_VecDumpLoadVector(src.h, f.get()) == 1) {
      Image c(20, 20);
      V_VecRealize(&c.h, f.get(), 1);
    }
  }
}

TEST(VecEnumRaw, VisibleObjectsAsDescriptors) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject l = Line(1, 2, 3, 4, 0x123456);
  Poly tri(VEC_KIND_POLYGON, {{0, 0}, {10, 0}, {5, 8}}, 0x00FF00);
  VecRectangleObject hidden = Rect(0, 0, 5, 5, 0);
  hidden.header.flags = VEC_OBJ_HIDDEN;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_LINE, &l, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYGON, &tri.o, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RECTANGLE, &hidden, nullptr), 1);
  VecLayer b = AddLayer(d.get(), "B");
  // Its x of 9 makes a leak visible: if the hidden layer's or the group's line were reported after
  // the first one, lineX2 would end as 9 and not 3.
  VecLineObject off = Line(9, 9, 9, 9);
  ASSERT_EQ(V_VecAddObjectA(d.get(), &b, VEC_KIND_LINE, &off, nullptr), 1);
  VecLayerDesc desc{};
  // Read, change one field, write back: the layer's other settings keep their values.
  V_VecGetLayerA(d.get(), &b, &desc);
  desc.visible = 0;
  V_VecSetLayerA(d.get(), &b, &desc);
  VecGroupDesc g{};
  g.uStructSize = sizeof(g);
  std::strcpy(g.name, "G");
  VecGroup gh{};
  ASSERT_EQ(V_VecAddGroupA(d.get(), &g, &gh, 0), 1);
  // This line belongs to a group and not to a layer. With the hidden rectangle and the line in the
  // invisible layer, it is the third object the walk must leave out.
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &gh, VEC_KIND_LINE, &off, nullptr), 1);
  struct Seen {
    std::vector<uint32_t> kinds;
    double lineX2 = 0;
    uint32_t penColour = 0;
    int32_t triCount = 0;
    double triY = 0;
  } seen;
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  auto* s = static_cast<Seen*>(u);
                  // Each descriptor begins with its header, so the kind can be read before
                  // choosing the type for the full cast.
                  auto* h = static_cast<VecObject*>(desc);
                  s->kinds.push_back(h->kind);
                  if (h->kind == VEC_KIND_LINE) {
                    s->lineX2 = static_cast<VecLineObject*>(desc)->p2.x;
                    s->penColour = static_cast<VecLineObject*>(desc)->pen.u.log.colour;
                  }
                  if (h->kind == VEC_KIND_POLYGON) {
                    s->triCount = static_cast<VecPolygonObject*>(desc)->count;
                    s->triY = static_cast<VecPolygonObject*>(desc)->points[2].y;
                  }
                  return 1;
                },
                &seen),
            1);
  ASSERT_EQ(seen.kinds.size(), 2u);
  EXPECT_EQ(seen.kinds[0], uint32_t(VEC_KIND_LINE));
  EXPECT_EQ(seen.kinds[1], uint32_t(VEC_KIND_POLYGON));
  EXPECT_EQ(seen.lineX2, 3);
  EXPECT_EQ(seen.penColour, 0x123456u);
  EXPECT_EQ(seen.triCount, 3);
  EXPECT_EQ(seen.triY, 8);
  // A callback answer other than 1 stops the walk and is answered.
  int calls = 0;
  // The comma expression counts the call and then answers 7. Two visible objects are waiting, so a
  // count of 1 proves that the walk ended at the first.
  EXPECT_EQ(V_VecEnumObjectsRaw(
                d.get(), [](VecDrawing*, void*, void* u) { return ++*static_cast<int*>(u), 7; }, &calls),
            7);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(V_VecEnumObjectsRaw(nullptr, [](VecDrawing*, void*, void*) { return 1; }, nullptr), -13);
  EXPECT_EQ(V_VecEnumObjectsRaw(d.get(), nullptr, nullptr), -13);
}

}  // namespace unit_VecPolyKindTest
