/*
 * Estimates x-height, ascender rise and descender drop for rows, vertical columns and whole
 * blocks. A row estimate fills height histograms, finds the x-height in them, then the drop, and
 * stores both on the row with a trust grade. A block estimate first measures the rows that have no
 * x-height yet, then pools the results weighted by evidence and fills what is missing from default
 * proportions. The agreed heights finally go to every row of the block. Rows and columns share
 * this path, with a flag choosing how the histograms are filled.
 */
#include "textord/row_xheight.h"

#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "Engine/sdk_instance.h"
#include "textord/repeated_runs.h"
#include "textord/row_lists.h"
#include "textord/row_statistics.h"

namespace {

// x is the x-height, a the ascender rise and d the descender drop, handled as a negative value; 0
// means not found.
struct ROW_HEIGHTS {
  float x = 0, a = 0, d = 0;
  int32_t evidence = 0;
};

// Steps 4 and 5 of the row estimate, into the given values.
int measure_heights(sdk_instance* instance, TO_ROW* row, HISTOGRAM* tops, HISTOGRAM* floating, int32_t low,
                    int32_t high, const HEIGHT_RECORD* records, int32_t count, float gradient, ROW_HEIGHTS* out) {
  out->x = out->a = 0;
  out->evidence = find_x_height(instance, tops, floating, low, high, records, count, &out->x, &out->a, nullptr);
  out->d = 0;
  if (out->x > 0) {
    // The drop finder is given the row, so the trial x-height sits there during the call. It is
    // taken back before the status check, so a failure does not leave it behind.
    float saved = row->x_height;
    row->x_height = out->x;
    int32_t drop = 0;
    int status = find_descender_drop(instance, row, out->evidence, tops, &drop, gradient);
    row->x_height = saved;
    if (status != 1) return status;
    out->d = static_cast<float>(drop);
  }
  return 1;
}

}  // namespace

