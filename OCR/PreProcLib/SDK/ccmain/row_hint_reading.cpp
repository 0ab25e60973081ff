/*
 * Reads a word under its row hint and, unless that reading is good enough to stop early, again
 * under the word's own hypothesis. Each reading is measured and its choice lists rotated before
 * the two are compared, because the comparison counts the first choice of each list. The outcome
 * is either a hand-over of the winning try or a fresh reading under the fit of the reported
 * winner. All readings write to the same result transform, so each try keeps its own copy.
 */
#include "ccmain/row_hint_reading.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/control_lists.h"
#include "ccmain/control_utilities.h"
#include "ccmain/hypothesis_install.h"
#include "ccmain/normalised_copies.h"
#include "ccmain/segmentation_passes.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "wordrec/word_match.h"
#include "vkstatus.h"

namespace {

// One reading under `fit`; a suggested rescale of the first reading changes
// the hypothesis and reads again without the request.
int read_try(Recognizer* r, sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, const HYPOTHESIS_INPUTS& in,
             WERD_RES* result, HYPOTHESIS_TRY* t) {
  // Two attempts at most: the second runs with the rescale request disabled, so it cannot ask for
  // a third.
  for (int attempt = 0; attempt < 2; ++attempt) {
    t->release();
    t->lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
    if (!t->lists) return ENGINE_NO_MEMORY;
    WERD* copy = nullptr;
    int status = make_normalised_copy(instance, word, fit, in.row, in.block, &result->denorm, &copy);
    if (status != ENGINE_OK) return status;
    // The copy is taken before segmentation runs, and a failed assignment skips the pass but still
    // reaches the delete below.
    status = (t->transform = result->denorm);
    ROW_SCALE_NOTE context;
    context.size_class = in.row ? count_row_blobs(in.row) : 0;
    context.enabled = attempt == 0 ? 1 : 0;
    if (status == ENGINE_OK) {
      float certainty = 0, rating = 0;
      uint8_t permuter = 0;
      SEGMENTATION_OUTS outs{&t->classifier_choice, t->lists, &t->outword, &t->best, &certainty, &rating, &permuter};
      status = segmentation_pass1(r, instance, copy, &context, &result->denorm, blob_classify_callback, nullptr, outs);
      t->certainty = certainty;
      t->rating = rating;
      t->permuter = permuter;
    }
    // Freed before the status is checked, so a failed pass does not leak the copy.
    delete copy;
    if (status != ENGINE_OK) return status;
    t->made = true;
    if (attempt == 0 && context.scale_found && context.scale_ratio > 0) {
      // Changes the caller's fit itself, so the new scale outlives this reading. An x-height of 20
      // with ratio 1.1 becomes 22, with a rise of 11 and a drop of -11.
      fit->x_height *= context.scale_ratio;
      fit->ascender_rise = fit->x_height / 2;
      fit->descender_drop = -fit->x_height / 2;
      continue;
    }
    return ENGINE_OK;
  }
  return ENGINE_OK;
}

}  // namespace

void measure_row_hint_try(const sdk_instance* instance, const WERD* word, const HYPOTHESIS_TRY& t,
                          HINT_TRY_COUNTS* k) {
  k->position_difference = 0;
  k->position_mismatch = false;
  const WORD_CHOICE* best = t.best;
  // A reading that cannot be measured keeps a difference of 0 and no mismatch, which the rules
  // treat as well placed.
  if (instance->language_code != 2 || !best || !best->value_b || !best->value_c || !t.outword) return;
  const int32_t n = best->length();
  // Characters and blobs must pair one to one, since the index i is used for both.
  if (n != t.outword->blobs.length() || n < 3 || n > 23) return;
  int32_t g = 0, m1 = 0, m2 = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t c = best->unichar_ids[i];
    const CHAR_EXTENT* e = c >= 0 && c < kCharExtentCount ? &instance->char_extents.entries[c] : nullptr;
    const int32_t eb = e ? e->bottom : 0, et = e ? e->top : 0;
    k->position_difference += abs(eb - best->value_b[i]) + abs(et - best->value_c[i]);
    // Characters without a table extent add to the difference but are left out of the match
    // counts.
    if (eb == 0 && et == 0) continue;
    uint8_t found = 0;
    const POLY_BLOB* blob = outword_blob(t.outword, i);
    if (blob) find_blob_at_box(blob, word, &t.transform, &found);
    ++g;
    if (abs(eb - best->value_b[i]) <= 21) ++m1;
    if (abs(et - best->value_c[i]) <= 21) ++m2;
  }
  // At least this many characters must be exceeded by those with an extent: 3 characters give 2, 8
  // give 5.
  const int32_t floor = n - 3 > 2 ? n - 3 : 2;
  // With g = 7, four matching tops are enough, but four matching bottoms still count as a mismatch
  // because 7 - 4 reaches 7 / 2 = 3.
  k->position_mismatch = g > floor && (g / 2 >= m1 || g / 2 >= m2 || g - m1 >= g / 2);
}

