// Third block of the main shape rules: U against o, O, 0, D, u, n; 0 against
// G, C, O; '*' against '-'; 8 against s, a, S, 5; '&'; 6; o against c and C;
// 3 against 8 and i; e against G; S against 6; 5 against s; f against i, l
// and a dotted i; o against a and 0; the sign group against O, a, 6, e, 0;
// and I, 2, Z, z against ':'.
#include <stdlib.h>

#include <algorithm>

#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rule_kit.h"

namespace {

using namespace shape_rule_kit;

// The blob's large outlines (up to three kept) and their number.
int large_list(const SHAPE_RULE_FRAME* f, CHOP_OUTLINE* out[3]) {
  // The threshold is a tenth of the mean of width and height: a blob 80 wide and 120 high gives
  // 200 / 20 = 10, and an outline must exceed 10 both ways to count as large.
  const int32_t t = (f->width + f->height) / 20;
  int n = 0;
  out[0] = out[1] = out[2] = nullptr;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
    if (box_width(o) > t && box_height(o) > t) {
      if (n < 3) out[n] = const_cast<CHOP_OUTLINE*>(o);
      // The count runs on past three although only three pointers are kept, so a caller can tell
      // four large outlines from three but must not use the result as an index bound. Unused slots
      // stay null.
      ++n;
    }
  return n;
}

double hw_of(const RULES& r) { return static_cast<double>(static_cast<float>(r.H()) / static_cast<float>(r.W())); }
double wh_of(const RULES& r) { return static_cast<double>(static_cast<float>(r.W()) / static_cast<float>(r.H())); }

// Choice k takes choice 1's current id, choice 1 becomes x.
void take_current_first(const RULES& r, int32_t x, int k) {
  // An id that is not known leaves both choices as they were. Otherwise choice k must be filled
  // before choice 1 is overwritten. Only the id is copied to k; the certainty and rating already
  // in that record stay.
  if (!char_known(x)) return;
  r.rec(k)->unichar_id = r.rec(1)->unichar_id;
  r.set(1, x);
}

// Horizontal gap between the two outlines (the right one's left minus the
// left one's right).
int pair_gap(const SHAPE_RULE_FRAME* f) {
  // Needs at least two outlines, since the second is read without a check. Nested boxes give a
  // negative gap: 10..90 around 30..70 gives 30 - 90 = -60, while 10..40 beside 55..90 gives 15.
  const CHOP_OUTLINE* a = f->first;
  const CHOP_OUTLINE* b = a->next_outline;
  const CHOP_OUTLINE* left = a->box_left <= b->box_left ? a : b;
  const CHOP_OUTLINE* right = left == a ? b : a;
  return right->box_left - left->box_right;
}

// Two parts standing apart by more than 15% of the blob width, with a weak first choice, count
// against the whole list. Image type 1 gets the larger penalty.
void u_gap(const RULES& r) {
  if (r.cert(1) < -5 && pair_gap(r.f) > 0.15 * r.W()) {
    if (r.image_type() == 1)
      demote_all(r.s->list, 10, 2, false);
    else
      demote_all(r.s->list, 5, 1, false);
  }
}

// U-D: a tall ring with a narrow inner part is a 0 (or D).
void u_d(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  if (f->outline_count != 2 || f->large_count != 2) return;
  const int W = r.W(), H = r.H();
  if (H > 1.25 * W) {
    const CHOP_OUTLINE* a = f->first;
    const CHOP_OUTLINE* b = a->next_outline;
    const CHOP_OUTLINE* outer = a->box_left == f->left ? a : b;
    const CHOP_OUTLINE* inner = outer == a ? b : a;
    const double k = std::min(hw_of(r), wh_of(r));
    const double ir = box_ratio(inner);
    const double q = std::min(ir, ir == 0 ? 0.0 : 1.0 / ir);
    if (k > 0.9 && q > 0.8 && H / 5 < inner->box_bottom - outer->box_bottom && H / 5 < outer->box_top - inner->box_top)
      return;
    const double p = hw_of(r), l = ir;
    const float c1 = r.cert(1);
    // A D among choices 2 to 4 that trails the first by less than 2.5 stops the change to 0 when
    // both blob and inner part are very slim. The next test does the same from 1.6 on, but there a
    // D in third or fourth place must be within 1.
    if (p > 1.75 && l > 2.5 &&
        ((r.is(2, c.D) && c1 - r.cert(2) < 2.5f) || (r.is(3, c.D) && c1 - r.cert(3) < 2.5f) ||
         (r.is(4, c.D) && c1 - r.cert(4) < 2.5f)))
      return;
    const bool d_near = p > 1.6 && l > 2.5 &&
                        (r.is(2, c.D) || (r.is(3, c.D) && c1 - r.cert(3) < 1) || (r.is(4, c.D) && c1 - r.cert(4) < 1));
    // The 0 is promoted only if the outer outline fills the blob box on all four sides and the
    // inner one takes more than 40% of its height, for example 45 of 100.
    if (!d_near && outer->box_left == f->left && outer->box_right == f->right && outer->box_top == f->top &&
        outer->box_bottom == f->bottom && p > 1.25 && l > 1.9 &&
        static_cast<double>(box_height(inner)) / H > 0.4)
      promote_to(r.s->list, c.digit_0, 2);
    return;
  }
  if (H < W) u_gap(r);
}

// Splits by outline count and proportion: three or more outlines are left alone, two are handled
// apart for wide and for upright blobs, and a single outline is only touched for image type 1.
void rule_u(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  const float c1 = r.cert(1);
  if (f->outline_count >= 3) return;
  if (f->outline_count == 2 && W > H) {
    if (c1 > -4) return;
    if (r.test(123) != 0) {
      // The target stays -1 when neither size range fits, and the char_known check below then
      // decides whether anything is promoted. As W exceeds H here, the O case needs a nearly
      // square blob: H 195 and W 200 give 0.975 and pass.
      int32_t target = -1;
      if (H <= 129)
        target = c.o;
      else if (hw_of(r) > 0.97 && in_range(H - 1, 177, 205) && in_range(f->bottom, 60, 68))
        target = c.O;
      if (char_known(target)) {
        promote(r.s->list, target);
        r.rec(1)->certainty = clamp_cert(r.cert(1) + 2);
        r.rec(1)->rating = clamp_rat(static_cast<float>(r.rat(1) - 8.0));
      }
      return;
    }
    // With W greater than H, u_d cannot take its tall branch and can only reach u_gap, and only if
    // both outlines are large.
    if (r.is(2, c.digit_8) && c1 - r.cert(2) < 1) {
      u_d(r);
    } else if (f->large_count == 2) {
      u_gap(r);
    }
    return;
  }
  if (f->outline_count == 2) {
    const int t = r.test(123);
    if (t != 0) {
      if (r.is(2, c.digit_0)) {
        swap_choices(r.s, 2);
      } else if (char_known(c.digit_0)) {
        r.set(1, c.digit_0);
        if (r.is(3, c.digit_0)) r.rec(3)->unichar_id = r.id(1);
      }
      return;
    }
    if (f->large_count > 1 && c1 > -5) {
      // A result from test 134 spares the list, except for image type 1 with two large outlines,
      // where the penalty below is applied all the same.
      if (r.test(134) != 0 && !(r.image_type() == 1 && f->outline_count == 2 && f->large_count == 2)) return;
      const bool gap = pair_gap(f) > 0.15 * W;
      SLINK* p = r.s->list->first();
      // The exit test comes after the work, so the last entry is treated too; the list must hold
      // at least one entry. Only u, U and n lose certainty, and their rating suffers as well only
      // when the parts stand apart.
      for (;;) {
        BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
        const int32_t id = e->unichar_id;
        if ((char_known(c.u) && id == c.u) || (char_known(c.U) && id == c.U) || (char_known(c.n) && id == c.n)) {
          e->certainty -= 3.5f;
          if (gap) e->rating += 20;
        }
        if (p == r.s->list->last) break;
        p = p->next;
      }
      return;
    }
    // Reached with two large outlines only when the certainty is -5 or lower. The blob is not
    // wider than high here, so only the tall branch of u_d can act.
    if (r.is(2, c.digit_8) && c1 - r.cert(2) < 1) u_d(r);
    return;
  }
  // A single outline.
  if (r.image_type() == 1 && f->large_count == 1 && c1 < -5 && H > 1.35 * W) {
    if (r.test(234) == '0') promote(r.s->list, c.digit_0);
    // The weaker the certainty, the larger the lift: -6.5 rises by 2 to -4.5, while -5.5 rises by
    // 1 to -4.5. The rating falls by 10 or 5 to match.
    if (r.cert(1) < -6) {
      r.rec(1)->certainty = clamp_cert(r.cert(1) + 2);
      r.rec(1)->rating -= 10;
    } else if (r.cert(1) < -4) {
      r.rec(1)->certainty = clamp_cert(r.cert(1) + 1);
      r.rec(1)->rating -= 5;
    }
  }
}

void rule_zero_g(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  if (f->outline_count != 2 || H < W || r.test(125) == 0) return;
  const CHOP_OUTLINE* second = f->first->next_outline;
  const double sh = box_height(second), sw = box_width(second);
  // O goes ahead of 0 only if the second outline fills most of the box and the blob is close to
  // round and of the expected size and position. H 190 and W 180 with a second outline 140 high
  // and 125 wide give 1.06, 0.74 and 0.69. Otherwise 0 stays first and O becomes the second
  // choice.
  if (sh / H > 0.7 && sw / W > 0.65 && hw_of(r) < 1.1 && box_ratio(second) < 1.3 && in_range(H - 1, 177, 205) &&
      in_range(f->bottom, 60, 68)) {
    r.set(1, c.O);
    r.set(2, c.digit_0);
  } else {
    r.set(2, c.O);
  }
  if (r.id(3) != r.id(1)) r.set(3, c.G);
}

// This is an integer division, so the width must be at least three times the height for a hyphen:
// 59 by 20 gives 2 and stays an asterisk, 60 by 20 gives 3.
int32_t dash_or_star(const RULES& r) { return r.W() / r.H() > 2 ? r.c.hyphen : r.c.asterisk; }

// R33 to R33d. RULE_NEXT when none applies.
RULE_OUTCOME rule_star(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  const float c1 = r.cert(1);
  // The asterisk cases only open for a very weak first choice. The flat n, u, 1 case further down
  // does not use this gate and starts at -4.
  const bool gate = c1 < -7 && r.single();
  if (r.is(1, c.asterisk) && gate) {
    if (r.W() / r.H() > 2) {
      r.set(1, c.hyphen);
      // Certainties are negative, so halving one raises it: -8 becomes -4. Halving the rating
      // improves the choice in the same direction.
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating *= 0.5f;
    } else {
      r.set(1, c.asterisk);
      // A star larger than 49 in either direction gets the full lift; a smaller one keeps three
      // quarters of its certainty, so -8 only becomes -6.
      if (std::max(r.H(), r.W()) > 49) {
        r.rec(1)->certainty *= 0.5f;
        r.rec(1)->rating *= 0.5f;
      } else {
        r.rec(1)->certainty = r.rec(1)->certainty * 3 * 0.25f;
      }
    }
    return RULE_END;
  }
  if (!r.is(1, c.asterisk) && gate && char_known(c.hyphen)) {
    if (r.is(2, c.asterisk)) {
      if (c1 - r.cert(2) < 1.5f) {
        take_current_first(r, dash_or_star(r), 2);
        r.rec(1)->certainty *= 0.5f;
        r.rec(1)->rating *= 0.5f;
        return RULE_END;
      }
      // A second-place asterisk that trails by 1.5 or more ends the rule unless the third choice
      // repeats it; in that case the third one's certainty is tried next.
      if (r.id(3) != r.id(2)) return RULE_END;
    }
    if (r.is(3, c.asterisk) && (!r.is(2, c.asterisk) || r.id(2) == r.id(3))) {
      if (c1 - r.cert(3) < 1.5f) {
        take_current_first(r, dash_or_star(r), 3);
        r.rec(1)->certainty *= 0.5f;
        r.rec(1)->rating *= 0.5f;
      }
      return RULE_END;
    }
  }
  if (r.any_of(1, {c.n, c.u, c.digit_1}) && r.single() && c1 < -4 && wh_of(r) >= 1.7 && char_known(c.hyphen)) {
    const double wh = static_cast<double>(r.W()) * r.H();
    const double area = r.measure(238, r.f->first), length = r.measure(239, r.f->first);
    // A solid bar fills its box and has an outline of about twice W + H. A filled 60 by 20 bar
    // with area 1200 and length 160 gives 1.0 and 2.0 and passes; open or curved strokes fill less
    // and run longer.
    if (area / wh > 0.67 && length / (r.W() + r.H()) <= 2.3) {
      r.set(1, c.hyphen);
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
      return RULE_END;
    }
  }
  return RULE_NEXT;
}

// R37: s, a or S read as 6. Always ends.
void rule_six(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  // The second choice need not be a 6. The small lead over it only shows that the first choice is
  // unsure; test 102 must then say 6 and test 231 must not say 8.
  if (r.image_type() == 1 && r.H() > 1.4 * r.W() && r.cert(1) - r.cert(2) < 1.5f && r.test(102) == '6' &&
      r.test(231) != '8')
    promote(r.s->list, c.digit_6);
}

// R34 to R37 for s, a, S. RULE_NEXT passes to R38.
RULE_OUTCOME rule_eight(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const float c1 = r.cert(1);
  bool to_r35 = false;
  bool step4 = false;
  if (r.is(2, c.digit_8)) {
    if (r.test(132) != 0) {
      take_current_first(r, c.digit_8, 2);
      return RULE_END;
    }
    if (f->instance->script_class == 1) {
      if (r.is(1, c.a)) {
        boost(r.rec(1), 1.5f, 8);
        return RULE_END;
      }
      rule_six(r);
      return RULE_END;
    }
    to_r35 = true;
  } else if (r.is(3, c.digit_8)) {
    if (r.test(132) != 0) {
      if (c1 - r.cert(4) < 4) {
        take_current_first(r, c.digit_8, 3);
        return RULE_END;
      }
      step4 = true;
    } else {
      to_r35 = true;
    }
  } else if (r.is(4, c.digit_8) || f->large_count == 3) {
    if (r.test(132) != 0)
      step4 = true;
    else
      to_r35 = true;
  } else {
    return RULE_NEXT;
  }
  if (step4) {
    if (r.is(4, c.digit_8) && c1 - r.cert(4) < 4) {
      take_current_first(r, c.digit_8, 4);
      return RULE_END;
    }
    if (f->large_count == 3 && char_known(c.digit_8)) {
      if (f->top > 200) {
        r.set(1, c.digit_8);
        r.rec(2)->unichar_id = r.id(1);
        r.rec(3)->unichar_id = r.id(2);
      } else if (f->outline_count == 3 && r.H() >= 1.3 * r.W() && f->top > 170 &&
                 (r.is(1, c.digit_5) || r.is(2, c.digit_5) || r.is(3, c.digit_5) || r.is(4, c.digit_5))) {
        const CHOP_OUTLINE* whole = nullptr;
        for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
          if (o->box_left == f->left && o->box_right == f->right && o->box_top == f->top && o->box_bottom == f->bottom)
            whole = o;
        if (!whole) return RULE_END;
        for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
          if (o != whole && !(box_width(o) > 0.2 * r.W() && box_height(o) > 0.2 * r.H())) return RULE_END;
        // The condition above ensures a 5 among the first four, so if it is not in places 1 to 3
        // it must be fourth. The 8 replaces it where it stands and is not moved to the front.
        int k = 4;
        for (int j = 1; j <= 3; ++j)
          if (r.is(j, c.digit_5)) {
            k = j;
            break;
          }
        r.rec(k)->unichar_id = c.digit_8;
      }
    }
    return RULE_END;
  }
  (void)to_r35;
  // R35: an accented a.
  if (r.is(1, c.a) && r.H() > 149 && c1 < -5 && f->top > 219 && hw_of(r) > 1.5 && f->large_count == 3 &&
      f->outline_count == 3) {
    const CHOP_OUTLINE *low = nullptr, *high = nullptr, *mid = nullptr;
    for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
      // An outline touching the bottom is taken as low before the top is tried, so one spanning
      // the full height is never high. If two outlines touch neither edge, low or high stays null
      // and the test below fails.
      if (!low && o->box_bottom == f->bottom)
        low = o;
      else if (!high && o->box_top == f->top)
        high = o;
      else
        mid = o;
    }
    // Coordinates grow upwards. The remaining outline must reach below the top of the low part or
    // start above the bottom of the high part, and the two parts must be at least 0.2 W apart: for
    // W 100, a low top of 180 and a high bottom of 205 give 25 and pass.
    if (low && high && mid &&
        (mid->box_top < low->box_top || high->box_bottom < mid->box_bottom) &&
        high->box_bottom - low->box_top >= 0.2 * r.W())
      demote(r.rec(1), 5, 1, true);
    return RULE_END;
  }
  // R36: a against '&'.
  if (r.is(1, c.a) && r.is(2, c.ampersand) && c1 < -3) {
    // The tests must confirm the ampersand, but the rule ends for this pair either way, so the
    // check for 6 below is not tried.
    if (c1 - r.cert(2) < 1 && f->large_count == 3 && f->outline_count == 3 && r.test(173) == '&') {
      promote(r.s->list, c.ampersand);
      boost(r.rec(1), 1, 5);
    }
    return RULE_END;
  }
  rule_six(r);
  return RULE_END;
}

