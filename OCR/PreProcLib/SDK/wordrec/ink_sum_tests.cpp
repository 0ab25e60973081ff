/*
 * Weighs the ink in different parts of a blob without filling it in, by adding up signed positions
 * where the outline passes each row or column. PassSums collects these sums while a test walks the
 * steps, and the test then compares totals for the lower and upper parts. Cells with an odd number
 * of passes are left out, since their sums do not pair up into widths. The second test reads the
 * answer from centre-column crossings where it can and uses the sums only when those are
 * undecided.
 */
#include "wordrec/ink_sum_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

constexpr int kSums = 750;

// Signed sums of the positions where steps pass each row (or column):
// a closed outline's row sum is, up to its sign, the ink width on that row.
struct PassSums {
  int count[kSums] = {};
  int sum[kSums] = {};
  // Cells a .. b (b excluded) relative to origin; value(c) is the position
  // across at cell c; added for an increasing step, subtracted otherwise.
  template <typename Across>
  void add(int a, int b, int origin, Across value) {
    if (a == b) return;
    // The start cell is included and the end cell is not, so steps chained in one direction count
    // each cell once. A rise from 2 to 5 fills 2, 3, 4 and the fall back fills 5, 4, 3, leaving
    // odd counts at the turning points 2 and 5.
    const int dir = b > a ? 1 : -1;
    int from = a, to = b - dir;
    int lo = imax(imin(from, to), origin), hi = imin(imax(from, to), origin + kSums - 1);
    for (int c = lo; c <= hi; ++c) {
      ++count[c - origin];
      sum[c - origin] += dir > 0 ? value(c) : -value(c);
    }
  }
};

}  // namespace

int char_shape_test_214(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  // Keeps every row below h inside the kSums entries of the tables.
  if (h > 749) return 0;
  if (h <= 0) return 'W';
  if (!first) return 0;
  const int x_mid = left + w / 2;
  PassSums rows;
  bool flat[kSums] = {};
  int crossings = 0, y_low = 0, y_high = 0;
  for (const EDGE_POINT* p : ring(first)) {
    if (p->step_y == 0) {
      int r = p->y - bottom;
      if (r >= 0 && r < kSums) flat[r] = true;
    } else {
      rows.add(p->y, p->y + p->step_y, bottom,
               [&](int y) { return interpolate(p->x, y - p->y, p->step_x, p->step_y); });
    }
    if (crosses_column(p, x_mid, CROSS_UPPER_CLOSED)) {
      int y = column_ordinate(p, x_mid);
      y_low = crossings ? imin(y_low, y) : y;
      y_high = crossings ? imax(y_high, y) : y;
      ++crossings;
    }
  }
  const int half = bottom + h / 2;
  int split = half;
  // With exactly two centre crossings the split moves to the one nearer mid-height, the upper one
  // on a tie. For a half of 50 and crossings at 30 and 98, the split is 30.
  if (crossings == 2) split = abs(y_high - half) <= abs(y_low - half) ? y_high : y_low;
  long long lower = 0, upper = 0;
  for (int r = 0; r < h; ++r) {
    if (flat[r] || rows.count[r] % 2 != 0) continue;
    if (bottom + r < split) lower += rows.sum[r];
    else upper += rows.sum[r];
  }
  // The sign depends on which way the ring runs, so both totals are flipped together to make lower
  // positive.
  if (lower < 0) {
    lower = -lower;
    upper = -upper;
  }
  // Lower 900 against upper 400 gives 'W', and the reverse 'M'. 500 against 600 gives 'H', as 100
  // < 275, while 400 against 700 matches nothing.
  if (lower >= 2 * upper) return 'W';
  if (2 * lower <= upper) return 'M';
  return llabs(upper - lower) < (lower + upper) / 4 ? 'H' : 0;
}

int char_shape_test_196(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (w > 749 || !first) return 0;
  const int x_mid = left + w / 2, y_mid = bottom + h / 2, y3 = bottom + h / 3, y23 = bottom + frac(h, 2, 3);
  int high = 0, low = 0, middle = 0;
  PassSums low_set, high_set;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const int ny = p->y + p->step_y;
      if (crosses_column(p, x_mid, CROSS_UPPER_CLOSED)) {
        if (p->y >= y23 && ny >= y23) ++high;
        else if (p->y <= y3 && ny <= y3) ++low;
        else if (p->y > y3 && p->y < y23 && ny > y3 && ny < y23) ++middle;
      }
      // An upright step would divide by zero here, but add returns before calling this when both
      // ends are equal.
      auto at = [&](int x) { return interpolate(p->y, x - p->x, p->step_y, p->step_x); };
      if (p->y < y_mid && ny < y_mid) low_set.add(p->x, p->x + p->step_x, left, at);
      else if (p->y >= y_mid && ny >= y23) high_set.add(p->x, p->x + p->step_x, left, at);
    }
  if (middle) return 0;
  if (high >= 2 && low == 0) return 'n';
  if (high == 0 && low >= 2) return 'u';
  auto measure = [&](const PassSums& s, int* empty) {
    int total = 0, n = 0;
    *empty = 0;
    // Averages over the middle third of the columns. A column without passes adds nothing to the
    // total but still counts in n, and is reported through empty.
    for (int c = w / 3; c <= frac(w, 2, 3) && c < kSums; ++c) {
      if (s.count[c] % 2 != 0) continue;
      total += abs(s.sum[c]);
      ++n;
      if (s.count[c] == 0) ++*empty;
    }
    return n > 1 ? total / n : total;
  };
  int lo_empty = 0, hi_empty = 0;
  const int lo = measure(low_set, &lo_empty), hi = measure(high_set, &hi_empty);
  // The weaker half must also have a column with no passes: 8 below against 20 above, with such a
  // gap below, gives 'n'.
  if (lo < hi / 2 && lo_empty > 0) return 'n';
  return hi < lo / 2 && hi_empty > 0 ? 'u' : 0;
}
