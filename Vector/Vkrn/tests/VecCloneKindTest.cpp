/*
 * Tests clones, objects that show a group at another position, turn and scale without holding its
 * shapes themselves. A typical test fills a group, adds a clone that names the group by index, and
 * then checks the clone's box, pixels, hit tests or exploded parts. As the link is only an index,
 * much of the file deals with keeping it right: groups that grow, are deleted, contain each other,
 * or get another slot in a copied drawing. Damaged dumps are loaded too, to see that such links
 * cannot bring the loader or the renderer down.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "VecDumpStreams.h"
#include "VecKindTestUtil.h"

namespace {

// Adds an empty group and returns its handle. The index starts at -1 and is filled in by the add.
// The descriptor is zeroed beforehand, so a name cut at 63 characters still ends in a zero.
VecGroup NewGroup(VecDrawing* d, const char* name) {
  VecGroupDesc desc{};
  desc.uStructSize = sizeof(desc);
  std::strncpy(desc.name, name, 63);
  VecGroup g{8, -1};
  EXPECT_EQ(V_VecAddGroupA(d, &desc, &g, 0), 1);
  return g;
}

// Builds a clone descriptor with unit scale and a turn in degrees about Z. The green pen and brush
// do not show by default: with flags 0 the group's own colours are drawn, and the tests that want
// green pass 0x03.
VecCloneObject Clone(VecGroup g, double x, double y, double turn = 0, uint32_t flags = 0) {
  VecCloneObject c{};
  V_VecInitObject(&c.header);
  c.header.uStructSize = sizeof(c);
  c.header.kind = VEC_KIND_CLONE;
  c.position = {x, y, 0, 0};
  c.group = g;
  c.cloneFlags = flags;
  c.pen = Pen(0x00FF00);
  c.brush = Brush(0x00FF00);
  c.scale = {1, 1, 1, 0};
  c.rotation = {0, 0, turn, 0};
  return c;
}

// Group "Block": a red square from (0, 0) to (10, 10).
VecGroup Block(VecDrawing* d) {
  VecGroup g = NewGroup(d, "Block");
  VecRectangleObject r = Rect(0, 0, 10, 10, 0x0000FF, 0x0000FF);
  EXPECT_EQ(V_VecAddObjectToGroupA(d, &g, VEC_KIND_RECTANGLE, &r, nullptr), 1);
  return g;
}

// Results go out through pointers because ASSERT_EQ needs a function returning void. A failure
// ends Box but not the test that called it.
void Box(VecDrawing* d, const VecObject& h, VecPoint* lo, VecPoint* hi) {
  ASSERT_EQ(V_VecGetObjectParallelogram(d, &h, lo, hi, 0), 1);
}

}  // namespace

TEST(VecCloneKind, StoreBoundsAndDescriptor) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecGroup g = Block(d.get());
  VecCloneObject c = Clone(g, 20, 5);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
  VecPoint lo, hi;
  // The square from 0 to 10 moved by (20, 5) covers x 20 to 30 and y 5 to 15.
  Box(d.get(), h, &lo, &hi);
  EXPECT_NEAR(lo.x, 20, 1e-9);
  EXPECT_NEAR(hi.y, 15, 1e-9);
  auto back = Get<VecCloneObject>(d.get(), h);
  EXPECT_EQ(back.group.index, g.index);
  EXPECT_EQ(back.group.uStructSize, 8u);
  EXPECT_EQ(back.position.x, 20);
  EXPECT_EQ(back.scale.y, 1);
  // A turn of 90 degrees about the group's centre.
  back.rotation.z = 90;
  // Turned by 90 degrees about its centre (5, 5), the square falls onto itself, so x still runs
  // from 0 to 10.
  back.position = {0, 0, 0, 0};
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_CLONE, &back), 1);
  Box(d.get(), h, &lo, &hi);
  EXPECT_NEAR(lo.x, 0, 1e-9);
  EXPECT_NEAR(hi.x, 10, 1e-9);
  // About the origin instead: the square lands left of the Y axis.
  back.cloneFlags = 0x04;
  // With flag 0x04 the point (x, y) goes to (-y, x); the corner (10, 10) lands on (-10, 10), and x
  // runs from -10 to 0.
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_CLONE, &back), 1);
  Box(d.get(), h, &lo, &hi);
  EXPECT_NEAR(lo.x, -10, 1e-9);
  EXPECT_NEAR(hi.x, 0, 1e-9);
  // No such group: refused, the clone unchanged.
  back.group.index = 7;
  EXPECT_EQ(V_VecSetObjectA(d.get(), &h, VEC_KIND_CLONE, &back), -518);
  // Reading the clone back proves that the refused call had not already written the new index.
  EXPECT_EQ(Get<VecCloneObject>(d.get(), h).group.index, g.index);
  VecCloneObject lost = Clone(VecGroup{8, 9}, 0, 0);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &lost, nullptr), -518);
  // A group never holds a clone of itself.
  VecCloneObject self = Clone(g, 0, 0);
  // This direct case is caught when the object is added. A loop through a second group is
  // accepted, as CyclesOfGroupsEnd shows, so code that walks groups cannot count on there being no
  // loops.
  EXPECT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_CLONE, &self, nullptr), -13);
  VecCloneObject dup{};
  // No drawing is passed here, so the group is carried over as the bare reference and not looked
  // up.
  ASSERT_EQ(V_VecDuplicateObjectDescriptor(VEC_KIND_CLONE, &dup, &c), 1);
  EXPECT_EQ(dup.group.index, g.index);
}

// Shows the same group twice, at (30, 0) in its own red and at (30, 30) with the clone's green
// imposed by flags 0x03. Image rows run downwards while logical y runs upwards, so on this 60
// pixel canvas logical y 5 is row 55.
TEST(VecCloneKind, DrawsHitTestsAndImposesPen) {
  Drawing d;
  WhiteCanvas(d.get(), 60, 60);
  VecGroup g = Block(d.get());
  VecCloneObject shifted = Clone(g, 30, 0);
  VecCloneObject green = Clone(g, 30, 30, 0, 0x03);
  VecObject h1{}, h2{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &shifted, &h1), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &green, &h2), 1);
  KindImage img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_EQ(img.At(35, 55), 0x0000FFu);  // logical (35, 5): the first clone
  EXPECT_EQ(img.At(5, 55), 0xFFFFFFu);   // the group's own place: groups are not drawn
  EXPECT_EQ(img.At(35, 25), 0x00FF00u);  // logical (35, 35): the clone's pen and brush
  // The second clone covers columns 30 to 40 and rows 20 to 30. Equal counts for the whole image
  // and for that box with a small margin mean no green was drawn anywhere else.
  EXPECT_EQ(img.Count(0x00FF00, 0, 0, 60, 60), img.Count(0x00FF00, 29, 19, 42, 32));
  VecDevicePoint p = Device(d.get(), 35, 5);
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  // The hit reports the clone, not the rectangle inside the group, so a caller can select or move
  // what it found.
  EXPECT_EQ(got.slot, h1.slot);
  EXPECT_EQ(got.kind, uint32_t(VEC_KIND_CLONE));
  // The place where the group was defined holds nothing to hit, just as nothing is drawn there.
  p = Device(d.get(), 5, 5);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), -505);
  // Raw enumeration hands out the group's objects where the clones put them.
  struct Seen {
    std::vector<double> x;
    std::vector<uint32_t> fill;
  } seen;
  // The callback gets ordinary rectangles with position and style already worked out, so it needs
  // no knowledge of clones.
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  auto* r = static_cast<VecRectangleObject*>(desc);
                  EXPECT_EQ(r->header.kind, uint32_t(VEC_KIND_RECTANGLE));
                  static_cast<Seen*>(u)->x.push_back(r->p1.x);
                  static_cast<Seen*>(u)->fill.push_back(r->brush.u.plain.colour);
                  return 1;
                },
                &seen),
            1);
  // Both clones sit at x 30 and differ in y and colour, which is why the fills are compared as
  // well.
  EXPECT_EQ(seen.x, (std::vector<double>{30, 30}));
  EXPECT_EQ(seen.fill, (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
}

TEST(VecCloneKind, ExplodeTransformDeleteAndCopy) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecGroup g = Block(d.get());
  VecLineObject l = Line(0, 0, 10, 0);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_LINE, &l, nullptr), 1);
  VecCloneObject c = Clone(g, 100, 0);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
  // The clone is replaced by one object for each member of the group, moved by 100: the rectangle
  // spans x 100 to 110 and the line ends at 110.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 2u);
  auto r = Get<VecRectangleObject>(d.get(), all[0]);
  EXPECT_EQ(r.p1.x, 100);
  EXPECT_EQ(r.p2.x, 110);
  auto line = Get<VecLineObject>(d.get(), all[1]);
  EXPECT_EQ(line.p2.x, 110);
  VecGroup gg = g;
  int n = 0;
  // The comma expression counts the object and then returns 1, which lets the enumeration go on to
  // the next one.
  V_VecEnumObjectsInGroup(
      d.get(), &gg, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; }, &n, 0);
  EXPECT_EQ(n, 2);  // the group is unchanged

  // Transforming a clone puts transformed copies in its place, once.
  {
    // A null handle deletes the objects but leaves the groups, so the clone descriptor c can be
    // added again right away.
    ASSERT_EQ(V_VecDeleteObject(d.get(), nullptr, 0), 1);
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
    VecPoint t{0, 50, 0, 0};
    ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
    all = Objects(d.get());
    ASSERT_EQ(all.size(), 2u);
    r = Get<VecRectangleObject>(d.get(), all[0]);
    EXPECT_EQ(r.p1.x, 100);
    EXPECT_EQ(r.p1.y, 50);
    ASSERT_EQ(V_VecDeleteObject(d.get(), nullptr, 0), 1);
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
    ASSERT_EQ(V_VecSelectObject(d.get(), &h, 1), 1);
    // The moved parts are put into the drawing while the selection is being worked through, and
    // they must not be picked up a second time.
    ASSERT_EQ(V_VecSetTranslation(d.get(), &t, nullptr, 1), 1);  // every selected object
    all = Objects(d.get());
    ASSERT_EQ(all.size(), 2u);
    r = Get<VecRectangleObject>(d.get(), all[0]);
    EXPECT_EQ(r.p1.x, 100);
    EXPECT_EQ(r.p1.y, 50);
    // 10 + 50 = 60; a second move of the same copy would give 110.
    EXPECT_EQ(r.p2.y, 60);
  }

  // Copying a drawing: the copy's clones show the copied group, by name.
  ASSERT_EQ(V_VecDeleteObject(d.get(), nullptr, 0), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
  Drawing e;
  ASSERT_EQ(V_VecCopy(e.get(), d.get(), 0), 1);
  std::vector<VecObject> copied = Objects(e.get());
  ASSERT_EQ(copied.size(), 1u);
  auto cc = Get<VecCloneObject>(e.get(), copied[0]);
  VecGroupDesc desc{};
  // The index is looked up in the copy, e, and the name is compared, because an index is
  // meaningful only within its own drawing.
  ASSERT_EQ(V_VecGetGroupA(e.get(), &cc.group, &desc), 1);
  EXPECT_STREQ(desc.name, "Block");
  // A clone copied into another drawing brings its group along.
  Drawing f;
  AddLayer(f.get(), "F");
  VecObject fc{};
  // Drawing f starts without groups, so the copy has to create Block there first and then point
  // the new clone at it.
  ASSERT_EQ(V_VecCopyObject(f.get(), nullptr, &fc, d.get(), &h), 1);
  auto fcd = Get<VecCloneObject>(f.get(), fc);
  ASSERT_EQ(V_VecGetGroupA(f.get(), &fcd.group, &desc), 1);
  EXPECT_STREQ(desc.name, "Block");
  EXPECT_EQ(V_VecGetGroupCount(f.get()), 1);

  // Deleting the group deletes its clones first.
  ASSERT_EQ(V_VecDeleteGroup(d.get(), &g), 1);
  EXPECT_EQ(Objects(d.get()).size(), 0u);
}

// Group a holds a square and a clone of b, and b holds clones of a, so following the links naively
// would not end. Drawing, hit testing, enumerating, dumping, copying and exploding must each come
// to an end and still show the square.
TEST(VecCloneKind, CyclesOfGroupsEnd) {
  Drawing d;
  WhiteCanvas(d.get(), 40, 40);
  VecGroup a = Block(d.get());
  VecGroup b = NewGroup(d.get(), "Other");
  VecCloneObject ab = Clone(b, 1, 1), ba = Clone(a, 2, 2);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &a, VEC_KIND_CLONE, &ab, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &b, VEC_KIND_CLONE, &ba, nullptr), 1);
  // The second clone of a doubles the number of paths on each lap through the loop: ten laps would
  // already make 1024. The walk has to end in reasonable time, not merely at some depth.
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &b, VEC_KIND_CLONE, &ba, nullptr), 1);
  VecCloneObject top = Clone(a, 5, 5);
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &top, &h), 1);
  KindImage img(40, 40);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  // The clone at (5, 5) puts the square over 5 to 15 in both directions, so (10, 10) lies in its
  // middle.
  EXPECT_EQ(img.At(10, 30), 0x0000FFu);  // logical (10, 10)
  VecDevicePoint p = Device(d.get(), 10, 10);
  EXPECT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  int raw = 0;
  EXPECT_EQ(V_VecEnumObjectsRaw(
                d.get(), [](VecDrawing*, void*, void* u) { return ++*static_cast<int*>(u), 1; }, &raw),
            1);
  // How many objects come out depends on where the walk cuts the loop, so the test asks for at
  // least one.
  EXPECT_GE(raw, 1);
  Drawing f;
  std::vector<uint8_t> bytes;
  // A fatal failure inside the helper ends the helper alone; this macro passes it on and stops the
  // test before bytes is used.
  ASSERT_NO_FATAL_FAILURE(DumpRoundTrip("clone-cycle", d.get(), f.get(), &bytes));
  KindImage loaded(40, 40);
  ASSERT_EQ(V_VecRealize(&loaded.h, f.get(), 1), 1);
  for (int y = 0; y < 40; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(img.At(x, y), loaded.At(x, y)) << x << "," << y;
  // Copying recomputes every group's bounds, through the cycle too.
  Drawing copy;
  ASSERT_EQ(V_VecCopy(copy.get(), d.get(), 0), 1);
  EXPECT_EQ(Objects(copy.get()).size(), 1u);
  EXPECT_EQ(V_VecExplodeObject(d.get(), &h, 0x400), 1);
  EXPECT_GE(Objects(d.get()).size(), 1u);

  // Damaged or cut dumps of clones, texts and paths load or refuse, never
  // crash; what loads still draws, hit tests and empties.
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof(t);
  t.header.kind = VEC_KIND_TEXT;
  // The descriptor wants a pointer to writable text, hence the cast; a string literal must not be
  // written through it.
  t.text = const_cast<char*>("Ab");
  t.flags = 0x20;
  t.height = 10;
  t.pen = Pen(0);
  t.brush = Brush(0);
  t.font.uStructSize = sizeof(VecFontDesc);
  ASSERT_EQ(V_VecAddObjectA(f.get(), nullptr, VEC_KIND_TEXT, &t, nullptr), 1);
  VecPoint pts[4] = {{0, 0, 0, 0}, {5, 9, 0, 0}, {9, 5, 0, 0}, {20, 20, 0, 0}};
  // One type byte goes with each point, so count = 4 covers both arrays.
  uint8_t types[4] = {6, 4, 4, 5};
  VecPolyDrawObject pd{};
  V_VecInitObject(&pd.header);
  pd.header.uStructSize = sizeof(pd);
  pd.header.kind = VEC_KIND_POLYDRAW;
  pd.points = pts;
  pd.types = types;
  pd.count = 4;
  pd.pen = Pen(0);
  pd.brush = Brush(0);
  ASSERT_EQ(V_VecAddObjectA(f.get(), nullptr, VEC_KIND_POLYDRAW, &pd, nullptr), 1);
  // By now f holds the looping clones from the round trip plus a text and a path, so one dump
  // covers these kinds together.
  DumpSink all("kinds-all");
  ASSERT_EQ(V_VecDumpSaveVector(all.h, f.get()), 1);
  bytes = all.Finish();
  // The standard fixes the sequence of this generator, so for the same dump the seed reproduces
  // the same damage in each run.
  std::mt19937 rng(11);
  for (int round = 0; round < 150; round++) {
    std::vector<uint8_t> bad = bytes;
    if (round % 10 == 0) {
      // Every tenth round cuts the dump. With 100 bytes the new size lies between 24 and 99, so at
      // least one byte is lost and the first 24 stay.
      bad.resize(24 + rng() % (bad.size() - 24));
    } else {
      // The other rounds flip up to three bits, again past the first 24 bytes, so the damage falls
      // into what follows them.
      for (int k = 0; k < 3; k++) bad[24 + rng() % (bad.size() - 24)] ^= uint8_t(1u << (rng() % 8));
    }
    Drawing g;
    DumpSource src("kinds-bad", bad);
    // A refusal is a valid outcome. The results of the calls below are ignored on purpose, since a
    // damaged drawing may show anything as long as the calls return.
    if (V_VecDumpLoadVector(src.h, g.get()) != 1) continue;
    KindImage c(20, 20);
    V_VecRealize(&c.h, g.get(), 1);
    VecDevicePoint q{10, 10};
    V_VecHitTest(g.get(), &q, &got);
    V_VecDeleteObject(g.get(), nullptr, 0);
  }
}

// The inner group is shown 100 to the right inside Outer, and Outer 50 up in the layer, so the box
// of the visible clone must add both moves and start at (100, 50).
TEST(VecCloneKind, NestedClonesFollowTheirGroups) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecGroup inner = Block(d.get());
  VecGroup outer = NewGroup(d.get(), "Outer");
  VecCloneObject in = Clone(inner, 100, 0);
  VecObject hi{};
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &outer, VEC_KIND_CLONE, &in, &hi), 1);
  VecCloneObject top = Clone(outer, 0, 50);
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &top, &h), 1);
  VecPoint lo, hi2;
  Box(d.get(), h, &lo, &hi2);
  EXPECT_NEAR(lo.x, 100, 1e-9);
  EXPECT_NEAR(lo.y, 50, 1e-9);
  // The inner group grows; a copy of the drawing recomputes every box.
  VecLineObject l = Line(0, 0, 30, 0);
  // The new line reaches x = 30, beyond the square's 10, in a group that is two levels below the
  // visible clone.
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &inner, VEC_KIND_LINE, &l, nullptr), 1);
  Drawing e;
  ASSERT_EQ(V_VecCopy(e.get(), d.get(), 0), 1);
  std::vector<VecObject> all = Objects(e.get());
  ASSERT_EQ(all.size(), 1u);
  Box(e.get(), all[0], &lo, &hi2);
  // 100 + 30 = 130. The inner box has to be brought up to date before the outer one is derived
  // from it; with the old inner box the result would be 110.
  EXPECT_NEAR(hi2.x, 130, 1e-9);
}

// A nested clone that keeps its own style (an xref inside a block) hands the
// outer clone's pen and brush back to the objects after it.
TEST(VecCloneKind, ObjectsAfterANestedOwnCloneKeepTheOuterStyle) {
  Drawing d;
  WhiteCanvas(d.get(), 60, 60);
  VecGroup inner = Block(d.get());
  VecGroup outer = NewGroup(d.get(), "Outer");
  // Flags 0x0C let the nested clone keep the group's red although the outer clone imposes green
  // with 0x03.
  VecCloneObject in = Clone(inner, 0, 0, 0, 0x0C);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &outer, VEC_KIND_CLONE, &in, nullptr), 1);
  // This rectangle must come after the nested clone, since it shows whether the outer style was
  // restored once that clone was done.
  VecRectangleObject after = Rect(20, 0, 30, 10, 0x0000FF, 0x0000FF);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &outer, VEC_KIND_RECTANGLE, &after, nullptr), 1);
  VecCloneObject top = Clone(outer, 0, 30, 0, 0x03);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &top, nullptr), 1);
  KindImage img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_EQ(img.At(5, 25), 0x0000FFu);   // logical (5, 35): the nested clone's own colours
  EXPECT_EQ(img.At(25, 25), 0x00FF00u);  // logical (25, 35): the outer clone's pen and brush
  // The later rectangle covers columns and rows 20 to 30. Any red in that area would mean the
  // nested clone's style had leaked into it.
  EXPECT_EQ(img.Count(0x0000FF, 19, 19, 32, 32), 0);
}

TEST(VecCloneKind, DeletingAGroupTakesItsVisibleClones) {
  Drawing d;
  VecLayer shown = AddLayer(d.get(), "Shown");
  VecLayerDesc hiddenDesc{};
  hiddenDesc.uStructSize = sizeof(hiddenDesc);
  std::strcpy(hiddenDesc.name, "Hidden");
  // The descriptor was zeroed and visible is not set, which makes this layer a hidden one.
  VecLayer hidden{8, -1};
  ASSERT_EQ(V_VecAddLayerA(d.get(), &hiddenDesc, &hidden, 0), 1);
  VecGroup g = Block(d.get());
  VecCloneObject c = Clone(g, 10, 10);
  VecObject a{}, b{}, kept{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), &shown, VEC_KIND_CLONE, &c, &a), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), &shown, VEC_KIND_CLONE, &c, &b), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), &hidden, VEC_KIND_CLONE, &c, &kept), 1);
  // A callback that skips one deletion keeps the group.
  V_VecSetEventCallbackA(
      d.get(),
      [](VecDrawing*, uint32_t, VecEventRecord* e, void*) {
        // The object pointer is tested before its slot is read. The answer 2 skips the deletion of
        // the object in slot 1, and 1 lets everything else proceed.
        return (e->code == 10039 && e->phase == 0 && e->object && e->object->slot == 1) ? 2 : 1;
      },
      nullptr, nullptr, nullptr);
  // The group stays because a clone still refers to it, and the caller sees the callback's 2
  // instead of 1.
  EXPECT_EQ(V_VecDeleteGroup(d.get(), &g), 2);
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 1);
  // The callback has to go first, or the second attempt would be skipped in the same way.
  V_VecSetEventCallbackA(d.get(), nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(V_VecDeleteGroup(d.get(), &g), 1);
  EXPECT_EQ(V_VecGetGroupCount(d.get()), 0);
  EXPECT_EQ(Objects(d.get()).size(), 0u);
  // The clone in the hidden layer survives, shows nothing, and saves and loads.
  VecCloneObject out{};
  out.header = kept;
  out.header.uStructSize = sizeof(out);
  // The clone still exists but its group does not, so reading its descriptor gives the same error
  // as naming a group that was never there.
  EXPECT_EQ(V_VecGetObjectA(d.get(), &kept, VEC_KIND_CLONE, &out), -518);
  VecLayerDesc on = hiddenDesc;
  on.visible = 1;
  // Making the layer visible puts the orphan in front of the renderer, which must draw nothing for
  // it and still succeed.
  ASSERT_EQ(V_VecSetLayerA(d.get(), &hidden, &on), 1);
  FitView(d.get(), 20, 20);
  KindImage img(20, 20);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  DumpSink sink("orphan-clone");
  ASSERT_EQ(V_VecDumpSaveVector(sink.h, d.get()), 1);
  std::vector<uint8_t> bytes = sink.Finish();
  Drawing f;
  DumpSource src("orphan-clone-in", bytes);
  ASSERT_EQ(V_VecDumpLoadVector(src.h, f.get()), 1);
  // The orphan is listed again after loading, as its layer was made visible before the dump was
  // saved.
  EXPECT_EQ(Objects(f.get()).size(), 1u);
}

// The clone is added while its group reaches only to 10, then the group gets a square from 40 to
// 50. A box remembered from the time of adding would make the hit test and the drawing miss the
// new part.
TEST(VecCloneKind, ClonesFollowAGroupThatGrows) {
  Drawing d;
  WhiteCanvas(d.get(), 60, 60);
  VecGroup g = Block(d.get());
  VecCloneObject c = Clone(g, 0, 0);
  VecObject h{}, got{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
  VecRectangleObject far = Rect(40, 40, 50, 50, 0x00FF00, 0x00FF00);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_RECTANGLE, &far, nullptr), 1);
  VecDevicePoint p = Device(d.get(), 45, 45);
  ASSERT_EQ(V_VecHitTest(d.get(), &p, &got), 1);
  EXPECT_EQ(got.slot, h.slot);
  KindImage img(60, 60);
  ASSERT_EQ(V_VecRealize(&img.h, d.get(), 1), 1);
  EXPECT_EQ(img.At(45, 15), 0x00FF00u);
  EXPECT_EQ(img.At(5, 55), 0x0000FFu);
}

// A rectangle is stored by two corners and an ellipse by two radii, so neither can express a turn
// of 30 degrees. They are handed out as a polygon and a path instead, in the order in which the
// group holds them.
TEST(VecCloneKind, TurnedClonesHandOutShapesTheKindsCanHold) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecGroup g = Block(d.get());  // the square (0, 0)-(10, 10), centre (5, 5)
  VecEllipseObject e{};
  V_VecInitObject(&e.header);
  e.header.uStructSize = sizeof(e);
  e.header.kind = VEC_KIND_ELLIPSE;
  e.centre = {5, 5, 0, 0};
  e.radiusX = 4;
  e.radiusY = 2;
  e.pen = Pen(0);
  e.brush = Brush(0xFF);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, VEC_KIND_ELLIPSE, &e, nullptr), 1);
  VecCloneObject c = Clone(g, 100, 0, 30, 0x04);  // turned 30 degrees about the origin
  VecObject h{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &c, &h), 1);
  struct Seen {
    std::vector<uint32_t> kinds;
    VecPoint corner{};
  } seen;
  ASSERT_EQ(V_VecEnumObjectsRaw(
                d.get(),
                [](VecDrawing*, void* desc, void* u) {
                  auto* s = static_cast<Seen*>(u);
                  s->kinds.push_back(static_cast<VecObject*>(desc)->kind);
                  // Point 2 is the corner that started at (10, 10). It is copied out by value, so
                  // nothing points into the descriptor once the callback has returned.
                  if (s->kinds.back() == VEC_KIND_POLYGON) s->corner = static_cast<VecPolygonObject*>(desc)->points[2];
                  return 1;
                },
                &seen),
            1);
  EXPECT_EQ(seen.kinds, (std::vector<uint32_t>{VEC_KIND_POLYGON, VEC_KIND_POLYDRAW}));
  const double s30 = 0.5, c30 = std::sqrt(3.0) / 2;
  // For the corner (10, 10) this gives x = 100 + 8.660 - 5 = 103.660 and y = 5 + 8.660 = 13.660.
  EXPECT_NEAR(seen.corner.x, 100 + 10 * c30 - 10 * s30, 1e-9);
  EXPECT_NEAR(seen.corner.y, 10 * s30 + 10 * c30, 1e-9);
  // Exploding puts the same shapes in the layer.
  ASSERT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  std::vector<VecObject> all = Objects(d.get());
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].kind, uint32_t(VEC_KIND_POLYGON));
  EXPECT_EQ(all[1].kind, uint32_t(VEC_KIND_POLYDRAW));
  auto poly = Get<VecPolygonObject>(d.get(), all[0]);
  EXPECT_NEAR(poly.points[2].x, seen.corner.x, 1e-9);
  EXPECT_EQ(poly.brush.u.plain.colour, 0x0000FFu);
  // Reading a polygon back gives the caller its point array, so it is freed here, after the last
  // use of poly.points.
  V_VecFreeObject(VEC_KIND_POLYGON, &poly);
}

TEST(VecCloneKind, CopiedDrawingsMatchGroupsByName) {
  Drawing d;
  AddLayer(d.get(), "A");
  // This group exists to take the first slot. Once it is deleted, Block and Outer move down a slot
  // in the copy, and Block's old index would there name Outer.
  VecGroup gone = NewGroup(d.get(), "Gone");
  VecGroup inner = Block(d.get());
  VecGroup outer = NewGroup(d.get(), "Outer");
  ASSERT_EQ(V_VecDeleteGroup(d.get(), &gone), 1);  // the slots of the copy shift by one
  VecCloneObject in = Clone(inner, 20, 0);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &outer, VEC_KIND_CLONE, &in, nullptr), 1);
  VecCloneObject top = Clone(outer, 0, 30);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_CLONE, &top, nullptr), 1);
  Drawing e;
  ASSERT_EQ(V_VecCopy(e.get(), d.get(), 0), 1);
  ASSERT_EQ(V_VecGetGroupCount(e.get()), 2);
  std::vector<VecObject> all = Objects(e.get());
  ASSERT_EQ(all.size(), 1u);
  auto c = Get<VecCloneObject>(e.get(), all[0]);
  VecGroupDesc desc{};
  ASSERT_EQ(V_VecGetGroupA(e.get(), &c.group, &desc), 1);
  // The link was remapped by name; an index taken over unchanged would lead to the wrong group or
  // to none.
  EXPECT_STREQ(desc.name, "Outer");
  VecPoint lo, hi;
  Box(e.get(), all[0], &lo, &hi);
  // The inner link must be remapped as well: the square is moved 20 right by the inner clone and
  // 30 up by the outer one, so x starts at 20 and y ends at 40.
  EXPECT_NEAR(lo.x, 20, 1e-9);
  EXPECT_NEAR(hi.y, 40, 1e-9);
}
