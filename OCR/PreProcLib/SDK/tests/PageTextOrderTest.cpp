/*
 * Checks the clean-up steps that follow text ordering, on blocks built by hand. Small builders
 * nest words in rows and rows in blocks, and the tidying call then removes empty and speck-only
 * rows and any block left without rows. A separate test covers the release of outline blobs from
 * the working rows. The lists are changed in place, so the tests read the result from the same
 * lists they passed in.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "page_builders.h"
#include "row_builders.h"
#include "textord/page_text_order.h"
#include "vkstatus.h"

namespace unit_PageTextOrderTest {

namespace {

// The instance is given a pointer to its sibling engine, so an object of this type must stay where
// it was built. The engine is declared first and is therefore destroyed last.
struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

TEXT_ROW* MakeTextRow(std::vector<WERD*> words) {
  TEXT_ROW* row = new TEXT_ROW;
  row->x_height = 20;
  int32_t starts[2] = {-100, 2000};
  // Zero coefficients over the single segment from -100 to 2000 give a flat baseline at height 0,
  // wide enough for the words placed here.
  double coefficients[3] = {0, 0, 0};
  EXPECT_EQ(row->baseline.build(1, starts, coefficients), 1);
  for (WERD* w : words) row->words.append_element(w);
  return row;
}

TEXT_BLOCK* MakeTextBlock(std::vector<TEXT_ROW*> rows) {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  EXPECT_EQ(block->init("", 1, 0, 0, 0, 0, 1000, 1000), 1);
  for (TEXT_ROW* r : rows) block->rows.append_element(r);
  return block;
}

TEST(PageTextOrder, EmptyAndJunkRowsGoAndEmptyBlocksWithThem) {
  Engine e;
  TEXT_BLOCK_LIST blocks;
  // Block 1: a text row, an empty row and a row of three specks.
  WERD* text = RectWord(0, 5, 14, "text", 0, 20);
  C_BLOB_LIST specks;
  // The specks are 3 by 3 squares at x = 0, 10 and 20, far below the x-height of 20 that the row
  // is given.
  for (int i = 0; i < 3; ++i) specks.append_element(RectBlob(i * 10, 10, i * 10 + 3, 13));
  WERD* noise = new WERD;
  ASSERT_EQ(noise->init(&specks, 1, "", 0), 1);
  blocks.append_element(MakeTextBlock({MakeTextRow({text}), MakeTextRow({}), MakeTextRow({noise})}));
  // Block 2: only an empty row.
  blocks.append_element(MakeTextBlock({MakeTextRow({})}));
  // Three things happen in one call: the empty row and the speck row leave block 1, block 2 loses
  // its only row, and block 2 is then dropped for being empty.
  ASSERT_EQ(tidy_page_blocks(&e.instance, &blocks), 1);
  ASSERT_EQ(blocks.length(), 1);
  TEXT_BLOCK* kept = static_cast<TEXT_BLOCK*>(blocks.first());
  ASSERT_EQ(kept->rows.length(), 1);
  EXPECT_EQ(static_cast<TEXT_ROW*>(kept->rows.first())->words.length(), 1);

  // With junk removal off the speck row stays (its word is then cleaned away).
  e.engine.junk_row_removal = false;
  C_BLOB_LIST more;
  for (int i = 0; i < 3; ++i) more.append_element(RectBlob(i * 10, 10, i * 10 + 3, 13));
  WERD* noise2 = new WERD;
  ASSERT_EQ(noise2->init(&more, 1, "", 0), 1);
  kept->rows.append_element(MakeTextRow({noise2}));
  // The block kept by the first call is tidied again, now with its good row and a new speck row.
  // Both must remain, so the count is 2.
  ASSERT_EQ(tidy_page_blocks(&e.instance, &blocks), 1);
  EXPECT_EQ(kept->rows.length(), 2);
}

TEST(PageTextOrder, CleanupReleasesRowBlobsOnly) {
  TO_TEXT_BLOCK_LIST blocks;
  TO_TEXT_BLOCK* block = new TO_TEXT_BLOCK;
  blocks.append_element(block);
  TO_ROW* row = new TO_ROW;
  row->blob_list.append_element(new BLOBNBOX(RectBlob(0, 0, 10, 10)));
  block->row_list.append_element(row);
  // The box itself stays on the row's list and just its outline pointer is cleared, so code that
  // walks the rows afterwards must expect null blobs.
  cleanup_blocks(&blocks);
  EXPECT_EQ(row->blob_list.length(), 1);
  EXPECT_EQ(static_cast<BLOBNBOX*>(row->blob_list.first())->outline_blob, nullptr);
  cleanup_blocks(nullptr);
}

}  // namespace

}  // namespace unit_PageTextOrderTest
