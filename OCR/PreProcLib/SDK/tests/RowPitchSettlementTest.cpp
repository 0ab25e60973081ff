/*
 * Checks how settle_row_pitch turns a row's provisional pitch decision into a final one, and when
 * blobs_overfill_cells finds that the blobs do not suit the cells of a pitch. The tests build
 * blocks of rows from plain spans, with a decision and a pitch as input. The outcome depends on
 * votes from rows of like height and on how regular the row's own cells are, and is read back from
 * the row as decision, confidence, pitch and cells. A row needs its blobs and column profile
 * before the call, and its blobs are freed explicitly afterwards.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Engine/sdk_instance.h"
#include "textord/pitch_fields.h"
#include "textord/row_pitch_settlement.h"
#include "textord/word_break.h"
#include "words2_builders.h"

namespace {

// The surroundings of one test. engine stands before instance, which is initialised with its
// address, and so is destroyed after it.
struct Page {
  sdk_engine engine;
  sdk_instance instance;
  TO_TEXT_BLOCK_LIST blocks;
  Page() { instance.init(&engine); }
  ~Page() {
    // The blobs have to be freed here, while the blocks and their rows still exist.
    for_each_element<TO_TEXT_BLOCK>(blocks, [](TO_TEXT_BLOCK* b) { FreeRowBlobs(&b->row_list); });
  }
  TO_TEXT_BLOCK* Block() {
    TO_TEXT_BLOCK* b = new TO_TEXT_BLOCK;
    b->block_x_height = 20;
    blocks.append_element(b);
    return b;
  }
  // Adds a row in the state the pitch search would leave it. Spans must run from left to right,
  // since the first and last set the ends of the profile: Even(6) covers 4 to 140, so its profile
  // runs from -6 to 150.
  static TO_ROW* Row(TO_TEXT_BLOCK* b, const std::vector<Span>& spans, int32_t decision, float pitch = 0,
                     float x_height = 20) {
    TO_ROW* row = MakeSpanRow(spans, x_height);
    row_pitch_decision(row) = decision;
    row_fixed_pitch(row) = pitch;
    // The row's column profile, as the pitch search reads it.
    const int left = spans.empty() ? 0 : spans.front().left - 10;
    const int right = spans.empty() ? 10 : spans.back().right + 10;
    EXPECT_EQ(row->projection.init(left, right), 1);
    row->projection_left = int16_t(left);
    row->projection_right = int16_t(right);
    // Each column under a span gains the span's height, the right edge excluded; columns in the
    // gaps gain nothing.
    for (const Span& s : spans)
      for (int x = s.left; x < s.right; ++x) row->projection.add(x, s.top - s.bottom);
    b->row_list.append_element(row);
    return row;
  }
};

// One blob 16 wide in each cell: at pitch 24 this leaves gaps of 8 and puts the centres exactly 24
// apart.
std::vector<Span> Even(int count, int pitch = 24) {
  std::vector<Span> v;
  for (int c = 0; c < count; ++c) v.push_back(Span{pitch * c + 4, pitch * c + 20, 0, 20});
  return v;
}

// Fourteen blobs 8 to 30 wide with gaps of 2 to 9, so no single pitch suits them.
std::vector<Span> Uneven() {
  const int widths[] = {9, 18, 10, 25, 12, 30, 9, 20, 11, 24, 16, 8, 19, 27};
  const int gaps[] = {3, 7, 2, 5, 9, 3, 4, 8, 2, 6, 3, 5, 4, 3};
  std::vector<Span> v;
  int x = 0;
  for (int i = 0; i < 14; ++i) {
    v.push_back(Span{x, x + widths[i], 0, 20});
    x += widths[i] + gaps[i];
  }
  return v;
}

// A definite verdict stands whatever the neighbours say: the fixed row is outnumbered four to one.
// The proportional row starts with a pitch of 24 and one cell point, and both must be cleared.
TEST(RowPitchSettlement, DefiniteRowsKeepTheirVerdict) {
  Page p;
  TO_TEXT_BLOCK* b = p.Block();
  TO_ROW* fixed = Page::Row(b, Even(6), PITCH_FIXED, 24);
  TO_ROW* prop = Page::Row(b, Even(6), PITCH_PROPORTIONAL, 24);
  ASSERT_EQ(row_char_cells(prop).append_point(ICOORD(3, 0)), 1);
  for (int i = 0; i < 3; ++i) Page::Row(b, Even(6), PITCH_PROPORTIONAL, 0);
  ASSERT_EQ(settle_row_pitch(&p.instance, fixed, b, &p.blocks, 1, 1), 1);
  EXPECT_EQ(row_pitch_decision(fixed), PITCH_FIXED);
  EXPECT_EQ(row_fixed_pitch(fixed), 24.0f);
  ASSERT_EQ(settle_row_pitch(&p.instance, prop, b, &p.blocks, 2, 1), 1);
  EXPECT_EQ(row_fixed_pitch(prop), 0.0f);
  EXPECT_TRUE(row_char_cells(prop).is_empty());
}

// Two fixed rows of pitch 24 stand beside the row in both cases, and its own cells make the
// difference. Even cells confirm the vote and the pitch moves from 23 to about 24; uneven cells
// overrule it and the pitch drops to 0.
TEST(RowPitchSettlement, VotesOfTheBlockDecideWithTheCellsAgreeing) {
  {
    SCOPED_TRACE("regular cells");
    Page p;
    TO_TEXT_BLOCK* b = p.Block();
    Page::Row(b, Even(26), PITCH_FIXED, 24);
    Page::Row(b, Even(26), PITCH_FIXED, 24);
    TO_ROW* row = Page::Row(b, Even(26), PITCH_WEAK_FIXED, 23);
    ASSERT_EQ(settle_row_pitch(&p.instance, row, b, &p.blocks, 3, 1), 1);
    EXPECT_EQ(row_pitch_decision(row), PITCH_CORRECTED_FIXED);
    EXPECT_EQ(row_pitch_confidence(row), 90);
    EXPECT_EQ(row_pitch_voted(row), 1);
    EXPECT_NEAR(row_fixed_pitch(row), 24.0f, 1.0f);
    EXPECT_EQ(row_min_space(row), static_cast<int32_t>(0.6f * row->spacing));
    EXPECT_FALSE(row_char_cells(row).is_empty());
  }
  {
    SCOPED_TRACE("irregular cells");
    Page p;
    TO_TEXT_BLOCK* b = p.Block();
    Page::Row(b, Even(26), PITCH_FIXED, 24);
    Page::Row(b, Even(26), PITCH_FIXED, 24);
    TO_ROW* row = Page::Row(b, Uneven(), PITCH_WEAK_FIXED, 23);
    ASSERT_EQ(settle_row_pitch(&p.instance, row, b, &p.blocks, 3, 1), 1);
    EXPECT_EQ(row_pitch_decision(row), PITCH_CORRECTED_PROPORTIONAL);
    EXPECT_EQ(row_pitch_confidence(row), 100);
    EXPECT_EQ(row_fixed_pitch(row), 0.0f);
  }
}

TEST(RowPitchSettlement, RowsOfOtherHeightsDoNotVote) {
  Page p;
  TO_TEXT_BLOCK* b = p.Block();
  for (int i = 0; i < 3; ++i) Page::Row(b, Even(12), PITCH_FIXED, 30, 22);  // 10 % taller
  // Without votes the row's own twelve even cells carry the decision, at a confidence of 50
  // instead of the 90 reached with votes.
  TO_ROW* row = Page::Row(b, Even(12), PITCH_WEAK_FIXED, 24);
  ASSERT_EQ(settle_row_pitch(&p.instance, row, b, &p.blocks, 4, 1), 1);
  EXPECT_EQ(row_pitch_voted(row), 0);
  EXPECT_EQ(row_pitch_decision(row), PITCH_CORRECTED_FIXED);  // its own cells: T2
  EXPECT_EQ(row_pitch_confidence(row), 50);
}

TEST(RowPitchSettlement, WeakEvidenceIsJudgedByTheRowsOwnBlock) {
  Page p;
  TO_TEXT_BLOCK* first = p.Block();
  // The only row in its block; the six rows of the later block must not count against it.
  TO_ROW* row = Page::Row(first, Even(8), PITCH_WEAK_FIXED, 24);
  // A later block of six fixed rows of another height: blobs to tally, no votes.
  TO_TEXT_BLOCK* last = p.Block();
  for (int i = 0; i < 6; ++i) Page::Row(last, Even(5), PITCH_FIXED, 40, 30);
  ASSERT_EQ(settle_row_pitch(&p.instance, row, first, &p.blocks, 1, 1), 1);
  EXPECT_EQ(row_pitch_decision(row), PITCH_CORRECTED_FIXED);
  EXPECT_EQ(row_pitch_confidence(row), -1);  // fewer than ten cells
  // In a block of six rows the same evidence is not enough.
  Page q;
  TO_TEXT_BLOCK* big = q.Block();
  TO_ROW* row2 = Page::Row(big, Even(8), PITCH_WEAK_FIXED, 24);
  // With row2 these make six rows. Their x-height of 30 against 20 keeps them from voting, so the
  // size of the block is what changes the verdict.
  for (int i = 0; i < 5; ++i) Page::Row(big, Even(5), PITCH_FIXED, 40, 30);
  ASSERT_EQ(settle_row_pitch(&q.instance, row2, big, &q.blocks, 1, 1), 1);
  EXPECT_EQ(row_pitch_decision(row2), PITCH_CORRECTED_PROPORTIONAL);
}

// Serif capitals 17 apart whose feet join by pairs: a pair blob and a single
// one by turns, their centres an even 25.5 apart.
std::vector<Span> JoinedPairs(int groups, int height = 20) {
  std::vector<Span> v;
  for (int g = 0; g < groups; ++g) {
    // Centres fall at 16.5 and 42.5, and the next group starts with 67.5, so the steps are 26 and
    // 25 by turns.
    const int x = 51 * g;
    v.push_back(Span{x, x + 33, 0, height});
    v.push_back(Span{x + 35, x + 50, 0, height});
  }
  return v;
}

// The cases mark out which blobs count as too wide: those clearly over one cell but not close to
// two, once they make up a quarter of the row. A joined pair is 33 wide, which is 1.32 cells at
// pitch 25 but 1.94 at pitch 17, where it is simply two letters in two cells.
TEST(RowPitchSettlement, BlobsWiderThanTheirCellsAreCounted) {
  std::vector<Span> two_wide = Even(12);
  // 28 / 24 is 1.17 cells, and two blobs of twelve are only a sixth of the row.
  two_wide[3].right = two_wide[3].left + 28;
  two_wide[7].right = two_wide[7].left + 28;
  std::vector<Span> joined_cells = Even(12);  // touching pairs span two cells
  // 44 / 24 is 1.83 cells, near the two that a touching pair fills, so these do not count although
  // they are three of twelve.
  for (int i : {2, 5, 8}) joined_cells[i].right = joined_cells[i].left + 44;
  // Three wide blobs of 1.25 cells beside narrow letters: a quarter of twelve,
  // less than a quarter of thirteen.
  std::vector<Span> quarter = Even(12), under_quarter = Even(13);
  for (int i : {2, 6, 10}) {
    quarter[i].right = quarter[i].left + 30;
    under_quarter[i].right = under_quarter[i].left + 30;
  }
  const struct {
    const char* name;
    std::vector<Span> spans;
    double pitch;
    bool overfull;
  } cases[] = {
      {"even letters", Even(12), 24, false},
      {"joined pairs", JoinedPairs(6), 25, true},
      {"joined pairs at their own letter pitch", JoinedPairs(6), 17, false},
      {"two wide blobs of twelve", two_wide, 24, false},
      {"touching pairs of a real grid", joined_cells, 24, false},
      {"3 wide blobs of 12", quarter, 24, true},
      {"3 wide blobs of 13", under_quarter, 24, false},
      {"short marks", JoinedPairs(6, 10), 25, false},
      {"no pitch", JoinedPairs(6), 0, false},
  };
  // The short marks are 10 high, half the x-height of 20 given here, and must not count however
  // wide they are. A pitch of 0 gives false, as does a null row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TO_ROW* row = MakeSpanRow(c.spans, 20);
    EXPECT_EQ(blobs_overfill_cells(row, c.pitch), c.overfull);
    // FreeRowBlobs takes a list, so the row is put into one to have its blobs freed.
    TO_ROW_LIST rows;
    rows.append_element(row);
    FreeRowBlobs(&rows);
  }
  EXPECT_FALSE(blobs_overfill_cells(nullptr, 24));
}

// The row is undecided and alone in its block, so only its own blobs speak. Both cases have 48
// blobs with centres about 25 apart: letters 16 wide pass as fixed, while pairs 33 wide
// alternating with singles 15 wide are turned down and leave neither pitch nor cells.
TEST(RowPitchSettlement, AGridOfJoinedPairsIsNoFixedPitch) {
  const struct {
    const char* name;
    std::vector<Span> spans;
    int32_t decision;
  } cases[] = {
      {"narrow letters at the same centres", Even(48, 25), PITCH_CORRECTED_FIXED},
      {"pairs and singles by turns", JoinedPairs(24), PITCH_CORRECTED_PROPORTIONAL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    TO_TEXT_BLOCK* b = p.Block();
    TO_ROW* row = Page::Row(b, c.spans, PITCH_UNDECIDED);
    ASSERT_EQ(settle_row_pitch(&p.instance, row, b, &p.blocks, 1, 1), 1);
    EXPECT_EQ(row_pitch_decision(row), c.decision);
    if (c.decision == PITCH_CORRECTED_PROPORTIONAL) {
      EXPECT_EQ(row_fixed_pitch(row), 0.0f);
      EXPECT_TRUE(row_char_cells(row).is_empty());
    }
  }
}

// The block list and the instance are both required; either one being null gives the same error
// status.
TEST(RowPitchSettlement, NullArgumentsAreRefused) {
  Page p;
  TO_TEXT_BLOCK* b = p.Block();
  TO_ROW* row = Page::Row(b, Even(3), PITCH_WEAK_FIXED, 24);
  EXPECT_EQ(settle_row_pitch(&p.instance, row, b, nullptr, 1, 1), -13);
  EXPECT_EQ(settle_row_pitch(nullptr, row, b, &p.blocks, 1, 1), -13);
}

}  // namespace