RULE_OUTCOME rule_o_c(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const bool has_c = r.is(2, c.c) || r.is(3, c.c) || r.is(4, c.c);
  const bool has_C = r.is(2, c.C) || r.is(3, c.C) || r.is(4, c.C);
  if (!(has_c && has_C && r.cert(1) - r.cert(3) < 2)) return RULE_NEXT;
  if (r.single() && r.test(75, nullptr, 0) != 0) {
    // Both c and C are known to be among choices 2 to 4, so if the second is neither, the third
    // must be one of them. Only the ids trade places; certainty and rating stay with the position.
    const int k = r.any_of(2, {c.c, c.C}) ? 2 : 3;
    const int32_t a = r.rec(1)->unichar_id;
    r.rec(1)->unichar_id = r.rec(k)->unichar_id;
    r.rec(k)->unichar_id = a;
  }
  // The id is read again from the record because the exchange above may have moved o away from
  // first place.
  if (r.rec(1)->unichar_id == c.o && f->instance->script_class == 1 && r.H() <= 77) {
    // The height of the blob's middle decides which mark is added: bottom 70 and height 40 give
    // 90, low enough for the dot, while bottom 190 gives 210 and the circle. Middles from 103 to
    // 191 add nothing.
    const int m = f->bottom + r.H() / 2;
    if (!in_range(m, 103, 191)) {
      const int32_t id = m <= 127 ? raw_ids::kJapaneseSmallDot : raw_ids::kJapaneseSmallCircle;
      if (r.raw(id)) insert_choice(r.s->list, id);
    }
  }
  return RULE_END;
}

