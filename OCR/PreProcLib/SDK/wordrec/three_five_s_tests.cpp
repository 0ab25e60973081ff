/*
 * Reads single-outline blobs by walking the closed ring of edge steps and noting where it crosses
 * chosen rows and columns. The three public tests are independent and share no state; each returns
 * a character code, or 0 for no opinion, and refuses a blob with several outlines. The first
 * weighs '3', '5' and 's' together, while the other two can only answer '3'. Rows are measured
 * upwards from the bottom of the box, and sorted crossings run from low to high.
 */
#include "wordrec/three_five_s_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

inline bool single(const CHOP_OUTLINE* first) { return first && !first->next_outline; }
// Slope below one in seven, compared strictly: a step of 15 by 2 is flat (14 < 15), one of 14 by 2
// is not, and a zero step never is.
inline bool flat7(int dx, int dy) { return 7 * abs(dy) < abs(dx); }

// Tallies of one walk round the ring. The left and right counters take a step only when both its
// ends lie strictly on that side of the centre column.
struct Counts {
  int left34 = 0, steep_left34 = 0, right34 = 0, right65 = 0, left3 = 0, right3 = 0;
  int centre_low = 0, centre_high = 0, flat_centre_high = 0, left45 = 0, steep_left45 = 0, right_q = 0;
  int diag = 0;
  bool mid_flat = false, top_flat = false, top_run = false;
  CROSSING_LIST centre, quarter;
};

}  // namespace

