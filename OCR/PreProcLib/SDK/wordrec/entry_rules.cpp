/*
 * Corrects the ranked readings of one blob by measuring its outlines and applying a fixed ladder
 * of special cases. apply_entry_rules packs the ids and choices into slots, entry_rules_stage adds
 * the bounding box and outline count to form an ENTRY, and run_entry_rules walks the rules. A rule
 * first checks readings, scores and sizes, and some then ask a profile test about the outline. A
 * rule whose conditions hold normally ends the walk even if it changes nothing, so the order of
 * the rules is part of their meaning. Corrections go straight into the caller's choices.
 */
#include "wordrec/entry_rules.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <initializer_list>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/statistics.h"
#include "wordrec/outline_profile.h"
#include "wordrec/raw_char_ids.h"
#include "wordrec/shape_rule_kit.h"
#include "wordrec/shape_test_table.h"

using shape_rule_kit::box_ratio;
using shape_rule_kit::clamp_cert;
using shape_rule_kit::clamp_rat;
using shape_rule_kit::in_range;

namespace {

int32_t dist(int32_t a, int32_t b) { return a > b ? a - b : b - a; }

// Everything a rule reads about one blob. Slots count from 1, y grows upward, and o2 is null for a
// blob of one outline, so a rule must check n before it touches o2.
struct ENTRY {
  RECOGNIZER_CLASSIFY_FIELDS* recogniser;
  sdk_instance* instance;
  const CHOP_BLOB* blob;
  CHOICE_SLOTS* s;
  const CHAR_ID_TABLE& c;
  int32_t left, top, right, bottom, W, H, n;
  const CHOP_OUTLINE* o1;
  const CHOP_OUTLINE* o2;

  int32_t id(int k) const { return *s->id[k]; }
  // An unknown character never matches, so a rule naming one simply does not fire.
  bool is(int k, int32_t ch) const { return char_known(ch) && id(k) == ch; }
  // A raw position the rules may name: the switch is on and it lies in the set.
  bool raw(int32_t id) const { return raw_id_usable(recogniser, instance, id); }
  bool is_raw(int k, int32_t raw_id) const { return raw(raw_id) && id(k) == raw_id; }
  BLOB_CHOICE* rec(int k) const { return s->rec[k]; }
  float c_(int k) const { return s->rec[k]->certainty; }
  float r_(int k) const { return s->rec[k]->rating; }
  bool word_mark() const { return blob->word_flag != 0; }
  bool second_to_fourth(int32_t ch) const { return is(2, ch) || is(3, ch) || is(4, ch); }
};

// Multiplies the scores of the whole list. Certainties are negative and ratings positive, so
// factors above 1 make every reading worse: -3 and 10 with factors 2 and 1.5 become -6 and 15.
void scale_all(BLOB_CHOICE_LIST* list, float certainty_factor, float rating_factor) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    e->certainty *= certainty_factor;
    e->rating *= rating_factor;
    // The walk ends at last rather than at null, and the check comes after the entry is scaled so
    // that the last one is included.
    if (p == list->last) break;
    p = p->next;
  }
}

// The opposite of scale_all with a factor above 1: dividing by 1.25 turns -10 and 30 into -8 and
// 24, a better score for every entry.
void divide_all(BLOB_CHOICE_LIST* list, float f) {
  if (!list || list->is_empty()) return;
  SLINK* p = list->first();
  for (;;) {
    BLOB_CHOICE* e = static_cast<BLOB_CHOICE*>(p);
    e->certainty /= f;
    e->rating /= f;
    if (p == list->last) break;
    p = p->next;
  }
}

// Distance of the outline from one side of its own box at a given row or column; 0 means it
// touches that side there.
int depth(const OUTLINE_PROFILE& p, int side, int at) { return outline_profile_value(&p, side, at, false); }

