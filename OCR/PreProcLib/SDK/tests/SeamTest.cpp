/*
 * Exercises seams, sets of up to three splits that divide a blob, from one cut in a ring up to the
 * seams of a whole word. SeamOf builds a seam from pairs of contour points; the tests then cut and
 * undo, join two seams, measure how many blobs a seam reaches over, insert one into an array, and
 * apply one to a blob and take it back. Ring snapshots and the allocator's block count, taken
 * before a step and compared after it, show that undoing restores the points and that a failed
 * call keeps no memory. The last test divides outline lists by position alone, with no seam.
 */
#include <gtest/gtest.h>

#include "vkkrn_memory.h"
#include "wordrec/seam.h"
#include "wordrec/seam_apply.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// A 30 x 20 rectangle with points every 10 units along the long sides.
Points Bar() { return {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {30, 20}, {20, 20}, {10, 20}, {0, 20}}; }

// A contour point that belongs to no ring: everything but its position is zero. Splits keep the
// address of their end points, so a FreePoint has to stay in place for as long as a seam built on
// it is in use.
struct FreePoint {
  EDGE_POINT point = {};
  FreePoint(int x, int y) {
    point.x = static_cast<int16_t>(x);
    point.y = static_cast<int16_t>(y);
  }
};

// Builds a seam with one split per pair, in the order given. At most three pairs fit; slots
// without a pair stay null, and an empty list gives a seam with a cut position and no split.
// EXPECT is used because the fatal ASSERT macros cannot return from a function that yields a
// value. The caller releases the seam or hands it to a seam array.
CHOP_SEAM* SeamOf(float score, int cut_x, std::vector<std::pair<EDGE_POINT*, EDGE_POINT*>> ends) {
  CHOP_SPLIT* splits[3] = {};
  for (size_t i = 0; i < ends.size(); ++i) EXPECT_EQ(make_split(ends[i].first, ends[i].second, &splits[i]), 1);
  CHOP_SEAM* seam = nullptr;
  EXPECT_EQ(make_seam(score, static_cast<int16_t>(cut_x), splits[0], splits[1], splits[2], &seam), 1);
  return seam;
}

}  // namespace

TEST(Seam, CutAndUncutRestoresTheRingExactly) {
  EDGE_POINT* ring = MakeRing(Bar());
  auto before = Snapshot(ring);
  EDGE_POINT* a = PointAt(ring, 2);
  EDGE_POINT* b = PointAt(ring, 5);
  ASSERT_EQ(cut_outline_between(a, b), 1);
  // Two closed rings: a, copy of b, (10,20), (0,20), (0,0), (10,0); and b,
  // copy of a, (30,0), (30,20).
  EXPECT_EQ(RingLength(a), 6);
  // The cut adds one copy of each end point, so the eight points become ten: six in the ring of a
  // and four in that of b.
  EXPECT_EQ(RingLength(b), 4);
  EXPECT_EQ(a->next_point->x, 20);
  EXPECT_EQ(a->next_point->y, 20);
  // The step has to match the new neighbour: from a at (20,0) to the copy of b at (20,20) is 20
  // upwards.
  EXPECT_EQ(a->step_y, 20);
  EXPECT_EQ(b->next_point->y, 0);
  uncut_outline_between(a, b);
  EXPECT_EQ(Snapshot(ring), before);
  FreeRing(ring);
}

TEST(Seam, CutWithoutMemoryLeavesTheRingAsItWas) {
  EDGE_POINT* ring = MakeRing(Bar());
  auto before = Snapshot(ring);
  int64_t limit = V_GetMemoryLimit();
  // Counted after the ring is built, so that a block left behind by the failed cut would show as a
  // difference.
  int64_t blocks = V_GetMemoryBlockCount();
  // Room for one point: the cut needs two.
  V_SetMemoryLimit(V_GetMemoryInUse() + static_cast<int64_t>(sizeof(EDGE_POINT)) + 8);
  // The status is stored and checked only once the old limit is back, so that the checks and the
  // snapshot do not run under the tight limit.
  int status = cut_outline_between(PointAt(ring, 2), PointAt(ring, 5));
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(Snapshot(ring), before);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  FreeRing(ring);
}