namespace {

// The row estimate; a vertical column has no baseline, so its box heights
// stand for the heights above it and it is judged as non-English text.
int row_or_column_xheight(sdk_instance* instance, TO_ROW* row, int32_t row_size, void* recogniser, float gradient,
                          bool column) {
  const sdk_engine* engine = instance->engine;
  float s = static_cast<float>(row_size);
  // -1 means the runs are still to be marked. It is set again below when no x-height is found, so
  // the next attempt marks them afresh.
  if (row->group_count == -1) {
    int status = mark_repeated_runs(instance, row, recogniser, static_cast<float>(s * engine->xheight_fraction));
    if (status != 1) return status;
  }
  int32_t low = static_cast<int32_t>(floor(s * engine->xheight_floor_fraction));
  if (low < engine->min_xheight) low = engine->min_xheight;
  int32_t high = static_cast<int32_t>(s * 3.0);
  if (high < low) high = low;
  HISTOGRAM tops, floating, heights;
  int status = tops.init(low, high + 1);
  if (status == 1) status = floating.init(low, high + 1);
  if (status == 1) status = heights.init(low, high + 1);
  if (status != 1) return status;
  // Freed on each way out below; for columns it stays null, which free accepts.
  HEIGHT_RECORD* records = nullptr;
  int32_t count = 0;
  if (column)
    column_height_histograms(instance, row, low, high, &tops, &floating, &heights);
  else
    fill_row_height_histograms_ext(instance, row, low, high, &tops, &floating, gradient, &heights, &records, &count);
  ROW_HEIGHTS h;
  status = measure_heights(instance, row, &tops, &floating, low, high, records, count, gradient, &h);
  if (status != 1) {
    free(records);
    return status;
  }
  row->x_height = h.x;
  row->ascender_rise = h.a;
  row->descender_drop = h.d;
  row->x_height_evidence = h.evidence;
  if (h.x <= 0) row->group_count = -1;
  float x = h.x, a = h.a, d = h.d;
  int32_t trust = 0;
  bool english = instance->language_code == 2 && !column;
  // English rows get grade 1 without a rise, or without a drop when the rise is under 18% of the
  // x-height: 5 over 30 qualifies, 6 over 30 does not. Other text must lack both.
  if (english ? (x != 0 && (a == 0 || (d == 0 && a / x < 0.18f))) : (x != 0 && a == 0 && d == 0)) {
    trust = 1;
  } else if (tops.total() > 4) {
    // Takes one count off the highest and lowest buckets and measures again, to see whether the
    // result hangs on single outliers. Only the grade can change; the heights stored above stay.
    tops.add(tops.max_bucket(), -1);
    tops.add(tops.min_bucket(), -1);
    ROW_HEIGHTS again;
    status = measure_heights(instance, row, &tops, &floating, low, high, records, count, gradient, &again);
    if (status != 1) {
      free(records);
      return status;
    }
    if (again.x != 0 && again.a == 0 && again.d == 0) {
      trust = 1;
    } else {
      // Compares the 80% point with the 35% point, so 33 over 30 gives 1.1. The smaller ratio of
      // tops and box heights decides, and one near 1 means almost uniform heights.
      float t35 = tops.ile(0.35f), h35 = heights.ile(0.35f);
      float rt = t35 != 0 ? tops.ile(0.8f) / t35 : 0;
      float rh = h35 != 0 ? heights.ile(0.8f) / h35 : 0;
      float r = rt < rh ? rt : rh;
      trust = r < engine->uniform_height_ratio ? 2 : 0;
    }
  }
  row->x_height_trust = trust;
  free(records);
  return 1;
}

// Rows fall into three groups: with a rise, with only a drop, and with neither, whose raw heights
// are pooled. The first group with any weight decides alone, so one row with a rise can outrank
// many without.
int block_or_columns_xheight(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient,
                             bool columns) {
  const sdk_engine* engine = instance->engine;
  if (block->row_list.is_empty()) return 1;
  float s = block->row_size;
  float ra = static_cast<float>(engine->ascender_fraction / engine->xheight_fraction);
  float rd = static_cast<float>(engine->descender_fraction / engine->xheight_fraction);
  int32_t low = static_cast<int32_t>(floor(s * engine->xheight_floor_fraction));
  if (low < engine->min_xheight) low = engine->min_xheight;
  int32_t high = static_cast<int32_t>(ceil(s * 3.0));
  if (high < low) high = low;
  HISTOGRAM x1, x2, x3, y3, a1, d1, d2;
  int status = 1;
  for (HISTOGRAM* h : {&x1, &x2, &x3, &y3})
    if (status == 1) status = h->init(low, high + 1);
  if (status == 1) status = a1.init(static_cast<int32_t>(low * ra), static_cast<int32_t>(high * ra) + 1);
  for (HISTOGRAM* h : {&d1, &d2})
    if (status == 1) status = h->init(static_cast<int32_t>(low * rd), static_cast<int32_t>(high * rd) + 1);
  if (status != 1) return status;
  int32_t row_count = 0;
  TO_ROW** rows = list_array<TO_ROW>(block->row_list, &row_count);
  if (!rows) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < row_count; ++i) {
    TO_ROW* row = rows[i];
    if (row->x_height <= 0) {
      status = row_or_column_xheight(instance, row, static_cast<int32_t>(s), recogniser, gradient, columns);
      if (status != 1) {
        free(rows);
        return status;
      }
    }
    float x = row->x_height;
    if (x <= 0) continue;
    int32_t w = row->x_height_evidence;
    if (row->ascender_rise > 0) {
      x1.add(static_cast<int32_t>(x), w);
      a1.add(static_cast<int32_t>(row->ascender_rise), w);
      // Drops are negative, so they are stored with the sign turned and turned back after the
      // median.
      d1.add(static_cast<int32_t>(-row->descender_drop), w);
    } else if (row->descender_drop != 0) {
      x2.add(static_cast<int32_t>(x), w);
      d2.add(static_cast<int32_t>(-row->descender_drop), w);
    } else if (columns) {
      column_height_histograms(instance, row, low, high, &x3, &y3, nullptr);
    } else {
      fill_row_height_histograms(instance, row, low, high, &x3, &y3, gradient);
    }
  }
  float x = 0, a = 0, d = 0;
  if (x1.total() > 0) {
    x = x1.median();
    a = a1.median();
    d = -d1.median();
  } else if (x2.total() > 0) {
    x = x2.median();
    d = -d2.median();
  } else if (x3.total() > 0) {
    find_x_height(instance, &x3, &y3, low, high, nullptr, 0, &x, &a, nullptr);
    // Without a rise the median top is read as x-height plus ascender and scaled down: with
    // fractions of 0.5 and 0.25, 30 becomes 20.
    if (a == 0)
      x = static_cast<float>(x3.median() * engine->xheight_fraction / (engine->xheight_fraction + engine->ascender_fraction));
  } else {
    x = static_cast<float>(s * engine->xheight_fraction);
  }
  // Once the x-height is raised to the minimum, the measured rise and drop no longer fit it, so
  // both are derived anew; otherwise only missing ones are.
  if (x < engine->min_xheight) {
    x = static_cast<float>(engine->min_xheight);
    a = x * ra;
    d = -(x * rd);
  } else {
    if (a <= 0) a = x * ra;
    if (d >= 0) d = -(x * rd);
  }
  block->block_x_height = x;
  for (int32_t i = 0; i < row_count; ++i) set_row_heights(instance, rows[i], x, a, d);
  free(rows);
  return 1;
}

}  // namespace

// The second histogram is left untouched and heights may be null. When no array comes back, the
// histograms stay as they were.
void column_height_histograms(sdk_instance*, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops, HISTOGRAM*,
                              HISTOGRAM* heights) {
  int32_t n = 0;
  BLOBNBOX** boxes = list_array<BLOBNBOX>(row->blob_list, &n);
  if (!boxes) return;
  for (int32_t i = 0; i < n; ++i) {
    BLOBNBOX* b = boxes[i];
    if (b->joined) continue;
    int32_t h = b->box.null_box() ? 0 : b->box.top - b->box.bottom;
    if (low <= h && h <= high) {
      int32_t v = static_cast<int32_t>(floorf(static_cast<float>(h) + 0.5f));
      tops->add(v, 1);
      if (heights) heights->add(v, 1);
    }
    // A run of repeated characters counts once.
    if (row->group_count > 0 && b->group_id != 0)
      while (i + 1 < n && boxes[i + 1]->group_id == b->group_id) ++i;
  }
  free(boxes);
}

int estimate_row_xheight(sdk_instance* instance, TO_ROW* row, int32_t row_size, void* recogniser, float gradient) {
  return row_or_column_xheight(instance, row, row_size, recogniser, gradient, false);
}

// The gradient plays no part in a column's histograms but still goes to the drop finder.
int estimate_column_xheight(sdk_instance* instance, TO_ROW* row, int32_t row_size, void* recogniser, float gradient) {
  return row_or_column_xheight(instance, row, row_size, recogniser, gradient, true);
}

int estimate_block_xheight(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient) {
  return block_or_columns_xheight(instance, block, recogniser, gradient, false);
}

int estimate_column_xheights(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient) {
  return block_or_columns_xheight(instance, block, recogniser, gradient, true);
}
