// Column-profile split finders on a blob of one outline, and the gap runs
// and arc sampling the finders share.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

int32_t scan_gap_runs(const int32_t* count, int32_t first, int32_t end, bool closing, int32_t keep, GAP_RUN* runs) {
  if (first < 0) first = 0;
  if (end > kProfileColumns) end = kProfileColumns;
  int32_t found = 0;
  int32_t start = -1;
  for (int32_t c = first; c < end; ++c) {
    if (count[c] == 0) {
      if (start < 0) start = c;
      continue;
    }
    if (start >= 0) {
      if (found < keep) runs[found] = {(start + c) / 2, start, c - start};
      ++found;
      start = -1;
    }
  }
  if (start >= 0 && closing && found < keep) {
    runs[found] = {(start + end) / 2, start, end - start};
    ++found;
  }
  return found;
}

bool sample_at_or_above(int32_t y, int32_t low, int32_t) { return y >= low; }
bool sample_at_or_below(int32_t y, int32_t, int32_t high) { return y <= high; }

void arc_sample_edge(COLUMN_PROFILE* profile, const EDGE_POINT* p, SAMPLE_BAND band, int32_t low, int32_t high) {
  // 64 bits: the square of a step of -32768 doubled passes 32.
  const int64_t dx = p->step_x, dy = p->step_y;
  if (dx == 0) return;
  const float length = sqrtf(static_cast<float>(dx * dx + dy * dy));
  for (int32_t k = 0; static_cast<float>(k) <= length; ++k) {
    int32_t x = static_cast<int32_t>(p->x + static_cast<float>(k * dx) / length);
    int32_t y = static_cast<int32_t>(p->y + static_cast<float>(k * dy) / length);
    if (!band(y, low, high)) continue;
    int32_t column = x - profile->origin;
    if (column >= 0 && column < kProfileColumns) ++profile->count[column];
  }
}

namespace {

bool one_outline(const CHOP_OUTLINE* first, int16_t width) {
  return first && !first->next_outline && first->first_point && width <= kProfileColumns - 1;
}

void step_into(COLUMN_PROFILE* profile, const EDGE_POINT* p) { add_edge_to_profile(profile, p); }

bool write_split(int16_t* split_x, int32_t x) {
  if (split_x) *split_x = static_cast<int16_t>(x);
  return true;
}

struct EXTENT {
  int32_t lowest, highest;
  void take(int32_t y) {
    if (y < lowest) lowest = y;
    if (y > highest) highest = y;
  }
};

}  // namespace

uint8_t char_shape_test_22(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (!one_outline(first, W) || B + H > 199 || W < 2 * H) return 0;
  const int32_t mid = B + H / 2;
  const int32_t t1 = L + W / 3, t2 = L + (2 * W) / 3;
  EXTENT thirds[3];
  for (EXTENT& e : thirds) e = {B + H + 100, B - 100};
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  int32_t crossings = 0, long_edges = 0;
  int32_t centres[10];
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    thirds[p->x < t1 ? 0 : (p->x < t2 ? 1 : 2)].take(p->y);
    if (crosses_row(p, n, mid)) {
      if (crossings < 10) centres[crossings] = (p->x + n->x) / 2;
      ++crossings;
      if (abs(p->step_y) >= H / 3) ++long_edges;
    } else if (p->y < mid && n->y < mid) {
      step_into(&lower, p);
    } else if (p->y >= mid && n->y >= mid) {
      step_into(&upper, p);
    }
  });
  if (crossings != 10 || long_edges <= 7) return 0;
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (abs(thirds[a].lowest - thirds[b].lowest) > H / 10 || abs(thirds[a].highest - thirds[b].highest) > H / 10)
        return 0;
  sort_values(centres, centres + 10);
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  int32_t nq = scan_gap_runs(lower.count, c0, c1, false, 3, q);
  int32_t nu = scan_gap_runs(upper.count, c0, c1, false, 2, u);
  auto in = [&](const GAP_RUN& g, int a, int b) { return centres[a] - L <= g.centre && g.centre <= centres[b] - L; };
  if (nq == 2 && nu == 2) {
    bool ok = in(q[1], 7, 8) ? in(q[0], 1, 2) && in(u[0], 3, 4) && in(u[1], 5, 6)
                             : in(q[1], 5, 6) && in(q[0], 1, 2) && in(u[0], 3, 4) && in(u[1], 7, 8);
    if (!ok) return 0;
    return write_split(split_x, static_cast<int16_t>(centres[1] + 4 * centres[2]) / 5);
  }
  if (nq == 3 && nu == 1) {
    if (!in(q[0], 1, 2) || !in(q[1], 3, 4) || !in(q[2], 7, 8) || !in(u[0], 5, 6)) return 0;
    return write_split(split_x, L + u[0].centre);
  }
  return 0;
}

