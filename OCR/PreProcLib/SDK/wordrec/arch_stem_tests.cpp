/*
 * Tells stemmed letters such as 'n', 'h', 'I', 'J' and 'H', and the signs '1', '4' and '?', by
 * measuring where outline steps cross rows and columns of the box. A typical test walks the ring
 * once, gathers crossing counts and extremes, and then checks them against fractions of the box or
 * of the stroke width. No state is kept between calls, and 0 means that the pattern was not met.
 * Some tests walk only the first outline and others the whole list, so the caller's choice of
 * outline matters. Two entries wrap another test with stricter preconditions.
 */
#include "wordrec/arch_stem_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

inline int end_x(const EDGE_POINT* p) { return p->x + p->step_x; }
inline int end_y(const EDGE_POINT* p) { return p->y + p->step_y; }
// Halfway abscissa of a step, used for steep steps where the exact crossing point matters little.
inline int mid_x(const EDGE_POINT* p) { return (p->x + end_x(p)) / 2; }

// Refuses a missing outline, a ring without points and an empty box, so the tests may walk the
// ring and divide by the width or height.
bool usable(const CHOP_OUTLINE* o, int width, int height) { return o && o->first_point && width > 0 && height > 0; }

// Crossings of a vertical line by the whole ring.
int column_crossings(const CHOP_OUTLINE* o, int x, CROSSING_RULE rule) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o))
    if (crosses_column(p, x, rule)) ++n;
  return n;
}

}  // namespace

// Looks for an 'n' whose left part does not reach the middle row: the row is crossed just twice,
// and both crossings lie in the right half of the span from the box's left side.
int char_shape_test_60(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height, top = bottom + h - 1, lm = bottom + h / 2;
  int lo = min_x_start(left, w), hi = max_x_start(left), count = 0;
  const EDGE_POINT *u1 = nullptr, *u2 = nullptr, *r1 = nullptr, *r2 = nullptr;
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) {
      int x = level_abscissa(p, lm);
      lo = imin(lo, x);
      hi = imax(hi, x);
      ++count;
    }
    // Above the middle row, steps rising to the left or falling to the right both belong to a
    // slope that descends to the right. They are kept apart by direction of travel, each set with
    // its first step and the end of its last one.
    if (p->y > lm && p->step_x * p->step_y < 0) {
      if (p->step_y > 0) {
        if (!u1) u1 = p;
        u2 = p->next_point;
      } else {
        if (!r1) r1 = p;
        r2 = p->next_point;
      }
    }
  }
  if (count != 2 || lo - left < 0.5 * (hi - left) || !u1 || !u2 || !r1 || !r2) return 0;
  const EDGE_POINT *crest, *first, *last, *far_end;
  // Picks the set that reaches higher. crest is its upper end and far_end its lower right end,
  // while first and last keep ring order so that the walk below can follow next_point.
  if (r1->y > u2->y) {
    crest = r1, first = r1, last = r2, far_end = r2;
  } else {
    crest = u2, first = u1, last = u2, far_end = u1;
  }
  if (crest->y != top) return 0;
  // Halfway between the box's left side and the first crossing, the column must cut a single
  // stroke, with open space beneath it.
  if (column_crossings(outline, (left + lo) / 2, CROSS_LOWER_CLOSED) != 2) return 0;
  int t = static_cast<int>(0.1 * h);
  long best = -1;
  const EDGE_POINT* p = first;
  // Finds the slope point nearest to the corner at far_end's column and crest's row. A square
  // shoulder comes close to that corner and a round one stays away. For h = 200, t is 20, so the
  // nearest squared distance must exceed 400. The guard ends the walk if last is not reached.
  for (int guard = 0; p && guard < 1 << 20; ++guard) {
    long dx = p->x - far_end->x, dy = p->y - crest->y;
    long d = dx * dx + dy * dy;
    if (best < 0 || d < best) best = d;
    if (p == last) break;
    p = p->next_point;
  }
  return best > static_cast<long>(t) * t ? 'n' : 0;
}