TEST(Seam, JoinTable) {
  FreePoint p[8] = {{0, 0}, {0, 10}, {5, 0}, {5, 10}, {9, 0}, {9, 10}, {12, 0}, {12, 10}};
  // same_as_p0 has the coordinates of p[0] at another address, and other matches no point of p.
  // The row using them is refused for one shared position, which shows that points are compared by
  // place and not by pointer.
  FreePoint same_as_p0(0, 0), other(1, 10);
  struct Case {
    const char* name;
    std::vector<std::pair<EDGE_POINT*, EDGE_POINT*>> first, second;
    int cut1, cut2;
    // Refusal is not an error: join_seams still returns 1 and leaves the result null. Two and two
    // splits are refused since four do not fit into a seam's three places; one and two make
    // exactly three.
    int splits;  // -1: refused
    // Mean of both cut positions, rounded towards zero: 10 and 13 give 23 / 2 = 11, and -3 and 0
    // give -3 / 2 = -1, not -2.
    int cut;
  } cases[] = {
      {"two and two", {{&p[0].point, &p[1].point}, {&p[2].point, &p[3].point}},
       {{&p[4].point, &p[5].point}, {&p[6].point, &p[7].point}}, 10, 13, -1, 0},
      {"one and two", {{&p[0].point, &p[1].point}}, {{&p[4].point, &p[5].point}, {&p[6].point, &p[7].point}}, 10, 13, 3,
       11},
      {"negative mean", {{&p[0].point, &p[1].point}}, {{&p[4].point, &p[5].point}}, -3, 0, 2, -1},
      {"shared position, other record", {{&p[0].point, &p[1].point}}, {{&same_as_p0.point, &other.point}}, 0, 0, -1, 0},
      {"second without split", {{&p[0].point, &p[1].point}}, {}, 4, 8, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_SEAM* s1 = SeamOf(1.5f, c.cut1, c.first);
    CHOP_SEAM* s2 = SeamOf(2.0f, c.cut2, c.second);
    CHOP_SEAM* joined = nullptr;
    EXPECT_EQ(join_seams(s1, s2, &joined), 1);
    if (c.splits < 0) {
      EXPECT_EQ(joined, nullptr);
    } else {
      ASSERT_NE(joined, nullptr);
      EXPECT_EQ(seam_split_count(joined), c.splits);
      EXPECT_FLOAT_EQ(joined->score, 3.5f);
      EXPECT_EQ(joined->cut_x, c.cut);
      // The join owns fresh splits: the sources are untouched.
      EXPECT_NE(joined->first_split, s1->first_split);
      EXPECT_EQ(seam_split_count(s1), static_cast<int>(c.first.size()));
    }
    // In the refused rows joined is null here, so release_seam has to accept null.
    release_seam(joined);
    release_seam(s1);
    release_seam(s2);
  }
}

TEST(Seam, JoinWithoutMemoryLeavesNothing) {
  // One split and two: the join makes three splits and one seam. With room
  // for fewer records it fails and keeps none; the splits land in order.
  FreePoint p[6] = {{0, 0}, {0, 10}, {5, 0}, {5, 10}, {9, 0}, {9, 10}};
  CHOP_SEAM* s1 = SeamOf(1.0f, 2, {{&p[0].point, &p[1].point}});
  CHOP_SEAM* s2 = SeamOf(0.5f, 6, {{&p[2].point, &p[3].point}, {&p[4].point, &p[5].point}});
  s1->reach_left = 3;
  s1->reach_right = 1;
  s2->reach_left = s2->reach_right = 7;
  const int64_t limit = V_GetMemoryLimit();
  const int64_t needed = 3 * sizeof(CHOP_SPLIT) + sizeof(CHOP_SEAM);
  // With these amounts of room the join fails at different points of its work, down to one byte
  // short of success; the last amount is exactly enough and has to succeed.
  for (int64_t room : {int64_t{0}, int64_t{16}, int64_t{47}, needed - 1, needed}) {
    SCOPED_TRACE(room);
    const int64_t blocks = V_GetMemoryBlockCount();
    V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + room);
    // Starts as a non-null dummy, so the null check below proves that a failing join writes its
    // result too.
    CHOP_SEAM* joined = reinterpret_cast<CHOP_SEAM*>(1);
    const int status = join_seams(s1, s2, &joined);
    V_SetMemoryLimit(limit);
    if (room < needed) {
      EXPECT_EQ(status, 2);
      EXPECT_EQ(joined, nullptr);
      EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
      continue;
    }
    ASSERT_EQ(status, 1);
    ASSERT_NE(joined, nullptr);
    // Three splits and the seam itself, one block each.
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 4);
    EXPECT_FLOAT_EQ(joined->score, 1.5f);
    EXPECT_EQ(joined->cut_x, 4);
    // Both reaches come from the first seam; the 7s of the second are not taken over.
    EXPECT_EQ(joined->reach_left, 3);
    EXPECT_EQ(joined->reach_right, 1);
    // The split of the first seam comes first, then those of the second in their own order. The
    // end points are the same records as in the sources, not copies.
    EXPECT_EQ(joined->first_split->end_a, &p[0].point);
    EXPECT_EQ(joined->second_split->end_a, &p[2].point);
    EXPECT_EQ(joined->third_split->end_b, &p[5].point);
    release_seam(joined);
  }
  release_seam(s1);
  release_seam(s2);
}