uint8_t char_shape_test_24(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (!one_outline(first, W) || B + H > 199 || H <= 0 || W / H < 2) return 0;
  int32_t highest = -1;
  int32_t verticals[4];
  int32_t found = 0;
  bool too_many = false;
  const EDGE_POINT* p = first->first_point;
  do {
    if (p->x > L + W / 3 && p->y > highest) highest = p->y;
    if (p->step_x == 0 && abs(p->step_y) >= H / 2) {
      if (found == 4) {
        too_many = true;
        break;
      }
      verticals[found++] = p->x;
    }
    p = p->next_point;
  } while (p != first->first_point);
  if (too_many || found != 4 || highest == -1) return 0;
  sort_values(verticals, verticals + 4);
  const int32_t centre = (verticals[1] + verticals[2]) / 2;
  const int32_t middle_low = B + H / 3, middle_high = B + (2 * H) / 3, mid = B + H / 2;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  bool blocked = false;
  for_each_edge(first, [&](const EDGE_POINT* e, const EDGE_POINT* n) {
    if (crosses_column(e, n, centre) && e->y > middle_low && e->y < middle_high && n->y > middle_low &&
        n->y < middle_high) {
      blocked = true;
    } else if (e->y < mid && n->y < mid) {
      step_into(&lower, e);
    } else if (e->y >= mid && n->y >= mid) {
      step_into(&upper, e);
    }
  });
  if (blocked) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  if (scan_gap_runs(lower.count, c0, c1, false, 3, q) != 3 || scan_gap_runs(upper.count, c0, c1, false, 2, u) != 2)
    return 0;
  const int32_t v0 = verticals[0] - L, v1 = verticals[1] - L, v2 = verticals[2] - L, v3 = verticals[3] - L;
  bool ok;
  if (verticals[0] > L + W / 2)
    ok = u[0].centre < q[0].centre && q[0].centre < u[1].centre && u[1].centre < q[1].centre && q[1].centre < v0 &&
         v1 < q[2].centre && q[2].centre < v2;
  else
    ok = u[0].centre < q[2].centre && q[2].centre < u[1].centre && v3 < q[1].centre && q[1].centre < u[0].centre &&
         v1 < q[0].centre && q[0].centre < v2;
  if (!ok) return 0;
  return write_split(split_x, L + q[1].centre);
}