// Answers 1, not a letter code, for a tall shape with two legs, one stroke over the centre column
// and a right half rising more than a fifth of the height above the left.
int char_shape_test_63(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height;
  if (h < 140 || 1.2 * w > h) return 0;
  int lm = bottom + h / 2, xc = left + w / 2;
  int levels = 0, columns = 0, left_top = max_y_start(bottom), right_top = max_y_start(bottom);
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) ++levels;
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) ++columns;
    // Points on the centre column itself count for the left half.
    if (p->x <= xc) left_top = imax(left_top, p->y);
    else right_top = imax(right_top, p->y);
  }
  return levels == 4 && columns == 2 && right_top - left_top > 0.2 * h ? 1 : 0;
}

// Recognises a small 'n' of at most 135 rows that is no wider than tall. The arch is checked
// first; the legs are then accepted either by four long steep edges or by an even gap on three
// levels.
int char_shape_test_64(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height, right = left + w - 1;
  if (w > h || h > 135) return 0;
  int xa = left + w / 3, xb = left + frac(w, 2, 3), xc = left + w / 2, x34 = left + frac(w, 3, 4);
  int lm = bottom + h / 2, long_min = frac(h, 2, 5);
  CROSSING_LIST lists[3];  // h/3, h/2, 2h/3
  const int levels[3] = {bottom + h / 3, lm, bottom + frac(h, 2, 3)};
  for (CROSSING_LIST& l : lists) crossing_list_init(&l, 4, false);
  int low = 0, high = 0, mid_count = 0, steep = 0;
  int ymax_c = max_y_start(bottom), ymin_c = min_y_start(bottom, h);
  int mid_lo = min_x_start(left, w), mid_hi = max_x_start(left);
  int hl = max_y_start(bottom), hr = max_y_start(bottom), hm = max_y_start(bottom), ht = max_y_start(bottom);
  int lmid = min_y_start(bottom, h);
  bool middle_points = false;
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
      if (p->y < lm) ++low;
      else ++high;
      int y = column_ordinate(p, xc);
      ymax_c = imax(ymax_c, y);
      ymin_c = imin(ymin_c, y);
      // The centre crossing counts towards the middle height as well, since a long flat step can
      // pass over the middle third without leaving a vertex there.
      ht = imax(ht, y);
    }
    if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) ++mid_count;
    for (int i = 0; i < 3; ++i)
      if (crosses_level(p, levels[i], CROSS_LOWER_CLOSED)) crossing_list_add(&lists[i], level_abscissa(p, levels[i]));
    int ax = abs(p->step_x), ay = abs(p->step_y);
    // Steep means rising more than four times the horizontal run, and long means more than two
    // fifths of the height.
    if (ay > 4 * ax && ay > long_min) {
      ++steep;
      mid_lo = imin(mid_lo, mid_x(p));
      mid_hi = imax(mid_hi, mid_x(p));
    }
    if (p->x <= xa) {
      hl = imax(hl, p->y);
    } else if (p->x > xb) {
      hr = imax(hr, p->y);
    } else {
      middle_points = true;
      hm = imax(hm, p->y);
      lmid = imin(lmid, p->y);
      ht = imax(ht, p->y);
    }
    if (crosses_column(p, x34, CROSS_LOWER_CLOSED)) hr = imax(hr, column_ordinate(p, x34));
  }
  // Without vertices in the middle third, the arch's top and underside are taken from the centre
  // crossings.
  if (!middle_points) {
    hm = ymax_c;
    lmid = ymin_c;
  }
  bool c1 = mid_count == 4 && low == 0, c2 = high == 2;
  // The tops of the left, middle and right parts must agree within a tenth of the height, which
  // keeps out an 'h' with its raised stem.
  int spread = imax(ht, imax(hr, hl)) - imin(ht, imin(hr, hl));
  bool c3 = spread < 0.1 * h;
  int arch = imin(hm - lmid, ymax_c - ymin_c);
  bool arched = c1 && c2 && c3 && arch < 0.2 * h && lmid > bottom + frac(h, 2, 3);
  if (!arched) return 0;
  // Four long steep edges are the two sides of both legs. As the outermost lie near the box sides,
  // the three-level comparison is not needed.
  if (steep == 4 && right + 1 - mid_hi < 0.1 * w && mid_lo - left < 0.1 * w) return 'n';
  for (CROSSING_LIST& l : lists) {
    if (l.count != 4) return 0;
    crossing_list_sort(&l);
  }
  int g0 = lists[0].at[2] - lists[0].at[1], g1 = lists[1].at[2] - lists[1].at[1], g2 = lists[2].at[2] - lists[2].at[1];
  // The gap between the legs may vary by less than a tenth of the width: with w = 60, gaps of 40,
  // 42 and 44 pass because 4 is below 6.
  if (imax(g0, imax(g1, g2)) - imin(g0, imin(g1, g2)) >= 0.1 * w) return 0;
  return right + 1 - lists[1].at[3] < 0.1 * w && lists[1].at[0] - left < 0.1 * w ? 'n' : 0;
}

