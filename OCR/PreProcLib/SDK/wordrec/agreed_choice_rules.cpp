/*
 * Second-guesses the first choice of a blob from the blob's shape: a rule may rename the
 * character, or make the choice look better or worse by moving its rating and certainty. The entry
 * functions build and measure a frame for the blob, and run_rules then goes down a chain keyed on
 * the character; in most cases the first rule whose conditions fit ends it, even when it changes
 * nothing. Certainty is treated as zero or below with higher better, rating as positive with lower
 * better, so r1 > -4 * c1 asks for a rating over four times the size of the certainty.
 */
#include "wordrec/agreed_choice_rules.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/engine_files.h"
#include "ccstruct/chop_blob.h"
#include "wordrec/outline_profile.h"
#include "wordrec/agreed_raw_ids.h"
#include "wordrec/shape_rule_kit.h"

using namespace shape_rule_kit;

namespace {

// Counts exactly upright edges longer than two thirds of the frame height. At height 100 the limit
// is 66, so an edge of 67 counts; a side drawn as several short or slightly slanted edges does
// not.
int32_t long_vertical_edges(const SHAPE_RULE_FRAME* f) {
  const int32_t limit = (2 * f->height) / 3;
  int32_t n = 0;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
    const EDGE_POINT* start = o->first_point;
    const EDGE_POINT* p = start;
    if (!p) continue;
    do {
      // The points form a ring, so the walk ends on returning to the start; the null test also
      // ends it on an open chain.
      if (p->step_x == 0 && abs(p->step_y) > limit) ++n;
      p = p->next_point;
    } while (p && p != start);
  }
  return n;
}

// Two outlines: the one standing on the blob's bottom, and the other.
void lower_upper(const SHAPE_RULE_FRAME* f, const CHOP_OUTLINE** lo, const CHOP_OUTLINE** up) {
  // Reads the second outline without a check, so callers must have made sure that there are two.
  // If both stand on the bottom, the first in the list becomes the lower.
  const CHOP_OUTLINE *a = f->first, *b = f->first->next_outline;
  if (a->box_bottom == f->bottom) *lo = a, *up = b;
  else *lo = b, *up = a;
}

// True for the shape of an i: an upper part clear of the lower one and starting in the top
// quarter, not much wider than tall, over a part at least k times as tall as wide. With bottom 64
// and height 120 the dot must start at 154 or higher. Callers pass k from 2.5 to 5, stricter where
// the stem has to be slimmer.
bool dot_above_stem(const SHAPE_RULE_FRAME* f, double k) {
  if (f->outline_count != 2) return false;
  const CHOP_OUTLINE *L, *U;
  lower_upper(f, &L, &U);
  return U->box_bottom > L->box_top && U->box_bottom >= f->bottom + (3 * f->height) / 4 &&
         box_height(L) >= k * box_width(L) && 1.75 * box_height(U) > box_width(U);
}

// Two outlines: the one on the blob's left edge, the other, and the gap.
int32_t left_edge_pair(const SHAPE_RULE_FRAME* f, const CHOP_OUTLINE** a, const CHOP_OUTLINE** b) {
  // Like lower_upper, needs two outlines to be there. The gap returned is negative when the boxes
  // overlap sideways: a right edge at 90 and a left edge at 80 give -10.
  const CHOP_OUTLINE *x = f->first, *y = f->first->next_outline;
  if (x->box_left == f->left) *a = x, *b = y;
  else *a = y, *b = x;
  return (*b)->box_left - (*a)->box_right;
}

void demote_unclamped(BLOB_CHOICE* rec, float r, float c) { demote(rec, r, c, false); }
// Takes the certainty step first and the rating step second, the reverse of demote_unclamped, so
// (rec, 1, 5) here undoes (rec, 5, 1) there.
void boost_unclamped(BLOB_CHOICE* rec, float c, float r) {
  rec->rating -= r;
  rec->certainty += c;
}

bool one_of(int32_t id, std::initializer_list<int32_t> chars) {
  // A character the language data lacks is passed over, so its table entry cannot match an id that
  // happens to hold the same value.
  for (int32_t c : chars)
    if (char_known(c) && id == c) return true;
  return false;
}

