/*
 * Decides whether an outline looks like the digit 7 and answers with that character or 0. Two
 * entry points filter on outline count and height, then share one routine that walks the ring
 * twice. The first walk measures the stem at mid-height and the column crossings; the second looks
 * for long straight steps, using a length limit taken from the first. Clear straight edges skip
 * the column checks, but the closing side-gap test applies either way.
 */
#include "wordrec/seven_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

// Difference of the two highest stored ordinates of a sorted list.
int top_gap(const CROSSING_LIST& l) { return l.at[l.count - 1] - l.at[l.count - 2]; }

int seven(const sdk_instance* instance, const CHOP_OUTLINE* outline, int left, int bottom, int width, int height,
          bool strict_twin) {
  int w = width, h = height, right = left + w - 1;
  if (w <= 0 || h <= 0) return 0;
  float min_ratio = strict_twin ? 1.4f : 1.5f;
  // Together these bound the box from both sides: height 180 passes with width 100 (ratio 1.8, and
  // 100 is not below 90) but fails with 80 or 130.
  if (static_cast<float>(h) / static_cast<float>(w) < min_ratio || w < h / 2) return 0;
  int lm = bottom + h / 2, l23 = bottom + frac(h, 2, 3);
  int lines[3] = {left + w / 4, left + w / 2, left + frac(w, 3, 4)};
  CROSSING_LIST cols[3];
  for (CROSSING_LIST& c : cols) crossing_list_init(&c, 4, false);
  // The starts lie outside the box, so the first crossing found replaces them.
  int sl = min_x_start(left, w), sr = max_x_start(left), x23 = min_x_start(left, w);
  for (const EDGE_POINT* p : ring(outline)) {
    if (p->step_y != 0) {
      if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) {
        int x = level_abscissa(p, lm);
        sl = imin(sl, x);
        sr = imax(sr, x);
      }
      if (crosses_level(p, l23, CROSS_LOWER_CLOSED)) x23 = imin(x23, level_abscissa(p, l23));
    }
    for (int i = 0; i < 3; ++i)
      if (crosses_column(p, lines[i], CROSS_UPPER_CLOSED)) crossing_list_add(&cols[i], column_ordinate(p, lines[i]));
  }
  int v = sr - sl;
  // A flat step must be longer than u: for width 100 that is 40, and a stem 50 wide raises it to
  // 52.
  int u = frac(w, 2, 5);
  if (v >= frac(w, 2, 5)) u = static_cast<int>(1.05 * v);
  int flats = 0, long_flats = 0, long_slanted = 0;
  int fy = min_y_start(bottom, h), fl = min_x_start(left, w), fr = max_x_start(left);
  for (const EDGE_POINT* p : ring(outline)) {
    int ax = abs(p->step_x), ay = abs(p->step_y);
    int x1 = p->x + p->step_x, y1 = p->y + p->step_y;
    if (ax > 3 * ay && ax > u) {
      ++flats;
      fy = imin(fy, imin(p->y, y1));
      fl = imin(fl, imin(p->x, x1));
      fr = imax(fr, imax(p->x, x1));
      if (ax > frac(w, 2, 3)) ++long_flats;
    } else if (p->step_x * p->step_y > 0 && 3 * ax < ay && ay < 5 * ax) {
      if (ay > frac(h, 2, 3)) ++long_slanted;
    }
  }
  bool first_way = long_slanted == 2 && flats == 2 && long_flats >= 1 && fy > l23 && fr == right && fl == left;
  if (!first_way) {
    // These lists count past their capacity of 4 but store only four positions, so this check must
    // precede the sort and the indexing by count.
    for (CROSSING_LIST& c : cols) {
      // A line the ring never crosses has no highest crossing to compare.
      if (c.count > 4 || c.count == 0) return 0;
      crossing_list_sort(&c);
    }
    int p = cols[0].at[cols[0].count - 1], q = cols[1].at[cols[1].count - 1], r = cols[2].at[cols[2].count - 1];
    int spread = imax(p, imax(q, r)) - imin(p, imin(q, r));
    if (!(spread < v / 2 && w > 0.55 * h && v > 0.125 * h)) return 0;
    bool bar;
    if (strict_twin) {
      bar = w > 2.5 * v;
    } else {
      bar = w > 2.7 * v;
      bool quarter = cols[0].count >= 2, half = cols[1].count >= 2;
      if (!bar && shape_image_type(instance) == 1 && (quarter || half)) {
        // The two highest crossings of a column bound the bar, so their gap is its thickness
        // there, averaged when both columns have one.
        int tb = quarter && half ? (top_gap(cols[1]) + top_gap(cols[0])) / 2 : half ? top_gap(cols[1]) : top_gap(cols[0]);
        bar = w > 2.5 * tb;
      }
    }
    if (!bar) return 0;
  }
  int g = right - sr;
  // With left 0, right 99 and a stem from 30 to 60, v is 30 and g is 39; 39 exceeds 12, so an x23
  // of 45 gives '7'.
  return (g > 0.4 * v || sl - left > 0.55 * v) && g < x23 - left ? '7' : 0;
}

}  // namespace

int char_shape_test_97(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height) {
  if (!outline || !outline->first_point) return 0;
  if (outline->next_outline && height < 140) return 0;
  return seven(instance, outline, left, bottom, width, height, false);
}

int char_shape_test_98(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height) {
  if (!outline || !outline->first_point || outline->next_outline || height < 140) return 0;
  return seven(instance, outline, left, bottom, width, height, true);
}
