/*
 * Tells a '1' from an 'l' by measuring the stem and what lies left of it above the lower third.
 * Both public tests fill one ONE_L through measure, then go through refusals in a fixed order
 * before judging heights by short_flag or final_rules. They differ in how edges meeting the flag's
 * column are counted and in how they treat a stem close to the right edge.
 */
#include "wordrec/one_l_tests.h"

#include "wordrec/shape_frame.h"
#include "wordrec/stem_measures.h"

namespace {

struct ONE_L {
  STEM_MEASURES m;
  bool d, re, t, c;
  int q, i_line, k, k2, j, v, e, dj;
  int h, w, left, bottom, right_edge;  // right_edge: left + w
};

// Everything both tests read; `lower_closed` picks how the upper steps meet x = I.
void measure(const CHOP_OUTLINE* outline, int left, int bottom, int width, int height, uint8_t thin_check,
             bool lower_closed, ONE_L* r) {
  int w = width, h = height;
  r->h = h;
  r->w = w;
  r->left = left;
  r->bottom = bottom;
  r->right_edge = left + w;
  STEM_MEASURES& m = r->m;
  gather_stem_measures(outline, left, bottom, w, h, &m);
  fix_stem(&m, left, w);
  derive_stem(&m);
  r->d = m.one_sided && stem_levels_differ(&m);
  // A third of the way from up_min to the stem's lx: with up_min 10 and lx 40 the column is 20.
  r->i_line = m.up_min + (m.lx - m.up_min) / 3;
  int y13 = bottom + h / 3;
  r->k = min_y_start(bottom, h);
  r->k2 = max_y_start(bottom);
  r->j = max_y_start(bottom);
  r->v = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      // Points in the lower third are skipped, so that a foot serif is not taken for the flag.
      if (p->x <= r->i_line && p->y > y13) {
        r->k = imin(r->k, p->y);
        r->k2 = imax(r->k2, p->y);
      }
      if (p->x >= m.lx) r->j = imax(r->j, p->y);
      if (p->y > y13 && p->y + p->step_y > y13) {
        int x1 = p->x + p->step_x;
        // With both ends inclusive, a vertex lying on the column counts for both of its edges.
        // That matters because both tests demand v to be exactly 2.
        bool meets = lower_closed ? crosses_column(p, r->i_line, CROSS_LOWER_CLOSED)
                                  : imin(p->x, x1) <= r->i_line && r->i_line <= imax(p->x, x1);
        if (meets) ++r->v;
      }
    }
  int s = m.s;
  r->e = m.lx - m.up_min;
  r->dj = r->j - r->k;
  // True for a thin stem near the right edge with at least three stem widths free on its left.
  // Only then is q set, to twice the distance from the stem's middle to the last column:
  // right_edge 50, lx 44, rx 47 give 98 - 91 = 7.
  r->re = m.lx - left >= 3 * s && (w - 1) - (m.rx - left) < s / 2 && s < 0.1 * h && s <= w / 3;
  r->q = r->re ? 2 * (r->right_edge - 1) - (m.lx + m.rx) : 0;
  if (!thin_check) r->t = true;
  else if (s <= 0.06 * h) r->t = false;
  else if (s <= 0.125 * h) r->t = s > 0.2 * w;
  else r->t = true;
  r->c = (m.la < s / 3 && m.ra < s / 3) || m.tl_max < m.sc || (m.sc < m.tl_min && !r->d) || m.ur_max == m.tl_max;
}

// With h = 100, bottom = 0 and j = 98, k = 90 gives dj = 8 and 'l', while k = 70 gives dj = 28 and
// '1'. In between, only thin stems get a second look with looser limits.
int final_rules(const ONE_L& r) {
  int h = r.h, s = r.m.s;
  if (r.dj < 0.15 * h && r.k > 0.85 * h + r.bottom) return 'l';
  if (r.dj > 0.17 * h && r.k <= 0.83 * h + r.bottom) return '1';
  if ((s <= 0.06 * h || (s <= 0.125 * h && s <= 0.2 * r.w)) && r.dj > 0.14 * h && r.k <= 0.86 * h + r.bottom)
    return r.j - r.k2 > 0.08 * h ? '1' : 0;
  return 0;
}

