// Second block of the main shape rules: round characters (0, o, O, Q with
// a, c, U, D), '=' against '-' and ':', strokes against '/', '!', E/F,
// i and | against l, I, 1, j, t, f and brackets, and ':' against z, 2, Z.
#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "ccstruct/statistics.h"
#include "wordrec/outline_profile.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rule_kit.h"

namespace {

using namespace shape_rule_kit;

bool in_z(const RULES& r, int k) {
  const CHAR_ID_TABLE& c = r.c;
  return r.any_of(k, {c.digit_0, c.o, c.O, c.Q});
}

// Choice 1 becomes x and choice k takes the entry id 1 (no change for an
// absent x).
void set_first_moving(const RULES& r, int32_t x, int k) {
  if (!char_known(x)) return;
  r.set(1, x);
  r.rec(k)->unichar_id = r.id(1);
}

void demote_rest(BLOB_CHOICE_LIST* list) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  while (p != list->last) {
    p = p->next;
    demote(static_cast<BLOB_CHOICE*>(p), 10, 2, false);
  }
}

// Japanese small dot or circle on a short blob off the middle of the line.
bool japanese_dot(const RULES& r) {
  if (r.f->instance->script_class != 1 || r.H() > 77) return false;
  const int m = r.f->bottom + r.H() / 2;
  if (in_range(m, 103, 191)) return false;
  const int32_t id = m <= 127 ? raw_ids::kJapaneseSmallDot : raw_ids::kJapaneseSmallCircle;
  if (!r.raw(id)) return false;
  insert_choice(r.s->list, id);
  return true;
}

// The two large outlines have no crossing at the blob's middle height.
// -1: a third large outline or a crossing.
bool large_pair_open(const RULES& r) {
  const CHOP_OUTLINE* large[2];
  if (large_outlines(r.f, large) != 2) return false;
  const int y = r.f->bottom + r.H() / 2;
  return crossings_at_height(large[0], y) == 0 && crossings_at_height(large[1], y) == 0;
}

// Step 4 of the round rules: a, c and O checks on two round outlines, then M.
void round_pair_checks(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  const double dW = W, dH = H;
  bool done = false;
  if (f->large_count == 2 && f->outline_count == 2 && H <= 139 && f->bottom > 59) {
    const float c1 = r.cert(1), c2 = r.cert(2);
    if (0.95 * dW > dH && c1 < -4 && c1 - c2 < 1 && f->top <= 199) {
      const int t160 = r.test(160);
      if (r.test(70) == 'a' && (t160 == 'o' || t160 == 0) && r.test(157) == 'o' && char_known(c.a)) {
        promote(r.s->list, c.a);
        boost(r.rec(1), 1, 5);
        done = true;
      }
    } else if (H < W && 1.1 * dH > dW) {
      const bool first = c1 < -2.5f && c1 - c2 < 2 && f->top <= 199 && dH <= 0.95 * dW && r.test(70) != 0;
      const bool second = c1 > -5 && r.rat(1) > -4 * c1 && f->top <= 199;
      if ((first || second) && r.test(119, nullptr, 1) == 'a' && char_known(c.a)) {
        promote(r.s->list, c.a);
        boost(r.rec(1), 1, 5);
        done = true;
      }
    }
  }
  if (!done) {
    const float c1 = r.cert(1);
    if (c1 < -3 && ((r.is(2, c.c) && c1 - r.cert(2) < 2) || (r.is(3, c.c) && c1 - r.cert(3) < 2))) {
      if (r.test(118) == 'c') swap_choices(r.s, r.is(2, c.c) ? 2 : 3);
    } else if (r.is(1, c.o) && ((r.is(2, c.Q) && c1 - r.cert(2) > 1) ||
                                (r.is(2, c.digit_0) && (r.is(3, c.Q) || (!r.is(3, c.O) && r.is(4, c.Q))) &&
                                 c1 - r.cert(3) > 1))) {
      if (r.test(160) == 'o') promote_to(r.s->list, c.O, 2);
    } else if (r.is(1, c.o) && r.is(2, c.digit_0) && c1 < -3) {
      if (r.test(160) == 'o') {
        r.rec(1)->certainty = std::min(r.cert(1) * 0.5f, -2.0f);
        r.rec(1)->rating = std::max(r.rat(1) * 0.5f, 7.0f);
      }
    } else if (r.any_of(1, {c.o, c.Q}) && r.any_of(2, {c.o, c.Q}) && c1 < -3) {
      if (c1 - r.cert(2) < 1 && H <= 139 && f->bottom > 59 && dH <= 0.95 * dW && r.test(70) == 'a' &&
          char_known(c.a)) {
        promote(r.s->list, c.a);
        boost(r.rec(1), 1, 5);
      }
    }
  }
  boost(r.rec(1), 0.25f, 1.25f);  // M
}

