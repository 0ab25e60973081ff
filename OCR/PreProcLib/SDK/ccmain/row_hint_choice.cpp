/*
 * Compares two readings of one word and settles which of them stands. The tries' best choices are
 * flattened into a V2, the rule tree names an index, and later checks may move that index before
 * it reaches the output. A second, independent vote on the reported values then decides between
 * taking the winner over and reading again. Index 0 or 1 means the same try throughout, in the
 * inputs, the V2 arrays and the result. A higher certainty (nearer zero) and a lower rating both
 * speak for a reading.
 */
#include "ccmain/row_hint_choice.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "Engine/engine_files.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"

namespace {

// Permuter codes 6 to 9 count as a graph reading; the rules below test 5 and 10 separately, so
// widening this range would change them too.
bool graph(int32_t p) { return p >= 6 && p <= 9; }

// Gives null for a null set or an id outside the table, so callers test the slot before reading
// its flags.
const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}
// Gives an empty string instead of null, so callers can read the first character or call strcmp
// without a check.
const char* text_of(const CHAR_CODE_SET* set, int32_t id) {
  const char* t = set ? set->id_to_unichar(id) : nullptr;
  return t ? t : "";
}

// Rating tests: z is far above a.
bool far_above(float a, float z, float high, float low, float split) {
  // The needed ratio depends on the size of a. With X's limits, a = 8 needs z above 20, while a =
  // 2 needs z above 10. From a = 30 a ratio of 1.5 is enough, and past 40 the plain gap of 20 is
  // reached first.
  return (a > split && z > high * a) || (a <= split && z > low * a) || (a >= 30 && z > 1.5f * a) || z - a > 20;
}
bool X(float a, float z) { return far_above(a, z, 2.5f, 5.0f, 7.0f); }
bool Y(float a, float z) { return far_above(a, z, 3.5f, 7.0f, 5.0f); }
bool A(float a, float z) { return far_above(a, z, 4.0f, 8.0f, 5.0f); }

// Flat copy of what the rules compare, indexed by try: certainty, rating, certainty sum, permuter,
// length, graph flag, bad mix and position difference. It does not follow later changes to the
// tries.
struct V2 {
  float c[2], r[2], s[2];
  int32_t p[2], len[2];
  bool g[2], m[2];
  int32_t spd[2];
  HINT_TRY_COUNTS k[2];
  float d;
  int32_t b, b43;
};

// Both tries must exist and have a best choice, since they are read unchecked. The numbers come
// from the best choices, not from the values the segmentation pass reported.
V2 values(const HINT_CHOICE_INPUTS& in) {
  V2 v;
  for (int i = 0; i < 2; ++i) {
    const WORD_CHOICE* best = in.tries[i]->best;
    v.c[i] = best->certainty;
    v.r[i] = best->rating;
    v.s[i] = best->certainty_sum;
    v.p[i] = best->permuter;
    v.len[i] = best->length();
    v.g[i] = graph(v.p[i]);
    v.m[i] = in.counts[i].bad_mix;
    v.spd[i] = in.counts[i].position_difference;
    v.k[i] = in.counts[i];
  }
  v.d = fabsf(v.c[0] - v.c[1]);
  v.b = in.blob_count;
  // Integer division rounds down: 5 blobs give 6, 6 blobs give 8.
  v.b43 = 4 * v.b / 3;
  return v;
}

// Positions with choices and a positive id: all, upper case, other
// letters, digits; the share max(lower, upper + digits) / all.
struct SHARE {
  int32_t p = 0, u = 0, lw = 0, d = 0;
  float share = 0;
};

// One capital, three small letters and one digit give max(3, 2) / 5 = 0.6. Other characters still
// count as positions and so lower the share.
SHARE share_of(const CHAR_CODE_SET* set, const HYPOTHESIS_TRY& t) {
  SHARE s;
  if (!t.lists || !t.best) return s;
  PTR_ITERATOR it(t.lists);
  for (int32_t i = 0; i < t.lists->length(); ++i, it.forward()) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(it.data());
    if (!list || list->is_empty()) continue;
    const int32_t id = list->first_choice()->unichar_id;
    if (id <= 0) continue;
    ++s.p;
    const CHAR_CODE_SLOT* slot = slot_of(set, id);
    if (slot && slot->is_alpha) {
      if (slot->is_upper) ++s.u;
      else ++s.lw;
    } else if (slot && slot->is_digit) {
      ++s.d;
    }
  }
  // With no usable position the share stays 0 and the division is skipped; callers check p before
  // trusting it.
  if (s.p) s.share = static_cast<float>(s.lw > s.u + s.d ? s.lw : s.u + s.d) / s.p;
  return s;
}

