/*
 * Reads a letter made of legs and arches from its outlines by counting where the edge steps cross
 * chosen rows and columns of the blob's box. The tests keep no state between calls, and each
 * answers with a letter code, or 0 when its pattern is not met. The 'u', 'n' and 'a' tests rely on
 * the centre column, the 'h' and 'm' tests tally rows or columns in a local table, and the 'M'
 * test probes columns derived from sorted row crossings. Rows are measured upwards from bottom, so
 * a larger y lies higher.
 */
#include "wordrec/arch_leg_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"
#include "wordrec/split_finders.h"

namespace {

inline bool strictly_crosses_column(const EDGE_POINT* p, int x) { return crosses_column(p, x, CROSS_STRICT); }

// Centre-column crossings shared by the 'u' / 'n' tests.
struct CentreCrossings {
  // widest is the largest horizontal extent of a crossing step; low and high count the steps lying
  // wholly below or wholly above the middle row.
  int count = 0, widest = -1, low = 0, high = 0;
};

// A step that touches or straddles the middle row raises count but neither low nor high, so u_or_n
// then finds no letter. With mid = 100, a step from y = 98 to 103 has this effect.
CentreCrossings centre_crossings(const CHOP_OUTLINE* first, int xc, int mid) {
  CentreCrossings c;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (!strictly_crosses_column(p, xc)) continue;
      int ny = p->y + p->step_y;
      ++c.count;
      c.widest = imax(c.widest, abs(p->step_x));
      if (p->y < mid && ny < mid) ++c.low;
      if (p->y > mid && ny > mid) ++c.high;
    }
  return c;
}

// Two crossings are the lower and upper edge of one stroke: both below the middle make the bowl of
// a 'u', both above it the arch of an 'n'. A crossing step as wide as limit counts as a long flat
// edge and refuses both letters.
int u_or_n(const CentreCrossings& c, int limit) {
  if (c.widest >= limit) return 0;
  if (c.count == 2 && c.low == 2) return 'u';
  if (c.count == 2 && c.high == 2) return 'n';
  return 0;
}

// Crossing abscissae of a level over every ring.
void level_crossings(const CHOP_OUTLINE* first, int level, CROSSING_RULE rule, CROSSING_LIST* list) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_level(p, level, rule)) crossing_list_add(list, level_abscissa(p, level));
}

void column_crossings(const CHOP_OUTLINE* first, int x, CROSSING_RULE rule, CROSSING_LIST* list) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, rule)) crossing_list_add(list, column_ordinate(p, x));
}

}  // namespace

int char_shape_test_134(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int32_t* stroke_width) {
  if (stroke_width) *stroke_width = -1;
  if (!first) return 0;
  int w = width, h = height, xc = left + w / 2, mid = bottom + h / 2;
  CentreCrossings c = centre_crossings(first, xc, mid);
  if (stroke_width) {
    CROSSING_LIST l;
    crossing_list_init(&l, 4, false);
    level_crossings(first, mid, CROSS_UPPER_CLOSED, &l);
    if (l.count == 4) {
      // Sorted, the four abscissae are the left and right edges of two strokes. For 10, 30, 70, 94
      // the result is (30 + 94 - 10 - 70) / 2 = 22, the mean of 20 and 24. It is stored even when
      // no letter is found.
      crossing_list_sort(&l);
      *stroke_width = (l.at[1] + l.at[3] - l.at[0] - l.at[2]) / 2;
    }
  }
  return u_or_n(c, w / 3);
}

int char_shape_test_137(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!first) return 0;
  int w = width, h = height;
  // Same decision as char_shape_test_134 with a wider limit: for w = 100 a crossing step may span
  // 59 columns here, but only 32 there.
  return u_or_n(centre_crossings(first, left + w / 2, bottom + h / 2), frac(3, w, 5));
}

int char_shape_test_136(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first) return 0;
  int w = width, h = height, xc = left + w / 2;
  // The two limits overlap, so a short step inside the 45 to 55 % band counts in both k and i,
  // while one spanning the whole band counts in neither. The exact counts asked for below
  // therefore turn down a stroke lying at mid-height.
  int lo = static_cast<int>(0.45 * h + bottom), hi = static_cast<int>(0.55 * h + bottom);
  int j = 0, k = 0, i = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (!strictly_crosses_column(p, xc)) continue;
      int ny = p->y + p->step_y;
      ++j;
      if (p->y > lo && ny > lo) ++k;
      if (p->y < hi && ny < hi) ++i;
    }
  if (j == 2 && i == 2) return k == 0 ? 'u' : 0;
  if (i == 0 && j == 2) return k == 2 ? 'n' : 0;
  // Four crossings split evenly, two in the upper part and two in the lower, stand for two
  // separate strokes over the centre, read as 'a'.
  if (k == 2 && j == 4 && i == 2) return 'a';
  return 0;
}

