// Gap-pattern split finders of wide 'M'/'m' blobs whose one half rises
// above the other or that carry a piece above, and the descender and wide-'w'
// finders.
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Refuses null, a list of two or more outlines and an outline without points, so callers may walk
// the ring straight away.
bool one_outline(const CHOP_OUTLINE* first) { return first && !first->next_outline && first->first_point; }

// The column pointer is optional: with null the finders serve as a plain yes/no test.
uint8_t answer(int16_t* column, int32_t x) {
  if (column) *column = static_cast<int16_t>(x);
  return 1;
}

// The halves either side of the middle column: which is taller and the
// height S of the shorter one.
struct HALVES {
  bool right_taller;
  // Top minus low row of the shorter half, with no 1 added.
  int32_t short_height;
};

// Splits the points at the middle column, where a point exactly on it counts as left. Both halves
// must stand on nearly the same row while their tops differ clearly: with H = 150 the lows may
// differ by 10 at most and the tops must differ by 30 or more. A half without points keeps its
// start values, and its low then lies too far from the other's to pass. On false, out is left
// untouched.
bool measure_halves(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H, HALVES* out) {
  const int32_t xm = L + W / 2;
  int32_t low[2] = {B + H + 100, B + H + 100}, high[2] = {B - 100, B - 100};
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    int side = p->x > xm ? 1 : 0;
    low[side] = std::min<int32_t>(low[side], p->y);
    high[side] = std::max<int32_t>(high[side], p->y);
  });
  if (abs(low[0] - low[1]) > H / 15) return false;
  if (high[1] >= high[0]) {
    if (high[1] - high[0] < H / 5) return false;
    *out = {true, high[0] - low[0]};
  } else {
    if (high[0] - high[1] < H / 5) return false;
    *out = {false, high[1] - low[1]};
  }
  return true;
}

// Crossings of the stroke line y (midpoints or interpolated) with the upper
// band at or above `upper_floor` and the lower band below `lower_ceiling`.
struct STROKE_WALK {
  int32_t xs[10];
  // Goes on counting past the stored crossings, so a caller must check it before it indexes xs.
  int32_t count = 0;
  COLUMN_PROFILE upper, lower;
};

// Collects crossings and both band profiles in one pass over the outline. The capacity must not
// exceed the size of xs.
void walk_stroke_line(const CHOP_OUTLINE* first, int16_t L, int32_t y, int32_t upper_floor, int32_t lower_ceiling,
                      bool midpoints, int32_t capacity, STROKE_WALK* w) {
  w->upper.clear(L);
  w->lower.clear(L);
  w->count = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->y, n->y, y)) {
      if (w->count < capacity) w->xs[w->count] = midpoints ? (p->x + n->x) / 2 : x_at_row(p, y);
      ++w->count;
    }
    // Both ends must lie in the band; an edge that cuts the band's limit adds to neither profile,
    // so slanted joins do not fill a gap.
    if (p->y >= upper_floor && n->y >= upper_floor) add_edge_to_profile(&w->upper, p);
    if (p->y < lower_ceiling && n->y < lower_ceiling) add_edge_to_profile(&w->lower, p);
  });
  sort_values(w->xs, w->xs + std::min(w->count, capacity));
}

}  // namespace

// Counts empty columns from a to b, both included and relative to the profile's left edge. Columns
// outside the profile count as empty. An inverted range gives -1, so a test for <= 0 refuses it
// together with a closed gap, while a test for > 0 lets it pass as closed. Counts of 0, 2, 0 give
// 2.
int32_t zeros_between(const COLUMN_PROFILE& profile, int32_t a, int32_t b) {
  if (a > b) return -1;
  int32_t zeros = 0;
  for (int32_t k = a; k <= b; ++k)
    if (k < 0 || k >= kProfileColumns || profile.count[k] == 0) ++zeros;
  return zeros;
}

