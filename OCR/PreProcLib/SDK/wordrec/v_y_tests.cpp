/*
 * Separates 'v' from 'y' by counting and placing the crossings of rows and columns. The first test
 * takes one outline, estimates its stroke width and, if the strokes are thick, measures its lower
 * rows again higher up. The second looks for a 'v' at one side of a blob with several outlines: it
 * isolates the widest outline, has the first test and one more confirm it, then checks the
 * distance to its neighbours.
 */
#include "wordrec/v_y_tests.h"

#include <stdlib.h>

#include "wordrec/f_tests.h"
#include "wordrec/open_diagonal_tests.h"
#include "wordrec/outline_measures.h"
#include "wordrec/shape_frame.h"

namespace {

void level_list(const CHOP_OUTLINE* o, int y, CROSSING_RULE rule, CROSSING_LIST* list) {
  for (const EDGE_POINT* p : ring(o))
    if (crosses_level(p, y, rule)) crossing_list_add(list, level_abscissa(p, y));
}
int level_count(const CHOP_OUTLINE* o, int y) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o))
    if (crosses_level(p, y, CROSS_LOWER_CLOSED)) ++n;
  return n;
}

}  // namespace

// Returns 'v', 'y' or 0. It works on a single outline whose height is less than twice its width.
int char_shape_test_243(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  if (!first || first->next_outline) return 0;
  const int w = width, h = height;
  if (h >= 2 * w) return 0;
  const int y_q = bottom + h / 4;
  const int upper[4] = {bottom + h / 2, bottom + frac(h, 2, 3), bottom + frac(h, 3, 4), bottom + frac(h, 17, 20)};
  int lower[4] = {bottom + h / 5, bottom + frac(h, 2, 5) - 9, bottom + frac(h, 3, 5), bottom + frac(h, 4, 5)};
  const int x1 = left + w / 5, x4 = left + frac(w, 4, 5);
  CROSSING_LIST c1, c4, up[4], low[4];
  crossing_list_init(&c1, 6, false);
  crossing_list_init(&c4, 6, false);
  for (int i = 0; i < 4; ++i) {
    crossing_list_init(&up[i], 4, false);
    crossing_list_init(&low[i], 4, false);
  }
  int base_count = 0;
  for (const EDGE_POINT* p : ring(first)) {
    if (crosses_column(p, x1, CROSS_LOWER_CLOSED)) crossing_list_add(&c1, column_ordinate(p, x1));
    if (crosses_column(p, x4, CROSS_LOWER_CLOSED)) crossing_list_add(&c4, column_ordinate(p, x4));
    if (crosses_level(p, y_q, CROSS_LOWER_CLOSED)) ++base_count;
    for (int i = 0; i < 4; ++i) {
      if (crosses_level(p, upper[i], CROSS_LOWER_CLOSED)) crossing_list_add(&up[i], level_abscissa(p, upper[i]));
      if (crosses_level(p, lower[i], CROSS_LOWER_CLOSED)) crossing_list_add(&low[i], level_abscissa(p, lower[i]));
    }
  }
  if (c4.count < 2 || c4.count > 6 || c1.count < 2 || c1.count > 6) return 0;
  for (const CROSSING_LIST& l : low)
    if (l.count > 4) return 0;
  int widths = 0, lines = 0;
  for (CROSSING_LIST& l : up) {
    // Four crossings mean two separate arms, so both widths can be read: 10, 16, 40, 48 gives (6 +
    // 8) / 2 = 7. Other rows are left out of the average.
    if (l.count != 4) continue;
    crossing_list_sort(&l);
    widths += ((l.at[1] - l.at[0]) + (l.at[3] - l.at[2])) / 2;
    ++lines;
  }
  // Without a single row showing two arms there is no stroke width to work with, and the shape is
  // neither letter.
  if (lines == 0) return 0;
  int sw = widths / lines;
  float area = 0, half_perimeter = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    area += char_shape_test_240(o);
    half_perimeter += char_shape_test_242(o);
  }
  // A ring of no length has no stroke-width estimate of its own.
  if (half_perimeter != 0.0f) {
    // Area over half the perimeter is close to the width of a long thin stroke: 4 by 100 gives 400
    // / 104, about 3.8. The smaller estimate wins, since slanted arms look wider along a row.
    const float r = area / half_perimeter;
    if (r < sw) sw = static_cast<int>(r);
  }
  // Thick arms merge well above the real joint, so the lower rows are moved up by three eighths of
  // the height, or by two stroke widths if that is more. With h = 80, sw = 12 gives 30 and sw = 16
  // gives 32.
  if (2 * sw > h / 4) {
    const double third8 = 0.375 * h;
    int off = 3 * sw;
    if (2 * sw < third8 && third8 < 3 * sw) off = static_cast<int>(third8);
    else if (2 * sw >= third8) off = 2 * sw;
    const int base = bottom + off, rest = h - off;
    lower[1] = base + rest / 8;
    lower[2] = base + rest / 2;
    lower[3] = base + frac(6, rest, 8);
    for (int i = 0; i < 4; ++i) {
      // The lists still hold the crossings of the old rows and must be emptied before the new rows
      // are added.
      crossing_list_init(&low[i], 4, false);
      level_list(first, lower[i], CROSS_LOWER_CLOSED, &low[i]);
    }
    base_count = level_count(first, base);
    if (low[0].count > 4 || low[1].count > 4) return 0;
  }
  if (low[2].count > 4 || low[3].count > 4) return 0;
  if (char_shape_test_187(instance, first, left, bottom, width, height, false, false) == 'f') return 0;
  // Two arms are still apart at the base row, so they meet below it, as in 'v'. The 'y' checks
  // that follow expect a single stroke there.
  if (base_count == 4) return 'v';
  crossing_list_sort(&c1);
  crossing_list_sort(&c4);
  crossing_list_sort(&low[3]);
  if (low[1].count != 2 || base_count != 2) return 0;
  // Higher up, the arms must be apart by at least a fifth of the width.
  if (low[3].count != 4 || low[3].at[2] - low[3].at[1] < w / 5) return 0;
  const int y13 = bottom + h / 3;
  // The left column either meets one arm that starts above a third of the height, or two strokes,
  // the lower one being a tail that reaches into the bottom quarter.
  if (!((c1.count == 2 && c1.at[0] >= y13) || (c1.count == 4 && c1.at[0] <= y_q))) return 0;
  if (c4.at[0] <= y13 && !(c1.count == 4 && c4.count == 2 && c4.at[0] < y_q)) return 0;
  return 'y';
}

