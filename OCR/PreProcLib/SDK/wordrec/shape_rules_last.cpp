// Last block of the main shape rules: u/n, B/3, J, 9, z/2 and the digits
// against stray parts, the round letters against '0' and 'D', s/e/5/6,
// v/y, g/q, the currency signs, and the rules for scanned images of type 1.
// For Japanese the similar-character re-scoring closes the chain.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>

#include "wordrec/choice_effects.h"
#include "wordrec/edge_steps.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_rules.h"
#include "wordrec/similar_rescoring.h"

using shape_rule_kit::RULES;
using shape_rule_kit::box_height;
using shape_rule_kit::box_width;
using shape_rule_kit::ratio;

namespace {

// Starts inverted so that empty() holds until the first outline is added. Widths and heights are
// cut to 16 bits, so an empty box does not measure as negative: -32767 - 32767 = -65534 wraps to
// 2. Check for emptiness before trusting w() or h().
struct BOX16 {
  int32_t left = 32767, bottom = 32767, right = -32767, top = -32767;
  bool empty() const { return right < left || top < bottom; }
  int32_t w() const { return static_cast<int16_t>(right - left); }
  int32_t h() const { return static_cast<int16_t>(top - bottom); }
  void add(const CHOP_OUTLINE* o) {
    // The first outline replaces the inverted start values outright. Later outlines only widen the
    // box.
    if (empty()) {
      left = o->box_left, bottom = o->box_bottom, right = o->box_right, top = o->box_top;
      return;
    }
    left = std::min<int32_t>(left, o->box_left);
    bottom = std::min<int32_t>(bottom, o->box_bottom);
    right = std::max<int32_t>(right, o->box_right);
    top = std::max<int32_t>(top, o->box_top);
  }
};

// The blob's outlines sorted into a left and a right group by split(). The gap goes negative when
// the two boxes overlap, and it means nothing while either group is empty, so the rules test
// either_empty() first.
struct PARTS {
  BOX16 lp, rp;
  bool either_empty() const { return lp.empty() || rp.empty(); }
  int32_t gap() const { return rp.left - lp.right; }
};

BLOB_CHOICE* element(SLINK* p) { return static_cast<BLOB_CHOICE*>(p); }

// Walks the list from first() through next until the element held in last has been visited. The
// links are read after fn returns, so fn may change scores but must not unlink or free the element
// it is given.
template <typename FN>
void for_each_choice(BLOB_CHOICE_LIST* list, bool skip_first, FN fn) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  bool first = true;
  for (;;) {
    if (!(first && skip_first)) fn(element(p));
    first = false;
    if (p == list->last) return;
    p = p->next;
  }
}

// Works on one frame for one blob. Ranks passed to is(), cert(), rat() and rec() start at 1 for
// the leading choice. Certainties are capped at zero by the helpers here, so a more negative value
// is worse, while a larger rating is worse.
struct LAST : RULES {
  explicit LAST(SHAPE_RULE_FRAME* frame) : RULES(frame) {}

  BLOB_CHOICE_LIST* list() const { return s->list; }
  const CHOP_OUTLINE* first() const { return f->first; }
  const CHOP_OUTLINE* second() const { return f->first->next_outline; }
  int outlines() const { return f->outline_count; }
  int large() const { return f->large_count; }
  // Requires the total and the large count to agree, so a blob with an extra small outline does
  // not pass. With 3 outlines of which 2 are large, both counts(2) and counts(3) are false.
  bool counts(int n) const { return f->outline_count == n && f->large_count == n; }
  double dW() const { return static_cast<double>(W()); }
  double dH() const { return static_cast<double>(H()); }
  float hw() const { return ratio(static_cast<float>(H()), static_cast<float>(W())); }
  float c1() const { return cert(1); }
  float r1() const { return rat(1); }
  // How far choice k trails the leader. With certainties -2 and -2.6 the result is 0.6, so a test
  // such as d(2) < 1 asks for a close runner-up.
  float d(int k) const { return cert(1) - cert(k); }
  bool known(int32_t x) const { return char_known(x); }
  int32_t h16(int32_t v) const { return static_cast<int16_t>(v); }
  void promote(int32_t x) const { ::promote(list(), x); }
  void insert2(int32_t x) const { ::promote_to(list(), x, 2); }
  void boost1(float b, float r) const { ::boost(rec(1), b, r); }
  void demote_all(float r, float k) const { ::demote_all(list(), r, k, false); }
  // A factor below 1 improves the leader by moving both values towards zero: by 0.5, certainty -6
  // and rating 24 become -3 and 12.
  void scale1(float by) const {
    BLOB_CHOICE* b = rec(1);
    b->certainty = std::min(0.0f, by * b->certainty);
    b->rating = std::max(0.0f, by * b->rating);
  }
  // Unlike scale1(), this discards the old rating and derives a new one from the halved certainty:
  // -8 becomes -4 and the rating becomes 12.
  void clamp1() const {
    BLOB_CHOICE* b = rec(1);
    b->certainty = std::min(0.0f, 0.5f * b->certainty);
    b->rating = -3 * b->certainty;
  }
  // The certainty drops by 2 before the rating is derived from it, and k must be negative to keep
  // the rating positive. With k = -6, certainty -6 becomes -8 and the rating 48. The old rating
  // plays no part.
  void rerate_all(float k, bool skip_first = false) const {
    for_each_choice(list(), skip_first, [k](BLOB_CHOICE* e) {
      e->certainty -= 2;
      e->rating = k * e->certainty;
    });
  }
  bool any_in(int from, int to, int32_t ch) const {
    for (int k = from; k <= to; ++k)
      if (is(k, ch)) return true;
    return false;
  }

  // Each outline goes to a side as a whole, by the middle of its box; a middle exactly at the cut
  // goes right. Small outlines are included, since the stray parts the rules look for may be
  // small. A cut with every middle on one side leaves the other group empty.
  PARTS split(int32_t at) const {
    PARTS p;
    for (const CHOP_OUTLINE* o = first(); o; o = o->next_outline)
      ((o->box_left + o->box_right) / 2 < at ? p.lp : p.rp).add(o);
    return p;
  }
  // Cut positions for split(). For a blob from 30 to 120 the thirds fall at 60 and 90 and the
  // centre at 75.
  int32_t left_third() const { return (2 * f->left + f->right) / 3; }
  int32_t right_third() const { return (f->left + 2 * f->right) / 3; }
  int32_t centre() const { return (f->left + f->right) / 2; }

