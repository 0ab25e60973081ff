/*
 * Tests whether a blob with a hole is shaped like 'R', 'P', 'p' or '9', and answers with the
 * letter's code, or 0 when undecided. Three tests place the hole by its box and then run a step
 * census from a base line of their own; its counts tell a left stem, a right leg and a closed
 * bottom apart. The other two judge by sorted crossings or by the gap between the feet. Each makes
 * sure of a second outline before it asks for the hole.
 */
#include "wordrec/bowl_letter_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

struct Census {
  int k = 0, l = 0, j = 0, m = 0, g = 0;
};

// Counts of bottom and top steps at the centre column, a left stem and
// right legs; base_line is the member's bottom line.
Census step_census(const CHOP_OUTLINE* first, int left, int bottom, int w, int h, int base_line) {
  Census c;
  const int x_mid = left + w / 2, y_top = bottom + frac(h, 2, 3), y_mid = bottom + h / 2, x_third = left + w / 3;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const int nx = p->x + p->step_x, ny = p->y + p->step_y;
      const int ax = abs(p->step_x), ay = abs(p->step_y);
      const bool wholly_left = p->x < x_mid && nx < x_mid, wholly_right = p->x > x_mid && nx > x_mid;
      // A step that ends exactly on the centre column counts as touching it, so a vertex there
      // cannot hide a bar.
      const bool touches = !wholly_left && !wholly_right;
      const bool low_half = (p->y + ny) / 2 < y_mid;
      if (p->y < base_line && ny < base_line && touches) ++c.k;
      if (p->y > y_top && ny > base_line && touches) ++c.l;
      // For h = 120 a stem step must rise or fall by more than 60 and drift sideways by less than
      // 12; a stem broken into shorter steps is not counted.
      if (wholly_left && ay > h / 2 && ax < h / 10) ++c.j;
      if (wholly_right && low_half && ay > h / 4 && ax < h / 5) ++c.m;
      // A looser leg than m: it may start left of the centre and slope more, as a diagonal leg
      // does.
      if (p->x > x_third && nx > x_third && low_half && ay > h / 4 && ax < h / 3) ++c.g;
    }
  return c;
}

// The hole of a blob of two or more outlines, from its first two.
const CHOP_OUTLINE* hole_of(const CHOP_OUTLINE* first, int bottom) {
  // The outer contour is the one that reaches the blob's bottom line; the caller must ensure that
  // there are two outlines.
  return first->box_bottom == bottom ? first->next_outline : first;
}

int stem_verdict(const CHOP_OUTLINE* first, int left, int bottom, int w, int h, int base_line) {
  Census c = step_census(first, left, bottom, w, h, base_line);
  if (c.l == 0) return 0;
  // No bottom step at the centre means the shape is open below, so only a leg separates 'R' from
  // 'p'.
  if (c.j > 0 && c.k == 0) return c.m > 0 ? 'R' : 'p';
  if (c.k > 0 && c.j == 0 && c.m > 0) return '9';
  return 0;
}

}  // namespace

int char_shape_test_191(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first || !first->next_outline) return 0;
  const int w = width, h = height;
  if (hole_of(first, bottom)->box_bottom < bottom + frac(h, 4, 10)) return 0;
  Census c = step_census(first, left, bottom, w, h, bottom + h / 3);
  if (c.l == 0) return 0;
  // Unlike stem_verdict, a slanting leg counts here too, and the letter without a leg is the
  // capital.
  if (c.j > 0 && c.k == 0) return c.m > 0 || c.g > 0 ? 'R' : 'P';
  if (c.k > 0 && c.j == 0 && c.m > 0) return '9';
  return 0;
}

int char_shape_test_193(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (bottom > 39 || outline_count(first) != 2) return 0;
  const CHOP_OUTLINE* hole = hole_of(first, bottom);
  if (hole->box_bottom < bottom + h / 3 || hole->box_top < bottom + frac(h, 2, 3)) return 0;
  return stem_verdict(first, left, bottom, w, h, bottom + h / 4);
}

int char_shape_test_194(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height;
  if (outline_count(first) != 2) return 0;
  const CHOP_OUTLINE* hole = hole_of(first, bottom);
  if (hole->box_bottom < bottom + h / 4 || hole->box_top < bottom + frac(h, 2, 3)) return 0;
  return stem_verdict(first, left, bottom, w, h, bottom + h / 6);
}

int char_shape_test_192(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height, x_mid = left + w / 2;
  const int y_q = bottom + h / 4, y_3q = bottom + frac(h, 3, 4);
  int c_mid = 0, c_3q = 0;
  CROSSING_LIST q;
  crossing_list_init(&q, 4, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (crosses_column(p, x_mid, CROSS_LOWER_CLOSED)) ++c_mid;
      if (crosses_level(p, y_q, CROSS_LOWER_CLOSED)) crossing_list_add(&q, level_abscissa(p, y_q));
      if (crosses_level(p, y_3q, CROSS_LOWER_CLOSED)) ++c_3q;
    }
  // Four centre crossings are the two edges of the bowl's top and of its bottom. The counts are
  // checked before the sort, so the indexes used below are filled.
  if (c_mid != 4 || c_3q != 4 || (q.count != 2 && q.count != 4) || outline_count(first) < 2) return 0;
  if (hole_of(first, bottom)->box_bottom < bottom + frac(h, 4, 10)) return 0;
  crossing_list_sort(&q);
  // Four crossings at quarter height are stem and leg; the gap between them must hold the centre
  // and be at least a fifth of the width.
  if (q.count == 4) return q.at[1] < x_mid && x_mid < q.at[2] && q.at[2] - q.at[1] >= w / 5 ? 'R' : 0;
  return q.at[0] > left + frac(w, 2, 5) ? '9' : 0;
}

int char_shape_test_205(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (outline_count(first) < 2) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  const CHOP_OUTLINE* outer = outer_by_left(first, left);
  const CHOP_OUTLINE* hole = other_outline(first, outer);
  if (hole->box_bottom < bottom + h / 2) return 0;
  // The inner edges of the feet start outside the box and move inward. With w = 100, edges at left
  // + 20 and left + 75 give 55, which is enough for 'R'.
  int foot_left = left - 100, foot_right = left + w + 100;
  for (const EDGE_POINT* p : ring(outer)) {
    const int nx = p->x + p->step_x;
    if (p->y < bottom + h / 3) {
      if (p->x < x_mid) foot_left = imax(foot_left, p->x);
      else foot_right = imin(foot_right, p->x);
    }
    // A long, nearly upright step on the right half is a second stem, which an 'R' lacks.
    if (p->x > x_mid && nx > x_mid && abs(p->step_y) > imax(3 * abs(p->step_x), h / 2)) return 0;
  }
  return foot_right - foot_left >= 0.5 * w ? 'R' : 0;
}
