/*
 * Revises the four leading choices of one blob, or the certainties of its whole list, from its
 * shape. The entry checks its input, builds a frame and a ZONE, and measures the box, the large
 * outlines and the side mark before a rule runs. The rules then branch on the id of choice 1, and
 * the first branch that claims the blob normally ends the run, so their order is part of the
 * logic. Box ratios, outline counts and certainty limits are mostly tried before the numbered
 * shape tests. A rule acts by relabelling, by promoting a character, or by lowering certainties so
 * that the blob reads as a poor match.
 */
#include "wordrec/digit_zone_rules.h"

#include <stdlib.h>

#include <utility>

#include "Engine/engine_files.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/char_code_set.h"
#include "wordrec/shape_rule_kit.h"

using namespace shape_rule_kit;

namespace {

// Union of outline boxes. The zeros are placeholders until the first add, so a caller tests any
// before it trusts an edge or a size.
struct PART_BOX {
  bool any = false;
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  void add(const CHOP_OUTLINE* o) {
    // The first outline is copied rather than merged, since a merge with the zeros would stretch
    // the box to the origin.
    if (!any) {
      left = o->box_left, top = o->box_top, right = o->box_right, bottom = o->box_bottom;
      any = true;
      return;
    }
    if (o->box_left < left) left = o->box_left;
    if (o->box_right > right) right = o->box_right;
    if (o->box_top > top) top = o->box_top;
    if (o->box_bottom < bottom) bottom = o->box_bottom;
  }
  int32_t w() const { return right - left; }
  int32_t h() const { return top - bottom; }
};

// View of one blob shared by the rules. The slot k runs from 1 to 4, and rec() is the record of
// choice 1. The frame must outlive the ZONE, which keeps a pointer to it.
struct ZONE {
  SHAPE_RULE_FRAME* f;
  RULES r;
  // Four entries for at most three outlines, so the last stays null and ends the array for the
  // tests that walk it.
  const CHOP_OUTLINE* large[4] = {};  // the first three large outlines, null-terminated
  explicit ZONE(SHAPE_RULE_FRAME* frame) : f(frame), r(frame) {}
  int32_t id(int k) const { return r.id(k); }
  bool is(int k, int32_t ch) const { return r.is(k, ch); }
  bool any(int k, std::initializer_list<int32_t> chars) const { return r.any_of(k, chars); }
  float c(int k) const { return r.cert(k); }
  float rt(int k) const { return r.rat(k); }
  BLOB_CHOICE* rec() const { return r.rec(1); }
  BLOB_CHOICE_LIST* list() const { return r.s->list; }
  bool low_mark() const { return f->side_mark.present && f->side_mark.low; }
  int test_large(int number) const { return r.test(number, large[0], 0, 0, const_cast<CHOP_OUTLINE**>(large)); }
};

// Must run before the rules, which read W, H, large_count and side_mark. large_count can exceed 3
// although large holds no more than three outlines, so code that walks large must not use the
// count as its length.
void measure(ZONE* z) {
  SHAPE_RULE_FRAME* f = z->f;
  shape_frame_box(f);
  f->large_count = large_outlines(f, z->large, 3);
  side_mark_analysis(f);
}

// Choice 2 when it is x (the lists exchange), else choice 1 becomes x and a
// choice 3 of x takes choice 1's former id.
void take(const ZONE& z, int32_t x) {
  // A character that is not known leaves the choices as they were.
  if (!char_known(x)) return;
  if (z.id(2) == x) return swap_choices(z.r.s, 2);
  // Only ids move here, and the certainty and rating of each rank stay. With 8, B, 0 and x = 0 the
  // ids become 0, B, 8. If choice 3 is not x, the former id of choice 1 is overwritten.
  const int32_t former = z.id(1);
  z.r.s->rec[1]->unichar_id = x;
  if (z.id(3) == x) z.r.s->rec[3]->unichar_id = former;
}

void promote_x(const ZONE& z, int32_t x) { promote(z.list(), x); }

// Certainties are zero or negative, so halving improves them: -6 with rating 30 becomes -3 with
// rating 15, before the clamp.
void halve_head(BLOB_CHOICE* rec) {
  rec->certainty *= 0.5f;
  rec->rating = clamp_rat(rec->rating * 0.5f);
}

// Two outlines: O has the blob's box, I is the other; false when neither does.
bool inner_outer(const ZONE& z, const CHOP_OUTLINE** O, const CHOP_OUTLINE** I) {
  const SHAPE_RULE_FRAME* f = z.f;
  const CHOP_OUTLINE *a = f->first, *b = f->first->next_outline;
  if (!b) return false;
  auto whole = [f](const CHOP_OUTLINE* o) {
    return o->box_left == f->left && o->box_right == f->right && o->box_top == f->top && o->box_bottom == f->bottom;
  };
  if (whole(a)) *O = a, *I = b;
  else if (whole(b)) *O = b, *I = a;
  else return false;
  return true;
}

// The hole of a '4', '9' or '6' reaches from the lower to the upper quarter.
bool tall_hole(const ZONE& z, const CHOP_OUTLINE* I) {
  // With H = 100 and bottom = 0 the hole must start below 25 and end above 75; a hole touching
  // either limit fails.
  const int32_t H = z.r.H(), bottom = z.f->bottom;
  return !(I->box_bottom >= bottom + H / 4 || I->box_top <= bottom + (3 * H) / 4);
}

// Splits outlines at the box's middle by their centres.
void halves(const ZONE& z, const CHOP_OUTLINE* const* outlines, int count, PART_BOX* l, PART_BOX* rgt) {
  // A centre exactly on the middle counts as right. A side that receives no outline keeps any
  // false.
  const int32_t mid = (z.f->left + z.f->right) / 2;
  for (int i = 0; i < count; ++i) {
    const CHOP_OUTLINE* o = outlines[i];
    ((o->box_left + o->box_right) / 2 < mid ? *l : *rgt).add(o);
  }
}

// Sorts two stacked marks into '=', '!' or 'i'. The ratios are integer divisions, so a bar 19 wide
// and 5 high gives 3 and fails while 20 by 5 gives 4 and passes.
void colon_rule(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  if (z.f->outline_count != 2) return;
  const CHOP_OUTLINE *A = z.f->first, *B = A->next_outline;
  const int32_t wA = box_width(A), hA = box_height(A), wB = box_width(B), hB = box_height(B);
  // A flat outline (top = bottom) fails every ratio test.
  if (hA != 0 && hB != 0 && wA / hA >= 4 && wB / hB >= 4) return take(z, c.equals);
  // A lies wholly below B, so a B at least four times as tall makes A the dot under a '!'.
  if (A->box_top < B->box_bottom) {
    if (hA != 0 && hB / hA >= 4) take(z, c.exclamation);
    return;
  }
  // From here A reaches above B's bottom. Boxes that just meet decide nothing; otherwise A must be
  // the tall part, and an 'i' already at rank 2 or 3 is preferred to '!'.
  if (A->box_top == B->box_bottom) return;
  if (hB == 0 || hA / hB < 4) return;
  if (z.is(2, c.i)) return swap_choices(z.r.s, 2);
  if (z.is(3, c.i)) {
    const int32_t former = z.id(1);
    z.r.s->rec[1]->unichar_id = c.i;
    z.r.s->rec[3]->unichar_id = former;
    return;
  }
  z.r.set(1, c.exclamation);
}

// Test 97 runs only for a blob at least one and a half times as tall as wide whose second choice
// is in seconds.
void seven_check(const ZONE& z, std::initializer_list<int32_t> seconds) {
  const double W = z.r.W(), H = z.r.H();
  if (z.any(2, seconds) && H / W >= 1.5 && z.r.test(97) == '7') promote_x(z, z.r.c.digit_7);
}

// Turns a one-outline 'i' into '1' when test 116 finds no narrow band between stem and dot and the
// other two tests agree with a plain stroke.
void dotted_i_rule(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  if (z.r.test(116, nullptr, 0) == 0 && z.r.H() > 123 && z.r.test(150, nullptr, 1) == '1' && z.r.test(71) == 0) {
    promote_walk(z.list(), c.digit_1, 1, char_known(c.l) ? c.l : kNoStop);
    // Read after the promotion, so this compares the new head with its runner-up and strengthens
    // it only when it leads by less than 1.
    if (z.id(1) != z.id(2) && z.c(1) - z.c(2) < 1) boost(z.rec(), 1, 5);
  }
}

// Expects a single outline. A wide and uncertain stroke may be a slash, '7' or '2'; a narrow or
// confident one goes on to the '1' and 'i' checks at the end.
void stroke_rule(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const double W = z.r.W(), H = z.r.H();
  if (W / H >= 0.35 && z.c(1) <= -3) {
    // run_rules has already handled a slash at rank 2 or 3, so this relabels choice 1 instead of
    // swapping.
    if (z.r.test(95) != 0) return take(z, c.slash);
    if (z.is(1, c.digit_1) && z.any(2, {c.digit_1, c.question, c.digit_7}) && H / W >= 1.5) {
      if (z.r.test(97) == '7') promote_x(z, c.digit_7);
      return;
    }
    if (H >= 1.5 * W || z.c(1) >= -5 || z.f->large_count != 1) return;
    const int t1 = z.r.test(109), t2 = z.r.test(151, nullptr, 1), t3 = z.r.test(72), t4 = z.r.test(219),
              t5 = z.r.test(181);
    // '2' needs agreement: test 109 must name it while the four other tests all find nothing.
    if (t2 == 0 && t3 == 0 && t4 == 0 && t5 == 0 && t1 == '2') promote_x(z, c.digit_2);
    return;
  }
  if (z.is(1, c.digit_1)) return seven_check(z, {c.digit_1, c.digit_7});
  if (z.is(1, c.i)) dotted_i_rule(z);
}

// Looks for a '1' with a small low mark beside it, such as a point caught in the same blob, and
// lowers the whole list by 4.
void split_one_rule(const ZONE& z) {
  if (!(z.c(1) < -5)) return;
  const CHOP_OUTLINE* all[64];
  int count = 0;
  for (const CHOP_OUTLINE* o = z.f->first; o && count < 64; o = o->next_outline) all[count++] = o;
  PART_BOX l, rt;
  halves(z, all, count, &l, &rt);
  const int32_t H = z.r.H(), q = H / 4, bottom = z.f->bottom;
  // Both sides must hold something and be more than a tenth of the height apart. With H = 200 the
  // gap must exceed 20.
  if (!l.any || !rt.any || rt.left - l.right <= 0.1 * H) return;
  // The mark must be narrower and lower than a quarter of the height and end within the bottom
  // quarter. The right side is tried first, then the left by the same limits.
  if (rt.w() < q && rt.h() < q && rt.top < bottom + q) return push_down_all(z.list(), 4);
  if (l.w() >= q || l.h() >= q || l.top >= bottom + q) return;
  push_down_all(z.list(), 4);
}

// An '8' normally has three large outlines, the body and two holes, so the count picks the doubt:
// more than three suggests joined characters, one an open '2' or '3', two a '0' or '6'.
void eight_rule(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const int32_t nl = f->large_count;
  const double W = z.r.W(), H = z.r.H();
  const float c1 = z.c(1), r1 = z.rt(1);
  if (nl >= 3) {
    // The rating limit scales with certainty: at -5 the rating must exceed 35.
    if (nl > 3 && W > 150 && W > 0.95 * H && r1 > -7 * c1 && c1 > -9) return demote_all(z.list(), 20, 2, false);
    if (!(z.r.image_type() == 1 &&
          z.any(2, {c.S, c.s, c.dollar, c.section, c.Q, c.G, c.B, c.ampersand, c.O, c.o, c.cent}) &&
          f->outline_count == 3 && nl == 3 && c1 < -3.5f))
      return;
    if (z.test_large(131) == '0') promote_x(z, c.digit_0);
    return;
  }
  if (nl == 1) {
    const int t = z.test_large(100);
    if (t == '2') return take(z, c.digit_2);
    if (t == 0 && z.r.test(236) == '3') promote_x(z, c.digit_3);
    return;
  }
  if (nl != 2) return;
  const int t = z.test_large(101);
  if (t == '0') {
    take(z, c.digit_0);
    return boost(z.rec(), 2, 10);
  }
  if (t != 0) return;
  // This branch always returns, so the hole check further down is reached only with other second
  // choices or a clearer margin.
  if (z.any(2, {c.G, c.S, c.dollar}) && c1 < -2.5f && c1 - z.c(2) < 2) {
    if (z.r.test(231) == '6' && z.r.test(155) == '6') return promote_x(z, c.digit_6);
    const CHOP_OUTLINE *A = f->first, *B = f->first->next_outline;
    // Orders the pair so that A touches the left edge; the gap to B is then positive for outlines
    // standing side by side.
    if (A->box_left != f->left) std::swap(A, B);
    if (W <= H || B->box_left - A->box_right <= 0.1 * W) return;
    return demote_all(z.list(), 10, 2, false);
  }
  const CHOP_OUTLINE *O, *I;
  if (!inner_outer(z, &O, &I)) return;
  // The hole of a '0' must pass 70 percent of the outer height at the top and 30 percent at the
  // bottom. For an outer box from 0 to 100 and a hole 30 wide, it must end above 70, start below
  // 30 and be over 48 high.
  if (I->box_top <= (7 * O->box_top + 3 * O->box_bottom) / 10 ||
      I->box_bottom >= (3 * O->box_top + 7 * O->box_bottom) / 10 || box_height(I) <= 1.6 * box_width(I))
    return;
  promote_x(z, c.digit_0);
}

// Branches on the large outlines: one may be a '2', three an '8', and a low side mark on a wide,
// uncertain blob lowers the whole list.
void three_rule(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const int32_t nl = f->large_count, Wi = z.r.W(), Hi = z.r.H();
  const double W = Wi, H = Hi;
  const float c1 = z.c(1), r1 = z.rt(1);
  if (nl == 1) {
    if (z.test_large(104) == '2') return take(z, c.digit_2);
    if (z.low_mark() && Wi >= 141 && W > 0.8 * H && c1 < -5) push_down_all(z.list(), 2);
    return;
  }
  if (nl == 3) {
    if (z.test_large(105) == '8') {
      take(z, c.digit_8);
      return halve_head(z.rec());
    }
    if (z.low_mark()) {
      if (Wi < 141) return;
      // When a low mark is present and this does not fire, the next guard returns as well, because
      // it asks for a stricter width and the same certainty. The split into halves is therefore
      // reached only without a low mark.
      if (W > 0.8 * H && c1 < -5) return push_down_all(z.list(), 2);
    }
    if (Wi < 151 || W <= 0.95 * H || c1 >= -5 || r1 <= -5 * c1) return;
    PART_BOX l, rt;
    halves(z, z.large, 3, &l, &rt);
    // The left side must be a small mark, under a quarter of the height both ways, clearly apart
    // from the right. Only choice 1 is weakened then, unlike the pushes above.
    if (!l.any || !rt.any || rt.left - l.right <= 0.05 * H || l.w() >= Hi / 4 || l.h() >= Hi / 4) return;
    z.rec()->certainty -= 2;
    z.rec()->rating = clamp_rat(r1 + 20);
    return;
  }
  if (nl > 3) return;
  if (z.low_mark() && nl >= 2 && f->outline_count >= 2 && Wi >= 121 && W > 0.8 * H && c1 < -5)
    push_down_all(z.list(), 2);
}

// Test 102 naming '6' is enough by itself. If it finds nothing, tests 231 and 155 must both name
// '6'; any other answer goes to the low mark check.
void five_six_check(const ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const int t1 = z.r.test(102), t2 = z.r.test(231), t3 = z.r.test(155);
  if (t1 == '6' || (t1 == 0 && t2 == '6' && t3 == '6')) return promote_x(z, c.digit_6);
  if (z.low_mark() && z.r.W() >= 141 && z.r.W() > 0.8 * z.r.H() && z.c(1) < -5) push_down_all(z.list(), 2);
}

// Every path returns RULE_END, and the caller ignores the value. The ratios divide by W and H, so
// neither may be zero.
RULE_OUTCOME run_rules(ZONE& z) {
  const CHAR_ID_TABLE& c = z.r.c;
  const SHAPE_RULE_FRAME* f = z.f;
  const int n = f->outline_count, nl = f->large_count;
  const int32_t Wi = z.r.W(), Hi = z.r.H();
  const double W = Wi, H = Hi;
  // Lambdas rather than saved values, so each use reads the current record of choice 1.
  auto c1 = [&z]() { return z.c(1); };
  auto r1 = [&z]() { return z.rt(1); };

  if (z.is(1, c.colon)) return colon_rule(z), RULE_END;
  // A slash at rank 2 or 3 ends the run even when nothing is changed, which keeps such blobs away
  // from the stroke rules below.
  if (z.any(1, {c.l, c.I, c.digit_1, c.i, c.exclamation, c.f}) && (z.is(2, c.slash) || z.is(3, c.slash))) {
    if (n == 1 && W / H >= 0.35 && c1() <= -3 && z.r.test(95) != 0) take(z, c.slash);
    return RULE_END;
  }
  if (z.any(1, {c.slash, c.backslash}) && z.any(2, {c.l, c.I, c.i, c.digit_1})) {
    const double wh = W / H;
    if (wh >= 0.35) return RULE_END;
    // Between 0.3 and 0.35 a slash is kept only with a strong lead over '1', for example certainty
    // -1 and rating 4 against -3.5 and 10.
    if (wh > 0.3 && c1() > -2 && r1() <= 5 && c1() - z.c(2) > 2 && z.rt(2) - r1() >= 5 && z.is(2, c.digit_1))
      return RULE_END;
    if (z.id(3) != z.id(1) && z.any(3, {c.l, c.I, c.i, c.digit_1})) {
      // Rotates the ids while certainties and ratings stay with their ranks: '/', '1', 'l' becomes
      // '1', 'l', '/'.
      const int32_t a = z.id(1), b = z.id(2), d = z.id(3);
      z.r.s->rec[1]->unichar_id = b;
      z.r.s->rec[2]->unichar_id = d;
      z.r.s->rec[3]->unichar_id = a;
    } else {
      swap_choices(z.r.s, 2);
    }
    return RULE_END;
  }
  if (z.any(1, {c.l, c.I, c.digit_1}) && n > 1) {
    if (z.is(1, c.digit_1) && n >= 2 && nl >= 2 && W > 140 && W > 0.9 * H) split_one_rule(z);
    return RULE_END;
  }
  if (z.any(1, {c.l, c.I, c.digit_1, c.i, c.exclamation})) {
    if (n == 1) stroke_rule(z);
    return RULE_END;
  }
  if (z.is(1, c.equals)) {
    // A blob 40 wide and 20 high passes, as 40 exceeds 31; below 11 rows the shape is not judged.
    if (n == 1 && W > 1.55 * H && Hi >= 11) take(z, c.hyphen);
    return RULE_END;
  }
  if (z.is(1, c.ampersand) && z.any(2, {c.digit_5, c.digit_8})) {
    if (nl == 2 && z.test_large(99) != 0) z.r.set(1, c.digit_6);
    return RULE_END;
  }
  if (z.is(1, c.digit_8)) return eight_rule(z), RULE_END;
  if (z.is(1, c.digit_3)) return three_rule(z), RULE_END;
  if (z.is(1, c.digit_2)) {
    // A tall, very uncertain '2' of one outline is retried as '1' and ends here either way. Other
    // blobs fall through to the low mark check and then to the later rules.
    if (Hi > 120 && H >= 1.5 * W && n == 1 && c1() < -7) {
      const int t1 = z.r.test(151, nullptr, 1), t2 = z.r.test(72), t3 = z.r.test(219), t4 = z.r.test(181);
      if (t2 == 0 && t1 == '1' && t3 != '/' && t4 != 'x') promote_x(z, c.digit_1);
      return RULE_END;
    }
    if (z.low_mark() && nl >= 2 && n >= 2 && Wi > 120 && W > 0.8 * H && c1() < -5) {
      push_down_all(z.list(), 2);
      return RULE_END;
    }
  }
  if (z.is(1, c.backslash)) {
    if (n == 1) {
      // '1' settles it and any other non-zero answer keeps the backslash. Zero, like a blob of
      // several outlines, goes on to the x check.
      const int t = z.r.test(56);
      if (t == '1') return promote_x(z, c.digit_1), RULE_END;
      if (t != 0) return RULE_END;
    }
    if (!z.any(2, {c.x, c.X})) return RULE_END;
    if (z.r.test(182) == 0 && z.r.test(181) == 0) promote_walk(z.list(), c.digit_1, 2, c.digit_1);
    return RULE_END;
  }
  if (z.is(1, c.digit_4) && c1() < -7 && n == 2 && nl == 2) {
    const CHOP_OUTLINE *O, *I;
    if (inner_outer(z, &O, &I) && tall_hole(z, I)) promote_x(z, c.digit_0);
    return RULE_END;
  }
  // Image type 1 lowers the bar: a certainty below -5 is doubtful enough there, against -7
  // elsewhere.
  if (z.is(1, c.digit_9) && (c1() < -7 || (z.r.image_type() == 1 && c1() < -5)) && n == 2 && nl == 2) {
    const CHOP_OUTLINE *O, *I;
    if (inner_outer(z, &O, &I)) {
      if (tall_hole(z, I)) promote_x(z, c.digit_0);
      return RULE_END;
    }
    if (Wi >= 121 && z.low_mark() && W > 0.8 * H && c1() < -5) push_down_all(z.list(), 2);
    return RULE_END;
  }
  // The rating limit follows the certainty: at -5 the rating must exceed 20.
  if (z.is(1, c.digit_5) && c1() < -4 && r1() > -4 * c1() && n == 2 && nl == 2) return five_six_check(z), RULE_END;
  if (z.is(1, c.percent)) {
    if (z.is(2, c.digit_5) && c1() - z.c(2) < 1 && c1() < -5 && r1() > -4 * c1() && n == 2 && nl == 2)
      return five_six_check(z), RULE_END;
    if (z.is(2, c.digit_9) && c1() - z.c(2) < 2 && n == 2 && nl == 2) {
      // O is the outline that does not reach the left edge. For a '9' it must sit high: with H =
      // 90 it starts above 30 and below 54 and ends above 60.
      const CHOP_OUTLINE* O = f->first->box_left == f->left ? f->first->next_outline : f->first;
      const int32_t bottom = f->bottom;
      if (O->box_bottom <= bottom + Hi / 3 || O->box_bottom >= bottom + (3 * Hi) / 5 ||
          O->box_top <= bottom + (2 * Hi) / 3)
        return RULE_END;
      return promote_x(z, c.digit_9), RULE_END;
    }
    if (z.is(2, c.digit_8) && n == 3 && nl == 3) {
      if (z.test_large(106) != '8') return RULE_END;
      promote_x(z, c.digit_8);
      return halve_head(z.rec()), RULE_END;
    }
  }
  if (z.is(1, c.tilde)) {
    // Low blobs need more than twice their height in width, taller ones 1.2 times. At 25 high, 45
    // wide stays a tilde; at 40 high, 50 wide becomes a hyphen.
    if (W <= 2 * H && (Hi < 31 || W <= 1.2 * H)) return RULE_END;
    return promote_x(z, c.hyphen), RULE_END;
  }
  if (z.is(1, c.digit_6) && c1() < -6 && n == 2 && nl == 2) {
    const int t = z.r.test(102);
    const CHOP_OUTLINE *O, *I;
    if (t != '5' && t != '6' && inner_outer(z, &O, &I) && tall_hole(z, I)) promote_x(z, c.digit_0);
    return RULE_END;
  }
  if (z.is(1, c.digit_5) && z.any(2, {c.s, c.S, c.dollar}) && n == 1 && nl == 1) {
    const float d = c1() - z.c(2);
    // Enters when '5' is weak or barely ahead, unless the lead lies between 0.75 and 2 with a
    // rating that fits the certainty. Once entered, the run ends here whatever test 230 says.
    if ((c1() < -2 || d < 1) && (d > 2 || d < 0.75f || r1() > -3 * c1())) {
      uint8_t s_flag = 0, five_flag = 0;
      const int t = z.r.test(230, nullptr, 0, 0, &s_flag, &five_flag);
      BLOB_CHOICE* rec = z.rec();
      if (t == '5') {
        if (d > 2) {
          // A confirmed '5' with a lead above 2 gains 1.5: certainty -3 becomes -1.5.
          rec->certainty = clamp_cert(c1() + 1.5f);
          rec->rating -= 5;
        } else if (Hi >= 140 && d < 1.5f) {
          boost(rec, 1, 5);
        } else if (five_flag == 0) {
          rec->rating = clamp_rat(r1() - 5);
        }
      } else if (t == '3') {
        promote_x(z, c.digit_3);
      }
      return RULE_END;
    }
  }
  // Catches the digits not settled above: a wide, uncertain blob with a low mark is probably more
  // than one character, so every choice is lowered rather than one replaced.
  if (z.low_mark() && (z.any(1, {c.digit_5, c.digit_7, c.digit_4, c.digit_0, c.digit_6, c.digit_9}) ||
                       z.any(2, {c.digit_5, c.digit_3, c.digit_7, c.digit_0, c.digit_4, c.digit_6, c.digit_8,
                                 c.digit_9})) &&
      nl >= 2 && n >= 2 && Wi > 140 && W > 0.8 * H && c1() < -5) {
    push_down_all(z.list(), 2);
    return RULE_END;
  }
  if (z.is(1, c.less_than) && c1() < -6 && n == 1 && nl == 1 && H < W) {
    const double area = z.r.measure(238, f->first), length = z.r.measure(239, f->first);
    // A filled bar covers over half its box and has an edge no longer than the box's own. For 60
    // by 20 that means area above 600 and length up to 160.
    if (z.r.test(208) != 0 || Hi > 109 || W < 1.5 * H || area <= 0.5 * W * H || length > 2 * (W + H))
      return RULE_END;
    promote_x(z, c.hyphen);
    return halve_head(z.rec()), RULE_END;
  }
  if (z.is(1, c.comma)) {
    bool slash = false;
    // Any of choices 2 to 4 may supply the slash if it trails the comma by less than 1.
    for (int k = 2; k <= 4 && !slash; ++k) slash = z.is(k, c.slash) && c1() - z.c(k) < 1;
    if (slash && nl == 1 && n == 1 && Hi > 140 && H > 2.5 * W) return promote_x(z, c.slash), RULE_END;
  }
  // The last rule looks at any remaining weak choice 1: a low, solid bar at least twice as wide as
  // high becomes a hyphen.
  if (!(c1() < -6)) return RULE_END;
  if (r1() > -4 * c1() && n == 1 && Hi <= 109 && W >= 2 * H) {
    const double area = z.r.measure(238, f->first), length = z.r.measure(239, f->first);
    if (area > 0.67 * W * H && length <= 2.3 * (W + H)) {
      promote_x(z, c.hyphen);
      halve_head(z.rec());
    }
  }
  return RULE_END;
}

}  // namespace