// R23a: both first choices round.
void round_pair(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  if (japanese_dot(r)) return;
  const double hw = static_cast<double>(static_cast<float>(r.H()) / static_cast<float>(r.W()));
  if (f->outline_count >= 3) {
    if (hw > 1.45) {
      if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 2);
    } else if (hw < 1.3 && r.is(1, c.digit_0)) {
      swap_choices(r.s, 2);
    }
  } else if (f->outline_count == 2) {
    const double r1 = box_ratio(f->first), r2 = box_ratio(f->first->next_outline);
    const double m = std::max(r1, r2);
    const bool zero_like = ((r2 > 1.9 && r1 > 1.32) || hw > 1.4) && (f->instance->script_class != 2 || r.H() > 167);
    if (zero_like) {
      if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 2);
      if (r1 > 1.55 || r2 > 1.55) {
        if (m > 3)
          boost(r.rec(1), 1, 5);
        else if (r1 > 1.5f && m > 1.9)
          boost(r.rec(1), 0.5f, 3.5f);
        else if (r.cert(1) > -2 || r.rat(1) < 10)
          boost(r.rec(1), 0.25f, 1.25f);
        else
          boost(r.rec(1), 0.7f, 3.0f);
      }
    } else {
      bool demoted = false;
      if (r.any_of(1, {c.o, c.O}) && r1 > 1.5f) {
        if (m > 2.2) {
          demote(r.rec(1), 1, 0.25f, true);
          demoted = true;
        } else if (m > 1.7) {
          demote(r.rec(1), 1, 0.15f, true);
          demoted = true;
        }
      }
      if (!demoted) {
        if (hw >= 1.35 || r1 > 1.7 || r2 > 1.7) {
          if (r.image_type() == 1 && hw > 1.15 && (r1 > 2 || r2 > 2) && r.is(1, c.digit_0) && r.is(2, c.O) &&
              r.cert(1) < -3 && r.cert(1) - r.cert(2) < 1 && r.H() > 150)
            boost(r.rec(1), 0.5f, 3.0f);
        } else {
          if (r.is(1, c.digit_0)) {
            const float c1 = r.cert(1), c2 = r.cert(2);
            if (r.is(2, c.Q) && c1 > -3 && c2 < -4 && c1 - c2 > 1.75f)
              promote(r.s->list, c.O);
            else if (r.is(2, c.Q) && r.test(160) == 'o' && c1 > -4 && c2 < -4 && c1 - c2 > 1)
              promote(r.s->list, c.O);
            else
              swap_choices(r.s, 2);
          }
          if (r1 < 1.5 && r2 < 1.5) round_pair_checks(r);
        }
      }
    }
  } else {
    if (hw > 1.4) {
      if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 2);
      if (hw >= 1.45) boost(r.rec(1), 0.25f, 1.25f);
    } else if (hw < 1.35) {
      if (r.is(1, c.digit_0)) swap_choices(r.s, 2);
      boost(r.rec(1), 0.1f, 0.5f);
    }
  }
  // L: an O over o on the x-height band is the small one.
  if (r.cert(1) - r.cert(2) < 0.4 && char_known(c.O) && char_known(c.o) && r.rec(1)->unichar_id == c.O &&
      r.rec(2)->unichar_id == c.o && in_range(f->top, 174, 210) && in_range(f->bottom, 61, 67)) {
    r.set(1, c.o);
    r.set(2, c.O);
  }
}

