// The grown-line region pass on drawn regions: paragraphs, columns, turned
// regions, where its blocks go, and the layout pass in the grown-line mode.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/grown_line_pass.h"
#include "layout/layout_graph.h"
#include "layout/layout_pass.h"
#include "layout_builders.h"

namespace unit_GrownLinePassTest {

namespace {

// Each fixture test draws glyphs into one text block, calls Graph to fill the pass with nodes and
// regions, then Build to grow lines and blocks region by region. The counters, the output array
// and the small parts carry over from one region to the next, so results pile up in the order the
// regions are visited. Most checks count glyphs: what went in must come out either in a block or
// among the small parts. The last test uses no fixture and drives the layout pass from page to
// finished blocks.
BLOBNBOX* Glyph(int l, int b, int w, int h) { return StrokeGlyph(l, b, w, h); }

struct GrownFixture : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  LAYOUT_PASS pass;
  BOX16 page{0, 0, 3000, 3000};
  std::vector<LAYOUT_REGION> outputs;
  std::vector<LAYOUT_REGION*> blocks;
  int32_t output_count = 0, block_count = 0, first_output = 0;
  BLOBNBOX_LIST small_parts;

  void SetUp() override {
    instance.init(&engine);
    instance.language_code = 2;  // English: the grown-line mode
    instance.recognition_module_type = 0;
  }
  // gtest runs this after a failed ASSERT too, so a test that stops half way still has its regions
  // released.
  void TearDown() override { ReleaseBuiltRegions(&outputs, &small_parts, &pass); }
  void Add(BLOBNBOX* b) { block.blob_list.append_element(b); }
  // With the defaults, letters are 8 wide at a pitch of 12, which leaves gaps of 4, and rows 20
  // tall at a spacing of 30 leave gaps of 10. `top` is the bottom edge of the first row, and later
  // rows go down from it.
  void Paragraph(int x, int top, int rows, int per_row, int h = 20, int spacing = 30) {
    for (int r = 0; r < rows; ++r)
      for (int i = 0; i < per_row; ++i) Add(Glyph(x + i * 12, top - r * spacing, 8, h));
  }
  // Call this before Build, which sizes its arrays by the node count and loops over the regions
  // found here.
  int Graph() { return layout_build_graph(&instance, &block, &page, 30, &pass); }
  // A `start` above zero acts as if that many output slots were already taken. block_count is not
  // set back here, so call this once per test.
  int Build(int32_t start = 0) {
    first_output = output_count = start;
    // Sized once for all regions, because the entries of `blocks` point into this array and a
    // later resize would leave them dangling.
    outputs.assign(size_t(pass.node_count + start) + 1, LAYOUT_REGION{});
    blocks.assign(size_t(pass.node_count) + 1, nullptr);
    // One set of marks serves all regions of a build, so it is cleared before the loop and not
    // inside it.
    memset(pass.visited, 0, size_t(pass.node_count));
    for (int32_t k = 0; k < pass.region_count; ++k) {
      const int status = grow_region_lines_and_blocks(&instance, &pass.regions[k], outputs.data(), &output_count,
                                                      pass.stack, pass.visited, pass.node_count, pass.page_height,
                                                      blocks.data(), &block_count, &small_parts);
      // The first failing status ends the loop and reaches the caller's ASSERT unchanged.
      if (status != 1) return status;
    }
    return 1;
  }
  int BlockBlobs() {
    int n = 0;
    for (int32_t i = 0; i < block_count; ++i) n += blocks[size_t(i)]->blob_count;
    return n;
  }
};

TEST_F(GrownFixture, ParagraphsBecomeBlocksOfTheirLines) {
  Paragraph(100, 2000, 5, 25);
  Paragraph(100, 1500, 4, 25);
  ASSERT_EQ(Graph(), 1);
  // Checked first, so that a change in how the mode is chosen shows up here and not as an odd
  // block count below.
  ASSERT_TRUE(pass.grown_line_mode);
  ASSERT_EQ(Build(), 1);
  ASSERT_EQ(block_count, 2);
  // 5 rows and 4 rows of 25 letters make 125 + 100 = 225. A letter lost or placed twice changes
  // the sum.
  EXPECT_EQ(BlockBlobs() + small_parts.length(), 225);
  std::vector<int> lines;
  for (int32_t i = 0; i < block_count; ++i) {
    LAYOUT_REGION* b = blocks[size_t(i)];
    lines.push_back(b->line_count);
    ASSERT_NE(b->block, nullptr);
    EXPECT_EQ(b->block->blob_list.length(), b->blob_count);
    EXPECT_EQ(b->block_count, 1);  // each paragraph is a region of its own
    EXPECT_NEAR(b->page_stroke_width, 2.0, 1.0);
    // Nothing points into the freed line records.
    EXPECT_EQ(b->first_line, nullptr);
    EXPECT_EQ(b->last_line, nullptr);
  }
  // Sorted because the test makes no demand on which paragraph comes out first.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<int>{4, 5}));
  // The nodes outlive the line records, so their back pointers must be cleared as well.
  for (int32_t i = 0; i < pass.node_count; ++i) EXPECT_EQ(pass.nodes[i].line, nullptr);
}

TEST_F(GrownFixture, ColumnsNeverCrossTheGutter) {
  Paragraph(100, 2000, 8, 20);  // right edge at 336
  Paragraph(400, 2000, 8, 20);  // a 64-pixel gutter
  ASSERT_EQ(Graph(), 1);
  ASSERT_EQ(Build(), 1);
  ASSERT_GE(block_count, 2);
  for (int32_t i = 0; i < block_count; ++i) {
    const BOX16& box = blocks[size_t(i)]->box;
    // 368 is the middle of the gutter from 336 to 400. A block over both columns would run from
    // 100 to 636 and fail both halves of the condition.
    EXPECT_TRUE(box.right < 368 || box.left > 368) << box.left << ".." << box.right;
  }
  EXPECT_EQ(BlockBlobs() + small_parts.length(), 320);
}

TEST_F(GrownFixture, TurnedRegionComesBackUprightAfterTheBlocksBefore) {
  // These are the usual letters with their axes exchanged: 20 wide, 8 tall, 12 apart going up, in
  // three columns 30 apart.
  for (int col = 0; col < 3; ++col)
    for (int i = 0; i < 15; ++i) Add(Glyph(500 + col * 30, 200 + i * 12, 20, 8));
  ASSERT_EQ(Graph(), 1);
  // Keyed by blob address, so the comparison holds even if the order of the nodes changes during
  // the build.
  std::map<BLOBNBOX*, BOX16> before;
  for (int32_t i = 0; i < pass.node_count; ++i) before[pass.nodes[i].blob] = pass.nodes[i].blob->box;
  // The turn is set by hand on each region, so the test does not depend on the angle being
  // detected.
  for (int32_t k = 0; k < pass.region_count; ++k) {
    pass.regions[k].vertical = 1;
    pass.regions[k].rotation_angle = 90;
    pass.regions[k].rotation_confidence = 70;
  }
  // Slots 0 to 4 count as taken, so the first block may go no lower than slot 5.
  ASSERT_EQ(Build(5), 1);
  ASSERT_GE(block_count, 1);
  EXPECT_GE(output_count, 5 + block_count);
  for (int32_t i = 0; i < pass.node_count; ++i) {
    LAYOUT_NODE& n = pass.nodes[i];
    // A cleared flag together with an unchanged box shows that the turn made for line growing was
    // undone.
    EXPECT_EQ(n.turned, 0);
    EXPECT_TRUE(n.blob->box == before[n.blob]);
  }
  for (int32_t i = 0; i < block_count; ++i) {
    LAYOUT_REGION* b = blocks[size_t(i)];
    // The pointer difference is the block's slot in the output array.
    EXPECT_GE(b - outputs.data(), 5);
    EXPECT_EQ(b->vertical, 1);
    EXPECT_EQ(b->rotation_angle, 90);
    EXPECT_EQ(b->rotation_confidence, 70);
    for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) {
      const BOX16& nb = n->blob->box;
      // Both boxes must be in page axes here. A block box left in turned axes would not enclose
      // its upright letters.
      EXPECT_TRUE(nb.left >= b->box.left && nb.right <= b->box.right && nb.bottom >= b->box.bottom &&
                  nb.top <= b->box.top);
    }
  }
  EXPECT_EQ(BlockBlobs() + small_parts.length(), 45);
  // The input region keeps its own turn marks; only the work on it is done upright.
  EXPECT_EQ(pass.regions[0].vertical, 1);
  EXPECT_EQ(pass.regions[0].rotation_angle, 90);
}

