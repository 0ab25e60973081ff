/*
 * Fits lines to rows through the bottom centres of their blob boxes, from a free line over one
 * with the page's slope to a baseline of several pieces. The later steps build on the earlier
 * ones: fit_parallel_rows leaves each row the line that find_baseline_breaks measures deviations
 * from, and fit_row_baseline turns the breaks and coefficients into the row's baseline. Rows can
 * also be cut in two at wide gaps. Functions return 1 on success and hand any other status
 * straight back.
 */
#include "textord/row_fits.h"

#include <math.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/line_fitters.h"
#include "textord/old_baseline_fitter.h"
#include "textord/row_lists.h"
#include "textord/sorted_floats.h"
#include "vkkrn_memory.h"

namespace {

float centre_x(const BOX16& b) { return (b.left + b.right) * 0.5f; }

// An error of -1 marks a line that could not be fitted.
float fit_error(const MEDIAN_FIT& fitter) { return fitter.fitted ? fitter.error : -1.0f; }

// The sort passes pointers to row pointers, hence the double indirection. Larger intercepts come
// first.
int compare_intercept_descending(const void* a, const void* b) {
  const TO_ROW* x = *static_cast<const TO_ROW* const*>(a);
  const TO_ROW* y = *static_cast<const TO_ROW* const*>(b);
  return x->parallel_intercept > y->parallel_intercept ? -1 : x->parallel_intercept < y->parallel_intercept ? 1 : 0;
}

}  // namespace

// Joined boxes take part here, unlike in the parallel fit. An empty row still asks the fitter for
// room for one point.
int fit_row_line(TO_ROW* row) {
  MEDIAN_FIT fitter;
  int32_t n = row_blob_count(row);
  int status = fitter.init(n > 0 ? n : 1);
  if (status != 1) return status;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) { fitter.add(centre_x(b->box), b->box.bottom); });
  float g = 0, c = 0;
  fitter.fit_limited(&g, &c, 10, 0.2f);
  row->line_gradient = g;
  row->line_intercept = c;
  row->line_error = fit_error(fitter);
  return 1;
}

// The slope is given and only the intercept is sought, which makes the rows of a page comparable
// with each other.
int fit_parallel_row_line(sdk_instance* instance, TO_ROW* row, float gradient) {
  const sdk_engine* engine = instance->engine;
  int32_t n = row_blob_count(row);
  MEDIAN_FIT fitter;
  int status = fitter.init(n > 0 ? n : 1);
  if (status != 1) return status;
  int32_t k = 0;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->joined) return;
    fitter.add(centre_x(b->box), b->box.bottom);
    ++k;
  });
  float y0 = 0;
  fitter.constrained_fit(&y0, gradient);
  float e = k > 0 ? fit_error(fitter) : -1.0f;
  row->parallel_intercept = y0;
  row->parallel_error = e;
  // Many boxes and a small error make a strong row: 20 boxes with error 1.5 and a weight of 4 give
  // 14. Row culling settles ties by this value.
  row->fit_weight = static_cast<float>(n - e * engine->fit_error_weight);
  // The line's distance from the origin, measured at right angles to it, which is its height after
  // deskewing. A slope of 0.75 and an intercept of 100 give 80.
  row->parallel_offset = static_cast<float>(y0 / sqrt(1.0 + static_cast<double>(gradient) * gradient));
  float g = gradient, c = y0;
  // More than 12 unjoined boxes may give a line of their own slope. The parallel values above are
  // already stored and keep the page's slope.
  if (engine->refit_free_line && k > 12) fitter.fit(&g, &c);
  row->line_gradient = g;
  row->line_intercept = c;
  row->line_error = k > 0 ? fit_error(fitter) : -1.0f;
  return 1;
}

// Rows that have lost all their boxes are dropped, and the rest end up sorted by falling
// intercept. Row culling and band building look up neighbours in this order.
int fit_parallel_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t, bool, float gradient) {
  int status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status != 1) return;
    if (row->blob_list.is_empty())
      delete_row(&block->row_list, row);
    else
      status = fit_parallel_row_line(instance, row, gradient);
  });
  if (status != 1) return status;
  return block->row_list.sort(&compare_intercept_descending);
}

