/*
 * Measures the outlines of a blob and answers with a character code, or 0 when the measurements
 * fit no shape the test knows. Where a test needs it, it first settles which outline is the outer
 * contour and which the inner one. It then walks the ring steps and compares extremes, edge strips
 * or crossing counts with fractions of the blob's width and height. The tests share helpers but no
 * state, so none depends on another having run.
 */
#include "wordrec/ring_tests.h"

#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "wordrec/shape_frame.h"

namespace {

// Of the first two outlines, the one further right is the inner one; ties
// go to the first or the second as each test says. False without a second
// outline (the blob is then no ring).
bool split_pair(const CHOP_OUTLINE* first, bool tie_to_second, const CHOP_OUTLINE** outer,
                const CHOP_OUTLINE** inner) {
  const CHOP_OUTLINE* second = second_outline(first);
  if (!first || !second) return false;
  // With both left edges at 10, the second outline is the inner one if tie_to_second is set,
  // otherwise the first is.
  bool second_inner = tie_to_second ? second->box_left >= first->box_left : second->box_left > first->box_left;
  *inner = second_inner ? second : first;
  *outer = second_inner ? first : second;
  return true;
}

// Rows of a strip touched by the part of the step beyond the column xb
// (below it when below is set, above it otherwise).
void mark_strip(const EDGE_POINT* p, int xb, bool below, int bottom, bool* strip, int rows) {
  int nx = p->x + p->step_x, ny = p->y + p->step_y;
  auto beyond = [&](int x) { return below ? x < xb : x > xb; };
  bool pin = beyond(p->x), nin = beyond(nx);
  if (!pin && !nin) return;
  // A vertical step has both ends on the same side of xb, so its meet value goes unused; the check
  // keeps a zero step_x out of the interpolation.
  int meet = p->step_x != 0 ? interpolate(p->y, xb - p->x, p->step_y, p->step_x) : p->y;
  // For xb 10 with below set, a step from (6, 20) to (14, 24) marks only the rows from 20 up to
  // its meeting height 22.
  int y0 = pin ? p->y : meet, y1 = pin ? (nin ? ny : meet) : ny;
  for (int y = imin(y0, y1); y <= imax(y0, y1); ++y) {
    int r = y - bottom;
    if (r >= 0 && r < rows) strip[r] = true;
  }
}

}  // namespace

// Compares the left and right side of the outer outline at twenty heights. Sides of nearly equal
// length give 'o'; a wandering left side with a straight right one gives 'a'.
int char_shape_test_121(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (outline_count(outline) != 2) return 0;
  const CHOP_OUTLINE* outer = outline->box_left == left ? outline : outline->next_outline;
  const CHOP_OUTLINE* inner = outer == outline ? outline->next_outline : outline;
  int w = width, h = height;
  int r = outer->box_right - inner->box_right;
  // Turns down a right wall that is thin against both the width and the left wall: with w 40, a
  // left wall of 8 and a right wall of 3, both 4 > 3 and 3 < 4 hold.
  if (0.1 * w > r && r < 0.5 * (inner->box_left - outer->box_left)) return 0;
  constexpr int kLevels = 20;
  int y[kLevels], lo[kLevels], hi[kLevels];
  for (int k = 0; k < kLevels; ++k) {
    y[k] = bottom + h / 40 + frac(h, k, 20);
    lo[k] = min_x_start(left, w);
    hi[k] = max_x_start(left);
  }
  for (const EDGE_POINT* p : ring(outer))
    for (int k = 0; k < kLevels; ++k)
      if (crosses_level(p, y[k], CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, y[k]);
        lo[k] = imin(lo[k], x);
        hi[k] = imax(hi[k], x);
      }
  // Lengths of the two sides as polylines through levels 1 to 18; the outermost levels 0 and 19
  // stay out.
  double a = 0, c = 0;
  for (int k = 1; k <= 17; ++k) {
    double dy = y[k + 1] - y[k], dl = lo[k + 1] - lo[k], dh = hi[k + 1] - hi[k];
    a += sqrt(dy * dy + dl * dl);
    c += sqrt(dy * dy + dh * dh);
  }
  int lmin = lo[2], lmax = lo[2], rmin = hi[2], rmax = hi[2];
  for (int k = 2; k <= 18; ++k) {
    lmin = imin(lmin, lo[k]);
    lmax = imax(lmax, lo[k]);
    rmin = imin(rmin, hi[k]);
    rmax = imax(rmax, hi[k]);
  }
  if (0.072 * h > fabs(a - c)) return 'o';
  // At width 40 the left side must spread over more than 4 columns and the right side over less
  // than 2.
  if (0.1 * w < lmax - lmin && 0.05 * w > rmax - rmin) return 'a';
  return 0;
}

