/*
 * Recognises letters and slashes by walking rings of edge points and comparing what is found with
 * fractions of the box. Some tests count points in bands or measure a gap, while others record
 * where edges cross chosen rows and columns and check the number and order of the crossings. A
 * test returns a character code, or 0 when the shape does not fit, and one can also return 255.
 * The tests keep no state between calls.
 */
#include "wordrec/open_diagonal_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

// Corner-band counts of '/' and '\'.
int slash_verdict(const CHOP_OUTLINE* outline, int left, int bottom, int width, int height, bool backslash) {
  // Only points strictly inside the outer eighths count. With left 0 and width 80 these are x
  // above 70 and x below 10.
  int right_low = 0, right_high = 0, left_low = 0, left_high = 0;
  int right_band = left + width - width / 8, left_band = left + width / 8;
  for (const EDGE_POINT* p : ring(outline)) {
    if (p->x > right_band) {
      if (p->y < bottom + frac(height, 2, 3)) ++right_low;
      else ++right_high;
    } else if (p->x < left_band) {
      if (p->y < bottom + height / 3) ++left_low;
      else ++left_high;
    }
  }
  // A '/' needs points in both strips, those on the right all in the top third and those on the
  // left all in the bottom third. One stray point in either strip rejects it.
  if (right_low == 0 && right_high > 0 && left_low > 0 && left_high == 0) return '/';
  if (backslash && right_low > 0 && right_high == 0 && left_low == 0 && left_high > 0) return '\\';
  return 0;
}

// Crossings of the column x over every outline of the list.
bool column_pair(const CHOP_OUTLINE* first, int x, CROSSING_LIST* list) {
  // Succeeds only for exactly two crossings, which are then sorted so that at[0] is the lower and
  // at[1] the upper one. On false the list is left unsorted.
  crossing_list_init(list, 8, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, CROSS_LOWER_CLOSED)) crossing_list_add(list, column_ordinate(p, x));
  if (list->count != 2) return false;
  crossing_list_sort(list);
  return true;
}

}  // namespace

// Measures how high the outline climbs between its low part left of the centre and its low part
// right of it. A climb that stays below two thirds of the height means an open top, hence 'u'. The
// level 83 is absolute and does not scale with the box.
int char_shape_test_67(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!outline || !outline->first_point) return 0;
  int xc = left + width / 2;
  bool tracking = false;
  int top = -1;
  for (const EDGE_POINT* p : ring(outline)) {
    if (p->y <= 83) {
      // Reaching low ground in the right half ends the walk, so the outer right side cannot raise
      // top.
      if (p->x >= xc) break;
      tracking = true;
    }
    if (tracking) top = imax(top, p->y);
  }
  return top < bottom + frac(height, 2, 3) ? 'u' : 0;
}

int char_shape_test_75(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t narrow_band) {
  if (!outline || !outline->first_point) return 0;
  int w = width, h = height, xc = left + w / 2, lm = bottom + h / 2;
  int b = narrow_band ? h / 10 : h / 9;
  int band_lo = lm - b, band_hi = lm + b;
  // Ink in this central box counts as a crossbar, so it closes the shape just as ink in the
  // right-hand band does.
  int box_l = xc - w / 6, box_r = xc + w / 6, box_b = lm - h / 6, box_t = lm + w / 4;
  int f = max_y_start(bottom), u = min_y_start(bottom, h);
  bool closed = false;
  for (const EDGE_POINT* p : ring(outline)) {
    int x1 = p->x + p->step_x, y1 = p->y + p->step_y;
    if (p->x > xc) {
      // f becomes the highest right-half point below the middle and u the lowest one at or above
      // it, so u - f is the height of the opening.
      if (p->y < lm) f = imax(f, p->y);
      else u = imin(u, p->y);
    }
    if (p->x > xc && x1 > xc) {
      bool in_band = p->y >= band_lo && p->y <= band_hi;
      // An edge can jump the whole band without a point in it. With the band at 35 to 55, a step
      // from y 30 to y 60 still closes the shape.
      if (in_band || (p->y < band_lo && y1 >= band_hi) || (p->y > band_hi && y1 <= band_lo)) closed = true;
    }
    if (p->x >= box_l && p->x <= box_r && p->y >= box_b && p->y <= box_t) closed = true;
    if (((p->x < box_l && x1 > box_r) || (p->x > box_r && x1 < box_l)) && p->y >= box_b && p->y <= box_t)
      closed = true;
  }
  if (!closed) return 'c';
  // Even a closed shape passes as 'c' if the right-hand gap is wide: with h 100, f 30 and u 52 the
  // gap of 22 exceeds 20.
  return u - f > h / 5 ? 'c' : 0;
}

int char_shape_test_73(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!outline || !outline->first_point) return 0;
  int w = width, h = height;
  if (bottom + h < 200) return 0;
  int g = (37 * h) / 100;
  int x1 = left + w / 4, x2 = left + w / 2, x3 = left + frac(w, 3, 4);
  int rising = 0, falling = 0, plumb = 0, n1 = 0, n2 = 0, n3 = 0;
  for (const EDGE_POINT* p : ring(outline)) {
    int ax = abs(p->step_x), ay = abs(p->step_y);
    // Steep but not upright: a step of (20, 90) is a diagonal, while (10, 90) is plumb because 90
    // is at least 7 * 10. Only steps taller than 37 percent of the height are counted.
    if (ax < ay && ay < 7 * ax) {
      if (ay > g) {
        // The sign of the product gives the slant whichever way the ring is walked, since
        // reversing an edge flips both steps.
        if (p->step_x * p->step_y > 0) ++rising;
        else ++falling;
      }
    } else if (ay >= 7 * ax && ay > g) {
      ++plumb;
    }
    n1 += crosses_column(p, x1, CROSS_UPPER_CLOSED);
    n2 += crosses_column(p, x2, CROSS_UPPER_CLOSED);
    n3 += crosses_column(p, x3, CROSS_UPPER_CLOSED);
  }
  if (plumb > 0 || n1 != 2) return plumb >= 2 ? 255 : 0;
  // The two arms of a 'v' each have an inner and an outer edge, which makes two strokes of either
  // slant, and the three columns each cut the ink once, giving two crossings.
  return n2 == 2 && n3 == 2 && rising + falling == 4 && rising == 2 && falling == 2 ? 'v' : 0;
}

