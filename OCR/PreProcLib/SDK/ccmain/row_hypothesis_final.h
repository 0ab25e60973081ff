// The end of the choice among row hypotheses: the number check against the
// most certain reading, the follow-up rules for numbers, a second tournament
// on the values the segmentation pass reported, the reconciliation of the
// two winners (with the flag that tells the installation whether to take
// the winning reading as it is) and a last rule for try 2.
#ifndef ENGINE_ROW_HYPOTHESIS_FINAL_H
#define ENGINE_ROW_HYPOTHESIS_FINAL_H

#include <stdint.h>

#include "ccmain/row_hypothesis_choice.h"

struct WORD_SHAPE_CHECKS;

// The word's surroundings the number check reads.
struct ROW_FINAL_CONTEXT {
  int32_t blob_count = 0;
  const WORD_SHAPE_CHECKS* shapes = nullptr;
  // The word results before this one in the row, nearest first.
  const WERD_RES* const* preceding = nullptr;
  int32_t preceding_count = 0;
};

enum NumberCheckOutcome { kNumberNoChange = 0, kNumberChallengerWins = 1, kNumberTry2Wins = 2 };

struct ROW_FINAL_CHOICE {
  int32_t winner = 0;
  bool take_reading = true;  // F
  int32_t number_outcome = kNumberNoChange;
  int32_t reported_winner = 0;  // V
};

// Continues from the state choose_row_hypothesis left. 1, or -13.
int finish_row_hypothesis_choice(const CHAR_CODE_SET* set, const sdk_instance* instance, ROW_TRY* tries,
                                 int32_t count, ROW_CHOICE* state, const ROW_FINAL_CONTEXT* context,
                                 ROW_FINAL_CHOICE* out);

#endif
