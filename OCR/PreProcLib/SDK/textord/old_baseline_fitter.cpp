/*
 * Fits a curved baseline to the bottoms of a row's blob boxes and derives x-height, ascender rise
 * and descender drop from it. fit_baseline_old makes a first line, sorts the boxes into partitions
 * by their distance from it, and refits a spline through the largest partition. Rows and single
 * words share that path and differ in the x-height step they pass in. A negative x-height marks a
 * doubtful fit: fit_block_baselines_old retries such rows with the baselines of other rows as
 * reference and removes the signs at the end. choose_partition keeps its drift in the instance, so
 * one instance cannot serve two fits at the same time.
 */
#include "textord/old_baseline_fitter.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include <initializer_list>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/line_fitters.h"
#include "ccstruct/text_block.h"
#include "textord/row_lists.h"
#include "textord/row_xheight.h"
#include "textord/word_xheight.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxPartitions = 6;
// Segments are added just while the count is below kMaxSegments - 1, so there are at most 22 of
// them with 23 breaks, which fits the caller's array of kMaxSegments + 2.
constexpr int32_t kMaxSegments = 23;

// Per-fit tables over the row's kept blob boxes.
struct FIT_TABLES {
  BOX16* boxes = nullptr;
  int32_t* xs = nullptr;
  int32_t* ys = nullptr;
  float* residuals = nullptr;
  uint8_t* partitions = nullptr;
  int32_t count = 0;
  ~FIT_TABLES() {
    free(boxes);
    free(xs);
    free(ys);
    free(residuals);
    free(partitions);
  }
  bool init(int32_t n) {
    // At least one element is requested, since malloc(0) may return null and would look like a
    // lack of memory. After a partial failure the destructor frees what was obtained.
    size_t m = static_cast<size_t>(n > 0 ? n : 1);
    boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * m));
    xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * m));
    ys = static_cast<int32_t*>(malloc(sizeof(int32_t) * m));
    residuals = static_cast<float*>(malloc(sizeof(float) * m));
    partitions = static_cast<uint8_t*>(malloc(m));
    return boxes && xs && ys && residuals && partitions;
  }
};

int32_t centre(const BOX16& b) { return (b.left + b.right) >> 1; }

// Keeps the row's boxes that can carry the baseline; reports a row with long
// runs of small unsquare boxes (dashes, dots) as holed.
void collect_fit_boxes(const sdk_instance* instance, const TO_TEXT_BLOCK* block, const TO_ROW* row, FIT_TABLES* t,
                       bool* holed, float* quartile) {
  const sdk_engine* engine = instance->engine;
  // Box heights are judged against the block's row size: with 40, a box of height 11 is tall and
  // one of height 10 is not.
  int32_t reference = static_cast<int32_t>(block->row_size);
  HISTOGRAM heights;
  bool have_histogram = heights.init(0, 300) == 1;
  int32_t n = 0, run = 0, longest = 0;
  float first_height = 0;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->joined) return;
    int32_t h = box_height(b->box), w = box_width(b->box);
    bool tall = h > 0.25 * reference;
    if (tall && have_histogram) heights.add(h, 1);
    bool square = w * engine->square_tolerance > h && w < h * engine->square_tolerance;
    if (n == 0) first_height = static_cast<float>(h);
    // The first unjoined box is kept whatever its shape, so count is 0 just when the row has no
    // unjoined box.
    if (n == 0 || tall || square) {
      t->boxes[n++] = b->box;
      run = 0;
    } else {
      ++run;
      if (run > longest) longest = run;
    }
  });
  t->count = n;
  *holed = longest > engine->max_skipped_run;
  *quartile = have_histogram && heights.total() > 1 ? heights.ile(0.25f) : first_height;
  // A box is represented by its horizontal centre and its bottom edge, in list order. The later
  // steps walk these tables as neighbours from left to right.
  for (int32_t i = 0; i < n; ++i) {
    t->xs[i] = centre(t->boxes[i]);
    t->ys[i] = t->boxes[i].bottom;
  }
}

// The reference spline covers the row when its inner breaks reach within a
// tenth of the row's width of both ends.
bool covers(const QUAD_SPLINE* s, int32_t a, int32_t b) {
  // With more than two segments, x[1] and the last inner break are different entries. For a row
  // from 0 to 1000 they must lie at 100 or less and at 900 or more.
  if (!s || s->segment_count() <= 2) return false;
  const int32_t* x = s->x_starts();
  return x[1] <= a + 0.1 * (b - a) && x[s->segment_count() - 1] >= b - 0.1 * (b - a);
}