void push_down_all(BLOB_CHOICE_LIST* list, float c) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    e->certainty -= c;
    // Ratings are rebuilt from the certainty, so their old differences are lost: with c = 4,
    // certainty -5 becomes -9 and the rating 54.
    e->rating = -6 * e->certainty;
    // Tested after the update so that the last element is lowered too. The empty check above is
    // needed because the loop always handles one element first.
    if (p == list->last) return;
    p = p->next;
  }
}

void digit_filter_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                              const CHOP_BLOB* blob, CHOICE_SLOTS* slots) {
  // The rules index ranks 1 to 4 without checking them, so a blob with fewer than four choices is
  // left alone.
  if (!instance || !blob || !blob->first_outline || !slots || !slots->list || slots->list->is_empty()) return;
  for (int k = 1; k <= 4; ++k)
    if (!slots->rec[k] || !slots->id[k]) return;
  SHAPE_RULE_FRAME frame;
  shape_frame_begin(&frame, recogniser, instance, blob, slots);
  ZONE z(&frame);
  measure(&z);
  // Must follow measure, which sets the box, and precede the rules, which divide by both sizes.
  if (frame.height == 0 || frame.width == 0) return;  // a malformed box
  run_rules(z);
}

void apply_digit_filter_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                              BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                              BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list) {
  if (!id1 || !id2 || !id3 || !id4 || !choice1 || !choice2 || !choice3 || !choice4) return;
  // Slot 0 is a null filler so that the index equals the rank. The list is checked by the stage.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id4}, {nullptr, choice1, choice2, choice3, choice4}, list};
  digit_filter_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
