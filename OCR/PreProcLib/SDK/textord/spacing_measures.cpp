/*
 * Judges blobs and the gaps between them against the x-height of their row. The reduced box trims
 * overhangs by measuring outlines in horizontal bands; next_reduced_box unites it over joined blob
 * boxes and stores the result in the first of them, and peek_next_gap turns two such boxes into a
 * gap. The stored box is returned as it is while has_pitch_box is set, so it does not follow later
 * changes of the blobs or of the row's baseline and x-height.
 */
#include "textord/spacing_measures.h"

#include <math.h>
#include <stdint.h>

#include "ccstruct/blob_box_geometry.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "textord/gap_map.h"

using box_measures::box_width;
using box_measures::box_height;

namespace {

BOX16 empty_box() { return BOX16{32767, 32767, -32767, -32767}; }

// Horizontal extent of the blob's outlines between y_from and y_to; lo > hi
// when nothing lies there.
void blob_x_extent_in_band(const BLOBNBOX* box, float y_from, float y_to, float* lo, float* hi) {
  if (box->polygon_blob) {
    // A quarter turn (x, y) -> (y, -x) makes the polygon's y extent the x one.
    float l, h;
    // The band limits act on the turned x, which is the old y. The result is an extent of -x,
    // hence the swap and signs: ink from x 10 to 30 gives l = -30, h = -10 and so lo = 10, hi =
    // 30.
    poly_blob_y_extent(box->polygon_blob, &l, &h, y_from, y_to, FLOAT_POINT{0.0f, -1.0f});
    *lo = -h;
    *hi = -l;
  } else if (box->outline_blob) {
    outline_blob_x_extent(box->outline_blob, lo, hi, y_from, y_to);
  } else {
    *lo = 1;
    *hi = 0;
  }
}

int16_t clamp16(float v) {
  // Written as a negated test so that NaN also ends here instead of reaching the cast.
  if (!(v > -32767.0f)) return -32767;
  if (v > 32767.0f) return 32767;
  return static_cast<int16_t>(v);
}

}  // namespace

// Narrow by width or by shape: with x-height 20 and the default settings the limit is 6, yet a box
// 8 wide and 20 high also passes, as 0.4 is within 0.48. A null box passes unless the limit is
// negative.
bool is_narrow_blob(const sdk_instance* instance, const TO_ROW* row, BOX16 box) {
  double limit = row->x_height * instance->engine->narrow_blob_xheights;
  if (box.null_box()) return limit >= 0;
  if (box_width(box) <= limit) return true;
  int32_t h = box_height(box);
  if (h == 0) return false;  // a flat blob: no aspect to judge
  float aspect = static_cast<float>(box_width(box)) / h;
  return aspect <= instance->engine->narrow_aspect_ratio;
}

// Not the opposite of narrow: at x-height 20 a box 11 wide and 30 high passes both tests with the
// default settings.
bool is_wide_blob(const sdk_instance* instance, const TO_ROW* row, BOX16 box) {
  return box_width(box) >= row->x_height * instance->engine->wide_blob_xheights;
}

bool is_punctuation_like_blob(const TO_ROW* row, BOX16 box) {
  float baseline = row->baseline.y((box.left + box.right) * 0.5);
  if (box_height(box) <= 0.66 * row->x_height) return true;
  float middle = baseline + 0.5f * row->x_height;
  // A taller blob still counts when it lies wholly above or below the middle of the x-height band.
  return middle > box.top || middle < box.bottom;
}

BOX16 reduced_blob_box(const TO_ROW* row, const BLOBNBOX* box, int16_t* left_above_xheight) {
  float baseline = static_cast<float>(row->baseline.y((box->box.left + box->box.right) * 0.5));
  // Above the x-height, above the baseline, below the x-height line.
  const float bands[6] = {baseline + 1.1f * row->x_height, 32767.0f, baseline, 32767.0f, -32767.0f,
                          baseline + row->x_height};
  float lo[3], hi[3];
  if (box->outline_blob && !box->polygon_blob) {
    outline_blob_x_extents(box->outline_blob, 3, bands, lo, hi);
  } else {
    for (int i = 0; i < 3; ++i) blob_x_extent_in_band(box, bands[2 * i], bands[2 * i + 1], lo + i, hi + i);
  }
  *left_above_xheight = lo[0] <= hi[0] ? clamp16(floorf(lo[0])) : 32767;
  // The left edge comes from the ink above the baseline and the right edge from the ink below the
  // x-height line, so a descender's tail to the left or an ascender's hook to the right does not
  // shrink a gap. One empty band of the two is enough for an empty box.
  if (lo[1] > hi[1] || lo[2] > hi[2]) return empty_box();
  return BOX16{clamp16(floorf(lo[1])), box->box.bottom, clamp16(ceilf(hi[2])), box->box.top};
}

