/*
 * Tells 'i', 'j' and '?' from a blob's outlines by how a small part sits over or under a larger
 * one. Each test returns the character it recognises or 0 when the shape does not fit. Test 116
 * works on a single outline whose dot has run into the stem; the others first split the blob into
 * two parts by which one stands on the bottom. They then count edge crossings at chosen heights or
 * columns and compare the resulting widths with each other.
 */
#include "wordrec/dot_stem_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

// The stem is the outline standing on the blob's bottom, the dot the
// other; false without a second outline.
bool stem_and_dot(const CHOP_OUTLINE* first, int bottom, const CHOP_OUTLINE** stem, const CHOP_OUTLINE** dot) {
  // A third outline is ignored here, so a caller that needs exactly two must count them itself.
  const CHOP_OUTLINE* second = second_outline(first);
  if (!first || !second) return false;
  // If the first outline misses the bottom, the second is taken as the stem without a check of its
  // own.
  bool first_stem = first->box_bottom == bottom;
  *stem = first_stem ? first : second;
  *dot = first_stem ? second : first;
  return true;
}

// The stem is at least three times the dot's height (Hs / Hd >= 3, read as
// Hs >= 3 Hd so that a dot one row high, of height 0, passes).
bool stem_tall_against_dot(const CHOP_OUTLINE* stem, const CHOP_OUTLINE* dot) {
  return outline_height(stem) >= 3 * outline_height(dot);
}

}  // namespace

// Finds the narrow neck between a stem and a dot that touch. It builds the ink width of each row,
// takes a typical stem width and counts much thinner rows in the upper part.
int char_shape_test_116(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t, int16_t bottom, int16_t width,
                        int16_t height, int32_t* middle_width) {
  if (!outline || outline->next_outline) return 0;
  int h = height;
  // Stands as the answer when the height is refused below; otherwise the width of the middle row
  // replaces it.
  if (middle_width) *middle_width = width;
  // The row buffer holds 512 entries.
  if (h > 512 || h <= 0) return 0;
  int32_t rows[512];
  for (int r = 0; r < h; ++r) rows[r] = 0;  // only the box's rows are read
  for (const EDGE_POINT* p : ring(outline)) {
    if (p->step_y == 0) continue;
    int n = abs(p->step_y), dir = p->step_y > 0 ? 1 : -1;
    for (int i = 0; i < n; ++i) {
      int r = p->y - bottom + i * dir;
      if (r < 0 || r >= h) continue;
      // Rising edges add their x and falling ones subtract it, so a row sums to its ink width:
      // edges at 30 and 10 leave 20. The sign depends on the outline's direction.
      rows[r] += dir * interpolate(p->x, i, p->step_x, n);
    }
  }
  auto mean = [&rows](int from, int to) {
    if (to < from) return 0;
    long sum = 0;
    for (int r = from; r <= to; ++r) sum += rows[r];
    return static_cast<int>(sum / (to - from + 1));
  };
  // Typical width is the larger mean of two bands, at 20 to 30 and 50 to 60 percent of the height.
  int v = mean(h / 5, frac(h, 3, 10)), u = mean(h / 2, frac(h, 3, 5));
  int base = u < v ? v : u;
  // With h = 160 and base = 40, a row is narrow up to 28, since 40 exceeds 32; for a thinner or
  // lower shape the limit is 48 percent.
  int tn = base > 0.2 * h && h > 149 ? (70 * base) / 100 : (48 * base) / 100;
  int from = frac(h, 3, 5), to = (85 * h) / 100, count = 0;
  for (int r = from; r <= to && r < h; ++r)
    if (abs(rows[r]) <= tn) ++count;
  if (middle_width) *middle_width = rows[h / 2];
  // A sixth of the band must be narrow: with h = 160 it runs from row 96 to 136, so 6 rows
  // suffice.
  return count >= (to - from) / 6 ? 'i' : 0;
}