// D' without the slash test: a dotted i.
void dotted_i(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const CHOP_OUTLINE* a = f->first;
  const CHOP_OUTLINE* b = a->next_outline;
  if (!b) return;
  const CHOP_OUTLINE* stem = a->box_bottom == f->bottom ? a : b;
  const CHOP_OUTLINE* dot = stem == a ? b : a;
  bool shaped = r.test(186) == 'i';
  if (!shaped) {
    const int sw = box_width(stem), sh = box_height(stem), dw = box_width(dot), dh = box_height(dot);
    // This is the fallback when test 186 does not say i. A stem 12 by 60 with a dot 14 by 13
    // passes: 48 < 60, the widths differ by 2 < 4, and the dot's sides differ by 1 < 7.
    shaped = 4 * sw < sh && abs(dw - sw) < sw / 3 && abs(dw - dh) < dw / 2;
  }
  if (shaped && c.i >= 1) {
    promote(r.s->list, c.i);
    if (r.cert(1) < -5) boost(r.rec(1), 1, 5);
  }
}

void rule_three(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  CHOP_OUTLINE* large[3];
  const int n_large = large_list(f, large);
  // Four or more large outlines are left alone. With exactly three, all slots of the array are
  // filled before it is handed to test 105.
  if (n_large >= 4) return;
  if (n_large == 3) {
    const int t = r.test(105, nullptr, 0, 0, large);
    if (t == '8' && char_known(c.digit_8)) {
      if (r.is(2, c.digit_8)) {
        swap_choices(r.s, 2);
      } else {
        r.set(1, c.digit_8);
        if (r.is(3, c.digit_8)) r.rec(3)->unichar_id = r.id(1);
      }
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
    } else if (t == 0 && 2 * W < H && r.cert(1) > -6) {
      r.rec(1)->certainty -= 1;
      r.rec(1)->rating = clamp_rat(r.rat(1) + 5);
    }
    return;
  }
  if (f->side_mark.present && f->side_mark.low && W > 110 && W > 0.8 * H && r.cert(1) < -5) {
    SLINK* p = r.s->list->first();
    for (;;) {
      BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
      e->certainty -= 2;
      // The rating is derived anew from the lowered certainty so that the two stay in step: -5.5
      // becomes -7.5 and the rating 45.
      e->rating = -6 * e->certainty;
      if (p == r.s->list->last) break;
      p = p->next;
    }
    return;
  }
  bool step5 = false;
  if (f->outline_count == 2 && f->large_count == 2) {
    if (r.cert(1) >= -5) return;
    if (H > 2 * W) {
      dotted_i(r);
      return;
    }
    if (r.image_type() != 1) return;
    step5 = true;
  } else if (f->large_count == 1 && f->outline_count == 1) {
    const int t1 = r.test(230), t2 = r.test(236), t3 = r.test(237);
    // Tests 230 and 236 each give a vote for 3. Image type 1 accepts the change if test 237 says 3
    // or at least one vote does; other types need all three to agree.
    const int n = (t1 == '3') + (t2 == '3');
    const bool it1 = r.image_type() == 1;
    bool change = false;
    if (t3 == '3' && !it1)
      change = n == 2;
    else if ((t3 == '3' && it1) || (t3 != '3' && it1 && n >= 1))
      change = true;
    if (change) {
      r.rec(1)->rating = clamp_rat(r.rat(1) - 5);
      // The certainty is only raised when the runner-up is within 1; a clear lead gets just the
      // better rating.
      if (r.cert(1) - r.cert(2) < 1) r.rec(1)->certainty = clamp_cert(r.cert(1) + 1);
    }
    return;
  } else {
    step5 = true;
  }
  if (step5 && r.image_type() == 1 && r.cert(1) < -5 && H > 2 * W) demote_all(r.s->list, 10, 2, false);
}

