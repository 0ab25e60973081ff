/*
 * Resets the row bands, places the blob boxes again, refits the rows and then stretches each band
 * towards the zone its text should fill. The stretching relies on the list running from the top
 * row to the bottom one, the order fit_parallel_rows leaves, because neighbours are found by list
 * position. Rows swallowed on the way hand their boxes to the row that grows. For language code 3
 * a last pass joins touching rows.
 */
#include "textord/row_bands.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "textord/row_culling.h"
#include "textord/row_fits.h"
#include "textord/row_lists.h"
#include "textord/row_placement.h"
#include "textord/row_statistics.h"

namespace {

void merge_row_into(TO_TEXT_BLOCK* block, TO_ROW* keep, TO_ROW* gone) {
  append_blobs(&keep->blob_list, &gone->blob_list);
  delete_row(&block->row_list, gone);
}

// A neighbour in the next column at a clearly different baseline: passed
// over by the English band look.
bool beside_in_other_column(const TO_ROW* row, const TO_ROW* other, bool looking_down) {
  float h1 = row->top_limit - row->bottom_limit, h2 = other->top_limit - other->bottom_limit;
  float small = h1 < h2 ? h1 : h2, large = h1 < h2 ? h2 : h1;
  // Only rows of similar height qualify. For heights 20 and 24 the sideways gap and the baseline
  // difference must each exceed 10, half the smaller height.
  if (!(large < 1.5f * small)) return false;
  float top = row->top_limit < other->top_limit ? row->top_limit : other->top_limit;
  float bottom = row->bottom_limit > other->bottom_limit ? row->bottom_limit : other->bottom_limit;
  if (!(top - bottom > 0)) return false;
  float right = row->right_limit < other->right_limit ? row->right_limit : other->right_limit;
  float left = row->left_limit > other->left_limit ? row->left_limit : other->left_limit;
  if (!(right - left < 0 && left - right > 0.5f * small)) return false;
  float d = looking_down ? row->line_intercept - other->line_intercept : other->line_intercept - row->line_intercept;
  return d > 0 && d > 0.5f * small;
}

// The new bottom (down) or top (up) of the row's band.
float widen_band(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, float edge, bool down) {
  bool english = instance->language_code == 2;
  // The neighbour looked at is k places away. Passing one over raises k; a merge leaves k alone,
  // since the merged row is gone from the list and the next one has moved into its place.
  int32_t k = 1;
  for (;;) {
    TO_ROW* other = row;
    for (int32_t j = 0; j < k && other; ++j) other = down ? row_after(block->row_list, other) : row_before(block->row_list, other);
    if (!other) return edge;
    if (english && beside_in_other_column(row, other, down)) {
      ++k;
      continue;
    }
    if (down ? !(other->top_limit > edge) : !(other->bottom_limit < edge)) return edge;
    // A neighbour wholly inside the zone is absorbed, and the look goes on with the one behind it.
    if (down ? other->bottom_limit > edge : other->top_limit < edge) {
      merge_row_into(block, row, other);
      continue;
    }
    // A neighbour partly inside stops the band at its edge, though the band never shrinks. With a
    // row bottom of 100 and an edge of 80, a neighbour top of 90 gives 90 and one of 110 gives
    // 100.
    if (down) return other->top_limit < row->bottom_limit ? other->top_limit : row->bottom_limit;
    return other->bottom_limit < row->top_limit ? other->bottom_limit : row->top_limit;
  }
}

BOX16 row_box(const TO_ROW* row) {
  BOX16 box;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) { box += b->box; });
  return box;
}

