/*
 * Checks polygon outlines, from single corner points up to whole blobs and words. Outlines are
 * built from corner lists, step lists or chain-coded rectangles, then measured, transformed,
 * stored and read back. Lists and blobs own what is put into them, and a blob empties the list it
 * is made from, so the tests destroy directly only what no container holds. Corner points come
 * from storage that keeps freed blocks for its thread, which two tests watch through the heap's
 * size. The last test writes random polygons to a file and has a Python script check them.
 */
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/page_block.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "page_builders.h"

// Weak, so the program links without a sanitizer too. The address is then null, and the tests
// below use that to tell which kind of run they are in.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Makes a closed polygon: each corner keeps its position and the vector to the next, and the last
// one wraps to the first. For the square (0, 0), (10, 0), (10, 10), (0, 10) the last vector is (0,
// -10). Corners given anticlockwise have a positive area.
OUTLINE* PolyOutline(const std::vector<std::pair<float, float>>& corners) {
  POLY_POINT_LIST list;
  for (size_t i = 0; i < corners.size(); ++i) {
    POLY_POINT* p = new POLY_POINT;
    auto& a = corners[i];
    auto& b = corners[(i + 1) % corners.size()];
    p->pos = FLOAT_POINT{a.first, a.second};
    p->vec = FLOAT_POINT{b.first - a.first, b.second - a.second};
    list.append_element(p);
  }
  OUTLINE* outline = new OUTLINE;
  DLINK_ITERATOR it(&list);
  // The iterator stands on the last corner when from_points is called. The list is local, so the
  // outline has to take the points out of it.
  it.move_to_last();
  outline->from_points(&it);
  return outline;
}

// Cuts positions to whole numbers, so it suits outlines whose corners are whole. The ring of
// points is walked until the next one is the first again.
std::vector<std::pair<int, int>> Corners(const OUTLINE& o) {
  std::vector<std::pair<int, int>> out;
  DLINK* first = o.points.first();
  for (DLINK* p = first; p; p = p->next == first ? nullptr : p->next)
    out.push_back({static_cast<int>(static_cast<POLY_POINT*>(p)->pos.x),
                   static_cast<int>(static_cast<POLY_POINT*>(p)->pos.y)});
  return out;
}

TEST(PolyApprox, SquareGivesItsFourCorners) {
  CHAIN_OUTLINE* square = MakeRect(0, 0, 10, 10);
  OUTLINE* poly = nullptr;
  ASSERT_EQ(approximate_outline(square, 20.0f, &poly), 1);
  ASSERT_NE(poly, nullptr);
  auto corners = Corners(*poly);
  // Sorted, so the test does not depend on the corner at which the polygon starts.
  std::sort(corners.begin(), corners.end());
  EXPECT_EQ(corners, (std::vector<std::pair<int, int>>{{0, 0}, {0, 10}, {10, 0}, {10, 10}}));
  EXPECT_FLOAT_EQ(poly->area(), 100.0f);
  // The box reaches one past the largest corner: corners at 10 give 11.
  EXPECT_TRUE(poly->box == BOX16(0, 0, 11, 11));
  OUTLINE::destroyer(poly);
  CHAIN_OUTLINE::destroyer(square);
}

TEST(PolyApprox, LongSidesAreSplitAndTinyLoopsDropped) {
  CHAIN_OUTLINE* bar = MakeRect(0, 0, 300, 10);
  OUTLINE* poly = nullptr;
  ASSERT_EQ(approximate_outline(bar, 10.0f, &poly), 1);
  ASSERT_NE(poly, nullptr);
  auto corners = Corners(*poly);
  EXPECT_GT(corners.size(), 4u);
  // No side may span more than 125 in x or y, so each 300 side needs at least three pieces, as 300
  // / 125 is 2.4.
  for (size_t i = 0; i < corners.size(); ++i) {
    auto a = corners[i], b = corners[(i + 1) % corners.size()];
    EXPECT_LE(std::max(abs(a.first - b.first), abs(a.second - b.second)), 125);
  }
  // The added corners lie on the sides, so the area is still 300 * 10.
  EXPECT_FLOAT_EQ(poly->area(), 3000.0f);
  OUTLINE::destroyer(poly);
  CHAIN_OUTLINE::destroyer(bar);

  // Down, left, up, right: two diagonal runs, too few corners for a polygon.
  CHAIN_OUTLINE tiny;
  uint8_t d[4] = {32, 0, 96, 64};
  ASSERT_EQ(tiny.from_directions(ICOORD(5, 5), d, 4), 1);
  // A marker that is not null, to show that the call itself clears the pointer. Success with a
  // null polygon means the outline was too small, so callers have to check both.
  poly = reinterpret_cast<OUTLINE*>(1);
  EXPECT_EQ(approximate_outline(&tiny, 10.0f, &poly), 1);
  EXPECT_EQ(poly, nullptr);
}

