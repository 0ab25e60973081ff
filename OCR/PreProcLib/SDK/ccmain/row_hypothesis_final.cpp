#include "ccmain/row_hypothesis_final.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/engine_files.h"
#include "Engine/sdk_instance.h"
#include "ccmain/list_positions.h"
#include "ccmain/word_shape_checks.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kTextMode = 0, kMicrMode = 1;

const CHAR_CODE_SLOT* slot_of(const CHAR_CODE_SET* set, int32_t id) {
  return id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}
bool letter(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_alpha;
}
bool digit(const CHAR_CODE_SET* set, int32_t id) {
  const CHAR_CODE_SLOT* s = slot_of(set, id);
  return s && s->is_digit && !s->is_alpha;
}

int32_t list_count(const ROW_TRY& t) { return t.lists ? t.lists->length() : 0; }
int32_t len(const ROW_TRY& t) { return t.choice->length(); }
float cert(const ROW_TRY& t) { return t.choice->certainty; }
float rat(const ROW_TRY& t) { return t.choice->rating; }
int32_t code(const ROW_TRY& t) { return t.choice->permuter; }
bool graph_code(int32_t p) { return p >= 6 && p <= 9; }

struct Shares {
  int32_t positions = 0, upper = 0, lower = 0, digits = 0;
  float share = 0;
};

Shares shares_of(const CHAR_CODE_SET* set, const ROW_TRY& t) {
  Shares s;
  int32_t dollars = 0, letters = 0;
  for (int32_t i = 0, n = list_count(t); i < n; ++i) {
    const BLOB_CHOICE* c = top_choice_at(t.lists, i);
    if (!c || c->unichar_id <= 0) continue;
    ++s.positions;
    const CHAR_CODE_SLOT* slot = slot_of(set, c->unichar_id);
    if (slot && slot->is_alpha) {
      ++letters;
      if (slot->is_upper)
        ++s.upper;
      else
        ++s.lower;
    } else if (slot && slot->is_digit) {
      ++s.digits;
    } else if (set->eq(c->unichar_id, "$")) {
      ++dollars;
    }
  }
  if (letters == 0 && dollars == 1 && s.digits >= 1) ++s.digits;
  if (s.positions > 0)
    s.share = static_cast<float>(s.lower > s.upper + s.digits ? s.lower : s.upper + s.digits) / s.positions;
  return s;
}

// The line check: the preceding words' row hints agree with the winner's
// hypothesis and not with the challenger's.
bool line_check_vetoes(const ROW_TRY* tries, int32_t winner, int32_t challenger, const ROW_FINAL_CONTEXT& ctx) {
  int32_t n = 0;
  double weighted = 0;
  float least = 0, most = 0;
  for (int32_t k = 0; k < ctx.preceding_count; ++k) {
    const WERD_RES* w = ctx.preceding[k];
    if (!w || !w->best_choice || !w->source_word || !w->source_word->current_line_fit) break;
    float xh = w->source_word->current_line_fit->x_height;
    int32_t l = w->best_choice->length();
    if (n == 0 && weighted == 0) least = most = xh;
    if (xh < least) least = xh;
    if (xh > most) most = xh;
    n += l;
    weighted += static_cast<double>(l) * xh;
  }
  if (n < 16) return false;
  float e = static_cast<float>(weighted / n);
  const WORD_LINE_FIT* hw = tries[winner].hypothesis;
  const WORD_LINE_FIT* hs = tries[challenger].hypothesis;
  if (!hw || !hs) return false;
  return fabsf(e - least) <= e / 7 && fabsf(e - most) <= e / 7 && fabsf(hw->x_height - e) <= 2 &&
         fabsf(hs->x_height - e) > 0.25f * e;
}

bool admits(const ROW_TRY* t, const ROW_CHOICE& st, int32_t H, int32_t S, int32_t b) {
  if (b < 2) return false;
  const ROW_TRY &h = t[H], &s = t[S];
  float d = fabsf(cert(h) - cert(s)), dr = fabsf(rat(h) - rat(s));
  int32_t lh = len(h), ls = len(s);
  int32_t ph = code(h), ps = code(s);
  if (b > 5 && lh >= 6 && ls >= 6 &&
      ((d < 1.3f && dr < 50) || (d < 1.6f && rat(h) > 2 * rat(s)) ||
       (ph <= 4 && graph_code(ps) && cert(s) > -5 && d < 2 && dr < 20)))
    return true;
  if (b > 5 && ((lh < 6) != (ls < 6)) && ph <= 4 && graph_code(ps) && cert(s) > -5 && d < 1.3f && dr < 50)
    return true;
  if (b >= 2 && b <= 5) {
    bool graph = ph <= 4 && graph_code(ps) && cert(s) > -6.5f && cert(h) - cert(s) < 1 && dr < 30;
    if (lh == b && ls == b && ((cert(s) > -4.5f && cert(h) - cert(s) < 1 && dr < 20) || graph)) return true;
    if (lh != b && ((cert(s) > -5 && cert(h) - cert(s) < 1 && dr < 20) || (lh == ls && graph))) return true;
  }
  if (b >= 10 && S == 2 && lh > 9 && ls > 9 && ph <= 4 && (ps == 2 || ps == 10) && cert(s) > -7 && d < 1) return true;
  if (b >= 6 && (st.number < 0 || st.number == S) && st.digits[S] >= st.counted[S] / 2 &&
      !st.garbage[S] && !st.bad_mix[S] && (lh > 7 || ls > 4) && (ph == 10 || ph <= 4) &&
      (ps == 2 || ps == 5 || ps == 10) && d < 2 && (rat(s) < rat(h) || dr < 70))
    return true;
  return false;
}