// R23b's profile test: a straight left side and a right side that comes
// close at the top and bottom: an 'a'.
bool round_a_profile(const RULES& r, const CHOP_OUTLINE* outer) {
  const int W = r.W(), H = r.H();
  OUTLINE_PROFILE p;
  outline_profile_make(&p, outer, PROFILE_LEFT | PROFILE_RIGHT);
  HISTOGRAM h1, h2;
  if (h1.init(-W - 1, W + 1) != ENGINE_OK || h2.init(-W - 1, W + 1) != ENGINE_OK) return false;
  auto clamp = [W](int v) { return v < -W ? -W : (v > W ? W : v); };
  auto side = [&p](int code, int y) { return outline_profile_value(&p, code, y, false); };
  for (int y = outer->box_bottom + 7; y < outer->box_top - 6; ++y) {
    int a = side(PROFILE_LEFT, y), b = side(PROFILE_RIGHT, y);
    if (a != kOutlineProfileNone) h1.add(clamp(a), 1);
    if (b != kOutlineProfileNone) h2.add(clamp(b), 1);
  }
  const int k1 = h1.mode(), k2 = h2.mode();
  if (!(k2 < W / 3 && h1.pile_count(k1) > 20 && h2.pile_count(k2) > 20)) return false;
  int n = 0, m1 = 0, m2 = 0;
  for (int y = outer->box_bottom + H / 3; y <= outer->box_top - H / 3; ++y) {
    ++n;
    if (abs(side(PROFILE_LEFT, y) - k1) <= 7) ++m1;
    if (abs(side(PROFILE_RIGHT, y) - k2) <= 4) ++m2;
  }
  if (!(7 * n < 10 * m1 && 7 * n < 10 * m2 && k1 <= 4 && k2 > 8)) return false;
  int v = INT_MAX, z = INT_MAX, w = INT_MAX;
  for (int y = outer->box_bottom; y <= outer->box_bottom + 21; ++y) v = std::min(v, side(PROFILE_RIGHT, y));
  for (int y = outer->box_bottom + 42; y < outer->box_top - 41; ++y) z = std::min(z, side(PROFILE_RIGHT, y));
  for (int y = outer->box_top - 21; y <= outer->box_top; ++y) w = std::min(w, side(PROFILE_RIGHT, y));
  return z >= w && (v < 4 || (v <= 15 && z / 2 >= v)) && z > 10;
}

// R23b: Q or O over a non-round second choice. RULE_NEXT when its gate fails.
RULE_OUTCOME round_capital(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  const float c1 = r.cert(1);
  if (!(c1 < -4 && r.rat(1) > -3 * c1 && std::min(H, W) > static_cast<int>(0.87 * std::max(H, W)) &&
        f->large_count == 2 && f->outline_count == 2 && in_range(f->top, 189, 195) && in_range(f->bottom, 61, 67)))
    return RULE_NEXT;
  const CHOP_OUTLINE* a = f->first;
  const CHOP_OUTLINE* b = a->next_outline;
  const CHOP_OUTLINE* outer = nullptr;
  if (a->box_left == f->left && a->box_right == f->right)
    outer = a;
  else if (b->box_left == f->left && b->box_right == f->right)
    outer = b;
  bool is_a = false;
  if (outer && char_known(c.a) && round_a_profile(r, outer)) {
    promote(r.s->list, c.a);
    r.rec(1)->certainty = clamp_cert(r.cert(1) * 0.5f);
    r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
    is_a = true;
  }
  if (!is_a) r.set(1, c.o);
  // Concentric outlines: a ring, not a letter with a bowl.
  const CHOP_OUTLINE* inner = box_width(a) < box_width(b) ? a : b;
  const CHOP_OUTLINE* ring_outer = inner == a ? b : a;
  const int dx = (inner->box_left + inner->box_right) - (ring_outer->box_left + ring_outer->box_right);
  const int dy = (inner->box_bottom + inner->box_top) - (ring_outer->box_bottom + ring_outer->box_top);
  if (inner->box_left > ring_outer->box_left && inner->box_right < ring_outer->box_right &&
      inner->box_bottom > ring_outer->box_bottom && inner->box_top < ring_outer->box_top && in_range(dx, -3, 3) &&
      in_range(dy, -3, 3) && box_width(inner) > 0.6 * box_width(ring_outer) &&
      box_height(inner) > 0.6 * box_height(ring_outer)) {
    r.rec(1)->certainty = clamp_cert(r.cert(1) * 0.25f);
    r.rec(1)->rating = clamp_rat(r.rat(1) * 0.25f);
  }
  return RULE_END;
}

