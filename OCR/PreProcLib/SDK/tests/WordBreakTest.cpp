/*
 * Checks make_word_break, which decides whether the gap between two blobs in a row is a space, how
 * many blanks it stands for and how doubtful the decision is. It weighs the gap against the row's
 * limits, the gaps on both sides and the neighbouring boxes. The decision also depends on
 * prev_gap_was_space in the instance, which each call updates for the next. The table sets that
 * state by hand, and the second test lets it build up over a run of calls.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "textord/word_break.h"
#include "words14_builders.h"

namespace unit_WordBreakTest {

namespace {

struct Engine {
  sdk_engine engine;
  sdk_instance instance;
  Engine() { instance.init(&engine); }
};

// With x-height 20: O is wide, M is neither narrow nor wide, I is narrow.
const BOX16 O(0, 0, 12, 20);
const BOX16 M(0, 0, 9, 14);
const BOX16 I(0, 0, 3, 20);
// A default box stands for a missing previous blob.
const BOX16 NONE;

// Inputs come first, then the expected results from space onwards. In these cases xheight_gap is
// never smaller than gap. A neighbouring gap of 32767 means there is none.
struct BreakCase {
  const char* name;
  float kerning, spacing;
  bool was_space;
  int16_t prev_gap;
  BOX16 prev_box;
  int16_t gap, xheight_gap;
  BOX16 next_box;
  int16_t next_gap;
  bool space;
  // Blanks follow gap over spacing: 25 over 10 gives 2. The result is at least 1 for a space, as
  // with gap 4, and also when spacing is 0. 30000 over 10 would be 3000, so it is held at 255.
  uint8_t blanks;
  bool fuzzy, fuzzy_non;
};

// The rows with gap 5 lie between max non-space 4 and threshold 6, where the neighbours decide.
// Between wide boxes 5 beats twice 2, between plain ones it beats 1.3 times 3, which is 3.9, and
// between narrow ones it just reaches 2.5 times 2.
TEST(WordBreak, GapsAreJudgedAgainstTheRowLimits) {
  // Row: x-height 20, threshold 6, min space 11, max non-space 4.
  const BreakCase cases[] = {
      {"sure space", 2, 10, false, 3, O, 12, 12, O, 3, true, 1, false, false},
      {"two and a half spaces", 2, 10, false, 3, O, 25, 25, O, 3, true, 2, false, false},
      {"sure kern", 2, 10, true, 3, O, 3, 3, O, 3, false, 0, false, false},
      {"x-height gap over max non-space", 2, 10, false, 3, O, 4, 8, O, 3, true, 1, false, true},
      {"x-height gap over the threshold", 2, 10, false, 3, O, 6, 7, O, 3, true, 1, true, false},
      {"x-height gap at min space", 2, 10, false, 3, O, 8, 11, O, 3, true, 1, false, false},
      {"large kerning ignores the x-height gap", 4, 10, false, 3, O, 4, 8, O, 3, false, 0, false, false},
      {"gap at the threshold", 2, 10, false, 5, O, 6, 6, O, 5, false, 0, false, false},
      {"one over the threshold", 2, 10, false, 5, O, 7, 7, O, 5, true, 1, false, false},
      {"kern before a narrow blob", 2, 10, false, 5, O, 7, 7, I, 12, false, 0, false, false},
      {"kern past the fuzzy limit", 2, 10, false, 5, O, 9, 9, I, 12, true, 1, false, true},
      {"kern after a narrow blob after a space", 2, 10, true, 12, I, 7, 7, O, 3, false, 0, false, false},
      {"narrow blob after a non-space, wider gap", 2, 10, false, 5, I, 7, 7, O, 3, true, 1, true, false},
      {"narrow blob after a non-space, smaller gap", 2, 10, false, 6, I, 7, 7, O, 3, false, 0, false, false},
      {"wide neighbours, twice the gaps", 2, 10, false, 2, O, 5, 5, O, 2, true, 1, true, false},
      {"plain neighbours, 1.3 times the gaps", 2, 10, false, 3, M, 5, 5, M, 3, true, 1, false, true},
      {"narrow neighbours, 2.5 times the gaps", 2, 10, false, 2, I, 5, 5, I, 2, true, 1, false, true},
      {"dubious kern without a previous box", 2, 10, false, 1, NONE, 5, 5, O, 1, false, 0, false, false},
      {"no neighbouring gaps", 2, 10, false, 32767, O, 5, 5, O, 32767, false, 0, false, false},
      {"space size 0", 2, 0, false, 3, O, 12, 12, O, 3, true, 1, false, false},
      {"gap of many spaces saturates", 2, 10, false, 3, O, 30000, 30000, O, 3, true, 255, false, false},
  };
  for (const BreakCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new instance for each case keeps the state left by one row out of the next.
    Engine e;
    TO_ROW_LIST rows;
    TO_ROW* row = MakeSpanRow({}, 20.0f);
    rows.append_element(row);
    row->kerning = c.kerning;
    row->spacing = c.spacing;
    row_space_threshold(row) = 6;
    row_min_space(row) = 11;
    row_max_nonspace(row) = 4;
    e.instance.prev_gap_was_space = c.was_space;
    uint8_t blanks = 0;
    // Both flags start as true, so an expected false shows that the call wrote it.
    bool fuzzy = true, fuzzy_non = true;
    bool space = make_word_break(&e.instance, row, c.prev_gap, c.prev_box, c.gap, c.xheight_gap, c.next_box,
                                 c.next_gap, &blanks, &fuzzy, &fuzzy_non);
    EXPECT_EQ(space, c.space);
    // Blanks and flags are compared only for a space; for a kern their values are left unchecked.
    if (c.space) {
      EXPECT_EQ(blanks, c.blanks);
      EXPECT_EQ(fuzzy, c.fuzzy);
      EXPECT_EQ(fuzzy_non, c.fuzzy_non);
    }
    // A space marked fuzzy_non is not remembered as a space, whereas one marked fuzzy is. Gaps 4
    // and 8 in the table give a space but leave the state at 0.
    EXPECT_EQ(e.instance.prev_gap_was_space != 0, c.space && !c.fuzzy_non);
  }
}

// The previous gap of 8 matters: with 12, the table expects no space for the same gap of 7 even
// after a space.
TEST(WordBreak, PreviousDecisionCarriesOver) {
  Engine e;
  EXPECT_EQ(e.instance.prev_gap_was_space, 0);
  TO_ROW_LIST rows;
  TO_ROW* row = MakeSpanRow({}, 20.0f);
  rows.append_element(row);
  row->kerning = 2;
  row->spacing = 10;
  row_space_threshold(row) = 6;
  row_min_space(row) = 11;
  row_max_nonspace(row) = 4;
  uint8_t blanks;
  bool fuzzy, fuzzy_non;
  // The same gap after a narrow blob is a space after a space and a kern
  // after a kern.
  ASSERT_TRUE(make_word_break(&e.instance, row, 3, O, 12, 12, O, 3, &blanks, &fuzzy, &fuzzy_non));
  // This space is fuzzy and keeps the state set. The gap of 3 that follows clears it, so the last
  // call, with the same arguments as this one, finds a kern.
  EXPECT_TRUE(make_word_break(&e.instance, row, 8, I, 7, 7, O, 3, &blanks, &fuzzy, &fuzzy_non));
  EXPECT_TRUE(fuzzy);
  EXPECT_FALSE(make_word_break(&e.instance, row, 3, O, 3, 3, O, 3, &blanks, &fuzzy, &fuzzy_non));
  EXPECT_FALSE(make_word_break(&e.instance, row, 8, I, 7, 7, O, 3, &blanks, &fuzzy, &fuzzy_non));
}

}  // namespace

}  // namespace unit_WordBreakTest
