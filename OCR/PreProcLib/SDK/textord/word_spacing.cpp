/*
 * Turns the horizontal gaps between neighbouring boxes into spacing figures, first for a block and
 * then for each of its proportional rows. compute_word_spacing builds one gap map per block, takes
 * the block's typical kern and space from it, and hands both to the row measure as fallbacks. The
 * row measure sorts its gaps into histograms, picks an estimator by how many certain spaces it
 * found, corrects the result against the x-height, and lastly derives the limits. Kerning, spacing
 * and the threshold live in the TO_ROW and are rewritten along the way, so the order of these
 * steps matters.
 */
#include "textord/word_spacing.h"

#include <math.h>
#include <stdlib.h>

#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "textord/gap_map.h"
#include "textord/pitch_fields.h"
#include "textord/spacing_measures.h"
#include "textord/word_break.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;
using box_measures::to_int;

namespace {

constexpr int32_t kGapRange = 128;

int16_t clamp16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// Calls fn(index, previous, current, gap) over the row's reduced boxes: index
// 0 for the first box alone, then 1, 2, ... for each gap.
template <class F>
void walk_row_gaps(TO_ROW* row, F fn) {
  // The walk starts at the first element that has a blob and is not joined to another. It ends
  // when the iterator comes round to that same element, so next_reduced_box has to land on it
  // again. Without such an element fn is never called.
  if (row->blob_list.is_empty()) return;
  BLOBNBOX_IT it(&row->blob_list);
  BLOBNBOX* start = nullptr;
  for (int32_t i = 0, n = row->blob_list.length(); i < n; ++i, it.forward()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
    if (b->has_blob() && !b->joined) {
      start = b;
      break;
    }
  }
  if (!start) return;
  BOX16 previous = next_reduced_box(row, &it);
  // The first call carries an empty previous box and a gap of 0. Callbacks must test index before
  // they use either, or a false zero gap enters the statistics.
  fn(0, BOX16{}, previous, 0);
  for (int32_t index = 1; it.data() != start; ++index) {
    BOX16 current = next_reduced_box(row, &it);
    // Widened to 32 bits before subtracting. The gap is negative when neighbouring boxes overlap.
    fn(index, previous, current, static_cast<int32_t>(current.left) - previous.right);
    previous = current;
  }
}

// Three ways to be sure of a space: a very large gap, a fairly large one with no narrow blob
// beside it, or two wide blobs. The last test sets no lower bound on the gap, so callers first
// discard gaps under their own threshold.
bool is_certain_gap(const sdk_instance* instance, const TO_ROW* row, BOX16 previous, BOX16 current, int32_t gap) {
  const sdk_engine* e = instance->engine;
  if (gap > e->certain_space_xheights * row->x_height) return true;
  if (gap > e->likely_space_xheights * row->x_height && !is_narrow_blob(instance, row, previous) &&
      !is_narrow_blob(instance, row, current))
    return true;
  return is_wide_blob(instance, row, previous) && is_wide_blob(instance, row, current);
}

bool is_tiny_box(BOX16 b, float x_height) {
  // With an x-height of 20 a box of up to 5 by 5 counts as tiny, and so does a null box.
  return b.null_box() || (box_width(b) <= 0.25 * x_height && box_height(b) <= 0.25 * x_height);
}

// The big gap before a tiny box (a stray dot far out) says nothing of spacing.
bool is_gap_before_tiny(const sdk_instance* instance, const TO_ROW* row, BOX16 current, int32_t gap) {
  return gap > instance->engine->gap_map_big_gap_xheights * row->x_height && is_tiny_box(current, row->x_height);
}

struct GAP_HISTOGRAMS {
  HISTOGRAM all, small, all_space, certain;
  int init() {
    int status = all.init(0, kGapRange);
    if (status == 1) status = small.init(0, kGapRange);
    if (status == 1) status = all_space.init(0, kGapRange);
    if (status == 1) status = certain.init(0, kGapRange);
    return status;
  }
};

// Row limits derived from the three sizes: min space and max non-space.
void set_row_limits(const sdk_engine* e, TO_ROW* row, const HISTOGRAM& all) {
  const float x = row->x_height;
  const float kern = row->kerning;
  const float space = row->spacing;
  const int32_t threshold = row_space_threshold(row);
  int32_t min_space = to_int(ceil(x * e->min_space_xheights));
  // The x-height share must not exceed the row's own space, but the lift above the threshold comes
  // afterwards and wins over both.
  if (to_int(space) < min_space) min_space = to_int(space);
  if (min_space <= threshold) min_space = threshold + 1;
  int32_t max_nonspace = to_int((threshold + kern) * 0.5);
  // A clear trough after the kerning peak bounds the sure kerns.
  int32_t peak = 0;
  for (int32_t v = 0; v < max_nonspace && v < kGapRange; ++v) {
    int32_t count = all.pile_count(v);
    if (count > peak) peak = count;
    if (v > kern && count < 0.1 * peak) {
      max_nonspace = v;
      break;
    }
  }
  if (space > threshold) {
    // Moves min space part of the way from the threshold to the space size. With threshold 8,
    // space 12 and a fraction of 0.5 it becomes 10. Here and below, a limit can only be raised.
    int32_t m = to_int(ceil((space - threshold) * e->min_space_fraction + threshold));
    if (m > min_space) min_space = m;
  }
  int32_t m = to_int(ceil(kern * e->min_space_kern_ratio));
  if (m > min_space) min_space = m;
  if (threshold > kern) max_nonspace = to_int(floor((threshold - kern) * e->max_nonspace_fraction + kern + 0.5));
  if (max_nonspace > threshold) max_nonspace = threshold;
  row_min_space(row) = min_space;
  row_max_nonspace(row) = max_nonspace;
}

}  // namespace