// Decides whether a slash or backslash is really an i or l. RULE_NEXT means that the blob's size
// and position fit neither case, which lets a backslash go on to backslash_rule. The two cases
// exclude each other, and a height of exactly 140 is in neither.
RULE_OUTCOME slash_rule(const RULES& r, bool chopped) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t H = r.H(), W = r.W();
  const bool a = H < 140 && f->top < 200 && f->bottom > 50;
  const bool b = H > 140 && f->top > 220 && f->bottom > 50 && H > 3.5 * W;
  if (!a && !b) return RULE_NEXT;
  // The tall case already requires a height over 3.5 widths, so it needs no further proof to
  // become l.
  if (!a) {
    r.set(1, r.c.l);
    return RULE_END;
  }
  if (long_vertical_edges(f) > 0 || H > 3.5 * W) {
    r.set(1, W < 20 && f->bottom > 59 && H < 138 ? r.c.i : r.c.l);
    return RULE_END;
  }
  // A chopped piece becomes i at a lower slimness than a whole blob. With width 50 and height 120,
  // a ratio of 2.4, the piece turns into i, while the whole blob stays a slash and takes the heavy
  // demotion at the end.
  if (chopped && H > 2 * W) {
    if (H < 129) {
      r.set(1, r.c.i);
      demote(r.rec(1), 8, 1.5f, true);
      return RULE_END;
    }
  } else if (H > 2.5 * W && H < 129) {
    r.set(1, r.c.i);
    demote(r.rec(1), 5, 1, true);
    return RULE_END;
  }
  demote(r.rec(1), 15, 5, true);
  return RULE_END;
}

// Test 129 is asked first, and test 3 only stands in for it when it gives no answer on a single
// outline that is not too wide. Without support from either, the choice gets no boost, but its
// rating may still shrink when the blob has four or more large outlines.
void capital_m_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t H = r.H(), W = r.W();
  const int t = r.test(129);
  const int u = t == 0 && f->outline_count == 1 && 1.1 * H > W ? r.test(3) : 0;
  BLOB_CHOICE* rec = r.rec(1);
  if (t != 'M' && u == 0) {
    if (f->large_count >= 4 && abs(H - 192) > 20 && abs(H - 128) > 30 && rec->certainty > -3)
      rec->rating = clamp_rat(0.65f * rec->rating);
    return;
  }
  if (f->top < 210) return boost(rec, 1.5f, 7);
  if (f->top < 250 || in_range(f->top - f->bottom, 149, 198)) return boost(rec, 0.5f, 3);
  // From here on, a choice backed by test 129 is left as it is; only one backed by test 3 is
  // raised.
  if (u == 0) return;
  boost(rec, 0.5f, 3);
  if (rec->rating > 5 * rec->certainty) rec->rating = clamp_rat(0.5f * rec->rating);
}

void m_one_outline(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t W = r.W(), H = r.H();
  BLOB_CHOICE* rec = r.rec(1);
  if (rec->rating > 18 && r.test(47, nullptr, f->bottom, f->top) != 0) boost(rec, 2.5f, 15);
  int32_t column = 0, thickness = 0;
  // The stroke estimate is area over half_perimeter, halved, less one: 2400 over 150 gives 7, so a
  // thickness of 6 found in the left half speaks against m.
  if (r.test(48, nullptr, f->left + W / 10, f->left + (9 * W) / 10, &column, &thickness) != 0 &&
      column < f->left + W / 2 && ratio<double>(f->ink_area, f->half_perimeter) * 0.5 - 1 > thickness) {
    demote(rec, 5, 1, true);
    return;
  }
  const int32_t x = crossings_at_height(f->first, f->bottom + H / 2);
  // Three stems cut at mid height give six crossings, and five is accepted too. The certainty is
  // read afresh, so a boost given above counts here.
  if (rec->certainty > -4 && x != 5 && x != 6) demote(rec, 5, 1, true);
  if (r.test(64) == 'n') r.set(1, r.c.n);
}

// Two outlines taken for one m are suspect when they stand too far apart. The less convincing the
// choice already is, the wider the gap needed: an eighth of the height in the first case, but only
// 4.5 percent in the second, where the shape must also be wide or the tops uneven. For a height of
// 160, the first case demotes at a gap of 21 but not at 20.
void m_two_outlines(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t W = r.W(), H = r.H();
  const CHOP_OUTLINE *A, *B;
  const int32_t g = left_edge_pair(f, &A, &B);
  BLOB_CHOICE* rec = r.rec(1);
  const float c1 = rec->certainty, r1 = rec->rating;
  const int32_t span = f->top - f->bottom;
  if (c1 < -4 && ratio<double>(r1, fabsf(c1)) >= 6) {
    if (span != 0 && static_cast<double>(g) / span > 0.125) demote(rec, 10, 2, true);
    return;
  }
  if (c1 > -4 && (W > 1.3 * H || abs(A->box_top - B->box_top) >= 0.1 * H) && ratio<double>(g, span) > 0.045) {
    demote(rec, 5, 0.75f, true);
    return;
  }
  if (g > 0.125 * W && c1 < -3 && ratio<double>(r1, fabsf(c1)) >= 5 && W >= 1.1 * H) demote(rec, 5, 1, true);
}

