// Second block of the main shape rules, first part: the entry branch by
// outline counts, the grave/apostrophe and C/G pairs, slashes, the curved
// letters with two large outlines, 'E' against '6', and the stroke letters
// (i, l, I, 1, |, t, f, j, r, T, 7) with their dotted and barred forms.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "Engine/engine_files.h"
#include "ccutil/char_code_set.h"
#include "wordrec/choice_effects.h"
#include "wordrec/outline_profile.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/edge_steps.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_rules.h"

using shape_rule_kit::RULES;
using shape_rule_kit::box_height;
using shape_rule_kit::box_width;
using shape_rule_kit::ratio;

namespace {

// A union of outline boxes. It starts inverted, so the first add() sets all four sides. While it
// is empty, width() and height() give 0, but the raw edges still hold the ±32767 start values, so
// code that uses an edge directly must check empty or expect a huge gap.
struct GROUP_BOX {
  int32_t left = 32767, bottom = 32767, right = -32767, top = -32767;
  bool empty = true;
  int32_t width() const { return empty ? 0 : right - left; }
  int32_t height() const { return empty ? 0 : top - bottom; }
  void add(const CHOP_OUTLINE* o) {
    left = std::min<int32_t>(left, o->box_left);
    right = std::max<int32_t>(right, o->box_right);
    bottom = std::min<int32_t>(bottom, o->box_bottom);
    top = std::max<int32_t>(top, o->box_top);
    empty = false;
  }
};

// The rules of this block as methods over one frame. A rule answers RULE_NEXT when its entry
// conditions fail and a later rule may try. RULE_END closes the block, whether or not the list was
// changed, so an early exit with RULE_END is a decision to keep the present order.
struct SECOND : RULES {
  explicit SECOND(SHAPE_RULE_FRAME* frame) : RULES(frame) {}

  BLOB_CHOICE_LIST* list() const { return s->list; }
  // Null when the blob has a single outline. Callers that dereference it have already checked for
  // two large outlines or for an outline count of at least two.
  const CHOP_OUTLINE* second() const { return f->first->next_outline; }
  bool one_large() const { return f->large_count == 1; }
  bool two_large() const { return f->large_count == 2; }
  float hw() const { return ratio(static_cast<float>(H()), static_cast<float>(W())); }
  void promote(int32_t x) const { ::promote(list(), x); }
  void promote_to(int32_t x, int k) const { ::promote_to(list(), x, k); }
  void boost1(float cc, float r) const { ::boost(rec(1), cc, r); }

  // Lower and upper groups of outlines by their centres against the blob's middle.
  void groups(GROUP_BOX* lower, GROUP_BOX* upper) const {
    // With top 240 and bottom 60 the middle is 150: a stem from 60 to 180 has its centre at 120
    // and goes to the lower group, a dot from 200 to 240 has 220 and goes to the upper one. A
    // centre exactly on the middle counts as upper.
    const int32_t mid = (f->top + f->bottom) / 2;
    for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
      ((o->box_top + o->box_bottom) / 2 < mid ? lower : upper)->add(o);
  }

  RULE_OUTCOME grave();
  RULE_OUTCOME c_or_g();
  RULE_OUTCOME slash();
  RULE_OUTCOME curved();
  RULE_OUTCOME letter_e();
  bool f_close(int k) const;
  bool f_test();
  RULE_OUTCOME stem_test();
  RULE_OUTCOME stroke_letters();
  RULE_OUTCOME brackets();
  RULE_OUTCOME bar();
  RULE_OUTCOME group_d();
  RULE_OUTCOME dotted_i();
  RULE_OUTCOME dot_and_stem();
  bool f_pair() const;
  RULE_OUTCOME letter_t();
  RULE_OUTCOME one_or_t();
  RULE_OUTCOME group_e_first();
  RULE_OUTCOME group_e_more();
  RULE_OUTCOME r_rule();
  RULE_OUTCOME f_rule();
  RULE_OUTCOME curved_family();
  void promote_over_zeros();
  RULE_OUTCOME group_e() {
    if (group_e_first() == RULE_END || group_e_more() == RULE_END) return RULE_END;
    return group_e_last();
  }
  RULE_OUTCOME group_e_last();
  bool serif_test() const;
  RULE_OUTCOME c_or_e();
  void demote_from(int k, float r, float cc) const;
  RULE_OUTCOME five();
  RULE_OUTCOME letter_h();
  RULE_OUTCOME eight();
  RULE_OUTCOME one();
  bool bracket(int k) const;
  RULE_OUTCOME brackets_rule();
  RULE_OUTCOME stroke_choice(bool second_alternative);
  RULE_OUTCOME round_pairs();
  // Turns a letter answer of a shape test into a character id. Any other answer, 0 included, gives
  // -1, so callers must check the result before they promote it.
  int32_t code_id(int code) const {
    switch (code) {
      case 'R': return c.R;
      case 'P': return c.P;
      case '9': return c.digit_9;
      case '/': return c.slash;
      case 'l': return c.l;
      default: return -1;
    }
  }
  // True when either of the two bits in the mask 9 is set for the id. Without a recogniser or a
  // character set it is false for each id, which leaves a partition based on it in its old order.
  bool props(int32_t id_) const {
    const CHAR_CODE_SET* set_ = f->recogniser ? f->recogniser->char_set : nullptr;
    return set_ && (set_->property_bits(id_) & 9u) != 0;
  }
};

// Compares how far the outline travels along the falling diagonal of its box (s1), the rising
// diagonal (s2) and the vertical (s3). With a box of 30 by 40, d is 50 and an edge of (30, 40)
// adds 14 to s1, 50 to s2 and 40 to s3. If s2 or s3 beats s1 the mark does not lean like a grave,
// and the apostrophe takes its place.
RULE_OUTCOME SECOND::grave() {
  if (!is(1, c.grave) || !(is(2, c.apostrophe) || is(3, c.apostrophe))) return RULE_NEXT;
  const float w = static_cast<float>(W()), h = static_cast<float>(H());
  const float d = sqrtf(w * w + h * h);
  // A box with no width and no height has no diagonal, and the projections below divide by d.
  if (d == 0) return RULE_NEXT;
  float s1 = 0, s2 = 0, s3 = 0;
  for_each_edge(f->first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
    const float dx = static_cast<float>(q->x - p->x), dy = static_cast<float>(q->y - p->y);
    s1 += fabsf(dx * w / d - dy * h / d);
    s2 += fabsf(-dy * h / d - dx * w / d);
    s3 += fabsf(dy);
  });
  if (!(s3 > s1 || s2 > s1)) return RULE_NEXT;
  swap_choices(s, is(2, c.apostrophe) ? 2 : 3);
  return RULE_END;
}

RULE_OUTCOME SECOND::c_or_g() {
  // Taken when C and G hold the first two places less than 1 apart in certainty and the second is
  // above -5. From here on the rule ends the block even if the crossing counts settle nothing.
  if (!any_of(1, {c.C, c.G}) || !any_of(2, {c.C, c.G}) || !(cert(1) - cert(2) < 1) || !(cert(2) > -5))
    return RULE_NEXT;
  // Counts how often the contour crosses the middle height and two vertical lines. An open round
  // letter crosses the middle height twice, at its left stroke, and the centre line four times, at
  // its upper and lower arcs. At three quarters of the width 'C' still gives four, while the bar
  // of 'G' adds two more and gives six.
  const int32_t y0 = f->bottom + static_cast<int16_t>(H()) / 2;
  const int32_t x0 = f->left + W() / 2, x3 = f->left + (3 * W()) / 4;
  int ny = 0, nx = 0, n34 = 0;
  for_each_edge(f->first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
    if ((p->y >= y0) != (q->y >= y0)) ++ny;
    if ((p->x < x0 && x0 < q->x) || (q->x < x0 && x0 < p->x)) ++nx;
    if ((p->x < x3 && x3 < q->x) || (q->x < x3 && x3 < p->x)) ++n34;
  });
  if (nx == 4 && ny == 2) {
    if (n34 == 6 && !is(1, c.G))
      swap_choices(s, 2);
    else if (n34 == 4 && !is(1, c.C))
      swap_choices(s, 2);
  }
  return RULE_END;
}

RULE_OUTCOME SECOND::slash() {
  if (!any_of(1, {c.slash, c.backslash})) return RULE_NEXT;
  const float d = cert(1) - cert(2);
  // The box must be low (under 140) and lie between 50 and 200, and the slash must lead clearly:
  // by more than 2, or by more than 1.5 when the second choice is below -5.5.
  if (!(H() < 140 && f->top < 200 && f->bottom > 50 && (d > 2 || (d > 1.5f && cert(2) < -5.5f)))) return RULE_NEXT;
  // A credible stroke letter in second place is a real alternative, so the list is left as it is
  // instead of being marked down.
  if (any_of(2, {c.I, c.l, c.i, c.t}) && cert(2) > -5) return RULE_END;
  const bool chopped = f->blob->chopped != 0;
  // A chopped piece gets the milder penalty, and when it is more than twice as high as wide 'i' is
  // also put in second place, so that a stroke reading remains available beside the slash.
  if (chopped)
    demote_all(list(), 8, 1.5f, true);
  else
    demote_all(list(), 15, 5, true);
  if (chopped && H() > 2 * W()) promote_to(c.i, 2);
  return RULE_END;
}

