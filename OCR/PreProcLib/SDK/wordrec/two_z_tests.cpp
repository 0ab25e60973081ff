/*
 * Tells '2' from 'z' and '7' in two ways. One test sums the heights of steep edges in a low and a
 * high band on each side of the centre. The other two first have the upper half's top profile
 * measured into a record on their own stack, then compare its length with its span and the box's
 * height with its width. All return a character code, or 0 when undecided.
 */
#include "wordrec/two_z_tests.h"

#include <math.h>
#include <stdlib.h>

#include "wordrec/seven_tests.h"
#include "wordrec/shape_frame.h"

namespace {

constexpr int kTopProfileColumns = 712;

// Height of the part of a step that lies inside the band: a step from 10 to 30 against the band 15
// to 25 gives 10. A step that only touches the band's edge gives 0.
int band_overlap(const EDGE_POINT* p, int lo, int hi) {
  int y0 = p->y, y1 = p->y + p->step_y;
  int a = imin(y0, y1), b = imax(y0, y1);
  if (!(lo < b && a < hi)) return 0;
  return imin(b, hi) - imax(a, lo);
}

// The upper half's top profile, its length and span, and the lowest
// crossing of the two-thirds column.
struct TOP_PROFILE {
  // Highest outline y per column, counted from the box's left side; 0 marks a column without
  // outline.
  int32_t cell[kTopProfileColumns];
  int min_x, max_x;
  double length;
  int span;
  int lowest_crossing;
};

// False when the blob is refused (several outlines or too wide).
bool measure_top(const CHOP_OUTLINE* outline, int left, int bottom, int width, int height, TOP_PROFILE* t) {
  if (!outline || !outline->first_point || outline->next_outline || width > kTopProfileColumns || width <= 0) return false;
  int w = width, m = bottom + height / 2;
  for (int c = 0; c < kTopProfileColumns && c <= w; ++c) t->cell[c] = 0;  // the box's columns and one past
  t->min_x = min_x_start(left, w);
  t->max_x = max_x_start(left);
  int x23 = left + frac(w, 2, 3);
  CROSSING_LIST crossings;
  crossing_list_init(&crossings, 6, true);
  for (const EDGE_POINT* p : ring(outline)) {
    int nx = p->x + p->step_x, ny = p->y + p->step_y;
    if (p->y > m && ny > m) {
      t->min_x = imin(t->min_x, p->x);
      t->max_x = imax(t->max_x, p->x);
      if (p->x != nx) {
        // The column range is half open, so neighbouring steps running the same way do not both
        // fill the column of their shared point.
        for (int c = imin(p->x, nx); c < imax(p->x, nx); ++c) {
          int index = c - left;
          if (index < 0 || index >= w) continue;
          int y = interpolate(p->y, c - p->x, p->step_y, p->step_x);
          t->cell[index] = imax(t->cell[index], y);
        }
      }
    }
    if (crosses_column(p, x23, CROSS_UPPER_CLOSED)) crossing_list_add(&crossings, column_ordinate(p, x23));
  }
  t->length = 0;
  if (t->min_x < t->max_x) {
    int previous = -1;
    for (int c = t->min_x; c < t->max_x; ++c) {
      int index = c - left;
      if (index < 0 || index >= w || t->cell[index] == 0) continue;
      if (previous >= 0) {
        // Empty columns are bridged by a straight line: heights 40 and 43 four columns apart add
        // sqrt(9 + 16) = 5.
        double dy = t->cell[index] - t->cell[previous - left], dc = c - previous;
        t->length += sqrt(dy * dy + dc * dc);
      }
      previous = c;
    }
  }
  t->span = t->max_x - t->min_x;
  crossing_list_sort(&crossings);
  t->lowest_crossing = crossings.count > 0 ? crossings.at[0] : 0;
  return true;
}

}  // namespace