namespace {

struct SIDE_MEANS {
  int32_t top = 0, bottom = 0;
};

SIDE_MEANS mean_extent(const int32_t* tops, const int32_t* bottoms, int32_t from, int32_t to) {
  SIDE_MEANS m;
  // An empty side would otherwise divide by zero.
  if (to <= from) return m;
  int64_t t = 0, b = 0;
  for (int32_t i = from; i < to; ++i) {
    t += tops[i];
    b += bottoms[i];
  }
  m.top = static_cast<int32_t>(t / (to - from));
  m.bottom = static_cast<int32_t>(b / (to - from));
  return m;
}

// Where the row's blob boxes fall apart at a wide gap, the index of the first
// blob box of the right part; 0 when the row stays whole. Also sets the old
// row's territory (left, right) as far as the walk went.
int32_t find_split(const TO_ROW* row, BLOBNBOX** boxes, int32_t n, const int32_t* tops, const int32_t* bottoms,
                   float allowance, float* left, float* right) {
  float mean_height = 0;
  for (int32_t i = 0; i < n; ++i) mean_height += tops[i] - bottoms[i];
  mean_height /= n;
  *left = boxes[0]->box.left - allowance;
  *right = boxes[0]->box.right + allowance;
  float band = row->top_limit - row->bottom_limit;
  for (int32_t i = 1; i < n; ++i) {
    const BOX16& o = boxes[i]->box;
    int32_t gap = o.left - boxes[i - 1]->box.right;
    // A very wide gap splits the row if each side holds more than a quarter of the boxes. With 20
    // boxes the right part may start at index 6 to 14.
    bool split = gap > 5 * band && n < 4 * i && n < 4 * (n - i);
    // A narrower gap needs more proof: over 15 boxes, more than a sixth on each side, and mean
    // extents that overlap by less than two thirds of the smaller height. Sides at 100 to 120 and
    // 112 to 132 overlap by 8 of 20 and are split.
    if (!split && gap > 1.5f * mean_height && n > 15 && n < 6 * i && n < 6 * (n - i)) {
      SIDE_MEANS l = mean_extent(tops, bottoms, 0, i), r = mean_extent(tops, bottoms, i, n);
      int32_t ov = (l.top < r.top ? l.top : r.top) - (l.bottom > r.bottom ? l.bottom : r.bottom);
      int32_t hl = l.top - l.bottom, hr = r.top - r.bottom;
      int32_t hm = hl < hr ? hl : hr;
      split = !(3 * ov >= 2 * hm);
    }
    // Returning before the right limit is moved leaves it at the end of the left part.
    if (split) return i;
    *right = o.right + allowance;
  }
  return 0;
}

}  // namespace

int split_rows_at_gaps(sdk_instance* instance, const float* gradient, float allowance, TO_ROW_IT* rows) {
  TO_ROW_LIST* list = static_cast<TO_ROW_LIST*>(rows->list());
  TO_ROW* row = static_cast<TO_ROW*>(rows->data());
  while (row) {
    int status = sort_blobs_by_left(&row->blob_list);
    if (status != 1) return status;
    int32_t n = 0;
    BLOBNBOX** boxes = list_array<BLOBNBOX>(row->blob_list, &n);
    if (n < 10) {
      free(boxes);
      return 1;
    }
    if (!boxes) return ENGINE_NO_MEMORY;
    // One allocation serves both arrays, tops in the first half and bottoms in the second.
    int32_t* work = static_cast<int32_t*>(V_LocalAlloc(2 * static_cast<size_t>(n), sizeof(int32_t), __LINE__, __FILE__));
    if (!work) {
      free(boxes);
      return ENGINE_NO_MEMORY;
    }
    int32_t* tops = work;
    int32_t* bottoms = work + n;
    for (int32_t i = 0; i < n; ++i) {
      tops[i] = boxes[i]->box.top;
      bottoms[i] = boxes[i]->box.bottom;
    }
    float left = 0, right = 0;
    int32_t at = find_split(row, boxes, n, tops, bottoms, allowance, &left, &right);
    V_LocalFree(work, __LINE__, __FILE__);
    TO_ROW* made = nullptr;
    if (at > 0) {
      // The row is made before any blob box leaves the old one, so nothing
      // is lost when memory runs out.
      made = new (std::nothrow) TO_ROW(nullptr, row->top_limit, row->bottom_limit, allowance);
      if (!made) {
        free(boxes);
        return ENGINE_NO_MEMORY;
      }
      BLOBNBOX* first = boxes[at];
      made->spacing_above = row->spacing_above;
      row->left_limit = left;
      row->right_limit = right;
      made->left_limit = first->box.left - allowance;
      made->right_limit = first->box.right + allowance;
      for (int32_t i = at + 1; i < n; ++i) {
        made->add_blob(boxes[i], boxes[i]->box.top, boxes[i]->box.bottom, allowance);
        made->right_limit = boxes[i]->box.right + allowance;
      }
      // The array still knows the old order, so both lists are rebuilt from it: the first part for
      // the old row, the rest for the new one, including the box at the split that the loop above
      // left out.
      relink_list(&row->blob_list, boxes, at);
      made->blob_list.last = nullptr;
      for (int32_t i = at; i < n; ++i) made->blob_list.append_element(boxes[i]);
    }
    free(boxes);
    if (made) {
      // Insert right after the row: it is examined next.
      DLINK* after = row->next;
      made->prev = row;
      made->next = after;
      after->prev = made;
      row->next = made;
      if (list->last == row) list->last = made;
      // Without a gradient the new row stays unfitted.
      if (gradient) {
        status = fit_parallel_row_line(instance, made, *gradient);
        if (status != 1) return status;
      }
    }
    // A new row may have become the last one, so this test comes after the insertion; the right
    // part can then be split again.
    if (row == list->last) break;
    row = static_cast<TO_ROW*>(row->next);
  }
  return 1;
}

