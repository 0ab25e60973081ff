// Crossing and stroke split finders, and the whole-letter tests of 'M', 'm'
// and 'N' built on the same measures: where test lines cross the outline,
// long straight edges, and band column profiles.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Exactly one outline that has points. The tests below walk a single ring from first_point, so
// each asks this before it does so.
bool one_outline(const CHOP_OUTLINE* first) { return first && !first->next_outline && first->first_point; }

// The three crossing rules, on either axis.
bool strictly(int32_t a, int32_t b, int32_t line) { return std::min(a, b) < line && line < std::max(a, b); }

// Narrows the column to 16 bits and stores it if the caller gave a place for it. The constant 1
// lets a finder end with this call.
uint8_t answer(int16_t* column, int32_t x) {
  if (column) *column = static_cast<int16_t>(x);
  return 1;
}

// Highest and lowest points either side of the middle.
struct SIDES {
  // A half that receives no point keeps these values, which makes its height steps enormous, so
  // the comparisons with a stroke width or a share of the height fail.
  int32_t left_high = -(1 << 30), left_low = 1 << 30, right_high = -(1 << 30), right_low = 1 << 30;
  void take(const EDGE_POINT* p, int32_t middle) {
    // A point exactly on the middle belongs to the right half.
    if (p->x < middle) {
      left_high = std::max<int32_t>(left_high, p->y);
      left_low = std::min<int32_t>(left_low, p->y);
    } else {
      right_high = std::max<int32_t>(right_high, p->y);
      right_low = std::min<int32_t>(right_low, p->y);
    }
  }
  int32_t high_step() const { return abs(right_high - left_high); }
  int32_t low_step() const { return abs(right_low - left_low); }
};

// Some column strictly between a and b (absolute) is open in the profile.
bool open_between(const COLUMN_PROFILE& profile, int32_t a, int32_t b) {
  // Columns outside the profile are skipped and do not count as open. Neighbouring a and b have no
  // column between them, so the answer is then false.
  for (int32_t x = a + 1; x < b; ++x) {
    int32_t k = x - profile.origin;
    if (k >= 0 && k < kProfileColumns && profile.count[k] == 0) return true;
  }
  return false;
}

bool in_range(int32_t v, int32_t a, int32_t b) { return a <= v && v <= b; }

}  // namespace

// Cuts the ring at half height and wants three strokes with two nearly equal gaps, on level tops
// and feet. Mode 1 also wants long crossing edges, and gaps that are open below and closed above.
// The crossing count is handed out even when the shape is refused afterwards; it is 0 if the size
// checks stop the walk.
uint8_t char_shape_test_1(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                          uint8_t mode, int16_t* crossings) {
  if (crossings) *crossings = 0;
  if (!one_outline(first) || W > kProfileColumns - 1 || H <= 0) return 0;
  const int32_t y = B + H / 2, xm = L + W / 2;
  int32_t xs[16];
  int32_t found = 0;
  bool spoilt = false;
  SIDES sides;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  const EDGE_POINT* p = first->first_point;
  do {
    const EDGE_POINT* n = p->next_point;
    sides.take(p, xm);
    // The rule is strict at both ends, so a crossing that falls exactly on an outline point is
    // counted by neither of the edges meeting there.
    if (strictly(p->y, n->y, y)) {
      // A seventeenth crossing would overrun xs. Leaving with 16 is enough, as the test for six
      // then refuses the shape.
      if (found == 16) break;
      xs[found++] = x_at_row(p, y);
      if (mode == 1 && abs(p->step_y) < (4 * H) / 10) spoilt = true;
    }
    if (mode == 1) {
      if (p->y < y && n->y < y) add_edge_to_profile(&lower, p);
      if (p->y >= y && n->y >= y) add_edge_to_profile(&upper, p);
    }
    p = n;
  } while (p != first->first_point);
  if (crossings) *crossings = static_cast<int16_t>(found);
  if (spoilt || found != 6) return 0;
  sort_values(xs, xs + 6);
  const int32_t d1 = xs[2] - xs[1], d2 = xs[4] - xs[3];
  // The smaller gap is tested first because it is the divisor. Gaps of 20 and 23 give 1.15 and
  // pass, 20 and 25 give 1.25 and fail.
  if (std::min(d1, d2) <= 0 ||
      static_cast<float>(std::max(d1, d2)) / static_cast<float>(std::min(d1, d2)) >= 1.2f)
    return 0;
  // The highest points of the two halves, and likewise the lowest, must differ by less than 12
  // percent of the height.
  if (static_cast<double>(static_cast<float>(sides.high_step()) / H) >= 0.12 ||
      static_cast<double>(static_cast<float>(sides.low_step()) / H) >= 0.12)
    return 0;
  if (mode == 0) return 1;
  if (d1 <= 1 || d2 <= 1) return 0;
  // Sorted crossings 1 to 2 and 3 to 4 bound the two gaps. Below the middle each needs a column
  // free of edges, and above it neither may have one, so the strokes must be joined at the top.
  if (!open_between(lower, xs[1], xs[2]) || !open_between(lower, xs[3], xs[4])) return 0;
  if (open_between(upper, xs[1], xs[2]) || open_between(upper, xs[3], xs[4])) return 0;
  return 1;
}

