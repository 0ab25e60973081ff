/*
 * Searches blobs for the place to cut two touching characters apart, and checks the seams found,
 * their scores and their ownership. A split joins two outline points, a seam holds one or more
 * splits with a score where lower is better, and queues keep the best seams while a pile holds
 * those available for joining. Most searches run on one dumbbell outline whose narrow neck is the
 * obvious cut. Searches return 1 even when they find nothing, so the seam pointer has to be
 * checked separately. Block counts taken before and after show that seams, splits, queues and
 * piles are all given back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "vkkrn_memory.h"
#include "wordrec/column_profile.h"
#include "wordrec/seam_search.h"
#include "wordrec/split_geometry.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

// Two 40 x 40 squares joined by a neck 10 high between x 40 and 50.
Points Dumbbell() {
  // Tests pick corners by index, so the order matters: 1 to 4 go round the notch below the neck,
  // (40,0), (40,15), (50,15), (50,0), and 7 to 10 round the one above it, (50,40), (50,25),
  // (40,25), (40,40).
  return {{0, 0}, {40, 0}, {40, 15}, {50, 15}, {50, 0}, {90, 0}, {90, 40}, {50, 40}, {50, 25}, {40, 25}, {40, 40},
          {0, 40}};
}

// Owns the blob and frees it at the end of the scope. The blob member must stay declared before
// the snapshot, which is initialised from it.
struct SearchCase {
  CHOP_BLOB* blob;
  std::vector<PointState> before;
  explicit SearchCase(const std::vector<Points>& rings)
      : blob(MakeBlob(rings)), before(Snapshot(blob->first_outline->first_point)) {}
  ~SearchCase() { FreeBlob(blob); }
};

// Applies the seam, checks both pieces, undoes it.
void ApplyAndUndo(CHOP_BLOB* blob, CHOP_SEAM* seam, int left_right_edge, int right_left_edge) {
  // Taken after the search has run, so the comparison covers just the apply and undo steps.
  auto before = Snapshot(blob->first_outline->first_point);
  // Remembered so that the last snapshot starts from the same point, whichever point the outline
  // starts at after rejoining.
  EDGE_POINT* kept = blob->first_outline->first_point;
  CHOP_BLOB* right = new_blob_record();
  // The blob keeps the left piece and the new record receives the right one. A failed ASSERT
  // leaves this helper only; the caller carries on and still releases its seam.
  ASSERT_EQ(apply_seam_to_blob(blob, right, seam), 1);
  int16_t l, t, r, b;
  outline_list_box(blob->first_outline, &l, &t, &r, &b);
  EXPECT_EQ(r, left_right_edge);
  outline_list_box(right->first_outline, &l, &t, &r, &b);
  EXPECT_EQ(l, right_left_edge);
  ASSERT_EQ(rejoin_blob_pieces(blob, right, seam), 1);
  EXPECT_EQ(OutlineCount(blob), 1);
  EXPECT_EQ(Snapshot(kept), before);
}

// A seam of the one split from a to b.
CHOP_SEAM* SeamOfOneSplit(EDGE_POINT* a, EDGE_POINT* b, int cut, float score) {
  // The seam takes over the split, so callers release the seam alone. The end points stay the
  // caller's.
  CHOP_SPLIT* split = nullptr;
  make_split(a, b, &split);
  CHOP_SEAM* seam = nullptr;
  make_seam(score, static_cast<int16_t>(cut), split, nullptr, nullptr, &seam);
  return seam;
}

}  // namespace

TEST(SeamSearch, NeckIsCut) {
  Engine e;
  SearchCase c({Dumbbell()});
  CHOP_SEAM* seam = nullptr;
  ASSERT_EQ(find_blob_seam(&e.instance, c.blob, &seam), 1);
  ASSERT_NE(seam, nullptr);
  ASSERT_NE(seam->first_split, nullptr);
  const EDGE_POINT* a = seam->first_split->end_a;
  const EDGE_POINT* b = seam->first_split->end_b;
  // Either end of the neck is a good cut, and the split may run up or down, so the test accepts x
  // 40 or 50 and sorts the two heights.
  EXPECT_EQ(a->x, b->x);
  EXPECT_TRUE(a->x == 40 || a->x == 50);
  EXPECT_EQ(std::min(a->y, b->y), 15);
  EXPECT_EQ(std::max(a->y, b->y), 25);
  EXPECT_LT(seam->score, e.instance.seam_reject_limit);
  ApplyAndUndo(c.blob, seam, a->x, a->x);
  release_seam(seam);
}

TEST(SeamSearch, NothingToCut) {
  Engine e;
  struct Case {
    const char* name;
    std::vector<Points> rings;
  } cases[] = {{"rectangle", {Rect(0, 0, 60, 40)}}, {"diamond", {{{0, 20}, {20, 0}, {40, 20}, {20, 40}}}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SearchCase c(k.rings);
    // The pointer starts as a non-null dummy that is never dereferenced, so a null afterwards
    // proves the search wrote its result. Both shapes are convex and offer no notch to cut from,
    // yet the status is still 1.
    CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(1);
    ASSERT_EQ(find_blob_seam(&e.instance, c.blob, &seam), 1);
    EXPECT_EQ(seam, nullptr);
  }
}

TEST(SeamSearch, RejectLimitHolds) {
  Engine e;
  SearchCase c({Dumbbell()});
  // The same dumbbell yields a seam under the default limit, so the limit alone makes the
  // difference here.
  e.instance.seam_reject_limit = 1.0f;  // below any split's own score
  CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(1);
  ASSERT_EQ(find_blob_seam(&e.instance, c.blob, &seam), 1);
  EXPECT_EQ(seam, nullptr);
}

TEST(SeamSearch, ColumnSearches) {
  Engine e;
  {
    SearchCase c({Dumbbell()});
    CHOP_SEAM* seam = nullptr;
    // Column 45 lies between the neck's corners at 40 and 50, so the split's ends cannot be
    // corners of the drawn outline.
    ASSERT_EQ(column_seam_search(&e.instance, c.blob, 45, true, &seam), 1);
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->first_split->end_a->x, 45);
    EXPECT_EQ(seam->first_split->end_b->x, 45);
    ApplyAndUndo(c.blob, seam, 45, 45);
    release_seam(seam);
  }
  {
    // The unchecked fallback hands a seam back even past the reject limit.
    SearchCase c({Dumbbell()});
    e.instance.seam_reject_limit = 1.0f;
    CHOP_SEAM* seam = nullptr;
    ASSERT_EQ(find_seam_at_column(&e.instance, c.blob, 45, &seam), 1);
    ASSERT_NE(seam, nullptr);
    EXPECT_GT(seam->score, 1.0f);
    release_seam(seam);
    // With the limit still at 1, the checked search on the same blob and column reports success
    // but no seam.
    ASSERT_EQ(column_seam_search(&e.instance, c.blob, 45, true, &seam), 1);
    EXPECT_EQ(seam, nullptr);
    // The blocks below share this engine, so the limit is raised again.
    e.instance.seam_reject_limit = 100.0f;
  }
  {
    SearchCase c({Dumbbell()});
    CHOP_SEAM* seam = nullptr;
    // Column 45 meets the outline at y 15 and y 25, which are the two ends one split needs.
    ASSERT_EQ(build_column_seam(&e.instance, c.blob->first_outline, 45, 0, 40, 1, &seam), 1);
    ASSERT_NE(seam, nullptr);
    EXPECT_FLOAT_EQ(seam->score, 50.0f);
    EXPECT_EQ(seam->first_split->end_a->y, 15);
    EXPECT_EQ(seam->first_split->end_b->y, 25);
    EXPECT_EQ(seam->second_split, nullptr);
    release_seam(seam);
    // Two splits want four heights: there are two.
    ASSERT_EQ(build_column_seam(&e.instance, c.blob->first_outline, 45, 0, 40, 2, &seam), 1);
    EXPECT_EQ(seam, nullptr);
  }
  {
    // A stroke running into a body is cut near its inner end.
    SearchCase c({{{0, 45}, {60, 45}, {60, 0}, {200, 0}, {200, 200}, {60, 200}, {60, 75}, {0, 75}}});
    CHOP_SEAM* seam = nullptr;
    ASSERT_EQ(find_seam_at_shape_column(&e.instance, c.blob, 0, 0, &seam), 1);
    ASSERT_NE(seam, nullptr);
    // The stroke spans y 45 to 75 and meets the body at x 60. Although the search is given column
    // 0, the cut lands at 57, three columns short of the body.
    EXPECT_EQ(seam->first_split->end_a->x, 57);
    EXPECT_EQ(seam->first_split->end_b->x, 57);
    release_seam(seam);
  }
}

TEST(SeamSearch, SplitsThatCrossOrCutCrumbsAreNotClear) {
  Engine e;
  CHOP_BLOB* blob = MakeBlob({Dumbbell(), Rect(60, 10, 70, 30)});
  EDGE_POINT* ring = blob->first_outline->first_point;
  // The second ring lies inside the right square. This split closes the neck's left end, touching
  // neither that ring nor any other edge.
  CHOP_SPLIT across = {PointAt(ring, 2), PointAt(ring, 9)};  // (40,15) to (40,25)
  EXPECT_TRUE(split_is_clear(&e.instance, &across, nullptr, blob));
  // This line follows y = x - 50, so it meets the small ring at (60,10) and again at (70,20).
  CHOP_SPLIT through = {PointAt(ring, 4), PointAt(ring, 6)};  // (50,0) to (90,40) over the small ring
  // The line climbs 25 over 10 columns, so it passes the neck's top edge, y 25, at x 44 and leaves
  // the ink there.
  CHOP_SPLIT slanting = {PointAt(ring, 2), PointAt(ring, 7)};  // (40,15) to (50,40) across the neck's top
  EXPECT_FALSE(split_is_clear(&e.instance, &slanting, nullptr, blob));
  EXPECT_FALSE(split_is_clear(&e.instance, &through, nullptr, blob));
  // Only corner 2 lies between the ends (40,0) and (50,15), so the piece cut off would be a small
  // triangle.
  CHOP_SPLIT crumb = {PointAt(ring, 1), PointAt(ring, 3)};  // cuts off the neck's corner
  EXPECT_FALSE(split_is_clear(&e.instance, &crumb, nullptr, blob));
  FreeBlob(blob);
}

TEST(SeamSearch, FullQueueKeepsTheBest) {
  Engine e;
  HEAP* queue = nullptr;
  ASSERT_EQ(MakeHeap(3, &queue), 1);
  // Counted after the queue exists, so the difference below is seams alone: one block each, as
  // they carry no splits.
  int64_t blocks = V_GetMemoryBlockCount();
  // 5, 1 and 3 fill the queue, 9 is worse than all of them and is dropped, and 2 pushes out the 5.
  for (float score : {5.0f, 1.0f, 3.0f, 9.0f, 2.0f}) {
    CHOP_SEAM* seam = nullptr;
    ASSERT_EQ(make_seam(score, 0, nullptr, nullptr, nullptr, &seam), 1);
    queue_seam_keep_best(&e.instance, queue, seam, score);
  }
  EXPECT_EQ(HeapSize(queue), 3);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks + 3);  // the worse two were released
  float key;
  void* data;
  std::vector<float> kept;
  // HeapPop returns 0 on success, unlike the calls here that return 1, and gives the lowest key
  // first.
  while (HeapPop(queue, &key, &data) == 0) {
    kept.push_back(key);
    release_seam(static_cast<CHOP_SEAM*>(data));
  }
  EXPECT_EQ(kept, (std::vector<float>{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(e.instance.error.code, 0);  // never pushed into a full queue
  FreeHeap(queue);
}

TEST(SeamSearch, JoinedSeamsComeFromThePile) {
  Engine e;
  // A seam joins each near seam of the pile whose split lies apart in y.
  POINTER_ARRAY* pile = nullptr;
  ASSERT_EQ(array_new(nullptr, 150, &pile), 1);
  HEAP* queue = nullptr;
  ASSERT_EQ(MakeHeap(150, &queue), 1);
  // The points live on the stack, so releasing a seam must leave the ends of its splits alone.
  EDGE_POINT p[8] = {};
  int ys[8] = {0, 10, 12, 20, 30, 40, 0, 5};
  for (int i = 0; i < 8; ++i) {
    p[i].x = static_cast<int16_t>(40 + (i % 2));
    p[i].y = static_cast<int16_t>(ys[i]);
  }
  auto seam_of = [](EDGE_POINT* a, EDGE_POINT* b, int cut) { return SeamOfOneSplit(a, b, cut, 10.0f); };
  CHOP_SEAM* low = seam_of(&p[0], &p[1], 40);    // y 0 .. 10
  CHOP_SEAM* high = seam_of(&p[4], &p[5], 45);   // y 30 .. 40: apart, near
  CHOP_SEAM* far = seam_of(&p[2], &p[3], 70);    // too far away in x
  CHOP_SEAM* over = seam_of(&p[6], &p[7], 41);   // y 0 .. 5 overlaps the low one
  ASSERT_EQ(array_push(nullptr, pile, high, &pile), 1);
  ASSERT_EQ(array_push(nullptr, pile, far, &pile), 1);
  ASSERT_EQ(array_push(nullptr, pile, over, &pile), 1);
  // Only high qualifies: far is cut 30 columns away, and over shares y 0 to 5 with low. Neither
  // low nor the pile's seams are used up by the joining; they are released separately below.
  ASSERT_EQ(join_seam_with_pile(&e.instance, queue, pile, low), 1);
  ASSERT_EQ(HeapSize(queue), 1);
  float key;
  void* data;
  ASSERT_EQ(HeapPop(queue, &key, &data), 0);
  CHOP_SEAM* joined = static_cast<CHOP_SEAM*>(data);
  // Scores add up, 10 + 10, and the cut is the mean of 40 and 45 in whole columns: 42.5 becomes
  // 42.
  EXPECT_FLOAT_EQ(key, 20.0f);
  EXPECT_EQ(seam_split_count(joined), 2);
  EXPECT_EQ(joined->cut_x, 42);
  release_seam(joined);
  release_seam(low);
  free_seam_pile(pile);
  free_seam_queue(queue);
}

TEST(SeamSearch, AFullQueueTakesOnlyJoinedSeamsBetterThanItsWorst) {
  Engine e;
  // Joined seams of 12, 18 and 11 against a full queue of 15 and 25: the
  // queue keeps the two best, and what it drops leaves nothing behind.
  int64_t blocks = V_GetMemoryBlockCount();
  HEAP* queue = nullptr;
  ASSERT_EQ(MakeHeap(2, &queue), 1);
  for (float score : {15.0f, 25.0f}) {
    CHOP_SEAM* seam = nullptr;
    ASSERT_EQ(make_seam(score, 0, nullptr, nullptr, nullptr, &seam), 1);
    queue_seam_keep_best(&e.instance, queue, seam, score);
  }
  EDGE_POINT p[8] = {};
  // The first pair belongs to low, y 0 to 10; the other three start at y 30 or above, so each can
  // be joined with it.
  const int ys[8] = {0, 10, 30, 40, 31, 41, 32, 42};
  for (int i = 0; i < 8; ++i) {
    p[i].x = static_cast<int16_t>(40 + (i % 2));
    p[i].y = static_cast<int16_t>(ys[i]);
  }
  auto seam_of = [](EDGE_POINT* a, EDGE_POINT* b, float score) { return SeamOfOneSplit(a, b, 42, score); };
  CHOP_SEAM* low = seam_of(&p[0], &p[1], 10.0f);
  POINTER_ARRAY* pile = nullptr;
  ASSERT_EQ(array_new(nullptr, 8, &pile), 1);
  for (int i = 0; i < 3; ++i) {
    // Added to low's 10 these give 12, 18 and 11. In pile order, 12 replaces 25, 18 is worse than
    // the remaining 15 and is dropped, and 11 replaces 15.
    const float scores[3] = {2.0f, 8.0f, 1.0f};
    ASSERT_EQ(array_push(nullptr, pile, seam_of(&p[2 + 2 * i], &p[3 + 2 * i], scores[i]), &pile), 1);
  }
  ASSERT_EQ(join_seam_with_pile(&e.instance, queue, pile, low), 1);
  ASSERT_EQ(HeapSize(queue), 2);
  std::vector<float> kept;
  float key;
  void* data;
  while (HeapPop(queue, &key, &data) == 0) {
    kept.push_back(key);
    // The two seams queued at the start had no splits, so a count of 2 shows that the survivors
    // are joined ones.
    EXPECT_EQ(seam_split_count(static_cast<CHOP_SEAM*>(data)), 2);
    release_seam(static_cast<CHOP_SEAM*>(data));
  }
  EXPECT_EQ(kept, (std::vector<float>{11.0f, 12.0f}));
  EXPECT_EQ(e.instance.error.code, 0);
  release_seam(low);
  free_seam_pile(pile);
  FreeHeap(queue);
  // The count was taken before the queue was made, so it also covers the pile with its seams, the
  // dropped joined seams and the starting seams pushed out.
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

TEST(SeamSearch, OutOfMemoryReleasesEverything) {
  Engine e;
  SearchCase c({Dumbbell()});
  int64_t blocks = V_GetMemoryBlockCount();
  int64_t limit = V_GetMemoryLimit();
  // Leaves a single spare byte, so the search runs out of memory. The blob is built beforehand
  // because it needs memory of its own.
  V_SetMemoryLimit(V_GetMemoryInUse() + 1);
  CHOP_SEAM* seam = reinterpret_cast<CHOP_SEAM*>(1);
  int status = find_blob_seam(&e.instance, c.blob, &seam);
  // Restored before the checks, so that a failing one cannot leave the limit in force for later
  // tests.
  V_SetMemoryLimit(limit);
  // Running out of memory is status 2, distinct from the 1 of a search that finds nothing; the
  // dummy pointer must be cleared as well.
  EXPECT_EQ(status, 2);
  EXPECT_EQ(seam, nullptr);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
}

// A sanitizer test: candidate points 30000 columns apart on a wide blob
// weigh a length past 32 bits (undefined behaviour the sanitizer reports);
// it is only too long, never negative, so no split joins the two necks,
// and their own short splits are all rejected: no seam.
TEST(SeamSearch, FarPointsAreTooFarApart) {
  Engine e;
  // Three bodies 40 high are linked by necks at x -15000 and 15000, each 10 wide and 10 high.
  // Every coordinate fits in 16 bits, but the full width of 60000 does not.
  SearchCase c({{{-30000, 0}, {-15005, 0}, {-15005, 15}, {-14995, 15}, {-14995, 0}, {14995, 0}, {14995, 15},
                 {15005, 15}, {15005, 0}, {30000, 0}, {30000, 40}, {15005, 40}, {15005, 25}, {14995, 25},
                 {14995, 40}, {-14995, 40}, {-14995, 25}, {-15005, 25}, {-15005, 40}, {-30000, 40}}});
  CHOP_SEAM* seam = nullptr;
  ASSERT_EQ(find_blob_seam(&e.instance, c.blob, &seam), 1);
  EXPECT_EQ(seam, nullptr);
  if (seam) release_seam(seam);
}