// u, n, U (or c against them) with two large outlines.
RULE_OUTCOME SECOND::curved() {
  // An extra output of the test. It stays at -1 if the test does not write it, and the '0' branch
  // below checks for that before it compares the value with the box size.
  int32_t w = -1;
  if (test(134, nullptr, 0, 0, &w) != 0) return RULE_END;
  if (two_large() && f->top <= 194) {
    const CHOP_OUTLINE* first = f->first;
    const CHOP_OUTLINE* other = second();
    // The outline that touches the blob's left edge is taken as the outer one, the first outline
    // winning if both touch it. The other is treated as the inner contour in the measures that
    // follow.
    const CHOP_OUTLINE* outer = first->box_left == f->left ? first : other;
    const CHOP_OUTLINE* inner = outer == first ? other : first;
    const float Hf = static_cast<float>(H()), Wf = static_cast<float>(W());
    // Short side over long side, so a box of 95 by 100 and one of 100 by 95 both give 0.95 and a
    // value near 1 means nearly square. ir is the same measure for the inner outline, while q
    // keeps its direction: height over width.
    const float aspect = H() < W() ? ratio(Hf, Wf) : ratio(Wf, Hf);
    const int32_t ih = static_cast<int16_t>(box_height(inner)), iw = static_cast<int16_t>(box_width(inner));
    // A degenerate inner outline (zero width or height) must not divide by zero.
    const float q = ratio(static_cast<float>(ih), static_cast<float>(iw));
    const float ir = ih < iw ? q : ratio(static_cast<float>(iw), static_cast<float>(ih));
    // The inner outline must keep more than a fifth of the height free below and above. With a
    // height of 100, an inner box from 25 to 78 passes, as its margins of 25 and 22 both exceed
    // 20.
    const int32_t m = static_cast<int16_t>(H()) / 5;
    const float hw_ = hw();
    const bool centred =
        inner->box_bottom - outer->box_bottom > m && outer->box_top - inner->box_top > m;
    if (aspect > 0.9f && ir > 0.8f && centred) {
      promote(c.o);
      return RULE_END;
    }
    if (q > 2.5f && hw_ > 1.6f) {
      // The taller the blob, the further 'D' may trail: up to 2.5 behind the first choice when
      // height over width is above 1.75, otherwise less than 1.
      const float limit = hw_ > 1.75f ? 2.5f : 1.0f;
      for (int k = 2; k <= 4; ++k)
        if (is(k, c.D) && cert(1) - cert(k) < limit) {
          promote(c.D);
          return RULE_END;
        }
    }
    // For '0' the outer contour must fill the whole blob box, and the inner one must be tall and
    // narrow and take more than 0.6 of the height. The lead of the first choice must also be under
    // 1, so a clear winner is not overturned.
    if (outer->box_left == f->left && outer->box_right == f->right && outer->box_top == f->top &&
        outer->box_bottom == f->bottom && hw_ > 1.25f && q > 1.9f && ratio(static_cast<float>(ih), Hf) > 0.6f &&
        w != -1 && w < 0.2f * Hf && w < 0.25f * Wf && cert(1) - cert(2) < 1) {
      promote(c.digit_0);
      return RULE_END;
    }
    bool to_r = false;
    // A second, looser attempt at 'o' for shapes that missed the stricter limits above. It
    // therefore needs two tests to agree, and the third, asked just for low wide boxes that start
    // at 60 or higher, must not object.
    if (aspect > 0.85f && aspect < 1.05f && ir > 0.8f && ir < 1.1f && centred) {
      const int a = test(160), b = test(157);
      const int v = f->bottom >= 60 && H() <= 139 && Hf <= 0.95f * Wf ? test(70) : 0;
      if (a == 'o' && b == 'o' && v == 0) {
        promote(c.o);
        return RULE_END;
      }
    } else if (is(2, c.p) && Hf > 1.5f * Wf) {
      const int t = test(194);
      if (t == 'p') {
        promote(c.p);
        return RULE_END;
      }
      // A '9' answer ends the rule without a promotion, but also without the penalty at the end.
      // 'R' is handled further down together with the other way of reaching it.
      if (t == '9') return RULE_END;
      to_r = t == 'R';
    } else if (is(2, c.R) && Hf > 1.1f * Wf && test(191) == 'R') {
      to_r = true;
    }
    if (to_r && char_known(c.R)) {
      promote(c.R);
      if (cert(1) - cert(2) < 1) boost1(1, 5);
      return RULE_END;
    }
  }
  // Every record of the list, not only the four slots.
  if (!list()->is_empty()) {
    // The list is a ring, so the walk has to stop at last and not at a null link. It is reached
    // when no branch above has returned, and takes 3.5 from the certainty of u, U and n wherever
    // they stand, which lets other readings compete.
    SLINK* p = list()->first();
    for (;;) {
      BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
      const int32_t id = e->unichar_id;
      if ((char_known(c.u) && id == c.u) || (char_known(c.U) && id == c.U) || (char_known(c.n) && id == c.n))
        e->certainty -= 3.5f;
      if (p == list()->last) break;
      p = p->next;
    }
  }
  return RULE_END;
}

// A zero answer from the first test puts 'E' in doubt: 'e' is promoted if two tests back it, a
// second-place '5' with two large outlines goes on to the '6' vote, and otherwise the whole list
// is marked down. A non-zero answer keeps the list unless that '5' case applies.
RULE_OUTCOME SECOND::letter_e() {
  int32_t flag = 0;
  const int e = test(140, nullptr, 0, 0, &flag);
  const bool five = two_large() && is(2, c.digit_5);
  if (e == 0) {
    if (is(2, c.e)) {
      if (test(179) == 'e' && test(180) == 'e') {
        promote(c.e);
        return RULE_END;
      }
    } else if (five) {
      goto six;
    }
    demote_all(list(), flag >= 1 ? 5.0f : 0.0f, 1, false);
    return RULE_END;
  }
  if (!five) return RULE_END;
six : {
  // An outline counts as large here when both sides exceed a twentieth of width plus height: for
  // 80 by 120 that is more than 10. The array has three places, so a fourth large outline must
  // leave before it is stored, and the vote needs exactly two.
  const int32_t t = (W() + H()) / 20;
  CHOP_OUTLINE* large[3] = {nullptr, nullptr, nullptr};
  int n = 0;
  for (CHOP_OUTLINE* o = const_cast<CHOP_OUTLINE*>(f->first); o; o = o->next_outline)
    if (box_width(o) > t && box_height(o) > t) {
      if (n == 3) return RULE_END;
      large[n++] = o;
    }
  if (n != 2) return RULE_END;
  int votes = 0;
  votes += test(231) == '6';
  votes += test(99, nullptr, 0, 0, large) == '6';
  votes += test(102) == '6';
  votes += test(155) == '6';
  // Three of the four tests must say '6'. Even then it goes to second place, so 'E' stays the
  // first reading.
  if (votes >= 3) promote_to(c.digit_6, 2);
  return RULE_END;
}
}

// The rating limit grows with the doubt in the certainty: at -4 the rating must be below 12. The
// lead of the first choice must also be under 1.
bool SECOND::f_close(int k) const {
  return is(k, c.f) && cert(1) - cert(k) < 1 && rat(k) < -3 * cert(k);
}

// Needs both tests to accept the shape. Callers enter with a close 'f' in place 2 or 3, so after
// the swap the boost lands on 'f'.
bool SECOND::f_test() {
  if (test(187, nullptr, 0, 0) != 'f' || test(188, nullptr, 0) == 0) return false;
  if (is(2, c.f))
    swap_choices(s, 2);
  else if (is(3, c.f))
    swap_choices(s, 3);
  boost1(1, 5);
  return true;
}

RULE_OUTCOME SECOND::stem_test() {
  if (single()) {
    const int t = test(224);
    // What 't' replaces depends on the head: 'l' or 'I' changes places with it, 'i' is overwritten
    // by it, and a '1' keeps the first place while 't' is written into the second.
    if (t == 't') {
      if (any_of(1, {c.l, c.I}))
        swap_choices(s, is(2, c.t) ? 2 : is(3, c.t) ? 3 : 4);
      else if (is(1, c.i))
        set(1, c.t);
      else
        set(2, c.t);
      return RULE_END;
    }
    if (t != 0) return RULE_END;
  }
  const int32_t i1 = id(1), i2 = id(2);
  auto plain = [&](int k) { return id(k) != i1 && id(k) != i2 && !is(k, c.I) && !is(k, c.l); };
  // The quotient is an integer, so "> 2" means at least 3: 180 by 60 passes, 170 by 60 does not.
  // When places 3 and 4 repeat neither of the first two choices and hold no 'l' or 'I', both of
  // these strokes are added there, 'l' ahead of 'I' after a '1' and the reverse after an 'i'.
  if (W() != 0 && H() / W() > 2 && any_of(1, {c.digit_1, c.i}) && any_of(2, {c.digit_1, c.i}) && plain(3) &&
      plain(4)) {
    if (is(1, c.digit_1)) {
      promote_to(c.l, 3);
      promote_to(c.I, 4);
    } else {
      promote_to(c.I, 3);
      promote_to(c.l, 4);
    }
    return RULE_END;
  }
  if (f_close(2) || f_close(3)) f_test();
  return RULE_END;
}

RULE_OUTCOME SECOND::stroke_letters() {
  if (H() <= 145) return RULE_NEXT;
  const float c1 = cert(1);
  if (is(1, c.i) && is(2, c.digit_1) && is(3, c.T) && c1 < -3.5f) return stem_test();
  if (c1 >= -4) return RULE_NEXT;
  if (cert(2) < -5 && ((is(1, c.digit_1) && any_of(2, {c.i, c.colon})) || (is(1, c.i) && is(2, c.digit_1))))
    return stem_test();
  if (!any_of(1, {c.l, c.I})) return RULE_NEXT;
  if (is(2, c.t) || is(3, c.t) || is(4, c.t)) {
    for (int k = 2; k <= 4; ++k)
      if (is(k, c.t) && c1 - cert(k) > 1) {
        if (f_close(2) || (any_of(2, {c.i, c.l}) && f_close(3) && single())) f_test();
        return RULE_END;
      }
    return stem_test();
  }
  if (f_close(2) || (any_of(2, {c.i, c.l}) && f_close(3))) return stem_test();
  return RULE_NEXT;
}

