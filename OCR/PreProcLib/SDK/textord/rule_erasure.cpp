/*
 * Finds blobs shaped like a horizontal rule, measures the rule from their vertical ink runs and
 * whitens it in instance->page_image, except where strokes cross it. Control goes from
 * erase_rules_in_page through erase_rules_in_block to the single blob, which gets an EDGE_GRID of
 * its own. The order there is fixed: init, then measure_rule_blob, which fills the grid, then
 * erase_rule_in_blob, which reads those marks. The blobs' outlines stay as they are; only the
 * image and erased_rule_boxes change. A status other than 1 ends the work on the page.
 */
#include "textord/rule_erasure.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "cutil/engine_qsort.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

EDGE_GRID::~EDGE_GRID() { free(cells); }

// A grid can be set up again for another box, since the former cells are freed first. A null box
// gives width and height 0 and so a single cell, not a failure.
int EDGE_GRID::init(BOX16 blob_box) {
  free(cells);
  cells = nullptr;
  box = blob_box;
  width = blob_box.null_box() ? 0 : blob_box.right - blob_box.left;
  height = blob_box.null_box() ? 0 : blob_box.top - blob_box.bottom;
  size_t n = static_cast<size_t>(width + 1) * static_cast<size_t>(height + 1);
  cells = static_cast<int32_t*>(calloc(n, sizeof(int32_t)));
  return cells ? 1 : ENGINE_NO_MEMORY;
}

namespace {

int compare_int(const void* a, const void* b) {
  int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Follows the steps and marks only codes 0 and 2. A code 2 step starting at x covers column x, a
// code 0 step runs the other way and covers x - 1, so both edges of one pixel column land in the
// same grid column.
void mark_outline(const CHAIN_OUTLINE* o, EDGE_GRID* grid, BOX16 box) {
  int32_t x = o->start.x, y = o->start.y;
  for (int32_t i = 0; i < o->stepcount; ++i) {
    int code = o->step_code(static_cast<int16_t>(i));
    int32_t col = code == 2 ? x - box.left : x - 1 - box.left;
    int32_t row = y - box.bottom;
    // Outlines lie inside their blob's box; anything else is not marked.
    if ((code == 0 || code == 2) && col >= 0 && col <= grid->width && row >= 0 && row <= grid->height)
      grid->cell(col, row) = code == 2 ? 1 : -1;
    ICOORD step = CHAIN_OUTLINE::step_vector(code);
    x += step.x;
    y += step.y;
  }
}

// Calls mark_horizontal_edges for the children, which calls back here, so nested outlines are
// marked at any depth.
void mark_tree(const CHAIN_OUTLINE* o, EDGE_GRID* grid, BOX16 box) {
  mark_outline(o, grid, box);
  mark_horizontal_edges(&o->children, grid, box);
}

// Column state of one tracing.
struct TRACE {
  int32_t w, h;
  // The run is the ink found in a column and stays as it was found. The band starts equal to it
  // and is trimmed later; it is the part to be whitened. Tops are exclusive, bottoms inclusive.
  int32_t* band_top;
  int32_t* band_bottom;
  int32_t* run_top;
  int32_t* run_bottom;
  int32_t* crossing_count;
  int32_t* protect;
  int32_t* store = nullptr;

  int init(int32_t width, int32_t height) {
    w = width;
    h = height;
    size_t n = static_cast<size_t>(w + 1);
    // One allocation holds all six arrays of w + 1 entries, so the destructor has a single pointer
    // to free.
    store = static_cast<int32_t*>(malloc(n * 6 * sizeof(int32_t)));
    if (!store) return ENGINE_NO_MEMORY;
    band_top = store;
    band_bottom = store + n;
    run_top = store + 2 * n;
    run_bottom = store + 3 * n;
    crossing_count = store + 4 * n;
    protect = store + 5 * n;
    // A column that is never traced keeps -1 in both run and both band entries. Its height is then
    // 0, which is not thick, and the equal run ends are how the crossing search recognises it.
    for (size_t i = 0; i < 4 * n; ++i) store[i] = -1;
    memset(crossing_count, 0, 2 * n * sizeof(int32_t));
    return 1;
  }
  ~TRACE() { free(store); }
};

// The +1 row of the column closest to s (the earlier on a tie); reading
// stops at s itself and after the first row more than t above s. -1: none.
int32_t choose_row(EDGE_GRID* grid, int32_t col, int32_t s, int32_t t, bool* exact) {
  int32_t best = -1;
  *exact = false;
  for (int32_t r = 0; r <= grid->height; ++r) {
    if (grid->cell(col, r) != 1) continue;
    // With s = 10, t = 2 and +1 rows 4, 9 and 15, row 4 is taken first, 9 replaces it, and 15 is
    // farther away and ends the search: the result is 9.
    if (best < 0 || abs(r - s) < abs(best - s)) best = r;
    if (best == s) {
      *exact = true;
      break;
    }
    if (r > s + t) break;
  }
  return best;
}

}  // namespace

void mark_horizontal_edges(const CHAIN_OUTLINE_LIST* outlines, EDGE_GRID* grid, BOX16 box) {
  if (!outlines || !grid || !grid->cells) return;
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) { mark_tree(o, grid, box); });
}