int char_shape_test_148(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first) return 0;
  int w = width, h = height, xc = left + w / 2, mid = bottom + h / 2;
  int crossings_mid = 0, crossings_centre = 0;
  // Extremes of ordinates start from the y sentinels (they started from
  // the x ones, which need not lie outside the box's rows).
  int y_max = max_y_start(bottom), y_min = min_y_start(bottom, h);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (crosses_level(p, mid, CROSS_LOWER_CLOSED)) ++crossings_mid;
      if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
        ++crossings_centre;
        int y = column_ordinate(p, xc);
        y_max = imax(y_max, y);
        y_min = imin(y_min, y);
      }
    }
  // Four crossings of the middle row give two legs, and the centre column may meet only one
  // stroke, which must lie wholly above 70 % of the height.
  if (crossings_mid != 4 || crossings_centre != 2 || !(y_min > bottom + 0.7 * h)) return 0;
  const CHOP_OUTLINE* second = second_outline(first);
  if (!second) return 0;  // the rule compares two outlines
  int t1 = first->box_top, t2 = second->box_top;
  // Compares three heights: the upper centre crossing and the tops of the first two outlines. With
  // h = 200, values of 185, 198 and 190 spread over 13 rows, within the 20 allowed.
  int hi = imax(y_max, imax(t1, t2)), lo = imin(y_max, imin(t1, t2));
  if (hi - lo <= 0.1 * h && abs(first->box_bottom - second->box_bottom) <= 0.1 * h) return 'n';
  return 0;
}

int char_shape_test_169(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first || first->next_outline) return 0;
  int w = width, h = height;
  if (h < 180 || bottom < -10) return 0;
  constexpr int kFirstRow = 5, kRows = 30;
  int count[kRows] = {}, second[kRows] = {}, third[kRows] = {};
  for (const EDGE_POINT* p : ring(first)) {
    int ny = p->y + p->step_y;
    int16_t d0 = static_cast<int16_t>(p->y - bottom), d1 = static_cast<int16_t>(ny - bottom);
    if (!((d0 > 5 || d1 > 5) && (d0 < 35 || d1 < 35) && p->y != ny)) continue;
    // Only rows 5 .. 34 above the bottom are tallied.
    int from = imax(imin(p->y, ny), bottom + kFirstRow), to = imin(imax(p->y, ny), bottom + kFirstRow + kRows - 1);
    // Both end rows are included, so a row holding a vertex shared by two sloping steps is counted
    // by both and may miss the exact four crossings required later.
    for (int r = from; r <= to; ++r) {
      int d = r - bottom - kFirstRow;
      // Interpolates from the lower end whichever way the step runs, so an edge gives the same
      // abscissa in both directions.
      int x = p->step_y > 0 ? p->x + ((r - p->y) * p->step_x) / p->step_y
                            : p->x + p->step_x + ((r - ny) * p->step_x) / p->step_y;
      // Abscissae are kept in the order the ring meets them, not sorted, so the gap taken from
      // them below is signed.
      if (count[d] == 1) second[d] = x;
      else if (count[d] == 2) third[d] = x;
      ++count[d];
    }
  }
  int rows = 0, gap_min = 0, gap_row = -1;
  for (int d = 0; d < kRows; ++d) {
    if (count[d] != 4) continue;
    ++rows;
    int gap = third[d] - second[d];
    if (gap_row < 0 || gap < gap_min) {
      gap_min = gap;
      gap_row = d + kFirstRow;
    }
  }
  // More than 20 of the 30 rows must show four crossings, and the narrowest gap must exceed a
  // fifth of the width and lie 8 to 19 rows above the bottom. For w = 100 the gap must be at least
  // 21.
  if (rows > 20 && w < 5 * gap_min && gap_row >= 8 && gap_row <= 19) return 'h';
  return 0;
}