// Looks for a wide blob with four or five strokes whose outermost stroke on one side is the tall
// one. The gaps open at the bottom and at the top must alternate up to that stroke, and the cut
// goes into the lower gap next to it.
uint8_t char_shape_test_35(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  // H is checked before the division, and W must fit the profile's columns.
  if (!one_outline(first) || B + H <= 199 || H <= 0 || static_cast<float>(W) / H < 1.4f || W > kProfileColumns - 1)
    return 0;
  HALVES halves;
  if (!measure_halves(first, L, B, W, H, &halves)) return 0;
  const int32_t s = halves.short_height;
  STROKE_WALK w;
  walk_stroke_line(first, L, B + (2 * s) / 3, B + (2 * s) / 3, B + s / 4, true, 10, &w);
  // Other counts are refused here, which also keeps the indexes into xs below within what was
  // stored.
  if (w.count != 8 && w.count != 10) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[3], u[2];
  if (scan_gap_runs(w.lower.count, c0, c1, true, 3, g) != 3 || scan_gap_runs(w.upper.count, c0, c1, true, 2, u) != 2)
    return 0;
  // The crossings are sorted, so the tall stroke is the last pair on the right or the first pair
  // on the left; with 8 crossings that is xs[6] and xs[7], or xs[0] and xs[1].
  const int32_t sl = halves.right_taller ? w.xs[w.count - 2] : w.xs[0];
  const int32_t sr = halves.right_taller ? w.xs[w.count - 1] : w.xs[1];
  const int32_t stroke = sr - sl + 1;
  const int32_t j = B + s / 2;
  const BLOB_FRAME frame = {L, B, W, H};
  if (halves.right_taller) {
    // Gap centres are relative to L while crossings are absolute, hence sl - L.
    if (!(u[0].centre < g[1].centre && g[1].centre < u[1].centre && u[1].centre < g[2].centre &&
          g[2].centre < sl - L))
      return 0;
    if (!column) return 1;
    const int32_t q = nearest_low_point_right(first, frame, L + g[2].centre, j);
    // Keeps the cut at least one stroke width and two columns off the tall stroke. With sl = 200,
    // a stroke of 12 and q = 195 the cut is min(195, 188) - 2 = 186.
    return answer(column, std::min(q, sl - stroke) - 2);
  }
  // Mirror image of the case above: the tall stroke lies left of the first lower gap.
  if (!(u[0].centre < g[1].centre && g[1].centre < u[1].centre && g[0].centre < u[0].centre && sr - L < g[0].centre))
    return 0;
  if (!column) return 1;
  const int32_t p = nearest_low_point_left(first, frame, L + g[0].centre, j);
  return answer(column, std::max(p, sr + stroke) + 2);
}