// Works in two passes, because the test for a space in the second needs the median gap from the
// first. Rows that are empty or not proportional are left out of both.
int measure_block_spacing(sdk_instance* instance, TO_TEXT_BLOCK* block, const GAP_MAP* map,
                          int16_t* space_width, int16_t* nonspace_width) {
  if (!instance || !instance->engine || !block || !space_width || !nonspace_width)
    return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  HISTOGRAM all, spaces;
  int status = all.init(0, kGapRange);
  if (status == 1) status = spaces.init(0, kGapRange);
  if (status != 1) return status;
  int32_t min_width = 32767;
  auto used = [](TO_ROW* row) { return !row->blob_list.is_empty() && is_proportional_row(row); };
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    if (!used(row)) return;
    walk_row_gaps(row, [&](int32_t index, BOX16 previous, BOX16 current, int32_t gap) {
      // Box widths are taken for the first box too, since a block of single-box rows has no gaps
      // and falls back on the narrowest width.
      if (box_width(current) < min_width) min_width = box_width(current);
      if (index > 0 && !is_ignorable_big_gap(instance, row, map, previous.right, current.left)) all.add(gap, 1);
    });
  });
  // One gap cannot tell kerns from spaces. The narrowest box then stands for the non-space width,
  // which stays 32767 if no box was met.
  if (all.total() <= 1) {
    *nonspace_width = clamp16(min_width);
    *space_width = -1;
    return 1;
  }
  int32_t nonspace = to_int(floor(all.median()));
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    if (!used(row)) return;
    // The cut is the larger of a multiple of the median gap and a share of this row's x-height, so
    // tightly set text with a median near 0 still gets a usable cut.
    double threshold = nonspace * e->init_guess_kern_mult;
    if (row->x_height * e->init_guess_xheight_mult > threshold) threshold = row->x_height * e->init_guess_xheight_mult;
    walk_row_gaps(row, [&](int32_t index, BOX16 previous, BOX16 current, int32_t gap) {
      if (index == 0 || gap <= threshold || is_ignorable_big_gap(instance, row, map, previous.right, current.left))
        return;
      if (is_gap_before_tiny(instance, row, current, gap)) return;
      if (is_certain_gap(instance, row, previous, current, gap)) spaces.add(gap, 1);
    });
  });
  int32_t space = -1;
  // With too few sure spaces the size stays -1, which the row measure recognises as no block
  // value. Otherwise it is at least three times the non-space width: a median of 10 with a
  // non-space of 4 gives 12.
  if (spaces.total() >= e->space_median_samples) {
    space = to_int(floor(spaces.median()));
    if (space < 3 * nonspace) space = 3 * nonspace;
  }
  // A block with few gaps accepts even a single sure space. With a non-space of 4, a median of 9
  // gives 12 and a median of 15 stays 15.
  if (all.total() <= e->short_row_gaps) {
    const float bx = block->block_x_height;
    const float m = spaces.median();
    if (bx < nonspace) nonspace = to_int(bx * 0.5);
    if (m > 1 && m > nonspace) space = m > 3 * nonspace ? to_int(m) : 3 * nonspace;
    if (spaces.total() == 0 && m == 0 && space == -1 && all.total() <= 11) {
      // A few gaps of one width, none of them sure: the widest common one.
      int32_t widest = all.max_bucket();
      // The widest gap must occur at least twice and be no more than about half the x-height. At
      // an x-height of 20 a repeated gap of 10 passes and one of 11 does not.
      if (all.pile_count(widest) >= 2 && widest <= (bx + 1) * 0.5) {
        space = widest;
        nonspace = to_int(bx * e->certain_space_xheights);
      }
    }
  }
  *space_width = clamp16(space);
  *nonspace_width = clamp16(nonspace);
  return 1;
}