  // The four pickers below choose between the first two outlines, so callers make sure that there
  // are exactly two. If both touch the same edge, the first in the list is taken as lower or
  // outer, and the other is its counterpart.
  const CHOP_OUTLINE* lower() const { return first()->box_bottom == f->bottom ? first() : second(); }
  const CHOP_OUTLINE* upper() const { return lower() == first() ? second() : first(); }
  const CHOP_OUTLINE* outer() const { return first()->box_left == f->left ? first() : second(); }
  const CHOP_OUTLINE* inner() const { return outer() == first() ? second() : first(); }
  bool is_blob(const CHOP_OUTLINE* o) const {
    return o->box_left == f->left && o->box_right == f->right && o->box_top == f->top && o->box_bottom == f->bottom;
  }
  // True when the outline starts below the bottom quarter line and ends above the top quarter line
  // of the blob. For a blob from 60 to 160 its bottom must be under 85 and its top over 135.
  bool inner_span(const CHOP_OUTLINE* in) const {
    return in->box_bottom < f->bottom + h16(H()) / 4 && f->bottom + (3 * H()) / 4 < in->box_top;
  }
  // Finds an outline as wide as the blob and hands back the other one as q. Height is not
  // compared. On failure p and q are left as they were, so they may be used only after a true
  // result.
  bool spanning_pair(const CHOP_OUTLINE** p, const CHOP_OUTLINE** q) const {
    const CHOP_OUTLINE* a = first();
    const CHOP_OUTLINE* b = second();
    if (!b) return false;
    auto spans = [this](const CHOP_OUTLINE* o) { return o->box_left == f->left && o->box_right == f->right; };
    if (spans(a)) {
      *p = a, *q = b;
    } else if (spans(b)) {
      *p = b, *q = a;
    } else {
      return false;
    }
    return true;
  }
  // Compares heights only: q must reach above 70% and below 30% of p's height and be more than k
  // times as tall as wide. For p from 0 to 200 the limits are 140 and 60. This is the long narrow
  // counter of a zero, in contrast to the short one of a 6 or 9.
  static bool inside(const CHOP_OUTLINE* p, const CHOP_OUTLINE* q, double k) {
    return q->box_top > (7 * p->box_top + 3 * p->box_bottom) / 10 &&
           q->box_bottom < (7 * p->box_bottom + 3 * p->box_top) / 10 && box_height(q) > k * box_width(q);
  }
  // The outline that sits apart from the top (the second when the first
  // reaches the blob's top).
  const CHOP_OUTLINE* g_outline() const {
    return first()->box_top == f->top && second() ? second() : first();
  }
  // The outline must stay off the blob's bottom edge and end below two thirds of its height, as
  // the closed bowl of a 6 does. For bottom 60 and height 120 its top must be under 140.
  bool g_low_and_apart(const CHOP_OUTLINE* g) const {
    return g->box_bottom != f->bottom && g->box_top < f->bottom + (2 * H()) / 3;
  }
  // Up to `room` large outlines in list order, the rest of the array null.
  int32_t large_table(const CHOP_OUTLINE** out, int room) const { return large_outlines(f, out, room); }
  // At most three of the four entries are filled, so the last one stays null and marks the end of
  // the table.
  int test_with_outlines(int number) const {
    const CHOP_OUTLINE* table[4] = {nullptr, nullptr, nullptr, nullptr};
    large_table(table, 3);
    return test(number, nullptr, 0, 0, const_cast<CHOP_OUTLINE**>(table));
  }
  // A 5 from test 102 is a veto. Test 155 must read 6, with 231 or 99 agreeing, and tests 230 and
  // 237 must both find nothing. The checks stop at the first failure, so the later tests often do
  // not run.
  bool six_check() const {
    return test(102) != '5' && test(155) == '6' && (test(231) == '6' || test_with_outlines(99) == '6') &&
           test(230) == 0 && test(237) == 0;
  }
  // The quotient reads very large for a zero-width inner outline, never a fault.
  bool d_close(float limit, bool with_span, const CHOP_OUTLINE* in) const {
    for (int k = 2; k <= 4; ++k)
      if (is(k, c.D) && d(k) < limit && (!with_span || inner_span(in))) return true;
    return false;
  }

  RULE_OUTCOME round_zero();
  RULE_OUTCOME four_zero();
  RULE_OUTCOME s_six();
  RULE_OUTCOME s_e_six();
  RULE_OUTCOME v_y();
  RULE_OUTCOME d_zero();
  RULE_OUTCOME image_rules();
  // Ends the block whether or not the test finds a zero, so a caller that returns this result
  // closes the chain for the blob.
  RULE_OUTCOME zero_check() const {
    if (test(131) == '0') promote(c.digit_0);
    return RULE_END;
  }

  RULE_OUTCOME run_1_to_10();
  RULE_OUTCOME run_11_to_20();
  RULE_OUTCOME run_21_to_30();
  RULE_OUTCOME run_31_to_40();
  RULE_OUTCOME run_41_to_52();
};

// Decides whether a tall blob with one counter is a zero. Test 134 has the first word, and any
// nonzero answer settles the matter; the geometry is consulted only when that test is silent. It
// also reports a stroke width, and -1 left in place means that none was measured.
RULE_OUTCOME LAST::round_zero() {
  int32_t stroke = -1;
  const int sv = test(134, nullptr, 0, 0, &stroke);
  if (sv != 0) {
    if (sv == '0') promote(c.digit_0);
    return RULE_END;
  }
  if (f->top > 194) return RULE_END;
  const CHOP_OUTLINE *out = outer(), *in = inner();
  const float Hf = static_cast<float>(H()), Wf = static_cast<float>(W());
  // Both ratios are smaller side over larger, so 1 means square whichever way the box lies.
  const float aspect = H() < W() ? ratio(Hf, Wf) : ratio(Wf, Hf);
  const float ih = static_cast<float>(box_height(in)), iw = static_cast<float>(box_width(in));
  const float q = ratio(ih, iw);
  const float inner_ratio = ih < iw ? q : ratio(iw, ih);
  const int32_t fifth = h16(H()) / 5;
  const bool span = inner_span(in);
  // A nearly square outline around a nearly square counter, with more than a fifth of the height
  // above and below it, is a round letter and keeps its choices. At height 100 both margins must
  // exceed 20.
  if (aspect > 0.9f && inner_ratio > 0.8f && in->box_bottom - out->box_bottom > fifth &&
      out->box_top - in->box_top > fifth && span)
    return RULE_END;
  const float h_w = hw();
  // Very narrow shapes could equally be a narrow D, so a D close behind the leader blocks the
  // change. The narrower the blob, the further behind D may be: 2.5 above a ratio of 1.75, but 1
  // between 1.6 and 1.75.
  if (h_w > 1.75f && q > 2.5f) {
    if (d_close(2.5f, true, in) || d_close(1, true, in)) return RULE_END;
  } else if (h_w > 1.6f && q > 2.5f && d_close(1, true, in)) {
    return RULE_END;
  }
  if (is_blob(out) && h_w > 1.25f && q > 1.9f && ratio(ih, Hf) > 0.6f && stroke != -1 && stroke < 0.25f * Hf &&
      stroke < 0.3f * Wf && d(2) < 1 && span)
    promote(c.digit_0);
  return RULE_END;
}