int copy_moved(QUAD_SPLINE* target, const QUAD_SPLINE* source, int32_t dy) {
  int status = (*target = *source);
  if (status != 1) return status;
  target->move(0, dy);
  return 1;
}

// Gives the line that the boxes are first measured against. A covering reference is moved so that
// it meets the first box's bottom; otherwise the row's own baseline is kept if the engine asks for
// it, or one straight line is fitted to all points.
int first_baseline(const sdk_instance* instance, TO_ROW* row, const FIT_TABLES& t, const QUAD_SPLINE* reference) {
  int32_t a = t.boxes[0].left, b = t.boxes[t.count - 1].right;
  if (covers(reference, a, b)) {
    int32_t dy = static_cast<int32_t>(t.boxes[0].bottom - reference->y(t.boxes[0].right));
    return copy_moved(&row->baseline, reference, dy);
  }
  if (instance->engine->keep_row_baseline && row->baseline.segment_count() > 0) return 1;
  int32_t breaks[2] = {a - 1, b + 1};
  return row->baseline.fit(breaks, 1, t.xs, t.ys, t.count, 1);
}

// For rows with long runs of skipped boxes. The gradient is fixed to the row's and just the offset
// is fitted; a covering reference is then moved to meet that line at the middle of the row.
int holed_baseline(TO_ROW* row, const FIT_TABLES& t, const QUAD_SPLINE* reference) {
  MEDIAN_FIT fitter;
  int status = fitter.init(t.count);
  if (status != 1) return status;
  for (int32_t i = 0; i < t.count; ++i) fitter.add(static_cast<float>(t.xs[i]), static_cast<float>(t.ys[i]));
  float c = 0;
  fitter.constrained_fit(&c, row->line_gradient);
  int32_t a = t.boxes[0].left, b = t.boxes[t.count - 1].right;
  if (covers(reference, a, b)) {
    double middle = (a + b) * 0.5;
    int32_t dy = static_cast<int32_t>(row->line_gradient * middle + c - reference->y(middle));
    return copy_moved(&row->baseline, reference, dy);
  }
  // A row whose right edge is not beyond its left still gets a segment one pixel long.
  int32_t breaks[2] = {a, b > a ? b : a + 1};
  double coefficients[3] = {0, row->line_gradient, c};
  return row->baseline.build(1, breaks, coefficients);
}

// offsets holds each partition's residual level, and sizes the number of boxes in it. An entry is
// valid below count.
struct PARTITIONS {
  float offsets[kMaxPartitions] = {};
  int32_t sizes[kMaxPartitions] = {};
  int32_t count = 0;
};

// Residuals against the baseline with the spline's own jumps taken out, so
// that a stepped spline does not split the boxes.
void compute_residuals(const TO_ROW* row, FIT_TABLES* t) {
  double jumps = 0;
  for (int32_t i = 0; i < t->count; ++i) {
    // The jumps are summed, so each one is carried on to all later boxes. If the spline jumps from
    // 100 to 105 between two boxes at 100, the residuals are 0 and -5 + 5 = 0.
    if (i > 0) jumps += row->baseline.step(t->xs[i - 1], t->xs[i]);
    t->residuals[i] = static_cast<float>(t->ys[i] - row->baseline.y(t->xs[i]) + jumps);
  }
}

// Finds the box whose own residual and those of its two neighbours have the smallest sum of
// absolute values, the first one on a tie. The partitions grow from there, so a lone outlier makes
// a poor start. With fewer than three boxes it is box 0.
int32_t partition_start(const FIT_TABLES& t) {
  if (t.count < 3) return 0;
  int32_t best = 1;
  float best_sum = FLT_MAX;
  for (int32_t s = 1; s + 1 < t.count; ++s) {
    float sum = fabsf(t.residuals[s - 1]) + fabsf(t.residuals[s]) + fabsf(t.residuals[s + 1]);
    if (sum < best_sum) {
      best_sum = sum;
      best = s;
    }
  }
  return best;
}

