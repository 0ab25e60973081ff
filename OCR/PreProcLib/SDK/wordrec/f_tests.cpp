/*
 * Decides whether a blob is an 'f' by recording where its outline edges cross chosen rows and
 * columns and comparing the extremes. The stem width on the row at a third of the height is the
 * yardstick, and a third of it is the tolerance for the crossbar and hook comparisons.
 * char_shape_test_187 gathers its extremes in one pass over the edges, then applies accepting and
 * rejecting checks in order. char_shape_test_188 runs that test first and looks at flat hooks and
 * thin strokes if it fails, while char_shape_test_189 asks for a straight stem plus the crossbar.
 */
#include "wordrec/f_tests.h"

#include <stdlib.h>

#include "wordrec/dot_stem_tests.h"
#include "wordrec/shape_frame.h"

namespace {

// Positions derived with integer division, so they round down: bottom 10 and height 50 give y_mid
// 35 and y_third 26.
struct Frame {
  int left, bottom, w, h, x_mid, y_mid, y_third;
  Frame(int l, int b, int width, int height)
      : left(l), bottom(b), w(width), h(height), x_mid(l + width / 2), y_mid(b + height / 2),
        y_third(b + height / 3) {}
};

// Running extremes of crossing abscissae on one line.
struct Extent {
  int lo, hi;
  // Must run before the first add. A line without a crossing keeps these starting values, which is
  // why the tests later compare hi with the blob's left edge before they trust a width.
  void init(const Frame& f) {
    lo = min_x_start(f.left, f.w);
    hi = max_x_start(f.left);
  }
  void add(int x) {
    lo = imin(lo, x);
    hi = imax(hi, x);
  }
};

struct Stem {
  int left, right, width, third;  // third: a third of the width
};

// Takes the crossing nearest the centre column on each side. The side is chosen by the edge's
// start point, not by the crossing itself, and an edge starting exactly on the centre column
// counts for neither. With x_mid 26 and crossings at 20 and 32 the stem is 12 wide and its third
// is 4.
Stem stem_edges(const CHOP_OUTLINE* first, const Frame& f) {
  int right = min_x_start(f.left, f.w), left = max_x_start(f.left);
  bool has_right = false, has_left = false;
  Extent all;
  all.init(f);
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (crosses_level(p, f.y_third, CROSS_CLOSED)) {
        int x = level_abscissa(p, f.y_third);
        if (p->x > f.x_mid) {
          right = imin(right, x);
          has_right = true;
        } else if (p->x < f.x_mid) {
          left = imax(left, x);
          has_left = true;
        }
      }
      if (crosses_level(p, f.y_third, CROSS_UPPER_CLOSED)) all.add(level_abscissa(p, f.y_third));
    }
  // A stem lying wholly on one side of the centre has no edge on the other. Both edges are then
  // replaced, even the one that was found, so that the width never mixes a real crossing with a
  // starting value.
  if (!has_right || !has_left) {
    right = all.hi;
    left = all.lo;
  }
  Stem s{left, right, right - left, 0};
  s.third = s.width / 3;
  return s;
}

void column_crossings(const CHOP_OUTLINE* first, int x, CROSSING_LIST* list) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, CROSS_UPPER_CLOSED)) crossing_list_add(list, column_ordinate(p, x));
}