void rule_f(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  uint8_t byte = 0;
  // Any result other than zero ends the rule. On zero, the byte filled in by the test may still
  // name i or l, and it is followed only if the second choice is one of these.
  if (r.test(188, nullptr, 0, 0, &byte) != 0) return;
  if (byte != 0 && r.any_of(2, {c.i, c.l})) {
    const int32_t x = byte == 'i' ? c.i : (byte == 'l' ? c.l : -1);
    if (x < 1) return;
    promote(r.s->list, x);
    r.rec(1)->certainty += 2;
    r.rec(1)->rating -= 10;
    return;
  }
  // The caller only enters with a certainty below -5, so the divisor is not zero. Rating 18 with
  // certainty -6 gives 3 and passes the limit of 4.
  if (f->outline_count == 2 && f->large_count == 2 && -r.rat(1) / r.cert(1) < 4) {
    const CHOP_OUTLINE* a = f->first;
    const CHOP_OUTLINE* b = a->next_outline;
    const CHOP_OUTLINE* stem = a->box_bottom == f->bottom ? a : b;
    const CHOP_OUTLINE* dot = stem == a ? b : a;
    if (r.test(186) != 'i') {
      const int sw = box_width(stem), sh = box_height(stem), dw = box_width(dot), dh = box_height(dot);
      if (4 * sw >= sh || abs(dw - sw) >= sw / 3 || abs(dw - dh) >= dw / 2) {
        demote_all(r.s->list, 10, 2, false);
        // A dot far above the stem is penalised a second time, and more heavily. For H 140 the
        // limit is 20, so a gap of 25 gets both demotions and a gap of 15 only the first.
        if (H / 7 >= dot->box_bottom - stem->box_top) return;
        demote_all(r.s->list, 40, 2, false);
        return;
      }
    }
    if (c.i < 1) return;
    promote(r.s->list, c.i);
    if (r.cert(1) < -5) boost(r.rec(1), 1, 5);
    return;
  }
  // An f is doubted when it sits higher than 21 or is wide for its height: W 60 and H 100 give
  // 5800 < 6000.
  if (f->bottom > 21 || 58 * H < 100 * W) demote_all(r.s->list, 10, 2, false);
}