// Wants four nearly upright and four slanted long edges on one row, in an order that fits two
// posts and two diagonals. The longer side of the box is limited first: 100 by 140 passes with
// 140, while 100 by 141 fails.
uint8_t char_shape_test_2(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H) {
  if (!one_outline(first) || W <= 0 || H <= 0) return 0;
  if ((W < H ? H * 100 / W : W * 100 / H) > 140) return 0;
  for (int32_t y : {B + H / 2, B + (4 * H) / 10}) {
    int32_t upright[16], slanted[16];
    int32_t nu = 0, ns = 0;
    SIDES sides;
    bool too_many = false;
    for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      sides.take(p, L + W / 2);
      // For H below 3 the length limit is 0 and would not stop a flat edge, so the height is
      // tested for zero separately before it becomes a divisor.
      if (too_many || !crosses_upper_closed(p->y, n->y, y) || abs(p->step_y) < H / 3 || p->step_y == 0) return;
      // The lean is sideways travel in percent of height, rounded down: 12 over 80 gives 15 and is
      // upright, 13 over 80 gives 16 and is slanted. Edges above 80 are left out of both lists.
      int32_t lean = abs(p->step_x) * 100 / abs(p->step_y);
      int32_t mid = (p->x + n->x) / 2;
      if (lean <= 15) {
        if (nu == 16) too_many = true; else upright[nu++] = mid;
      } else if (lean <= 80) {
        if (ns == 16) too_many = true; else slanted[ns++] = mid;
      }
    });
    if (too_many || nu > 15 || ns > 15) return 0;
    // Only a wrong count moves on to the lower row. Once four and four are found, the answer from
    // that row is final, whether yes or no.
    if (nu != 4 || ns != 4) continue;
    sort_values(upright, upright + 4);
    sort_values(slanted, slanted + 4);
    const int32_t *u = upright, *s = slanted;
    // In the first order both diagonals lie between the inner edges of the posts. In the second,
    // one diagonal lies left of the first post and the next one begins between the posts.
    bool inside = u[0] < u[1] && u[1] < s[0] && s[3] < u[2] && u[2] < u[3];
    bool crossed = s[1] < u[0] && u[1] < s[2] && s[2] < u[2];
    if (!inside && !crossed) return 0;
    // The mean width of the two posts and two diagonals is the tolerance for uneven tops and feet.
    const int32_t m = (u[1] - u[0] + u[3] - u[2] + s[1] - s[0] + s[3] - s[2]) / 4;
    return m >= sides.low_step() && m >= sides.high_step();
  }
  return 0;
}

// Follows the gaps between strokes up through ten rows: three strokes at the foot, then a middle
// stroke that splits in two, then halves that merge with the outer strokes. Side gaps have to
// shrink on the way up while the middle gap grows.
uint8_t char_shape_test_3(sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t B, int16_t W, int16_t H) {
  if (!one_outline(first) || W > 1.1 * H || H < 140) return 0;
  int32_t lines[10], counts[10] = {}, xs[10][8];
  for (int i = 0; i < 10; ++i)
    lines[i] = B + static_cast<int32_t>(static_cast<uint32_t>(H) / 22u + i * (static_cast<uint32_t>(H) / 11u));
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    for (int i = 0; i < 10; ++i) {
      if (!crosses_upper_closed(p->y, n->y, lines[i])) continue;
      // Crossings past the eighth are counted but not stored, so an overfull row can still be
      // recognised after the walk.
      if (counts[i] < 8) xs[i][counts[i]] = x_at_row(p, lines[i]);
      ++counts[i];
    }
  });
  for (int i = 0; i < 10; ++i) {
    // This has to come before the sort, which would otherwise run past the eight stored values.
    if (counts[i] > 8) return 0;
    sort_values(xs[i], xs[i] + counts[i]);
  }
  if (counts[0] != 6) return 0;
  for (int i = 1; i < 10; ++i) {
    int32_t a = counts[i - 1], b = counts[i];
    // From one row to the next the count may stay the same, go from 6 to 8 or go from 8 to 4. As
    // the lowest row has 6, the rows can only read 6, then 8, then 4.
    if (a != b && !(a == 6 && b == 8) && !(a == 8 && b == 4)) return 0;
  }
  int32_t f[10], c[10], l[10];
  for (int i = 0; i < 10; ++i) {
    const int32_t* x = xs[i];
    // f and l are the left and right side gaps and c is the middle one. With six crossings the
    // middle stroke is still whole, so c is 0; with four the side gaps have closed, so f and l are
    // 0.
    if (counts[i] == 6) {
      f[i] = x[2] - x[1], c[i] = 0, l[i] = x[4] - x[3];
    } else if (counts[i] == 8) {
      f[i] = x[2] - x[1], c[i] = x[4] - x[3], l[i] = x[6] - x[5];
    } else {
      f[i] = 0, l[i] = 0, c[i] = x[2] - x[1];
    }
  }
  // Since c is 0 on a row with six crossings, c[4] > c[1] demands that the middle has split by row
  // 4. Row 9 is compared with row 5 and not with row 7, because both 7 and 9 may have closed side
  // gaps of 0.
  return f[3] < f[1] && f[5] < f[3] && f[7] < f[5] && f[9] < f[5] && l[3] < l[1] && l[5] < l[3] && l[7] < l[5] &&
         l[9] < l[5] && c[4] > c[1] && c[5] > c[3] && c[5] < c[7] && c[7] < c[9] && c[8] >= W / 4;
}