TEST(PolyApprox, StaircaseBecomesDiagonal) {
  // A right triangle whose hypotenuse is a staircase of single steps.
  std::vector<uint8_t> d;
  for (int i = 0; i < 20; ++i) d.push_back(32);  // down the left side
  for (int i = 0; i < 20; ++i) d.push_back(64);  // along the bottom
  for (int i = 0; i < 20; ++i) {
    d.push_back(96);  // up
    d.push_back(0);   // left
  }
  CHAIN_OUTLINE tri;
  // From (0, 20) the path goes down to (0, 0), right to (20, 0), and back to the start in 20 pairs
  // of one up and one left.
  ASSERT_EQ(tri.from_directions(ICOORD(0, 20), d.data(), static_cast<int16_t>(d.size())), 1);
  OUTLINE* poly = nullptr;
  ASSERT_EQ(approximate_outline(&tri, 20.0f, &poly), 1);
  ASSERT_NE(poly, nullptr);
  EXPECT_EQ(Corners(*poly).size(), 3u);
  // Both legs are 20 long, so the triangle has 20 * 20 / 2 = 200.
  EXPECT_NEAR(poly->area(), 200.0f, 1.0f);
  OUTLINE::destroyer(poly);
}

TEST(PolyApprox, EachOutlineReadsAsItDoesAlone) {
  // Outlines of very different lengths, one after another on a thread,
  // give the corners each gives first on a fresh thread.
  const int rects[][4] = {{0, 0, 2000, 1500}, {0, 0, 10, 10}, {5, 5, 300, 12}, {0, 0, 9000, 7000}, {3, 0, 11, 40}};
  auto read = [](const int* r) {
    CHAIN_OUTLINE* chain = MakeRect(r[0], r[1], r[2], r[3]);
    OUTLINE* poly = nullptr;
    std::vector<std::pair<int, int>> corners;
    if (approximate_outline(chain, 20.0f, &poly) == 1 && poly) corners = Corners(*poly);
    if (poly) OUTLINE::destroyer(poly);
    CHAIN_OUTLINE::destroyer(chain);
    return corners;
  };
  std::vector<std::vector<std::pair<int, int>>> alone;
  // Each thread is joined before the next one starts, so the vector is never filled by two at
  // once, and no outline finds anything left by another.
  for (const auto& r : rects) std::thread([&] { alone.push_back(read(r)); }).join();
  // The sizes go up and down, and the second round starts again after the 9000 by 7000 outline, so
  // anything left over from a longer outline would change a shorter one.
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < alone.size(); ++i) {
      EXPECT_GE(alone[i].size(), 4u) << i;
      EXPECT_EQ(read(rects[i]), alone[i]) << "round " << round << ", outline " << i;
    }
}

// Bytes the C library (or a sanitizer's run-time) has handed out.
size_t HeapInUse() {
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}

