/*
 * Decides between 't', 'f' and 0 for a blob by walking its edge rings and noting where they cross
 * chosen rows and columns. char_shape_test_226 gives the combined verdict: it asks one 'f' test
 * and two 't' tests, char_shape_test_224 among them, and measures the ring itself when they leave
 * the matter open. char_shape_test_224 works from the side profiles that char_shape_test_223 fills
 * in, with Bands as a second route. char_shape_test_197 stands apart and weighs the stem against
 * what sticks out beside it.
 */
#include "wordrec/t_verdict.h"

#include <stdlib.h>

#include "wordrec/f_tests.h"
#include "wordrec/profile_features.h"
#include "wordrec/shape_frame.h"
#include "wordrec/t_tests.h"

namespace {

constexpr int kBands = 12;

// Band lines 1 .. 11 of the 'f' tests with counts and crossing extremes.
struct Bands {
  int y[kBands], count[kBands], lo[kBands], hi[kBands];
  // The extremes start crossed over, so a band that no edge meets keeps its start values; readers
  // take hi <= left as the sign of that.
  Bands(int left, int bottom, int w, int h) {
    for (int k = 0; k < kBands; ++k) {
      y[k] = f_band_level(bottom, h, k);
      count[k] = 0;
      lo[k] = min_x_start(left, w);
      hi[k] = max_x_start(left);
    }
  }
  void add(const EDGE_POINT* p) {
    for (int k = 1; k < kBands; ++k)
      if (crosses_level(p, y[k], CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, y[k]);
        ++count[k];
        lo[k] = imin(lo[k], x);
        hi[k] = imax(hi[k], x);
      }
  }
};

// Strict crossings of a vertical line above a level.
int crossings_above(const CHOP_OUTLINE* o, int x, int level) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o))
    if (crosses_column(p, x, CROSS_STRICT) && column_ordinate(p, x) > level) ++n;
  return n;
}

}  // namespace

