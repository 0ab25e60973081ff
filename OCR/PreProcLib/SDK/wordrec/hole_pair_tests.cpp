/*
 * Decides from outline boxes and a few measured widths whether a blob is the sought shape,
 * returning a character code (or 1 in the last test) and 0 for no match. Outlines arrive as a
 * ready array or as a linked list, which list_of_three unpacks into the same array form. Boxes are
 * then compared with the blob's frame to tell the outer outline from its holes, or the bottom and
 * top pieces from the middle one. Some tests also walk the steps of the outlines to see how they
 * cross chosen rows and columns. Nothing is kept between calls.
 */
#include "wordrec/hole_pair_tests.h"

#include <stdlib.h>

#include <initializer_list>

#include "wordrec/shape_frame.h"

namespace {

inline int centre_x(const CHOP_OUTLINE* o) { return (o->box_left + o->box_right) / 2; }
inline int mid_level(const CHOP_OUTLINE* o) { return (o->box_top + o->box_bottom) / 2; }

// The two holes of a three-element array as (lower, upper).
void order_holes(CHOP_OUTLINE* const a[3], int outer, const CHOP_OUTLINE** lower, const CHOP_OUTLINE** upper) {
  const CHOP_OUTLINE* holes[2];
  for (int i = 0, n = 0; i < 3; ++i)
    if (i != outer) holes[n++] = a[i];
  bool later_upper;
  // Equal tops are settled by array position: with the outer outline last, the first hole counts
  // as upper, otherwise the later one.
  if (holes[0]->box_top != holes[1]->box_top) later_upper = holes[1]->box_top > holes[0]->box_top;
  else later_upper = outer != 2;
  *upper = holes[later_upper ? 1 : 0];
  *lower = holes[later_upper ? 0 : 1];
}

// The lower hole may reach up to the middle row of the upper one, and the upper hole's centre must
// lie between the lower one's sides. An upper hole on rows 60 to 90 has its middle at 75, so a
// lower top of 75 passes and 76 fails.
bool placed_as_eight(const CHOP_OUTLINE* lower, const CHOP_OUTLINE* upper) {
  int cx = centre_x(upper);
  return lower->box_top <= mid_level(upper) && lower->box_left <= cx && cx <= lower->box_right;
}

bool complete(CHOP_OUTLINE* const a[3]) { return a && a[0] && a[1] && a[2]; }

// The outer outline is recognised by its left and bottom edges alone; if neither of the first two
// matches, the third is taken unchecked. p and q are in array order, not sorted by height, so the
// tests below treat both alike.
int hole_sizes(const CHOP_OUTLINE* const a[3], int left, int bottom, int width, int height) {
  const CHOP_OUTLINE *p = nullptr, *q = nullptr;
  if (a[0]->box_left == left && a[0]->box_bottom == bottom) {
    p = a[1];
    q = a[2];
  } else if (a[1]->box_left == left && a[1]->box_bottom == bottom) {
    p = a[0];
    q = a[2];
  } else {
    p = a[0];
    q = a[1];
  }
  // A top lying strictly inside the other hole's rows means the two overlap in height, which
  // stacked holes must not.
  if (q->box_top > p->box_top && q->box_bottom < p->box_top) return 0;
  if (q->box_top < p->box_top && p->box_bottom < q->box_top) return 0;
  if (outline_width(p) < width / 5 || outline_width(q) < width / 5 || outline_height(p) < height / 6 ||
      outline_height(q) < height / 6)
    return 0;
  // The overlap is negative for holes that share no columns, which fails. Sides 10 to 30 and 14 to
  // 34 share 16 of a joint 24, and 32 >= 24 gives '8'.
  int overlap = imin(p->box_right, q->box_right) - imax(p->box_left, q->box_left);
  int span = imax(p->box_right, q->box_right) - imin(p->box_left, q->box_left);
  return 2 * overlap >= span ? '8' : 0;
}

bool list_of_three(const CHOP_OUTLINE* first, CHOP_OUTLINE* out[3]) {
  // The count comes first so that both links below can be followed.
  if (outline_count(first) != 3) return false;
  out[0] = const_cast<CHOP_OUTLINE*>(first);
  out[1] = out[0]->next_outline;
  out[2] = out[1]->next_outline;
  return true;
}

}  // namespace