// Wants two posts and a single diagonal between them in a box 1.25 to 1.5 times as high as wide.
// The upper row serves to refuse four upright and four slanted edges; the counts and positions
// that are finally judged come from the lower row.
uint8_t char_shape_test_4(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H) {
  if (!one_outline(first) || W >= H || W <= 0) return 0;
  const int32_t ratio = H * 100 / W;
  if (ratio < 125 || ratio > 150) return 0;
  // Unlike the edge counts, which restart on each row, this runs over both rows, so one unfitting
  // edge on either of them refuses the shape.
  int32_t extra = 0;
  int32_t upright[16], slanted[16];
  int32_t nu = 0, ns = 0;
  SIDES sides;
  int line = 0;
  for (int32_t y : {B + H / 2, B + (4 * H) / 10}) {
    nu = ns = 0;
    sides = SIDES();
    for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      sides.take(p, L + W / 2);
      if (!crosses_upper_closed(p->y, n->y, y)) return;
      const int32_t dx = abs(p->step_x), dy = abs(p->step_y);
      // The ratio check leaves no H below 3, so H / 3 is at least 1 and an edge that gets past
      // this test has a height that can be divided by.
      if (dy < H / 3) {
        if (dx >= H / 3) ++extra;
        return;
      }
      const int32_t lean = dx * 100 / dy;
      if (lean <= 15) {
        if (nu < 16) upright[nu++] = (p->x + n->x) / 2;
      } else if (lean < 51 || lean > 100) {
        ++extra;
      } else if (ns < 16) {
        slanted[ns++] = (p->x + n->x) / 2;
      }
    });
    if (line++ == 0 && nu == 4 && ns == 4) return 0;  // the 'M' pattern
  }
  if (nu != 4 || ns != 2 || extra != 0) return 0;
  sort_values(upright, upright + 4);
  sort_values(slanted, slanted + 2);
  // Both edges of the diagonal must lie in the space between the inner edges of the posts.
  if (!(upright[1] < slanted[0] && slanted[1] < upright[2])) return 0;
  const int32_t m = (upright[1] - upright[0] + upright[3] - upright[2] + slanted[1] - slanted[0]) / 3;
  return m >= sides.low_step() && m >= sides.high_step();
}

// Compares stroke and gap widths on rows at 40, 50 and 60 percent of the height. Three strokes on
// every row pass if the first gap is at least as wide as the second, and strictly wider on the
// lowest row. Failing that, a broad first stroke can still pass the shape with fewer crossings on
// the two lower rows.
uint8_t char_shape_test_5(sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t B, int16_t W, int16_t H) {
  if (!one_outline(first)) return 0;
  int32_t xs[3][16];
  int32_t counts[3] = {};
  const int32_t lines[3] = {B + (4 * H) / 10, B + H / 2, B + (6 * H) / 10};
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    for (int i = 0; i < 3; ++i)
      if (strictly(p->y, n->y, lines[i]) && counts[i] < 16) xs[i][counts[i]++] = x_at_row(p, lines[i]);
  });
  for (int i = 0; i < 3; ++i) sort_values(xs[i], xs[i] + counts[i]);
  const int32_t *a = xs[0], *b = xs[1], *c = xs[2];
  if (counts[0] == 6 && counts[1] == 6 && counts[2] == 6 && b[2] - b[1] >= b[4] - b[3] && c[2] - c[1] >= c[4] - c[3] &&
      a[4] - a[3] < a[2] - a[1])
    return 1;
  // Three crossings are the fewest from which a[2] and b[2] can be read below.
  if (counts[2] != 6 || counts[0] < 3 || counts[1] < 3) return 0;
  const int32_t k = std::max(W / 5, H / 4);
  // The first stroke has to be wider than both a fifth of the width and a quarter of the height.
  // In a box of 100 by 120 that means more than 30 on each row.
  return a[1] - a[0] > W / 5 && a[1] - a[0] > H / 4 && b[1] - b[0] > k && c[1] - c[0] > k &&
         c[2] - c[1] >= c[4] - c[3] && a[2] - a[1] >= c[4] - c[3] && b[2] - b[1] >= c[4] - c[3];
}