// R23d: a round character third.
RULE_OUTCOME round_third(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  if (!(r.id(1) != r.id(3) && r.any_of(3, {c.digit_0, c.o, c.O}) && r.cert(3) > -4 && r.cert(1) - r.cert(3) < 2))
    return RULE_NEXT;
  if (f->instance->script_class == 1) {
    if (japanese_dot(r)) return RULE_END;
  } else if (f->instance->recognition_mode == 2 && f->first) {
    if (f->large_count >= 4) return RULE_END;
    if (f->large_count == 2) r.test(206);  // measured for its side effects only
  }
  const double hw = static_cast<double>(static_cast<float>(r.H()) / static_cast<float>(r.W()));
  if (f->outline_count >= 3) {
    if (hw > 1.45) {
      if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 3);
    } else if (hw < 1.3 && r.is(1, c.digit_0)) {
      swap_choices(r.s, 3);
    }
    return RULE_END;
  }
  if (f->outline_count == 2) {
    const double r1 = box_ratio(f->first), r2 = box_ratio(f->first->next_outline);
    if (hw > 1.4) {
      if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 3);
      if (r1 > 1.55 || r2 > 1.55) {
        if (std::max(r1, r2) > 3)
          boost(r.rec(1), 1, 5);
        else
          boost(r.rec(1), 0.25f, 1.25f);
        if (r.is(2, c.U) && r.is(3, c.O)) {
          if (r.test(123) == '0') {
            r.rec(2)->unichar_id = r.id(3);
            r.rec(3)->unichar_id = r.id(2);
          }
        } else if (r.is(3, c.U) && r.is(4, c.O) && r.test(123) == '0') {
          if (!r.is(2, c.U)) {
            r.rec(3)->unichar_id = r.id(4);
            r.rec(4)->unichar_id = r.id(3);
          } else {
            r.rec(2)->unichar_id = r.id(3);
            r.rec(3)->unichar_id = r.id(2);
          }
        }
      }
      return RULE_END;
    }
    if (hw >= 1.35 || r1 > 1.7 || r2 > 1.7) return RULE_END;
    if (r.is(1, c.digit_0)) swap_choices(r.s, 3);
    if (r1 < 1.5 && r2 < 1.5) boost(r.rec(1), 0.25f, 1.25f);
    return RULE_END;
  }
  if (hw > 1.4) {
    if (!r.is(1, c.digit_0)) set_first_moving(r, c.digit_0, 3);
    if (hw >= 1.45) boost(r.rec(1), 0.25f, 1.25f);
    return RULE_END;
  }
  if (hw >= 1.35) return RULE_END;
  if (r.cert(1) - r.cert(2) < 0.5f && r.any_of(2, {c.c, c.C}) && r.test(75, nullptr, 1) != 0) {
    const int32_t a = r.rec(1)->unichar_id;
    r.rec(1)->unichar_id = r.rec(2)->unichar_id;
    r.rec(2)->unichar_id = a;
    return RULE_END;
  }
  if (r.is(1, c.digit_0)) swap_choices(r.s, 3);
  boost(r.rec(1), 0.1f, 0.5f);
  return RULE_END;
}

RULE_OUTCOME round_characters(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  if (in_z(r, 1) && in_z(r, 2)) {
    round_pair(r);
    return RULE_END;
  }
  if (r.any_of(1, {c.Q, c.O})) {
    if (round_capital(r) == RULE_END) return RULE_END;
    if (r.is(1, c.Q)) return RULE_NEXT;
    return round_third(r);
  }
  if (r.is(1, c.o)) {
    SHAPE_RULE_FRAME* f = r.f;
    const float c1 = r.cert(1);
    if (f->large_count == 2 && c1 < -3 && f->outline_count == 2 &&
        ((r.is(2, c.c) && c1 - r.cert(2) < 2) || (r.is(3, c.c) && c1 - r.cert(3) < 2))) {
      const double hw = static_cast<double>(static_cast<float>(r.H()) / static_cast<float>(r.W()));
      if (hw < 1.35 && box_ratio(f->first) < 1.5f && box_ratio(f->first->next_outline) < 1.5f &&
          r.test(118) == 'c') {
        swap_choices(r.s, r.is(2, c.c) ? 2 : 3);
        return RULE_END;
      }
      if (r.test(119, nullptr, 1) == 'a' && char_known(c.a)) {
        promote(r.s->list, c.a);
        r.rec(1)->certainty = clamp_cert(static_cast<float>(r.cert(1) + 0.1));
        r.rec(1)->rating = clamp_rat(r.rat(1) - 5);
      }
      return RULE_END;
    }
    return round_third(r);
  }
  if (r.is(1, c.digit_0)) return round_third(r);
  return RULE_NEXT;
}

