// Text ordering of a whole drawn page: rows, words through a one-word-per-row
// stand-in for word making, and the tidying of the page's blocks.
#include <gtest/gtest.h>

#include "drawn_page.h"
#include "textord/page_rows.h"
#include "textord/page_text_order.h"
#include "vkstatus.h"
#include "one_word_rows.h"

namespace {

// Counts the row boxes that still hold an outline blob. Boxes whose blob was released stay on
// their lists but add nothing, so 0 does not mean that the rows are empty.
int RowBlobs(const TO_TEXT_BLOCK_LIST& working) {
  int n = 0;
  for_each_element<TO_TEXT_BLOCK>(working, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) { n += b->outline_blob != nullptr; });
    });
  });
  return n;
}

// The hook puts one word in each row, so six drawn lines must give six text rows with a single
// word each. Progress stops at 30 after this stage.
TEST(TextOrder, WholePageGetsRowsWordsAndProgress) {
  DrawnPage p(DrawPage(false));
  PROGRESS_RECORD progress;
  p.f.instance.progress_record = &progress;
  p.f.instance.make_words_hook = OneWordPerRow;
  ASSERT_EQ(textord_page(&p.f.instance, &p.text_blocks, &p.side, &p.working, nullptr), 1);
  EXPECT_EQ(progress.progress, 30);
  EXPECT_EQ(progress.alive, 1);
  ASSERT_EQ(p.text_blocks.length(), 1);
  TEXT_BLOCK* block = static_cast<TEXT_BLOCK*>(p.text_blocks.first());
  EXPECT_EQ(block->rows.length(), 6);
  for_each_element<TEXT_ROW>(block->rows, [](TEXT_ROW* row) { EXPECT_EQ(row->words.length(), 1); });
}

// The missing hook is noticed after row making, so the rows exist when the error comes back. Their
// outline blobs must be released on this path as well.
TEST(TextOrder, WithoutWordMakingNothingIsMadeAndRowBlobsAreReleased) {
  DrawnPage p(DrawPage(false));
  p.f.instance.make_words_hook = nullptr;
  ASSERT_EQ(textord_page(&p.f.instance, &p.text_blocks, &p.side, &p.working, nullptr), VK_ERR_NOT_AVAILABLE);
  EXPECT_GT(p.Rows(), 0);
  EXPECT_EQ(RowBlobs(p.working), 0);
  EXPECT_EQ(textord_page(nullptr, &p.text_blocks, &p.side, &p.working, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(TextOrder, ClassifiedPageGetsNoWords) {
  DrawnPage p(DrawPage(true));
  // The hook is set on purpose, so the empty text rows below come from the page class and not from
  // a lack of word making.
  p.f.instance.make_words_hook = OneWordPerRow;
  // Unlike a zero request, -1 could not be mistaken for the plain result. Classification runs with
  // it on entry, as the ruled class shows.
  int32_t page_class = -1;
  BLOBNBOX_LIST* rectangles = nullptr;
  ASSERT_EQ(textord_page_ext(&p.f.instance, &p.text_blocks, &p.side, &p.working, nullptr, &rectangles, &page_class),
            1);
  EXPECT_EQ(page_class, kPageClassRuled);
  ASSERT_NE(rectangles, nullptr);
  EXPECT_GT(rectangles->length(), 0);
  delete rectangles;
  // A classified page returns early with success, but its row blobs are still released.
  EXPECT_EQ(RowBlobs(p.working), 0);
  EXPECT_TRUE(static_cast<TEXT_BLOCK*>(p.text_blocks.first())->rows.is_empty());

  DrawnPage plain(DrawPage(false));
  plain.f.instance.make_words_hook = OneWordPerRow;
  page_class = -1;
  ASSERT_EQ(textord_page_ext(&plain.f.instance, &plain.text_blocks, &plain.side, &plain.working, nullptr, nullptr,
                             &page_class),
            1);
  EXPECT_EQ(page_class, 0);
  EXPECT_EQ(static_cast<TEXT_BLOCK*>(plain.text_blocks.first())->rows.length(), 6);
}

// No word hook is set, since this entry point ends after the rows. It reports 100 as its final
// progress where the full ordering reports 30.
TEST(TextOrder, RowsOnly) {
  DrawnPage p(DrawPage(false));
  PROGRESS_RECORD progress;
  p.f.instance.progress_record = &progress;
  ASSERT_EQ(textord_rows_only(&p.f.instance, &p.working), 1);
  EXPECT_EQ(progress.progress, 100);
}

}  // namespace
