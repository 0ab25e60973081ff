/*
 * Tests the steps that remove or join layout regions: dissolving patches of tiny blobs, merging
 * one-line pieces along their own axis, and joining a line's tail to the block it belongs to. The
 * Regions helper builds and owns the input and hands the functions an array of pointers. An
 * absorbed region loses its block and names its new owner in merged_into, while the owner takes
 * over its box, blobs and nodes. A dissolved region also loses its block but is flagged as
 * removed, and its blobs go to the discard list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"
#include "layout/region_merging.h"
#include "layout_builders.h"

namespace {

struct Regions {
  // Deques, because appending does not move existing elements: the pointers returned by Add and
  // those to the nodes stay valid while more are added. With vectors they could dangle.
  std::deque<LAYOUT_REGION> regions;
  std::deque<LAYOUT_NODE> nodes;
  BLOBNBOX_LIST discard;

  LAYOUT_REGION* Add(BOX16 box, double stroke, int lines, int vertical = 0, int mean_height = 20) {
    LAYOUT_REGION r{};
    r.box = box;
    r.stroke_width = stroke;
    r.line_count = lines;
    r.vertical = vertical;
    r.mean_blob_height = mean_height;
    r.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    r.block->blob_list.append_element(RectBox(box.left, box.bottom, box.right, box.top));
    nodes.push_back(LAYOUT_NODE{});
    // A chain of one node, so that a merge has both ends to connect.
    r.first_node = r.last_node = &nodes.back();
    regions.push_back(r);
    return &regions.back();
  }
  // A region of tiny blobs, all given by their boxes.
  LAYOUT_REGION* AddBlobs(const std::vector<BOX16>& boxes, double stroke, int mean_height, int vertical = 0) {
    // Box, line count, line height and nodes stay zero here; a test that needs them fills them in
    // afterwards.
    LAYOUT_REGION r{};
    r.stroke_width = stroke;
    r.mean_blob_height = mean_height;
    r.vertical = vertical;
    r.block = new TO_TEXT_BLOCK(new TEXT_BLOCK);
    for (const BOX16& b : boxes) r.block->blob_list.append_element(RectBox(b.left, b.bottom, b.right, b.top));
    regions.push_back(r);
    return &regions.back();
  }
  std::vector<LAYOUT_REGION*> Pointers() {
    // Built anew for each call in the order of adding, so one call reordering its array does not
    // affect the next.
    std::vector<LAYOUT_REGION*> p;
    for (LAYOUT_REGION& r : regions) p.push_back(&r);
    return p;
  }
  int Horizontal(double page_stroke) {
    auto p = Pointers();
    return merge_line_regions_horizontal(p.data(), int32_t(p.size()), page_stroke);
  }
  int Vertical(double page_stroke) {
    auto p = Pointers();
    return merge_line_regions_vertical(p.data(), int32_t(p.size()), page_stroke);
  }
  int Alive() const {
    int n = 0;
    // A region counts as alive as long as it has its block, whether it would otherwise be lost by
    // merging or by dissolving.
    for (const LAYOUT_REGION& r : regions) n += r.block != nullptr;
    return n;
  }
  ~Regions() {
    for (LAYOUT_REGION& r : regions) destroy_region_block(r.block);
    FreeBlobs(&discard);
  }
};

std::vector<BOX16> Squares(int count, int side, int height) {
  std::vector<BOX16> v;
  // The blobs start 20 apart and stand on the same bottom line; side is the width and height is
  // given separately.
  for (int i = 0; i < count; ++i) v.push_back(BOX16(int16_t(i * 20), 0, int16_t(i * 20 + side), int16_t(height)));
  return v;
}

TEST(FineTexture, TinyBlobRegionsByCountResolutionAndSide) {
  // Neighbouring cases mostly differ in one value, which shows the rule it decides: 24 against 25
  // blobs, 200 against 300 dpi, or the same 3 by 20 blobs judged by width when vertical and by
  // height when horizontal.
  struct Case {
    const char* name;
    std::vector<BOX16> boxes;
    int vertical;
    int resolution;
    double stroke;
    int mean_height;
    bool dissolved;
  } cases[] = {
      {"24 tiny blobs are never examined", Squares(24, 3, 3), 0, 300, 1, 3, false},
      {"25 tiny blobs at 300 dpi", Squares(25, 3, 3), 0, 300, 1, 3, true},
      {"25 tiny blobs at 200 dpi", Squares(25, 3, 3), 0, 200, 1, 3, false},
      {"vertical: judged by width", Squares(30, 3, 20), 1, 300, 1, 20, true},
      {"horizontal: judged by height", Squares(30, 3, 20), 0, 300, 1, 20, false},
      {"mean 6 without medium blobs", Squares(30, 6, 6), 0, 300, 10, 100, true},
  };
  // Mean 7.05: 38 blobs of 7 and 2 of 8, all medium (7 wide).
  std::vector<BOX16> m705 = Squares(38, 7, 7), m705b = Squares(2, 8, 8);
  // The mean is (38 * 7 + 2 * 8) / 40 = 282 / 40 = 7.05.
  m705.insert(m705.end(), m705b.begin(), m705b.end());
  // The same mean with only 26 of 40 medium: 14 are thin (2 wide, ratio 3.5).
  std::vector<BOX16> m705thin = m705;
  // Just the width shrinks. The height stays 7, so the mean is unchanged and the share of medium
  // blobs, 26 of 40 or 65 percent, decides the case.
  for (int i = 0; i < 14; ++i) m705thin[i].right = int16_t(m705thin[i].left + 2);
  // Mean 7.2: 32 blobs of 7 and 8 of 8.
  std::vector<BOX16> m72 = Squares(32, 7, 7), m72b = Squares(8, 8, 8);
  // The mean is (32 * 7 + 8 * 8) / 40 = 288 / 40 = 7.2, which is already too large even though the
  // blobs are as square as before.
  m72.insert(m72.end(), m72b.begin(), m72b.end());
  std::vector<Case> more = {
      {"mean 7.05, all medium", m705, 0, 300, 1, 7, true},
      {"mean 7.05, two thirds medium", m705thin, 0, 300, 1, 7, false},
      {"mean 7.2", m72, 0, 300, 1, 7, false},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), more.begin(), more.end());
  for (const Case& c : all) {
    sdk_engine engine;
    sdk_instance instance;
    instance.init(&engine);
    instance.page_resolution = c.resolution;
    Regions set;
    LAYOUT_REGION* r = set.AddBlobs(c.boxes, c.stroke, c.mean_height, c.vertical);
    EXPECT_EQ(dissolve_fine_texture_regions(&instance, r, 1, &set.discard), 1);
    EXPECT_EQ(r->block == nullptr, c.dissolved) << c.name;
    EXPECT_EQ(r->removed != 0, c.dissolved) << c.name;
    // The blobs move to the discard list together or stay together; there is no partial removal.
    EXPECT_EQ(set.discard.length(), c.dissolved ? int(c.boxes.size()) : 0) << c.name;
  }
}

TEST(LineRegionMerge, GapLimitIsInclusive) {
  // Stroke 2: limit max(20 / 2, 16) = 16; overlap 12 of a height of 20.
  for (int gap : {16, 17}) {
    Regions set;
    LAYOUT_REGION* p = set.Add(BOX16(0, 0, 100, 20), 2, 1);
    // The second box starts 16 or 17 to the right of the first one's edge at 100, and 8 higher, so
    // the shared height runs from 8 to 20.
    LAYOUT_REGION* r = set.Add(BOX16(int16_t(100 + gap), 8, 200, 28), 2, 1);
    ASSERT_EQ(set.Horizontal(1.0), 1);
    if (gap == 16) {
      EXPECT_EQ(set.Alive(), 1);
      EXPECT_EQ(r->merged_into, p);
      EXPECT_EQ(p->box, BOX16(0, 0, 200, 28));
      EXPECT_EQ(p->block->blob_list.length(), 2);
      // The source block's outline has to follow the grown region box.
      EXPECT_EQ(p->block->source_block->outline.box, p->box);
      // The absorbed nodes are hung on through next_in_line, and the chain's end moves to the
      // absorbed region's last node.
      EXPECT_EQ(p->first_node->next_in_line, r->first_node);
      EXPECT_EQ(p->last_node, r->last_node);
    } else {
      EXPECT_EQ(set.Alive(), 2);
    }
  }
}

TEST(LineRegionMerge, StrokeAndLineTests) {
  // The first region is 20 high with stroke 2. Page stroke 2 asks for at least 3 and so refuses
  // it. A difference of 5.5 - 2 = 3.5 is too much where 3 is not, a height of 26 is 1.3 times 20,
  // and a bottom at 13 leaves 7 of 20 shared.
  struct Case {
    const char* name;
    double p_stroke, r_stroke, page_stroke;
    int r_lines;
    BOX16 r_box;
    bool merged;
  } cases[] = {
      {"stroke below 1.5 x page", 2, 2, 2, 1, BOX16(110, 0, 200, 20), false},
      {"stroke difference above 3", 2, 5.5, 1, 1, BOX16(110, 0, 200, 20), false},
      {"stroke difference of 3", 2, 5, 1, 1, BOX16(110, 0, 200, 20), true},
      {"two lines, taller than 1.25", 2, 2, 1, 2, BOX16(110, 0, 200, 26), false},
      {"two lines, 1.2 as tall", 2, 2, 1, 2, BOX16(110, 0, 200, 24), true},
      {"too little overlap", 2, 2, 1, 1, BOX16(110, 13, 200, 33), false},
  };
  for (const Case& c : cases) {
    Regions set;
    LAYOUT_REGION* p = set.Add(BOX16(0, 0, 100, 20), c.p_stroke, 1);
    LAYOUT_REGION* r = set.Add(c.r_box, c.r_stroke, c.r_lines);
    ASSERT_EQ(set.Horizontal(c.page_stroke), 1);
    EXPECT_EQ(set.Alive(), c.merged ? 1 : 2) << c.name;
    // A two-line region never absorbs.
    if (c.merged && c.r_lines == 2) {
      // The one-line region has to be the survivor, whichever of the two the sort puts first.
      EXPECT_NE(p->block, nullptr) << c.name;
      EXPECT_EQ(r->merged_into, p) << c.name;
    }
  }
}

TEST(LineRegionMerge, ChainOfPiecesEndsAsOneRegion) {
  for (bool reversed : {false, true}) {
    Regions set;
    // A, B, C close in turn, A and C far apart; the sort is by bottom.
    int b[3] = {0, 2, 4};
    // Swapping the outer bottoms turns the sort order round, so the chain is tried from either
    // end.
    if (reversed) std::swap(b[0], b[2]);
    set.Add(BOX16(0, int16_t(b[0]), 100, int16_t(b[0] + 20)), 2, 1);
    set.Add(BOX16(110, int16_t(b[1]), 200, int16_t(b[1] + 20)), 2, 1);
    set.Add(BOX16(210, int16_t(b[2]), 300, int16_t(b[2] + 20)), 2, 1);
    ASSERT_EQ(set.Horizontal(1.0), 1);
    // The gaps A to B and B to C are 10 each, but A to C is 110. One region can remain only if a
    // merged region goes on merging with its grown box.
    EXPECT_EQ(set.Alive(), 1);
    for (const LAYOUT_REGION& r : set.regions)
      if (r.block) {
        EXPECT_EQ(r.block->blob_list.length(), 3);
      }
  }
}

TEST(LineRegionMerge, EachAxisKeepsToItsOwnRegions) {
  {
    Regions set;
    set.Add(BOX16(0, 0, 100, 20), 2, 1);
    set.Add(BOX16(110, 0, 200, 20), 2, 1);
    // Both regions are horizontal and near enough to merge, so the vertical pass must have left
    // them out because of their direction.
    ASSERT_EQ(set.Vertical(1.0), 1);
    EXPECT_EQ(set.Alive(), 2);
  }
  {
    Regions set;
    LAYOUT_REGION* p = set.Add(BOX16(0, 110, 20, 200), 2, 1, 1);
    LAYOUT_REGION* r = set.Add(BOX16(0, 0, 20, 100), 2, 1, 1);
    ASSERT_EQ(set.Horizontal(1.0), 1);
    EXPECT_EQ(set.Alive(), 2);
    ASSERT_EQ(set.Vertical(1.0), 1);
    EXPECT_EQ(set.Alive(), 1);
    // Either region may absorb the other; the test fixes the combined box and not the survivor.
    EXPECT_TRUE(p->block || r->block);
    EXPECT_EQ((p->block ? p : r)->box, BOX16(0, 0, 20, 200));
  }
  Regions none;
  // Zero regions succeed without the array being read.
  EXPECT_EQ(merge_line_regions_horizontal(nullptr, 0, 1.0), 1);
}

// A block of rows of 30-pixel words (left, right, bottom, top each), and a
// one-line region beside it: the tail joins only when it goes on one of the
// block's rows, a word space after that row's last ink, and does not start
// a column that runs on beside the block's other rows (a narrow gutter).
TEST(LineTailJoin, OneLineRegionOnARowOfABlockJoinsIt) {
  struct Row {
    int left, right, bottom, top;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;  // the block's rows
    BOX16 tail;
    double tail_stroke;
    int tail_lines;
    int vertical;
    bool joins;
    // Defaults to empty, so that cases without neighbours can leave it out.
    std::vector<BOX16> beside = {};  // other regions of two lines
  };
  // Both blocks have the box 0, 0, 300, 60 and differ in which row is the long one. The words
  // start every 40 pixels and are cut at the row's right end, so the last ink is at 300 in the
  // long rows, at 250 in the other row of even and at 190 in the top row of short_top.
  const std::vector<Row> even = {{0, 300, 40, 60}, {0, 250, 0, 20}};
  const std::vector<Row> short_top = {{0, 200, 40, 60}, {0, 300, 0, 20}};
  // With a line height of 20, a tail at 320 is exactly one height after the ink at 300 and joins,
  // while 321 does not. Lines beside the block mark a column if they start within half a row of
  // the tail, 325 against 315, but not at 326. They must also cover a full row of the block: a top
  // of 20 does, 19 does not. In the last case the lower row's ink runs on to 300, past the tail's
  // start at 205, so there is no gutter.
  const Case cases[] = {
      {"a word space after the top row", even, BOX16(315, 40, 500, 60), 2, 1, 0, true},
      {"a gap of one line height", even, BOX16(320, 40, 500, 60), 2, 1, 0, true},
      {"a gap above one line height", even, BOX16(321, 40, 500, 60), 2, 1, 0, false},
      {"on the bottom row", even, BOX16(265, 0, 400, 20), 2, 1, 0, true},
      {"gap read from that row's ink, not the box", short_top, BOX16(205, 40, 400, 60), 2, 1, 0, true},
      {"close to the box, far from that row's ink", short_top, BOX16(310, 40, 500, 60), 2, 1, 0, false},
      {"over the row's ink", even, BOX16(290, 40, 500, 60), 2, 1, 0, false},
      {"above the block", even, BOX16(315, 70, 500, 90), 2, 1, 0, false},
      {"twice a line tall", even, BOX16(315, 20, 500, 60), 2, 1, 0, false},
      {"twice the stroke", even, BOX16(315, 40, 500, 60), 4, 1, 0, false},
      {"a region of two lines", even, BOX16(315, 40, 500, 60), 2, 2, 0, false},
      {"vertical regions", even, BOX16(315, 40, 500, 60), 2, 1, 1, false},
      {"a column's first line: the column goes on below",
       even, BOX16(315, 40, 500, 60), 2, 1, 0, false, {BOX16(315, -40, 500, 20)}},
      {"a column's last line: the column goes on above",
       short_top, BOX16(315, 0, 500, 20), 2, 1, 0, false, {BOX16(325, 40, 500, 100)}},
      {"lines beside start half a row from the tail",
       even, BOX16(315, 40, 500, 60), 2, 1, 0, true, {BOX16(326, -40, 500, 20)}},
      {"lines below beside less than a row of the block",
       even, BOX16(315, 40, 500, 60), 2, 1, 0, true, {BOX16(315, -40, 500, 19)}},
      {"the block's ink reaches past the tail's start",
       short_top, BOX16(205, 40, 400, 60), 2, 1, 0, true, {BOX16(205, -40, 400, 20)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Regions set;
    std::vector<BOX16> blobs;
    // An inverted box, so that the first row sets all four sides through min and max.
    BOX16 box(32767, 32767, -32768, -32768);
    for (const Row& row : c.rows) {
      for (int x = row.left; x < row.right; x += 40)
        blobs.push_back(BOX16(int16_t(x), int16_t(row.bottom), int16_t(std::min(x + 30, row.right)), int16_t(row.top)));
      box = BOX16(int16_t(std::min<int>(box.left, row.left)), int16_t(std::min<int>(box.bottom, row.bottom)),
                  int16_t(std::max<int>(box.right, row.right)), int16_t(std::max<int>(box.top, row.top)));
    }
    // AddBlobs leaves the box, the counts and the nodes empty, so the lines below complete the
    // region before it can take part in a join.
    LAYOUT_REGION* block = set.AddBlobs(blobs, 2, 20, c.vertical);
    block->box = box;
    block->line_count = int(c.rows.size());
    block->line_height = 20;
    set.nodes.push_back(LAYOUT_NODE{});
    block->first_node = block->last_node = &set.nodes.back();
    LAYOUT_REGION* tail = set.Add(c.tail, c.tail_stroke, c.tail_lines, c.vertical);
    // The neighbours have two lines, so they can show a running column without being candidates
    // for a join themselves.
    for (const BOX16& b : c.beside) set.Add(b, 2, 2);
    auto p = set.Pointers();
    ASSERT_EQ(join_line_tails(p.data(), int32_t(p.size())), 1);
    EXPECT_EQ(tail->block == nullptr, c.joins);
    ASSERT_TRUE(block->block);
    if (c.joins) {
      EXPECT_EQ(tail->merged_into, block);
      // For the first case the box 0, 0, 300, 60 joined with the tail gives 0, 0, 500, 60; the
      // tail brings a single blob.
      EXPECT_EQ(block->box, box.bounding_union(c.tail));
      EXPECT_EQ(block->block->blob_list.length(), int(blobs.size()) + 1);
    } else {
      // A refused join must leave the block exactly as it was.
      EXPECT_EQ(block->box, box);
      EXPECT_EQ(block->block->blob_list.length(), int(blobs.size()));
    }
  }
  EXPECT_EQ(join_line_tails(nullptr, 0), 1);
  // A null entry in the array is passed over and the call still succeeds.
  LAYOUT_REGION* none[] = {nullptr};
  EXPECT_EQ(join_line_tails(none, 1), 1);
}

}  // namespace
