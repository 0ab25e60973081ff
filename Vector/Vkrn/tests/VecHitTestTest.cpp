/*
 * Checks which object a device point picks, and then the vertex kind from storing to exploding.
 * Each hit test fits the view first, turns a logical position into pixels with Device and shifts
 * it by a few pixels to probe the tolerance. The picking order under test is: later layers first,
 * then outlines before interiors within a layer, then later slots before earlier ones. Invisible
 * layers, hidden objects and, on request, selected objects are passed over.
 */
#include <gtest/gtest.h>

#include "VecTestUtil.h"

namespace {

// The result depends on the drawing's current view, so FitView has to run before this. Offsets
// added to it afterwards are pixels, not logical units.
VecDevicePoint Device(VecDrawing* d, double x, double y) {
  VecPoint p{x, y, 0, 0};
  VecDevicePoint out{};
  V_VecLogicalToPhysical(d, &out, &p);
  return out;
}

// Builds the descriptor by hand. The kind in the header must agree with the kind passed to
// V_VecAddObjectA, and the size covers the whole vertex descriptor, not just its header.
VecVertexObject Vertex(double x, double y) {
  VecVertexObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_VERTEX;
  o.point = {x, y, 0, 0};
  o.pen = Pen(0);
  return o;
}

// Takes the point by value so that a test can pass a braced offset; its address is good for the
// length of the call.
int Hit(VecDrawing* d, VecDevicePoint p, VecObject* out) { return V_VecHitTest(d, &p, out); }

}  // namespace

TEST(VecHitTest, LineWithinToleranceAndNearMiss) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  VecLineObject l = Line(10, 50, 90, 50);
  VecObject made{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_LINE, &l, &made), 1);
  VecDevicePoint on = Device(d.get(), 50, 50);
  VecObject got{};
  struct Case {
    int dy;
    // With a tolerance of 2 the flat line's box covers the rows from y - 2 up to but not including
    // y + 2. An offset of -2 therefore hits, while +2 already misses.
    int want;
  } cases[] = {{0, 1}, {1, 1}, {-2, 1}, {2, -505}, {-3, -505}};  // the box excludes its bottom edge
  for (const Case& c : cases) {
    // Fills the handle with a recognisable pattern, so that a miss can be shown to have written
    // nothing.
    std::memset(&got, 0x7F, sizeof(got));
    EXPECT_EQ(Hit(d.get(), {on.x, on.y + c.dy}, &got), c.want) << c.dy;
    if (c.want == 1) {
      // A hit returns a bare handle of 32 bytes, not the larger size of a line descriptor.
      EXPECT_EQ(got.uStructSize, 32u);
      EXPECT_EQ(got.kind, uint32_t(VEC_KIND_LINE));
      EXPECT_EQ(got.slot, made.slot);
    } else {
      EXPECT_EQ(got.uStructSize, 0x7F7F7F7Fu);  // untouched on a miss
    }
  }
  // Beyond the end of the segment, outside the widened box.
  VecDevicePoint end = Device(d.get(), 90, 50);
  EXPECT_EQ(Hit(d.get(), {end.x + 3, end.y}, &got), -505);
  EXPECT_EQ(Hit(d.get(), {end.x + 1, end.y}, &got), 1);
}

TEST(VecHitTest, VertexDistanceAndVerticalLineBox) {
  Drawing d;
  FitView(d.get(), 100, 100);
  AddLayer(d.get(), "A");
  VecVertexObject v = Vertex(30, 30);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_VERTEX, &v, nullptr), 1);
  VecDevicePoint at = Device(d.get(), 30, 30);
  VecObject got{};
  EXPECT_EQ(Hit(d.get(), {at.x + 2, at.y}, &got), 1);
  EXPECT_EQ(got.kind, uint32_t(VEC_KIND_VERTEX));
  // A vertex is picked by distance: 2 pixels away is still a hit and 3 is not, while the diagonal
  // offset (1, 1) is about 1.4 away and hits.
  EXPECT_EQ(Hit(d.get(), {at.x + 3, at.y}, &got), -505);
  EXPECT_EQ(Hit(d.get(), {at.x + 1, at.y + 1}, &got), 1);
  // An upright line has a box of zero width, so it can be hit only because the tolerance widens
  // the box. It stands 40 units from the vertex, which keeps the two from interfering.
  VecLineObject vert = Line(70, 10, 70, 90);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_LINE, &vert, nullptr), 1);
  VecDevicePoint mid = Device(d.get(), 70, 50);
  EXPECT_EQ(Hit(d.get(), {mid.x - 2, mid.y}, &got), 1);
  EXPECT_EQ(got.kind, uint32_t(VEC_KIND_LINE));
  EXPECT_EQ(Hit(d.get(), {mid.x + 1, mid.y}, &got), 1);
  EXPECT_EQ(Hit(d.get(), {mid.x + 2, mid.y}, &got), -505);  // right edge of the box is outside
}