int char_shape_test_224(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  if (!first) return 0;
  const int w = width, h = height;
  BLOB_PROFILE_FEATURES f;
  char_shape_test_223(instance, first, left, bottom, width, height, 0, &f);
  const int32_t* lp = f.edge_distance;
  const int32_t* rp = f.edge_distance + 128;
  int lsum_b[10] = {}, rsum_b[10] = {}, n_b[10] = {};
  for (int i = 0; i < kProfileBins; ++i) {
    // Spreads the bins over ten groups of six or seven: bins 0 to 6 go to group 0, 7 to 12 to
    // group 1. The uneven sizes are why n_b is counted rather than assumed.
    int b = (10 * i) / 64;
    lsum_b[b] += lp[i];
    rsum_b[b] += rp[i];
    ++n_b[b];
  }
  int lavg[10], ravg[10];
  for (int b = 0; b < 10; ++b) {
    lavg[b] = lsum_b[b] / n_b[b];
    ravg[b] = rsum_b[b] / n_b[b];
  }
  const int lmin01 = imin(lavg[0], lavg[1]), lmax23 = imax(lavg[2], lavg[3]), lmax45 = imax(lavg[4], lavg[5]);
  const int lmin678 = imin(lavg[6], imin(lavg[7], lavg[8]));
  const int rmax01 = imax(ravg[0], ravg[1]), rmin23 = imin(ravg[2], ravg[3]), rmin45 = imin(ravg[4], ravg[5]);
  const int rmin678 = imin(ravg[6], imin(ravg[7], ravg[8]));
  // Both profiles must dip in groups 6 to 8, where the bar reaches out, and recover in group 9.
  // Left averages of 10 10 11 12 13 13 4 3 5 14 pass: 13 exceeds 1.2 * 10 and 3 is under 14 / 2.
  // One side may show the weaker 1.15 ratio if the other shows 1.2.
  if (lmin01 <= lmax23 && lmax23 <= lmax45 &&
      ((lmax45 > 1.2 * lmin01 && rmax01 > 1.15 * rmin45) || (lmax45 > 1.15 * lmin01 && rmax01 > 1.2 * rmin45)) &&
      lmin678 < lavg[9] / 2 && rmax01 >= rmin23 && lavg[9] >= lmax45 && rmin23 >= rmin45 && rmin678 < rmin45 / 2 &&
      ravg[9] <= rmin45 && ravg[9] >= 1.3 * rmin678)
    return 't';

  Bands bands(left, bottom, w, h);
  for (const EDGE_POINT* p : ring(first)) bands.add(p);
  const int y_mid = bottom + h / 2;
  // A bar alone is crossed twice here; four crossings mean a second stroke on the right of the
  // upper half, which rules out 't'.
  if (crossings_above(first, left + frac(w, 7, 10), y_mid) == 4 ||
      crossings_above(first, left + frac(w, 95, 100), y_mid) == 4)
    return 0;
  int bw[kBands] = {};
  for (int k = 1; k < kBands; ++k) {
    if (bands.hi[k] <= left) return 0;
    bw[k] = bands.hi[k] - bands.lo[k];
  }
  // Bands 3 to 5 lie under the bar, so their mean width serves as the stem thickness for the
  // limits below.
  const int tf = (bw[3] + bw[4] + bw[5]) / 3;
  if (tf < h / 5) {
    const int* bm = bands.hi;
    // A stem leaning right has its right edge extended from bands 3 and 5 up to band 11. With
    // evenly spaced levels and edges at 40 and 44 the top is expected at 40 + 4 * 8 / 2 = 56.
    int right_top = bm[5] >= bm[3] ? bm[3] + (bm[5] - bm[3]) * (bands.y[11] - bands.y[3]) / (bands.y[5] - bands.y[3])
                                   : (bm[3] + bm[4] + bm[5]) / 4;
    int narrow = frac(6, tf, 5);
    bool twos = true;
    for (int k = 1; k < kBands; ++k) twos = twos && bands.count[k] == 2;
    if (bw[10] < narrow && bw[11] < narrow && bw[6] < narrow &&
        (bw[7] >= frac(3, tf, 2) || bw[8] >= frac(3, tf, 2) || bw[9] >= frac(3, tf, 2)) &&
        bm[11] < right_top + frac(3, tf, 6) && twos)
      return 't';
  }
  int lsum = 0, rsum = 0;
  // Thirteen bins of bare stem are summed, so lsum / 13 is the mean distance and lsum / 26 half of
  // it, the limit for a bar bin below.
  for (int i = 14; i <= 26; ++i) {
    lsum += lp[i];
    rsum += rp[i];
  }
  if (!(w / 10 <= lsum / 13 && w / 10 <= rsum / 13)) return 0;
  int lf = -1, ll = -1, rf = -1, rl = -1;
  for (int i = 28; i <= 52; ++i) {
    if (lp[i] < lsum / 26) {
      if (lf < 0) lf = i;
      ll = i;
    }
    if (rp[i] < rsum / 26) {
      if (rf < 0) rf = i;
      rl = i;
    }
  }
  if (lf < 0 || rf < 0) return 0;
  // The bar must stick out on both sides at about the same height. Left bins 34 to 46 and right
  // bins 36 to 44 overlap by 8, more than 12 / 4 and 8 / 4. Separate spans give a negative
  // overlap, and a single shared bin gives 0, so both fail.
  int overlap = imin(ll, rl) - imax(lf, rf);
  return overlap > (ll - lf) / 4 && overlap > (rl - rf) / 4 ? 't' : 0;
}

