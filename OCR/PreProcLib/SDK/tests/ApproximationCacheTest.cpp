/*
 * Checks that approximating a blob's outlines through the per-thread cache gives the same numbers
 * as approximating them directly. Outlines built by hand go into a blob, the blob is approximated
 * by both routes, and each resulting tree is flattened to floats so that two results compare with
 * one equality. The blob and hit counters then show whether the cache answered. They carry over
 * between calls on a thread, so a test clears the cache before it counts.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ccstruct/approximation_cache.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"
#include "outline_builders.h"

namespace {

// A staircase of `steps` treads of width w and rise h, closed along its
// bottom and left sides: its approximation has diagonal corners.
CHAIN_OUTLINE* MakeStairs(int x, int y, int steps, int w, int h) {
  // The path starts at the top of the left side, runs down it, then right along the bottom, and
  // climbs back up and left tread by tread. Both halves have steps * (w + h) steps, so the chain
  // closes: 6 treads of 3 by 2 give 30 + 30 = 60.
  std::vector<uint8_t> d;
  auto run = [&](int code, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(32 * code));
  };
  run(1, steps * h);
  run(2, steps * w);
  for (int i = 0; i < steps; ++i) {
    run(3, h);
    run(0, w);
  }
  auto* o = new CHAIN_OUTLINE;
  if (o->from_directions(ICOORD(static_cast<int16_t>(x), static_cast<int16_t>(y + steps * h)), d.data(),
                         static_cast<int16_t>(d.size())) != 1) {
    CHAIN_OUTLINE::destroyer(o);
    return nullptr;
  }
  return o;
}

// Every box, start and corner of a tree, in preorder, as numbers.
void Dump(const OUTLINE_LIST& list, std::vector<float>* out) {
  for_each_element<const OUTLINE>(list, [&](const OUTLINE* o) {
    // The child count is part of the record because preorder alone would give a child and a
    // following sibling the same sequence.
    out->insert(out->end(), {float(o->box.left), float(o->box.bottom), float(o->box.right), float(o->box.top),
                             float(o->start.x), float(o->start.y), float(o->children.length())});
    for_each_element<const POLY_POINT>(o->points, [&](const POLY_POINT* p) {
      out->insert(out->end(), {p->pos.x, p->pos.y, p->vec.x, p->vec.y});
    });
    Dump(o->children, out);
  });
}

// Goes past the cache and leaves its counters alone, so it can serve as the reference between
// counted lookups.
std::vector<float> Fresh(const C_BLOB& blob) {
  OUTLINE_LIST made;
  EXPECT_EQ(approximate_outline_list(&blob.outlines, &made, 0.0f), 1);
  std::vector<float> out;
  Dump(made, &out);
  return out;
}

std::vector<float> Cached(const C_BLOB& blob) {
  OUTLINE_LIST made;
  EXPECT_EQ(approximate_blob_outlines(&blob, &made), 1);
  std::vector<float> out;
  Dump(made, &out);
  return out;
}

C_BLOB* MakeBlob() {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 40, 60));
  list.append_element(MakeRect(10, 10, 20, 30, true));
  list.append_element(MakeStairs(50, 0, 6, 3, 2));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

TEST(ApproximationCache, RepeatedBlobGetsItsApproximationBack) {
  clear_approximation_cache();
  C_BLOB* blob = MakeBlob();
  const std::vector<float> fresh = Fresh(*blob);
  // Guards against comparing near-empty results: three outlines alone give 21 numbers, so passing
  // 40 takes at least five corners.
  ASSERT_GT(fresh.size(), 40u);
  EXPECT_EQ(Cached(*blob), fresh);
  EXPECT_EQ(approximation_cache_blobs(), 1u);
  EXPECT_EQ(approximation_cache_hits(), 0u);
  EXPECT_EQ(Cached(*blob), fresh);
  EXPECT_EQ(approximation_cache_blobs(), 1u);
  EXPECT_EQ(approximation_cache_hits(), 1u);
  // from_c_blob takes the same road, whatever height it is given.
  POLY_BLOB poly;
  ASSERT_EQ(poly.from_c_blob(blob, 3.0f), 1);
  EXPECT_EQ(approximation_cache_hits(), 2u);
  std::vector<float> from_blob;
  Dump(poly.outlines, &from_blob);
  EXPECT_EQ(from_blob, fresh);
  delete blob;
}

// Outlines already in the list stay first and are not kept as the blob's.
TEST(ApproximationCache, ListWithOutlinesIsAppendedTo) {
  clear_approximation_cache();
  C_BLOB* blob = MakeBlob();
  C_BLOB* other = MakeBlob();
  // Without the shift both blobs would dump alike and a wrong order in the joined list would go
  // unnoticed.
  other->move(ICOORD(100, 0));
  const std::vector<float> fresh = Fresh(*blob), before = Fresh(*other);
  for (int round = 0; round < 2; ++round) {
    OUTLINE_LIST made;
    ASSERT_EQ(approximate_outline_list(&other->outlines, &made, 0.0f), 1);
    ASSERT_EQ(approximate_blob_outlines(blob, &made), 1);
    std::vector<float> both;
    Dump(made, &both);
    std::vector<float> want = before;
    want.insert(want.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(both, want) << round;
    // Round 0 fills the cache and round 1 is answered from it, so the hits equal the round number.
    EXPECT_EQ(approximation_cache_hits(), static_cast<size_t>(round));
  }
  EXPECT_EQ(Cached(*blob), fresh);
  EXPECT_EQ(approximation_cache_hits(), 2u);
  delete other;
  delete blob;
}

TEST(ApproximationCache, ChangedOutlinesAreApproximatedAgain) {
  clear_approximation_cache();
  C_BLOB* blob = MakeBlob();
  const std::vector<float> before = Cached(*blob);
  // Moved, then one step of an outline turned: each gives its own corners.
  blob->move(ICOORD(7, -3));
  const std::vector<float> moved = Fresh(*blob);
  EXPECT_NE(moved, before);
  EXPECT_EQ(Cached(*blob), moved);
  CHAIN_OUTLINE* stairs = static_cast<CHAIN_OUTLINE*>(blob->outlines.first()->next);
  // After the move the stairs begin at x = 57 and the rectangles at 7 and 17, so 50 tells them
  // apart without relying on list order.
  if (stairs->box.left < 50) stairs = static_cast<CHAIN_OUTLINE*>(stairs->next);
  ASSERT_GE(stairs->box.left, 50);
  const int32_t last = stairs->stepcount - 1;
  const uint8_t a = stairs->step_code(last), b = stairs->step_code(last - 1);
  stairs->set_step(last, b);
  stairs->set_step(last - 1, a);
  const std::vector<float> turned = Fresh(*blob);
  EXPECT_EQ(Cached(*blob), turned);
  // The blob was looked up before and after its move, yet counts once: the new result replaces the
  // old entry.
  EXPECT_EQ(approximation_cache_blobs(), 1u);
  delete blob;
}

TEST(ApproximationCache, EachThreadKeepsItsOwn) {
  clear_approximation_cache();
  C_BLOB* blob = MakeBlob();
  const std::vector<float> fresh = Cached(*blob);
  std::vector<float> other;
  size_t other_count = 0;
  std::thread([&] {
    other = Cached(*blob);
    // Read inside the thread, since the counters report the calling thread's own cache.
    other_count = approximation_cache_blobs();
    clear_approximation_cache();
  }).join();
  EXPECT_EQ(other, fresh);
  EXPECT_EQ(other_count, 1u);
  // Still one after the other thread cleared its cache, so clearing reaches only the caller's
  // entries.
  EXPECT_EQ(approximation_cache_blobs(), 1u);
  EXPECT_GT(approximation_cache_bytes(), 0u);
  clear_approximation_cache();
  EXPECT_EQ(approximation_cache_bytes(), 0u);
  delete blob;
}

}  // namespace
