/*
 * Decides for one gap between two blobs whether it separates words. The gap is measured against
 * the row's three limits, and between the outer two the neighbouring blobs and gaps settle the
 * case. A decision in doubt is marked fuzzy one way or the other. Gaps of a row go in reading
 * order, since prev_gap_was_space carries the last decision into the next call.
 */
#include "textord/word_break.h"

#include "Engine/sdk_instance.h"
#include "textord/spacing_measures.h"

namespace {

bool usable(BOX16 b) { return !b.null_box() && b.right - b.left >= 1; }

// Blanks a gap stands for: at least 1, at most 255 (a byte), and no
// division by a space size that is not positive.
uint8_t blank_count(int32_t gap, float space_size) {
  // Written as a negated comparison so that a NaN size also yields 1.
  if (!(space_size > 0)) return 1;
  double n = gap / static_cast<double>(space_size);
  if (n >= 255) return 255;
  // The fraction is dropped: a gap of 50 with spaces of 20 gives 2.5, so 2 blanks.
  return n < 1 ? 1 : static_cast<uint8_t>(n);
}

}  // namespace

bool make_word_break(sdk_instance* instance, TO_ROW* row, int16_t prev_gap, BOX16 prev_box, int16_t real_gap,
                     int16_t xheight_gap, BOX16 next_box, int16_t next_gap, uint8_t* blanks, bool* fuzzy_space,
                     bool* fuzzy_non_space) {
  const sdk_engine* e = instance->engine;
  const float x_height = row->x_height;
  const float kern = row->kerning;
  const float space = row->spacing;
  const int32_t threshold = row_space_threshold(row);
  const int32_t min_space = row_min_space(row);
  const int32_t max_nonspace = row_max_nonspace(row);
  // With the two gaps equal, none of the first three branches below can hold, so widely kerned
  // rows are judged by the real gap alone.
  if (kern > e->large_kerning_xheights * x_height) xheight_gap = real_gap;
  const int32_t gap = real_gap;
  *blanks = blank_count(gap, space);
  *fuzzy_space = false;
  *fuzzy_non_space = false;
  bool is_space = false;
  // A missing neighbour counts as 32767 here, so with factors above 1 the dubious-kern tests fail
  // at a row's end.
  const int32_t max_gap = prev_gap > next_gap ? prev_gap : next_gap;
  if (gap <= max_nonspace && max_nonspace < xheight_gap) {
    is_space = true;
    *fuzzy_non_space = true;
  } else if (gap <= threshold && threshold < xheight_gap) {
    is_space = true;
    *fuzzy_space = true;
  } else if (gap < min_space && min_space <= xheight_gap) {
    is_space = true;
  } else if (gap >= min_space) {
    is_space = true;
  } else if (gap <= max_nonspace) {
    is_space = false;
  } else if (gap > threshold) {
    // Dubious space: a gap beside a narrow blob that is clearly smaller than
    // the gap on the blob's other side is a kern.
    const double fraction = e->fuzzy_space_fraction;
    // A point between kern and space: kern 2, space 12 and a factor of 0.5 give 7. A kerned gap
    // above it stays a space, but a fuzzy one.
    const double limit = kern + e->fuzzy_space_context_factor * (space - kern);
    const bool prev_narrow = usable(prev_box) && is_narrow_blob(instance, row, prev_box);
    const bool next_narrow = usable(next_box) && is_narrow_blob(instance, row, next_box);
    bool kerned = false;
    if (prev_narrow && instance->prev_gap_was_space && gap <= prev_gap * fraction)
      kerned = true;
    else if (prev_narrow && !instance->prev_gap_was_space && gap * fraction <= prev_gap)
      kerned = true;
    else if (next_narrow && next_gap > threshold && gap <= next_gap * fraction)
      kerned = true;
    else if (next_narrow && next_gap <= threshold && gap * fraction <= next_gap)
      kerned = true;
    if (kerned) {
      if (gap > limit) {
        is_space = true;
        *fuzzy_non_space = true;
      }
    } else {
      is_space = true;
      *fuzzy_space = next_narrow || prev_narrow;
    }
  } else if (usable(prev_box) && usable(next_box)) {
    // Dubious kern: much wider than both neighbouring gaps.
    if (gap >= e->kern_gap_factor_1 * max_gap && is_wide_blob(instance, row, prev_box) &&
        is_wide_blob(instance, row, next_box)) {
      is_space = true;
      *fuzzy_space = true;
    } else if (gap >= e->kern_gap_factor_2 * max_gap && !is_narrow_blob(instance, row, prev_box) &&
               !is_narrow_blob(instance, row, next_box) && !is_punctuation_like_blob(row, prev_box) &&
               !is_punctuation_like_blob(row, next_box)) {
      is_space = true;
      *fuzzy_non_space = true;
    } else if (gap >= e->kern_gap_factor_3 * max_gap) {
      is_space = true;
      *fuzzy_non_space = true;
    }
  }
  // A fuzzy non-space counts as no space for the next gap, although this call returns true for it.
  instance->prev_gap_was_space = is_space && !*fuzzy_non_space;
  return is_space;
}