int char_shape_test_226(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, bool slant_check) {
  if (!first || first->next_outline) return 0;
  const int w = width, h = height;
  const bool is_f = char_shape_test_188(instance, first, left, bottom, width, height, nullptr, slant_check);
  const int tt = char_shape_test_224(instance, first, left, bottom, width, height);
  const int t2 = char_shape_test_142(instance, first, left, bottom, width, height);
  if (!is_f && tt == 't') return 't';
  // Two cases pass on to the measurements: no test claimed the blob, or the 'f' test and a 't'
  // test both did.
  if (tt == 0 && t2 == 0) {
    if (is_f) return 'f';
  } else if ((t2 == 't' || tt == 't') && !is_f) {
    return 't';
  }
  const int x70 = left + frac(w, 7, 10), x15 = left + frac(w, 15, 100), y_mid = bottom + h / 2;
  const int y_third = bottom + h / 3;
  int above70 = 0, below70 = 0, low15 = 0;
  int third_min = min_x_start(left, w), third_max = max_x_start(left), low_left = left + w + 100;
  Bands bands(left, bottom, w, h);
  for (const EDGE_POINT* p : ring(first)) {
    if (crosses_column(p, x70, CROSS_STRICT)) {
      if (column_ordinate(p, x70) > y_mid) ++above70;
      else ++below70;
    }
    if (crosses_column(p, x15, CROSS_STRICT) && column_ordinate(p, x15) < y_mid) ++low15;
    if (crosses_level(p, y_third, CROSS_CLOSED)) {
      int x = level_abscissa(p, y_third);
      third_min = imin(third_min, x);
      third_max = imax(third_max, x);
    }
    if (p->y < y_mid) low_left = imin(low_left, p->x);
    if (slant_check) bands.add(p);
  }
  if (slant_check) {
    int bw[kBands];
    for (int k = 1; k < kBands; ++k) bw[k] = bands.hi[k] <= left ? -1 : bands.hi[k] - bands.lo[k];
    const int* lo = bands.lo;
    const int* hi = bands.hi;
    // Applies to a stem leaning right with a foot and a bar near the left side. It goes on only if
    // the bar hardly passes the top on the right and the widths differ enough: top 12 against low
    // 9 passes, 10 against 9 returns 0.
    if (lo[1] < lo[3] && lo[3] < lo[5] && lo[5] < lo[11] &&
        (hi[1] - hi[3] > 0.17 * h || (hi[5] < hi[3] && hi[3] < hi[1])) &&
        imin(lo[7], imin(lo[8], lo[9])) - left < 0.07 * h) {
      int top = imax(bw[10], bw[11]), low = imin(bw[5], bw[6]);
      if (!(imax(hi[7], imax(hi[8], hi[9])) - hi[11] <= 0.05 * h && abs(top - low) >= imin(top, low) / 3)) return 0;
    }
  }
  if ((below70 == 0 && above70 > 0) ||
      (low_left < third_min - (third_max - third_min) / 2 && below70 == 2 && low15 == 2 && above70 == 4))
    return 'f';
  // below70 == 0 with crossings above has already returned 'f', so 't' here means that nothing
  // crosses the upper half of the column.
  return below70 == 0 || above70 == 0 ? 't' : 0;
}

int char_shape_test_197(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first) return 0;
  const int w = width, h = height, x_mid = left + w / 2, top_row = first->box_top;
  const int upper = bottom + h / 2, zone = bottom + frac(h, 85, 100);
  int upper_left_min = 99999999, upper_right_max = -99999999;
  int top_left = left, top_right = left + w;
  int zone_left = 99999999, zone_right = -99999999;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->y > upper) {
        if (p->x < x_mid) upper_left_min = imin(upper_left_min, p->x);
        if (p->x > x_mid) upper_right_max = imax(upper_right_max, p->x);
      }
      // Takes in the neighbours of a top point, so a flat top is measured over its full edge. The
      // last such point in the walk decides.
      if (p->y == top_row) {
        int a = p->prev_point->x, b = p->x, c = p->next_point->x;
        top_left = imin(a, imin(b, c));
        top_right = imax(a, imax(b, c));
      }
      if (p->y > zone) {
        zone_left = imin(zone_left, p->x);
        zone_right = imax(zone_right, p->x);
      }
    }
  const STEM_EDGES stem = stem_edges_at_third(first, left, bottom, width, height);
  const int e = stem.width / 3;
  // A third of the stem width is the unit for all limits below; a stem under 3 wide gives 0 and
  // must leave before the divisions.
  if (e == 0) return 0;
  if (stem.left - upper_left_min < e && upper_right_max - stem.right < e) return 0;
  const int centre = (stem.left + stem.right) / 2;
  if (top_right < centre || top_left > centre) return 0;
  // With a stem of 15, e is 5 and a width of 24 passes, since 19 / 5 is 3, while 25 gives 4 and
  // needs the top zone to be narrow instead.
  return (w - e) / e < 4 || (zone_right - zone_left - e) / e < 4 ? 't' : 0;
}