// R24: '=' against '-' and ':'; always ends.
void equals_sign(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  if (r.single() && static_cast<double>(W) > 1.55 * H && H > 10 && char_known(c.hyphen)) {
    if (r.is(2, c.hyphen)) {
      swap_choices(r.s, 2);
    } else {
      r.set(1, c.hyphen);
      if (r.is(3, c.hyphen)) r.rec(3)->unichar_id = r.id(1);
    }
  }
  if (r.rec(1)->unichar_id == c.equals && char_known(c.colon) && r.rec(2)->unichar_id == c.colon &&
      r.cert(1) - r.cert(2) < 3 && f->large_count == 2 && f->outline_count == 2) {
    const CHOP_OUTLINE* a = f->first;
    const CHOP_OUTLINE* b = a->next_outline;
    const CHOP_OUTLINE* lower = a->box_top < b->box_bottom ? a : b;
    const CHOP_OUTLINE* upper = lower == a ? b : a;
    if (box_width(lower) < 3 * box_height(lower) || box_width(upper) < 3 * box_height(upper) ||
        upper->box_bottom - lower->box_top < H / 4)
      return;
    r.rec(1)->certainty *= 0.5f;
    r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
    return;
  }
  if (H < 4 * W) return;
  const CHOP_OUTLINE* large[2];
  if (large_outlines(f, large) != 2 || !char_known(c.colon)) return;
  const int y = f->bottom + H / 2;
  if (crossings_at_height(large[0], y) != 0 || crossings_at_height(large[1], y) != 0) return;
  promote(r.s->list, c.colon);
  r.rec(1)->certainty = clamp_cert(r.cert(1) * 0.5f);
  r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
  const int gap = std::min(abs(large[1]->box_top - large[0]->box_bottom), abs(large[0]->box_top - large[1]->box_bottom));
  if (H > 122 && gap < 50) return;
  if (BLOB_CHOICE* one = first_with_id(r.s->list, c.digit_1)) {
    one->certainty = clamp_cert(one->certainty * 2);
    one->rating = clamp_rat(one->rating * 2);
  }
}

// Q': a '/' read as a thin stroke. Always ends.
void slash_stroke(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  if (r.single() && static_cast<float>(r.W()) / static_cast<float>(r.H()) >= 0.5f && r.cert(1) <= -3 &&
      r.test(95) != 0 && char_known(c.slash)) {
    if (r.is(2, c.slash)) {
      swap_choices(r.s, 2);
    } else {
      r.set(1, c.slash);
      if (r.is(3, c.slash)) r.rec(3)->unichar_id = r.id(1);
    }
  }
}

// D': a dotted i, then Q'.
void dotted_i_then_slash(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const CHOP_OUTLINE* a = f->first;
  const CHOP_OUTLINE* b = a->next_outline;
  if (b) {
    const CHOP_OUTLINE* stem = a->box_bottom == f->bottom ? a : b;
    const CHOP_OUTLINE* dot = stem == a ? b : a;
    bool shaped = r.test(186) == 'i';
    if (!shaped) {
      const int sw = box_width(stem), sh = box_height(stem), dw = box_width(dot), dh = box_height(dot);
      shaped = 4 * sw < sh && abs(dw - sw) < sw / 3 && abs(dw - dh) < dw / 2;
    }
    if (shaped && c.i >= 1) {
      promote(r.s->list, c.i);
      if (r.cert(1) < -5) boost(r.rec(1), 1, 5);
    }
  }
  slash_stroke(r);
}

// G' and J': i against j.
void i_against_j(const RULES& r, bool straight_to_g) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  bool g_entered = false;
  if (straight_to_g || (r.is(2, c.j) && f->outline_count == 2)) {
    g_entered = true;
    if (r.cert(1) - r.cert(2) < 2 && r.cert(2) > -5 && f->bottom <= 59 && static_cast<double>(r.H()) > 2.5 * r.W()) {
      if (r.test(176) == 'j') promote(r.s->list, c.j);
      return;
    }
  }
  if (((r.is(2, c.digit_1) && f->outline_count == 2) || g_entered) && r.cert(1) < 5 && f->bottom <= 19 &&
      f->top > 236 && static_cast<double>(r.H()) > 2.5 * r.W())
    r.set(1, c.j);
}