TEST(Seam, SharingPointsWantsASplitInTheSecondSeam) {
  FreePoint a(0, 0), b(0, 10);
  CHOP_SEAM* with_split = SeamOf(0, 0, {{&a.point, &b.point}});
  CHOP_SEAM* without = SeamOf(0, 0, {});
  EXPECT_FALSE(seams_share_points(with_split, without));
  EXPECT_TRUE(seams_share_points(with_split, with_split));
  // A null first seam shares nothing and gives false.
  EXPECT_FALSE(seams_share_points(nullptr, with_split));
  release_seam(with_split);
  release_seam(without);
}

TEST(Seam, ReachesOverTheWordsBlobs) {
  Engine e;
  // The boxes leave gaps of two units between them, so each named point below lies in one blob
  // only, and nowhere in none.
  CHOP_BLOB* b0 = MakeBlob({Rect(0, 0, 10, 20)});
  CHOP_BLOB* b1 = MakeBlob({Rect(12, 0, 22, 20)});
  CHOP_BLOB* b2 = MakeBlob({Rect(24, 0, 34, 20)});
  b0->next_blob = b1;
  b1->next_blob = b2;
  FreePoint in0a(2, 0), in0b(8, 20), in1a(14, 0), in1b(20, 20), in2a(26, 0), in2b(30, 20), nowhere(100, 100);
  struct Case {
    const char* name;
    std::vector<std::pair<EDGE_POINT*, EDGE_POINT*>> splits;
    // Number of blobs past b1 in that direction at which the farthest split lies; 0 means b1
    // itself or no split, -1 that some split was not found whole in one blob. For "split in each"
    // the right walk finds the splits at 0 and 1 and gives 1, while the left walk never meets the
    // one in b2 and gives -1.
    int right_from_b1, left_from_b1;
  } cases[] = {
      {"no split", {}, 0, 0},
      {"in the right neighbour", {{&in1a.point, &in1b.point}}, 0, 0},
      {"one further right", {{&in2a.point, &in2b.point}}, 1, -1},
      {"one further left", {{&in0a.point, &in0b.point}}, -1, 1},
      {"ends in two blobs", {{&in1a.point, &in2b.point}}, -1, -1},
      {"split in each", {{&in1a.point, &in1b.point}, {&in2a.point, &in2b.point}}, 1, -1},
      {"lost", {{&nowhere.point, &nowhere.point}}, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_SEAM* seam = SeamOf(0, 0, c.splits);
    EXPECT_EQ(seam_reach_right(seam, b1), c.right_from_b1);
    // The leftward search is also given b0, the first blob of the word; the rightward one needs
    // only its starting blob.
    EXPECT_EQ(seam_reach_left(&e.instance, seam, b0, b1), c.left_from_b1);
    release_seam(seam);
  }
  // The first blob itself is tested once.
  CHOP_SEAM* seam = SeamOf(0, 0, {{&in0a.point, &in0b.point}});
  EXPECT_EQ(seam_reach_left(&e.instance, seam, b0, b0), 0);
  release_seam(seam);
  FreeBlob(b0);
  FreeBlob(b1);
  FreeBlob(b2);
}

TEST(Seam, InsertionUpdatesReachesAndChecksFit) {
  Engine e;
  // Word after the cut of blob 1: b0, b1 (left piece), b1r (right piece), b2.
  CHOP_BLOB* b0 = MakeBlob({Rect(0, 0, 10, 20)});
  CHOP_BLOB* b1 = MakeBlob({Rect(12, 0, 16, 20)});
  CHOP_BLOB* b1r = MakeBlob({Rect(18, 0, 22, 20)});
  CHOP_BLOB* b2 = MakeBlob({Rect(24, 0, 34, 20)});
  b0->next_blob = b1;
  b1->next_blob = b1r;
  b1r->next_blob = b2;
  FreePoint in2a(26, 0), in2b(30, 20), in1ra(19, 0), in1rb(21, 20), gone(15, 40);
  SEAM_ARRAY* seams = nullptr;
  ASSERT_EQ(new_seam_array(&seams), 1);
  EXPECT_EQ(seams->capacity, 20);
  // Seam 0 reaches past the cut blob into b2; seam 1 sits between the old
  // blob 1 and b2.
  CHOP_SEAM* spanning = SeamOf(0, 11, {{&in2a.point, &in2b.point}});
  // Counted before the cut: from the old blob 1 at 0, b2 is at 1. With the right piece linked in
  // between, b2 is at 2, which is the value expected after the insertion.
  spanning->reach_right = 1;
  CHOP_SEAM* right_seam = SeamOf(0, 23, {});
  ASSERT_EQ(append_seam(seams, spanning, &seams), 1);
  ASSERT_EQ(append_seam(seams, right_seam, &seams), 1);
  // The index is where the new seam would go, b1 is the left piece of the cut blob and b0 the
  // first blob. Both pieces are already linked into the word at this point.
  EXPECT_TRUE(seam_fits_at(&e.instance, seams, 1, b1, b0));
  CHOP_SEAM* fresh = SeamOf(0, 17, {});
  ASSERT_EQ(insert_seam_at(&e.instance, seams, 1, fresh, b1, b0, &seams), 1);
  EXPECT_EQ(seam_count(seams), 3);
  EXPECT_EQ(seam_at(seams, 1), fresh);
  EXPECT_EQ(seam_at(seams, 2), right_seam);
  EXPECT_EQ(spanning->reach_right, 2);  // it spans the cut blob: one more
  // This seam moved from index 1 to 2, but its left reach of 0 does not extend past the cut blob
  // and so stays.
  EXPECT_EQ(right_seam->reach_left, 0);

  // A seam ending exactly in the cut blob is walked again: its split now
  // lies in neither piece, so the new seam does not fit.
  CHOP_SEAM* ending = SeamOf(0, 11, {{&gone.point, &in1ra.point}});
  ending->reach_right = 0;
  ending->reach_left = 5;  // nothing to walk on its right
  SEAM_ARRAY* other = nullptr;
  ASSERT_EQ(new_seam_array(&other), 1);
  ASSERT_EQ(append_seam(other, ending, &other), 1);
  EXPECT_FALSE(seam_fits_at(&e.instance, other, 1, b1, b0));
  // Inserting at 0 tests nothing on the left (and this seam's left reach
  // does not end in the cut blob).
  EXPECT_TRUE(seam_fits_at(&e.instance, other, 0, b0, b0));
  // Only the arrays are released; the seams appended or inserted went over to them and get no
  // release_seam of their own.
  release_seam_array(other);
  release_seam_array(seams);
  for (CHOP_BLOB* b : {b0, b1, b1r, b2}) FreeBlob(b);
}

TEST(SeamApply, OneSplitSeamCutsAndRejoinsExactly) {
  CHOP_BLOB* blob = MakeBlob({Bar()});
  EDGE_POINT* ring = blob->first_outline->first_point;
  auto before = Snapshot(ring);
  // Taken before the seam and the right blob are made, so the later comparison covers both of
  // these and the records created by the cut.
  int64_t blocks = V_GetMemoryBlockCount();
  CHOP_SEAM* seam = SeamOf(1.0f, 20, {{PointAt(ring, 2), PointAt(ring, 5)}});
  CHOP_BLOB* right = new_blob_record();
  ASSERT_EQ(apply_seam_to_blob(blob, right, seam), 1);
  ASSERT_EQ(OutlineCount(blob), 1);
  ASSERT_EQ(OutlineCount(right), 1);
  const CHOP_OUTLINE* l = blob->first_outline;
  const CHOP_OUTLINE* r = right->first_outline;
  EXPECT_EQ(l->box_left, 0);
  EXPECT_EQ(l->box_right, 20);
  EXPECT_EQ(r->box_left, 20);
  EXPECT_EQ(r->box_right, 30);
  // Eight points of the bar and the two copies made by the cut.
  EXPECT_EQ(RingLength(l->first_point) + RingLength(r->first_point), 10);
  ASSERT_EQ(rejoin_blob_pieces(blob, right, seam), 1);
  ASSERT_EQ(OutlineCount(blob), 1);
  const CHOP_OUTLINE* o = blob->first_outline;
  EXPECT_EQ(o->box_left, 0);
  EXPECT_EQ(o->box_bottom, 0);
  EXPECT_EQ(o->box_right, 30);
  EXPECT_EQ(o->box_top, 20);
  // ring is the starting point noted before the cut, so the rejoined outline has to run through it
  // again with the same points.
  EXPECT_EQ(Snapshot(ring), before);
  release_seam(seam);
  // The test frees no right blob itself, so the equal count shows that rejoin_blob_pieces consumed
  // it together with its outline record. right must not be used after a rejoin with a seam.
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);  // no record left over
  FreeBlob(blob);
}

