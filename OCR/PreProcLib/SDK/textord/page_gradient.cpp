/*
 * Estimates the slope of a page's text from the line fits already stored in its rows. Row
 * gradients and errors are entered into lists, repeated according to blob count and fit error, and
 * a configured quantile of each list becomes the result. The blended estimate compares three such
 * weightings, while the plain one uses a single list. Both page estimates finish with cjk_check,
 * which may replace the result by a plain estimate with halved errors. Pages with too few blobs
 * succeed with gradient and error 0.
 */
#include "textord/page_gradient.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "textord/row_lists.h"

namespace {

// Page totals: blobs sizes the value lists, and largest is the blob count of the longest row.
struct ROW_FIT_COUNTS {
  int32_t rows = 0;
  int32_t blobs = 0;
  int32_t largest = 0;
};

template <typename F>
void for_each_page_row(TO_TEXT_BLOCK_LIST* blocks, F f) {
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) { f(row, row->blob_list.length()); });
  });
}

ROW_FIT_COUNTS count_rows(TO_TEXT_BLOCK_LIST* blocks) {
  ROW_FIT_COUNTS c;
  for_each_page_row(blocks, [&](TO_ROW*, int32_t n) {
    ++c.rows;
    c.blobs += n;
    if (n > c.largest) c.largest = n;
  });
  return c;
}

// A pair of value lists sized once for the page's blob count.
struct FIT_LISTS {
  float* gradients = nullptr;
  float* errors = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  // The struct owns both arrays, so a copy would free them twice; pass it by pointer.
  ~FIT_LISTS() {
    free(gradients);
    free(errors);
  }
  bool init(int32_t n) {
    // At least one slot, since malloc(0) may return null and would look like a lack of memory.
    capacity = n > 0 ? n : 1;
    gradients = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(capacity)));
    errors = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(capacity)));
    return gradients && errors;
  }
  // Repeating a value is how a row gets its weight; 0 times leaves it out. Entries beyond the
  // capacity are dropped.
  void enter(float g, float e, int64_t times) {
    for (int64_t i = 0; i < times && count < capacity; ++i) {
      gradients[count] = g;
      errors[count] = e;
      ++count;
    }
  }
  // Needs at least one entry. The two quantiles are chosen separately, so gradient and error may
  // come from different rows.
  void quantiles(sdk_instance* instance, float* g, float* e) {
    double q = instance->engine->gradient_quantile;
    int32_t index = static_cast<int32_t>(count * q);
    *g = gradients[choose_nth_item(index, gradients, count, instance->random)];
    *e = errors[choose_nth_item(index, errors, count, instance->random)];
  }
};

// Rounds the scaled error up and clamps it to 1 through the int32_t maximum, so it can serve as a
// divisor and the cast stays in range. An error of 2.3 gives 3 with divisor 1 and 2 with divisor
// 2.
int32_t ceiling_weight(float e, float divisor) {
  double q = ceil(static_cast<double>(e) / divisor);
  if (q < 1) return 1;
  if (q > 2147483647.0) return 2147483647;
  return static_cast<int32_t>(q);
}

// Steps 3 to 5: the plain weighted (or unweighted) quantiles.
void fill_plain(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, FIT_LISTS* list, float divisor) {
  bool weighted = instance->engine->gradient_weighted_rows;
  int32_t min_blobs = instance->engine->gradient_min_row_blobs;
  for_each_page_row(blocks, [&](TO_ROW* row, int32_t n) {
    if (weighted) {
      int32_t q = ceiling_weight(row->line_error, divisor);
      // Dividing twice gives n / (q * q) without overflowing the product. For 40 blobs, q = 3
      // enters the row 4 times and q = 2 enters it 10 times; 5 blobs with q = 3 enter nothing.
      list->enter(row->line_gradient, row->line_error, n / q / q);
    } else if (n >= min_blobs) {
      list->enter(row->line_gradient, row->line_error, 1);
    }
  });
}

void fill_every_row_once(TO_TEXT_BLOCK_LIST* blocks, FIT_LISTS* list) {
  for_each_page_row(blocks, [&](TO_ROW* row, int32_t) { list->enter(row->line_gradient, row->line_error, 1); });
}

// A false result also guarantees at least one row, which the division by c.rows in the blended
// estimate relies on.
bool too_few(const sdk_instance* instance, const ROW_FIT_COUNTS& c) {
  int32_t min_blobs = instance->engine->gradient_min_row_blobs;
  return c.rows == 0 || c.largest < min_blobs || c.blobs < min_blobs;
}

int plain_estimate(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error,
                   float divisor) {
  ROW_FIT_COUNTS c = count_rows(blocks);
  if (too_few(instance, c)) {
    *gradient = 0;
    *error = 0;
    return 1;
  }
  FIT_LISTS list;
  if (!list.init(c.blobs)) return ENGINE_NO_MEMORY;
  fill_plain(instance, blocks, &list, divisor);
  // Poor fits or short rows can all round to weight 0; entering each row once keeps the quantile
  // from reading an empty list.
  if (list.count == 0) fill_every_row_once(blocks, &list);
  list.quantiles(instance, gradient, error);
  return 1;
}

