/*
 * Measures a block's rows: the spacing between them, then the x-height, ascender rise and
 * descender drop in each. Spacing comes from the rows' parallel offsets and, when the gaps agree,
 * replaces the block's earlier estimates. Heights start as histograms of box tops above the
 * baseline, with optional per-box records. A pair of peaks in those tops gives x-height and
 * ascender, and a further histogram of depths below the baseline gives the descender. The last
 * step reconciles a row's own figures with a reference set, so it needs the row's fields filled in
 * first. Descender drops are negative, and 0 stands for none found.
 */
#include "textord/row_statistics.h"

#include <float.h>
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "textord/row_lists.h"

namespace {

int compare_spacing(const void* a, const void* b) {
  const TO_ROW* x = *static_cast<const TO_ROW* const*>(a);
  const TO_ROW* y = *static_cast<const TO_ROW* const*>(b);
  return x->spacing_above < y->spacing_above ? -1 : x->spacing_above > y->spacing_above ? 1 : 0;
}

float centre_x(const BOX16& b) { return (b.left + b.right) * 0.5f; }

// Height of the box's top above the row's baseline.
float top_height(const sdk_instance* instance, const TO_ROW* row, const BOX16& b, float gradient) {
  float cx = centre_x(b);
  // With the spline setting on, gradient is ignored; otherwise the row's baseline is the straight
  // line through parallel_intercept.
  if (instance->engine->heights_from_baseline_spline) return b.top - static_cast<float>(row->baseline.y(cx));
  return b.top - (cx * gradient + row->parallel_intercept);
}

// Walks the blob boxes that count for heights: not joined, and one per run
// of repeated boxes.
template <typename F>
void for_each_counted_blob(const TO_ROW* row, F f) {
  // The first box of a group is counted and then remembered, so directly following boxes with the
  // same id are skipped. A box with another id ends the run; a joined box is passed over without
  // ending it. Id 0 means no group, so such boxes are counted one by one.
  BLOBNBOX* skip_group = nullptr;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->joined) return;
    if (skip_group && b->group_id == skip_group->group_id) return;
    skip_group = nullptr;
    f(b);
    if (row->group_count > 0 && b->group_id != 0) skip_group = b;
  });
}

}  // namespace

// Sets spacing_above on every row but the top one, and picks the row with the median gap as
// median_row. A block without rows is left untouched and counts as success.
int estimate_row_spacing(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  const sdk_engine* engine = instance->engine;
  int32_t row_count = 0;
  TO_ROW** rows = list_array<TO_ROW>(block->row_list, &row_count);
  if (row_count == 0) return 1;
  if (!rows) return ENGINE_NO_MEMORY;
  // Every row but the top one, lowest first.
  TO_ROW** entries = static_cast<TO_ROW**>(malloc(sizeof(TO_ROW*) * static_cast<size_t>(row_count)));
  if (!entries) {
    free(rows);
    return ENGINE_NO_MEMORY;
  }
  int32_t i = 0;
  for (int32_t r = row_count - 1; r >= 1; --r) {
    // This relies on the list running from the top of the page down, the order row placement
    // maintains, so that rows[r - 1] is the row above and the gap is positive.
    rows[r]->spacing_above = rows[r - 1]->parallel_offset - rows[r]->parallel_offset;
    entries[i++] = rows[r];
  }
  TO_ROW* top = rows[0];
  // These values stand if the block has a single row, where there is no gap to measure.
  block->median_row = top;
  block->baseline_phase = fmodf(top->parallel_intercept, block->row_spacing);
  if (i >= 1) {
    engine_qsort(entries, static_cast<size_t>(i), sizeof(TO_ROW*), &compare_spacing);
    // Quartiles by index: with gaps 38, 40, 40, 41 (i = 4), q3 is entry 3 = 41, q1 is entry 1 = 40
    // and the median is entry 2 = 40, so the spread is 1.
    float q3 = entries[(3 * i) >> 2]->spacing_above;
    float q1 = entries[i >> 2]->spacing_above;
    TO_ROW* s = entries[i >> 1];
    block->median_row = s;
    float d = s->spacing_above;
    // The median gap is trusted only when there are three gaps or more and their middle half is
    // narrow relative to it. Otherwise the block keeps its earlier size and spacing.
    if (i >= 3 && engine->spacing_spread_fraction * d > q3 - q1) {
      if (engine->two_stage_size_filter) {
        // The row size is compared with the old row_spacing, so it must be settled before
        // row_spacing is overwritten below. Outside the two-stage mode a median gap smaller than
        // the current row size changes nothing here, and one above the old spacing is capped at
        // that spacing.
        block->row_size = block->row_spacing < d ? block->row_spacing : d;
      } else if (block->row_spacing > d && d > block->row_size) {
        block->row_size = d;
      } else if (d > block->row_spacing) {
        block->row_size = block->row_spacing;
      }
      if (block->row_size < engine->min_xheight) block->row_size = static_cast<float>(engine->min_xheight);
      block->row_spacing = d;
      block->blob_size_limit = static_cast<float>(d * engine->blob_size_factor);
    }
    // Uses row_spacing after any update above, so phase and spacing belong together.
    block->baseline_phase = fmodf(s->parallel_offset, block->row_spacing);
  }
  free(entries);
  free(rows);
  return 1;
}