// Counts edges at least half the box high that lean by 16 percent or more, and notes the outermost
// of their start points. The three results are written even when the ring is unusable or no edge
// fits: the count is then 0, leftmost is L + W + 100 and rightmost is L - 100.
uint8_t char_shape_test_6(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t, int16_t W, int16_t H,
                          int32_t* count, int32_t* leftmost, int32_t* rightmost) {
  int32_t n = 0, lo = L + W + 100, hi = L - 100;
  if (one_outline(first)) {
    for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      const int32_t dy = abs(p->step_y);
      // H / 2 is 0 for a height of 1, so a flat edge needs its own test ahead of the division.
      if (dy == 0 || dy < H / 2) return;
      if (static_cast<float>(abs(p->step_x)) / static_cast<float>(dy) < 0.16f) return;
      ++n;
      lo = std::min<int32_t>(lo, p->x);
      hi = std::max<int32_t>(hi, p->x);
    });
  }
  if (count) *count = n;
  if (leftmost) *leftmost = lo;
  if (rightmost) *rightmost = hi;
  // With L 10 and W 100 the leftmost start point has to lie right of 30, and at least six edges
  // are needed.
  return n > 5 && 0.2 * W < lo - L;
}

namespace {

// Thinnest even-count column of the upper profile between two relative
// columns, centred on its run of equal thickness; -1 when none.
int32_t thinnest_column(const COLUMN_PROFILE& upper, int32_t from, int32_t to, int32_t* thickness) {
  // A result of -1 leaves *thickness untouched, so the caller's own start value remains.
  int32_t best = -1, best_value = 0;
  for (int32_t k = std::max(from, 0); k <= to && k < kProfileColumns; ++k) {
    if (upper.count[k] == 0 || upper.count[k] % 2 != 0) continue;
    int32_t value = abs(upper.sum[k]);
    // Strictly smaller keeps the leftmost of equal columns, which is why the run of equal
    // thickness is followed to the right only.
    if (best < 0 || value < best_value) {
      best = k;
      best_value = value;
    }
  }
  if (best < 0) return -1;
  int32_t end = best + 1;
  // The run may go on past the end of the searched range. If it starts at column 20 and ends with
  // 29, end is 30 and the centre returned is 25.
  while (end < kProfileColumns && upper.count[end] != 0 && upper.count[end] % 2 == 0 &&
         abs(upper.sum[end]) == best_value)
    ++end;
  *thickness = best_value;
  return (best + end) / 2;
}

}  // namespace