int char_shape_test_105(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const outlines[3]) {
  if (!complete(outlines)) return 0;
  int outer = -1;
  for (int i = 0; i < 3 && outer < 0; ++i)
    if (outline_box_is(outlines[i], left, bottom, width, height)) outer = i;
  if (outer < 0) return 0;
  const CHOP_OUTLINE *lower = nullptr, *upper = nullptr;
  order_holes(outlines, outer, &lower, &upper);
  return placed_as_eight(lower, upper) ? '8' : 0;
}

int char_shape_test_106(int16_t left, int16_t bottom, int16_t height, CHOP_OUTLINE* const outlines[3]) {
  if (!complete(outlines)) return 0;
  // Only the left edge is compared here, with the third outline as the fallback.
  int outer = outlines[0]->box_left == left ? 0 : outlines[1]->box_left == left ? 1 : 2;
  const CHOP_OUTLINE *lower = nullptr, *upper = nullptr;
  order_holes(outlines, outer, &lower, &upper);
  int h = height;
  int levels[3] = {bottom + h / 4, bottom + h / 2, bottom + frac(h, 3, 4)};
  CROSSING_LIST lists[3];
  for (CROSSING_LIST& l : lists) crossing_list_init(&l, 2, false);
  for (const EDGE_POINT* p : ring(outlines[outer]))
    for (int i = 0; i < 3; ++i)
      if (crosses_level(p, levels[i], CROSS_UPPER_CLOSED)) crossing_list_add(&lists[i], level_abscissa(p, levels[i]));
  // The outer outline must be a single span at all three levels. Sorting puts the left crossing
  // first, so the widths below cannot be negative.
  for (CROSSING_LIST& l : lists) {
    if (l.count != 2) return 0;
    crossing_list_sort(&l);
  }
  int w1 = lists[0].at[1] - lists[0].at[0], w3 = lists[2].at[1] - lists[2].at[0];
  // Neither side of a hole's box may exceed the blob's width at a quarter or three quarters of the
  // height; the middle level only has to pass the count.
  for (const CHOP_OUTLINE* hole : {lower, upper}) {
    int hw = outline_width(hole), hh = outline_height(hole);
    if (w1 < hw || w1 < hh || w3 < hw || w3 < hh) return 0;
  }
  return placed_as_eight(lower, upper) ? '8' : 0;
}

int char_shape_test_133(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const outlines[3]) {
  if (!complete(outlines)) return 0;
  return hole_sizes(outlines, left, bottom, width, height);
}

int char_shape_test_132(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  CHOP_OUTLINE* a[3];
  // At height 100 a width of 77 passes and 78 is refused.
  if (!list_of_three(outline, a) || width > 0.775 * height) return 0;
  return hole_sizes(a, left, bottom, width, height);
}

int char_shape_test_115(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height, m = bottom + h / 2, xc = left + w / 2;
  const CHOP_OUTLINE* inner = outline->box_bottom == bottom ? outline->next_outline : outline;
  if (inner->box_top >= m) return 0;
  int count[5] = {}, lo[5], hi[5], level[5];
  for (int k = 1; k <= 4; ++k) {
    level[k] = bottom + frac(h, k, 5);
    lo[k] = min_x_start(left, w);
    hi[k] = max_x_start(left);
  }
  int v = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      for (int k = 1; k <= 4; ++k) {
        if (!crosses_level(p, level[k], CROSS_UPPER_CLOSED)) continue;
        int x = level_abscissa(p, level[k]);
        ++count[k];
        lo[k] = imin(lo[k], x);
        hi[k] = imax(hi[k], x);
      }
      if (crosses_column(p, xc, CROSS_UPPER_CLOSED)) ++v;
    }
  // Four crossings of the centre column fit the bottom and top of the outer outline plus two for
  // the hole. The upper two levels must show one span, while the lower two may also cut the hole,
  // hence up to four.
  if (v != 4 || count[3] != 2 || count[4] != 2 || count[1] > 4 || count[2] > 4) return 0;
  // Mean widths of the lower and upper pair of levels. With low at 30, up must be from 21 to 30.
  int low = (hi[1] + hi[2] - lo[1] - lo[2]) / 2, up = (hi[3] + hi[4] - lo[3] - lo[4]) / 2;
  return low >= up && (2 * low) / 3 < up ? '8' : 0;
}

