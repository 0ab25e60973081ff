/*
 * Picks one of several readings of the same word made under different line hypotheses.
 * choose_row_hypothesis first saves the scores, then raises or lowers them in place according to
 * how well the characters sit on their line, flags noisy readings, and runs a tournament from the
 * first try to the last. candidate_beats_winner decides each pairing, and a few late rules may
 * still change the winner or name a number candidate. The scores stay adjusted on return, so a
 * caller that wants the original ones must call restore_row_try_values with the same state.
 */
#include "ccmain/row_hypothesis_choice.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kEnglish = 2;
constexpr float kThreshold = -7.0f;

bool property(const CHAR_CODE_SET* set, int32_t id, int which) {
  if (id < 0 || id >= set->slot_count) return false;
  const CHAR_CODE_SLOT& s = set->slots[id];
  return which == 0 ? s.is_alpha : (which == 1 ? s.is_digit && !s.is_alpha : s.is_punctuation);
}

int32_t length_of(const ROW_TRY& t) { return t.choice ? t.choice->length() : 0; }
// This and rating() need a non-null choice; choose_row_hypothesis refuses tries without one before
// it calls them. length_of() copes with null.
float cert(const ROW_TRY& t) { return t.choice->certainty; }
float rating(const ROW_TRY& t) { return t.choice->rating; }

float centre_x(const WERD* w) {
  BOX16 b = w->bounding_box();
  return b.null_box() ? 0.0f : (b.left + b.right) / 2.0f;
}

// Two hypotheses agree: x-heights within xh, baselines at the centre within bl.
bool same_line(const WORD_LINE_FIT* a, const WORD_LINE_FIT* b, float x, float xh, float bl) {
  if (!a || !b) return false;
  return fabsf(a->x_height - b->x_height) <= xh &&
         fabs(a->spline.y(static_cast<double>(x)) - b->spline.y(static_cast<double>(x))) <= bl;
}

// The boxes of two words overlap vertically by more than 0.9 of each height.
bool stacked_alike(const WERD* a, const WERD* b) {
  BOX16 x = a->bounding_box(), y = b->bounding_box();
  if (x.null_box() || y.null_box()) return false;
  // Boxes from 0 to 40 and 2 to 42 overlap by 38, above 36 for both. Boxes from 0 to 40 and 0 to
  // 50 overlap by 40, which is too little for the taller one (45).
  int32_t overlap = (x.top < y.top ? x.top : y.top) - (x.bottom > y.bottom ? x.bottom : y.bottom);
  return overlap > 0.9f * (x.top - x.bottom) && overlap > 0.9f * (y.top - y.bottom);
}

// Certainties are negative and ratings are costs, so shrinking both makes the reading better. The
// sum comes out at 0.3 of its old value: certainty -4 becomes -1, and a sum of -20 becomes (-20 +
// 1) + (-1 + 14) = -6.
void boost(ROW_TRY& t) {
  WORD_CHOICE* c = t.choice;
  c->certainty *= 0.25f;
  c->rating *= 0.25f;
  float now = c->certainty;
  c->certainty_sum = (c->certainty_sum - now) + (now - 0.7f * c->certainty_sum);
}

struct Counts {
  int32_t semicolon = 0, colon = 0, equals = 0, tilde = 0, letters = 0, digits = 0, punct = 0, all = 0;
  bool first = false, second = false, before_last = false, last = false;
};