// Takes a low, wide ring with four exactly vertical strokes that are joined above and open below,
// and proposes a cut at the thinnest place of the joining part. A second candidate in the first
// gap can replace it when that gap is clearly the widest.
uint8_t char_shape_test_7(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                          int16_t* column) {
  if (!one_outline(first) || B + H > 199 || W > kProfileColumns - 1) return 0;
  int32_t f = -(1 << 30);
  int32_t q[8];
  int32_t uprights = 0;
  const EDGE_POINT* p = first->first_point;
  do {
    // f becomes the highest point to the right of the first third, the level that the width and
    // the rest of the box are measured against.
    if (p->x > L + W / 3) f = std::max<int32_t>(f, p->y);
    if (p->step_x == 0 && abs(p->step_y) >= H / 3) {
      // The value 9 marks one upright too many. It cannot pass the test for eight, and leaving
      // here keeps q within bounds.
      if (uprights == 8) {
        uprights = 9;
        break;
      }
      q[uprights++] = p->x;
    }
    p = p->next_point;
  } while (p != first->first_point);
  if (uprights != 8 || f == -(1 << 30) || f - B <= 0) return 0;
  // If f lies 80 above B, the width must be at least 140 and the box may rise at most 4 above f.
  if (static_cast<float>(W) / static_cast<float>(f - B) < 1.75f ||
      static_cast<float>(B + H - f) / static_cast<float>(f - B) > 0.05f)
    return 0;
  sort_values(q, q + 8);
  const int32_t g1 = (q[1] + q[2]) / 2, g2 = (q[3] + q[4]) / 2;
  const int32_t y3 = B + H / 3, ym = B + H / 2, y23 = B + (2 * H) / 3;
  bool spoilt = false;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* e, const EDGE_POINT* n) {
    // Both ends must lie strictly inside the middle third of the height. Such an edge crossing the
    // centre line of the first or second gap means that something fills the gap there.
    const bool middle = e->y > y3 && e->y < y23 && n->y > y3 && n->y < y23;
    if (crosses_upper_closed(e->x, n->x, g1)) {
      if (middle) spoilt = true;
    } else if (crosses_upper_closed(e->x, n->x, g2) && middle) {
      spoilt = true;
    }
    if (e->y < ym && n->y < ym) add_edge_to_profile(&lower, e);
    if (e->y >= ym && n->y >= ym) add_edge_to_profile(&upper, e);
  });
  if (spoilt) return 0;
  // The odd entries open the three gaps: q[1] to q[2], q[3] to q[4] and q[5] to q[6].
  for (int i = 1; i <= 5; i += 2) {
    if (q[i + 1] - q[i] < 2) return 0;  // no column strictly between
    if (!open_between(lower, q[i], q[i + 1]) || open_between(upper, q[i], q[i + 1])) return 0;
  }
  int32_t thick_c = 0;
  // From here columns count from L, and 15 percent is left out at each side. For W 200 the search
  // covers columns 30 to 169.
  const int32_t c = thinnest_column(upper, (15 * W) / 100, (85 * W) / 100 - 1, &thick_c);
  if (c < 0) return 0;
  int32_t c2 = -1, thick_c2 = 0;
  // A cut in the first gap is tried only if the best column lies beyond the second stroke and the
  // first gap is more than 12 percent wider than either of the others.
  if (q[3] - L < c && q[2] - q[1] > 1.12 * (q[4] - q[3]) && q[2] - q[1] > 1.12 * (q[6] - q[5]) &&
      q[4] - q[3] >= 0.75 * (q[6] - q[5]))
    c2 = thinnest_column(upper, g1 - L, q[2] - L - 1, &thick_c2);
  int32_t sum = 0, n = 0;
  for (int i = 3; i <= 5; i += 2) {
    for (int32_t x = q[i] + 1; x < q[i + 1]; ++x) {
      int32_t k = x - L;
      if (k < 0 || k >= kProfileColumns || upper.count[k] == 0 || upper.count[k] % 2 != 0) continue;
      // Averages the thickness of the joining part over the second and third gaps, using only
      // columns that hold an even, non-zero number of edges.
      sum += abs(upper.sum[k]);
      ++n;
    }
  }
  const int32_t t = n ? sum / n : 0;
  // Four strokes of 10 and a mean joint of 5 give 45 / 3 = 15, so the joint must be thinner than
  // 15 at the cut.
  const int32_t u = ((q[1] - q[0]) + (q[3] - q[2]) + (q[5] - q[4]) + (q[7] - q[6]) + t) / 3;
  if (thick_c >= u) return 0;
  // The first gap wins even when it is a little thicker. Against a thickness of 6, 10 still wins
  // because 16 / 4 = 4 covers the difference, while 11 loses with 17 / 4 = 4 against 5.
  const bool second = c2 >= 0 && thick_c2 < u && (thick_c + thick_c2) / 4 >= thick_c2 - thick_c;
  return answer(column, L + (second ? c2 : c));
}