TEST(SeamApply, SeamWithoutSplitDividesByCentres) {
  CHOP_BLOB* blob = MakeBlob({Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), Rect(30, 0, 40, 10)});
  // With no split the cut position alone decides. The centres are 5, 15 and 35 against a cut at
  // 15: the first stays, the other two go right.
  CHOP_SEAM* seam = SeamOf(0, 15, {});
  CHOP_BLOB* right = new_blob_record();
  ASSERT_EQ(apply_seam_to_blob(blob, right, seam), 1);
  EXPECT_EQ(OutlineCount(blob), 1);
  EXPECT_EQ(OutlineCount(right), 2);  // the centre at 15 goes right
  EXPECT_EQ(right->first_outline->box_left, 10);
  // It returns 1 and leaves the right blob alive, which the next call still needs.
  ASSERT_EQ(rejoin_blob_pieces(blob, right, nullptr), 1);  // a null seam does nothing
  ASSERT_EQ(rejoin_blob_pieces(blob, right, seam), 1);
  EXPECT_EQ(OutlineCount(blob), 3);
  release_seam(seam);
  FreeBlob(blob);
}

TEST(SeamApply, PiecesAreSwappedIntoLeftToRightOrder) {
  CHOP_BLOB* blob = new_blob_record();
  CHOP_BLOB* right = new_blob_record();
  CHOP_BLOB* a = MakeBlob({Rect(50, 0, 60, 10)});
  CHOP_BLOB* b = MakeBlob({Rect(0, 0, 10, 10)});
  blob->first_outline = a->first_outline;
  right->first_outline = b->first_outline;
  // The outlines now belong to blob and right. Without clearing these pointers two blobs would own
  // each list; a and b are later freed as bare records.
  a->first_outline = b->first_outline = nullptr;
  // The outline lists change places, not the blob records, so the callers' pointers blob and right
  // keep their meaning of left and right.
  order_pieces_left_to_right(blob, right);
  EXPECT_EQ(blob->first_outline->box_left, 0);
  EXPECT_EQ(right->first_outline->box_left, 50);
  // Undoing with an empty blob takes the right piece's list over.
  CHOP_SEAM* seam = SeamOf(0, 30, {});
  CHOP_OUTLINE* moved = blob->first_outline;
  blob->first_outline = nullptr;
  // The outline taken out of blob needs an owner until the end, so that it can be freed with a
  // blob.
  CHOP_BLOB* holder = MakeBlob({});
  holder->first_outline = moved;
  ASSERT_EQ(rejoin_blob_pieces(blob, right, seam), 1);
  EXPECT_EQ(OutlineCount(blob), 1);
  EXPECT_EQ(blob->first_outline->box_left, 50);
  release_seam(seam);
  FreeBlob(blob);
  FreeBlob(holder);
  free_blob_record(a);
  free_blob_record(b);
}

