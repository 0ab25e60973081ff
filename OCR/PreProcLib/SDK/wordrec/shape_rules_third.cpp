// Third block of the main shape rules: lower-case pairs (n/h/u/m, o/a/d/q/g,
// b/p/h, i/j/l/r, v/y, x/X and the other case pairs), strokes and
// punctuation against letters, and digits against letters. Every rule that
// changes the list ends the chain.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "ccstruct/statistics.h"
#include "wordrec/choice_effects.h"
#include "wordrec/outline_profile.h"
#include "wordrec/edge_steps.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_rules.h"

using shape_rule_kit::RULES;
using shape_rule_kit::box_height;
using shape_rule_kit::box_width;
using shape_rule_kit::ratio;

namespace {

// The cast is unchecked, so p has to be a link of a BLOB_CHOICE list. The walks in this file start
// from list()->first(), which keeps that true.
BLOB_CHOICE* element(SLINK* p) { return static_cast<BLOB_CHOICE*>(p); }

// Holds the rules of this block as const methods over one SHAPE_RULE_FRAME. The run_* methods are
// chains of guarded rules: a guard looks at the top ids, certainties, ratings and box size, then
// asks test(n) for a closer look at the shape. Once a guard matches, the rule normally returns
// RULE_END even if its tests leave the list alone, so a later rule cannot reconsider the blob. The
// order of the rules is therefore part of their meaning.
struct THIRD : RULES {
  // Taken at construction, before any rule can alter choice 1, and read by boost_from_entry. c1()
  // in contrast reads the certainty at the moment of the call.
  const float entry_c1;
  explicit THIRD(SHAPE_RULE_FRAME* frame) : RULES(frame), entry_c1(frame->slots->rec[1]->certainty) {}

  BLOB_CHOICE_LIST* list() const { return s->list; }
  const CHOP_OUTLINE* first() const { return f->first; }
  const CHOP_OUTLINE* second() const { return f->first->next_outline; }
  int outlines() const { return f->outline_count; }
  // Both counts must equal n, so a blob with n large outlines and an extra speck fails. Rules that
  // tolerate specks compare outline_count or large_count by themselves.
  bool counts(int n) const { return f->outline_count == n && f->large_count == n; }
  double dW() const { return static_cast<double>(W()); }
  double dH() const { return static_cast<double>(H()); }
  float c1() const { return cert(1); }
  float r1() const { return rat(1); }
  bool known(int32_t x) const { return char_known(x); }
  void promote(int32_t x) const { ::promote(list(), x); }
  void promote_to(int32_t x, int k) const { ::promote_to(list(), x, k); }
  void boost1(float cc, float r) const { ::boost(rec(1), cc, r); }
  void halve1() const { ::halve(rec(1)); }
  void demote_all(float r, float cc, bool clamped = false) const { ::demote_all(list(), r, cc, clamped); }
  // Both ends are included: any_in(2, 4, ch) looks at choices two, three and four.
  bool any_in(int from, int to, int32_t ch) const {
    for (int k = from; k <= to; ++k)
      if (is(k, ch)) return true;
    return false;
  }
  // The boost measured from the certainty choice 1 had when the block began.
  void boost_from_entry(float cc, float r) const {
    BLOB_CHOICE* b = rec(1);
    const float v = entry_c1 + cc;
    b->certainty = v < 0 ? v : 0;
    const float w = b->rating - r;
    b->rating = w > 0 ? w : 0;
  }
  // The constant comes off the rating before the halving: with k = 10 a rating of 50 becomes 20,
  // and a rating of 8 becomes 0 rather than -1. Certainty is simply halved, so -3 becomes -1.5.
  void halve_after(float k) const {
    BLOB_CHOICE* b = rec(1);
    const float v = b->certainty * 0.5f, w = (b->rating - k) * 0.5f;
    b->certainty = v < 0 ? v : 0;
    b->rating = w > 0 ? w : 0;
  }
  // Both ids are read before either is written, since the first set would otherwise destroy the
  // value the second one needs.
  void swap_pair(int j, int k) const {
    const int32_t a = id(j), b = id(k);
    set(j, b);
    set(k, a);
  }
  // Choices a b c d become b c d a. All four ids are saved first because each set overwrites an id
  // that a neighbour still needs.
  void rotate_up() const {
    const int32_t a = id(1), b = id(2), cc = id(3), d = id(4);
    set(1, b);
    set(2, cc);
    set(3, d);
    set(4, a);
  }
  // The walk steps to the next link before it demotes, which spares the first choice and makes a
  // one-element list a no-op. The list is a ring, so the end is recognised by comparing with last,
  // not by a null link.
  void demote_all_but_first(float r, float cc) const {
    if (!list() || list()->is_empty()) return;
    SLINK* p = list()->first();
    while (p != list()->last) {
      p = p->next;
      ::demote(element(p), r, cc, false);
    }
  }
  // x takes the first 'r''s place and the ids below move down one, up to a
  // later x (overwritten) or the end.
  void insert_at_first_r(int32_t x) const {
    if (!known(x) || !list() || list()->is_empty()) return;
    int32_t carry = x;
    SLINK* p = list()->first();
    for (;;) {
      BLOB_CHOICE* e = element(p);
      // carry still equals x until an r is met, so earlier entries are skipped. After that carry
      // holds a displaced id and each entry is exchanged with it, until an old x comes back into
      // carry and the shifting stops.
      if (carry != x || (known(c.r) && e->unichar_id == c.r)) {
        const int32_t old = e->unichar_id;
        e->unichar_id = carry;
        carry = old;
      }
      if (p == list()->last) break;
      p = p->next;
    }
  }

  // Outline selections of two-outline blobs.
  const CHOP_OUTLINE* lower() const { return first()->box_bottom == f->bottom ? first() : second(); }
  const CHOP_OUTLINE* upper() const { return lower() == first() ? second() : first(); }
  // Chosen by the left edge alone. For a letter with a hole this gives the contour and the hole,
  // but for two pieces side by side it gives the left and the right piece, and some rules use it
  // that way.
  const CHOP_OUTLINE* outer() const { return first()->box_left == f->left ? first() : second(); }
  const CHOP_OUTLINE* inner() const { return outer() == first() ? second() : first(); }
  bool spans(const CHOP_OUTLINE* o) const { return o && o->box_left == f->left && o->box_right == f->right; }
  // P spans the blob's width, Q is the other outline; false when neither spans.
  bool spanning_pair(const CHOP_OUTLINE** p, const CHOP_OUTLINE** q) const {
    if (spans(first())) {
      *p = first(), *q = second();
    } else if (spans(second())) {
      *p = second(), *q = first();
    } else {
      return false;
    }
    return *q != nullptr;
  }
  // Looks for one straight vertical edge step longer than two thirds of the blob's height: with H
  // = 150 a step of 101 counts and one of 100 does not. The direction of the step is ignored.
  bool long_vertical_step() const {
    const int32_t limit = (2 * H()) / 3;
    bool found = false;
    for (const CHOP_OUTLINE* o = first(); o && !found; o = o->next_outline)
      for_each_point(o, [&](const EDGE_POINT* p) {
        if (p->step_x == 0 && abs(p->step_y) > limit) found = true;
      });
    return found;
  }
  // t70 only for a low, not too flat blob.
  int test70_when_low() const {
    return H() <= 139 && f->bottom > 59 && !(dH() > 0.95 * dW()) ? test(70) : 0;
  }