// The outer of the two large outlines spans the blob's width.
bool outer_inner(const RULES& r, CHOP_OUTLINE* const large[2], const CHOP_OUTLINE** outer, const CHOP_OUTLINE** inner) {
  SHAPE_RULE_FRAME* f = r.f;
  if (large[0]->box_left == f->left && large[0]->box_right == f->right) {
    *outer = large[0], *inner = large[1];
  } else if (large[1]->box_left == f->left && large[1]->box_right == f->right) {
    *outer = large[1], *inner = large[0];
  } else {
    // The two results are not set on this path, so callers must return on false before using them.
    return false;
  }
  return true;
}

bool narrow_inner(const CHOP_OUTLINE* outer, const CHOP_OUTLINE* inner, double factor) {
  const int ot = outer->box_top, ob = outer->box_bottom;
  // The inner outline must reach past the 30% and 70% levels of the outer one. For an outer box
  // from 60 to 200 its top must lie above 158 and its bottom below 102.
  return inner->box_top > (7 * ot + 3 * ob) / 10 && inner->box_bottom < (7 * ob + 3 * ot) / 10 &&
         box_height(inner) > factor * box_width(inner);
}

void sign_step8(const RULES& r, CHOP_OUTLINE* const large[2]) {
  SHAPE_RULE_FRAME* f = r.f;
  if (!(r.image_type() == 1 && r.H() > 1.2 * r.W())) return;
  const CHOP_OUTLINE *outer, *inner;
  if (!outer_inner(r, large, &outer, &inner)) return;
  // A further outline lying within the inner one, edges included, means that the middle is not
  // empty, as in a sign with a letter inside, so the blob is not turned into a 0.
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
    if (o != outer && o != inner && o->box_left >= inner->box_left && o->box_right <= inner->box_right &&
        o->box_top <= inner->box_top && o->box_bottom >= inner->box_bottom)
      return;
  if (narrow_inner(outer, inner, 1.3)) promote(r.s->list, r.c.digit_0);
}