// Works like char_shape_test_35 but for three strokes, so less width is asked for. It accepts
// either one lower and one upper gap or two lower gaps with none above.
uint8_t char_shape_test_38(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (!one_outline(first) || B + H <= 199 || H <= 0 || static_cast<float>(W) / H < 1.2f || W > kProfileColumns - 1)
    return 0;
  HALVES halves;
  if (!measure_halves(first, L, B, W, H, &halves)) return 0;
  const int32_t s = halves.short_height;
  STROKE_WALK w;
  walk_stroke_line(first, L, B + (2 * s) / 3, B + (2 * s) / 3, B + s / 4, true, 10, &w);
  // Six crossings make three pairs, so xs[4] and xs[5] bound the last stroke and xs[3] is the
  // right edge of the middle one.
  if (w.count != 6) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[3], u[2];
  const int32_t k = scan_gap_runs(w.lower.count, c0, c1, true, 3, g);
  // The upper scan has its own range instead of c0 to c1: for W = 100 it covers columns 11 to 85.
  const int32_t l = scan_gap_runs(w.upper.count, W / 10 + 1, (85 * W) / 100, true, 2, u);
  const int32_t sl = halves.right_taller ? w.xs[4] : w.xs[0];
  const int32_t sr = halves.right_taller ? w.xs[5] : w.xs[1];
  int32_t gap;
  if (k == 1 && l == 1) {
    if (halves.right_taller ? !(u[0].centre < g[0].centre && g[0].centre < sl - L)
                            : !(g[0].centre < u[0].centre && sr - L < g[0].centre))
      return 0;
    gap = g[0].centre;
  } else if (k == 2 && l == 0) {
    // Without an upper gap to check the order, it is enough that the lower gap nearest the tall
    // stroke lies on its inner side.
    if (halves.right_taller ? !(g[1].centre < sl - L) : !(sr - L < g[0].centre)) return 0;
    gap = halves.right_taller ? g[1].centre : g[0].centre;
  } else {
    return 0;
  }
  if (!column) return 1;
  const int32_t stroke = sr - sl + 1;
  const int32_t j = B + s / 2;
  const BLOB_FRAME frame = {L, B, W, H};
  if (halves.right_taller) {
    const int32_t q = nearest_low_point_right(first, frame, L + gap, j);
    // Moves p to the rightmost low point between the middle stroke and the gap, which is how far
    // that stroke's foot reaches.
    int32_t p = w.xs[3];
    for_each_edge(first, [&](const EDGE_POINT* e, const EDGE_POINT*) {
      if (e->x > w.xs[3] && e->x < L + gap && e->y < j && e->x > p) p = e->x;
    });
    const int32_t candidate = std::min(q, sl - stroke) - 2;
    // A cut left of p would slice through the foot, so it moves just beyond: a candidate of 140
    // with p = 145 becomes 147.
    return answer(column, candidate < p ? p + 2 : candidate);
  }
  const int32_t p = nearest_low_point_left(first, frame, L + gap, j);
  return answer(column, std::max(p, sr + stroke) + 2);
}