RULE_OUTCOME SECOND::brackets() {
  const bool gt = is(1, c.greater_than);
  const bool lt = is(1, c.less_than) && sdk_get_recognition_mode(f->instance) != 2;
  if (!(gt || lt) || H() <= 145 || W() == 0 || !(hw() > 2.5f)) return RULE_NEXT;
  const int32_t x = gt ? c.right_paren : c.left_paren;
  if (!char_known(x)) return RULE_NEXT;
  // The record that already holds the parenthesis receives the old first id before the head is
  // overwritten. In the other order the search would find the head itself and the old id would be
  // lost.
  if (BLOB_CHOICE* e = shape_rule_kit::first_with_id(list(), x)) e->unichar_id = id(1);
  set(1, x);
  return RULE_END;
}

RULE_OUTCOME SECOND::bar() {
  if (!is(1, c.vertical_bar) || !f->instance->chop_piece_flag) return RULE_NEXT;
  const CHAR_CODE_SET* set_ = f->recogniser ? f->recogniser->char_set : nullptr;
  auto alpha = [&](int k) { return set_ && (set_->property_bits(id(k)) & 1u) != 0; };
  if (!alpha(2) && !alpha(3)) return RULE_NEXT;
  const float q = hw();
  // Outside a height of 3 to 6 widths, or with the bottom at 60 or lower, the bar is kept. Inside,
  // a box from 62 to 192 that is 30 wide gives 4.3 and becomes 'i'; one from 62 to 222 gives 5.3
  // and becomes 'l'. Shapes between these limits keep the bar, yet may still gain the boost below.
  if (q < 3 || q >= 6 || f->bottom <= 60) return RULE_END;
  int32_t x = c.vertical_bar;
  if (q < 5 && f->top <= 194)
    x = c.i;
  else if (q >= 5 && f->top > 205)
    x = c.l;
  if (!char_known(x)) return RULE_END;
  // The old id is saved so that the place where the new one stood can take it. This is an exchange
  // of ids, and the certainties and ratings stay with their records.
  const int32_t old = id(1);
  set(1, x);
  if (is(2, x))
    set(2, old);
  else if (is(3, x))
    set(3, old);
  if (cert(1) < -2) boost1(0.5f, 1.5f);
  return RULE_END;
}

RULE_OUTCOME SECOND::group_d() {
  if (stroke_letters() == RULE_END || brackets() == RULE_END || bar() == RULE_END) return RULE_END;
  return RULE_NEXT;
}

// Checks a doubtful 'i' of several outlines for a dot that sits properly over a stem. Too wide a
// gap marks the whole list down, a well-formed pair gains a boost, and anything between leaves the
// list unchanged.
RULE_OUTCOME SECOND::dot_and_stem() {
  GROUP_BOX lower, upper;
  groups(&lower, &upper);
  const int32_t h = static_cast<int16_t>(H());
  const int32_t hl = lower.height(), hu = upper.height(), lw = lower.width(), uw = upper.width();
  bool to_three = false;
  // With an empty lower group its top is still -32767, so the gap looks enormous and this branch
  // is taken. With a height of 180 and a stem of 110, a gap from 45 up to 54 is wide but still
  // accepted, since it stays below half the stem.
  if (upper.bottom - lower.top >= h / 4) {
    if (!lower.empty && upper.bottom - lower.top < hl / 2) {
      to_three = true;
    } else if (hu < h / 2) {
      if (lower.empty && h / 2 < 1) return RULE_END;
      if (!lower.empty && hl >= h / 2)
        to_three = true;
      else {
        demote_all(list(), 5, 1, false);
        return RULE_END;
      }
    }
  }
  if (!to_three && lower.empty) return RULE_END;
  // The stem must be more than three times as high as wide, the dot's width within a third of the
  // stem's, and its height within half of its own width. A stem of 30 by 120 under a dot 32 wide
  // and 30 high passes: differences of 2 against limits of 10 and 16.
  if (3 * lw < hl) {
    if (upper.empty || abs(uw - lw) >= lw / 3.0f || abs(uw - hu) >= uw / 2.0f || test(186) != 'i') return RULE_END;
    boost1(1, 5);
  }
  return RULE_END;
}

// Entered with choice 1 'i' and c1 < -4.5.
RULE_OUTCOME SECOND::dotted_i() {
  if (f->top <= 210) return RULE_NEXT;
  // The blob reaches far enough down for a 'j'. Any non-zero answer settles the matter, with 'j'
  // promoted just when the test names it; zero goes on to the 'f' check.
  if (f->bottom <= 39 && is(2, c.j)) {
    const int t = test(176);
    if (t != 0) {
      if (t == 'j' && char_known(c.j)) {
        promote(c.j);
        boost1(1, 5);
      }
      return RULE_END;
    }
  }
  const int t = test(187, nullptr, 1, 0);
  if (t == 'f' && char_known(c.f)) {
    promote(c.f);
    boost1(1, 5);
    return RULE_END;
  }
  if (t == 0) {
    if (3 * W() < H() && H() > 150 && !any_of(2, {c.I, c.l, c.digit_1})) {
      if (test(116) != 0) return RULE_END;
      if (two_large() && f->outline_count == 2) {
        // The outline that touches the blob's bottom is the stem. If the other starts above both
        // the stem's top and 190 and is lower than a quarter of the height, it is a true dot and
        // 'i' must not give way to 'I'.
        const CHOP_OUTLINE* l = f->first->box_bottom == f->bottom ? f->first : second();
        const CHOP_OUTLINE* u = l == f->first ? second() : f->first;
        if (u->box_bottom > std::max<int32_t>(l->box_top, 190) && box_height(u) < H() / 4) return RULE_END;
      }
      promote(c.I);
      if (f->large_count == 3 && f->outline_count == 3) {
        demote_all(list(), 1, 0, false);
        return RULE_END;
      }
      if (single() && one_large()) promote_to(c.l, 2);
      return RULE_END;
    }
    if (f->large_count > 1 && f->outline_count > 1 && cert(1) < -6 && cert(1) - cert(2) < 1) return dot_and_stem();
  }
  if (!is(2, c.f)) return RULE_END;
  if (ratio(static_cast<float>(W()), static_cast<float>(H())) > 0.35f && two_large()) {
    GROUP_BOX lower, upper;
    groups(&lower, &upper);
    const int32_t lw = lower.width(), uw = upper.width();
    // An 'f' in two pieces: the upper one is over twice as wide and overhangs on both sides,
    // mostly to the right. With a lower part from 100 to 130 and an upper one from 95 to 170, the
    // right overhang of 40 exceeds both the lower width of 30 and four times the left overhang,
    // 20.
    if (!lower.empty && !upper.empty && 2 * lw < uw && upper.left < lower.left && lower.right < upper.right &&
        std::max<int32_t>(lw, 4 * (lower.left - upper.left)) < upper.right - lower.right)
      promote(c.f);
  }
  return RULE_END;
}

// Choice 2 or 3 is a credible 'f'.
bool SECOND::f_pair() const {
  // Rating per unit of certainty, a measure of how poor the match is for its confidence. A rating
  // of 15 at -5 gives 3 and passes the limit of 3.5, while 20 at -5 gives 4 and fails.
  auto rc = [&](int k) { return ratio(rat(k), fabsf(cert(k))); };
  const bool close = cert(1) - cert(2) < 1 && cert(2) > -7.5f;
  const bool a = is(2, c.f) && rc(2) < 3.5f && (cert(2) > -5.5f || close);
  const bool b = is(3, c.f) && rc(3) < 3.5f && (cert(3) > -5.5f || close);
  return a || b;
}

// A non-zero first answer keeps 't' at once. Otherwise the shape has to earn another reading as
// 'f', and if no test gives a definite answer the whole list is marked down.
RULE_OUTCOME SECOND::letter_t() {
  if (test(142) != 0) return RULE_END;
  if (f_pair()) {
    const int t = test(187, nullptr, 0, 0);
    if (t == 'f') {
      swap_choices(s, is(2, c.f) ? 2 : 3);
      return RULE_END;
    }
    if (t != 0) return RULE_END;
  } else if (is(2, c.i) && !is(3, c.f) && test(187, nullptr, 0, 0) == 'f' && test(189) == 'f') {
    promote(c.f);
    return RULE_END;
  }
  demote_all(list(), 3, 1, false);
  return RULE_END;
}

RULE_OUTCOME SECOND::one_or_t() {
  const int sv = test(142);
  // Certainties are read when this is called, after the swap or rotation, so the boost depends on
  // the record that heads the list then. It helps a weak winner that leads by less than 1.
  auto strong = [&] {
    if (cert(1) < -6 && cert(1) - cert(2) < 1) boost1(2, 10);
  };
  if (is(2, c.t)) {
    // A '1' that leads clearly and is confirmed by its own test falls to 't' only if one of two
    // further tests gives a non-zero answer. If both are silent the '1' stays.
    if (cert(1) > -5 && cert(1) - cert(2) > 1 && test(150, nullptr, 0) == '1' && sv == 't') {
      if (test(145, nullptr, 0) == 0 && test(146) == 0) return RULE_END;
      swap_choices(s, 2);
      strong();
      return RULE_END;
    }
    if (sv == 't') {
      swap_choices(s, 2);
      strong();
      return RULE_END;
    }
  } else if (is(2, c.colon) && is(3, c.t) && sv == 't') {
    rotate_choices(s);
    strong();
    return RULE_END;
  }
  if (sv != 0) return RULE_END;
  if (f_pair() && test(187, nullptr, 0, 0) == 'f') swap_choices(s, is(2, c.f) ? 2 : 3);
  return RULE_END;
}