// Compares how far up and down the outer ring reaches in the leftmost and rightmost tenth of the
// blob. The strips hold 512 rows, hence the limit on the height.
int char_shape_test_122(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  const CHOP_OUTLINE *outer = nullptr, *inner = nullptr;
  if (h > 512 || h <= 0 || !split_pair(outline, false, &outer, &inner)) return 0;
  int top = bottom + h - 1;
  int gap = top - inner->box_top;
  // With h 100, bottom 0 and an inner outline from 20 to 97, the margins are 20 below and 2 above:
  // 18 > 10 and 2 < 5 give 'U'.
  if (abs((inner->box_bottom - bottom) - gap) > 0.1 * h && gap < 0.05 * h) return 'U';
  bool left_strip[512] = {}, right_strip[512] = {};
  int xl = left + w / 10, xr = left + frac(w, 9, 10);
  for (const EDGE_POINT* p : ring(outer)) {
    mark_strip(p, xl, true, bottom, left_strip, h);
    mark_strip(p, xr, false, bottom, right_strip, h);
  }
  // First and last touched row of the left strip (e, ft) and of the right strip (rb, rt). An
  // untouched strip keeps h and -1.
  int e = h, ft = -1, rb = h, rt = -1;
  for (int r = 0; r < h; ++r) {
    if (left_strip[r]) {
      if (e == h) e = r;
      ft = r;
    }
    if (right_strip[r]) {
      if (rb == h) rb = r;
      rt = r;
    }
  }
  int tg = h - ft;
  double t = 0.05 * h;
  // With h 100, left rows 0 to 99 and right rows 10 to 88 give tg 1, e 0 and differences of 11 and
  // 10, hence 'D'. Rows 12 to 87 on both sides would give '0' below.
  if (tg < t && e < t && ft - rt > t && rb - e > t) return 'D';
  if (tg > t && e > t && ft - rt < t && rb - e < t) return '0';
  return 0;
}

// Accepts '0' on either of two grounds: four long, well-placed steps in the outer ring, or exactly
// four crossings on each of three lines through both rings.
int char_shape_test_123(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const CHOP_OUTLINE* second = second_outline(outline);
  if (!outline || !second) return 0;
  const CHOP_OUTLINE* outer = outline->box_left < second->box_left ? outline : second;
  const CHOP_OUTLINE* inner = outer == outline ? second : outline;
  int w = width, h = height, m = bottom + h / 2, xc = left + w / 2;
  int x3 = left + frac(w, 3, 4);
  // Pulls the column back inside the inner outline: with left 0, w 100 and an inner right edge at
  // 60, x3 moves from 75 to 45.
  if (inner->box_right < x3) x3 = (3 * inner->box_right + left) / 4;
  int bottom_bar = 0, top_bar = 0, left_wall = 0, right_wall = 0;
  const EDGE_POINT *bb = nullptr, *tb = nullptr, *lw = nullptr, *rw = nullptr;
  int k = 0, j = 0, i = 0;
  for (const EDGE_POINT* p : ring(outer)) {
    int ax = abs(p->step_x), ay = abs(p->step_y);
    // The branches exclude each other, so a step that sets a new bar record is not tried as a
    // wall.
    if (p->y < m && ax > bottom_bar) {
      bottom_bar = ax;
      bb = p;
    } else if (p->y > m && ax > top_bar) {
      top_bar = ax;
      tb = p;
    } else if (p->x < xc && ay > left_wall) {
      left_wall = ay;
      lw = p;
    } else if (p->x > xc && ay > right_wall) {
      right_wall = ay;
      rw = p;
    }
    k += crosses_level(p, m, CROSS_STRICT);
    j += crosses_column(p, xc, CROSS_STRICT);
    i += crosses_column(p, x3, CROSS_STRICT);
  }
  if (bb && tb && lw && rw && frac(h, 2, 3) < imin(left_wall, right_wall) &&
      frac(w, 4, 10) < imin(bottom_bar, top_bar) && abs((tb->x + tb->x + tb->step_x) / 2 - xc) < w / 5 &&
      abs((bb->x + bb->x + bb->step_x) / 2 - xc) < w / 5 && lw->x - left < w / 5 && left + w - rw->x < w / 5)
    return '0';
  // The counts carry on from the outer ring, so the totals cover both.
  for (const EDGE_POINT* p : ring(inner)) {
    k += crosses_level(p, m, CROSS_STRICT);
    j += crosses_column(p, xc, CROSS_STRICT);
    i += crosses_column(p, x3, CROSS_STRICT);
  }
  return k == 4 && j == 4 && i == 4 ? '0' : 0;
}