// Runs of up to three boxes of other partitions that lie within the jump of
// the line through their baseline neighbours join the baseline partition.
void refine_partitions_run(FIT_TABLES* t, PARTITIONS* p, int32_t base, float jump) {
  int32_t i = 0;
  while (i < t->count) {
    if (t->partitions[i] == base) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < t->count && t->partitions[end] != base) ++end;
    int32_t length = end - i;
    // Longer runs keep their partition.
    if (length <= 3) {
      QLSQ line;
      line.clear();
      // Up to three baseline boxes on each side support the line, and at least two are needed in
      // all.
      for (int32_t k = i - 1, taken = 0; k >= 0 && taken < 3; --k)
        if (t->partitions[k] == base) {
          line.add(t->xs[k], t->residuals[k]);
          ++taken;
        }
      for (int32_t k = end, taken = 0; k < t->count && taken < 3; ++k)
        if (t->partitions[k] == base) {
          line.add(t->xs[k], t->residuals[k]);
          ++taken;
        }
      if (line.count() >= 2) {
        line.fit(1);
        // The run joins as a whole or not at all: one box outside the jump keeps them all out.
        bool near = true;
        for (int32_t k = i; k < end && near; ++k)
          near = fabs(t->residuals[k] - (line.get_b() * t->xs[k] + line.get_c())) < jump;
        if (near) {
          for (int32_t k = i; k < end; ++k) {
            --p->sizes[t->partitions[k]];
            t->partitions[k] = static_cast<uint8_t>(base);
            ++p->sizes[base];
          }
        }
      }
    }
    i = end;
  }
}

int32_t partition_boxes(sdk_instance* instance, FIT_TABLES* t, PARTITIONS* p, float jump) {
  int32_t s = partition_start(*t);
  // Goes right from the start box and then left from it, with fresh drift each time. The start box
  // falls into partition 0 in both passes with the same offset, and is counted in the first pass
  // alone.
  for (int direction : {1, -1}) {
    instance->partition_drift = 0;
    instance->partition_last_delta = 0;
    int32_t current = -1;
    for (int32_t i = s; i >= 0 && i < t->count; i += direction) {
      current = choose_partition(instance, t->residuals[i], current, jump, p->offsets, &p->count);
      t->partitions[i] = static_cast<uint8_t>(current);
      if (i != s || direction == 1) ++p->sizes[current];
    }
  }
  int32_t base = 0;
  // The later partition wins a tie: sizes 5 and 5 make partition 1 the baseline.
  for (int32_t k = 1; k < p->count; ++k)
    if (p->sizes[k] >= p->sizes[base]) base = k;
  if (instance->engine->refine_partitions) refine_partitions_run(t, p, base, jump);
  return base;
}

// Breaks at the turning points of the baseline points.
int32_t segment_breaks(const int32_t* xs, const int32_t* ys, int32_t n, int32_t degree, int32_t* breaks) {
  breaks[0] = xs[0] - 1;
  int32_t segments = 1;
  if (n > 3 && degree > 1) {
    int32_t turns[22];
    int32_t turn_count = 0;
    int32_t extreme = 0, direction = 0;
    for (int32_t i = 1; i < n && turn_count < 22; ++i) {
      if (direction == 0) {
        // A turn counts after a change of more than one pixel, so jitter of one pixel in the
        // bottoms makes no breaks.
        if (abs(ys[i] - ys[0]) > 1) {
          direction = ys[i] > ys[0] ? 1 : -1;
          extreme = i;
        }
        continue;
      }
      if (direction > 0 ? ys[i] >= ys[extreme] : ys[i] <= ys[extreme]) {
        extreme = i;
      } else if (abs(ys[i] - ys[extreme]) > 1) {
        turns[turn_count++] = extreme;
        direction = -direction;
        extreme = i;
      }
    }
    for (int32_t k = 0; k + 1 < turn_count && segments < kMaxSegments - 1; ++k) {
      int32_t a = turns[k], b = turns[k + 1];
      float mean = (ys[a] + ys[b]) * 0.5f;
      int32_t cross = a + 1;
      while (cross < b && (ys[cross] - mean) * (ys[a] - mean) > 0) ++cross;
      // The break goes near the place where the points cross the mean height of the two turns.
      // Points at x 0, 10 to 50 with y 0, 3, 6, 3, 0, 3 turn at x 20 and 40 and cross at 30, so
      // the break is (20 + 40 + 30 + 20 + 2) / 4 = 28.
      int32_t at = (xs[a] + xs[b] + xs[cross] + xs[cross - 1] + 2) / 4;
      // A break not beyond the previous one is dropped, since it would make an empty segment.
      if (at > breaks[segments - 1]) breaks[segments++] = at;
    }
  }
  int32_t last = xs[n - 1] + 1;
  if (last <= breaks[segments - 1]) last = breaks[segments - 1] + 1;
  breaks[segments] = last;
  return segments;
}

