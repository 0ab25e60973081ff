/*
 * Recognises single characters from the position of their holes and the course of the outer
 * outline, and returns the character code or 0 for no decision. Some tests take the linked
 * outlines and find the outer one by its box; the others work on outlines the caller has already
 * picked out. Distances are compared with fractions of the blob's width or height, so the limits
 * scale with the character. The tests keep no state between calls.
 */
#include "wordrec/hole_band_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

// Length of the steep steps' vertical overlap with the band (lo, hi),
// summed per side of the centre line.
struct BAND_SUMS {
  int left, right;
};

// The comparison is signed: a rising step fails only if it runs right at least as far as it
// climbs, a falling one only if it runs left at least as far as it drops. So (3, 8) counts and (8,
// 3) does not.
bool steep_for_bands(const EDGE_POINT* p) {
  return (p->step_y > 0 && p->step_y > p->step_x) || (p->step_y < 0 && p->step_y < p->step_x);
}

// Works the same for rising and falling steps. A step from 10 to 30 against the band 20 to 40
// gives 10; merely touching the band gives 0.
int band_overlap(const EDGE_POINT* p, int lo, int hi) {
  int y0 = p->y, y1 = p->y + p->step_y;
  int a = imin(y0, y1), b = imax(y0, y1);
  if (!(lo < b && a < hi)) return 0;
  return imin(b, hi) - imax(a, lo);
}

// The left side measured over one band, the right over the other.
BAND_SUMS band_sums(const CHOP_OUTLINE* o, int centre, int left_lo, int left_hi, int right_lo, int right_hi) {
  BAND_SUMS s{0, 0};
  for (const EDGE_POINT* p : ring(o)) {
    if (!steep_for_bands(p)) continue;
    // The step's start point alone decides the side, and a start exactly on the centre column adds
    // to neither.
    if (p->x < centre) s.left += band_overlap(p, left_lo, left_hi);
    else if (p->x > centre) s.right += band_overlap(p, right_lo, right_hi);
  }
  return s;
}

// Of two outlines, the one further right is the inner one (the first on a tie).
const CHOP_OUTLINE* inner_of(CHOP_OUTLINE* const pair[2], const CHOP_OUTLINE** outer) {
  bool second = pair[1]->box_left > pair[0]->box_left;
  *outer = pair[second ? 0 : 1];
  return pair[second ? 1 : 0];
}

}  // namespace

// Needs an outer outline that fills the box and two holes, one above the other. The outer outline
// is sampled row by row to compare the waist with the lobes: a straight back without a waist gives
// 'B', a waist on both sides '8'.
int char_shape_test_61(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t* narrow_upper) {
  if (outline_count(outline) != 3) return 0;
  const CHOP_OUTLINE* all[3] = {outline, outline->next_outline, outline->next_outline->next_outline};
  int outer = -1;
  for (int i = 0; i < 3 && outer < 0; ++i)
    if (outline_box_is(all[i], left, bottom, width, height)) outer = i;
  if (outer < 0) return 0;
  const CHOP_OUTLINE* holes[2];
  for (int i = 0, n = 0; i < 3; ++i)
    if (i != outer) holes[n++] = all[i];
  const CHOP_OUTLINE* upper;
  // One hole must lie entirely above the other; holes that share rows are refused.
  if (holes[0]->box_bottom > holes[1]->box_top) upper = holes[0];
  else if (holes[1]->box_bottom > holes[0]->box_top) upper = holes[1];
  else return 0;

  int w = width, h = height, xc = left + w / 2;
  int low_band = bottom + h / 3, high_band = bottom + frac(h, 2, 3);
  // Extremes per third of the height: e and g are the outer edges of the lower part, o and t those
  // of the upper part, m and l the innermost points of the middle part.
  int e = min_x_start(left, w), m = max_x_start(left), o = min_x_start(left, w);
  int g = max_x_start(left), l = min_x_start(left, w), t = max_x_start(left);
  int back_strokes = 0;
  for (const EDGE_POINT* p : ring(all[outer])) {
    int y0 = p->y, y1 = p->y + p->step_y;
    if (p->step_y != 0) {
      // The upper end is excluded, so two steps that meet at a row do not both sample it. Going
      // through the rows lets a long step count in each third it passes.
      for (int y = imin(y0, y1); y < imax(y0, y1); ++y) {
        int x = interpolate(p->x, y - y0, p->step_x, p->step_y);
        bool right = x >= xc;
        if (y < low_band) {
          if (right) g = imax(g, x);
          else e = imin(e, x);
        } else if (y >= high_band) {
          if (right) t = imax(t, x);
          else o = imin(o, x);
        } else {
          if (right) l = imin(l, x);
          else m = imax(m, x);
        }
      }
    }
    int x1 = p->x + p->step_x;
    // Counts near-vertical steps in the left half, steeper than 5 to 1 and at least a third of the
    // height.
    if (p->x < xc && x1 < xc && abs(p->step_y) >= h / 3 && abs(p->step_y) > 5 * abs(p->step_x)) ++back_strokes;
  }
  if (back_strokes > 0)
    return 1.25 * w > h && m - e < 0.1 * w && m - o < 0.1 * w ? 'B' : 0;
  if (g - l > 0.1 * w && m - e > 0.1 * w) {
    // Written only when the answer is '8'. With 60 columns between o and t, an upper hole 20 wide
    // sets 1 and one 22 wide sets 0.
    if (narrow_upper) *narrow_upper = outline_width(upper) <= 0.35 * (t - o) ? 1 : 0;
    return '8';
  }
  return 0;
}