// Accepts only 'h' in a tall, narrow box. b and e bound the arch from above and below, f is the
// top of the left third and g the top of the right third.
int char_shape_test_65(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height, right = left + w - 1;
  if (h < 150 || 1.3 * w > h) return 0;
  int lq = bottom + frac(h, 2, 5), xa = left + w / 3, xb = left + frac(w, 2, 3), xc = left + w / 2;
  int long_min = static_cast<int>(0.35 * h), very_long_min = frac(h, 2, 3);
  int b = max_y_start(bottom), e = min_y_start(bottom, h), f = max_y_start(bottom), g = max_y_start(bottom);
  int low = 0, high = 0, level = 0, longs = 0, very_longs = 0;
  int smallest = right + 101, largest = left - 100;
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
      int y = column_ordinate(p, xc);
      b = imax(b, y);
      e = imin(e, y);
      // The step's starting point decides the side here, not the crossing itself.
      if (p->y < lq) ++low;
      else ++high;
    }
    if (crosses_level(p, lq, CROSS_LOWER_CLOSED)) ++level;
    int ax = abs(p->step_x), ay = abs(p->step_y);
    if (4 * ax < ay) {
      if (ay > long_min) {
        smallest = imin(smallest, mid_x(p));
        largest = imax(largest, mid_x(p));
        ++longs;
      }
      if (ay > very_long_min) ++very_longs;
    }
    if (p->x <= xa) {
      f = imax(f, p->y);
    } else if (p->x > xb) {
      g = imax(g, p->y);
    } else {
      b = imax(b, p->y);
      e = imin(e, p->y);
    }
  }
  if (level != 4 || low != 0 || high != 2) return 0;
  // The arch and the right part should be about level. A larger difference is tolerated only if
  // the right part is the lower one and the left part rises at least a quarter of the height above
  // the arch.
  if (abs(b - g) >= 0.1 * h && (g >= b || f - b < h / 4)) return 0;
  // The arch must be thin and lie between half and four fifths of the height. A fifth long edge is
  // allowed, and the right leg may stand farther from its box side than the left one.
  if (!(b - e < 0.2 * h && (longs == 4 || longs == 5) && e > bottom + h / 2 && b < bottom + frac(h, 4, 5) &&
        right + 1 - largest < 0.25 * w && smallest - left < 0.1 * w))
    return 0;
  // The stem must rise clearly above the arch, and exactly one edge may be longer than two thirds
  // of the height. With bottom = 0 and h = 200, an arch top at 130 and a stem top at 199 differ by
  // 69, above the 50 needed.
  return f - b > 0.25 * h && very_longs == 1 ? 'h' : 0;
}

// Separates 'h' from 'n' by the number of upper centre crossings. v is the top of the middle part,
// d the top of the right part and b the height of the outline at the two-thirds column.
int char_shape_test_66(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height;
  if (h < 150 || 1.3 * w > h) return 0;
  int lq = bottom + frac(h, 2, 5), xa = left + w / 3, xb = left + frac(w, 2, 3), xc = left + w / 2;
  int v = max_y_start(bottom), b = max_y_start(bottom), d = max_y_start(bottom);
  int low = 0, high = 0, level = 0;
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
      if (p->y < lq) ++low;
      else ++high;
      v = imax(v, column_ordinate(p, xc));
    }
    if (crosses_level(p, lq, CROSS_LOWER_CLOSED)) ++level;
    if (crosses_column(p, xb, CROSS_LOWER_CLOSED)) b = imax(b, column_ordinate(p, xb));
    // Vertices in the left third are ignored, so a stem standing there does not raise v.
    if (p->x > xa) {
      if (p->x > xb) d = imax(d, p->y);
      else v = imax(v, p->y);
    }
  }
  int diff = imax(v, d) - b, upper = bottom + frac(h, 4, 5);
  // Four crossings mean a second stroke above the arch at the centre; it must stand more than a
  // fifth of the height above the outline at column xb.
  if (high == 4) return diff > 0.2 * h && level == 4 && low == 0 && b < upper ? 'h' : 0;
  if (high == 2 && abs(v - d) < 0.1 * h && diff < 0.1 * h && level == 4 && low == 0) return v > upper ? 'n' : 0;
  return 0;
}