// Counts each box top between low and high, inclusive, into tops. The caller owns the array
// returned in *records and frees it. If its allocation fails, *records is null but the histograms
// and the count are still filled, so a positive count does not prove that records exist.
void fill_row_height_histograms_ext(sdk_instance* instance, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops,
                                    HISTOGRAM* floating_tops, float gradient, HISTOGRAM* heights,
                                    HEIGHT_RECORD** records, int32_t* record_count) {
  HEIGHT_RECORD* out = nullptr;
  if (records) {
    *records = nullptr;
    int32_t n = row_blob_count(row);
    if (n > 0) out = static_cast<HEIGHT_RECORD*>(malloc(sizeof(HEIGHT_RECORD) * static_cast<size_t>(n)));
    *records = out;
  }
  int32_t counted = 0;
  double ratio = instance->engine->floating_height_ratio;
  for_each_counted_blob(row, [&](BLOBNBOX* b) {
    float h = top_height(instance, row, b->box, gradient);
    if (!(low <= h && h <= high)) return;
    int32_t v = static_cast<int32_t>(floorf(h + 0.5f));
    tops->add(v, 1);
    // A box is floating when it covers too little of the distance from baseline to its own top, as
    // a raised mark does. A box 5 high with its top at 25 gives 0.2. The h != 0 test avoids a
    // division by zero.
    bool floating = h != 0 && box_height(b->box) / h < ratio;
    if (floating) floating_tops->add(v, 1);
    if (heights) heights->add(static_cast<int32_t>(floorf(box_height(b->box) + 0.5f)), 1);
    if (out) {
      out[counted].box = b->box;
      out[counted].baseline = static_cast<float>(row->baseline.y(centre_x(b->box)));
      out[counted].floating = floating ? 1 : 0;
    }
    ++counted;
  });
  if (record_count) *record_count = counted;
}

void fill_row_height_histograms(sdk_instance* instance, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops,
                                HISTOGRAM* floating_tops, float gradient) {
  fill_row_height_histograms_ext(instance, row, low, high, tops, floating_tops, gradient, nullptr, nullptr, nullptr);
}

// Collects the most frequent values, at most capacity of them, and returns them in ascending order
// of value, not of count. find_x_height depends on that order when it pairs each peak with higher
// ones.
int32_t histogram_top_values(const HISTOGRAM* h, int32_t low, int32_t high, int32_t* values, int32_t capacity) {
  if (capacity <= 0) return 0;
  int32_t kept = 0, weakest = 0;
  for (int32_t v = low; v <= high; ++v) {
    int32_t c = h->pile_count(v);
    if (c <= 0) continue;
    if (kept < capacity) {
      values[kept] = v;
      if (kept == 0 || c < h->pile_count(values[weakest])) weakest = kept;
      ++kept;
      continue;
    }
    int32_t weakest_count = h->pile_count(values[weakest]);
    // An equal count replaces the weakest, so later values win ties: with capacity 2 and counts 5,
    // 3, 3 at 10, 11, 12, the result is 10 and 12.
    if (c < weakest_count) continue;
    // Closing the gap and appending, rather than overwriting in place, keeps the values ascending.
    for (int32_t i = weakest; i + 1 < kept; ++i) values[i] = values[i + 1];
    values[kept - 1] = v;
    if (c == weakest_count) {
      weakest = kept - 1;
    } else {
      weakest = 0;
      for (int32_t i = 1; i < kept; ++i)
        if (h->pile_count(values[i]) < h->pile_count(values[weakest])) weakest = i;
    }
  }
  return kept;
}

