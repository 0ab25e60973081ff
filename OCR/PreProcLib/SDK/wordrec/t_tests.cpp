/*
 * Decides whether an outline list looks like a 't' and answers with that letter or 0. Most tests
 * take the stem from the stem measures and judge arms, top row and foot in units of a third of its
 * width. Tests 142 and 143 share one routine, and 144 screens boxes in a narrow range of top
 * heights by its own measures before handing over to one of them. Test 146 ignores the stem and
 * follows the outline's width upward over eleven rows.
 */
#include "wordrec/t_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"
#include "wordrec/stem_measures.h"

namespace {

bool arms_stick_out(const STEM_MEASURES& m) {
  // A left arm longer than u needs a right arm of at least u or a third of its own length. With u
  // 10 and la 24, ra 8 passes and 7 fails.
  int la = m.la, ra = m.ra, u = m.u;
  return (la < u && ra >= u) || la == u || (la > u && (ra >= u || 3 * ra >= la));
}

// The two twins; `hook` selects the one that also accepts a foot turning right.
int t_twin(const CHOP_OUTLINE* outline, int left, int bottom, int width, int height, bool hook) {
  if (!outline || width <= 0 || height <= 0) return 0;
  int w = width, h = height, m_level = bottom + h / 2;
  STEM_MEASURES m;
  gather_stem_measures(outline, left, bottom, w, h, &m);
  ELEVEN_LEVELS lv;
  // Below 12 the step h / 12 would be 0 and all rows would coincide, so they are set one unit
  // apart. For h 36 the rows lie 5, 8 and so on up to 35 above bottom.
  if (h < 12) gather_eleven_levels(outline, left, bottom, w, 1, 1, &lv);
  else gather_eleven_levels(outline, left, bottom, w, h / 12 - h / 36, h / 12, &lv);
  fix_stem(&m, left, w);
  derive_stem(&m);
  if (!arms_stick_out(m)) return 0;
  bool f = m.one_sided;
  // The top row must reach the stem's centre from the right, and from the left as well unless the
  // stem is only a mean.
  if (!(m.tl_max >= m.sc && (f || m.sc >= m.tl_min))) return 0;
  if (hook) {
    if (m.tl_max == m.ur_max && !(m.low_min >= m.lx && m.u < m.low_min - m.ul_min && m.u < m.low_max - m.rx)) return 0;
  } else if (m.tl_max == m.ur_max) {
    return 0;
  }
  // With a measured stem the decision falls here. The plain variant also wants foot and right arm
  // to end within about one stem width of each other.
  if (!f) return hook || abs(m.low_max - m.ur_max) <= 3 * m.u ? 't' : 0;
  if (lv.lo[1] < lv.lo[3] && lv.lo[3] < lv.lo[5] && lv.lo[5] < lv.lo[11]) return 't';
  if (lv.hi[11] - m.rx < 0.075 * h) return 't';
  // The test column lies two thirds of the way from the stem to the top row's right end: 60 and 90
  // give 80. Four crossings in the upper half there mean two strokes above each other and refuse
  // the letter.
  int x = (m.rx + 2 * lv.hi[11]) / 3;
  int n = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      if (p->y > m_level && p->y + p->step_y > m_level && crosses_column(p, x, CROSS_UPPER_CLOSED)) ++n;
  return n == 4 ? 0 : 't';
}

}  // namespace

int char_shape_test_142(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  return t_twin(outline, left, bottom, width, height, false);
}

int char_shape_test_143(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  return t_twin(outline, left, bottom, width, height, true);
}