TEST(SeamApply, DuplicateRecordsAreThoseOfOneRing) {
  // Two different rings with the same box both stay; a second record of the
  // same ring goes.
  CHOP_BLOB* blob = MakeBlob({Rect(0, 0, 10, 10), Rect(0, 0, 10, 10)});
  CHOP_OUTLINE* again = new_outline_record();
  // The second record starts one point further along the same ring, so comparing starting points
  // alone would miss it. It goes between the two genuine outlines, whose equal boxes show that the
  // box alone must not decide either.
  again->first_point = blob->first_outline->first_point->next_point;
  compute_outline_box(again);
  again->next_outline = blob->first_outline->next_outline;
  blob->first_outline->next_outline = again;
  drop_duplicate_outlines(blob);
  EXPECT_EQ(OutlineCount(blob), 2);
  EXPECT_NE(blob->first_outline->next_outline, again);
  FreeBlob(blob);
}

TEST(SeamApply, DivisionsWithoutCutting) {
  struct Case {
    const char* name;
    std::vector<Points> rings;
    // At x = 10 a right edge of 10 counts as right; at 11 it counts as left. For the nearer edge
    // at 42, the first outline's right edge 40 is 2 away and its left edge 42, so it stays left;
    // the second is nearest at its left edge 45 and goes right.
    int which;  // 0 right edge, 1 left edge, 2 nearer edge, 3 gap, 4 combined (flag on)
    int x;
    // An undone division puts the whole list back on the left. The mark at 101 to 104 stays
    // divided beside one outline but returns when two stand to its left, giving 3 and 0.
    int left_count, right_count;
    // Only the gap and combined ways report these. The gap from 40 to 80 gives its middle, 60. The
    // combined way answers 33 under rule 1 for a total width of 100, and 1000 under rule 0 when
    // nothing divides.
    int result, rule, x_out;
  } cases[] = {
      {"right edge equal to x goes right", {Rect(0, 60, 10, 190), Rect(10, 60, 30, 190)}, 0, 10, 0, 2, 0, 0, 0},
      {"right edge divides", {Rect(0, 60, 10, 190), Rect(12, 60, 30, 190)}, 0, 11, 1, 1, 0, 0, 0},
      {"under the left group: undone",
       {Rect(0, 100, 10, 190), {{5, 60}, {30, 60}, {30, 195}, {5, 195}, {5, 192}, {27, 192}, {27, 80}, {5, 80}}},
       0, 11, 2, 0, 0, 0, 0},
      {"left edge, two outlines stand", {Rect(0, 60, 100, 190), Rect(101, 180, 104, 184)}, 1, 100, 1, 1, 0, 0, 0},
      {"left edge, small mark high up: undone",
       {Rect(0, 60, 50, 190), Rect(52, 60, 100, 190), Rect(101, 180, 104, 184)}, 1, 100, 3, 0, 0, 0, 0},
      {"nearer edge", {Rect(0, 60, 40, 190), Rect(45, 60, 100, 190)}, 2, 42, 1, 1, 0, 0, 0},
      {"gap with no middle", {Rect(0, 60, 40, 190), Rect(80, 60, 120, 190)}, 3, 0, 1, 1, 1, 0, 60},
      {"equal gaps", {Rect(0, 60, 20, 190), Rect(40, 60, 60, 190), Rect(80, 60, 100, 190)}, 3, 0, 3, 0, 0, 0, 0},
      {"one wide outline", {Rect(0, 60, 100, 190), Rect(20, 60, 30, 190)}, 3, 0, 2, 0, 0, 0, 0},
      {"combined: nothing divides", {Rect(0, 60, 100, 190)}, 4, 0, 1, 0, 0, 0, 1000},
      {"combined: one third", {Rect(0, 60, 20, 190), Rect(40, 60, 100, 190)}, 4, 0, 1, 1, 1, 1, 33},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CHOP_BLOB* blob = MakeBlob(c.rings);
    CHOP_OUTLINE* right = nullptr;
    int16_t x = static_cast<int16_t>(c.x);
    int32_t rule = -1;
    // Stays 0 for the three edge divisions, whose rows therefore expect 0. They take x by value,
    // while the other two write it back through a pointer.
    int result = 0;
    switch (c.which) {
      case 0: divide_outlines_by_right_edge(&blob->first_outline, &right, x); break;
      case 1: divide_outlines_by_left_edge(&blob->first_outline, &right, x); break;
      case 2: divide_outlines_by_nearer_edge(&blob->first_outline, &right, x); break;
      case 3: result = divide_outlines_by_gap(&blob->first_outline, &right, &x); break;
      default: result = divide_outlines_without_cutting(&blob->first_outline, &right, &x, &rule, 0, true); break;
    }
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(OutlineCount(blob), c.left_count);
    // A temporary owner that lets OutlineCount walk the right list; it lives on the stack and is
    // not freed as a blob.
    CHOP_BLOB holder = {};
    holder.first_outline = right;
    EXPECT_EQ(OutlineCount(&holder), c.right_count);
    // A gap search that finds nothing has its x left unchecked, whereas the combined way is
    // checked for x below even when it fails.
    if (c.which >= 3 && c.result) {
      EXPECT_EQ(x, c.x_out);
    }
    if (c.which == 4) {
      EXPECT_EQ(rule, c.rule);
      EXPECT_EQ(x, c.x_out);
    }
    // Hand everything back for freeing.
    CHOP_OUTLINE** tail = &blob->first_outline;
    while (*tail) tail = &(*tail)->next_outline;
    *tail = right;
    FreeBlob(blob);
  }
}
