/*
 * Gives a word five line sets and picks the one that is current. Small blobs are taken out first,
 * the straight, spline and height fits run on the rest, and then the first three sets are reshaped
 * into rival readings of the same measured height. The choice weighs those readings against the
 * row's baseline and heights. At the end the small blobs go back to their old places, so a
 * successful call leaves the blob list in its first order.
 */
#include "textord/word_lines.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "ccstruct/list_elements.h"
#include "Engine/sdk_instance.h"
#include "textord/word_line_fits.h"
#include "textord/word_xheight.h"
#include "vkstatus.h"

namespace {

// A blob taken out of its word and its position in the full list. While it is here the word no
// longer owns it.
struct SET_ASIDE {
  int32_t index;
  C_BLOB* blob;
};

// Fills the set's spline and heights from the word's blobs.
int fit_set(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, void* recogniser) {
  // The spline comes first, as the height estimate works on the same set after it.
  int status = word_lms_spline_fit(instance, word, fit);
  if (status != 1) return status;
  return estimate_word_xheight(instance, word, fit, static_cast<int32_t>(fit->line_size), recogniser, fit->extent[0]);
}

// What the spline fit and the height estimate read of a set besides the
// word's blobs (the set's old heights only reach a blob-comparison callback).
struct FIT_INPUTS {
  // A field that either fit starts to read must be added here and to same_inputs, or sets that
  // differ in it would wrongly share a result.
  float gradient, intercept, line_size, line_intercept;
  int32_t fit_index;
  uint8_t confident;
};

FIT_INPUTS inputs_of(const WORD_LINE_FIT& fit) {
  return FIT_INPUTS{fit.extent[0], fit.extent[1], fit.line_size, fit.line_intercept, fit.fit_index,
                    fit.x_height_confident};
}

// Compares bits, not values: equal NaNs match, while 0.0 and -0.0 do not. Sharing thus needs
// identical inputs.
bool same_bits(float a, float b) { return memcmp(&a, &b, sizeof a) == 0; }

bool same_inputs(const FIT_INPUTS& a, const FIT_INPUTS& b) {
  return same_bits(a.gradient, b.gradient) && same_bits(a.intercept, b.intercept) &&
         same_bits(a.line_size, b.line_size) && same_bits(a.line_intercept, b.line_intercept) &&
         a.fit_index == b.fit_index && a.confident == b.confident;
}

// The results of fit_set, from a set fitted from the same inputs.
int copy_fit_results(WORD_LINE_FIT* to, const WORD_LINE_FIT& from) {
  // Assigning a spline yields a status, 1 on success, and not the spline. The heights are copied
  // only after that succeeded.
  int status = to->spline = from.spline;
  if (status != 1) return status;
  to->x_height = from.x_height;
  to->ascender_rise = from.ascender_rise;
  to->descender_drop = from.descender_drop;
  to->x_height_evidence = from.x_height_evidence;
  to->x_height_confident = from.x_height_confident;
  return 1;
}

// fit_set over the four fitted sets. The line fit gives them one line, so
// they usually share a single fit; a comparison callback may keep state of
// its own, so with one every set is fitted.
int fit_sets(sdk_instance* instance, WERD* word, void* recogniser) {
  WORD_LINE_FIT* L = word->line_fits;
  FIT_INPUTS inputs[FITTED_LINES + 1];
  // All inputs are recorded before the first fit, because fitting changes a set:
  // x_height_confident is both an input and a result.
  for (int i = STANDARD_LINES; i <= FITTED_LINES; ++i) inputs[i] = inputs_of(L[i]);
  const bool share = !instance->compare_blobs;
  for (int i = STANDARD_LINES; i <= FITTED_LINES; ++i) {
    int done = -1;
    // Looks for an earlier set with the same inputs. With four equal sets, set 0 is fitted and the
    // other three copy it.
    for (int j = STANDARD_LINES; share && j < i && done < 0; ++j)
      if (same_inputs(inputs[i], inputs[j])) done = j;
    int status = done >= 0 ? copy_fit_results(&L[i], L[done]) : fit_set(instance, word, &L[i], recogniser);
    if (status != 1) return status;
  }
  return 1;
}

int copy_row_lines(WORD_LINE_FIT* fit, const QUAD_SPLINE& baseline, float x_height, float drop, float rise) {
  int status = fit->spline = baseline;
  if (status != 1) return status;
  fit->x_height = x_height;
  fit->descender_drop = drop;
  fit->ascender_rise = rise;
  return 1;
}

float spline_at(const WORD_LINE_FIT& fit, double x) { return static_cast<float>(fit.spline.y(x)); }

// The larger of the rise above the x-height and the depth below the baseline. Drops are negative:
// a rise of 8 and a drop of -10 give 10.
float extra_height(const WORD_LINE_FIT& fit) {
  return fit.ascender_rise > -fit.descender_drop ? fit.ascender_rise : -fit.descender_drop;
}

// Test A of the choice: which reading of the fitted height fits the row.
WORD_LINE_FIT* choose_by_height(WERD* word, const QUAD_SPLINE& row_baseline, float xh, const TO_ROW* to_row,
                                int32_t kept, float smallest, float largest) {
  WORD_LINE_FIT* L = word->line_fits;
  const WORD_LINE_FIT& standard = L[STANDARD_LINES];
  const WORD_LINE_FIT& raised = L[RAISED_LINES];
  const WORD_LINE_FIT& reduced = L[REDUCED_LINES];
  const WORD_LINE_FIT& fitted = L[FITTED_LINES];
  const float t = standard.x_height;
  double x = 0;
  // The baselines are compared at one point, the start of the raised spline's middle segment, for
  // instance the second of three.
  if (raised.spline.segment_count() > 0) x = raised.spline.x_starts()[raised.spline.segment_count() / 2];
  const float r = static_cast<float>(row_baseline.y(x));
  const float s = spline_at(standard, x), d = spline_at(reduced, x), u = spline_at(raised, x);
  // Holds when the row's x-height is more than three quarters of the word's. With t = 40 a row
  // value of 32 passes (8 < 10), and the standard reading is the natural one.
  if (t - xh < 0.25f * t) {
    WORD_LINE_FIT* chosen = &L[STANDARD_LINES];
    // An exception for blobs that are all about equally tall, which may be capitals. With heights
    // 30 to 32 and t = 30, q is 3; the reduced reading gives 20 + 10 = 30, within 3 of the
    // largest. It is taken if the row's full height also agrees with the standard set's 45 and the
    // reduced baseline lies about as near the row's as the standard one.
    if (to_row && kept > 0 && smallest >= 0.9f * t) {
      const float q = smallest / 10;
      if (largest - smallest <= q && to_row->x_height > 0.9f * largest && t > 0.9f * largest &&
          fabsf(t + extra_height(standard) - (fmaxf(to_row->ascender_rise, -to_row->descender_drop) + to_row->x_height)) <= q &&
          fabsf(reduced.x_height + extra_height(reduced) - largest) <= q &&
          fabsf(s - r) * 1.1f + 1 >= fabsf(d - r))
        chosen = &L[REDUCED_LINES];
    }
    return chosen;
  }
  // From here on the word is clearly taller than the row's x-height, so part of its height must be
  // ascender or descender. A raised baseline nearer to the row's speaks for descenders.
  if (fabsf(d - r) > fabsf(u - r)) return &L[RAISED_LINES];
  if (reduced.x_height - xh > t - xh) return &L[STANDARD_LINES];
  // The estimate found ascenders and no descenders, so its own heights are preferred to the fixed
  // two-thirds split.
  if (fitted.ascender_rise != 0 && fitted.descender_drop == 0) return &L[FITTED_LINES];
  return &L[REDUCED_LINES];
}

WORD_LINE_FIT* choose_fitted_or_height(WERD* word, const QUAD_SPLINE& baseline, float xh, const TO_ROW* to_row,
                                       int32_t kept, float smallest, float largest) {
  const WORD_LINE_FIT& fitted = word->line_fits[FITTED_LINES];
  // A fitted set with both an ascender and a descender is complete and is taken without comparing
  // baselines.
  if (fitted.ascender_rise != 0 && fitted.descender_drop != 0) return &word->line_fits[FITTED_LINES];
  return choose_by_height(word, baseline, xh, to_row, kept, smallest, largest);
}

// English words: drop a choice that fits the blobs much worse than the
// best fitted set while it says no more than the row's lines.
void english_check(WERD* word) {
  WORD_LINE_FIT* chosen = word->current_line_fit;
  // The last entry repeats the chosen set, so its score can be read at a fixed index.
  WORD_LINE_FIT* sets[6] = {&word->line_fits[0], &word->line_fits[1], &word->line_fits[2],
                            &word->line_fits[3], &word->line_fits[4], chosen};
  double score[6] = {};
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* blob) {
    BOX16 b = blob->bounding_box();
    int32_t x = (b.left + b.right) / 2;
    for (int i = 0; i < 6; ++i) {
      double base = sets[i]->spline.y(x), h = sets[i]->x_height;
      // A bottom may sit on the baseline or half an x-height below it, a top at the x-height or
      // half of it above. With a base of 100 and h = 20, a blob from 90 to 130 scores 0.
      score[i] += fmin(fabs(b.bottom - base), fabs(b.bottom - base + h / 2)) +
                  fmin(fabs(b.top - base - h), fabs(b.top - base - 1.5 * h));
    }
  });
  double m = score[0];
  for (int i = 1; i < 4; ++i) m = fmin(m, score[i]);
  // Both the row's set and the choice must be more than twice as bad as the best of the first
  // four, and have the same x-height; then the word has no current set.
  if (score[4] > 2 * m && score[5] > 2 * m && sets[4]->x_height == chosen->x_height) word->current_line_fit = nullptr;
}

