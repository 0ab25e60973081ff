/*
 * Tests the flag sets that hold the reasons for and against rejecting a character, and the map
 * that keeps one set per position of a word. REJECT_FLAGS only gathers marks; rejected() weighs
 * them when asked, so a later accept mark can overturn some rejections but not others. Setters
 * that apply to the whole word, and a few single ones, depend on ENGINE_SETTINGS and may do
 * nothing.
 */
#include <gtest/gtest.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/reject_map.h"

namespace {

// Builds a flag set by calling the given member functions one after another. It takes setters
// without arguments; those that need the settings are called directly in the tests.
REJECT_FLAGS Flags(std::initializer_list<void (REJECT_FLAGS::*)()> setters) {
  REJECT_FLAGS f;
  for (auto s : setters) (f.*s)();
  return f;
}

// The cases fix which accept beats which reject. The minimal accept beats everything set beside
// it; a quality accept lifts bad quality but not a document rejection; recheck, shape and mm
// accepts lift poor certainty; of recheck and mm, only mm lifts the x-height fixup; and nothing
// tried here lifts an edge mark.
TEST(RejectFlags, DecisionOrder) {
  using F = REJECT_FLAGS;
  struct {
    REJECT_FLAGS flags;
    bool rejected;
  } cases[] = {
      {Flags({&F::setrej_minimal_rej_accept, &F::setrej_recog_failure, &F::setrej_doc_rej, &F::setrej_bad_quality,
              &F::setrej_poor_certainty, &F::setrej_xht_fixup}),
       false},
      {Flags({&F::setrej_doc_rej, &F::setrej_quality_accept}), true},
      {Flags({&F::setrej_bad_quality, &F::setrej_quality_accept}), false},
      {Flags({&F::setrej_bad_quality, &F::setrej_mm_accept}), true},
      {Flags({&F::setrej_poor_certainty}), true},
      {Flags({&F::setrej_poor_certainty, &F::setrej_recheck_accept}), false},
      {Flags({&F::setrej_poor_certainty, &F::setrej_shape_accept}), false},
      {Flags({&F::setrej_poor_certainty, &F::setrej_mm_accept}), false},
      {Flags({&F::setrej_xht_fixup}), true},
      {Flags({&F::setrej_xht_fixup, &F::setrej_recheck_accept}), true},
      {Flags({&F::setrej_xht_fixup, &F::setrej_mm_accept}), false},
      {Flags({&F::setrej_edge, &F::setrej_mm_accept}), true},
      {Flags({}), false},
  };
  int i = 0;
  for (auto& c : cases) EXPECT_EQ(c.flags.rejected(), c.rejected) << i++;
}

TEST(RejectFlags, SettingsDrivenSetters) {
  ENGINE_SETTINGS settings;
  settings.set_defaults();
  REJECT_FLAGS f;
  settings.rej_conflict_enabled = 0;
  f.setrej_conflict_char(settings);
  EXPECT_EQ(f.words[0], 0);
  settings.rej_conflict_enabled = 1;
  f.setrej_conflict_char(settings);
  EXPECT_EQ(f.words[0], 0x0008);

  settings.rej_quality_accept_permuter = 0;
  EXPECT_FALSE(Flags({&REJECT_FLAGS::setrej_poor_certainty}).accept_if_good_quality(settings));
  EXPECT_TRUE(Flags({&REJECT_FLAGS::setrej_permuter}).accept_if_good_quality(settings));
  REJECT_FLAGS with_row = Flags({&REJECT_FLAGS::setrej_permuter, &REJECT_FLAGS::setrej_row_rej});
  // With the setting at 0 a row rejection beside the permuter mark blocks the accept; at 1 the
  // same flags pass.
  EXPECT_FALSE(with_row.accept_if_good_quality(settings));
  settings.rej_quality_accept_permuter = 1;
  EXPECT_TRUE(with_row.accept_if_good_quality(settings));
}

TEST(RejectMap, WholeWordSettersAndCounts) {
  ENGINE_SETTINGS settings;
  settings.set_defaults();
  REJECT_MAP map;
  ASSERT_EQ(map.initialise(4), 1);
  EXPECT_EQ(map.accept_count(), 4);
  map[1].setrej_edge();
  // Marking accepted positions only: position 1 already carries an edge rejection, so the row mark
  // passes it by and its first reason stays alone.
  settings.rej_mark_accepted_only = 1;
  map.rej_word_row_rej(settings);
  EXPECT_EQ(map[1].words[1] & REJECT_FLAGS::R_ROW, 0);
  EXPECT_NE(map[0].words[1] & REJECT_FLAGS::R_ROW, 0);
  settings.rej_mark_accepted_only = 0;
  map.rej_word_block_rej(settings);
  for (int16_t i = 0; i < 4; ++i) EXPECT_NE(map[i].words[1] & REJECT_FLAGS::R_BLOCK, 0);
  EXPECT_EQ(map.accept_count(), 0);
  EXPECT_TRUE(map.recoverable_rejects());
  REJECT_MAP copy;
  // Assignment returns a status rather than a reference, hence the comparison with 1.
  ASSERT_EQ(copy = map, 1);
  EXPECT_EQ(copy.length(), 4);
  EXPECT_EQ(copy[2].words[1], map[2].words[1]);
  ASSERT_EQ(copy.remove_pos(1), 1);
  EXPECT_EQ(copy.length(), 3);
  EXPECT_EQ(copy[1].words[0], 0);  // the edge flag went with position 1
}

TEST(RejectMap, EmptyMapsAndBadPositions) {
  REJECT_MAP map;
  ASSERT_EQ(map.initialise(0), 1);
  EXPECT_EQ(map.length(), 0);
  EXPECT_EQ(map.array, nullptr);
  EXPECT_EQ(map.accept_count(), 0);
  ASSERT_EQ(map.initialise(1), 1);
  // Removing the last position must leave the same state as initialise(0): length 0 and a null
  // array.
  ASSERT_EQ(map.remove_pos(0), 1);
  EXPECT_EQ(map.length(), 0);
  EXPECT_EQ(map.array, nullptr);
  // Positions outside the map are reported and touch nothing.
  EXPECT_EQ(map.remove_pos(0), -13);
  ASSERT_EQ(map.initialise(2), 1);
  EXPECT_EQ(map.remove_pos(5), -13);
  EXPECT_EQ(map.remove_pos(-1), -13);
  EXPECT_EQ(map.length(), 2);
  // Indexing outside the map still yields a flag set that can be written to, but it is not one of
  // the map's own positions, as the two zero checks below show.
  map[7].setrej_edge();
  map[-3].setrej_edge();
  EXPECT_EQ(map[0].words[0], 0);
  EXPECT_EQ(map[1].words[0], 0);
}

}  // namespace