// Gives a step of the spline larger than the half jump its own segment.
bool split_stepped_spline(const sdk_instance* instance, const QUAD_SPLINE& spline, const int32_t* xs, const int32_t* ys,
                          int32_t n, float half_jump, int32_t* breaks, int32_t* segments) {
  int32_t min_points = instance->engine->min_segment_points;
  for (int32_t i = 1; i < *segments && *segments < kMaxSegments - 1; ++i) {
    double at = breaks[i];
    double lower = spline.coefficients()[i - 1].y(static_cast<float>(at));
    double upper = spline.coefficients()[i].y(static_cast<float>(at));
    if (fabs(upper - lower) <= half_jump) continue;
    int32_t from = 0, to = 0;
    while (from < n && xs[from] < breaks[i - 1]) ++from;
    to = from;
    while (to < n && xs[to] < breaks[i + 1]) ++to;
    // The points under both segments must be enough for three segments.
    if (to - from < 3 * min_points) continue;
    int32_t p1 = -1, p2 = -1;
    for (int32_t k = from + min_points / 2; k < to - min_points / 2; ++k) {
      // f runs from 0 at the left segment's height to 1 at the right one's, for steps up and down
      // alike. With heights 100 and 106 the new breaks go to the first points that reach 102 and
      // 104.
      double f = (ys[k] - lower) / (upper - lower);
      if (p1 < 0 && f >= 1.0 / 3) p1 = k;
      if (p2 < 0 && f >= 2.0 / 3) p2 = k;
    }
    if (p1 < 0 || p2 < 0 || xs[p2] <= xs[p1] || xs[p1] <= breaks[i - 1] || xs[p2] >= breaks[i + 1]) continue;
    // Later breaks move up by one place, from the end so that none is overwritten; the old break i
    // is replaced by two.
    for (int32_t k = *segments; k > i; --k) breaks[k + 1] = breaks[k];
    breaks[i] = xs[p1];
    breaks[i + 1] = xs[p2];
    ++*segments;
    return true;
  }
  return false;
}

// Descender drop from the partitions below the baseline; returns the sign
// flag of the fit.
float partition_offsets(TO_ROW* row, const FIT_TABLES& t, const PARTITIONS& p, int32_t base) {
  double sums[kMaxPartitions] = {};
  int32_t counts[kMaxPartitions] = {};
  int32_t run = 0, longest = 0;
  for (int32_t i = 0; i < t.count; ++i) {
    int32_t k = t.partitions[i];
    if (k == base) {
      run = 0;
      continue;
    }
    if (++run > longest) longest = run;
    sums[k] += t.ys[i] - row->baseline.y(t.xs[i]);
    ++counts[k];
  }
  int32_t deepest = -1;
  for (int32_t k = 0; k < p.count; ++k) {
    if (k == base || counts[k] == 0) continue;
    if (sums[k] / counts[k] <= -2 && (deepest < 0 || counts[k] > counts[deepest])) deepest = k;
  }
  row->descender_drop = deepest >= 0 ? static_cast<float>(sums[deepest] / counts[deepest]) : 0;
  return longest < 3 ? 1.0f : -1.0f;
}

// X-height from the box tops of the baseline fit.
void partition_xheight(const sdk_instance* instance, TO_ROW* row, const FIT_TABLES& t, float quartile, float jump,
                       float sign) {
  const sdk_engine* engine = instance->engine;
  HISTOGRAM h;
  bool ok = h.init(0, 300) == 1;
  for (int32_t i = 0; i < t.count && ok; ++i) {
    int32_t above = static_cast<int32_t>(t.boxes[i].top - row->baseline.y(t.xs[i]) + 0.5);
    // Boxes with low tops, such as dots and dashes, are kept out of the histogram.
    if (above > quartile * engine->xheight_min_fraction && above > engine->min_xheight) h.add(above, 1);
  }
  float x = quartile;
  // A quartile needs more than three heights. With fewer, the box height quartile stands in, or
  // the box's own top when the row has a single box.
  if (ok && h.total() > 3) {
    x = h.ile(0.25f);
    if (x < 1) x = h.ile(0.5f);
  } else if (t.count < 2) {
    x = static_cast<float>(t.boxes[0].top - row->baseline.y(t.xs[0]));
  }
  double xs = 0, as = 0;
  int32_t xn = 0, an = 0;
  for (int32_t i = 0; i < t.count; ++i) {
    double above = t.boxes[i].top - row->baseline.y(t.xs[i]);
    // With x 20 and jump 4, tops above 24 count as ascenders and those from 16 to 24 are averaged
    // into the x-height; lower ones are ignored.
    if (above > x + jump) {
      as += above;
      ++an;
    } else if (above >= x - jump) {
      xs += above;
      ++xn;
    }
  }
  float mean_x = xn ? static_cast<float>(xs / xn) : x;
  row->x_height = sign * mean_x;
  row->ascender_rise = an ? static_cast<float>(as / an) - mean_x : 0;
  // Zero has no sign, so it is turned into -1 to be recognised as a failed fit.
  if (row->x_height == 0) row->x_height = -1;
}

