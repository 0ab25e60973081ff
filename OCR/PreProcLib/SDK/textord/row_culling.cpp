/*
 * Decides which rows of a block are real by projecting all blob boxes onto the deskewed vertical
 * axis. The projection is compared with a sliding threshold, and the places where it rises through
 * that threshold mark likely baselines. A row too far from such a place, or with a better placed
 * or better fitting rival near it, is dropped. Afterwards all blob boxes go back to the block's
 * list, leaving the surviving rows empty but with their fitted lines, ready for a new placement.
 */
#include "textord/row_culling.h"

#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "textord/row_lists.h"

namespace {

// Halves go up, for negative values too: 2.5 gives 3 and -2.5 gives -2.
int16_t round16(double v) { return static_cast<int16_t>(floor(v + 0.5)); }

// Turns two opposite corners by the angle whose tangent is g. With g = 0.1 the point (100, 20)
// becomes (101, 10).
BOX16 deskew_box(const BOX16& b, float g) {
  if (g == 0) return b;
  double root = sqrt(1.0 + static_cast<double>(g) * g);
  auto map = [&](double x, double y) {
    return ICOORD(round16((x + g * y) / root), round16((y - g * x) / root));
  };
  ICOORD p = map(b.left, b.bottom), q = map(b.right, b.top);
  // Corners that round to the same coordinate are set one apart, so a thin box keeps some width
  // and height.
  if (q.x == p.x) q.x = static_cast<int16_t>(q.x + 1);
  if (q.y == p.y) q.y = static_cast<int16_t>(q.y + 1);
  return BOX16::from_corners(p, q);
}

}  // namespace

BOX16 rotated_rows_box(TO_TEXT_BLOCK* block, float gradient) {
  BOX16 box;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) { box += deskew_box(b->box, gradient); });
  });
  return box;
}

// Each box adds its width at its bottom and takes it away at its top; the running sum is then the
// width covered at each height. A box 10 wide from 2 to 5 gives 10 at heights 2, 3 and 4. Both
// arrays need high - low + 1 entries.
void project_row_blobs(TO_TEXT_BLOCK* block, int32_t low, int32_t high, int32_t* projection, int32_t* work,
                       float gradient) {
  int32_t n = high - low + 1;
  for (int32_t i = 0; i < n; ++i) work[i] = 0;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
      BOX16 box = deskew_box(b->box, gradient);
      int32_t w = box.right - box.left;
      if (box.bottom < low || box.bottom > high)
        fprintf(stderr, "Bad y coord of bottom, %d(%d,%d)\n", box.bottom, low, high);
      else
        work[box.bottom - low] += w;
      if (box.top < low || box.top > high)
        fprintf(stderr, "Bad y coord of top, %d(%d,%d)\n", box.top, low, high);
      else
        work[box.top - low] -= w;
    });
  });
  int32_t sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    sum += work[i];
    projection[i] = sum;
  }
}

void projection_threshold(sdk_instance* instance, int32_t below, int32_t above, int32_t n, const int32_t* p,
                          int32_t* t) {
  int32_t w = below + above;
  int32_t c = static_cast<int32_t>(ceil(w / instance->engine->projection_threshold_fraction));
  if (c < 1) c = 1;
  auto window_value = [&](int32_t from, int32_t to) {  // inclusive
    int64_t s = 0;
    int32_t m = INT32_MAX;
    for (int32_t i = from; i <= to; ++i) {
      s += p[i];
      if (p[i] < m) m = p[i];
    }
    // The window's minimum plus a share of what lies above it. For 2, 2, 8, 8 and c = 3 this is 2
    // + (20 - 2) / 3 = 8.
    return static_cast<int32_t>(m + (s - m) / c);
  };
  // A window as long as the array, or an empty one, cannot slide, so one value serves all
  // positions.
  if (w >= n || w <= 0) {
    int32_t v = window_value(0, n - 1);
    for (int32_t i = 0; i < n; ++i) t[i] = v;
    return;
  }
  int32_t first = window_value(0, w - 1);
  int32_t last = first;
  for (int32_t i = 0; i < n; ++i) {
    if (i < below) {
      t[i] = first;
    } else if (i + above < n) {
      // Both ends of the array lack a full window and repeat the nearest complete one.
      last = window_value(i - below + 1, i + above);
      t[i] = last;
    } else {
      t[i] = last;
    }
  }
}

// Replaces the threshold by the signed distance to the nearest upward crossing, positive when it
// lies higher. With crossings at 10 and 20, position 7 gets 3, 14 gets -4, 15 gets -5 and 16 gets
// 4. The crossings are collected first because the threshold is overwritten.
void crossing_distances(const int32_t* p, int32_t* t, int32_t n) {
  int32_t* crossings = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1)));
  int32_t count = 0;
  if (crossings)
    for (int32_t i = 1; i < n; ++i)
      if (p[i] >= t[i] && p[i - 1] < t[i - 1]) crossings[count++] = i;
  if (count == 0) {
    // Without a crossing each distance is longer than the array itself: for n = 5 they run -6, -7
    // and so on.
    for (int32_t i = 0; i < n; ++i) t[i] = -(n + 1 + i);
    free(crossings);
    return;
  }
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    while (k + 1 < count && crossings[k + 1] <= i) ++k;
    int32_t below = crossings[k];
    if (i < below) {
      t[i] = below - i;  // before the first crossing
    } else if (k + 1 < count) {
      int32_t up = crossings[k + 1];
      // Strictly nearer the upper crossing points up; the middle points down.
      t[i] = up - i < i - below ? up - i : -(i - below);
    } else {
      t[i] = -(i - below);
    }
  }
  free(crossings);
}