// Finds an 'a' by a long rise on the right with none on the left, or by a right stem that stands
// in from the edge with parts reaching past it. Both ways also need the bottom line checked in
// base.
int char_shape_test_70(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (outline_count(outline) != 2) return 0;
  const CHOP_OUTLINE* first = outline;
  const CHOP_OUTLINE* second = outline->next_outline;
  const CHOP_OUTLINE *outer = nullptr, *inner = nullptr;
  if (first->box_left == left && first->box_bottom == bottom) {
    outer = first;
    inner = second;
  } else if (second->box_left == left && second->box_bottom == bottom) {
    outer = second;
    inner = first;
  } else {
    return 0;
  }
  int w = width, h = height, right = left + w - 1;
  // The hole must be tall: it starts in the bottom quarter and reaches the top quarter.
  if (outline_height(inner) < h / 2 || inner->box_bottom > bottom + h / 4 || inner->box_top < bottom + frac(h, 3, 4))
    return 0;

  int xr = left + frac(w, 3, 4), centre_y = bottom + h / 2;
  int d = static_cast<int>(0.45 * h), half = h / 2;
  int nv_line = left + frac(w, 3, 5), h_line = left + frac(w, 2, 5);
  int left_rises = 0, right_rises = 0, left_stems = 0, right_stems = 0, flats = 0, nv = 0;
  // Columns of the left and right stem. They start at the box edges, so a side without a stem
  // looks the same as one whose stem touches the edge.
  int j = left, l = right;
  int e = min_y_start(bottom, h), g = min_y_start(bottom, h), hh = min_y_start(bottom, h);
  for (const EDGE_POINT* p : ring(outer)) {
    int x1 = p->x + p->step_x;
    int sx = p->step_x, sy = p->step_y;
    bool right_side = p->x >= xr && x1 >= xr;
    bool rise = sy > half && sy > 5 * sx;
    bool stem = sy > d && sy > 5 * sx;
    int mid = (p->x + x1) / 2;
    if (!right_side) {
      if (rise) ++left_rises;
      if (stem) {
        ++left_stems;
        j = p->x == left || x1 == left ? left : mid;
      }
    } else {
      if (rise) ++right_rises;
      if (stem) {
        ++right_stems;
        l = p->x == right || x1 == right ? right : mid;
      }
    }
    if (sx > w / 2 && sx > 5 * sy) ++flats;
    if (crosses_column(p, nv_line, CROSS_LOWER_CLOSED)) ++nv;
    if (p->x <= left + w / 4) e = imin(e, p->y);
    if (p->x >= xr) g = imin(g, p->y);
    if (crosses_column(p, h_line, CROSS_LOWER_CLOSED)) hh = imin(hh, p->y);
  }
  // If the lowest crossing at h_line is in the upper half and above both feet, the left foot
  // stands in for it.
  if (imax(e, g) < hh && hh >= centre_y) hh = e;
  bool base = abs(hh - g) < 0.15 * h && hh <= e && nv == 2;
  if (base && left_rises == 0 && right_rises == 1) return 'a';
  if (right_stems == 1 && left_stems <= 1 && flats == 0 && j == left && l < right) {
    // A third of the way from the stem to the edge: l = 90 and right = 99 give 93. Four crossings
    // there mean two separate parts beyond the stem.
    int x2 = (right + 2 * l) / 3;
    int n = 0;
    for (const EDGE_POINT* p : ring(outer))
      if (crosses_column(p, x2, CROSS_LOWER_CLOSED)) ++n;
    if (n == 4 && base) return 'a';
  }
  return 0;
}