// Splits a ring of six strokes in the middle. Gaps that are open below and gaps that are open
// above are collected separately, and the cut is taken only if their order from left to right fits
// one of three patterns.
uint8_t char_shape_test_8(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                          int16_t* column) {
  if (!one_outline(first) || B + H > 199 || W < 2 * H || W > kProfileColumns - 1) return 0;
  const int32_t x1 = L + W / 3, x2 = L + (2 * W) / 3, ym = B + H / 2;
  int32_t lowest[3] = {1 << 30, 1 << 30, 1 << 30}, highest[3] = {-(1 << 30), -(1 << 30), -(1 << 30)};
  int32_t e[12];
  int32_t crossings = 0;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    // Extremes are kept for each third of the width, so that one third standing taller or reaching
    // lower than another by more than a tenth of the height refuses the shape.
    int third = p->x < x1 ? 0 : (p->x < x2 ? 1 : 2);
    lowest[third] = std::min<int32_t>(lowest[third], p->y);
    highest[third] = std::max<int32_t>(highest[third], p->y);
    if (p->y < ym && n->y < ym) add_edge_to_profile(&lower, p);
    if (p->y >= ym && n->y >= ym) add_edge_to_profile(&upper, p);
    if (crosses_upper_closed(p->y, n->y, ym) && abs(p->step_y) >= H / 3) {
      // Further crossings are counted without being stored, so that more than twelve can be told
      // from exactly twelve.
      if (crossings < 12) e[crossings] = (p->x + n->x) / 2;
      ++crossings;
    }
  });
  if (crossings != 12) return 0;
  const int32_t v = H / 10;
  for (int a = 0; a < 3; ++a)
    for (int b = a + 1; b < 3; ++b)
      if (abs(lowest[a] - lowest[b]) > v || abs(highest[a] - highest[b]) > v) return 0;
  sort_values(e, e + 12);
  // Made relative to L because the gap centres they are compared with are relative too.
  for (int32_t& x : e) x -= L;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN g[4], u[2];
  const int32_t ng = scan_gap_runs(lower.count, c0, c1, false, 4, g);
  const int32_t nu = scan_gap_runs(upper.count, c0, c1, false, 2, u);
  // Crossings pair up into strokes, so the spaces between strokes are the pairs 1-2, 3-4, 5-6, 7-8
  // and 9-10. The space 5-6 is the one in the middle.
  auto in = [&](const GAP_RUN& gap, int a, int b) { return in_range(gap.centre, e[a], e[b]); };
  if (ng == 4 && nu == 1) {
    if (in(g[0], 1, 2) && in(g[1], 3, 4) && in(g[2], 7, 8) && in(g[3], 9, 10) && in(u[0], 5, 6))
      return answer(column, L + u[0].centre);
    return 0;
  }
  if (ng == 3 && nu == 2) {
    // Whichever kind of gap comes last tells the two mixed patterns apart. In both the cut is the
    // upper gap between the third and fourth strokes: u[0] in the first pattern, u[1] in the
    // second.
    if (g[2].centre < u[1].centre) {
      if (in(g[0], 1, 2) && in(g[1], 3, 4) && in(u[0], 5, 6) && in(g[2], 7, 8) && in(u[1], 9, 10))
        return answer(column, L + u[0].centre);
      return 0;
    }
    if (in(g[0], 1, 2) && in(u[0], 3, 4) && in(u[1], 5, 6) && in(g[1], 7, 8) && in(g[2], 9, 10))
      return answer(column, L + u[1].centre);
  }
  return 0;
}

