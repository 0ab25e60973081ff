/*
 * Tests the curved kinds, namely ellipse, circle, arc, pie and chord, from storing and reading
 * back to transforming, drawing, hit testing, exploding and dumping. Small builders fill in the
 * descriptors, and Get reads a stored object into a descriptor of its type. Angles are in degrees
 * and run counterclockwise from the positive x axis. The last test draws one picture and reuses it
 * as the reference for the drawing loaded from a dump.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace unit_VecConicKindTest {

namespace {

// Fills the fields that the curved descriptors have in common. The kind is passed apart from the
// type because pies and chords share VecPieObject.
template <class T>
T Conic(uint32_t kind, double cx, double cy) {
  T o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(T);
  o.header.kind = kind;
  o.centre = {cx, cy, 0, 0};
  o.pen = Pen(0xFF0000);
  return o;
}

VecEllipseObject Ellipse(double cx, double cy, double rx, double ry, uint32_t fill) {
  auto o = Conic<VecEllipseObject>(VEC_KIND_ELLIPSE, cx, cy);
  o.brush = Brush(fill);
  o.radiusX = rx;
  o.radiusY = ry;
  return o;
}

// An arc has no brush: it is a curve without an interior, which the drawing and hit tests below
// rely on.
VecArcObject Arc(double cx, double cy, double r, double start, double sweep) {
  auto o = Conic<VecArcObject>(VEC_KIND_ARC, cx, cy);
  o.radius = r, o.start = start, o.sweep = sweep;
  return o;
}

VecPieObject Pie(uint32_t kind, double cx, double cy, double r, double start, double sweep, uint32_t fill) {
  auto o = Conic<VecPieObject>(kind, cx, cy);
  o.brush = Brush(fill);
  o.radius = r, o.start = start, o.sweep = sweep;
  return o;
}

// Reads with EXPECT since the function returns a value; if the read fails, the caller gets a
// descriptor with little more than its header filled.
template <class T>
T Get(VecDrawing* d, const VecObject& h) {
  T o{};
  o.header = h;
  // The header copied from the handle brings its own size along, so it is replaced by the size of
  // the whole descriptor before the read.
  o.header.uStructSize = sizeof(T);
  EXPECT_EQ(V_VecGetObjectA(d, &h, h.kind, &o), 1);
  return o;
}

// Hit tests take device points, so logical positions are converted through the drawing's current
// view; set the view first.
VecDevicePoint Device(VecDrawing* d, double x, double y) {
  VecPoint p{x, y, 0, 0};
  VecDevicePoint out{};
  V_VecLogicalToPhysical(d, &out, &p);
  return out;
}

struct Image {
  BITMAPHANDLE h{};
  Image(int w, int hh) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~Image() { V_FreeBitmap(&h); }
  // V_GetPixelColor takes the row before the column, hence the swapped arguments. The mask keeps
  // the three colour bytes.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
};

int CountObjects(VecDrawing* d) {
  int n = 0;
  V_VecEnumObjects(
      d, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; }, &n, 0);
  return n;
}

}  // namespace

TEST(VecConicKind, StoreReadBackAndSweepNormalised) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecEllipseObject e = Ellipse(10, 20, 5, 3, 0x00FF00);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ELLIPSE, &e, &h), 1);
  auto back = Get<VecEllipseObject>(d.get(), h);
  EXPECT_EQ(back.centre.x, 10);
  EXPECT_EQ(back.centre.y, 20);
  EXPECT_EQ(back.radiusX, 5);
  EXPECT_EQ(back.radiusY, 3);
  EXPECT_EQ(back.brush.u.plain.colour, 0x00FF00u);
  EXPECT_EQ(back.pen.u.log.colour, 0xFF0000u);
  const struct {
    double in, out;
  } sweeps[] = {{720, 360}, {-720, -360}, {400, 40}, {-1000, -280}, {360, 360}, {-360, -360}, {90, 90}};
  // Sweeps keep their sign and lose whole turns, but a multiple of 360 stays one full turn instead
  // of becoming 0: 400 gives 40, -1000 + 720 gives -280, and 720 gives 360.
  for (auto s : sweeps) {
    VecArcObject a = Arc(0, 0, 10, 0, s.in);
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ARC, &a, &h), 1);
    EXPECT_EQ(Get<VecArcObject>(d.get(), h).sweep, s.out) << s.in;
  }
  // Changing the radius through the descriptor moves the bounds.
  auto c = Conic<VecCircleObject>(VEC_KIND_CIRCLE, 0, 0);
  c.radius = 4;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CIRCLE, &c, &h), 1);
  c.radius = 8;
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_CIRCLE, &c), 1);
  EXPECT_EQ(Get<VecCircleObject>(d.get(), h).radius, 8);
  // A zero-radius, zero-sweep arc is stored and drawn without harm.
  VecArcObject zero = Arc(5, 5, 0, 0, 0);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ARC, &zero, &h), 1);
  EXPECT_EQ(Get<VecArcObject>(d.get(), h).radius, 0);
  FitView(d.get(), 20, 20);
  Image img(20, 20);
  EXPECT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  VecDevicePoint p = Device(d.get(), 5, 5);
  VecObject got{};
  // The result is left unchecked, as either answer is acceptable for a single point; the call just
  // has to cope with a radius of 0.
  V_VecHitTest(d.get(), &p, &got);
  EXPECT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
}

TEST(VecConicKind, CopyAndTransform) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecEllipseObject e = Ellipse(0, 0, 4, 2, 0xFF);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ELLIPSE, &e, &h), 1);
  // The order matters for the numbers: scaling turns radii 4 and 2 into 8 and 4, and the quarter
  // turn then swaps them. The ellipse keeps its kind, since swapping the radii is enough to
  // express this turn.
  VecPoint s{2, 2, 2, 0}, r{0, 0, 90, 0};
  ASSERT_EQ(V_VecSetScale(d.get(), &s, &h, nullptr, 0), 1);
  ASSERT_EQ(V_VecSetRotation(d.get(), &r, &h, nullptr, 0), 1);
  auto back = Get<VecEllipseObject>(d.get(), h);
  EXPECT_EQ(back.header.kind, uint32_t(VEC_KIND_ELLIPSE));
  EXPECT_NEAR(back.radiusX, 4, 1e-9);  // doubled, then swapped
  EXPECT_NEAR(back.radiusY, 8, 1e-9);
  // A circle stays a circle under any turn about Z.
  auto round = Conic<VecCircleObject>(VEC_KIND_CIRCLE, 0, 0);
  round.radius = 3;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CIRCLE, &round, &h), 1);
  VecPoint r45{0, 0, 45, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &r45, &h, nullptr, 0), 1);
  EXPECT_NEAR(Get<VecCircleObject>(d.get(), h).radius, 3, 1e-9);
  EXPECT_EQ(Get<VecCircleObject>(d.get(), h).header.kind, uint32_t(VEC_KIND_CIRCLE));
  VecArcObject a = Arc(0, 0, 10, 30, 90);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ARC, &a, &h), 1);
  VecPoint r350{0, 0, 350, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &r350, &h, nullptr, 0), 1);
  // 30 + 350 = 380, which is brought back into one turn as 20.
  EXPECT_NEAR(Get<VecArcObject>(d.get(), h).start, 20, 1e-9);
  // The centre is read after the turn rather than assumed to be 0, so the check below measures the
  // translation alone.
  const double x0 = Get<VecArcObject>(d.get(), h).centre.x;
  VecPoint t{100, 50, 0, 0};
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
  EXPECT_NEAR(Get<VecArcObject>(d.get(), h).centre.x, x0 + 100, 1e-9);
  Drawing e2;
  AddLayer(e2.get(), "B");
  VecObject c{};
  ASSERT_EQ(V_VecCopyObject(e2.get(), nullptr, &c, d.get(), &h), 1);
  auto copied = Get<VecArcObject>(e2.get(), c);
  EXPECT_NEAR(copied.centre.x, x0 + 100, 1e-9);
  EXPECT_EQ(copied.radius, 10);
  EXPECT_NEAR(copied.start, 20, 1e-9);
}

// Places four shapes in the quarters of a 60 by 60 view. Rows count downwards, so a logical y is
// found near row 60 - y. The ellipse is added first, which matters for the object order checked at
// the end.
TEST(VecConicKind, RenderHitTestExplodeAndDump) {
  Drawing d;
  FitView(d.get(), 60, 60);
  AddLayer(d.get(), "A");
  V_VecSetBackgroundColor(d.get(), 0xFFFFFF);
  VecEllipseObject e = Ellipse(15, 15, 10, 6, 0x00FF00);
  VecArcObject a = Arc(45, 15, 10, 0, 180);
  VecPieObject pie = Pie(VEC_KIND_PIE, 15, 45, 10, 0, 90, 0x0000FF);
  VecPieObject chord = Pie(VEC_KIND_CHORD, 45, 45, 10, 0, 90, 0x0000FF);
  VecObject he{}, ha{}, hp{}, hc{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ELLIPSE, &e, &he), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ARC, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_PIE, &pie, &hp), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CHORD, &chord, &hc), 1);
  Image img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_EQ(img.At(15, 44), 0x00FF00u);  // ellipse centre (logical 15, 15)
  EXPECT_EQ(img.At(15, 36), 0xFFFFFFu);  // above its top (logical y 23)
  EXPECT_EQ(img.At(45, 49), 0xFFFFFFu);  // inside the arc's curve: no fill
  // Logical y 25 falls on the border between two pixel rows, so the line may be drawn in either
  // one.
  EXPECT_TRUE(img.At(45, 34) == 0xFF0000u || img.At(45, 35) == 0xFF0000u);  // the arc's top, logical (45, 25)
  EXPECT_EQ(img.At(45, 38), 0xFFFFFFu);
  // The pie's centre is (15, 45). This pixel lies about (3, 4) from it, at distance 5 and within
  // the first quarter; the next one, at (-3, 4), is outside the sweep.
  EXPECT_EQ(img.At(18, 11), 0x0000FFu);  // inside the pie's quarter
  EXPECT_EQ(img.At(12, 11), 0xFFFFFFu);  // the other side of the pie's centre
  // The chord joins the points (10, 0) and (0, 10) relative to its centre, so the filled part has
  // x + y above 10. Here the offset is about (2, 3), on the empty side.
  EXPECT_EQ(img.At(47, 12), 0xFFFFFFu);  // near the chord's centre: cut off
  // The offset is about (6, 7): the sum 13 is beyond the chord, and the distance of about 9.2 is
  // still within the radius 10.
  EXPECT_EQ(img.At(51, 8), 0x0000FFu);   // inside the chord's segment
  VecDevicePoint p = Device(d.get(), 15, 15);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, he.slot);
  p = Device(d.get(), 45, 20);  // inside the arc: the interior never hits
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  // The same arc is hit once the point lies on the curve, 10 above the centre.
  p = Device(d.get(), 45, 25);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, ha.slot);
  p = Device(d.get(), 18, 48);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, hp.slot);

  Drawing f;
  std::vector<uint8_t> bytes;
  ASSERT_NO_FATAL_FAILURE(DumpRoundTrip("conic-dump", d.get(), f.get(), &bytes));
  Image b(60, 60);
  ASSERT_EQ(V_VecRealize(&b.h, f.get(), 1), 1);
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 60; x++) ASSERT_EQ(img.At(x, y), b.At(x, y)) << x << "," << y;
  // The handle came from d, so this relies on loading to keep objects in their slots. A chord
  // saved as a pie would give the wrong kind here.
  EXPECT_EQ(Get<VecPieObject>(f.get(), hc).header.kind, uint32_t(VEC_KIND_CHORD));
  // Damaged dumps load or refuse, never crash; a loaded one still draws.
  std::mt19937 rng(7);
  for (int round = 0; round < 100; round++) {
    std::vector<uint8_t> bad = bytes;
    // Flips up to three bits past the first 24 bytes, which stay as written.
    for (int k = 0; k < 3; k++) bad[24 + rng() % (bad.size() - 24)] ^= uint8_t(1u << (rng() % 8));
    Drawing g;
    DumpSource src("conic-dump-bad", bad);
    if (V_VecDumpLoadVector(src.h, g.get()) == 1) {
      Image c(20, 20);
      V_VecRealize(&c.h, g.get(), 1);
    }
  }

  ASSERT_EQ(V_VecExplodeObject(d.get(), &he, 0), 1);
  // One object takes the ellipse's place, next to the arc, the pie and the chord. The handle he
  // still works for the second call, which breaks the curve down into lines.
  EXPECT_EQ(CountObjects(d.get()), 4);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &he, 0x400), 1);
  // The ellipse is gone; its four Bezier segments became lines.
  std::vector<VecObject> all;
  V_VecEnumObjects(
      d.get(),
      [](VecDrawing*, VecObject* o, void* u) {
        static_cast<std::vector<VecObject>*>(u)->push_back(*o);
        return 1;
      },
      &all, 0);
  // Three untouched objects come first, followed by at least ten lines for each of the four
  // segments.
  ASSERT_GE(all.size(), 3u + 40u);
  // The four segments are split equally, so the number of lines is a multiple of four.
  EXPECT_EQ((all.size() - 3) % 4, 0u);
  for (size_t i = 3; i < all.size(); i++) EXPECT_EQ(all[i].kind, uint32_t(VEC_KIND_LINE));
  // The ellipse used to be first; with it gone, the arc has moved up to the front.
  EXPECT_EQ(all[0].kind, uint32_t(VEC_KIND_ARC));
}

}  // namespace unit_VecConicKindTest
