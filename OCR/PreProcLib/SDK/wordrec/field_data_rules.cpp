/*
 * Corrects the choice list of one blob by promoting a look-alike character or by adjusting
 * certainty and rating. The entry function packs its pointers into slots; the stage checks them,
 * builds and measures the frame, then hands it to run_rules. Rules are picked by the leading
 * choices, outline counts, box proportions and certainty, and many are confirmed by a numbered
 * shape test. They are tried in order, and a rule that matches usually ends the run even when it
 * changes nothing, so moving one changes which blobs the later ones see.
 */
#include "wordrec/field_data_rules.h"

#include <utility>

#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "wordrec/agreed_raw_ids.h"
#include "wordrec/shape_rule_kit.h"

using namespace shape_rule_kit;

namespace {

struct FIELD {
  SHAPE_RULE_FRAME* f;
  RULES r;
  const CHOP_OUTLINE* large[4] = {};
  explicit FIELD(SHAPE_RULE_FRAME* frame) : f(frame), r(frame) {}
  bool is(int k, int32_t ch) const { return r.is(k, ch); }
  float c(int k) const { return r.cert(k); }
  BLOB_CHOICE* rec() const { return r.rec(1); }
  void promote_x(int32_t x) const { promote(r.s->list, x); }
  // Certainty clamped to at most 0; the rating only halved.
  void halve_loose() const {
    BLOB_CHOICE* e = rec();
    e->certainty = clamp_cert(e->certainty * 0.5f);
    e->rating *= 0.5f;
  }
  // Acts on a close call between two different characters: certainties of -3 and -3.5 differ by
  // 0.5 and are boosted, -3 and -5 are not.
  void pair_boost() const {
    if (r.id(2) != r.id(1) && c(1) - c(2) < 1) boost(rec(), 1, 5);
  }
  // Accepts 'I' by elimination: the first test must find nothing, and the others must not report a
  // slash or an 'x'.
  bool i_test() const {
    return r.test(151, nullptr, 1) == 0 && r.test(219) != '/' && r.test(181) != 'x';
  }
  void promote_i_if_tested() const {
    if (i_test()) promote_x(r.c.I);
  }
};

// Must run before any rule, since they read the box, the large outline count and the large array
// filled here.
void measure(FIELD* z) {
  shape_frame_box(z->f);
  z->f->large_count = large_outlines(z->f, z->large, 3);
}

// Reads a tall blank as '1' or slash and a low, wide, raised one as a hyphen. A tall shape that
// neither test recognises still ends the run unchanged.
RULE_OUTCOME blank_rule(const FIELD& z) {
  const SHAPE_RULE_FRAME* f = z.f;
  const CHAR_ID_TABLE& c = z.r.c;
  const int32_t W = z.r.W(), H = z.r.H();
  if (H > 99 && W != 0) {
    // Integer division: 199 by 100 gives 1 and moves on, 200 by 100 gives 2 and is tested.
    if (H / W < 2) return RULE_NEXT;
    const int t1 = z.r.test(219), t2 = z.r.test(151, nullptr, 1);
    if (t1 != '/' && t2 != '1') return RULE_END;
    // When both tests succeed, the '1' wins over the slash.
    z.promote_x(t2 == '1' ? c.digit_1 : c.slash);
    halve(z.rec());
    return RULE_END;
  }
  // Needs a height of at most 49, a bottom at 81 or higher and a width of one and a half heights:
  // 60 by 40 at bottom 90 qualifies.
  if (H > 49 || f->bottom < 81 || W < 1.5 * H) return RULE_NEXT;
  z.promote_x(c.hyphen);
  halve(z.rec());
  return RULE_END;
}

// Handles one tall, poorly rated outline. Once the opening condition is met, each path returns
// RULE_END, so the caller's later rules for the same letters see just the blobs turned away here.
RULE_OUTCOME slanted_capital_rule(const FIELD& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const int32_t W = z.r.W(), H = z.r.H();
  const float c1 = z.c(1);
  if (f->large_count != 1 || c1 >= -6 || f->outline_count != 1 || H < 100 || W == 0 || H / W < 2)
    return RULE_NEXT;
  if (z.r.test(219) == '/' && z.r.test(181) != 'x') {
    z.promote_x(c.slash);
    halve(z.rec());
    return RULE_END;
  }
  if (z.is(1, c.E)) {
    if (H < 121) return RULE_END;
    // An 'E' leading by 2 or more can become just an 'I'; with a smaller lead the 'L' test is
    // tried first, and the 'I' check follows if it fails.
    if (c1 - z.c(2) >= 2) {
      if (H < 2.5 * W) return RULE_END;
      z.promote_i_if_tested();
      return RULE_END;
    }
    if (z.r.test(139) == 'L') {
      z.promote_x(c.L);
      z.halve_loose();
      return RULE_END;
    }
  } else if (H < 121) {
    return RULE_END;
  }
  if (H < 2.5 * W || c1 >= -5) return RULE_END;
  z.promote_i_if_tested();
  return RULE_END;
}

// Looks for an outer outline with two inner ones of useful size. It follows two next_outline links
// without checking them, so the caller must have made sure of three outlines.
void eight_of_three(const FIELD& z) {
  const SHAPE_RULE_FRAME* f = z.f;
  const CHOP_OUTLINE* o[3] = {f->first, f->first->next_outline, f->first->next_outline->next_outline};
  int whole = -1;
  // The outer outline is the one whose box equals the blob's box, whatever its place in the list.
  for (int i = 0; i < 3 && whole < 0; ++i)
    if (o[i]->box_left == f->left && o[i]->box_right == f->right && o[i]->box_top == f->top &&
        o[i]->box_bottom == f->bottom)
      whole = i;
  if (whole < 0) return;
  // Picks the other two: an outer outline at index 0 leaves 1 and 2, index 1 leaves 0 and 2, index
  // 2 leaves 0 and 1.
  const CHOP_OUTLINE* P = o[whole == 0 ? 1 : 0];
  const CHOP_OUTLINE* Q = o[whole == 2 ? 1 : 2];
  const double W = z.r.W(), H = z.r.H();
  if (box_width(P) <= 0.08 * W || box_height(P) <= 0.08 * H || box_width(Q) <= 0.08 * W ||
      box_height(Q) <= 0.08 * H || H < 120)
    return;
  uint8_t flag = 0;
  if (z.r.test(61, nullptr, 0, 0, &flag) != '8') return;
  // The flag raised by the test holds back a leading '6' but not a leading '0'.
  if (flag != 0 && z.is(1, z.r.c.digit_6)) return;
  z.promote_x(z.r.c.digit_8);
  boost(z.rec(), 2, 10);
}

RULE_OUTCOME capital_s_rule(const FIELD& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const float c1 = z.c(1);
  const bool single = f->outline_count == 1 && f->large_count == 1 && c1 < -5;
  if (!single) return RULE_NEXT;
  // A '5' close behind is settled by one test, and the rule ends either way, so the 'S'
  // confirmation below is not tried for it.
  if (z.is(2, c.digit_5) && c1 - z.c(2) < 2) {
    if (z.r.test(230) == '5') {
      // Read before the promotion, so the new first choice is scored from the old one: certainty
      // -7 becomes -5.5 and the rating drops by 5.
      const float r1 = z.rec()->rating;
      z.promote_x(c.digit_5);
      z.rec()->certainty = clamp_cert(c1 + 1.5f);
      z.rec()->rating = r1 - 5;
    }
    return RULE_END;
  }
  const int t1 = z.r.test(230), t2 = z.r.test(184), t3 = z.r.test(58);
  // Test 184 must agree with at least one of the other two; a certainty of -7 then rises to -5.
  if ((t1 == 's' || t3 == 'S') && t2 == 'S') {
    z.rec()->certainty = clamp_cert(c1 + 2);
    z.rec()->rating -= 10;
    return RULE_END;
  }
  if (z.r.H() >= 121 && z.r.H() >= 2.5 * z.r.W() && c1 < -5) z.promote_i_if_tested();
  return RULE_END;
}

// Two tests must find nothing and two must report 'G'; the calls stop at the first disagreement.
bool g_check(const FIELD& z) {
  return z.r.test(231) == 0 && z.r.test(155) == 0 &&
         z.r.test(110, z.large[0], 0, 0, const_cast<CHOP_OUTLINE**>(z.large)) == 'G' && z.r.test(57) == 'G';
}

// Turns a 'B' into '0' when a tall outline holds one tall, narrow outline across its middle. An
// outer box 150 high and 80 wide from row 0, with an inner one 40 wide from 30 to 120, passes: the
// middle is 75 and 90 exceeds 1.75 * 40 = 70.
void b_stem_test(const FIELD& z) {
  const SHAPE_RULE_FRAME* f = z.f;
  const CHOP_OUTLINE *S = f->first, *K = f->first->next_outline;
  // The outer outline is taken to be the one touching the blob's left edge.
  if (S->box_left != f->left) std::swap(S, K);
  if (box_height(S) <= 1.5 * box_width(S) || box_height(K) <= 1.75 * box_width(K) || S->box_top <= K->box_top)
    return;
  const int32_t m = (S->box_top + S->box_bottom) / 2;
  if (K->box_top <= m || K->box_bottom <= S->box_bottom || K->box_bottom >= m) return;
  z.promote_x(z.r.c.digit_0);
}

// Ratios appear both as integers and as doubles, and they differ: Hi / Wi >= 3 needs three full
// widths, while Wi / Hi <= 2 still holds just below 3. Keep the type when changing a limit.
void run_rules(const FIELD& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const int n = f->outline_count, nl = f->large_count;
  const int32_t Wi = z.r.W(), Hi = z.r.H();
  const double W = Wi, H = Hi;
  auto c1 = [&z]() { return z.c(1); };
  auto c2 = [&z]() { return z.c(2); };
  BLOB_CHOICE* rec = z.rec();

  if (z.is(1, c.digit_4) && n == 1 && nl == 1 && c1() < -5) {
    const int t = z.r.test(74);
    if (t == 'J') z.promote_x(c.J);
    // Any answer from the test strengthens the first choice, but just 'J' changes the character.
    if (t != 0) boost(rec, 2, 10);
    return;
  }
  if (n == 2 && nl == 2) {
    const CHOP_OUTLINE *A = z.large[0], *B = z.large[1];
    const int32_t mid = f->bottom + Hi / 2;
    // Two small marks with nothing on the middle row, in a narrow box, become a full stop. For a
    // height of 100, each mark and the whole width must stay under 40.
    if (box_height(A) < (2 * Hi) / 5 && box_height(B) < (2 * Hi) / 5 && Wi < (2 * Hi) / 5 &&
        crossings_at_height(A, mid) == 0 && crossings_at_height(B, mid) == 0) {
      z.promote_x(c.full_stop);
      halve(rec);
      return;
    }
  }
  if ((z.is(1, c.D) || z.is(1, c.U)) && c1() < -5 && nl == 1 && n == 1 && Wi != 0 && Hi / Wi >= 3) {
    z.promote_x(c.I);
    boost(rec, 2, 10);
    return;
  }
  if (z.is(1, c.full_stop) && (z.is(2, c.full_stop) || z.is(2, c.hyphen)) && n == 1 && nl == 1) {
    // Keeps the full stop unless the mark is long enough: 80 by 30 stays, 90 by 30 reaches a ratio
    // of 3 and becomes a hyphen, and so does 60 by 40, where the height allows the 1.5 limit.
    if ((Hi < 31 || W / H < 1.5) && Wi / Hi <= 2) return;
    z.promote_x(c.hyphen);
    if (z.is(2, c.hyphen)) z.pair_boost();
    return;
  }
  if (z.is(1, c.digit_0) && ((z.is(2, c.digit_0) && c1() < -4) || (z.is(2, c.O) && (c1() < -4 || c1() - c2() < 1)))) {
    if (n == 1 && z.r.test(158) == 'c') z.promote_x(c.C);
    else if (H / W <= 1.4) z.promote_x(c.O);
    return z.pair_boost();
  }
  if (z.is(1, c.digit_0) && z.is(2, c.C) && (c1() < -4 || c1() - c2() < 1)) {
    if (n == 1 && z.r.test(158) == 'c') z.promote_x(c.C);
    else if (Hi >= 121 && H >= 2.5 * W && n == 1 && nl == 1 && c1() < -5 && z.i_test()) z.promote_x(c.I);
    return z.pair_boost();
  }
  const int32_t X = c.X;
  if (z.is(1, X)) {
    if (z.r.test(217, nullptr, 0) == '/') z.promote_x(c.slash);
    if (!z.is(2, X)) z.pair_boost();
    return;
  }
  if (z.is(1, c.digit_1) && n == 1 && nl == 1 && c1() < -6 && Hi > 120 && Wi != 0 && Hi / Wi >= 2) {
    boost(rec, 2, 10);
    return;
  }
  // A blank that blank_rule passes over goes on to the general size rules further down.
  if (z.r.raw(raw_ids::kFieldBlank) && z.r.id(1) == raw_ids::kFieldBlank && n == 1 && nl == 1 &&
      blank_rule(z) == RULE_END)
    return;
  if ((z.is(1, c.Z) || z.is(1, c.digit_2) || z.is(1, c.K) || z.is(1, c.E)) && slanted_capital_rule(z) == RULE_END)
    return;
  // 'I' is tried before '1', and the return follows even if neither is confirmed, which keeps
  // these tall blobs from the later rules for '3'.
  if (z.is(1, c.digit_3) && n == 1 && nl == 1 && c1() < -6 && Hi >= 121 && Wi != 0 && H / W >= 1.67) {
    bool promoted = false;
    if (H >= 1.6 * W && z.r.test(72) == 'I') z.promote_x(c.I), promoted = true;
    else if (Hi / Wi >= 2 && z.r.test(151, nullptr, 1) == '1') z.promote_x(c.digit_1), promoted = true;
    if (promoted) halve(rec);
    return;
  }
  if (z.is(1, c.F) && n == 2 && nl == 2 && c1() < -6 && Hi > 120 && Wi != 0 && Hi / Wi < 2) {
    // Takes the outline that does not rest on the blob's bottom. It must lie wholly above the
    // middle, as the bowl of a 'P' does.
    const CHOP_OUTLINE* O = f->first->box_bottom == f->bottom ? f->first->next_outline : f->first;
    if (O->box_bottom <= f->bottom + Hi / 2) return;
    z.promote_x(c.P);
    halve(rec);
    return;
  }
  if ((z.is(1, c.S) || z.is(1, c.digit_9) || z.is(1, c.digit_3) || z.is(1, c.O)) && n == 1 && nl == 1 &&
      Hi >= 100 && Wi != 0 && Hi / Wi >= 3) {
    // 'I' is promoted when neither the slash test nor the '1' test reports anything.
    if (z.r.test(219) == 0 && z.r.test(151, nullptr, 1) == 0) {
      z.promote_x(c.I);
      halve(rec);
    }
    return;
  }
  if (z.is(1, c.Z) || z.is(1, c.digit_2)) {
    if (H >= 1.6 * W && n == 1 && z.r.test(72) == 'I') {
      z.promote_x(c.I);
      return halve(rec);
    }
    const int t = z.r.test(109);
    const int32_t to = t == '2' ? c.digit_2 : t == 'z' ? c.Z : t == '7' ? c.digit_7 : -1;
    // A confirmed '2' or 'Z' is halved just like a change to '7'; any other answer leaves the list
    // alone.
    if (t == '2' || t == 'z' || t == '7') {
      z.promote_x(to);
      halve(rec);
    }
    return;
  }
  if (z.is(1, c.digit_8) && n == 2 && nl == 2 && Hi > 99 && Wi != 0 && H > 1.15 * W) {
    if (z.r.test(132) == '8') return;
    // Asked after test 132 has failed to confirm the '8', to tell whether the two outlines form a
    // '6' or a '9'.
    const int u = z.r.test(203, nullptr, 0);
    if (u == '6') z.promote_x(c.digit_6);
    else if (u == '9') z.promote_x(c.digit_9);
    return;
  }
  const bool f16 = z.is(1, c.digit_0) && z.is(2, c.U) && n == 1 && nl == 1 && (c1() < -4 || c1() - c2() < 1);
  if (f16) {
    if (z.r.test(137) != 'u') return;
    z.promote_x(c.U);
    if (c1() - c2() < 1) halve(rec);
    return;
  }
  // The count of three is what makes the unchecked links in eight_of_three valid.
  if ((z.is(1, c.digit_0) || z.is(1, c.digit_6)) && n == 3 && nl == 3 && c1() < -4) return eight_of_three(z);
  if (z.is(1, c.U) && c1() < -4 && n == 1 && nl == 1) {
    if (z.r.test(138) == 'L') z.promote_x(c.L);
    else if (Hi >= 121 && H >= 2.5 * W && c1() < -5) z.promote_i_if_tested();
    return;
  }
  if (z.is(1, c.S) && capital_s_rule(z) == RULE_END) return;
  if (z.is(1, c.E) && n == 1 && nl == 1) {
    if (Hi < 121) return;
    if (H >= 2 * W && c1() < -5 && c1() - c2() < 2) {
      if (z.r.test(139) == 'L') {
        z.promote_x(c.L);
        z.halve_loose();
      } else if (H >= 2.5 * W && c1() < -5) {
        z.promote_i_if_tested();
      }
    }
    return;
  }
  if (z.is(1, c.digit_6) && Hi > 120 && c1() < -5 && n == 1 && nl == 1) {
    if (g_check(z)) {
      z.promote_x(c.G);
      z.halve_loose();
    }
    return;
  }
  if (z.is(1, c.G) && Hi > 120 && c1() < -5 && n == 1 && nl == 1) {
    // A confirmed 'G' keeps its place with better scores. Otherwise shapes from 2.5 widths high
    // are tried as 'I', those from 1.25 as 'J', and wider ones stay as they are.
    if (g_check(z)) return z.halve_loose();
    if (H >= 2.5 * W) return z.promote_i_if_tested();
    if (H < 1.25 * W) return;
    if (z.r.test(74) == 'J') z.promote_x(c.J);
    return;
  }
  if (z.is(1, c.B) && Hi > 120) {
    if (c1() < -5 && n == 2 && nl == 2) return b_stem_test(z);
    if (z.is(2, c.digit_8) && c1() < -4 && n == 3 && nl == 3) {
      if (z.r.test(61) == '8') z.promote_x(c.digit_8);
      return;
    }
  }
  // The earlier rule for '3' has taken the shapes from 1.67 widths high, so this one sees heights
  // between 1.5 and 1.67 widths, such as 160 by 100.
  if (z.is(1, c.digit_3) && Hi > 120 && H >= 1.5 * W && n == 1 && nl == 1 && c1() < -7) {
    if (z.r.test(151, nullptr, 1) == '1' && z.r.test(72) == 0 && z.r.test(219) != '/' && z.r.test(181) != 'x')
      z.promote_x(c.digit_1);
    return;
  }
  if (z.is(1, c.M)) {
    if (Hi < 121) return;
    if (W >= 1.2 * H && c1() > -11) {
      // A wide 'M' that the test does not confirm lowers the whole list instead of promoting
      // another character.
      if (z.r.test(2) == 0) demote_all(z.r.s->list, 25, 5, false);
      return;
    }
  }
  if (Hi < 121) return;
  // The fallback for any first choice: a narrow, poorly rated stroke is tried as 'I', while a
  // large, wide blob such as 220 by 165 has its whole list demoted.
  if (H >= 2.5 * W && n == 1 && nl == 1 && c1() < -5) return z.promote_i_if_tested();
  if (!(Hi > 160 && W >= 1.3 * H)) return;
  demote_all(z.r.s->list, 10, 2, false);
}

}  // namespace

void field_data_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                            CHOICE_SLOTS* slots) {
  if (!instance || !blob || !blob->first_outline || !slots || !slots->list || slots->list->is_empty()) return;
  // Slots 1 and 2 are required because the rules compare the first two choices throughout.
  if (!slots->rec[1] || !slots->rec[2] || !slots->id[1] || !slots->id[2]) return;
  SHAPE_RULE_FRAME frame;
  shape_frame_begin(&frame, recogniser, instance, blob, slots);
  FIELD z(&frame);
  measure(&z);
  // Must stay ahead of run_rules, which divides by both sizes, for example Wi / Hi in the full
  // stop rule.
  if (frame.height == 0 || frame.width == 0) return;  // a malformed box
  run_rules(z);
}

void apply_field_data_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                            BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                            BLOB_CHOICE* further, BLOB_CHOICE_LIST* list) {
  if (!id1 || !id2 || !id3 || !choice1 || !choice2 || !further) return;
  // Choices are numbered from 1, so index 0 is a null filler, and the third choice also fills the
  // fourth place. The slots live on the stack and are valid for this call alone.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id3}, {nullptr, choice1, choice2, further, further}, list};
  field_data_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