// The rule tree; -1 when it names nobody (it always does).
int32_t rule_tree(const V2& v, bool* kept) {
  const float* c = v.c;
  const float* r = v.r;
  const int32_t* p = v.p;
  const int32_t* len = v.len;
  const bool g0 = v.g[0], g1 = v.g[1], m0 = v.m[0], m1 = v.m[1];
  const float d = v.d;
  const int32_t b = v.b, b43 = v.b43;
  const HINT_TRY_COUNTS& k0 = v.k[0];
  const HINT_TRY_COUNTS& k1 = v.k[1];
  *kept = false;
  // Near ties are settled entirely in this block, so the steps further down start from a certainty
  // gap of at least 0.5.
  if (d < 0.5f) {
    if (g0 != g1) return g0 ? 0 : 1;
    if (!g0 && !g1) {
      if (c[0] < c[1]) return 1;
      // A small lead in certainty does not save try 0 when it is a bad mix, weaker than -4 and
      // rated more than 20 worse.
      if (m0 && !m1 && c[0] > c[1] && r[0] > r[1] + 20 && c[0] < -4) return 1;
      return 0;
    }
    if (c[0] < c[1]) {
      // Both are graph readings from here on. Certainties -3.5 and -3.2 with ratings 10 and 16
      // keep try 0, as 16 exceeds 15. Otherwise try 1 must also be placed well: against a position
      // difference of 10 in try 0, 17 passes and 19 loses.
      if (c[0] > -4 && r[1] > 1.5f * r[0]) return 0;
      return v.spd[1] <= 1.8f * v.spd[0] ? 1 : 0;
    }
    if (c[1] > -4.15f && r[0] > 1.5f * r[1]) return v.spd[1] <= 1.8f * v.spd[0] ? 1 : 0;
    if (c[0] > c[1] && c[0] < -3 && A(r[1], r[0])) return 1;
    if (p[1] == 9 && p[0] == 6 && c[0] > c[1] && c[0] < -2.5f) return r[1] < r[0] ? 1 : 0;
    return 0;
  }
  // The steps form a small state machine. Each transition leads to a later step, which is what
  // ends the loop; a new backward jump could make it run forever.
  enum { C10, C11, C12, C13, C14, C15, C16, C17, C20, C21, C22, C23, C24, C25, C26 } step = C10;
  for (;;) {
    switch (step) {
      case C10:
        // Try 1 leads by less than 1, yet a graph try 0 can still win on a much lower rating. C11
        // handles the opposite lead, so it is passed over.
        if (c[0] < c[1] && d < 1) {
          if (g0 && !g1 && c[0] > -4 && r[1] > 1.5f * r[0]) return 0;
          if (p[1] == 5 && g0 && c[0] > -5 && r[1] > 2 * r[0]) return 0;
          step = C12;
        } else {
          step = C11;
        }
        break;
      case C11:
        if (c[0] > c[1] && d < 1 && !g0 && g1 && p[0] == 5 && c[1] > -5) {
          if (r[0] > 2 * r[1]) return 1;
          step = C13;
        } else {
          step = C12;
        }
        break;
      case C12:
        // Two weak readings outside the graph: the rating may overrule the certainty. Certainties
        // -8 and -7 with ratings 40 and 55 give try 0, because 55 is above 1.25 * 40 = 50.
        if (d >= 3 || g0 || g1) {
          step = C13;
          break;
        }
        if (c[0] < c[1] && c[1] < -6 && r[1] > 1.25f * r[0]) return 0;
        if (c[0] > c[1] && c[0] < -6) {
          if (r[0] > 1.25f * r[1]) return 1;
          // C13 rules only for a less certain try 0, so it is skipped here and its split at a gap
          // of 2 is made directly.
          step = d < 2 ? C14 : C15;
          break;
        }
        step = C13;
        break;
      case C13:
        if (d >= 2) {
          step = C15;
          break;
        }
        // A lone graph reading may win while less certain, if its rating is far lower or its
        // length fits the blobs. With 6 blobs, lengths 6 and 9 and ratings within 20, try 0 wins
        // since 9 exceeds 8.
        if (g0 && !g1 && c[0] < c[1] && c[1] < -3) {
          if (X(r[0], r[1])) return 0;
          if (b > 4 && b == len[0] && b43 < len[1] && fabsf(r[1] - r[0]) < 20) return 0;
        }
        step = C14;
        break;
      case C14:
        // The next step is set first so that the branches below either return or override it.
        step = C15;
        if (g1 && !g0 && c[0] > c[1]) {
          if (c[0] < -3 && (X(r[1], r[0]) || (len[1] == b && b > 4 && b43 < len[0] && fabsf(r[0] - r[1]) < 20)))
            return 1;
          if (c[0] > -5 && r[0] > r[1] && len[0] > 5 && !m1) {
            if (!m0) return 1;
            // Try 0 is a bad mix with several capitals while try 1 has at most one and no digits
            // or others. Without a digit or other sign in try 0 this is not decisive, and C15 is
            // skipped because it needs two graph readings.
            if (k1.upper <= 1 && k0.upper > 1 && k1.others == 0 && k1.digits == 0) {
              if (k0.others >= 1 || k0.digits >= 1) return 1;
              step = C16;
              break;
            }
          }
        }
        if (g0 && !g1 && c[0] < c[1] && c[1] > -5 && r[0] < r[1] && len[1] > 5 && !m0) {
          if (!m1) return 0;
          if (k0.upper <= 1 && k1.upper > 1 && k0.others == 0 && k0.digits == 0 && (k1.others > 0 || k1.digits > 0))
            return 0;
        }
        break;
      case C15:
        // Between two graph readings the less certain one wins only with a rating far below the
        // other's, by Y's limits.
        if (d < 2.5f && g0 && g1) {
          if (c[0] < c[1] && c[1] < -3 && Y(r[0], r[1])) return 0;
          if (c[0] > c[1] && c[0] < -3 && Y(r[1], r[0])) return 1;
        }
        step = C16;
        break;
      case C16:
        // A graph reading that is no bad mix beats a more certain bad mix when its rating is
        // lower, up to a certainty gap of 4.
        if (d < 4) {
          if (g0 && !g1 && !m0 && m1 && c[0] < c[1] && r[0] < r[1] && c[1] < -2.5f) return 0;
          if (g1 && !g0 && !m1 && m0 && c[0] > c[1] && r[0] > r[1] && c[0] < -2.5f) return 1;
        }
        step = C17;
        break;
      case C17:
        step = C20;
        // With no graph reading on either side, a bad mix that leads in certainty loses if it is
        // weaker than -4 and rated over 20 worse. The jump to C24 skips only steps that need a
        // graph reading.
        if (d < 2 && !g0 && !g1) {
          if (m1 && !m0) {
            if (c[0] < c[1] && r[1] > r[0] + 20 && c[1] < -4) return 0;
          } else if (m0 && !m1 && c[0] > c[1] && r[0] > r[1] + 20) {
            if (c[0] < -4) return 1;
            step = C24;
          }
        }
        break;
      case C20:
        step = C21;
        // Code 9 is preferred to code 6: the less certain 9 wins when its rating is lower and the
        // leader is below -2.5.
        if (d < 1.5f && g0 && g1) {
          if (p[0] == 9) {
            if (p[1] == 6 && c[0] < c[1] && c[1] < -2.5f && r[0] < r[1]) return 0;
          } else if (p[0] == 6 && p[1] == 9 && c[0] > c[1] && c[0] < -2.5f) {
            if (r[0] > r[1]) return 1;
            step = C23;
          }
        }
        break;
      case C21:
        step = d >= 2 ? C23 : C22;
        break;
      case C22:
        // Try 0 consists purely of letters and punctuation while try 1 does not, with equal
        // punctuation and ratings within 20. The kept mark set here later lets the reconciliation
        // accept this less certain reading.
        if (g0 && !g1 && k0.letters >= 4 && len[0] > 3 && len[1] > 3 && c[0] < c[1]) {
          if (c[1] > -3 && fabsf(r[0] - r[1]) < 20 && k0.punctuation == k1.punctuation && k0.all > 2 && k1.all > 2 &&
              k0.letters + k0.punctuation == k0.all && k1.letters + k1.punctuation != k1.all) {
            *kept = true;
            return 0;
          }
          step = C26;
        } else {
          step = C24;
        }
        break;
      case C23:
        step = d >= 2 ? C25 : C24;
        break;
      case C24:
        // Mirror of C22 for a lone graph reading in try 1.
        if (g1 && !g0 && k1.letters > 3 && len[0] > 3 && len[1] > 3 && c[0] > c[1] && c[0] > -3 &&
            fabsf(r[0] - r[1]) < 20 && k0.punctuation == k1.punctuation && k0.all > 2 && k1.all > 2 &&
            k1.letters + k1.punctuation == k1.all && k0.letters + k0.punctuation != k0.all) {
          *kept = true;
          return 1;
        }
        step = C25;
        break;
      case C25:
        // The more certain, or equally certain, try 0 wins here unless try 1 is the lone graph
        // reading, trails by less than 1, lies above -4 and has a rating more than 1.5 times
        // lower.
        if (c[0] >= c[1] && (d >= 1 || !(g1 && !g0) || c[1] <= -4 || r[0] <= 1.5f * r[1])) return 0;
        step = C26;
        break;
      case C26:
        return -2;  // the word mark is needed: decided by the caller
    }
  }
}