bool short_flag_applies(const ONE_L& r) { return !r.re && r.e < 1.5 * r.m.s; }

// Never answers 'l': a short flag is either a plain '1' or the veto -1.
int short_flag(const ONE_L& r) {
  if (r.dj <= 0.17 * r.h) return -1;
  return r.k <= 0.8 * r.h + r.bottom ? '1' : -1;
}

}  // namespace

int char_shape_test_151(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                        uint8_t thin_check) {
  if (!outline || width <= 0 || height <= 0) return 0;
  ONE_L r;
  measure(outline, left, bottom, width, height, thin_check, false, &r);
  const STEM_MEASURES& m = r.m;
  int s = m.s;
  if (r.v != 2) return 0;
  if (r.c) {
    if (!r.re && r.t && r.e >= 2.3 * s) return 0;
    if (r.re && r.t) {
      // The stem near the right edge is refused here, where test 150 answers '1' on the same
      // ratio.
      if (2.3 * r.q <= r.e || m.ra > s / 3) return 0;
      if (!(m.n14 == 2 && !r.d)) return 0;
    } else if (m.ra > s / 3 || m.n14 != 2 || r.d) {
      return 0;
    }
  } else {
    if (m.ra > s / 3 || m.n14 != 2 || r.d) return 0;
    if (2 * (m.lx - m.low_min) < m.low_max - m.rx) return 0;  // the flag D, clear here
  }
  if (!r.re && r.t && r.e >= 2.3 * s) return 0;
  if (r.re && r.t && 2.3 * r.q <= r.e) return 0;
  if (r.e < s / 2) return 0;
  return short_flag_applies(r) ? short_flag(r) : final_rules(r);
}

int char_shape_test_150(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, uint8_t thin_check) {
  if (!outline || width <= 0 || height <= 0) return 0;
  ONE_L r;
  measure(outline, left, bottom, width, height, thin_check, true, &r);
  const STEM_MEASURES& m = r.m;
  int s = m.s, h = r.h;
  if (r.v != 2) return 0;
  if (r.c) {
    if (r.re && r.t && 2.3 * r.q <= r.e) return '1';
    if (!r.re && r.t && r.e >= 2.3 * s) return 0;
    // Stems whose levels differ are settled here, as '1' or 0, and never reach the height rules.
    if (r.d) {
      bool refuse = s >= 0.1 * h || r.dj <= 0.125 * h || r.k >= 0.85 * h + r.bottom ||
                    m.min35 - m.up_min <= 0.15 * h || r.right_edge - m.max35 >= 0.15 * h;
      return refuse ? 0 : '1';
    }
    // An ra above s/3 is tolerated if la is at least three times as large and ra stays below s/2.
    // For s = 12, ra = 5 passes with la = 16 but not with 14.
    if (m.ra > s / 3 && (m.la < 3 * m.ra || m.ra >= s / 2)) return 0;
  } else {
    if (r.d) return 0;
    if (m.ra > s / 3 && (m.la < 3 * m.ra || m.ra >= s / 2)) return 0;
    if (2 * (m.lx - m.low_min) < m.low_max - m.rx) return 0;
  }
  if (r.re && r.t) {
    if (2.3 * r.q <= r.e || r.e < s / 2) return 0;
  } else {
    if (!r.re && r.t && r.e >= 2.3 * s) return 0;
    if (r.e < s / 2) return 0;
    if (short_flag_applies(r)) return short_flag(r);
  }
  // A long reach to the left of a stem that ends in the last column is enough for '1' without
  // looking at the heights.
  if (r.e >= 1.85 * s && m.rx == r.right_edge - 1) return '1';
  return final_rules(r);
}