TEST(VecHitTest, InteriorsStackingAndLayers) {
  Drawing d;
  FitView(d.get(), 100, 100);
  VecLayer a = AddLayer(d.get(), "A");
  VecRectangleObject r1 = Rect(10, 10, 60, 60, 0xFF), r2 = Rect(30, 30, 80, 80, 0xFF00);
  VecObject h1{}, h2{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), &a, VEC_KIND_RECTANGLE, &r1, &h1), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), &a, VEC_KIND_RECTANGLE, &r2, &h2), 1);
  VecObject got{};
  // The overlap: the later slot is on top.
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 45, 45), &got), 1);
  EXPECT_EQ(got.slot, h2.slot);
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 20, 20), &got), 1);
  EXPECT_EQ(got.slot, h1.slot);
  // Outline pass of the first rectangle beats the interior of the second.
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 59, 45), &got), 1);
  EXPECT_EQ(got.slot, h1.slot);
  // Interiors off: only outlines count.
  VecHitTestSettings s{12, 2, 0};
  ASSERT_EQ(V_VecSetHitTest(d.get(), &s), 1);
  EXPECT_EQ(Hit(d.get(), Device(d.get(), 20, 20), &got), -505);
  EXPECT_EQ(Hit(d.get(), Device(d.get(), 11, 20), &got), 1);
  s.mode = 1;
  V_VecSetHitTest(d.get(), &s);
  // A later layer wins even against a nearer outline below.
  VecLayer b = AddLayer(d.get(), "B");
  // Covers the whole view. The point (10, 30) lies on the first rectangle's left edge, but layers
  // are searched from the last to the first, so the interior in "B" is found before that outline.
  VecRectangleObject top = Rect(0, 0, 100, 100, 0xFF0000);
  VecObject h3{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), &b, VEC_KIND_RECTANGLE, &top, &h3), 1);
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 10, 30), &got), 1);
  EXPECT_EQ(got.layer, b.index);
  // Invisible layers are skipped; hidden objects too.
  VecLayerDesc desc{};
  // Reads the description before changing it, so the name and the other fields are written back as
  // they were.
  V_VecGetLayerA(d.get(), &b, &desc);
  desc.visible = 0;
  V_VecSetLayerA(d.get(), &b, &desc);
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 45, 45), &got), 1);
  EXPECT_EQ(got.slot, h2.slot);
  V_VecHideObject(d.get(), &h2, 1);
  ASSERT_EQ(Hit(d.get(), Device(d.get(), 45, 45), &got), 1);
  EXPECT_EQ(got.slot, h1.slot);
  // Selected objects are skipped with flag 2.
  V_VecSelectObject(d.get(), &h1, 1);
  // Mode 3 joins interiors (1) with skipping selected objects (2). With "B" invisible, the second
  // rectangle hidden and the first selected, nothing is left to hit.
  s.mode = 3;
  V_VecSetHitTest(d.get(), &s);
  EXPECT_EQ(Hit(d.get(), Device(d.get(), 45, 45), &got), -505);
}

TEST(VecHitTest, SettingsAndArguments) {
  Drawing d;
  VecHitTestSettings s{};
  ASSERT_EQ(V_VecGetHitTest(d.get(), &s), 1);
  EXPECT_EQ(s.uStructSize, 12u);
  EXPECT_EQ(s.tolerance, 2);
  EXPECT_EQ(s.mode, 1u);
  // The size passed in is not kept: 99 goes in and 12 comes back, while tolerance and mode are
  // stored as given.
  VecHitTestSettings in{99, 5, 2};
  ASSERT_EQ(V_VecSetHitTest(d.get(), &in), 1);
  V_VecGetHitTest(d.get(), &s);
  EXPECT_EQ(s.uStructSize, 12u);
  EXPECT_EQ(s.tolerance, 5);
  EXPECT_EQ(s.mode, 2u);
  VecDevicePoint p{0, 0};
  VecObject o{};
  EXPECT_EQ(V_VecHitTest(nullptr, &p, &o), -13);
  EXPECT_EQ(V_VecHitTest(d.get(), nullptr, &o), -13);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, nullptr), -13);
  EXPECT_EQ(V_VecSetHitTest(d.get(), nullptr), -13);
  EXPECT_EQ(V_VecGetHitTest(nullptr, &s), -13);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &o), -505);  // empty drawing
}

TEST(VecVertexKind, StoreCopyTransformDrawAndExplode) {
  Drawing d;
  FitView(d.get(), 40, 40);
  AddLayer(d.get(), "A");
  VecVertexObject v = Vertex(10, 20);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_VERTEX, &v, &h), 1);
  VecVertexObject back{};
  back.header = h;
  // The handle brings its own size along, so the size must be set again to that of the whole
  // descriptor before reading into it.
  back.header.uStructSize = sizeof(back);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_VERTEX, &back), 1);
  EXPECT_EQ(back.point.x, 10);
  EXPECT_EQ(back.point.y, 20);
  // Moves the object, not the view: (10, 20) plus (5, -5) gives (15, 15).
  VecPoint t{5, -5, 0, 0};
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, VEC_KIND_VERTEX, &back), 1);
  EXPECT_EQ(back.point.x, 15);
  EXPECT_EQ(back.point.y, 15);
  // Copy into a second drawing.
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject copied{};
  // A null target layer stands for the active layer of the destination drawing, which is why a
  // layer is added there first.
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &copied, d.get(), &h), 1);
  EXPECT_EQ(copied.kind, uint32_t(VEC_KIND_VERTEX));
  // Flattened to a one-point list? Explosion without 0x400 keeps it.
  EXPECT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  EXPECT_EQ(V_VecIsObjectHidden(d.get(), &h), 0);
  // With 0x400 the vertex is replaced by a line, so the enumeration below must find one line and
  // no vertex.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
  int lines = 0, vertices = 0;
  struct Count {
    int* lines;
    int* vertices;
  } c{&lines, &vertices};
  V_VecEnumObjects(
      d.get(),
      [](VecDrawing*, VecObject* o, void* u) {
        auto* c = static_cast<Count*>(u);
        if (o->kind == VEC_KIND_LINE) (*c->lines)++;
        if (o->kind == VEC_KIND_VERTEX) (*c->vertices)++;
        return 1;
      },
      &c, 0);
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(vertices, 0);
}
