/*
 * Separates c, e and G by where the right side of the bowl is open and whether a bar crosses it.
 * Each test stands alone: it takes the outlines and their box, samples edges by row, column or
 * level, and returns a character code or 0 when undecided. The samples come either from crossings
 * of a few fixed lines or from tables indexed relative to the box's corner. Indexes outside a
 * table are dropped, so the size checks at the top of the tests decide which shapes are measured
 * in full.
 */
#include "wordrec/open_bowl_tests.h"

#include <stdlib.h>

#include <initializer_list>

#include "wordrec/shape_frame.h"

namespace {

inline int sign_of(int v) { return v < 0 ? -1 : 1; }

constexpr int kRowTable = 512;

// Signed sums and counts of one side, per row (or per column).
struct SIDE_SUMS {
  // The two borders of a stroke enter with opposite signs, so a count of 2 makes the sum its
  // thickness: outer border at 10, hole at 14, sum 4. Any other count means the sum is no single
  // stroke.
  int32_t sum[kRowTable];
  uint8_t count[kRowTable];
};

void clear_sums(SIDE_SUMS* s, int used) {
  for (int i = 0; i < used && i < kRowTable; ++i) {
    s->sum[i] = 0;
    s->count[i] = 0;
  }
}

void add_sum(SIDE_SUMS* s, int index, int value, int used) {
  if (index < 0 || index >= used || index >= kRowTable) return;
  s->sum[index] += value;
  ++s->count[index];
}

// Ordinates of a column's crossings over every ring (upper-closed, counting list of six).
void column_crossings(const CHOP_OUTLINE* first, int x, CROSSING_LIST* list) {
  crossing_list_init(list, 6, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, CROSS_UPPER_CLOSED)) crossing_list_add(list, column_ordinate(p, x));
}

}  // namespace

int char_shape_test_110(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const pair[2]) {
  if (!pair || !pair[0]) return 0;
  const CHOP_OUTLINE *outer = nullptr, *hole = nullptr;
  // The outer ring is recognised by touching the left edge of the box, as the two may come in
  // either order.
  if (pair[0]->box_left == left) {
    outer = pair[0];
    hole = pair[1];
  } else {
    if (!pair[1]) return 0;  // a lone piece off the left edge is no bowl
    outer = pair[1];
    hole = pair[0];
  }
  int w = width, h = height, xc = left + w / 2, m = bottom + h / 2;
  // A hole reaching above two thirds of the height is the closed eye of an e.
  if (hole && hole->box_top > bottom + frac(h, 2, 3)) return 'e';
  int a = level_at(bottom, 0.6, h), b = level_at(bottom, 0.4, h);
  int v = 100000, u = -1;
  // In the right half, v becomes the lowest end of the edges starting above 0.6 of the height, and
  // u the highest end of those starting below 0.4.
  for (const EDGE_POINT* p : ring(outer)) {
    int nx = p->x + p->step_x, ny = p->y + p->step_y;
    if (nx <= xc) continue;
    if (p->y > a) v = imin(v, ny);
    else if (p->y < b) u = imax(u, ny);
  }
  // Compares the free space above and below the middle. With m = 50, v = 80 and u = 45 the gaps
  // are 30 and 5, so 'G'; equal gaps give 0.
  return imax(v, m) - m > m - imin(u, m) ? 'G' : 0;
}