// Looks for a dot over a stem inside a supposed m, a sign that an i and its neighbours were read
// as one letter. S is the outline with the smallest box, the candidate dot, and T is one that lies
// under or over most of its width.
void m_several_outlines(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t H = r.H();
  BLOB_CHOICE* rec = r.rec(1);
  const float c1 = rec->certainty, r1 = rec->rating;
  if (!(f->outline_count == f->large_count && f->large_count >= 4 && c1 > -5 && r1 > -4 * c1)) return;
  const CHOP_OUTLINE* S = nullptr;
  int64_t least = 0;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
    const int64_t area = static_cast<int64_t>(box_width(o)) * box_height(o);
    if (!S || area < least) S = o, least = area;
  }
  const CHOP_OUTLINE* T = nullptr;
  for (const CHOP_OUTLINE* o = f->first; o; o = o->next_outline) {
    if (o == S) continue;
    const int32_t overlap = (o->box_right < S->box_right ? o->box_right : S->box_right) -
                            (o->box_left > S->box_left ? o->box_left : S->box_left);
    // More than two thirds of the dot's width must be shared: for a dot 18 wide, over 12. If
    // several outlines qualify, the last in the list is used.
    if (overlap > (2 * box_width(S)) / 3) T = o;
  }
  if (!T) return;
  if (T->box_top < S->box_bottom && S->box_bottom > f->bottom + (2 * H) / 3 && box_height(S) < H / 4 &&
      box_height(T) >= 3 * box_width(T) && box_height(T) > H / 2)
    demote(rec, 5, 1, true);
}

// Called only for a 1 with certainty below -3. A single outline may become t, 7 or i, and is
// demoted when no test recognises it; a pair is checked for the dot of an i.
void digit_one_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  BLOB_CHOICE* rec = r.rec(1);
  if (f->outline_count == 1) {
    const int t = r.test(145, nullptr, r.image_type() != 1 ? 1 : 0);
    if (t == 't') return r.set(1, r.c.t);
    if (t != 0) return;
    if (r.test(150, nullptr, 0) == 0) {
      const int u = r.test(97);
      if (u == '7') {
        r.set(1, r.c.digit_7);
      } else if (u == 0) {
        demote_unclamped(rec, 5, 1);
        // The second demotion adds to the first: a top of 289 is 33 away from 256, so the choice
        // loses 10 and 2 in all.
        if (abs(f->top - 256) > 32 || abs(f->bottom - 64) > 32) demote_unclamped(rec, 5, 1);
        return;
      }
    }
    if (r.word_mark() && f->top <= 196) {
      r.set(1, r.c.i);
      boost_unclamped(rec, 1, 5);
    }
    return;
  }
  if (f->outline_count != 2) return;
  if (dot_above_stem(f, 4)) return r.set(1, r.c.i);
  const CHOP_OUTLINE *L, *U;
  lower_upper(f, &L, &U);
  // A squat lower part with a clear gap above it is no stem for a 1, but the choice is only
  // demoted, as nothing here tells which character it is.
  if (box_height(L) < 1.5 * box_width(L) && box_height(L) < 0.75 * r.H() &&
      U->box_bottom - L->box_top > box_height(L) / 5 && rec->certainty < -5)
    demote_unclamped(rec, 5, 1);
}

void small_l_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const float c1 = r.cert(1);
  if (f->outline_count == 1) {
    const int t = r.test(146);
    if (t == 't') return r.set(1, r.c.t);
    // The t test above applies at any certainty the caller lets in, while a change to 1 also needs
    // a certainty below -1.8 and test 145 to find nothing.
    if (t != 0 || c1 >= -1.8f || r.test(145, nullptr, 1) != 0) return;
    if (r.test(150, nullptr, 1) == '1') r.set(1, r.c.digit_1);
    return;
  }
  if (c1 < -1.8f && dot_above_stem(f, 4)) r.set(1, r.c.i);
}