// Slides a window over the boxes and takes the median of their distances from the row's line.
// Where the median changes between above, near and below the line, a new segment starts. The
// caller must provide room for one more break than there are segments.
int find_baseline_breaks(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block, int32_t* segments,
                         int32_t* breaks, bool* bumpy) {
  const sdk_engine* engine = instance->engine;
  *segments = 1;
  *bumpy = false;
  int32_t n = 0;
  BLOBNBOX** all = list_array<BLOBNBOX>(row->blob_list, &n);
  if (n == 0) {
    breaks[0] = breaks[1] = 0;
    return 1;
  }
  if (!all) return ENGINE_NO_MEMORY;
  // The walk of box_next: joined boxes are passed over.
  int32_t k = 0;
  // The first box stays even when joined, so at least one is left. Packing in place works because
  // k never passes i.
  for (int32_t i = 0; i < n; ++i)
    if (!all[i]->joined || i == 0) all[k++] = all[i];
  breaks[0] = all[0]->box.left;
  int32_t window = engine->baseline_window;
  // Too few boxes for a window give a single segment from the first left edge to the last right
  // edge.
  if (k <= window || k < engine->baseline_min_segment_blobs || window < 1) {
    breaks[1] = all[k - 1]->box.right;
    free(all);
    return 1;
  }
  auto residual = [&](int32_t i) {
    return all[i]->box.bottom - (centre_x(all[i]->box) * row->line_gradient + row->line_intercept);
  };
  SORTED_FLOATS sorted;
  for (int32_t i = 0; i < window; ++i) {
    if (sorted.add(i, residual(i)) != 1) {
      free(all);
      return ENGINE_NO_MEMORY;
    }
  }
  // The dead zone around the line: a row size of 40 and a fraction of 0.1 leave medians from -4 to
  // 4 as flat.
  float t = block->row_size * static_cast<float>(engine->baseline_bump_fraction);
  int32_t previous_sign = 0, since_break = window, count = 1;
  for (int32_t i = window; i < k; ++i) {
    float m = sorted[static_cast<int8_t>(window / 2)];
    int32_t sign = m > t ? 1 : m < -t ? -1 : 0;
    if (sign != 0) *bumpy = true;
    // The median speaks for the middle of the window, so the break goes near there and not at the
    // newest box.
    int32_t trailing = i - window / 2;
    if (sign != previous_sign && since_break > engine->baseline_min_segment_blobs) {
      breaks[count++] = all[trailing]->box.left;
      since_break = 0;
    }
    // Updated even when the break was refused for lack of length, so that change is not made up
    // for later; only a further change can break the line.
    previous_sign = sign;
    sorted.remove(i - window);
    if (sorted.add(i, residual(i)) != 1) {
      free(all);
      return ENGINE_NO_MEMORY;
    }
    ++since_break;
  }
  // A last segment that is too short joins the one before it: its starting break is overwritten by
  // the row's right end below.
  if (count > 1 && since_break + window / 2 <= engine->baseline_min_segment_blobs) --count;
  breaks[count] = all[k - 1]->box.right;
  *segments = count;
  free(all);
  return 1;
}