bool row_hint_reading_is_good(const HYPOTHESIS_TRY& t) {
  if (!t.best) return false;
  const float k = t.certainty, r = t.rating;
  const int32_t n = t.best->length(), p = t.permuter;
  // Rating per character and unit of certainty: rating 40, 5 characters and certainty -4.5 give
  // about 1.8, good for permuter 6 or 9. The huge fallback avoids a division by zero and fails the
  // tests on q.
  const float q = n > 0 && k != 0 ? r / (n * -k) : 1e30f;
  if (k > -1 || r < 3) return true;
  if (k > -3.5f && p >= 5 && p <= 9 && n > 1 && q < 2.5f) return true;
  if (p == 6 || p == 9) {
    if (k > -4 && n > 2 && q <= 2.5f) return true;
    if (k > -5 && n > 2 && q <= 2) return true;
    if (k > -2 && n > 1 && (r < 16 || q <= 7)) return true;
  }
  return false;
}

int read_under_row_hint(Recognizer* r, sdk_instance* instance, WERD* word, const HYPOTHESIS_INPUTS& in,
                        const PRECEDING_WORDS& preceding, READING_MIX_TEST mix_test, WERD_RES* result,
                        FIRST_PASS_PARTS* parts, bool* conflict) {
  if (!r || !instance || !word || !result || !parts || !word->current_line_fit || !in.row)
    return VK_ERR_INVALID_PARAMETER;
  if (conflict) *conflict = false;
  WORD_LINE_FIT* own = &word->line_fits[4];
  // An own hypothesis without a baseline is filled from the row, so the second reading has a
  // usable fit.
  if (own->spline.segment_count() == 0) {
    int status = (own->spline = in.row->baseline);
    if (status != ENGINE_OK) return status;
    own->x_height = in.row->x_height;
    own->descender_drop = in.row->descender_drop;
    own->ascender_rise = in.row->ascender_rise;
  }
  // The order matches the tries, so the winner and reported indices also select the fit.
  WORD_LINE_FIT* fits[2] = {word->current_line_fit, own};
  HYPOTHESIS_TRY tries[2];
  HINT_CHOICE_INPUTS choice_in;
  choice_in.blob_count = word->blobs.length();
  choice_in.word = word;
  choice_in.preceding = preceding;
  choice_in.mix_test = mix_test;
  bool doubtful = false;
  int32_t made = 0;
  for (int32_t k = 0; k < 2; ++k) {
    HYPOTHESIS_TRY& t = tries[k];
    int status = read_try(r, instance, word, fits[k], in, result, &t);
    if (status != ENGINE_OK) return status;  // the tries free themselves
    made = k + 1;
    if (t.permuter == 0 || t.certainty < -100) doubtful = true;
    measure_row_hint_try(instance, word, t, &choice_in.counts[k]);
    rotate_choices_to_best(*t.best, t.lists, nullptr);
    choice_in.tries[k] = &t;
    // The second reading is saved only for a well placed, good first one, and only if neither
    // uniform heights nor agreeing ends were noted.
    if (k == 0 && !choice_in.counts[0].position_mismatch && !in.uniform_heights && !in.ends_agree &&
        instance->word_pass.early_stop && row_hint_reading_is_good(t) && count_listed_chars(t.best) != t.best->length())
      break;
  }
  HINT_CHOICE choice;
  choose_row_hint_reading(instance, &r->dict.char_set(), &choice_in, &choice);
  if (made < 2) choice.winner = choice.reported = 0;
  if (conflict) *conflict = choice.digit_six_conflict;
  int status = ENGINE_OK;
  if (choice.take_over) {
    HYPOTHESIS_TRY& t = tries[choice.winner];
    hand_over_try(&t, result, parts);
    // The shared transform still belongs to the last reading made, which need not be the winner's.
    status = (result->denorm = t.transform);
    word->current_line_fit = fits[choice.winner];
  } else {
    // Both tries are freed first, as neither reading is used; only the fit of the reported winner
    // is carried into the new one.
    WORD_LINE_FIT* fit = fits[choice.reported];
    tries[0].release();
    tries[1].release();
    status = read_final_under(r, instance, word, fit, in, result, parts);
  }
  // Set after either path, so a doubt raised by one of the tries stands even when the word was
  // read anew.
  parts->doubtful = doubtful;
  return status;
}
