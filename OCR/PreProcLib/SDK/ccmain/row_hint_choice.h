// The choice between the two readings of a word that carries a row hint:
// try 0 under the hint, try 1 under the word's own hypothesis. A rule tree
// names a winner, a single dictionary-graph reading or a number check may
// take the win, a second winner is chosen on the values the segmentation
// pass reported, and their reconciliation says whether the winner's
// reading is taken over or the word is read once more.
#ifndef ENGINE_ROW_HINT_CHOICE_H
#define ENGINE_ROW_HINT_CHOICE_H

#include <stdint.h>

#include "ccmain/hypothesis_install.h"

// Counts over a reading's top blob choices and its placement.
struct HINT_TRY_COUNTS {
  int32_t upper = 0, letters = 0, digits = 0, punctuation = 0, others = 0, all = 0;
  int32_t position_difference = 0;  // summed |expected - classified| bottoms and tops
  bool position_mismatch = false;
  bool bad_mix = false;
};

// The mix test of the choice among row hypotheses, when installed.
typedef bool (*READING_MIX_TEST)(const sdk_instance* instance, const HYPOTHESIS_TRY& t);

struct HINT_CHOICE_INPUTS {
  const HYPOTHESIS_TRY* tries[2] = {nullptr, nullptr};  // try 1 may be absent
  HINT_TRY_COUNTS counts[2];
  int32_t blob_count = 0;
  WERD* word = nullptr;  // its row hint and own hypothesis
  PRECEDING_WORDS preceding;
  READING_MIX_TEST mix_test = nullptr;  // null: no reading is a bad mix
};

struct HINT_CHOICE {
  int32_t winner = 0;    // R
  int32_t reported = 0;  // V
  bool take_over = true;  // F
  bool digit_six_conflict = false;
  bool kept = false;
  int32_t graph_taken = -1;
};

// Counts a try's top choices into `counts` (letters, upper case, digits,
// punctuation, others, all).
void count_hint_try(const CHAR_CODE_SET* set, const HYPOTHESIS_TRY& t, HINT_TRY_COUNTS* counts);

// The whole choice; may change "i" into "I" in the winner's best choice.
void choose_row_hint_reading(const sdk_instance* instance, const CHAR_CODE_SET* set, HINT_CHOICE_INPUTS* in,
                             HINT_CHOICE* out);

// The rule tree of the first step alone (both tries made): 0 or 1, and the
// kept mark.
int32_t row_hint_rule_winner(const HINT_CHOICE_INPUTS& in, bool* kept);
// The winner on the reported values.
int32_t row_hint_reported_winner(const HINT_CHOICE_INPUTS& in);

#endif