RULE_OUTCOME SECOND::group_e_first() {
  const float c1 = cert(1);
  const int32_t n = f->outline_count;
  // A dotted 'i' read as 'r'.
  if (is(1, c.r) && n == 2 && hw() > 2.5f && c1 < -3) {
    const CHOP_OUTLINE* u = f->first;
    const CHOP_OUTLINE* l = second();
    // The outline on the blob's bottom line is the stem, so the two are exchanged if the list has
    // it first.
    if (u->box_bottom == f->bottom) std::swap(u, l);
    const float w = static_cast<float>(W());
    const int32_t uw = box_width(u);
    // In a blob 50 wide the dot must start less than 5 from the left edge, the gap above the stem
    // must be under 5, the dot must be 11 to 39 wide, and the stem may reach less than 20 further
    // right. The block ends even if this fails, so the later 'r' rule does not see such a blob.
    if (u->box_left - f->left < 0.1f * w && l->box_top - u->box_bottom < 0.1f * w && 0.2f * w < uw &&
        uw < 0.8f * w && l->box_right - u->box_right < (2 * W()) / 5)
      promote(c.i);
    return RULE_END;
  }
  // dotted_i() answers RULE_NEXT for a blob whose top is at 210 or lower, and then the rules below
  // still get their turn.
  if (is(1, c.i) && n >= 2 && c1 < -4.5f && dotted_i() == RULE_END) return RULE_END;
  if (!single()) return RULE_NEXT;
  if (is(1, c.F) && c1 < -3 && ((is(2, c.f) && c1 - cert(2) < 2.5f) || (is(3, c.f) && c1 - cert(3) < 2.5f))) {
    // On 'f' the two ids are exchanged, so 'F' stays in the list as an alternative in the place
    // 'f' came from.
    if (test(141) == 'f') {
      const int32_t old = id(1);
      set(1, c.f);
      if (is(2, c.f))
        set(2, old);
      else if (is(3, c.f))
        set(3, old);
    }
    return RULE_END;
  }
  if (is(1, c.t)) return letter_t();
  if (is(1, c.digit_1) && (is(2, c.t) || (is(2, c.colon) && is(3, c.t)))) return one_or_t();
  if (is(1, c.T) && c1 < -3) {
    const int t = test(197);
    if (t == 't' && char_known(c.t)) {
      promote(c.t);
      boost1(1, 5);
    } else if (t == 0 && char_known(c.digit_7) && test(97) == '7') {
      promote(c.digit_7);
      halve(rec(1));
    }
    return RULE_END;
  }
  if (is(1, c.i) && c1 < -4.5f) {
    // Wider than 1.3 times the height is no shape for an 'i'. The list escapes the penalty just
    // when the test reports 'm' together with a count of exactly 6.
    if (ratio(static_cast<float>(W()), static_cast<float>(H())) > 1.3f) {
      int16_t count = 0;
      if (test(228, nullptr, 0, 0, &count) == 'm' && count == 6) return RULE_END;
      demote_all(list(), 5, 1, false);
      return RULE_END;
    }
    return dotted_i();
  }
  return RULE_NEXT;
}

// A tall narrow 'r' against t, the strokes and f / F.
RULE_OUTCOME SECOND::r_rule() {
  const float q = hw();
  auto tall_boost = [&] {
    if (cert(1) < -4 && H() > 132) boost1(1, 5);
  };
  auto s6 = [&](int k) { return any_of(k, {c.slash, c.l, c.I, c.i, c.digit_1, c.vertical_bar}); };
  if (q >= 1.75f && char_known(c.t) && test(144, nullptr, 1) == 't') {
    promote(c.t);
    tall_boost();
    return RULE_END;
  }
  // The narrower the blob, the more the stroke letters are believed. At 30 by 125 the second
  // choice must be less than 1 behind; beyond five widths, as with 30 by 160, a lag of up to 3.5
  // is accepted and the third choice is considered as well.
  if (4 * W() < H() && cert(1) - cert(2) < 1) {
    if (s6(2))
      swap_choices(s, 2);
    else if (char_known(c.l))
      promote(c.l);
    else
      return RULE_END;
    tall_boost();
    return RULE_END;
  }
  if (5 * W() < H()) {
    if (s6(2) && cert(1) - cert(2) < 3.5f)
      swap_choices(s, 2);
    else if (!props(id(2)) && s6(3) && cert(1) - cert(3) < 3.5f)
      promote(id(3));
    return RULE_END;
  }
  if (any_of(2, {c.F, c.f}) && cert(1) - cert(2) < 1 && H() > 126) {
    const int a = test(113), b = test(114), g = test(188, nullptr, 0), h = test(187, nullptr, 0, 0);
    if (a == 'F' && b == 'F') {
      // Both tests see a capital, so 'f' needs more to win: it must be the second choice, pass
      // both of its own tests, and then either be named by a further test or be at least twice as
      // high as wide when that test is undecided.
      bool to_f = false;
      if (is(2, c.f) && g != 0 && h == 'f') {
        const int t = test(141);
        to_f = t == 'f' || (t == 0 && H() >= 2 * W());
      }
      const int32_t x = to_f ? c.f : c.F;
      if (char_known(x)) {
        promote(x);
        boost1(1, 5);
      }
    } else if (g != 0 && h == 'f' && char_known(c.f)) {
      promote(c.f);
      boost1(1, 5);
    }
  }
  return RULE_END;
}

RULE_OUTCOME SECOND::f_rule() {
  const float c1 = cert(1);
  // A very poor 'f' that is more than three times as wide as high and under 50 high is a dash.
  if (single() && c1 < -8 && 3 * H() < W() && H() < 50 && W() > 50 && f->bottom <= 149) {
    if (!char_known(c.hyphen)) return RULE_END;
    promote(c.hyphen);
    BLOB_CHOICE* r1 = rec(1);
    // Halves the doubt but caps the gain at 5 for certainty and 25 for rating: -9 becomes -4.5,
    // while -12 becomes -7 and not -6. A rating of 60 becomes 35.
    r1->certainty = std::min(r1->certainty / 2, r1->certainty + 5);
    r1->rating = std::max(r1->rating / 2, r1->rating - 25);
    return RULE_END;
  }
  uint8_t o = 0;
  const int g = test(188, nullptr, 0, 0, &o);
  if (g != 0) {
    const int a = test(187, nullptr, 0, 0), sv = test(142), z = single() ? test(224) : 0;
    const int32_t w = W(), h = H();
    // The 'f' is confirmed, and its scores improve just when no 't' evidence exists and the box
    // has the right proportions and base line. A certainty below -7 is cut to a third, a better
    // one is halved, and min and max keep the signs valid.
    if (a == 'f' && sv == 0 && z == 0 && h > 130 && f->bottom >= 60 && f->bottom <= 69 && h >= 1.5f * w &&
        (465 * w >= 200 * h || h <= 242)) {
      BLOB_CHOICE* r1 = rec(1);
      if (c1 < -7) {
        r1->certainty = std::min(0.0f, r1->certainty / 3);
        r1->rating = std::max(0.0f, r1->rating / 3);
      } else {
        halve(r1);
      }
    }
    return RULE_END;
  }
  // The test rejected 'f' but named a stroke in its extra output. code_id() can give -1 here,
  // hence the check on x before the promotion.
  if (o == '/' || o == 'l') {
    const int32_t x = code_id(o);
    if (x < 1) return RULE_END;
    promote(x);
    boost1(2, 10);
    return RULE_END;
  }
  if (o != 0) return RULE_END;
  if (char_known(c.t) && test(142) == 't')
    promote(c.t);
  else if (f->bottom > 21 || 58 * H() < 100 * W())
    demote(rec(1), 10, 2, false);
  return RULE_END;
}

RULE_OUTCOME SECOND::curved_family() {
  if (test(157) != 'o') return RULE_END;
  std::vector<SLINK*> all;
  SLINK* p = list()->first();
  for (;;) {
    all.push_back(p);
    // The records are collected before any link is touched, so leaving here with more than 31 of
    // them keeps the list intact.
    if (all.size() > 31) return RULE_END;
    if (p == list()->last) break;
    p = p->next;
  }
  // Letters and digits first, each group in its order.
  std::stable_partition(all.begin(), all.end(),
                        [&](SLINK* e) { return props(static_cast<BLOB_CHOICE*>(e)->unichar_id); });
  // Rebuilds the ring in the new order. The link from the last record to the first and the list's
  // own last pointer must both be renewed, or walks that stop at last would end early or never.
  for (size_t i = 0; i + 1 < all.size(); ++i) all[i]->next = all[i + 1];
  all.back()->next = all.front();
  list()->last = all.back();
  if (!char_known(c.O) || !char_known(c.o)) return RULE_END;
  // If 'o' comes before 'O', 'O' is moved directly behind it. The index i counts from 0 and places
  // count from 1, so with 'o' at index 0 the target is place 2. An 'O' already ahead, or an 'o' at
  // the very end, changes nothing.
  for (size_t i = 0; i < all.size(); ++i) {
    const int32_t x = static_cast<BLOB_CHOICE*>(all[i])->unichar_id;
    if (x == c.O) return RULE_END;
    if (x == c.o) {
      if (i + 1 == all.size()) return RULE_END;
      if (static_cast<BLOB_CHOICE*>(all[i + 1])->unichar_id != c.O)
        ::promote_walk(list(), c.O, static_cast<int>(i + 2), c.O);
      return RULE_END;
    }
  }
  return RULE_END;
}