int estimate_row_space_and_kern(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* all_gaps,
                                const HISTOGRAM* space_gaps, const HISTOGRAM* small_gaps,
                                int16_t block_space_width, int16_t block_nonspace_width) {
  (void)small_gaps;
  if (!instance || !instance->engine || !row || !all_gaps || !space_gaps) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  // The estimate adapts to the sample count: a median when there are enough, a mean for a few, and
  // the block's space for none.
  const int32_t samples = space_gaps->total();
  float space;
  if (samples >= e->space_median_samples)
    space = space_gaps->median();
  else if (samples >= 1)
    space = space_gaps->mean();
  else
    space = block_space_width;
  if (samples >= 1) {
    // A space far above the block's is replaced by the block's, then held above a multiple of the
    // block kern, stricter for few samples. With block space 10, block kern 3 and one sample of
    // 18, 18 exceeds 15 and becomes 10, which just meets the floor of 3 * 3 + 1.
    if (space > 1.5 * block_space_width) space = block_space_width;
    float least = samples >= e->space_median_samples ? 2.0f * block_nonspace_width + 1
                                                     : 3.0f * block_nonspace_width + 1;
    if (space < least) space = least;
  }
  row->spacing = space;
  row->kerning = all_gaps->total() > e->kern_median_samples ? all_gaps->median() : block_nonspace_width;
  // Halfway between the two sizes, rounded down: kern 3 and space 10 give 6.
  row_space_threshold(row) = to_int(floor((row->kerning + row->spacing) * 0.5));
  return 1;
}

