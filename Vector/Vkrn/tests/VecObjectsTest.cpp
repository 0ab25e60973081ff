/*
 * Drives the life of single objects through the public calls: add, read, change, select, hide,
 * measure, transform, copy, explode and delete. An add stores the object's points, pens and
 * brushes in the drawing's shared tables and returns a handle with layer or group and slot, which
 * later calls use to find the object. Several tests read the tables' live counts directly to show
 * that replaced or deleted objects give up their entries. Refused calls are checked by exact
 * status, and edits also by the order of the events they fire.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VecInternal.h"
#include "VecTestUtil.h"

TEST(VecObjects, AddGetSetDelete) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject l = Line(1, 2, 3, 4, 0x0000FF, 2);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, &h), 1);
  // The handle from an add keeps the size of the full line descriptor, while handles given out by
  // an enumeration carry 32.
  EXPECT_EQ(h.uStructSize, 156u);
  EXPECT_EQ(h.kind, 2u);
  EXPECT_EQ(h.layer, 0);
  EXPECT_EQ(h.group, -1);
  VecLineObject g{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, 2, &g), 1);
  EXPECT_EQ(g.p1.x, 1);
  EXPECT_EQ(g.p2.y, 4);
  EXPECT_EQ(g.pen.u.log.colour, 0x0000FFu);
  EXPECT_EQ(g.header.drawMode, 13);

  g.p2 = {10, 20, 0, 0};
  g.header.flags = VEC_OBJ_HIDDEN;
  // Replacing the object also recomputes its box and applies the hidden flag from the descriptor.
  // The live vertex count stays at 2, so the old end point is not left behind.
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, 2, &g), 1);
  VecPoint mn, mx;
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), &h, &mn, &mx, 0), 1);
  EXPECT_EQ(mx.x, 10);
  EXPECT_EQ(mx.y, 20);
  EXPECT_EQ(V_VecIsObjectHidden(d.get(), &h), 1);
  EXPECT_EQ(d->attribs.vertices.nLive, 2);

  VecObject h2;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, &h2), 1);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &h, 0), 1);
  VecLineObject g2{};
  // Deleting the first object does not shift the second: its handle still finds it, while the
  // stale handle reports an empty slot.
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h2, 2, &g2), 1);
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h, 2, &g2), VK_ERR_VEC_NO_SLOT);
  // The remaining line still needs its pen; the pen and vertex tables reach zero once that line is
  // deleted as well.
  EXPECT_EQ(d->attribs.pens.nLive, 1);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &h2, 0), 1);
  EXPECT_EQ(d->attribs.pens.nLive, 0);
  EXPECT_EQ(d->attribs.vertices.nLive, 0);
}

TEST(VecObjects, BadInputGetsDocumentedStatus) {
  Drawing d;
  VecLineObject l = Line(0, 0, 1, 1);
  VecRectangleObject r = Rect(0, 0, 1, 1, 0);
  // A null layer means the active one, and this drawing has no layer yet.
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr), VK_ERR_VEC_NO_LAYER);
  AddLayer(d.get(), "A");
  // The descriptor is a rectangle, kind 3, so a kind argument of 4 contradicts its header and is
  // refused.
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 4, &r, nullptr), VK_ERR_VEC_BAD_KIND);
  EXPECT_EQ(V_VecAddObjectA(nullptr, nullptr, 2, &l, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  // Header and argument now agree, so the refusal is due to 20 not being a known kind.
  l.header.kind = 20;
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 20, &l, nullptr), VK_ERR_VEC_BAD_KIND);
  VecLayer ghost{8, 7};
  // Restores a valid kind, so that the next refusal can come from the missing layer alone.
  l.header.kind = 2;
  EXPECT_EQ(V_VecAddObjectA(d.get(), &ghost, 2, &l, nullptr), VK_ERR_VEC_NO_LAYER);

  VecObject stale;
  V_VecInitObject(&stale);
  stale.kind = 2;
  stale.layer = 0;
  // The layer exists but the slot does not. The changes below then spoil the layer and finally the
  // group, and the status names whichever part of the handle cannot be found.
  stale.slot = 99;
  VecLineObject out{};
  EXPECT_EQ(V_VecGetObjectA(d.get(), &stale, 2, &out), VK_ERR_VEC_NO_SLOT);
  EXPECT_EQ(V_VecDeleteObject(d.get(), &stale, 0), VK_ERR_VEC_NO_SLOT);
  stale.layer = 5;
  EXPECT_EQ(V_VecSelectObject(d.get(), &stale, 1), VK_ERR_VEC_NO_LAYER);
  // With -1 as its layer the handle is looked up among the groups.
  stale.layer = -1;
  stale.group = 3;
  EXPECT_EQ(V_VecGetObjectA(d.get(), &stale, 2, &out), VK_ERR_VEC_NO_GROUP);

  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, &h), 1);
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h, 20, &out), VK_ERR_VEC_BAD_KIND);
  EXPECT_EQ(out.header.kind, 2u);  // the header was copied first
  // Freeing accepts kinds that own nothing or are unknown and returns 1; a null descriptor is
  // refused.
  EXPECT_EQ(V_VecFreeObject(0, &out), 1);
  EXPECT_EQ(V_VecFreeObject(20, &out), 1);
  EXPECT_EQ(V_VecFreeObject(2, nullptr), VK_ERR_INVALID_PARAMETER);

  // Locking comes last because it would change the outcome of the earlier edits. The arguments
  // here are valid, so the lock is the sole reason for the refusals.
  V_VecSetLocked(d.get(), 1);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, nullptr), VK_ERR_VEC_LOCKED);
  EXPECT_EQ(V_VecDeleteObject(d.get(), &h, 0), VK_ERR_VEC_LOCKED);
}

TEST(VecObjects, DescriptorOnlyKindIsNeverStored) {
  Drawing d;
  AddLayer(d.get(), "A");
  // The filler byte makes a short copy visible: every one of the 468 bytes must arrive, not just
  // the header that V_VecInitObject sets up.
  std::vector<uint8_t> src(468, 0x5A), dst(468, 0);
  auto* hdr = reinterpret_cast<VecObject*>(src.data());
  V_VecInitObject(hdr);
  hdr->uStructSize = 468;
  hdr->kind = 16;
  EXPECT_EQ(V_VecDuplicateObjectDescriptor(16, dst.data(), src.data()), 1);
  EXPECT_EQ(src, dst);
  int events = 0;
  V_VecSetEventCallbackA(d.get(), [](VecDrawing*, uint32_t, VecEventRecord*, void* u) {
    ++*static_cast<int*>(u);
    return 1;
  }, &events, nullptr, nullptr);
  // The kind passes validation and both callbacks run before the add reports that it cannot be
  // stored. A listener must therefore not take the second event as proof that an object exists.
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 16, src.data(), nullptr), VK_ERR_NOT_AVAILABLE);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(V_VecIsObjectValidForAdding(25, src.data()), VK_ERR_VEC_BAD_KIND);
}

TEST(VecObjects, SelectHideEnumerateAndMeasure) {
  Drawing d;
  FitView(d.get(), 100, 100);
  VecLayer a = AddLayer(d.get(), "A");
  std::vector<VecObject> hs(3);
  for (int i = 0; i < 3; i++) {
    // Lays the lines side by side over x from 0 to 5, 10 to 15 and 20 to 25; the box and rectangle
    // checks below rest on these ranges.
    VecLineObject l = Line(10 * i, 10, 10 * i + 5, 20);
    ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, &hs[i]), 1);
  }
  EXPECT_EQ(V_VecIsObjectSelected(d.get(), nullptr), 0);
  ASSERT_EQ(V_VecSelectObject(d.get(), &hs[1], 1), 1);
  // Selecting also updates the flags in the caller's handle, so it need not be read again.
  EXPECT_EQ(hs[1].flags & 1, 1u);
  EXPECT_EQ(V_VecIsObjectSelected(d.get(), nullptr), 1);

  std::vector<int> slots;
  auto collect = [](VecDrawing*, VecObject* h, void* u) {
    EXPECT_EQ(h->uStructSize, 32u);
    static_cast<std::vector<int>*>(u)->push_back(h->slot);
    return 1;
  };
  // Flag 64 walks the slots from last to first. Adding flag 1, which makes 65, restricts the walk
  // to selected objects, here slot 1.
  V_VecEnumObjectsInLayer(d.get(), &a, collect, &slots, 64);
  EXPECT_EQ(slots, (std::vector<int>{2, 1, 0}));
  slots.clear();
  V_VecEnumObjectsInLayer(d.get(), &a, collect, &slots, 65);
  EXPECT_EQ(slots, (std::vector<int>{1}));

  VecPoint mn, mx;
  // A null object measures everything in the visible layers, from x = 0 to the last line's end at
  // 25.
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), nullptr, &mn, &mx, 0), 1);
  EXPECT_EQ(mn.x, 0);
  EXPECT_EQ(mx.x, 25);
  VecRect rc;
  ASSERT_EQ(V_VecGetObjectRect(d.get(), &hs[0], &rc, 0), 1);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.right, 5);
  // Device y grows downwards: in a view 100 high, logical y = 20 becomes row 80 and y = 10 becomes
  // row 90.
  EXPECT_EQ(rc.top, 80);
  EXPECT_EQ(rc.bottom, 90);
  VecRect big{0, 0, 100, 100}, small{0, 0, 20, 100};
  EXPECT_EQ(V_VecIsObjectInsideRect(d.get(), nullptr, &big, 0), 1);
  // The third line reaches x = 25, past the right edge at 20. With a null object, one object
  // outside is enough for a 0.
  EXPECT_EQ(V_VecIsObjectInsideRect(d.get(), nullptr, &small, 0), 0);
  // This box lies wholly within the line's own box of 0 to 5 by 10 to 20, and the answer is still
  // 1. The object need not fit inside the box that is passed.
  VecPoint in1{1, 11, 0, 0}, in2{2, 12, 0, 0};
  EXPECT_EQ(V_VecIsObjectInsideParallelogram(d.get(), &hs[0], &in1, &in2, 0), 1);

  {
    VecLayerDesc desc;
    V_VecGetLayerA(d.get(), &a, &desc);
    // Hiding the layer removes its objects from the walk over the drawing and from the overall
    // box, but naming the layer directly still visits all three.
    desc.visible = 0;
    V_VecSetLayerA(d.get(), &a, &desc);
  }
  int n = 0;
  V_VecEnumObjects(d.get(), [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; }, &n, 0);
  EXPECT_EQ(n, 0);
  V_VecEnumObjectsInLayer(d.get(), &a, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; },
                          &n, 0);
  EXPECT_EQ(n, 3);
  ASSERT_EQ(V_VecGetObjectParallelogram(d.get(), nullptr, &mn, &mx, 0), 1);
  EXPECT_EQ(mx.x, 0);
}

TEST(VecObjects, CopyObjectBetweenDrawings) {
  Drawing a, b;
  AddLayer(a.get(), "A");
  AddLayer(b.get(), "B");
  VecRectangleObject r = Rect(1, 1, 4, 4, 0x00FF00);
  VecObject h, copy;
  ASSERT_EQ(V_VecAddObjectA(a.get(), nullptr, 3, &r, &h), 1);
  // The null layer is the destination's active layer. Points and brush are read back through the
  // second drawing, which shows that they were entered into its own tables.
  ASSERT_EQ(V_VecCopyObject(b.get(), nullptr, &copy, a.get(), &h), 1);
  VecRectangleObject g{};
  ASSERT_EQ(V_VecGetObjectA(b.get(), &copy, 3, &g), 1);
  EXPECT_EQ(g.brush.u.plain.colour, 0x00FF00u);
  EXPECT_EQ(g.p2.x, 4);
  // The handle for the copy is required, unlike the one in V_VecAddObjectA, which may be null.
  EXPECT_EQ(V_VecCopyObject(b.get(), nullptr, nullptr, a.get(), &h), VK_ERR_INVALID_PARAMETER);
}

TEST(VecObjects, AttributesRoundTrip) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecRectangleObject r = Rect(0, 0, 2, 2, 0x111111, 0x222222);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 3, &r, &h), 1);
  VecBrushDesc b = Brush(0x333333);
  int32_t mode = 7;
  // Null leaves an attribute as it is: the pen keeps 0x222222 while mode and brush change. One
  // live brush afterwards means that the old one was released.
  ASSERT_EQ(V_VecSetObjectAttributesA(d.get(), &h, &mode, nullptr, &b, nullptr, 0), 1);
  int32_t gotMode = 0;
  VecPenDesc pen;
  VecBrushDesc brush;
  ASSERT_EQ(V_VecGetObjectAttributesA(d.get(), &h, &gotMode, &pen, &brush, nullptr), 1);
  EXPECT_EQ(gotMode, 7);
  EXPECT_EQ(pen.u.log.colour, 0x222222u);
  EXPECT_EQ(brush.u.plain.colour, 0x333333u);
  EXPECT_EQ(d->attribs.brushes.nLive, 1);
}

TEST(VecObjects, ExplodeLineChangesNothingAndUnknownKindIsRefused) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject l = Line(0, 0, 1, 1);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &l, &h), 1);
  EXPECT_EQ(V_VecExplodeObject(d.get(), &h, 0), 1);
  EXPECT_EQ(V_VecExplodeObject(d.get(), nullptr, 0), 1);
  VecObject bad = h;
  // The kind is read from the handle. Zero is no kind that can be exploded, although
  // V_VecGetObjectA accepts it below and fills in just the header, which is all that a plain
  // VecObject has room for.
  bad.kind = 0;
  EXPECT_EQ(V_VecExplodeObject(d.get(), &bad, 0), VK_ERR_VEC_BAD_KIND);
  VecObject out;
  EXPECT_EQ(V_VecGetObjectA(d.get(), &h, 0, &out), 1);
}

namespace {
// Collects what the callback sees: the order of the events, and whether the one after an add came
// with everything a listener needs to find the new object.
struct Seen {
  std::vector<std::pair<uint32_t, uint32_t>> codes;  // code, phase
  bool afterAddCarriedHandle = false;
};
int Watch(VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
  auto* s = static_cast<Seen*>(u);
  s->codes.emplace_back(e->code, e->phase);
  if (e->code == 10038 && e->phase == 1 && e->object && e->layer && e->objectDesc) s->afterAddCarriedHandle = true;
  // Returning 1 lets the edit go ahead, so watching does not alter the result.
  return 1;
}
}  // namespace

TEST(VecObjects, EditsFireTheirEvents) {
  Drawing d;
  AddLayer(d.get(), "A");
  Seen seen;
  // Installed after the layer was added, so the recorded list starts with the object's own events.
  V_VecSetEventCallbackA(d.get(), Watch, &seen, nullptr, nullptr);
  VecRectangleObject r = Rect(0, 0, 10, 5, 0x00FF00);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 3, &r, &h), 1);
  EXPECT_TRUE(seen.afterAddCarriedHandle);
  r.p2.x = 20;
  ASSERT_EQ(V_VecSetObjectA(d.get(), &h, 3, &r), 1);
  VecPoint scale{2, 3, 1, 0};
  ASSERT_EQ(V_VecSetScale(d.get(), &scale, &h, nullptr, 0), 1);
  VecPoint turn{0, 0, 90, 0};
  ASSERT_EQ(V_VecSetRotation(d.get(), &turn, &h, nullptr, 0), 1);
  // A quarter turn keeps the sides on the axes, so the object can remain a rectangle.
  EXPECT_EQ(h.kind, 3u);
  ASSERT_EQ(V_VecHideObject(d.get(), &h, 1), 1);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &h, 0), 1);
  // Each edit reports a phase 0 and a phase 1 entry with the same code, in the order of the calls
  // above: add, set, scale, rotate, hide, delete.
  std::vector<std::pair<uint32_t, uint32_t>> expected = {{10038, 0}, {10038, 1}, {10041, 0}, {10041, 1},
                                                         {10012, 0}, {10012, 1}, {10011, 0}, {10011, 1},
                                                         {10044, 0}, {10044, 1}, {10039, 0}, {10039, 1}};
  EXPECT_EQ(seen.codes, expected);
}

TEST(VecObjects, RectangleTransformsKeepTheirKindOnTheAxes) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecRectangleObject r = Rect(0, 0, 10, 4, 0x00FF00);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 3, &r, &h), 1);
  // About the centre (5, 2), x goes from 0 to 5 - 5 * 2 = -5 and from 10 to 15, while the upper y
  // goes from 4 to 2 + 2 * 3 = 8.
  VecPoint scale{2, 3, 1, 0};
  ASSERT_EQ(V_VecSetScale(d.get(), &scale, &h, nullptr, 0), 1);
  VecRectangleObject g{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, 3, &g), 1);
  EXPECT_DOUBLE_EQ(g.p1.x, -5);  // about the centre (5, 2)
  EXPECT_DOUBLE_EQ(g.p2.x, 15);
  EXPECT_DOUBLE_EQ(g.p2.y, 8);
  VecPoint mn, mx;
  V_VecGetObjectParallelogram(d.get(), &h, &mn, &mx, 0);
  EXPECT_DOUBLE_EQ(mx.x, 15);
  VecPoint turn{0, 0, 30, 0};
  // The per-object path does not look at the kind's answer.
  EXPECT_EQ(V_VecSetRotation(d.get(), &turn, &h, nullptr, 0), 1);
  VecPoint t{1, 1, 0, 0};
  ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
  V_VecSetLocked(d.get(), 1);
  // The lock covers stored objects, so moving one is refused, while the same call without an
  // object changes just the view.
  EXPECT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), VK_ERR_VEC_LOCKED);
  EXPECT_EQ(V_VecSetTranslation(d.get(), &t, nullptr, 0), 1);  // the view is not locked
  EXPECT_EQ(V_VecSetTranslation(d.get(), nullptr, nullptr, 0), VK_ERR_INVALID_PARAMETER);
}

// Groups are made by the group code; here one is put into the table directly.
static VecGroup MakeGroup(VecDrawing* d) {
  VecContainer g;
  // Clears the whole container first, since the table takes over sizeof(g) bytes from it.
  std::memset(&g, 0, sizeof(g));
  g.uStructSize = sizeof(g);
  g.containerKind = 2;
  std::strcpy(g.name, "G");
  VecResetObjectTable(&g.objects, 2);
  int32_t index = V_VecArrayAdd(&d->groups, &g, sizeof(g));
  // The index is not known until the container has been added, so it is written into the stored
  // entry; setting it in the local g would have no effect on the table.
  static_cast<VecContainer*>(V_VecArrayGet(&d->groups, index))->index = index;
  return VecGroup{8, index};
}

TEST(VecObjects, GroupObjectsKeepTheGroupBox) {
  Drawing d;
  VecGroup g = MakeGroup(d.get());
  VecLineObject a = Line(0, 0, 2, 2), b = Line(5, -1, 6, 1);
  VecObject ha, hb;
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, 2, &a, &ha), 1);
  EXPECT_EQ(ha.layer, -1);
  EXPECT_EQ(ha.group, g.index);
  ASSERT_EQ(V_VecAddObjectToGroupA(d.get(), &g, 2, &b, &hb), 1);
  // Fetched after both adds, so the box covers (0, 0) to (2, 2) and (5, -1) to (6, 1). That gives
  // x from 0 to 6 with its centre at 3, and a lowest y of -1.
  auto* c = static_cast<VecContainer*>(V_VecArrayGet(&d->groups, g.index));
  EXPECT_EQ(c->boundsMin.y, -1);
  EXPECT_EQ(c->boundsMax.x, 6);
  EXPECT_EQ(c->centre[0], 3);
  int n = 0;
  ASSERT_EQ(V_VecEnumObjectsInGroup(d.get(), &g, [](VecDrawing*, VecObject*, void* u) {
    return ++*static_cast<int*>(u), 1;
  }, &n, 0), 1);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(V_VecIsEmpty(d.get()), 1);  // groups are not looked at
  VecLineObject got{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &hb, 2, &got), 1);
  EXPECT_EQ(got.p1.x, 5);

  VecGroup missing{8, 9};
  EXPECT_EQ(V_VecAddObjectToGroupA(d.get(), &missing, 2, &a, nullptr), VK_ERR_VEC_NO_GROUP);
  std::vector<uint8_t> clone(488, 0);
  auto* hdr = reinterpret_cast<VecObject*>(clone.data());
  V_VecInitObject(hdr);
  hdr->kind = 17;
  int32_t self = g.index;
  // Writes the group's own index into the descriptor of kind 17 at offset 64. Adding it would make
  // the group contain itself, so the call is refused. Using memcpy avoids assumptions about
  // alignment in the byte buffer.
  std::memcpy(clone.data() + 64, &self, 4);
  EXPECT_EQ(V_VecAddObjectToGroupA(d.get(), &g, 17, clone.data(), nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecEnumObjectsInGroup(d.get(), &missing, [](VecDrawing*, VecObject*, void*) { return 1; }, nullptr, 0),
            VK_ERR_VEC_NO_GROUP);

  // Emptying the drawing does take the groups along, unlike V_VecIsEmpty, which ignores them. The
  // vertices and pens of their objects must be released too.
  ASSERT_EQ(V_VecEmpty(d.get()), 1);
  EXPECT_EQ(d->groups.nLive, 0);
  EXPECT_EQ(d->attribs.vertices.nLive, 0);
  EXPECT_EQ(d->attribs.pens.nLive, 0);
}