// Gathers the tallies in one walk, then decides in order: '3' from a gap open to the left, after
// that '5' or 's' from the strokes met at each height.
int char_shape_test_230(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, char* s_flag, char* five_flag) {
  if (s_flag) *s_flag = 0;
  if (five_flag) *five_flag = 0;
  if (!single(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2, x_q = left + w / 4, wide = frac(w, 45, 100);
  const int y_q = bottom + h / 4, y3 = bottom + h / 3, y_mid = bottom + h / 2;
  const int y65 = bottom + frac(h, 65, 100), y34 = bottom + frac(h, 3, 4), y45 = bottom + frac(h, 4, 5);
  Counts c;
  crossing_list_init(&c.centre, 6, false);
  crossing_list_init(&c.quarter, 6, false);
  for (const EDGE_POINT* p : ring(first)) {
    const int nx = p->x + p->step_x, ny = p->y + p->step_y;
    const int dx = abs(p->step_x), dy = abs(p->step_y);
    const bool wl = p->x < x_mid && nx < x_mid, wr = p->x > x_mid && nx > x_mid;
    if (crosses_level(p, y34, CROSS_LOWER_CLOSED)) {
      if (wl) {
        ++c.left34;
        // A steep stroke climbs over a third of the height in one step and is more than four times
        // as tall as wide: with h = 60, a step of 5 by 24 counts.
        if (dy > h / 3 && 4 * dx < dy) ++c.steep_left34;
      }
      if (wr) ++c.right34;
    }
    if (crosses_level(p, y65, CROSS_LOWER_CLOSED) && wr) ++c.right65;
    if (crosses_level(p, y3, CROSS_LOWER_CLOSED)) {
      if (wl) ++c.left3;
      if (wr) ++c.right3;
    }
    if (crosses_column(p, x_mid, CROSS_LOWER_CLOSED)) {
      crossing_list_add(&c.centre, column_ordinate(p, x_mid));
      if (p->y < y3 && ny < y3) ++c.centre_low;
      if (p->y > y34 && ny > y34) {
        ++c.centre_high;
        if (dx > h / 3 && 4 * dy < dx) ++c.flat_centre_high;
      }
    }
    if (crosses_column(p, x_q, CROSS_LOWER_CLOSED)) crossing_list_add(&c.quarter, column_ordinate(p, x_q));
    if (crosses_level(p, y45, CROSS_LOWER_CLOSED) && wl) {
      ++c.left45;
      if (dy > (3 * (h / 3)) / 4 && 5 * dx < dy) ++c.steep_left45;
    }
    if (crosses_level(p, y_q, CROSS_LOWER_CLOSED) && wr) ++c.right_q;
    const bool between = p->y > y_q && p->y < y34 && ny > y_q && ny < y34;
    if (dx >= wide && flat7(p->step_x, p->step_y) && between) c.mid_flat = true;
    if (crosses_level(p, y_mid, CROSS_LOWER_CLOSED) && w / 2 < dx && dy < dx && dx / 2 < dy) ++c.diag;
    const bool above = p->y > y34 && ny > y34;
    if (above && dx >= wide && flat7(p->step_x, p->step_y)) c.top_flat = true;
    // Only the starting step has to lie above three quarters of the height; the steps after it are
    // taken for their slope alone. The walk ends at the first step that is not flat, or on coming
    // back to the start. If the starting step is not flat itself, its own sx and sy fail the slope
    // check below.
    if (above && !c.top_run) {
      // A flat run starting here: this step and the flat steps after it.
      int sx = dx, sy = dy;
      if (flat7(p->step_x, p->step_y))
        for (const EDGE_POINT* q = p->next_point; q != p && flat7(q->step_x, q->step_y); q = q->next_point) {
          sx += abs(q->step_x);
          sy += abs(q->step_y);
        }
      if (sx >= wide && 7 * sy < sx) c.top_run = true;
    }
  }
  if (c.centre.count > 6) return 0;
  crossing_list_sort(&c.centre);
  const int32_t* cc = c.centre.at;  // entries beyond the count stay 0
  // Six crossings mean the centre column cuts three strokes, so entries 3 and 4 bound the gap
  // between the middle and the top one. For 0, 5, 25, 30, 52, 58 the probe row is (30 + 52) / 2 =
  // 41. Failing that, the quarter column is tried in the same way.
  const bool six = c.centre.count == 6;
  bool probe = false;
  int y_p = 0, x_ref = 0;
  if (six) {
    probe = true;
    y_p = (cc[3] + cc[4]) / 2;
    x_ref = x_mid;
  } else if (c.quarter.count == 6) {
    crossing_list_sort(&c.quarter);
    probe = true;
    y_p = (c.quarter.at[3] + c.quarter.at[4]) / 2;
    x_ref = x_q;
  }
  int min_p = left + w + 100, band = 0;
  const int band_y = (cc[3] + 2 * cc[4]) / 3;
  for (const EDGE_POINT* p : ring(first)) {
    if (probe && crosses_level(p, y_p, CROSS_LOWER_CLOSED)) min_p = imin(min_p, level_abscissa(p, y_p));
    if (crosses_level(p, band_y, CROSS_LOWER_CLOSED)) ++band;
    if (!c.mid_flat) {
      const EDGE_POINT* n = p->next_point;
      const EDGE_POINT* n2 = n->next_point;
      auto inside = [&](const EDGE_POINT* e) { return e->y > y_q && e->y < y34; };
      const int sx = p->step_x + n->step_x, sy = p->step_y + n->step_y;
      // A bar drawn as two steps counts too: a zero cross product means both run along one line,
      // and their sum must be as wide and flat as a single step would have to be.
      if (p->step_x * n->step_y == p->step_y * n->step_x && inside(p) && inside(n) && inside(n2) &&
          abs(sx) >= wide && 7 * abs(sy) < abs(sx))
        c.mid_flat = true;
    }
  }
  // The leftmost outline on the probe row lies right of the probed column, so the upper gap opens
  // to the left, as in '3'.
  if (probe && x_ref < min_p) return '3';

  const bool ok = c.left3 == 0;
  const bool both_right = c.right34 != 0 && c.right65 != 0;
  // Both gaps are large: with h = 80, over 18 between the middle and top strokes and over 26
  // between the bottom and middle ones.
  const bool lopsided = cc[4] - cc[3] > 0.225 * h && h / 3 < cc[2] - cc[1];
  auto s_rule = [&]() -> int {
    if (!six || c.centre_low == 0 || c.centre_high == 0 || c.mid_flat || lopsided ||
        (c.flat_centre_high > 0 && c.steep_left34 > 0))
      return 0;
    return 's';
  };
  auto five_rule = [&]() -> int {
    if (c.right3 != 2 || !ok) return 0;
    if (six && c.centre_low > 0 && c.centre_high > 0) {
      if (c.mid_flat || c.top_flat || (c.diag == 0 && lopsided) || (c.flat_centre_high > 0 && c.steep_left34 > 0))
        return '5';
      if (!c.top_run) return 's';
      // Reached only when nothing but the flat top run turns an 's' into a '5'; the flag lets the
      // caller tell this weaker case apart.
      if (five_flag) *five_flag = 1;
      return '5';
    }
    return band > 2 ? s_rule() : 0;
  };
  if (s_flag && c.left45 == 2) {
    // Crossings on the right at both 65 percent and three quarters of the height end every path
    // below with 0. The 's' flag is separate from the returned value, which may still be '5' or 0.
    if (!both_right) {
      if (c.right_q == 2 && ok && six && c.centre_low > 0 && c.centre_high > 0 && c.steep_left45 == 0 &&
          c.steep_left34 == 0 && 1.5 * w > h && c.diag > 0)
        *s_flag = 's';
      if (c.left34 == 2) return five_rule();
    } else if (c.left34 == 2) {
      return 0;
    }
  } else if (c.left34 == 2) {
    return both_right ? 0 : five_rule();
  }
  if (c.left34 == 1 && shape_image_type(instance) == 1 && c.top_flat) return both_right ? 0 : five_rule();
  if (band < 3 || both_right || c.left3 > 0 || c.right3 != 2) return 0;
  return s_rule();
}

// Marks the rows where the outline enters the left third and the right third, then looks for a '3'
// in the gaps of the left rows.
int char_shape_test_236(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const int w = width, h = height, x_mid = left + w / 2;
  constexpr int kRows = 512;
  if (!single(first) || h > kRows) return 0;
  int centre = 0;
  for (const EDGE_POINT* p : ring(first))
    if (crosses_column(p, x_mid, CROSS_LOWER_CLOSED)) ++centre;
  if (centre != 6 || h <= 1) return 0;
  bool left_rows[kRows] = {}, right_rows[kRows] = {};
  const int x13 = left + w / 3, x23 = left + frac(w, 2, 3);
  for (const EDGE_POINT* p : ring(first)) {
    if (p->step_y == 0) continue;
    const int ny = p->y + p->step_y;
    // Rows are clamped to the box, which keeps y - bottom within 0 to h - 1 and so inside the
    // fixed arrays.
    const int lo = imax(imin(p->y, ny), bottom), hi = imin(imax(p->y, ny), bottom + h - 1);
    for (int y = lo; y <= hi; ++y) {
      int x = interpolate(p->x, y - p->y, p->step_x, p->step_y);
      if (x < x13) left_rows[y - bottom] = true;
      if (x > x23) right_rows[y - bottom] = true;
    }
  }
  int right_changes = 0;
  for (int r = 1; r < h; ++r) right_changes += right_rows[r] != right_rows[r - 1];
  if (right_changes > 2) return 0;
  int t[6], n = 0;
  for (int r = 1; r < h; ++r)
    if (left_rows[r] != left_rows[r - 1]) {
      if (n == 6) return 0;
      t[n++] = r;
    }
  const int u = h / 10;
  // With the bottom row occupied, t[0] ends the first run and t[1] ends the gap above it. For h =
  // 50 and changes at 12 and 30, 12 > 5 and 18 > 10 give '3'. With the bottom row empty, the gap
  // lies between t[1] and t[2] instead.
  if (left_rows[0]) {
    if (n == 2 || n == 3) return t[0] > u && t[1] - t[0] > h / 5 ? '3' : 0;
    if (n == 4) return t[0] > u && t[1] - t[0] > u && t[3] - t[2] > u ? '3' : 0;
    return 0;
  }
  if (n == 3) return t[1] > u && t[2] - t[1] > h / 5 ? '3' : 0;
  if (n == 4) return t[2] - t[1] > h / 5 ? '3' : 0;
  if (n == 6) return t[2] - t[1] > u && t[4] - t[3] > u ? '3' : 0;
  return 0;
}

int char_shape_test_237(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t, int16_t width,
                        int16_t height) {
  if (!single(first)) return 0;
  const int w = width, h = height, x_mid = left + w / 2;
  CROSSING_LIST centre;
  crossing_list_init(&centre, 6, false);
  for (const EDGE_POINT* p : ring(first))
    if (crosses_column(p, x_mid, CROSS_LOWER_CLOSED)) crossing_list_add(&centre, column_ordinate(p, x_mid));
  if (centre.count < 4 || centre.count > 6) return 0;
  crossing_list_sort(&centre);
  const int c2 = centre.at[2];
  int tip_x = left + w + 100;
  // Looks for the leftmost outline point close to the third crossing from below; a window without
  // points leaves tip_x past the box, and the blob is refused.
  for (const EDGE_POINT* p : ring(first))
    if (p->y >= c2 - h / 20 && p->y <= c2 + h / 5) tip_x = imin(tip_x, p->x);
  if (tip_x > left + w) return 0;
  CROSSING_LIST probe;
  crossing_list_init(&probe, 6, false);
  for (const EDGE_POINT* p : ring(first))
    if (crosses_column(p, tip_x + 3, CROSS_LOWER_CLOSED)) crossing_list_add(&probe, column_ordinate(p, tip_x + 3));
  if (probe.count != 6) return 0;
  crossing_list_sort(&probe);
  // Three fifths of the way up the gap between the middle and top strokes: for 30 and 50 this is
  // (150 + 60) / 5 = 42.
  const int y_t = (3 * probe.at[4] + 2 * probe.at[3]) / 5;
  CROSSING_LIST row;
  crossing_list_init(&row, 2, false);
  for (const EDGE_POINT* p : ring(first))
    if (crosses_level(p, y_t, CROSS_LOWER_CLOSED)) crossing_list_add(&row, level_abscissa(p, y_t));
  if (row.count != 2) return 0;
  crossing_list_sort(&row);
  return row.at[0] > left + 0.4 * w ? '3' : 0;
}