// RULE_END is returned even when nothing changed. RULE_NEXT leaves the W to the later rule that it
// shares with 9, which may turn it into n.
RULE_OUTCOME capital_w_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const double W = r.W(), H = r.H();
  BLOB_CHOICE* rec = r.rec(1);
  const float c1 = rec->certainty, r1 = rec->rating;
  if (f->outline_count == 1 && c1 < -6 && r1 > -4 * c1 && H >= 1.25 * W) {
    if (r.test(65) == 'h') {
      r.set(1, r.c.h);
      if (H <= 223) halve(rec);
    }
    return RULE_END;
  }
  if ((c1 < -4 && r1 >= -5 * c1 && W > 1.2 * H) || (c1 < -3 && r1 >= -6 * c1 && W > 1.15 * H)) {
    if (f->outline_count == 1) {
      // A moderately wide W needs a worse rating to be tested. With height 100, width 122 and
      // certainty -5, a rating of 27 ends here, while 31 goes on to test 130.
      if (W <= 1.25 * H && (W <= 1.15 * H || r1 < -6 * c1)) return RULE_END;
      if (r.test(130) == 0xff) demote_unclamped(rec, 10, 2);  // -1: a straight right side
    } else {
      if (W < 1.2 * H) return RULE_END;
      if (r.test(128) == 0 && r.test(130) == 0 && r.test(244) != 0) demote_unclamped(rec, 10, 2);
    }
    return RULE_END;
  }
  return RULE_NEXT;
}

void small_h_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const double W = r.W(), H = r.H();
  const float c1 = r.cert(1);
  const bool single = f->outline_count == 1;
  // A slim or divided h is questioned only below -4; a single squat outline goes on at any
  // certainty, because an n is then the likely mix-up.
  if (((H > 134 && H >= 1.5 * W) || !single) && c1 >= -4) return;
  if (single && r.test(65) != 0) return;
  if (single && (H < 135 || H < 1.5 * W)) {
    if (r.test(64) == 'n') r.set(1, r.c.n);
    return;
  }
  if (c1 >= -4) return;
  if (r.test(171) == 'b') r.set(1, r.c.b);
}

// Tries to see the left side of the H as S and the right side as Lo, with Up above it when there
// are three outlines. A right side that looks like a separate letter, or stands too far off,
// demotes the choice.
void capital_h_stems(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const int32_t mid = (f->left + f->right) / 2;
  const CHOP_OUTLINE *S = nullptr, *Lo = nullptr, *Up = nullptr;
  const int n = f->outline_count;
  if (n == 3) {
    const CHOP_OUTLINE* o[3] = {f->first, f->first->next_outline, f->first->next_outline->next_outline};
    for (int i = 0; i < 3 && !S; ++i) {
      // Takes the other two outlines in turn with the remainder, so each one is tried as the left
      // part. Both others must lie right of the middle and one wholly above the other.
      const CHOP_OUTLINE *p = o[(i + 1) % 3], *q = o[(i + 2) % 3];
      if (o[i]->box_left != f->left || p->box_left <= mid || q->box_left <= mid) continue;
      if (p->box_top < q->box_bottom) S = o[i], Lo = p, Up = q;
      else if (q->box_top < p->box_bottom) S = o[i], Lo = q, Up = p;
    }
  } else if (n == 2) {
    const CHOP_OUTLINE *a = f->first, *b = f->first->next_outline;
    if (a->box_left < mid && b->box_left > mid) S = a, Lo = b;
    else if (b->box_left < mid && a->box_left > mid) S = b, Lo = a;
  }
  BLOB_CHOICE* rec = r.rec(1);
  if (S) {
    const int32_t lh = box_height(Lo);
    // A slim, shorter stem beside a taller left part looks like two letters, such as l and i. Up
    // is null for two outlines, so the count has to be checked before it is used.
    const bool stem = lh > 100 && box_ratio(Lo) >= 2.9f && Lo->box_bottom > 55 && Lo->box_top < 200 &&
                      S->box_top > 205 && S->box_bottom > 55 &&
                      (n == 2 || (Lo->box_top < Up->box_bottom && S->box_right < Up->box_left));
    if (stem || (Lo->box_left - S->box_right > 0.4 * r.W() && r.W() > 0.75 * r.H())) demote_unclamped(rec, 10, 2);
    return;
  }
  if (n == 2 && f->large_count == 2) {
    const int t = r.test(205, nullptr, 0);
    if (t == 'R') r.set(1, r.c.R);
    else if (t == 0) demote_unclamped(rec, 10, 2);
    return;
  }
  // Arrives here when no left and right part could be told apart, other than for a pair of large
  // outlines, which test 205 decides.
  demote_unclamped(rec, 10, 2);
}

