/*
 * Recognises letters made of a stem with arms, bars or loops by counting where outline steps cross
 * chosen lines and by comparing how far the outlines reach. Each test turns the blob's box into
 * probe lines at fractions of its width and height, walks the rings of the outline list, and gives
 * the character it confirms or 0. The tests keep no state between calls, so they can run in any
 * order. Two of them take single-outline blobs only, and the last one needs exactly three
 * outlines.
 */
#include "wordrec/bar_arm_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

inline bool single(const CHOP_OUTLINE* first) { return first && !first->next_outline; }
inline bool strict_level(const EDGE_POINT* p, int y) { return crosses_level(p, y, CROSS_STRICT); }
inline bool strict_column(const EDGE_POINT* p, int x) { return crosses_column(p, x, CROSS_STRICT); }

// Crossings of a vertical line for the 'L' tests.
struct LegCount {
  // widest starts at -1, so a line that no step crosses cannot pass a minimum width.
  int crossings = 0, widest = -1, below = 0, above = 0;
};

}  // namespace

// Looks for the long flat edges of a bottom bar. A step counts when it starts in the lowest third,
// spans more than three quarters of the width and passes the column at two thirds. With left 0 and
// width 120, a step from x 10 to 105 counts, as 95 is over 90 and it passes 80. A bar's upper and
// lower edges give two such steps, hence 'E' for one or two, 'F' for none and 0 for more.
int char_shape_test_113(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!single(first)) return 0;
  int w = width, h = height, xv = left + frac(2, w, 3), long_flat = frac(3, w, 4), low = bottom + h / 3;
  int bars = 0;
  for (const EDGE_POINT* p : ring(first)) {
    if (p->y >= low) continue;
    int nx = p->x + p->step_x;
    if ((p->step_x > long_flat && p->x < xv && xv < nx) || (p->step_x < -long_flat && nx < xv && xv < p->x)) ++bars;
  }
  if (bars == 0) return 'F';
  return bars <= 2 ? 'E' : 0;
}

int char_shape_test_114(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t, int16_t width,
                        int16_t) {
  if (!single(first)) return 0;
  int w = width, xv = left + frac(2, w, 3), long_flat = frac(3, w, 4);
  int i = 0, j = 0;
  for (const EDGE_POINT* p : ring(first)) {
    if (!strict_column(p, xv)) continue;
    ++i;
    if (abs(p->step_x) > long_flat) ++j;
  }
  // Two arms have four edges on this column, one arm has two. The 'F' test comes first, so two
  // long edges among four crossings still give 'F'; 'r' needs exactly two long ones.
  if (j == 4 || i == 4) return 'F';
  return j == 2 ? 'r' : 0;
}