TEST(PolyBlob, CornersFreedOnAThreadServeItAndGoBackWhenItEnds) {
  constexpr int kCorners = 6000;
  // Taken before anything is allocated, so whatever the threads leave behind counts in the
  // comparison at the end.
  const size_t before = HeapInUse();
  std::vector<POLY_POINT*> handed;
  std::thread([&] {
    std::vector<POLY_POINT*> made;
    for (int i = 0; i < kCorners; ++i) {
      POLY_POINT* p = new POLY_POINT;
      // Gives the block contents that a reused one would show if it were handed out without being
      // blanked.
      p->reserved = 7;
      p->prev = p->next = p;
      p->pos = FLOAT_POINT{float(i), 1.0f};
      made.push_back(p);
    }
    // The addresses are noted before the points are deleted and serve only for comparison after
    // that.
    std::set<POLY_POINT*> freed(made.begin(), made.end());
    for (POLY_POINT* p : made) delete p;
    // Made again: as new, whichever block serves them.
    int reused = 0;
    for (int i = 0; i < kCorners; ++i) {
      // The form that returns null on failure has to give a blank point as well.
      POLY_POINT* p = new (std::nothrow) POLY_POINT;
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->reserved, 0u);
      EXPECT_EQ(p->prev, nullptr);
      EXPECT_EQ(p->next, nullptr);
      reused += freed.count(p) ? 1 : 0;
      // The y changes from 1 to 2, so the next thread can tell that it sees this use of the block,
      // intact after its maker ended.
      p->pos = FLOAT_POINT{float(i), 2.0f};
      handed.push_back(p);
    }
    // Without a sanitizer (which holds freed blocks back) they are the freed ones.
    if (!__sanitizer_get_current_allocated_bytes) {
      EXPECT_EQ(reused, kCorners);
    }
  }).join();
  // Freed on another thread, which keeps them until it ends.
  std::thread([&] {
    for (int i = 0; i < kCorners; ++i) {
      EXPECT_EQ(handed[i]->pos.x, float(i));
      EXPECT_EQ(handed[i]->pos.y, 2.0f);
      delete handed[i];
    }
  }).join();
  // Swapping with an empty vector gives back its storage, which clear() would keep: 6,000 pointers
  // of 8 bytes are 48,000 bytes, most of the margin allowed below.
  std::vector<POLY_POINT*>().swap(handed);
  const size_t after = HeapInUse();
  // 6,000 kept corners would be some 290 KB.
  EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
}

TEST(PolyBlob, CornersDroppedByAListClearServeTheMakerAsNew) {
  const size_t before = HeapInUse();
  std::thread([&] {
    // A long list and a short one copied after it: each copy is its source.
    std::set<const void*> freed;
    // The second, short list is made after the first round has released thousands of points, so it
    // can be built from used blocks.
    for (int length : {5000, 3}) {
      POLY_POINT_LIST list;
      for (int i = 0; i < length; ++i) {
        POLY_POINT* p = new POLY_POINT;
        p->reserved = 7;
        // The y holds the length of the list, so a corner left over from the 5,000 would show 5000
        // where the short list has 3.
        p->pos = FLOAT_POINT{float(i), float(length)};
        p->vec = FLOAT_POINT{1.0f, float(-i)};
        list.append_element(p);
      }
      POLY_POINT_LIST copy;
      ASSERT_EQ(copy.deep_copy(list), 1);
      ASSERT_EQ(copy.length(), length);
      const DLINK* a = list.first();
      const DLINK* b = copy.first();
      for (int i = 0; i < length; ++i, a = a->next, b = b->next) {
        const auto* pa = static_cast<const POLY_POINT*>(a);
        const auto* pb = static_cast<const POLY_POINT*>(b);
        // The source has 7 here; a copy carries over the position and vector but not this field.
        EXPECT_EQ(pb->reserved, 0u);
        EXPECT_EQ(pb->pos.x, pa->pos.x);
        EXPECT_EQ(pb->pos.y, pa->pos.y);
        EXPECT_EQ(pb->vec.y, pa->vec.y);
      }
      // The insert stands before the comma, so the last point is noted too before the test ends
      // the loop. This has to happen before clear, and the list must not be empty.
      for (const DLINK* p = list.first(); freed.insert(p), p->next != list.first(); p = p->next) {
      }
      list.clear();
      copy.clear();
      EXPECT_TRUE(list.is_empty());
    }
    // Made again through a maker: as new, from the blocks the clears kept.
    POLY_POINT_MAKER maker;
    std::vector<POLY_POINT*> made;
    int reused = 0;
    // The clears released at most 5,000 + 5,000 + 3 + 3 = 10,006 points, so 12,000 also makes the
    // maker go beyond the kept blocks.
    for (int i = 0; i < 12000; ++i) {
      POLY_POINT* p = maker.make();
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->reserved, 0u);
      EXPECT_EQ(p->prev, nullptr);
      EXPECT_EQ(p->next, nullptr);
      reused += freed.count(p) ? 1 : 0;
      made.push_back(p);
    }
    if (!__sanitizer_get_current_allocated_bytes) {
      // Any reuse is enough: the set holds the source points only, so blocks from the copies are
      // not counted.
      EXPECT_GT(reused, 0);
    }
    for (POLY_POINT* p : made) delete p;
  }).join();
  const size_t after = HeapInUse();
  EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
}