// Splits a wide ring whose top shows three inner gaps and whose bottom shows two. The widest top
// gap must be the first or the last and must narrow to a stem further down; the cut goes through
// the top stroke beside it.
uint8_t char_shape_test_9(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                          int16_t* column) {
  if (!one_outline(first) || H <= 127 || W < 1.5 * H || W > kProfileColumns - 1) return 0;
  const int32_t ym = B + H / 2, y3 = B + H / 3, y23 = B + (2 * H) / 3;
  const int32_t bottom_band = B + H / 5, top_band = B + (4 * H) / 5;
  int32_t steep = 0, nm = 0, nt = 0, ns = 0;
  int32_t m_x[12], t_x[12], s_x[12];
  COLUMN_PROFILE bottom, top;
  bottom.clear(L);
  top.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (abs(p->step_x) < abs(p->step_y) && abs(p->step_y) >= H / 3) ++steep;
    if (crosses_upper_closed(p->y, n->y, ym)) {
      if (nm < 12) m_x[nm] = (p->x + n->x) / 2;
      ++nm;
    }
    if (crosses_upper_closed(p->y, n->y, y3)) {
      if (nt < 12) t_x[nt] = x_at_row(p, y3);
      ++nt;
    }
    if (crosses_upper_closed(p->y, n->y, y23)) {
      if (ns < 12) s_x[ns] = x_at_row(p, y23);
      ++ns;
    }
    if (p->y < bottom_band && n->y < bottom_band) add_edge_to_profile(&bottom, p);
    if (p->y >= top_band && n->y >= top_band) add_edge_to_profile(&top, p);
  });
  // The upper limits also matter for memory, as the counts run on past the twelve stored values.
  // The lower limits keep the indexes taken from the ends of the arrays valid.
  if (nm < 8 || nm > 12 || steep < 6 || steep > 14 || nt < 4 || nt > 10 || ns < 10 || ns > 12) return 0;
  sort_values(m_x, m_x + nm);
  sort_values(t_x, t_x + nt);
  sort_values(s_x, s_x + ns);
  GAP_RUN bg[6], tg[6];
  // Seven gaps would show as a seventh count: scan with room for one more.
  GAP_RUN spare[7];
  if (scan_gap_runs(bottom.count, 1, W, true, 7, spare) > 6 || scan_gap_runs(top.count, 1, W, true, 7, spare) > 6)
    return 0;
  int32_t nb = scan_gap_runs(bottom.count, 1, W, true, 6, bg);
  int32_t ntop = scan_gap_runs(top.count, 1, W, true, 6, tg);
  const int32_t k = static_cast<int32_t>(std::min(0.05 * W, 0.05 * H));
  int32_t top_first = 0, bottom_first = 0;
  // A short gap touching the box edge is the margin beside the shape and no gap between strokes.
  // At the top it must be shorter than k to be dropped, at the bottom shorter than a quarter of
  // the width.
  if (ntop > 0 && tg[0].centre - tg[0].length / 2 <= 1 && tg[0].length < k) top_first = 1;
  if (nb > 0 && bg[0].centre - bg[0].length / 2 < 2 && bg[0].length < W / 4) bottom_first = 1;
  int32_t bottom_count = nb - bottom_first;
  if (nb > bottom_first && bg[nb - 1].centre + bg[nb - 1].length / 2 >= W - 1 && bg[nb - 1].length < W / 4)
    --bottom_count;
  int32_t top_count = ntop - top_first;
  if (top_count > 0 && tg[ntop - 1].centre + tg[ntop - 1].length / 2 >= W - 1 && tg[ntop - 1].length < k) --top_count;
  if (bottom_count != 2 || top_count != 3) return 0;
  const GAP_RUN* t3 = tg + top_first;
  const GAP_RUN* b2 = bg + bottom_first;
  const int32_t a = t3[0].length, b = t3[1].length, c = t3[2].length;
  const int32_t ca = t3[0].centre, cb = t3[1].centre, cc = t3[2].centre;
  const int32_t g0 = b2[0].centre, l0 = b2[0].length, g1 = b2[1].centre, l1 = b2[1].length;
  const int32_t* T = t_x;
  const int32_t* S = s_x;
  // Tells whether both points lie strictly inside a gap. The points are absolute while the centre
  // is relative, hence the subtraction of L.
  auto within = [&](int32_t x0, int32_t x1, int32_t centre, int32_t length) {
    return x0 - L > centre - length / 2 && x0 - L < centre + length / 2 && x1 - L > centre - length / 2 &&
           x1 - L < centre + length / 2;
  };
  if (b < a && c < a) {
    for (int32_t i = 3; i + 1 < nt; i += 2)
      if (T[i + 1] - T[i] >= T[2] - T[1]) return 0;
    for (int32_t i = 5; i + 1 < ns; i += 2)
      if (!within(S[i], S[i + 1], g1, l1) && S[i + 1] - S[i] >= S[2] - S[1]) return 0;
    // On the lower row the first stroke must sit near the centre of the wide gap and be no wider
    // than a third of it, and on the upper row the opening must have shrunk to 0.6 of it. This is
    // what a letter tapering to a stem looks like.
    if (T[0] - L < ca - a / 3 || ca + a / 3 < T[1] - L || T[1] - T[0] > a / 3 || S[2] - S[1] > 0.6 * a) return 0;
    // This is the midpoint between the right end of the first gap and the left end of the second.
    // Centre 40 with length 30 and centre 90 with length 10 end and begin at 55 and 85, so the cut
    // is at 70.
    return answer(column, L + (ca + cb + a / 2 - b / 2) / 2);
  }
  if (std::max(a, b) < c) {
    for (int32_t i = 1; i < nt - 4; i += 2)
      if (T[i + 1] - T[i] >= T[nt - 2] - T[nt - 3]) return 0;
    for (int32_t i = 1; i < ns - 6; i += 2)
      if (!within(S[i], S[i + 1], g0, l0) && S[i + 1] - S[i] <= S[ns - 2] - S[ns - 3]) return 0;
    if (T[nt - 2] - L < cc - c / 3 || cc + c / 3 < T[nt - 1] - L || T[nt - 1] - T[nt - 2] > c / 3 ||
        S[ns - 1] - S[ns - 2] > 0.6 * c)
      return 0;
    // The same midpoint on the other side. Centre 60 with length 10 and centre 110 with length 30
    // leave a stroke from 65 to 95, and the cut is at 80.
    return answer(column, L + (b / 2 + cc + cb - c / 2) / 2);
  }
  return 0;
}