// X-height from the modes of the heights above the baseline.
void modal_xheight(const sdk_instance* instance, const TO_TEXT_BLOCK* block, TO_ROW* row, const FIT_TABLES& t,
                   float quartile, float sign) {
  const sdk_engine* engine = instance->engine;
  bool weighting = engine->modal_xheight_weighting;
  int32_t counts[200] = {};
  int32_t lefts[200], rights[200];
  for (int32_t i = 0; i < 200; ++i) {
    lefts[i] = INT32_MAX;
    rights[i] = INT32_MIN;
  }
  int32_t total = 0;
  for (int32_t i = 0; i < t.count; ++i) {
    double base = row->baseline.y(t.xs[i]);
    int32_t above = static_cast<int32_t>(t.boxes[i].top - base + 0.5);
    if (box_height(t.boxes[i]) <= 0.25 * block->row_size) continue;
    if (!(above > quartile * engine->xheight_min_fraction && above > engine->min_xheight) || above >= 200) continue;
    // With weighting, a box standing within two pixels of the baseline counts eight times, so
    // descending or floating boxes hardly shape the peaks.
    int32_t w = weighting && fabs(t.boxes[i].bottom - base) <= 2 ? 8 : 1;
    counts[above] += w;
    total += w;
    if (t.xs[i] < lefts[above]) lefts[above] = t.xs[i];
    if (t.xs[i] > rights[above]) rights[above] = t.xs[i];
  }
  int32_t peaks[10], peak_count = 0, running = 0;
  bool used[200] = {};
  for (int32_t p = 0; p < 10; ++p) {
    int32_t best = -1;
    for (int32_t v = 0; v < 200; ++v)
      if (!used[v] && counts[v] > 0 && (best < 0 || counts[v] > counts[best])) best = v;
    if (best < 0) break;
    used[best] = true;
    // A peak must hold more than a twelfth of the boxes in the peaks already kept, or a
    // thirty-second with weighting. A rejected peak still uses up one of the ten rounds.
    if (peak_count > 0 && counts[best] <= running / (weighting ? 32 : 12)) continue;
    peaks[peak_count++] = best;
    running += counts[best];
  }
  // Moves on while the next height has more than half the count of the present one. From counts
  // 10, 6, 2 it moves from 10 to 6, as 12 > 10, and stops there, as 4 < 6.
  auto extend = [&](int32_t v, int32_t direction) {
    while (v + direction >= 0 && v + direction < 200 && counts[v + direction] * 2 > counts[v]) v += direction;
    return v;
  };
  float x = 0, a = 0;
  bool paired = false;
  for (int32_t i = 0; i < peak_count && !paired; ++i) {
    for (int32_t j = 0; j < peak_count && !paired; ++j) {
      int32_t px = peaks[i], pa = peaks[j];
      if (px == 0) continue;
      float ratio = static_cast<float>(pa) / px;
      // Heights 20 and 28 have ratio 1.4 and pair; 20 and 40 do not. Each must also hold more than
      // a tenth of the total.
      if (!(ratio > 1.2f && ratio < 1.8f)) continue;
      if (counts[px] <= 0.1 * total || counts[pa] <= 0.1 * total) continue;
      // With weighting, the two heights must occur over a common stretch of the row, or they may
      // come from text of two sizes.
      if (weighting && (rights[px] < lefts[pa] || rights[pa] < lefts[px])) continue;
      x = static_cast<float>(extend(px, 1));
      a = extend(pa, 1) - x;
      paired = true;
    }
  }
  // Without a pair the most frequent height is taken as x-height and the ascender rise stays 0,
  // which combine_row_xheights later uses to tell such rows apart.
  if (!paired && peak_count > 0) x = static_cast<float>(extend(peaks[0], 1));
  if (x == 0) x = -1;
  row->x_height = sign * x;
  row->ascender_rise = a;
}

}  // namespace

