/*
 * Recognises letters by counting where outline edges cross chosen levels and columns of the
 * character box, and partly by sorting the long edges by slope. The tests answer with a letter or
 * 0 for no decision; test 130 can also answer -1. Test 130 asks test 128 first, while 181 and 182
 * draw on the same centre-column counts and differ in what they demand besides. Nothing is kept
 * between calls.
 */
#include "wordrec/diagonal_stroke_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

// False for an empty list too, so callers may walk the ring once this holds.
inline bool single(const CHOP_OUTLINE* first) { return first && !first->next_outline; }

int column_crossing_count(const CHOP_OUTLINE* o, int x) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o))
    if (crosses_column(p, x, CROSS_LOWER_CLOSED)) ++n;
  return n;
}

// High and low crossings of the centre column shared by the 'x' / 'l' twins.
struct CentreParts {
  int high = 0, low = 0, quarter = 0, three_quarters = 0;
};

CentreParts centre_parts(const CHOP_OUTLINE* first, int left, int bottom, int w, int h) {
  CentreParts c;
  int xc = left + w / 2, y13 = bottom + h / 3, y23 = bottom + frac(2, h, 3);
  int q1 = bottom + h / 4, q3 = bottom + frac(3, h, 4);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int ny = p->y + p->step_y;
      if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
        // Only edges wholly above two thirds or wholly below one third count. With bottom 0 and h
        // 90, an edge from 70 to 80 is high, 10 to 20 is low, and 20 to 40 is neither.
        if (p->y >= y13 || ny >= y13) {
          if (p->y > y23 && ny > y23) ++c.high;
        } else {
          ++c.low;
        }
      }
      if (crosses_level(p, q1, CROSS_LOWER_CLOSED)) ++c.quarter;
      if (crosses_level(p, q3, CROSS_LOWER_CLOSED)) ++c.three_quarters;
    }
  return c;
}

}  // namespace

int char_shape_test_128(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!single(first)) return 0;
  int w = width, h = height;
  if (w < h || h <= 0) return 0;
  double ratio = static_cast<float>(w) / static_cast<float>(h);
  if (ratio < 1.15 || ratio > 1.4) return 0;
  int l25 = bottom + frac(2, h, 5), mid = bottom + h / 2, l35 = bottom + frac(3, h, 5);
  int c25 = 0, cm = 0, slanted = 0, other = 0, flat = 0;
  CROSSING_LIST c35;
  crossing_list_init(&c35, 8, false);
  for (const EDGE_POINT* p : ring(first)) {
    if (crosses_level(p, l25, CROSS_LOWER_CLOSED)) ++c25;
    if (crosses_level(p, mid, CROSS_LOWER_CLOSED)) ++cm;
    if (crosses_level(p, l35, CROSS_LOWER_CLOSED)) crossing_list_add(&c35, level_abscissa(p, l35));
    int ay = abs(p->step_y), ax = abs(p->step_x);
    // Shorter edges are ignored. At h 40, a step of 10 across and 30 up is slanted, but 5 across
    // and 30 up is too steep and lands in other, which rejects the shape.
    if (ay < ax) {
      if (ax >= h / 2) ++flat;
    } else if (ay >= h / 2) {
      if (2 * ax < ay && ay < 5 * ax) ++slanted;
      else ++other;
    }
  }
  // Four slanted strokes have two long sides each, hence eight edges and eight crossings per
  // level. The count also guarantees that the indices read below are filled.
  if (slanted != 8 || other || flat || c25 != 8 || cm != 8 || c35.count != 8) return 0;
  crossing_list_sort(&c35);
  const int32_t* a = c35.at;
  // Sorted crossings pair up as strokes, so 1-2 and 5-6 bound the first and third gaps. Gaps 20-30
  // and 60-70 give va 25, vb 65 and peak 45; each column must cut the outline exactly twice.
  int va = (a[1] + a[2]) / 2, vb = (a[5] + a[6]) / 2, peak = (va + vb) / 2;
  if (column_crossing_count(first, va) == 2 && column_crossing_count(first, peak) == 2 &&
      column_crossing_count(first, vb) == 2)
    return 'w';
  return 0;
}