// Cuts the boxes into runs of nearly equal count and fits a straight line to each, stored as three
// coefficients with the quadratic one 0. The breaks found earlier are replaced.
int fit_baseline_segments(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK*, int32_t* segments, int32_t* breaks,
                          double* coefficients) {
  const sdk_engine* engine = instance->engine;
  int32_t n = 0;
  BLOBNBOX** all = list_array<BLOBNBOX>(row->blob_list, &n);
  if (n == 0) return 1;
  if (!all) return ENGINE_NO_MEMORY;
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (!all[i]->joined) all[k++] = all[i];
  // A row of nothing but joined boxes is fitted through its first box.
  if (k == 0) k = 1;
  int32_t window = engine->baseline_window > 0 ? engine->baseline_window : 1;
  int32_t runs = k / window;
  if (runs < 1) runs = 1;
  MEDIAN_FIT fitter;
  int status = fitter.init(k);
  if (status != 1) {
    free(all);
    return status;
  }
  breaks[0] = all[0]->box.left;
  for (int32_t r = 0; r < runs; ++r) {
    int32_t from = r * k / runs, to = (r + 1) * k / runs;
    int32_t half = (to - from) / 2;
    // Each run borrows half its length from both sides, so neighbouring lines agree better where
    // they meet. With 25 boxes and a window of 10 the runs are 0 to 12 and 12 to 25, fitted over 0
    // to 18 and 6 to 25, upper ends excluded.
    int32_t lo = from - half < 0 ? 0 : from - half, hi = to + half > k ? k : to + half;
    fitter.clear();
    for (int32_t i = lo; i < hi; ++i) fitter.add(centre_x(all[i]->box), all[i]->box.bottom);
    float g = 0, c = 0;
    fitter.fit_limited(&g, &c, 10, 0.2f);
    coefficients[3 * r] = 0;
    coefficients[3 * r + 1] = g;
    coefficients[3 * r + 2] = c;
    if (r > 0) breaks[r] = all[from]->box.left;
  }
  breaks[runs] = all[k >= 2 ? k - 2 : 0]->box.left;
  // The last break must lie to the right of the one before it, or the last segment would have no
  // width.
  if (breaks[runs] <= breaks[runs - 1]) breaks[runs] = breaks[runs - 1] + 1;
  *segments = runs;
  free(all);
  return 1;
}

// Chooses the form of the baseline: the row's own line when nothing is bumpy or a setting asks for
// it, else a quadratic for each segment or overlapping straight pieces. Both arrays are sized by
// the box count, which bounds the number of segments.
int fit_row_baseline(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block) {
  const sdk_engine* engine = instance->engine;
  int32_t n = row_blob_count(row);
  int32_t* breaks = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n + 2)));
  double* coefficients = static_cast<double*>(malloc(sizeof(double) * 3 * static_cast<size_t>(n + 1)));
  auto finish = [&](int status) {
    free(breaks);
    free(coefficients);
    return status;
  };
  if (!breaks || !coefficients) return finish(ENGINE_NO_MEMORY);
  int32_t segments = 1;
  bool bumpy = false;
  int status = find_baseline_breaks(instance, row, block, &segments, breaks, &bumpy);
  if (status != 1) return finish(status);
  if (!bumpy || engine->refit_free_line || engine->single_segment_baseline) {
    // The right end is read before segments is reset, so the single line spans the whole row.
    breaks[1] = breaks[segments];
    segments = 1;
    coefficients[0] = 0;
    coefficients[1] = row->line_gradient;
    coefficients[2] = row->line_intercept;
  } else if (engine->quadratic_baseline_segments) {
    MEDIAN_FIT fitter;
    status = fitter.init(n > 0 ? n : 1);
    if (status != 1) return finish(status);
    for (int32_t s = 0; s < segments; ++s) {
      fitter.clear();
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        float x = centre_x(b->box);
        // A segment includes its left break but not its right one, so no box counts in two
        // segments.
        if (!b->joined && x >= breaks[s] && x < breaks[s + 1]) fitter.add(x, b->box.bottom);
      });
      double a = 0;
      float bq = row->line_gradient, c = row->line_intercept;
      fitter.fit_quadratic(&a, &bq, &c, static_cast<float>(engine->quadratic_x_limit_fraction) * block->row_size);
      coefficients[3 * s] = a;
      coefficients[3 * s + 1] = bq;
      coefficients[3 * s + 2] = c;
    }
  } else {
    status = fit_baseline_segments(instance, row, block, &segments, breaks, coefficients);
    if (status != 1) return finish(status);
  }
  // Boxes that give no width from first to last break still get a baseline one unit long.
  if (breaks[segments] <= breaks[0]) breaks[segments] = breaks[0] + 1;
  return finish(row->baseline.build(segments, breaks, coefficients));
}

// Expects rows whose lines are already fitted. Empty rows are dropped first, since a baseline
// needs boxes.
int fit_row_baselines(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t, bool flag, void* context,
                      float gradient) {
  int status = 1;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status != 1) return;
    if (row->blob_list.is_empty())
      delete_row(&block->row_list, row);
    else
      status = fit_row_baseline(instance, row, block);
  });
  if (status != 1) return status;
  // The old fitter, when switched on, runs over the whole block after every row has its baseline
  // from above.
  if (!instance->engine->use_old_baseline_fitter) return 1;
  (void)flag;
  return fit_block_baselines_old(instance, block, context, gradient);
}