// Answers '2' when steep edges fill the low band on the left and the high band on the right, but
// not the two opposite corners. Only the first outline is read.
int char_shape_test_104(int16_t left, int16_t bottom, int16_t width, int16_t height, CHOP_OUTLINE* const outlines[]) {
  if (!outlines || !outlines[0]) return 0;
  int h = height, xc = left + width / 2;
  int low_lo = bottom + frac(h, 3, 16), low_hi = bottom + frac(h, 5, 16);
  int high_lo = bottom + frac(h, 3, 16) + h / 2, high_hi = bottom + h / 2 + frac(h, 5, 16);
  int left_low = 0, left_high = 0, right_low = 0, right_high = 0;
  for (const EDGE_POINT* p : ring(outlines[0])) {
    bool steep = (p->step_y < 0 && p->step_y < p->step_x) || (p->step_y > 0 && p->step_x < p->step_y);
    if (!steep || p->x == xc) continue;
    if (p->x < xc) {
      left_low += band_overlap(p, low_lo, low_hi);
      left_high += band_overlap(p, high_lo, high_hi);
    } else {
      right_low += band_overlap(p, low_lo, low_hi);
      right_high += band_overlap(p, high_lo, high_hi);
    }
  }
  // With h = 64 the bands are 12 to 20 and 44 to 52 above the bottom, and more than (2 * 8) / 3 =
  // 5 units of steep edge are needed.
  int t = (2 * (h / 8)) / 3;
  return left_low > t && left_high <= t && right_high > t && right_low <= t ? '2' : 0;
}

int char_shape_test_109(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  TOP_PROFILE t;
  if (!measure_top(outline, left, bottom, width, height, &t)) return 0;
  int w = width, h = height;
  // Nothing crosses the two-thirds column near the bottom, so there is no base stroke there: '7'.
  if (bottom + h / 7 < t.lowest_crossing) return '7';
  double a = t.length, s = t.span;
  // A long profile means a rounded top. The taller the box, the less rounding is asked for: w =
  // 30, h = 45 and a span of 40 need a length of 45, not 48.
  if ((a >= 1.2 * s && h > 1.33 * w) || (a >= 1.125 * s && h >= 1.5 * w)) return '2';
  return a < 1.2 * s && h <= 1.33 * w ? 'z' : 0;
}

int char_shape_test_108(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  TOP_PROFILE t;
  if (!measure_top(outline, left, bottom, width, height, &t)) return 0;
  int w = width, h = height;
  if (bottom + h / 7 < t.lowest_crossing) return char_shape_test_97(instance, outline, left, bottom, width, height);
  // Grows a plateau outwards from the middle column while the profile stays within tol of its
  // height there. With a span of 50, run is 40 and tol 4, so a plateau reaching 40 columns is a
  // flat-topped 'z', whatever the length ratio says.
  int c = w / 2;
  int d = t.cell[c];
  int run = static_cast<int>(0.8 * t.span);
  int tol = run / 10;
  auto cell = [&t, w](int k) { return k >= 0 && k <= w && k < kTopProfileColumns ? t.cell[k] : 0; };
  int lo_stop = t.min_x - left, hi_stop = t.max_x - left;
  int kl = c;
  if (!(lo_stop >= c || abs(cell(c - 1) - d) > tol)) {
    kl = c - 1;
    while (kl - 1 >= lo_stop && kl - 1 >= 0 && abs(cell(kl - 1) - d) <= tol) --kl;
  }
  int kr = c;
  if (c < hi_stop && abs(cell(c + 1) - d) <= tol) {
    kr = c + 1;
    while (kr + 1 <= hi_stop && kr + 1 < kTopProfileColumns && abs(cell(kr + 1) - d) <= tol) ++kr;
  }
  if (kr - kl >= run) return 'z';
  double a = t.length, s = t.span;
  if ((a >= 1.2 * s && h > 1.31 * w) || (a >= 1.125 * s && h >= 1.5 * w)) return '2';
  // A rounded top on a low box, or a flat one on a tall box, is contradictory and gets no answer.
  if (a >= 1.2 * s || h > 1.33 * w) return 0;
  return 'z';
}