void small_x_rule(const RULES& r) {
  const int t1 = r.test(182), t2 = r.test(181), t3 = r.test(150, nullptr, 1), t4 = r.test(56), t5 = r.test(96);
  int X;
  // If test 182 is silent and 181 answers, 150 may override 181 unless that said I: l from 181 and
  // 1 from 150 give 1. In all other cases test 56 decides, then 96.
  if (t1 == 0 && t2 != 0) X = t3 != 0 && t2 != 'I' ? t3 : t2;
  else X = t4 != 0 ? t4 : t5;
  if (X == 0 || X == 'x') return;
  const CHAR_ID_TABLE& c = r.c;
  switch (X) {
    case 'l': r.set(1, c.l); break;
    case 'I': r.set(1, c.I); break;
    case '1': r.set(1, c.digit_1); break;
    case '\\': r.set(1, c.backslash); break;
    case '/': r.set(1, c.slash); break;
    default: break;
  }
  boost(r.rec(1), 1, 5);
}

void backslash_rule(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  const double W = r.W(), H = r.H();
  if (f->outline_count == 2) {
    if (r.cert(1) < -3 && H >= 2 * W && dot_above_stem(f, 2.5)) r.set(1, r.c.i);
    return;
  }
  if (!(H > 140 && f->outline_count == 1)) return;
  // Test 116 chooses between the two; whatever it answers other than i becomes l.
  auto i_or_l = [&r]() { r.set(1, r.test(116, nullptr, 0) == 'i' ? r.c.i : r.c.l); };
  if (H >= 3 * W) return i_or_l();
  if (H < 2.3 * W) return;
  const double area = r.measure(238, f->first), length = r.measure(239, f->first);
  // Twice the area over the outline length is roughly the stroke width. At height 160 it must
  // exceed 24: area 2600 and length 200 give 26, so this is a thick upright letter; a thinner
  // stroke keeps the backslash.
  if (ratio<double>(2 * area, length) > 0.15 * H) i_or_l();
}

// Tells t from T by where the widest place lies, since the bar of a t crosses below its top.
void capital_t_profile(const RULES& r) {
  SHAPE_RULE_FRAME* f = r.f;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, f->first, PROFILE_LEFT | PROFILE_RIGHT);
  // Twenty samples stored in pairs, the height at 2k and the width at 2k + 1, so the array must
  // hold twice the sample count.
  int32_t w[40];
  outline_profile_widths(&p, 20, w);
  int32_t M = w[1], yM = w[0];
  for (int k = 1; k < 20; ++k)
    if (w[2 * k + 1] > M) M = w[2 * k + 1], yM = w[2 * k];
  // The narrowest width is sought in samples 3 to 17 only, which keeps the ends of the letter out
  // of it.
  int32_t m = w[2 * 3 + 1];
  for (int k = 4; k < 18; ++k)
    if (w[2 * k + 1] < m) m = w[2 * k + 1];
  const int32_t e = w[2 * 19 + 1];
  // The widest place must be more than 32 below the top: with the top at 200, a bar at 170 keeps
  // the T, and one at 160 goes on to the last check.
  if (yM > 191 || f->top - yM <= 32) return;
  if ((5 * m >= M && f->top < 220) || e <= 0.86 * M || r.W() <= 0.83 * r.H()) r.set(1, r.c.t);
}

