/*
 * Recognises '0', '6', '9', 'D' and 'Q' from where the outlines cross chosen rows and the centre
 * column. Helpers gather the crossings of all outlines, and a test first checks their number, then
 * sorts them, and only then reads them in pairs as the two edges of a stroke. That order matters,
 * since an index has a meaning only for the expected count. A result of 0 means no decision.
 */
#include "wordrec/hole_centre_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

inline bool two_outlines(const CHOP_OUTLINE* first) { return outline_count(first) == 2; }

// Left and right upper-closed crossings of a level (both ends on one side).
void side_crossings(const CHOP_OUTLINE* first, int level, int x_mid, int* left_n, int* right_n) {
  *left_n = *right_n = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (!crosses_level(p, level, CROSS_UPPER_CLOSED)) continue;
      int nx = p->x + p->step_x;
      // A step that touches or straddles the middle column counts for neither side.
      if (p->x < x_mid && nx < x_mid) ++*left_n;
      if (p->x > x_mid && nx > x_mid) ++*right_n;
    }
}

// Records the middle of the crossing step, not the exact crossing: a step from y = 40 that rises
// by 6 gives 43. Holes are walked too, so a plain ring yields four entries.
void centre_mid_ys(const CHOP_OUTLINE* first, int x_mid, CROSSING_LIST* list) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x_mid, CROSS_LOWER_CLOSED)) crossing_list_add(list, (2 * p->y + p->step_y) / 2);
}

int overlap(int a0, int a1, int b0, int b1) { return imax(0, imin(a1, b1) - imax(a0, b0)); }

}  // namespace