bool row_is_spurious(TO_ROW* row, int32_t d, int32_t p, TO_ROW_IT* rows, bool, float half) {
  if (fabsf(static_cast<float>(d)) > half) return true;
  TO_ROW_LIST* list = static_cast<TO_ROW_LIST*>(rows->list());
  bool upwards = d >= 0;
  if (upwards ? list->first() == row : list->last == row) return false;
  // The row's position mirrored at the crossing. For p = 100 and d = 6 this is 112, so a row at
  // 108 lies nearer to the crossing at 106 and makes this one spurious.
  int32_t m = p + 2 * d;
  int32_t lo = p < m ? p : m, hi = p < m ? m : p;
  int32_t count = list->length();
  DLINK* neighbour = upwards ? row->prev : row->next;
  // One step fewer than there are rows, so the ring walk cannot come back to the row itself.
  for (int32_t steps = 0; steps < count - 1; ++steps) {
    TO_ROW* r = static_cast<TO_ROW*>(neighbour);
    int32_t q = static_cast<int32_t>(floorf(r->parallel_offset));
    if (q > lo && q < hi) return true;
    // Outside the mirrored span the neighbour is farther from the crossing and no rival.
    if (q != p && q != m) return false;
    // At the same distance the fit weight decides, and a tie goes against the row being tested.
    if (r->fit_weight >= row->fit_weight) return true;
    if (!upwards && r == list->last) return false;
    neighbour = upwards ? r->prev : r->next;
  }
  return false;
}

int cull_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t, bool flag, float g, FLOAT_POINT) {
  const sdk_engine* engine = instance->engine;
  if (block->row_list.is_empty()) return 1;
  int32_t lo, hi;
  if (g != 0) {
    BOX16 box = rotated_rows_box(block, g);
    lo = box.bottom - 1;
    hi = box.top + 1;
  } else {
    BOX16 box = block->source_block ? block->source_block->outline.box : rotated_rows_box(block, 0);
    lo = box.bottom - 1;
    hi = box.top + 1;
  }
  // The range must hold every row position, since work is indexed by it below.
  for_each_row(block->row_list, [&](TO_ROW* row) {
    int32_t p = static_cast<int32_t>(floorf(row->parallel_offset));
    if (p - 1 < lo) lo = p - 1;
    if (p + 1 > hi) hi = p + 1;
  });
  int32_t n = hi - lo + 1;
  if (n <= 0) return 1;
  int32_t* projection = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  int32_t* work = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  if (!projection || !work) {
    free(projection);
    free(work);
    return ENGINE_NO_MEMORY;
  }
  project_row_blobs(block, lo, hi, projection, work, g);
  int32_t below = static_cast<int32_t>(ceil((engine->ascender_fraction + engine->descender_fraction) * block->row_spacing));
  int32_t above = static_cast<int32_t>(ceil((engine->xheight_fraction + engine->ascender_fraction) * block->row_spacing));
  // From here work holds the threshold, and after the next call the distances; projection is
  // needed by both calls.
  projection_threshold(instance, below, above, n, projection, work);
  crossing_distances(projection, work, n);
  float tallest = FLT_MAX;
  if (fabsf(g) < 0.001f) {
    float band = 0;
    for_each_row(block->row_list, [&](TO_ROW* row) {
      if (row->top_limit - row->bottom_limit > band) band = row->top_limit - row->bottom_limit;
    });
    // Only on a nearly level page can a tall band save a row. Otherwise the limit stays at
    // FLT_MAX, which no ordinary band reaches.
    tallest = band * 2 / 3;
  }
  TO_ROW_IT it(&block->row_list);
  // Rows go while the walk is under way, so later rows are judged against those still listed. Of
  // two equal rows in one place, the first goes and the second no longer meets it.
  for_each_row(block->row_list, [&](TO_ROW* row) {
    int32_t p = static_cast<int32_t>(floorf(row->parallel_offset));
    if (!row_is_spurious(row, work[p - lo], p, &it, flag, 0.5f * block->row_spacing)) return;
    if (instance->language_code == 2 && row->top_limit - row->bottom_limit >= tallest) return;
    // The boxes are rescued before the row is deleted.
    append_blobs(&block->blob_list, &row->blob_list);
    delete_row(&block->row_list, row);
  });
  for_each_row(block->row_list, [&](TO_ROW* row) { append_blobs(&block->blob_list, &row->blob_list); });
  free(projection);
  free(work);
  return 1;
}

void reset_row_bands(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  const sdk_engine* e = instance->engine;
  float sum = static_cast<float>(e->ascender_fraction + e->xheight_fraction + e->descender_fraction);
  for_each_row(block->row_list, [&](TO_ROW* row) {
    // The band keeps its height but is shared out anew around the baseline. A band 40 high at
    // offset 100, with ascender, x-height and descender fractions of 0.25, 0.5 and 0.25, runs from
    // 90 to 130.
    float u = (row->top_limit - row->bottom_limit) / sum;
    row->top_limit = static_cast<float>(row->parallel_offset + u * (e->ascender_fraction + e->xheight_fraction));
    row->bottom_limit = static_cast<float>(row->parallel_offset - u * e->descender_fraction);
    row->row_flags[0] = 0;
  });
}