// Try 1 wins unless one of two tests favours try 0. In the second, sums are negative: with s[0] =
// -10 the limit is -35, so a sum of -30 keeps try 1 and -40 gives the word to try 0.
int32_t last_rule(const V2& v, uint8_t word_mark) {
  const float* r = v.r;
  const float* s = v.s;
  if (r[0] < r[1] && v.d < 2 && s[0] > s[1] && word_mark == 1 && v.len[1] == v.len[0] + 1) return 0;
  if (r[0] < 1.25f * r[1] && v.len[1] == v.len[0] && v.d < 1.1f) return s[1] >= 3.5f * s[0] ? 1 : 0;
  return 1;
}

// Counts usable positions and those whose first choice is above the limit; the caller works with
// the difference, the number of weak positions.
int32_t top_choice_count_above(const HYPOTHESIS_TRY& t, float limit, int32_t* positions) {
  int32_t above = 0;
  *positions = 0;
  if (!t.lists) return 0;
  PTR_ITERATOR it(t.lists);
  for (int32_t i = 0; i < t.lists->length(); ++i, it.forward()) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(it.data());
    if (!list || list->is_empty() || list->first_choice()->unichar_id <= 0) continue;
    ++*positions;
    if (list->first_choice()->certainty > limit) ++above;
  }
  return above;
}

}  // namespace