// A small low hole suggests '6', a larger one reaching past two thirds of the height '5'. The
// outline's tops at one and two thirds of the width must confirm it: uneven for '6', level for
// '5'.
int char_shape_test_102(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  if (outline_count(outline) != 2) return 0;
  const CHOP_OUTLINE *outer = nullptr, *inner = nullptr;
  if (outline_box_is(outline, left, bottom, width, height)) {
    outer = outline;
    inner = outline->next_outline;
  } else if (outline_box_is(outline->next_outline, left, bottom, width, height)) {
    outer = outline->next_outline;
    inner = outline;
  } else {
    return 0;
  }
  int w = width, h = height;
  int xa = left + w / 3, xb = left + frac(w, 2, 3);
  int ya = max_y_start(bottom), yb = max_y_start(bottom);
  for (const EDGE_POINT* p : ring(outer)) {
    if (crosses_column(p, xa, CROSS_UPPER_CLOSED)) ya = imax(ya, column_ordinate(p, xa));
    if (crosses_column(p, xb, CROSS_UPPER_CLOSED)) yb = imax(yb, column_ordinate(p, xb));
  }
  if (!(inner->box_bottom < bottom + h / 4)) return 0;
  int y23 = bottom + frac(h, 2, 3);
  int hh = outline_height(inner), hw = outline_width(inner);
  bool six = inner->box_top < y23 && hh < 0.4 * h && hw < 0.35 * h;
  bool five = inner->box_top > y23 && hh > 0.4 * h && hw > 0.35 * h;
  int spread = abs(ya - yb);
  if (six && spread > 0.05 * h) return '6';
  if (five && spread < 0.05 * h) return '5';
  // For this image type the hole alone decides when the tops did not confirm it.
  if (shape_image_type(instance) == 1) {
    if (six) return '6';
    if (five) return '5';
  }
  return 0;
}

// A '6' has steep outline at the lower left and little at the upper right, where it is open.
int char_shape_test_99(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                       int16_t height, CHOP_OUTLINE* const pair[2]) {
  if (!pair || !pair[0] || !pair[1]) return 0;
  const CHOP_OUTLINE* outer;
  const CHOP_OUTLINE* inner = inner_of(pair, &outer);
  int h = height, m = bottom + h / 2;
  if (inner->box_top > m + 9) return 0;
  BAND_SUMS s = band_sums(outer, left + width / 2, bottom + frac(h, 3, 16), bottom + frac(h, 5, 16),
                          m + frac(h, 3, 16), m + frac(h, 5, 16));
  // Two thirds of the band's height: for h = 96 the band is 12 rows and t is 8.
  int t = (2 * (h / 8)) / 3;
  return s.left > t && s.right <= t ? '6' : 0;
}

// Uses the opposite corners to char_shape_test_99: a '2' has little steep outline at the upper
// left and at the lower right.
int char_shape_test_100(int16_t left, int16_t bottom, int16_t width, int16_t height, CHOP_OUTLINE* const one[1]) {
  if (!one || !one[0]) return 0;
  int h = height, m = bottom + h / 2;
  BAND_SUMS s = band_sums(one[0], left + width / 2, m + frac(h, 3, 16), m + frac(h, 5, 16), bottom + frac(h, 3, 16),
                          bottom + frac(h, 5, 16));
  int t = (2 * (h / 8)) / 3;
  return s.left <= t && s.right <= t ? '2' : 0;
}

int char_shape_test_101(const sdk_instance*, const CHOP_OUTLINE*, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, CHOP_OUTLINE* const pair[2]) {
  if (!pair || !pair[0] || !pair[1]) return 0;
  const CHOP_OUTLINE* outer;
  const CHOP_OUTLINE* inner = inner_of(pair, &outer);
  int w = width, h = height, xc = left + w / 2;
  int lo = bottom + h / 3, hi = bottom + frac(h, 2, 3);
  if (inner->box_bottom > lo || inner->box_top < hi) return 0;
  // The start values are the box sides, so a side without a point inside the band counts as fully
  // open. A hole with long straight sides can therefore pass without any point there.
  int largest = left, smallest = left + w;
  for (const EDGE_POINT* p : ring(inner)) {
    if (p->y <= lo || p->y >= hi) continue;
    if (p->x < xc) largest = imax(largest, p->x);
    else if (p->x > xc) smallest = imin(smallest, p->x);
  }
  return smallest - largest > w / 3 ? '0' : 0;
}