RULE_OUTCOME SECOND::group_e_more() {
  const float c1 = cert(1), r1 = rat(1);
  const int32_t n = f->outline_count;
  if (is(1, c.H) && two_large() && n == 2 && (c1 < -5 || (c1 < -4 && r1 > -4 * c1)) && f->top > 210 &&
      any_of(2, {c.R, c.digit_9, c.P})) {
    const int32_t x = code_id(test(191));
    if (!char_known(x)) return RULE_END;
    promote(x);
    boost1(1, 5);
    return RULE_END;
  }
  if (any_of(1, {c.u, c.n}) && single() && one_large() && any_of(2, {c.u, c.n}) && c1 - cert(2) < 1 &&
      cert(2) != 0) {
    const int t = test(196);
    if ((t == 'u' && !is(1, c.u)) || (t == 'n' && !is(1, c.n))) swap_choices(s, 2);
    return RULE_END;
  }
  if (is(1, c.r) && single() && one_large() && (c1 < -4 || (c1 < -2 && is(2, c.t) && c1 - cert(2) < 3))) {
    const float q = hw();
    // A tall blob qualifies at once. One between 1.4 and 1.75 must also carry enough ink for its
    // outline: at a height of 150 the quotient has to exceed 30.
    if (q >= 1.75f || (q >= 1.4f && ratio(static_cast<float>(f->ink_area), static_cast<float>(f->half_perimeter)) >
                                          0.2f * static_cast<float>(H())))
      return r_rule();
  }
  if (is(1, c.x) && any_of(2, {c.digit_1, c.I, c.l}) && single() && c1 < -3.5f && W() != 0 && H() / W() > 1) {
    // A definite answer other than 'x' brings up the nearest 'l' or 'I'. A '1' in second place is
    // passed over in favour of these.
    const int t = test(181);
    if (t != 'x' && t != 0) {
      if (any_of(2, {c.l, c.I}))
        swap_choices(s, 2);
      else if (any_of(3, {c.l, c.I}))
        swap_choices(s, 3);
      else if (any_of(4, {c.l, c.I}))
        swap_choices(s, 4);
    }
    return RULE_END;
  }
  // 'l' nearly ties with 'I' in both certainty and rating, so it moves ahead of the bar, and the
  // head stays as it is.
  if (is(1, c.I) && is(2, c.vertical_bar) && is(3, c.l) && single() && c1 - cert(3) < 0.5f &&
      fabsf(r1 - rat(3)) < 1 && cert(3) > -3) {
    const int32_t two = id(2), three = id(3);
    set(2, three);
    set(3, two);
    return RULE_END;
  }
  if (is(1, c.dollar) && is(2, c.S) && single() && c1 > -5 && c1 - cert(2) < 0.5f) {
    if (test(184) == 'S') {
      swap_choices(s, 2);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.m) && single() && c1 < -3 && r1 > 18 && word_mark() && test(47, nullptr, f->bottom, f->top) != 0)
    boost1(2.5f, 15);  // the chain goes on
  // The certainty is read again here and in later conditions because the boost just above may have
  // changed it, while c1 still holds the value from the start.
  if (is(1, c.m) && is(2, c.M) && n == 2 && cert(1) < -4 && ratio(rat(1), fabsf(cert(1))) >= 6) {
    const CHOP_OUTLINE* a = f->first->box_left == f->left ? f->first : second();
    const CHOP_OUTLINE* b = a == f->first ? second() : f->first;
    // Guards the division below. The two halves of an 'm' may lie apart by up to an eighth of the
    // height: at 160 a gap of more than 20 marks the first choice down.
    if (f->top == f->bottom) return RULE_END;
    if (static_cast<float>(b->box_left - a->box_right) / static_cast<float>(f->top - f->bottom) > 0.125f)
      demote(rec(1), 10, 2, true);
    return RULE_END;
  }
  if (is(1, c.B) && any_of(2, {c.s, c.e}) && n == 3 && cert(1) < -4 && cert(1) - cert(2) < 0.2f) {
    const int32_t mid = (f->bottom + f->top) / 2;
    const CHOP_OUTLINE* p = f->first;
    // Looks for the outline that starts in the lower half without touching the bottom, which is
    // the lower hole of a 'B'. There are three outlines, so the fallback to the third is not null.
    // At a height of 160, a hole with a side under 24 is too small and the second choice wins.
    if (p->box_bottom == f->bottom || p->box_bottom >= mid) {
      const CHOP_OUTLINE* two = second();
      p = two->box_bottom < mid && two->box_bottom != f->bottom ? two : two->next_outline;
    }
    if (std::min(box_width(p), box_height(p)) < 0.15f * static_cast<float>(H())) {
      swap_choices(s, 2);
      boost1(0.5f, 3);
    }
    return RULE_END;
  }
  if (is(1, c.digit_0) && is(2, c.U) && n == 2 && cert(1) > -5 && cert(1) - cert(2) < 3) {
    int t = test(123);
    if (t == 0) t = test(122);
    if (t == '0') {
      if (char_known(c.O)) promote_over_zeros();
      return RULE_END;
    }
    if (raw(raw_ids::kRoundCapitalD) && id(3) == raw_ids::kRoundCapitalD && t == 'D') promote_to(c.D, 2);
    return RULE_END;
  }
  if (is(1, c.M) && ((is(2, c.m) && f->top < 200) || (is(2, c.N) && f->top > 220))) {
    const int a = test(2), m = test(228, nullptr, 0), k = test(229), nn = single() ? test(64) : 0;
    // 'M' is strengthened just when the first test finds support and the three rival tests are all
    // silent. Any other result keeps the list.
    if (m != 0 || a == 0 || nn != 0 || k != 0) return RULE_END;
    boost1(1.5f, 7);
    return RULE_END;
  }
  if (is(1, c.N) && ((is(2, c.m) && f->top < 200) || (is(2, c.M) && f->top > 220)) && rat(1) > -5 * cert(1) &&
      1.25f * W() < H() && H() < 1.5f * W()) {
    const int a = test(2), k = test(229), nn = single() ? test(64) : 0, b = test(4);
    if (a == 1 || b == 0 || k != 0 || nn != 0) return RULE_END;
    boost1(1.5f, 15);
    return RULE_END;
  }
  if (is(1, c.l) && ((is(2, c.f) && cert(2) > -5) || (is(3, c.f) && cert(3) > -5)) && f->top > 210) {
    if (test(188, nullptr, 0) != 0) swap_choices(s, is(2, c.f) ? 2 : 3);
    return RULE_END;
  }
  if (is(1, c.f) && cert(1) < -5 && one_large()) return f_rule();
  const std::initializer_list<int32_t> family = {c.digit_0, c.o, c.O, c.commercial_at, c.registered, c.copyright};
  if (any_of(1, family) && cert(1) < -4 && any_of(2, family) && any_of(3, family)) return curved_family();
  return RULE_NEXT;
}

// Promotes 'O' to the head; records holding '0' keep their places.
void SECOND::promote_over_zeros() {
  // Ids shift down by one place while the scores stay with their records. From 0, U, O, D the
  // result is 0, O, U, D: 'U' is carried on until the old place of 'O' takes it. If the list has
  // no 'O', the last carried id drops out.
  int32_t carry = c.O;
  SLINK* p = list()->first();
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    if (e->unichar_id != c.digit_0) {
      const int32_t held = e->unichar_id;
      e->unichar_id = carry;
      if (held == c.O) return;
      carry = held;
    }
    if (p == list()->last) return;
    p = p->next;
  }
}

// The top edge of an 'I' that rises into a serif on the right: reads as '1'.
bool SECOND::serif_test() const {
  const CHOP_OUTLINE* o = f->first;
  OUTLINE_PROFILE profile;
  outline_profile_make(&profile, o, PROFILE_TOP);
  auto v = [&profile](int x) { return outline_profile_value(&profile, PROFILE_TOP, x, false); };
  const int a = o->box_left, b = o->box_right;
  int best = -1, xj = 0, prev = -10;
  // Samples the top profile in steps of 4 and keeps the largest upward jump, with -10 meaning that
  // no sample has been taken yet. The jump must exceed 0.85 of the height, which is more than 136
  // at 160, and must start right of the middle.
  for (int x = a; x < b - 4; x += 4) {
    const int cur = v(x);
    if (prev != -10 && cur - prev > best) {
      best = cur - prev;
      xj = x - 4;
    }
    prev = cur;
  }
  if (!(best > 0.85f * H() && xj > a + static_cast<int16_t>(W()) / 2)) return false;
  int last = v(xj + 4), rise = 0;
  // Right of the jump the edge may not fall, may rise by at most 5 per step of 2, and must gain at
  // least 5 in total. A steeper step or a flat top is not accepted.
  for (int x = xj + 6; x < b - 2; x += 2) {
    const int cur = v(x), d = cur - last;
    if (d < 0 || d > 5) return false;
    rise += d;
    last = cur;
  }
  if (rise < 5) return false;
  // The same check walking left from the foot of the jump: the edge may not drop on the way out
  // and must also climb by 5 or more.
  last = v(xj - 4);
  rise = 0;
  for (int x = xj - 6; x > a + 4; x -= 2) {
    const int cur = v(x);
    if (cur < last) return false;
    rise += cur - last;
    last = cur;
  }
  return rise >= 5;
}