// 1. A straight left side and a right side that comes close at the top and
// bottom and stays away in between: not the 'a' the classifier read.
bool straight_left_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_LEFT | PROFILE_RIGHT);
  HISTOGRAM hl, hr;
  // The range is one wider than the clamped depths at either end, so every add below lands inside
  // it. A failed init counts as a failed test.
  if (hl.init(-e.W - 1, e.W + 1) != ENGINE_OK || hr.init(-e.W - 1, e.W + 1) != ENGINE_OK) return false;
  auto clamp = [&e](int v) { return v < -e.W ? -e.W : (v > e.W ? e.W : v); };
  // Seven rows at each end are left out, so rounded corners do not influence the most common
  // depth.
  for (int y = o->box_bottom + 7; y < o->box_top - 6; ++y) {
    int l = depth(p, PROFILE_LEFT, y), r = depth(p, PROFILE_RIGHT, y);
    if (l != kOutlineProfileNone) hl.add(clamp(l), 1);
    if (r != kOutlineProfileNone) hr.add(clamp(r), 1);
  }
  const int ml = hl.mode(), mr = hr.mode();
  // A mode is trusted as the position of a side only if more than 20 rows share it.
  if (hl.pile_count(ml) <= 20 || hr.pile_count(mr) <= 20) return false;
  int s = 0, sl = 0, sr = 0;
  for (int y = o->box_bottom + e.H / 3; y <= o->box_top - e.H / 3; ++y) {
    ++s;
    if (abs(depth(p, PROFILE_LEFT, y) - ml) <= 4) ++sl;
    if (abs(depth(p, PROFILE_RIGHT, y) - mr) <= 4) ++sr;
  }
  // Over 70 percent of the rows in the middle third must lie within 4 of their mode, with the left
  // side near its box edge and the right side well away from it. With no rows at all, s is 0 and
  // the test fails.
  if (!(10 * sl > 7 * s && 10 * sr > 7 * s && ml <= 4 && mr > 8)) return false;
  // a, m and b are the nearest approaches of the right side in the lowest 22 rows, the middle and
  // the top 22 rows.
  int a = INT_MAX, m = INT_MAX, b = INT_MAX;
  for (int y = o->box_bottom; y <= o->box_bottom + 21; ++y) a = std::min(a, depth(p, PROFILE_RIGHT, y));
  for (int y = o->box_bottom + 42; y < o->box_top - 41; ++y) m = std::min(m, depth(p, PROFILE_RIGHT, y));
  for (int y = o->box_top - 21; y <= o->box_top; ++y) b = std::min(b, depth(p, PROFILE_RIGHT, y));
  // An end counts as close at 3 or less, or up to 15 if it is at most half of m: with m = 24 an
  // end of 12 passes and 13 fails.
  return (b <= 3 || (b <= 15 && m / 2 >= b)) && (a <= 3 || (a <= 15 && m / 2 >= a)) && m > 10;
}

// 2. An 'A' whose left side reaches its leftmost point low, with a waist
// above the legs.
bool waist_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_LEFT);
  // y0 becomes the lowest row where the left side touches the box.
  int y0 = INT_MIN;
  for (int y = o->box_bottom; y <= o->box_top; ++y)
    if (depth(p, PROFILE_LEFT, y) == 0) {
      y0 = y;
      break;
    }
  if (y0 == INT_MIN || !in_range(y0, 86, 127)) return false;
  int m = kOutlineProfileNone;
  // The three rows just under y0 are skipped as part of the turn. All rows further down must lie
  // more than half the width from the left, as with the lone stem of a '4'.
  for (int y = o->box_bottom; y < y0 - 3; ++y) m = std::min(m, depth(p, PROFILE_LEFT, y));
  return e.W / 2 < m;
}

// 3. A bottom edge that rises between the legs (R, B with a gap).
bool flat_bottom_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_BOTTOM);
  int m = INT_MAX;
  for (int x = o->box_left + 30; x <= o->box_right - 30; ++x) m = std::min(m, depth(p, PROFILE_BOTTOM, x));
  // Every column more than 30 in from both sides must be open for at least 33 rows. INT_MAX
  // remains when the box is too narrow to have such columns, and that fails.
  return m >= 33 && m < INT_MAX;
}

// 4. A left side that slants out above the x-height: keep 'i'.
bool slant_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_LEFT);
  // Row 192 is the starting level; the loop then samples every second row above it and adds up how
  // far the side recedes, stays or comes back.
  const int d0 = depth(p, PROFILE_LEFT, 192);
  int up = 0, same = 0, down = 0, prev = d0, last = d0;
  for (int y = 194; y < o->box_top; y += 2) {
    int d = depth(p, PROFILE_LEFT, y);
    if (d > prev)
      up += 2;
    else if (d == prev)
      same += 2;
    else
      down += 2;
    prev = last = d;
  }
  // With up = 40, same may be at most 78 and down must be 0, since a single step back of 2 already
  // gives 20 * 2 = 40. The side must also start in the left third and end beyond the middle.
  return same / 2 < up && 20 * down < up && d0 < e.W / 3 && e.W / 2 < last;
}