// Looks only at the top choice of each list. Lists without one are skipped and not counted, so the
// positions of first, second and last refer to counted characters, not to list indexes.
Counts count_tops(const CHAR_CODE_SET* set, const CHAR_ID_TABLE& id, const ROW_TRY& t) {
  Counts n;
  int32_t lists = t.lists ? t.lists->length() : 0;
  for (int32_t i = 0; i < lists; ++i) {
    const BLOB_CHOICE* c = top_choice_at(t.lists, i);
    if (!c) continue;
    int32_t u = c->unichar_id;
    bool special = false;
    if (u >= 0 && u == id.semicolon) ++n.semicolon, special = true;
    if (u >= 0 && u == id.colon) ++n.colon, special = true;
    if (u >= 0 && u == id.equals) ++n.equals, special = true;
    if (u >= 0 && u == id.tilde) ++n.tilde, special = true;
    bool letter = property(set, u, 0);
    if (letter) ++n.letters;
    if (property(set, u, 1)) ++n.digits;
    if (!special && !letter && !property(set, u, 1) && property(set, u, 2)) ++n.punct;
    // Letters at the counted positions 1, 2, second to last and last.
    if (n.all == 0) n.first = letter;
    if (n.all == 1) n.second = letter;
    n.before_last = n.last;
    n.last = letter;
    ++n.all;
  }
  if (n.all < 2) n.before_last = false;
  return n;
}

bool noisy(const Counts& n) {
  // The last test is an integer one: of 12 characters, 3 or fewer letters and digits make the
  // reading noisy. A reading with no counted characters is noisy too, since 0 >= 0.
  return n.equals > 2 || n.tilde > 5 || n.semicolon > 5 || n.colon > 5 || n.all / 4 >= n.letters + n.digits;
}

bool bad_mix_of(const Counts& c) {
  // Semicolon, colon, equals and tilde end up in others, because count_tops leaves them out of
  // punct.
  const int32_t others = c.all - c.letters - c.digits - c.punct;
  int32_t non_letters = c.all - c.letters, neither = c.all - c.letters - c.digits;
  bool first = !noisy(c) && (c.all < 5 || others < 1 || non_letters < 2 * c.all / 5);
  bool second = c.all <= 9 || (!(others >= c.all / 5 && non_letters >= c.all / 2) &&
                               !(c.all > 14 && others >= c.all / 6 && neither >= c.all / 4));
  // A reading that begins and ends like a word but has other signs inside fails the third test.
  // For ab--c, digits is 0, neither is 2 and letters stand at both ends, so it is a bad mix; with
  // a single hyphen, neither is 1 and it passes.
  bool framed = c.first && c.last && (c.second || c.before_last);
  bool third = c.digits > 0 || (c.all > 9 ? neither < c.all / 3 : neither <= 1) || !framed;
  return !(first && second && third);
}

}  // namespace

bool reading_is_bad_mix(const CHAR_CODE_SET* set, const CHAR_ID_TABLE& ids, const ROW_TRY& t) {
  return set && bad_mix_of(count_tops(set, ids, t));
}