uint8_t char_shape_test_26(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (!one_outline(first, W) || B + H <= 219 || H <= 0 ||
      static_cast<float>(W) / static_cast<float>(H) < 1.25f)
    return 0;
  const int32_t o = L + W / 3, a = L + (2 * W) / 3;
  EXTENT thirds[3];
  for (EXTENT& e : thirds) e = {B + H + 100, B - 100};
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    thirds[p->x < o ? 0 : (p->x < a ? 1 : 2)].take(p->y);
    if (crosses_column(p, n, o)) {
      int32_t y = y_at_column(p, o);
      thirds[0].take(y);
      thirds[1].take(y);
    }
    if (crosses_column(p, n, a)) {
      int32_t y = y_at_column(p, a);
      thirds[1].take(y);
      thirds[2].take(y);
    }
  });
  const bool right_pair = thirds[0].lowest <= thirds[2].lowest;
  const EXTENT& one = right_pair ? thirds[1] : thirds[0];
  const EXTENT& two = right_pair ? thirds[2] : thirds[1];
  const int32_t y_bottom = std::min(one.lowest, two.lowest);
  const int32_t y_top = std::min(one.highest, two.highest);
  const int32_t span = y_top - y_bottom + 1;
  const int32_t j = y_bottom + (2 * span) / 3;
  int32_t crossings = 0, long_diagonals = 0, long_rising = 0, falling = 0;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, j)) ++crossings;
    const int32_t dx = p->step_x, dy = p->step_y;
    if (abs(dx) < abs(dy) && abs(dy) < 7 * abs(dx)) {
      const bool opposite = dx * dy <= 0;
      if (abs(dy) > (2 * span) / 5) {
        ++long_diagonals;
        if (opposite)
          ++falling;
        else
          ++long_rising;
      } else if (abs(dy) > span / 3 && opposite) {
        ++falling;
      }
    }
    arc_sample_edge(&upper, p, sample_at_or_above, j, 0);
    arc_sample_edge(&lower, p, sample_at_or_below, 0, y_bottom + span / 4);
  });
  if (crossings != 10 || long_diagonals < 8 || long_diagonals > 10 || long_rising <= 4 || falling <= 2) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[3];
  if (scan_gap_runs(lower.count, c0, c1, true, 3, q) != 3 || scan_gap_runs(upper.count, c0, c1, true, 3, u) != 3)
    return 0;
  const GAP_RUN& chosen = right_pair ? q[0] : q[2];
  for (const GAP_RUN* g : {&q[0], &q[1], &q[2], &u[0], &u[1], &u[2]})
    if (g->length > chosen.length) return 0;
  return write_split(split_x, L + chosen.centre);
}

uint8_t char_shape_test_13(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (!one_outline(first, W) || B + H <= 209 || H <= 149) return 0;
  if (W > 1.6 * H || W < 1.2 * H) return 0;
  const int32_t t = B + H / 3;
  int32_t xs[6];
  int32_t crossings = 0;
  COLUMN_PROFILE band;
  band.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, t)) {
      if (crossings < 6) xs[crossings] = x_at_row(p, t);
      ++crossings;
    }
    arc_sample_edge(&band, p, sample_at_or_below, 0, t);
  });
  if (crossings != 6) return 0;
  sort_values(xs, xs + 6);
  if (xs[0] - L < 0.2 * W || xs[0] - L >= 0.4 * W || xs[2] < L + W / 2 || xs[4] < L + (4 * W) / 5) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[3];
  if (scan_gap_runs(band.count, c0, c1, true, 3, g) != 3) return 0;
  const int32_t lines[3] = {L + g[0].centre, L + g[1].centre, L + g[2].centre};
  int32_t line_crossings[3] = {};
  int32_t line_lowest[3] = {B + H + 100, B + H + 100, B + H + 100};
  int32_t left_high_lowest = B + H + 100, right_highest = B - 100;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    for (int i = 0; i < 3; ++i) {
      if (!crosses_column(p, n, lines[i])) continue;
      ++line_crossings[i];
      line_lowest[i] = std::min(line_lowest[i], y_at_column(p, lines[i]));
    }
    if (p->x < lines[0] && p->y > B + H / 2) left_high_lowest = std::min<int32_t>(left_high_lowest, p->y);
    if (p->x > lines[2]) right_highest = std::max<int32_t>(right_highest, p->y);
  });
  for (int i = 0; i < 3; ++i)
    if (line_crossings[i] != 2) return 0;
  if (line_lowest[0] < B + (4 * H) / 5 || line_lowest[1] < B + (4 * H) / 5 || line_lowest[2] < t) return 0;
  if (right_highest > B + (2 * H) / 3 || left_high_lowest < B + (2 * H) / 3) return 0;
  const int32_t k = (right_highest + left_high_lowest) / 2;
  int32_t ys[4];
  int32_t k_crossings = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (!crosses_row(p, n, k)) return;
    if (k_crossings < 4) ys[k_crossings] = x_at_row(p, k);
    ++k_crossings;
  });
  if (k_crossings != 4) return 0;
  sort_values(ys, ys + 4);
  if (ys[0] < lines[0] || ys[1] > lines[1] || ys[2] < lines[1] || ys[3] > lines[2]) return 0;
  for (int32_t c = g[1].centre; c < g[2].centre; ++c)
    if (band.count[c] != 0) return write_split(split_x, L + c - 1);
  return write_split(split_x, L + g[1].centre);
}

