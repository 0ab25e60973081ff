/*
 * Measures the boxes of a block's rows and decides whether they are even enough in height and
 * shape to be cut one word per blob. One pass fills the height histogram and counts upright boxes;
 * a second, more tolerant pass may replace that count. Only when the heights agree are the gaps
 * between neighbours gathered and a limit derived from their trimmed mean and the mean height.
 * Both outputs are set to off before the first decision, so each early return of 1 means no.
 */
#include "textord/blob_gap_estimate.h"

#include <math.h>
#include <stdlib.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "vkstatus.h"

using box_measures::to_int;

namespace {

constexpr int32_t kNoBlobWords = 10000;
// A block of 100 boxes or more is not examined.
constexpr int32_t kMostBoxes = 99;

// Picks the boxes that enter the statistics, and is used alike by both passes so that their totals
// agree.
struct SELECTION {
  double half;
  double flat_limit;
  // Whether the box counts, and its height.
  bool counts(BOX16 b, int32_t* height) const {
    if (b.null_box()) {
      *height = 0;
      // A null box counts, with height 0, only when the block's x-height gives no positive half.
      return !(half > 0);
    }
    int32_t h = b.top - b.bottom, w = b.right - b.left;
    *height = h;
    if (h >= half) return true;
    // Lets in low boxes that are wide enough but not dash-like. With half 10 and a flat limit of
    // 2, a box 16 wide and 9 high counts; one 20 wide does not, as 20 > 18.
    return w <= flat_limit * h && w >= half;
  }
};

// height / width at least ratio; a box of no width and some height passes.
bool at_least_as_tall(BOX16 b, double ratio) {
  int32_t h = b.top - b.bottom, w = b.right - b.left;
  if (w == 0) return h > 0;
  return static_cast<double>(h) / w >= ratio;
}

template <class F>
void for_each_box(TO_TEXT_BLOCK* block, F f) {
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* b) { f(row, b); });
  });
}

// Count-weighted mean of the values lo..hi; -1 when their buckets are empty.
int32_t mean_between(const HISTOGRAM& h, int32_t lo, int32_t hi) {
  int64_t sum = 0, count = 0;
  for (int32_t v = lo; v <= hi; ++v) {
    int32_t c = h.pile_count(v);
    sum += int64_t(c) * v;
    count += c;
  }
  return count == 0 ? -1 : static_cast<int32_t>(sum / count);
}

}  // namespace

