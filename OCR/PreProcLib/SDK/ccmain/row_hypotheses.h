// Reading a word once under each of its four row hypotheses (the line fits
// layout gave it): one complete reading per hypothesis, with measurements of
// how well an English reading's characters sit on the hypothesis, a
// replacement of the fourth hypothesis from the row or its neighbours, a
// baseline refit from the characters, and an early stop.
#ifndef ENGINE_ROW_HYPOTHESES_H
#define ENGINE_ROW_HYPOTHESES_H

#include <stdint.h>

#include "ccstruct/choices.h"
#include "ccstruct/geometry.h"

class Recognizer;
struct TEXT_BLOCK;
struct TEXT_ROW;
struct WERD;
struct POLY_BLOB;
struct WORD_LINE_FIT;
struct sdk_instance;

constexpr int32_t kHypothesisTries = 4;
constexpr int32_t kTryPositions = 100;
// The character at this raw position of the English set (the digit 0) is
// counted, and its narrow forms apart.
constexpr int32_t kNarrowDigitId = 56;

struct TRY_POSITION {
  BOX16 box;  // image space
  float implied_x_height = 0, implied_baseline = 0;
  float baseline_deviation = 0, x_height_deviation = 0;      // pixels
  float baseline_percent = 0, x_height_percent = 0;          // of the implied x-height
  float measured = 0;                                        // 1.0 with implied values
  float reliable_x_height = -1, reliable_baseline = -1;      // x-height and tall letters only
  float reliable_x_height_percent = 0, reliable_baseline_percent = 0;
  float certainty = 0, rating = 0;  // of the blob choice the best choice took
};

// Blob `index` of a try's output word; null past its end.
const POLY_BLOB* outword_blob(const WERD* outword, int32_t index);

struct HYPOTHESIS_TRY {
  WORD_CHOICE* best = nullptr;
  WORD_CHOICE* classifier_choice = nullptr;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;
  NORM_TRANSFORM transform;
  float certainty = 0, rating = 0;
  int32_t permuter = 0;
  int32_t position_matches = 0;
  int32_t digits_and_marks = 0;
  int32_t case_distinct = 0;
  int32_t no_detail = 0;
  float mean_height = 0;
  int32_t narrow_digit_count = 0, narrow_digit_narrow = 0;  // raw id 56
  TRY_POSITION positions[kTryPositions];
  bool position_mismatch = false;
  bool made = false;
  // The best choice's values after the tries, before the choice adjusts them.
  float saved_certainty = 0, saved_rating = 0, saved_certainty_sum = 0;

  HYPOTHESIS_TRY() = default;
  HYPOTHESIS_TRY(const HYPOTHESIS_TRY&) = delete;
  HYPOTHESIS_TRY& operator=(const HYPOTHESIS_TRY&) = delete;
  ~HYPOTHESIS_TRY() { release(); }
  // Frees the reading (choices, output word, lists); the counters stay.
  void release();
  void reset();  // release and clear every counter and position
};

// What the tries read besides the word: its row and block, and the shape
// pre-checks' uniform-heights and end-blob agreement flags.
struct HYPOTHESIS_INPUTS {
  const TEXT_ROW* row = nullptr;
  const TEXT_BLOCK* block = nullptr;
  bool uniform_heights = false;
  bool ends_agree = false;
};

struct HYPOTHESIS_TRIES {
  HYPOTHESIS_TRY tries[kHypothesisTries];
  int32_t count = 0;  // tries made (the rest were stopped early)
  bool long_word = false;
  bool refit_done = false;
  bool doubtful = false;
};

// Reads the word under line_fits[0..3]; `transform` is the word result's
// record, rewritten by every normalisation (each try keeps a copy). 1, 2, or
// the failing step's status with the tries made so far freed.
int run_hypothesis_tries(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                         const HYPOTHESIS_INPUTS& inputs, NORM_TRANSFORM* transform, HYPOTHESIS_TRIES* tries);

// Measures a try's reading (English only; a no-op for other languages).
void measure_hypothesis_try(const sdk_instance* instance, const CHAR_CODE_SET* set, const WERD* word,
                            const WORD_LINE_FIT* hypothesis, bool* long_word, HYPOTHESIS_TRY* t);

// Puts each position's best-choice character first in its blob-choice list
// (ids move, ratings and certainties stay); records the taken choice's
// certainty and rating in `t` when given.
void rotate_choices_to_best(const WORD_CHOICE& best, BLOB_CHOICE_LIST_CLIST* lists, HYPOTHESIS_TRY* t);

// The early-stop test after try `index` (0-based).
bool hypothesis_try_is_final(const sdk_instance* instance, const HYPOTHESIS_TRY& t, int32_t index, bool long_word,
                             bool uniform_heights);

// The hypothesis's baseline height at x; 0 for a null hypothesis or one
// with no spline.
float hypothesis_baseline_at(const WORD_LINE_FIT* fit, float x);

#endif