int char_shape_test_153(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t, int16_t bottom, int16_t, int16_t) {
  const CHOP_OUTLINE *dot = nullptr, *upper = nullptr;
  // The roles are reversed for a '?': the part on the bottom is the dot, the other the hook.
  if (!stem_and_dot(outline, bottom, &dot, &upper)) return 0;
  int hu = outline_height(upper);
  if (upper->box_bottom < dot->box_top || outline_height(dot) > hu / 3) return 0;
  // Two thirds up, both sides of the hook are cut, giving four crossings. A hook 90 high is cut 60
  // above its bottom and allows a dot up to 30 high.
  int level = upper->box_bottom + frac(hu, 2, 3), n = 0;
  for (const EDGE_POINT* p : ring(upper)) n += crosses_level(p, level, CROSS_UPPER_CLOSED);
  return n == 4 ? '?' : 0;
}

int char_shape_test_176(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  if (outline_count(outline) != 2 || 1.3 * w > h || h < 150 || bottom > 59) return 0;
  const CHOP_OUTLINE *stem = nullptr, *dot = nullptr;
  // The result needs no check because exactly two outlines were required above.
  stem_and_dot(outline, bottom, &stem, &dot);
  if (dot->box_bottom < stem->box_top) return 0;
  int m = bottom + h / 2, low = bottom + h / 4;
  // o and t collect the stem's left and right sides at mid height, u and wx its extent in the
  // lowest quarter.
  int o = min_x_start(left, w), t = max_x_start(left), u = min_x_start(left, w), wx = max_x_start(left);
  for (const EDGE_POINT* p : ring(stem)) {
    if (crosses_level(p, m, CROSS_LOWER_CLOSED)) {
      int mid = (p->x + p->x + p->step_x) / 2;
      o = imin(o, mid);
      t = imax(t, mid);
    }
    if (p->y < low) {
      u = imin(u, p->x);
      wx = imax(wx, p->x);
    }
  }
  // A foot reaching less than a third of the stem width to the left is no hook. With o = 40 and t
  // = 60, u must be 34 or less to go on.
  if (o - u < (t - o) / 3) return 'i';
  // A 'j' bends left only. If the foot also moves on the right by more than a sixth of the width,
  // it is a serif and the answer is 'i'.
  return abs(wx - t) <= (t - o) / 6 ? 'j' : 'i';
}

int char_shape_test_185(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  const CHOP_OUTLINE *stem = nullptr, *dot = nullptr;
  // Integer division, so the blob must be at least twice as high as wide.
  if (w <= 0 || h <= 0 || h / w <= 1 || !stem_and_dot(outline, bottom, &stem, &dot)) return 0;
  if (!stem_tall_against_dot(stem, dot)) return 0;
  int mid = (stem->box_bottom + stem->box_top) / 2, n = 0, sm = 0, sx = 0;
  for (const EDGE_POINT* p : ring(stem)) {
    // Only long edges count, so exactly two straight sides must pass the stem's middle.
    if (abs(p->step_y) > h / 3 && crosses_level(p, mid, CROSS_LOWER_CLOSED)) {
      sm = n == 0 ? p->x : imin(sm, p->x);
      sx = n == 0 ? p->x : imax(sx, p->x);
      ++n;
    }
  }
  if (n != 2 || sm == sx) return 0;
  int ws = sx - sm;
  // The dot's sides may be off the stem's by half its width, and the blob may reach out less than
  // two stem widths on each side.
  if (abs(dot->box_right - sx) > ws / 2 || abs(dot->box_left - sm) > ws / 2 || (left + w - sx) / ws > 1 ||
      (sm - left) / ws > 1)
    return 0;
  int kl = 0, kr = 0, ly = max_y_start(bottom), lm = min_y_start(bottom, h), ry = max_y_start(bottom),
      rm = min_y_start(bottom, h);
  // Second pass, now that the sides are known: points of the lowest third outside them belong to a
  // foot, which must stay within about 15 percent of the height.
  for (const EDGE_POINT* p : ring(stem)) {
    if (p->y > bottom + h / 3) continue;
    if (p->x < sm) {
      ++kl;
      ly = imax(ly, p->y);
      lm = imin(lm, p->y);
    } else if (p->x > sx) {
      ++kr;
      ry = imax(ry, p->y);
      rm = imin(rm, p->y);
    }
  }
  if (kr > 0 && (100 * (ry - bottom)) / h > 15) return 0;
  if (kl == 0) return 'i';
  // With feet on both sides, their lowest points may differ by no more than half the stem width.
  if ((100 * (ly - bottom)) / h > 15 || (kr > 0 && ws / 2 < abs(rm - lm))) return 0;
  return 'i';
}