int measure_isolated_row_spacing(sdk_instance* instance, TO_ROW* row, const GAP_MAP* map,
                                 const HISTOGRAM* all_gaps, bool likely_table, bool* ok) {
  if (!instance || !instance->engine || !row || !all_gaps || !ok) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  *ok = false;
  const double kern_estimate = all_gaps->median();
  // A first cut between kerns and spaces from the row alone, without block values: the larger of a
  // multiple of the median gap and a share of the x-height.
  double crude = kern_estimate * e->init_guess_kern_mult;
  if (row->x_height * e->init_guess_xheight_mult > crude) crude = row->x_height * e->init_guess_xheight_mult;
  const int32_t small = count_gaps_under(all_gaps, to_int(ceil(crude)));
  const int32_t total = all_gaps->total();
  // The row can speak for itself only with enough gaps, a large enough share of small ones, and at
  // least one gap that is not small. Otherwise it returns 1 with *ok still false and the row
  // unchanged.
  if (total <= e->kern_median_samples || static_cast<double>(small) / total < e->enough_small_gaps || small >= total)
    return 1;
  GAP_HISTOGRAMS h;
  int status = h.init();
  if (status != 1) return status;
  walk_row_gaps(row, [&](int32_t index, BOX16 previous, BOX16 current, int32_t gap) {
    if (index == 0) return;
    // A gap exactly equal to the cut, or a large one the map says to ignore, goes into no
    // histogram.
    if (gap > crude && !is_ignorable_big_gap(instance, row, map, previous.right, current.left)) {
      h.all_space.add(gap, 1);
      if (is_certain_gap(instance, row, previous, current, gap)) h.certain.add(gap, 1);
    } else if (gap < crude) {
      h.small.add(gap, 1);
    }
  });
  float space;
  // Certain spaces are preferred. A likely table accepts the mean of even one, and otherwise the
  // gaps above the cut decide, averaged when they are few.
  if (h.certain.total() >= e->space_median_samples)
    space = h.certain.median();
  else if (likely_table && h.certain.total() > 0)
    space = h.certain.mean();
  else if (h.all_space.total() < e->space_median_samples)
    space = h.all_space.mean();
  else
    space = h.all_space.median();
  const float kern = all_gaps->median();
  const int32_t threshold = to_int(floor((space + kern) * 0.5));
  // The threshold must lie strictly between kern and space and be at least 1. Kern 5 and space 6
  // give 5, which is not above the kern, so the row is zeroed and the caller has to fill it again.
  if (threshold <= kern || threshold >= space || threshold < 1) {
    row->kerning = 0;
    row->spacing = 0;
    row_space_threshold(row) = 0;
    return 1;
  }
  row->kerning = kern;
  row->spacing = space;
  row_space_threshold(row) = threshold;
  *ok = true;
  return 1;
}