bool may_be_rule_blob(const C_BLOB* blob, float min_width) {
  if (!blob) return false;
  BOX16 box = blob->bounding_box();
  int32_t L = box.left, B = box.bottom, R = box.right, T = box.top;
  if (L < 0 || B < 0 || R < 0 || T < 0 || R < L || T < B) return false;
  int32_t w = R - L, h = T - B;
  // Refusing h >= w also refuses a width of 0, so the division by w below never meets a zero.
  if (min_width > static_cast<float>(w) || h >= w) return false;
  return blob->outlines.first_outline() && blob->perimeter() / w <= 3;
}

int measure_rule_blob(sdk_instance* instance, TO_TEXT_BLOCK* block, const C_BLOB* blob, float min_width,
                      EDGE_GRID* grid, bool* is_rule, int32_t* thickness, int32_t* lower_edge) {
  if (!instance || !block || !blob || !grid || !is_rule || !thickness || !lower_edge) return VK_ERR_INVALID_PARAMETER;
  *is_rule = false;
  if (!may_be_rule_blob(blob, min_width)) return 1;
  BOX16 box = blob->bounding_box();
  int32_t L = box.left, B = box.bottom, R = box.right, T = box.top;
  int32_t w = R - L, h = T - B;
  const CHAIN_OUTLINE* first = blob->outlines.first_outline();
  // The caller must have called init with this same blob's box; the marks are placed relative to
  // its left and bottom.
  if (!grid->cells || grid->width != w || grid->height != h) return VK_ERR_INVALID_PARAMETER;
  // Only the first outline is measured. The other outlines and the holes are added at the end,
  // once the blob is known to hold a rule.
  mark_outline(first, grid, box);

  // Each step marks at most one cell and a run needs two marks, so the step count is enough room
  // for all runs.
  int32_t capacity = first->stepcount > 0 ? first->stepcount : 1;
  int32_t* lengths = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
  int32_t* bottoms = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
  int32_t* tops = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(capacity)));
  if (!lengths || !bottoms || !tops) {
    free(lengths);
    free(bottoms);
    free(tops);
    return ENGINE_NO_MEMORY;
  }
  int32_t k = 0;
  for (int32_t col = 0; col <= w; ++col) {
    int32_t open = -1;
    for (int32_t r = 0; r <= h; ++r) {
      if (!grid->cell(col, r)) continue;
      if (open < 0) {
        open = r;
      } else {
        if (k < capacity) lengths[k++] = r - open;
        open = -1;
      }
    }
  }
  int status = 1;
  bool rule = false;
  if (k > 0) {
    engine_qsort(lengths, static_cast<size_t>(k), sizeof(int32_t), compare_int);
    // The upper quartile of the run lengths is the thickness: with k = 8 it is the seventh
    // shortest. Long runs where letters touch the rule hardly move it while they are a small share
    // of the columns.
    int32_t t = lengths[(3 * k) / 4];
    if (!(t > 0.25 * block->row_size)) {
      // Runs much longer than the rule are left out of the edge estimate. The limit is 2 for t =
      // 1, 3 for t = 2 and 4 for t = 3.
      int32_t limit = 1.5 * t < 2 ? 2 : static_cast<int32_t>(1.5 * t);
      int32_t kept = 0;
      for (int32_t col = 0; col <= w; ++col) {
        int32_t open = -1;
        for (int32_t r = 0; r <= h; ++r) {
          if (!grid->cell(col, r)) continue;
          if (open < 0) {
            open = r;
            continue;
          }
          if (r - open <= limit && kept < capacity) {
            bottoms[kept] = B + open;
            tops[kept] = B + r;
            ++kept;
          }
          open = -1;
        }
      }
      if (kept > 0) {
        // Both arrays are sorted on their own, so from here on bottoms[i] and tops[i] no longer
        // belong to the same run.
        engine_qsort(bottoms, static_cast<size_t>(kept), sizeof(int32_t), compare_int);
        engine_qsort(tops, static_cast<size_t>(kept), sizeof(int32_t), compare_int);
        int32_t lower = bottoms[kept / 2];
        // A median bottom above most tops: the runs are no rule's; the
        // median top is the nearest edge they agree on.
        if (lower > tops[(6 * kept) / 10]) lower = tops[kept / 2];
        *thickness = t;
        *lower_edge = lower;
        rule = true;
      }
    }
  }
  free(lengths);
  free(bottoms);
  free(tops);
  if (rule) {
    // The tracing needs the edges of holes and further outlines too, or a run would seem to go on
    // through the white inside a letter.
    mark_horizontal_edges(&blob->outlines, grid, box);
    *is_rule = true;
  }
  return status;
}