// The order of the rules matters: most blocks return once their outer condition holds, so a rule
// added further down never sees those blobs.
void run_rules(SHAPE_RULE_FRAME* f) {
  RULES r(f);
  const CHAR_ID_TABLE& c = r.c;
  const int32_t id = r.id(1);
  const int n = f->outline_count, nl = f->large_count;
  const double W = r.W(), H = r.H();
  BLOB_CHOICE* rec = r.rec(1);
  // Read through functions instead of copied, so that later conditions see the values as changed
  // by earlier steps, such as the demotion of tiny blobs just below, which does not return.
  auto c1 = [rec]() { return rec->certainty; };
  auto r1 = [rec]() { return rec->rating; };
  const sdk_instance* in = f->instance;
  const bool chop_piece = in && in->chop_piece_flag;

  // R1: a tiny blob stretched tall: only small or thin characters stay credible.
  if (n == 1 && f->pixel_height < 8.0f && H > 102.4 && r.raw(raw_ids::kTinyKeepers[10])) {
    bool keeper = false;
    for (int32_t k : raw_ids::kTinyKeepers) keeper = keeper || id == k;
    if (!keeper) demote_unclamped(rec, 8, 2);
  }
  if (n == 1 && one_of(id, {c.slash, c.backslash}) && slash_rule(r, chop_piece) == RULE_END) return;
  // Angle brackets over 2.5 times as tall as wide are taken for parentheses without a test, as at
  // 150 by 50. Less slim ones reach the tests further down, and only when uncertain.
  if (nl == 1 && ((r.is(1, c.less_than) && sdk_get_recognition_mode(in) != 2) || r.is(1, c.greater_than)) &&
      (H > 145 || (H > 122 && f->bottom > 55 && c1() > -4)) && W != 0 && H / W > 2.5) {
    r.set(1, r.is(1, c.less_than) ? c.left_paren : c.right_paren);
    return;
  }
  if (r.is(1, c.vertical_bar) && nl == 1 && chop_piece) {
    const double q = ratio<double>(H, W);
    // A ratio of 4 with the top at 190 gives i, and 5.5 with the top at 210 gives l. A piece
    // between these cases stays a bar, yet can still get the boost.
    if (q < 3 || q >= 6 || f->bottom < 61) return;
    if (q < 5 && f->top <= 194) r.set(1, c.i);
    else if (q >= 5 && f->top > 205) r.set(1, c.l);
    if (c1() < -2) boost(rec, 0.5f, 1.5f);
    return;
  }
  if (r.is(1, c.M)) return capital_m_rule(r);
  if (r.is(1, c.m)) {
    if (n == 1) return m_one_outline(r);
    if (n == 2) return m_two_outlines(r);
    return m_several_outlines(r);
  }
  if (r.is(1, c.d)) {
    if (n == 2) {
      const CHOP_OUTLINE *A, *B;
      const int32_t g = left_edge_pair(f, &A, &B);
      const int32_t span = f->top - f->bottom;
      if (span != 0 && static_cast<double>(g) / span > 0.1) return demote(rec, 10, 2, true);
      // The halving is considered only when the two boxes overlap by more than half the blob's
      // width and the certainty is middling.
      if (g >= -(r.W() / 2) || !(c1() > -5 && c1() < -1.8f)) return;
      if (r.test(162) == 'd') halve(rec);
      return;
    }
    // The upper limit keeps the blob within the 512 columns that widest_empty_run can look at. It
    // answers -1 when there is no gap, which cannot pass the 0.1 threshold.
    if (n <= 1 || r.W() > 511) return;
    if (ratio<double>(widest_empty_run(f->blob, f->left, r.W()), f->top - f->bottom) > 0.1) demote(rec, 10, 2, true);
    return;
  }
  if (r.is(1, c.less_than) && n == 1 && c1() < -3) {
    if (r.test(198, nullptr, 0) == '(') r.set(1, c.left_paren);
    return;
  }
  if (r.is(1, c.greater_than) && n == 1 && c1() < -3) {
    if (r.test(199, nullptr, 0) == ')') r.set(1, c.right_paren);
    return;
  }
  if (r.is(1, c.digit_1) && c1() < -3) return digit_one_rule(r);
  if (r.is(1, c.l) && n <= 2 && c1() < -1) return small_l_rule(r);
  if (r.is(1, c.asterisk) && n == 1 && c1() < -4 && r1() < -4 * c1()) {
    if (fabs(W - H) < 0.1 * (W < H ? W : H)) {
      // Halving improves both values, as certainty is negative: -6 and 20 become -3 and 10.
      rec->certainty *= 0.5f;
      rec->rating *= 0.5f;
    }
    return;
  }
  if (r.is(1, c.t) && n == 1 && c1() < -3 && r1() > -3.5 * c1() && H >= 1.25 * W) {
    if (r.test(145, nullptr, 0) == 't' && r.test(226, nullptr, 0) == 't' && r.test(142) == 't') boost(rec, 1, 5);
    return;
  }
  if (r.is(1, c.W) && capital_w_rule(r) == RULE_END) return;
  if (r.is(1, c.p) && n == 1 && c1() < -6 && r1() > -4 * c1() && H >= 1.25 * W) {
    if (r.test(65) == 'h') {
      r.set(1, c.h);
      halve(rec);
    }
    return;
  }
  if (r.is(1, c.right_bracket) && n == 1 && c1() < -2 && r1() > -3 * c1() && H >= 1.25 * W) {
    if (r.test(69) == 'J') r.set(1, c.J);
    return;
  }
  if (r.is(1, c.a) && n == 2 && nl == 2 && c1() < -3 && r1() > -3.5 * c1() && H < 1.2 * W) {
    uint8_t flag = 0;
    if (r.test(155, nullptr, 0, 0, &flag) == 'a' && flag == 0) {
      // Both values are copied before either is written. Certainty -6 and rating 24 become -2 and
      // 8.
      const float cc = c1(), rr = r1();
      rec->certainty = clamp_cert(cc / 3);
      rec->rating = clamp_rat(rr / 3);
    }
    return;
  }
  if (r.is(1, c.h) && r1() > -3 * c1()) return small_h_rule(r);
  if (r.is(1, c.n) && n == 1 && c1() < -2 && r1() > -4 * c1() && H >= 1.25 * W) {
    // Test 64 must first fail to see an n before test 65 may turn the choice into h.
    if (r.test(64) == 0 && r.test(65) == 'h') r.set(1, c.h);
    return;
  }
  if (r.is(1, c.r) && n == 2 && c1() < -4 && H >= 5 * W) {
    if (dot_above_stem(f, 5)) r.set(1, c.i);
    return;
  }
  if (r.is(1, c.b) && n == 1 && c1() < -3 && r1() > -4 * c1() && H >= 1.25 * W) {
    if (r.test(65) == 'h') {
      r.set(1, c.h);
      halve(rec);
    } else if (r.word_mark()) {
      // The word mark alone is weaker evidence than the test, so the letter changes but the values
      // are not halved.
      r.set(1, c.h);
    }
    return;
  }
  if (r.is(1, c.i) && n == 1 && H > 3 * W && c1() < -2) {
    if (r.test(116, nullptr, 0) != 0 || long_vertical_edges(f) == 0) return;
    if (H > 10 * W) r.set(1, c.l);
    else if (r.test(71) == 0 && r.test(150, nullptr, 1) == '1') r.set(1, c.digit_1);
    return;
  }
  if (r.is(1, c.ampersand) && n == 3 && c1() < -2 && r1() > -3.5 * c1() && W < H) {
    if (r.test(173) == '&') {
      const float cc = c1(), rr = r1();
      rec->certainty = clamp_cert(cc * 0.5f);
      // Takes 10 off before halving, so a rating of 30 ends at 10.
      rec->rating = clamp_rat((rr - 10) * 0.5f);
    }
    return;
  }
  if (r.is(1, c.e) && n == 1 && c1() < -5 && W > 3 * H && H < 50 && W > 50) {
    r.set(1, c.hyphen);
    halve(rec);
    return;
  }
  if (r.is(1, c.H) && n == 1 && c1() > -5 && r1() > -5 * c1() && H > 140) {
    if (r.test(68, nullptr, 0) == 'H') boost(rec, 1, 10);
    return;
  }
  if (r.is(1, c.H) && n != 1 && r.image_type() == 1 && c1() < -4 && r1() > -5 * c1() && H > 140)
    return capital_h_stems(r);
  if (r.is(1, c.digit_9) && n == 2 && nl == 2 && H >= 140 && c1() < -4 && r1() > -4 * c1()) {
    if ((r.test(160) == 'o' || r.test(157) == 'o') && r.test(203, nullptr, 0) == 0 && r.test(191) == 0)
      r.set(1, c.O);
    return;
  }
  if (one_of(id, {c.digit_9, c.W}) && n == 1 && nl == 1 && c1() < -6) {
    if (r.test(64) == 'n') {
      r.set(1, c.n);
      halve(rec);
    }
    return;
  }
  if (r.is(1, c.right_guillemet) && n == 1 && c1() < -5 && W > 2.66 * H && W > 50 && H < 50) {
    r.set(1, c.hyphen);
    halve(rec);
    return;
  }
  if (r.is(1, c.p) && n == 2 && nl == 2 && H > 149) {
    if (f->bottom < 40 && c1() > -3 && c1() < -1 && r1() > -4 * c1()) {
      if (r.test(193) == 'p') boost(rec, 1, 4);
      return;
    }
    // Picks the outline that is not on the left edge. If it is over a third of the height and
    // starts more than a third below the top, it sits like the bowl of a b, not of a p.
    const CHOP_OUTLINE* O = f->first->box_left == f->left ? f->first->next_outline : f->first;
    if (box_height(O) > H / 3 && f->top - O->box_top > r.H() / 3) r.set(1, c.b);
    return;
  }
  const SIDE_MARK& mark = f->side_mark;
  if (one_of(id, {c.digit_3, c.digit_5, c.digit_7, c.digit_8, c.digit_0, c.digit_4, c.digit_6, c.digit_9}) &&
      mark.present && mark.low && n > 1 && nl > 1 && W > 110 && W > 0.85 * H && c1() < -5) {
    // The rating is set from the new certainty, not shifted: -6 becomes -8 with a rating of 48,
    // whatever it was before. The rules for L, e and g below do the same with smaller steps.
    const float cc = c1() - 2;
    rec->certainty = cc;
    rec->rating = -6 * cc;
    return;
  }
  if (one_of(id, {c.v, c.V}) && n == 1 && c1() < -3.5f && H >= 1.25 * W) {
    const int a = r.test(243), b = r.test(94);
    // Y is chosen over y only for a blob that is tall and does not reach below the line of small
    // letters.
    if (a == 'y' && b == 0) r.set(1, f->bottom > 59 && H > 140 ? c.Y : c.y);
    else if (a == 'v' && b == 'v') boost(rec, 1, 5);
    return;
  }
  if (r.is(1, c.x) && n == 1 && c1() < -3.5f && ratio<double>(H, W) >= 1.2) return small_x_rule(r);
  if (r.is(1, c.backslash)) return backslash_rule(r);
  if (r.is(1, c.L) && mark.present && mark.low && n == 3 && nl == 3 && r1() < -4 * c1()) {
    const float cc = clamp_cert(c1() - 1);
    rec->certainty = cc;
    rec->rating = -5 * cc;
    return;
  }
  if (one_of(id, {c.e, c.g}) && mark.present && mark.far && n > 2 &&
      ((r.is(1, c.e) && mark.low && nl >= 3 && W > 1.05 * H) || (r.is(1, c.g) && nl > 2))) {
    const float cc = clamp_cert(c1() - 1);
    rec->certainty = cc;
    rec->rating = -6 * cc;
    return;
  }
  if (r.is(1, c.digit_8) && r.image_type() == 1) {
    if (!(nl == 1 && n == 1 && c1() < -5 && H > 1.35 * W)) return;
    if (r.test(234) == '0') r.set(1, c.digit_0);
    // The lift is given whether or not test 234 changed the 8 into 0: -7 rises to -5, and -5.5 to
    // -4.5.
    if (c1() < -6) {
      rec->certainty = clamp_cert(c1() + 2);
      rec->rating -= 10;
    } else if (c1() < -4) {
      rec->certainty = clamp_cert(c1() + 1);
      rec->rating -= 5;
    }
    return;
  }
  if (r.is(1, c.digit_4) && r.image_type() == 1 && n == 1 && c1() < -6 && r1() < -4 * c1()) {
    rec->rating += 5;
    return;
  }
  if (r.is(1, c.hyphen) && n == 1 && H > 1.4 * W) {
    // A tall, narrow blob is an unlikely hyphen, so only the rating is made worse and the
    // certainty stays.
    rec->rating *= 4;
    return;
  }
  if (r.is(1, c.T) && r.image_type() != 1 && n == 1 && c1() < -2 && in_range(f->first->box_bottom, 55, 73) &&
      in_range(f->first->box_top, 151, 233))
    capital_t_profile(r);
}

}  // namespace