TEST_F(GrownFixture, BadArguments) {
  Paragraph(100, 2000, 1, 5);
  ASSERT_EQ(Graph(), 1);
  outputs.assign(size_t(pass.node_count) + 1, LAYOUT_REGION{});
  blocks.assign(size_t(pass.node_count) + 1, nullptr);
  LAYOUT_REGION* r = &pass.regions[0];
  // The missing list for small parts is refused with -13, even though the other arguments are
  // valid.
  EXPECT_EQ(grow_region_lines_and_blocks(&instance, r, outputs.data(), &output_count, pass.stack, pass.visited,
                                         pass.node_count, pass.page_height, blocks.data(), &block_count, nullptr),
            -13);
  EXPECT_EQ(grow_region_lines_and_blocks(nullptr, r, outputs.data(), &output_count, pass.stack, pass.visited,
                                         pass.node_count, pass.page_height, blocks.data(), &block_count,
                                         &small_parts),
            -13);
  // A region without nodes is no error: the call returns 1 and adds nothing.
  LAYOUT_REGION empty{};
  EXPECT_EQ(grow_region_lines_and_blocks(&instance, &empty, outputs.data(), &output_count, pass.stack, pass.visited,
                                         pass.node_count, pass.page_height, blocks.data(), &block_count,
                                         &small_parts),
            1);
  // Covers all three calls, since none of them may take an output slot.
  EXPECT_EQ(output_count, 0);
}