BOX16 next_reduced_box(const TO_ROW* row, BLOBNBOX_IT* it) {
  BLOBNBOX* first = static_cast<BLOBNBOX*>(it->data());
  auto walk_on = [&]() {
    BLOBNBOX* b;
    // Stops where the uncached loop below stops, so callers see the same iterator position either
    // way; the test against first ends the walk in a row with no other unjoined blob.
    do {
      b = static_cast<BLOBNBOX*>(it->forward());
    } while ((!b->has_blob() || b->joined) && b != first);
    return b;
  };
  if (first->has_pitch_box) {
    walk_on();
    return first->pitch_box;
  }
  BOX16 full = first->box;
  int16_t left_above = 32767;
  BOX16 reduced = reduced_blob_box(row, first, &left_above);
  for (;;) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it->forward());
    if (b == first) break;
    if (!b->has_blob()) {
      full += b->box;
    } else if (b->joined) {
      int16_t other_left = 32767;
      reduced += reduced_blob_box(row, b, &other_left);
      if (other_left < left_above) left_above = other_left;
    } else {
      break;
    }
  }
  // The band that gives reduced.left also holds the ink above 1.1 x-heights, so left_above is at
  // best equal to it when the tall part is leftmost, as with a straight stem; the full box is then
  // used. With nothing that high, 32767 passes.
  bool fit = !reduced.null_box() && box_width(reduced) >= 1 && left_above > reduced.left &&
             box_height(reduced) > 0.7 * row->x_height;
  first->pitch_box = fit ? reduced : full;
  first->has_pitch_box = 1;
  return first->pitch_box;
}

// Works on copies of the iterator, but still stores reduced boxes in the blob boxes it visits.
void peek_next_gap(const TO_ROW* row, const BLOBNBOX_IT& it, BOX16* next_box, int16_t* next_gap,
                   int16_t* next_reduced_gap) {
  BLOBNBOX_IT full_it = it;
  BLOBNBOX_IT reduced_it = it;
  *next_box = box_next_united(&full_it);
  BOX16 reduced = next_reduced_box(row, &reduced_it);
  // Arriving at the row's first blob box means that the circular list has wrapped: no gap follows.
  if (full_it.data() == row->blob_list.first()) {
    *next_gap = 32767;
    *next_reduced_gap = 32767;
    return;
  }
  *next_gap = clamp16(static_cast<float>(static_cast<BLOBNBOX*>(full_it.data())->box.left - next_box->right));
  BOX16 following = next_reduced_box(row, &reduced_it);
  *next_reduced_gap = clamp16(static_cast<float>(following.left - reduced.right));
}

// At x-height 20 and default settings a gap over 70 pixels passes alone, one over 35 only inside a
// table column of the map.
bool is_ignorable_big_gap(const sdk_instance* instance, const TO_ROW* row, const GAP_MAP* map, int16_t left,
                          int16_t right) {
  int32_t gap = right - left + 1;
  if (gap > instance->engine->very_big_gap_xheights * row->x_height) return true;
  return gap > instance->engine->gap_map_big_gap_xheights * row->x_height && map &&
         map->in_table_column(left, right);
}

float mean_blob_spacing(const WERD* word) {
  int32_t count = 0;
  int64_t total = 0;
  bool have_previous = false;
  int32_t previous_right = 0;
  for_each_element<SLINK>(word->blobs, [&](SLINK* b) {
    BOX16 box = word->polygonal() ? static_cast<POLY_BLOB*>(b)->bounding_box()
                                  : static_cast<C_BLOB*>(b)->bounding_box();
    if (have_previous) {
      // Overlaps count as negative gaps: boxes 0-10, 14-20 and 18-30 give 4 and -2, mean 1.
      total += box.left - previous_right;
      ++count;
    }
    previous_right = box.right;
    have_previous = true;
  });
  return count == 0 ? 0.0f : static_cast<float>(total) / count;
}

// Equals the sum of pile_count(v) for v from 0 to limit - 1. With range 2 to 10 (end excluded) and
// limit 12, bucket 2 is added twice for values 0 and 1, buckets 2 to 9 once, and bucket 9 twice
// more for 10 and 11.
int32_t count_gaps_under(const HISTOGRAM* histogram, int32_t limit) {
  if (!histogram || limit < 1 || !histogram->has_counts()) return 0;
  int32_t low = histogram->range_low(), high = histogram->range_high();
  // Values outside the range read the end buckets: count those in one step.
  int64_t total = 0;
  int32_t below_end = low < limit ? low : limit;
  if (below_end > 0) total += int64_t(below_end) * histogram->pile_count(low);
  int32_t from = low > 0 ? low : 0, to = high < limit ? high : limit;
  for (int32_t v = from; v < to; ++v) total += histogram->pile_count(v);
  int32_t above_from = high > 0 ? high : 0;
  if (limit > above_from) total += int64_t(limit - above_from) * histogram->pile_count(high - 1);
  return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}