int char_shape_test_144(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t hook_variant) {
  int w = width, h = height;
  if (!outline || bottom + h <= 187) return 0;
  auto twin = [&]() {
    return hook_variant ? char_shape_test_143(instance, outline, left, bottom, width, height)
                        : char_shape_test_142(instance, outline, left, bottom, width, height);
  };
  // Above 199 the chosen twin decides alone, without the screening below.
  if (bottom + h > 199) return twin() == 't' ? 't' : 0;

  int xc = left + w / 2, m = bottom + h / 2, y13 = bottom + h / 3;
  int levels[3] = {bottom + h / 4, bottom + (42 * h) / 100, bottom + frac(h, 3, 5)};
  int q[3] = {min_x_start(left, w), min_x_start(left, w), min_x_start(left, w)};
  int xa = -99999999, xb = 99999999, all_lo = 99999999, all_hi = -99999999;
  int ul_min = 99999999, ur_max = -99999999, ur_y = -200, br_max = -99999999;
  int tl_min = left, tl_max = left + w, tx = left - 10, ty = bottom - 100;
  bool have_top = false;
  int top_y = outline->box_top;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (step_touches_level(p, y13)) {
        int x = interpolate(p->x, y13 - p->y, p->step_x, p->step_y);
        if (p->x < xc) xa = imax(xa, x);
        if (p->x > xc) xb = imin(xb, x);
        all_lo = imin(all_lo, x);
        all_hi = imax(all_hi, x);
      }
      for (int k = 0; k < 3; ++k)
        if (crosses_level(p, levels[k], CROSS_LOWER_CLOSED)) q[k] = imin(q[k], level_abscissa(p, levels[k]));
      if (p->y > m && p->x <= xc) ul_min = imin(ul_min, p->x);
      // Among points equally far right the highest is kept, so ur_y is the top of the arm's end.
      if (p->y > m && p->x > xc && (p->x > ur_max || (p->x == ur_max && p->y > ur_y))) {
        ur_max = p->x;
        ur_y = p->y;
      }
      if (p->y <= m && p->x > xc) br_max = imax(br_max, p->x);
      if (p->y == top_y) {
        int a = p->x, b = p->next_point->x, c = p->prev_point ? p->prev_point->x : p->x;
        tl_min = imin(a, imin(b, c));
        tl_max = imax(a, imax(b, c));
      }
      if (!have_top || p->y > ty) {
        have_top = true;
        tx = p->x;
        ty = p->y;
      }
    }
  // If either side has no touching step, both edges are replaced by the outermost crossings on the
  // same row.
  if (xa == -99999999 || xb == 99999999) {
    xa = all_lo;
    xb = all_hi;
  }
  int s = xb - xa;
  // The zero test has to come first because s is the divisor. The last test refuses stems narrower
  // than three units.
  if (s == 0 || (ur_max - br_max) / s > 2 || s / 3 == 0) return 0;
  // A left edge that moves steadily right on the way up relaxes two of the later conditions.
  bool fq = q[0] < q[1] && q[1] < q[2];
  if ((s / 6 >= xa - ul_min && h <= 129 && ur_max - xb < 2 * (s / 3)) || (xa - ul_min < s / 3 && ur_max - xb < s / 3))
    return 0;
  int sc = (xa + xb) / 2;
  if (tl_max < sc || (!fq && sc < tl_min) || ty - ur_y < s / 2) return 0;
  // The measures above can only refuse; a 't' still needs the twin's agreement.
  if (tx < imax(ur_max - h / 6, xb) || (!fq && ur_max - tx >= s / 2)) return twin();
  return 0;
}

int char_shape_test_145(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t mean_stem) {
  if (!outline) return 0;
  int w = width;
  STEM_MEASURES m;
  gather_stem_measures(outline, left, bottom, w, height, &m);
  if (mean_stem) use_mean_stem(&m);
  bool f = false;
  if (m.rx > left + w || m.lx < left) {
    use_mean_stem(&m);
    // A replacement stem whose levels all differ on both sides is refused below, while one with
    // two equal levels goes on.
    f = stem_levels_differ(&m);
  }
  derive_stem(&m);
  if (!(m.la >= m.u || m.ra >= m.u) || m.tl_max < m.sc) return 0;
  if ((m.sc < m.tl_min && !f) || m.tl_max == m.ur_max || f) return 0;
  if (shape_image_type(instance) == 1 && !(m.u != 0 && (m.ra >= m.u || m.la <= m.u))) return 0;
  // The foot may reach left of the stem, but must reach more than twice as far to the right. With
  // lx 40, low_min 36 and rx 60, low_max has to exceed 68.
  return m.low_min <= m.lx && 2 * (m.lx - m.low_min) < m.low_max - m.rx ? 't' : 0;
}

int char_shape_test_146(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  // A height of 24 or more makes the row spacing at least 2.
  if (!outline || h < 24) return 0;
  int k = h / 12;
  ELEVEN_LEVELS lv;
  gather_eleven_levels(outline, left, bottom, w, k - k / 3, k, &lv);
  int wd[12];
  for (int i = 1; i <= 11; ++i) {
    if (lv.hi[i] <= left) return 0;
    wd[i] = lv.hi[i] - lv.lo[i];
  }
  int peak = 1;
  for (int i = 2; i <= 11; ++i)
    if (wd[i] > wd[peak]) peak = i;
  // The widest row is taken as the crossbar and must be one of rows 7 to 10; of equal rows the
  // lowest counts.
  if (peak < 7 || peak > 10) return 0;
  int s = wd[1] + wd[2] + wd[3];
  // The three lowest rows give the stem width. Widths of 10, 10 and 12 give 32 / 3 = 10, so the
  // crossbar must be at least 18 wide.
  if (wd[peak] < 1.75 * (s / 3) || wd[3] < wd[2]) return 0;
  // From row 3 the width may not shrink before the crossbar, nor grow again after it.
  for (int i = 3; i < peak; ++i)
    if (wd[i + 1] < wd[i]) return 0;
  for (int i = peak; i < 11; ++i)
    if (wd[i + 1] > wd[i]) return 0;
  // The top must be nearly as narrow as the stem, and the low rows must keep a third of a stem
  // width clear of the box sides.
  return wd[11] < 1.2 * (s / 3) && left + s / 9 < lv.lo[1] && left + s / 9 < lv.lo[2] &&
                 lv.hi[2] < left + w - s / 9 && lv.hi[3] < left + w - s / 9
             ? 't'
             : 0;
}