int char_shape_test_186(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  const CHOP_OUTLINE *stem = nullptr, *dot = nullptr;
  if (w <= 0 || h <= 0 || h / w <= 1 || !stem_and_dot(outline, bottom, &stem, &dot)) return 0;
  if (!stem_tall_against_dot(stem, dot)) return 0;
  int hs = outline_height(stem), hd = outline_height(dot);
  int centre = (stem->box_left + stem->box_right) / 2, x5 = (3 * stem->box_left + 2 * stem->box_right) / 5;
  int level[4], count[4] = {}, lo[4], hi[4];
  float quarter = 0.25f * static_cast<float>(hs);
  for (int k = 0; k < 4; ++k) {
    // Levels lie at the middle of each quarter of the stem: a stem 80 high is cut at 10, 30, 50
    // and 70 above the bottom.
    level[k] = bottom + static_cast<int>(static_cast<float>(k) * quarter + 0.5f * quarter);
    lo[k] = min_x_start(left, w);
    hi[k] = max_x_start(left);
  }
  int cc = 0, c5 = 0;
  for (const EDGE_POINT* p : ring(stem)) {
    cc += crosses_column(p, centre, CROSS_UPPER_CLOSED);
    c5 += crosses_column(p, x5, CROSS_UPPER_CLOSED);
    for (int k = 0; k < 4; ++k)
      if (crosses_level(p, level[k], CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, level[k]);
        ++count[k];
        lo[k] = imin(lo[k], x);
        hi[k] = imax(hi[k], x);
      }
  }
  // One of two columns, the centre or two fifths across, must be crossed exactly twice; the second
  // gives a slanted or uneven stem another chance.
  if (cc != 2 && c5 != 2) return 0;
  int widths[4], s = 0;
  for (int k = 0; k < 4; ++k) {
    if (count[k] != 2) return 0;
    widths[k] = hi[k] - lo[k];
    s += widths[k];
  }
  int mean = s / 4;
  for (int k = 0; k < 4; ++k)
    if (abs(widths[k] - mean) > s / 8) return 0;
  if (mean > h / 4) return 0;
  int dot_width = outline_width(dot), gap = dot->box_bottom - stem->box_top;
  // Both sides move right going up, so the stem leans and its dot may sit beyond the stem's box.
  // The dot is then measured by its own width at mid height instead of by overlap.
  if (lo[1] < lo[3] && hi[1] < hi[3]) {
    int dot_mid = (dot->box_top + dot->box_bottom) / 2, dlo = min_x_start(left, w), dhi = max_x_start(left);
    for (const EDGE_POINT* p : ring(dot))
      if (crosses_level(p, dot_mid, CROSS_UPPER_CLOSED)) {
        int x = level_abscissa(p, dot_mid);
        dlo = imin(dlo, x);
        dhi = imax(dhi, x);
      }
    return lo[3] < dot->box_left && dot_width < 2 * mean && dhi - dlo < 1.5 * mean && hd < 2 * mean && s / 16 < gap
               ? 'i'
               : 0;
  }
  // An upright stem must share more than half a mean width with its dot. At mean 20 that is an
  // overlap above 10, a dot under 30 each way and a gap above 5.
  int overlap = imin(dot->box_right, stem->box_right) - imax(dot->box_left, stem->box_left);
  return overlap > s / 8 && dot_width < 1.5 * mean && hd < 1.5 * mean && s / 16 < gap ? 'i' : 0;
}