int char_shape_test_59(const CHOP_OUTLINE* outline, int16_t bottom, int16_t height) {
  if (!outline) return 0;
  int h = height;
  int top_y = bottom + frac(h, 4, 5), bottom_y = bottom + h / 6;
  CROSSING_LIST top, low;
  crossing_list_init(&top, 8, false);
  crossing_list_init(&low, 8, false);
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (crosses_level(p, top_y, CROSS_LOWER_CLOSED)) crossing_list_add(&top, level_abscissa(p, top_y));
      if (crosses_level(p, bottom_y, CROSS_LOWER_CLOSED)) crossing_list_add(&low, level_abscissa(p, bottom_y));
    }
  // Four low crossings are the two feet of a 'w', each with a left and a right edge.
  if (low.count != 4 || (top.count != 5 && top.count != 6 && top.count != 8)) return 0;
  crossing_list_sort(&top);
  crossing_list_sort(&low);
  auto t = [&top](int k) { return top.at[k - 1]; };  // t(1) .. t(8), ascending
  auto b = [&low](int k) { return low.at[k - 1]; };
  // u, v and tt are twice the middle of a gap, halved only when used as columns. Top crossings 0,
  // 10, 45, 55, 90, 100 and low ones 20, 30, 70, 80 give columns 27, 50 and 72.
  int u = t(2) + t(3), v = b(2) + b(3), tt;
  if (top.count == 8) {
    // With four separate strokes at the top, the middle gap must be no wider than the outer two
    // and must lie between the inner edges of the feet.
    if (t(3) - t(2) < t(5) - t(4) || t(7) - t(6) < t(5) - t(4) || t(4) < b(2) || b(3) < t(5)) return 0;
    tt = t(6) + t(7);
  } else {
    tt = t(4) + t(5);
  }
  if (v < u || tt < v) return 0;
  CROSSING_LIST cu, cv, ct;
  if (!column_pair(outline, u / 2, &cu) || !column_pair(outline, v / 2, &cv) || !column_pair(outline, tt / 2, &ct))
    return 0;
  int limit = bottom + frac(h, 3, 5);
  // at[1] is the upper edge of the ink in that column. It must be low over both feet and, in the
  // check after this, high at the middle peak.
  if (cu.at[1] > limit || ct.at[1] > limit) return 0;
  return cv.at[1] >= bottom + (7 * h) / 10 ? 'w' : 0;
}

int char_shape_test_94(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t, int16_t bottom, int16_t width,
                       int16_t height) {
  if (!outline || outline->next_outline) return 0;
  int h = height;
  int y4 = bottom + h / 4, y2 = bottom + h / 2, y35 = bottom + frac(h, 3, 5), y6 = bottom + h / 6;
  CROSSING_LIST c4, c2, c35, c6;
  crossing_list_init(&c4, 16, true);
  crossing_list_init(&c2, 16, true);
  crossing_list_init(&c35, 16, true);
  crossing_list_init(&c6, 4, false);
  for (const EDGE_POINT* p : ring(outline)) {
    // Only the number of crossings matters at these three levels, so 0 is stored as the position.
    if (crosses_level(p, y4, CROSS_LOWER_CLOSED)) crossing_list_add(&c4, 0);
    if (crosses_level(p, y2, CROSS_LOWER_CLOSED)) crossing_list_add(&c2, 0);
    if (crosses_level(p, y35, CROSS_LOWER_CLOSED)) crossing_list_add(&c35, 0);
    if (crosses_level(p, y6, CROSS_LOWER_CLOSED)) crossing_list_add(&c6, level_abscissa(p, y6));
  }
  if (c4.count <= 3 || c2.count <= 3 || c35.count <= 3) return 0;
  auto six_or_eight = [](int n) { return n == 6 || n == 8; };
  if (six_or_eight(c4.count) || six_or_eight(c2.count) || six_or_eight(c35.count)) return 'w';
  if (c4.count == 4 && c2.count == 4 && c35.count == 4 && c6.count >= 2 && c6.count <= 4) {
    if (c6.count == 2) return 'v';
    crossing_list_sort(&c6);
    // Near the foot the arms of a 'v' have drawn together: crossings from 35 to 60 in a width of
    // 100 span 25, which is under 40.
    return c6.at[c6.count - 1] - c6.at[0] < 0.4 * width ? 'v' : 0;
  }
  return 0;
}

int char_shape_test_95(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                       int16_t height) {
  if (!outline || outline->next_outline || height < 100) return 0;
  // Passing false leaves '/' as the only character this test can report.
  return slash_verdict(outline, left, bottom, width, height, false);
}

int char_shape_test_96(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!outline || outline->next_outline || height < 100) return 0;
  return slash_verdict(outline, left, bottom, width, height, true);
}