void rule_signs(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  CHOP_OUTLINE* large[3];
  large_list(f, large);
  const float c1 = r.cert(1), c2 = r.cert(2);
  const bool sign1 = r.any_of(1, {c.registered, c.copyright, c.commercial_at, c.G});
  if (r.test(126, nullptr, 0, 0, large) == 'O' && char_known(c.O)) {
    // A sign or G in first place is replaced by O and strengthened; for other first choices O is
    // only recorded as the runner-up.
    if (sign1) {
      r.set(1, c.O);
      boost(r.rec(1), 2, 8);
    } else {
      r.set(2, c.O);
    }
    return;
  }
  if (f->outline_count == 2 && H < 0.95 * W && c1 < -4 && c1 - c2 < 1 && f->top <= 199 &&
      r.any_of(1, {c.q, c.Q, c.c, c.o, c.G}) && r.any_of(2, {c.q, c.Q, c.c, c.o, c.G, c.a})) {
    const int t160 = r.test(160);
    // For a wide, low blob several tests must agree before a is promoted. The rule ends here even
    // when they do not.
    if (f->bottom >= 60 && H <= 139 && r.test(70) == 'a' && (t160 == 'o' || t160 == 0) && r.test(157) == 'o' &&
        char_known(c.a)) {
      promote(r.s->list, c.a);
      boost(r.rec(1), 1, 5);
    }
    return;
  }
  const bool five = r.is(1, c.digit_5) || r.is(2, c.digit_5);
  if (f->outline_count == 2 && five) {
    if (r.test(102) != '5' && r.test(231) == '6') promote(r.s->list, c.digit_6);
    return;
  }
  // The step numbers steer the rest: 5 only sorts into 6 or 7, 6 deals with G, 7 with e, and 8 is
  // the shared test for a 0 with a narrow inner part.
  int step = 5;
  if (f->outline_count != 2 && five) step = r.is(1, c.commercial_at) && !r.is(2, c.e) ? 5 : 8;
  if (step == 5) {
    if (r.is(1, c.commercial_at)) {
      step = r.is(2, c.e) || (r.any_of(2, {c.Q, c.g, c.digit_9}) && 1.4 * W > H) ? 7 : 6;
    } else {
      step = 6;
    }
  }
  if (step == 6) {
    if (!(r.is(1, c.G) && f->outline_count == 2)) {
      sign_step8(r, large);
      return;
    }
    const int g = r.test(110, nullptr, 0, 0, large), o1 = r.test(125), o2 = r.test(160), o3 = r.test(157);
    const int e = r.test(178), n = r.test(180);
    // Test 70 is skipped for blobs starting below 60, which leaves a only with the support of test
    // 119.
    const int a1 = f->bottom < 60 ? 0 : r.test(70), a2 = r.test(119, nullptr, 0);
    const bool y = g == 'G' || e != 0;
    // Any evidence for G or from test 178 or 180 blocks this change. It does not end the rule: for
    // image type 1 a 0 can still be promoted over the a or O below.
    if (!y && n == 0 && o1 == 'O' && o2 == 'o' && o3 == 'o') promote(r.s->list, a1 != 0 || a2 != 0 ? c.a : c.O);
    if (r.image_type() != 1) return;
    // Normally H must exceed 1.4 W. With 9 as second choice and no sign of a G, 1.2 W is enough,
    // so at W 100 a height of 125 passes only on that second path.
    if (!(H > 1.4 * W) &&
        !(r.is(2, c.digit_9) && !y && n == 0 && o1 != 'G' && o2 == 'o' && o3 == 'o' && H > 1.2 * W))
      return;
    const CHOP_OUTLINE *outer, *inner;
    if (!outer_inner(r, large, &outer, &inner)) return;
    if (narrow_inner(outer, inner, 1.6)) promote(r.s->list, c.digit_0);
    return;
  }
  if (step == 7) {
    if (f->outline_count != 2) {
      sign_step8(r, large);
      return;
    }
    const int e = r.test(178), n = r.test(180);
    if (!r.is(2, c.e) && !(r.test(110, nullptr, 0, 0, large) == 'e' && r.test(179) == 'e')) return;
    // Either test may supply the e, but a c from either one vetoes it: e with c is rejected, e
    // with no answer is accepted.
    if ((e != 'e' && n != 'e') || e == 'c' || n == 'c') return;
    promote(r.s->list, c.e);
    return;
  }
  sign_step8(r, large);
}

}  // namespace