// 'c' against 'e' and 'C' with a single outline; RULE_NEXT goes on.
RULE_OUTCOME SECOND::c_or_e() {
  const float c1 = cert(1), c2 = cert(2), c3 = cert(3);
  // Test 178 decides first. If it is silent, the second test is asked just for a close and
  // confident pair whose rating is under four times the doubt. When 'e' wins without being second,
  // it overwrites the head instead of being swapped in.
  auto t178_step = [&]() {
    int t = test(178);
    if (t == 0) {
      if (!(any_of(2, {c.c, c.e}) && one_large() && c1 - c2 < 1 && c2 > -3 && rat(1) < -4 * c1)) return RULE_END;
      t = test(179);
    }
    if (t == 'c') {
      if (!is(1, c.c)) swap_choices(s, 2);
    } else if (t == 'e' && !is(1, c.e)) {
      if (is(2, c.e))
        swap_choices(s, 2);
      else
        set(1, c.e);
    }
    return RULE_END;
  };
  auto step3 = [&]() {
    // A confident 'c' with 'C' behind it and a third choice more than 2 away is left alone without
    // asking a test.
    if (is(2, c.C) && !is(3, c.c) && c1 > -2 && c1 - c3 > 2 && ratio(rat(1), -c1) < 4) return RULE_END;
    return t178_step();
  };
  if (is(1, c.c)) {
    if (is(2, c.e) && c1 < -1) return step3();
    if (!is(2, c.e) && c1 < -1 && (c1 <= -4 || c1 - c2 > 1.5f)) return step3();
    if (is(2, c.cent) && is(3, c.e) && c1 > -4 && c1 < -1 && c1 - c3 < 2) return step3();
  } else if (is(1, c.e)) {
    if (is(2, c.c) && c1 > -4 && c1 < -1 && c1 - c2 < 2) return t178_step();
    return RULE_NEXT;
  }
  if (any_of(1, {c.c, c.C}) && is(2, c.e) && any_of(3, {c.c, c.C}) && id(3) != id(1) && c1 < -1 && c1 - c2 < 1 &&
      c2 - c3 < 0.75f) {
    // Here the order is C, e, c. The head keeps 'C', 'c' moves ahead of 'e', and the records from
    // the third place on are marked down, so the case pair is left as the main contest.
    if (test(178) == 'c' && is(1, c.C)) {
      const int32_t two = id(2), three = id(3);
      set(2, three);
      set(3, two);
      demote_from(3, 5, 1);
    }
    return RULE_END;
  }
  return RULE_NEXT;
}

void SECOND::demote_from(int k, float r, float cc) const {
  // Places count from 1, so k = 3 spares the first two records. The walk ends at last because the
  // list is a ring.
  int i = 1;
  SLINK* p = list()->first();
  for (;;) {
    if (i++ >= k) demote(static_cast<BLOB_CHOICE*>(p), r, cc, false);
    if (p == list()->last) return;
    p = p->next;
  }
}

// The main answer comes from the return value, with o as a weaker hint. A confirmed '5' gains in
// different ways depending on its lead; a definite 's' is swapped in more freely than the hint
// alone, which needs a lead under 0.75 and similar ratings.
RULE_OUTCOME SECOND::five() {
  uint8_t o = 0, k = 0;
  const int t = test(230, nullptr, 0, 0, &o, &k);
  const float c1 = cert(1), c2 = cert(2);
  BLOB_CHOICE* r1 = rec(1);
  if (t == '5') {
    if (c1 - c2 > 2) {
      r1->certainty = std::min(0.0f, c1 + 1.5f);
      r1->rating -= 5;
    } else if (H() > 139 && c1 - c2 < 1.5f) {
      boost1(1, 5);
    } else if (k == 0) {
      r1->rating = std::max(0.0f, r1->rating - 5);
    }
  } else if (t == '3') {
    promote(c.digit_3);
  } else if (t == 's') {
    if (!is(2, c.section) && c2 > -5 && 1.3f * W() > H()) swap_choices(s, 2);
  } else if (t == 0 && o == 's') {
    if (is(2, c.section)) return RULE_END;
    if (c1 - c2 < 0.75f && c1 > -3 && rat(2) - rat(1) < 2) {
      swap_choices(s, 2);
      boost1(0.5f, 2);
    }
  }
  return RULE_END;
}

// Tries to split the blob into a left part l and a lower right part p, with an optional piece u
// above p. If that works and the right part looks like a separate stem, or the gap is too wide,
// the reading as one 'H' is marked down along with the rest of the list.
RULE_OUTCOME SECOND::letter_h() {
  const int32_t mid = (f->left + f->right) / 2;
  const int32_t n = f->outline_count;
  const CHOP_OUTLINE *l = nullptr, *p = nullptr, *u = nullptr;
  const CHOP_OUTLINE* o1 = f->first;
  const CHOP_OUTLINE* o2 = second();
  if (n == 2) {
    if (o1->box_left < mid && mid < o2->box_left)
      l = o1, p = o2;
    else if (o2->box_left < mid && mid < o1->box_left)
      l = o2, p = o1;
  } else {
    const CHOP_OUTLINE* o3 = o2->next_outline;
    const CHOP_OUTLINE* all[3] = {o1, o2, o3};
    for (int i = 0; i < 3 && !l; ++i) {
      // The two remainders pick the other two outlines. l is set just when both of them start
      // right of the middle and one lies entirely above the other; if they overlap in height the
      // search stops.
      const CHOP_OUTLINE* x = all[(i + 1) % 3];
      const CHOP_OUTLINE* y = all[(i + 2) % 3];
      if (all[i]->box_left == f->left && x->box_left > mid && y->box_left > mid) {
        if (x->box_bottom > y->box_top)
          l = all[i], u = x, p = y;
        else if (y->box_bottom > x->box_top)
          l = all[i], u = y, p = x;
        else
          break;
      }
    }
  }
  if (l && p) {
    const int32_t h = box_height(p);
    if (h > 100 && ratio(static_cast<float>(h), static_cast<float>(box_width(p))) >= 2.9f && p->box_bottom > 55 &&
        p->box_top < 200 && l->box_top > 205 && l->box_bottom > 55 &&
        (n == 2 || (u && p->box_top < u->box_bottom && l->box_right < u->box_left))) {
      demote_all(list(), 10, 2, false);
      return RULE_END;
    }
    if (p->box_left - l->box_right > 0.4f * W() && W() > 0.75f * H()) demote_all(list(), 10, 2, false);
    return RULE_END;
  }
  const bool two_two = n == 2 && two_large();
  if (is(2, c.R)) {
    if (!two_two) return RULE_END;
    if (cert(1) - cert(2) < 1.5f && test(205) == 'R') swap_choices(s, 2);
    return RULE_END;
  }
  if (is(2, c.digit_8) && two_two && cert(1) < -4.5f && f->top >= 277) demote(rec(1), 10, 4, false);
  return RULE_END;
}

RULE_OUTCOME SECOND::eight() {
  const int32_t t = (W() + H()) / 20;
  int n = 0;
  // Leaves at the fourth large outline. The count then steers the rule: one outline may be a '3',
  // two mean a single hole and so perhaps a '6', and three are expected of an '8'.
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline)
    if (box_width(o) > t && box_height(o) > t && ++n == 4) return RULE_END;
  if (n == 1 && single() && test(236) == '3') {
    promote(c.digit_3);
    return RULE_END;
  }
  if (n == 2) {
    if (test(231) != 0) set(1, c.digit_6);
    return RULE_END;
  }
  if (image_type() == 1 && test(131) == '0') promote(c.digit_0);
  if (f->side_mark.part_gap > 0.1f * H() && H() < 1.15f * W() && n == 3 && cert(1) < -5) {
    BLOB_CHOICE* r1 = rec(1);
    r1->certainty -= 4;
    r1->rating = std::max(0.0f, 2 * r1->rating);
    BLOB_CHOICE* r2 = rec(2);
    // Derived from the values just written to the first record, so the order matters. A first
    // certainty of -6 becomes -10 and the second record gets -14; a rating of 20 becomes 40 and
    // the second gets 80.
    r2->certainty = std::min(0.0f, r1->certainty - 4);
    r2->rating = std::max(0.0f, 2 * r1->rating);
  }
  return RULE_END;
}

RULE_OUTCOME SECOND::one() {
  const float c1 = cert(1), c2 = cert(2);
  if (c1 - c2 > 1.5f) {
    const int t = test(145, nullptr, 0);
    if (t == 't') {
      promote(c.t);
      return RULE_END;
    }
    if (t != 0) return RULE_END;
  }
  if (test(60) == 'n') {
    demote_all(list(), 15, 3, false);
    return RULE_END;
  }
  if (is(2, c.x) && c2 < -5 && H() > 1.5f * W()) {
    const int t = test(181);
    if (t == 'x') return RULE_END;
    // Starts behind the head, so the alternatives are marked down and '1' keeps its scores. When
    // the test is undecided and the blob is low, stands at 61 or higher and has a certainty of at
    // least -4, the head is marked down too.
    SLINK* p = list()->first();
    while (p != list()->last) {
      p = p->next;
      demote(static_cast<BLOB_CHOICE*>(p), 7, 1.5f, true);
    }
    if (t == 0 && H() <= 124 && f->bottom >= 61 && c1 >= -4) demote(rec(1), 7, 1.5f, true);
    return RULE_END;
  }
  if ((is(2, c.T) && is(3, c.T) && is(4, c.T)) || (is(2, c.question) && is(3, c.question) && is(4, c.question)))
    return RULE_END;
  if (char_known(c.digit_7) && test(98) == '7' && test(197) == 0 && (f->bottom < 60 || test(62) == 0)) {
    promote(c.digit_7);
    BLOB_CHOICE* r1 = rec(1);
    r1->certainty = std::min(0.0f, r1->certainty / 3);
    r1->rating = std::max(0.0f, r1->rating / 3);
  }
  return RULE_END;
}

