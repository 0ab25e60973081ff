/*
 * Builds a line of made-up character records and runs the page-level bold and italic passes over
 * them. The fixture's word builder appends records to the shared result buffer and moves a running
 * x position, so words must be added from left to right and the last one has to end the line. A
 * pass then rewrites the style bits in the same records, and the tests read them back through the
 * index that the builder returned.
 */
#include <gtest/gtest.h>

#include "ccmain/page_style.h"
#include "result_buffer_support.h"

namespace {

struct PageStyleTest : ::testing::Test {
  ResultBufferFixtureData data;
  int16_t x = 0;
  void SetUp() override {
    init_progress_record(&data.instance);
    // The count has to be non-zero for the passes to act. NoWordsCountedNoChange sets it to 0 and
    // sees the flags stay as they were.
    data.instance.page_word_count = 10;
  }
  // A word of n records 30 high; bold ones carry strokes of 4, others 1.
  int32_t word(int n, bool bold, bool italic = false, bool stems = true, int16_t gap = 5, bool ends_line = false) {
    int32_t first = data.header()->count;
    for (int i = 0; i < n; ++i) {
      OCR_CHAR_RECORD* r = data.record(data.header()->count++);
      r->left = x;
      r->right = static_cast<int16_t>(x + 20);
      r->top = 0;
      r->bottom = 30;
      // The gap may be negative, which makes neighbouring letters overlap: with -2 the next record
      // starts 2 before this one's right edge.
      x = static_cast<int16_t>(x + 20 + gap);
      r->flags = static_cast<uint8_t>(0x20 | (bold ? 1 : 0) | (italic ? 2 : 0));
      r->stroke_exact = 100;
      r->stroke_width = bold ? 4.0 : 1.0;
      r->reference_height = 40.0;
      r->has_stems = stems ? 1 : 0;
      r->text[0] = 'a';
      r->word_end = i == n - 1;
    }
    // The extra 30 is added to the last letter's gap, so words stand 35 apart by default against 5
    // between letters.
    x = static_cast<int16_t>(x + 30);
    // Bit 0x40 marks the last record of a line.
    if (ends_line) data.record(data.header()->count - 1)->flags |= 0x40;
    return first;
  }
  bool bold(int32_t record) { return data.record(record)->flags & 1; }
  bool italic(int32_t record) { return data.record(record)->flags & 2; }
};

TEST_F(PageStyleTest, ShortWordFollowsAgreeingNeighbours) {
  word(5, true);
  int32_t short_word = word(3, false);
  word(5, true, false, true, 5, true);
  ASSERT_EQ(page_bold_pass(&data.instance), 1);
  EXPECT_TRUE(bold(short_word));
  EXPECT_TRUE(bold(short_word + 2));
}

// With one bold and one plain neighbour there is no agreement to follow, so the three-letter word
// keeps its own plain vote.
TEST_F(PageStyleTest, ShortWordBetweenDisagreeingNeighboursKeepsItsOwn) {
  int32_t first = word(5, true);
  int32_t short_word = word(3, false);
  int32_t last = word(5, false, false, true, 5, true);
  ASSERT_EQ(page_bold_pass(&data.instance), 1);
  EXPECT_FALSE(bold(short_word));
  EXPECT_TRUE(bold(first));
  EXPECT_FALSE(bold(last));
}

TEST_F(PageStyleTest, SingleWordPageKeepsItsVote) {
  int32_t only = word(2, true, false, true, 5, true);
  ASSERT_EQ(page_bold_pass(&data.instance), 1);
  EXPECT_TRUE(bold(only));
  EXPECT_TRUE(bold(only + 1));
}

// Four letters are enough here for a word not to be treated like the short ones above. It turns
// bold because bold words flank it on both sides, while the last word has just one neighbour and
// stays plain.
TEST_F(PageStyleTest, LineFillBoldsAFlankedWord) {
  word(4, true);
  int32_t second = word(4, false);
  word(4, true);
  word(4, true);
  int32_t last = word(4, false, false, true, 5, true);
  ASSERT_EQ(page_bold_pass(&data.instance), 1);
  EXPECT_TRUE(bold(second));
  EXPECT_FALSE(bold(last));
}

TEST_F(PageStyleTest, NoWordsCountedNoChange) {
  data.instance.page_word_count = 0;
  int32_t short_word = word(3, false);
  word(5, true, false, true, 5, true);
  data.record(short_word)->flags |= 1;  // a lone bold record
  // The combined pass is called here, so the zero word count is seen to stop it before the lone
  // bold record is voted away or spread to its neighbours.
  ASSERT_EQ(page_font_attribute_pass(&data.instance), 1);
  EXPECT_TRUE(bold(short_word));
  EXPECT_FALSE(bold(short_word + 1));
}

// In the first word three records keep their stems, two slanted and one upright, so the vote is
// two to one for italic. The fourth has no stems and is carried along with the word. The second
// word turns italic through its overlapping letters, and the third, spaced by 5, does not.
TEST_F(PageStyleTest, ItalicVoteByStemsAndTouchingNeighbour) {
  int32_t a = word(4, false, true);
  data.record(a + 2)->flags &= ~2;  // one upright stem among three slanted
  data.record(a + 3)->has_stems = 0;
  data.record(a + 3)->flags &= ~2;
  // Touching letters right after an italic word lean too.
  int32_t b = word(3, false, false, true, -2);
  int32_t c = word(4, false, false, true, 5, true);
  ASSERT_EQ(page_italic_pass(&data.instance), 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(italic(a + i)) << i;
  EXPECT_TRUE(italic(b));
  EXPECT_TRUE(italic(b + 2));
  EXPECT_FALSE(italic(c));
}

}  // namespace