// Returns the partition for residual r, given the partition of the box before it. drift follows a
// slow slope along the row, so boxes must come in order, and the caller resets drift and
// last_delta before each direction.
int32_t choose_partition(sdk_instance* instance, float r, int32_t current, float jump, float* offsets,
                         int32_t* partition_count) {
  float e = 0.5f * jump;
  float& drift = instance->partition_drift;
  float& last_delta = instance->partition_last_delta;
  if (current < 0 || *partition_count == 0) {
    offsets[0] = r;
    drift = 0;
    if (*partition_count == 0) *partition_count = 1;
    return 0;
  }
  float f = r - offsets[current] - drift;
  if (fabsf(f) > e) {
    int32_t nearest = 0;
    float distance = FLT_MAX;
    for (int32_t k = 0; k < *partition_count; ++k) {
      float d = fabsf(r - offsets[k] - drift);
      if (d < distance) {
        distance = d;
        nearest = k;
      }
    }
    // A new partition needs a distance above the full jump and a free entry. When the table is
    // full, the box goes to the nearest partition however far it is.
    if (*partition_count < kMaxPartitions && distance > jump) {
      int32_t made = (*partition_count)++;
      offsets[made] = r - drift;
      last_delta = 0;
      return made;
    }
    if (nearest != current) {
      last_delta = distance;
      return nearest;
    }
  }
  float h = f;
  // A first sudden offset is remembered but does not move the drift. With jump 8, a box 5 off
  // after one at 0 is held back; a second one 5 off passes, and the drift moves by 5 / 4 = 1.25.
  if (fabsf(h - last_delta) >= e && fabsf(h) >= e) {
    last_delta = h;
    return current;
  }
  // The drift is a weighted mean of the boxes' offsets from their partition
  // (h + drift), so it stays within the offsets seen and never runs away.
  drift = (3 * drift + (h + drift)) / 4;
  last_delta = h;
  return current;
}

namespace {

// The fit shared by rows and words; the x-height step is the caller's.
template <typename XHEIGHT_STEP>
int fit_baseline_old(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, int32_t degree,
                     const QUAD_SPLINE* reference, XHEIGHT_STEP xheight_step) {
  const sdk_engine* engine = instance->engine;
  int32_t n = row_blob_count(row);
  FIT_TABLES t;
  if (!t.init(n)) return ENGINE_NO_MEMORY;
  bool holed = false;
  float quartile = 0;
  collect_fit_boxes(instance, block, row, &t, &holed, &quartile);
  // With no boxes the function succeeds without calling xheight_step, so a caller's results that
  // are set in that step keep their old values.
  if (t.count == 0) {
    row->x_height = -1;
    row->ascender_rise = row->descender_drop = 0;
    return 1;
  }
  float jump = static_cast<float>(quartile * engine->partition_jump_fraction);
  float half_jump;
  // On small text the jump is held at two pixels so that rounding of the box edges does not create
  // partitions.
  if (jump < 2) {
    jump = 2;
    half_jump = 1;
  } else {
    half_jump = jump / 2;
  }
  int status = holed ? holed_baseline(row, t, reference) : first_baseline(instance, row, t, reference);
  if (status != 1) return status;
  // A row with a single box keeps this sign and so counts as doubtful.
  float sign = -1;
  if (t.count > 1) {
    PARTITIONS p;
    compute_residuals(row, &t);
    int32_t base = partition_boxes(instance, &t, &p, jump);
    int32_t* px = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(t.count)));
    int32_t* py = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(t.count)));
    if (!px || !py) {
      free(px);
      free(py);
      return ENGINE_NO_MEMORY;
    }
    int32_t m = 0;
    for (int32_t i = 0; i < t.count; ++i)
      if (t.partitions[i] == base) {
        px[m] = t.xs[i];
        py[m++] = t.ys[i];
      }
    // A holed row keeps its straight or borrowed line; its partitions still give the descender
    // drop and the sign.
    if (!holed && m > 0) {
      int32_t breaks[kMaxSegments + 2];
      int32_t segments = segment_breaks(px, py, m, degree, breaks);
      status = row->baseline.fit(breaks, segments, px, py, m, degree);
      // Each split adds a segment and is followed by a refit. The segment cap ends the loop.
      while (status == 1 && engine->split_stepped_splines &&
             split_stepped_spline(instance, row->baseline, px, py, m, half_jump, breaks, &segments))
        status = row->baseline.fit(breaks, segments, px, py, m, degree);
    }
    free(px);
    free(py);
    if (status != 1) return status;
    sign = partition_offsets(row, t, p, base);
  } else {
    row->ascender_rise = 0;
    row->descender_drop = 0;
  }
  if (block->source_block) {
    const BOX16& range = block->source_block->outline.box;
    status = row->baseline.extrapolate(row->line_gradient, range.left, range.right);
    if (status != 1) return status;
  }
  return xheight_step(t, quartile, jump, sign);
}

}  // namespace