int char_shape_test_159(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  // The column table holds 720 entries; a wider box is answered 'm' at once, before the outlines
  // are looked at.
  if (w > 719) return 'm';
  if (!first) return 0;
  constexpr int kColumns = 720;
  int32_t cover[kColumns] = {};
  int mid = bottom + h / 2;
  auto add = [&](int from, int to) {  // columns from .. to - 1, inside the table
    for (int x = imax(from, left); x < to; ++x) {
      int k = x - left;
      if (k >= kColumns) break;
      ++cover[k];
    }
  };
  CROSSING_LIST mids;
  crossing_list_init(&mids, 6, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int nx = p->x + p->step_x, ny = p->y + p->step_y;
      if (crosses_level(p, mid, CROSS_LOWER_CLOSED)) crossing_list_add(&mids, (p->x + nx) / 2);
      if (p->step_x == 0) continue;
      bool p_up = p->y >= mid, n_up = ny >= mid;
      if (p_up && n_up) {
        add(imin(p->x, nx), imax(p->x, nx));
      } else if (p_up != n_up) {
        // Only the part of the step above the middle row may cover columns, so the step is cut
        // where it meets that row.
        int xm = interpolate(p->x, mid - p->y, p->step_x, p->step_y);
        int xu = p_up ? p->x : nx;
        add(imin(xm, xu), imax(xm, xu));
      }
    }
  // Three legs have six edges on the middle row. The ratio f below compares the two spaces between
  // the legs: edges 10, 30, 60, 80, 112, 130 give 30 / 32, about 0.94.
  if (mids.count != 6) return 0;
  crossing_list_sort(&mids);
  const int32_t* m = mids.at;
  // Two midpoints in one place give no ratio: no three balanced legs.
  if (m[4] == m[3]) return 0;
  float f = static_cast<float>(m[2] - m[1]) / static_cast<float>(m[4] - m[3]);
  if (f >= 2 || f <= 0.5f || m[0] - left > 0.1 * h || left + w - m[5] > 0.1 * h) return 0;
  int bounds[16], n = 0;
  // Goes on counting past 16 without storing, so the check on n can turn down a table with too
  // many changes.
  auto boundary = [&](int k) {
    if (n < 16) bounds[n] = k;
    ++n;
  };
  boundary(0);
  for (int k = 1; k < kColumns; ++k)
    if ((cover[k] == 0) != (cover[k - 1] == 0)) boundary(k);
  if (cover[kColumns - 1] == 0) boundary(kColumns);
  if (n > 16 || n < 2) return 0;
  int last = bounds[n - 2] > 0.9 * h ? n - 3 : n - 1;
  int u = -1;
  for (int q = 3; q <= last; q += 2) u = imax(u, bounds[q] - bounds[q - 1]);
  if (u > 0.1 * h) return 0;
  if (u <= 0.07 * h) return 'm';
  return f > 0.65f && f <= 1.55f ? 'm' : 0;
}

int char_shape_test_129(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  if (char_shape_test_2(const_cast<sdk_instance*>(instance), first, left, bottom, width, height)) return 'M';
  int w = width, h = height;
  if (w < h || w > 1.4 * h || !first) return 0;
  int yt = bottom + frac(5, h, 6), yb = bottom + h / 5;
  CROSSING_LIST top, low;
  crossing_list_init(&top, 8, false);
  crossing_list_init(&low, 8, false);
  level_crossings(first, yt, CROSS_LOWER_CLOSED, &top);
  level_crossings(first, yb, CROSS_LOWER_CLOSED, &low);
  if (top.count != 4 || !(low.count == 5 || low.count == 6 || low.count == 8)) return 0;
  crossing_list_sort(&top);
  crossing_list_sort(&low);
  const int32_t* t = top.at;
  const int32_t* b = low.at;
  // Sums of two gap edges, that is, doubled gap centres, which lets the order of the three gaps be
  // compared without rounding.
  int g = t[1] + t[2], fl = b[1] + b[2], hr;
  if (low.count == 8) {
    // Eight crossings are four strokes at the foot. The middle gap must be no wider than either
    // side gap and must lie within the gap found at the top.
    if (b[2] - b[1] < b[4] - b[3] || b[6] - b[5] < b[4] - b[3] || b[3] < t[1] || t[2] < b[4]) return 0;
    hr = b[5] + b[6];
  } else {
    hr = b[3] + b[4];
  }
  if (g < fl || hr < g) return 0;
  int lines[3] = {fl / 2, g / 2, hr / 2};
  int upper[3];
  for (int i = 0; i < 3; ++i) {
    CROSSING_LIST c;
    crossing_list_init(&c, 8, false);
    column_crossings(first, lines[i], CROSS_LOWER_CLOSED, &c);
    if (c.count != 2) return 0;
    crossing_list_sort(&c);
    upper[i] = c.at[1];
  }
  int high = bottom + frac(2, h, 3);
  // Over the two side gaps the ink must reach at least two thirds of the height, while over the
  // top gap it must end by six tenths: two high shoulders with a notch between them.
  if (upper[0] >= high && upper[2] >= high && upper[1] <= bottom + frac(6, h, 10)) return 'M';
  return 0;
}