namespace {

// One scored (x-height, ascender) pair of the English check.
struct XHEIGHT_CANDIDATE {
  // raw_x and raw_y are the histogram peaks and identify the pair; x and a are the refined
  // x-height and ascender rise. A candidate that is not live lost to a near duplicate.
  int32_t raw_x, raw_y;
  float x, a, ratio, ratio_dev, mean_error, fraction;
  int32_t matches;
  bool live;
};

// Scores how well the boxes fit x-height x and ascender height y. The tolerance is a third of
// their difference: for 20 and 32 it is 4, so tops of 16 to 24 fit x and 28 to 36 fit y, without
// overlap. The caller ensures y is above x.
void score_candidate(const HEIGHT_RECORD* records, int32_t n, int32_t x, int32_t y, XHEIGHT_CANDIDATE* c) {
  float t = (y - x) / 3.0f;
  auto measure = [&](float xv, float yv, float* err, float* xdev, int32_t* xn, float* adev, int32_t* an,
                     int32_t* considered) {
    int32_t matches = 0;
    *err = *xdev = *adev = 0;
    *xn = *an = *considered = 0;
    for (int32_t i = 0; i < n; ++i) {
      // Floating boxes do not rest on the baseline, so they count neither as matches nor in the
      // total behind fraction.
      if (records[i].floating) continue;
      ++*considered;
      float ht = records[i].box.top - records[i].baseline;
      float hb = records[i].baseline - records[i].box.bottom;
      bool xm = fabsf(ht - xv) <= t && fabsf(hb) <= t;
      if (xm) {
        ++matches;
        ++*xn;
        *xdev += ht - xv;
        *err += fabsf(ht - xv) + fabsf(hb);
      }
      if (xm ? fabsf(ht - yv) <= t : (fabsf(ht - yv) <= t && fabsf(hb) <= t)) {
        ++matches;
        ++*an;
        *adev += ht - yv;
        *err += fabsf(ht - yv) + fabsf(hb);
      }
      // A descender letter: its top is at x-height and its depth below the baseline is about the
      // ascender rise.
      if (fabsf(ht - xv) <= t && fabsf((yv - xv) - hb) <= t) {
        ++matches;
        ++*xn;
        ++*an;
        *xdev += ht - xv;
        *adev += (yv - xv) - hb;
        *err += fabsf(ht - xv) + fabsf((yv - xv) - hb);
      }
    }
    return matches;
  };
  float err, xdev, adev;
  int32_t xn, an, considered;
  int32_t matches = measure(static_cast<float>(x), static_cast<float>(y), &err, &xdev, &xn, &adev, &an, &considered);
  c->raw_x = x;
  c->raw_y = y;
  c->x = static_cast<float>(x);
  c->a = static_cast<float>(y - x);
  c->matches = matches;
  c->mean_error = matches ? err / matches : FLT_MAX;
  c->fraction = considered ? static_cast<float>(matches) / considered : 0;
  float mx = xn ? xdev / xn : 0, ma = an ? adev / an : 0;
  // Shifts both heights by the mean deviation of their matches if the shift stays inside the
  // tolerance. Only the mean error is then measured again; matches and fraction still describe the
  // unshifted pair.
  if (fabsf(mx) < t && fabsf(ma) < t && matches > 0) {
    c->x = x + mx;
    c->a = (y + ma) - c->x;
    float err2, xd2, ad2;
    int32_t xn2, an2, cons2;
    int32_t m2 = measure(c->x, c->x + c->a, &err2, &xd2, &xn2, &ad2, &an2, &cons2);
    c->mean_error = m2 ? err2 / m2 : c->mean_error;
  }
  c->ratio = c->x != 0 ? c->a / c->x : 0;
  c->ratio_dev = fabsf(0.5f - c->ratio);
  c->live = true;
}

// Of two live pairs whose x and a both differ by less than 1, one is dropped: the one with fewer
// matches, else the one whose mean error is larger by more than 0.5, else the one whose ratio is
// farther from one half.
void drop_near_duplicates(XHEIGHT_CANDIDATE* c, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = i + 1; j < n && c[i].live; ++j) {
      if (!c[j].live || fabsf(c[i].x - c[j].x) >= 1 || fabsf(c[i].a - c[j].a) >= 1) continue;
      XHEIGHT_CANDIDATE* loser;
      if (c[i].matches != c[j].matches) {
        loser = c[i].matches < c[j].matches ? &c[i] : &c[j];
      } else if (fabsf(c[i].mean_error - c[j].mean_error) <= 0.5f) {
        loser = c[i].ratio_dev > c[j].ratio_dev ? &c[i] : &c[j];
      } else {
        loser = c[i].mean_error > c[j].mean_error ? &c[i] : &c[j];
      }
      loser->live = false;
    }
  }
}

}  // namespace