// Sorts the pair into M, the more certain reading, and L, the less certain one; on equal certainty
// M is the winner so far. Exceptions for L come first, then the general comparison, and last a
// guard that can still refuse the candidate.
bool candidate_beats_winner(const ROW_TRY_VALUES* v, const ROW_CHOICE* state, int32_t candidate, int32_t winner,
                            bool special_pass, bool any_code_above_4, int32_t blob_count) {
  const ROW_TRY_VALUES& C = v[candidate];
  const ROW_TRY_VALUES& W = v[winner];
  // A reading equal to the winner's in every compared value leaves the win
  // with the earlier try.
  if (C.certainty == W.certainty && C.rating == W.rating && C.sum == W.sum && C.code == W.code &&
      C.length == W.length && C.matches == W.matches && state->bad_mix[candidate] == state->bad_mix[winner] &&
      state->others[candidate] == state->others[winner] && state->counted[candidate] == state->counted[winner])
    return false;
  const bool candidate_more = C.certainty > W.certainty;
  const int32_t mi = candidate_more ? candidate : winner, li = candidate_more ? winner : candidate;
  const ROW_TRY_VALUES& M = v[mi];
  const ROW_TRY_VALUES& L = v[li];
  const float d = fabsf(C.certainty - W.certainty);
  const bool bad_m = state->bad_mix[mi], bad_l = state->bad_mix[li];
  const bool neither_bad = !bad_m && !bad_l;
  const float dr = M.rating - L.rating;
  // Each line is a case in which the less certain reading takes the pairing; a positive dr means
  // that it has the lower rating. By the third line, L with certainty -3.4, code 6 and rating 23
  // beats M with -3.0, code 2 and rating 20: d is 0.4 and the ratings differ by 3.
  bool rule =
      (special_pass && M.certainty < -5 && d < 1.5f && M.code == L.code && dr > 5.0f * M.length) ||
      (d < 1.0f && !any_code_above_4 && M.certainty < -4 && M.code <= 2 && L.code > 2 && L.rating < M.rating) ||
      (d < 0.5f && L.code > 4 && M.code <= 4 && L.rating - M.rating < 5) ||
      (L.certainty > -4 && d < 0.25f && L.code == 5 && M.code == 6 && dr > 10.0f * d * W.length) ||
      (L.certainty > -5.5f && L.certainty < -4 && d < 0.75f && L.code == 6 && M.code <= 4 && dr > 5.0f * d * W.length) ||
      (d < 3 && M.certainty < -4.5f && L.code == 5 && M.code == 2 && C.length > 2 && dr > 10.0f * M.length) ||
      (d < 2 && L.code >= 6 && L.code <= 9 && M.code == 2 && M.length > 2 && dr > 1.5f * L.rating) ||
      (bad_m && !bad_l && L.code >= 6 && L.code <= 9 && M.code == 2 && M.length > 2 && dr > -20) ||
      (d < 2 && neither_bad && L.code == 10 && M.code == 10 && M.length > 4 && M.certainty > -7 && M.rating > 50 &&
       L.rating < 0.5f * M.rating) ||
      (d < 0.5f && neither_bad && L.code <= 4 && M.code == 10 && M.length > 4 && M.certainty < -7 &&
       L.rating < 2.0f / 3.0f * M.rating) ||
      (d < 1.0f && ((bad_m && !bad_l) || state->others[li] < state->others[mi]) && L.code <= 4 && M.code <= 4 &&
       blob_count > 5 && abs(state->counted[li] - blob_count) < abs(state->counted[mi] - blob_count) &&
       M.certainty < -5 && L.rating < 2.0f / 3.0f * M.rating) ||
      (d < 2 && neither_bad && L.code == 4 && M.code == 2 && M.length > 4 && M.certainty > -7 && M.rating > 50 &&
       L.rating < 0.5f * M.rating);
  bool candidate_wins;
  if (rule) {
    candidate_wins = li == candidate;
  } else {
    bool rating_test = false;
    if (!candidate_more && C.certainty != W.certainty) {
      candidate_wins = false;
      // A less certain candidate loses outright unless its code is above 4, the winner's is not,
      // and the gap is small; then the rating test below decides.
      if (C.code > 4 && W.code <= 4 && (d < 0.25f || (d < 0.5f && C.rating - W.rating < 4))) rating_test = true;
    } else if (d <= 0.25f && W.certainty <= -3.5f && W.code >= 5 && C.code <= 4) {
      candidate_wins = false;
    } else if (d >= 0.5f && W.sum <= C.sum) {
      candidate_wins = true;
    } else {
      candidate_wins = false;
      rating_test = true;
    }
    if (rating_test) {
      // The candidate passes with up to about twice the winner's rating: 40 * 0.48 = 19.2 still
      // passes against 20. Only beyond that do the position matches count.
      if (C.rating * 0.48f <= W.rating)
        candidate_wins = true;
      else if (W.matches >= W.length - 1 && C.matches < W.matches)
        candidate_wins = false;
      else if (W.matches < 11 || W.matches < W.length - 4)
        candidate_wins = true;
      else
        candidate_wins = !(2 * C.matches < W.matches);
    }
  }
  // The sums are negative, so the guard below allows a candidate sum up to twice as bad: with
  // C.sum = -10 the winner's must be -5 or lower. A winner with sum -4 stays, whatever the rules
  // above said.
  if (!candidate_wins) return false;
  // A change of winner needs the candidate's certainty sum and few more mismatches.
  return W.sum <= 0.5f * C.sum && (C.length - C.matches) - (W.length - W.matches) <= 6;
}