// Cuts the blob with one column through each arm. The left one must meet a single stroke (2
// crossings), the right one the bar and the hook above it (4). With y_mid 50 and a third of 4,
// crossings 60, 72 on the left and 62, 74, 100, 112 on the right pass: the bars overlap by 72 - 62
// = 10 and the left bar's top, 72, is below the hook at 100.
bool crossbar_check(const CHOP_OUTLINE* first, const Frame& f, const Stem& s) {
  int x_left_arm = f.left + f.w / 5;
  // Moves the column out of the stem when the stem starts further left than a fifth of the width.
  // With left 0, width 100 and a stem starting at 15, the column goes from 20 to 10.
  if (s.left < x_left_arm) x_left_arm = (f.left + 2 * s.left) / 3;
  int x_right_arm = f.left + frac(70, f.w, 100);
  // The same correction on the right: a stem ending at 75 moves the column to (99 + 150) / 3 = 83,
  // between the stem and the blob's edge.
  if (x_right_arm < s.right) x_right_arm = (f.left + f.w - 1 + 2 * s.right) / 3;
  CROSSING_LIST a, b;
  crossing_list_init(&a, 4, false);
  crossing_list_init(&b, 4, false);
  column_crossings(first, x_left_arm, &a);
  column_crossings(first, x_right_arm, &b);
  // The exact counts also guard the indexing below, which reads up to the third entry of b.
  if (a.count != 2 || b.count != 4) return false;
  crossing_list_sort(&a);
  crossing_list_sort(&b);
  return a.at[0] >= f.y_mid && b.at[0] >= f.y_mid && a.at[1] < b.at[2] &&
         imin(a.at[1], b.at[1]) - imax(a.at[0], b.at[0]) >= s.third;
}

// Returns start unchanged when nothing crosses the column above it.
int highest_column_crossing(const CHOP_OUTLINE* first, int x, int start) {
  int y = start;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (crosses_column(p, x, CROSS_UPPER_CLOSED)) y = imax(y, column_ordinate(p, x));
  return y;
}

}  // namespace

STEM_EDGES stem_edges_at_third(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  Stem s = stem_edges(first, Frame(left, bottom, width, height));
  return {s.left, s.right, s.width};
}