// The whole layout pass in the grown-line mode: every glyph comes out.
TEST(GrownLineLayoutPass, EveryGlyphComesOutInTopDownBlocks) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.language_code = 2;
  instance.recognition_module_type = 0;
  BOX16 page{0, 0, 2000, 2000};
  instance.page_content_box = page;
  TO_TEXT_BLOCK block;
  int glyphs = 0;
  // Three paragraphs of 4 rows with 30 letters give 360 glyphs, with the lowest rows at 1710, 1110
  // and 510.
  for (int top : {1800, 1200, 600})
    for (int r = 0; r < 4; ++r)
      for (int i = 0; i < 30; ++i, ++glyphs) block.blob_list.append_element(Glyph(100 + i * 12, top - r * 30, 8, 20));
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST working;
  BOX16* areas = nullptr;
  BOX16* pictures = nullptr;
  int32_t area_count = -1, picture_count = -1;
  ASSERT_EQ(layout_segment_block(&instance, &block, &page, &blocks, &working, 0, &areas, &area_count, &pictures,
                                 &picture_count),
            1);
  EXPECT_EQ(working.length(), 3);
  // 32767 is the largest 16-bit coordinate, so the first block passes the comparison below.
  int out = 0, last_bottom = 32767;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
    out += b->blob_list.length();
    EXPECT_LT(b->source_block->outline.box.bottom, last_bottom);
    last_bottom = b->source_block->outline.box.bottom;
  });
  EXPECT_EQ(out, glyphs);
  // The blobs are moved to the working blocks and not copied, so the source list ends up empty.
  EXPECT_EQ(block.blob_list.length(), 0);
  // Both arrays belong to the caller after the call; free also accepts a pointer that is still
  // null.
  free(areas);
  free(pictures);
}

}  // namespace

}  // namespace unit_GrownLinePassTest