int estimate_block_blob_gap(sdk_instance* instance, TO_TEXT_BLOCK* block, bool* blob_words, int32_t* gap_limit) {
  if (!instance || !block || !blob_words || !gap_limit) return VK_ERR_INVALID_PARAMETER;
  const bool variant = instance->recognition_image_type == 1;
  HISTOGRAM heights, gaps;
  const float size = block->blob_size_limit;
  int status = heights.init(0, to_int(10.0 * size));
  if (status == 1) status = gaps.init(0, 10 * to_int(size));
  if (status != 1) return status;
  *blob_words = false;
  *gap_limit = kNoBlobWords;

  int32_t boxes = 0;
  for_each_box(block, [&](TO_ROW*, BLOBNBOX*) { ++boxes; });
  // Off has already been stored in the outputs.
  if (boxes > kMostBoxes) return 1;

  const SELECTION select{0.5 * block->block_x_height, variant ? 1.667 : 2.0};
  double stroke_sum = 0;
  int32_t stroke_count = 0, tall = 0;
  for_each_box(block, [&](TO_ROW*, BLOBNBOX* b) {
    int32_t h;
    if (!select.counts(b->box, &h)) return;
    heights.add(h, 1);
    if (b->outline_blob) {
      int32_t perimeter = b->outline_blob->perimeter();
      if (perimeter != 0) {
        // Twice the area over the perimeter approximates the stroke width: a 4 by 40 bar gives 320
        // / 88, about 3.6.
        stroke_sum += fabs(2.0 * b->outline_blob->area() / perimeter);
        ++stroke_count;
      }
    }
    if (!b->box.null_box() && at_least_as_tall(b->box, 1.1)) ++tall;
  });
  const double mean_stroke = stroke_count ? stroke_sum / stroke_count : 0.0;
  int32_t mh = to_int(heights.mean());
  // The tolerance around the mean height: a mean of 30 allows 27 to 33.
  const int32_t q = mh / 10;
  int32_t total = heights.total();
  // Heavy strokes, or a middling share of upright boxes, call for the tolerant pass. With 20 boxes
  // that share is 9 to 14.
  bool square_pass = (mean_stroke > 6.0 && mean_stroke > 0.15 * mh) ||
                     (to_int(0.4 * total) < tall && tall < to_int(0.75 * total));
  int32_t checked = tall;
  if (square_pass) {
    heights.clear();
    int32_t square = 0;
    for_each_box(block, [&](TO_ROW*, BLOBNBOX* b) {
      int32_t h;
      if (!select.counts(b->box, &h)) return;
      heights.add(h, 1);
      if (!b->box.null_box() && abs(h - mh) <= q && at_least_as_tall(b->box, 0.85)) ++square;
    });
    checked = square;
    total = heights.total();
  }
  // Every condition has to hold: enough boxes of the right shape, more than half of all boxes
  // selected, and the extreme heights within q of the mean. A single odd height therefore turns
  // the block down.
  if (checked < to_int(0.75 * total) || !(total > 0.5 * boxes) || heights.max_bucket() - mh > q ||
      mh - heights.min_bucket() > q)
    return 1;

  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* b) {
      // The last box of a row has no right neighbour, so n boxes give n - 1 gaps.
      if (b != row->blob_list.last) gaps.add(static_cast<BLOBNBOX*>(b->next)->box.left - b->box.right, 1);
    });
  });
  const int32_t gap_count = gaps.total();
  const int32_t lo = to_int(gaps.ile(0.2f));
  // The fewer the gaps, the more of the wide end is cut off, since one word space weighs more
  // among them.
  float upper;
  if (gap_count > 5)
    upper = (!variant || 4 * gaps.median() > gaps.max_bucket()) ? 0.8f : 0.67f;
  else if (gap_count >= 4)
    upper = 0.67f;
  else
    upper = 0.5f;
  const int32_t hi = to_int(gaps.ile(upper));
  int32_t gm = hi >= lo ? mean_between(gaps, lo, hi) : -1;
  // Falls back to the plain mean when the trimmed range is empty.
  if (gm < 0) gm = to_int(gaps.mean());

  int32_t limit;
  if (!variant) {
    // With mh 40, a mean gap of 8 gives 19, or 22 for a short flagged block. A mean gap of 4 gives
    // (10 + 16) / 2 = 13.
    if (gm >= mh / 5) {
      limit = instance->character_filter_flag && boxes <= 9 ? to_int(0.55 * mh) : to_int(0.475 * mh);
    } else {
      limit = to_int(2.5 * gm + 0.4 * mh) / 2;
      // A lone widest gap right at the limit, far from the others, is a space.
      if (mean_stroke > 0 && mh / mean_stroke < 6 && limit == gaps.max_bucket() && gap_count > 20 &&
          gaps.pile_count(limit) <= 2) {
        int32_t below = -1;
        for (int32_t v = limit - 1; v >= 0 && v >= gaps.range_low(); --v)
          if (gaps.pile_count(v) > 0) {
            below = v;
            break;
          }
        // With limit 13, the next used gap at 9 and gm 4, 2 * (12 - 9) = 6 exceeds 4, so the limit
        // drops to 12.
        if (gm > 0 && 2 * (limit - 1 - below) > gm) limit -= 1;
      }
    }
  } else {
    const double floor_value = 0.3 * mh;
    const int32_t base = gm >= mh / 5 ? to_int(2.25 * gaps.median()) : to_int(2 * gaps.median() + 2.25 * gm) / 2;
    // A low base is raised to at least 0.3 of the height, a higher one is capped at 0.4. With mh
    // 40, a base of 20 becomes 16.
    if (floor_value > base) {
      limit = to_int(2.25 * gm);
      if (floor_value > limit) limit = to_int(floor_value);
    } else {
      limit = base;
      if (base > 0.4 * mh) limit = to_int(0.4 * mh);
    }
  }
  if (square_pass) limit = to_int(0.9 * limit);
  *blob_words = true;
  *gap_limit = limit;
  return 1;
}