// Returns the supporting count, and writes the heights to *x_out and *a_out. *x_out must be 0 on
// entry, because a nonzero value is taken below as a pair found. With an empty histogram it
// returns 0 and writes nothing.
int32_t find_x_height(sdk_instance* instance, HISTOGRAM* tops, HISTOGRAM* floating_tops, int32_t low, int32_t high,
                      const HEIGHT_RECORD* records, int32_t record_count, float* x_out, float* a_out,
                      int32_t* confidence) {
  const sdk_engine* engine = instance->engine;
  int32_t m = tops->mode();
  int32_t cm = tops->pile_count(m);
  if (cm == 0 || tops->total() == 0) return 0;
  if (confidence) *confidence = 1;
  int32_t peaks[12];
  int32_t k = histogram_top_values(tops, low, high, peaks, 12);
  float cx = static_cast<float>(engine->xheight_peak_fraction * cm);
  float ca = static_cast<float>(engine->ascender_peak_fraction * cm);
  bool english = instance->language_code == 2 && records && record_count > 0;
  XHEIGHT_CANDIDATE* table = nullptr;
  int32_t candidates = 0;
  if (english && k >= 2)
    table = static_cast<XHEIGHT_CANDIDATE*>(malloc(sizeof(XHEIGHT_CANDIDATE) * static_cast<size_t>(k * k)));
  int32_t best = 0;
  int32_t last_x = -1000;
  bool last_raised = false;
  for (int32_t i = 0; k >= 2 && i < k - 1; ++i) {
    int32_t x = peaks[i];
    int32_t c = tops->pile_count(x) - floating_tops->pile_count(x);
    if (c < cx) continue;
    // A peak must beat the best count so far, except right after a value that raised it: if 20
    // scored 10, then 21 with 8 may still take over, provided it reaches cx and has a partner.
    // This favours the upper of two adjacent buckets.
    if (c <= best && !(x == last_x + 1 && last_raised)) continue;
    bool found = false, raised = false;
    for (int32_t j = i + 1; j < k; ++j) {
      int32_t y = peaks[j];
      float ratio = static_cast<float>(y) / x;
      if (!(engine->uniform_height_ratio < ratio && ratio < engine->max_ascender_ratio)) continue;
      if (tops->pile_count(y) < ca) continue;
      found = true;
      if (c > best) {
        best = c;
        raised = true;
      }
      *x_out = static_cast<float>(x);
      *a_out = static_cast<float>(y - x);
      int32_t live = 0;
      for (int32_t q = 0; q < candidates; ++q) live += table[q].live;
      // If the table could not be allocated, this is skipped and the histogram's choice stands.
      if (table && x > 12 && y - x > 2 && live < 20 && candidates < k * k) {
        score_candidate(records, record_count, x, y, &table[candidates++]);
        drop_near_duplicates(table, candidates);
      }
    }
    if (found) {
      last_x = x;
      last_raised = raised;
    }
  }
  if (table) {
    XHEIGHT_CANDIDATE* chosen = nullptr;
    for (int32_t q = 0; q < candidates; ++q)
      if (table[q].raw_x == static_cast<int32_t>(*x_out) && table[q].raw_x + static_cast<int32_t>(*a_out) == table[q].raw_y)
        chosen = &table[q];
    if (chosen) {
      for (int32_t q = 0; q < candidates; ++q) {
        if (!table[q].live || &table[q] == chosen) continue;
        // The histogram's pair gives way only to one that is better on both counts, share of
        // matching boxes and closeness of the ratio to one half. Each replacement becomes the pair
        // the next must beat.
        if (table[q].fraction > chosen->fraction && table[q].ratio_dev < chosen->ratio_dev) {
          *x_out = table[q].x;
          *a_out = table[q].a;
          chosen = &table[q];
        }
      }
    }
    free(table);
  }
  if (*x_out != 0) return best;
  int32_t value = m;
  // No pair was found, so a single height is used. Floating tops are taken out while the mode is
  // read and then put back over the same range, which leaves the caller's histogram unchanged.
  if (floating_tops->total() > 0) {
    for (int32_t v = low; v < high; ++v) tops->add(v, -floating_tops->pile_count(v));
    value = tops->mode();
    for (int32_t v = low; v < high; ++v) tops->add(v, floating_tops->pile_count(v));
  }
  if (confidence) {
    // Confidence falls to 0 when the spread of tops itself looks like two levels: 20 at the 25%
    // point and 28 at the 70% point give 1.4, and that ratio lies in the ascender range with a
    // strong enough pile at the upper level.
    float r = tops->ile(0.25f) != 0 ? tops->ile(0.7f) / tops->ile(0.25f) : 0;
    int32_t at70 = tops->pile_count(static_cast<int32_t>(tops->ile(0.7f)));
    int32_t highest = tops->pile_count(tops->mode());
    if (engine->uniform_height_ratio < r && r < engine->max_ascender_ratio &&
        at70 >= engine->ascender_peak_fraction * highest)
      *confidence = 0;
  }
  *x_out = static_cast<float>(value);
  *a_out = 0;
  return tops->pile_count(value);
}