// S': a single stroke with i, | or a look-alike first.
void single_stroke(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  const float pixel_width = static_cast<float>(W) / f->scale;
  if (static_cast<double>(pixel_width) < 1.2 && in_range(H - 1, 120, 134) && in_range(f->bottom, 57, 71)) return;
  if (H < 124 || r.test(116) != 0) return;
  int a = 0, b = 0, e = 0, g = 0;
  bool evidence = false;
  for (int k = 2; k <= 4 && !evidence; ++k)
    if (r.is(k, c.digit_1) && r.cert(k) > -7 && r.cert(1) - r.cert(k) < 3) {
      a = r.test(150, nullptr, 1);
      b = r.test(71);
      evidence = a != 0 || b != 0;
      break;
    }
  if (!evidence && r.is(2, c.f) && r.cert(1) - r.cert(2) < 1) {
    e = r.test(187, nullptr, 0, 0);
    g = r.test(188, nullptr, 0);
    a = b = 0;
    evidence = true;
  }
  if (evidence) {
    if (b == 0 && a == '1' && char_known(c.digit_1)) {
      promote_walk(r.s->list, c.digit_1, 1, c.l);
      if (r.cert(1) - r.cert(2) < 1) boost(r.rec(1), 1, 5);
      return;
    }
    if (e == 'f' && g != 0 && char_known(c.f)) {
      promote_walk(r.s->list, c.f, 1, c.l);
      if (r.cert(1) - r.cert(2) < 1) boost(r.rec(1), 1, 5);
      return;
    }
  }
  if (r.is(1, c.vertical_bar)) {
    promote(r.s->list, c.l);
    if (f->top <= 235 && f->bottom == 64 && H >= 170) promote_to(r.s->list, c.I, 2);
    return;
  }
  if (r.is(2, c.I) && r.is(3, c.l) && r.cert(2) - r.cert(3) < 0.1f && r.rat(3) - r.rat(2) < 1) {
    set_first_moving(r, c.l, 3);
    return;
  }
  if (!r.is(2, c.I) && !r.is(2, c.l)) {
    if (r.any_of(3, {c.l, c.I})) {
      r.rec(1)->unichar_id = r.id(3);
      r.rec(3)->unichar_id = r.id(1);
    } else if (in_range(H - 1, 160, 222)) {
      if (r.is(2, c.digit_1)) {
        if (W > 40 && r.single() && char_known(c.t)) {
          const CHOP_OUTLINE* o = f->first;
          OUTLINE_PROFILE p;
          outline_profile_make(&p, o, PROFILE_BOTTOM);
          long s_left = 0, t_left = 0, s_right = 0, t_right = 0;
          for (int x = o->box_left + 10; x <= o->box_right - 10; ++x) {
            const int v = outline_profile_value(&p, PROFILE_BOTTOM, x, false);
            if (x < f->left + W / 2)
              s_left += v, t_left += 32;
            else
              s_right += v, t_right += 8;
          }
          if (t_left < s_left && s_right < t_right) {
            r.set(1, c.t);
            r.rec(2)->unichar_id = r.id(1);
            r.rec(3)->unichar_id = r.id(2);
          }
        }
      } else if (char_known(c.I)) {
        r.set(1, c.I);
        r.rec(2)->unichar_id = r.id(1);
        r.rec(3)->unichar_id = r.id(2);
      }
    }
    return;
  }
  const CHOP_OUTLINE* o = f->first;
  const int fcode = o->box_top <= 261 && o->box_bottom <= 69 ? r.test(78, o, 0, 0) : 0;
  swap_choices(r.s, 2);
  if (r.any_of(3, {c.I, c.l}) && H > 150 && r.cert(1) - r.cert(3) < 1) {
    r.rec(2)->unichar_id = r.id(3);
    r.rec(3)->unichar_id = r.id(1);
  }
  if (fcode == 'f') promote(r.s->list, c.f);
}