bool alternative_passes(const ROW_TRY* t, const ROW_CHOICE& st, int32_t H, int32_t N, bool relaxed) {
  const ROW_TRY &h = t[H], &n = t[N];
  bool lengths = relaxed ? (len(h) > 0 || len(n) > 0) : (len(h) > 7 || len(n) > 4);
  float margin = relaxed ? 3.5f : 2.0f;
  return st.digits[N] >= st.counted[N] / 2 && !st.garbage[N] && !st.bad_mix[N] && lengths &&
         (code(h) == 10 || code(h) <= 4) && (code(n) == 2 || code(n) == 5 || code(n) == 10) &&
         fabsf(cert(h) - cert(n)) < margin && rat(n) - rat(h) < 70;
}

int32_t examine(const CHAR_CODE_SET* set, const sdk_instance* instance, const ROW_TRY* t, int32_t W, int32_t H,
                int32_t S, const ROW_FINAL_CONTEXT& ctx) {
  Shares xs = shares_of(set, t[S]), ys = shares_of(set, t[H]);
  if (xs.positions == 0 || ys.positions == 0) return kNumberNoChange;
  const float x = xs.share, y = ys.share, gap = cert(t[H]) - cert(t[S]);
  const bool id_document = instance->recognition_image_type == 1;
  const int32_t b = ctx.blob_count;
  const bool same_letters = ys.lower > 0 && (xs.digits == ys.lower || xs.upper == ys.lower);
  const bool try2_rule = ys.lower > 0 && id_document && S == 2 && x > 0.7f && xs.digits >= xs.positions / 2 && gap < 1;
  if (b <= 5) {
    if (x >= 1.5f * y) {
      bool h_letters_match = ys.upper + ys.lower == xs.upper || ys.upper + ys.lower == xs.lower;
      if (x > 0.5f || (x == 0.5f && xs.digits == 0 && ys.digits == 0 && h_letters_match && graph_code(code(t[S])) &&
                       code(t[H]) <= 4))
        return kNumberChallengerWins;
      return kNumberNoChange;
    }
    if (xs.positions > 2 && xs.digits == xs.positions && x >= 1.2f * y && x > 0.5f && gap < 1)
      return kNumberChallengerWins;
    if (xs.positions == ys.positions && ctx.shapes && ctx.shapes->uniform_heights && ctx.shapes->aligned_bottoms &&
        xs.positions > 2 && x >= 1.2f * y && x > 0.5f && gap < 1)
      return kNumberChallengerWins;
    if (same_letters && x == y && gap < 0.5f)
      return line_check_vetoes(t, W, S, ctx) ? kNumberNoChange : kNumberChallengerWins;
    if (try2_rule && y >= x) return kNumberTry2Wins;
    return kNumberNoChange;
  }
  if (id_document && H == 2 && x - y < 0.1f && y > 0.5f) return kNumberNoChange;
  if (x > y) return x > 0.5f ? kNumberChallengerWins : kNumberNoChange;
  if (ys.lower > 0) {
    if (same_letters && x == y && gap < 0.5f) return kNumberChallengerWins;
    if (x == y && x > 0.7f && (xs.upper + xs.digits == b || xs.upper + xs.digits == ys.lower) && gap < 1)
      return kNumberChallengerWins;
    if (id_document && S == 2 && x > 0.7f && xs.digits >= xs.positions / 2 && gap < 1) return kNumberTry2Wins;
  }
  return kNumberNoChange;
}

bool odd_reading(const CHAR_CODE_SET* set, const CHAR_ID_TABLE& id, const ROW_TRY& t) {
  int32_t punct = 0;
  for (int32_t i = 0, n = list_count(t); i < n; ++i) {
    const BLOB_CHOICE* c = top_choice_at(t.lists, i);
    if (!c) continue;
    int32_t u = c->unichar_id;
    const CHAR_CODE_SLOT* s = slot_of(set, u);
    bool known = (s && (s->is_alpha || s->is_digit || s->is_punctuation)) ||
                 (u >= 0 && (u == id.semicolon || u == id.colon || u == id.equals));
    if (u >= 0 && u == id.tilde) known = false;
    if (!known) return true;
    if (s && s->is_punctuation) ++punct;
  }
  return punct > 2;
}

}  // namespace