// Resets just the six character counters; the position fields and bad_mix are filled elsewhere and
// survive. Unlike share_of, an id of 0 or below still counts, and one without a slot lands in
// others.
void count_hint_try(const CHAR_CODE_SET* set, const HYPOTHESIS_TRY& t, HINT_TRY_COUNTS* k) {
  k->upper = k->letters = k->digits = k->punctuation = k->others = k->all = 0;
  if (!t.lists) return;
  PTR_ITERATOR it(t.lists);
  for (int32_t i = 0; i < t.lists->length(); ++i, it.forward()) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(it.data());
    if (!list || list->is_empty()) continue;
    const CHAR_CODE_SLOT* slot = slot_of(set, list->first_choice()->unichar_id);
    ++k->all;
    if (slot && slot->is_alpha) {
      ++k->letters;
      if (slot->is_upper) ++k->upper;
    } else if (slot && slot->is_digit) {
      ++k->digits;
    } else if (slot && slot->is_punctuation) {
      ++k->punctuation;
    } else {
      ++k->others;
    }
  }
}

int32_t row_hint_rule_winner(const HINT_CHOICE_INPUTS& in, bool* kept) {
  const V2 v = values(in);
  *kept = false;
  // Neither reading comes from the graph or has code 5. Codes 3 and 4 then beat codes up to 2 when
  // they have the lower rating and trail by less than 1, though try 1 can lose this on a position
  // difference above 1.8 times try 0's.
  if (v.p[0] <= 4 && v.p[1] <= 4) {
    if (v.d < 1 && v.p[1] > 2 && v.p[0] <= 2 && v.c[0] > v.c[1] && v.r[0] > v.r[1])
      return v.spd[1] > 1.8f * v.spd[0] && !v.g[1] ? 0 : 1;
    if (v.d < 1 && v.p[0] > 2 && v.p[1] <= 2 && v.c[0] < v.c[1] && v.r[1] > v.r[0]) return 0;
  }
  // Two weak graph readings this close are told apart by rating alone, before the tree sees them.
  if (v.len[1] > 3 && v.c[0] < -5 && v.c[1] < -5 && v.g[0] && v.g[1] && v.d < 1) return v.r[1] < v.r[0] ? 1 : 0;
  int32_t w = rule_tree(v, kept);
  // The value -2 is the tree's request for the final rule. Without a word the mark is 0, which
  // turns off the rule that needs a mark of 1.
  if (w == -2) w = last_rule(v, in.word ? in.word->recursion_mark : 0);
  return w;
}