bool SECOND::bracket(int k) const {
  return any_of(k, {c.left_paren, c.right_paren, c.left_brace, c.right_brace, c.left_bracket, c.right_bracket});
}

RULE_OUTCOME SECOND::brackets_rule() {
  bool to_three = false;
  if (!bracket(1)) {
    if (is(1, c.backslash) && is(2, c.right_paren) && f->bottom <= 39 && H() >= 161) {
      swap_choices(s, 2);
      return RULE_END;
    }
    to_three = true;
  }
  if (!to_three && bracket(2)) {
    // The division relies on the caller, which enters with a non-zero width. As an integer
    // quotient, 3 covers heights from three up to just under four widths.
    if (H() / W() != 3 && cert(1) > -5.5f) return RULE_END;
    const int t = test(200);
    if (t == 2) {
      boost1(1, 5);
      return RULE_END;
    }
    if (t == 1) return RULE_END;
  }
  int32_t x = c.l;
  const int32_t span = f->top - f->bottom;
  // A slim blob with its base line between 55 and 73 and a height of 118 to 136 becomes 'i'.
  // Others become 'l' unless they reach below 45 or are higher than 191, where the bracket reading
  // is kept.
  if (static_cast<float>(W()) / f->scale < 4.0f && f->bottom >= 55 && f->bottom <= 73 && span >= 118 && span <= 136) {
    x = c.i;
  } else if (f->bottom < 45 || H() > 191) {
    return RULE_END;
  }
  // Must be taken before the promotions, since they move the ids in these places.
  const bool three = id(1) != id(3);
  promote(x);
  promote_to(c.I, 2);
  if (three) promote_to(c.digit_1, 3);
  return RULE_END;
}

RULE_OUTCOME SECOND::stroke_choice(bool second_alternative) {
  const float c1 = cert(1), c2 = cert(2), c3 = cert(3);
  // c1 and c2 were read before the swap, so the boost depends on how close the two choices were
  // originally, not on the new order.
  auto swap_boost = [&] {
    swap_choices(s, 2);
    if (c1 - c2 < 1) boost1(1, 5);
    return RULE_END;
  };
  if (!(second_alternative && test(71) == 'I')) {
    const int p = test(150, nullptr, 1);
    if (p == 'l') {
      if (is(1, c.l) || (is(1, c.digit_1) && c1 > -2.5f && c1 - c2 > 1)) return RULE_END;
      return swap_boost();
    }
    if (p == '1') {
      if (is(1, c.digit_1)) return RULE_END;
      return swap_boost();
    }
    if (!(is(2, c.l) && p == 0 && is(3, c.I))) return RULE_END;
    if (c3 > -5 && c2 - c3 < 0.5f && test(71) == 'I') {
      const int32_t old = id(1);
      set(1, c.I);
      set(3, old);
      // The 'I' taken from third place is boosted when its box lies outside the band of 59 to 69
      // at the bottom or 187 to 197 at the top. A blob that fits this band at both ends has a
      // doubtful height for a capital and is marked down instead.
      if (f->bottom < 59 || f->bottom > 69 || f->top < 187 || f->top > 197) {
        if (c1 - c3 < 1) boost1(1, 5);
      } else {
        demote(rec(1), 3, 1, true);
      }
    }
    return RULE_END;
  }
  if (is(1, c.I)) return RULE_END;
  return swap_boost();
}

RULE_OUTCOME SECOND::round_pairs() {
  const float c1 = cert(1), c2 = cert(2);
  const int a = test(160), b = test(157);
  if (H() <= 139 && f->bottom > 59) {
    const int v = test(70);
    // An 'a' needs support from the roundness tests: the second must say 'o' and the first must
    // not contradict it. A 'u' with a certainty of -5 or better is not overturned.
    if (v == 'a') {
      if (!((a == 'o' || a == 0) && b == 'o' && !(is(1, c.u) && c1 >= -5))) return RULE_END;
      promote(c.a);
      boost1(1, 5);
      return RULE_END;
    }
    if (v != 0) return RULE_END;
  }
  (void)c2;
  if ((a != 'o' && b != 'o') || test(119, nullptr, 1) != 0) return RULE_END;
  promote(c.o);
  return RULE_END;
}

