/*
 * Checks how the visible edges of a CHOP_BLOB become the closed outlines of a POLY_BLOB. Hidden
 * edges break each loop into runs, and make_poly_blob joins runs whose end positions meet until
 * they close. Most tests build rings with MakeBlob, convert them through the Copy holder and
 * compare corner lists read back by BlobCorners. The others call the conversion or
 * register_outline_fragments directly, because they must alter the source blob first or look at
 * the runs before they are joined.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ccstruct/poly_blob.h"
#include "classify_test_support.h"
#include "wordrec/poly_copy.h"

namespace {

using classify_test::FreeBlob;
using classify_test::MakeBlob;
using classify_test::Ring;
using Corners = std::vector<std::pair<int, int>>;

// Walks the circular point list once from its first element, so the expected lists depend on the
// starting corner as well as the order. The list must not be empty, since the first point is read
// before the end test. Positions are cut to whole numbers, so a fractional difference would not
// show.
Corners OutlineCorners(const OUTLINE* o) {
  Corners out;
  const DLINK* first = o->points.first();
  const DLINK* p = first;
  do {
    const POLY_POINT* q = static_cast<const POLY_POINT*>(p);
    out.push_back({static_cast<int>(q->pos.x), static_cast<int>(q->pos.y)});
    p = p->next;
  } while (p != first);
  return out;
}

std::vector<Corners> BlobCorners(const POLY_BLOB* blob) {
  std::vector<Corners> out;
  // A missing blob gives an empty list, so a test's size check fails before anything is
  // dereferenced.
  if (!blob || blob->outlines.is_empty()) return out;
  const SLINK* first = blob->outlines.first();
  const SLINK* p = first;
  do {
    out.push_back(OutlineCorners(static_cast<const OUTLINE*>(p)));
    p = p->next;
  } while (p != first);
  return out;
}

// Converts in the constructor and frees both blobs in the destructor, so a failed ASSERT that
// leaves the test early still releases them. The poly pointer starts null and stays so when
// nothing is visible.
struct Copy {
  CHOP_BLOB* blob;
  POLY_BLOB* poly = nullptr;
  int status = 0;
  explicit Copy(const std::vector<Ring>& rings, float xs = 1.0f, float ys = 1.0f) : blob(MakeBlob(rings)) {
    status = make_poly_blob(blob, xs, ys, &poly);
  }
  ~Copy() {
    free_poly_blob(poly);
    FreeBlob(blob);
  }
};

TEST(PolyCopy, VisibleLoopComesBackWhole) {
  Copy c({Ring{{{0, 0}, {10, 0}, {10, 20}, {0, 20}}, {}}});
  ASSERT_EQ(1, c.status);
  ASSERT_NE(nullptr, c.poly);
  // One fragment from the point after the loop's start round to itself.
  std::vector<Corners> got = BlobCorners(c.poly);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ((Corners{{10, 0}, {10, 20}, {0, 20}, {0, 0}}), got[0]);
  const OUTLINE* o = static_cast<const OUTLINE*>(c.poly->outlines.first());
  const POLY_POINT* p = static_cast<const POLY_POINT*>(o->points.first());
  // The step leads to the next corner: from (10,0) to (10,20) is (0,20).
  EXPECT_EQ(0.0f, p->vec.x);
  EXPECT_EQ(20.0f, p->vec.y);
}

TEST(PolyCopy, NothingVisibleGivesNoBlob) {
  struct Row {
    const char* name;
    std::vector<Ring> rings;
  } rows[] = {
      {"no outlines", {}},
      {"all hidden", {Ring{{{0, 0}, {10, 0}, {10, 20}, {0, 20}}, {true, true, true, true}}}},
  };
  for (const Row& row : rows) {
    Copy c(row.rings);
    EXPECT_EQ(1, c.status) << row.name;
    EXPECT_EQ(nullptr, c.poly) << row.name;
  }
}

// A flag hides the edge from its own point to the next. The left piece leaves the run (5,10),
// (0,10), (0,0), (5,0), and the right one (5,0), (10,0), (10,10), (5,10). Each tail meets the
// other's head, and the shared corners appear once, giving six.
TEST(PolyCopy, ChoppedPiecesJoinAcrossTheirHiddenSplit) {
  // A square cut at x = 5; each piece's split edge is hidden.
  Copy c({Ring{{{0, 0}, {5, 0}, {5, 10}, {0, 10}}, {false, true, false, false}},
          Ring{{{5, 0}, {10, 0}, {10, 10}, {5, 10}}, {false, false, false, true}}});
  ASSERT_EQ(1, c.status);
  std::vector<Corners> got = BlobCorners(c.poly);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ((Corners{{5, 10}, {0, 10}, {0, 0}, {5, 0}, {10, 0}, {10, 10}}), got[0]);
  const OUTLINE* o = static_cast<const OUTLINE*>(c.poly->outlines.first());
  EXPECT_EQ(0, o->box.left);
  EXPECT_EQ(0, o->box.bottom);
}

TEST(PolyCopy, AnUnmatchedTailDropsTheRestButKeepsClosedOutlines) {
  // A closed square, then a piece whose run ends nowhere, then a square that
  // would close by itself.
  Copy c({Ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}},
          Ring{{{20, 0}, {30, 0}, {30, 10}, {20, 10}}, {false, true, false, false}},
          Ring{{{40, 0}, {50, 0}, {50, 10}, {40, 10}}, {}}});
  ASSERT_EQ(1, c.status);
  std::vector<Corners> got = BlobCorners(c.poly);
  ASSERT_EQ(1u, got.size());
  EXPECT_EQ((Corners{{10, 0}, {10, 10}, {0, 10}, {0, 0}}), got[0]);
}

TEST(PolyCopy, FragmentOrderFollowsOutlinesAndLoops) {
  FRAGMENT_LIST list;
  CHOP_BLOB* blob = MakeBlob({Ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}}, {false, true, false, true, false}},
                              Ring{{{20, 0}, {30, 0}, {30, 10}}, {}}});
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline)
    ASSERT_EQ(1, register_outline_fragments(o, &list));
  ASSERT_EQ(3, list.length());
  // The list is circular and keeps its last element, so the one after it is the first.
  const OUTLINE_FRAGMENT* f = list.last->next;
  // First outline: A is (10,0); runs start at (10,10) and at (0,5).
  EXPECT_EQ(10, f->head_x);
  EXPECT_EQ(10, f->head_y);
  EXPECT_EQ(0, f->tail_x);
  EXPECT_EQ(10, f->tail_y);
  f = f->next;
  EXPECT_EQ(0, f->head_x);
  EXPECT_EQ(5, f->head_y);
  EXPECT_EQ(10, f->tail_x);
  EXPECT_EQ(0, f->tail_y);
  f = f->next;
  EXPECT_EQ(30, f->head_x);  // second outline: from the point after its start
  EXPECT_EQ(0, f->head_y);
  // A loop with no hidden edge is one run that starts and ends at the same point.
  EXPECT_EQ(f->head, f->tail);
  FreeBlob(blob);
}

TEST(PolyCopy, AttributesAndScalesTravel) {
  CHOP_BLOB* blob = MakeBlob({Ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}}});
  // These are set before the conversion, which is why Copy is not used here.
  blob->poly_value = 7;
  blob->join_limit = 3;
  blob->poly_flag = 1;
  POLY_BLOB* poly = nullptr;
  ASSERT_EQ(1, make_poly_blob(blob, 1.5f, 2.0f, &poly));
  ASSERT_NE(nullptr, poly);
  EXPECT_EQ(7, poly->cell_mark);
  EXPECT_EQ(3, poly->cell_join_count);
  EXPECT_EQ(1, poly->all_reversed);
  EXPECT_EQ(1.5f, poly->x_scale);
  EXPECT_EQ(2.0f, poly->y_scale);
  free_poly_blob(poly);
  FreeBlob(blob);
}

TEST(PolyCopy, BrokenRingGivesNothingAndNoError) {
  CHOP_BLOB* blob = MakeBlob({Ring{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {}}});
  EDGE_POINT* third = blob->first_outline->first_point->next_point->next_point;
  EDGE_POINT* fourth = third->next_point;
  third->next_point = nullptr;
  POLY_BLOB* poly = nullptr;
  EXPECT_EQ(1, make_poly_blob(blob, 1.0f, 1.0f, &poly));
  EXPECT_EQ(nullptr, poly);
  // The link is restored so that FreeBlob gets a whole ring, with the fourth point reachable
  // again.
  third->next_point = fourth;
  FreeBlob(blob);
}

}  // namespace