// Turns a poorly scored 4 into a zero when one outline fills the blob's box and the other spans
// its middle height.
RULE_OUTCOME LAST::four_zero() {
  const CHOP_OUTLINE* out = is_blob(first()) ? first() : (is_blob(second()) ? second() : nullptr);
  if (!out) return RULE_END;
  const CHOP_OUTLINE* in = out == first() ? second() : first();
  if (!inner_span(in)) return RULE_END;
  if (!known(c.digit_0)) return RULE_END;
  promote(c.digit_0);
  // The zero is already promoted here. A wide blob in image type 1 whose counter starts in the
  // right half only misses the better score from clamp1(): at width 120 that means a counter
  // starting more than 60 from the left edge.
  if (image_type() == 1 && dW() > 1.1 * dH() && h16(W()) / 2 < in->box_left - f->left) return RULE_END;
  clamp1();
  return RULE_END;
}

RULE_OUTCOME LAST::s_six() {
  const CHOP_OUTLINE* g = g_outline();
  if (!g_low_and_apart(g)) return RULE_END;
  const int t1 = test(231), t2 = test(102), t3 = test_with_outlines(99), t4 = test(155);
  if (t2 == '5' || t4 != '6' || (t1 != '6' && t3 != '6')) return RULE_END;
  if (!known(c.digit_6)) return RULE_END;
  promote(c.digit_6);
  boost1(1, 5);
  return RULE_END;
}

// Weighs three tests for e after requiring one of 179 and 180 to say so and 230 to find nothing.
RULE_OUTCOME LAST::s_e_six() {
  const int t1 = test(230), t2 = test(178), t3 = test(179), t4 = test(180);
  if (t3 != 'e' && t4 != 'e') return RULE_END;
  if (t1 != 0) return RULE_END;
  // The count starts at 1 for the e already seen. It reaches 2 if test 178 agrees or if 179 and
  // 180 both do; a lone e from 179 gives 1 and leaves the choices alone.
  const int n = 1 + (t2 == 'e') + (t3 == 'e' && t4 == 'e');
  if (n < 2) return RULE_END;
  int32_t x = c.e;
  // The same evidence for a closed bowl also fits a 6, so the low outline and the stricter
  // six_check() are tried before settling on e.
  if (g_low_and_apart(g_outline()) && six_check()) x = c.digit_6;
  if (!known(x)) return RULE_END;
  promote(x);
  boost1(1, 5);
  return RULE_END;
}

// Separates v from y when both are near the top of the list. RULE_NEXT means that the choices do
// not pose this question, and the caller goes on to its later rules; once they do, the result is
// RULE_END even if nothing changes.
RULE_OUTCOME LAST::v_y() {
  auto vv = [this](int k) { return any_of(k, {c.v, c.V}); };
  auto yy = [this](int k) { return any_of(k, {c.y, c.Y, c.yen}); };
  const bool p = counts(1);
  const float cc1 = c1();
  // The permitted distance grows as the leader gets worse: a runner-up 2.5 behind counts as close
  // at certainty -6 but not at -4.
  auto close = [cc1](float dd) { return dd < 1 || (cc1 < -5 && dd < 3); };
  // For a leading y the wider distance of 3 is also open to a fairly certain leader, if the blob
  // is low in height, sits above 59 and the rival's rating is under -4 times its certainty. At
  // certainty -5 that rating must be below 20.
  auto close2 = [&](float dd, int k) {
    return dd < 1 || (cc1 < -5.5f && dd < 2) ||
           (H() <= 131 && f->bottom > 59 && cc1 > -5 && dd < 3 && rat(k) < -4 * cert(k));
  };
  bool hit = false;
  if (vv(1))
    hit = (p && yy(2) && close(d(2))) || (p && vv(2) && yy(3) && close(d(3))) ||
          (p && vv(2) && id(3) == id(1) && cc1 < -2 && H() > 139 && f->bottom < 55);
  if (!hit && any_of(1, {c.y, c.Y}))
    hit = (p && vv(2) && close2(d(2), 2)) || (p && yy(2) && vv(3) && close2(d(3), 3));
  if (!hit) hit = p && is(2, c.yen) && vv(3) && close2(d(3), 3);
  if (!hit) return RULE_NEXT;
  const int r = test(243);
  if (r == 'y') {
    if (!vv(1)) return RULE_END;
    // A capital Y already among the close choices decides the case of the letter. The small y is
    // then kept as the second choice, so that both forms remain available.
    if (is(2, c.Y) || (vv(2) && is(3, c.Y))) {
      promote(c.Y);
      insert2(c.y);
    } else {
      promote(c.y);
    }
    if (vv(1) && vv(2) && id(3) == id(1)) return RULE_END;
    scale1(0.5f);
    return RULE_END;
  }
  if (r == 'v') {
    if (!any_of(1, {c.y, c.Y})) return RULE_END;
    if (is(2, c.V) || (any_of(2, {c.y, c.Y}) && is(3, c.V))) {
      promote(c.V);
      insert2(c.v);
    } else {
      promote(c.v);
    }
  }
  return RULE_END;
}