int erase_rule_in_blob(sdk_instance* instance, TO_TEXT_BLOCK* block, const C_BLOB* blob, int32_t thickness,
                       int32_t lower_edge, EDGE_GRID* grid, bool* erased) {
  if (!instance || !block || !blob || !grid || !grid->cells || !erased || !instance->page_image || !instance->engine ||
      !block->source_block)
    return VK_ERR_INVALID_PARAMETER;
  *erased = false;
  BITMAP_IMAGE* image = instance->page_image;
  const sdk_engine* engine = instance->engine;
  BOX16 box = grid->box;
  int32_t L = box.left, B = box.bottom, R = box.right, T = box.top;
  if (L < 0 || B < 0 || R < 0 || T < 0) return 1;
  const int32_t w = grid->width, h = grid->height;
  float sx = blob->x_scale, sy = blob->y_scale;
  bool unit = sx == 1.0f && sy == 1.0f;
  if (!unit && (!(sx > 0) || !(sy > 0))) return 1;
  // L2, B2, R2 and T2 are the box in image pixels, while the grid stays in the blob's scaled
  // pixels. With sx = 2, a left side of 101 becomes image column 50.
  int32_t L2 = L, B2 = B, R2 = R, T2 = T;
  if (!unit) {
    L2 = static_cast<int32_t>(L / sx);
    R2 = static_cast<int32_t>(R / sx);
    B2 = static_cast<int32_t>(B / sy);
    T2 = static_cast<int32_t>(T / sy);
  }
  // The tracing.
  int32_t t = thickness, radius, window, thick;
  // A run of at least `thick` pixels is too high for the rule alone. For t = 2, 4 and 6 `thick` is
  // 5, 8 and 11, `radius` 3, 4 and 6, and `window` 4, 8 and 12.
  if (t < 2) {
    t = 2;
    radius = 3;
    window = 4;
    thick = 5;
  } else {
    window = 2 * t;
    radius = t > 3 ? t : 3;
    int32_t twice = 2 * t > 5 ? 2 * t : 5;
    thick = 2 * t > 9 ? twice - 1 : twice;
  }
  const int32_t jump = t > 3 ? t / 2 : 2;
  int32_t S = lower_edge - B;
  // The trace starts near the middle, in the column among up to ten whose lower edge is closest to
  // the measured one. For w = 100 these are columns 45 to 54.
  int32_t margin = w > 32 ? 10 : w / 3;
  int32_t d = (w - margin) / 2;
  int32_t kept = -1, e0 = -1;
  for (int32_t col = d; col <= d + 9 && col <= w; ++col) {
    bool exact = false;
    int32_t r = choose_row(grid, col, S, t, &exact);
    if (r >= 0 && (kept < 0 || abs(r - S) < abs(kept - S))) {
      kept = r;
      e0 = col;
    }
    if (kept == S) break;
  }
  if (kept < 0) return 1;  // nothing to trace: the blob stays as it is
  S = kept;

  TRACE tr;
  int status = tr.init(w, h);
  if (status != 1) return status;
  auto thick_column = [&](int32_t c) { return tr.band_top[c] - tr.band_bottom[c] >= thick; };
  auto thin_run = [&](int32_t c) { return tr.run_top[c] - tr.run_bottom[c] < thick; };
  int32_t O = S, last = e0;
  // Traces one column: r is the lower edge nearest the start row S, P the first upper edge above
  // it. V is the row expected from the columns before; O and last carry the trace on to the next
  // call.
  auto column_step = [&](int32_t col, int32_t V) {
    bool exact = false;
    int32_t r = choose_row(grid, col, S, t, &exact);
    if (r < 0) return;
    int32_t P = h + 1;
    for (int32_t y = r; y <= h; ++y)
      if (grid->cell(col, y) < 0) {
        P = y;
        break;
      }
    tr.run_top[col] = tr.band_top[col] = P;
    tr.run_bottom[col] = tr.band_bottom[col] = r;
    // An edge too far above the expected row leaves the trace where it was. The column keeps its
    // whole run as its band, for the stages below to judge.
    if (r - V > jump) return;
    if (abs(r - V) <= jump) {
      O = r;
      last = col;
    }
    // A run slightly too high is cut to t pixels here: for t = 6 this means heights 9 and 10. If
    // it begins below the expected row its upper part is kept, otherwise its lower part. Runs of
    // `thick` or more stay whole for the crossing search.
    if (P - r < thick && P - r > t + 2) {
      if (r < V - 1) {
        r = P - t > 0 ? P - t : 0;
        O = r;
      } else {
        P = r + t < h ? r + t : h;
      }
    }
    tr.band_top[col] = P;
    tr.band_bottom[col] = r;
  };
  for (int32_t col = e0 - 1; col >= 0; --col) column_step(col, O);
  // The pass to the right starts again from the middle; without this it would go on from the row
  // reached at the left end.
  O = S;
  last = e0;
  float drift = 0;
  for (int32_t col = e0; col <= w; ++col) {
    int32_t V = O;
    // After more than half a row size without a matching column, the expected row is moved on by
    // the drift seen so far. The matched stretch must be longer than two row sizes, which also
    // keeps the divisor above zero.
    if (engine->row_offset_extrapolation && col - last > 0.5 * block->row_size && last - e0 > 2 * block->row_size) {
      drift = drift * static_cast<float>(col - e0) / static_cast<float>(last - e0);
      V = O + static_cast<int32_t>(drift);
    }
    float weight =
        static_cast<float>(1.0 / ((col - e0) * engine->row_smoothing_per_row + engine->row_smoothing_base));
    // drift is a running average of how far the trace has moved from S; the weight of a new column
    // depends on its distance from e0.
    drift = drift * (1 - weight) + weight * static_cast<float>(O - S);
    column_step(col, V);
  }
  // Crossings: thick columns with thick neighbours.
  for (int32_t col = 0; col <= w; ++col) {
    if (!thick_column(col)) continue;
    int32_t from = col - radius > 0 ? col - radius : 0, to = col + radius < w ? col + radius : w;
    // Each column ends up with the number of thick columns at most `radius` away. With radius 3 a
    // count above 3 means at least four thick columns among seven, so a narrow bump is not a
    // crossing.
    for (int32_t x = from; x <= to; ++x) ++tr.crossing_count[x];
  }
  auto two_rows = [&](int32_t neighbour, int32_t own) {
    // True when `own` reaches at most two rows below and two rows above its neighbour. Sticking
    // out less than the neighbour does not matter.
    return tr.run_bottom[neighbour] - tr.run_bottom[own] <= 2 && tr.run_top[own] - tr.run_top[neighbour] <= 2;
  };
  for (int32_t idx = 0; idx <= w;) {
    if (!(tr.crossing_count[idx] > 3 && thick_column(idx))) {
      ++idx;
      continue;
    }
    int32_t E = idx;
    while (E < w && thick_column(E + 1) && tr.crossing_count[E + 1] > 3) ++E;
    // Looks up to `window` columns before the crossing for plain rule and moves s towards the
    // crossing while the columns stay thin and even. The first column that flares out is where the
    // stroke begins, so protection starts there; the right side mirrors this.
    int32_t ref = idx - window > 0 ? idx - window : 0;
    while (ref < idx && tr.run_top[ref] == tr.run_bottom[ref]) ++ref;
    int32_t s = ref + 1;
    while (s < idx && thin_run(s) && two_rows(ref, s) && two_rows(s - 1, s) && two_rows(s + 1, s)) ++s;
    ref = E + window < w ? E + window : w;
    while (ref > E && tr.run_top[ref] == tr.run_bottom[ref]) --ref;
    int32_t e = ref - 1;
    while (e > E && thin_run(e) && two_rows(ref, e) && two_rows(e - 1, e) && (e == w || two_rows(e + 1, e))) --e;
    // The crossing columns themselves are always kept, also where no thin
    // column lies before or after them (a stroke at the rule's very end).
    if (s > idx) s = idx;
    if (e < E) e = E;
    for (int32_t c = s; c <= e; ++c) tr.protect[c] = -1;
    idx = E + 1;
  }
  // Thick stretches that cross nothing: the band is cut down to the rule.
  auto probe = [&](int32_t col) {
    for (int32_t y = tr.band_top[col] + 1; y <= h; ++y)
      if (y >= 0 && grid->cell(col, y) != 0) return y;
    return h + 1;
  };
  for (int32_t j = 0; j <= w;) {
    if (!(tr.protect[j] == 0 && thick_column(j) && tr.crossing_count[j] <= 3)) {
      ++j;
      continue;
    }
    int32_t E = j;
    while (E < w && thick_column(E + 1) && tr.crossing_count[E + 1] <= 3 && tr.protect[E + 1] == 0) ++E;
    if (j == 0 && E == w) break;  // nothing beside it to measure against
    int32_t m = j;
    // m is the column with the lowest top, and that top, o, is the reference for the whole
    // stretch. The probes give the next edge above the band in the columns just beside it.
    for (int32_t c = j + 1; c <= E; ++c)
      if (tr.band_top[c] < tr.band_top[m]) m = c;
    int32_t o = tr.band_top[m];
    int32_t base = tr.band_bottom[m] + (3 * t) / 4;
    int32_t left = j > 0 ? probe(j - 1) : h + 1;
    int32_t right = E < w ? probe(E + 1) : h + 1;
    // N is the new top and lies below o in each case, so each column of the stretch is shortened.
    // With t = 4, a bottom of 10, o = 18, right = 15 and left above 18, base is 13 and right - 3
    // is only 12, so N = 13 and rows 10 to 12 are whitened.
    int32_t N;
    if (j == 0) {
      N = right < o ? right - 1 : o - 1;
    } else if (E == w) {
      N = left < o ? left - 1 : o - 1;
    } else if (left > o && right < o) {
      N = right - 3 > base ? right - 4 : base;
    } else if (left >= o) {
      N = o - 1;
    } else if (right > o) {
      N = left - 4 > base ? left - 4 : base;
    } else if (right == o) {
      N = o - 1;
    } else {
      N = (left < right ? left : right) - 1;
    }
    for (int32_t c = j; c <= E; ++c) tr.band_top[c] = N;
    // Column E + 1 has just failed the test a stretch must pass, so the search can go on after it.
    j = E + 2;
  }

  // Read the rows of the box that lie in the block, whiten, write back.
  const BOX16 source = block->source_block->outline.box;
  const bool direct = instance->language_code == 2 && instance->recognition_module_type == 0;
  const int32_t lines = T2 - B2 + 1;
  int32_t length = R2 - L2 + 1;
  // Never past the image's right edge: a blob there is treated like any other.
  if (L2 + length > image->xsize) length = image->xsize - L2;
  if (length <= 0 || lines <= 0) return 1;
  PIXEL_LINE* buffers = new (std::nothrow) PIXEL_LINE[static_cast<size_t>(lines)];
  bool* read = static_cast<bool*>(calloc(static_cast<size_t>(lines), sizeof(bool)));
  if (!buffers || !read) {
    delete[] buffers;
    free(read);
    return ENGINE_NO_MEMORY;
  }
  auto image_row = [&](int32_t y) {
    // Outside direct mode the block's rows bottom to top - 1 map to image rows from ysize - top
    // on. With ysize 1000, bottom 100 and top 700, row 100 is read from image row 300.
    return direct ? y : y + (image->ysize - source.top) - source.bottom;
  };
  for (int32_t i = 0; i < lines && status == 1; ++i) {
    int32_t y = B2 + i;
    // Rows outside the block or the image keep read[i] false and are neither changed nor written
    // back.
    if (y < source.bottom || y >= source.top) continue;
    int32_t Y = image_row(y);
    if (Y < 0 || Y >= image->ysize) continue;
    status = buffers[i].reserve(length);
    if (status == 1) status = image->get_line(L2, Y, length, &buffers[i], 0);
    if (status == 1) read[i] = true;
  }
  // Writing starts only after all rows were read, so a failed read leaves the image untouched.
  if (status == 1) {
    const uint8_t white = white_value(image->bpp);
    for (int32_t col = 0; col < w; ++col) {
      // Skips columns that were never traced and those kept for a crossing stroke.
      if (tr.band_bottom[col] < 0 || tr.protect[col] != 0) continue;
      // The band's top is the crack above its last pixel row.
      for (int32_t y = B + tr.band_bottom[col]; y < B + tr.band_top[col]; ++y) {
        int32_t line = unit ? y - B : static_cast<int32_t>(y / sy) - B2;
        // With sx = 2, grid columns 6 and 7 both fall on image column 3 of the buffer.
        int32_t x = unit ? col : static_cast<int32_t>(col / sx);
        if (line < 0 || line >= lines || !read[line] || x < 0 || x >= length) continue;
        buffers[line].pixels[x] = white;
      }
    }
    for (int32_t i = 0; i < lines && status == 1; ++i)
      if (read[i]) status = image->put_line(L2, image_row(B2 + i), length, &buffers[i], 0);
  }
  delete[] buffers;
  free(read);
  if (status == 1) *erased = true;
  return status;
}