// East Asian pages: a quantile steeper than both mean gradients is estimated
// again with the fit errors halved.
int cjk_check(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error) {
  if (!instance->cjk_mode) return 1;
  ROW_FIT_COUNTS c = count_rows(blocks);
  double sum = 0, weighted = 0;
  for_each_page_row(blocks, [&](TO_ROW* row, int32_t n) {
    sum += row->line_gradient;
    weighted += static_cast<double>(row->line_gradient) * n;
  });
  double mean = c.rows ? sum / c.rows : 0;
  double blob_mean = c.blobs ? weighted / c.blobs : 0;
  // Signs are ignored. Rows of gradient 0.01 with 30 blobs and 0.03 with 10 have means 0.02 and
  // 0.015, so a quantile of 0.03 is estimated again.
  if (fabs(*gradient) > fabs(mean) && fabs(*gradient) > fabs(blob_mean)) {
    float g = 0, e = 0;
    int status = estimate_gradient_scaled(instance, blocks, &g, &e, 2.0f);
    if (status != 1) return status;
    *gradient = g;
    *error = e;
  }
  return 1;
}

}  // namespace

// Leaves out cjk_check, which calls this function, so the second estimate cannot recurse.
int estimate_gradient_scaled(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error,
                             float error_divisor) {
  if (error_divisor <= 0) error_divisor = 1;
  return plain_estimate(instance, blocks, gradient, error, error_divisor);
}

int estimate_page_gradient(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient, float* error) {
  // Local results leave the caller's values untouched when a step fails.
  float g = 0, e = 0;
  int status = plain_estimate(instance, blocks, &g, &e, 1.0f);
  if (status != 1) return status;
  status = cjk_check(instance, blocks, &g, &e);
  if (status != 1) return status;
  *gradient = g;
  *error = e;
  return 1;
}

int estimate_page_gradient_blended(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient,
                                   float* error) {
  ROW_FIT_COUNTS c = count_rows(blocks);
  if (too_few(instance, c)) {
    *gradient = 0;
    *error = 0;
    return 1;
  }
  bool weighted = instance->engine->gradient_weighted_rows;
  FIT_LISTS l1, l2, l3;
  if (!l1.init(c.blobs)) return ENGINE_NO_MEMORY;
  // The extra lists are needed only for weighted rows. No row enters more often than its blob
  // count, so the page's blob total is enough for each.
  if (weighted && (!l2.init(c.blobs) || !l3.init(c.blobs))) return ENGINE_NO_MEMORY;
  fill_plain(instance, blocks, &l1, 1.0f);
  float g = 0, e = 0;
  if (l1.count == 0) {
    fill_every_row_once(blocks, &l1);
    l1.quantiles(instance, &g, &e);
  } else if (!weighted) {
    l1.quantiles(instance, &g, &e);
  } else {
    // Three quarters of the mean row length in integer steps: 100 blobs in 7 rows give 14, then 42
    // / 4 = 10, so the third list takes rows of 11 or more.
    int32_t threshold = c.blobs / c.rows * 3 / 4;
    for_each_page_row(blocks, [&](TO_ROW* row, int32_t n) {
      float re = row->line_error;
      if (n > 1) l2.enter(row->line_gradient, re, re > 1 ? static_cast<int64_t>(n / re) : n);
      if (n > threshold) {
        int64_t k = n;
        // The exponent rises from 1 towards 2 as the error grows, between the other two
        // weightings. A row of 40 blobs with error 2 enters the lists 10, 20 and 18 times.
        if (re > 1) k = static_cast<int64_t>(n / pow(re, 2 - exp(-0.1 * (re - 1))));
        l3.enter(row->line_gradient, re, k);
      }
    });
    l1.quantiles(instance, &g, &e);
    // Without a row of two or more blob boxes the second list has no
    // quantile; the plain estimate stands.
    if (l2.count > 0 && l3.count > 0) {
      float g2, e2, g3, e3;
      l2.quantiles(instance, &g2, &e2);
      l3.quantiles(instance, &g3, &e3);
      // When the first two lists agree exactly, the plain estimate stands.
      if (g != g2) {
        // The third list wins outright unless its error exceeds the second's by more than 0.5.
        // Past that its share shrinks: errors 1 and 2 give w = 0.75, so gradients 0.01 and 0.02
        // blend to 0.0175. In that branch e3 is above 0.5, so the division is defined.
        if (fabsf(e2) + 0.5f >= fabsf(e3)) {
          g = g3;
          e = e3;
        } else {
          float w = (fabsf(e2) + 0.5f) / fabsf(e3);
          g = w * g3 + (1 - w) * g2;
          e = w * e3 + (1 - w) * e2;
        }
      }
    }
  }
  int status = cjk_check(instance, blocks, &g, &e);
  if (status != 1) return status;
  *gradient = g;
  *error = e;
  return 1;
}
