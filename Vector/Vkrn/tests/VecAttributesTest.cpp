/*
 * Checks the pools in which a drawing keeps the vertices, pens, brushes and fonts its objects
 * refer to. The tests add, edit and delete objects through the public calls, then look straight
 * into d->attribs to see how many entries are live and how often they are referenced. Equal
 * attributes are meant to share an entry, and an entry is freed with its last reference. The bind
 * mode decides whether equal vertices are shared as well, so it is set before the objects whose
 * vertices are counted. The last test repeats the check over a long run of mixed edits.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VecInternal.h"
#include "VecTestUtil.h"

TEST(VecAttributes, SharedVerticesInBindMode0) {
  Drawing d;
  // The range check comes first: a mode of 2 is refused with an error code, while 0 is accepted
  // with 1.
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 2), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 0), 1);
  EXPECT_EQ(V_VecGetBindVerticesMode(d.get()), 0);
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 5, 5), b = Line(5, 5, 9, 0);
  VecObject ha, hb;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, &hb), 1);
  // Two lines have four end points, but (5, 5) occurs in both, so mode 0 keeps three vertices.
  EXPECT_EQ(d->attribs.vertices.nLive, 3);
  // Slot 1 is the end of the first line and the start of the second. The pointer is kept across
  // both deletions below, so the checks rely on the pool leaving its elements where they are.
  auto* shared = static_cast<VecPoint*>(V_VecArrayGet(&d->attribs.vertices, 1));
  EXPECT_EQ(shared->word, 2);
  EXPECT_EQ(d->attribs.pens.nLive, 1);
  auto* pen = static_cast<VecPenEntry*>(V_VecArrayGet(&d->attribs.pens, 0));
  EXPECT_EQ(pen->refCount, 2);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &ha, 0), 1);
  EXPECT_EQ(shared->word, 1);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &hb, 0), 1);
  // A freed slot stays in the array with the marker written over its first 32 bits, which is how
  // PoolRefs recognises it too.
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(shared), VEC_EMPTY_MARKER);
  EXPECT_EQ(d->attribs.pens.nLive, 0);
}

TEST(VecAttributes, BindModeSwitchRebuildsObjects) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 5, 5), b = Line(5, 5, 9, 0);
  V_VecAddObjectA(d.get(), nullptr, 2, &a, nullptr);
  V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr);
  // Without a call to set the mode, equal points are stored apart: four vertices, although (5, 5)
  // appears twice.
  EXPECT_EQ(d->attribs.vertices.nLive, 4);
  int events = 0;
  V_VecSetEventCallbackA(d.get(), [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
    // The lambda captures nothing, as it must convert to a plain function pointer, so the counter
    // travels through the user pointer.
    if (e->code == 10016) ++*static_cast<int*>(u);
    return 1;
  }, &events, nullptr, nullptr);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 1), 1);
  // Setting mode 1 on a new drawing raises no event 10016, while the change to mode 0 raises one
  // for each of the two lines and merges (5, 5).
  EXPECT_EQ(events, 0);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 0), 1);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(d->attribs.vertices.nLive, 3);
  EXPECT_EQ(V_VecIsEmpty(d.get()), 0);
}

TEST(VecAttributes, DashedPensDifferingInLaterEntriesAreApart) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 1, 1), b = Line(0, 0, 1, 1);
  for (VecLineObject* l : {&a, &b}) {
    l->pen.extended = 1;
    l->pen.u.ext = {7, 1, 0, 0, 0, 5, {1, 2, 3, 4, 5, 0, 0, 0}};
  }
  // The pens now differ in the fifth dash alone, 5 against 6, so a comparison that stopped earlier
  // would wrongly merge them.
  b.pen.u.ext.dashes[4] = 6;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr), 1);
  EXPECT_EQ(d->attribs.pens.nLive, 2);
  // A count of 9 goes past the eight dash entries filled in above and the pen is refused.
  b.pen.u.ext.dashCount = 9;
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(d->attribs.vertices.nLive, 4);  // the refused add took nothing
}

TEST(VecAttributes, FontMapperIsStored) {
  Drawing d;
  // A mapper that answers 0 makes the font add fail. The same descriptor is accepted further down,
  // once the mapper has been taken away.
  auto mapper = [](VecDrawing*, VecLogFont*, void*) { return 0; };
  EXPECT_EQ(V_VecSetFontMapperA(d.get(), mapper, nullptr), 1);
  VecFontMapper got = nullptr;
  EXPECT_EQ(V_VecGetFontMapperA(d.get(), &got), 1);
  EXPECT_EQ(got, static_cast<VecFontMapper>(mapper));
  EXPECT_EQ(V_VecSetFontMapperA(nullptr, mapper, nullptr), 0);
  VecFontDesc f{};
  f.uStructSize = 64;
  std::strcpy(f.font.faceName, "Nope");
  int32_t index = -1;
  EXPECT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &f, &index, nullptr,
                         nullptr),
            0);
  // The failed add must leave no half-made entry in the pool.
  EXPECT_EQ(d->attribs.fonts.nLive, 0);
  V_VecSetFontMapperA(d.get(), nullptr, nullptr);
  ASSERT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &f, &index, nullptr,
                         nullptr),
            1);
  VecFontDesc back;
  ASSERT_EQ(VecGetFont(d.get(), index, &back), 1);
  EXPECT_STREQ(back.font.faceName, "Nope");
  EXPECT_EQ(VecGetFont(d.get(), 42, &back), VK_ERR_VEC_BAD_FONT);
  // The bad index is reported although the output pointer is null.
  EXPECT_EQ(VecGetPen(d.get(), 42, nullptr), VK_ERR_VEC_BAD_PEN);
}

namespace {
// Sums the reference counts of the live entries of a pool.
// The count is the last 32-bit word of every pool element.
int64_t PoolRefs(const VecArray& a) {
  int64_t sum = 0;
  // nSlotsInUse also covers freed slots, so the loop has to skip those by their marker.
  for (int32_t i = 0; i < a.nSlotsInUse; i++) {
    auto* p = static_cast<const uint8_t*>(V_VecArrayGet(&a, i));
    if (*reinterpret_cast<const uint32_t*>(p) == VEC_EMPTY_MARKER) continue;
    int32_t count;
    // Counting back from the element size lets one function serve pools whose elements differ in
    // size.
    std::memcpy(&count, p + a.uElementSize - 4, 4);
    sum += count;
  }
  return sum;
}
}  // namespace

// Runs 600 pseudo-random edits in both bind modes and compares the pools with a plain list of live
// handles after every step. Of the ten values of op, 0 to 4 add, 5 and 6 delete, 7 edits, 8 copies
// and 9 moves; an empty list forces an add.
TEST(VecAttributes, RandomEditsKeepReferenceCountsExact) {
  for (uint32_t mode : {0u, 1u}) {
    Drawing d;
    V_VecSetBindVerticesMode(d.get(), mode);
    VecLayer layers[2] = {AddLayer(d.get(), "A"), AddLayer(d.get(), "B")};
    std::vector<VecObject> live;
    uint32_t seed = 7;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the lowest eight are
      // dropped before the remainder is taken.
      return (seed >> 8) % n;
    };
    for (int step = 0; step < 600; step++) {
      uint32_t op = next(10);
      // Coordinates are whole numbers from 0 to 4, so points often coincide and mode 0 has
      // something to share.
      double x = next(5), y = next(5);
      if (op < 5 || live.empty()) {
        VecObject h;
        const VecLayer* l = &layers[next(2)];
        int r;
        if (op & 1) {
          VecLineObject o = Line(x, y, x + 1, y, next(3));
          r = V_VecAddObjectA(d.get(), l, 2, &o, &h);
        } else {
          VecRectangleObject o = Rect(x, y, x + 1, y + 2, next(3), next(2));
          r = V_VecAddObjectA(d.get(), l, 3, &o, &h);
        }
        ASSERT_EQ(r, 1);
        live.push_back(h);
      } else if (op < 7) {
        size_t i = next(static_cast<uint32_t>(live.size()));
        ASSERT_EQ(V_VecDeleteObject(d.get(), &live[i], 0), 1);
        live.erase(live.begin() + static_cast<long>(i));
      } else if (op == 7) {
        VecObject& h = live[next(static_cast<uint32_t>(live.size()))];
        // The rectangle buffer serves lines as well; the edit relies on p2 and pen lying at the
        // same place in both descriptors.
        VecRectangleObject buf{};
        ASSERT_EQ(V_VecGetObjectA(d.get(), &h, h.kind, &buf), 1);
        buf.p2.x += 1;
        buf.pen.u.log.colour = next(3);
        ASSERT_EQ(V_VecSetObjectA(d.get(), &h, h.kind, &buf), 1);
      } else if (op == 8) {
        VecObject copy;
        VecObject& h = live[next(static_cast<uint32_t>(live.size()))];
        ASSERT_EQ(V_VecCopyObject(d.get(), &layers[next(2)], &copy, d.get(), &h), 1);
        // The copy is appended after the call, because push_back may move the vector's elements
        // and h refers to one of them.
        live.push_back(copy);
      } else {
        VecPoint t{1, 0, 0, 0};
        VecObject& h = live[next(static_cast<uint32_t>(live.size()))];
        ASSERT_EQ(V_VecSetTranslation(d.get(), &t, &h, 0), 1);
      }
      // Every object refers to one pen and two vertices, and rectangles also to one brush. Three
      // lines and two rectangles therefore give 5 pen, 2 brush and 10 vertex references, however
      // few entries are shared.
      int64_t rects = 0;
      for (auto& h : live) rects += h.kind == 3;
      ASSERT_EQ(PoolRefs(d->attribs.pens), static_cast<int64_t>(live.size())) << step;
      ASSERT_EQ(PoolRefs(d->attribs.brushes), rects) << step;
      ASSERT_EQ(PoolRefs(d->attribs.vertices), 2 * static_cast<int64_t>(live.size())) << step;
    }
    ASSERT_EQ(V_VecEmpty(d.get()), 1);
    EXPECT_EQ(d->attribs.vertices.nLive, 0);
    EXPECT_EQ(d->attribs.pens.nLive, 0);
    EXPECT_EQ(d->attribs.brushes.nLive, 0);
  }
}
