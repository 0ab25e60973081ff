/*
 * Judges thin marks from outline geometry and the blob's box, giving a character code or 0, or for
 * one test a grade of 1 or 2. The shape tests are independent and keep no state; each walks the
 * linked outlines and measures long steps, or where steps cross chosen rows and columns. The
 * parenthesis tests and the side-stroke test share one mid-height extent, while the '<' test rests
 * on the segment-against-box check. Most limits are fractions of width or height, so they scale
 * with the blob.
 */
#include "wordrec/punctuation_tests.h"

#include <math.h>
#include <stdlib.h>

#include "wordrec/outline_measures.h"
#include "wordrec/shape_frame.h"

namespace {

// a / b as IEEE division gives it, without dividing by zero.
inline float ieee_div(float a, float b) {
  // The NAN for zero over zero fails both comparisons in segment_enters_box, so it ends as a miss
  // and not as a hit.
  if (b != 0.0f) return a / b;
  if (a > 0) return INFINITY;
  return a < 0 ? -INFINITY : NAN;
}

struct MidExtent {
  int lo, hi;
};

// Spans the leftmost to the rightmost crossing over all outlines, so holes and separate pieces
// widen it too. If no step crosses y_mid, the starting bounds come back unchanged.
MidExtent mid_extent(const CHOP_OUTLINE* first, int left, int w, int y_mid) {
  MidExtent m{min_x_start(left, w), max_x_start(left)};
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_level(p, y_mid, CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, y_mid);
        m.lo = imin(m.lo, x);
        m.hi = imax(m.hi, x);
      }
  return m;
}

double perimeter(const CHOP_OUTLINE* first) {
  double sum = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) sum += outline_step_length(o);
  return sum;
}

// Counts edges, not strokes: a column through one solid stroke gives 2, through two stacked
// strokes 4.
int column_count(const CHOP_OUTLINE* first, int x) {
  int n = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, CROSS_UPPER_CLOSED)) ++n;
  return n;
}

}  // namespace

int char_shape_test_195(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (w < 2 * h || bottom <= 69 || bottom + h > 170) return 0;
  int g = 0, k = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const int ax = abs(p->step_x);
      // Flat means a rise under a quarter of the run: a step of (45, 5) passes as 20 < 45, while
      // (45, 12) fails as 48 > 45.
      if (!(4 * abs(p->step_y) < ax)) continue;
      if (ax > w / 2) ++g;
      if (ax > frac(w, 2, 3)) ++k;
    }
  // A bar shows one long flat step on top and one below, hence exactly two over half the width, at
  // least one of them also over two thirds.
  return g == 2 && k >= 1 && k <= 2 ? '-' : 0;
}

int char_shape_test_198(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int) {
  const int w = width, h = height;
  const MidExtent m = mid_extent(first, left, w, bottom + h / 2);
  // A plain thin stroke has a perimeter near 2h, so under 3h it passes at once; otherwise the gap
  // right of the middle must be small. With h = 60 that gap may be at most 10 and the middle must
  // span less than 12.
  return (3.0 * h > perimeter(first) || h >= 6 * (left + w - m.hi)) && m.hi - m.lo < h / 5 ? '(' : 0;
}

int char_shape_test_199(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int) {
  const int w = width, h = height;
  const MidExtent m = mid_extent(first, left, w, bottom + h / 2);
  // Mirror of the '(' test with the gap taken on the left. Here a stroke on the box side has gap
  // 0, whereas the right-hand gap in the '(' test starts at 1.
  return (3.0 * h > perimeter(first) || h >= 6 * (m.lo - left)) && m.hi - m.lo < h / 5 ? ')' : 0;
}

int char_shape_test_200(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height, right = left + w - 1;
  const int x_q = left + w / 4, x_3q = left + frac(w, 3, 4);
  const MidExtent m = mid_extent(first, left, w, bottom + h / 2);
  const int cq = column_count(first, x_q), c3q = column_count(first, x_3q);
  // The middle row must meet ink close to the left side and none from the three-quarter column on,
  // while that column crosses two strokes. With w = 40 and h = 100 the limits are 7.2 and 5, so
  // the stroke may start at most 4 columns in.
  const bool on_left = m.lo - left < 0.18 * w && m.lo - left < 0.05 * h && m.hi < x_3q && c3q == 4;
  const bool on_right =
      !on_left && right - m.hi < 0.18 * w && right - m.hi < 0.05 * h && m.lo > x_q && cq == 4;
  if (!on_left && !on_right) return 0;
  return m.lo == left || m.hi == right ? 2 : 1;
}

bool segment_enters_box(int x1, int y1, int x2, int y2, int x0, int y0, int x3, int y3) {
  // Must come first: the side tests below work on the endless line through the segment, and this
  // overlap check ties their hits to the segment itself. Merely touching a border is a miss.
  if (x0 >= imax(x1, x2) || y0 >= imax(y1, y2) || imin(x1, x2) >= x3 || imin(y1, y2) >= y3) return false;
  auto inside = [&](int x, int y) { return x0 < x && x < x3 && y0 < y && y < y3; };
  if (inside(x1, y1) || inside(x2, y2)) return true;
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  // A vertical segment gets an infinite slope, so x_at returns x1 for any row and y_at finds
  // nothing. For (0,0)-(10,10) against the box (2,4)-(6,8), y_at(2) = 2 misses but y_at(6) = 6
  // hits.
  const float s = ieee_div(static_cast<float>(y2 - y1), static_cast<float>(x2 - x1));
  auto between = [](float v, int a, int b) { return static_cast<float>(a) < v && v < static_cast<float>(b); };
  // y on the vertical sides; an infinite slope times 0 gives no number and no hit.
  auto y_at = [&](int x) {
    float dx = static_cast<float>(x) - fx1;
    if (isinf(s) && dx == 0.0f) return NAN;
    return fy1 + s * dx;
  };
  auto x_at = [&](int y) { return ieee_div(static_cast<float>(y) - fy1, s) + fx1; };
  return between(y_at(x0), y0, y3) || between(y_at(x3), y0, y3) || between(x_at(y0), x0, x3) ||
         between(x_at(y3), x0, x3);
}