// Tells the shape by its step directions: two long verticals belong to the tall side and a cluster
// of slanted steps to the rest. Gaps then confirm the layout, and the cut falls between the
// verticals and the nearest lower gap.
uint8_t char_shape_test_39(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (!one_outline(first) || W > kProfileColumns - 1 || B + H <= 199) return 0;
  HALVES halves;
  if (!measure_halves(first, L, B, W, H, &halves)) return 0;
  const int32_t s = halves.short_height;
  const int32_t stroke_line = B + (35 * s) / 100, t90 = B + (9 * s) / 10, x23 = L + (2 * W) / 3;
  int32_t verticals[2], slanted[8], crossings[8];
  int32_t nv = 0, ns = 0, nl = 0, nc = 0;
  COLUMN_PROFILE upper, lower;
  upper.clear(L);
  lower.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    const float dx = static_cast<float>(abs(p->step_x)), dy = static_cast<float>(abs(p->step_y));
    const int32_t mid_x = (p->x + n->x) / 2, mid_y = (p->y + n->y) / 2;
    const float larger = std::max(dx, dy);
    if (p->step_x == 0) {
      if (dy >= (35 * s) / 100) {
        if (nv < 2) verticals[nv] = mid_x;
        ++nv;
      }
    } else if (p->step_y != 0 && dy / dx > 0.5f && mid_y < t90) {
      // Two length limits are counted side by side. With s = 100, a slanted step longer than 27
      // raises both ns and nl, one of 23 to 27 only nl.
      if (larger > (27 * s) / 100 && mid_x < x23) {
        if (ns < 8) slanted[ns] = mid_x;
        ++ns;
      }
      if (larger > (22 * s) / 100 && mid_x < x23) ++nl;
    }
    if (crosses_upper_closed(p->y, n->y, stroke_line)) {
      if (nc < 8) crossings[nc] = x_at_row(p, stroke_line);
      ++nc;
    }
    if (p->y >= t90 && n->y >= t90) add_edge_to_profile(&upper, p);
    if (p->y < B + s / 4 && n->y < B + s / 4) add_edge_to_profile(&lower, p);
  });
  sort_values(crossings, crossings + std::min(nc, 8));
  // If the last two crossings lie at least a quarter of s apart, four long slants will do,
  // provided that five to eight pass the weaker limit. Otherwise five long ones are needed. Both
  // branches hold ns to 4..8, so the mean below never divides by zero or reads past slanted.
  if (nc >= 4 && nc <= 8 && crossings[nc - 1] - crossings[nc - 2] >= 0.25 * s) {
    if (ns < 4 || ns > 8 || nv != 2 || nl < 5 || nl > 8) return 0;
  } else if (ns < 5 || ns > 8 || nv != 2) {
    return 0;
  }
  int32_t sum = 0;
  for (int32_t i = 0; i < ns; ++i) sum += slanted[i];
  const int32_t mean = sum / ns;
  // The slants must form one group; one that strays more than 40% of s from their mean column
  // refuses the blob.
  for (int32_t i = 0; i < ns; ++i)
    if (abs(slanted[i] - mean) > (4 * s) / 10) return 0;
  const int32_t vmin = std::min(verticals[0], verticals[1]), vmax = std::max(verticals[0], verticals[1]);
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[3], u[2];
  if (scan_gap_runs(lower.count, c0, c1, true, 3, g) != 2 || scan_gap_runs(upper.count, c0, c1, true, 2, u) != 1)
    return 0;
  // The upper gap must sit nearly above the first lower one.
  if (abs(g[0].centre - u[0].centre) > (27 * s) / 100) return 0;
  const int32_t j = B + s / 2;
  const BLOB_FRAME frame = {L, B, W, H};
  if (!halves.right_taller) {
    if (!(g[0].centre > vmax - L)) return 0;
    if (!column) return 1;
    const int32_t q = nearest_low_point_right(first, frame, L + g[0].centre, j);
    // The cut stays at or right of the gap centre, even when the low point lies closer.
    return answer(column, std::max(q - 2, L + g[0].centre));
  }
  if (!(g[1].centre < vmin - L)) return 0;
  if (!column) return 1;
  const int32_t p = nearest_low_point_left(first, frame, vmin, j);
  return answer(column, std::min(p + 2, L + g[1].centre));
}

// Handles exactly two outlines: a base standing on the blob's bottom and a piece wholly above it.
// Strokes and gaps are measured on the base alone, and the piece's left edge then marks the right
// part to be cut off.
uint8_t char_shape_test_37(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (!first || !first->next_outline || first->next_outline->next_outline) return 0;
  if (B + H <= 179 || H <= 0 || static_cast<float>(W) / H < 1.3f || W > kProfileColumns - 1) return 0;
  const CHOP_OUTLINE* base = first->box_bottom == B ? first : first->next_outline;
  const CHOP_OUTLINE* piece = base == first ? first->next_outline : first;
  if (base->box_top >= piece->box_bottom) return 0;
  // Bands are scaled to the base's own height, since H includes the piece and the space below it.
  const int32_t hb = base->box_top - base->box_bottom + 1;
  const int32_t line = B + hb / 2;
  int32_t crossings = 0;
  COLUMN_PROFILE upper, lower;
  upper.clear(L);
  lower.clear(L);
  for_each_edge(base, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    crossings += crosses_upper_closed(p->y, n->y, line);
    if (p->y >= B + (2 * hb) / 3 && n->y >= B + (2 * hb) / 3) add_edge_to_profile(&upper, p);
    if (p->y < B + hb / 4 && n->y < B + hb / 4) add_edge_to_profile(&lower, p);
  });
  // Eight crossings mean that the line passes through four strokes.
  if (crossings != 8) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[3], u[2];
  if (scan_gap_runs(lower.count, c0, c1, false, 3, g) != 2 || scan_gap_runs(upper.count, c0, c1, false, 2, u) != 1)
    return 0;
  const int32_t e = piece->box_left;
  if (!(e > L + W / 2 && g[0].centre < u[0].centre && u[0].centre < g[1].centre && g[1].centre < e - L)) return 0;
  if (!column) return 1;
  // Starts beyond the box, so if no low point is found right of the second gap, the test below
  // falls through to the estimate.
  int32_t q = L + W + 100;
  for_each_edge(base, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    if (p->x > L + g[1].centre && p->y < line && p->x < q) q = p->x;
  });
  if (q < base->box_right) return answer(column, std::min(q, e) - 2);
  // Takes a column two thirds of the way from the gap to the piece: a gap at 90 and a piece at 120
  // give 330 / 3 - 1 = 109.
  return answer(column, static_cast<int16_t>(L + g[1].centre + 2 * e) / 3 - 1);
}