int fit_row_baseline_old(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, int32_t degree,
                         const QUAD_SPLINE* reference, void* recogniser) {
  const sdk_engine* engine = instance->engine;
  return fit_baseline_old(instance, block, row, degree, reference,
                          [&](const FIT_TABLES& t, float quartile, float jump, float sign) {
                            if (engine->xheight_from_partitions) {
                              partition_xheight(instance, row, t, quartile, jump, sign);
                            } else if (engine->xheight_in_baseline_fitter) {
                              modal_xheight(instance, block, row, t, quartile, sign);
                            } else {
                              float drop = row->descender_drop;
                              int status = estimate_row_xheight(instance, row, static_cast<int32_t>(block->row_size),
                                                                recogniser, row->line_gradient);
                              if (status != 1) return status;
                              // The drop found from the partitions stands in when the estimate
                              // gives none. The sign goes on last, because the estimate replaces
                              // the x-height.
                              if (row->descender_drop == 0) row->descender_drop = drop;
                              row->x_height *= sign;
                            }
                            return 1;
                          });
}

int fit_word_baseline_old(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, void* recogniser) {
  if (!instance || !instance->engine || !word || !fit || word->polygonal()) return VK_ERR_INVALID_PARAMETER;
  // The word's blob boxes stand in a row of their own, over the word's box.
  TEXT_BLOCK extent;
  BOX16 word_box = word->bounding_box();
  int status = extent.init("", 1, 0, 0, word_box.left, word_box.bottom, word_box.right, word_box.top);
  if (status != 1) return status;
  TO_TEXT_BLOCK block(&extent);
  block.row_size = static_cast<float>(static_cast<int32_t>(fit->line_size));
  TO_ROW row;
  // The gradient and the spline handed in through fit become the row's starting line, which
  // first_baseline may keep.
  row.line_gradient = fit->extent[0];
  status = (row.baseline = fit->spline);
  if (status != 1) return status;
  for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
    // The loop cannot be left early, so after a failure the remaining blobs are skipped here.
    if (status != 1) return;
    BLOBNBOX* box = new (std::nothrow) BLOBNBOX;
    if (!box) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    // Just the bounding box is copied; the blobs themselves stay in the word.
    box->box = b->bounding_box();
    row.blob_list.append_element(box);
  });
  if (status != 1) return status;
  const float gradient = fit->extent[0];
  return fit_baseline_old(instance, &block, &row, 2, nullptr, [&](const FIT_TABLES&, float, float, float sign) {
    int step = (fit->spline = row.baseline);
    if (step != 1) return step;
    fit->x_height = sign;
    fit->descender_drop = row.descender_drop;
    float drop = row.descender_drop;
    step = estimate_word_xheight(instance, word, fit, static_cast<int32_t>(fit->line_size), recogniser, gradient);
    if (step != 1) return step;
    if (fit->descender_drop == 0) fit->descender_drop = drop;
    fit->x_height *= sign;
    return 1;
  });
}

// Evens out the rows of a block and returns its x-height, or 0 for a block without rows. x is the
// common x-height, y the common ascender height and c the common descender drop. The row heights
// must already have lost their signs.
float combine_row_xheights(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  bool majority = instance->engine->block_xheight_majority;
  int32_t t = 0, u = 0, v = 0, rows = 0;
  double xa = 0, aa = 0, xu = 0, dd = 0;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    ++rows;
    if (row->ascender_rise > 0) {
      ++t;
      xa += row->x_height;
      aa += row->ascender_rise;
    } else {
      ++u;
      xu += row->x_height;
    }
    if (row->descender_drop < 0) {
      ++v;
      dd += row->descender_drop;
    }
  });
  if (rows == 0) return 0;
  float x, y;
  if (t == 0 || (majority && t < u)) {
    // Without ascenders the measured heights are taken as full letter heights: a mean of 30 gives
    // x 21 and y 30.
    x = u ? static_cast<float>(0.7 * xu / u) : 0;
    y = x / 0.7f;
  } else {
    x = static_cast<float>(xa / t);
    y = static_cast<float>(aa / t) + x;
    if (1.2f * x > y) y = 1.2f * x;
  }
  float c = v > 0 && (!majority || 2 * v >= rows) ? static_cast<float>(dd / v) : -0.5f * x;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    row->row_flags[1] = 0;
    float rx = row->x_height;
    if (x <= 0) return;
    // Rows whose ascender rise is below a fifth of their height have one uniform height, and it
    // must be decided whether that is x or y.
    if (rx != 0 && row->ascender_rise / rx < 0.2f) {
      if (fabsf(rx - x) <= 0.15f * x) {
        row->x_height = x;
        row->ascender_rise = y - x;
      } else if (fabsf(rx - y) <= 0.15f * y) {
        row->x_height = x;
        // The row's height matches y, so it was measured on tall letters; the part above x becomes
        // its ascender rise.
        row->ascender_rise = rx - x;
        row->row_flags[1] = 1;
      } else {
        row->row_flags[1] = 1;
        // A row of another text size is divided in the block's proportions: with x 21, y 30 and rx
        // 50 the rise is 9 * 50 / 30 = 15 and the x-height 35.
        row->ascender_rise = (y - x) * rx / y;
        row->x_height = rx - row->ascender_rise;
      }
      if (row->ascender_rise < 0.2f * x) row->ascender_rise = row->x_height * 3 / 7;
    }
    // A drop that is missing or less than a quarter of x is replaced by the common one for rows of
    // normal size, and by half the row's measured height for others.
    if (row->descender_drop > -0.25f * x) row->descender_drop = fabsf(rx - x) <= 0.15f * x ? c : -rx / 2;
  });
  return x;
}