// L': l or I against i. RULE_NEXT when its first test fails.
RULE_OUTCOME l_against_i(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const float c2 = r.cert(2);
  if (!((c2 > -5 && r.cert(1) - c2 < 2) || r.any_of(3, {c.I, c.l, c.vertical_bar}))) return RULE_NEXT;
  const int W = r.W(), H = r.H();
  if (!r.single()) {
    if (f->outline_count != 2 || f->large_count != 2 || r.cert(1) - c2 >= 1) return RULE_END;
    const CHOP_OUTLINE* a = f->first;
    const CHOP_OUTLINE* b = a->next_outline;
    const CHOP_OUTLINE* lower = a->box_bottom == f->bottom ? a : b;
    const CHOP_OUTLINE* upper = lower == a ? b : a;
    if (lower->box_top < upper->box_bottom && f->bottom + (2 * H) / 3 < upper->box_bottom)
      set_first_moving(r, c.i, 2);
    return RULE_END;
  }
  if (r.test(150, nullptr, 1) == '1') {
    set_first_moving(r, c.digit_1, 2);
    return RULE_END;
  }
  if (r.test(116) != 0) {
    swap_choices(r.s, 2);
    return RULE_END;
  }
  const int e = r.test(187, nullptr, 1, 0);
  if (e == 'f') {
    if (r.word_mark() && f->outline_count == 1) {
      const CHOP_OUTLINE* o = f->first;
      OUTLINE_PROFILE p;
      outline_profile_make(&p, o, PROFILE_RIGHT);
      bool passed = false, have_prev = false;
      int prev = 0, rises = 0;
      for (int y = o->box_bottom + H / 4; y <= o->box_top && !passed; y += 3) {
        const int v = outline_profile_value(&p, PROFILE_RIGHT, y, false);
        if (have_prev) {
          if (v < prev - 3 || v > prev + 1) passed = true;
          if (v > prev) ++rises;
          if (rises > 4) passed = true;
        }
        prev = v;
        have_prev = true;
      }
      if (!passed) return RULE_END;
    }
    if (char_known(c.f)) {
      promote(r.s->list, c.f);
      boost(r.rec(1), 1, 5);
    }
    return RULE_END;
  }
  if (e != 0) return RULE_END;
  const float c3 = r.cert(3), r1 = r.rat(1), r3 = r.rat(3);
  if (!(r.any_of(3, {c.left_paren, c.right_paren}) && f->outline_count == 1 && r.cert(1) - c3 < 2 && c3 > -5 &&
        r3 - r1 < 5 && r3 < 13 && static_cast<double>(H) > 2.5 * W))
    return RULE_END;
  if (r.is(3, c.right_paren)) {
    const int k = r.test(200);
    if (r.test(199, nullptr, 0) != ')') return RULE_END;
    if (!(k == 2 || (k == 1 && r3 < -3 * c3 && r3 - r1 < 5))) return RULE_END;
    promote(r.s->list, c.right_paren);
    if (k != 2) return RULE_END;
  } else {
    if (r.test(200) != 2 || r.test(198, nullptr, 0) != '(') return RULE_END;
    promote(r.s->list, c.left_paren);
  }
  boost(r.rec(1), 1, 5);
  return RULE_END;
}

// R30 C4: a ':' that is really '=' or '-'.
void colon_c4(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  if (f->outline_count == 2 && W >= H) {
    bool flat = true;
    for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
      const int h = o->box_top == o->box_bottom ? H : box_height(o);
      flat = flat && 3 * h < box_width(o);
    }
    if (flat && char_known(c.equals)) {
      if (r.is(2, c.equals)) {
        swap_choices(r.s, 2);
      } else {
        r.set(1, c.equals);
        if (r.is(3, c.equals)) r.rec(3)->unichar_id = r.id(1);
      }
    }
  } else if (f->outline_count == 1 && char_known(c.hyphen)) {
    const double area = r.measure(238, f->first);
    if (r.cert(1) < -4 && static_cast<float>(W) / static_cast<float>(H) >= 1.7f &&
        area / (static_cast<double>(W) * H) > 0.67) {
      r.set(1, c.hyphen);
      r.rec(1)->certainty *= 0.5f;
      r.rec(1)->rating = clamp_rat(r.rat(1) * 0.5f);
    }
  }
}