// 5. A straight back through the middle rows: a 'c', not '<'.
bool straight_back_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_LEFT);
  int z = 0;
  // Counts outward from rows 128 and 127 to the first row off the box edge, so the 45 rows needed
  // form one unbroken stretch through the middle.
  for (int y = 128; y <= o->box_top && depth(p, PROFILE_LEFT, y) == 0; ++y) ++z;
  for (int y = 127; y >= o->box_bottom && depth(p, PROFILE_LEFT, y) == 0; --y) ++z;
  return z > 44;
}

// 6. An 's' with a part beside it, open at the top right: not a '6'.
// Returns -1 when the outlines do not fit the roles (the rule ends).
int open_top_test(const ENTRY& e) {
  const CHOP_OUTLINE *s, *t;
  if (e.o1->box_left == e.left) {
    if (e.o1->box_top != e.top) return -1;
    s = e.o1, t = e.o2;
  } else {
    if (e.o2->box_top != e.top || e.o2->box_left != e.left) return -1;
    s = e.o2, t = e.o1;
  }
  // s must span the whole blob box, while t has to stay low, with its top at row 142 or below.
  if (s->box_bottom != e.bottom || s->box_right != e.right || t->box_top > 142) return -1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, s, PROFILE_LEFT | PROFILE_RIGHT);
  long sum_l = 0, sum_r = 0;
  for (int y = t->box_top; y < s->box_top; ++y) {
    int l = depth(p, PROFILE_LEFT, y), r = depth(p, PROFILE_RIGHT, y);
    // Above t, only depths larger than the margin between s and t on that side are added up, so
    // shallow curves do not count.
    if (l > t->box_left - s->box_left) sum_l += l;
    if (r > s->box_right - t->box_right) sum_r += r;
  }
  // The right opening must outweigh the left more than tenfold: 50 on the left needs at least 501
  // on the right.
  return 10 * sum_l < sum_r ? 1 : 0;
}

// 7. An 'H' with a deep notch on the right below a flat upper right side.
bool right_notch_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_RIGHT);
  int low = 0, run = 0, best = 0, bestv = -1, deep = 0, maxdeep = 0, prev = 0;
  for (int y = o->box_bottom; y <= o->box_top; y += 2) {
    const int v = depth(p, PROFILE_RIGHT, y);
    // low gathers the rows near the top where the right side is still in the outer half; 18 means
    // nine sampled rows.
    if (y >= o->box_top - 34 && v < e.W / 2) low += 2;
    // The first two samples only fill prev; comparing from the third on keeps the initial 0 out of
    // the runs.
    if (y > o->box_bottom + 2) {
      if (v == prev) {
        run += 2;
        // Strictly longer, so of two equal runs the lower one supplies bestv.
        if (run > best) best = run, bestv = v;
      } else {
        run = 0;
      }
    }
    if (128 < y && y < o->box_top - 15) {
      if (v > e.W / 2) {
        // Adds up consecutive samples only; one row back in the outer half starts the notch again,
        // and 50 takes 25 samples in a row.
        deep += 2;
        maxdeep = std::max(maxdeep, deep);
      } else {
        deep = 0;
      }
    }
    prev = v;
  }
  return maxdeep >= 50 && bestv < e.W / 4 && best >= 65 && low >= 18;
}

// 8. Two parts stacked far apart. -1: the outlines do not fit (rule ends).
int stacked_parts_test(const ENTRY& e) {
  const CHOP_OUTLINE *a = e.o1, *b = e.o2;
  if (a->box_left == e.left) {
    if (a->box_top == e.top && a->box_bottom == e.bottom && a->box_right == e.right) return -1;
  } else if (b->box_top == e.top && b->box_left == e.left && b->box_bottom == e.bottom && b->box_right == e.right) {
    return -1;
  }
  // Takes the smaller of both pairings, so it does not matter which part is on top: parts at 190
  // to 250 and 64 to 130 give min(60, 186) = 60, which passes.
  const int g = std::min(dist(a->box_bottom, b->box_top), dist(b->box_bottom, a->box_top));
  return g >= 55 ? 1 : 0;
}

