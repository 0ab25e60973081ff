// Serifs: feet at the lower and upper stroke ends that are clearly wider
// than the stem above (or below) them, found in fixed tables sized for boxes
// up to 749 pixels wide.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "ccmain/char_style.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"

namespace {
constexpr int32_t kColumns = 750;
constexpr int32_t kBandRows = 45;
constexpr int32_t kCrossings = 10;

struct CROSSING_ROW {
  int32_t count = 0;
  int32_t at[kCrossings];
  void add(int32_t value) {
    if (count < kCrossings) at[count++] = value;
  }
  // At most ten values, most rows none or two: insertion beats a sort call.
  void sort() {
    for (int32_t i = 1; i < count; ++i) {
      const int32_t v = at[i];
      int32_t j = i;
      for (; j > 0 && at[j - 1] > v; --j) at[j] = at[j - 1];
      at[j] = v;
    }
  }
};

// Left unset when made: a band clears only the extents its segments use.
struct EXTENT {
  int32_t low, high;
  void clear() {
    low = 0;
    high = -1;
  }
  bool present() const { return high >= low; }
  void widen(int32_t c) {
    if (!present()) {
      low = high = c;
    } else {
      low = std::min(low, c);
      high = std::max(high, c);
    }
  }
};

// Segments of one band: boundaries 0, inner ones, w; the feet and stems.
// The tables are sized for the widest box; clear() readies only the columns
// of a box w wide, and make_segments the extents of its segments.
struct BAND {
  uint8_t occupied[kColumns];
  int32_t boundaries[kColumns + 2];
  int32_t boundary_count = 0;
  // Segment of each column below the last boundary, set by make_segments.
  int16_t segment_at[kColumns];
  EXTENT foot[kColumns + 1];
  EXTENT stem[kColumns + 1];
  CROSSING_ROW rows[kBandRows];

  void clear(int32_t w) {
    memset(occupied, 0, static_cast<size_t>(std::min(w + 1, kColumns)));
    for (CROSSING_ROW& row : rows) row.count = 0;
  }
  void make_segments(int32_t w) {
    boundary_count = 0;
    boundaries[boundary_count++] = 0;
    int32_t c = 1;
    while (c <= w - 2) {
      if (occupied[c]) {
        ++c;
        continue;
      }
      int32_t first = c;
      while (c <= w - 2 && !occupied[c]) ++c;
      int32_t next_marked = c > w - 2 ? w - 1 : c;
      if (boundary_count < kColumns) boundaries[boundary_count++] = (first + next_marked) / 2;
    }
    boundaries[boundary_count++] = w;
    for (int32_t i = 0; i < segment_count(); ++i) {
      foot[i].clear();
      stem[i].clear();
      // Boundaries rise strictly, so each column lies in one segment.
      for (int32_t c = boundaries[i]; c < boundaries[i + 1] && c < kColumns; ++c) segment_at[c] = static_cast<int16_t>(i);
    }
  }
  // The segment holding column c (0 .. kColumns - 1), or -1.
  int32_t segment_of(int32_t c) const {
    return c < boundaries[boundary_count - 1] ? segment_at[c] : -1;
  }
  int32_t segment_count() const { return boundary_count - 1; }
};

struct FOOT_FLAGS {
  int32_t wide = 0;
  bool centred = false;
  bool protrusion = false;
};

struct FOOT_TEST {
  int32_t with_both = 0;   // segments with a foot and a stem
  int32_t candidates = 0;
  int32_t thin = 0;
};

// The foot test of one band. rows_limit: crossing rows read; foot and stem
// runs by row; stem_default: the limit without a stem run (< 0: the stem
// extent's width).
template <typename IS_FOOT_ROW, typename IS_STEM_ROW>
FOOT_TEST foot_test(const BAND& band, int32_t rows_limit, IS_FOOT_ROW is_foot_row, IS_STEM_ROW is_stem_row,
                    bool upper, FOOT_FLAGS* flags) {
  FOOT_TEST test;
  for (int32_t s = 0; s < band.segment_count(); ++s) {
    const EXTENT& foot = band.foot[s];
    const EXTENT& stem = band.stem[s];
    if (!foot.present() || !stem.present()) continue;
    ++test.with_both;
    const int32_t fl = foot.low, fr = foot.high, sl = stem.low, sr = stem.high;
    if (fr == fl || fr - fl < 1.4 * (sr - sl)) continue;
    int32_t widest_foot = -1, stem_sum = 0, stem_runs = 0;
    int32_t lo = std::min(sl, fl), hi = std::max(fr, sr);
    for (int32_t r = 0; r < std::min(rows_limit, kBandRows); ++r) {
      const CROSSING_ROW& row = band.rows[r];
      for (int32_t i = 0; i + 1 < row.count; i += 2) {
        int32_t a = row.at[i], b = row.at[i + 1];
        if (a < lo || b > hi) continue;
        if (is_foot_row(r)) widest_foot = std::max(widest_foot, b - a);
        if (is_stem_row(r)) {
          stem_sum += b - a;
          ++stem_runs;
        }
      }
    }
    if (widest_foot < 0) continue;
    double limit = stem_runs ? 1.4 * (stem_sum / stem_runs) : (upper ? 0.0 : 1.4 * (sr - sl));
    if (widest_foot < limit) continue;
    ++test.candidates;
    bool off_centre = fl == sl || fr == sr || abs((fl + fr) - (sl + sr)) > (sr - sl) / 2;
    int32_t stem_width = sr - sl;
    if (stem_width == 0)
      flags->wide = 100;
    else if ((fr - fl) / stem_width > 3)
      flags->wide = (fr - fl) / stem_width;
    else
      ++test.thin;
    if (!off_centre) flags->centred = true;
    if (flags->centred && (fr - fl) - (sr - sl) >= 4) flags->protrusion = true;
  }
  return test;
}

// A sample of an edge: its row and its column in the box.
struct EDGE_SAMPLE {
  int32_t row, column;
};

// Samples of an edge at whole distances from its start.
template <typename F>
void for_each_sample(const POLY_POINT* p, int32_t left, F f) {
  double length = sqrt(double(p->vec.x) * p->vec.x + double(p->vec.y) * p->vec.y);
  for (int32_t d = 0; d <= length; ++d) {
    double t = length > 0 ? d / length : 0.0;
    double x = p->pos.x + t * p->vec.x, y = p->pos.y + t * p->vec.y;
    int32_t column = static_cast<int32_t>(x) - left;
    column = std::max(0, std::min(kColumns - 1, column));
    f(static_cast<int32_t>(y), column);
  }
}

struct SERIF_WORK {
  BAND lower, upper;
  CROSSING_ROW middle_row, middle_column;
  // Every edge's samples, taken in the first walk and read again in the second.
  std::vector<EDGE_SAMPLE> samples;
};

// Each thread keeps its work from blob to blob (a page has thousands); the
// samples of a very long outline are not kept.
constexpr size_t kKeptSerifSamples = 4096;

struct SERIF_WORK_HOLDER {
  SERIF_WORK* work = nullptr;
  ~SERIF_WORK_HOLDER() { delete work; }
};

thread_local SERIF_WORK_HOLDER t_serif_work;
}  // namespace