// Admits a blob of one outline only, then leaves the decision to char_shape_test_64, whose 'n'
// passes through the mask unchanged.
int char_shape_test_164(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  (void)instance;
  if (!outline || outline->next_outline) return 0;
  return char_shape_test_64(outline, left, bottom, width, height) & 0xff;
}

// Recognises '1' as one stroke of steady width that stands away from the box's left side near the
// top, where the flag reaches out lower down. Only the given ring is measured.
int char_shape_test_56(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t height) {
  if (!outline || !outline->first_point || height <= 0) return 0;
  int h = height;
  const int levels[4] = {level_at(bottom, 0.93, h), level_at(bottom, 0.9, h), level_at(bottom, 0.2, h),
                         bottom + h / 2};
  CROSSING_LIST lists[4];
  for (CROSSING_LIST& l : lists) crossing_list_init(&l, 2, false);
  for (const EDGE_POINT* p : ring(outline))
    for (int i = 0; i < 4; ++i)
      if (crosses_level(p, levels[i], CROSS_UPPER_CLOSED)) crossing_list_add(&lists[i], level_abscissa(p, levels[i]));
  int widths[4], sum = 0;
  for (int i = 0; i < 4; ++i) {
    if (lists[i].count != 2) return 0;
    crossing_list_sort(&lists[i]);
    widths[i] = lists[i].at[1] - lists[i].at[0];
    sum += widths[i];
  }
  // The tolerance is half the mean width: widths of 20, 22, 24 and 26 sum to 92, giving a mean of
  // 23 and a tolerance of 11.
  int mean = sum / 4, tolerance = sum / 8;
  for (int wd : widths)
    if (abs(wd - mean) > tolerance) return 0;
  int a = lists[0].at[0] - left, b = lists[1].at[0] - left;
  // The left margin is measured at 93 % and 90 % of the height. For a mean width of 23 both must
  // be at least 14; a stroke thicker than 0.15 of the height gets by with half its width.
  if (a >= 0.6 * mean && b >= 0.6 * mean) return '1';
  return mean > 0.15 * h && a >= 0.5 * mean && b >= 0.5 * mean ? '1' : 0;
}

// Recognises an 'I' with serifs: in both the top and the bottom band the outlines must reach
// beyond the stem on both sides.
int char_shape_test_71(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height, lm = bottom + h / 2;
  int top_band = bottom + frac(h, 85, 100), bottom_band = bottom + frac(h, 15, 100), plumb_min = frac(h, 2, 3);
  int a = min_x_start(left, w), u = max_x_start(left), o = min_x_start(left, w), m = max_x_start(left);
  int v = min_x_start(left, w), n = max_x_start(left), plumb = 0;
  for (const CHOP_OUTLINE* ol = outline; ol; ol = ol->next_outline) {
    for (const EDGE_POINT* p : ring(ol)) {
      if (crosses_level(p, lm, CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, lm);
        a = imin(a, x);
        u = imax(u, x);
        // Counts only exactly vertical steps through the middle row that are at least two thirds
        // of the height long; one is enough.
        if (p->step_x == 0 && abs(p->step_y) >= plumb_min) ++plumb;
      }
      if (p->y >= top_band) {
        o = imin(o, p->x);
        m = imax(m, p->x);
      }
      if (p->y <= bottom_band) {
        v = imin(v, p->x);
        n = imax(n, p->x);
      }
    }
  }
  // Each serif must stand out by more than a sixth of the stem. For a stem from 40 to 64, b is 4,
  // so the left serifs must start at 35 or less.
  int b = (u - a) / 6;
  return plumb > 0 && b < a - o && b < a - v && b < m - u && b < n - u ? 'I' : 0;
}