int char_shape_test_131(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  CHOP_OUTLINE* a[3];
  if (!list_of_three(outline, a)) return 0;
  int w = width, h = height;
  if (h > 512 && h < 1.35 * w) return 0;
  int outer = a[0]->box_left == left && a[0]->box_bottom == bottom   ? 0
              : a[1]->box_left == left && a[1]->box_bottom == bottom ? 1
                                                                     : 2;
  const CHOP_OUTLINE* holes[2];
  for (int i = 0, n = 0; i < 3; ++i)
    if (i != outer) holes[n++] = a[i];
  bool first_lower = holes[0]->box_bottom < holes[1]->box_bottom;
  const CHOP_OUTLINE* lower = holes[first_lower ? 0 : 1];
  const CHOP_OUTLINE* upper = holes[first_lower ? 1 : 0];
  // The band runs from two thirds up the lower hole to one third up the upper one: holes on rows
  // 10 to 40 and 60 to 90 give 30 and 70. It therefore covers the bar between them, where a waist
  // would show.
  int ylo = (lower->box_bottom + 2 * lower->box_top) / 3;
  int yhi = (upper->box_top + 2 * upper->box_bottom) / 3;
  int xs = (lower->box_left + lower->box_right + upper->box_left + upper->box_right) / 4;

  // Rows by their offset from the blob's bottom; rows outside the tables
  // are neither written nor read.
  constexpr int kRows = 512;
  int32_t left_x[kRows] = {}, right_x[kRows] = {};
  auto put = [&](int y, int x, bool to_left) {
    int r = y - bottom;
    if (r < 0 || r >= kRows) return;
    (to_left ? left_x : right_x)[r] = x;
  };
  for (const EDGE_POINT* p : ring(a[outer])) {
    int ny = p->y + p->step_y, nx = p->x + p->step_x;
    if ((p->y < ylo && ny < ylo) || (p->y > yhi && ny > yhi)) continue;
    // The end point alone decides the side, even for an edge that passes xs.
    bool to_left = nx < xs;
    if (p->step_y != 0) {
      for (int r = imax(imin(p->y, ny), ylo); r < imin(imax(p->y, ny), yhi); ++r)
        put(r, interpolate(p->x, r - p->y, p->step_x, p->step_y), to_left);
    } else {
      // A level edge offers two positions; the one nearer the centre is stored.
      put(p->y, to_left ? imax(p->x, nx) : imin(p->x, nx), to_left);
    }
  }
  // The width may vary by less than 8.5 percent of the largest: against 100, a smallest width of
  // 92 passes and 91 fails. An empty band skips the check and leaves '0' as the answer.
  if (ylo < yhi) {
    int smallest = 999999, largest = -1;
    for (int y = ylo; y < yhi; ++y) {
      int r = y - bottom;
      if (r < 0 || r >= kRows) continue;
      int d = right_x[r] - left_x[r];
      smallest = imin(smallest, d);
      largest = imax(largest, d);
    }
    if (0.085 * largest <= largest - smallest) return 0;
  }
  return '0';
}

int char_shape_test_124(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  CHOP_OUTLINE* a[3];
  if (!list_of_three(outline, a)) return 0;
  const CHOP_OUTLINE *low = nullptr, *top = nullptr, *middle = nullptr;
  // Three outlines must fill three different roles; two that claim the same one leave another
  // null, and the check below returns 0. box_top is compared as an inclusive row, hence the - 1.
  for (const CHOP_OUTLINE* o : a) {
    if (o->box_bottom == bottom) low = o;
    else if (o->box_top == bottom + height - 1) top = o;
    else middle = o;
  }
  if (!low || !top || !middle) return 0;
  int w = width, x1 = left + w / 3, x2 = left + frac(w, 2, 3), m = bottom + height / 2;
  int i = 0, j = 0, k = 0, f = 0;
  // i and j count steps passing over the one-third and two-thirds columns, k the upright steps
  // between them. A step passing over both columns counts in i alone.
  for (const EDGE_POINT* p : ring(low)) {
    int nx = p->x + p->step_x, lo = imin(p->x, nx), hi = imax(p->x, nx);
    if (lo < x1 && x1 < hi) ++i;
    else if (lo < x2 && x2 < hi) ++j;
    else if (p->step_x == 0 && x1 < p->x && p->x < x2) ++k;
  }
  for (const EDGE_POINT* p : ring(top))
    if (p->step_y == 0 && abs(p->step_x) > w / 3) ++f;
  // The middle box must exceed a fifth of the bottom piece's box: 40 by 20 gives 160, so an area
  // of 161 is enough.
  bool yes = imax(top->box_bottom, low->box_top) < m && x1 < middle->box_left &&
             (outline_height(low) * outline_width(low)) / 5 < outline_width(middle) * outline_height(middle) &&
             f <= 2 && k <= 3 && i < 3 && j < 5;
  return yes ? 1 : 0;
}
