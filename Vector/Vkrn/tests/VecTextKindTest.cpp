/*
 * Exercises the text object kind through the kernel's public calls. Each test fills a drawing with
 * texts made by one builder, then checks what comes back: the stored object, its outline points,
 * its place under hit tests, a dump read back in, or the pixels of a rendered image. Outlines read
 * from a drawing are its own cache and are not freed here, while those made from a bare object and
 * the texts read back are released by the test. Pixel tests give each text a colour of its own, so
 * that counting a colour measures one text's ink.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "VecDumpStreams.h"
#include "VecKindTestUtil.h"

namespace {

// The characters are borrowed, not copied, so the string must outlive the object; the const cast
// only satisfies the field's type. Pen and brush get the same colour, so ink can be counted by one
// value whichever of them paints it. The object's height is separate from the font's own height,
// which stays 12 here.
VecTextObject Text(const char* text, double x, double y, double height, uint32_t flags = 0, uint32_t colour = 0xFF) {
  VecTextObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof(o);
  o.header.kind = VEC_KIND_TEXT;
  o.base = {x, y, 0, 0};
  o.text = const_cast<char*>(text);
  o.flags = flags;
  o.height = height;
  o.pen = Pen(colour);
  o.brush = Brush(colour);
  o.font.uStructSize = sizeof(VecFontDesc);
  o.font.font.height = 12;
  o.font.font.weight = 700;
  return o;
}

// Copies the type bytes into a vector so that a whole sequence can be compared in one expectation.
std::vector<uint8_t> Types(const VecPolyPoint* l) { return std::vector<uint8_t>(l->types, l->types + l->count); }

}  // namespace

TEST(VecTextKind, OutlineCacheAndSize) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecTextObject t = Text("AB", 10, 20, 50, 0x20);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &t, &h), 1);
  // The pointer leads into the drawing's cache and is not freed by the test.
  const VecPolyPoint* cache = V_VecObjectGetPolyPoint(d.get(), &h);
  ASSERT_NE(cache, nullptr);
  ASSERT_GT(cache->count, 10);
  // Glyph outlines, then the two corners of the extent as move-tos.
  EXPECT_EQ(cache->types[cache->count - 1], 6);
  EXPECT_EQ(cache->types[cache->count - 2], 6);
  // These refer into the cache and are used down to the size check, so nothing that could rebuild
  // the cache may come in between.
  const VecPoint& a = cache->points[cache->count - 2];
  const VecPoint& b = cache->points[cache->count - 1];
  EXPECT_GT(b.x - a.x, 30);            // two capitals at height 50
  // 50 * 1.15 is 57.5, so heights from 42.5 to 72.5 pass. The absolute value leaves open which
  // corner is the upper one.
  EXPECT_NEAR(std::fabs(a.y - b.y), 50 * 1.15, 15);
  for (int i = 0; i < cache->count; i++) {
    // One unit of slack to the left of base x 10; on the right at most one height per letter, 10 +
    // 2 * 50 = 110.
    ASSERT_GE(cache->points[i].x, 9);
    ASSERT_LE(cache->points[i].x, 10 + 2 * 50);
  }
  // Normalised layout (height 100, scaled back) gives the same shape.
  VecPolyPoint n{};
  // This call sees only the object and no drawing, so its result has to match the cache without
  // any view or device. The caller owns these points and frees them.
  ASSERT_EQ(V_VecCreatePolyPoint(&t.header, &n), 1);
  EXPECT_EQ(n.count, cache->count);
  EXPECT_NEAR(n.points[n.count - 1].x, b.x, 2);
  V_VecFreePolyPoint(&n);
  VecPoint size{};
  ASSERT_EQ(V_VecCalculateTextParallelogram(d.get(), &t, &size), 1);
  // The measured width must agree with the distance between the two extent corners that close the
  // outline.
  EXPECT_NEAR(size.x, b.x - a.x, 2);
  EXPECT_EQ(V_VecCalculateTextParallelogram(d.get(), nullptr, &size), -13);

  // One space lays out no path: only the two extent corners.
  VecTextObject space = Text(" ", 0, 0, 40, 0x20);
  VecPolyPoint s{};
  ASSERT_EQ(V_VecCreatePolyPoint(&space.header, &s), 1);
  ASSERT_EQ(s.count, 2);
  EXPECT_EQ(Types(&s), (std::vector<uint8_t>{6, 6}));
  // A space has no ink but still advances, so its corners lie apart.
  EXPECT_GT(s.points[1].x - s.points[0].x, 1);
  V_VecFreePolyPoint(&s);
  // A carriage return keeps only the later run of its line.
  VecTextObject cr = Text("I\rW", 0, 0, 40, 0x20), w = Text("W", 0, 0, 40, 0x20);
  VecPolyPoint pc{}, pw{};
  ASSERT_EQ(V_VecCreatePolyPoint(&cr.header, &pc), 1);
  ASSERT_EQ(V_VecCreatePolyPoint(&w.header, &pw), 1);
  // Equal counts show that the "I" before the carriage return left no points behind; had both runs
  // been laid out, the first count would be higher.
  EXPECT_EQ(pc.count, pw.count);
  V_VecFreePolyPoint(&pc);
  V_VecFreePolyPoint(&pw);
  // A plain text keeps no outline.
  VecTextObject plain = Text("AB", 10, 20, 50);
  // The handle is reused and from here on names the plain text, added without flag 0x20.
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &plain, &h), 1);
  EXPECT_EQ(V_VecObjectGetPolyPoint(d.get(), &h), nullptr);
  // A text without characters is refused with the same code as the missing text object above.
  VecTextObject none = Text(nullptr, 0, 0, 10);
  EXPECT_EQ(V_VecIsObjectValidForAdding(VEC_KIND_TEXT, &none), -13);
}

TEST(VecTextKind, StoreReadCopyAndTransform) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecTextObject t = Text("Hello\nworld", 5, 6, 20, 0x80);
  // Escapement counts tenths of a degree, so 150 is 15 degrees.
  t.font.font.escapement = 150;
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &t, &h), 1);
  auto back = Get<VecTextObject>(d.get(), h);
  ASSERT_NE(back.text, nullptr);
  EXPECT_STREQ(back.text, "Hello\nworld");
  // A different address proves that the text read back is not the caller's own string, which is
  // why each one is released with V_VecFreeObject.
  EXPECT_NE(back.text, t.text);
  EXPECT_EQ(back.base.x, 5);
  EXPECT_EQ(back.height, 20);
  EXPECT_EQ(back.font.font.escapement, 150);
  EXPECT_EQ(back.font.font.weight, 700);
  // The points flag sticks.
  back.flags = 0;
  // Writes the object back with its flags cleared; the read that follows must still show 0x80.
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_TEXT, &back), 1);
  V_VecFreeObject(VEC_KIND_TEXT, &back);
  back = Get<VecTextObject>(d.get(), h);
  EXPECT_EQ(back.flags, 0x80u);
  V_VecFreeObject(VEC_KIND_TEXT, &back);
  // Uniform scale 2 with a turn of 30 degrees: sizes doubled once, angle + 300.
  VecPoint s{2, 2, 2, 0}, r{0, 0, 30, 0};
  ASSERT_EQ(V_VecSetScale(d.get(), &s, &h, nullptr, 0), 1);
  ASSERT_EQ(V_VecSetRotation(d.get(), &r, &h, nullptr, 0), 1);
  back = Get<VecTextObject>(d.get(), h);
  // The calls take the handle by pointer and may change its kind, as the oblique turn below does;
  // a turn about Z leaves it a text.
  EXPECT_EQ(h.kind, uint32_t(VEC_KIND_TEXT));
  // 20 * 2 = 40; scaling applied twice would give 80.
  EXPECT_EQ(back.height, 40);
  // 150 + 30 * 10 = 450 tenths, or 45 degrees.
  EXPECT_EQ(back.font.font.escapement, 450);
  V_VecFreeObject(VEC_KIND_TEXT, &back);
  // An outline text under an oblique turn becomes a polydraw of its outline.
  VecTextObject o = Text("X", 0, 0, 30, 0x20);
  VecObject ho{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &o, &ho), 1);
  // Counted before the turn, while the object is still a text with an outline; the polydraw must
  // end up with just as many points.
  const int outlinePoints = V_VecObjectGetPolyPoint(d.get(), &ho)->count;
  // A turn about X leaves the drawing plane, which height and escapement alone cannot express.
  VecPoint tilt{30, 0, 0, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &tilt, &ho, nullptr, 0), 1);
  EXPECT_EQ(ho.kind, uint32_t(VEC_KIND_POLYDRAW));
  auto poly = Get<VecPolyDrawObject>(d.get(), ho);
  EXPECT_EQ(poly.count, outlinePoints);
  V_VecFreeObject(VEC_KIND_POLYDRAW, &poly);
  // Copies carry the text.
  Drawing e;
  AddLayer(e.get(), "B");
  VecObject c{};
  ASSERT_EQ(V_VecCopyObject(e.get(), nullptr, &c, d.get(), &h), 1);
  auto copied = Get<VecTextObject>(e.get(), c);
  EXPECT_STREQ(copied.text, "Hello\nworld");
  V_VecFreeObject(VEC_KIND_TEXT, &copied);
}

TEST(VecTextKind, RenderHitTestAndExplode) {
  Drawing d;
  WhiteCanvas(d.get(), 120, 60);
  // The plain text stands in the left 60 columns and the outline text in the right 60, each in its
  // own colour, so ink in the wrong half shows up.
  VecTextObject plain = Text("HH", 10, 40, 24, 0, 0x0000FF);
  VecTextObject outline = Text("HH", 70, 40, 24, 0x20, 0x00FF00);
  VecObject hp{}, ho{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &plain, &hp), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &outline, &ho), 1);
  KindImage img(120, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  VecRect box{};
  ASSERT_EQ(V_VecGetObjectRect(d.get(), &hp, &box, 0), 1);
  const int plainInk = img.Count(0x0000FF, 0, 0, 60, 60);
  EXPECT_GT(plainInk, 40);
  // Equal counts mean that no ink of the plain text lies outside its box widened by a few pixels.
  EXPECT_EQ(img.Count(0x0000FF, 0, 0, 60, 60), img.Count(0x0000FF, box.left - 2, box.top - 2, box.right + 3, box.bottom + 3));
  const int outlineInk = img.Count(0x00FF00, 60, 0, 120, 60);
  EXPECT_GT(outlineInk, 40);
  EXPECT_EQ(img.Count(0x00FF00, 0, 0, 60, 60), 0);
  // The outline text is hit on its glyphs; the plain one on its box.
  const VecPolyPoint* cache = V_VecObjectGetPolyPoint(d.get(), &ho);
  ASSERT_NE(cache, nullptr);
  // The first outline point, turned into a device pixel, is sure to lie on a glyph's edge.
  VecDevicePoint p = Device(d.get(), cache->points[0].x, cache->points[0].y);
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, ho.slot);
  // The middle of the box need not carry ink, yet it must hit the plain text.
  p = {(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, hp.slot);
  // This corner is clear of both texts, so the test reports no hit.
  p = {5, 5};
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);

  // Exploding: an outline text stays; a plain text becomes lines.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &ho, 0x400), 1);
  // Without flag 0x400 even the plain text stays whole, hence still two objects.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &hp, 0), 1);
  EXPECT_EQ(Objects(d.get()).size(), 2u);
  ASSERT_EQ(V_VecExplodeObject(d.get(), &hp, 0x400), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_GT(all.size(), 10u);
  // The plain text was added first, but its lines are placed behind the outline text, which
  // therefore moves up to index 0.
  EXPECT_EQ(all[0].kind, uint32_t(VEC_KIND_TEXT));
  for (size_t i = 1; i < all.size(); i++) ASSERT_EQ(all[i].kind, uint32_t(VEC_KIND_LINE));
}

TEST(VecTextKind, DumpRoundTripAndRawEnumeration) {
  Drawing d;
  WhiteCanvas(d.get(), 100, 40);
  VecTextObject a = Text("Ab", 5, 20, 18, 0, 0xFF0000), b = Text("Cd", 50, 20, 18, 0x20, 0x00FF00);
  VecTextObject empty = Text("", 1, 1, 10);
  VecObject h{}, he{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &a, &h), 1);
  // The handle ends up naming "Cd", the text looked up again after loading.
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &b, &h), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &empty, &he), 1);
  auto e = Get<VecTextObject>(d.get(), he);
  // An empty string is stored as a null pointer, so code reading texts back must allow for null.
  EXPECT_EQ(e.text, nullptr);
  Drawing f;
  std::vector<uint8_t> bytes;
  ASSERT_NO_FATAL_FAILURE(DumpRoundTrip("text-dump", d.get(), f.get(), &bytes));
  // Handles from the first drawing are used on the loaded one, so the round trip must keep the
  // objects' slots.
  e = Get<VecTextObject>(f.get(), he);
  EXPECT_EQ(e.text, nullptr);
  auto loaded = Get<VecTextObject>(f.get(), h);
  EXPECT_STREQ(loaded.text, "Cd");
  V_VecFreeObject(VEC_KIND_TEXT, &loaded);
  KindImage x(100, 40), y(100, 40);
  ASSERT_EQ(V_VecRealize(&x.h, d.get(), 1), 1);
  ASSERT_EQ(V_VecRealize(&y.h, f.get(), 1), 1);
  // Guards the pixel comparison below, which two blank images would also pass.
  EXPECT_GT(x.Count(0xFF0000, 0, 0, 100, 40), 20);
  for (int yy = 0; yy < 40; yy++)
    for (int xx = 0; xx < 100; xx++) ASSERT_EQ(x.At(xx, yy), y.At(xx, yy)) << xx << "," << yy;
  EXPECT_EQ(V_VecDeleteObject(f.get(), nullptr, 0), 1);

  std::vector<std::string> texts;
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  // The lambda captures nothing and gets the vector through the user pointer.
                  // Returning 1 keeps the enumeration going, and a null text is noted as an empty
                  // string.
                  auto* t = static_cast<VecTextObject*>(desc);
                  static_cast<std::vector<std::string>*>(u)->push_back(t->text ? t->text : "");
                  return 1;
                },
                &texts),
            1);
  EXPECT_EQ(texts, (std::vector<std::string>{"Ab", "Cd", ""}));
}

TEST(VecTextKind, CameraTiltMakesAnOutlineForGoodAndTallerDrawKeepsHeight) {
  Drawing d;
  WhiteCanvas(d.get(), 80, 40);
  VecTextObject t = Text("Hi", 10, 20, 16, 0x100, 0x0000FF);
  // A brush unlike the pen makes it visible later that the pen's colour has replaced it.
  t.brush = Brush(0x00FF00);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &t, &h), 1);
  KindImage img(80, 40);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_GT(img.Count(0x0000FF, 0, 0, 80, 40), 20);
  auto back = Get<VecTextObject>(d.get(), h);
  EXPECT_EQ(back.height, 16);  // drawn 1.2 times higher, stored as it was
  V_VecFreeObject(VEC_KIND_TEXT, &back);
  EXPECT_EQ(V_VecObjectGetPolyPoint(d.get(), &h), nullptr);
  VecCamera cam{};
  // Reads the current camera first, so that only the tilt changes.
  ASSERT_EQ(V_VecGetCamera(d.get(), &cam), 1);
  cam.tilt = 20;
  ASSERT_EQ(V_VecSetCamera(d.get(), &cam), 1);
  KindImage tilted(80, 40);
  ASSERT_EQ(V_VecRealize(&tilted.h, d.get(), 1), 1);
  const VecPolyPoint* cache = V_VecObjectGetPolyPoint(d.get(), &h);
  // The flat rendering above left no outline; the tilted one has made it.
  ASSERT_NE(cache, nullptr);
  EXPECT_GT(cache->count, 2);
  back = Get<VecTextObject>(d.get(), h);
  EXPECT_EQ(back.brush.u.plain.colour, 0x0000FFu);  // the brush took the pen's colour
  V_VecFreeObject(VEC_KIND_TEXT, &back);
  cam.tilt = 0;
  ASSERT_EQ(V_VecSetCamera(d.get(), &cam), 1);
  // The same pointer shows that returning to a flat camera neither drops nor rebuilds the outline.
  EXPECT_EQ(V_VecObjectGetPolyPoint(d.get(), &h), cache);
}

TEST(VecTextKind, AngleTurnsTextAndOutline) {
  Drawing d;
  WhiteCanvas(d.get(), 80, 80);
  VecTextObject flat = Text("HHHHH", 10, 40, 14, 0, 0x0000FF);
  VecTextObject up = Text("HHHHH", 40, 10, 14, 0, 0xFF0000);
  // 900 tenths are 90 degrees.
  up.font.font.escapement = 900;
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &up, &h), 1);
  KindImage img(80, 80);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  // The bounds start inverted, so the first matching pixel sets all four; x1 stays -1 when nothing
  // was drawn, which the assertion after the loop catches.
  int x0 = 80, x1 = -1, y0 = 80, y1 = -1;
  for (int y = 0; y < 80; y++)
    for (int x = 0; x < 80; x++)
      if (img.At(x, y) == 0xFF0000u) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
  ASSERT_GE(x1, 0);
  EXPECT_GT(y1 - y0, 2 * (x1 - x0));  // written upwards
  // Base y 10 lies on device row 80 - 10 = 70, and rows shrink upwards, so the lowest ink may
  // reach row 72 with the slack.
  EXPECT_LE(y1, 80 - 10 + 2);         // from the base point up
  // The outline turns the same way.
  VecPolyPoint a{}, b{};
  ASSERT_EQ(V_VecCreatePolyPoint(&flat.header, &a), 1);
  ASSERT_EQ(V_VecCreatePolyPoint(&up.header, &b), 1);
  // Measures glyph points only: the loop stops before the last two, which are the extent corners.
  auto extent = [](const VecPolyPoint& l, double* w, double* hgt) {
    double lx = 1e9, hx = -1e9, ly = 1e9, hy = -1e9;
    for (int i = 0; i + 2 < l.count; i++)
      lx = std::min(lx, l.points[i].x), hx = std::max(hx, l.points[i].x), ly = std::min(ly, l.points[i].y),
      hy = std::max(hy, l.points[i].y);
    *w = hx - lx;
    *hgt = hy - ly;
  };
  double wa, ha, wb, hb;
  extent(a, &wa, &ha);
  extent(b, &wb, &hb);
  EXPECT_GT(wa, 2 * ha);
  EXPECT_GT(hb, 2 * wb);
  // After a quarter turn the flat text's width becomes the upright text's height.
  EXPECT_NEAR(wa, hb, 1);
  V_VecFreePolyPoint(&a);
  V_VecFreePolyPoint(&b);
}

TEST(VecTextKind, HorizontalAlignmentAroundTheBasePoint) {
  struct Case {
    // Flag 0 starts the ink at the base point, 1 ends it there and 2 centres it.
    uint32_t flags;
    double inkLeft, inkRight;  // expected ink span relative to the base x, in ink widths
  } cases[] = {{0, 0, 1}, {1, -1, 0}, {2, -0.5, 0.5}};
  for (const Case& c : cases) {
    Drawing d;
    WhiteCanvas(d.get(), 120, 40);
    VecTextObject t = Text("HHHH", 60, 20, 16, c.flags, 0x0000FF);
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &t, &h), 1);
    KindImage img(120, 40);
    ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
    int x0 = 120, x1 = -1;
    for (int y = 0; y < 40; y++)
      for (int x = 0; x < 120; x++)
        if (img.At(x, y) == 0x0000FFu) x0 = std::min(x0, x), x1 = std::max(x1, x);
    ASSERT_GE(x1, 0) << c.flags;
    // Both end columns count. With an ink width of 40, flag 1 expects columns 20 to 60 and flag 2
    // expects 40 to 80 around base 60.
    const double w = x1 - x0 + 1;
    EXPECT_NEAR(x0, 60 + c.inkLeft * w, 4) << c.flags;
    EXPECT_NEAR(x1 + 1, 60 + c.inkRight * w, 4) << c.flags;
    // The box the kind keeps covers the ink.
    VecRect box{};
    ASSERT_EQ(V_VecGetObjectRect(d.get(), &h, &box, 0), 1);
    EXPECT_LE(box.left, x0 + 1) << c.flags;
    EXPECT_GE(box.right, x1 - 1) << c.flags;
  }
}

TEST(VecTextKind, HeightInPointsFollowsTheDeviceResolution) {
  // On a 144 dpi device 18 points are 36 pixels: as high as a text of 36
  // units on a drawing of one unit per pixel.
  Drawing d;
  WhiteCanvas(d.get(), 160, 60);
  VecTextObject points = Text("HH", 10, 50, 18, 0x80, 0x0000FF);
  VecTextObject units = Text("HH", 90, 50, 36, 0, 0x00FF00);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &points, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &units, nullptr), 1);
  KindImage img(160, 60);
  // Set before drawing, since the height in points is worked out from the device's resolution: 18
  // * 144 / 72 = 36.
  img.h.XResolution = img.h.YResolution = 144;
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  // Height of a colour's ink in rows. Without any ink it gives -1 - 60 + 1 = -60, so two missing
  // texts would compare equal; the lower limit on b rules that out.
  auto rows = [&](uint32_t colour) {
    int y0 = 60, y1 = -1;
    for (int y = 0; y < 60; y++)
      for (int x = 0; x < 160; x++)
        if (img.At(x, y) == colour) y0 = std::min(y0, y), y1 = std::max(y1, y);
    return y1 - y0 + 1;
  };
  const int a = rows(0x0000FF), b = rows(0x00FF00);
  EXPECT_GT(b, 15);
  EXPECT_NEAR(a, b, 1);
}

// A text whose font is fitted to its height: the font replaced while it is
// selected is not read again (a freed font was, found under ASan).
TEST(VecTextKind, HeightFitTextReplacesItsFontSafely) {
  Drawing d;
  AddLayer(d.get(), "A");
  // Runs the height fit alone and together with each of two other flags.
  for (const uint32_t flags : {0x1000u, 0x1000u | 0x400u, 0x1000u | 0x80u}) {
    VecTextObject t = Text("Fit", 10, 20, 40, flags);
    t.width = 30;
    VecPoint size{};
    // Measuring and outlining are separate ways into the fitted font, so both are run for each
    // flag set.
    ASSERT_EQ(V_VecCalculateTextParallelogram(d.get(), &t, &size), 1) << flags;
    EXPECT_GT(size.x, 0) << flags;
    VecPolyPoint outline{};
    ASSERT_EQ(V_VecCreatePolyPoint(&t.header, &outline), 1) << flags;
    // More than the two extent corners, so there are real glyph points.
    EXPECT_GT(outline.count, 2) << flags;
    V_VecFreePolyPoint(&outline);
  }
}

TEST(VecTextKind, BaselineAlignmentStandsTheTextOnItsBasePoint) {
  // "H" has no descender: its ink ends on the baseline. Text aligned on its
  // baseline at y stands on the device row of y (once lifted by its ascent,
  // not twice); top-aligned text hangs from y.
  for (const uint32_t flags : {0x800u, 0u}) {
    Drawing d;
    WhiteCanvas(d.get(), 120, 80);
    // Base y 40 on a canvas 80 high falls on device row 80 - 40 = 40.
    VecTextObject t = Text("HHHH", 10, 40, 16, flags, 0x0000FF);
    VecObject h{};
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_TEXT, &t, &h), 1);
    KindImage img(120, 80);
    ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
    int y0 = 80, y1 = -1;
    for (int y = 0; y < 80; y++)
      for (int x = 0; x < 120; x++)
        if (img.At(x, y) == 0x0000FFu) y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GE(y1, 0) << flags;
    if (flags == 0x800) {
      // y1 is the last row with ink, so the ink's lower edge is y1 + 1: ink ending in row 39 gives
      // 40.
      EXPECT_NEAR(y1 + 1, 40, 1) << "ink rows " << y0 << ".." << y1;
    } else {
      EXPECT_GE(y0, 40) << "ink rows " << y0 << ".." << y1;
    }
  }
}