// A more lenient form of char_shape_test_71: the vertical edge may be shorter, or absent in a
// narrow box, but the stem's sides are then compared on three levels.
int char_shape_test_72(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height;
  const int levels[3] = {bottom + h / 2, bottom + h / 3, bottom + frac(h, 2, 3)};
  int lo[3], hi[3];
  for (int i = 0; i < 3; ++i) lo[i] = min_x_start(left, w), hi[i] = max_x_start(left);
  int top_band = bottom + frac(h, 4, 5), bottom_band = bottom + h / 5, plumb_min = frac(h, 2, 5), plumb = 0;
  int e = max_x_start(left), g = min_x_start(left, w), k = min_x_start(left, w), l = max_x_start(left);
  for (const CHOP_OUTLINE* ol = outline; ol; ol = ol->next_outline) {
    for (const EDGE_POINT* p : ring(ol)) {
      for (int i = 0; i < 3; ++i) {
        if (!crosses_level(p, levels[i], CROSS_UPPER_CLOSED)) continue;
        int x = level_abscissa(p, levels[i]);
        lo[i] = imin(lo[i], x);
        hi[i] = imax(hi[i], x);
        if (i == 0 && p->step_x == 0 && abs(p->step_y) >= plumb_min) ++plumb;
      }
      if (p->y >= top_band) {
        e = imax(e, p->x);
        g = imin(g, p->x);
      }
      if (p->y <= bottom_band) {
        k = imin(k, p->x);
        l = imax(l, p->x);
      }
    }
  }
  // Without a vertical edge, the height must be at least one and a half times the width.
  if (plumb == 0 && 1.5 * w > h) return 0;
  int f = lo[0], m = hi[0], s = (m - f) / 6;
  if (s >= f - g || s >= f - k || s >= e - m || s >= l - m) return 0;
  int half = (m - f) / 2;
  int left_spread = imax(lo[0], imax(lo[1], lo[2])) - imin(lo[0], imin(lo[1], lo[2]));
  int right_spread = imax(hi[0], imax(hi[1], hi[2])) - imin(hi[0], imin(hi[1], hi[2]));
  // Each side may shift by less than half the stem's width between the levels. For a stem from 40
  // to 64 the limit is 12, so left edges at 40, 44 and 49 pass.
  return left_spread < half && right_spread < half ? 'I' : 0;
}

// Decides between '4' and 'J' on the centre column: more than two crossings, or crossings a third
// of the height apart, give '4'. A 'J' needs exactly two close ones and a narrow box, for example
// 100 by 150.
int char_shape_test_74(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height, xc = left + w / 2;
  int count = 0, hi = max_y_start(bottom), lo = min_y_start(bottom, h);
  for (const EDGE_POINT* p : ring(outline)) {
    if (!crosses_column(p, xc, CROSS_UPPER_CLOSED)) continue;
    int y = column_ordinate(p, xc);
    ++count;
    hi = imax(hi, y);
    lo = imin(lo, y);
  }
  if (count > 2 || hi - lo >= h / 3) return '4';
  return count == 2 && static_cast<float>(h) / static_cast<float>(w) >= 1.45f ? 'J' : 0;
}

// Recognises 'J' by how far the top and bottom quarters reach beyond the stem measured on the
// middle row.
int char_shape_test_69(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height;
  if (h < 150 || 1.3 * w > h) return 0;
  int lm = bottom + (h >> 1), low_band = bottom + (h >> 2), high_band = bottom + ((3 * h) >> 2);
  int sl = min_x_start(left, w), sr = max_x_start(left), bl = min_x_start(left, w), br = max_x_start(left);
  int tl = min_x_start(left, w), tr = max_x_start(left);
  for (const EDGE_POINT* p : ring(outline)) {
    if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) {
      sl = imin(sl, mid_x(p));
      sr = imax(sr, mid_x(p));
    }
    if (p->y < low_band) {
      bl = imin(bl, p->x);
      br = imax(br, p->x);
    }
    if (p->y >= high_band) {
      tl = imin(tl, p->x);
      tr = imax(tr, p->x);
    }
  }
  // Limits scale with the stem: for s = 45 an arm must reach out at least k = 30, and a side
  // counts as flush up to q = 10.
  int s = sr - sl, k = (2 * s) / 3, q = (2 * s) / 9;
  // Overhangs beyond the stem at top right, top left, bottom left and bottom right; a negative
  // value means the part stops short of the stem's side.
  int trr = tr - sr, tll = sl - tl, bll = sl - bl, brr = br - sr;
  // All three forms need the hook at bottom left and no foot at bottom right. They differ at the
  // top: a balanced bar, no bar, or a bar whose right arm is shorter, accepted only for a stem
  // thicker than a tenth of the height.
  bool bar = trr >= k && tll >= k && bll >= k && brr <= q && abs(trr - tll) < s / 2;
  bool no_bar = abs(trr) <= q && abs(tll) <= q && bll >= k && abs(brr) <= q;
  bool short_bar = trr >= s / 2 && s > 0.1 * h && tll >= k && bll >= k && brr <= q && abs(trr - tll) < s / 2;
  return bar || no_bar || short_bar ? 'J' : 0;
}

