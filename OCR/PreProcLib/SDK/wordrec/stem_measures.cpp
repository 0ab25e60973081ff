/*
 * Measures the upright of a letter over every edge of every ring in an outline list, so that
 * callers can weigh arms, foot and top row against the stem's width. gather_stem_measures fills
 * the raw extremes, fix_stem then swaps an unusable stem for a mean of three levels, and
 * derive_stem works from whatever lx and rx hold by then, so it has to run last.
 * gather_eleven_levels stands apart and records the outer limits of the outline on evenly spaced
 * rows.
 */
#include "wordrec/stem_measures.h"

#include "wordrec/shape_frame.h"

bool step_touches_level(const EDGE_POINT* p, int l) { return step_crosses(p->y, p->y + p->step_y, l, CROSS_CLOSED); }

void gather_stem_measures(const CHOP_OUTLINE* first, int left, int bottom, int width, int height, STEM_MEASURES* m) {
  int w = width, h = height, xc = left + w / 2, mid = bottom + h / 2;
  int y13 = bottom + h / 3, y35 = bottom + frac(h, 3, 5), y14 = bottom + h / 4;
  // These start values lie far outside any box, so a side without a touching step keeps lx or rx
  // beyond the box, which is what fix_stem looks for.
  m->lx = -99999999;
  m->rx = 99999999;
  m->min13 = m->min_m = m->min35 = min_x_start(left, w);
  m->max13 = m->max_m = m->max35 = max_x_start(left);
  m->ur_max = -99999999;
  m->ul_min = 99999999;
  m->low_max = -99999999;
  m->low_min = 99999999;
  m->tl_min = left;
  m->tl_max = left + w;
  m->up_min = min_x_start(left, w);
  m->n14 = 0;
  m->one_sided = false;
  int top_y = first ? first->box_top : 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (step_touches_level(p, y13)) {
        int x = interpolate(p->x, y13 - p->y, p->step_x, p->step_y);
        // The step's start point picks the side, and a start exactly on xc feeds neither. The
        // largest left and smallest right value give the innermost pair of edges.
        if (p->x < xc) m->lx = imax(m->lx, x);
        if (p->x > xc) m->rx = imin(m->rx, x);
        m->min13 = imin(m->min13, x);
        m->max13 = imax(m->max13, x);
      }
      if (step_touches_level(p, mid)) {
        int x = interpolate(p->x, mid - p->y, p->step_x, p->step_y);
        m->min_m = imin(m->min_m, x);
        m->max_m = imax(m->max_m, x);
      }
      if (step_touches_level(p, y35)) {
        int x = interpolate(p->x, y35 - p->y, p->step_x, p->step_y);
        m->min35 = imin(m->min35, x);
        m->max35 = imax(m->max35, x);
      }
      if (p->y > mid && p->x > xc) m->ur_max = imax(m->ur_max, p->x);
      if (p->y > mid && p->x <= xc) m->ul_min = imin(m->ul_min, p->x);
      if (p->y <= mid && p->y < y13) {
        m->low_max = imax(m->low_max, p->x);
        m->low_min = imin(m->low_min, p->x);
      }
      // Each point on the top row overwrites the pair, so with several such points the last one
      // visited decides.
      if (p->y == top_y) {
        int a = p->x, b = p->next_point->x, c = p->prev_point ? p->prev_point->x : p->x;
        m->tl_min = imin(a, imin(b, c));
        m->tl_max = imax(a, imax(b, c));
      }
      if (p->y > y13) m->up_min = imin(m->up_min, p->x);
      if (crosses_level(p, y14, CROSS_LOWER_CLOSED)) ++m->n14;
    }
}

void use_mean_stem(STEM_MEASURES* m) {
  m->lx = (m->min13 + m->min_m + m->min35) / 3;
  m->rx = (m->max13 + m->max_m + m->max35) / 3;
}

void fix_stem(STEM_MEASURES* m, int left, int width) {
  if (m->rx > left + width || m->lx < left) {
    m->one_sided = true;
    use_mean_stem(m);
  }
}

void derive_stem(STEM_MEASURES* m) {
  // With lx 40, rx 70, ul_min 25 and ur_max 90 this gives s 30, u 10, sc 55, la 15 and ra 20.
  m->s = m->rx - m->lx;
  m->u = m->s / 3;
  m->sc = (m->lx + m->rx) / 2;
  m->la = m->lx - m->ul_min;
  m->ra = m->ur_max - m->rx;
}

bool stem_levels_differ(const STEM_MEASURES* m) {
  return m->min13 != m->min_m && m->min13 != m->min35 && m->min_m != m->min35 && m->max13 != m->max_m &&
         m->max13 != m->max35 && m->max_m != m->max35;
}

void gather_eleven_levels(const CHOP_OUTLINE* first, int left, int bottom, int width, int base, int step,
                          ELEVEN_LEVELS* levels) {
  int y[12];
  for (int j = 1; j <= 11; ++j) {
    // Entry 0 stays unused. With base 2 and step 4 the rows lie 6, 10 and so on up to 46 above
    // bottom.
    y[j] = bottom + base + j * step;
    levels->lo[j] = min_x_start(left, width);
    levels->hi[j] = max_x_start(left);
  }
  levels->lo[0] = levels->hi[0] = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o))
      for (int j = 1; j <= 11; ++j)
        if (crosses_level(p, y[j], CROSS_UPPER_CLOSED)) {
          int x = level_abscissa(p, y[j]);
          levels->lo[j] = imin(levels->lo[j], x);
          levels->hi[j] = imax(levels->hi[j], x);
        }
}