int char_shape_test_208(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  // Places a '<' leaves empty: both left corners, a thin strip of the bottom and top edges next to
  // them, and the middle of the right side between the arms. One step entering one zone rejects
  // the blob.
  const int zones[5][4] = {
      {left, bottom, left + w / 5, bottom + h / 5},
      {left, bottom + frac(h, 4, 5), left + w / 5, bottom + h},
      {left + w / 10, bottom, left + frac(w, 3, 10), bottom + h / 20},
      {left + w / 10, bottom + frac(h, 95, 100), left + frac(w, 3, 10), bottom + h},
      {left + frac(w, 4, 5), bottom + frac(h, 5, 12), left + w, bottom + frac(h, 7, 12)},
  };
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      for (const auto& z : zones)
        if (segment_enters_box(p->x, p->y, p->x + p->step_x, p->y + p->step_y, z[0], z[1], z[2], z[3])) return 0;
  return '<';
}

int char_shape_test_217(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first || first->next_outline) return 0;
  const int w = width, h = height;
  const int xs[2] = {left + w / 5, left + frac(w, 4, 5)}, ys[2] = {bottom + h / 5, bottom + frac(h, 4, 5)};
  int counts[4] = {};
  for (const EDGE_POINT* p : ring(first)) {
    for (int i = 0; i < 2; ++i) {
      if (crosses_column(p, xs[i], CROSS_UPPER_CLOSED)) ++counts[i];
      if (crosses_level(p, ys[i], CROSS_UPPER_CLOSED)) ++counts[2 + i];
    }
  }
  int twos = 0;
  for (int c : counts) twos += c == 2;
  // One of the four lines may be disturbed: counts of 2, 2, 4, 2 still pass, 2, 4, 4, 2 do not.
  return twos >= 3 ? '/' : 0;
}

int char_shape_test_219(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (!first || first->next_outline || h < 100 || w > 89) return 0;
  int right_low = 0, right_high = 0, left_low = 0, left_high = 0, steep = 0, leaning = 0;
  const int x1 = left + w / 4, x2 = left + w / 2, x3 = left + frac(w, 7, 8);
  int c1 = 0, c2 = 0, c3 = 0;
  // These bounds are consulted only when four crossings were found, so the starting values never
  // decide the result.
  int lo1 = min_y_start(bottom, h), hi1 = max_y_start(bottom), lo3 = lo1, hi3 = hi1;
  for (const EDGE_POINT* p : ring(first)) {
    // Sorts points in the outer eighths of the width. A '/' may have right-hand points only high
    // up and left-hand points only low down, so right_low and left_high must end at 0.
    if (p->x > left + w - w / 8) {
      if (p->y < bottom + frac(h, 3, 5)) ++right_low;
      else ++right_high;
    } else if (p->x < left + w / 8) {
      if (p->y < bottom + frac(h, 2, 5)) ++left_low;
      else ++left_high;
    }
    if (crosses_column(p, x1, CROSS_UPPER_CLOSED)) {
      int y = column_ordinate(p, x1);
      ++c1;
      lo1 = imin(lo1, y);
      hi1 = imax(hi1, y);
    }
    if (crosses_column(p, x2, CROSS_UPPER_CLOSED)) ++c2;
    if (crosses_column(p, x3, CROSS_UPPER_CLOSED)) {
      int y = column_ordinate(p, x3);
      ++c3;
      lo3 = imin(lo3, y);
      hi3 = imax(hi3, y);
    }
    const int ax = abs(p->step_x), ay = abs(p->step_y);
    // With h = 120, a step of (8, 60) is steep and (20, 60) is leaning. Steep steps must be fewer
    // than leaning ones, or absent, which turns away upright strokes.
    if (ay >= h / 2 && ay >= 6 * ax) ++steep;
    else if (ay >= h / 4 && ay < 6 * ax && ay >= ax) ++leaning;
  }
  const int spread = frac(h, 45, 100);
  // Four crossings at an outer column are accepted if they lie within 45% of the height, as with a
  // small notch; two strokes far apart fail. The middle column needs exactly two unless the blob
  // is at least 2.25 times as tall as wide.
  if (right_low == 0 && right_high > 0 && left_low > 0 && left_high == 0 && (steep == 0 || steep < leaning) &&
      (c1 == 2 || (c1 == 4 && hi1 - lo1 < spread)) &&
      (c2 == 2 || static_cast<float>(h) / static_cast<float>(w) >= 2.25f) &&
      (c3 == 2 || (c3 == 4 && hi3 - lo3 < spread)))
    return '/';
  return 0;
}