// 9. A bottom open over almost half the width: 'h', not 'b'.
bool open_bottom_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_BOTTOM);
  int run = 0, best = 0;
  for (int x = o->box_left; x < o->box_right; x += 2) {
    // Only neighbouring open columns add up. For W = 100 the run must exceed 45, which takes 23
    // samples of 2.
    if (depth(p, PROFILE_BOTTOM, x) >= 55) {
      run += 2;
      best = std::max(best, run);
    } else {
      run = 0;
    }
  }
  return best > 0.45 * e.W;
}

// 10. The top reaches the outline's top in the middle: an arch ('n').
bool arch_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_TOP);
  // The start value exceeds the limit of 9, so a blob under 10 wide, whose middle span is empty,
  // fails.
  int m = 256;
  const int from = o->box_left + e.W / 2 - e.W / 10, to = o->box_left + e.W / 2 + e.W / 10;
  for (int x = from; x < to; x += 2) m = std::min(m, depth(p, PROFILE_TOP, x));
  return m <= 9;
}

// 11. A right side open over the middle rows: 'c'.
bool open_right_test(const ENTRY& e) {
  const CHOP_OUTLINE* o = e.o1;
  OUTLINE_PROFILE p;
  outline_profile_make(&p, o, PROFILE_RIGHT);
  int s = -1, last = -1;
  for (int y = o->box_bottom + 10; y < o->box_top - 10; y += 2) {
    const int d = depth(p, PROFILE_RIGHT, y);
    if (s < 0) {
      if (d > 55) s = last = y;
      continue;
    }
    // A depth of exactly 55 neither extends the opening nor ends it; a smaller one closes it, and
    // openings further up are ignored.
    if (d > 55)
      last = y;
    else if (d < 55)
      break;
  }
  const int mid = (o->box_top + o->box_bottom) / 2;
  // The opening must be over 44 rows tall and reach more than 20 rows past the middle both ways.
  // If none was found, last - s is 0 and this fails.
  return last - s > 44 && s < mid - 20 && last > mid + 20;
}

// 12. A right side of three segments shaped like ')'.
bool bracket_test(const ENTRY& e) {
  OUTLINE_PROFILE p;
  outline_profile_make(&p, e.o1, PROFILE_RIGHT);
  const OUTLINE_PROFILE_SIDE* side = outline_profile_side(&p, PROFILE_RIGHT);
  // Checked before the segments are indexed; a side of any other count is not this shape.
  if (side->count != 3) return false;
  const OUTLINE_PROFILE_SEGMENT* g = side->segments;
  // Read from the bottom up: the first segment runs from beyond half the width out to the box
  // edge, the second stays at the edge, and the third turns inward again by more than 5.
  return g[0].to > 120 && g[0].depth_from > e.W / 2 && g[0].depth_to <= 2 && g[1].from <= 129 && g[1].to > 205 &&
         g[1].depth_from <= 2 && g[1].depth_to <= 2 && g[2].from <= 224 && g[2].to > 235 && g[2].depth_from <= 2 &&
         g[2].depth_to > 5;
}

