#include "textord/pitch_sync.h"

#include <math.h>
#include <stdlib.h>

#include <emmintrin.h>

#include <memory>
#include <new>

#include "ccstruct/statistics.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

constexpr double kUnreachedCost = 3.4028234663852886e38;

int16_t to_int16(int64_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)); }

// An ink scale of 0 (a row without x-height) would divide by zero.
float usable_scale(float ink_scale) { return ink_scale > 0 ? ink_scale : 1.0f; }

void trim_blank_ends(const HISTOGRAM* projection, int32_t blank_level, int32_t* left, int32_t* right) {
  while (*left < *right && projection->pile_count(*left) <= blank_level) ++*left;
  while (*right > *left && projection->pile_count(*right) <= blank_level) --*right;
}

// Bits set in a word, inline: the builtin is a library call on the base
// instruction set.
inline int popcount(uint64_t v) {
  v = v - ((v >> 1) & 0x5555555555555555ULL);
  v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
  v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((v * 0x0101010101010101ULL) >> 56);
}

// The bit count of the cut search: the instruction where the processor has
// it (the search is compiled a second time for such processors).
template <bool kPopcnt>
inline int count_bits(uint64_t v) {
  if constexpr (kPopcnt)
    return __builtin_popcountll(v);
  else
    return popcount(v);
}