bool char_shape_test_244(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height) {
  const int w = width, h = height;
  if (outline_count(first) < 2 || w < 1.2 * h) return false;
  const CHOP_OUTLINE* widest = first;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    if (outline_width(o) > outline_width(widest)) widest = o;
  // The right edge of a box is inclusive: left = 10 and w = 40 end at 49. The widest outline must
  // touch one side of the blob.
  const bool on_left = widest->box_left == left, on_right = widest->box_right == left + w - 1;
  if (!on_left && !on_right) return false;
  const int ml = widest->box_left, mb = widest->box_bottom, mr = widest->box_right, mt = widest->box_top;
  if (mr - ml < 0.75 * h) return false;
  // Joint box of the remaining outlines. There is at least one, because fewer than two outlines
  // were refused above, so these start values are always replaced.
  int rl = 32767, rb = 32767, rr = -32767, rt = -32767;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o == widest) continue;
    rl = imin(rl, o->box_left);
    rb = imin(rb, o->box_bottom);
    rr = imax(rr, o->box_right);
    rt = imax(rt, o->box_top);
  }
  // Boxes that only touch count as overlapping.
  if (mr >= rl && rr >= ml && mt >= rb && rt >= mb) return false;
  // The neighbours must share the top and bottom of the widest outline to within a tenth of its
  // height.
  const double tol = 0.1 * (mt - mb);
  if (abs(rt - mt) > tol || abs(rb - mb) > tol) return false;
  // The widest outline alone, measured on a copy of its record: the blob
  // itself is never changed, so other readers may share it.
  CHOP_OUTLINE alone = *widest;
  alone.next_outline = nullptr;
  const int16_t bw = static_cast<int16_t>(mr - ml), bh = static_cast<int16_t>(mt - mb);
  if (char_shape_test_243(instance, &alone, static_cast<int16_t>(ml), static_cast<int16_t>(mb), bw, bh) != 'v' ||
      char_shape_test_94(instance, &alone, static_cast<int16_t>(ml), static_cast<int16_t>(mb), bw, bh) != 'v')
    return false;
  CROSSING_LIST q, m, t;
  crossing_list_init(&q, 6, false);
  crossing_list_init(&m, 6, false);
  crossing_list_init(&t, 6, false);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    level_list(o, bottom + h / 4, CROSS_UPPER_CLOSED, &q);
    level_list(o, bottom + h / 2, CROSS_UPPER_CLOSED, &m);
    level_list(o, bottom + frac(h, 3, 4), CROSS_UPPER_CLOSED, &t);
  }
  // At the middle and upper rows the 'v' supplies four crossings and a single neighbouring stroke
  // two. Near the bottom the arms may already have merged, so four are enough.
  if (q.count < 4 || q.count > 6 || m.count != 6 || t.count != 6) return false;
  crossing_list_sort(&q);
  crossing_list_sort(&m);
  crossing_list_sort(&t);
  // With the 'v' on the left, the last two crossings belong to the neighbour, and the lower of
  // them is its left edge. For h = 100 the nearest one must be at least 15 away from the box of
  // the 'v'.
  if (on_left) return imin(m.at[4], imin(t.at[4], q.at[q.count - 2])) - mr >= 0.15 * h;
  return ml - imin(q.at[1], imin(m.at[1], t.at[1])) >= 0.15 * h;
}