  bool three_strokes() const;
  int32_t column_gap() const;
  void profile_a() const;
  RULE_OUTCOME q_or_9() const;
  RULE_OUTCOME stroke_and_r() const;
  RULE_OUTCOME two_outline_a() const;
  RULE_OUTCOME p_o_b() const;
  RULE_OUTCOME step_p() const;
  RULE_OUTCOME step_n() const;
  RULE_OUTCOME step_m() const;
  RULE_OUTCOME step_d() const;

  RULE_OUTCOME run_1_to_12() const;
  RULE_OUTCOME run_13_to_24() const;
  RULE_OUTCOME run_25_to_37() const;
  RULE_OUTCOME run_38_to_50() const;
  RULE_OUTCOME run_51_to_62() const;
  RULE_OUTCOME run_63_to_75() const;
};

// Looks for a left, a middle and a right upright, each more than 1.5 times as tall as wide, with a
// clear gap between them. Pieces are sorted by which edge of the blob they touch, and a later
// qualifying piece replaces an earlier one in the same role.
bool THIRD::three_strokes() const {
  const CHOP_OUTLINE *L = nullptr, *M = nullptr, *R = nullptr;
  for (const CHOP_OUTLINE* o = first(); o; o = o->next_outline) {
    const double h = box_height(o);
    // The right edge is tested first, so an outline that spans the whole blob is judged as a
    // right-hand piece and never as a left one.
    if (o->box_right == f->right) {
      if (h > 1.5 * (f->right - o->box_left)) R = o;
    } else if (o->box_left == f->left) {
      if (h > 1.5 * (o->box_right - f->left)) L = o;
    } else if (h > 1.5 * box_width(o)) {
      M = o;
    }
  }
  if (!L || !M || !R) return false;
  // One gap is enough: in a blob 100 wide, gaps of 3 and 11 pass.
  return std::max(M->box_left - L->box_right, R->box_left - M->box_right) > 0.1 * dW();
}

// Finds the widest run of columns that no outline's box covers. Boxes are projected, not ink, so
// an opening inside a single outline does not show. Columns count from the blob's left edge and
// are cut off at 512, the size of the array.
int32_t THIRD::column_gap() const {
  uint8_t marked[512] = {};
  for (const CHOP_OUTLINE* o = first(); o; o = o->next_outline)
    for (int32_t x = std::max(0, o->box_left - f->left); x < std::min(512, o->box_right - f->left); ++x)
      marked[x] = 1;
  int32_t run = 0, best = -1;
  for (int32_t x = 0; x < std::min(W(), 512); ++x) {
    if (!marked[x]) {
      ++run;
    } else {
      // A run is recorded only when a covered column closes it, so blank columns at the right end
      // do not count. Boxes over columns 0 to 9 and 25 to 40 give 15; with no gap the result stays
      // -1, which fails a caller's comparison with a positive width.
      if (run > 0 && run > best) best = run;
      run = 0;
    }
  }
  return best;
}

// A one-storey 'a' read as 'o': straight left side, a deep right notch in
// the middle and closed ends.
void THIRD::profile_a() const {
  const int32_t w = W(), h = H();
  // The shorter side must exceed 0.87 of the longer, cut to an integer: at 120 by 130 the limit is
  // 113, so it passes. The narrow bands for top and bottom also fix the height at 122 or more,
  // which leaves room for the row ranges used below.
  if (!(std::min(w, h) > static_cast<int32_t>(0.87 * std::max(w, h)) && f->large_count == 2 &&
        shape_rule_kit::in_range(f->top, 189, 195) && shape_rule_kit::in_range(f->bottom, 61, 67)))
    return;
  const CHOP_OUTLINE* o = first();
  OUTLINE_PROFILE profile = {};
  outline_profile_make(&profile, o, PROFILE_LEFT | PROFILE_RIGHT);
  HISTOGRAM a, b;
  // The range is one wider than the blob on both sides, and values are clamped to -w..w before
  // they are added, so an extreme profile value cannot fall outside the histogram.
  if (a.init(-w - 1, w + 1) != ENGINE_OK || b.init(-w - 1, w + 1) != ENGINE_OK) return;
  auto side = [&](int code, int y) { return outline_profile_value(&profile, code, y, false); };
  // The rows nearest the top and bottom are left out, so the curved ends do not influence the
  // modes. Rows without a profile value are not counted.
  for (int y = o->box_bottom + 7; y < o->box_top - 6; ++y) {
    const int v1 = side(PROFILE_LEFT, y), v2 = side(PROFILE_RIGHT, y);
    if (v1 != kOutlineProfileNone) a.add(std::clamp(v1, -w, w), 1);
    if (v2 != kOutlineProfileNone) b.add(std::clamp(v2, -w, w), 1);
  }
  // Each mode stands for the usual position of that side and must be backed by more than 20 rows,
  // otherwise the side is not straight enough to judge.
  const int32_t ma = a.mode(), mb = b.mode();
  if (!(a.pile_count(ma) > 20 && b.pile_count(mb) > 20)) return;
  int n = 0, na = 0, nb = 0;
  for (int y = o->box_bottom + h / 3; y <= o->box_top - h / 3; ++y) {
    ++n;
    if (abs(side(PROFILE_LEFT, y) - ma) <= 4) ++na;
    if (abs(side(PROFILE_RIGHT, y) - mb) <= 4) ++nb;
  }
  // In the middle third more than 70 percent of the rows must lie within 4 of the mode, on both
  // sides. A height of 122 gives 43 rows, so 31 must agree. The left mode must also be near zero
  // and the right one above 8, which is the notch.
  if (!(10 * na > 7 * n && 10 * nb > 7 * n && ma <= 4 && mb > 8)) return;
  // Minimum right-hand values of the bottom 22 rows, the middle and the top 22 rows. The ends pass
  // below 4, or up to 15 if they are at most half the middle: with mid = 21 an end of 10 passes
  // and 11 fails.
  int32_t lo = INT32_MAX, mid = INT32_MAX, hi = INT32_MAX;
  for (int y = o->box_bottom; y <= o->box_bottom + 21; ++y) lo = std::min(lo, side(PROFILE_RIGHT, y));
  for (int y = o->box_bottom + 42; y < o->box_top - 41; ++y) mid = std::min(mid, side(PROFILE_RIGHT, y));
  for (int y = o->box_top - 21; y <= o->box_top; ++y) hi = std::min(hi, side(PROFILE_RIGHT, y));
  if ((hi < 4 || (hi <= 15 && mid / 2 >= hi)) && (lo < 4 || (lo <= 15 && mid / 2 >= lo)) && mid > 10) {
    promote(c.a);
    halve1();
  }
}

// Decides between Q, 9, O, 0 and g for a round blob with two outlines. The caller guarantees that
// the first two choices are Q and 9 in either order, and the id moves below depend on that.
RULE_OUTCOME THIRD::q_or_9() const {
  const int a = test(160), b = test(157), ff = test(161), d = test(203, nullptr, 0), e = test(191);
  if ((a == 'o' || b == 'o') && ff == 'o' && d == 0 && e == 0) {
    promote(c.O);
    return RULE_END;
  }
  // The 9 is confirmed by pushing its rivals down instead of raising it. The pointer comparisons
  // stop a record that fills several slots from being demoted twice.
  if ((a == 0 || b == 0) && ff == 0 && d == '9' && e == 0 && is(1, c.digit_9) && r1() > 20) {
    demote(rec(2), 10, 5, true);
    if (rec(3) != rec(1) && rec(3) != rec(2)) demote(rec(3), 10, 5, true);
    if (rec(4) != rec(1) && rec(4) != rec(2) && rec(4) != rec(3)) demote(rec(4), 10, 5, true);
    return RULE_END;
  }
  if (any_in(2, 4, c.g)) {
    // A g needs its hole high up: with H = 150 and a bottom of 30 the hole must start above 80.
    // Otherwise the list stays as it is and the chain still ends.
    if (!(inner()->box_bottom > f->bottom + H() / 3)) return RULE_END;
    // g takes the place of Q, and Q goes to where g stood. If 9 leads, it keeps the first place
    // and g becomes second: 9 Q x g turns into 9 g x Q.
    if (is(1, c.Q)) {
      set(1, c.g);
      set(is(2, c.g) ? 2 : (is(3, c.g) ? 3 : 4), c.Q);
    } else {
      set(2, c.g);
      set(is(3, c.g) ? 3 : 4, c.Q);
    }
    return RULE_END;
  }
  if (image_type() == 1 && is(1, c.digit_9) && c1() - cert(2) < 1 && dH() > 1.4 * dW()) {
    const CHOP_OUTLINE *p, *q;
    if (!spanning_pair(&p, &q)) return RULE_END;
    // The hole has to cover the central 40 percent of the outer outline: for an outline from 0 to
    // 100 it must reach above 70 and below 30. A 9 has its hole in the upper part only, so a long
    // central hole means 0.
    if (q->box_top > (7 * p->box_top + 3 * p->box_bottom) / 10 &&
        q->box_bottom < (7 * p->box_bottom + 3 * p->box_top) / 10 && box_height(q) > 1.6 * box_width(q))
      promote(c.digit_0);
  }
  return RULE_END;
}

RULE_OUTCOME THIRD::stroke_and_r() const {
  const bool strokes_known = known(c.r);
  bool noted_l = false, noted_I = false;
  if (list() && !list()->is_empty()) {
    SLINK* p = list()->first();
    for (;;) {
      BLOB_CHOICE* e = element(p);
      if (known(c.l) && e->unichar_id == c.l)
        noted_l = true;
      else if (known(c.I) && e->unichar_id == c.I)
        noted_I = true;
      if (strokes_known && e->unichar_id == c.r) {
        SLINK* nx = p == list()->last ? list()->first() : p->next;
        const int32_t y = element(nx)->unichar_id;
        const bool stroke = (known(c.i) && y == c.i) || (known(c.l) && y == c.l) || (known(c.I) && y == c.I) ||
                            (known(c.vertical_bar) && y == c.vertical_bar);
        if (y == id(1) || !stroke) break;
        e->unichar_id = y;
        element(nx)->unichar_id = c.r;
      }
      if (p == list()->last) break;
      p = p->next;
    }
  }
  if (!noted_l) insert_at_first_r(c.l);
  if (!noted_I) insert_at_first_r(c.I);
  return RULE_END;
}

// Called for an a followed by n or u on a two-outline blob. RULE_NEXT means the blob is not tall
// enough or the choices are too weak, and the caller's chain goes on; past that guard the answer
// is RULE_END.
RULE_OUTCOME THIRD::two_outline_a() const {
  const bool r_close = (is(3, c.R) && c1() - cert(3) < 1) || (is(4, c.R) && c1() - cert(4) < 1);
  if (!((H() > 127 && dH() >= 1.2 * dW() && c1() > -5) || (H() >= 120 && dH() >= 1.2 * dW() && r_close)))
    return RULE_NEXT;
  if (test(115) == '8') {
    promote_to(c.digit_8, 2);
    // If 8 is still more than 1.5 behind in its new second place, it is pulled up to a fixed
    // distance: with c1 = -2 and a rating of 12 for choice 1, it gets -3.5 and 15. It becomes a
    // close rival without overtaking.
    if (known(c.digit_8) && c1() - cert(2) > 1.5f) {
      const double v = static_cast<double>(c1()) - 1.5;
      rec(2)->certainty = static_cast<float>(std::min(0.0, v));
      rec(2)->rating = std::max(0.0f, r1() + 3);
    }
    return RULE_END;
  }
  if (r_close && test(134) == 0 && test(136) == 0 && test(191) == 'R' && known(c.R)) {
    promote(c.R);
    boost1(1, 5);
  }
  return RULE_END;
}

// A hole higher than a third of the blob that begins more than a quarter below the top is the bowl
// of a b under its ascender. With H = 120 the hole must be over 40 high and over 30 from the top.
RULE_OUTCOME THIRD::step_m() const {
  const CHOP_OUTLINE* in = inner();
  if (box_height(in) > H() / 3 && f->top - in->box_top > H() / 4) promote(c.b);
  return RULE_END;
}

// The mirror image of step_m: the free space must lie under the hole, as with the descender of a
// p, and the blob must reach low on the line. A blob that is less tall for its width has to reach
// lower still, to 34 instead of 39.
RULE_OUTCOME THIRD::step_p() const {
  if (outlines() != 2) return RULE_NEXT;
  const CHOP_OUTLINE* in = inner();
  if (box_height(in) > H() / 3 && f->bottom <= 39 && H() > 140 && in->box_bottom - f->bottom > H() / 4 &&
      (dH() > 1.5 * dW() || (dH() > 1.2 * dW() && f->bottom <= 34))) {
    if (known(c.p)) {
      promote(c.p);
      halve1();
    }
    return RULE_END;
  }
  // The reverse case, a nearly round blob standing on the line. Three separate tests must all
  // answer 'o' before p or another reading gives way.
  if ((is(1, c.o) || is(2, c.o)) && 0.9 * dW() < dH() && dH() < 1.15 * dW()) {
    if (f->bottom < 60) return RULE_END;
    if (test(160) == 'o' && test(157) == 'o' && test(161) == 'o' && known(c.o)) {
      promote(c.o);
      halve1();
    }
  }
  return RULE_END;
}

// Gate in front of step_p: it needs either a close o or p in second place, or a weak p followed by
// n on a tall, low-reaching blob. Anything else returns to the main chain.
RULE_OUTCOME THIRD::step_n() const {
  if ((any_of(2, {c.o, c.p}) && c1() - cert(2) < 2.5f) ||
      (is(1, c.p) && is(2, c.n) && c1() < -3 && H() > 140 && dH() > 1.5 * dW() && f->bottom <= 39))
    return step_p();
  return RULE_NEXT;
}

// Tries d before the p and o checks. A close d wins if the hole sits well below the top; if it
// does not and choice 1 is weak, profile_a may still find an a. Once d qualifies as second choice
// the chain ends, whatever the outcome.
RULE_OUTCOME THIRD::step_d() const {
  if (is(2, c.d) && outlines() == 2 && c1() - cert(2) < 1) {
    const CHOP_OUTLINE* in = inner();
    if (box_height(in) > H() / 3 && f->top - in->box_top > H() / 4 && known(c.d)) {
      promote(c.d);
      boost1(1, 5);
    } else if (c1() < -4 && r1() > -3 * c1()) {
      profile_a();
    }
    return RULE_END;
  }
  return step_n();
}

// Sends blobs led by p, o or b to the step that can settle them: step_m for a possible b, step_d
// for a possible d, step_n and step_p for p and o. Its RULE_NEXT matters, as the o and m rule
// further down is reached that way.
RULE_OUTCOME THIRD::p_o_b() const {
  const bool tall = dH() > 1.2 * dW();
  if (is(1, c.p)) {
    bool b_step = is(2, c.b) || (is(2, c.h) && is(3, c.b) && f->bottom > 60);
    if (!b_step && any_of(2, {c.h, c.o}))
      b_step = any_of(3, {c.h, c.o}) && is(4, c.b) && f->bottom > 60 && tall;
    if (!b_step) return step_n();
    // step_m measures the inner outline, so it may run only with exactly two large outlines. Other
    // blobs take the step that checks the outline count for itself.
    return counts(2) ? step_m() : step_n();
  }
  if (is(1, c.o)) {
    if ((is(2, c.b) && tall) || (is(2, c.h) && is(3, c.b) && f->bottom > 60 && tall))
      return counts(2) ? step_m() : step_d();
    return step_d();
  }
  if (is(1, c.b) && any_of(2, {c.o, c.p}) && any_of(3, {c.b, c.p, c.o}) && c1() < -2 && H() > 140 && tall &&
      f->bottom <= 39)
    return step_p();
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_1_to_12() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  // The third condition on ids passes only when slot three repeats the n of slot one, so a list
  // with another third candidate is left alone.
  if (is(1, c.n) && is(2, c.d) && cc1 > -4 && c2 < -4 && id(3) == id(1) && h > 140 && dH() >= 1.2 * dW() &&
      counts(1) && f->top > 215) {
    // demote_all names no winner. It makes the whole blob a worse reading, which is how these
    // rules treat a shape that looks wrongly joined or split.
    if (test(63) != 0) demote_all(5, 1);
    return RULE_END;
  }
  if (is(1, c.a) && is(2, c.o) && cc1 > -3 && cc1 - c2 < 1 && counts(2)) {
    const int a = test(160), b = test(157), t = test70_when_low();
    // Both o tests must agree, and test 70 acts as a veto: 0, also returned when it was not run,
    // does not object.
    if (a == 'o' && b == 'o' && t != 'a') promote(c.o);
    return RULE_END;
  }
  if (is(1, c.m) && is(2, c.M) && cc1 > -3.5f && cc1 - c2 >= 2 && f->large_count > 1 && outlines() > 1) {
    // Here both tests must answer 0 before the penalty is given; otherwise three separate uprights
    // are required as proof that the m is in pieces.
    if (test(228, nullptr, 0) == 0 && test(229) == 0) {
      demote_all(5, 1);
      return RULE_END;
    }
    if (f->large_count == 3 && three_strokes()) demote_all(5, 1);
    return RULE_END;
  }
  if (is(1, c.m) && any_of(2, {c.u, c.n, c.M, c.w}) && cc1 < -4 && h <= 134 && counts(1) && dH() > 1.12 * dW()) {
    if (test(64) == 'n') promote(c.n);
    return RULE_END;
  }
  if (is(1, c.d) && is(2, c.a) && cc1 - c2 < 1 && counts(2)) {
    const int t = test(162);
    if (t == 'a')
      promote(c.a);
    else if (t == 'd' && cc1 < -3)
      boost_from_entry(2, 10);
    return RULE_END;
  }
  // A flat mark in the middle of the line, at most 29 high and three times as wide, such as 80 by
  // 25, is taken for a hyphen when the bracket-like readings are weak.
  if (any_of(1, {c.right_guillemet, c.greater_than}) && any_of(2, {c.right_guillemet, c.greater_than}) && h <= 29 &&
      w >= 3 * h && counts(1) && cc1 < -5 && f->bottom > 99 && f->top <= 160 && known(c.hyphen)) {
    promote(c.hyphen);
    return RULE_END;
  }
  // Certainties are zero or below, so -3 * cc1 is a positive bound that grows as the match gets
  // worse: at cc1 = -5 the rating must exceed 15. Comparisons of this form recur throughout the
  // chains.
  if (is(1, c.right_bracket) && outlines() == 1 && cc1 < -4 && r1() > -3 * cc1 && h >= 2 * w) {
    bool j_close = false;
    for (int k = 2; k <= 4 && !j_close; ++k) j_close = is(k, c.J) && cc1 - cert(k) < 3;
    // Without a close J the rule does not end the chain, so the right bracket can still reach the
    // J rule in the next block.
    if (j_close) {
      if (test(69) == 'J') promote(c.J);
      return RULE_END;
    }
  }
  if (is(1, c.J) && is(2, c.digit_1) && outlines() == 1 && cc1 < -2 && c2 > -5 && dH() >= 1.25 * dW()) {
    if (test(69) == 'J') halve1();
    return RULE_END;
  }
  if (is(1, c.digit_7) && any_of(2, {c.digit_1, c.I, c.l}) && outlines() == 1 && h >= 2 * w) {
    // A 45 by 120 blob has a ratio of 0.375 and becomes 1. At 55 by 120 the ratio is about 0.46,
    // so the 7 stays, yet the chain ends here too.
    if (ratio(static_cast<float>(w), static_cast<float>(h)) < 0.4) promote(c.digit_1);
    return RULE_END;
  }
  const std::initializer_list<int32_t> six = {c.p, c.e, c.a, c.o, c.u, c.W};
  if (any_of(1, six) && any_of(2, six) && outlines() == 1 && cc1 < -6 && r1() > -4 * cc1 && dH() >= 1.4 * dW()) {
    if (test(65) == 'h' && known(c.h)) {
      promote(c.h);
      halve1();
    }
    return RULE_END;
  }
  if (any_of(1, {c.p, c.h}) &&
      (any_of(2, {c.m, c.W}) ||
       (any_of(2, {c.p, c.h}) && is(3, c.m) && f->bottom > 60 && w < h && h <= 134)) &&
      outlines() == 1 &&
      (cc1 < -5 || (cc1 < -4.5f && f->bottom > 60 && h <= 134) ||
       (is(1, c.h) && (cc1 < -3 || (w < h && h <= 134 && cc1 < -2)))) &&
      r1() > -3 * cc1) {
    // Any answer from test 159 is a veto. After that n needs a positive result from test 64 and
    // silence from test 65, which elsewhere in this chain speaks for h.
    if (test(159) != 0) return RULE_END;
    if (test(64) == 'n' && test(65) == 0 && known(c.n)) {
      promote(c.n);
      halve1();
    }
    return RULE_END;
  }
  if (any_of(1, {c.x, c.X}) && any_of(2, {c.x, c.X}) && outlines() == 1 && cc1 < -5 && 1.2 * dW() < dH() &&
      dH() < 1.4 * dW()) {
    if (test(182) == 'x') halve1();
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_13_to_24() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  if (is(1, c.d) &&
      (any_in(2, 4, c.q) || (is(2, c.g) && f->bottom <= 49 && f->top <= 199 && r1() > -4 * cc1)) &&
      outlines() == 2 && cc1 > -5 && dH() > 1.25 * dW()) {
    const int t = test(183);
    // If g is the second choice, a single vote for q is not enough and test 117 must stay silent
    // as well. This holds even when q itself is among the lower choices.
    if (is(2, c.g)) {
      if (t == 'q' && test(117) == 0) promote(c.q);
    } else if (t == 'q') {
      promote(c.q);
    }
    return RULE_END;
  }
  if (((is(1, c.right_brace) && any_of(2, {c.digit_1, c.I})) || is(1, c.right_bracket)) && outlines() == 1 &&
      cc1 < -1.5f && dH() > 2.5 * dW()) {
    if (test(69) == 'J') promote(c.J);
    return RULE_END;
  }
  const bool slim = dH() > 2.5 * dW();
  if (is(1, c.i) && is(2, c.j) && outlines() == 2 && cc1 - c2 < 2 && c2 > -5 && f->bottom <= 59 && slim) {
    if (test(176) == 'j') promote(c.j);
    return RULE_END;
  }
  if (any_of(1, {c.i, c.l}) && outlines() == 1) {
    const bool a = is(2, c.right_paren) && cc1 - c2 < 2 && c2 > -5 && slim;
    // The looser way in, with > second or ) third, demands a gap below 1 to the third choice,
    // where ) in second place is allowed a gap below 2.
    const bool b = !a && (is(2, c.greater_than) || is(3, c.right_paren)) && cc1 - cert(3) < 1 && c2 > -7 && slim;
    if (a || b) {
      const int sv = test(200), p = test(199, nullptr, 0);
      if (p != ')' || !known(c.right_paren)) return RULE_END;
      // The two levels of test 200 count differently: 2 is strong enough to promote and boost,
      // while 1 promotes only if the second choice already has a rating close to the first. With
      // c2 = -4 that rating must be under 12.
      if (sv == 2) {
        promote(c.right_paren);
        boost1(1, 5);
      } else if (sv == 1 && rat(2) < -3 * c2 && rat(2) - r1() < 5) {
        promote(c.right_paren);
      }
      return RULE_END;
    }
  }
  if (any_of(1, {c.i, c.l}) && is(2, c.left_paren) && outlines() == 1 && cc1 - c2 < 1 && c2 > -5 && slim) {
    if (test(200) == 2 && test(198, nullptr, 0) == '(') {
      promote(c.left_paren);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.w) && is(2, c.W) && cc1 < -3 && r1() >= -3 * cc1 && w > h && dW() < 1.4 * dH()) {
    // A 'w' from test 128 settles the case. Without it the shape decides: a wide blob in several
    // pieces may be penalised, and a single outline at least 1.1 times as wide as high gets a
    // boost if test 59 agrees.
    if (test(128) == 'w') {
      halve1();
      return RULE_END;
    }
    if (dW() >= 1.2 * dH() && outlines() > 1) {
      if (test(244) == 0 || test(130) != 0) return RULE_END;
      demote_all(5, 1);
      return RULE_END;
    }
    if (dW() >= 1.1 * dH() && outlines() == 1 && test(59) == 'w') boost1(1, 5);
    return RULE_END;
  }
  if (any_of(1, {c.b, c.n}) &&
      (any_of(2, {c.n, c.h, c.b}) || (is(2, c.p) && f->bottom > 59) || (is(2, c.m) && dH() >= 1.1 * dW())) &&
      (outlines() == 1 || outlines() == 2) && cc1 < -2.5f && r1() > -3 * cc1) {
    if (outlines() == 1) {
      if (test(64) == 'n' && known(c.n)) {
        promote(c.n);
        halve1();
      } else if (test(65) == 'h' && known(c.h)) {
        promote(c.h);
        halve1();
      }
    } else if (is(2, c.p) && dH() > 1.5 * dW() && test(194) == 'p') {
      promote(c.p);
    }
    return RULE_END;
  }
  if (is(1, c.B) && is(2, c.digit_6) && counts(2) && c2 > -6 && cc1 - c2 < 1 && rat(2) > -4 * c2) {
    if (test(155) == '6') promote(c.digit_6);
    return RULE_END;
  }
  if (is(1, c.i) && any_of(2, {c.backslash, c.slash}) && f->large_count <= 1 && outlines() == 1 && cc1 < -3 &&
      h > 5 * w) {
    if (test(116) != 0) return RULE_END;
    // A slash is built from slanted steps, so one long vertical step points to an upright l.
    if (long_vertical_step()) promote(c.l);
    return RULE_END;
  }
  if (any_of(1, {c.slash, c.backslash}) && is(2, c.r) && h > 140 && h > 5 * w) {
    if (outlines() == 1) {
      if (test(116) != 0) return RULE_END;
      if (long_vertical_step()) promote(c.l);
    } else if (outlines() == 2) {
      const CHOP_OUTLINE *p = upper(), *q = lower();
      // Accepts a dot over a stem: the upper piece must clear the lower one and start in the top
      // quarter, and the stem must be five times as tall as wide. With a bottom of 60 and h = 160
      // the dot must start at 180 or higher.
      if (p->box_bottom > q->box_top && p->box_bottom >= f->bottom + (3 * h) / 4 &&
          box_height(q) >= 5 * box_width(q) && 1.75 * box_height(p) > box_width(p))
        promote(c.i);
    }
    return RULE_END;
  }
  if (any_of(1, {c.slash, c.backslash}) && is(2, c.exclamation) && outlines() == 1) {
    const float rw = ratio(static_cast<float>(w), static_cast<float>(h));
    if (test(95) != 0 || rw >= 0.35f) return RULE_END;
    // Slim blobs with a ratio under 0.28 need no further proof. From 0.28 up to 0.35 a long
    // vertical step is required, and from 0.35 on the slash stays.
    if (!long_vertical_step() && rw >= 0.28) return RULE_END;
    promote(test(71) == 'I' ? c.I : c.l);
    return RULE_END;
  }
  if (is(1, c.N) && any_of(2, {c.W, c.M}) && f->top > 220 && r1() > -5 * cc1 && dW() > 1.2 * dH()) {
    if (test(2) != 0 || test(4) != 0 || (outlines() == 1 && test(64) != 0) ||
        static_cast<int8_t>(test(130)) > 0)
      return RULE_END;
    demote_all(5, 1);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_25_to_37() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  if (is(1, c.V) && f->top > 200 && r1() > -4 * cc1 && cc1 <= -2) {
    if (outlines() > 1) return RULE_END;
    if (test(73) == 255) demote_all(15, 3);
    return RULE_END;
  }
  if (is(1, c.section) && f->top > 200 && cc1 <= -5 && counts(2)) {
    if (ratio(-r1(), cc1) < 4) {
      const CHOP_OUTLINE *u = upper(), *d = lower();
      if (u->box_bottom - d->box_top > h / 7) demote_all(10, 2);
    }
    return RULE_END;
  }
  const bool mark_low = f->side_mark.present && f->side_mark.low;
  if (is(1, c.n) && (f->bottom <= 54 || mark_low) && cc1 > -7 && counts(2)) {
    const CHOP_OUTLINE *m = lower(), *n = upper();
    // The lower piece must end in the bottom quarter of the upper one, start right of its middle
    // and be under three fifths of its height. For an n from 60 to 180 that means a top below 90
    // and a height below 72.
    if (m->box_top < (n->box_top + 3 * n->box_bottom) / 4 && m->box_left > (n->box_left + n->box_right) / 2 &&
        box_height(m) < 3 * box_height(n) / 5) {
      if (mark_low)
        demote_all(20, 2);
      else
        demote_all(5, 1);
      return RULE_END;
    }
    // Reached when no such low piece exists. If test 148 confirms the n, its rivals are penalised
    // and the n keeps its values.
    if (any_of(2, {c.H, c.u}) && cc1 < -3 && r1() > -5 * cc1 && c2 < -4 && rat(2) > -5 * c2 && w > h &&
        test(148) == 'n')
      demote_all_but_first(5, 1);
    return RULE_END;
  }
  if (is(1, c.digit_7) && counts(1) && cc1 > -3 && cc1 - c2 > 1.5f) {
    if (test(97) == '7') boost1(1, 5);
    return RULE_END;
  }
  if (is(1, c.digit_5)) {
    const bool pair = any_of(2, {c.digit_6, c.digit_8, c.B}) && counts(2);
    if (pair && cc1 < -2 && r1() > -4 * cc1 && cc1 - c2 < 1) {
      const CHOP_OUTLINE* large[3] = {nullptr, nullptr, nullptr};
      large_outlines(f, large, 2);
      const int a = test(231), b = test(99, nullptr, 0, 0, const_cast<CHOP_OUTLINE**>(large)), e = test(102),
                g = test(155);
      // Four tests vote for 6, and one of the first two must be among them. Up to two votes only
      // cast doubt on the blob through a penalty; three or four replace the 5.
      const int n = (a == '6') + (b == '6') + (e == '6') + (g == '6');
      if (a != '6' && b != '6') return RULE_END;
      if (n <= 2) {
        demote_all(10, 2);
        return RULE_END;
      }
      promote(c.digit_6);
      return RULE_END;
    }
    if (!pair && counts(1) && cc1 < -2 && r1() > -4 * cc1) {
      if (test(237) == '3' && known(c.digit_3)) {
        promote(c.digit_3);
        return RULE_END;
      }
      if (h <= 139 || f->bottom > 54) return RULE_END;
      // On a tall blob that reaches low, the capital S is placed before the small s, while the 5
      // stays in front.
      if (c2 > -5 && c2 - cert(3) < 2 && is(2, c.s) && is(3, c.S)) swap_pair(2, 3);
      return RULE_END;
    }
  }
  if (is(1, c.M) && counts(2) && cc1 < -6.5f && r1() > -3 * cc1 && 1.1 * dH() > dW()) {
    const CHOP_OUTLINE *l = outer(), *r = inner();
    // outer and inner serve as left and right piece here. A wide gap between two slim uprights
    // shows that they are not the two halves of one M.
    const int32_t gap = r->box_left - l->box_right;
    if (gap > 0.3 * dW() && gap > 0.2 * dH() && box_height(r) >= 3 * box_width(r) &&
        box_height(l) >= 3 * box_width(l))
      demote_all(5, 1);
    return RULE_END;
  }
  if (any_of(1, {c.right_bracket, c.digit_1}) && any_of(2, {c.right_bracket, c.digit_1}) && counts(1) &&
      cc1 < -4 && r1() > -3 * cc1 && 0.5 * dH() < dW() && dW() < 0.8 * dH()) {
    if (test(60) == 'n') {
      demote_all(15, 3);
      return RULE_END;
    }
    if (image_type() != 1) return RULE_END;
    if (test(97) == '7') promote(c.digit_7);
    return RULE_END;
  }
  if (is(1, c.H) && counts(2) && cc1 < -3 && r1() > -5 * cc1 && c2 < -4 && rat(2) > -5 * c2 && w > h) {
    if (test(148) == 'n' && known(c.n)) {
      promote(c.n);
      // n is put first and then all choices are penalised, so the better id wins but the blob as a
      // whole is still marked as doubtful.
      demote_all(15, 3);
    }
    return RULE_END;
  }
  if (!is(1, c.hyphen) && counts(1) && cc1 < -8 && w > 3 * h && h <= 49 && w > 50 && known(c.hyphen)) {
    promote(c.hyphen);
    BLOB_CHOICE* b = rec(1);
    // Certainty is halved but gains at most 5, and the rating is halved but loses at most 25. So
    // -9 becomes -4.5 while -12 becomes -7; a rating of 40 becomes 20 and one of 60 becomes 35.
    b->certainty = std::min(b->certainty * 0.5f, b->certainty + 5);
    b->rating = std::max(b->rating * 0.5f, b->rating - 25);
    return RULE_END;
  }
  if (counts(1) && cc1 > -5 && r1() < -4 * cc1 && h > 139) {
    const int32_t bottom = f->bottom;
    bool cased;
    // If slot three repeats the first id, looser limits apply: h = 146, a bottom of 58, c2 = -4
    // and a gap of 1.5 pass. With another third candidate the same blob fails, as it then needs h
    // of 150 and a bottom of 49 or less.
    if (id(3) == id(1))
      cased = (bottom <= 39 && c2 > -6 && cc1 - c2 < 2) || (h > 144 && bottom <= 60 && c2 > -5 && cc1 - c2 < 2) ||
              (h > 144 && bottom <= 49 && c2 > -4 && cc1 - c2 < 3);
    else
      cased = h >= 150 && bottom <= 49 && c2 > -5 && cc1 - c2 < 2;
    if (cased) {
      // Each row holds the small letter, then the capital. Size decides between shapes that are
      // otherwise alike, so a tall blob with the small letter first and its capital second has the
      // two exchanged.
      const int32_t pairs[][2] = {{c.x, c.X}, {c.s, c.S}, {c.u, c.U}, {c.c, c.C},
                                  {c.o, c.O}, {c.w, c.W}, {c.z, c.Z}};
      for (const auto& pr : pairs)
        if (is(1, pr[0]) && is(2, pr[1])) {
          swap_choices(s, 2);
          return RULE_END;
        }
      if (is(1, c.v) && is(2, c.V)) {
        // v stands outside the table because a tall, low-reaching v may also be a y. A weak one is
        // handed to test 243 and ends here, without falling back to the capital.
        if (is(3, c.v) && cc1 < -2 && bottom <= 54) {
          if (test(243) == 'y') promote(c.y);
          return RULE_END;
        }
        swap_choices(s, 2);
        return RULE_END;
      }
    }
  }
  if (((is(1, c.Q) && is(2, c.digit_9)) || (is(1, c.digit_9) && is(2, c.Q))) && h > 121 && counts(2) &&
      cc1 < -3 && r1() > -3 * cc1)
    return q_or_9();
  if (is(1, c.i) && is(2, c.exclamation) && outlines() == 1 && h > 150 && cc1 < 3.5f && h > 3 * w) {
    uint8_t flag = 0;
    const int a = test(188, nullptr, 0, 0, &flag), b = test(187, nullptr, 0, 0), u = test(116), t = test(224);
    if (flag != 0) return RULE_END;
    if (a != 0 && b == 'f') {
      if (u != 0 || t != 0) return RULE_END;
      promote(c.f);
      return RULE_END;
    }
    if (a == 0 && b == 0 && u == 0 && t == 0 && h > 4 * w) promote(c.I);
    return RULE_END;
  }
  if (is(1, c.digit_7) && is(2, c.question) && counts(1) && cc1 - c2 < 0.5f && f->bottom > 59 && h > 139) {
    if (test(62) == 0) boost_from_entry(1, 5);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_38_to_50() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  if (is(1, c.m) && outlines() > 1 && cc1 < -7 && c2 < -7 && r1() > -4 * cc1) {
    // Both tests must speak for the m to avoid the penalty. The first m rule is stricter, asking
    // for both to be silent, but this one sees only very weak matches and penalises them lightly.
    if (test(228, nullptr, 0) != 0 && test(229) != 0) return RULE_END;
    demote_all(1, 0.5f);
    return RULE_END;
  }
  if (is(1, c.slash) && counts(2) && cc1 < -5 && r1() < -2 * cc1) {
    const CHOP_OUTLINE *l = outer(), *r = inner();
    // The left piece must end well below the start of the right one, with a sideways gap too: two
    // separate marks on a diagonal, not one slash.
    if (r->box_left - l->box_right > 0.15 * dW() && r->box_bottom - l->box_top > 0.3 * dH()) demote_all(30, 1);
    return RULE_END;
  }
  // The pointer check requires a fourth choice that is not just the first record again, since the
  // rule may exchange slots three and four.
  if (rec(4) != rec(1) &&
      ((is(2, c.i) && is(3, c.l) && c2 > -3 && c2 - cert(3) < 1) ||
       (is(3, c.i) && is(4, c.l) && cert(3) > -3 && cert(3) - cert(4) < 1)) &&
      h > 150 && counts(1) && h >= 3 * w) {
    int32_t n = 0;
    if (test(116, nullptr, 0, 0, &n) != 0) return RULE_END;
    // Test 116 also fills n, and l moves ahead of i only if the blob is at least four times that
    // value: at h = 160, n may be 40 at most.
    if (h < 4 * n) return RULE_END;
    if (is(2, c.i))
      swap_pair(2, 3);
    else
      swap_pair(3, 4);
    return RULE_END;
  }
  if (is(1, c.vertical_bar) && is(2, c.r) && cc1 > -3 && cc1 - c2 > 1.5f && h > 120 && counts(1) && h >= 3 * w) {
    promote_to(c.l, 2);
    return RULE_END;
  }
  if (is(1, c.y) && is(2, c.v) && cc1 > -6 && cc1 - c2 < 1.5f && h > 100 && counts(1) && f->bottom > 60) {
    if (test(243) == 'v') promote(c.v);
    return RULE_END;
  }
  if (is(1, c.O) && is(2, c.D) && cc1 < -3.5f && h > 190 && counts(2) && f->bottom > 60 && f->top <= 258 &&
      dH() >= 1.1 * dW()) {
    if (test(123) == 0 && test(122) == 'D') promote(c.D);
    return RULE_END;
  }
  // Supplies a missing O as second choice behind the digit 0. Tall shapes get it at once, nearly
  // square ones only if tests 123 and 122 agree; ratios between 1.1 and 1.25 pass on to the later
  // rules.
  if (is(1, c.digit_0) && is(2, c.D) && !is(3, c.O) && cc1 > -3 && cc1 - c2 > 1 && h > 140 && counts(2) &&
      f->bottom > 60) {
    if (dH() >= 1.25 * dW()) {
      promote_to(c.O, 2);
      return RULE_END;
    }
    if (cc1 - c2 > 1.5f && dW() <= dH() && dH() <= 1.1 * dW()) {
      const int z = test(123), d = test(122);
      if (z == '0' && d != 'D' && d != 'U') promote_to(c.O, 2);
      return RULE_END;
    }
  }
  if (is(1, c.Q) && cc1 < -6 && r1() > -4.5 * cc1 && outlines() > 2 && f->large_count > 2 && dW() >= 1.15 * dH()) {
    demote_all(5, 1);
    return RULE_END;
  }
  if (is(1, c.ampersand) && is(2, c.digit_8) && outlines() == 3 && cc1 > -4 && r1() > -4 * cc1 && w < h &&
      cc1 - c2 > 2 && rat(2) > -5 * c2) {
    if (test(173) == '&') halve_after(10);
    return RULE_END;
  }
  if (any_of(1, {c.l, c.i, c.I, c.vertical_bar}) && any_in(2, 4, c.r) && h > 127 && outlines() == 1 &&
      dH() >= 4.5 * dW() && cc1 > -3)
    return stroke_and_r();
  if (is(1, c.P) && is(2, c.F) && h > 127 && outlines() == 1 && dH() >= 1.25 * dW() && cc1 > -5 &&
      cc1 - c2 < 1.5f) {
    if (test(193) != 0 || test(113) != 'F') return RULE_END;
    // Large blobs that also reach low need a third vote for F before P is replaced.
    if (h > 184 && first()->box_bottom <= 74 && test(77) != 'F') return RULE_END;
    promote(c.F);
    boost1(1, 5);
    return RULE_END;
  }
  if (is(1, c.a) && any_of(2, {c.n, c.u})) {
    if (outlines() == 2) {
      // If the helper declines, control drops out of this block and the remaining rules still see
      // the blob.
      if (two_outline_a() == RULE_END) return RULE_END;
    } else if (h <= 119 && outlines() == 1 && h >= 3 * w && cc1 - c2 < 1) {
      promote(c.i);
      return RULE_END;
    }
  }
  if (is(1, c.o) && any_of(2, {c.n, c.u}) && id(3) != id(1) && !is(3, c.digit_0) && !is(4, c.digit_0) && h > 127 &&
      outlines() == 2 && dH() >= 1.4 * dW() && cc1 > -5) {
    const int a = test(160), b = test(157), z = test70_when_low(), e = test(118);
    // The digit 0 is only offered in third place, and o stays first. Unlike the a and o rule, this
    // one demands that test 70 give 0, not merely something other than 'a'.
    if (a == 'o' && b == 'o' && z == 0 && e != 'c') promote_to(c.digit_0, 3);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_51_to_62() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  if (is(1, c.vertical_bar) && any_of(2, {c.n, c.u}) && h <= 119 && outlines() == 1 && h >= 2 * w && cc1 < -2) {
    promote_to(c.i, 2);
    return RULE_END;
  }
  if (is(1, c.d) && any_of(2, {c.o, c.c, c.a}) && w > h && outlines() == 2 && 1.1 * dH() > dW() && cc1 < -2) {
    if (test(119, nullptr, 1) == 'a') promote(c.a);
    return RULE_END;
  }
  if (is(1, c.a) && any_of(2, {c.u, c.n}) && w < h && outlines() == 1 && 1.1 * dW() > dH() && cc1 - c2 < 1) {
    // n and u both count as support for u, since either answer means an open shape and not an a.
    const int t = test(136);
    if ((t == 'n' || t == 'u') && known(c.u)) {
      promote(c.u);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (p_o_b() == RULE_END) return RULE_END;
  if (is(1, c.R) && is(2, c.k) && counts(2) && cc1 - c2 < 2 && c2 > -5 && rat(2) - r1() < 7) {
    if (inner()->box_bottom > f->bottom + h / 2) boost_from_entry(1, 5);
    return RULE_END;
  }
  if (is(1, c.i) && any_of(2, {c.backslash, c.slash}) && is(3, c.vertical_bar) && counts(1) && w > 0 && h / w > 3 &&
      cc1 > -4 && any_of(4, {c.l, c.I}) && cc1 - cert(4) < 1) {
    if (test(181) != 'l' || test(116) != 0) return RULE_END;
    const int32_t x = id(4), y = x == c.l ? c.I : c.l;
    promote(x);
    promote_to(y, 2);
    return RULE_END;
  }
  if (is(1, c.v) && counts(1) && cc1 > -6 &&
      (((is(2, c.y) || is(4, c.Y)) && (cc1 - c2 < 2 || (cc1 - c2 < 3 && rat(2) < -3 * c2))) ||
       ((is(3, c.y) || is(4, c.Y)) && cc1 - cert(3) < 3 && rat(3) < -3 * cert(3)) ||
       (any_of(4, {c.y, c.Y}) && cc1 - cert(4) < 3 && rat(4) < -3 * cert(4)))) {
    if (test(243) == 'y') promote(c.y);
    return RULE_END;
  }
  if (is(1, c.o) && is(2, c.m) && counts(1) && cc1 - c2 < 1) {
    const int a = test(2), b = test(228, nullptr, 0), e = test(64);
    if (a == 0 && b == 0 && e == 'n') promote(c.n);
    return RULE_END;
  }
  if (is(1, c.W) && f->large_count > 1 && outlines() > 1 && cc1 < -8 && r1() < -7 * cc1 && w <= 511) {
    // The width limit in the guard matches the 512 columns that column_gap can mark, so a wider
    // blob is not judged on a part of itself.
    if (column_gap() > 0.15 * dW()) demote_all(10, 1, true);
    return RULE_END;
  }
  if (is(1, c.e) && counts(1) &&
      ((is(2, c.s) && ((cc1 < -4 && r1() > -4 * cc1 && cc1 - c2 < 1.5f) || (is(3, c.s) && cc1 - cert(3) < 1.5f))) ||
       (is(2, c.digit_5) && is(3, c.s) && cc1 - cert(3) < 1.5f))) {
    const int t = test(178), u = test(230);
    if (t == 'e') return RULE_END;
    // Only an 'e' from test 178 keeps the e in front. s moves up even without support from test
    // 230, which merely decides whether it is boosted.
    swap_choices(s, is(2, c.s) ? 2 : 3);
    if (u == 's') boost1(1, 5);
    return RULE_END;
  }
  if (is(1, c.vertical_bar) && counts(1) && cert(3) > -5 && h <= 124 && h >= 3 * w) {
    bool stroke = false, letter = false;
    for (int k = 2; k <= 4; ++k) {
      stroke = stroke || any_of(k, {c.i, c.l, c.I, c.digit_1});
      letter = letter || any_of(k, {c.u, c.n});
    }
    if (!stroke && letter) {
      // Adds stroke readings only where u or n is present and no other stroke is. l is placed
      // before i so that the two end up second and third, behind the vertical bar.
      promote_to(c.l, 2);
      promote_to(c.i, 3);
      return RULE_END;
    }
  }
  if (is(1, c.l) && is(2, c.t) && cc1 - c2 < 2 && c2 > -5 && rat(2) < -3 * c2 && counts(1)) {
    if (test(146) == 't') swap_choices(s, 2);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME THIRD::run_63_to_75() const {
  const int32_t w = W(), h = H();
  const float cc1 = c1(), c2 = cert(2);
  if (is(1, c.digit_0) && is(2, c.a) && cc1 - c2 < 1 && c2 > -5 && rat(2) < -4 * c2 && counts(2)) {
    const int a = test(160), b = test(157), z = test70_when_low(), e = test(119, nullptr, 1);
    if (a == 'o' && b == 'o' && z != 'a' && e != 'a') promote(c.o);
    return RULE_END;
  }
  if (is(1, c.W)) {
    if (is(2, c.w) && cc1 - c2 < 1 && c2 > -5 && counts(1)) {
      if (dW() > 1.3 * dH() && known(c.w)) {
        promote(c.w);
        boost1(1, 10);
      }
      return RULE_END;
    }
    if (is(2, c.digit_9) && cc1 < -6 && counts(1)) {
      if (test(64) == 'n' && known(c.n)) {
        promote(c.n);
        BLOB_CHOICE* b = rec(1);
        b->certainty = std::min(0.0f, b->certainty * 0.5f);
        b->rating = std::max(0.0f, b->rating * 0.5f - 5);
      }
      return RULE_END;
    }
  }
  if (is(1, c.exclamation) && !any_in(2, 4, c.I) && any_in(2, 4, c.i) && cc1 < -3 && counts(1) && h > 3 * w &&
      h > 150) {
    rotate_up();
    promote(c.l);
    promote_to(c.I, 2);
    return RULE_END;
  }
  if (any_of(1, {c.G, c.B}) &&
      ((is(2, c.digit_6) && cc1 - c2 < 1) ||
       (is(1, c.B) && any_of(2, {c.G, c.E}) && is(3, c.digit_6) && cc1 - cert(3) < 1)) &&
      counts(2)) {
    // One vote is enough here: the rule gives up only when both tests fail to answer '6'.
    if (test(231) != '6' && test(155) != '6') return RULE_END;
    if (known(c.digit_6)) {
      promote(c.digit_6);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.right_paren) &&
      ((is(2, c.i) && cc1 - c2 < 1 && h > 139 && counts(1) && dH() > 2.5 * dW()) ||
       (is(2, c.I) && cc1 - c2 > 2 && h > 189 && counts(1) && dH() > 4 * dW()))) {
    if (test(199, nullptr, 0) == ')' && test(200) == 2) boost1(1, 5);
    return RULE_END;
  }
  if (any_of(1, {c.left_single_quote, c.apostrophe, c.grave}) && cc1 - c2 < 1 && counts(1) && f->bottom > 99 &&
      h > 109 && h > 3 * w && known(c.exclamation)) {
    promote(c.exclamation);
    boost1(1, 5);
    return RULE_END;
  }
  if (is(1, c.pound) && is(2, c.E) && cc1 - c2 < 0.75f && counts(1)) {
    promote(c.E);
    return RULE_END;
  }
  if (is(1, c.digit_2) &&
      ((is(2, c.a) && cc1 - c2 < 1) || (is(2, c.z) && is(3, c.a) && cc1 - cert(3) < 1)) && counts(2) &&
      cc1 < -6 && r1() > -5 * cc1) {
    promote(c.a);
    return RULE_END;
  }
  if (any_of(1, {c.I, c.l, c.vertical_bar}) && counts(1) && fabs(dW() - dH()) < 0.1 * dH() &&
      f->ink_area > 0.7 * dW() * dH() && known(c.full_stop)) {
    promote(c.full_stop);
    halve1();
    return RULE_END;
  }
  if (is(1, c.q) && is(2, c.digit_1) && counts(1) && dH() > 1.3 * dW() && cc1 - c2 < 2 && r1() > -3 * cc1) {
    promote(c.digit_1);
    halve1();
    return RULE_END;
  }
  if (is(1, c.E) && is(2, c.digit_2) && counts(1) && cc1 - c2 < 1) {
    const int a = test(140), b = test(108);
    if (a != 0 || (b != '2' && b != 'z')) return RULE_END;
    const int32_t x = b == 'z' && is(3, c.digit_2) && cc1 - cert(3) < 1 ? c.z : c.digit_2;
    if (known(x)) {
      promote(x);
      halve1();
    }
    return RULE_END;
  }
  if (is(1, c.H) && counts(2) && cc1 > -5 && cc1 - c2 < 1.5f && dH() > 1.5 * dW()) {
    if (is(2, c.R) && cc1 < -3 && cc1 - c2 < 1) {
      const int t = test(191);
      // For R the hole must also start at least a tenth of the height below the top. If that
      // fails, or the test gives 0, the blob is penalised as a doubtful H; a different answer
      // leaves it alone.
      if (t == 'R' && f->top - inner()->box_top >= 0.1 * dH() && known(c.R)) {
        promote(c.R);
        return RULE_END;
      }
      if (t != 'R' && t != 0) return RULE_END;
    }
    demote_all(10, 2);
    return RULE_END;
  }
  const std::initializer_list<int32_t> strokes = {c.l, c.I, c.i};
  if (any_of(1, {c.digit_1, c.J}) && any_of(2, {c.l, c.I, c.i, c.digit_1}) && any_of(3, strokes) &&
      any_of(4, strokes) && id(3) != id(1) && id(4) != id(1) && counts(1) && cc1 < -4 && cc1 - cert(4) < 1) {
    const int sv = test(71), a = test(150, nullptr, 1), u = test(116);
    if (sv != 0 || a != 0 || u != 'i' || !known(c.i)) return RULE_END;
    promote(c.i);
    // The gap is read again after the promotion, because the saved cc1 belongs to the reading that
    // led before.
    if (c1() - cert(2) < 1) boost1(1, 5);
    return RULE_END;
  }
  return RULE_NEXT;
}

}  // namespace

// The null checks must come before THIRD is built, as its constructor already reads the slots. The
// runs are then tried in rule order and the first RULE_END stops them; RULE_NEXT tells the caller
// that no rule here claimed the blob.
RULE_OUTCOME shape_rules_third_block(SHAPE_RULE_FRAME* f) {
  if (!f || !f->first || !f->slots || !f->ids) return RULE_NEXT;
  const THIRD r(f);
  if (r.run_1_to_12() == RULE_END || r.run_13_to_24() == RULE_END || r.run_25_to_37() == RULE_END) return RULE_END;
  if (r.run_38_to_50() == RULE_END || r.run_51_to_62() == RULE_END) return RULE_END;
  return r.run_63_to_75();
}