TEST(PolyBlob, FromOutlineBlobKeepsTreeAndAttributes) {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 30, 30));
  // Both squares go in side by side; the blob sorts out that the second lies in the first, which
  // is why the polygon form has one outline with one child.
  list.append_element(MakeRect(10, 10, 20, 20, true));
  C_BLOB blob(&list, 2.0f, 0.5f);
  blob.flag0 = 1;
  blob.cell_mark = 2;
  blob.cell_join_count = 3;
  blob.discard_mark = 9;
  POLY_BLOB poly;
  ASSERT_EQ(poly.from_c_blob(&blob, 10.0f), 1);
  ASSERT_EQ(poly.outlines.length(), 1);
  EXPECT_EQ(poly.outlines.first_outline()->children.length(), 1);
  // The outer square is exact; the hole's corners are cut by diagonals.
  EXPECT_FLOAT_EQ(poly.outlines.first_outline()->area() - poly.outlines.first_outline()->children.first_outline()->area(), 900.0f);
  // An outline's area includes its children, and a hole counts as negative. Taking the child's
  // area away above leaves 30 * 30 = 900, while the blob as a whole has about 900 - 100 = 800.
  EXPECT_NEAR(poly.area(), 900.0f - 100.0f, 20.0f);
  EXPECT_FLOAT_EQ(poly.x_scale, 2.0f);
  EXPECT_EQ(poly.cell_join_count, 3);
  EXPECT_EQ(poly.all_reversed, blob.all_reversed);
  EXPECT_FLOAT_EQ(poly.stroke_width(), 1.0f);
  EXPECT_TRUE(poly.bounding_box() == BOX16(0, 0, 31, 31));
  POLY_BLOB empty;
  EXPECT_TRUE(empty.bounding_box() == BOX16());
}

TEST(PolyBlob, NestingContainmentAndWinding) {
  OUTLINE* a = PolyOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  OUTLINE* same = PolyOutline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  // Crossings are half open in y: the top vertex of an identical polygon is
  // outside, so it decides "not inside" after the corners that lie on edges.
  EXPECT_FALSE(*a < *same);
  // 32767 marks a point that lies on an edge, here the right side and a corner. The point (5, 0)
  // on the level bottom side gives 1, as if it were inside.
  EXPECT_EQ(a->winding_number(FLOAT_POINT{10, 5}), 32767);
  EXPECT_EQ(a->winding_number(FLOAT_POINT{0, 0}), 32767);
  EXPECT_EQ(a->winding_number(FLOAT_POINT{5, 0}), 1);
  EXPECT_EQ(a->winding_number(FLOAT_POINT{5, 5}), 1);
  EXPECT_EQ(a->winding_number(FLOAT_POINT{15, 5}), 0);
  OUTLINE* inner = PolyOutline({{0, 0}, {10, 0}, {5, 5}});  // corners on a's edges, then inside
  // The corners at (0, 0) and (10, 0) give 32767 and settle nothing; (5, 5) gives 1 and decides.
  EXPECT_TRUE(*inner < *a);
  EXPECT_FALSE(*a < *inner);
  OUTLINE::destroyer(inner);
  OUTLINE* touching = PolyOutline({{11, 0}, {20, 0}, {20, 10}, {11, 10}});  // boxes touch at x = 11
  EXPECT_FALSE(*touching < *a);
  OUTLINE_LIST flat;
  OUTLINE* small1 = PolyOutline({{2, 2}, {4, 2}, {4, 4}, {2, 4}});
  OUTLINE* far = PolyOutline({{50, 50}, {60, 50}, {60, 60}});
  OUTLINE* small2 = PolyOutline({{6, 6}, {8, 6}, {8, 8}, {6, 8}});
  for (auto* o : {small1, far, small2}) flat.append_element(o);
  POLY_BLOB blob(&flat, 1, 2, 3, 1.0f, 1.0f);
  // The constructor takes the outlines out of the list, so the blob is now their owner.
  EXPECT_TRUE(flat.is_empty());
  // Puts the square into the blob and moves the outlines inside it to its children, in their
  // order. Of small1, far and small2, only far stays beside it.
  insert_nested(a, &blob.outlines);
  ASSERT_EQ(blob.outlines.length(), 2);
  EXPECT_EQ(blob.outlines.first_outline(), a);
  ASSERT_EQ(a->children.length(), 2);
  EXPECT_EQ(a->children.first_outline(), small1);
  EXPECT_EQ(a->children.last, small2);
  EXPECT_EQ(blob.flag0, 0);
  // These two were only compared and never put into a list; the others go with the blob.
  OUTLINE::destroyer(same);
  OUTLINE::destroyer(touching);
}