// Follows the same geometry as round_zero(), but has no stroke width to go by and accepts a
// shorter counter, 0.4 of the height instead of 0.6. On this weaker evidence the zero enters only
// as second choice and the leading D stays.
RULE_OUTCOME LAST::d_zero() {
  const CHOP_OUTLINE *out = outer(), *in = inner();
  const float Hf = static_cast<float>(H()), Wf = static_cast<float>(W());
  const float aspect = H() < W() ? ratio(Hf, Wf) : ratio(Wf, Hf);
  const float ih = static_cast<float>(box_height(in)), iw = static_cast<float>(box_width(in));
  const float q = ratio(ih, iw);
  const float inner_ratio = ih < iw ? q : ratio(iw, ih);
  const int32_t fifth = h16(H()) / 5;
  if (aspect > 0.9f && inner_ratio > 0.8f && in->box_bottom - out->box_bottom > fifth &&
      out->box_top - in->box_top > fifth)
    return RULE_END;
  const float h_w = hw();
  if (h_w > 1.75f && q > 2.5f) {
    if (d_close(2.5f, false, in) || d_close(1, false, in)) return RULE_END;
  } else if (h_w > 1.6f && q > 2.5f && d_close(1, false, in)) {
    return RULE_END;
  }
  if (is_blob(out) && h_w > 1.25f && q > 1.9f && ratio(ih, Hf) > 0.4f && d(2) < 1) insert2(c.digit_0);
  return RULE_END;
}

// Reached only when no rule of the five runs has claimed the blob. RULE_NEXT lets the caller go on
// to the similar-character step.
RULE_OUTCOME LAST::image_rules() {
  const float cc1 = c1();
  const std::initializer_list<int32_t> set8 = {c.S, c.s, c.dollar, c.section, c.Q, c.B, c.ampersand, c.O, c.o};
  const std::initializer_list<int32_t> set9 = {c.S,         c.s, c.dollar, c.section, c.Q,
                                               c.B,         c.ampersand, c.O, c.o,     c.G};
  const bool twin = counts(2);
  const CHOP_OUTLINE *p = nullptr, *q = nullptr;
  if ((is(1, c.digit_8) && any_of(2, set8)) ||
      (is(1, c.B) && is(2, c.digit_8) && any_of(3, {c.S, c.s, c.G}) && d(2) < 1)) {
    if (counts(3) && cc1 < -3.5f) return zero_check();
    // An 8 with two outlines lacks one of its counters. A long narrow counter makes it a zero,
    // otherwise the tests may make it a 6. An 8 with a single outline passes through here and
    // meets its own rule further down.
    if (!counts(3) && twin && cc1 < -3.5f) {
      if (!spanning_pair(&p, &q)) return RULE_END;
      if (inside(p, q, 1.6)) {
        promote(c.digit_0);
        return RULE_END;
      }
      // Either of the first two tests may vote for 6, but all of the other three must find
      // nothing, since each nonzero answer speaks for another reading.
      const int t1 = test(231), t2 = test(155), t3 = test_with_outlines(101), t4 = test(132), t5 = test(115);
      if (t1 != '6' && t2 != '6') return RULE_END;
      if (t3 != 0 || t4 != 0 || t5 != 0) return RULE_END;
      promote(c.digit_6);
      return RULE_END;
    }
  }
  if (is(1, c.digit_9) && any_of(2, set9) && counts(3) && cc1 < -3.5f) return zero_check();
  if (is(1, c.digit_9) && is(2, c.section) && twin && cc1 < -3.5f && dH() > 1.4 * dW()) {
    if (spanning_pair(&p, &q) && inside(p, q, 1.6)) promote(c.digit_0);
    return RULE_END;
  }
  if (is(1, c.o) && any_of(2, {c.a, c.e}) && twin && cc1 < -3 && dH() > 1.5 * dW()) {
    if (spanning_pair(&p, &q) && inside(p, q, 1.7)) promote(c.digit_0);
    return RULE_END;
  }
  if (any_of(1, {c.M, c.W}) && any_of(2, {c.M, c.W}) && large() > 1 && outlines() > 1 && cc1 < -5) {
    if (test(2) == 1) return RULE_END;
    // If none of the tests recognises the shape, every choice is made slightly worse by the same
    // amount. The order of the list is untouched.
    if (test(228, nullptr, 0) != 0 || test(130) != 0 || test(128) != 0) return RULE_END;
    for_each_choice(list(), false, [](BLOB_CHOICE* e) {
      e->certainty = std::min(0.0f, e->certainty - 0.5f);
      e->rating = std::max(0.0f, e->rating + 3);
    });
    return RULE_END;
  }
  if (any_of(1, {c.S, c.s}) && is(2, c.digit_5) && counts(1) && cc1 > -5 && d(2) < 2) {
    if (test(230) == '5') promote(c.digit_5);
    return RULE_END;
  }
  if (is(1, c.digit_8) && any_of(2, set8) && counts(1) && cc1 < -5 && dH() > 1.35 * dW()) {
    if (test(234) == '0' && known(c.digit_0)) {
      promote(c.digit_0);
      BLOB_CHOICE* b = rec(1);
      // The correction depends on the score: below -6 the certainty gains 2 and the rating loses
      // 10, otherwise half as much. So -7 becomes -5, while -5.5 becomes -4.5.
      if (b->certainty < -6) {
        b->certainty = std::min(0.0f, b->certainty + 2);
        b->rating -= 10;
      } else {
        b->certainty = std::min(0.0f, b->certainty + 1);
        b->rating -= 5;
      }
    }
    return RULE_END;
  }
  if (is(1, c.G) && any_of(2, {c.digit_6, c.Q}) && twin && dH() > 1.2 * dW()) {
    if (test_with_outlines(110) == 'G' || test(125) == 'G') return RULE_END;
    if (test(231) == '6' || test(155) == '6') {
      promote(c.digit_6);
      return RULE_END;
    }
    if (spanning_pair(&p, &q) && inside(p, q, 1.6)) promote(c.digit_0);
    return RULE_END;
  }
  if (is(1, c.digit_9) && is(2, c.U) && twin && cc1 < -3.5f && dH() > 1.1 * dW() && H() > 150) {
    // A counter that starts above the lowest third confirms the 9, which gains 1 in certainty. At
    // bottom 60 and height 180 the counter must start above 120.
    if (spanning_pair(&p, &q) && q->box_bottom > f->bottom + h16(H()) / 3) {
      BLOB_CHOICE* b = rec(1);
      b->certainty = std::min(0.0f, cc1 + 1);
      b->rating -= 5;
    }
    return RULE_END;
  }
  return RULE_NEXT;
}

