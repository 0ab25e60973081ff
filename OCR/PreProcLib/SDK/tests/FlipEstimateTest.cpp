// Flip estimate of horizontal regions and the small block operations.
#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "layout/flip_estimate.h"
#include "layout_builders.h"

namespace {

// A region of glyph nodes chained in the order they are added. Deques are used because the nodes
// point at boxes and at each other, and growing a deque at its end does not move its elements as a
// vector might.
struct HoleRegion {
  std::deque<BLOBNBOX> boxes;
  std::deque<LAYOUT_NODE> nodes;
  LAYOUT_REGION region{};
  LAYOUT_LINE* fake_line = reinterpret_cast<LAYOUT_LINE*>(&region);  // a mark the estimate must clear
  ~HoleRegion() {
    for (BLOBNBOX& b : boxes) C_BLOB::destroyer(b.outline_blob);
  }
  // A 20 x 30 glyph at x with one hole high (above) or low.
  void Glyph(int x, bool high) {
    C_BLOB* blob = RectBlob(x, 0, x + 20, 30);
    // The glyph's middle is at 15, so a hole at 18..27 lies wholly above it and one at 3..12
    // wholly below.
    static_cast<CHAIN_OUTLINE*>(blob->outlines.first())
        ->children.append_element(high ? MakeRect(x + 5, 18, x + 15, 27, true) : MakeRect(x + 5, 3, x + 15, 12, true));
    boxes.emplace_back(blob);
    nodes.emplace_back();
    LAYOUT_NODE* n = &nodes.back();
    *n = LAYOUT_NODE{};
    n->blob = &boxes.back();
    n->line = fake_line;
    // Links the previous node to the new one. The first glyph has no predecessor and only becomes
    // the region's first node.
    if (nodes.size() > 1) nodes[nodes.size() - 2].region_next = n;
    region.first_node = &nodes.front();
  }
};

TEST(FlipEstimate, HoleLevels) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  HoleRegion r;
  r.Glyph(0, true);
  r.Glyph(30, true);
  r.Glyph(60, false);
  int32_t above = -1, below = -1;
  // The result names the winning side: 0 when more holes lie high, 1 when more lie low, and -1 for
  // a tie. The glyphs added below move the count from 2:1 to 2:2 and then 2:3.
  EXPECT_EQ(vote_hole_level(&instance, &r.region, &above, &below), 0);
  EXPECT_EQ(above, 2);
  EXPECT_EQ(below, 1);
  r.Glyph(90, false);
  EXPECT_EQ(vote_hole_level(&instance, &r.region, &above, &below), -1);
  r.Glyph(120, false);
  // The two counts are optional, and the vote is returned without them.
  EXPECT_EQ(vote_hole_level(&instance, &r.region, nullptr, nullptr), 1);
  r.region.vertical = 1;
  // Values that no count can have show that a vertical region leaves the outputs untouched.
  above = below = -5;
  EXPECT_EQ(vote_hole_level(&instance, &r.region, &above, &below), -1);
  EXPECT_EQ(above, -5);
}

TEST(FlipEstimate, OneGlyphIsUprightAndLinesAreCleared) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  HoleRegion r;
  r.Glyph(0, true);
  // None of the starting values is an expected result, so each zero checked below must have been
  // written by the call.
  float angle = -1, spare = -1;
  int32_t confidence = -7;
  ASSERT_EQ(estimate_flip_direction(&instance, &r.region, &angle, &spare, &confidence), 1);
  EXPECT_EQ(angle, 0);
  EXPECT_EQ(spare, 0);
  EXPECT_EQ(confidence, 0);
  EXPECT_EQ(r.nodes[0].line, nullptr);
  // A vertical region: nothing written.
  r.region.vertical = 1;
  angle = -1;
  ASSERT_EQ(estimate_flip_direction(&instance, &r.region, &angle, &spare, &confidence), 1);
  EXPECT_EQ(angle, -1);
}

TEST(BlockOperations, RotateBoxAndSortByFirstValue) {
  const BOX16 in(10, 20, 30, 40);
  BOX16 out;
  // The vectors hold cosine and sine. With {0, 1} a point (x, y) goes to (y, -x), so x 10..30
  // becomes y -30..-10 and y 20..40 becomes x 20..40.
  const float same[2] = {1, 0}, quarter[2] = {0, 1};
  EXPECT_TRUE(*rotate_box(&out, &in, same) == in);
  EXPECT_TRUE(*rotate_box(&out, &in, quarter) == BOX16(20, -30, 40, -10));
  int16_t values[4] = {5, -3, 12, 0};
  const int16_t* pointers[4] = {&values[0], &values[1], &values[2], &values[3]};
  // Only the pointers are reordered, to -3, 0, 5, 12, so the comparison has to look through each
  // element to its value.
  engine_qsort(pointers, 4, sizeof(pointers[0]), compare_first_int16);
  EXPECT_EQ(*pointers[0], -3);
  EXPECT_EQ(*pointers[1], 0);
  EXPECT_EQ(*pointers[3], 12);
}

TEST(BlockOperations, BlobsGoToTheBandOfTheirCentre) {
  TEXT_BLOCK source, low, high;
  ASSERT_EQ(source.init("", 1, 0, 0, 0, 0, 100, 200), 1);
  ASSERT_EQ(low.init("", 1, 0, 0, 0, 50, 100, 100), 1);
  ASSERT_EQ(high.init("", 1, 0, 0, 0, 100, 100, 200), 1);
  TO_TEXT_BLOCK bip(&source), low_bip(&low), high_bip(&high);
  bip.blob_list.append_element(RectBox(10, 0, 20, 10));     // below band 0's own bottom: band 0
  bip.noise_list.append_element(RectBox(10, 150, 20, 160)); // band 1
  // A centre on the shared border belongs to the upper band. This box and the noise box both
  // arrive in the upper band's blob_list, which is why that list is expected to hold 2.
  bip.large_list.append_element(RectBox(10, 96, 20, 104));  // centre 100: band 1
  // The block's own two lists stay apart: centre 125 goes to the blobs of the upper band and
  // centre 25 to the second_blobs of the lower one.
  source.blobs.append_element(RectBlob(30, 120, 40, 130));
  source.second_blobs.append_element(RectBlob(30, 20, 40, 30));
  TEXT_BLOCK* bands[2] = {&low, &high};
  TO_TEXT_BLOCK* bips[2] = {&low_bip, &high_bip};
  distribute_block_to_bands(&source, &bip, bands, bips, 2);
  EXPECT_EQ(low_bip.blob_list.length(), 1);
  EXPECT_EQ(high_bip.blob_list.length(), 2);
  EXPECT_TRUE(bip.blob_list.is_empty());
  EXPECT_TRUE(bip.noise_list.is_empty());
  EXPECT_EQ(high.blobs.length(), 1);
  EXPECT_EQ(low.second_blobs.length(), 1);
  EXPECT_TRUE(source.blobs.is_empty());
  // One band takes everything.
  bip.blob_list.append_element(RectBox(10, 150, 20, 160));
  // The centre at 155 is outside this band's 50..100, yet the box is taken. The expected 2
  // includes the box left from the first call.
  TEXT_BLOCK* one[1] = {&low};
  TO_TEXT_BLOCK* one_bip[1] = {&low_bip};
  distribute_block_to_bands(&source, &bip, one, one_bip, 1);
  EXPECT_EQ(low_bip.blob_list.length(), 2);
}

}  // namespace