RULE_OUTCOME SECOND::group_e_last() {
  const float c1 = cert(1), c2 = cert(2), r1 = rat(1);
  const int32_t n = f->outline_count;
  const bool two_two = n == 2 && two_large();
  const bool one_one = single() && one_large();
  if (is(1, c.c) && two_two && is(2, c.e) && c1 > -4 && c1 - c2 < 2) {
    const CHOP_OUTLINE* a = f->first->box_left == f->left ? f->first : second();
    const CHOP_OUTLINE* b = a == f->first ? second() : f->first;
    // xa becomes the rightmost point of the left outline in its upper half. A second outline that
    // starts left of it and more than 0.4 of the height above the bottom lies within the upper
    // bowl, which speaks for 'e'. The start value far to the left makes the check fail if no point
    // was found.
    const int32_t y0 = f->bottom + static_cast<int16_t>(H()) / 2;
    int32_t xa = f->left - 100;
    for_each_edge(a, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      if (p->y >= y0) xa = std::max<int32_t>(xa, p->x);
    });
    if (b->box_left < xa && b->box_bottom > f->bottom + 0.4f * H()) swap_choices(s, 2);
    return RULE_END;
  }
  if (any_of(1, {c.c, c.e, c.C}) && single() && f->large_count != 2 && c_or_e() == RULE_END) return RULE_END;
  if (is(1, c.c) && one_large() && n == 2 && is(2, c.e) && c1 > -4 && c1 - c2 < 1) {
    if (test(180) == 'e' && char_known(c.e) && char_known(c.c)) {
      set(1, c.e);
      set(2, c.c);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (any_of(1, {c.w, c.W}) && f->large_count >= 2 && any_of(2, {c.w, c.W}) && c1 > -5) {
    int32_t g = -1;
    // For each outline this finds the gap to its nearest neighbour, negative when they overlap,
    // and g keeps the largest. Pieces at 0 to 40 and 60 to 100 give 60 - 40 = 20, which at a
    // height of 150 exceeds 15, so the blob is too loose to be one 'w'.
    for (const CHOP_OUTLINE* p = f->first; p; p = p->next_outline) {
      int32_t least = INT32_MAX;
      for (const CHOP_OUTLINE* q = f->first; q; q = q->next_outline)
        if (q != p)
          least = std::min<int32_t>(least, std::max(p->box_left, q->box_left) - std::min(p->box_right, q->box_right));
      if (least == INT32_MAX || least == W()) continue;
      g = std::max(g, least);
    }
    if (g >= 0.1f * H()) demote_all(list(), 10, 2, false);
    return RULE_END;
  }
  if (is(1, c.Q) && f->large_count == 2 && is(2, c.G) && f->top <= 199 && (c1 < -5 || c1 - c2 < 1)) {
    if (test(160) != 'o' || test(157) != 'o') return RULE_END;
    int32_t x = c.o;
    if (f->bottom >= 60 && H() <= 139 && H() <= 0.95f * W() && test(70) == 'a') x = c.a;
    if (!char_known(x)) return RULE_END;
    promote(x);
    if (cert(1) - cert(2) < 1) boost1(1, 5);
    return RULE_END;
  }
  if (is(1, c.o) && is(2, c.c) && single() && c1 > -4 && c1 - c2 < 1) {
    if (test(158) == 'c') {
      swap_choices(s, 2);
      boost1(0.5f, 2);
    }
    return RULE_END;
  }
  if (is(1, c.m) && ((one_large() && c1 > -7 && c1 < -5) || (one_large() && c1 >= -5 && c1 < -4 && H() > 1.15f * W()) ||
                     (f->large_count >= 2 && c1 > -7 && c1 < -4))) {
    if (test(159) != 0) return RULE_END;
    if (single()) {
      const int t = test(64);
      if (t == 'n' && char_known(c.n)) {
        promote(c.n);
        return RULE_END;
      }
      if (t != 0) return RULE_END;
    }
    demote_all(list(), 10, 2, false);
    return RULE_END;
  }
  if (is(1, c.digit_9) && is(2, c.u) && n == 2 && c1 < -4 && c1 - c2 < 1) {
    const CHOP_OUTLINE* p = f->first->box_left == f->left ? second() : f->first;
    // The right piece ends more than a third of the height above the bottom, so the second choice
    // 'u' is replaced by 'g' while '9' stays first.
    if (p->box_bottom > f->bottom + static_cast<int16_t>(H()) / 3) set(2, c.g);
    return RULE_END;
  }
  if (any_of(1, {c.s, c.S}) && any_of(2, {c.s, c.S}) && single() && c1 < -2 && c1 - c2 < 2 && c1 - cert(3) > 2) {
    if (test(230) == 's') {
      // Both cases of the letter gain equally, which strengthens the pair against the rest of the
      // list and leaves the choice between them open.
      BLOB_CHOICE *a = rec(1), *b = rec(2);
      a->certainty = std::min(0.0f, a->certainty + 1);
      a->rating /= 2;
      b->rating /= 2;
      b->certainty = std::min(0.0f, b->certainty + 1);
    }
    return RULE_END;
  }
  if (is(1, c.digit_5) && any_of(2, {c.s, c.S, c.section}) && single() && (c1 < -2 || c1 - c2 < 1)) {
    const float d = c1 - c2;
    // When the lead is from 0.75 to 2 and the rating is not above three times the doubt, the '5'
    // is left to the rules that follow.
    if (d < 0.75f || d > 2 || r1 > -3 * c1) return five();
  }
  if (is(1, c.H) && c1 < -4 && (n == 2 || n == 3)) return letter_h();
  if (is(1, c.digit_8) && any_of(2, {c.G, c.S, c.B}) &&
      ((c1 < -3 && c1 - c2 < 1) || (c1 < -2 && one_one && r1 > -3 * c1)))
    return eight();
  if (is(1, c.less_than) && single() && c1 < -3) {
    if (test(198, nullptr, 0) == '(') {
      // The box decides between the two open curves: a top of 183 to 201 with a bottom of 55 to 73
      // gives 'c', any other position the parenthesis. A 'c' that is too narrow, under 31 wide at
      // a height of 130, then marks the list down.
      const int32_t x =
          f->top >= 183 && f->top <= 201 && f->bottom >= 55 && f->bottom <= 73 ? c.c : c.left_paren;
      if (!char_known(x)) return RULE_END;
      promote(x);
      if (rec(1)->unichar_id == c.c && W() < static_cast<int32_t>(0.24f * H())) demote_all(list(), 3, 1, false);
    }
    return RULE_END;
  }
  if (is(1, c.greater_than) && single() && c1 < -3) {
    if (test(199, nullptr, 0) == ')') promote(c.right_paren);
    return RULE_END;
  }
  if (is(1, c.l) && single() && c1 > -4 &&
      ((is(2, c.I) && c1 - c2 < 1.5f) || (is(2, c.digit_1) && is(3, c.I) && c1 - cert(3) < 1.5f))) {
    if (test(71) == 'I') swap_choices(s, is(2, c.I) ? 2 : 3);
    return RULE_END;
  }
  if (any_of(1, {c.l, c.I, c.digit_1}) && (is(2, c.i) || is(3, c.i)) &&
      (c1 - c2 < 1 || (c1 < -6 && c1 - c2 < 2)) && two_two) {
    const CHOP_OUTLINE* l = f->first->box_bottom == f->bottom ? f->first : second();
    const CHOP_OUTLINE* u = l == f->first ? second() : f->first;
    // The same dot condition as in dotted_i(): the upper piece starts above both the stem and 190
    // and is lower than a quarter of the height.
    if (u->box_bottom > std::max<int32_t>(l->box_top, 190) && box_height(u) < H() / 4) {
      swap_choices(s, is(2, c.i) ? 2 : 3);
      if (cert(1) < -6) halve(rec(1));
    }
    return RULE_END;
  }
  if (is(1, c.digit_1) && one_one && c1 > -5 && c2 <= -5 &&
      (c1 - c2 > 1.5f ||
       (c1 - c2 > 1 && is(2, c.i) && c1 < -3 && r1 < -3 * c1 && 0.5f * H() < W() && W() < 0.8f * H())))
    return one();
  if (is(1, c.digit_7) && is(2, c.question) && two_two && c1 - c2 < 4) {
    if (test(153) == '?') promote(c.question);
    return RULE_END;
  }
  if (is(1, c.i) && is(2, c.t) && one_one && c2 > -5 && c1 - c2 < 1 && rat(2) < -4 * c2) {
    if (f->top > 209) swap_choices(s, 2);
    return RULE_END;
  }
  if (any_of(1, {c.e, c.a}) && two_two) {
    // A '6' must be above -5, less than 1 behind the head, and have a rating below five times its
    // doubt, so at -3 below 15.
    auto six = [&](int k) { return is(k, c.digit_6) && cert(k) > -5 && c1 - cert(k) < 1 && rat(k) < -5 * cert(k); };
    if (six(2) || six(3)) {
      if (test(155) == '6' && char_known(c.digit_6)) {
        promote(c.digit_6);
        if (is(1, c.e) && is(2, c.digit_6) && cert(1) - cert(2) < 1) boost1(1, 5);
      }
      return RULE_END;
    }
  }
  if (any_of(1, {c.u, c.U}) && any_of(2, {c.u, c.U}) && one_one && c2 > -5 && c1 - c2 < 1.5f &&
      (rec(3) == rec(1) || c2 - cert(3) > 1.5f)) {
    if (test(196) == 'u') {
      boost1(1, 5);
      boost(rec(2), 1, 5);
    }
    return RULE_END;
  }
  if (one_one) {
    const int32_t w = W(), h = H();
    if (!any_of(1, {c.l, c.I, c.i, c.digit_1, c.vertical_bar}) && w != 0 && h > 110 && c1 < -5 && h / w > 2 &&
        f->instance->script_class == 2 && !any_of(2, {c.l, c.I, c.i, c.vertical_bar, c.digit_1}))
      return brackets_rule();
    if (any_of(1, {c.left_bracket, c.right_bracket}) && w != 0 && c1 < -4 &&
        ((h > 139 && ratio<float>(h, w) >= 3.5f) || (h > 119 && h <= 139 && ratio<float>(h, w) >= 4)) &&
        any_of(2, {c.I, c.l, c.digit_1}) && c2 < -5.5f && (c1 < -5.5f || c1 - c2 >= 1.5f)) {
      const int t = test(200);
      if (t == 2 || (t == 1 && c1 < -5.5f))
        boost1(1, 5);
      else if (t == 1)
        boost1(0.5f, 2);
      return RULE_END;
    }
    if ((is(1, c.Z) && is(2, c.digit_2) && c2 > -4 && c1 - c2 < 0.75f) ||
        (is(1, c.z) && is(2, c.digit_2) && c2 > -4 && c1 - c2 < 1.5f)) {
      const int t = test(108);
      // An undecided answer still yields '2' when the blob is at least 1.7 times as high as wide;
      // 'z' and '7' answers are exempt from that shortcut.
      if (t == '2' || (t != '7' && t != 'z' && ratio<float>(h, w) >= 1.7f)) {
        swap_choices(s, 2);
        boost1(1, 5);
      } else if (t == '7') {
        promote(c.digit_7);
      }
      return RULE_END;
    }
    auto close2 = [&] { return c1 - c2 < 1 || (c2 > -5 && c1 - c2 < 3 && ratio(rat(2), -c2) < 5); };
    const bool first_alt = any_of(1, {c.l, c.digit_1}) && any_of(2, {c.l, c.digit_1}) && close2();
    const bool second_alt =
        is(1, c.digit_1) && is(2, c.I) && is(3, c.l) && c2 - cert(3) < 0.5f && close2();
    // The argument is true just for the order 1, I, l, where the 'I' in second place gets its own
    // test first.
    if (first_alt || second_alt) return stroke_choice(!first_alt);
    if (any_of(1, {c.l, c.I}) && any_of(2, {c.l, c.I}) && c2 > -5 && c1 - c2 < 3 && ratio(rat(2), -c2) < 5) {
      if (test(71) == 'I' && char_known(c.I)) {
        promote(c.I);
        if (c1 - c2 < 1) boost1(1, 5);
        return RULE_END;
      }
      if (char_known(c.digit_1) && test(150, nullptr, 1) == '1') {
        promote(c.digit_1);
        if (c1 - c2 < 1) boost1(1, 5);
        return RULE_END;
      }
      if (is(1, c.I) && serif_test()) promote(c.digit_1);
      return RULE_END;
    }
  }
  if (any_of(1, {c.q, c.Q, c.c, c.o, c.G, c.a, c.u}) && two_two && H() < 0.95f * W() && c1 < -4 && c1 - c2 < 1 &&
      f->top <= 199 && any_of(2, {c.q, c.Q, c.c, c.o, c.G, c.a}))
    return round_pairs();
  if (is(1, c.vertical_bar) && id(3) != id(1) && one_one && W() != 0 && H() / W() > 3 && c1 > -4 &&
      !any_of(2, {c.l, c.I, c.digit_1, c.i})) {
    // The quotient is an integer, so 4 covers heights from four up to just under five widths. Such
    // a blob with a low top and a bottom at 70 or lower becomes 'i'; otherwise the bar stays first
    // and 'l' and 'I' fill the next two places.
    if (f->top <= 192 && H() / W() == 4 && f->bottom <= 70) {
      promote(c.i);
      promote_to(c.l, 2);
      promote_to(c.I, 3);
    } else {
      promote_to(c.l, 2);
      promote_to(c.I, 3);
    }
    return RULE_END;
  }
  return RULE_NEXT;
}

}  // namespace

// Picks the entry rules by outline counts and leaves the remaining cases to group_e(). The grave
// check comes first because any blob with one large outline may be such a mark. curved() and
// letter_e() close the block on each path, so the certainty limits here decide which blobs still
// reach the general rules.
RULE_OUTCOME shape_rules_second_block(SHAPE_RULE_FRAME* f) {
  SECOND r(f);
  const bool one_large = f->large_count == 1;
  if (one_large && r.grave() == RULE_END) return RULE_END;
  if (one_large && f->outline_count >= 2) {
    if (r.group_d() == RULE_END) return RULE_END;
  } else if (f->outline_count == 1) {
    if (r.c_or_g() == RULE_END || r.slash() == RULE_END) return RULE_END;
    if (one_large && r.group_d() == RULE_END) return RULE_END;
  } else if (f->large_count >= 2) {
    if (r.any_of(1, {r.c.u, r.c.n, r.c.U}) && r.cert(1) > -5) return r.curved();
    if (r.is(1, r.c.c) && r.cert(1) > -5 && r.any_of(2, {r.c.u, r.c.n, r.c.U}) && r.cert(1) - r.cert(2) < 1)
      return r.curved();
    if (r.is(1, r.c.E) && r.cert(1) > -5) return r.letter_e();
  }
  return r.group_e();
}