namespace {

// The two stems-and-bar finders differ in a few limits.
uint8_t stems_and_bar(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H, int16_t* split_x,
                      bool narrow_bar) {
  if (!one_outline(first, W) || H < W || B + H <= 179 || W <= 0) return 0;
  if (static_cast<float>(H) / static_cast<float>(W) > (narrow_bar ? 1.5f : 1.6f)) return 0;
  const int32_t t = B + H / 3;
  int32_t xs[4];
  int32_t crossings = 0, steep = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, t)) {
      if (crossings < 4) xs[crossings] = x_at_row(p, t);
      ++crossings;
    }
    if (abs(p->step_y) >= 7 * abs(p->step_x) && abs(p->step_y) > (2 * H) / 5) ++steep;
  });
  if (crossings != 4) return 0;
  if (narrow_bar ? (steep != 3 && steep != 4) : steep != 4) return 0;
  sort_values(xs, xs + 4);
  const int32_t xa = (L + xs[0]) / 2, xb = (xs[1] + xs[2]) / 2, xc = (xs[3] + L + W - 1) / 2;
  int32_t na = 0, nb = 0, nc = 0;
  EXTENT at_a = {B + H + 100, B - 100};
  int32_t lowest_b = B + H + 100, lowest_c = B + H + 100;
  int32_t yb[4], yc[4];
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_column(p, n, xa)) {
      int32_t y = y_at_column(p, xa);
      if (y > t) {
        ++na;
        at_a.take(y);
      }
    }
    if (crosses_column(p, n, xb)) {
      int32_t y = y_at_column(p, xb);
      if (y > t) {
        if (nb < 4) yb[nb] = y;
        ++nb;
        lowest_b = std::min(lowest_b, y);
      }
    }
    if (crosses_column(p, n, xc)) {
      int32_t y = y_at_column(p, xc);
      if (y > t) {
        if (nc < 4) yc[nc] = y;
        ++nc;
        lowest_c = std::min(lowest_c, y);
      }
    }
  });
  if (na != 2 || nb < 2 || nb > 4 || nc != (narrow_bar ? 2 : 4)) return 0;
  const int32_t half = B + H / 2;
  if (at_a.lowest < half || lowest_b < half || lowest_c < half) return 0;
  sort_values(yb, yb + std::min(nb, 4));
  sort_values(yc, yc + std::min(nc, 4));
  int32_t d = narrow_bar ? 1 + std::max({at_a.highest, yb[1], yc[1]}) : 1 + std::max({at_a.highest, lowest_b, lowest_c});
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    arc_sample_edge(&upper, p, sample_at_or_above, d, 0);
    arc_sample_edge(&lower, p, sample_at_or_below, 0, t);
  });
  GAP_RUN q[3], u[3];
  if (!narrow_bar) {
    if (scan_gap_runs(lower.count, (7 * W) / 100 + 1, (93 * W) / 100, true, 3, q) != 3) return 0;
    if (scan_gap_runs(upper.count, (7 * W) / 200 + 1, (93 * W) / 100, true, 2, u) != 2) return 0;
    return write_split(split_x, L + u[1].start + 1);
  }
  int32_t nq = scan_gap_runs(lower.count, W / 10 + 1, (9 * W) / 10, true, 3, q);
  if (nq < 1 || nq > 3) return 0;
  if (scan_gap_runs(upper.count, W / 20 + 1, (19 * W) / 20, true, 3, u) != 3) return 0;
  if (nq == 1) {
    if (abs(u[1].centre - q[0].centre) > W / 4) return 0;
    return write_split(split_x, L + 1 + u[1].start);
  }
  return write_split(split_x, L + 1 + std::max(q[1].start, u[1].start));
}

}  // namespace

uint8_t char_shape_test_18(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  return stems_and_bar(first, L, B, W, H, split_x, false);
}

uint8_t char_shape_test_19(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  return stems_and_bar(first, L, B, W, H, split_x, true);
}