int detect_serifs(sdk_instance* instance, const POLY_BLOB* blob, const TEXT_ROW* row, uint8_t* serif) {
  if (!serif) return -13;
  *serif = 0;
  if (!blob || blob->outlines.is_empty()) return 1;
  return detect_serifs(instance, blob, row, serif, blob_outer_box(blob));
}

int detect_serifs(sdk_instance*, const POLY_BLOB* blob, const TEXT_ROW*, uint8_t* serif, const BOX16& outer_box) {
  if (!serif) return -13;
  *serif = 0;
  if (!blob || blob->outlines.is_empty()) return 1;
  const BOX16 box = outer_box;
  const int32_t left = box.left, right = box.right, bottom = box.bottom, top = box.top;
  const int32_t w = right - left, h = top - bottom;
  if (w > 749 || w < 0 || h < 0) return 1;

  const int32_t qL = bottom + h / 4, qU = bottom + (3 * h) / 4;
  int32_t bL0 = bottom + h / 6, bL1 = bottom + h / 4;
  if (bL1 - bL0 < 6) bL1 = bL0 + 6;
  int32_t bU0 = top - h / 4;
  const int32_t bU1 = top - h / 6;
  if (bU1 - bU0 < 6) bU0 = bU1 - 6;
  const int32_t sL = (bL0 + 2 * bL1) / 3, sU = (bU1 + 2 * bU0) / 3;
  const double yM = (bottom + top) / 2, xM = (left + right) / 2;

  // Not zeroed: some 35 KB, of which a box uses a few columns.
  if (!t_serif_work.work) t_serif_work.work = new (std::nothrow) SERIF_WORK;
  SERIF_WORK* work = t_serif_work.work;
  if (!work) return 2;
  BAND& lower = work->lower;
  BAND& upper = work->upper;
  lower.clear(w);
  upper.clear(w);
  work->middle_row.count = 0;
  work->middle_column.count = 0;
  std::vector<EDGE_SAMPLE>& samples = work->samples;
  samples.clear();
  const OUTLINE* last = static_cast<const OUTLINE*>(blob->outlines.last);

  bool sampled = true;
  for_each_element<POLY_POINT>(last->points, [&](POLY_POINT* p) {
    const double x0 = p->pos.x, y0 = p->pos.y, x1 = x0 + p->vec.x, y1 = y0 + p->vec.y;
    const bool across = p->vec.x != 0;
    // Every sample's row lies in the edge's span of rows: an edge between
    // the bands that marks no column is not sampled.
    const int32_t low_row = static_cast<int32_t>(std::min(y0, y1)), high_row = static_cast<int32_t>(std::max(y0, y1));
    const bool in_bands = low_row < bL1 || high_row >= bU0;
    const bool marks = across && (low_row <= qL || high_row >= qU);
    if (in_bands || marks) for_each_sample(p, left, [&](int32_t row, int32_t column) {
      // Rows between the bands widen no extent: not kept.
      if (sampled && (row < bL1 || row >= bU0)) {
        try {
          samples.push_back(EDGE_SAMPLE{row, column});
        } catch (const std::bad_alloc&) {
          sampled = false;
        }
      }
      if (across) {
        if (row >= qU) upper.occupied[column] = 1;
        if (row <= qL) lower.occupied[column] = 1;
      }
    });
    if (p->vec.y != 0) {
      const bool rising = y1 > y0;
      const double xl = rising ? x0 : x1, yl = rising ? y0 : y1, xu = rising ? x1 : x0, yu = rising ? y1 : y0;
      const int32_t j0 = static_cast<int32_t>(yl), j1 = static_cast<int32_t>(yu) - 1;
      auto column_at = [&](int32_t j) { return static_cast<int32_t>(xl + (j - yl) * (xu - xl) / (yu - yl)) - left; };
      // Only the band rows take crossings; rows run up, one each.
      for (int32_t j = std::max(j0, bottom), end = std::min({j1, bL1, bottom + kBandRows - 1}); j <= end; ++j)
        lower.rows[j - bottom].add(column_at(j));
      for (int32_t j = std::max({j0, bL1 + 1, bU0}), end = std::min(j1, bU0 + kBandRows - 1); j <= end; ++j)
        upper.rows[j - bU0].add(column_at(j));
    }
    if ((y0 <= yM && yM < y1) || (y1 <= yM && yM < y0))
      work->middle_row.add(static_cast<int32_t>(x0 + (yM - y0) * (x1 - x0) / (y1 - y0)) - left);
    if ((x0 <= xM && xM < x1) || (x1 <= xM && xM < x0))
      work->middle_column.add(static_cast<int32_t>(y0 + (xM - x0) * (y1 - y0) / (x1 - x0)));
  });

  lower.make_segments(w);
  upper.make_segments(w);

  auto widen_extents = [&](int32_t row, int32_t column) {
    if (row < bL1) {
      int32_t s = lower.segment_of(column);
      if (s < 0) return;
      if (row < bL0)
        lower.foot[s].widen(column);
      else if (row >= sL)
        lower.stem[s].widen(column);
    } else if (row >= bU0) {
      int32_t s = upper.segment_of(column);
      if (s < 0) return;
      if (row >= bU1)
        upper.foot[s].widen(column);
      else if (row <= sU)
        upper.stem[s].widen(column);
    }
  };
  if (sampled) {
    for (const EDGE_SAMPLE& sample : samples) widen_extents(sample.row, sample.column);
  } else {
    for_each_element<POLY_POINT>(last->points, [&](POLY_POINT* p) { for_each_sample(p, left, widen_extents); });
  }
  // Only the rows the foot tests read are put in order (the arm test below
  // reads counts alone).
  for (int32_t r = 0; r < std::min(bL1 - bottom, kBandRows); ++r) lower.rows[r].sort();
  for (int32_t r = 0; r < std::min(top - bU0, kBandRows); ++r) upper.rows[r].sort();

  FOOT_FLAGS flags;
  FOOT_TEST low = foot_test(
      lower, bL1 - bottom, [&](int32_t r) { return r < bL0 - bottom; }, [&](int32_t r) { return r > sL - bottom; },
      false, &flags);
  FOOT_TEST high;
  if (top - bU0 > 0)
    high = foot_test(
        upper, top - bU0, [&](int32_t r) { return r > bU1 - bU0; }, [&](int32_t r) { return r < sU - bU0; }, true,
        &flags);

  bool found = low.thin + high.thin > 1 ||
               (flags.centred && flags.wide == 0 && flags.protrusion &&
                ((low.with_both == 1 && low.candidates == 1 && high.candidates == 0) ||
                 (high.with_both == 1 && high.candidates == 1 && low.candidates == 0)));
  if (found) {
    *serif = 1;
    // An open curved shape: its arm ends are no serifs when its single
    // stroke lies on one side of the middle column.
    int32_t arm_row = bL1 - bottom - 1;
    if (work->middle_column.count == 4 && work->middle_row.count == 2 && arm_row >= 0 && arm_row < kBandRows &&
        lower.rows[arm_row].count == 2 && upper.rows[0].count == 2) {
      work->middle_column.sort();
      work->middle_row.sort();
      int32_t c2 = work->middle_column.at[1], c3 = work->middle_column.at[2];
      int32_t m1 = work->middle_row.at[0], m2 = work->middle_row.at[1];
      if (c3 >= bottom + (2 * h) / 3 && c2 <= bottom + h / 3 && (m1 > w / 2 || m2 < w / 2)) *serif = 0;
    }
  }
  if (samples.capacity() > kKeptSerifSamples) std::vector<EDGE_SAMPLE>().swap(samples);
  return 1;
}