int char_shape_test_125(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  const CHOP_OUTLINE *outer = nullptr, *inner = nullptr;
  if (!split_pair(outline, true, &outer, &inner)) return 0;
  int w = width, h = height;
  // An inner outline with a point in the middle ninth of the box is no open counter.
  for (const EDGE_POINT* p : ring(inner))
    if (bottom + h / 3 < p->y && p->y < bottom + frac(h, 2, 3) && left + w / 3 < p->x && p->x < left + frac(w, 2, 3))
      return 0;
  // The inner box must reach into the outer quarters on all four sides, or just into the outer
  // thirds for image type 1. At h 60 that means below 15 and above 45, or below 20 and above 40.
  int m = 4, o = 3;
  if (shape_image_type(instance) == 1) {
    m = 3;
    o = 2;
  }
  return inner->box_bottom < bottom + h / m && bottom + frac(h, o, m) < inner->box_top &&
                 inner->box_left < left + w / m && left + frac(w, o, m) < inner->box_right
             ? 'O'
             : 0;
}

// Works on the two outlines in pair and ignores the list argument. Each wall may be at most a
// fifth of the blob's size, and the centre lines and the three-quarter column must each be crossed
// four times.
int char_shape_test_126(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const pair[2]) {
  if (!pair || !pair[0] || !pair[1]) return 0;
  const CHOP_OUTLINE* outer = pair[0]->box_left == left ? pair[0] : pair[1];
  const CHOP_OUTLINE* inner = outer == pair[0] ? pair[1] : pair[0];
  int w = width, h = height;
  if (inner->box_left - outer->box_left > w / 5 || outer->box_right - inner->box_right > w / 5 ||
      inner->box_bottom - outer->box_bottom > h / 5 || outer->box_top - inner->box_top > h / 5)
    return 0;
  int m = bottom + h / 2, xc = left + w / 2, x34 = left + frac(w, 3, 4);
  int nm = 0, nc = 0, n34 = 0;
  for (const CHOP_OUTLINE* o : {pair[0], pair[1]})
    for (const EDGE_POINT* p : ring(o)) {
      nm += crosses_level(p, m, CROSS_LOWER_CLOSED);
      nc += crosses_column(p, xc, CROSS_LOWER_CLOSED);
      n34 += crosses_column(p, x34, CROSS_LOWER_CLOSED);
    }
  return nm == 4 && nc == 4 && n34 == 4 ? 'O' : 0;
}

int char_shape_test_157(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int xc = left + width / 2, m = bottom + height / 2;
  int j = 0, i = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      j += crosses_column(p, xc, CROSS_LOWER_CLOSED);
      i += crosses_level(p, m, CROSS_LOWER_CLOSED);
    }
  // A plain ring gives 4 on each line, two from each contour. Mixed counts such as 6 and 4 fall
  // through to 0.
  if (j > 5 && i > 5) return '@';
  return j == 4 && i == 4 ? 'o' : 0;
}

// Tests one outline, the one touching both the left and the bottom edge of the box, for a rounded
// underside: its middle must reach at least as low as its sides.
int char_shape_test_160(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const CHOP_OUTLINE* o = outline;
  while (o && !(o->box_bottom == bottom && o->box_left == left)) o = o->next_outline;
  if (!o) return 0;
  int w = width, h = height, m = bottom + h / 2, x = left + frac(w, 3, 5);
  int crossings = 0;
  int lo_left = min_y_start(bottom, h), lo_mid = lo_left, lo_right = lo_left;
  for (const EDGE_POINT* p : ring(o)) {
    crossings += crosses_column(p, x, CROSS_LOWER_CLOSED);
    if (p->x <= left + w / 4) lo_left = imin(lo_left, p->y);
    else if (p->x <= left + frac(w, 2, 5)) lo_mid = imin(lo_mid, p->y);
    else if (p->x >= left + frac(w, 3, 4)) lo_right = imin(lo_right, p->y);
  }
  // The middle band saw only high points, so a side value stands in for it. With h and w 40, sides
  // of 6 and 4 give 4 and pass; sides of 6 and 1 differ by 5, give 6 and fail.
  if (imax(lo_left, lo_right) < lo_mid && lo_mid >= m)
    lo_mid = lo_right < lo_left && lo_left - lo_right < imin(h, w) / 10 ? lo_right : lo_left;
  return imin(lo_right, lo_left) >= lo_mid && crossings == 2 ? 'o' : 0;
}

// Accepts a nearly square blob of two outlines with at most four crossings in nine evenly spaced
// columns and exactly four in the middle three. At height 40 the width may run from 37 to 44.
int char_shape_test_161(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t, int16_t width,
                        int16_t height) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height;
  if (w > 1.1 * h || h > 1.1 * w) return 0;
  int counts[10] = {};
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      for (int i = 1; i <= 9; ++i) counts[i] += crosses_column(p, left + frac(w, i, 10), CROSS_LOWER_CLOSED);
  for (int i = 1; i <= 9; ++i)
    if (counts[i] > 4) return 0;
  return counts[4] == 4 && counts[5] == 4 && counts[6] == 4 ? 'o' : 0;
}