int char_shape_test_140(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int32_t* detached) {
  if (!first) return 'E';
  int w = width, h = height, xc = left + w / 2, mid = bottom + h / 2;
  int y23 = bottom + frac(2, h, 3), y13 = bottom + h / 3;
  const CHOP_OUTLINE* piece = nullptr;
  int g23 = 0, g13 = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    // Picks a piece lying wholly in the right half with its top below the middle. Of several, the
    // one reaching furthest right is kept.
    if (o->box_left >= xc && o->box_top < mid && (!piece || o->box_right > piece->box_right)) piece = o;
    for (const EDGE_POINT* p : ring(o)) {
      if (p->x < xc || p->x + p->step_x < xc) continue;
      if (strict_level(p, y23)) ++g23;
      if (strict_level(p, y13)) ++g13;
    }
  }
  if (piece) {
    if (outline_width(piece) > h / 3 || outline_height(piece) > h / 3) return 0;
    int y34 = bottom + frac(3, h, 4), y15 = bottom + h / 5, y14 = bottom + h / 4;
    int j = 0;
    CROSSING_LIST fifth;
    crossing_list_init(&fifth, 4, false);
    int ux = max_x_start(left), gx = min_x_start(left, w), vx = max_x_start(left);
    // Measures the remaining outlines without the piece. They must look like a plain stem, with
    // two crossings both at three quarters and at one fifth of the height.
    for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
      if (o == piece) continue;
      for (const EDGE_POINT* p : ring(o)) {
        if (crosses_level(p, y34, CROSS_LOWER_CLOSED)) ++j;
        if (crosses_level(p, y15, CROSS_LOWER_CLOSED)) crossing_list_add(&fifth, level_abscissa(p, y15));
        ux = imax(ux, p->x);
        gx = imin(gx, p->x);
        if (p->y < y14) vx = imax(vx, p->x);
      }
    }
    if (fifth.count != 2 || j != 2) return 0;
    crossing_list_sort(&fifth);
    // The piece counts as detached when it stands clear of the foot. If the rest spans 0 to 80 and
    // its foot ends at 40, a piece starting at 70 leaves 30, more than both 20 and 26. detached is
    // written on this path only, so the caller must set it beforehand.
    if ((ux - gx) / 4 < piece->box_left - vx && (ux - gx) / 3 < piece->box_left - fifth.at[1]) {
      if (detached) *detached = 1;
      return 0;
    }
  }
  return g23 == 0 && g13 == 0 ? 'E' : 0;
}

int char_shape_test_138(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  int w = width, h = height, xc = left + w / 2, mid = bottom + h / 2;
  int y34 = bottom + frac(3, h, 4), y910 = bottom + frac(9, h, 10), y25 = bottom + frac(2, h, 5);
  LegCount c;
  int s34 = 0, s910 = 0;
  CROSSING_LIST l25;
  crossing_list_init(&l25, 4, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int nx = p->x + p->step_x, ny = p->y + p->step_y;
      if (strict_column(p, xc)) {
        ++c.crossings;
        c.widest = imax(c.widest, abs(p->step_x));
        if (p->y < mid && ny < mid) ++c.below;
      }
      if (p->x > xc && nx > xc) {
        if (strict_level(p, y34)) ++s34;
        if (strict_level(p, y910)) ++s910;
      }
      if (strict_level(p, y25)) crossing_list_add(&l25, level_abscissa(p, y25));
    }
  // Four crossings at two fifths of the height mean two strokes, and the gap between the second
  // and third must exceed half the width. The centre line may meet only the foot, and nothing may
  // cross the two upper levels right of the centre.
  if (l25.count != 4) return 0;
  crossing_list_sort(&l25);
  if (frac(2, w, 5) < c.widest && c.crossings == 2 && c.below == 2 && s34 == 0 && s910 == 0 &&
      w / 2 < l25.at[2] - l25.at[1])
    return 'L';
  return 0;
}

int char_shape_test_139(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  int w = width, h = height, xv = left + frac(2, w, 3), mid = bottom + h / 2;
  int y13 = bottom + h / 3, y23 = bottom + frac(2, h, 3);
  LegCount c;
  int s13 = 0, sm = 0;
  CROSSING_LIST l23;
  crossing_list_init(&l23, 2, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int nx = p->x + p->step_x, ny = p->y + p->step_y;
      if (strict_column(p, xv)) {
        ++c.crossings;
        c.widest = imax(c.widest, abs(p->step_x));
        if (p->y < mid && ny < mid) ++c.below;
        if (p->y > mid && ny > mid) ++c.above;
      }
      if (p->x > xv && nx > xv) {
        if (strict_level(p, y13)) ++s13;
        if (strict_level(p, mid)) ++sm;
      }
      if (strict_level(p, y23)) crossing_list_add(&l23, level_abscissa(p, y23));
    }
  // Unlike the test before it, this one wants a single stroke at two thirds of the height, ending
  // left of the probe column. The count check also ensures that at[1] is filled.
  if (l23.count != 2) return 0;
  crossing_list_sort(&l23);
  if (frac(2, w, 5) < c.widest && c.crossings == 2 && c.below == 2 && c.above == 0 && s13 == 0 && sm == 0 &&
      l23.at[1] < xv)
    return 'L';
  return 0;
}

