/*
 * Recognises letters built from a bowl and a stem by measuring the outlines of one blob, and
 * answers with a character code or 0. Each test first rejects blobs of the wrong outline count or
 * proportions, then picks the outer ring and gathers crossings, extreme points or side profiles in
 * one pass over it. Two of the tests go on to walk stretches of the ring between chosen points,
 * and use the ring's size as the bound of the walk. Ring direction is not assumed there: it is
 * read from a step's sign, or both directions are tried.
 */
#include "wordrec/bowl_stem_tests.h"

#include <math.h>
#include <stdlib.h>

#include "wordrec/shape_frame.h"
#include "wordrec/side_profile.h"

namespace {

// The number of points in the ring, which callers pass to walk_between as its limit so that a
// missing end point cannot make it loop for good.
int ring_size(const CHOP_OUTLINE* o) {
  int n = 0;
  for (const EDGE_POINT* p : ring(o)) n += p != nullptr;
  return n;
}

// Calls visit(point) for the points from `from` up to, not including, `to`
// along the ring (at most one round); false when `to` is never met.
template <class F>
bool walk_between(const EDGE_POINT* from, const EDGE_POINT* to, int limit, F visit) {
  const EDGE_POINT* p = from;
  // Allows one test more than the limit, so an end point equal to the last point of a full round
  // is still met. When both ends are the same point, nothing is visited.
  for (int n = 0; n <= limit && p; ++n) {
    if (p == to) return true;
    // A visitor that answers false ends the walk early, and that still returns true; a caller who
    // needs to know must keep a flag of its own.
    if (!visit(p)) return true;
    p = p->next_point;
  }
  return false;
}

}  // namespace

int char_shape_test_119(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, uint8_t check_proportions) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height, xc = left + w / 2, m = bottom + h / 2;
  if (check_proportions && (w < h || w > 1.1 * h)) return 0;
  const CHOP_OUTLINE* outer = outer_by_left(outline, left);
  const EDGE_POINT *stem = nullptr, *p3 = nullptr, *p2 = nullptr;
  int ls = 0;
  for (const EDGE_POINT* p : ring(outer)) {
    int ax = abs(p->step_x), ay = abs(p->step_y);
    // Only the longest single step steeper than 6 to 1 is kept as the stem, so a stem split into
    // pieces fails the 0.8 * h test below.
    if (ay > 6 * ax && ay > ls) {
      ls = ay;
      stem = p;
    }
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
      int ny = p->y + p->step_y;
      // The outer ring's centre-column edges: p3 is the one under the middle and p2 the one over
      // it. An edge that spans the middle is neither.
      if (p->y < m && ny < m) p3 = p;
      if (p->y > m && ny > m) p2 = p;
    }
  }
  if (!p3 || !p2 || !stem || 0.8 * h > ls) return 0;
  int stem_x0 = stem->x, stem_x1 = stem->x + stem->step_x;
  // Both ends of the stem must lie in the rightmost fifth of the box.
  if (left + 0.8 * w > stem_x0 || left + 0.8 * w > stem_x1) return 0;
  int nc = 0, nm = 0;
  for (const CHOP_OUTLINE* o = outline; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      nc += crosses_column(p, xc, CROSS_LOWER_CLOSED);
      nm += crosses_level(p, m, CROSS_LOWER_CLOSED);
    }
  // Counted over both outlines: the centre column and the middle line must each pass through
  // exactly two strokes, with the hole between them.
  if (nc != 4 || nm != 4) return 0;

  int limit = ring_size(outer);
  // The step's sign gives the ring's direction. If the bottom edge runs left, the ring goes from
  // there up the left side to p2; otherwise it comes down the left side from p2 to p3. Either way
  // the walk covers the left side.
  bool p3_left = p3->step_x < 0;
  const EDGE_POINT* from = p3_left ? p3->next_point : p2->next_point;
  const EDGE_POINT* to = p3_left ? p2 : p3;
  double length = 0;
  if (!walk_between(from, to, limit, [&](const EDGE_POINT* p) {
        length += sqrt(static_cast<double>(p->step_x) * p->step_x + static_cast<double>(p->step_y) * p->step_y);
        return true;
      }))
    return 0;
  double chord = hypot(static_cast<double>(to->x - from->x), static_cast<double>(to->y - from->y));
  // The left side must bulge: its path has to be at least a quarter longer than the straight line.
  // For a chord of 80 the path needs 100.
  if (1.25 * chord > length) return 0;

  const EDGE_POINT *d = nullptr, *t = nullptr, *sl = nullptr, *su = nullptr;
  const EDGE_POINT* stem_end = stem->next_point;
  // Now the right side, again in ring order. In both branches d and t are the right ends of the
  // bottom and top centre edges, and sl and su the lower and upper ends of the stem.
  if (p3_left) {
    from = p2->next_point;
    to = p3;
    d = p3;
    t = p2->next_point;
    sl = stem_end;
    su = stem;
  } else {
    from = p3->next_point;
    to = p2;
    d = p3->next_point;
    t = p2;
    sl = stem;
    su = stem_end;
  }
  const EDGE_POINT *e = nullptr, *f = nullptr;
  if (!walk_between(from, to, limit, [&](const EDGE_POINT* p) {
        // e is the highest vertex below the middle and f the lowest at or above it. Only vertices
        // are seen, so the long stem step adds just its two ends, and e and f can find the notches
        // where bowl and stem meet.
        if (p->y < m && (!e || p->y > e->y)) e = p;
        if (p->y >= m && (!f || p->y < f->y)) f = p;
        return true;
      }))
    return 0;
  if (!e || !f) return 0;
  // Both notches must have a moderate depth: for h = 100, from 11 to 19 units. Bowl and stem must
  // also end nearly level, less than 10 units apart.
  auto between = [h](int v) { return 0.1 * h < v && v < 0.2 * h; };
  bool yes = d->x < e->x && e->x < sl->x && d->y < e->y && sl->y < e->y && between(e->y - d->y) && t->x < f->x &&
             f->x < su->x && f->y < t->y && f->y < su->y && between(t->y - f->y) && abs(t->y - su->y) < 0.1 * h &&
             abs(d->y - sl->y) < 0.1 * h;
  return yes ? 'a' : 0;
}