// Uses the certainty, rating and permuter stored in the try itself, so it can disagree with the
// rule tree, which reads the best choice. It needs neither counts nor a mix test.
int32_t row_hint_reported_winner(const HINT_CHOICE_INPUTS& in) {
  if (!in.tries[1]) return 0;
  const HYPOTHESIS_TRY& t0 = *in.tries[0];
  const HYPOTHESIS_TRY& t1 = *in.tries[1];
  const float rc0 = t0.certainty, rc1 = t1.certainty, rr0 = t0.rating, rr1 = t1.rating;
  const int32_t rp0 = t0.permuter, rp1 = t1.permuter;
  const bool g0 = graph(rp0), g1 = graph(rp1);
  const float e = fabsf(rc0 - rc1);
  if (rp0 <= 4 && rp1 <= 4) {
    if (e < 1 && rp1 > 2 && rp0 <= 2 && rc0 > rc1 && rr1 < rr0) return 1;
    if (e < 1 && rp0 > 2 && rp1 <= 2 && rc0 < rc1 && rr0 < rr1) return 0;
  }
  if (rc0 < -5 && rc1 < -5 && g0 && g1 && e < 1) return rr1 < rr0 ? 1 : 0;
  if (e >= 0.5f) {
    if (rc0 < rc1) {
      // Keeps the less certain try 0 on a clearly lower rating: certainties -3.5 and -2.8 with
      // ratings 10 and 16 give 0 if try 0 alone is a graph reading.
      if ((e < 1 && g0 && !g1 && rc0 > -4 && rr1 > 1.5f * rr0) || (e < 3 && !g0 && !g1 && rc1 < -6 && rr1 > 1.25f * rr0))
        return 0;
      return 1;
    }
    if (e < 3 && !g0 && !g1 && rc0 > rc1 && rc0 < -6 && rr0 > 1.25f * rr1) return 1;
    if (e < 1 && !g0 && g1 && rc1 > -4) return rr0 > 1.5f * rr1 ? 1 : 0;
    return 0;
  }
  if (g0 != g1) return g0 ? 0 : 1;
  // Both or neither are graph readings here, so testing g1 alone is enough to know that both are.
  if (rc0 >= rc1 || (!g0 && !g1)) {
    if (rc0 < rc1) return 1;
    if (g1 && rc1 > -4) return rr0 > 1.5f * rr1 ? 1 : 0;
    return 0;
  }
  return rc0 <= -4 || rr1 <= 1.5f * rr0 ? 1 : 0;
}