// Widest run of columns that no outline's box covers, counted from left; ink inside the boxes is
// not looked at. Returns -1 for a null blob, a width below 1 or no gap.
int32_t widest_empty_run(const CHOP_BLOB* blob, int32_t left, int32_t width) {
  if (!blob || width < 1) return -1;
  if (width > 512) width = 512;
  uint8_t marked[512];
  memset(marked, 0, sizeof marked);
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) {
    int32_t from = o->box_left - left, to = o->box_right - left;
    // Boxes reaching past either side are cut to the buffer, so the marking loop cannot write
    // outside it. The right edge itself is not marked.
    if (from < 0) from = 0;
    if (to > 512) to = 512;
    for (int32_t x = from; x < to; ++x) marked[x] = 1;
  }
  int32_t best = -1, run = 0;
  for (int32_t x = 0; x < width; ++x) {
    if (!marked[x]) {
      ++run;
      continue;
    }
    // A run is measured only when a covered column ends it, so empty columns at the far right do
    // not count. Boxes from 0 to 40 and 55 to 100 give 15.
    if (run > 0 && run > best) best = run;
    run = 0;
  }
  return best;
}

void agreed_choice_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                               const CHOP_BLOB* blob, CHOICE_SLOTS* slots) {
  // Only slot 1 is checked, so callers must fill it. Without an outline there is no shape to
  // judge, and the choice stays as it was.
  if (!instance || !blob || !blob->first_outline || !slots || !slots->rec[1] || !slots->id[1]) return;
  SHAPE_RULE_FRAME frame;
  SHAPE_RULE_FRAME* f = &frame;
  // Begin, measure and run must keep this order, as the rules read the measurements. The frame
  // lives for this call only; results reach the caller through the slots' pointers.
  shape_frame_begin(f, recogniser, instance, blob, slots);
  shape_frame_measure(f);
  run_rules(f);
}

void apply_agreed_choice_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                               BLOB_CHOICE* choice1, BLOB_CHOICE_LIST* list) {
  if (!id1 || !choice1) return;
  // Slots count from 1, so entry 0 is null. The other four all point to the same choice, so a
  // change made through one shows in the rest.
  CHOICE_SLOTS slots = {{nullptr, id1, id1, id1, id1}, {nullptr, choice1, choice1, choice1, choice1}, list};
  agreed_choice_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