TEST(PolyBlob, TransformsFollowTheirRounding) {
  OUTLINE* o = PolyOutline({{0, 0}, {1, 0}, {1, 5}, {0, 5}});
  o->move(FLOAT_POINT{0.5f, 0.25f});
  // The corners now span 0.5 to 1.5 and 0.25 to 5.25, and the box grows outwards to whole numbers.
  EXPECT_TRUE(o->box == BOX16(0, 0, 3, 7));
  // The start is rounded to the nearest whole number instead: 0.5 becomes 1 and 0.25 becomes 0.
  EXPECT_EQ(o->start, ICOORD(1, 0));
  o->compute_bb();
  // The vector (0, 1) is a quarter turn that takes (x, y) to (-y, x), so the first corner (0.5,
  // 0.25) becomes (-0.25, 0.5).
  o->rotate(FLOAT_POINT{0.0f, 1.0f});
  EXPECT_GE(o->box.right - o->box.left, 1);
  EXPECT_GE(o->box.top - o->box.bottom, 1);
  POLY_POINT* p = o->points.first_point();
  EXPECT_FLOAT_EQ(p->pos.x, -0.25f);
  EXPECT_FLOAT_EQ(p->pos.y, 0.5f);
  float area_before = o->area();
  o->reverse();
  // Only the direction changes, so the area keeps its size and flips its sign, and the first point
  // stays first.
  EXPECT_FLOAT_EQ(o->area(), -area_before);
  EXPECT_FLOAT_EQ(o->points.first_point()->pos.x, -0.25f);
  OUTLINE::destroyer(o);
}

TEST(PolyBlob, OutlineFromStepsAndQuarterTurn) {
  const int8_t steps[] = {10, 0, 0, 10, -10, 0, 0, -10, 99, 99};  // the last pair is never reached
  OUTLINE* o = new OUTLINE;
  // The steps are pairs of x and y: (5, 5), (15, 5), (15, 15), (5, 15) and back. No length is
  // passed, so the steps must lead back to the start, where reading ends.
  ASSERT_EQ(o->from_steps(ICOORD(5, 5), steps, ICOORD(5, 5), ICOORD(15, 15), false), 1);
  EXPECT_EQ(o->points.length(), 4);
  EXPECT_FLOAT_EQ(o->area(), 100.0f);
  EXPECT_TRUE(o->box == BOX16(5, 5, 15, 15));
  OUTLINE* r = new OUTLINE;
  ASSERT_EQ(r->from_steps(ICOORD(5, 5), steps, ICOORD(5, 5), ICOORD(15, 15), true), 1);
  // The last argument turns the direction round, which makes the area negative; the outline still
  // begins at the same point.
  EXPECT_FLOAT_EQ(r->area(), -100.0f);
  EXPECT_FLOAT_EQ(r->points.first_point()->pos.x, 5.0f);
  OUTLINE_LIST list;
  list.append_element(o);
  POLY_BLOB blob(&list, 0, 0, 0, 1, 1);
  blob.rotate90();
  // The turn takes (x, y) to (-y, x): y from 5 to 15 becomes x from -15 to -5, and x from 5 to 15
  // becomes y.
  EXPECT_TRUE(blob.bounding_box() == BOX16(-15, 5, -5, 15));
  EXPECT_FLOAT_EQ(blob.area(), 100.0f);
  OUTLINE::destroyer(r);
}