int finish_row_hypothesis_choice(const CHAR_CODE_SET* set, const sdk_instance* instance, ROW_TRY* tries,
                                 int32_t count, ROW_CHOICE* state, const ROW_FINAL_CONTEXT* context,
                                 ROW_FINAL_CHOICE* out) {
  if (!set || !instance || !tries || !state || !context || !out || count < 1 || count > kRowTries)
    return VK_ERR_INVALID_PARAMETER;
  for (int32_t k = 0; k < count; ++k)
    if (!tries[k].choice) return VK_ERR_INVALID_PARAMETER;
  *out = ROW_FINAL_CHOICE();
  ROW_CHOICE& st = *state;
  const ROW_FINAL_CONTEXT& ctx = *context;
  const CHAR_ID_TABLE& id = instance->char_ids;
  const int32_t mode = sdk_get_recognition_mode(instance);
  const bool id_document = instance->recognition_image_type == 1;
  int32_t W = st.winner, H = st.most_certain, K = st.lowest_rating;

  // 1. Number check.
  int32_t outcome = kNumberNoChange;
  if (mode == kTextMode) {
    int32_t A = -1, N = st.number;
    if (N >= 0) {
      if (ctx.blob_count > 5 && alternative_passes(tries, st, H, N, false))
        A = N;
      else if (id_document && (ctx.blob_count >= 2 || len(tries[N]) >= 2) && alternative_passes(tries, st, H, N, true))
        A = N;
    }
    int32_t S = st.second;
    bool is_alternative = false, used_q = false, used_a = false;
    for (int32_t tried = 1;; ++tried) {
      bool admitted = false;
      if (is_alternative)
        admitted = S >= 0;
      else if ((W == H || cert(tries[W]) == cert(tries[H])) && S >= 0 && S != H)
        admitted = admits(tries, st, H, S, ctx.blob_count);
      if (admitted) {
        outcome = examine(set, instance, tries, W, H, S, ctx);
        if (outcome == kNumberChallengerWins) W = K = S;
        if (outcome == kNumberTry2Wins && count > 2) W = K = 2;
        break;
      }
      if (tried >= 3) break;
      if (st.near_code >= 0 && !used_q) {
        S = st.near_code;
        used_q = true;
      } else if (A >= 0 && !used_a) {
        if (W != H && H == A) H = W;
        S = A;
        used_a = true;
        is_alternative = true;
      } else {
        break;
      }
    }
  }
  out->number_outcome = outcome;

  // 2. Numbers over compound words and all-digit readings.
  if (code(tries[W]) == 10 && st.code5_count == 3 && st.number >= 0 && cert(tries[W]) < -2.5f &&
      cert(tries[W]) < cert(tries[st.number]) + 0.5f)
    W = st.number;
  bool high_code = false;
  for (int32_t k = 0; k < count; ++k) high_code = high_code || code(tries[k]) > 4;
  if (!high_code && W != K && cert(tries[W]) - cert(tries[K]) < 1) {
    int32_t p = 0, letters = 0, digits = 0;
    for (int32_t i = 0, n = list_count(tries[W]); i < n; ++i) {
      const BLOB_CHOICE* c = top_choice_at(tries[W].lists, i);
      ++p;
      if (!c) continue;
      if (letter(set, c->unichar_id))
        ++letters;
      else if (digit(set, c->unichar_id))
        ++digits;
    }
    bool k_digits = list_count(tries[K]) == p;
    for (int32_t i = 0; k_digits && i < p; ++i) {
      const BLOB_CHOICE* c = top_choice_at(tries[K].lists, i);
      k_digits = c && digit(set, c->unichar_id);
    }
    if ((letters > p / 2 || digits > p / 2) && k_digits) {
      W = K;
      tries[K].choice->permuter = 5;
    }
  }

  // 3. Second tournament on the reported values.
  ROW_TRY_VALUES reported[kRowTries];
  bool reported_high = false;
  for (int32_t k = 0; k < count; ++k) {
    reported[k].certainty = tries[k].reported_certainty;
    reported[k].rating = tries[k].reported_rating;
    reported[k].sum = tries[k].choice->certainty_sum;
    reported[k].code = tries[k].reported_code;
    reported[k].length = len(tries[k]);
    reported[k].matches = tries[k].position_matches;
    reported_high = reported_high || reported[k].code > 4;
  }
  int32_t V = 0;
  for (int32_t C = 1; C < count; ++C) {
    if (st.garbage[C]) continue;
    if (st.garbage[V]) {
      V = C;
      continue;
    }
    if (candidate_beats_winner(reported, &st, C, V, instance->special_pass != 0, reported_high, ctx.blob_count))
      V = C;
  }
  if (reported[V].code == 10 && reported[V].certainty < -2.5f) {
    int32_t fives = 0, best = -1;
    for (int32_t k = 0; k < count; ++k)
      if (reported[k].code == 5) {
        ++fives;
        if (best < 0 || reported[k].certainty > reported[best].certainty) best = k;
      }
    if (fives == 3 && reported[V].certainty - reported[best].certainty < 0.5f) V = best;
  }
  out->reported_winner = V;

  // 4. The two winners.
  float v = reported[V].certainty;
  if (outcome != kNumberNoChange) v -= 1.0f;
  const float w = cert(tries[W]);
  const int32_t pv = reported[V].code, pw = code(tries[W]);
  bool F = pv < 5 || pv == 10;
  int32_t final_winner = W;
  if ((pv < 5 || pv == 10) && graph_code(pw) && v > w + 0.75f) {
    if (reported[V].rating < rat(tries[W])) {
      final_winner = V;
      F = false;
    } else if (v - w > 1.5f && v > -6 && w < -6.5f &&
               fabsf(reported[V].rating / fabsf(v) - rat(tries[W]) / fabsf(w)) < 5) {
      final_winner = V;
      F = false;
    }
  } else if ((v > w + 0.75f && (v > -6.5f || w > -6.5f)) ||
             (v + 0.5f > w && pv >= 5 && pv <= 9 && (pw == 10 || pw < 5))) {
    if (!id_document) {
      final_winner = V;
      F = false;
    } else {
      F = W != V && ctx.shapes && ctx.shapes->ends_agree;
      if (!F) final_winner = V;
    }
  } else if (instance->special_zone && v > 1.0f + w) {
    final_winner = V;
    F = false;
  } else if (ctx.blob_count > 5 && w < -6 && v + 0.5f > w && len(tries[W]) >= (3 * ctx.blob_count) / 2) {
    int32_t l = 0, g = 0, t = 0;
    for (int32_t i = 0, n = list_count(tries[W]); i < n; ++i) {
      const BLOB_CHOICE* c = top_choice_at(tries[W].lists, i);
      ++t;
      if (!c) continue;
      if (letter(set, c->unichar_id))
        ++l;
      else if (digit(set, c->unichar_id) || (c->unichar_id >= 0 && c->unichar_id == id.hyphen))
        ++g;
    }
    if ((l < t / 4 && l + g < t / 2) || l + g < (4 * t) / 5) {
      final_winner = V;
      F = false;
    } else {
      F = true;
    }
  } else if (mode == kMicrMode) {
    if (v > 1.0f + w && w != 0 && 1.0f - v / w > reported[V].rating / w - 1.0f) {
      final_winner = V;
      F = false;
    } else {
      F = true;
    }
  } else {
    F = true;
  }
  if (st.graph_taken >= 0) {
    final_winner = st.graph_taken;
    F = true;
  }

  // 5. Try 2 last.
  if (F && count == 4 && final_winner != 2) {
    const ROW_TRY &two = tries[2], &win = tries[final_winner];
    bool low_codes = true;
    for (int32_t k = 0; k < 4; ++k) low_codes = low_codes && code(tries[k]) < 5;
    bool most_certain = cert(two) > cert(tries[0]) && cert(two) > cert(tries[1]) && cert(two) >= cert(tries[3]);
    if (low_codes && most_certain && rat(two) < 1.8f * rat(win) && rat(two) - rat(win) < 100) {
      bool odd[4];
      for (int32_t k = 0; k < 4; ++k) odd[k] = odd_reading(set, id, tries[k]);
      int32_t odd_others = (odd[0] ? 1 : 0) + (odd[1] ? 1 : 0) + (odd[3] ? 1 : 0);
      if (!odd[2] && odd[final_winner] && odd_others >= 2) {
        int32_t k_count = 0;
        float b = 0.0f;
        for (int32_t i = 0, n = list_count(two); i < n; ++i) {
          const BLOB_CHOICE* c = top_choice_at(two.lists, i);
          if (!c || !(c->certainty > 2.0f / 3.0f * cert(two))) continue;
          ++k_count;
          if (c->certainty < b) b = c->certainty;
        }
        if (list_count(two) - k_count < 3 && cert(win) < b + 2) {
          tries[2].choice->certainty = (b + cert(two)) / 2;
          final_winner = 2;
        }
      }
    }
  }
  out->winner = final_winner;
  out->take_reading = F;
  state->winner = final_winner;
  state->lowest_rating = K;
  return 1;
}