// Cuts just before a part that hangs down on the right. d is the leftmost point of that part, and
// what lies left of it must show one or two strokes at mid height, with a gap open at the bottom
// before d.
uint8_t char_shape_test_46(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (W > kProfileColumns - 1 || !one_outline(first)) return 0;
  const int32_t ym = B + H / 2, upper_floor = B + (2 * H) / 3, xm = L + W / 2;
  int32_t left_high = B - 100, left_low = B + H + 100, right_high = B - 100;
  const int32_t no_descender = L + W + 100;
  int32_t d = no_descender;
  COLUMN_PROFILE upper, lower;
  upper.clear(L);
  lower.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (p->x < xm) {
      left_high = std::max<int32_t>(left_high, p->y);
      left_low = std::min<int32_t>(left_low, p->y);
    } else {
      right_high = std::max<int32_t>(right_high, p->y);
    }
    if (p->y < 55) d = std::min<int32_t>(d, p->x);
    if (p->y < ym && n->y < ym) add_edge_to_profile(&lower, p);
    if (p->y >= upper_floor && n->y >= upper_floor) add_edge_to_profile(&upper, p);
  });
  // Nothing hangs below the baseline zone: there is no descender to cut at
  // (and the gap search would run past the profile).
  if (d == no_descender) return 0;
  int32_t c[4];
  int32_t nc = 0;
  // Edges that reach d are left out, so the hanging part's own strokes do not enter the count.
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (p->x >= d || n->x >= d || !crosses_upper_closed(p->y, n->y, ym)) return;
    if (nc < 4) c[nc] = (p->x + n->x) / 2;
    ++nc;
  });
  if (nc != 2 && nc != 4) return 0;
  sort_values(c, c + nc);
  const int32_t step = abs(left_high - right_high);
  if (nc == 2) {
    if (d < L + W / 3 || c[1] - c[0] < step) return 0;
  } else {
    // The mean thickness s of the two strokes is the yardstick: the tops of the halves may differ
    // by s at most, and the left half must end at least s above the blob's bottom.
    const int32_t s = ((c[1] - c[0]) + (c[3] - c[2])) / 2;
    if (d < xm || s < step || s > abs(left_low - B)) return 0;
    if (zeros_between(lower, c[1] - L + 1, c[2] - L - 1) <= 0) return 0;
  }
  if (zeros_between(lower, c[nc - 1] - L + 1, d - L - 1) <= 0) return 0;
  // The column halfway between the left edge of the last stroke and the right side of the box.
  // With L = 0, W = 100 and that edge at 40, m is 70: columns 11 to 69 must be filled at the top,
  // and one of 71 to 89 must be empty.
  const int32_t m = (L + W + c[nc - 2]) / 2 - L;
  if (W / 10 + 1 < m && zeros_between(upper, W / 10 + 1, m - 1) > 0) return 0;
  if (zeros_between(upper, m + 1, (9 * W) / 10 - 1) <= 0) return 0;
  return answer(column, d - 2);
}