// Takes the commonest depth below the straight baseline, within limits scaled from the row's
// x-height, which must be set beforehand. On a failed status *drop is not written.
int find_descender_drop(sdk_instance* instance, TO_ROW* row, int32_t evidence, HISTOGRAM* tops, int32_t* drop,
                        float gradient) {
  const sdk_engine* engine = instance->engine;
  float x = row->x_height;
  int32_t lo = tops->min_bucket();
  if (x > 0 && lo / x < engine->uniform_height_ratio)
    lo = static_cast<int32_t>(floor(engine->uniform_height_ratio * x + 0.5));
  int32_t hi = tops->max_bucket();
  if (x > 0 && hi / x > engine->max_ascender_ratio) hi = static_cast<int32_t>(floor(engine->max_ascender_ratio * x));
  int64_t ascenders = 0;
  for (int32_t v = lo; v <= hi; ++v) ascenders += tops->pile_count(v);
  int32_t dlo = static_cast<int32_t>(floor(engine->min_descender_fraction * x + 0.5));
  int32_t dhi = static_cast<int32_t>(floor(engine->max_descender_fraction * x));
  HISTOGRAM depths;
  int status = depths.init(dlo, dhi + 1);
  if (status != 1) return status;
  for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
    if (b->joined) return;
    float depth = (centre_x(b->box) * gradient + row->parallel_intercept) - b->box.bottom;
    if (dlo <= depth && depth <= dhi) depths.add(static_cast<int32_t>(floorf(depth + 0.5f)), 1);
  });
  int32_t m = depths.mode();
  int32_t w = depths.pile_count(m);
  float fraction = static_cast<float>(engine->descender_evidence_fraction + engine->ascender_peak_fraction);
  // The tall tops and the deepest pile together must reach a share of the evidence count;
  // otherwise the row is said to have no descenders.
  if (fraction * static_cast<float>(evidence) > static_cast<float>(ascenders + w) || w < 1)
    *drop = 0;
  else
    *drop = -m;
  return 1;
}

// x, a and d are the reference heights; what the row already has decides how much of them it
// takes. A row without an x-height takes all three.
void set_row_heights(sdk_instance* instance, TO_ROW* row, float x, float a, float d) {
  float f = row->x_height;
  float tol = static_cast<float>(instance->engine->row_xheight_tolerance);
  bool near_x = (1 - tol) * x <= f && f <= (1 + tol) * x;
  bool near_cap = (1 - tol) * (x + a) <= f && f <= (1 + tol) * (x + a);
  auto take_all = [&] {
    row->x_height = x;
    row->ascender_rise = a;
    row->descender_drop = d;
  };
  if (f <= 0) {
    take_all();
  } else if (row->ascender_rise > 0) {
    // The row's own x-height and ascender are kept, and only a missing drop is scaled in: f = 22
    // with x = 20 and d = -5 gives -5.5.
    if (row->descender_drop >= 0 && x != 0) row->descender_drop = f * d / x;
  } else if (row->descender_drop != 0) {
    if (near_x || near_cap)
      take_all();
    else if (x != 0)
      row->ascender_rise = f * a / x;
  } else if (near_x) {
    take_all();
  } else {
    // Neither ascender nor descender was found and the height does not fit x, so the row is
    // flagged. A height near x + a is read as capitals measured as x-height, and the reference
    // replaces it.
    row->row_flags[1] = 1;
    if (near_cap) {
      take_all();
    } else if (x + a != 0 && x != 0) {
      // Otherwise the measured height is split as if it were a full ascender height. With f = 45,
      // x = 20, a = 10 and d = -5, the rise is 15, the x-height 30 and the drop -7.5; each line
      // uses the result of the one before.
      row->ascender_rise = f * a / (x + a);
      row->x_height = f - row->ascender_rise;
      row->descender_drop = row->x_height * d / x;
    }
  }
}