TEST(PolyBlob, RefusedShearLeavesBlobWhole) {
  OUTLINE_LIST list;
  list.append_element(PolyOutline({{100, 0}, {110, 0}, {110, 10}, {100, 10}}));
  list.append_element(PolyOutline({{2, 20}, {8, 20}, {8, 30}, {2, 30}}));
  POLY_BLOB blob(&list, 0, 0, 0, 1, 1);
  SLINK* before_link = nullptr;
  ASSERT_EQ(POLY_BLOB::copier(&blob, &before_link), 1);
  std::string before = CaptureBytes([&](FILE* f) { POLY_BLOB::serialise(f, &blob); });
  // The first outline shears fine; the second's start would go left of 0.
  EXPECT_EQ(blob.shear(-1.0f, 0.0f), 0);
  // With x - y the second start would be 2 - 20 = -18, so the call is refused. The first outline
  // could have been sheared alone, hence the comparison of the whole stored blob: a refusal must
  // leave no part changed.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { POLY_BLOB::serialise(f, &blob); }), before);
  EXPECT_EQ(blob.shear(0.5f, 0.0f), 1);
  EXPECT_NE(CaptureBytes([&](FILE* f) { POLY_BLOB::serialise(f, &blob); }), before);
  POLY_BLOB::destroyer(before_link);
}

TEST(PolyBlob, StoredFormAndNormalisedCopy) {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(40, 10, 60, 30));
  list.append_element(MakeRect(45, 15, 55, 25, true));
  C_BLOB cblob(&list, 1.0f, 1.0f);
  POLY_BLOB* blob = new POLY_BLOB;
  ASSERT_EQ(blob->from_c_blob(&cblob, 20.0f), 1);
  std::string bytes = CaptureBytes([&](FILE* f) { EXPECT_EQ(POLY_BLOB::serialise(f, blob), 1); });
  FILE* in = StreamOf(bytes);
  SLINK* back = nullptr;
  ASSERT_EQ(POLY_BLOB::de_serialise(in, &back), 1);
  fclose(in);
  // Storing what was read gives the same bytes, which covers the nested hole as well as the outer
  // outline.
  EXPECT_EQ(CaptureBytes([&](FILE* f) { POLY_BLOB::serialise(f, back); }), bytes);
  ExpectTruncationsRefused(bytes, 11, &POLY_BLOB::de_serialise);
  POLY_BLOB::destroyer(back);

  TEXT_ROW row;
  int32_t starts[2] = {0, 200};
  double coefficients[3] = {0, 0.1, 5};  // baseline y = 0.1 x + 5
  ASSERT_EQ(row.init_from_spline(1, starts, coefficients, 0, 0, 20.0f, 5, -5), 1);
  NORM_TRANSFORM transform;
  POLY_BLOB* normalised = nullptr;
  ASSERT_EQ(blob->normalised_copy(&row, &transform, &normalised), 1);
  // Baseline at the centre (x = 50.5) maps to 64 and 20 units of x-height to 128.
  BOX16 box = normalised->bounding_box_recomputed();
  // The baseline at 50.5 is 0.1 * 50.5 + 5 = 10.05 and the scale 128 / 20 = 6.4, so the bottom at
  // 10 lands on 64 - 0.32 = 63.68, and its floor is 63.
  EXPECT_NEAR(box.bottom, floor(64 + (10 - 10.05) * 6.4), 1);
  EXPECT_NEAR(box.top - box.bottom, 20 * 6.4 + 1, 1.5);
  EXPECT_FLOAT_EQ(transform.scale_factor(), 6.4f);
  // Needs the transform that normalised_copy filled in; the same values lead back to the page
  // position, to within a unit of rounding.
  normalised->baseline_denormalise(&transform);
  BOX16 restored = normalised->bounding_box_recomputed();
  EXPECT_NEAR(restored.left, 40, 1);
  POLY_BLOB::destroyer(normalised);
  POLY_BLOB::destroyer(blob);
}

