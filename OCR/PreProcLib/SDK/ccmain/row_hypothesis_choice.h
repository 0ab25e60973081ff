// The choice among the readings of one word under its row hypotheses: a
// bias from the English position measurements, noise and mix flags, the
// certainty order, a tournament by fixed rules, the number candidate and a
// single dictionary-graph reading.
#ifndef ENGINE_ROW_HYPOTHESIS_CHOICE_H
#define ENGINE_ROW_HYPOTHESIS_CHOICE_H

#include <stdint.h>

#include "ccstruct/choices.h"

class CHAR_CODE_SET;
struct CHAR_ID_TABLE;
struct sdk_instance;
struct WERD_RES;
struct WORD_LINE_FIT;

constexpr int kRowTries = 4;

// What the choice reads of one try (a reading under one hypothesis). Its
// best choice's certainty, rating and certainty sum are working values that
// the choice may change; they are saved first and put back by the caller.
struct ROW_TRY {
  WORD_CHOICE* choice = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;  // per position, best first
  const WORD_LINE_FIT* hypothesis = nullptr;
  // What the segmentation pass reported beside the choice.
  float reported_certainty = 0;
  float reported_rating = 0;
  int32_t reported_code = 0;
  // Position measurements of the English words.
  int32_t position_matches = 0;
  int32_t digits_and_marks = 0;
  int32_t case_distinct = 0;
  uint8_t no_detail = 0;
  int32_t code56_count = 0;
  int32_t code56_narrow = 0;
  int32_t positions = 0;                    // entries of the arrays below
  const uint8_t* measured = nullptr;        // 1: the position was measured
  const float* xheight_deviation = nullptr; // percent
  const float* baseline_deviation = nullptr;
};

struct ROW_CHOICE {
  int32_t winner = 0;          // W
  int32_t most_certain = 0;    // H
  int32_t second = -1;         // the second most certain try
  int32_t near_code = -1;      // Q
  int32_t number = -1;         // N
  int32_t lowest_rating = 0;   // K
  int32_t code5_count = 0;
  int32_t code5_best = -1;     // the most certain code-5 try of the tournament
  int32_t graph_taken = -1;    // the single graph try, when taken
  bool garbage[kRowTries] = {};
  bool bad_mix[kRowTries] = {};
  int32_t others[kRowTries] = {};
  int32_t counted[kRowTries] = {};
  int32_t digits[kRowTries] = {};
  // Saved working values, put back by restore_row_try_values.
  float saved_certainty[kRowTries] = {};
  float saved_rating[kRowTries] = {};
  float saved_sum[kRowTries] = {};
};

// tries: count (1..4) readings in hypothesis order; word and previous (the
// word result before it, may be null) give the position tests their boxes
// and hints; blob_count is the word's after the shape pre-checks.
int choose_row_hypothesis(const CHAR_CODE_SET* set, const sdk_instance* instance, const WERD_RES* word,
                          const WERD_RES* previous, ROW_TRY* tries, int32_t count, int32_t blob_count,
                          ROW_CHOICE* out);
// The values one tournament compares (the working values of the tries, or
// what the segmentation pass reported).
struct ROW_TRY_VALUES {
  float certainty = 0, rating = 0, sum = 0;
  int32_t code = 0, length = 0, matches = 0;
};
// The tournament's rules for a candidate against the winner: true when the
// candidate takes the win. any_code_above_4: some try has origin code 5 or more.
bool candidate_beats_winner(const ROW_TRY_VALUES* values, const ROW_CHOICE* state, int32_t candidate,
                            int32_t winner, bool special_pass, bool any_code_above_4, int32_t blob_count);
void restore_row_try_values(const ROW_CHOICE* state, ROW_TRY* tries, int32_t count);
// The mix rule of the choice for one reading on its own: its top blob
// choices mix letters, digits and other characters the way noise does.
bool reading_is_bad_mix(const CHAR_CODE_SET* set, const CHAR_ID_TABLE& ids, const ROW_TRY& t);

#endif