// Blank columns of a row's stretch as bits, forward and mirrored, so the
// symmetry count of a cell is a few popcounts instead of a column walk.
class BLANK_BITS {
 public:
  // 1, or 2 when out of memory.
  int init(const HISTOGRAM* projection, int32_t blank_level, int32_t first, int32_t last) {
    first_ = first;
    n_ = static_cast<int64_t>(last) - first + 1;
    const size_t words = static_cast<size_t>((n_ + 63) / 64 + 1);
    forward_.reset(new (std::nothrow) uint64_t[words]());
    mirrored_.reset(new (std::nothrow) uint64_t[words]());
    if (!forward_ || !mirrored_) return 2;
    for (int64_t i = 0; i < n_; ++i)
      if (projection->pile_count(static_cast<int32_t>(first + i)) <= blank_level) {
        forward_[static_cast<size_t>(i >> 6)] |= uint64_t(1) << (i & 63);
        const int64_t j = n_ - 1 - i;
        mirrored_[static_cast<size_t>(j >> 6)] |= uint64_t(1) << (j & 63);
      }
    return 1;
  }
  bool covers(int32_t x) const { return x >= first_ && x - static_cast<int64_t>(first_) < n_; }
  bool blank(int32_t x) const {
    const int64_t i = x - static_cast<int64_t>(first_);
    return (forward_[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1;
  }
  // Pairs (q + k, p - k) with q + k < p - k whose columns differ in
  // blankness; both ends covered.
  int32_t mismatches(int32_t q, int32_t p) const {
    int64_t pairs = (static_cast<int64_t>(p) - q + 1) / 2;
    int64_t a = q - static_cast<int64_t>(first_);
    int64_t b = n_ - 1 - (p - static_cast<int64_t>(first_));
    int32_t s = 0;
    while (pairs > 0) {
      const int len = pairs < 64 ? static_cast<int>(pairs) : 64;
      const uint64_t mask = len == 64 ? ~uint64_t(0) : (uint64_t(1) << len) - 1;
      s += popcount((bits(forward_.get(), a) ^ bits(mirrored_.get(), b)) & mask);
      a += len;
      b += len;
      pairs -= len;
    }
    return s;
  }

  // The 64 blank bits from column from on, and the 64 mirrored ones from
  // column p down: every cell ending at p and starting within the window
  // compares them shifted. False when from is not covered.
  bool window(int32_t from, int32_t p, uint64_t* forward, uint64_t* mirrored) const {
    if (!covers(from) || !covers(p)) return false;
    *forward = bits(forward_.get(), from - static_cast<int64_t>(first_));
    *mirrored = bits(mirrored_.get(), n_ - 1 - (p - static_cast<int64_t>(first_)));
    return true;
  }

 private:
  static uint64_t bits(const uint64_t* words, int64_t at) {
    const size_t w = static_cast<size_t>(at >> 6);
    const int sh = static_cast<int>(at & 63);
    return sh ? (words[w] >> sh) | (words[w + 1] << (64 - sh)) : words[w];
  }
  int32_t first_ = 0;
  int64_t n_ = 0;
  std::unique_ptr<uint64_t[]> forward_, mirrored_;
};

// Picks the best predecessor of a position among those within pitch +-
// error; what depends only on the pitch is worked out once per search. The
// columns cover every cell from origin on; penalty[s] is the symmetry
// penalty of s unmirrored column pairs (weight x s / ink scale, truncated),
// or null when the penalty is off.
class PREDECESSOR_CHOICE {
 public:
  PREDECESSOR_CHOICE(CUT_CANDIDATE* candidates, int32_t origin, const BLANK_BITS& columns, int32_t pitch,
                     int32_t pitch_error, const int32_t* penalty)
      : candidates_(candidates), origin_(origin), columns_(columns), pitch_(pitch), error_(pitch_error),
        penalty_(penalty) {
    span_ = 2 * static_cast<int64_t>(pitch_error) + 1;
    for (int32_t j = 0; j < kMostPredecessors && j < span_; ++j) {
      // Predecessor j is at position - pitch - error + j: its cell is d
      // columns long and compares (d + 1) / 2 column pairs.
      const int32_t d = pitch + pitch_error - j, pairs = (d + 1) / 2;
      distance_[j] = d;
      windowed_[j] = d > 0 && pairs + j <= 64;
      mask_[j] = !windowed_[j] ? 0 : pairs == 64 ? ~uint64_t(0) : (uint64_t(1) << pairs) - 1;
    }
  }

  template <bool kPopcnt>
  __attribute__((always_inline)) void assign(CUT_CANDIDATE* self, int32_t position, bool is_faked, bool mid_cut,
                                             int16_t offset) const {
    CUT_CANDIDATE& c = *self;
    c.faked = is_faked;
    c.terminal = 0;
    c.fake_count = 32767;
    c.cut_count = 0;
    c.mid_cuts = 0;
    c.x = position;
    c.pred = nullptr;
    c.pitch_sum = 0;
    c.sq_sum = 0;
    c.cost = kUnreachedCost;
    const int32_t fake = is_faked ? 1 : 0;
    const int32_t first_q = position - pitch_ - error_;
    // The cells of all predecessors end at this position: one window of
    // bits serves them all.
    uint64_t forward = 0, mirrored = 0;
    const bool windowed =
        penalty_ && span_ <= kMostPredecessors && columns_.window(first_q, position, &forward, &mirrored);
    // The predecessors' costs first, then the choice in position order: the
    // divisions of one position then overlap instead of waiting on the
    // choice before them.
    CUT_CANDIDATE* from[kMostPredecessors];
    double pitch_sums[kMostPredecessors], sq_sums[kMostPredecessors], costs[kMostPredecessors];
    const int32_t last_q = position - pitch_ + error_;
    for (int32_t q0 = first_q; q0 <= last_q; q0 += kMostPredecessors) {
      int32_t found = 0;
      const int32_t q1 = last_q < q0 + kMostPredecessors - 1 ? last_q : q0 + kMostPredecessors - 1;
      for (int32_t q = q0 < origin_ ? origin_ : q0; q <= q1; ++q) {
        CUT_CANDIDATE& before = candidates_[q - origin_];
        if (before.terminal || before.fake_count == 32767) continue;
        const int32_t j = q - first_q;
        int32_t o = offset;
        // Ink that is not mirrored about the cell's middle.
        if (penalty_ && q < position) {
          const int32_t unmirrored = windowed && windowed_[j]
                                         ? count_bits<kPopcnt>(((forward >> j) ^ mirrored) & mask_[j])
                                         : columns_.mismatches(q, position);
          o = to_int16(penalty_[unmirrored] + offset);
        }
        const int32_t d = windowed ? distance_[j] : position - q;
        from[found] = &before;
        pitch_sums[found] = before.pitch_sum + d;
        sq_sums[found] = before.sq_sum + static_cast<double>(d) * d + static_cast<double>(o) * o;
        ++found;
      }
      for (int32_t i = 0; i < found; ++i) {
        // Both quotients by n in one packed division (the same rounding as two).
        alignas(16) double quotients[2];
        const double n = from[i]->cut_count + 1;
        _mm_store_pd(quotients, _mm_div_pd(_mm_set_pd(sq_sums[i], pitch_sums[i]), _mm_set1_pd(n)));
        const double mean = quotients[0];
        costs[i] = (mean - pitch_) * (mean - pitch_) + (quotients[1] - mean * mean);
      }
      for (int32_t i = 0; i < found; ++i) {
        const CUT_CANDIDATE& before = *from[i];
        // A chain with more fakes never replaces the one chosen.
        if (before.fake_count + fake > c.fake_count || !(costs[i] < c.cost)) continue;
        c.cost = costs[i];
        c.pred = from[i];
        c.pitch_sum = pitch_sums[i];
        c.sq_sum = sq_sums[i];
        c.fake_count = to_int16(before.fake_count + fake);
        c.cut_count = to_int16(before.cut_count + 1);
        c.mid_cuts = to_int16(before.mid_cuts + (mid_cut ? 1 : 0));
      }
    }
  }

 private:
  static constexpr int kMostPredecessors = 8;
  CUT_CANDIDATE* candidates_;
  int32_t origin_;
  const BLANK_BITS& columns_;
  int32_t pitch_, error_;
  const int32_t* penalty_;
  int64_t span_ = 0;
  int32_t distance_[kMostPredecessors] = {};
  bool windowed_[kMostPredecessors] = {};
  uint64_t mask_[kMostPredecessors] = {};
};

}  // namespace

void CUT_CANDIDATE::init_start(int32_t position, int16_t offset) {
  faked = 0;
  terminal = 0;
  fake_count = 0;
  cut_count = 0;
  mid_cuts = 0;
  x = position;
  pred = nullptr;
  pitch_sum = 0;
  sq_sum = static_cast<double>(offset) * offset;
  cost = sq_sum;
}

void FPSEGPT::from_candidate(const CUT_CANDIDATE& c) {
  next = nullptr;
  x = c.x;
  faked = c.faked;
  terminal = c.terminal;
  fake_count = c.fake_count;
  mid_cuts = c.mid_cuts;
  pitch_sum = c.pitch_sum;
  sq_sum = c.sq_sum;
  cost = c.cost;
}

void FPSEGPT::destroyer(SLINK* segment) { delete static_cast<FPSEGPT*>(segment); }

namespace {

// The search itself, arguments checked.
template <bool kPopcnt>
__attribute__((always_inline)) inline int search_cuts(const sdk_instance* instance, int32_t left, int32_t right,
                                                      int32_t blank_level, int32_t pitch, int32_t pitch_error,
                                                      float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                                                      FPSEGPT_LIST* segments, double* deviation) {
  *occupied = 0;
  *deviation = 0;
  int32_t L = left, R = right;
  trim_blank_ends(projection, blank_level, &L, &R);
  if (R < L) return 1;
  const int32_t P = pitch, e = pitch_error;
  const int32_t origin = L - P;
  const int64_t count = static_cast<int64_t>(R) - L + 1 + 2 * P;
  CUT_CANDIDATE* cand = new (std::nothrow) CUT_CANDIDATE[static_cast<size_t>(count)];
  if (!cand) return 2;
  auto at = [&](int32_t x) -> CUT_CANDIDATE& { return cand[x - origin]; };
  // Blank columns looked up once: the symmetry test of every candidate reads
  // them many times over. They cover origin .. R + P, every cell a
  // candidate's test spans.
  BLANK_BITS columns;
  if (columns.init(projection, blank_level, origin, static_cast<int32_t>(origin + count)) != 1) {
    delete[] cand;
    return 2;
  }
  auto blank = [&](int32_t x) {
    return columns.covers(x) ? columns.blank(x) : projection->pile_count(x) <= blank_level;
  };
  for (int32_t x = L - P; x < L; ++x) at(x).init_start(x, 0);
  for (int32_t j = 0; j <= e && L + j <= R + P - 1; ++j) at(L + j).init_start(L + j, static_cast<int16_t>(j));

  const float scale = usable_scale(ink_scale);
  // Symmetry penalties by unmirrored pair count, at most (P + e + 1) / 2
  // pairs a cell.
  const double weight = instance->engine->sync_symmetry_weight;
  const int32_t most_pairs = (P + e + 1) / 2;
  std::unique_ptr<int32_t[]> penalties;
  if (weight > 0) {
    penalties.reset(new (std::nothrow) int32_t[static_cast<size_t>(most_pairs) + 1]);
    if (!penalties) {
      delete[] cand;
      return 2;
    }
    for (int32_t s = 0; s <= most_pairs; ++s)
      penalties[static_cast<size_t>(s)] = static_cast<int32_t>(weight * s / scale);
  }
  const PREDECESSOR_CHOICE choice(cand, origin, columns, P, e, penalties.get());
  const int32_t t = static_cast<int32_t>(P * instance->engine->sync_blank_reach);
  int32_t last_blank = L - 1;
  int32_t x = L + e + 1;
  // The last blank column at or before each column, so the blank looked for
  // within reach of a column is one look-up.
  std::unique_ptr<int32_t[]> last_blank_at(new (std::nothrow) int32_t[static_cast<size_t>(count)]);
  if (!last_blank_at) {
    delete[] cand;
    return 2;
  }
  for (int64_t i = 0, seen = static_cast<int64_t>(origin) - 1; i < count; ++i) {
    if (columns.blank(static_cast<int32_t>(origin + i))) seen = origin + i;
    last_blank_at[static_cast<size_t>(i)] = static_cast<int32_t>(seen);
  }
  for (; x < R - e; ++x) {
    const int32_t v = projection->pile_count(x);
    int32_t u = x + t + 1;
    if (t >= 0 && x >= origin && static_cast<int64_t>(x) + t - origin < count) {
      const int32_t b = last_blank_at[static_cast<size_t>(x + t - origin)];
      if (b >= x) u = b;
    } else {
      for (int32_t y = x + t; y >= x; --y)
        if (blank(y)) {
          u = y;
          break;
        }
    }
    bool faked = false, mid = false;
    int32_t offset = 0;
    if (v <= blank_level) {
      last_blank = x;
    } else {
      int32_t k = 1;
      for (; k <= e; ++k)
        if (blank(x + k) || blank(x - k)) break;
      if (k <= e) {
        offset = k;
      } else if (x - last_blank > t && u - x > t) {
        int32_t m = 0;
        for (; m <= e; ++m)
          if (projection->local_min(x + m) || projection->local_min(x - m)) break;
        if (m <= e) {
          mid = true;
          int32_t ink = static_cast<int16_t>(static_cast<int32_t>(v / scale));
          offset = m > ink ? m : ink;
        } else {
          faked = true;
          offset = v;
        }
      } else {
        faked = true;
        offset = v;
      }
    }
    choice.assign<kPopcnt>(&at(x), x, faked, mid, to_int16(offset));
  }

  CUT_CANDIDATE* best = nullptr;
  int32_t run_first = 0, run_last = 0;
  int32_t best_sum = 32767 + 32767;
  for (x = x > L + e + 1 ? x : L + e + 1; x < R + P; ++x) {
    CUT_CANDIDATE& c = at(x);
    choice.assign<kPopcnt>(&c, x, false, false, to_int16(x < R ? R - x : 0));
    c.terminal = 1;
    if (c.fake_count == 32767) continue;
    const int32_t sum = c.cut_count + c.fake_count;
    if (sum > best_sum) continue;
    if (!best || c.fake_count < best->fake_count || (c.fake_count == best->fake_count && c.cost < best->cost)) {
      best = &c;
      best_sum = sum;
      run_first = run_last = x;
    } else if (c.fake_count == best->fake_count && c.cost == best->cost && x == run_last + 1) {
      run_last = x;
    }
  }
  if (!best) {
    ASSERT_FAILED.error("pitch_sync_search", ERR_CONTINUE, "best_fake < MAX_INT16");
    delete[] cand;
    return 1;
  }
  const CUT_CANDIDATE& chosen = at((run_first + run_last) / 2);
  int32_t cells = -1;
  for (const CUT_CANDIDATE* c = &chosen; c; c = c->pred) {
    for (int32_t col = c->x + e - P; col < c->x - e; ++col)
      if (projection->pile_count(col) != 0) {
        ++cells;
        break;
      }
    FPSEGPT* segment = new (std::nothrow) FPSEGPT;
    if (!segment) {
      delete[] cand;
      return 2;
    }
    segment->from_candidate(*c);
    if (segments->is_empty()) {
      segments->append_element(segment);
    } else {
      segment->next = segments->last->next;
      segments->last->next = segment;
    }
  }
  *occupied = to_int16(cells);
  *deviation = best->cut_count > 0 ? chosen.sq_sum - chosen.pitch_sum * chosen.pitch_sum / best->cut_count : 0.0;
  delete[] cand;
  return 1;
}

__attribute__((target("popcnt,bmi,bmi2"))) int search_cuts_popcnt(const sdk_instance* instance, int32_t left,
                                                                  int32_t right, int32_t blank_level, int32_t pitch,
                                                                  int32_t pitch_error, float ink_scale,
                                                                  const HISTOGRAM* projection, int16_t* occupied,
                                                                  FPSEGPT_LIST* segments, double* deviation) {
  return search_cuts<true>(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                           segments, deviation);
}

bool bad_search_arguments(const sdk_instance* instance, int32_t pitch, int32_t pitch_error,
                          const HISTOGRAM* projection, const int16_t* occupied, const FPSEGPT_LIST* segments,
                          const double* deviation) {
  return !instance || !instance->engine || !projection || !occupied || !segments || !deviation || pitch < 1 ||
         pitch_error < 0;
}

}  // namespace

int pitch_sync_search_portable(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level,
                               int32_t pitch, int32_t pitch_error, float ink_scale, const HISTOGRAM* projection,
                               int16_t* occupied, FPSEGPT_LIST* segments, double* deviation) {
  if (bad_search_arguments(instance, pitch, pitch_error, projection, occupied, segments, deviation))
    return VK_ERR_INVALID_PARAMETER;
  return search_cuts<false>(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                            segments, deviation);
}

int pitch_sync_search(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                      int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                      FPSEGPT_LIST* segments, double* deviation) {
  if (bad_search_arguments(instance, pitch, pitch_error, projection, occupied, segments, deviation))
    return VK_ERR_INVALID_PARAMETER;
  static const bool popcnt = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi2");
  if (!popcnt)
    return pitch_sync_search_portable(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection,
                                      occupied, segments, deviation);
  return search_cuts_popcnt(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                            segments, deviation);
}

int pitch_sync_row(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                   float ink_scale, int32_t left, int32_t right, int16_t* occupied, FPSEGPT_LIST* segments,
                   double* deviation) {
  if (!instance || !projection || !occupied || !segments || !deviation) return VK_ERR_INVALID_PARAMETER;
  const int32_t P = pitch > 3 ? pitch : 3;
  int32_t e = (P - 3) / 2;
  if (pitch_error < e) e = pitch_error;
  if (e < 0) e = 0;
  int32_t L = left, R = right;
  trim_blank_ends(projection, 0, &L, &R);
  if (R < L) {
    ASSERT_FAILED.error("pitch_sync_row", ERR_CONTINUE, "right_edge >= left_edge");
    *occupied = 0;
    *deviation = 0;
    return 1;
  }
  return pitch_sync_search(instance, L, R, 0, P, e, ink_scale, projection, occupied, segments, deviation);
}