// Returns 'f' or 0. The order matters: a 't' is turned away before the crossbar check, and a blob
// that passes that check is accepted at once, without the hook, top width or slant conditions that
// follow.
int char_shape_test_187(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, bool top_width_veto, bool slant_check) {
  if (!first) return 0;
  const Frame f(left, bottom, width, height);
  const int h = f.h, w = f.w;
  constexpr int kBands = 12;
  int band_y[kBands], band_count[kBands] = {};
  Extent band[kBands], upper[kBands];
  for (int k = 0; k < kBands; ++k) {
    band_y[k] = f_band_level(bottom, h, k);
    band[k].init(f);
    upper[k].init(f);
  }
  int upper_y[kBands];
  // Twelve lines from the middle upwards, a twenty-fourth of the height apart: for a height of 120
  // they lie 0, 5, 10 up to 55 rows above the middle.
  for (int k = 0; k < kBands; ++k) upper_y[k] = f.y_mid + frac(k, h, 24);
  CROSSING_LIST top_x;
  crossing_list_init(&top_x, 4, false);
  const int y_high = bottom + (h > 160 ? frac(75, h, 100) : frac(80, h, 100));
  Extent high;
  high.init(f);
  int high_cross_min = min_x_start(left, w), third_min = min_x_start(left, w);
  const int y_fifth = bottom + h / 5, y_low = bottom + frac(8, h, 100);
  Extent fifth;
  fifth.init(f);
  int low_count = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const int ny = p->y + p->step_y;
      // Band 0 is left out: it gets no crossings and none of the decisions below read it.
      for (int k = 1; k < kBands; ++k)
        if (crosses_level(p, band_y[k], CROSS_UPPER_CLOSED)) {
          int x = level_abscissa(p, band_y[k]);
          ++band_count[k];
          band[k].add(x);
          if (k == 11) crossing_list_add(&top_x, x);
        }
      // An edge with neither end above the middle is skipped, so one that merely touches the
      // middle line from below adds nothing to it.
      if (p->step_y != 0 && (p->y > f.y_mid || ny > f.y_mid))
        for (int k = 0; k < kBands; ++k)
          if (crosses_level(p, upper_y[k], CROSS_CLOSED)) upper[k].add(level_abscissa(p, upper_y[k]));
      if (p->y >= y_high) high.add(p->x);
      if (crosses_level(p, y_high, CROSS_UPPER_CLOSED)) high_cross_min = imin(high_cross_min, level_abscissa(p, y_high));
      if (crosses_level(p, f.y_third, CROSS_UPPER_CLOSED)) third_min = imin(third_min, level_abscissa(p, f.y_third));
      if (crosses_level(p, y_fifth, CROSS_CLOSED)) fifth.add(level_abscissa(p, y_fifth));
      if (crosses_level(p, y_low, CROSS_UPPER_CLOSED)) ++low_count;
    }
  int bw[kBands] = {};
  for (int k = 1; k < kBands; ++k) {
    // One band without a crossing beyond the left edge ends the test, so the widths used below
    // come from bands that were really cut.
    if (band[k].hi <= left) return 0;
    bw[k] = band[k].hi - band[k].lo;
  }
  // A 't': narrow stem, a crossbar in bands 7 .. 9, nothing reaching right at the top.
  const int tf = (bw[3] + bw[4] + bw[5]) / 3;
  // The mean width of bands 3 to 5 stands for the stem's thickness. For a thickness of 10, narrow
  // is 12 and wide is 15.
  if (tf < h / 5) {
    int narrow = frac(6, tf, 5), wide = frac(3, tf, 2);
    // Carries the stem's right edge up to band 11 along its own lean. For height 120 and bottom 0,
    // bands 3, 5 and 11 lie at 37, 57 and 117, so right edges of 30 and 34 give 30 + 4 * 80 / 20 =
    // 46. A stem leaning the other way uses the average of three bands instead.
    int right_top = band[3].hi <= band[5].hi
                        ? band[3].hi + (band[5].hi - band[3].hi) * (band_y[11] - band_y[3]) / (band_y[5] - band_y[3])
                        : (band[3].hi + band[4].hi + band[5].hi) / 3;
    bool twos = true;
    // Two crossings in each of bands 2 to 11 mean one stroke per row; a hook tip hanging beside
    // the stem would add more and keep the blob in play.
    for (int k = 2; k < kBands; ++k) twos = twos && band_count[k] == 2;
    if ((bw[10] < narrow || bw[11] < bw[10]) && bw[11] < narrow && bw[6] < narrow &&
        (bw[7] >= wide || bw[8] >= wide || bw[9] >= wide) && band[11].hi <= right_top + frac(3, tf, 8) + 1 &&
        (band_count[1] == 2 || band[3].hi <= band[5].hi) && twos)
      return 0;
  }
  const Stem stem = stem_edges(first, f);
  if (crossbar_check(first, f, stem)) return 'f';
  const int ts = stem.third;
  // Something must stick out left of the stem at a third of the height, the top must reach right,
  // and the foot must stay close to the stem. For a stem from 20 to 32 the tolerance is 4: the top
  // must reach 36 while the foot stays within 16 to 36.
  if (!(left < third_min && stem.left <= high.lo && high.hi - stem.right >= ts && low_count == 2 &&
        fifth.hi - stem.right <= ts && stem.left - fifth.lo <= ts))
    return 0;
  if (abs(fifth.lo - high.lo) > ts && abs(fifth.lo - high_cross_min) > ts &&
      stem.right - stem.width / 6 < high_cross_min)
    return 0;
  if (high.hi - fifth.hi < ts) return 0;
  // A stem leaning right (an unsheared italic 'l' or 'I') carries its right
  // edge past stem_right at the top without any hook: measure the hook from
  // the stem's own right edge carried up to the top.
  if (stem.right > fifth.hi && f.y_third > y_fifth) {
    // The height test above keeps the divisor from being zero on very low blobs. With height 120
    // and bottom 0 the rows are 40 and 24, so a right edge moving from 30 to 34 drifts a further 4
    // * 79 / 16 = 19 columns by the top row.
    const int drift = (stem.right - fifth.hi) * (bottom + h - 1 - f.y_third) / (f.y_third - y_fifth);
    if (high.hi - (stem.right + drift) < ts) return 0;
  }
  // Reached when the upper part starts well to the right of the stem's left edge; the shape must
  // then show a broad stroke close to the top.
  if (upper[10].lo - stem.left >= 2 * ts) {
    int uw[kBands];
    int k_widest = 0, k_leftmost = 0;
    for (int k = 0; k < kBands; ++k) {
      uw[k] = upper[k].hi - upper[k].lo;
      if (uw[k] > uw[k_widest]) k_widest = k;
      if (upper[k].lo < upper[k_leftmost].lo) k_leftmost = k;
    }
    const int k0 = (2 * k_leftmost + 11) / 3;
    int found = -1;
    for (int k = k0; k < kBands; ++k)
      if (uw[k] <= stem.width) {
        found = k;
        break;
      }
    bool top_check;
    if (found >= 0) {
      int j = imin(found, 10);
      if (uw[j] > 1.5 * stem.width) j = k0;
      top_check = upper[j].lo - stem.left >= 2 * ts;
    } else if (uw[10] <= 1.5 * stem.width) {
      top_check = true;
    } else {
      top_check = upper[k0].lo - stem.left >= 2 * ts;
    }
    if (top_check) {
      int line = kBands - 1;
      while (line >= 0 && uw[line] < uw[k_widest] / 2) --line;
      if (line < 9) return 0;
    }
  }
  if (top_width_veto && stem.width > 1.2 * (high.hi - high.lo)) return 0;
  // Applies to a left edge that moves right from band to band while the right side spreads towards
  // the foot. Such a blob is rejected if its bar passes the top by more than a twentieth of the
  // height, or if top and stem widths are close: 30 and 24 differ by 6, under 24 / 3 = 8, and
  // fail.
  if (slant_check && band[1].lo < band[3].lo && band[3].lo < band[5].lo && band[5].lo < band[11].lo &&
      (band[1].hi - band[3].hi > 0.17 * h || (band[5].hi < band[3].hi && band[3].hi < band[1].hi)) &&
      imin(band[7].lo, imin(band[8].lo, band[9].lo)) - left < 0.07 * h) {
    if (imax(band[7].hi, imax(band[8].hi, band[9].hi)) - band[11].hi > 0.05 * h) return 0;
    int hi = imax(bw[10], bw[11]), lo = imin(bw[5], bw[6]);
    if (abs(hi - lo) < imin(hi, lo) / 3) return 0;
  }
  // Four crossings mean a gap between two strokes on the top band. The outline must close over the
  // middle of that gap, as a hook does: crossings at 10, 18, 30 and 38 are checked at column 24,
  // and two separate tips give 0.
  if (top_x.count != 4) return 'f';
  crossing_list_sort(&top_x);
  int xg = (top_x.at[1] + top_x.at[2]) / 2;
  return highest_column_crossing(first, xg, bottom) > band_y[11] ? 'f' : 0;
}