int char_shape_test_141(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t,
                        int16_t height) {
  int h = height, y710 = bottom + frac(7, h, 10), y12 = bottom + h / 2;
  int top = -99999999, middle = -99999999, low = -99999999;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->y >= y710) top = imax(top, p->x);
      else if (p->y >= y12) middle = imax(middle, p->x);
      else low = imax(low, p->x);
    }
  double t = static_cast<double>(top) - left;
  // Reaches are measured from the left side of the box. With top 50, low 18 and middle 30 the
  // answer is 'f', since 50 exceeds 45 and 32.5 exceeds 30.
  if (t > 2.5 * (static_cast<double>(low) - left) && 0.65 * t > static_cast<double>(middle) - left) return 'f';
  return 0;
}

int char_shape_test_184(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height, top_row = bottom + h - 1;
  int e = -1, f = -1;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->step_y != 0) continue;
      if (p->y == bottom) e = imax(e, abs(p->step_x));
      if (p->y == top_row) f = imax(f, abs(p->step_x));
    }
  // A value still at -1 means that the row holds no horizontal step.
  if (e < 0 || f < 0) return 0;
  return w / 4 < imin(e, f) ? 'S' : 0;
}

int char_shape_test_173(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height, mid = bottom + h / 2;
  constexpr int kColumns = 750;
  if (h < 128 || w > kColumns || w >= h || !first) return 0;
  if (outline_count(first) != 3) return 0;
  const CHOP_OUTLINE *outer = nullptr, *lower = nullptr, *upper = nullptr;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    // The three outlines are told apart by their bottoms alone: the outer one touches the box, and
    // the loops start below or above the middle.
    if (o->box_bottom == bottom) outer = o;
    else if (o->box_bottom < mid) lower = o;
    else upper = o;
  }
  if (!outer || !lower || !upper) return 0;
  if (outline_height(upper) > outline_height(lower)) return 0;
  int overlap = imin(upper->box_right, lower->box_right) - imax(upper->box_left, lower->box_left);
  if (overlap < outline_height(upper) / 2.0) return 0;
  int32_t steps[kColumns] = {}, highest[kColumns];
  for (int32_t& v : highest) v = max_y_start(bottom);
  int x9 = max_x_start(left), y23 = bottom + frac(2, h, 3);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->y > y23) x9 = imax(x9, p->x);
      int nx = p->x + p->step_x;
      // Columns of the table only: the box may not hold every point.
      for (int x = imax(imin(p->x, nx), left); x < imax(p->x, nx) && x - left < kColumns; ++x) {
        int c = x - left;
        ++steps[c];
        highest[c] = imax(highest[c], interpolate(p->y, x - p->x, p->step_y, p->step_x));
      }
    }
  int starts[3] = {frac(2, w, 3), static_cast<int>(0.725 * w), static_cast<int>(0.9 * w)};
  // Tries three columns as the left limit of the arm. Right of the column nothing may rise above
  // seven tenths of the height. Left of it, back to the middle, columns with exactly two edges
  // must peak between one fifth and one half.
  for (int k : starts) {
    int e = max_y_start(bottom);
    for (int c = k + 1; c <= w - 1 && c < kColumns; ++c) e = imax(e, highest[c]);
    if (e > bottom + frac(7, h, 10)) continue;
    int f = max_y_start(bottom);
    for (int c = imin(k - 1, kColumns - 1); c >= w / 2 + 1; --c)
      if (steps[c] == 2) f = imax(f, highest[c]);
    if (bottom + h / 5 < f && f < mid) return '&';
  }
  // Otherwise a wide free space at the upper right, over a fifth of both width and height, also
  // decides for '&'.
  int d = left + w - x9;
  return w / 5 < d && h / 5 < d ? '&' : 0;
}