void run_entry_rules(ENTRY& e) {
  const CHAR_ID_TABLE& c = e.c;
  CHOICE_SLOTS* s = e.s;
  const CHOP_OUTLINE* o1 = e.o1;
  const int32_t W = e.W, H = e.H, n = e.n, top = e.top, bottom = e.bottom;
  const double dW = W, dH = H;
  const int32_t o1h = o1->box_top - o1->box_bottom, o1w = o1->box_right - o1->box_left;
  // Scores as they were on entry. They do not follow later swaps or writes, so a rule that has
  // reordered the slots must use c_ and r_ again.
  const float c1 = e.c_(1), r1 = e.r_(1);

  // R1: a small mark on the baseline is a full stop.
  if (n == 1 && e.raw(raw_ids::kBaselineDot) && c1 < -4 && abs(o1h) <= 19 && abs(o1w) <= 25 &&
      o1->box_bottom > 54 && o1->box_top <= 79) {
    // A first reading listed in kMarkKeepers is left alone, yet the walk still ends here.
    bool keep = false;
    for (int32_t k : raw_ids::kMarkKeepers) keep = keep || e.is_raw(1, k);
    if (!keep) {
      e.rec(1)->unichar_id = raw_ids::kBaselineDot;
      e.rec(1)->rating = 2.0f;
      e.rec(1)->certainty = -2.0f;
    }
    return;
  }
  // R2: |, I, l on a stroke wider than a bar.
  if (n == 1 && e.is(1, c.vertical_bar) && e.is(2, c.I) && e.is(3, c.l) && o1->box_top <= 255 &&
      o1->box_bottom > 63 && dW > 0.14 * dH) {
    set_choice(s, 1, c.I);
    set_choice(s, 2, c.l);
    set_choice(s, 3, c.vertical_bar);
    return;
  }
  // R3: a W in three parts.
  if (n == 3 && e.is(1, c.W) && c1 < -7.5f && r1 > 55 && in_range(o1->box_top, 253, 259) && o1->box_bottom > 74) {
    e.rec(1)->certainty = clamp_cert(c1 - 1);
    e.rec(1)->rating = clamp_rat(r1 + 3);
    return;
  }
  // R4: o and O.
  if (e.is(1, c.o) || e.is(1, c.O)) {
    // Any first reading of o or O ends in this block, so no later rule sees one.
    if (n != 2) return;
    const float a1 = box_ratio(o1), a2 = box_ratio(e.o2);
    if (a1 > 1.55f && std::max(a1, a2) > 4) {
      e.rec(1)->certainty = clamp_cert(c1 - 1);
      e.rec(1)->rating = clamp_rat(2 * r1);
      return;
    }
    if (e.is(1, c.O)) return;
    // Applies to certainties between -2.8 and -2.6 and nudges only the rating; the certainty
    // stays.
    if (fabsf(c1 + 2.7f) < 0.1f && r1 > 10 && W < static_cast<int>(0.9 * dH) && in_range(top, 191, 193) &&
        o1->box_bottom <= 65) {
      e.rec(1)->rating = r1 + 1;
      return;
    }
    if (e.word_mark() && e.is(2, c.a) && c1 < -3 && top - bottom <= 193 && r1 > 13) {
      SHAPE_TEST_ARGS args = {e.instance, o1, e.left, e.bottom, W, H, 0, 0, nullptr, nullptr, nullptr, 0};
      if (run_shape_test(e.instance, 120, args) == 'a') promote(s->list, c.a);
    }
    return;
  }
  // R5: 0 against o in a marked word.
  if (e.is(1, c.digit_0) && e.is(2, c.o) && e.word_mark() && n == 2) {
    // A first outline of x-height size near the baseline makes the letter more likely than the
    // digit.
    if (in_range(o1h, 121, 135) && in_range(o1->box_bottom, 57, 71)) swap_choices(s, 2);
    return;
  }
  // R6: an e whose second part stands high.
  if (n == 2 && e.is(1, c.e) && e.c_(3) < -3 && in_range(o1->box_bottom, 55, 73) && in_range(o1h, 119, 137)) {
    // A second outline reaching above row 137 leaves the e as it is; a lower one costs it one
    // point of certainty and doubles its rating.
    if (e.o2->box_top > 137) return;
    e.rec(1)->certainty = clamp_cert(c1 - 1);
    e.rec(1)->rating = clamp_rat(2 * r1);
    return;
  }
  // R7: a W hanging far below the line.
  if (n == 1 && e.is(1, c.W) && o1->box_bottom < 16) {
    e.rec(1)->certainty = 2 * c1;
    e.rec(1)->rating = 2 * r1;
    return;
  }
  // R8: G read before '<' on a C-sized blob.
  if (e.is_raw(1, raw_ids::kNotCPair[0]) && e.is_raw(2, raw_ids::kNotCPair[1]) && r1 > 28 && char_known(c.C)) {
    // A height of 180 differs from 192 by 12 and fits, while 192 itself does not. The pair ends
    // the walk either way.
    if (n == 1 && in_range(dist(H, 192), 11, 14) && dist(bottom, 64) <= 4) {
      set_choice(s, 1, c.C);
      e.rec(1)->certainty = clamp_cert(0.25f * c1);
      e.rec(1)->rating = clamp_rat(0.25f * r1);
    }
    return;
  }
  // R9: B or 3 in three parts: 8 second.
  if (e.is(1, c.B) && e.is(2, c.digit_3) && r1 > 20 && c1 < -3.5f && n == 3) {
    promote_to(s->list, c.digit_8, 2);
    return;
  }
  // R10: a b in three parts standing high.
  if (n == 3 && e.is(1, c.b) && e.is(2, c.h) && r1 > 12 && c1 < -3.5f && abs(o1h) <= 159 && o1->box_bottom > 96) {
    e.rec(1)->certainty = clamp_cert(c1 - 2);
    e.rec(1)->rating = clamp_rat(r1 + 5);
    return;
  }
  // R11: high single quotes.
  if (n == 1 && (e.is_raw(1, raw_ids::kHighMarks[0]) || e.is_raw(1, raw_ids::kHighMarks[1])) &&
      e.raw(raw_ids::kHighMarkTarget)) {
    // Two sizes are handled; a mark fitting neither changes nothing and falls through to the rules
    // below.
    if (c1 < -6 && abs(o1h) <= 78 && o1->box_bottom > 192) {
      promote(s->list, raw_ids::kHighMarkTarget);
      halve(e.rec(1));
      return;
    }
    if (abs(o1h) <= 43 && o1->box_bottom > 94) {
      // The other slots are set relative to the new first one: -3 and 5 become -5 and 7, and slots
      // 2 to 4 get -7 and 9, within the clamps.
      const float nc = clamp_cert(c1 - 2), nr = clamp_rat(r1 + 2);
      e.rec(1)->certainty = nc;
      e.rec(1)->rating = nr;
      for (int k = 2; k <= 4; ++k) {
        e.rec(k)->certainty = clamp_cert(nc - 2);
        e.rec(k)->rating = clamp_rat(nr + 2);
      }
      return;
    }
  }
  // R12: an 'a' with a straight left side.
  if (n == 2 && e.is(1, c.a) && c1 < -4 && r1 > -3 * c1 &&
      static_cast<int>(0.87 * std::max(W, H)) < std::min(W, H) && in_range(o1->box_top, 189, 195) &&
      in_range(o1->box_bottom, 61, 67)) {
    // The guard admits only nearly square blobs: for a longer side of 130 the shorter one must
    // exceed 113.
    if (straight_left_test(e)) halve(e.rec(1));
    return;
  }
  // R13: A against 4.
  if (n == 2 && e.is(1, c.A) && e.is(2, c.digit_4) && c1 < -4 && r1 > -3 * c1 && static_cast<int>(0.6 * dH) < W &&
      W < static_cast<int>(0.8 * dH) && in_range(o1->box_top, 247, 265) && in_range(o1->box_bottom, 55, 73)) {
    if (waist_test(e)) {
      swap_choices(s, 2);
      // Slot 1 is read after the swap, and the second reading is put just behind it: -5 and 20
      // give -5.1 and 20.1.
      e.rec(2)->certainty = clamp_cert(static_cast<float>(e.c_(1) - 0.1));
      e.rec(2)->rating = clamp_rat(static_cast<float>(e.r_(1) + 0.1));
    }
    return;
  }
  // R14: 8 and B in many parts.
  if (e.is(1, c.digit_8) && e.is(2, c.B) && c1 < -6 && r1 > -3 * c1 && W > static_cast<int>(0.8 * dH) && n > 5 &&
      in_range(top, 247, 265) && o1->box_bottom <= 53) {
    // Both readings lose the same amount, so the gap between them is kept apart from clamping.
    e.rec(1)->certainty = clamp_cert(c1 - 3);
    e.rec(1)->rating = clamp_rat(r1 + 10);
    e.rec(2)->certainty = clamp_cert(e.c_(2) - 3);
    e.rec(2)->rating = clamp_rat(e.r_(2) + 10);
    return;
  }
  // R15, R16: R against 9, B against R.
  const bool r_width = static_cast<int>(0.7 * dH) < W && W < static_cast<int>(0.75 * dH);
  // r_width is a narrow band: for H = 192 it holds for W from 135 to 143.
  if (n == 2 && e.is(1, c.R) && e.is(2, c.digit_9) && c1 < -5 && r1 > -5 * c1 && r_width && in_range(top, 253, 259) &&
      o1->box_bottom <= 67) {
    if (flat_bottom_test(e)) halve(e.rec(1));
    return;
  }
  if (n == 2 && e.is(1, c.B) && e.is(2, c.R) && c1 < -4 && r1 > -5 * c1 && r_width && dist(top, 224) < 6 &&
      o1->box_bottom <= 67) {
    if (flat_bottom_test(e)) {
      swap_choices(s, 2);
      halve(e.rec(1));
    }
    return;
  }
  // R17: r against i on a hairline.
  if (n == 1 && e.is(1, c.r) && e.is(2, c.i) && c1 < -1.5f && W < static_cast<int>(0.1 * dH + 0.5) &&
      in_range(top, 191, 193) && o1->box_bottom <= 65) {
    // A hairline is under a tenth of the height: H = 130 allows W up to 12.
    swap_choices(s, 2);
    return;
  }
  // R18: i against 1 on a tall stroke.
  if (n == 1 && e.is(1, c.i) && e.is(2, c.digit_1) && c1 < -3 && static_cast<int>(0.25 * dH + 0.5) < W &&
      in_range(top, 241, 271) && o1->box_bottom <= 65 && char_known(c.l)) {
    // Only strokes with a top of at most 268 may stay 'i' by their slant; taller ones are
    // reordered without the test.
    if (o1->box_top <= 268 && slant_test(e)) return;
    set_choice(s, 1, c.digit_1);
    set_choice(s, 2, c.l);
    set_choice(s, 3, c.i);
    // Each slot is derived from the one before, so the order of these writes matters: -4 and 12 in
    // slot 1 give -4.5 and 13, then -5 and 14, within the clamps.
    e.rec(2)->certainty = clamp_cert(e.c_(1) - 0.5f);
    e.rec(2)->rating = clamp_rat(e.r_(1) + 1);
    e.rec(3)->certainty = clamp_cert(e.c_(2) - 0.5f);
    e.rec(3)->rating = clamp_rat(e.r_(2) + 1);
    return;
  }
  // R19: '<' with a straight back is a 'c'.
  if (n == 1 && e.is(1, c.less_than) && c1 < -3.5f && static_cast<int>(0.5 * dH) < W && in_range(top, 191, 193) &&
      o1->box_bottom <= 65) {
    if (straight_back_test(e)) set_choice(s, 1, c.c);
    return;
  }
  // R20: a wide bar in a marked word is an I.
  if (n == 1 && e.is(1, c.vertical_bar) && e.word_mark() && static_cast<int>(0.17 * dH) < W && top < 248 &&
      o1->box_bottom <= 65) {
    // For H = 190 the limit is 32, so W must be at least 33.
    promote(s->list, c.I);
    return;
  }
  // R21: s against 6.
  if (n == 2 && e.is(1, c.s) && e.second_to_fourth(c.digit_6) && !e.word_mark() && in_range(top, 184, 200) &&
      o1->box_bottom <= 65) {
    // Compared with 1 because -1, outlines that do not fit, would otherwise count as true. The
    // whole list is weakened and its order kept.
    if (open_top_test(e) == 1) scale_all(s->list, 2.0f, 1.5f);
    return;
  }
  // R22: H against 6.
  if (n == 1 && e.is(1, c.H) && e.second_to_fourth(c.digit_6) && !e.word_mark() && o1->box_bottom <= 65 && c1 < -4 &&
      r1 > 20) {
    if (right_notch_test(e)) scale_all(s->list, 1.25f, 1.25f);
    return;
  }
  // R23: the fi ligature against f.
  if (n == 2 && e.is_raw(1, raw_ids::kStackedF) && e.second_to_fourth(c.f) && !e.word_mark() &&
      in_range(top, 248, 264) && bottom <= 65 && c1 < -7) {
    // As in R21, both 0 and -1 leave the scores untouched.
    if (stacked_parts_test(e) == 1) scale_all(s->list, 1.25f, 1.25f);
    return;
  }
  // R24: i against 3.
  if (n == 2 && e.is(1, c.i) && e.is(2, c.digit_3) && c1 < -6.8f && top - bottom <= 193 && dW > 0.53 * dH &&
      o1w < e.o2->box_right - e.o2->box_left && r1 > 27) {
    // The guard asks for a first outline narrower than the second; every reading then improves by
    // the same factor.
    divide_all(s->list, 1.25f);
    return;
  }
  // R25: b against h.
  if (n == 1 && e.is(1, c.b) && e.is(2, c.h) && !e.word_mark() && in_range(top, 245, 267) && o1->box_bottom <= 65 &&
      c1 < -2.5f && r1 > 10 && c1 - e.c_(2) < 0.2f) {
    // The guard lets this through only if b leads h by less than 0.2 in certainty, so a clear b is
    // not overturned.
    if (open_bottom_test(e)) promote(s->list, c.h);
    return;
  }
  // R26: h against n.
  if (n == 1 && e.is(1, c.h) && !e.word_mark() && in_range(top, 191, 193) && o1->box_bottom <= 65 && c1 < -2 &&
      r1 > 7 && char_known(c.n)) {
    if (arch_test(e)) {
      BLOB_CHOICE* at = promote(s->list, c.n);
      // Without an entry from promote, the head of the list supplies the scores.
      if (!at) at = s->list->first_choice();
      const float ac = at->certainty, ar = at->rating;
      // Slot 1 gets a quarter of those scores, a strong preference: -4 and 12 become -1 and 3.
      e.rec(1)->certainty = 0.25f * ac;
      e.rec(1)->rating = 0.25f * ar;
    }
    return;
  }
  // R27: '<' read before a or e on a wide blob: c second.
  if (n == 1 && e.is_raw(1, raw_ids::kOpenRight) && (e.is(2, c.a) || e.is(3, c.e)) && !e.word_mark() &&
      in_range(top, 191, 193) && o1->box_bottom <= 65 && c1 < -8 && r1 > 30 && dW > 1.1 * dH) {
    // The c goes to second place only, so the first reading stays in front.
    if (open_right_test(e)) promote_to(s->list, c.c, 2);
    return;
  }
  // R28: l against ')'.
  if (n == 1 && e.is(1, c.l) && e.is(2, c.right_paren) && !e.word_mark() && in_range(top, 236, 276) &&
      o1->box_bottom <= 69 && dW > 0.23 * dH) {
    if (bracket_test(e)) promote(s->list, c.right_paren);
    return;
  }
  // R29: n against w in a marked word.
  if (n >= 2 && e.is(1, c.n) && e.is(2, c.w) && e.word_mark() && in_range(top, 187, 197) && o1->box_bottom <= 69) {
    demote_all(s->list, 0.3f, 0.3f, false);
    return;
  }
}

}  // namespace