int char_shape_test_189(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first) return 0;
  const Frame f(left, bottom, width, height);
  constexpr int kLines = 24;
  Extent line[kLines];
  int line_y[kLines];
  for (int k = 0; k < kLines; ++k) {
    line[k].init(f);
    line_y[k] = bottom + frac(k, f.h, 24);
  }
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->step_y == 0) continue;
      for (int k = 0; k < kLines; ++k)
        if (crosses_level(p, line_y[k], CROSS_CLOSED)) line[k].add(level_abscissa(p, line_y[k]));
    }
  const Stem stem = stem_edges(first, f);
  const int q = stem.width / 4;
  int on_left = 0, on_right = 0;
  for (int k = 4; k <= 9; ++k) {
    if (abs(line[k].lo - stem.left) < q) ++on_left;
    if (abs(line[k].hi - stem.right) < q) ++on_right;
  }
  if (on_left != 6 || on_right != 6) return 0;
  return crossbar_check(first, f, stem) ? 'f' : 0;
}

// A false result can still name a look-alike through out. The exits for a missing outline, an
// uncut band or a missing flat run leave out as the caller set it.
bool char_shape_test_188(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height, char* out, bool slant_check) {
  if (!first) return false;
  if (char_shape_test_187(instance, first, left, bottom, width, height, false, slant_check) == 'f') {
    if (out) *out = 0;
    return true;
  }
  const Frame f(left, bottom, width, height);
  const int w = f.w, h = f.h;
  const int h3 = h / 3, y85 = bottom + frac(85, h, 100), x85 = left + frac(85, w, 100);
  // The band height is kept at 1 or more because rows are divided by it below.
  const int top_row = bottom + h - 1, u = h > 4 ? h / 5 : 1;
  Extent band[5];
  int band_y[5];
  for (int k = 1; k <= 4; ++k) {
    band[k].init(f);
    band_y[k] = bottom + k * u;
  }
  int mid_count = 0, flat_left = 0, flat_right = 0, low_right_count = 0;
  const EDGE_POINT *bottom_flat = nullptr, *top_flat = nullptr;
  int row_count[5] = {}, row_sum[5] = {};
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const int nx = p->x + p->step_x, ny = p->y + p->step_y;
      const int ax = abs(p->step_x), ay = abs(p->step_y);
      if (crosses_level(p, f.y_mid, CROSS_STRICT)) ++mid_count;
      // Counts long, nearly level edges close to the top. One that starts left of the centre or
      // ends at or before it counts as left, so the right count holds edges lying wholly in the
      // right half.
      if (p->y >= y85 && ny > y85 && ax > w / 4 && ay < 0.35 * ax) {
        if (p->x < f.x_mid || nx <= f.x_mid) ++flat_left;
        else ++flat_right;
      }
      if (p->y < bottom + h3 && crosses_column(p, x85, CROSS_STRICT)) ++low_right_count;
      for (int k = 1; k <= 4; ++k)
        if (crosses_level(p, band_y[k], CROSS_UPPER_CLOSED)) band[k].add(level_abscissa(p, band_y[k]));
      if (p->step_y == 0) {
        if (p->y == bottom && (!bottom_flat || ax > abs(bottom_flat->step_x))) bottom_flat = p;
        if (p->y == top_row && (!top_flat || ax > abs(top_flat->step_x))) top_flat = p;
        continue;
      }
      // Rows P.y .. N.y (N.y excluded) inside bands 1 .. 4 only.
      const int dir = p->step_y > 0 ? 1 : -1;
      const int first_row = bottom + u, last_row = bottom + 5 * u - 1;
      // The end row is left to the next edge, so a shared vertex is not counted twice.
      int from = p->y, to = ny - dir;  // inclusive
      int lo = imax(imin(from, to), first_row), hi = imin(imax(from, to), last_row);
      for (int y = lo; y <= hi; ++y) {
        int k = (y - bottom) / u;
        if (k < 1 || k > 4) continue;
        ++row_count[k];
        int x = interpolate(p->x, y - p->y, p->step_x, p->step_y);
        // Upward edges add their abscissa and downward ones subtract it, which leaves the stroke
        // width summed over the rows.
        row_sum[k] += dir > 0 ? x : -x;
      }
    }
  int avg[5] = {0, -1, -1, -1, -1};
  // Two edges per row make one stroke, hence the doubling: edges at 30 and 20 over 10 rows sum to
  // 100 with 20 entries, giving 10. An odd count means unpaired edges, and the band stays at -1.
  for (int k = 1; k <= 4; ++k)
    if (row_count[k] != 0 && row_count[k] % 2 == 0) avg[k] = abs((2 * row_sum[k]) / row_count[k]);
  for (int k = 1; k <= 4; ++k)
    if (avg[k] == -1) {
      // A band without a value borrows from the one above, or from the one below if that is
      // missing too: 6, -1, -1, 9 becomes 6, 6, 9, 9.
      avg[k] = avg[k - 1];
      if (k < 4 && avg[k + 1] != -1) avg[k] = avg[k + 1];
    }
  int bw[5] = {};
  for (int k = 1; k <= 4; ++k) {
    if (band[k].hi <= left) return false;
    bw[k] = band[k].hi - band[k].lo;
  }
  // Kept as the rule reads, though it cannot hold: it asks the bottom-row
  // run, whose step_y is 0, for a vertical extent above a third of the height.
  if (bottom_flat && abs(bottom_flat->step_y) > h / 3) {
    const EDGE_POINT* before = bottom_flat->prev_point;
    const EDGE_POINT* after = bottom_flat->next_point;
    bool same_direction = (before->step_x > 0) == (bottom_flat->step_x > 0) &&
                          (after->step_x > 0) == (bottom_flat->step_x > 0);
    int sum = before->step_x + after->step_x;
    if (same_direction && abs(before->step_x - after->step_x) < abs(sum) / 4 && abs(after->step_y) > h / 3 &&
        mid_count > 0 && bw[1] < bw[2] && bw[2] < bw[3] && bw[2] < bw[4] && bw[3] + bw[4] > 1.2 * (bw[1] + bw[2]))
      return true;
  }
  // The flat-hook form: two level edges at the top right, none at the left, nothing low down at
  // the right, and a stroke thinner at the foot than in the upper bands.
  if (flat_right == 2 && flat_left == 0 && low_right_count == 0 && avg[1] < avg[4] && avg[1] < avg[3]) {
    if (out) *out = 0;
    return true;
  }
  if (!top_flat || !bottom_flat || !out) return false;
  *out = 0;
  const int bx0 = bottom_flat->x, bx1 = bottom_flat->x + bottom_flat->step_x;
  const int tx0 = top_flat->x, tx1 = top_flat->x + top_flat->step_x;
  const float ratio = static_cast<float>(w) / static_cast<float>(h);
  const int tol = static_cast<int>(0.15 * avg[1]);
  // A slash keeps one thickness, and its full extent in bands 1 and 4 matches that thickness, so
  // no second stroke lies beside it. The tolerance is cut to a whole number: 4 for a thickness of
  // 30, and 0 below 7.
  if (abs(bw[1] - avg[1]) <= tol && abs(avg[2] - avg[1]) <= tol && abs(avg[3] - avg[1]) <= tol &&
      abs(bw[4] - avg[1]) <= tol && bx0 < f.x_mid && bx1 < f.x_mid && tx0 > f.x_mid && tx1 > f.x_mid &&
      (ratio < 0.35 || (avg[1] + avg[2] + avg[3] + avg[4]) / 4 < 0.2 * h)) {
    *out = '/';
    return false;
  }
  const int tol2 = static_cast<int>(0.15 * avg[2]);
  // Band 1 is left out of the comparison, so the foot may differ in thickness from the rest of the
  // stroke.
  if (abs(avg[3] - avg[2]) <= tol2 && abs(avg[4] - avg[2]) <= tol2 && bx0 < f.x_mid + tol2 / 3 &&
      bx1 < f.x_mid + tol2 / 3 && tx0 > f.x_mid && tx1 > f.x_mid && ratio > 0.35 &&
      (avg[2] + avg[3] + avg[4]) / 3 < 0.2 * h) {
    int outlines = outline_count(first);
    if (outlines == 1) {
      int y = bottom + u / 2, n = 0;
      for (const EDGE_POINT* p : ring(first))
        if (crosses_level(p, y, CROSS_STRICT)) ++n;
      // Four crossings halfway up the lowest fifth show a foot that has split into two strokes.
      if (n == 4) *out = 'l';
    } else if (outlines == 2 && char_shape_test_185(instance, first, left, bottom, width, height) == 'i') {
      *out = 'i';
    }
  }
  return false;
}
