/*
 * Builds polydraw objects from a point array and a parallel type array, adds them to drawings and
 * checks what is stored, drawn, hit, exploded and dumped. A Path owns both arrays and its
 * descriptor points into them, so the Path must live while the descriptor is in use. The type
 * bytes follow GDI's PolyDraw: 6 starts a figure, 2 is a line end, 4 a Bezier point, and adding 1
 * to a 2 or 4 closes the figure. Logical y runs up while image rows run down, so logical y 20 on a
 * 60-pixel canvas is sampled at row 40.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VecDumpStreams.h"
#include "VecKindTestUtil.h"

namespace {

// A polydraw over caller-owned arrays (the kernel copies them when storing).
struct Path {
  std::vector<VecPoint> points;
  std::vector<uint8_t> types;
  // Holds raw pointers into the two vectors above. A copied Path gets new vectors but keeps the
  // old pointer values, so a copy must set them again before use.
  VecPolyDrawObject o{};
  Path(std::vector<VecPoint> p, std::vector<uint8_t> t, uint32_t fill = 0xFF0000, uint32_t flags = 0)
      : points(std::move(p)), types(std::move(t)) {
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof(o);
    o.header.kind = VEC_KIND_POLYDRAW;
    o.header.flags = flags;
    // Taken from the members and not from the parameters p and t, which have been moved from by
    // now and no longer own the arrays.
    o.points = points.data();
    o.types = types.data();
    o.count = static_cast<int32_t>(points.size());
    o.pen = Pen(0x000000);
    o.brush = Brush(fill);
  }
};

VecPoint P(double x, double y) { return VecPoint{x, y, 0, 0}; }

// A closed square from (x, y) with side s.
Path Square(double x, double y, double s, uint32_t fill = 0xFF0000, uint32_t flags = 0) {
  // Four points are enough: the final type 3 is a line end plus the close bit, which supplies the
  // edge back to (x, y). Square(10, 10, 20) runs through (10, 10), (30, 10), (30, 30) and (10,
  // 30).
  return Path({P(x, y), P(x + s, y), P(x + s, y + s), P(x, y + s)}, {6, 2, 2, 3}, fill, flags);
}

}  // namespace

TEST(VecPolyDrawKind, ValidationNormalisesAndRefuses) {
  // The points of a case are identical, so the type bytes alone decide the result. The refused
  // rows hold an incomplete triple, a 0, a close bit without a line or curve (1), and a move-to
  // with the close bit (7). The last row shows that drawing may go on after a close without a new
  // move-to, and that the close bit is accepted on each point of a triple.
  struct Case {
    std::vector<uint8_t> types;
    int expected;
  } cases[] = {
      {{2, 2, 2, 2}, 1},  // the first becomes a move-to
      {{6, 4, 4, 4}, 1},
      {{6, 4, 4}, -13},   // a Bezier triple past the end
      {{6, 2, 0}, -13},
      {{6, 1, 2}, -13},
      {{6, 7, 2}, -13},
      {{6, 3, 5, 5, 5}, 1},
  };
  for (const Case& c : cases) {
    std::vector<VecPoint> pts(c.types.size(), P(1, 1));
    Path p(pts, c.types);
    EXPECT_EQ(V_VecIsObjectValidForAdding(VEC_KIND_POLYDRAW, &p.o), c.expected) << int(c.types[1]);
    if (c.expected == 1) {
      // Validation writes through the descriptor into the caller's own array: {2, 2, 2, 2} comes
      // back as {6, 2, 2, 2}. Types passed to it must therefore be writable.
      EXPECT_EQ(p.types[0], 6);
    }
  }
  Path none({P(0, 0)}, {6});
  // The count is still 1 here, so a missing type array is refused although the point itself is
  // present.
  none.o.types = nullptr;
  EXPECT_EQ(V_VecIsObjectValidForAdding(VEC_KIND_POLYDRAW, &none.o), -13);
}

TEST(VecPolyDrawKind, StoreReadCopyAndTransform) {
  Drawing d;
  AddLayer(d.get(), "A");
  // An empty polydraw is not stored unless it is a clip object.
  Path empty({}, {});
  VecObject h{};
  // The answer is 1 although nothing is stored, so success alone does not prove that h names an
  // object. The object count below has to settle it.
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &empty.o, &h), 1);
  EXPECT_EQ(Objects(d.get()).size(), 0u);
  // Flag 0x10 marks a clip object. With it the same empty arrays are stored, and they read back as
  // count 0 with a null point array.
  empty.o.header.flags = 0x10;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &empty.o, &h), 1);
  auto clip = Get<VecPolyDrawObject>(d.get(), h);
  EXPECT_EQ(clip.count, 0);
  EXPECT_EQ(clip.points, nullptr);

  // One line to (10, 0), then a Bezier that starts there, uses (10, 10) and (20, 10) as control
  // points and ends at (20, 0). The 5 on its last point closes the figure.
  Path curve({P(0, 0), P(10, 0), P(10, 10), P(20, 10), P(20, 0)}, {6, 2, 4, 4, 5}, 0x00FF00);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &curve.o, &h), 1);
  auto back = Get<VecPolyDrawObject>(d.get(), h);
  ASSERT_EQ(back.count, 5);
  EXPECT_EQ(std::vector<uint8_t>(back.types, back.types + 5), (std::vector<uint8_t>{6, 2, 4, 4, 5}));
  EXPECT_EQ(back.points[3].x, 20);
  EXPECT_EQ(back.brush.u.plain.colour, 0x00FF00u);
  VecPolyDrawObject dup{};
  // The destination comes before the source. The duplicate gets a point array of its own, which is
  // why dup and back are each released below.
  ASSERT_EQ(V_VecDuplicateObjectDescriptor(VEC_KIND_POLYDRAW, &dup, &back), 1);
  EXPECT_NE(dup.points, back.points);
  EXPECT_EQ(dup.points[4].x, 20);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &dup);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &back);
  VecPoint lo, hi;
  // The box is taken over the control points and not over the curve: the curve rises to 0.75 * 10
  // = 7.5, yet the upper y is 10.
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &lo, &hi, 0), 1);
  EXPECT_EQ(hi.x, 20);
  EXPECT_EQ(hi.y, 10);

  VecPoint t{5, 7, 0, 0};
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
  back = Get<VecPolyDrawObject>(d.get(), h);
  EXPECT_EQ(back.points[0].x, 5);
  EXPECT_EQ(back.points[4].y, 7);
  // A descriptor of another length reshapes the object.
  Path line({P(1, 1), P(2, 2)}, {6, 2});
  // Copying the handle into the header makes the descriptor name the stored object, but it also
  // overwrites the structure size set by the constructor, so the size must be written again
  // afterwards.
  line.o.header = h;
  line.o.header.uStructSize = sizeof(line.o);
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_POLYDRAW, &line.o), 1);
  // back still holds the five-point copy read before the change. It has to be released before the
  // next Get overwrites its pointers.
  V_VecFreeObject(VEC_KIND_POLYDRAW, &back);
  back = Get<VecPolyDrawObject>(d.get(), h);
  EXPECT_EQ(back.count, 2);
  EXPECT_EQ(back.points[1].x, 2);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &back);

  Drawing e;
  AddLayer(e.get(), "B");
  VecObject c{};
  // The destination drawing, layer and handle come first, the source drawing and handle last. The
  // copy is made from the reshaped object, so it has two points and not five.
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &c, d.get(), &h), 1);
  auto copied = Get<VecPolyDrawObject>(e.get(), c);
  EXPECT_EQ(copied.count, 2);
  EXPECT_EQ(copied.points[1].y, 2);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &copied);
}

TEST(VecPolyDrawKind, RenderHitTestAndClip) {
  Drawing d;
  WhiteCanvas(d.get(), 60, 60);
  Path sq = Square(10, 10, 20, 0xFF0000);
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &sq.o, &h), 1);
  // An open figure: outlined, never filled.
  Path open({P(40, 10), P(55, 10), P(55, 25)}, {6, 2, 2}, 0x0000FF);
  VecObject ho{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &open.o, &ho), 1);
  KindImage img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_EQ(img.At(20, 40), 0xFF0000u);  // inside the square (logical 20, 20)
  EXPECT_EQ(img.At(5, 40), 0xFFFFFFu);
  EXPECT_EQ(img.At(52, 46), 0xFFFFFFu);  // inside the open corner: no fill
  EXPECT_GT(img.Count(0x000000, 40, 34, 58, 52), 10);
  // Hit tests take device positions, so logical points are converted with the drawing's own view
  // first. An answer of 1 fills the handle, and -505 means that nothing was hit.
  VecDevicePoint p = Device(d.get(), 20, 20);
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, h.slot);
  p = Device(d.get(), 55, 18);  // on the open figure's edge
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, ho.slot);
  p = Device(d.get(), 50, 15);  // inside its corner: an open figure has no inside
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  p = Device(d.get(), 45, 45);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);

  // A clip object limits what follows it and is not painted itself.
  Drawing c;
  WhiteCanvas(c.get(), 60, 60);
  Path window = Square(20, 20, 20, 0x00FF00, 0x10);
  // The clip object must be added before the rectangle, because it limits what comes after it. The
  // blue rectangle covers the whole canvas but may show only from (20, 20) to (40, 40).
  ASSERT_EQ(V_VecAddObjectA(c.get(), nullptr, VEC_KIND_POLYDRAW, &window.o, &h), 1);
  VecRectangleObject all = Rect(0, 0, 60, 60, 0x0000FF, 0x0000FF);
  ASSERT_EQ(V_VecAddObjectA(c.get(), nullptr, VEC_KIND_RECTANGLE, &all, &h), 1);
  KindImage clipped(60, 60);
  ASSERT_EQ(V_VecRealize(&clipped.h, c.get(), 1), 1);
  EXPECT_EQ(clipped.At(30, 30), 0x0000FFu);
  EXPECT_EQ(clipped.At(5, 5), 0xFFFFFFu);
  EXPECT_EQ(clipped.At(55, 55), 0xFFFFFFu);
  // Green is the clip object's own brush colour, so a single green pixel would mean that the clip
  // shape had been painted.
  EXPECT_EQ(clipped.Count(0x00FF00, 0, 0, 60, 60), 0);

  // The same in a second layer, whose slot 0 the first layer also uses.
  Drawing two;
  WhiteCanvas(two.get(), 60, 60);
  VecRectangleObject small = Rect(0, 0, 5, 5, 0xFF0000, 0xFF0000);
  ASSERT_EQ(V_VecAddObjectA(two.get(), nullptr, VEC_KIND_RECTANGLE, &small, &h), 1);
  AddLayer(two.get(), "B");
  // The descriptors window and all are used again for another drawing. That works because adding
  // stores a copy and leaves the caller's arrays in place.
  ASSERT_EQ(V_VecAddObjectA(two.get(), nullptr, VEC_KIND_POLYDRAW, &window.o, &h), 1);
  ASSERT_EQ(V_VecAddObjectA(two.get(), nullptr, VEC_KIND_RECTANGLE, &all, &h), 1);
  KindImage second(60, 60);
  ASSERT_EQ(V_VecRealize(&second.h, two.get(), 1), 1);
  EXPECT_EQ(second.At(30, 30), 0x0000FFu);
  EXPECT_EQ(second.At(55, 5), 0xFFFFFFu);
  EXPECT_EQ(second.At(2, 57), 0xFF0000u);  // the first layer's square, drawn before the clip
}

TEST(VecPolyDrawKind, EveryFigureOfAPathFillsAndClipsOnItsOwn) {
  // Three separate triangles in one polydraw: joined into one outline, the
  // lines from each figure's end to the next figure's start would fill the
  // space between them. Filled directly and used as a clip, alike.
  const Path three({P(5, 5), P(25, 5), P(5, 25), P(35, 5), P(55, 5), P(55, 25), P(30, 32), P(50, 55), P(10, 55)},
                   {6, 2, 3, 6, 2, 3, 6, 2, 3}, 0xFF0000);
  const struct {
    int x, y;  // logical
    bool ink;
  } probes[] = {{12, 10, true}, {48, 10, true}, {30, 50, true}, {30, 20, false}, {12, 45, false}, {7, 15, true}};
  // Both passes must give the same picture: first the triangles are filled red, then a red
  // rectangle is drawn through them as a clip. One probe table therefore serves both. Probe (30,
  // 20) lies in the gap between the figures, and (12, 45) lies left of the third triangle, whose
  // edge is near x 18.7 at that height.
  for (bool asClip : {false, true}) {
    Drawing d;
    WhiteCanvas(d.get(), 60, 60);
    Path p = three;
    // The copy's descriptor still points at the arrays of three, which is const. Validation may
    // write to the type array, so the descriptor is turned to this pass's own vectors.
    p.o.points = p.points.data();
    p.o.types = p.types.data();
    p.o.header.flags = asClip ? 0x10 : 0;
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &p.o, &h), 1);
    VecRectangleObject all = Rect(0, 0, 60, 60, 0xFF0000, 0xFF0000);
    if (asClip) ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RECTANGLE, &all, &h), 1);
    KindImage img(60, 60);
    ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
    for (const auto& q : probes)
      EXPECT_EQ(img.At(q.x, 60 - q.y), q.ink ? 0xFF0000u : 0xFFFFFFu) << asClip << " at " << q.x << "," << q.y;
  }
}

TEST(VecPolyDrawKind, ExplodeKeepsCurvesAsBezierPieces) {
  Drawing d;
  AddLayer(d.get(), "A");
  Path p({P(0, 0), P(10, 0), P(10, 10), P(20, 20), P(30, 20), P(30, 30), P(40, 40)}, {6, 2, 2, 6, 4, 4, 4});
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &p.o, &h), 1);
  // The first figure gives two lines and the second one Bezier, and these three replace the
  // polydraw. With the same 0x400, a Bezier object is broken into lines in the poly tests, while a
  // polydraw's curve stays a curve.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].kind, uint32_t(VEC_KIND_LINE));
  EXPECT_EQ(all[1].kind, uint32_t(VEC_KIND_LINE));
  ASSERT_EQ(all[2].kind, uint32_t(VEC_KIND_BEZIER));
  auto bez = Get<VecPolylineObject>(d.get(), all[2]);
  // The piece has four points: the move-to at (20, 20) supplies the start, followed by the three
  // points of type 4.
  ASSERT_EQ(bez.count, 4);
  EXPECT_EQ(bez.points[0].x, 20);
  EXPECT_EQ(bez.points[3].x, 40);
  V_VecFreeObject(VEC_KIND_BEZIER, &bez);
  // Move-tos only: nothing to make, the polydraw stays.
  Path moves({P(0, 0), P(5, 5)}, {6, 6});
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &moves.o, &h), 1);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  // Three pieces from before plus the untouched polydraw. The explode call answers 1 even though
  // it made nothing.
  EXPECT_EQ(Objects(d.get()).size(), 4u);
}

TEST(VecPolyDrawKind, DumpRoundTripAndRawEnumeration) {
  Drawing d;
  WhiteCanvas(d.get(), 40, 40);
  Path sq = Square(5, 5, 20, 0x00FF00);
  Path curve({P(0, 0), P(10, 30), P(30, 30), P(39, 0)}, {6, 4, 4, 4});
  Path clip({}, {}, 0, 0x10);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &sq.o, &h), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &curve.o, &h), 1);
  // The empty clip goes in last, so it has no later object to limit, and the dump still has to
  // carry an object without points.
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &clip.o, &h), 1);
  Drawing f;
  std::vector<uint8_t> bytes;
  // A failed ASSERT inside a helper leaves just that helper. This wrapper makes such a failure end
  // the test too, before the images are compared.
  ASSERT_NO_FATAL_FAILURE(DumpRoundTrip("polydraw-dump", d.get(), f.get(), &bytes));
  KindImage a(40, 40), b(40, 40);
  ASSERT_EQ(V_VecRealize(&a.h, d.get(), 1), 1);
  ASSERT_EQ(V_VecRealize(&b.h, f.get(), 1), 1);
  EXPECT_GT(a.Count(0x00FF00, 0, 0, 40, 40), 200);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(a.At(x, y), b.At(x, y)) << x << "," << y;
  // Deleting what the loaded drawing holds releases every reference it took.
  EXPECT_EQ(V_VecDeleteObject(f.get(), nullptr, 0), 1);

  struct Seen {
    std::vector<uint32_t> kinds;
    std::vector<int32_t> counts;
  } seen;
  // The callback captures nothing, so it can be passed as a plain function pointer, and its
  // results travel through the user pointer. Answering 1 continues the walk. The clip object is
  // reported as well, with count 0.
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  auto* o = static_cast<VecPolyDrawObject*>(desc);
                  static_cast<Seen*>(u)->kinds.push_back(o->header.kind);
                  static_cast<Seen*>(u)->counts.push_back(o->count);
                  return 1;
                },
                &seen),
            1);
  EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{13, 13, 13}));
  EXPECT_EQ(seen.counts, (std::vector<int32_t>{4, 4, 0}));
}

TEST(VecPolyDrawKind, ShapesTurnedOffTheAxesAreReplaced) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecEllipseObject e{};
  V_VecInitObject(&e.header);
  e.header.uStructSize = sizeof(e);
  e.header.kind = VEC_KIND_ELLIPSE;
  e.centre = {50, 50, 0, 0};
  e.radiusX = 20;
  e.radiusY = 10;
  e.pen = Pen(0xFF);
  e.brush = Brush(0xFF00);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_ELLIPSE, &e, &h), 1);
  const VecPolyPoint* outline = V_VecObjectGetPolyPoint(d.get(), &h);
  ASSERT_NE(outline, nullptr);
  // Count and first point are copied out before the rotation, because the rotation replaces the
  // ellipse and the outline can no longer be fetched afterwards.
  const int points = outline->count;
  const VecPoint first = outline->points[0];  // (30, 50), at 180 degrees
  ASSERT_EQ(V_VecSelectObject(d.get(), &h, 1), 1);
  VecPoint r45{0, 0, 45, 0}, centre{50, 50, 0, 0};
  // The handle is updated in place: after the call h names the polydraw that took the ellipse's
  // position, so the same variable serves for the checks below.
  ASSERT_EQ(V_VecSetRotation(d.get(), &r45, &h, &centre, 0), 1);
  EXPECT_EQ(h.kind, uint32_t(VEC_KIND_POLYDRAW));
  EXPECT_EQ(V_VecIsObjectSelected(d.get(), &h), 1);  // the selection came back
  EXPECT_EQ(V_VecObjectGetPolyPoint(d.get(), &h), nullptr);
  auto p = Get<VecPolyDrawObject>(d.get(), h);
  ASSERT_EQ(p.count, points);
  EXPECT_EQ(p.brush.u.plain.colour, 0xFF00u);
  // The first outline point turned once by 45 degrees about the centre.
  EXPECT_NEAR(first.x, 30, 1e-9);
  // The offset from the centre is (-20, 0). Turned by 45 degrees it becomes about (-14.14,
  // -14.14), which puts the point near (35.86, 35.86). A second turn would move it to (50, 30).
  EXPECT_NEAR(p.points[0].x, 50 - 20 / std::sqrt(2.0), 1e-6);
  EXPECT_NEAR(p.points[0].y, 50 - 20 / std::sqrt(2.0), 1e-6);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &p);
  VecPoint lo, hi;
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &lo, &hi, 0), 1);
  // The box corner (70, 60) is offset (20, 10) from the centre and turns to y = 50 + 30 * 0.7071,
  // about 71.21. A box measured afresh around the turned ellipse would end near 65.81.
  EXPECT_NEAR(hi.y, 50 + 30 / std::sqrt(2.0), 1e-6);  // the old box, turned

  // A rectangle becomes a polygon of its turned corners.
  VecRectangleObject rect = Rect(0, 0, 10, 10, 0xFF);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RECTANGLE, &rect, &h), 1);
  VecPoint r30{0, 0, 30, 0}, origin{0, 0, 0, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &r30, &h, &origin, 0), 1);
  EXPECT_EQ(h.kind, uint32_t(VEC_KIND_POLYGON));
  auto poly = Get<VecPolygonObject>(d.get(), h);
  ASSERT_EQ(poly.count, 4);
  // Corner 2 starts at (10, 10). A turn by 30 degrees about the origin takes it to (8.66 - 5, 5 +
  // 8.66), about (3.66, 13.66).
  EXPECT_NEAR(poly.points[2].x, 10 * std::cos(M_PI / 6) - 10 * std::sin(M_PI / 6), 1e-6);
  EXPECT_NEAR(poly.points[2].y, 10 * std::sin(M_PI / 6) + 10 * std::cos(M_PI / 6), 1e-6);
  EXPECT_EQ(poly.brush.u.plain.colour, 0xFFu);
  V_VecFreeObject(VEC_KIND_POLYGON, &poly);
  // Quarter turns keep the kinds.
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_RECTANGLE, &rect, &h), 1);
  VecPoint r90{0, 0, 90, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &r90, &h, &origin, 0), 1);
  EXPECT_EQ(h.kind, uint32_t(VEC_KIND_RECTANGLE));
}

TEST(VecPolyDrawKind, GradientMarkerFillsTheOutlineOnly) {
  Drawing d;
  WhiteCanvas(d.get(), 60, 60);
  // A triangle whose plain brush carries the gradient marker word and two colours.
  Path tri({P(10, 10), P(50, 10), P(30, 50), P(10, 10)}, {6, 2, 2, 3});
  tri.o.brush.u.plain = {0xFFFFFF, 0xFF0000, 0x0000FF};
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &tri.o, &h), 1);
  KindImage img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  // At logical y 13 the triangle spans x 11.5 to 48.5, so both samples lie inside it. They need
  // only differ from white and from each other, which leaves the exact blend open.
  const uint32_t left = img.At(15, 47), right = img.At(45, 47);  // logical y 13, near the base
  EXPECT_NE(left, 0xFFFFFFu);
  EXPECT_NE(right, 0xFFFFFFu);
  EXPECT_NE(left, right);
  // At logical y 45 the triangle has narrowed to x 27.5 to 32.5. Both samples are within its
  // bounding box, so a gradient painted over the whole box would show here.
  EXPECT_EQ(img.At(12, 15), 0xFFFFFFu);  // beside the apex, outside the triangle
  EXPECT_EQ(img.At(48, 15), 0xFFFFFFu);
}

TEST(VecPolyDrawKind, HitTestFollowsTheCurveNotItsControlPoints) {
  Drawing d;
  WhiteCanvas(d.get(), 100, 100);
  // An open arch from (10, 10) to (90, 10) whose control points sit at y 90.
  Path arch({P(10, 10), P(10, 90), P(90, 90), P(90, 10)}, {6, 4, 4, 4});
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_POLYDRAW, &arch.o, &h), 1);
  VecDevicePoint p = Device(d.get(), 50, 70);  // the curve's top: 10 + 0.75 * 80
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  p = Device(d.get(), 12, 88);  // near a control point, far from the curve
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  // Even-odd or winding filling follows flag 0x20 in the interior pass.
  Path twice({P(10, 10), P(60, 10), P(60, 60), P(10, 60), P(20, 20), P(50, 20), P(50, 50), P(20, 50)},
             {6, 2, 2, 3, 6, 2, 2, 3});
  Drawing e;
  WhiteCanvas(e.get(), 100, 100);
  ASSERT_EQ(V_VecAddObjectA(e.get(), nullptr, VEC_KIND_POLYDRAW, &twice.o, &h), 1);
  p = Device(e.get(), 35, 35);
  EXPECT_EQ(V_VecHitTest(e.get(), &p, &got), 1);  // winding: the inner square is inside
  // The object already stored in e is not affected by this change to the descriptor, so the second
  // rule is tried in a new drawing.
  twice.o.header.flags = 0x20;
  Drawing f;
  WhiteCanvas(f.get(), 100, 100);
  ASSERT_EQ(V_VecAddObjectA(f.get(), nullptr, VEC_KIND_POLYDRAW, &twice.o, &h), 1);
  // p was converted with e's view. It can be used again because f has a canvas of the same size.
  EXPECT_EQ(V_VecHitTest(f.get(), &p, &got), -505);  // alternate: a hole
  KindImage img(100, 100);
  ASSERT_EQ(V_VecRealize(&img.h, f.get(), 1), 1);
  // Painting must agree with the hit test: logical (35, 35) in the hole stays white, while (15,
  // 15) in the ring between the squares is red.
  EXPECT_EQ(img.At(35, 65), 0xFFFFFFu);
  EXPECT_EQ(img.At(15, 85), 0xFF0000u);
}