int char_shape_test_62(const CHOP_OUTLINE* outline) {
  if (!outline || !outline->first_point) return 0;
  // Uses the outline's own box, not the whole blob's: for a box from 0 to 150 the level is 100.
  // Four crossings there mean two strokes side by side, the two sides of the hook.
  int level = outline->box_bottom + (2 * (outline->box_top - outline->box_bottom)) / 3;
  int count = 0;
  for (const EDGE_POINT* p : ring(outline))
    if (crosses_level(p, level, CROSS_UPPER_CLOSED)) ++count;
  return count == 4 ? '?' : 0;
}

// Recognises 'H' from all outlines: two legs at a quarter and three quarters of the height, joined
// by a thin bar on the middle row. A non-zero loose widens the limits for legs and bar.
int char_shape_test_68(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t loose) {
  if (!usable(outline, width, height)) return 0;
  int w = width, h = height;
  if (w > 1.15 * h) return 0;
  int xc = left + w / 2, lm = bottom + h / 2, l14 = bottom + h / 4, l34 = bottom + (3 * h) / 4;
  CROSSING_LIST c, m, q, r;
  crossing_list_init(&c, 2, false);
  crossing_list_init(&m, 2, false);
  crossing_list_init(&q, 4, false);
  crossing_list_init(&r, 4, false);
  for (const CHOP_OUTLINE* ol = outline; ol; ol = ol->next_outline) {
    for (const EDGE_POINT* p : ring(ol)) {
      if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) crossing_list_add(&c, column_ordinate(p, xc));
      if (crosses_level(p, lm, CROSS_LOWER_CLOSED)) crossing_list_add(&m, level_abscissa(p, lm));
      if (crosses_level(p, l14, CROSS_LOWER_CLOSED)) crossing_list_add(&q, level_abscissa(p, l14));
      if (crosses_level(p, l34, CROSS_LOWER_CLOSED)) crossing_list_add(&r, level_abscissa(p, l34));
    }
  }
  // The bar joins the legs on the middle row, leaving two crossings there instead of four, and the
  // centre column meets only the bar's lower and upper edges.
  if (q.count != 4 || r.count != 4 || m.count != 2 || c.count != 2) return 0;
  crossing_list_sort(&c);
  crossing_list_sort(&m);
  crossing_list_sort(&q);
  crossing_list_sort(&r);
  int xl = loose ? left + frac(w, 2, 5) : left + w / 3;
  int xr = loose ? left + frac(w, 3, 5) : left + frac(w, 2, 3);
  int bar_top = loose ? bottom + frac(h, 7, 10) : bottom + frac(h, 2, 3);
  // For h = 200 the bar may be 20 rows thick and a leg 40 columns wide, or 40 and 60 when loose.
  double bar_max = (loose ? 0.2 : 0.1) * h, leg_max = (loose ? 0.3 : 0.2) * h;
  bool legs = q.at[1] <= xl && q.at[2] >= xr && r.at[1] <= xl && r.at[2] >= xr;
  bool bar = m.at[1] - m.at[0] >= 0.6 * w && c.at[0] > bottom + h / 3 && c.at[1] < bar_top &&
             c.at[1] - c.at[0] <= bar_max;
  bool widths = q.at[1] - q.at[0] <= leg_max && q.at[3] - q.at[2] <= leg_max && r.at[1] - r.at[0] <= leg_max &&
                r.at[3] - r.at[2] <= leg_max;
  return legs && bar && widths ? 'H' : 0;
}

// Offers the loose limits only to a single outline at least 140 rows high.
int char_shape_test_174(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  (void)instance;
  if (!outline || outline->next_outline || height < 140) return 0;
  return char_shape_test_68(outline, left, bottom, width, height, 1);
}
