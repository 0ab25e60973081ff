// First block of the main shape rules: first choices f, n, h, T, a, Q, r, P,
// -, 1, b, Z, E, the h/n pair, punctuation, v/w, t/f and thin strokes.
#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/statistics.h"
#include "wordrec/outline_profile.h"
#include "wordrec/shape_frame.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_rules.h"
#include "wordrec/shape_test_table.h"

namespace {

using namespace shape_rule_kit;

// The opening scan of an 'a' whose top is open like a 'u': dips of the top
// edge to the outline's top on both sides of the middle, with open columns
// between.
bool opening_scan(const RULES& r) {
  // Walks outward from the middle, first right and then left, sampling every second column. Until
  // the first dip on a side, columns deeper than 32 add to open; after it only dips are counted
  // there.
  const CHOP_OUTLINE* o = r.f->first;
  OUTLINE_PROFILE profile;
  outline_profile_make(&profile, o, PROFILE_TOP);
  auto value = [&profile](int x) { return outline_profile_value(&profile, PROFILE_TOP, x, false); };
  const int x0 = o->box_left + r.W() / 2;
  int open = 0, dips[2] = {0, 0};
  for (int dir = 0; dir < 2; ++dir) {
    const int step = dir == 0 ? 1 : -1;
    auto inside = [o, dir](int x) { return dir == 0 ? x < o->box_right : x >= o->box_left; };
    long threshold = 32;
    int x = dir == 0 ? x0 : x0 - 1;
    while (inside(x)) {
      int v = value(x);
      if (v > threshold) {
        open += 2;
        x += 2 * step;
        continue;
      }
      int last = kOutlineProfileNone;
      bool found = false;
      // Searches on for a column within 3 of the top, skipping columns that have no profile value.
      // If the side runs out first, a last value of exactly 4 still counts as one dip.
      for (; inside(x); x += step) {
        int w = value(x);
        if (w == kOutlineProfileNone) continue;
        last = w;
        if (w <= 3) {
          found = true;
          break;
        }
      }
      if (!found) {
        if (last == 4) dips[dir] += 2;
        break;
      }
      dips[dir] += 2;
      // No int exceeds this threshold, so from here on the deep columns of this side are no longer
      // counted as open.
      threshold = 0x7FFFFFFFL;
      x += 2 * step;
    }
  }
  const int u = static_cast<int>(0.15 * r.W());
  // Each sample adds 2. At W 110 the limits are 16 and 25, so each side needs a dip count of at
  // least 18 and the open count must reach 26.
  return u < dips[1] && u < dips[0] && static_cast<int>(0.23 * r.W()) < open;
}

// Edge grid of every outline with 2 columns and 6 rows.
void fill_edge_grid(const RULES& r) {
  for (const CHOP_OUTLINE* o = r.f->first; o; o = o->next_outline) r.test(93, o, 2, 6, r.f->grid);
}
// The grid has a fixed stride of 64 cells per row, however few columns were filled.
int32_t grid_at(const RULES& r, int row, int column) { return r.f->grid[row * 64 + column]; }

// The highest point left of x_left and right of x_right.
void side_tops(const RULES& r, int x_left, int x_right, int* left_top, int* right_top) {
  *left_top = *right_top = r.f->bottom - 100;
  // The start value of bottom - 100 survives when a side has no points, and so reads as very low.
  // Points from x_left to x_right inclusive belong to neither side.
  for (const CHOP_OUTLINE* o = r.f->first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (p->x < x_left && p->y > *left_top) *left_top = p->y;
      if (p->x > x_right && p->y > *right_top) *right_top = p->y;
    }
}

// h against n, second choice the other.
void pair_test_hn(const RULES& r) {
  // The grid must be filled before grid_at is read below. The two side tops then show how far a
  // left stem rises above the right part.
  fill_edge_grid(r);
  const int xc = r.f->left + r.W() / 2, ymid = r.f->bottom + r.H() / 2;
  int left_top, right_top;
  side_tops(r, xc, xc, &left_top, &right_top);
  int upper = 0, lower = 0;
  for (const CHOP_OUTLINE* o = r.f->first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      const EDGE_POINT* q = p->next_point;
      // Counts ring steps over the vertical middle line. A point exactly on it belongs to the
      // left, so a ring passing through that point is counted once and not twice; the step's start
      // point decides between upper and lower.
      if ((p->x <= xc && xc < q->x) || (p->x > xc && xc >= q->x)) ++(p->y > ymid ? upper : lower);
    }
  const int half_w = r.W() / 2, sixth_h = r.H() / 6;
  // Half of the smaller cell side: W 100 and H 132 give 50 and 22, so q is 11. Cell 1 of row 5
  // below this and cell 0 above it speak for h.
  const int q = (half_w < sixth_h ? half_w : sixth_h) / 2;
  if (grid_at(r, 5, 1) < q && q < grid_at(r, 5, 0)) {
    if (!r.is(1, r.c.h)) swap_choices(r.s, 2);
    // The boost asks for more than the order does: two middle crossings above and none below, one
    // outline, a still weak first choice, and a left side higher by over 15% of the height.
    if (upper == 2 && lower == 0 && r.single() && r.cert(1) < -5 &&
        static_cast<double>(left_top - right_top) > 0.15 * r.H())
      boost(r.rec(1), 4, 15);
    return;
  }
  // Without the sign of h, n stays or becomes first, except that a blob whose top is above 209
  // keeps h.
  if (r.is(1, r.c.n) || r.f->top > 209) return;
  swap_choices(r.s, 2);
  if (r.single() && r.test(64) == 'n' && r.test(65) == 0) boost(r.rec(1), 1, 5);
}

// h against n, third choice the other (single outline).
void triple_test_hn(const RULES& r) {
  fill_edge_grid(r);
  // An eighth of the width on either side of the middle is ignored: at W 96 only points beyond 12
  // from the middle set the side tops.
  const int xm = r.f->left + r.W() / 2, eighth = r.W() / 8;
  int left_top, right_top;
  side_tops(r, xm - eighth, xm + eighth, &left_top, &right_top);
  const int half_w = r.W() / 2, sixth_h = r.H() / 6;
  const int q = (half_w < sixth_h ? half_w : sixth_h) / 2;
  const double d = left_top - right_top;
  // At H 160 a left side higher by more than 24 is enough if the top is above 202; otherwise it
  // must be higher by at least 40. The grid sign can decide for h alone.
  const bool x = (d > 0.15 * r.H() && (r.f->top > 202 || d >= 0.25 * r.H())) ||
                 (grid_at(r, 5, 1) < q && q < grid_at(r, 5, 0));
  if (x) {
    if (r.is(1, r.c.n)) swap_choices(r.s, 3);
    return;
  }
  if (r.is(1, r.c.n)) return;
  // A last test can still save an h that showed neither sign; otherwise n comes up from third
  // place.
  if (r.single() && r.test(66) == 'h') return;
  swap_choices(r.s, 3);
}

// The serif check of an 'f' that a test reads as 't': a left side that
// leans out and a right side that leans in above the x-height.
bool serif_check_keeps_f(const RULES& r) {
  const CHOP_OUTLINE* o = r.f->first;
  OUTLINE_PROFILE profile;
  outline_profile_make(&profile, o, PROFILE_LEFT | PROFILE_RIGHT);
  const int w = r.W();
  HISTOGRAM h1, h2;
  // Values are clamped to -w to w, inside the range asked for here. If a histogram cannot be set
  // up, the answer is false and the caller goes on to put t first.
  if (h1.init(-w - 1, w + 1) != ENGINE_OK || h2.init(-w - 1, w + 1) != ENGINE_OK) return false;
  auto clamp = [w](int v) { return v < -w ? -w : (v > w ? w : v); };
  // The medians of these rows give the usual left and right edges of the stem, against which the
  // rows above 192 are compared.
  for (int y = 128; y <= 192; y += 2) {
    int v1 = outline_profile_value(&profile, PROFILE_LEFT, y, false);
    int v2 = outline_profile_value(&profile, PROFILE_RIGHT, y, false);
    if (v1 != kOutlineProfileNone) h1.add(clamp(v1), 1);
    if (v2 != kOutlineProfileNone) h2.add(clamp(v2), 1);
  }
  const float m1 = h1.median(), m2 = h2.median();
  float s1 = 0, s2 = 0;
  // Rows without a profile value add nothing. With the box top at 192 or lower both sums stay 0
  // and the check fails.
  for (int y = 192; y < o->box_top; ++y) {
    int v1 = outline_profile_value(&profile, PROFILE_LEFT, y, false);
    int v2 = outline_profile_value(&profile, PROFILE_RIGHT, y, false);
    if (v1 != kOutlineProfileNone) s1 += v1 - m1;
    if (v2 != kOutlineProfileNone) s2 += v2 - m2;
  }
  // Over 50 rows, a left edge averaging 5 above its median and a right edge 5 below give 250 and
  // -250, which just reaches 500.
  return s1 >= 0 && s2 <= 0 && s1 - s2 >= 500;
}

// t against f.
void rule_t_f(const RULES& r) {
  const float c1 = r.cert(1), c2 = r.cert(2), r1 = r.rat(1), r2 = r.rat(2);
  const CHAR_ID_TABLE& c = r.c;
  // A fairly certain first choice with a clear lead is overturned only from t to f, and only if
  // three tests agree. The rating limits scale with certainty: at c1 = -3, r1 must be below 12.
  if (c1 > -6 && c1 - c2 > 2) {
    if (r1 - r2 < 8 && r1 < -4 * c1 && r2 < -4 * c2 && r.is(1, c.t) && r.is(2, c.f) && r.test(187, nullptr, 0, 0) == 'f' &&
        r.test(226, nullptr, 0) == 'f' && r.test(145, nullptr, 0) == 0)
      swap_choices(r.s, 2);
    return;
  }
  // A weak first choice still stands when it leads by more than 3. What goes on is a lead of at
  // most 2, or of at most 3 when c1 is -6 or less.
  if (c1 <= -6 && c1 - c2 > 3) return;
  const int s = r.test(226, nullptr, 1);
  if (s == 'f' && r.is(1, c.t)) {
    swap_choices(r.s, 2);
    // c1 and c2 were read before the swap, so this is the lead of the choice that has just lost
    // first place.
    if (c1 - c2 < 1) {
      int t1 = r.test(187, nullptr, 0, 0), t2 = r.test(188, nullptr, 0);
      int t3 = r.single() ? r.test(224) : 0, t4 = r.test(142);
      if (t1 == 'f' && t2 != 0 && t3 == 0 && t4 == 0) boost(r.rec(1), 1, 5);
    }
  } else if (s == 'f' && r.is(1, c.f)) {
    if (c1 - c2 < 1 && r.test(187, nullptr, 0, 0) == 'f' && r.test(145, nullptr, 0) == 0 && r.test(142) == 0) {
      // The order was already right, so only the scores improve: -4 and 10 become -3.5 and 7.5,
      // with neither crossing 0.
      r.rec(1)->certainty = clamp_cert(static_cast<float>(c1 + 0.5));
      r.rec(1)->rating = clamp_rat(static_cast<float>(r1 - 2.5));
    }
  } else if (s == 't' && r.is(1, c.f)) {
    if (r.f->top > 255) return;
    // The profiles are built only after the cheaper box checks hold. A true result keeps f first
    // against the test's reading.
    if (10 * r.f->top > 448 && r.single() && in_range(r.f->bottom, 49, 79) && serif_check_keeps_f(r)) return;
    swap_choices(r.s, 2);
    if (c1 - c2 < 1) {
      int t1 = r.test(187, nullptr, 0, 0), t2 = r.test(188, nullptr, 0);
      // The swap stands for a blob of several outlines; only the boost needs a single one.
      if (!r.single()) return;
      int t3 = r.test(224), t4 = r.test(142);
      if (t1 == 0 && t2 == 0 && t3 == 't' && t4 == 't') boost(r.rec(1), 1, 5);
    }
  } else if (s == 't' && r.is(1, c.t)) {
    if (c1 - c2 < 1 && r.test(187, nullptr, 0, 0) == 0 && r.test(145, nullptr, 0) == 't' && r.test(142) == 't') {
      r.rec(1)->certainty = clamp_cert(static_cast<float>(c1 + 0.5));
      r.rec(1)->rating = clamp_rat(static_cast<float>(r1 - 2.5));
    }
  }
}

// A dotted i read as '/': stem on the baseline, a square dot above.
void dotted_i(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  if (!(r.is(2, c.i) || r.is(3, c.i) || r.is(4, c.i)) || r.f->large_count != 2 || r.f->outline_count != 2) return;
  const CHOP_OUTLINE* a = r.f->first;
  const CHOP_OUTLINE* b = a->next_outline;
  // The outline that reaches the blob's bottom is the stem; if both do, the first in the chain is
  // taken.
  const CHOP_OUTLINE* stem = a->box_bottom == r.f->bottom ? a : b;
  const CHOP_OUTLINE* dot = stem == a ? b : a;
  if (r.test(186) != 'i') {
    // Used only when the test does not read i. A stem 20 wide must be over 80 high, the dot 15 to
    // 25 wide, and the dot's height within half its width of that width.
    const int sw = outline_width(stem), sh = outline_height(stem);
    const int dw = outline_width(dot), dh = outline_height(dot);
    if (!(4 * sw < sh && abs(dw - sw) < sw / 3 && abs(dw - dh) < dw / 2)) return;
  }
  if (c.i < 1) return;
  promote(r.s->list, c.i);
  if (r.cert(1) < -5) boost(r.rec(1), 1, 5);
}

bool one_of_strokes(const RULES& r, int k) {
  const CHAR_ID_TABLE& c = r.c;
  // The vertical bar is left out because thin_strokes asks for more evidence when it is second.
  return r.any_of(k, {c.l, c.I, c.i, c.digit_1});
}

// Thin strokes: i, l, 1, I, |, / and \.
RULE_OUTCOME thin_strokes(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  // Width in image pixels: W 20 at scale 20 is 1.0 and takes the narrow path below.
  const float pixel_width = static_cast<float>(r.W()) / r.f->scale;
  const bool slash = r.any_of(1, {c.slash, c.backslash});
  // J tries the undotted i, G lets only slashes go further, and HH weighs a slash against the
  // stroke behind it.
  enum { G, J, HH } route;
  if (static_cast<double>(pixel_width) < 1.2) {
    const bool stroke = r.any_of(1, {c.i, c.r, c.t, c.l, c.digit_1, c.I});
    if (!stroke && !slash) return RULE_NEXT;
    const bool short_single = r.single() && r.cert(1) < -3.5f;
    route = short_single ? J : (stroke ? G : HH);
  } else {
    route = G;
  }
  // The band is a height of 121 to 135 with the bottom at 57 to 71. Inside it i is put first even
  // if it was not among the four choices, and the certainty gains 1, so -4 becomes -3.
  if (route == J) {
    // A short stroke on the x-height band is an undotted i.
    if (in_range(r.H() - 1, 120, 134) && in_range(r.f->bottom, 57, 71) && char_known(c.i)) {
      if (r.is(1, c.i)) {
      } else if (r.is(2, c.i)) {
        r.set(1, c.i);
        r.rec(2)->unichar_id = r.id(1);
      } else if (r.is(3, c.i)) {
        r.set(1, c.i);
        r.rec(3)->unichar_id = r.id(1);
      } else {
        r.set(1, c.i);
        if (r.is(4, c.i)) r.rec(4)->unichar_id = r.id(1);
      }
      r.rec(1)->certainty = clamp_cert(r.cert(1) + 1);
      return RULE_END;
    }
    // Outside the band the blob is treated like a wider one: letters leave for the later blocks
    // and slashes go on.
    route = G;
  }
  if (route == G) {
    if (!slash) return RULE_NEXT;
    route = HH;
  }
  // H: a '/' or '\' with a stroke second.
  bool to_a = one_of_strokes(r, 2);
  if (!to_a && r.is(2, c.vertical_bar)) {
    // A bar in second place is not enough alone. A stroke third needs a height over 3.5 widths, so
    // 71 by 20 passes and 70 by 20 does not; a backslash third needs over 4.5 widths, or over 3
    // with the extra conditions.
    const double w = r.W(), h = r.H();
    to_a = (h > 3.5 * w && one_of_strokes(r, 3)) ||
           (r.is(3, c.backslash) &&
            (h > 4.5 * w || (r.H() > 3 * r.W() && r.H() > 150 && r.f->instance->recognition_image_type == 1)));
  }
  if (!to_a) return RULE_NEXT;
  // A: is the stroke thin enough for the look-alike?
  const float ratio = static_cast<float>(r.W()) / static_cast<float>(r.H());
  const float c1 = r.cert(1), r1 = r.rat(1), c2 = r.cert(2), r2 = r.rat(2);
  // A broad slash that is clearly ahead in both scores is kept before thinness is considered.
  if (ratio > 0.33f && ((c1 > -0.5f && r1 < 1 && c2 < -1 && r2 > 1.5f) ||
                        (static_cast<double>(c1) > -0.68 && static_cast<double>(r1) < 1.8 && c2 < -2 && r2 > 4.5f)))
    return RULE_END;
  // Below 0.33 the shape alone decides. From there to 0.35 the slash must also be doubtful: 40 by
  // 120 with certainties -0.8 and -1.5 is thin, as the lead is under 1.5.
  const bool thin = ratio < 0.33f || (ratio < 0.35f && (c1 <= -1 || r1 >= 1.5f || c1 - c2 < 1.5f || r2 - r1 < 3));
  if (thin && r.is(2, c.vertical_bar)) {
    int32_t x = c.vertical_bar;
    // When the third id repeats the first, the bar gives way to i or l, and no further choices are
    // moved up.
    if (r.id(3) == r.id(1)) x = r.test(116) == 'i' ? c.i : c.l;
    promote(r.s->list, x);
    if (r.id(3) == r.id(1)) return RULE_END;
    // The third choice follows into second place, and the fourth into third only if it is a stroke
    // letter.
    promote_to(r.s->list, r.id(3), 2);
    if (one_of_strokes(r, 4)) promote_to(r.s->list, r.id(4), 3);
    return RULE_END;
  }
  if (thin) {
    if (r.id(3) == r.id(1) || !one_of_strokes(r, 3)) {
      swap_choices(r.s, 2);
      if (r.f->large_count == 2 && r.f->outline_count == 2 && r.test(186) == 'i') boost(r.rec(1), 1, 3);
    } else {
      const int32_t a = r.id(1), b = r.id(2), d = r.id(3);
      r.rec(1)->unichar_id = b;
      r.rec(2)->unichar_id = d;
      r.rec(3)->unichar_id = a;
    }
    return RULE_END;
  }
  // From here the blob is too broad for a plain stroke. Only a forward slash can still turn into a
  // dotted i.
  const bool forward = r.is(1, c.slash);
  if (!r.single()) {
    if (forward) dotted_i(r);
    return RULE_END;
  }
  // What passes is a single outline at most 139 high, with its top at 199 or lower and its bottom
  // above 50; larger shapes keep the slash.
  if (r.H() > 139 || r.f->top > 199 || r.f->bottom <= 50) {
    if (forward) dotted_i(r);
    return RULE_END;
  }
  const float d = c1 - c2;
  if (d > 2 || (d > 1.5f && c2 < -5.5f)) {
    // A believable stroke in second place leaves the scores alone. Otherwise the whole list is
    // weakened alike, for instance -1 and 3 to -6 and 18, so the order stays while the overall
    // confidence drops.
    if (r.any_of(2, {c.I, c.l, c.i, c.t}) && c2 > -5) return RULE_END;
    SLINK* p = r.s->list->first();
    for (;;) {
      BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
      e->certainty = clamp_cert(e->certainty - 5);
      e->rating = clamp_rat(e->rating + 15);
      // The walk ends at the list's last entry, not at null. The stage has already ruled out an
      // empty list.
      if (p == r.s->list->last) break;
      p = p->next;
    }
    return RULE_END;
  }
  if (forward) dotted_i(r);
  return RULE_END;
}

}  // namespace