void entry_rules_stage(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance, const CHOP_BLOB* blob,
                       CHOICE_SLOTS* slots) {
  // first_outline must be present because its successor is read below. The slot pointers
  // themselves are not checked here, so a direct caller has to supply all four.
  if (!instance || !blob || !blob->first_outline || !slots || !slots->list || slots->list->is_empty()) return;
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  ENTRY e = {recogniser, instance, blob, slots, instance->char_ids, tl.x, tl.y, br.x, br.y, 0, 0, 0,
             blob->first_outline, blob->first_outline->next_outline};
  // Both edge coordinates are included: left 10 and right 41 give a width of 32.
  e.W = static_cast<int16_t>(e.right - e.left + 1);
  e.H = static_cast<int16_t>(e.top - e.bottom + 1);
  for (const CHOP_OUTLINE* o = blob->first_outline; o; o = o->next_outline) ++e.n;
  run_entry_rules(e);
}

void apply_entry_rules(void* recogniser, sdk_instance* instance, const CHOP_BLOB* blob, int32_t* id1,
                       BLOB_CHOICE* choice1, int32_t* id2, BLOB_CHOICE* choice2, int32_t* id3,
                       BLOB_CHOICE* choice3, int32_t* id4, BLOB_CHOICE* choice4, BLOB_CHOICE_LIST* list) {
  // The list is not tested here, since entry_rules_stage returns on a null or empty one.
  if (!id1 || !id2 || !id3 || !id4 || !choice1 || !choice2 || !choice3 || !choice4) return;
  // Index 0 stays null so that slot numbers match the ranks 1 to 4 the rules use. The slots hold
  // the caller's own pointers, so changes reach the caller without copying back.
  CHOICE_SLOTS slots = {{nullptr, id1, id2, id3, id4}, {nullptr, choice1, choice2, choice3, choice4}, list};
  entry_rules_stage(static_cast<RECOGNIZER_CLASSIFY_FIELDS*>(recogniser), instance, blob, &slots);
}