// Undoes the changes of step 3. The state must come from a choose_row_hypothesis call on the same
// tries, in the same order.
void restore_row_try_values(const ROW_CHOICE* state, ROW_TRY* tries, int32_t count) {
  if (!state || !tries) return;
  for (int32_t k = 0; k < count && k < kRowTries; ++k) {
    if (!tries[k].choice) continue;
    tries[k].choice->certainty = state->saved_certainty[k];
    tries[k].choice->rating = state->saved_rating[k];
    tries[k].choice->certainty_sum = state->saved_sum[k];
  }
}

int choose_row_hypothesis(const CHAR_CODE_SET* set, const sdk_instance* instance, const WERD_RES* word,
                          const WERD_RES* previous, ROW_TRY* tries, int32_t count, int32_t blob_count,
                          ROW_CHOICE* out) {
  if (!set || !instance || !tries || !out || count < 1 || count > kRowTries) return VK_ERR_INVALID_PARAMETER;
  for (int32_t k = 0; k < count; ++k)
    if (!tries[k].choice) return VK_ERR_INVALID_PARAMETER;
  *out = ROW_CHOICE();
  ROW_CHOICE& st = *out;
  const CHAR_ID_TABLE& id = instance->char_ids;
  const WERD* source = word ? word->source_word : nullptr;
  const WERD* prev_source = previous ? previous->source_word : nullptr;
  const float centre = source ? centre_x(source) : 0.0f;

  // 1. Saved values.
  for (int32_t k = 0; k < count; ++k) {
    st.saved_certainty[k] = tries[k].choice->certainty;
    st.saved_rating[k] = tries[k].choice->rating;
    st.saved_sum[k] = tries[k].choice->certainty_sum;
  }

  // 2 and 3. Compared tries and the position bias.
  bool long_word = false;
  for (int32_t k = 0; k < count; ++k) long_word = long_word || length_of(tries[k]) > 99;
  bool single_characters = false;
  if (!long_word && instance->script_class == kEnglish) {
    int32_t n = count < 4 ? count : 4;
    if (count >= 4) {
      const WORD_LINE_FIT *h0 = tries[0].hypothesis, *h2 = tries[2].hypothesis, *h3 = tries[3].hypothesis;
      // A fourth try that repeats another line would tend to match as well as its twin and bring
      // the lead in matches down to 0, so it is left out of the position bias. It still takes part
      // in the tournament.
      if (same_line(h3, h0, centre, 0.5f, 1.0f) ||
          (same_line(h2, h3, centre, 1.0f, 1.0f) && tries[3].position_matches == tries[2].position_matches))
        n = 3;
    }
    int32_t r_index = 0, z = 0;
    for (int32_t k = 0; k < n; ++k) {
      if (rating(tries[k]) < rating(tries[r_index])) r_index = k;
      z += tries[k].no_detail ? 1 : 0;
    }
    bool won = false;
    if (!(tries[r_index].no_detail && z > 1)) {
      bool all_matching_boost_done = false;
      for (int32_t k = 0; k < n && !won; ++k) {
        ROW_TRY& D = tries[k];
        int32_t P = D.position_matches, len = length_of(D);
        if (P <= 0 || n < 2) continue;
        // These become the try's smallest lead over the other tries in matches, certainty and sum.
        // With matches 9, 5 and 4 the first try has margin 4 and the second -4.
        int32_t margin = 1 << 30;
        float dc = 1e30f, ds = 1e30f;
        for (int32_t o = 0; o < n; ++o) {
          if (o == k) continue;
          if (P - tries[o].position_matches < margin) margin = P - tries[o].position_matches;
          if (cert(D) - cert(tries[o]) < dc) dc = cert(D) - cert(tries[o]);
          if (D.choice->certainty_sum - tries[o].choice->certainty_sum < ds)
            ds = D.choice->certainty_sum - tries[o].choice->certainty_sum;
        }
        float fraction = len > 0 ? static_cast<float>(P) / len : 0.0f;
        if (fraction > 0.6f && (margin > len / 2 || (len > 8 && margin >= len / 2)) &&
            ((fraction > 0.95f && dc > -2) || (dc > -3 && cert(D) < -7))) {
          // As dc is the smallest lead, the try is ahead of each other try by at least 1
          // afterwards. With certainty -5 against a best rival at -4, dc is -1, the rivals drop by
          // 2, and that rival ends at -6.
          for (int32_t o = 0; o < n; ++o)
            if (o != k) tries[o].choice->certainty -= fabsf(dc) + 1.0f;
          if (P == len) {
            if (margin > len / 2) {
              D.choice->certainty *= 0.5f;
              D.choice->certainty_sum *= 0.5f;
              D.choice->rating *= 0.25f;
            } else if (margin == len / 2) {
              D.choice->certainty *= 0.75f;
              D.choice->rating *= 0.5f;
            }
          }
          won = true;
        } else if ((dc > 0 || (dc > -0.2f && ds > 10)) && margin > 2) {
          for (int32_t o = 0; o < n; ++o)
            if (o != k) tries[o].choice->certainty -= fabsf(dc) + 1.0f;
          won = true;
        } else if (len > 8 && margin > len / 2 && ds > 0) {
          // Better scores but no win: the loop goes on, and the tries after this one are compared
          // with the raised values.
          D.choice->certainty *= 0.5f;
          D.choice->rating *= 0.25f;
        } else if (!all_matching_boost_done) {
          // Exactly one try placed to within 1 per cent everywhere.
          int32_t exact = -1, exact_count = 0;
          for (int32_t e = 0; e < n; ++e) {
            const ROW_TRY& t = tries[e];
            int32_t tl = length_of(t);
            bool within = true;
            for (int32_t i = 0; i < t.positions && i < tl; ++i)
              if (t.measured && t.measured[i] && t.xheight_deviation && t.baseline_deviation &&
                  (t.xheight_deviation[i] > 1.0f || t.baseline_deviation[i] > 1.0f))
                within = false;
            bool ahead = true;
            for (int32_t o = 0; o < n; ++o)
              if (o != e && t.position_matches - tries[o].position_matches < tl / 2) ahead = false;
            if (within && tl > 4 && t.position_matches == tl && ahead) {
              ++exact_count;
              exact = e;
            }
          }
          if (exact_count == 1) {
            tries[exact].choice->certainty *= 0.5f;
            tries[exact].choice->rating *= 0.25f;
            all_matching_boost_done = true;
          }
        }
      }
      if (!won) {
        // A reading of digits may win.
        int32_t qualified = -1, qualified_count = 0;
        for (int32_t k = 0; k < n; ++k) {
          ROW_TRY& t = tries[k];
          int32_t len = length_of(t);
          // At most one character may be something other than a digit or mark, and each character
          // counted in code56_count must also be counted as narrow.
          if (len < 6 || t.digits_and_marks < len - 1 || t.code56_count != t.code56_narrow) continue;
          int32_t digits = 0, measured = 0;
          for (int32_t i = 0; i < len; ++i) digits += property(set, t.choice->unichar_ids[i], 1) ? 1 : 0;
          for (int32_t i = 0; i < t.positions && i < len; ++i) measured += t.measured && t.measured[i] ? 1 : 0;
          bool shape = (len - t.position_matches < 2 && cert(t) > -4) ||
                       (digits == len && measured <= t.position_matches + 1);
          // Allows a few more characters than blobs, since blobs may have been split: 12
          // characters need at least 12 - 2 - 1 = 9 blobs.
          if (!shape || len > blob_count + len / 6 + 1) continue;
          if (source && prev_source && stacked_alike(source, prev_source) && prev_source->current_line_fit &&
              t.hypothesis && fabsf(t.hypothesis->x_height - prev_source->current_line_fit->x_height) > 3)
            continue;
          ++qualified_count;
          qualified = k;
        }
        if (qualified_count == 1) {
          boost(tries[qualified]);
        } else {
          single_characters = true;
        }
      }
    } else {
      single_characters = true;
    }
  } else if (!long_word) {
    single_characters = true;
  }
  if (single_characters && count >= 3 && length_of(tries[0]) == 1 && length_of(tries[2]) == 1) {
    int32_t c0 = tries[0].choice->unichar_ids[0], c2 = tries[2].choice->unichar_ids[0];
    // Where the first try reads a non-digit and the third a digit with nearly the same certainty,
    // the word before decides. It must be close, on the same line and mostly numeric. A non-null
    // prev_source implies that previous is not null.
    if (!property(set, c0, 1) && property(set, c2, 1) && fabsf(cert(tries[0]) - cert(tries[2])) < 0.5f && source &&
        prev_source && previous->best_choice && prev_source->current_line_fit && tries[2].hypothesis) {
      BOX16 here = source->bounding_box(), there = prev_source->bounding_box();
      int32_t height = here.top - here.bottom;
      const WORD_LINE_FIT* hint = prev_source->current_line_fit;
      if (here.left - there.right < height / 2.0f && stacked_alike(source, prev_source) &&
          fabsf(hint->x_height - tries[2].hypothesis->x_height) <= 0.5f &&
          fabsf(hint->line_intercept - tries[2].hypothesis->line_intercept) <= 1.0f) {
        const WORD_CHOICE* p = previous->best_choice;
        int32_t numeric = 0;
        for (int32_t i = 0; i < p->length(); ++i) {
          int32_t u = p->unichar_ids[i];
          if (property(set, u, 1) || (u >= 0 && (u == id.full_stop || u == id.hyphen))) ++numeric;
        }
        if (2 * numeric > p->length()) boost(tries[2]);
      }
    }
  }

  // 4. Noise flags, when the cheapest reading is less certain than the threshold.
  for (int32_t k = 1; k < count; ++k)
    if (rating(tries[k]) < rating(tries[st.lowest_rating])) st.lowest_rating = k;
  if (kThreshold > cert(tries[st.lowest_rating])) {
    bool all = true;
    for (int32_t k = 0; k < count; ++k) {
      st.garbage[k] = noisy(count_tops(set, id, tries[k]));
      all = all && st.garbage[k];
    }
    // If every reading is noisy, the flag no longer tells them apart, and the tournament would
    // have no candidate left, so all flags are cleared.
    if (all)
      for (int32_t k = 0; k < count; ++k) st.garbage[k] = false;
  }

  // 5. Mix flags.
  float least = cert(tries[0]);
  for (int32_t k = 1; k < count; ++k)
    if (cert(tries[k]) < least) least = cert(tries[k]);
  if (count > 1 && least < -6) {
    bool all = true;
    for (int32_t k = 0; k < count; ++k) {
      Counts c = count_tops(set, id, tries[k]);
      // The counts are filled only when this step runs, which is why step 8 tests counted[0]
      // before it relies on the digits.
      st.counted[k] = c.all;
      st.digits[k] = c.digits;
      st.others[k] = c.all - c.letters - c.digits - c.punct;
      st.bad_mix[k] = bad_mix_of(c);
      all = all && st.bad_mix[k];
    }
    if (all)
      for (int32_t k = 0; k < count; ++k) st.bad_mix[k] = false;
  }

  // 6. Certainty order.
  for (int32_t k = 1; k < count; ++k) {
    float c = cert(tries[k]), h = cert(tries[st.most_certain]);
    if (c > h) {
      st.second = st.most_certain;
      st.most_certain = k;
    } else if (c <= h - 0.03f) {
      // A later try within 0.03 below the leader is not taken as second; it can only become
      // near_code, through a different permuter from 5 to 9. After -3.00, a try at -3.02 is such a
      // near tie, and one at -3.10 becomes second.
      if (st.second < 0 || c > cert(tries[st.second])) st.second = k;
    } else {
      int32_t p = tries[k].choice->permuter;
      if (p >= 5 && p <= 9 && p != tries[st.most_certain].choice->permuter &&
          (st.near_code < 0 || c > cert(tries[st.near_code])))
        st.near_code = k;
    }
  }

  // 7. Tournament.
  ROW_TRY_VALUES values[kRowTries];
  bool any_high_code = false;
  for (int32_t k = 0; k < count; ++k) {
    values[k].certainty = cert(tries[k]);
    values[k].rating = rating(tries[k]);
    values[k].sum = tries[k].choice->certainty_sum;
    values[k].code = tries[k].choice->permuter;
    values[k].length = length_of(tries[k]);
    values[k].matches = tries[k].position_matches;
    any_high_code = any_high_code || values[k].code >= 5;
  }
  const bool special_pass = instance->special_pass != 0;
  if (values[0].code == 5) {
    st.code5_count = 1;
    st.code5_best = 0;
  }
  int32_t W = 0;
  for (int32_t C = 1; C < count; ++C) {
    if (st.garbage[C]) continue;
    // A noisy first try gives way to the next clean-flagged one without a comparison. Step 4 does
    // not leave all tries flagged, so the winner ends up unflagged.
    if (st.garbage[W]) {
      W = C;
      continue;
    }
    if (values[C].code == 5) {
      ++st.code5_count;
      if (st.code5_best < 0 || values[C].certainty > values[st.code5_best].certainty) st.code5_best = C;
    }
    if (candidate_beats_winner(values, &st, C, W, special_pass, any_high_code, blob_count)) W = C;
  }
  st.winner = W;

  // 8. Number candidate.
  st.number = st.code5_best;
  if (st.number < 0 && st.counted[0] > 0) {
    for (int32_t k = 0; k < count; ++k) {
      // At least 70 per cent must be digits: 7 of 10 qualifies, 6 of 9 does not (60 < 63). More
      // digits win, then the higher certainty.
      if (10 * st.digits[k] < 7 * st.counted[k]) continue;
      if (st.number < 0 || st.digits[k] > st.digits[st.number] ||
          (st.digits[k] == st.digits[st.number] && values[k].certainty > values[st.number].certainty))
        st.number = k;
    }
  }
  if (st.number < 0 && instance->recognition_image_type == 1 && count > 2 && st.winner != 2 &&
      values[st.winner].code == 3 && values[2].certainty >= values[st.winner].certainty)
    st.winner = 2;
  if (st.code5_best == 1 && st.winner != 2 && count >= 3 && st.counted[0] > 0 &&
      10 * st.digits[2] >= 7 * st.counted[2])
    st.number = 2;

  // 9. A single dictionary-graph reading.
  int32_t graphs = 0, G = -1;
  for (int32_t k = 0; k < count; ++k) {
    if (st.garbage[k] || st.bad_mix[k] || values[k].code < 6 || values[k].code > 9) continue;
    // Equal certainty is taken as the same reading found again, so it does not raise the count
    // above one.
    if (G >= 0 && values[k].certainty == values[G].certainty) continue;
    ++graphs;
    G = k;
  }
  W = st.winner;
  if (graphs == 1 && G != W && values[G].length > 4) {
    float rw = values[W].rating, rg = values[G].rating, cw = values[W].certainty, cg = values[G].certainty;
    bool far_ahead = rw - rg > 100 && cw <= -8 && cw - cg < 3;
    if (fabsf(rw - rg) < 40 || far_ahead) {
      int32_t weak = 0;
      for (int32_t i = 0; i < values[G].length; ++i) {
        const BLOB_CHOICE* c = top_choice_at(tries[G].lists, i);
        if (!c || c->unichar_id <= 0) continue;
        // A character is weak when its top choice is no better than half the winner's certainty:
        // against a winner at -8, one at -4 or below. One weak character is tolerated, more only
        // when far_ahead holds.
        if (!(c->certainty > 0.5f * cw)) ++weak;
      }
      if (weak <= 1 || far_ahead) {
        st.winner = G;
        st.graph_taken = G;
      }
    }
  }
  // The tries still carry the adjusted scores here, and the indexes in the state refer to their
  // order in the array.
  return 1;
}