const TO_TEXT_BLOCK* owning_block(const TO_TEXT_BLOCK_LIST* blocks, BOX16 box) {
  const TO_TEXT_BLOCK* found = nullptr;
  int32_t cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* b) {
    if (found || !b->source_block) return;
    const BOX16& s = b->source_block->outline.box;
    // The right and top sides are excluded, so a centre on the border shared by two blocks belongs
    // to one of them. Where boxes overlap, the earlier block in the list wins.
    if (cx >= s.left && cx < s.right && cy >= s.bottom && cy < s.top) found = b;
  });
  return found ? found : blocks->first_block();
}

int erase_rules_in_block(sdk_instance* instance, TO_TEXT_BLOCK* block, const TO_TEXT_BLOCK_LIST* page_blocks,
                         int32_t* count) {
  if (!instance || !block || !count || !block->source_block || !instance->engine) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  const float min_width = static_cast<float>(block->row_size * instance->engine->rule_blob_min_width);
  const BOX16 source = block->source_block->outline.box;
  float bw = source.null_box() ? 0.0f : static_cast<float>(source.right - source.left);
  float g = instance->page_skew_gradient;
  // The height a line gains over the block's width at this skew: about 40 for a width of 2000 and
  // a gradient of 0.02. A skewed rule has a higher box, so the limit grows with it; a negative
  // gradient leaves the row size to decide.
  float rise = bw * g / sqrtf(1 + g * g);
  float max_height = block->row_size > rise ? 2 * block->row_size : 2 * rise;
  // Rows from the top of the page: English pages are read in page rows,
  // others in rows turned within the block (as the image rows are mapped).
  const bool direct = instance->language_code == 2 && instance->recognition_module_type == 0;
  if (direct && !instance->page_image) return VK_ERR_INVALID_PARAMETER;
  const int32_t flip = direct ? instance->page_image->ysize - 1 : source.top + source.bottom - 1;
  int status = 1;
  // The lambda can't end the list walks that call it, so after a failure it returns at once for
  // the remaining blobs.
  auto treat = [&](const C_BLOB* blob) {
    if (status != 1 || !blob) return;
    BOX16 box = blob->bounding_box();
    if (box.null_box() || static_cast<float>(box.top - box.bottom) > max_height) return;
    // Most blobs are letters: their grid (a zeroed cell a pixel) is not made.
    if (!may_be_rule_blob(blob, min_width)) return;
    EDGE_GRID grid;
    status = grid.init(box);
    if (status != 1) return;
    bool rule = false, erased = false;
    int32_t thickness = 0, lower = 0;
    status = measure_rule_blob(instance, block, blob, min_width, &grid, &rule, &thickness, &lower);
    if (status != 1 || !rule) return;
    status = erase_rule_in_blob(instance, block, blob, thickness, lower, &grid, &erased);
    if (status != 1 || !erased) return;
    RULE_BOX r;
    r.left = static_cast<int32_t>(box.left / instance->image_scale_x);
    // Boxes are recorded unscaled and counted from the top: with flip = 999 and scale 1, a box
    // from 290 to 300 gets top 699 and bottom 709.
    r.top = flip - static_cast<int32_t>(box.top / instance->image_scale_y);
    r.right = static_cast<int32_t>(box.right / instance->image_scale_x);
    r.bottom = flip - static_cast<int32_t>(box.bottom / instance->image_scale_y);
    status = instance->erased_rule_boxes.append(r);
    if (status == 1) ++*count;
  };
  auto treat_boxes = [&](const BLOBNBOX_LIST& list) {
    for_each_blob(list, [&](BLOBNBOX* b) { treat(b->outline_blob); });
  };
  auto mine = [&](const C_BLOB* blob) {
    return !page_blocks || owning_block(page_blocks, blob->bounding_box()) == block;
  };
  // These three lists belong to the block itself. The lists below are filtered by `mine`, or a
  // blob would be treated again with each block of the page.
  for_each_row(block->row_list, [&](TO_ROW* row) { treat_boxes(row->blob_list); });
  treat_boxes(block->large_list);
  treat_boxes(block->underline_list);
  for (const C_BLOB_LIST* list : {&instance->rejected_blobs, &instance->line_blobs})
    for_each_element<C_BLOB>(*list, [&](C_BLOB* blob) {
      if (mine(blob)) treat(blob);
    });
  for_each_blob(block->set_aside_blob_boxes, [&](BLOBNBOX* b) {
    if (b->outline_blob && mine(b->outline_blob)) treat(b->outline_blob);
  });
  return status;
}

int erase_rules_in_page(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, bool* found) {
  if (!instance || !blocks || !found) return VK_ERR_INVALID_PARAMETER;
  *found = false;
  int32_t sum = 0;
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (status != 1) return;
    int32_t count = 0;
    status = erase_rules_in_block(instance, block, blocks, &count);
    sum += count;
  });
  if (status != 1) return status;
  *found = sum > 0;
  return 1;
}