// Korean: rows that touch and whose boxes sit right on top of each other are
// the halves of one line of syllable blocks.
void merge_touching_rows(TO_TEXT_BLOCK* block) {
  // Goes from the lowest row upwards. Each turn either moves up or removes the row above, so the
  // loop ends.
  TO_ROW* r = static_cast<TO_ROW*>(block->row_list.last);
  while (r && block->row_list.first() != r) {
    TO_ROW* a = row_before(block->row_list, r);
    BOX16 ba = row_box(a), br = row_box(r);
    int32_t ha = box_height(ba), hr = box_height(br);
    // A tenth of the mean row height: two rows 20 high give 2. The rows' gap may reach this, a
    // single box's gap three times as much.
    int32_t t = (ha + hr) / 20;
    int32_t gap = ba.bottom - br.top;
    bool merge = false;
    if (gap <= t) {
      int32_t count = 0;
      for_each_blob(r->blob_list, [&](BLOBNBOX* u) {
        // The smallest gap to an upper box covering at least half of this box's width; the large
        // start value remains when there is none, and the box is not counted.
        int32_t best = 999999;
        int32_t half = box_width(u->box) / 2;
        for_each_blob(a->blob_list, [&](BLOBNBOX* q) {
          int32_t o = (q->box.right < u->box.right ? q->box.right : u->box.right) -
                      (q->box.left > u->box.left ? q->box.left : u->box.left);
          if (o >= half && q->box.bottom - u->box.top < best) best = q->box.bottom - u->box.top;
        });
        if (best <= 3 * t) ++count;
      });
      int32_t na = row_blob_count(a), nr = row_blob_count(r);
      int32_t smaller = na < nr ? na : nr;
      // Integer halving turns a smaller count of 1 into 0, so at least one stacked box is asked
      // for separately.
      merge = count > 0 && count >= smaller / 2;
    }
    if (!merge) {
      r = a;
      continue;
    }
    // The lower row survives with the union of both bands and is compared next with the row above
    // the merged one.
    if (a->top_limit > r->top_limit) r->top_limit = a->top_limit;
    if (a->bottom_limit < r->bottom_limit) r->bottom_limit = a->bottom_limit;
    merge_row_into(block, r, a);
  }
}

}  // namespace

int rebuild_row_bands(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_left, bool refine, float gradient,
                      FLOAT_POINT) {
  const sdk_engine* engine = instance->engine;
  reset_row_bands(instance, block);
  int status;
  // Spacing is estimated either before the placement or after the refit, so it is set by the time
  // the bands are widened.
  if (engine->line_spacing_first) {
    if (block->row_list.is_empty()) return 1;
    status = estimate_row_spacing(instance, block);
    if (status != 1) return status;
  }
  PLACEMENT_PASS pass4;
  pass4.pass = 4;
  pass4.poor_overlap_makes_new_row = true;
  status = place_blobs_in_rows(instance, block, &gradient, pass4);
  if (status != 1) return status;
  if (block->row_list.is_empty()) return 1;
  status = fit_parallel_rows(instance, block, block_left, refine, gradient);
  if (status != 1) return status;
  if (!engine->line_spacing_first) {
    status = estimate_row_spacing(instance, block);
    if (status != 1) return status;
  }
  if (fabs(static_cast<double>(gradient)) < 0.001) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      BOX16 box = row_box(row);
      row->left_limit = box.left;
      row->right_limit = box.right > 0 ? box.right : 0;
      row->extent_bottom = box.bottom;
      row->extent_top = box.top > 0 ? box.top : 0;
    });
  } else {
    // On a skewed page the unrotated boxes say little about columns. Limits from 0 to FLT_MAX make
    // all rows overlap sideways, so beside_in_other_column answers false.
    for_each_row(block->row_list, [&](TO_ROW* row) {
      row->left_limit = 0;
      row->right_limit = FLT_MAX;
    });
  }
  float s = static_cast<float>(block->row_size * engine->row_band_scale);
  for (TO_ROW* row = static_cast<TO_ROW*>(block->row_list.last); row;) {
    // With s = 40 and descender, x-height and ascender fractions of 0.25, 0.5 and 0.25, the zone
    // runs from 10 below the baseline to 30 above it.
    float lo = static_cast<float>(row->parallel_offset - s * engine->descender_fraction);
    float hi = static_cast<float>(row->parallel_offset + s * (engine->xheight_fraction + engine->ascender_fraction));
    float bottom = row->bottom_limit > lo ? widen_band(instance, block, row, lo, true) : row->bottom_limit;
    // The row's old bottom is still in place during this call; both limits are stored after both
    // looks. Merges remove other rows, never this one, so stepping on from it stays valid.
    float top = hi > row->top_limit ? widen_band(instance, block, row, hi, false) : row->top_limit;
    row->bottom_limit = bottom;
    row->top_limit = top;
    row = row_before(block->row_list, row);
  }
  if (instance->language_code == 3) merge_touching_rows(block);
  return 1;
}