// The rules run in order, and one whose entry condition holds often ends the chain even if its
// test changes nothing, which shields the pair from later rules. R6 and R9 have no such return:
// the rules below see the choices as they left them.
RULE_OUTCOME shape_rules_first_block(SHAPE_RULE_FRAME* f) {
  RULES r(f);
  const CHAR_ID_TABLE& c = r.c;
  CHOICE_SLOTS* s = r.s;
  const int32_t top = f->top, bottom = f->bottom, W = r.W(), H = r.H();

  // R1: f in a marked word.
  if (r.is(1, c.f) && r.word_mark()) {
    // A height of 121 to 135 with the bottom at 57 to 71 has no room for the tall stem of an f, so
    // r takes over.
    if (r.is(2, c.r) && in_range(H - 1, 120, 134) && in_range(bottom, 57, 71)) swap_choices(s, 2);
    if (r.rat(1) > 20) r.rec(1)->rating -= 2;
    return RULE_END;
  }
  // R2: n against u.
  if (r.is(1, c.n) && r.word_mark() && (r.is(2, c.u) || r.is(3, c.u)) && r.rat(1) > 20 && r.rat(2) - r.rat(1) < 2) {
    if (r.single() && in_range(H - 1, 99, 139) && r.test(67) == 'u') {
      if (r.is(2, c.u))
        swap_choices(s, 2);
      else
        rotate_choices(s);
    }
    return RULE_END;
  }
  // R3: h against b.
  if (r.is(1, c.h) && r.word_mark()) {
    if (r.is(2, c.b)) {
      if (r.test(171) == 'b') swap_choices(s, 2);
      return RULE_END;
    }
    // With b not second, h must be weak before b may replace it. Scores of -7 and 28 become -2.5
    // and 0, the rating being held at 0. A stronger h goes on to the rules below.
    if (r.cert(1) < -6 || r.rat(1) > 25) {
      if (r.test(171) == 'b' && char_known(c.b)) {
        r.set(1, c.b);
        r.rec(1)->certainty = clamp_cert(static_cast<float>(r.cert(1) + 4.5));
        r.rec(1)->rating = clamp_rat(r.rat(1) - 30);
      }
      return RULE_END;
    }
  }
  // R4: T of two parts, the upper well above: an r.
  if (r.is(1, c.T) && !f->instance->wide_script && r.cert(1) < -8 && r.rat(1) > -3 * r.cert(1) &&
      f->outline_count == 2) {
    const float wh = static_cast<float>(W) / static_cast<float>(H);
    if (wh > 0.5f && static_cast<double>(wh) < 0.6) {
      const CHOP_OUTLINE* second = f->first->next_outline;
      // A gap of up to 32 between the parts keeps T, and the chain still ends. W 55 with H 100
      // fits the ratio window; other ratios fall through to the next rules.
      if (second->box_bottom - f->first->box_top <= 32) return RULE_END;
      if (char_known(c.r)) r.set(1, c.r);
      return RULE_END;
    }
  }
  // R5: a whose top is open: u.
  if (r.is(1, c.a) && r.word_mark() && (r.is(2, c.u) || r.is(3, c.u)) && r.cert(1) < -3) {
    // The opening scan stands last so that its profile is built only for a blob that already fits
    // the height and position of a u.
    if (r.single() && in_range(H - 1, 120, 134) && in_range(bottom, 57, 71) && f->pixel_height > 15 &&
        opening_scan(r))
      swap_choices(s, r.is(2, c.u) ? 2 : 3);
    return RULE_END;
  }
  // R6: Q against q.
  if (r.is(1, c.Q) && r.is(2, c.q) && r.cert(1) < -5 && f->outline_count == 2 && in_range(top, 188, 196)) {
    const CHOP_OUTLINE* second = f->first->next_outline;
    // The second outline must sit between 65 and 191 while the blob itself reaches down to 42 or
    // lower, as the tail of a q does.
    if (in_range(second->box_top, 161, 191) && in_range(second->box_bottom, 65, 95) && bottom <= 42)
      swap_choices(s, 2);
  }
  // R7: r against n.
  if (r.is(1, c.r) && r.is(2, c.n) && r.cert(1) < -5 && in_range(top, 191, 193) && in_range(bottom, 63, 65) &&
      in_range(f->right - f->left, 100, 110) && r.single() && abs(H - 128) <= 10 && r.test(76) == 'r') {
    // The order is right but the scores are poor, so r is strengthened: -8 and 12 become -4 and 3.
    r.rec(1)->certainty *= 0.5f;
    r.rec(1)->rating *= 0.25f;
    return RULE_END;
  }
  // R8: P against r.
  if (r.is(1, c.P) && r.is(2, c.r) && r.cert(1) < -5) {
    if (in_range(top, 188, 196) && in_range(bottom, 60, 68) && in_range(f->right - f->left, 101, 109) && r.single() &&
        abs(H - 128) <= 10 && r.test(76) == 'r') {
      swap_choices(s, 2);
      // These apply after the swap, so r gains and not the P it displaced.
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating *= 0.25f;
    }
    return RULE_END;
  }
  // R9: a tall '-' is unlikely.
  if (r.is(1, c.hyphen) && r.single() && static_cast<double>(H) > 1.5 * W) {
    // A blob 20 wide and over 30 high qualifies. Scores of 2 and -3 become 8 and -5, but the
    // hyphen stays first.
    r.rec(1)->rating *= 4;
    r.rec(1)->certainty -= 2;
  }
  // R10: n against r.
  if (r.is(1, c.n) && r.is(2, c.r) && r.cert(1) < -5) {
    // The height may run from 118 to 138 and the bottom from 59 to 69. Without the test's r, n
    // stays and the chain ends all the same.
    if (r.single() && abs(H - 128) <= 10 && abs(64 - bottom) <= 5 && r.test(76) == 'r') swap_choices(s, 2);
    return RULE_END;
  }
  // R11: r against v in a marked word.
  if (r.is(1, c.r) && r.word_mark() && (r.is(2, c.v) || r.is(3, c.v)) && r.cert(1) < -5) {
    // r is kept and its scores improve by a tenth: -6 and 20 become -5.4 and 18.
    r.rec(1)->certainty = clamp_cert(static_cast<float>(r.cert(1) * 0.9));
    r.rec(1)->rating = clamp_rat(static_cast<float>(r.rat(1) * 0.9));
    return RULE_END;
  }
  // R12: 1 against r, t and j.
  if (r.is(1, c.digit_1) && r.cert(1) < -5) {
    // Position picks the rival: r for a top of 183 to 201, t when the bottom is near 64 and the
    // top more than 30 from 256, and j for a dotted shape that drops to 19 or lower.
    if (in_range(top, 183, 201) && in_range(bottom, 55, 73)) {
      // The search covers the whole list, so r may come from beyond the fourth choice. Without an
      // r in it the 1 stays.
      if (BLOB_CHOICE* e = first_with_id(s->list, c.r)) {
        r.set(1, c.r);
        e->unichar_id = r.id(1);
      }
    } else if (abs(top - 256) > 30 && in_range(bottom, 63, 65)) {
      if (BLOB_CHOICE* e = first_with_id(s->list, c.t)) {
        r.set(1, c.t);
        e->unichar_id = r.id(1);
      }
      // Applies when the list held no t: the 1 still becomes t, but no other entry takes the 1 in
      // exchange.
      if (r.rec(1)->unichar_id == c.digit_1) r.set(1, c.t);
    } else if (r.is(2, c.i) && f->outline_count == 2 && in_range(top, 237, 275) && bottom <= 19) {
      r.set(1, c.j);
    }
    return RULE_END;
  }
  // R13: b against h.
  if (r.is(1, c.b) && (r.is(2, c.h) || r.is(3, c.h)) && r.cert(1) < -3) {
    if (r.test(169) == 'h') {
      if (r.is(2, c.h))
        swap_choices(s, 2);
      else
        rotate_choices(s);
    }
    return RULE_END;
  }
  // R14: Z against a stroke: a colon, or the stroke.
  if (r.is(1, c.Z) && r.any_of(2, {c.l, c.I, c.digit_1}) && r.cert(1) - r.cert(2) < 0.5f) {
    if (f->large_count == 2 && f->outline_count == 2 && H >= 3 * W && char_known(c.colon)) {
      const CHOP_OUTLINE* large[2];
      large_outlines(f, large);
      // Two dots leave a gap at mid-height, so neither large outline may cross it there. The arms
      // or diagonal of a Z would.
      const int32_t y = bottom + H / 2;
      if (crossings_at_height(large[0], y) == 0 && crossings_at_height(large[1], y) == 0) {
        if (c.colon != c.Z) {
          r.set(1, c.colon);
          r.rec(2)->unichar_id = r.id(1);
        }
        return RULE_END;
      }
    }
    // At H 100 a blob up to 39 wide is too narrow for Z, and the stroke moves up.
    if (0.393 * H > W) swap_choices(s, 2);
    return RULE_END;
  }
  // R15: E against C.
  if (r.is(1, c.E) && (r.is(2, c.C) || r.is(3, c.C)) && r.cert(1) < -3 && r.single()) {
    // The chain ends here even when the test does not confirm C.
    if (r.test(168) == 'C') swap_choices(s, r.is(2, c.C) ? 2 : 3);
    return RULE_END;
  }
  // R16: h against n.
  if ((r.is(1, c.h) && r.is(2, c.n)) || (r.is(1, c.n) && r.is(2, c.h))) {
    pair_test_hn(r);
    return RULE_END;
  }
  // With the rival only in third place, a blob of several outlines is left to the later rules; the
  // pair rule above has no such limit.
  if (((r.is(1, c.h) && r.is(3, c.n)) || (r.is(1, c.n) && r.is(3, c.h))) && r.single()) {
    triple_test_hn(r);
    return RULE_END;
  }
  // R17 to R19: underscore, comma and full stop.
  if (r.is(1, c.underscore) && (r.is(2, c.space) || r.is(2, c.full_stop))) {
    // The division drops the remainder, so the underscore is kept only from three times as wide as
    // high: 60 by 20 stays, 59 by 20 becomes a full stop.
    if (H > 0 && W / H > 2) return RULE_END;
    if (!char_known(c.full_stop)) return RULE_END;
    r.set(1, c.full_stop);
    r.rec(2)->unichar_id = r.id(1);
    if (r.cert(1) - r.cert(2) < 1) {
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating *= 0.5f;
    }
    return RULE_END;
  }
  if (r.is(1, c.comma) && (r.is(2, c.space) || r.is(2, c.full_stop))) {
    // At least as wide as high and with its bottom at 65 or above, the mark has no room for a
    // comma's tail.
    if (r.single() && W >= H && bottom >= 65 && in_range(W, 28, 36) && char_known(c.full_stop)) {
      r.set(1, c.full_stop);
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating *= 0.5f;
    }
    return RULE_END;
  }
  if (r.is(1, c.full_stop) && r.is(2, c.underscore)) {
    // The underscore in second place is overwritten with the full stop's id when the mark is under
    // three times as wide as high.
    if (H > 0 && W / H <= 2) r.rec(2)->unichar_id = r.id(1);
    return RULE_END;
  }
  // R20: v against w.
  const bool v1 = r.any_of(1, {c.v, c.V}), w1 = r.any_of(1, {c.w, c.W});
  if ((v1 && r.any_of(2, {c.w, c.W})) || (w1 && r.any_of(2, {c.v, c.V}))) {
    // Case is ignored in the pairing. The order changes only when the test contradicts the first
    // choice; another reading leaves it, and the chain still ends.
    const int t = r.test(94);
    if ((t == 'v' && w1) || (t == 'w' && v1)) swap_choices(s, 2);
    return RULE_END;
  }
  // R21: t against f.
  if (r.id(1) != r.id(2) && ((r.is(1, c.t) && r.is(2, c.f)) || (r.is(1, c.f) && r.is(2, c.t)))) {
    rule_t_f(r);
    return RULE_END;
  }
  // R22: thin strokes.
  return thin_strokes(r);
}