int char_shape_test_118(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  if (outline_count(outline) != 2 || w > 512 || h > 512) return 0;
  const CHOP_OUTLINE* outer = outline->box_left == left ? outline : outline->next_outline;
  int xc = left + w / 2, m = bottom + h / 2;
  int used = (w > h ? w : h) + 1;  // rows and columns of the box
  SIDE_SUMS lower_side, upper_side;  // left and right halves in the row pass
  clear_sums(&lower_side, used);
  clear_sums(&upper_side, used);
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline) {
    bool is_outer = o == outer;
    for (const EDGE_POINT* p : ring(o)) {
      if (p->step_y == 0) continue;
      SIDE_SUMS* side;
      int sign;
      if (p->x < xc) {
        side = &lower_side;
        sign = is_outer ? -1 : 1;
      } else {
        side = &upper_side;
        sign = p->x > xc && is_outer ? 1 : -1;
      }
      int n = abs(p->step_y), dir = sign_of(p->step_y);
      // Spreads a step over the rows it passes, leaving out its end row, which the next edge
      // enters as its start. Otherwise a vertex would be counted twice and spoil the count of 2.
      for (int i = 0; i < n; ++i) add_sum(side, p->y - bottom + i * dir, sign * interpolate(p->x, i, p->step_x, n), used);
    }
  }
  // Only the rows from 30 to 65 percent of the height are judged, which is 12 to 26 for h = 40.
  int r1 = (30 * h) / 100, r2 = (65 * h) / 100;
  if (r1 > r2) return 0;
  int total = 0, rows = 0;
  for (int r = r1; r <= r2 && r < kRowTable; ++r)
    if (lower_side.count[r] == 2 && lower_side.sum[r] >= 0) {
      total += lower_side.sum[r];
      ++rows;
    }
  if (rows == 0) return 0;
  // A third of the left stroke's mean thickness is the measure of a gap: a mean of 12 makes
  // anything up to 4 thin.
  int thin = (total / rows) / 3;
  int open_rows = 0;
  // A row is open on the right if it has no single stroke there or a thin one. At least half of
  // the range must be open, 7 rows for h = 40.
  for (int r = r1; r <= r2 && r < kRowTable; ++r)
    if (upper_side.count[r] != 2 || (upper_side.sum[r] >= 0 && upper_side.sum[r] <= thin)) ++open_rows;
  if (open_rows < (r2 - r1) / 2) return 0;

  // The same tables now serve the column pass, with the lower and upper halves as sides, so the
  // row sums have to be cleared first.
  clear_sums(&lower_side, used);
  clear_sums(&upper_side, used);
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline) {
    bool is_outer = o == outer;
    for (const EDGE_POINT* p : ring(o)) {
      if (p->step_x == 0) continue;
      SIDE_SUMS* side;
      int sign;
      if (p->y < m) {
        side = &lower_side;
        sign = is_outer ? -1 : 1;
      } else {
        side = &upper_side;
        sign = p->y > m && is_outer ? 1 : -1;
      }
      int n = abs(p->step_x), dir = sign_of(p->step_x);
      for (int i = 0; i < n; ++i) add_sum(side, p->x - left + i * dir, sign * interpolate(p->y, i, p->step_y, n), used);
    }
  }
  // One column with a thin stroke in either half is enough for 'c'.
  for (int c = 0; c < w && c < kRowTable; ++c)
    for (const SIDE_SUMS* s : {&lower_side, &upper_side})
      if (s->count[c] == 2 && s->sum[c] >= 0 && s->sum[c] <= thin) return 'c';
  return 0;
}

int char_shape_test_158(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int h = height;
  if (outline_count(outline) != 1 || h >= 512) return 0;
  int xc = left + width / 2;
  int32_t coverage[kRowTable] = {};
  // Rows outside the table are skipped; a range with from above to, as a horizontal edge gives,
  // covers nothing.
  auto cover = [&](int from, int to) {
    for (int y = from; y <= to; ++y) {
      int r = y - bottom;
      if (r >= 0 && r < kRowTable) ++coverage[r];
    }
  };
  for (const EDGE_POINT* p : ring(outline)) {
    int nx = p->x + p->step_x, ny = p->y + p->step_y;
    if (p->x >= xc && nx >= xc) {
      cover(imax(imin(p->y, ny), bottom), imax(p->y, ny) - 1);
    } else if ((p->x < xc) != (nx < xc)) {
      int yc = interpolate(p->y, xc - p->x, p->step_y, p->step_x);
      cover(imax(yc, bottom), imax(p->y, ny) - 1);
    }
  }
  int count = 0, at[8];
  // Counting goes on past the eight places, so a shape with many runs still fails the test for
  // exactly four.
  auto boundary = [&](int r) {
    if (count < 8) at[count] = r;
    ++count;
  };
  if (coverage[0] != 0) boundary(0);
  for (int r = 1; r < kRowTable; ++r)
    if ((coverage[r] == 0) != (coverage[r - 1] == 0)) boundary(r);
  if (coverage[510] != 0 && coverage[511] != 0) boundary(512);
  // Four boundaries are two covered runs on the right side, and at[1] to at[2] is the gap between
  // them. For boundaries 0, 15, 40, 60 and h = 60 the gap is 25, above 6, so 'c'.
  return count == 4 && at[2] - at[1] > 0.1 * h ? 'c' : 0;
}