int fit_block_baselines_old(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient) {
  const sdk_engine* engine = instance->engine;
  int32_t count = 0;
  TO_ROW** rows = list_array<TO_ROW>(block->row_list, &count);
  if (count > 0 && !rows) return ENGINE_NO_MEMORY;
  auto finish = [&](int status) {
    free(rows);
    return status;
  };
  for (int32_t i = 0; i < count; ++i) {
    int status = fit_row_baseline_old(instance, block, rows[i], 2, nullptr, recogniser);
    // A doubtful row is tried again at once with the row above as reference, if that row's fit is
    // good.
    if (status == 1 && rows[i]->x_height <= 0 && i > 0 && rows[i - 1]->x_height > 0)
      status = fit_row_baseline_old(instance, block, rows[i], 2, &rows[i - 1]->baseline, recogniser);
    if (status != 1) return finish(status);
  }
  for (int32_t i = 0; i < count; ++i) {
    TO_ROW* row = rows[i];
    if (row->x_height >= 0) continue;
    const QUAD_SPLINE* earlier = nullptr;
    const QUAD_SPLINE* later = nullptr;
    // Starts two rows up, as the row directly above was already offered in the first pass. Rows
    // repaired earlier in this loop can serve as reference too.
    for (int32_t j = i - 2; j >= 0 && !earlier; --j)
      if (rows[j]->x_height >= 0 && row->baseline.overlap(rows[j]->baseline, 0.1)) earlier = &rows[j]->baseline;
    for (int32_t j = i + 1; j < count && !later; ++j)
      if (rows[j]->x_height >= 0 && row->baseline.overlap(rows[j]->baseline, 0.1)) later = &rows[j]->baseline;
    if (!earlier && !later) continue;
    int status = 1;
    if (earlier) status = fit_row_baseline_old(instance, block, row, 2, earlier, recogniser);
    // Each further attempt runs just while the row is still doubtful: the earlier row, then the
    // later one, then a straight line in place of curves.
    if (status == 1 && row->x_height < 0 && later)
      status = fit_row_baseline_old(instance, block, row, 2, later, recogniser);
    if (status == 1 && row->x_height < 0)
      status = fit_row_baseline_old(instance, block, row, 1, earlier ? earlier : later, recogniser);
    if (status != 1) return finish(status);
  }
  // The sign has done its work as a marker, and the block estimates below need positive heights.
  for (int32_t i = 0; i < count; ++i)
    if (rows[i]->x_height < 0) rows[i]->x_height = -rows[i]->x_height;
  free(rows);
  if (count == 0) {
    block->block_x_height = block->row_size;
    return 1;
  }
  if (engine->xheight_from_partitions || engine->xheight_in_baseline_fitter) {
    float x = combine_row_xheights(instance, block);
    // If the rows give no height, a fixed share of the row size is used, and the result is kept at
    // or above the engine's minimum.
    if (x <= 0) x = static_cast<float>(block->row_size * engine->xheight_fraction);
    if (x < engine->min_xheight) x = static_cast<float>(engine->min_xheight);
    block->block_x_height = x;
    return 1;
  }
  return estimate_block_xheight(instance, block, recogniser, gradient);
}