int char_shape_test_120(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height;
  // Only low, small blobs whose width is 83 to 92 percent of their height are tried.
  if (h > 132 || bottom > 68 || 0.83 * h > w || w > 0.92 * h) return 0;
  const CHOP_OUTLINE* outer = outer_by_left(outline, left);
  const EDGE_POINT* f = outer->first_point;
  const EDGE_POINT *high_left = f, *high_right = f, *low_left = f, *low_right = f;
  const EDGE_POINT *left_low = f, *left_high = f, *right_low = f, *right_high = f;
  for (const EDGE_POINT* p : ring(outer)) {
    // Each extreme has two corners, told apart by the tie rule on the other coordinate, so a flat
    // top or an upright side yields both of its ends.
    if (p->y > high_left->y || (p->y == high_left->y && p->x < high_left->x)) high_left = p;
    if (p->y > high_right->y || (p->y == high_right->y && p->x > high_right->x)) high_right = p;
    if (p->y < low_left->y || (p->y == low_left->y && p->x < low_left->x)) low_left = p;
    if (p->y < low_right->y || (p->y == low_right->y && p->x > low_right->x)) low_right = p;
    if (p->x < left_low->x || (p->x == left_low->x && p->y < left_low->y)) left_low = p;
    if (p->x < left_high->x || (p->x == left_high->x && p->y > left_high->y)) left_high = p;
    if (p->x > right_low->x || (p->x == right_low->x && p->y < right_low->y)) right_low = p;
    if (p->x > right_high->x || (p->x == right_high->x && p->y > right_high->y)) right_high = p;
  }
  SIDE_PROFILE_SET set;
  // The sides follow each other anticlockwise: down the left, along the bottom, up the right, back
  // along the top. Each starts and ends at the matching corner.
  set.sides[0] = {high_left, low_left, {}, 0, SIDE_LEFT, 1};
  set.sides[1] = {low_right, high_right, {}, 0, SIDE_RIGHT, 1};
  set.sides[2] = {right_high, left_high, {}, 0, SIDE_TOP, 0};
  set.sides[3] = {left_low, right_low, {}, 0, SIDE_BOTTOM, 0};
  // Only the right and bottom profiles are asked for, and only those two are read below.
  set.request = SIDE_RIGHT | SIDE_BOTTOM;
  set.box_left = outer->box_left;
  set.box_top = outer->box_top;
  set.box_right = outer->box_right;
  set.box_bottom = outer->box_bottom;
  char_shape_test_264(&set);
  const SIDE_DESCRIPTION& right = set.sides[1];
  const SIDE_DESCRIPTION& lower = set.sides[3];
  int s1 = 0, s2 = 0;
  for (int y = bottom; y <= bottom + h / 4 - 1; ++y) s1 += side_value_at(&right, y);
  // Four times the sum over the bottom quarter is still to be less than the sum over the middle
  // band. For h = 100 these are rows 0 to 24 and 38 to 61 above the bottom.
  s1 *= 4;
  for (int y = bottom + h / 2 - h / 8; y <= bottom + h / 2 + h / 8 - 1; ++y) s2 += side_value_at(&right, y);
  if (s1 < s2) return 'a';
  for (int c = left + w / 2; c < left + w; c += 2)
    if (side_value_at(&lower, c) < side_value_at(&lower, c - 2) - 20) return 'a';
  return 0;
}

