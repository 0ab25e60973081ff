// The layout pass on a page raster, in line and on the thread pool: same
// blocks both ways, every glyph out, repeated pool runs, the unsorted links.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "layout/threaded_layout_pass.h"
#include "layout_builders.h"
#include "vkkrn_threads.h"

namespace {

// Builds an L shape: an upright 2 wide and h high, with a foot 2 high that runs on to the full
// width w.
BLOBNBOX* Glyph(int l, int b, int w, int h) {
  return RectsBox({BOX16(int16_t(l), int16_t(b), int16_t(l + 2), int16_t(b + h)),
                   BOX16(int16_t(l + 2), int16_t(b), int16_t(l + w), int16_t(b + 2))});
}

// Holds one page and everything the pass writes to. The page has three groups of four rows with 25
// glyphs each, 300 in all. Rows are 30 apart, but the lowest row of the first group starts at 810
// and the next group ends at 620, which leaves a clear gap between blocks.
struct PageRun {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK block;
  BOX16 page{0, 0, 1000, 1000};
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST working;
  BOX16* areas = nullptr;
  // Starts at -1 so that a count of 0 written by the pass can be told from no write at all.
  int32_t area_count = -1;
  int glyphs = 0;
  PageRun() {
    instance.init(&engine);
    instance.language_code = 2;
    instance.recognition_module_type = 0;
    instance.page_content_box = page;
    for (int top : {900, 600, 300})
      for (int r = 0; r < 4; ++r)
        for (int i = 0; i < 25; ++i, ++glyphs)
          block.blob_list.append_element(Glyph(100 + i * 12, top - r * 30, 8, 20));
  }
  // The area array belongs to the caller after the pass and is released with free, which also
  // accepts the null it starts as.
  ~PageRun() { free(areas); }
  int Go(bool threads) {
    return layout_segment_block_threaded(&instance, &block, &page, &blocks, &working, threads ? 1 : 0, &areas,
                                         &area_count, nullptr, nullptr);
  }
  // Bottom and blob count of every output block, in output order.
  std::vector<std::pair<int, int>> Shape() {
    std::vector<std::pair<int, int>> v;
    for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* b) {
      v.emplace_back(b->source_block->outline.box.bottom, b->blob_list.length());
    });
    return v;
  }
};

TEST(ThreadedLayoutPass, InLineAndPoolGiveTheSameBlocks) {
  // Each way needs its own page, because the pass empties the input block's blob list.
  PageRun inline_run, pool_run;
  ASSERT_EQ(inline_run.Go(false), 1);
  ASSERT_EQ(pool_run.Go(true), 1);
  const auto a = inline_run.Shape(), b = pool_run.Shape();
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a, b);
  int out = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    out += a[i].second;
    if (i > 0) {
      EXPECT_LT(a[i].first, a[i - 1].first);  // top of the page first
    }
  }
  // Together with the empty input list below, this shows that no glyph was lost or counted twice
  // on its way to the output blocks.
  EXPECT_EQ(out, inline_run.glyphs);
  EXPECT_EQ(inline_run.block.blob_list.length(), 0);
  EXPECT_EQ(inline_run.area_count, 0);
}

TEST(ThreadedLayoutPass, ManyPoolRunsWithTheInstanceLock) {
  // Declared outside the loop so that it outlives each instance that points to it.
  VKReaderWriterLock lock;
  ASSERT_EQ(lock.Create(), 1);
  for (int i = 0; i < 50; ++i) {
    PageRun run;
    run.instance.instance_lock = &lock;
    ASSERT_EQ(run.Go(true), 1) << i;
    ASSERT_EQ(run.working.length(), 3) << i;
  }
}

TEST(ThreadedLayoutPass, EmptyBlockAndBadArguments) {
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  TO_TEXT_BLOCK block;
  BOX16 page(0, 0, 100, 100);
  TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK_LIST working;
  BOX16* areas = nullptr;
  int32_t area_count = -1;
  // Without blobs both ways succeed early: the status is 1, but the area count keeps its -1 and no
  // block is made.
  for (uint8_t threads : {0, 1}) {
    EXPECT_EQ(layout_segment_block_threaded(&instance, &block, &page, &blocks, &working, threads, &areas,
                                            &area_count, nullptr, nullptr),
              1);
    EXPECT_EQ(area_count, -1);
    EXPECT_TRUE(working.is_empty());
  }
  EXPECT_EQ(layout_segment_block_threaded(nullptr, &block, &page, &blocks, &working, 0, nullptr, nullptr, nullptr,
                                          nullptr),
            -13);
}

TEST(ThreadedLayoutPass, UnsortedLinks) {
  std::vector<LAYOUT_NODE> nodes(20);
  for (auto& n : nodes) n = LAYOUT_NODE{};
  // Distances fall from 9 to 2, so a list sorted by nearness would start with 2 instead of 9.
  for (int i = 1; i <= 8; ++i) link_nodes_unsorted(nullptr, &nodes[0], &nodes[i], 10 - i, true);
  EXPECT_EQ(nodes[0].neighbour_count, 8);
  EXPECT_EQ(nodes[0].neighbour_distances[0], 9);  // in the order made
  link_nodes_unsorted(nullptr, &nodes[0], &nodes[9], 0, true);  // full at 8
  EXPECT_EQ(nodes[0].neighbour_count, 8);
  // A refused link leaves both ends untouched, and even distance 0 does not push out a farther
  // neighbour.
  EXPECT_EQ(nodes[9].neighbour_count, 0);
  link_nodes_unsorted(nullptr, &nodes[0], &nodes[9], 0, false);  // room up to 14
  EXPECT_EQ(nodes[0].neighbour_count, 9);
  EXPECT_EQ(nodes[9].neighbours[0], &nodes[0]);
  // The earlier call made the link from the other end. Since a link is stored in both nodes, the
  // reversed pair counts as a duplicate and adds nothing.
  link_nodes_unsorted(nullptr, &nodes[9], &nodes[0], 0, false);  // already linked
  EXPECT_EQ(nodes[9].neighbour_count, 1);
}

}  // namespace