// Looks for three strokes on the row at a third of the height, with four steep edges and two
// diagonals, and cuts off the stroke that belongs to the neighbour. The position of the diagonals
// decides which side is treated as the neighbour.
uint8_t find_n_stroke_column(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H, int16_t* column) {
  if (!one_outline(first)) return 0;
  const int32_t y = B + H / 3;
  int32_t c[6];
  int32_t crossings = 0, steep = 0, diagonals = 0;
  int32_t xlo = 1 << 30, xhi = -(1 << 30);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    const int32_t dx = abs(p->step_x), dy = abs(p->step_y);
    if (crosses_lower_closed(p->y, n->y, y)) {
      if (crossings < 6) c[crossings] = x_at_row(p, y);
      ++crossings;
    }
    if (dy > H / 3 && 5 * dx < dy) ++steep;
    if (dy < 3 * dx && dy >= std::max(dx, B + H / 2)) {
      ++diagonals;
      xlo = std::min<int32_t>({xlo, p->x, n->x});
      xhi = std::max<int32_t>({xhi, p->x, n->x});
    }
  });
  if (diagonals != 2 || crossings != 6 || steep != 4) return 0;
  sort_values(c, c + 6);
  const bool case_a = xlo < c[3];
  if (case_a && c[0] < xhi) return 0;
  const int32_t t = (c[1] + c[2]) / 2;
  const int32_t o = case_a ? c[0] / 2 : (c[3] + W + L - 1) / 2;
  const int32_t m = case_a ? L + W / 3 : L + W / 4;
  const int32_t h = case_a ? L + (3 * W) / 4 : L + (2 * W) / 3;
  int32_t at_t = 0, at_o = 0;
  // Starting below the box makes a band without points fail the height comparisons that follow.
  int32_t left = B - 100, middle = B - 100, right = B - 100;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    at_t += crosses_lower_closed(p->x, n->x, t);
    at_o += crosses_lower_closed(p->x, n->x, o);
    int32_t& high = p->x < m ? left : (p->x >= h ? right : middle);
    high = std::max<int32_t>(high, p->y);
  });
  // Two crossings mean that the column passes through a single stroke at that place.
  if (at_t != 2 || at_o != 2) return 0;
  const int32_t v = H / 10, q = H / 4;
  if (!case_a) {
    // The left and middle bands are level and the right one stands higher, so the cut goes a
    // quarter of the way into the second gap. With c[3] 60 and c[4] 80 it is 65.
    if (abs(left - middle) <= v && right - middle >= q) return answer(column, (3 * c[3] + c[4]) / 4);
    return 0;
  }
  // The mirrored case cuts a quarter of the way back from the second stroke. With c[1] 40 and c[2]
  // 60 it is 55.
  if (abs(right - middle) <= v && right - left >= q) return answer(column, (3 * c[2] + c[1]) / 4);
  return 0;
}

// Finds a cut left of the strokes in the right half of a ring, provided the left part has a space
// between its lower and upper strokes. Three walks build on each other: the first finds the
// right-hand edges, the second the space before them, and the third checks the chosen column.
uint8_t find_m_stroke_column(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H, int16_t* column) {
  if (!one_outline(first) || B + H < 200) return 0;
  const int32_t y = B + (45 * H) / 100, xh = L + W / 2, x3 = L + W / 3;
  int32_t gl = 1 << 30, gr = -(1 << 30), il = 1 << 30, ih = -(1 << 30), jl = 1 << 30, jh = -(1 << 30);
  int32_t at_x3 = 0;
  SIDES halves;  // the left half takes x <= xh
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (p->x > xh && crosses_lower_closed(p->y, n->y, y)) {
      gl = std::min(gl, (p->x + n->x) / 2);
      gr = std::max(gr, (p->x + n->x) / 2);
    }
    if (crosses_lower_closed(p->x, n->x, x3)) {
      ++at_x3;
      int32_t mid = (p->y + n->y) / 2;
      if (mid < y) {
        il = std::min(il, mid);
        ih = std::max(ih, mid);
      } else {
        jl = std::min(jl, mid);
        jh = std::max(jh, mid);
      }
    }
    halves.take(p, xh + 1);
  });
  if (at_x3 != 4 || gl > gr) return 0;
  const int32_t o = (gr - gl) / 2;
  // With one edge position there is no width to measure. Otherwise the space right of gr must be
  // at least half the distance between the outer edges.
  if (gl == gr || (L + W) - gr < o) return 0;
  const double v = 0.1 * H;
  // The feet of the two halves must be level within a tenth of the height, while the tops must
  // differ by at least that much.
  if (halves.low_step() > v || halves.high_step() < v) return 0;
  // Start values that are still crossed show that all four crossings lie on one side of the row.
  if (il > ih || jl > jh) return 0;
  int32_t w = L - 100, a = B - 100, z = B + H + 100;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    // Between the third of the width and the right-hand strokes, w and a take the rightmost and
    // highest point below the row, and z takes the lowest point at or above it.
    if (p->x <= x3 || p->x >= gl) return;
    if (p->y < y) {
      w = std::max<int32_t>(w, p->x);
      a = std::max<int32_t>(a, p->y);
    } else {
      z = std::min<int32_t>(z, p->y);
    }
  });
  if (gl - o < w) return 0;
  const int32_t d = jl - ih;
  // If the opening in this zone is low, or the one at x3 is, the outline must have closed in by a
  // tenth of the height from below and from above.
  if (z - a < H / 3 || z - a < 0.75 * d || H / 3 >= d) {
    if (a - ih < v || jl - z < v) return 0;
  }
  // Halfway between w and the point o left of gl. With gl 120, o 20 and w 60 the column is 80.
  const int32_t x = (gl + w - o) / 2;
  int32_t at_x = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) { at_x += crosses_lower_closed(p->x, n->x, x); });
  // A usable cut meets the outline exactly twice, which means that it severs one stroke.
  if (at_x != 2) return 0;
  return answer(column, x);
}