int char_shape_test_155(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, uint8_t* flag) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height, xc = left + w / 2, m = bottom + h / 2, y23 = bottom + frac(h, 2, 3);
  const CHOP_OUTLINE* outer = outline->box_bottom == bottom ? outline : outline->next_outline;
  const CHOP_OUTLINE* hole = outer == outline ? outline->next_outline : outline;
  // The hole centred above the middle answers 'e' at once, and the flag stays as the caller set
  // it.
  if (hole->box_top < outer->box_top && m < (hole->box_top + hole->box_bottom) / 2) return 'e';

  struct CENTRE_CROSSING {
    int mid;
    const EDGE_POINT *left_end, *right_end;
  } crossings[4];
  int count = 0, c23 = 0;
  int lo23 = 9999999, hi23 = -9999999, up_lo = 9999999, up_hi = -9999999, low_lo = 9999999, low_hi = -9999999;
  for (const EDGE_POINT* p : ring(outer)) {
    const EDGE_POINT* n = p->next_point;
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) {
      if (count < 4) {
        bool going_left = p->step_x < 0;
        // Left and right ends are stored by position and not by ring order, so the later walks
        // need not know the direction.
        crossings[count] = {(p->y + n->y) / 2, going_left ? n : p, going_left ? p : n};
      }
      // Counting goes on past the four stored entries, so a blob with more crossings is rejected
      // and not mistaken for one with four.
      ++count;
    }
    if (crosses_level(p, y23, CROSS_LOWER_CLOSED)) {
      ++c23;
      int x = level_abscissa(p, y23);
      lo23 = imin(lo23, x);
      hi23 = imax(hi23, x);
    }
    if (p->y > m) {
      up_lo = imin(up_lo, p->x);
      up_hi = imax(up_hi, p->x);
    } else {
      low_lo = imin(low_lo, p->x);
      low_hi = imax(low_hi, p->x);
    }
  }
  if (count != 4) return 0;
  int mids[4];
  for (int i = 0; i < 4; ++i) mids[i] = crossings[i].mid;
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j)
      if (mids[j] < mids[i]) {
        int t = mids[i];
        mids[i] = mids[j];
        mids[j] = t;
      }
  // At least three of the four crossings must lie at or above the middle; the two middle ones then
  // bound the gap between the upper stroke and the bowl.
  if (mids[1] < m) return 0;
  const CENTRE_CROSSING* kept[2] = {nullptr, nullptr};
  for (int i = 0, n = 0; i < 4 && n < 2; ++i)
    if (crossings[i].mid == mids[1] || crossings[i].mid == mids[2]) kept[n++] = &crossings[i];
  if (!kept[1]) return 0;
  // Whether the parts above and below the middle end at least a fifth of the width apart, on the
  // right (fd) and on the left (fj).
  uint8_t fd = abs(up_hi - low_hi) >= w / 5, fj = abs(up_lo - low_lo) >= w / 5;
  int limit = ring_size(outer);
  auto none_beyond = [&](const EDGE_POINT* from, const EDGE_POINT* to, bool right_of_centre) {
    bool found = false;
    walk_between(from, to, limit, [&](const EDGE_POINT* p) {
      if (right_of_centre ? p->x > xc : p->x < xc) found = true;
      return !found;
    });
    return !found;
  };
  int answer;
  // If the two gap edges connect without passing right of the centre, the gap is closed on the
  // left and open on the right, as in '6'. The mirrored test gives 'a'. Both orders are tried
  // because one of them goes the long way round.
  if (none_beyond(kept[0]->left_end, kept[1]->left_end, true) ||
      none_beyond(kept[1]->left_end, kept[0]->left_end, true)) {
    answer = '6';
  } else if (none_beyond(kept[0]->right_end, kept[1]->right_end, false) ||
             none_beyond(kept[1]->right_end, kept[0]->right_end, false)) {
    answer = 'a';
  } else if (c23 != 2) {
    answer = 0;
  } else if (xc < lo23) {
    answer = 'a';
  } else if (hi23 >= xc) {
    answer = 0;
  } else {
    answer = '6';
  }
  if (flag && answer == '6') *flag = fd;
  if (flag && answer == 'a') *flag = fj;
  return answer;
}