// Needs exactly eight long vertical steps, taken in sorted pairs as four strokes. The first two
// gaps must be open below and closed above, the third the other way round, and the cut goes into
// the second gap. Unlike the other finders it writes a 32-bit column.
uint8_t char_shape_test_44(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int32_t* column) {
  if (B + H <= 199 || W > kProfileColumns - 1 || !one_outline(first)) return 0;
  int32_t t = -1, r = L + W + 100;
  int32_t e[8];
  int32_t verticals = 0;
  const EDGE_POINT* p = first->first_point;
  do {
    // t is the highest point right of the first third and r the leftmost point in the top 15%;
    // together they show that the blob's peak is on the left.
    if (p->x > L + W / 3) t = std::max<int32_t>(t, p->y);
    if (p->y > B + (85 * H) / 100) r = std::min<int32_t>(r, p->x);
    if (p->step_x == 0 && abs(p->step_y) >= (4 * H) / 10) {
      // A ninth vertical ends the test before it could be written past e.
      if (verticals == 8) return 0;
      e[verticals++] = p->x;
    }
    p = p->next_point;
  } while (p != first->first_point);
  if (verticals != 8 || t == -1 || t - B <= 0) return 0;
  // Below the tops of the right part the blob must be wide, and its peak must rise above them by
  // at least an eighth of their height.
  if (static_cast<float>(W) / (t - B) < 1.75f || static_cast<float>(B + H - t) / (t - B) < 0.125f) return 0;
  sort_values(e, e + 8);
  if ((e[1] - e[0]) / 3 > r - e[0]) return 0;
  const int32_t ym = B + H / 2, y13 = B + H / 3, y23 = B + (2 * H) / 3;
  const int32_t m1 = (e[1] + e[2]) / 2, m2 = (e[3] + e[4]) / 2;
  int32_t c1 = 0, c2 = 0;
  COLUMN_PROFILE upper, lower;
  upper.clear(L);
  lower.clear(L);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    for_each_edge(o, [&](const EDGE_POINT* a, const EDGE_POINT* n) {
      const bool middle = a->y > y13 && a->y < y23 && n->y > y13 && n->y < y23;
      const bool at_m1 = (a->x < m1) != (n->x < m1);
      // An edge across both columns is counted for m1 alone, which is enough because either count
      // refuses the blob.
      if (at_m1) {
        if (middle) ++c1;
      } else if ((a->x < m2) != (n->x < m2) && middle) {
        ++c2;
      }
      if (a->y < ym && n->y < ym) add_edge_to_profile(&lower, a);
      if (a->y >= ym && n->y >= ym) add_edge_to_profile(&upper, a);
    });
  }
  if (c1 != 0 || c2 != 0) return 0;
  auto rel = [&](int32_t x) { return x - L; };
  const int32_t z1 = zeros_between(lower, rel(e[1]) + 1, rel(e[2]) - 1);
  if (z1 <= 0 || zeros_between(lower, rel(e[3]) + 1, rel(e[4]) - 1) <= 0) return 0;
  if (zeros_between(lower, rel(e[5]) + 1, rel(e[6]) - 1) > 0) return 0;
  if (zeros_between(upper, rel(e[1]) + 1, rel(e[2]) - 1) > 0 || zeros_between(upper, rel(e[3]) + 1, rel(e[4]) - 1) > 0)
    return 0;
  if (zeros_between(upper, rel(e[5]) + 1, rel(e[6]) - 1) <= 0) return 0;
  // At most half of the first gap may be empty at the bottom: with e[1] = 22 and e[2] = 42, up to
  // 10 columns.
  if (static_cast<float>(z1) / static_cast<float>(e[2] - e[1]) > 0.5f) return 0;
  // Lies four fifths of the way towards the third stroke: 60 and 75 give 360 / 5 = 72.
  if (column) *column = (e[3] + 4 * e[4]) / 5;
  return 1;
}