// Compares the hole's place with the outer outline at one and two thirds of the height. Beside the
// hole the outline is wide; on the other side just one stroke may remain, on the left for '6' and
// on the right for '9'.
int char_shape_test_203(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int) {
  if (!two_outlines(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  const int y23 = bottom + frac(h, 2, 3), y3 = bottom + h / 3;
  const CHOP_OUTLINE* outer = outer_by_left(first, left);
  const CHOP_OUTLINE* hole = other_outline(first, outer);
  int i = 0, j = 0, top_min = min_x_start(left, w), top_max = max_x_start(left), low_min = min_x_start(left, w);
  for (const EDGE_POINT* p : ring(outer)) {
    if (crosses_level(p, y23, CROSS_UPPER_CLOSED)) {
      int x = level_abscissa(p, y23);
      ++i;
      top_min = imin(top_min, x);
      top_max = imax(top_max, x);
    }
    if (crosses_level(p, y3, CROSS_UPPER_CLOSED)) {
      ++j;
      low_min = imin(low_min, level_abscissa(p, y3));
    }
  }
  if (!(outline_width(hole) > 0.2 * w)) return 0;
  const bool tall = outline_height(hole) > 0.2 * h;
  // Two crossings, both left of the middle, are the single upper stroke of a '6'; low_min shows
  // that the bowl below reaches into the left third.
  if (tall && hole->box_top < y23 && i == 2 && top_max < x_mid && low_min < left + w / 3) return '6';
  if (tall && hole->box_bottom > y3 && j == 2) return low_min > x_mid && top_min < left + w / 3 ? '9' : 0;
  return 0;
}

int char_shape_test_206(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const* pair) {
  if (!pair || (!pair[0] && !pair[1])) return 0;
  // Either entry may be null. Of two outlines the one further left is used, the first on a tie.
  const CHOP_OUTLINE* o = !pair[1] || (pair[0] && pair[0]->box_left <= pair[1]->box_left) ? pair[0] : pair[1];
  const int w = width, h = height, x_mid = left + w / 2;
  const int low0 = bottom + frac(h, 3, 16), low1 = bottom + frac(h, 5, 16);
  // The upper band is the lower one moved up by half the height.
  const int high0 = low0 + h / 2, high1 = bottom + h / 2 + frac(h, 5, 16);
  int left_low = 0, right_high = 0;
  for (const EDGE_POINT* p : ring(o)) {
    // Signed comparison: steps that rise more than they run right, or fall more than they run
    // left.
    if (!((p->step_y > 0 && p->step_x < p->step_y) || (p->step_y < 0 && p->step_y < p->step_x))) continue;
    int y0 = imin(p->y, p->y + p->step_y), y1 = imax(p->y, p->y + p->step_y);
    if (p->x < x_mid) left_low += overlap(y0, y1, low0, low1);
    else if (p->x > x_mid) right_high += overlap(y0, y1, high0, high1);
  }
  // For h = 96 each band is 12 rows high and the limit is 8: the lower left must exceed it and the
  // upper right must not.
  const int thr = (2 * (h / 8)) / 3;
  return left_low > thr && right_high <= thr ? '6' : 0;
}

// Accepts a '0' whose left side has a long but not full-height vertical step and whose top or
// bottom has a flat one.
int char_shape_test_210(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!two_outlines(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  const CHOP_OUTLINE* outer = outer_by_bottom(first, bottom);
  const EDGE_POINT* p0 = outer->first_point;
  int v = abs(p0->step_y);
  const EDGE_POINT *top = p0, *low = p0;
  for (const EDGE_POINT* p : ring(outer)) {
    if (p->x < x_mid) v = imax(v, abs(p->step_y));
    if (p->y > top->y) top = p;
    if (p->y < low->y) low = p;
  }
  // With h = 100, lengths from 41 to 74 pass; a longer step would be a straight back, a shorter
  // one no clear side.
  if (v >= frac(h, 3, 4) || v <= frac(h, 2, 5)) return 0;
  // Looks at the step that leaves the highest or lowest point; among points of equal height the
  // first one met is kept.
  return abs(top->step_x) > 0.3 * w || abs(low->step_x) > 0.3 * w ? '0' : 0;
}

int char_shape_test_231(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!two_outlines(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  int left_low = 0, right_low = 0;
  side_crossings(first, bottom + h / 3, x_mid, &left_low, &right_low);
  CROSSING_LIST mids;
  crossing_list_init(&mids, 6, false);
  centre_mid_ys(first, x_mid, &mids);
  // Six crossings of the centre column are three horizontal strokes. Both sides must also be
  // present at the lower third.
  if (mids.count != 6 || !left_low || !right_low) return 0;
  crossing_list_sort(&mids);
  int l = 0, r = 0;
  // Entry 3 is the upper edge of the middle stroke. With an edge at 55 and h = 100 the level is
  // 58, where a '6' has outline on the left and none on the right.
  side_crossings(first, mids.at[3] + h / 30, x_mid, &l, &r);
  return l >= 1 && r == 0 ? '6' : 0;
}

// For a single outline with two strokes on the centre column. Entry 3 is the upper edge of the top
// one, and the level just above it must not show outline on the left alone.
int char_shape_test_233(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t, int16_t width,
                        int16_t height) {
  if (!first || first->next_outline) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  CROSSING_LIST mids;
  crossing_list_init(&mids, 6, false);
  centre_mid_ys(first, x_mid, &mids);
  if (mids.count != 4) return 0;
  crossing_list_sort(&mids);
  int l = 0, r = 0;
  side_crossings(first, mids.at[3] + h / 30, x_mid, &l, &r);
  return l == 0 || r >= 1 ? '0' : 0;
}

// Finds a '0' even when its ring is broken: the middle row must cross two strokes set well apart,
// and the centre column must stay free in the middle third.
int char_shape_test_234(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first) return 0;
  const int w = width, h = height, x_mid = left + w / 2, y_mid = bottom + h / 2;
  CROSSING_LIST mid, centre;
  crossing_list_init(&mid, 6, false);
  crossing_list_init(&centre, 6, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_level(p, y_mid, CROSS_LOWER_CLOSED)) crossing_list_add(&mid, (2 * p->x + p->step_x) / 2);
  centre_mid_ys(first, x_mid, &centre);
  if (mid.count != 4 || (centre.count != 2 && centre.count != 4)) return 0;
  crossing_list_sort(&mid);
  crossing_list_sort(&centre);
  const int* c = centre.at;
  const int y3 = bottom + h / 3, y23 = bottom + frac(h, 2, 3);
  // A single stroke on the centre column has to lie in the bottom or the top third, as when the
  // other end of the ring is open.
  if (centre.count == 2 && c[1] >= y3 && c[0] < y23) return 0;
  if (centre.count == 4 && (c[1] >= y3 || c[2] < y23)) return 0;
  // With w = 100 the height must exceed 135 and the inner gap must be at least 35.
  return h > 1.35 * w && mid.at[2] - mid.at[1] >= 0.35 * w ? '0' : 0;
}

int char_shape_test_235(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!two_outlines(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  CROSSING_LIST centre;
  crossing_list_init(&centre, 8, false);
  centre_mid_ys(first, x_mid, &centre);
  if (centre.count != 4) return 0;
  const CHOP_OUTLINE* outer = outer_by_left(first, left);
  if (!outline_box_is(outer, left, bottom, w, h)) return 0;
  const CHOP_OUTLINE* hole = other_outline(first, outer);
  // Middle of the first and last row: bottom = 10 and h = 41 cover rows 10 to 50 and give 30.
  const int centre_y = (h + 2 * bottom - 1) / 2;
  // The narrow '0' is tried first; a shape that fails it can still be a 'D' if its hole reaches
  // from the bottom third into the top third.
  if (h - 1 > 1.5 * (outer->box_right - left) && outline_height(hole) > 1.75 * outline_width(hole) &&
      hole->box_top < outer->box_top && hole->box_bottom > bottom && hole->box_bottom < centre_y &&
      centre_y < hole->box_top)
    return '0';
  return hole->box_top > bottom + frac(h, 2, 3) && hole->box_bottom < bottom + h / 3 ? 'D' : 0;
}

// Compares stroke widths a sixth of the height below and above the middle. Equal widths on both
// sides give '0'; a right stroke that is clearly thicker below, or has merged there, gives 'Q'.
int char_shape_test_216(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t,
                        int16_t height) {
  const int h = height;
  if (h > 749 || !first) return 0;
  const int mid = bottom + h / 2;
  const int levels[4] = {mid - h / 3, mid - h / 6, mid + h / 6, mid + h / 3};
  CROSSING_LIST lists[4];
  for (CROSSING_LIST& l : lists) crossing_list_init(&l, 8, true);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      for (int i = 0; i < 4; ++i)
        if (crosses_level(p, levels[i], CROSS_UPPER_CLOSED)) crossing_list_add(&lists[i], level_abscissa(p, levels[i]));
  for (CROSSING_LIST& l : lists) {
    // The two outer levels are used just for this check, that the shape has outline there at all.
    if (l.count < 2) return 0;
    crossing_list_sort(&l);
  }
  const CROSSING_LIST& a = lists[1];
  const CROSSING_LIST& b = lists[2];
  const int left3 = a.at[1] - a.at[0], left23 = b.at[1] - b.at[0];
  // The widths may differ by less than a fifth of their sum: 10 and 13 agree (3 < 4), 10 and 14 do
  // not.
  const bool agree = abs(left3 - left23) < (left3 + left23) / 5;
  if (a.count >= 4 && b.count >= 4) {
    const int right3 = a.at[a.count - 1] - a.at[a.count - 2], right23 = b.at[b.count - 1] - b.at[b.count - 2];
    // With right23 = 10, a lower width of 18 goes on to 'Q', 12 can still be '0', and 15 is
    // refused because 5 is not below 25 / 5.
    if (right3 <= 1.5 * right23) {
      if (abs(right3 - right23) >= (right3 + right23) / 5) return 0;
      return agree ? '0' : 0;
    }
  } else if (b.count < 4) {
    return 0;
  }
  return agree ? 'Q' : 0;
}