int char_shape_test_162(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (outline_count(outline) != 2) return 0;
  int w = width, h = height, x = left + frac(w, 2, 5), m = bottom + h / 2;
  int y25 = bottom + frac(h, 2, 5), y45 = bottom + frac(h, 4, 5);
  const CHOP_OUTLINE* outer = outer_by_left(outline, left);
  int j = 0, i = 0, k = 0, l = 0, rh = max_y_start(bottom), lh = max_y_start(bottom);
  for (const EDGE_POINT* p : ring(outer)) {
    j += crosses_column(p, x, CROSS_LOWER_CLOSED);
    i += crosses_level(p, m, CROSS_LOWER_CLOSED);
    k += crosses_level(p, y25, CROSS_LOWER_CLOSED);
    l += crosses_level(p, y45, CROSS_LOWER_CLOSED);
    if (p->x > x) rh = imax(rh, p->y);
    else lh = imax(lh, p->y);
  }
  if (i != 2 || j != 2) return 0;
  // The stem's rise over the bowl decides: for h = 100 a rise of 25 can be 'd', 8 is 'a', and 15
  // stays undecided. For 'd' the line at four fifths must also cut one stroke only.
  if (0.2 * h < rh - lh && k == 2 && l == 2) return 'd';
  return 0.1 * h > rh - lh ? 'a' : 0;
}

int char_shape_test_171(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  const CHOP_OUTLINE* hole = second_outline(outline);
  int w = width, h = height;
  if (h < 120 || !hole) return 0;
  int xc = left + w / 2;
  int cx = (hole->box_left + hole->box_right) / 2, my = (hole->box_top + hole->box_bottom) / 2;
  // The hole must sit around the centre column and a quarter of the way up; both tolerances are an
  // eighth of the width.
  if (abs(cx - xc) > w / 8 || abs(my - (bottom + h / 4)) > w / 8) return 0;
  int hw = 100 * (outline_width(hole) + 1), hh = 100 * (outline_height(hole) + 1);
  // Percentages without division: for w = 100 a hole whose box sides differ by 40 gives 4100,
  // inside 3300 to 7000.
  if (hw < 33 * w || hw > 70 * w) return 0;
  return hh >= 30 * h && hh <= 55 * h ? 'b' : 0;
}

int char_shape_test_183(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  int w = width, h = height;
  if (!outline || 1.12 * w > h || h < 135) return 0;
  int hi[3], lo[3];
  for (int b = 0; b < 3; ++b) {
    hi[b] = max_y_start(bottom);
    lo[b] = min_y_start(bottom, h);
  }
  auto enter = [&](int band, int y) {
    hi[band] = imax(hi[band], y);
    lo[band] = imin(lo[band], y);
  };
  int xc = left + w / 2, x34 = left + frac(w, 3, 4);
  for (const EDGE_POINT* p : ring(outline)) {
    int band = p->x <= left + w / 3 ? 0 : p->x > left + frac(w, 2, 3) ? 2 : 1;
    enter(band, p->y);
    // A long straight edge can cross a third without a vertex in it, so the crossings at the
    // centre and at three quarters are entered as well.
    if (crosses_column(p, xc, CROSS_LOWER_CLOSED)) enter(1, column_ordinate(p, xc));
    if (crosses_column(p, x34, CROSS_LOWER_CLOSED)) enter(2, column_ordinate(p, x34));
  }
  int db = imax(lo[0], imax(lo[1], lo[2])) - imin(lo[0], imin(lo[1], lo[2]));
  int dt = imax(hi[0], imax(hi[1], hi[2])) - imin(hi[0], imin(hi[1], hi[2]));
  // A descender spreads the lows of the thirds while the highs stay level, and an ascender does
  // the reverse. For h = 200 'q' needs lows at least 40 apart and highs less than 30 apart.
  if (0.2 * h <= db && 0.15 * h > dt) return 'q';
  if (0.2 * h <= dt && db < 0.15 * h) return 'd';
  return 0;
}