int char_shape_test_178(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  // Keeps every column of the box, and the one past it, inside the 720 places of the tables.
  if (w > 719 || !outline) return 0;
  constexpr int kColumns = 720;
  struct PART {
    int32_t lowest[kColumns], highest[kColumns], count[kColumns];
  } lower, upper;
  // Only the box's columns (and one past it) are ever read.
  for (int c = 0; c <= w && c < kColumns; ++c) {
    lower.lowest[c] = upper.lowest[c] = min_y_start(bottom, h);
    lower.highest[c] = upper.highest[c] = max_y_start(bottom);
    lower.count[c] = upper.count[c] = 0;
  }
  int g = bottom + frac(h, 2, 5), xc = left + w / 2;
  // Files a point under its column, below or above the level g at two fifths of the height, so
  // each part keeps its own vertical extent.
  auto enter = [&](int column, int y) {
    if (column < 0 || column >= w) return;
    PART& part = y < g ? lower : upper;
    part.lowest[column] = imin(part.lowest[column], y);
    part.highest[column] = imax(part.highest[column], y);
    ++part.count[column];
  };
  CROSSING_LIST level;
  crossing_list_init(&level, 4, false);
  bool left_stem = false;
  int centre_crossings = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int nx = p->x + p->step_x, ny = p->y + p->step_y;
      if (p->step_x != 0) {
        // The column range is half-open, so the vertex shared by two steps running the same way is
        // entered once. Vertical steps span no column and enter both their ends instead.
        for (int c = imax(imin(p->x, nx), left); c < imax(p->x, nx); ++c)
          enter(c - left, interpolate(p->y, c - p->x, p->step_y, p->step_x));
      } else {
        enter(p->x - left, p->y);
        enter(p->x - left, ny);
      }
      if (crosses_level(p, g, CROSS_LOWER_CLOSED)) crossing_list_add(&level, level_abscissa(p, g));
      int ax = abs(p->step_x), ay = abs(p->step_y);
      // A long, steep edge in the left half marks a straight stem, which rules out a bowl. For h =
      // 60, a step of 3 across and 25 up qualifies: 25 > 20 and 15 < 25.
      if (p->x < xc && nx < xc && ay > h / 3 && 5 * ax < ay) left_stem = true;
      centre_crossings += crosses_column(p, xc, CROSS_UPPER_CLOSED);
    }
  if (level.count < 2 || level.count > 4 || left_stem) return 0;
  crossing_list_sort(&level);
  int c1 = level.at[1], c2 = level.at[2];
  int v, u;
  // With two crossings the level cuts only the left stroke, so the inner range starts right of it
  // and runs to the last column that has lower points. If there is none, the range shrinks to the
  // column v.
  if (level.count == 2) {
    if (c1 >= xc) return 0;
    v = c1 - left + 1;
    if (v >= w - 1) {
      u = w - 1;
    } else {
      u = v;
      for (int c = imin(w - 1, kColumns - 1); c >= v + 1 && c >= 0; --c)
        if (lower.count[c] != 0) {
          u = c;
          break;
        }
    }
  } else {
    // With four crossings the gap between the second and third must contain the box's centre; that
    // gap is the inner range.
    if (level.count == 4 && !(c1 < xc && xc < c2)) return 0;
    v = c1 - left + 1;
    u = c2 - left - 1;
  }
  if (u < v) return 0;
  long upper_sum = 0, lower_sum = 0;
  int upper_n = 0, lower_n = 0;
  for (int c = imax(v, 0); c <= u && c < w; ++c) {
    if (upper.count[c]) {
      upper_sum += upper.highest[c] - upper.lowest[c];
      ++upper_n;
    }
    if (lower.count[c]) {
      lower_sum += lower.highest[c] - lower.lowest[c];
      ++lower_n;
    }
  }
  if (upper_n == 0 || lower_n == 0) return 0;
  // Mean vertical extents over the inner range. A bar above g stretches the upper part from the
  // bar to the top, while an open bowl has only the top stroke there.
  long eu = upper_sum / upper_n, el = lower_sum / lower_n;

  int bar_level = frac(h, 3, 4) + bottom;
  int boundaries = 0, b[4];
  bool previous = false;
  for (int k = 0; k < w && k < kColumns; ++k) {
    // Marks where the upper part reaches three quarters of the height; each change opens or closes
    // a run.
    bool flagged = upper.highest[k] >= bar_level;
    if (flagged != previous) {
      if (boundaries < 4) b[boundaries] = k;
      ++boundaries;
    }
    previous = flagged;
  }
  // Closes a run that reaches the right edge, so that boundaries come in pairs.
  if (previous) {
    if (boundaries < 4) b[boundaries] = w;
    ++boundaries;
  }
  if (boundaries > 4) return 0;
  if (boundaries == 4) {
    // The column midway between the two runs: for boundaries 5, 13, 30, 39 it is 21. An e is
    // accepted if that column has points on both sides of g.
    int d = (b[1] + b[2]) / 2;
    if (d >= 0 && d <= w && upper.lowest[d] >= g && upper.highest[d] >= g && lower.lowest[d] < g &&
        lower.highest[d] < g)
      return 'e';
  }
  // Extents 24 and 10 pass, since 24 >= 15, but then the box must not be tall: 50 by 45 gives 1.11
  // and 'e', 60 by 45 gives 1.33 and 0.
  if (eu >= 1.5 * el) return static_cast<float>(h) / static_cast<float>(w) < 1.2f ? 'e' : 0;
  return outline->next_outline == nullptr && centre_crossings == 4 ? 'c' : 0;
}