TEST(PolyBlob, ListsCountAsText) {
  OUTLINE* o = PolyOutline({{0, 0}, {4, 0}, {4, 4}});
  OUTLINE_LIST outlines;
  outlines.append_element(o);
  PBLOB_LIST blobs;
  blobs.append_element(new POLY_BLOB(&outlines, 0, 0, 0, 1, 1));
  std::string text = CaptureBytes([&](FILE* f) {
    blobs.text_dump(f);
    blobs.first_blob()->outlines.text_dump(f);
    o->points.text_dump(f);
  });
  // The text form of a list is just its count: one blob, one outline, three points.
  EXPECT_EQ(text, "1\n1\n3\n");
  FILE* in = StreamOf(text);
  PBLOB_LIST blobs_back;
  OUTLINE_LIST outlines_back;
  POLY_POINT_LIST points_back;
  ASSERT_EQ(blobs_back.text_de_dump(in), 1);
  ASSERT_EQ(outlines_back.text_de_dump(in), 1);
  ASSERT_EQ(points_back.text_de_dump(in), 1);
  fclose(in);
  // Since only counts were stored, reading makes that many blank elements: a blob without
  // outlines, an outline with a null box, three points. The lists must be read in the order they
  // were written.
  EXPECT_TRUE(blobs_back.first_blob()->outlines.is_empty());
  EXPECT_FLOAT_EQ(blobs_back.first_blob()->y_scale, 1.0f);
  EXPECT_TRUE(outlines_back.first_outline()->box.null_box());
  EXPECT_EQ(points_back.length(), 3);
}

TEST(PolyBlob, BlobsOfEitherKind) {
  PBLOB_LIST polys;
  C_BLOB_LIST outlines;
  for (int x : {30, 10, 20}) {
    POLY_BLOB* p = new POLY_BLOB;
    C_BLOB* c = RectBlob(x, 0, x + 5, 5);
    // The conversion only reads the chain-coded blob, which then goes into its own list.
    p->from_c_blob(c, 5);
    polys.append_element(p);
    outlines.append_element(c);
  }
  for (bool poly : {true, false}) {
    // Both lists are passed as plain links, so the flag is all that tells the functions which type
    // the elements have; it must match the list.
    SLINK_LIST* list = poly ? static_cast<SLINK_LIST*>(&polys) : static_cast<SLINK_LIST*>(&outlines);
    ASSERT_EQ(sort_blobs_by_kind(list, poly), 1);
    std::vector<int> lefts;
    for_each_element<SLINK>(*list, [&](SLINK* b) { lefts.push_back(blob_box_by_kind(b, poly).left); });
    EXPECT_EQ(lefts, (std::vector<int>{10, 20, 30}));
    SLINK* outline = blob_outlines_by_kind(list->first(), poly)->first();
    EXPECT_EQ(outline_box(outline, poly).left, 10);
  }
}

TEST(PolyBlob, WordTurnsPolygonal) {
  WERD* word = RectWord(0, 3);
  word->rejected_blobs.append_element(RectBlob(100, 0, 104, 10));
  WERD* poly = nullptr;
  ASSERT_EQ(word->poly_copy(&poly, 10.0f), 1);
  EXPECT_TRUE(poly->polygonal());
  EXPECT_EQ(poly->blobs.length(), 3);
  EXPECT_EQ(poly->rejected_blobs.length(), 1);
  // The rejected blob counts in the word's box: its right side at 104 gives 105.
  EXPECT_TRUE(poly->bounding_box() == BOX16(0, 0, 105, 11));
  sdk_instance instance;
  word->scale(&instance, 2.0f);
  // The word still holds chain-coded outlines and cannot be scaled; the refusal is left as a code
  // in the instance.
  EXPECT_EQ(instance.error.code, -1505);
  poly->scale(&instance, 2.0f);
  EXPECT_EQ(poly->bounding_box().right, 105);  // rejected blobs are not scaled
  EXPECT_EQ(static_cast<POLY_BLOB*>(poly->blobs.first())->bounding_box().right, 14);
  // Stored and read back with both lists polygonal.
  std::string bytes = CaptureBytes([&](FILE* f) { EXPECT_EQ(WERD::serialise(f, poly), 1); });
  FILE* in = StreamOf(bytes);
  SLINK* back = nullptr;
  ASSERT_EQ(WERD::de_serialise(in, &back), 1);
  fclose(in);
  EXPECT_EQ(CaptureBytes([&](FILE* f) { WERD::serialise(f, back); }), bytes);
  WERD* again = nullptr;
  // A word that is already polygonal can be copied this way too.
  ASSERT_EQ(static_cast<WERD*>(back)->poly_copy(&again, 10.0f), 1);
  EXPECT_EQ(again->blobs.length(), 3);
  // Each of the four words owns its blobs, so each is deleted.
  for (SLINK* w : {static_cast<SLINK*>(word), static_cast<SLINK*>(poly), back, static_cast<SLINK*>(again)})
    delete_werd(w);
}