// Puts the set-aside blobs back at their places among the kept ones.
void restore_blobs(WERD* word, SET_ASIDE* aside, int32_t count) {
  if (count == 0) return;
  SLINK_LIST kept;
  // Empties the word's list into kept, so that the word can be rebuilt in order from both sources.
  SLINK_ITERATOR(&kept).add_list_after(&word->blobs);
  int32_t next = 0;
  for (int32_t position = 0; next < count || !kept.is_empty(); ++position) {
    // Indices ascend and refer to the full list. With blobs 1 and 3 of four set aside, positions 0
    // to 3 take kept, aside, kept, aside. Once kept runs out the remaining ones follow directly.
    if (next < count && (aside[next].index == position || kept.is_empty())) {
      word->blobs.append_element(aside[next++].blob);
    } else {
      // A fresh iterator starts at the head, so extract takes the first kept blob each time.
      SLINK_ITERATOR it(&kept);
      word->blobs.append_element(it.extract());
    }
  }
}

}  // namespace

// The order of steps matters: the first line fit supplies the size that tells small blobs apart,
// the refit and the spline fits need those blobs gone, the reshaping needs the fitted heights, and
// the choice needs the reshaped sets.
int fit_word_lines(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, const QUAD_SPLINE* baseline, int32_t mode,
                   WERD* word, float ascender_rise, float descender_drop, float x_height, float line_fit_value,
                   void* recogniser) {
  (void)row;
  if (!instance || !instance->engine || !baseline || !word || word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  WORD_LINE_FIT* L = word->line_fits;
  QUAD_SPLINE local;
  int status = local = *baseline;
  if (status != 1) return status;
  status = copy_row_lines(&L[ROW_LINES], local, x_height, descender_drop, ascender_rise);
  if (status != 1) return status;
  word_lines_fit_mode(&L[ROW_LINES]) = mode;
  if (word->blobs.is_empty()) {
    // Nothing to fit: the other four sets take the row's lines as well, and the fitted set becomes
    // current.
    for (int i = 0; i < ROW_LINES; ++i) {
      status = copy_row_lines(&L[i], local, x_height, descender_drop, ascender_rise);
      if (status != 1) return status;
    }
    word->current_line_fit = &L[FITTED_LINES];
    return 1;
  }
  status = word_lms_line_fit(instance, word, line_fit_value);
  if (status != 1) return status;

  // Small blobs (dots, commas) would pull the fits: set them aside.
  const int32_t total = word->blobs.length();
  SET_ASIDE* aside = static_cast<SET_ASIDE*>(malloc(sizeof(SET_ASIDE) * static_cast<size_t>(total)));
  if (!aside) return 2;
  int32_t aside_count = 0, kept = 0;
  float smallest = 0, largest = 0;
  {
    // A third of the line size: with a size of 30, blobs lower than 10 are set aside.
    const float limit = L[STANDARD_LINES].line_size / 3;
    SLINK_ITERATOR it(&word->blobs);
    // Runs over the original count, as the list shrinks on the way, and index therefore stays a
    // position in the full list.
    for (int32_t index = 0; index < total; ++index) {
      C_BLOB* blob = static_cast<C_BLOB*>(it.data());
      BOX16 b = blob->bounding_box();
      float h = b.null_box() ? 0.0f : static_cast<float>(b.top - b.bottom);
      if (h < limit) {
        aside[aside_count++] = SET_ASIDE{index, static_cast<C_BLOB*>(it.extract())};
      } else {
        if (kept == 0 || h < smallest) smallest = h;
        if (kept == 0 || h > largest) largest = h;
        ++kept;
      }
      it.forward();
    }
  }
  // Used until the blobs are restored. The set-aside blobs are in no list at that time, so they
  // are destroyed here and the word is left without them.
  auto fail = [&](int failure) {
    for (int32_t i = 0; i < aside_count; ++i) C_BLOB::destroyer(aside[i].blob);
    free(aside);
    return failure;
  };
  // With nothing set aside the first line fit already is the fit of the kept blobs.
  if (aside_count > 0 && !word->blobs.is_empty()) {
    status = word_lms_line_fit(instance, word, line_fit_value);
    if (status != 1) return fail(status);
  }
  if (!word->blobs.is_empty()) {
    status = fit_sets(instance, word, recogniser);
    if (status != 1) return fail(status);
  }
  {
    // Standard reading: the measured height is the x-height, with half of it above and below.
    WORD_LINE_FIT& s = L[STANDARD_LINES];
    s.ascender_rise = 0.5f * s.x_height;
    s.descender_drop = -0.5f * s.x_height;
  }
  {
    // Raised reading: the measured height is an x-height plus a descender. A height of 30 becomes
    // an x-height of 20, and the spline moves up by the remaining 10.
    WORD_LINE_FIT& u = L[RAISED_LINES];
    u.x_height = 2 * u.x_height / 3;
    const float h = u.x_height / 2;
    u.ascender_rise = h;
    u.descender_drop = -h;
    const float g = u.extent[0];
    float shift = h;
    if (g != 0) shift = h * (g * g + 1) / fabsf(g);
    u.extent[1] += shift;
    u.set_line(instance, kept, g, shift + u.line_intercept, u.line_error);
    u.spline.raise(h);
  }
  {
    // Reduced reading: the measured height is an x-height plus an ascender. The baseline stays,
    // and 30 becomes 20 + 10.
    WORD_LINE_FIT& d = L[REDUCED_LINES];
    d.x_height = 2 * d.x_height / 3;
    d.ascender_rise = d.x_height / 2;
    d.descender_drop = -d.x_height / 2;
  }

  // The row's heights can guide the choice only when both are known. Without them the branches
  // below may assign nothing, and current_line_fit then keeps the value it had on entry.
  const bool row_heights = ascender_rise != 0 && descender_drop != 0;
  const WORD_LINE_FIT& fitted = L[FITTED_LINES];
  if (mode == 1) {
    word->current_line_fit = nullptr;
  } else if (mode == 2 && fitted.x_height_confident) {
    if (fitted.ascender_rise == 0) {
      // Counts the set-aside blobs too. More than 7 blobs with neither ascender nor descender
      // leave the word without a current set.
      if (fitted.descender_drop == 0 && total > 7)
        word->current_line_fit = nullptr;
      else if (row_heights)
        word->current_line_fit = choose_by_height(word, local, x_height, to_row, kept, smallest, largest);
    } else if (row_heights) {
      word->current_line_fit = choose_fitted_or_height(word, local, x_height, to_row, kept, smallest, largest);
    }
  } else if (row_heights) {
    word->current_line_fit = choose_fitted_or_height(word, local, x_height, to_row, kept, smallest, largest);
  }
  // Runs before the small blobs return, so that dots and commas do not add to the scores.
  if (word->current_line_fit && instance->script_class == 2) english_check(word);
  restore_blobs(word, aside, aside_count);
  free(aside);
  return 1;
}

int fit_row_word_lines(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, void* recogniser) {
  if (!instance || !row || !to_row) return VK_ERR_INVALID_PARAMETER;
  int32_t mode = row_line_fit_mode(to_row);
  // A row of one or two words is treated as mode 1, so its words that have blobs end up without a
  // current line set.
  if (mode > 1 && row->words.length() <= 2) mode = 1;
  return for_each_element_status<WERD>(row->words, [&](WERD* word) {
    return fit_word_lines(instance, row, to_row, &row->baseline, mode, word, row->ascender_rise, row->descender_drop,
                          row->x_height, row_line_fit_value(to_row), recogniser);
  });
}
