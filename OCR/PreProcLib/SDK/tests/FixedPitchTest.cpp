/*
 * Builds rows of synthetic character boxes and checks how they are judged as fixed or proportional
 * pitch. A Page supplies the instance and the blocks, Even and Prose supply the box positions, and
 * the results are read back through the accessors of pitch_fields.h. The tests go from the
 * whole-page call down to its stages: row pitches first, then the class of a row, then the vote of
 * a block. Repeated runs and null arguments are checked apart from these.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/fixed_pitch.h"
#include "textord/pitch_fields.h"
#include "words2_builders.h"

namespace {

// The destructor body runs before the members are destroyed, so the rows are still reachable
// through blocks when their blobs are freed. Blocks and rows made here belong to the lists they
// are appended to.
struct Page {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK_LIST blocks;
  Page() { instance.init(&engine); }
  ~Page() {
    for_each_element<TO_TEXT_BLOCK>(blocks, [](TO_TEXT_BLOCK* b) { FreeRowBlobs(&b->row_list); });
  }
  TO_TEXT_BLOCK* Block() {
    TO_TEXT_BLOCK* b = new TO_TEXT_BLOCK;
    // The block spacing values expected in the first test follow from this 20: minimum space 12,
    // largest non-space 4, kern 5 and space 10.
    b->block_x_height = 20;
    blocks.append_element(b);
    return b;
  }
  static TO_ROW* Row(TO_TEXT_BLOCK* b, const std::vector<Span>& spans) {
    TO_ROW* row = MakeSpanRow(spans, 20);
    b->row_list.append_element(row);
    return row;
  }
};

// Each box is 16 wide and starts 4 into its cell, so at pitch 24 the boxes are 4..20, 28..44,
// 52..68, with equal gaps of 8.
std::vector<Span> Even(int count, int pitch = 24) {
  std::vector<Span> v;
  for (int c = 0; c < count; ++c) v.push_back(Span{pitch * c + 4, pitch * c + 20, 0, 20});
  return v;
}

// Words of 4, 5 and 6 boxes in turn, with widths from a cycle of 14 and gaps of 2 to 4, so that no
// constant step fits. A word end adds 10, which makes gaps of 12 to 14. Prose(8) gives 39 boxes.
std::vector<Span> Prose(int words) {
  const int widths[] = {9, 18, 10, 25, 12, 30, 9, 20, 11, 24, 16, 8, 19, 27};
  std::vector<Span> v;
  int x = 0, i = 0;
  for (int w = 0; w < words; ++w) {
    for (int c = 0; c < 4 + w % 3; ++c, ++i) {
      v.push_back(Span{x, x + widths[i % 14], 0, 20});
      x += widths[i % 14] + 2 + i % 3;
    }
    x += 10;
  }
  return v;
}

TEST(FixedPitch, MonospaceBlocksAreFixedAndProseIsNot) {
  Page p;
  TO_TEXT_BLOCK* mono = p.Block();
  std::vector<TO_ROW*> mono_rows;
  for (int i = 0; i < 3; ++i) mono_rows.push_back(Page::Row(mono, Even(30)));
  TO_TEXT_BLOCK* prose = p.Block();
  std::vector<TO_ROW*> prose_rows;
  for (int i = 0; i < 3; ++i) prose_rows.push_back(Page::Row(prose, Prose(8)));
  const int16_t size[2] = {2000, 3000};
  ASSERT_EQ(compute_fixed_pitch(&p.instance, size, &p.blocks, false, nullptr, 0.0f, 0.0), 1);
  EXPECT_EQ(block_pitch_decision(mono), PITCH_FIXED);
  for (TO_ROW* row : mono_rows) {
    EXPECT_EQ(row_pitch_decision(row), PITCH_FIXED);
    EXPECT_NEAR(row_fixed_pitch(row), 24.0f, 1.0f);
    EXPECT_GE(row_char_cells(row).length(), 30);
  }
  for (TO_ROW* row : prose_rows) {
    int32_t d = row_pitch_decision(row);
    EXPECT_TRUE(d == PITCH_PROPORTIONAL || d == PITCH_WEAK_PROPORTIONAL || d == PITCH_CORRECTED_PROPORTIONAL ||
                d == PITCH_UNDECIDED)
        << d;
    // The pitch doubles as a mark: a row not found fixed must hold exactly 0, not a small or
    // leftover value.
    EXPECT_EQ(row_fixed_pitch(row), 0.0f);
  }
  // Block values from the x-height.
  EXPECT_EQ(block_min_space(mono), 12);
  EXPECT_EQ(block_max_nonspace_float(mono), 4.0f);
  EXPECT_FLOAT_EQ(block_kern_size(mono), 5.0f);
  EXPECT_FLOAT_EQ(block_space_size(mono), 10.0f);
}

TEST(FixedPitch, RowsAreClassifiedByTheirCutSpread) {
  Page p;
  TO_TEXT_BLOCK* b = p.Block();
  TO_ROW* row = Page::Row(b, Even(14));
  // This call has to come first, because it gives the row the pitch that classify_row_pitch is
  // then tested with.
  ASSERT_EQ(compute_block_row_pitches(&p.instance, b, false), 1);
  ASSERT_GT(row_fixed_pitch(row), 0.0f);
  ASSERT_EQ(classify_row_pitch(&p.instance, row), 1);
  EXPECT_EQ(row_pitch_decision(row), PITCH_FIXED);
  // The boxes and the pitch stay as they were, so the flag alone lowers the result from fixed to
  // weak fixed.
  row->row_flags[1] = 1;  // capitals
  ASSERT_EQ(classify_row_pitch(&p.instance, row), 1);
  EXPECT_EQ(row_pitch_decision(row), PITCH_WEAK_FIXED);
  // A short row with a perfect fit is only weak evidence.
  TO_ROW* short_row = Page::Row(b, Even(8));
  // The pitches are computed again because short_row was appended after the first call and has
  // none yet.
  ASSERT_EQ(compute_block_row_pitches(&p.instance, b, false), 1);
  ASSERT_EQ(classify_row_pitch(&p.instance, short_row), 1);
  EXPECT_EQ(row_pitch_decision(short_row), PITCH_WEAK_FIXED);
}

struct VoteCase {
  const char* name;
  int fixed, weak_fixed, prop, weak_prop;
  int32_t decision;
};

TEST(FixedPitch, BlocksVoteByTheirRows) {
  // Six rows against one settle the vote, while five against one leave it undecided. The weak
  // classes are held to the same six to one, and a block without rows is undecided.
  const VoteCase cases[] = {
      {"six fixed, one proportional", 6, 0, 1, 0, PITCH_FIXED},
      {"five fixed, one proportional", 5, 0, 1, 0, PITCH_UNDECIDED},
      {"one fixed, six proportional", 1, 0, 6, 0, PITCH_PROPORTIONAL},
      {"six weak fixed, one weak proportional", 0, 6, 0, 1, PITCH_WEAK_FIXED},
      {"one weak fixed, six weak proportional", 0, 1, 0, 6, PITCH_WEAK_PROPORTIONAL},
      {"nothing", 0, 0, 0, 0, PITCH_UNDECIDED},
  };
  for (const VoteCase& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    TO_TEXT_BLOCK* b = p.Block();
    auto add = [&](int n, int32_t d) {
      // The accessor returns a reference, so the decision is planted directly and the vote is
      // tested without the row classifier.
      for (int i = 0; i < n; ++i) row_pitch_decision(Page::Row(b, Even(3))) = d;  // pitch 0: not classified
    };
    add(c.fixed, PITCH_FIXED);
    add(c.weak_fixed, PITCH_WEAK_FIXED);
    add(c.prop, PITCH_PROPORTIONAL);
    add(c.weak_prop, PITCH_WEAK_PROPORTIONAL);
    ASSERT_EQ(vote_block_pitch(&p.instance, b), 1);
    EXPECT_EQ(block_pitch_decision(b), c.decision);
  }
}

TEST(FixedPitch, RepeatedRunsBecomeWords) {
  Page p;
  TO_TEXT_BLOCK* b = p.Block();
  std::vector<Span> spans = Even(3);
  for (int i = 0; i < 3; ++i) spans.push_back(Span{80 + 8 * i, 83 + 8 * i, 0, 3});
  spans.push_back(Span{110, 126, 0, 20});
  TO_ROW* row = Page::Row(b, spans);
  int i = 0;
  // Boxes 3 to 5 are the dots at 80, 88 and 96. They get group 1, and the letters on both sides
  // keep group 0.
  for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* box) { box->group_id = (i >= 3 && i < 6) ? 1 : 0, ++i; });
  row->group_count = 1;
  ASSERT_EQ(make_repeated_char_words(&p.instance, b, nullptr), 1);
  ASSERT_EQ(row_repeated_words(row).length(), 1);
  WERD* w = row_repeated_words(row).first_word();
  EXPECT_EQ(w->blobs.length(), 3);
  EXPECT_TRUE(w->flag(0x100));
  EXPECT_TRUE(w->flag(0x200));
  EXPECT_EQ(w->bounding_box().left, 80);
  // The three dots have moved into the word, so 4 of the 7 boxes are left: three letters before
  // the run and one after it.
  EXPECT_EQ(row->blob_list.length(), 4);
}

TEST(FixedPitch, NullArgumentsAreRefused) {
  Page p;
  const int16_t size[2] = {100, 100};
  EXPECT_EQ(compute_fixed_pitch(&p.instance, size, nullptr, false, nullptr, 0, 0), -13);
  EXPECT_EQ(vote_block_pitch(nullptr, nullptr), -13);
  EXPECT_EQ(classify_row_pitch(&p.instance, nullptr), -13);
}

}  // namespace