// 500 random polygons: areas against numpy's shoelace, winding numbers and
// scan-line intervals against an independent crossing count.
TEST(PolyBlob, RandomPolygonsAgreeWithPython) {
  // A writable array, because mkstemp replaces the X characters in place with the name it chose.
  char name[] = "/tmp/engine_polygonsXXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  // A fixed seed gives the same polygons in each run, so a mismatch can be repeated.
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> coord(0, 120), count(3, 12);
  for (int k = 0; k < 500; ++k) {
    int n = count(rng);
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < n; ++i) v.push_back({coord(rng), coord(rng)});
    std::vector<std::pair<float, float>> fv;
    // The same corners build two objects: the outline gives the area, the polygon block the
    // winding numbers and line segments.
    ICOORDELT_LIST points;
    for (auto& p : v) {
      fv.push_back({static_cast<float>(p.first), static_cast<float>(p.second)});
      points.append_point(ICOORD(static_cast<int16_t>(p.first), static_cast<int16_t>(p.second)));
    }
    OUTLINE* outline = PolyOutline(fv);
    POLYGON_BLOCK poly(&points, 1);
    // The script depends on this format: a P line with corner count and area, one line per corner,
    // W lines with a point and its winding number, and L lines with a height and its segments as
    // pairs.
    fprintf(f, "P %d %.6f\n", n, outline->area());
    for (auto& p : v) fprintf(f, "%d %d\n", p.first, p.second);
    for (int q = 0; q < 20; ++q) {
      ICOORD pt(static_cast<int16_t>(coord(rng)), static_cast<int16_t>(coord(rng)));
      // The first four points are corners of the polygon, where edge cases arise; with three
      // corners the fourth wraps to the first.
      if (q < 4) pt = ICOORD(static_cast<int16_t>(v[q % n].first), static_cast<int16_t>(v[q % n].second));
      fprintf(f, "W %d %d %d\n", pt.x, pt.y, poly.winding_number(pt));
    }
    for (int q = 0; q < 6; ++q) {
      int16_t y = static_cast<int16_t>(coord(rng));
      ICOORDELT_LIST* segments = nullptr;
      ASSERT_EQ(poly.line_segments(y, &segments), 1);
      fprintf(f, "L %d", y);
      for_each_element<ICOORDELT>(*segments, [&](ICOORDELT* s) { fprintf(f, " %d %d", s->pos.x, s->pos.y); });
      fprintf(f, "\n");
      // Each call makes a new list for the caller, so it is deleted inside the loop.
      delete segments;
    }
    OUTLINE::destroyer(outline);
  }
  // Closing writes out the buffered text, so the script finds the file complete; it also closes
  // the descriptor.
  fclose(f);
  const char* python = getenv("ENGINE_PYTHON");
  std::string command = std::string(python ? python : "/usr/bin/python3") + " " + ENGINE_TEST_DIR +
                        "/polygon_check.py " + name;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512];
  std::string output;
  while (fgets(line, sizeof line, pipe)) output += line;
  // The output was read to its end first, so the script cannot be stuck on a full pipe while
  // pclose waits for it.
  EXPECT_EQ(pclose(pipe), 0) << output;
  unlink(name);
  // A zero exit status alone would not show that all 500 polygons were read, so the count is
  // checked as well.
  EXPECT_NE(output.find("polygons 500 mismatches 0"), std::string::npos) << output;
}

}  // namespace