int char_shape_test_130(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  // A match here wins before this test's own height condition is applied.
  if (char_shape_test_128(instance, first, left, bottom, width, height) == 'w') return 'W';
  int w = width, h = height;
  if (!single(first) || bottom + h <= 199) return 0;
  int t = frac(37, h, 100), y23 = bottom + frac(2, h, 3);
  int y13 = bottom + h / 3, y34 = bottom + frac(3, h, 4), mid = bottom + h / 2;
  int c23 = 0, slanted = 0, vertical = 0;
  CROSSING_LIST l13, l34, lm;
  crossing_list_init(&l13, 8, false);
  crossing_list_init(&l34, 8, false);
  crossing_list_init(&lm, 8, false);
  for (const EDGE_POINT* p : ring(first)) {
    if (crosses_level(p, y23, CROSS_UPPER_CLOSED)) ++c23;
    if (crosses_level(p, y13, CROSS_UPPER_CLOSED)) crossing_list_add(&l13, level_abscissa(p, y13));
    if (crosses_level(p, y34, CROSS_UPPER_CLOSED)) crossing_list_add(&l34, level_abscissa(p, y34));
    if (crosses_level(p, mid, CROSS_UPPER_CLOSED)) crossing_list_add(&lm, level_abscissa(p, mid));
    int ay = abs(p->step_y), ax = abs(p->step_x);
    if (ay <= t) continue;
    // A step of 10 across and 60 up is slanted, 5 across and 60 up is vertical. With ax 0 the
    // first condition fails, so upright edges reach the second.
    if (ax < ay && ay < 7 * ax) ++slanted;
    else if (ay >= 7 * ax) ++vertical;
  }
  // The positions read further down are reached only with counts of at most six, so those lists
  // are always sorted by then.
  if (c23 <= 6 && l13.count <= 6 && l34.count <= 6 && lm.count <= 6) {
    crossing_list_sort(&l13);
    crossing_list_sort(&l34);
    crossing_list_sort(&lm);
  }
  if (vertical > 1 || (vertical == 1 && slanted < 4 && c23 < 7)) return -1;
  if (c23 != 6 || l13.count > 6 || l34.count != 6 || lm.count != 6) return 0;
  // The lowest level needs two crossings to have a last and a second edge.
  if (l13.count < 2) return 0;
  int n13 = l13.count;
  // The rightmost crossings at three heights must nearly line up, then the second from the right
  // likewise: both sides of the right stroke are close to upright. At w 120 each spread must stay
  // under 10.
  int r1 = l34.at[5], r2 = lm.at[5], r3 = l13.at[n13 - 1];
  if (imax(r1, imax(r2, r3)) - imin(r1, imin(r2, r3)) >= w / 12) return 0;
  int s1 = l34.at[4], s2 = lm.at[4], s3 = l13.at[n13 - 2];
  return imax(s1, imax(s2, s3)) - imin(s1, imin(s2, s3)) < w / 12 ? -1 : 0;
}

int char_shape_test_117(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!single(first)) return 0;
  int w = width, h = height, xc = left + w / 2, quarter = bottom + h / 4;
  int levels[4], counts[4] = {};
  for (int k = 0; k < 4; ++k) levels[k] = bottom + frac(k + 1, h, 5);
  int i = 0;
  CROSSING_LIST top, centre;
  crossing_list_init(&top, 4, false);
  crossing_list_init(&centre, 6, false);
  for (const EDGE_POINT* p : ring(first)) {
    if (crosses_level(p, quarter, CROSS_LOWER_CLOSED)) ++i;
    for (int k = 0; k < 4; ++k)
      if (crosses_level(p, levels[k], CROSS_LOWER_CLOSED)) {
        ++counts[k];
        if (k == 3) crossing_list_add(&top, level_abscissa(p, levels[k]));
      }
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) crossing_list_add(&centre, column_ordinate(p, xc));
  }
  // Six centre crossings decide at once, before the arms are looked at.
  if (centre.count == 6) return 'g';
  if (centre.count != 4 || counts[3] != 4) return 0;
  crossing_list_sort(&top);
  crossing_list_sort(&centre);
  // The highest centre crossing lies under two thirds of the height, so the middle is open at the
  // top. The gap between the arms at four fifths must exceed a third of the width: over 20 at w
  // 60.
  if (centre.at[3] < bottom + frac(2, h, 3) && i == 2 && counts[1] == 2 && w / 3 < top.at[2] - top.at[1]) return 'y';
  return 0;
}

int char_shape_test_181(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  // Integer division makes this a demand for at least twice the width: at w 20, h 39 gives 1 and
  // fails, h 40 passes.
  if (w <= 0 || h / w <= 1) return 0;
  CentreParts c = centre_parts(first, left, bottom, w, h);
  if (c.high || c.low) return c.high && c.low ? 'l' : 0;
  return c.quarter == 4 && c.three_quarters == 4 ? 'x' : 0;
}

int char_shape_test_182(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  // Without this, an empty list would leave both counts at zero and be answered with 'x'.
  if (!first) return 0;  // no outline is no letter
  CentreParts c = centre_parts(first, left, bottom, width, height);
  if (!c.high && !c.low) return 'x';
  return c.high && c.low ? 'l' : 0;
}