int measure_row_spacing(sdk_instance* instance, TO_ROW* row, const GAP_MAP* map, int16_t block_space_width,
                        int16_t block_nonspace_width) {
  if (!instance || !instance->engine || !row) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* e = instance->engine;
  const float x = row->x_height;
  // A block space of -1 is replaced by half the x-height so that the first cut can still be
  // formed. At x-height 21 and non-space 4 that is (4 + 10) / 2 = 7. The flag remembers that the
  // value is not measured.
  const bool good_block_space = block_space_width >= 1;
  if (!good_block_space) block_space_width = clamp16(to_int(floor(x * 0.5)));
  const int32_t threshold0 = (block_nonspace_width + block_space_width) / 2;
  GAP_HISTOGRAMS h;
  int status = h.init();
  if (status != 1) return status;
  int32_t big_gaps = 0, tiny_gaps = 0;
  walk_row_gaps(row, [&](int32_t index, BOX16 previous, BOX16 current, int32_t gap) {
    if (index == 0) return;
    // A bullet or dot before a far, tall first word.
    if (index == 1 && gap > 3 * threshold0 && gap > x &&
        (previous.null_box() || abs(box_width(previous) - box_height(previous)) <= 1) &&
        box_height(previous) < 0.5 * x && box_height(current) > x * 2.0 / 3.0)
      return;
    // Ignored gaps are counted but kept out of the histograms, where a column gap would inflate
    // the space size. The counts serve the table guess below.
    if (is_ignorable_big_gap(instance, row, map, previous.right, current.left)) {
      ++big_gaps;
    } else if (is_gap_before_tiny(instance, row, current, gap)) {
      ++tiny_gaps;
    } else {
      h.all.add(gap, 1);
      if (gap < threshold0) {
        h.small.add(gap, 1);
      } else {
        h.all_space.add(gap, 1);
        if (is_certain_gap(instance, row, previous, current, gap)) h.certain.add(gap, 1);
      }
    }
  });
  const bool likely_table =
      big_gaps >= 2 || (big_gaps + tiny_gaps > 0 && h.all.total() <= e->few_gap_samples);
  const int32_t certain = h.certain.total(), total = h.all.total();
  // Certain spaces are used directly when there are enough of them. A single one will do in a
  // likely table or a short row, where more can hardly be expected.
  if (certain >= e->space_median_samples || (certain >= 1 && (likely_table || total <= e->short_row_gaps))) {
    status = estimate_row_space_and_kern(instance, row, &h.all, &h.certain, &h.small, block_space_width,
                                         block_nonspace_width);
  } else {
    bool ok = false;
    status = measure_isolated_row_spacing(instance, row, map, &h.all, likely_table, &ok);
    // A row that failed on its own gaps may hold three zeros. Both branches below set all three
    // values again.
    if (status == 1 && !ok) {
      if (good_block_space) {
        row->spacing = block_space_width;
        row->kerning = total > e->kern_median_samples ? h.all.median() : block_nonspace_width;
        row_space_threshold(row) = to_int(floor((row->spacing + row->kerning) * 0.5));
      } else {
        // With no block space either, the gaps at or above the first cut serve as spaces, sure or
        // not.
        status = estimate_row_space_and_kern(instance, row, &h.all, &h.all_space, &h.small, block_space_width,
                                             block_nonspace_width);
      }
    }
  }
  if (status != 1) return status;
  // Sanity of the three sizes against each other and the x-height.
  const float kern = row->kerning;
  // The lower bound of 2.5 keeps the ratio tests meaningful when the kern is 0 or negative.
  const float k = kern > 2.5f ? kern : 2.5f;
  if (row->spacing < e->min_sane_kern_space * k || row->spacing - kern < e->min_space_kern_gap_xheights * x) {
    if (good_block_space && block_space_width >= e->min_sane_kern_space * kern) {
      row->spacing = block_space_width;
    } else {
      // The larger of the two minimums wins. With kern 0, x-height 20 and a ratio of 1.5 they are
      // 3.75 and 10, so the space becomes 10 and the threshold 5.
      double a = e->min_sane_kern_space * k, b = 0.5 * x;
      row->spacing = static_cast<float>(a > b ? a : b);
    }
    row_space_threshold(row) = to_int(floor((row->spacing + kern) * 0.5));
  }
  const int32_t sane = to_int(floor(e->max_sane_kern_threshold * k));
  if (row_space_threshold(row) > sane) {
    row_space_threshold(row) = sane;
    // Lowering the threshold must not leave the space at or below it, so the space is kept at
    // least one above.
    if (row->spacing <= sane) row->spacing = static_cast<float>(sane + 1);
  }
  if (likely_table) {
    double s = e->table_kern_space_ratio * kern;
    if (e->table_xheight_space_ratio * x > s) s = e->table_xheight_space_ratio * x;
    if (row->spacing < s || row_space_threshold(row) < to_int(floor((kern + s) * 0.5))) {
      // In a table the threshold goes to the wanted space itself, not to the midpoint, so that
      // fewer gaps split words. A wanted 9.6 at x-height 20 gives threshold 9 and space 20.
      row_space_threshold(row) = to_int(s);
      float least = static_cast<float>(row_space_threshold(row) + 1);
      row->spacing = least > x ? least : x;
    }
  }
  // Comes last, because the limits are derived from the corrected sizes.
  set_row_limits(e, row, h.all);
  return 1;
}

int compute_word_spacing(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !instance->engine || !blocks) return VK_ERR_INVALID_PARAMETER;
  return for_each_element_status<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    GAP_MAP map;
    int status = map.build(instance, block);
    if (status != 1) return status;
    int16_t space = -1, nonspace = 0;
    // Must precede the rows, which take both widths as their fallback. The map is shared by the
    // two levels and lives for this block only.
    status = measure_block_spacing(instance, block, &map, &space, &nonspace);
    if (status != 1) return status;
    return for_each_element_status<TO_ROW>(block->row_list, [&](TO_ROW* row) {
      if (!is_proportional_row(row)) return 1;
      return measure_row_spacing(instance, row, &map, space, nonspace);
    });
  });
}