// Rules are tried in order, and the first whose opening condition holds ends the block, even if
// its inner tests change nothing. Moving a rule or loosening its condition therefore changes which
// blobs reach the later ones.
RULE_OUTCOME LAST::run_1_to_10() {
  const int32_t w = W(), h = H();
  const float cc1 = c1();
  const bool mark_low = f->side_mark.present && f->side_mark.low;
  // A shape more than three times as tall as wide, such as 30 by 100, has no room for the two
  // stems of u or n.
  if (any_of(1, {c.u, c.n}) && counts(1) && d(2) < 1 && h <= 119 && h > 3 * w && known(c.i)) {
    promote(c.i);
    return RULE_END;
  }
  // The rating must also be poor for its certainty: at -6 it has to exceed 30. The wide box hints
  // that a small piece to the left was joined to the letter, which the split at the left third
  // then checks.
  if (any_of(1, {c.B, c.digit_3}) && outlines() > 2 && large() > 2 && w > 150 && dW() > 0.95 * dH() && cc1 < -5 &&
      r1() > -5 * cc1) {
    const PARTS pp = split(left_third());
    if (pp.either_empty()) return RULE_END;
    if (pp.gap() > 0.05 * dH() && pp.gap() > 0.1 * dW() && pp.lp.w() < h16(h) / 4 && pp.lp.h() < h16(h) / 4)
      demote_all(20, 4);
    return RULE_END;
  }
  if (is(1, c.B) && is(2, c.digit_3) && outlines() == 3 && large() > 2 && dW() > 0.5 * dH() && cc1 < -3 &&
      r1() > -5 * cc1) {
    // Five entries for at most four outlines, so that the table always ends in null.
    const CHOP_OUTLINE* table[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    if (large_table(table, 4) > 3) return RULE_END;
    if (test(105, nullptr, 0, 0, const_cast<CHOP_OUTLINE**>(table)) == '8') set(2, c.digit_8);
    return RULE_END;
  }
  // Two kinds of blob qualify: a wide one with a high rating, or a tall one with a low rating. In
  // both, a small left piece must stand apart, either sideways or because the right part starts
  // well above its top.
  if (is(1, c.J) && counts(2) &&
      ((w > 150 && dW() > 0.95 * dH() && cc1 < -5 && r1() > -5 * cc1) ||
       (dH() > 1.5 * dW() && cc1 < -5 && r1() < -3 * cc1))) {
    const PARTS pp = split(centre());
    if (pp.either_empty()) return RULE_END;
    if ((pp.gap() > 0.1 * dH() || pp.rp.bottom - pp.lp.top > 0.2 * dH()) && pp.lp.w() < h16(h) / 4 &&
        pp.lp.h() < h16(h) / 4)
      demote_all(20, 4);
    return RULE_END;
  }
  if ((is(1, c.digit_9) || (any_of(1, {c.e, c.a}) && is(2, c.digit_9))) && large() > 2 && outlines() > 2 &&
      dW() > 0.9 * dH() && cc1 < -6 && r1() < -4 * cc1 && mark_low) {
    rerate_all(-6);
    return RULE_END;
  }
  if (any_of(1, {c.z, c.digit_2}) && large() > 1 && outlines() > 1 && dW() > 0.9 * dH() && cc1 < -5) {
    const PARTS pp = split(centre());
    if (pp.either_empty()) return RULE_END;
    // A small right piece beyond the gap is enough to rescore the list. The return keeps the low
    // side mark below from lowering the certainties a second time.
    if (pp.gap() > 0.1 * dH() && pp.rp.w() < h16(h) / 4 && pp.rp.h() < h16(h) / 4) {
      rerate_all(-6);
      return RULE_END;
    }
    if (mark_low && w > 110 && dW() > 0.85 * dH() && rec(1)->certainty < -5) rerate_all(-6);
    return RULE_END;
  }
  const std::initializer_list<int32_t> digits = {c.digit_3, c.digit_5, c.digit_7, c.digit_8,
                                                 c.digit_0, c.digit_4, c.digit_6, c.digit_9};
  if ((any_of(1, digits) || any_of(2, digits)) && mark_low && outlines() > 1 && large() > 1 && w > 110 &&
      dW() > 0.85 * dH() && cc1 < -5) {
    rerate_all(-6);
    return RULE_END;
  }
  // A speck under 40 in both directions with certainty below -7 is too small for a letter.
  // clamp1() then gives the full stop a usable score: -8 becomes -4 with rating 12.
  if (any_of(1, {c.V, c.v}) && counts(1) && h < 40 && w < 40 && dW() > 0.9 * dH() && cc1 < -7 &&
      known(c.full_stop)) {
    promote(c.full_stop);
    clamp1();
    return RULE_END;
  }
  if ((any_of(1, {c.u, c.n, c.U, c.m}) || (is(1, c.o) && any_of(2, {c.m, c.u, c.n}))) && counts(2) && cc1 > -7 &&
      d(2) < 1 && dH() > 1.25 * dW())
    return round_zero();
  if (is(1, c.digit_4) && !is(2, c.a) && cc1 < -7 && counts(2)) return four_zero();
  return RULE_NEXT;
}

// Takes the blobs that the first run passed on, under the same first-match order.
RULE_OUTCOME LAST::run_11_to_20() {
  const int32_t w = W(), h = H();
  const float cc1 = c1();
  if (is(1, c.digit_1) && is(2, c.w) && dH() > 1.5 * dW() && cc1 < -4 && counts(1)) {
    if (test(97) == '7') promote(c.digit_7);
    return RULE_END;
  }
  if (is(1, c.B) && is(2, c.E) && dH() > 1.25 * dW() && counts(2) && cc1 < -4 && r1() > -4 * cc1) {
    // Both tests that could name another closed shape must be silent before the answer D from test
    // 235 is accepted.
    if (test(231) == 0 && test(155) == 0 && test(235) == 'D') promote(c.D);
    return RULE_END;
  }
  if (is(1, c.f) && is(2, c.r) && 1.15 * dW() > dH() && counts(1) && d(2) < 1 && h <= 124) {
    const int t = hw() >= 1.75f ? test(144, nullptr, 0) : 0;
    if (t != 't' && test(114) != 'F' && test(188, nullptr, 0) == 0 && test(187, nullptr, 0, 0) != 'f')
      swap_choices(s, 2);
    return RULE_END;
  }
  if (is(1, c.s) && any_of(2, {c.x, c.n, c.c}) && dW() > 1.15 * dH() && large() > 1 && outlines() > 1 && d(2) < 1) {
    const PARTS a = split(left_third());
    const int32_t third = f->bottom + h16(h) / 3, two_thirds = f->bottom + (2 * h) / 3;
    // The stray piece must be under 0.3 of the height both ways and lie at least partly in the
    // lowest or highest third. With bottom 60 and height 150 its top must be under 110 or its
    // bottom over 160; a piece confined to the middle band is taken as part of the letter.
    if (!a.either_empty() && a.gap() > 1 && h > 125 && a.lp.w() < 0.3 * dH() && a.lp.h() < 0.3 * dH() &&
        (a.lp.top < third || a.lp.bottom > two_thirds)) {
      demote_all(10, 2);
      return RULE_END;
    }
    // The right side is tried only when the left shows no stray piece, so the list is not demoted
    // twice.
    const PARTS b = split(right_third());
    if (b.either_empty() || b.gap() < 2 || h < 126 || b.rp.w() >= 0.3 * dH() || b.rp.h() >= 0.3 * dH() ||
        (b.rp.top >= third && b.rp.bottom <= two_thirds))
      return RULE_END;
    demote_all(10, 2);
    return RULE_END;
  }
  if (is(1, c.d) && counts(2) && dH() >= 1.75 * dW() && ((is(2, c.i) && d(2) < 1) || (is(3, c.i) && d(3) < 1))) {
    const CHOP_OUTLINE *lo = lower(), *up = upper();
    // Looks for the dot and stem of an i. The stem may overlap the dot by less than a tenth of the
    // width, and the dot must take between 0.2 and 0.8 of the width.
    if (lo->box_top - up->box_bottom < 0.1 * dW() && 0.2 * dW() < box_width(up) && box_width(up) < 0.8 * dW() &&
        lo->box_right - up->box_right < (2 * w) / 5)
      promote(c.i);
    return RULE_END;
  }
  if (h < w && w > 110 && h > 127 && f->side_mark.far && cc1 < -6) {
    rerate_all(-8);
    return RULE_END;
  }
  const std::initializer_list<int32_t> strokes = {c.l, c.I, c.i};
  if (is(1, c.vertical_bar) && any_of(2, {c.l, c.I, c.i, c.digit_1}) && any_of(3, strokes) && any_of(4, strokes) &&
      h > 140 && 4 * w < h && counts(1) && d(4) < 2) {
    if (test(116) == 'i') promote(c.i);
    return RULE_END;
  }
  if (is(1, c.s) && is(2, c.digit_6) && counts(2) && cc1 < -2 && d(2) < 1) return s_six();
  if (any_of(1, {c.c, c.o}) && (is(2, c.a) || (any_of(2, {c.c, c.o}) && is(3, c.a))) && counts(2) && d(2) < 1 &&
      d(3) < 1.5f) {
    if ((test(121) == 'a' || test(120) == 'a') && known(c.a)) {
      promote(c.a);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.m) && large() == 3 && outlines() == 3 && dW() < 1.05 * dH() && cc1 < -2 && r1() > -4 * cc1) {
    const CHOP_OUTLINE *l = nullptr, *r = nullptr, *m = nullptr;
    for (const CHOP_OUTLINE* o = first(); o; o = o->next_outline) {
      // The left edge is tested first, so an outline touching both edges counts as left and r
      // stays null. The check after the loop then leaves the choices alone.
      if (o->box_left == f->left)
        l = o;
      else if (o->box_right == f->right)
        r = o;
      else
        m = o;
    }
    if (!l || !r || !m) return RULE_END;
    // One clear gap is enough to suspect three separate strokes instead of an m. Each of them must
    // also be more than 2.75 times as tall as wide, for example 40 by 120.
    if (m->box_left - l->box_right <= 0.1 * dW() && r->box_left - m->box_right <= 0.1 * dW()) return RULE_END;
    for (const CHOP_OUTLINE* o : {l, m, r})
      if (!(box_height(o) > 2.75 * box_width(o))) return RULE_END;
    demote_all(10, 2);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME LAST::run_21_to_30() {
  const int32_t w = W(), h = H();
  const float cc1 = c1();
  if (is(1, c.E) && is(2, c.G) && outlines() == 1 && d(2) < 1 && cert(2) > -5) {
    const int t = test(140);
    const int32_t x1 = f->left + h16(w) / 2, x2 = f->left + (3 * w) / 4, y0 = f->bottom + h16(h) / 2;
    int v1 = 0, v2 = 0, hc = 0;
    // Counts how often the outline crosses two upright lines and one level line. The upright
    // counts need an edge strictly across the line. The level count takes in an edge that rises to
    // y0 from below, so a vertex lying on that line in a passing stroke counts once.
    for_each_edge(first(), [&](const EDGE_POINT* p, const EDGE_POINT* q) {
      if ((p->x < x1 && x1 < q->x) || (q->x < x1 && x1 < p->x)) ++v1;
      if ((p->x < x2 && x2 < q->x) || (q->x < x2 && x2 < p->x)) ++v2;
      if ((p->y < y0 && y0 <= q->y) || (q->y < y0 && y0 <= p->y)) ++hc;
    });
    // A stroke crossed from side to side gives two crossings. A G shows its top and bottom arcs at
    // mid-width, giving 4, and its bar as well at three quarters, giving 6. The middle arm of an E
    // would already give 6 at mid-width.
    if (v1 == 4 && (hc == 2 || hc == 4) && v2 == 6 && t == 0 && known(c.G)) {
      promote(c.G);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.g) && outlines() == 1 && cc1 < -4 && r1() > -3 * cc1) {
    if (test(117) == 'y') promote(c.y);
    return RULE_END;
  }
  if (is(1, c.s) && any_of(2, {c.c, c.cent}) && outlines() == 1 && cc1 < -4 && d(2) < 1) {
    if (test(75, nullptr, 1) == 'c' && test(178) == 'c' && test(179) == 'c' && known(c.c)) {
      promote(c.c);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.s) && is(2, c.e) && counts(2) && d(2) < 1) return s_e_six();
  if ((is(1, c.digit_5) && counts(2) && cc1 < -2 && r1() > -3 * cc1) ||
      (is(1, c.S) && is(2, c.digit_5) && counts(2) && cc1 < -4 && r1() > -3 * cc1)) {
    if (g_low_and_apart(g_outline()) && six_check() && known(c.digit_6)) {
      promote(c.digit_6);
      boost1(1, 5);
    }
    return RULE_END;
  }
  // The rating is very small for such a poor certainty, for example under 6 at -6. If the
  // outlines' summed measure is also less than the longer side of the blob, the ratings are
  // rebuilt from the certainties, so -6 gives 30.
  if (cc1 < -5 && r1() < -cc1) {
    if (outlines() < 2) return RULE_END;
    int64_t total = 0;
    for (const CHOP_OUTLINE* o = first(); o; o = o->next_outline) total += measure(239, o);
    if (total < std::max(h, w))
      for_each_choice(list(), false, [](BLOB_CHOICE* e) { e->rating = -5 * e->certainty; });
    return RULE_END;
  }
  if (is(1, c.e) && is(2, c.a) && counts(2) && cert(2) > -5 && d(2) < 1 && r1() > -4 * cc1) {
    if (test(155) == 'a' && known(c.a)) {
      promote(c.a);
      boost1(1, 5);
    }
    return RULE_END;
  }
  if (is(1, c.yen) && outlines() == 2 && cert(2) < -5 && d(2) < 1 && h > 5 * w) {
    const CHOP_OUTLINE *lo = lower(), *up = upper();
    // The upper outline must lie wholly above the lower one and start in the top quarter, while
    // the lower one is a stem at least four times as tall as wide.
    if (up->box_bottom > lo->box_top && up->box_bottom >= f->bottom + (3 * h) / 4 &&
        box_height(lo) >= 4 * box_width(lo) && 1.75 * box_height(up) > box_width(up) && known(c.i)) {
      promote(c.i);
      scale1(0.5f);
    }
    return RULE_END;
  }
  if (is(1, c.M) && outlines() == 1 && cc1 < -6 && h > 120 && dH() > 1.4 * dW()) {
    if (test(65) == 'h' && known(c.h)) {
      promote(c.h);
      scale1(0.5f);
    }
    return RULE_END;
  }
  if (is(1, c.Q) && any_of(2, {c.C, c.c}) && outlines() == 1 && d(2) < 1) {
    if (test(75, nullptr, 0) == 'c' && test(178) == 'c') {
      // Promoting the second choice by its own id keeps the case, C or c, that the list already
      // had.
      promote(id(2));
      boost1(1, 5);
    }
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME LAST::run_31_to_40() {
  const int32_t w = W(), h = H();
  const float cc1 = c1();
  // This takes marked blobs with a high rating whatever the leading letter. The L rule further
  // down asks for a rating below -4 times the certainty, so the two do not compete.
  if (f->side_mark.present && cc1 < -6 && r1() > -4 * cc1) {
    rerate_all(-6);
    return RULE_END;
  }
  if (is(1, c.e) && counts(2) && cc1 < -5 && r1() < -3 * cc1 && fabs(dW() - dH()) < 0.3 * dH()) {
    if (test(155) == 'e') boost1(2, 5);
    return RULE_END;
  }
  if (is(1, c.L) && f->side_mark.low && counts(3) && r1() < -4 * cc1) {
    rerate_all(-5);
    return RULE_END;
  }
  if (is(1, c.digit_1) && counts(1) && h < 2 * w && cc1 < -4 && r1() < -3 * cc1 &&
      ((is(2, c.T) && d(2) < 3) || (is(3, c.T) && d(3) < 3))) {
    if (test(97) == '7' && test(197) == 0 && known(c.digit_7)) {
      promote(c.digit_7);
      scale1(1.0f / 3);
    }
    return RULE_END;
  }
  if (is(1, c.digit_5) && is(2, c.i) && counts(2) && cc1 < -4 && d(2) < 1 && h > 2 * w) {
    if (test(186) == 'i' && test(102) == 0 && known(c.i)) {
      promote(c.i);
      scale1(1.0f / 3);
      // The leading choice is skipped because scale1() has just improved it. The rest are pushed
      // back: -7 becomes -9 with rating 45.
      rerate_all(-5, true);
    }
    return RULE_END;
  }
  if (is(1, c.digit_8) && is(2, c.ampersand) && counts(2) && cc1 < -3 && dH() < 1.5 * dW()) {
    const int t1 = test(231), t2 = test(155), t3 = test_with_outlines(101), t4 = test(132), t5 = test(173),
              t6 = test(115);
    if ((t2 != 'a' && t4 != 'a') || t4 == '8' || t3 == '8' || t6 == '8' || t1 != 0 || t5 != 0) return RULE_END;
    promote(c.a);
    return RULE_END;
  }
  // RULE_NEXT from v_y() leads on to the g/q rule. Any other outcome closes the block, including
  // one that changed nothing.
  if (v_y() == RULE_END) return RULE_END;
  if (any_of(1, {c.g, c.q}) && any_of(2, {c.g, c.q}) && f->bottom < 50 && f->top < 200 && r1() > -4 * cc1 &&
      outlines() == 2 && cc1 > -5 && dH() > 1.25 * dW()) {
    const int t1 = test(183), t2 = test(117);
    // One test must name its letter while the other finds nothing. If both answer, as with q from
    // 183 and g from 117, the choices stay as they are.
    if (t1 == 'q' && t2 == 0) {
      promote(c.q);
      return RULE_END;
    }
    if (t1 != 0 || t2 != 'g') return RULE_END;
    promote(c.g);
    return RULE_END;
  }
  if (is(1, c.D) && any_of(2, {c.p, c.P}) && r1() > -4 * cc1 && outlines() == 2 && d(2) < 1.5f && h > 126 &&
      dH() > 1.25 * dW()) {
    if (test(123) == 0 && test(122) == 0 && test(194) == 'p') promote(is(2, c.P) ? c.P : c.p);
    return RULE_END;
  }
  if (is(1, c.tilde) && counts(1) && cc1 < -4 && 2 * h < w && h < 50 && w > 50) {
    if (test(195) == '-') promote(c.hyphen);
    return RULE_END;
  }
  return RULE_NEXT;
}

RULE_OUTCOME LAST::run_41_to_52() {
  const int32_t w = W(), h = H();
  const float cc1 = c1();
  if (((is(1, c.Q) && any_of(2, {c.a, c.n})) || (is(2, c.Q) && any_of(1, {c.a, c.n}) && d(2) < 1)) &&
      outlines() > 1 && large() == 2 && cc1 < -5 && r1() > -3.5f * cc1) {
    const int t1 = test(160), t2 = test(161), t3 = test(119, nullptr, 1);
    // Test 70 is run only for low, wide blobs that sit above 59. Elsewhere 0 stands for no
    // objection.
    const int t4 = h < 140 && f->bottom > 59 && dH() <= 0.95 * dW() ? test(70) : 0;
    if (t1 == 'Q' || t2 == 'Q' || t3 != 0 || t4 != 0) return RULE_END;
    demote_all(5, 1);
    return RULE_END;
  }
  if (any_of(1, {c.left_paren, c.right_paren}) && any_of(2, {c.I, c.l}) && outlines() == 1 && d(2) < 3 &&
      cert(2) > -5 && h > 149 && dH() > 2.5 * dW()) {
    // Tests 198 and 199 belong to the left and the right bracket, so the choice follows the
    // leader.
    const int t1 = test(200), t2 = is(1, c.left_paren) ? test(198, nullptr, 0) : test(199, nullptr, 0);
    if (t1 == 2 && t2 != 0) boost1(0.5f, 3);
    return RULE_END;
  }
  if (is(1, c.R) && large() > 2 && outlines() > 2 && cc1 > -5 && r1() > -4 * cc1 && d(2) < 1.5f &&
      dH() > 1.5 * dW()) {
    if (test(191) == 'R') return RULE_END;
    demote_all(15, 3);
    return RULE_END;
  }
  if (any_of(1, {c.euro, c.pound}) && any_of(2, {c.euro, c.pound}) && !is(3, c.E) && !is(4, c.E) && counts(1) &&
      h > 149 && dH() > 1.5 * dW() && cc1 > -5 && d(2) < 2) {
    int32_t n = 0;
    const int t1 = test(140, nullptr, 0, 0, &n), t2 = test(113);
    // E counts only if the test also reports 0 through n. Test 113 then sets its place: a nonzero
    // answer keeps the currency sign first with E second, and 0 puts E first.
    if (t1 == 'E' && n == 0) {
      if (t2 != 0)
        insert2(c.E);
      else
        promote(c.E);
    }
    return RULE_END;
  }
  if (any_of(1, {c.digit_9, c.R}) && any_of(2, {c.digit_9, c.R}) && large() == 2 && w < h && outlines() == 2 &&
      d(2) < 1) {
    const int t1 = test(192), t2 = test(191);
    int32_t x = -1;
    // A test that names a letter wins unless the other contradicts it. R from 191 with nothing
    // from 192 gives R; R from one and 9 from the other leaves x at -1.
    if ((t2 == 'R' && t1 != '9') || (t2 != '9' && t1 == 'R'))
      x = c.R;
    else if ((t2 == '9' && t1 != 'R') || (t2 != '9' && t2 != 'R' && t1 == '9'))
      x = c.digit_9;
    if (known(x)) {
      promote(x);
      boost1(2, 10);
    }
    return RULE_END;
  }
  if (((is(1, c.G) && any_of(2, {c.U, c.C, c.c})) || (any_of(1, {c.c, c.C}) && is(2, c.G))) && counts(2) &&
      cc1 < -3) {
    if (test(160) == 'o' && test(157) == 'o' && test(125) == 'O' && known(c.O)) {
      promote(c.O);
      // A tall narrow O may as well be a zero, so the digit is offered second. A blob of 110 by
      // 170 qualifies, since 1100 is less than 1190.
      if (10 * w < 7 * h && h > 160) insert2(c.digit_0);
    }
    return RULE_END;
  }
  if (is(1, c.j) && (is(2, c.f) || is(3, c.f)) && outlines() == 1 && cc1 < -5 && word_mark() &&
      f->bottom >= -4 && f->bottom <= 4 && f->top > 256 && known(c.f)) {
    promote(c.f);
    scale1(1.0f / 3);
    return RULE_END;
  }
  if (is(1, c.T) && (is(2, c.question) || is(3, c.question)) && (is(2, c.digit_7) || is(3, c.digit_7)) &&
      outlines() == 1 && cc1 > -5 && cert(2) <= -3) {
    // Test 62 is an extra check for blobs that start at 60 or higher; for lower ones it is not
    // run.
    if (test(98) == '7' && test(197) == 0 && (f->bottom < 60 || test(62) == 0)) {
      promote(c.digit_7);
      scale1(1.0f / 3);
    }
    return RULE_END;
  }
  if (((is(1, c.G) && is(2, c.digit_8)) || (is(1, c.a) && is(2, c.e))) && outlines() == 1 && cc1 < -5 &&
      d(2) <= 1 && dH() > 1.25 * dW()) {
    if (test(233) == '0' && known(c.digit_0)) {
      promote(c.digit_0);
      boost1(0.5f, 2);
    }
    return RULE_END;
  }
  if (is(1, c.comma) && outlines() == 1 && large() == 1 && h > 140 && dH() > 2.5 * dW() && known(c.slash)) {
    // Unlike its neighbours, this rule ends the block only when a slash among choices 2 to 4
    // trails by less than 1. Otherwise control moves on.
    bool close = false;
    for (int k = 2; k <= 4 && !close; ++k) close = is(k, c.slash) && d(k) < 1;
    if (close) {
      promote(c.slash);
      return RULE_END;
    }
  }
  if (is(1, c.digit_2) && any_of(2, {c.Z, c.z}) && counts(1) && cert(2) > -4 && d(2) < 1) {
    if (test(108) == '2') {
      if (image_type() == 1)
        boost1(0.8f, 4);
      else
        boost1(0.5f, 3);
    }
    return RULE_END;
  }
  if (is(1, c.D) && counts(2) && dH() > 1.35 * dW() && r1() > -4 * cc1) return d_zero();
  return RULE_NEXT;
}

}  // namespace

// Declines an incomplete frame with RULE_NEXT before LAST is built on it. For a complete frame the
// result is RULE_END on every path, whether or not a rule applied, so a caller cannot tell from it
// that the choices changed.
RULE_OUTCOME shape_rules_last_block(SHAPE_RULE_FRAME* f) {
  if (!f || !f->first || !f->slots || !f->ids || !f->instance) return RULE_NEXT;
  LAST r(f);
  // The short circuit matters: a later run starts only if the earlier ones left the blob
  // unclaimed, and a claim by any of them also skips the image rules and the re-scoring.
  if (r.run_1_to_10() == RULE_END || r.run_11_to_20() == RULE_END || r.run_21_to_30() == RULE_END ||
      r.run_31_to_40() == RULE_END || r.run_41_to_52() == RULE_END)
    return RULE_END;
  if (r.image_type() == 1 && r.image_rules() == RULE_END) return RULE_END;
  // Only Japanese goes on to the similar-character step.
  if (f->instance->script_class == 1) similar_char_rescoring(f);
  return RULE_END;
}