// The rules run in fixed order and the first that ends stops the block, often without changing
// anything. Moving a rule changes which blobs later rules see; RULE_NEXT is returned only when
// none has claimed the blob.
RULE_OUTCOME shape_rules_sign_block(SHAPE_RULE_FRAME* f) {
  RULES r(f);
  const CHAR_ID_TABLE& c = r.c;
  const int W = r.W(), H = r.H();
  // R31: U.
  if (r.is(1, c.U)) {
    rule_u(r);
    return RULE_END;
  }
  // R32: 0 against G and C.
  if (r.is(1, c.digit_0) && r.any_of(2, {c.G, c.C})) {
    rule_zero_g(r);
    return RULE_END;
  }
  // R33: '*' against '-', and flat n, u, 1.
  if (rule_star(r) == RULE_END) return RULE_END;
  // R34 to R37: 8, a, '&' and 6 against s, a, S.
  if (r.any_of(1, {c.s, c.a, c.S}) && rule_eight(r) == RULE_END) return RULE_END;
  // R38: o against c and C.
  if (r.is(1, c.o) && rule_o_c(r) == RULE_END) return RULE_END;
  // R39: 3.
  if (r.is(1, c.digit_3)) {
    rule_three(r);
    return RULE_END;
  }
  // R40: e against G.
  if (r.is(1, c.e) && r.is(2, c.G)) {
    CHOP_OUTLINE* large[3];
    if (large_list(f, large) == 2 && r.test(110, nullptr, 0, 0, large) == 'G') swap_choices(r.s, 2);
    return RULE_END;
  }
  // R41: S against 6.
  if (r.is(1, c.S) && r.is(2, c.digit_6) && r.cert(1) - r.cert(2) < 1 && r.cert(2) > -4) {
    CHOP_OUTLINE* large[3];
    if (large_list(f, large) == 2) {
      // The outline that does not touch the top is taken as the hole of a 6. It must clear the
      // bottom edge and stay below two thirds of the height: with bottom 60 and H 90, its top must
      // be under 120.
      const CHOP_OUTLINE* m = large[0]->box_top == f->top ? large[1] : large[0];
      if (m->box_bottom != f->bottom && m->box_top < f->bottom + (2 * H) / 3) {
        swap_choices(r.s, 2);
        boost(r.rec(1), 1, 5);
      }
    }
    return RULE_END;
  }
  // R42: 5 against s.
  if (r.is(1, c.digit_5) && (r.is(2, c.s) || r.is(3, c.s))) {
    if (f->instance->script_class == 2 && r.single() && f->first->box_top <= 201 && H <= 139) {
      if (r.is(3, c.s)) {
        // The three ids are saved before any record is written, so that s can move from third to
        // first while 5 and the old second choice each slip down one place.
        const int32_t a = r.id(1), b = r.id(2), d = r.id(3);
        r.rec(1)->unichar_id = d;
        r.rec(2)->unichar_id = a;
        r.rec(3)->unichar_id = b;
        r.rec(1)->certainty = clamp_cert(r.cert(1) - 0.5f);
        r.rec(1)->rating = clamp_rat(r.rat(1) + 1);
      } else {
        swap_choices(r.s, 2);
        r.rec(1)->certainty = clamp_cert(r.cert(1) - 2);
        r.rec(1)->rating = clamp_rat(r.rat(1) + 3);
      }
      r.rec(2)->certainty = r.cert(1) - 0.5f;
      r.rec(2)->rating = clamp_rat(r.rat(1) + 1);
    }
    return RULE_END;
  }
  // R43: f against i, l and a dotted i.
  if (r.is(1, c.f) && r.cert(1) < -5 && f->large_count > 1) {
    rule_f(r);
    return RULE_END;
  }
  // R44: o against a on a tall two-part blob: 0.
  if (r.is(1, c.o) && r.is(2, c.a) && r.cert(1) < -4 && r.cert(2) < -5) {
    if (f->outline_count == 2 && hw_of(r) > 1.4 && char_known(c.digit_0)) {
      // Both ids are saved first because 0 takes over first place; o and a move down and the old
      // third choice is dropped.
      const int32_t a = r.id(1), b = r.id(2);
      r.set(1, c.digit_0);
      r.rec(2)->unichar_id = a;
      r.rec(3)->unichar_id = b;
      const double r1 = box_ratio(f->first), r2 = box_ratio(f->first->next_outline);
      if (r1 > 1.55 || r2 > 1.55) {
        if (std::max(r1, r2) > 3)
          boost(r.rec(1), 1, 5);
        else
          boost(r.rec(1), 0.25f, 1.25f);
      }
    }
    return RULE_END;
  }
  // R45: the sign group.
  if (f->large_count == 2 &&
      ((r.any_of(1, {c.registered, c.copyright, c.commercial_at, c.G}) && r.cert(1) < -4) ||
       (r.any_of(2, {c.registered, c.copyright, c.commercial_at}) && r.cert(2) < -4))) {
    rule_signs(r);
    return RULE_END;
  }
  // R46: I, 2, Z, z on two small stacked parts: ':'.
  if (f->large_count == 2 && r.any_of(1, {c.I, c.digit_2, c.Z, c.z}) && 10 * H >= 32 * W && r.cert(1) < -3) {
    CHOP_OUTLINE* large[3];
    large_list(f, large);
    const bool both_low = box_height(large[0]) < H / 3 && box_height(large[1]) < H / 3;
    if (both_low) {
      // Neither part may cross the middle height, so that there is a real gap between the two
      // dots.
      const int y = f->bottom + H / 2;
      if (crossings_at_height(large[0], y) != 0 || crossings_at_height(large[1], y) != 0 || !char_known(c.colon))
        return RULE_END;
      // The first choice's values are saved before the whole list is demoted, so the colon is
      // scored from the original ones: -4 becomes -2 while the other choices fall back.
      const float c0 = r.cert(1), r0 = r.rat(1);
      demote_all(r.s->list, 10, 2, true);
      r.set(1, c.colon);
      r.rec(1)->certainty = clamp_cert(c0 + 2);
      r.rec(1)->rating = clamp_rat(r0 - 5);
    } else if (r.any_of(2, {c.i, c.I, c.l, c.digit_1})) {
      swap_choices(r.s, 2);
    }
    return RULE_END;
  }
  (void)W;
  return RULE_NEXT;
}