int char_shape_test_179(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!outline) return 0;
  int w = width, h = height;
  int xs[3] = {left + w / 3, left + w / 2, left + frac(w, 2, 3)};
  CROSSING_LIST lists[3];
  for (int i = 0; i < 3; ++i) {
    column_crossings(outline, xs[i], &lists[i]);
    // Four crossings are two strokes one above the other, six are three. Any other number in one
    // of the columns ends the test.
    if (lists[i].count != 4 && lists[i].count != 6) return 0;
    crossing_list_sort(&lists[i]);
  }
  int y25 = bottom + frac(h, 2, 5), y23 = bottom + frac(h, 2, 3);
  if (lists[0].count == 4 && lists[1].count == 4 && lists[2].count == 4) {
    // Index 2 is the lower border of the second stroke from below. For a c that is the top arc, so
    // it lies above two thirds in all three columns and is highest in the middle.
    int m1 = lists[0].at[2], m2 = lists[1].at[2], m3 = lists[2].at[2];
    return m1 > y23 && m2 > y23 && m3 > y23 && m2 >= m1 && m2 >= m3 ? 'c' : 0;
  }
  int bars = 0;
  // Here the second stroke is the bar of an e; two of the three columns have to show it above two
  // fifths of the height.
  for (const CROSSING_LIST& l : lists)
    if (l.count == 6 && l.at[2] > y25) ++bars;
  return bars >= 2 ? 'e' : 0;
}

int char_shape_test_180(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!outline) return 0;
  int w = width;
  int xs[2] = {left + w / 2, left + frac(w, 2, 3)};
  CROSSING_LIST lists[2];
  for (int i = 0; i < 2; ++i) {
    column_crossings(outline, xs[i], &lists[i]);
    if (lists[i].count != 4 && lists[i].count != 6) return 0;
    crossing_list_sort(&lists[i]);
  }
  int y23 = bottom + frac(height, 2, 3);
  for (const CROSSING_LIST& l : lists) {
    int middle = l.at[2], largest = l.at[l.count - 1], stroke = l.at[1] - l.at[0];
    // One column suffices. Crossings 0, 6, 25, 31, 54, 60 with h = 60 give middle 25 below 40 and
    // 60 - 25 = 35 against 2 * 6 = 12, so 'e'. Crossings 0, 6, 54, 60 fail because 54 is above 40.
    if (middle < y23 && largest - middle >= 2 * stroke) return 'e';
  }
  return 0;
}