void choose_row_hint_reading(const sdk_instance* instance, const CHAR_CODE_SET* set, HINT_CHOICE_INPUTS* in,
                             HINT_CHOICE* out) {
  *out = HINT_CHOICE();
  // Without a second reading w stays 0 and the rule steps are skipped. Try 0 must have a best
  // choice in either case, because it is read unchecked further down.
  const bool both = in->tries[0] && in->tries[1] && in->tries[0]->best && in->tries[1]->best;
  for (int i = 0; i < 2; ++i)
    if (in->tries[i] && in->tries[i]->best) count_hint_try(set, *in->tries[i], &in->counts[i]);
  int32_t w = 0;
  if (both) {
    // The mix test runs only if a permuter is 4 or lower. The flags must be set before the rules
    // run, since values() copies them.
    const bool low_code = in->tries[0]->best->permuter <= 4 || in->tries[1]->best->permuter <= 4;
    for (int i = 0; i < 2; ++i)
      in->counts[i].bad_mix = low_code && in->mix_test ? in->mix_test(instance, *in->tries[i]) : false;
    w = row_hint_rule_winner(*in, &out->kept);
    // A single dictionary-graph reading.
    const V2 v = values(*in);
    // Exactly one graph reading exists. If it lost, it can still take the word when it has five or
    // more characters and is not too far behind.
    if (v.g[0] != v.g[1]) {
      const int32_t g = v.g[0] ? 0 : 1;
      const float D = v.r[w] - v.r[g];
      if (g != w && v.len[g] >= 5 &&
          (fabsf(D) < 40 || (v.c[w] <= -7 && (D > 10.0f * v.len[g] || (D > 100 && v.c[w] - v.c[g] < 3))))) {
        int32_t positions = 0;
        // The limit is two thirds of the winner's certainty: for a winner at -6 it is about -4,
        // and the graph reading may have at most one position at or below that.
        const int32_t above = top_choice_count_above(*in->tries[g], 2.0f / 3.0f * v.c[w], &positions);
        if (positions - above <= 1 || (D > 100 && v.c[w] <= -8 && v.c[w] - v.c[g] < 3)) {
          w = g;
          out->graph_taken = g;
        }
      }
    }
    // Digit-six conflict.
    const int32_t p0 = v.p[0], p1 = v.p[1];
    // Only a flag is raised here; w does not change. The length test of 1 also makes the first id
    // readable.
    if (p0 != p1 && v.p[w] != 5 && (p0 == 5 || p1 == 5) && v.len[0] == 1 && v.len[1] == 1 && v.c[0] > -5 &&
        v.c[1] > -5 && v.d < 1.5f && fabsf(v.r[0] - v.r[1]) < 2) {
      const bool six0 = in->tries[0]->best->unichar_ids[0] >= 0 && text_of(set, in->tries[0]->best->unichar_ids[0])[0] == '6';
      const bool six1 = in->tries[1]->best->unichar_ids[0] >= 0 && text_of(set, in->tries[1]->best->unichar_ids[0])[0] == '6';
      out->digit_six_conflict = six0 != six1;
    }
    // Number check.
    if (sdk_get_recognition_mode(instance) == 0 && in->blob_count >= 4 && v.p[0] <= 4 && v.p[1] <= 4) {
      // A near tie between two low-code readings may go to the loser if its characters are more
      // uniform in kind, as measured by share_of.
      const int32_t o = 1 - w;
      const float dc = fabsf(v.c[w] - v.c[o]), dr = fabsf(v.r[w] - v.r[o]);
      if ((v.c[w] > -5 && v.c[o] > -5 && dc < 1 && dr < 10) || (v.c[w] > -6 && v.c[o] > -6 && dc < 0.5f && dr < 5)) {
        const SHARE so = share_of(set, *in->tries[o]), sw = share_of(set, *in->tries[w]);
        if (so.p && sw.p) {
          const float x = so.share, y = sw.share;
          const int32_t b = in->blob_count;
          bool take = false;
          if (b <= 5) {
            const bool no_digits = so.d == 0 && sw.d == 0;
            // x belongs to the loser, y to the winner. For short words a loser at 1.0 beats a
            // winner at 0.6, since 1.0 is at least 0.9; at 0.7 the limit is 1.05 and it fails.
            if (x >= 1.5f * y && x > 0.5f) take = true;
            else if (x >= 1.5f * y && x == 0.5f && no_digits && (sw.u + sw.lw == so.u || sw.u + sw.lw == so.lw) &&
                     graph(v.p[o]) && v.p[w] <= 4)
              take = true;
            else if (!(x == 0.5f && no_digits) && so.p > 2 && so.d == so.p && x >= 1.2f * y && x > 0.5f &&
                     v.c[w] - v.c[o] < 1)
              take = true;
            else if (sw.lw > 0 && (so.d == sw.lw || so.u == sw.lw) && x == y && v.c[w] - v.c[o] < 0.5f)
              take = true;
          } else {
            // Longer words need only a larger share, but the loser must not be placed much worse
            // than the winner. On equal shares it can win when its digits or capitals match the
            // winner's small letters in number.
            if (x > y && x > 0.5f && v.spd[o] < 1.8f * v.spd[w]) take = true;
            else if (x <= y && sw.lw > 0 && (so.d == sw.lw || so.u == sw.lw) && x == y && v.c[w] - v.c[o] < 0.5f)
              take = true;
            else if (x <= y && sw.lw > 0 && x == y && x > 0.7f && (so.u + so.d == b || so.u + so.d == sw.lw) &&
                     v.c[w] - v.c[o] < 1)
              take = true;
          }
          if (take) w = o;
        }
      }
    }
  }
  // The reported-values winner and the reconciliation.
  const int32_t V = row_hint_reported_winner(*in);
  out->reported = V;
  const HYPOTHESIS_TRY& tv = *in->tries[V];
  const WORD_CHOICE* bw = in->tries[w]->best;
  const float v = tv.certainty, rv = tv.rating, wc = bw->certainty, rw = bw->rating;
  const int32_t pv = tv.permuter, pw = bw->permuter;
  bool f = true;
  // f says whether the winner's reading is used. A graph winner is tolerated although the reported
  // winner is over 0.75 more certain, provided the kept mark or the ratings support it.
  if ((pv < 5 || pv == 10) && graph(pw) && v > wc + 0.75f) {
    if ((out->kept && fabsf(rv - rw) < 20 && v - wc < 2) || (in->blob_count > 1 && rv > rw && v - wc < 2.5f && pv < 5))
      f = true;
    else if (rv < rw || (v - wc > 1.5f && v > -6 && wc < -6.5f && fabsf(rv / fabsf(v) - rw / fabsf(wc)) < 5))
      f = false;
    else
      f = true;
  } else if ((v > wc + 0.75f && rv < rw && (v > -6.5f || wc > -6.5f)) ||
             (v + 0.5f > wc && pv >= 5 && pv <= 9 && (pw == 10 || pw < 5)) ||
             (instance->special_zone && v > wc + 1)) {
    f = false;
  } else if (in->blob_count > 5 && wc < -6 && v + 0.5f > wc && bw->length() >= (3 * in->blob_count) / 2) {
    // A weak reading at least 1.5 times as long as its blob count must consist mainly of letters,
    // digits and hyphens. For 12 positions 4 * 12 / 5 is 9, so 8 such characters force another
    // reading and 9 pass.
    int32_t l = 0, g = 0, t = 0;
    if (in->tries[w]->lists) {
      PTR_ITERATOR it(in->tries[w]->lists);
      for (int32_t i = 0; i < in->tries[w]->lists->length(); ++i, it.forward()) {
        const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(it.data());
        if (!list || list->is_empty()) continue;
        const int32_t id = list->first_choice()->unichar_id;
        const CHAR_CODE_SLOT* slot = slot_of(set, id);
        ++t;
        if (slot && slot->is_alpha) ++l;
        else if ((slot && slot->is_digit) || strcmp(text_of(set, id), "-") == 0) ++g;
      }
    }
    f = !((l < t / 4 && l + g < t / 2) || l + g < 4 * t / 5);
  } else if (sdk_get_recognition_mode(instance) == 1) {
    f = !(v > wc + 1 && wc != 0 && 1 - v / wc > rv / wc - 1);
  }
  // The number check may have moved w after the graph reading was taken, so w is restored, and the
  // reconciliation is overruled too.
  if (out->graph_taken >= 0) {
    w = out->graph_taken;
    f = true;
  }
  out->take_over = f;
  // The remaining checks refine a reading that will be handed over; with a new reading due they
  // would have no use.
  if (!f) {
    out->winner = w;
    return;
  }
  if (both) {
    // Graph check.
    const V2 v2 = values(*in);
    const int32_t o = 1 - w;
    if (sdk_get_recognition_mode(instance) == 0 && v2.c[o] > -3.75f && v2.c[w] > -3.75f && graph(v2.p[o]) &&
        v2.p[w] <= 4 && v2.len[0] > 2 && v2.len[1] > 2 && fabsf(v2.r[o] - v2.r[w]) < 20) {
      const SHARE so = share_of(set, *in->tries[o]), sr = share_of(set, *in->tries[w]);
      const float x = so.share, y = sr.share;
      // Here x is the graph reading that lost. Up to five blobs its share must be 1.5 times the
      // winner's, above that merely larger; both cases need more than 0.5.
      const bool better = in->blob_count <= 5 ? (x >= 1.5f * y && x > 0.5f) : (x > y && x > 0.5f);
      if (better || (sr.lw > 0 && (so.d == sr.lw || so.u == sr.lw) && x == y && v2.c[w] - v2.c[o] < 0.5f)) w = o;
    }
    // Case check against the neighbouring words' row hints.
    if (instance->language_code == 2 && in->word) {
      // k counts the neighbours with a hint and n their characters; the four extremes span their
      // x-heights and baselines.
      int32_t k = 0, n = 0;
      float least_x = 0, most_x = 0, least_b = 0, most_b = 0;
      BOX16 box = in->word->bounding_box();
      // Baselines are compared at the middle of this word, so that sloping lines are measured at
      // the same place.
      const float reference_x = box.null_box() ? 0.0f : (box.left + box.right) / 2.0f;
      for (int32_t i = 0; i < in->preceding.count; ++i) {
        const WERD_RES* r = in->preceding.results[i];
        // The walk stops at the first entry that lacks a reading or a hint, so later entries do
        // not count even if complete.
        if (!r || !r->best_choice || !r->source_word || !r->source_word->current_line_fit) break;
        const WORD_LINE_FIT* hint = r->source_word->current_line_fit;
        const float bl = hypothesis_baseline_at(hint, reference_x);
        // The first neighbour seeds the ranges; starting from 0 would stretch them down to zero.
        if (k == 0) {
          least_x = most_x = hint->x_height;
          least_b = most_b = bl;
        }
        least_x = fminf(least_x, hint->x_height);
        most_x = fmaxf(most_x, hint->x_height);
        least_b = fminf(least_b, bl);
        most_b = fmaxf(most_b, bl);
        ++k;
        n += r->best_choice->length();
      }
      const WORD_LINE_FIT* fits[2] = {in->word->current_line_fit, &in->word->line_fits[4]};
      bool confirmed[2];
      for (int i = 0; i < 2; ++i) {
        const WORD_LINE_FIT* f2 = fits[i];
        const float bl = hypothesis_baseline_at(f2, reference_x);
        // A fit is confirmed when its x-height lies inside the neighbours' range and its baseline
        // within half a unit of theirs. Without neighbours neither is confirmed.
        confirmed[i] = k > 0 && f2 && f2->x_height >= least_x && f2->x_height <= most_x && bl >= least_b - 0.5f &&
                       bl <= most_b + 0.5f;
      }
      const WORD_CHOICE* b0 = in->tries[0]->best;
      const WORD_CHOICE* b1 = in->tries[1]->best;
      // For a single character, at least four neighbours averaging more than four characters are
      // needed. The confirmed reading must also be the more certain one to take the win.
      if (b0->length() == 1 && k > 3 && n > 4 * k) {
        if (confirmed[1] && !confirmed[0] && w == 0 && b0->certainty < b1->certainty) w = 1;
        else if (confirmed[0] && !confirmed[1] && w == 1 && b1->certainty < b0->certainty) w = 0;
      }
      bool cases = b0->length() == b1->length() && b0->length() > 0 && n > 8;
      for (int32_t i = 0; cases && i < b0->length(); ++i) {
        const CHAR_CODE_SLOT* s0 = slot_of(set, b0->unichar_ids[i]);
        // Holds only if the two readings differ in case at each position, so the neighbours'
        // x-height can decide between small letters and capitals.
        cases = s0 && s0->is_alpha && s0->other_case_id == b1->unichar_ids[i] && b0->unichar_ids[i] != b1->unichar_ids[i];
      }
      if (cases) {
        if (confirmed[1] && !confirmed[0] && w == 0 && b0->rating > b1->rating) w = 1;
        else if (confirmed[0] && !confirmed[1] && w == 1 && b1->rating > b0->rating) w = 0;
      }
    }
    // Capital I among tall letters.
    WORD_CHOICE* best = in->tries[w]->best;
    if (best->length() > 0 && best->value_b && best->value_c) {
      const int32_t i_id = set ? set->unichar_to_id("i") : -1;
      const int32_t cap_i = set ? set->unichar_to_id("I") : -1;
      int32_t most = -1, least = 1 << 30;
      for (int32_t i = 0; i < best->length(); ++i) {
        const int32_t c = best->unichar_ids[i];
        // Tall reference characters are those whose table extent runs exactly from 64 to 256; "i"
        // is left out because it is the one being judged.
        if (c == i_id || c < 0 || c >= kCharExtentCount) continue;
        const CHAR_EXTENT& e = instance->char_extents.entries[c];
        if (e.bottom != 64 || e.top != 256) continue;
        const int32_t h = best->value_c[i] - best->value_b[i];
        most = h > most ? h : most;
        least = h < least ? h : least;
      }
      // The reference heights must agree closely: with a tallest of 185 the limit is 166, so the
      // shortest must be at least 167. A most of -1 means no reference was found.
      if (most >= 0 && static_cast<int32_t>(0.9f * most) < least && cap_i >= 0) {
        const WERD* outword = in->tries[w]->outword;
        const SLINK* blob = outword && !outword->blobs.is_empty() ? outword->blobs.first() : nullptr;
        // The blob pointer advances in the loop header, so it stays in step with i even after a
        // continue.
        for (int32_t i = 0; i < best->length(); ++i, blob = blob ? blob->next : nullptr) {
          if (best->unichar_ids[i] != i_id) continue;
          const int32_t h = best->value_c[i] - best->value_b[i];
          const POLY_BLOB* pb = static_cast<const POLY_BLOB*>(blob);
          const bool one_outline = pb && pb->outlines.length() == 1;
          // An "i" becomes "I" only as a single outline, without a separate dot, that is as tall
          // as the shortest reference and spans about 64 to 192.
          if (h >= least && one_outline && abs(best->value_b[i] - 64) <= 3 && abs(best->value_c[i] - 192) <= 3)
            best->unichar_ids[i] = cap_i;
        }
        // The text and lengths are rebuilt from the ids, or they would still spell the old letter.
        best->string_and_lengths(set, &best->text, &best->unichar_lengths);
      }
    }
  }
  out->winner = w;
}