RULE_OUTCOME colon_rules(const RULES& r) {
  const CHAR_ID_TABLE& c = r.c;
  SHAPE_RULE_FRAME* f = r.f;
  const int W = r.W(), H = r.H();
  if (f->large_count != 2) {
    if (!r.is(1, c.colon)) return RULE_NEXT;
    colon_c4(r);
    return RULE_END;
  }
  if (!r.is(1, c.colon) && !r.is(2, c.colon)) return RULE_NEXT;
  const bool z_like = r.any_of(2, {c.z, c.digit_2, c.Z}) || r.any_of(3, {c.z, c.digit_2, c.Z});
  if (z_like && H >= 3 * W) {
    if (!large_pair_open(r)) return RULE_END;
    if (!r.is(1, c.colon)) set_first_moving(r, c.colon, 2);
    boost(r.rec(1), 0.5f, 1.25f);
    demote_rest(r.s->list);
    return RULE_END;
  }
  if (!z_like && r.is(2, c.i) && f->outline_count == 2) {
    const CHOP_OUTLINE* a = f->first;
    const CHOP_OUTLINE* b = a->next_outline;
    const int taller = std::max(box_height(a), box_height(b));
    const int wide = std::max(box_width(a), box_width(b)), narrow = std::min(box_width(a), box_width(b));
    if (taller < 40 && 95 * wide < 100 * narrow && f->top <= 201) {
      r.rec(2)->certainty = clamp_cert(r.cert(2) - 3);
      r.rec(2)->rating = clamp_rat(r.rat(2) + 10);
    }
  }
  if (!r.is(1, c.colon)) return RULE_NEXT;
  if (!r.any_of(2, {c.z, c.digit_2})) {
    colon_c4(r);
    return RULE_END;
  }
  const float c1 = r.cert(1);
  if (c1 <= -3.5f && static_cast<double>(c1 - r.cert(2)) > 1.4) {
    colon_c4(r);
    return RULE_END;
  }
  if (H / W > 2 && large_pair_open(r)) {
    boost(r.rec(1), 0.5f, 1.25f);
    demote_rest(r.s->list);
  }
  return RULE_END;
}

}  // namespace

RULE_OUTCOME shape_rules_round_block(SHAPE_RULE_FRAME* f) {
  RULES r(f);
  const CHAR_ID_TABLE& c = r.c;
  // R23: round characters.
  if (round_characters(r) == RULE_END) return RULE_END;
  // R24: '='.
  if (r.is(1, c.equals)) {
    equals_sign(r);
    return RULE_END;
  }
  // R25: strokes against '/'.
  if (r.any_of(1, {c.l, c.I, c.digit_1, c.i, c.exclamation, c.f}) && (r.is(2, c.slash) || r.is(3, c.slash))) {
    if (f->large_count == 2 && f->outline_count == 2 && r.cert(1) < -5)
      dotted_i_then_slash(r);
    else
      slash_stroke(r);
    return RULE_END;
  }
  if (r.is(1, c.slash) && (r.is(2, c.i) || r.is(3, c.i) || r.is(4, c.i)) && f->large_count == 2 &&
      f->outline_count == 2) {
    dotted_i_then_slash(r);
    return RULE_END;
  }
  // R26: '!' read for a '/'.
  if (r.is(1, c.exclamation) && r.any_of(2, {c.I, c.digit_1, c.l}) && r.is(3, c.f) && f->large_count == 1 &&
      f->outline_count == 1 && r.cert(1) < -6 && r.cert(1) - r.cert(2) > 1) {
    if (r.test(95) != 0) r.set(1, c.slash);
    return RULE_END;
  }
  // R27: E against F.
  if (r.is(1, c.E) && r.is(2, c.F)) {
    if (r.test(113) == 'F') swap_choices(r.s, 2);
    return RULE_END;
  }
  if (r.is(1, c.F) && r.is(2, c.E)) {
    if (r.test(113) == 'E') swap_choices(r.s, 2);
    return RULE_END;
  }
  // R28: i against its look-alikes.
  if (r.is(1, c.i)) {
    if (r.any_of(2, {c.I, c.l}) || r.any_of(3, {c.I, c.l}) || r.is(2, c.digit_1)) {
      if (f->outline_count > 1)
        i_against_j(r, false);
      else
        single_stroke(r);
      return RULE_END;
    }
    if (r.is(3, c.digit_1)) {
      if (r.single())
        single_stroke(r);
      else if (r.is(2, c.j) && f->outline_count == 2)
        i_against_j(r, true);
      return RULE_END;
    }
  }
  // R29: a bar over i.
  if (r.is(1, c.vertical_bar) && r.is(2, c.i) && f->top > 215 && r.H() > 149 &&
      static_cast<float>(r.H()) / static_cast<float>(r.W()) >= 4.5f && r.any_of(3, {c.I, c.l})) {
    if (r.single()) single_stroke(r);
    return RULE_END;
  }
  if (r.any_of(1, {c.l, c.I}) && r.is(2, c.i) && l_against_i(r) == RULE_END) return RULE_END;
  // R30: ':' with a third character.
  return colon_rules(r);
}
