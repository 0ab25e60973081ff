#include "textord/pitch_sync.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <emmintrin.h>
#include <immintrin.h>

#include <memory>
#include <new>
#include <utility>

#include "ccstruct/statistics.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

constexpr double kUnreachedCost = 3.4028234663852886e38;

// Each chain's cost through a predecessor, two at a time: the squared offset
// of its mean pitch from the row's plus its pitch variance. `n` is even.
__attribute__((always_inline)) inline void chain_costs(const double* counts, const double* pitch_sums,
                                                       const double* sq_sums, int32_t n, __m128d pitch,
                                                       double* costs) {
  for (int32_t k = 0; k < n; k += 2) {
    const __m128d count = _mm_load_pd(counts + k);
    const __m128d mean = _mm_div_pd(_mm_load_pd(pitch_sums + k), count);
    const __m128d square = _mm_div_pd(_mm_load_pd(sq_sums + k), count);
    const __m128d off = _mm_sub_pd(mean, pitch);
    _mm_store_pd(costs + k, _mm_add_pd(_mm_mul_pd(off, off), _mm_sub_pd(square, _mm_mul_pd(mean, mean))));
  }
}

// Lanes for the predecessors' costs: plain SSE2 pairs in the portable build,
// whole registers where the processor's build has AVX2.
typedef double FOUR_DOUBLES __attribute__((vector_size(32)));
typedef double TWO_DOUBLES __attribute__((vector_size(16)));
typedef int32_t FOUR_INTS __attribute__((vector_size(16)));
typedef int64_t FOUR_LONGS __attribute__((vector_size(32)));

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
// it (the search is compiled a second time for such processors; kPopcnt
// also selects that build's AVX2 lanes).
template <bool kPopcnt>
inline int count_bits(uint64_t v) {
  if constexpr (kPopcnt)
    return __builtin_popcountll(v);
  else
    return popcount(v);
}

// The symmetry terms of four positions' five predecessors, the lanes side
// by side: squares[j][l] = o x o with o = penalty[unmirrored] + own[l]
// clamped to int16, unmirrored the bits of ((forward[l] >> j) ^
// mirrored[l]) & masks[j]. Integers throughout, so the same values as one
// at a time; the bits counted by nibbles, the penalties gathered.
__attribute__((target("popcnt,bmi,bmi2,avx,avx2"))) inline void four_lane_squares(
    const uint64_t* forward, const uint64_t* mirrored, const uint64_t* masks, const int32_t* penalty,
    const int32_t* own, int32_t (*squares)[4]) {
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(forward));
  const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mirrored));
  const __m256i nibbles =
      _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  const __m256i low = _mm256_set1_epi8(15);
  const __m128i offsets = _mm_loadu_si128(reinterpret_cast<const __m128i*>(own));
  const __m128i top = _mm_set1_epi32(32767), bottom = _mm_set1_epi32(-32768);
  for (int j = 0; j < 5; ++j) {
    const __m256i x = _mm256_and_si256(_mm256_xor_si256(_mm256_srli_epi64(f, j), m),
                                       _mm256_set1_epi64x(static_cast<long long>(masks[j])));
    const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(nibbles, _mm256_and_si256(x, low)),
                                          _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi64(x, 4), low)));
    const __m256i counts = _mm256_sad_epu8(bytes, _mm256_setzero_si256());
    __m128i o = _mm_add_epi32(_mm256_i64gather_epi32(penalty, counts, 4), offsets);
    o = _mm_max_epi32(_mm_min_epi32(o, top), bottom);
    _mm_store_si128(reinterpret_cast<__m128i*>(squares[j]), _mm_mullo_epi32(o, o));
  }
}

struct FOUR_CHOICE {
  alignas(32) int64_t fakes[4];
  alignas(32) int64_t chosen[4];
  alignas(32) double cost[4];
  alignas(32) double pitch_sum[4];
  alignas(32) double sq_sum[4];
};

// The four positions' choice among five predecessors from base on, the
// lanes side by side: the operations of the plain lanes in their order (no
// fused steps: the ISO C++ mode the build uses contracts nothing), so
// the same doubles; the counts widened by one load each.
__attribute__((target("popcnt,bmi,bmi2,avx,avx2"))) inline void four_lane_choice(
    const double* pitch_sums, const double* sq_sums, const int16_t* cut_counts, const int16_t* fake_counts,
    const int32_t (*squares)[4], const double* distance, const double* square, double pitch, const bool* is_faked,
    FOUR_CHOICE* out) {
  const __m256i most = _mm256_set1_epi64x(32767);
  const __m256i fake = _mm256_setr_epi64x(is_faked[0], is_faked[1], is_faked[2], is_faked[3]);
  const __m128i one = _mm_set1_epi32(1);
  const __m256d row_pitch = _mm256_set1_pd(pitch);
  __m256i fakes = most, chosen = _mm256_set1_epi64x(-1);
  __m256d cost = _mm256_set1_pd(kUnreachedCost), chosen_ps = _mm256_setzero_pd(), chosen_ss = _mm256_setzero_pd();
  for (int j = 0; j < 5; ++j) {
    const __m256d ps = _mm256_add_pd(_mm256_loadu_pd(pitch_sums + j), _mm256_set1_pd(distance[j]));
    const __m256d ss =
        _mm256_add_pd(_mm256_add_pd(_mm256_loadu_pd(sq_sums + j), _mm256_set1_pd(square[j])),
                      _mm256_cvtepi32_pd(_mm_load_si128(reinterpret_cast<const __m128i*>(squares[j]))));
    const __m128i counts = _mm_add_epi32(
        _mm_cvtepi16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cut_counts + j))), one);
    const __m256d n = _mm256_cvtepi32_pd(counts);
    const __m256d mean = _mm256_div_pd(ps, n), quotient = _mm256_div_pd(ss, n);
    const __m256d off = _mm256_sub_pd(mean, row_pitch);
    const __m256d c = _mm256_add_pd(_mm256_mul_pd(off, off), _mm256_sub_pd(quotient, _mm256_mul_pd(mean, mean)));
    const __m256i before = _mm256_cvtepi16_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(fake_counts + j)));
    const __m256i with = _mm256_add_epi64(before, fake);
    // before != most, with <= fakes, c < cost.
    const __m256i take = _mm256_andnot_si256(
        _mm256_or_si256(_mm256_cmpeq_epi64(before, most), _mm256_cmpgt_epi64(with, fakes)),
        _mm256_castpd_si256(_mm256_cmp_pd(c, cost, _CMP_LT_OQ)));
    const __m256d take_pd = _mm256_castsi256_pd(take);
    cost = _mm256_blendv_pd(cost, c, take_pd);
    const __m256i capped = _mm256_blendv_epi8(most, with, _mm256_cmpgt_epi64(most, with));
    fakes = _mm256_blendv_epi8(fakes, capped, take);
    chosen = _mm256_blendv_epi8(chosen, _mm256_set1_epi64x(j), take);
    chosen_ps = _mm256_blendv_pd(chosen_ps, ps, take_pd);
    chosen_ss = _mm256_blendv_pd(chosen_ss, ss, take_pd);
  }
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->fakes), fakes);
  _mm256_store_si256(reinterpret_cast<__m256i*>(out->chosen), chosen);
  _mm256_store_pd(out->cost, cost);
  _mm256_store_pd(out->pitch_sum, chosen_ps);
  _mm256_store_pd(out->sq_sum, chosen_ss);
}

}  // namespace

// The columns of a row's stretch: their projection values, and their
// blankness as bits, forward and mirrored, so the symmetry count of a cell is
// a few popcounts instead of a column walk.
class SEARCH_COLUMNS {
 public:
  // 1, or 2 when out of memory.
  int init(const HISTOGRAM* projection, int32_t blank_level, int32_t first, int32_t last) {
    first_ = first;
    n_ = static_cast<int64_t>(last) - first + 1;
    const size_t words = static_cast<size_t>((n_ + 63) / 64 + 1);
    forward_.reset(new (std::nothrow) uint64_t[words]());
    mirrored_.reset(new (std::nothrow) uint64_t[words]());
    values_.reset(new (std::nothrow) int32_t[static_cast<size_t>(n_)]);
    if (!forward_ || !mirrored_ || !values_) return 2;
    for (int64_t i = 0; i < n_; ++i) {
      const int32_t v = projection->pile_count(static_cast<int32_t>(first + i));
      values_[static_cast<size_t>(i)] = v;
      if (v <= blank_level) {
        forward_[static_cast<size_t>(i >> 6)] |= uint64_t(1) << (i & 63);
        const int64_t j = n_ - 1 - i;
        mirrored_[static_cast<size_t>(j >> 6)] |= uint64_t(1) << (j & 63);
      }
    }
    return 1;
  }
  bool covers(int32_t x) const { return x >= first_ && x - static_cast<int64_t>(first_) < n_; }
  // Covered columns only.
  int32_t value(int32_t x) const { return values_[static_cast<size_t>(x - static_cast<int64_t>(first_))]; }
  bool blank(int32_t x) const {
    const int64_t i = x - static_cast<int64_t>(first_);
    return (forward_[static_cast<size_t>(i >> 6)] >> (i & 63)) & 1;
  }
  // Whether any column from a to b (both covered) is blank.
  bool any_blank(int32_t a, int32_t b) const {
    int64_t at = a - static_cast<int64_t>(first_), left = static_cast<int64_t>(b) - a + 1;
    while (left > 0) {
      const int len = left < 64 ? static_cast<int>(left) : 64;
      const uint64_t mask = len == 64 ? ~uint64_t(0) : (uint64_t(1) << len) - 1;
      if (bits(forward_.get(), at) & mask) return true;
      at += len;
      left -= len;
    }
    return false;
  }
  // The blankness of columns x - 2 .. x + 61 as bits, x - 2 first (x - 2
  // and x + 2 covered).
  uint64_t near(int32_t x) const { return bits(forward_.get(), x - 2 - static_cast<int64_t>(first_)); }

  // Pairs (q + k, p - k) with q + k < p - k whose columns differ in
  // blankness; both ends covered.
  template <bool kPopcnt>
  int32_t mismatches(int32_t q, int32_t p) const {
    int64_t pairs = (static_cast<int64_t>(p) - q + 1) / 2;
    int64_t a = q - static_cast<int64_t>(first_);
    int64_t b = n_ - 1 - (p - static_cast<int64_t>(first_));
    int32_t s = 0;
    while (pairs > 0) {
      const int len = pairs < 64 ? static_cast<int>(pairs) : 64;
      const uint64_t mask = len == 64 ? ~uint64_t(0) : (uint64_t(1) << len) - 1;
      s += count_bits<kPopcnt>((bits(forward_.get(), a) ^ bits(mirrored_.get(), b)) & mask);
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
    covered_window(from, p, forward, mirrored);
    return true;
  }
  // The same for columns known to be covered.
  void covered_window(int32_t from, int32_t p, uint64_t* forward, uint64_t* mirrored) const {
    *forward = bits(forward_.get(), from - static_cast<int64_t>(first_));
    *mirrored = bits(mirrored_.get(), n_ - 1 - (p - static_cast<int64_t>(first_)));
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
  std::unique_ptr<int32_t[]> values_;
};

SYNC_COLUMNS::SYNC_COLUMNS() = default;
SYNC_COLUMNS::~SYNC_COLUMNS() = default;

namespace {

// The candidates of one search as parallel arrays indexed by position -
// origin: the predecessors of a position are neighbours in every array, and
// one position's choice reads only what it needs.
struct CUT_TABLE {
  double* pitch_sum = nullptr;
  double* sq_sum = nullptr;
  double* cost = nullptr;
  int32_t* pred = nullptr;  // index; -1 for a chain start
  int16_t* fake_count = nullptr;  // 32767: no chain reaches here
  int16_t* cut_count = nullptr;
  int16_t* mid_cuts = nullptr;
  uint8_t* faked = nullptr;
  uint8_t* terminal = nullptr;

  // Every candidate unreached; 1, or 2 when out of memory.
  int init(int64_t count) {
    const size_t n = static_cast<size_t>(count);
    memory_.reset(new (std::nothrow) unsigned char[n * (3 * sizeof(double) + sizeof(int32_t) + 3 * sizeof(int16_t) +
                                                        2 * sizeof(uint8_t))]);
    if (!memory_) return 2;
    unsigned char* m = memory_.get();
    pitch_sum = reinterpret_cast<double*>(m);
    sq_sum = pitch_sum + n;
    cost = sq_sum + n;
    pred = reinterpret_cast<int32_t*>(cost + n);
    fake_count = reinterpret_cast<int16_t*>(pred + n);
    cut_count = fake_count + n;
    mid_cuts = cut_count + n;
    faked = reinterpret_cast<uint8_t*>(mid_cuts + n);
    terminal = faked + n;
    // The search writes every candidate before it reads it; the marks keep
    // one it never reaches harmless all the same.
    for (size_t i = 0; i < n; ++i) {
      pred[i] = -1;
      fake_count[i] = 32767;
      terminal[i] = 0;
    }
    return 1;
  }
  // A candidate no chain reaches.
  void unreached(int64_t i) {
    fake_count[i] = 32767;
    cut_count[i] = 0;
    mid_cuts[i] = 0;
    pred[i] = -1;
    pitch_sum[i] = 0;
    sq_sum[i] = 0;
    cost[i] = kUnreachedCost;
  }
  void start(int64_t i, int16_t offset) {
    CUT_CANDIDATE c;
    c.init_start(0, offset);
    faked[i] = c.faked;
    terminal[i] = c.terminal;
    fake_count[i] = c.fake_count;
    cut_count[i] = c.cut_count;
    mid_cuts[i] = c.mid_cuts;
    pred[i] = -1;
    pitch_sum[i] = c.pitch_sum;
    sq_sum[i] = c.sq_sum;
    cost[i] = c.cost;
  }
  void to_candidate(int64_t i, int32_t origin, CUT_CANDIDATE* c) const {
    c->faked = faked[i];
    c->terminal = terminal[i];
    c->fake_count = fake_count[i];
    c->cut_count = cut_count[i];
    c->mid_cuts = mid_cuts[i];
    c->x = static_cast<int32_t>(origin + i);
    c->pred = nullptr;
    c->pitch_sum = pitch_sum[i];
    c->sq_sum = sq_sum[i];
    c->cost = cost[i];
  }

 private:
  std::unique_ptr<unsigned char[]> memory_;
};

// Picks the best predecessor of a position among those within pitch +-
// error; what depends only on the pitch is worked out once per search. The
// columns cover every cell from origin on; penalty[s] is the symmetry
// penalty of s unmirrored column pairs (weight x s / ink scale, truncated,
// at most 65535), or null when the penalty is off.
class PREDECESSOR_CHOICE {
 public:
  PREDECESSOR_CHOICE(CUT_TABLE* table, int32_t origin, const SEARCH_COLUMNS& columns, int32_t pitch,
                     int32_t pitch_error, const int32_t* penalty)
      : t_(*table), origin_(origin), columns_(columns), pitch_(pitch), error_(pitch_error), penalty_(penalty) {
    span_ = 2 * static_cast<int64_t>(pitch_error) + 1;
    all_windowed_ = penalty_ && span_ <= kMostPredecessors;
    four_windows_ = all_windowed_;
    for (int32_t j = 0; j < kMostPredecessors && j < span_; ++j) {
      // Predecessor j is at position - pitch - error + j: its cell is d
      // columns long and compares (d + 1) / 2 column pairs.
      const int32_t d = pitch + pitch_error - j, pairs = (d + 1) / 2;
      windowed_[j] = d > 0 && pairs + j <= 64;
      mask_[j] = !windowed_[j] ? 0 : pairs == 64 ? ~uint64_t(0) : (uint64_t(1) << pairs) - 1;
      distance_[j] = d;
      square_[j] = static_cast<double>(d) * d;
      all_windowed_ = all_windowed_ && windowed_[j];
      four_windows_ = four_windows_ && windowed_[j] && pairs + j + 3 <= 64;
    }
  }

  // assign for the four positions from position on, all inside, when the
  // pitch exceeds 3 + error so that none is another's predecessor: the
  // positions side by side in the lanes, each lane making the same choice
  // as assign in the same order.
  template <bool kPopcnt>
  __attribute__((always_inline)) void assign_four(int32_t position, const bool* is_faked, const bool* mid_cut,
                                                  const int16_t* offset) const {
    const int64_t self = static_cast<int64_t>(position) - origin_;
    const int64_t base = self - pitch_ - error_;
    alignas(16) int32_t squares[5][4];
    const int32_t* const penalty = penalty_;
    uint64_t masks[5];
    for (int j = 0; j < 5; ++j) masks[j] = mask_[j];
    // One window serves all four lanes when the cells leave three bits
    // spare: lane l reads it l columns further on (mirrored: 3 - l).
    uint64_t forward_all = 0, mirrored_all = 0;
    if (four_windows_)
      columns_.covered_window(position - pitch_ - error_, position + 3, &forward_all, &mirrored_all);
    uint64_t forward[4], mirrored[4];
    for (int l = 0; l < 4; ++l) {
      if (four_windows_) {
        forward[l] = forward_all >> l;
        mirrored[l] = mirrored_all >> (3 - l);
      } else {
        columns_.covered_window(position + l - pitch_ - error_, position + l, &forward[l], &mirrored[l]);
      }
    }
    if constexpr (kPopcnt) {
      const int32_t own[4] = {offset[0], offset[1], offset[2], offset[3]};
      four_lane_squares(forward, mirrored, masks, penalty, own, squares);
    } else {
      for (int l = 0; l < 4; ++l) {
        const int32_t own = offset[l];
        for (int j = 0; j < 5; ++j) {
          const int32_t unmirrored = count_bits<kPopcnt>(((forward[l] >> j) ^ mirrored[l]) & masks[j]);
          int32_t o = penalty[unmirrored] + own;
          o = o > 32767 ? 32767 : (o < -32768 ? -32768 : o);
          squares[j][l] = o * o;
        }
      }
    }
    FOUR_CHOICE choice;
    if constexpr (kPopcnt) {
      four_lane_choice(t_.pitch_sum + base, t_.sq_sum + base, t_.cut_count + base, t_.fake_count + base, squares,
                       distance_, square_, static_cast<double>(pitch_), is_faked, &choice);
    } else {
      const FOUR_LONGS fake = {is_faked[0], is_faked[1], is_faked[2], is_faked[3]};
      FOUR_LONGS fakes = {32767, 32767, 32767, 32767}, chosen = {-1, -1, -1, -1};
      FOUR_DOUBLES cost = {kUnreachedCost, kUnreachedCost, kUnreachedCost, kUnreachedCost};
      FOUR_DOUBLES chosen_pitch_sum = {0, 0, 0, 0}, chosen_sq_sum = {0, 0, 0, 0};
      const FOUR_LONGS most = {32767, 32767, 32767, 32767};
      for (int j = 0; j < 5; ++j) {
        const int64_t i = base + j;
        FOUR_DOUBLES ps, ss;
        memcpy(&ps, t_.pitch_sum + i, sizeof ps);
        memcpy(&ss, t_.sq_sum + i, sizeof ss);
        FOUR_INTS square;
        memcpy(&square, squares[j], sizeof square);
        const FOUR_INTS counts = {t_.cut_count[i] + 1, t_.cut_count[i + 1] + 1, t_.cut_count[i + 2] + 1,
                                  t_.cut_count[i + 3] + 1};
        const FOUR_LONGS before = {t_.fake_count[i], t_.fake_count[i + 1], t_.fake_count[i + 2], t_.fake_count[i + 3]};
        const FOUR_DOUBLES n = __builtin_convertvector(counts, FOUR_DOUBLES);
        ps = ps + distance_[j];
        ss = ss + square_[j] + __builtin_convertvector(square, FOUR_DOUBLES);
        const FOUR_DOUBLES mean = ps / n, quotient = ss / n;
        const FOUR_DOUBLES off = mean - static_cast<double>(pitch_);
        const FOUR_DOUBLES c = off * off + (quotient - mean * mean);
        // A chain with more fakes never replaces the one chosen.
        const FOUR_LONGS with = before + fake;
        const FOUR_LONGS take = (before != most) & (with <= fakes) & (c < cost);
        cost = take ? c : cost;
        fakes = take ? (with < most ? with : most) : fakes;
        chosen = take ? FOUR_LONGS{j, j, j, j} : chosen;
        chosen_pitch_sum = take ? ps : chosen_pitch_sum;
        chosen_sq_sum = take ? ss : chosen_sq_sum;
      }
      memcpy(choice.fakes, &fakes, sizeof fakes);
      memcpy(choice.chosen, &chosen, sizeof chosen);
      memcpy(choice.cost, &cost, sizeof cost);
      memcpy(choice.pitch_sum, &chosen_pitch_sum, sizeof chosen_pitch_sum);
      memcpy(choice.sq_sum, &chosen_sq_sum, sizeof chosen_sq_sum);
    }
    // A lane that took no predecessor still holds the unreached sums, cost
    // and fake count, so those go out four at a time.
    memcpy(t_.pitch_sum + self, choice.pitch_sum, sizeof choice.pitch_sum);
    memcpy(t_.sq_sum + self, choice.sq_sum, sizeof choice.sq_sum);
    memcpy(t_.cost + self, choice.cost, sizeof choice.cost);
    int16_t* const fake_counts = t_.fake_count;
    int16_t* const cut_counts = t_.cut_count;
    int16_t* const mid_cuts = t_.mid_cuts;
    int32_t* const preds = t_.pred;
    uint8_t* const faked = t_.faked;
    uint8_t* const terminal = t_.terminal;
    for (int l = 0; l < 4; ++l) {
      const int64_t at = self + l;
      faked[at] = is_faked[l];
      terminal[at] = 0;
      fake_counts[at] = static_cast<int16_t>(choice.fakes[l]);
      if (choice.chosen[l] < 0) {
        cut_counts[at] = 0;
        mid_cuts[at] = 0;
        preds[at] = -1;
        continue;
      }
      const int64_t i = base + l + choice.chosen[l];
      cut_counts[at] = to_int16(cut_counts[i] + 1);
      mid_cuts[at] = to_int16(mid_cuts[i] + (mid_cut[l] ? 1 : 0));
      preds[at] = static_cast<int32_t>(i);
    }
  }

  // Whether assign_inside serves a position of the search's middle (one
  // within the columns, and before any end candidate): the symmetry penalty
  // is on and every predecessor lies within the columns.
  bool inside(int32_t position, uint64_t* forward, uint64_t* mirrored) const {
    const int32_t first_q = position - pitch_ - error_;
    if (!all_windowed_ || first_q < origin_) return false;
    columns_.covered_window(first_q, position, forward, mirrored);
    return true;
  }

  // The sums and costs of five predecessors from base on (squares: their
  // squared offsets), four at a time in wide registers where the build has
  // them: the same operations in the same order as one at a time, so the
  // same values.
  __attribute__((always_inline)) void five_costs(int64_t base, const int32_t* squares, double* pitch_sums,
                                                 double* sq_sums, double* costs) const {
    FOUR_DOUBLES ps, ss, distance, square;
    memcpy(&ps, t_.pitch_sum + base, sizeof ps);
    memcpy(&ss, t_.sq_sum + base, sizeof ss);
    memcpy(&distance, distance_, sizeof distance);
    memcpy(&square, square_, sizeof square);
    const FOUR_INTS counts = {t_.cut_count[base] + 1, t_.cut_count[base + 1] + 1, t_.cut_count[base + 2] + 1,
                              t_.cut_count[base + 3] + 1};
    const FOUR_INTS offsets = {squares[0], squares[1], squares[2], squares[3]};
    const FOUR_DOUBLES n = __builtin_convertvector(counts, FOUR_DOUBLES);
    ps = ps + distance;
    ss = ss + square + __builtin_convertvector(offsets, FOUR_DOUBLES);
    const FOUR_DOUBLES mean = ps / n, quotient = ss / n;
    const FOUR_DOUBLES off = mean - static_cast<double>(pitch_);
    const FOUR_DOUBLES cost = off * off + (quotient - mean * mean);
    memcpy(pitch_sums, &ps, sizeof ps);
    memcpy(sq_sums, &ss, sizeof ss);
    memcpy(costs, &cost, sizeof cost);
    const int64_t i = base + 4;
    const double p4 = t_.pitch_sum[i] + distance_[4];
    const double s4 = t_.sq_sum[i] + square_[4] + static_cast<double>(squares[4]);
    const TWO_DOUBLES q = TWO_DOUBLES{p4, s4} / static_cast<double>(t_.cut_count[i] + 1);
    pitch_sums[4] = p4;
    sq_sums[4] = s4;
    costs[4] = (q[0] - pitch_) * (q[0] - pitch_) + (q[1] - q[0] * q[0]);
  }

  // assign for a position that is inside, with kSpan = 2 x error + 1
  // predecessors: the same choice, unrolled, without the range tests.
  template <bool kPopcnt, int kSpan>
  __attribute__((always_inline)) void assign_inside(int32_t position, bool is_faked, bool mid_cut, int16_t offset,
                                                    uint64_t forward, uint64_t mirrored) const {
    const int64_t self = static_cast<int64_t>(position) - origin_;
    const int64_t base = self - pitch_ - error_;
    t_.faked[self] = is_faked;
    t_.terminal[self] = 0;
    alignas(32) double pitch_sums[kSpan + 1], sq_sums[kSpan + 1], costs[kSpan + 1];
    int32_t squares[kSpan];
    for (int j = 0; j < kSpan; ++j) {
      const int32_t unmirrored = count_bits<kPopcnt>(((forward >> j) ^ mirrored) & mask_[j]);
      const int32_t o = to_int16(penalty_[unmirrored] + offset);
      squares[j] = o * o;
    }
    if constexpr (kSpan == 5) {
      five_costs(base, squares, pitch_sums, sq_sums, costs);
    } else {
      alignas(16) double counts[kSpan + 1];
      for (int j = 0; j < kSpan; ++j) {
        const int64_t i = base + j;
        pitch_sums[j] = t_.pitch_sum[i] + distance_[j];
        sq_sums[j] = t_.sq_sum[i] + square_[j] + static_cast<double>(squares[j]);
        counts[j] = t_.cut_count[i] + 1;
      }
      if (kSpan & 1) {
        pitch_sums[kSpan] = sq_sums[kSpan] = 0;
        counts[kSpan] = 1;
      }
      chain_costs(counts, pitch_sums, sq_sums, kSpan + (kSpan & 1), _mm_set1_pd(pitch_), costs);
    }
    const int32_t fake = is_faked ? 1 : 0;
    int16_t fakes = 32767;
    double cost = kUnreachedCost;
    int chosen = -1;
    for (int j = 0; j < kSpan; ++j) {
      // No end candidate is scored yet, so none is terminal.
      const int32_t before = t_.fake_count[base + j];
      if (before == 32767 || before + fake > fakes || !(costs[j] < cost)) continue;
      cost = costs[j];
      chosen = j;
      fakes = to_int16(before + fake);
    }
    if (chosen < 0) {
      t_.unreached(self);
      return;
    }
    const int64_t i = base + chosen;
    t_.fake_count[self] = fakes;
    t_.cut_count[self] = to_int16(t_.cut_count[i] + 1);
    t_.mid_cuts[self] = to_int16(t_.mid_cuts[i] + (mid_cut ? 1 : 0));
    t_.pred[self] = static_cast<int32_t>(i);
    t_.pitch_sum[self] = pitch_sums[chosen];
    t_.sq_sum[self] = sq_sums[chosen];
    t_.cost[self] = cost;
  }

  template <bool kPopcnt>
  __attribute__((always_inline)) void assign(int32_t position, bool is_faked, bool mid_cut, int16_t offset) const {
    const int64_t self = static_cast<int64_t>(position) - origin_;
    // Unreached while its predecessors are looked at.
    t_.faked[self] = is_faked;
    t_.terminal[self] = 0;
    t_.fake_count[self] = 32767;
    int16_t fakes = 32767, cuts = 0, mids = 0;
    double cost = kUnreachedCost, chosen_pitch_sum = 0, chosen_sq_sum = 0;
    int64_t chosen = -1;
    const int32_t fake = is_faked ? 1 : 0;
    const int32_t first_q = position - pitch_ - error_;
    // The cells of all predecessors end at this position: one window of
    // bits serves them all.
    uint64_t forward = 0, mirrored = 0;
    const bool windowed =
        penalty_ && span_ <= kMostPredecessors && columns_.window(first_q, position, &forward, &mirrored);
    // The predecessors' costs first, two to a packed division (the same
    // rounding as one at a time), then the choice in position order.
    alignas(16) double pitch_sums[kMostPredecessors], sq_sums[kMostPredecessors], counts[kMostPredecessors],
        costs[kMostPredecessors];
    int64_t from[kMostPredecessors];
    const int32_t last_q = position - pitch_ + error_;
    const __m128d pitch = _mm_set1_pd(pitch_);
    for (int32_t q0 = first_q; q0 <= last_q; q0 += kMostPredecessors) {
      int32_t found = 0;
      const int32_t q1 = last_q < q0 + kMostPredecessors - 1 ? last_q : q0 + kMostPredecessors - 1;
      // Positions from this one on are not reached yet (and may lie past
      // the candidates when the error is as large as the pitch).
      const int32_t q_end = q1 < position ? q1 : position - 1;
      for (int32_t q = q0 < origin_ ? origin_ : q0; q <= q_end; ++q) {
        const int64_t i = static_cast<int64_t>(q) - origin_;
        if (t_.terminal[i] || t_.fake_count[i] == 32767) continue;
        int32_t o = offset;
        // Ink that is not mirrored about the cell's middle.
        if (penalty_ && q < position) {
          const int32_t j = q - first_q;
          const int32_t unmirrored = windowed && windowed_[j]
                                         ? count_bits<kPopcnt>(((forward >> j) ^ mirrored) & mask_[j])
                                         : columns_.template mismatches<kPopcnt>(q, position);
          o = to_int16(penalty_[unmirrored] + offset);
        }
        const int32_t d = position - q;
        from[found] = i;
        pitch_sums[found] = t_.pitch_sum[i] + d;
        sq_sums[found] = t_.sq_sum[i] + static_cast<double>(d) * d + static_cast<double>(o) * o;
        counts[found] = t_.cut_count[i] + 1;
        ++found;
      }
      if (found & 1) {
        pitch_sums[found] = sq_sums[found] = 0;
        counts[found] = 1;
      }
      chain_costs(counts, pitch_sums, sq_sums, found + (found & 1), pitch, costs);
      for (int32_t k = 0; k < found; ++k) {
        const int64_t i = from[k];
        // A chain with more fakes never replaces the one chosen.
        if (t_.fake_count[i] + fake > fakes || !(costs[k] < cost)) continue;
        cost = costs[k];
        chosen = i;
        chosen_pitch_sum = pitch_sums[k];
        chosen_sq_sum = sq_sums[k];
        fakes = to_int16(t_.fake_count[i] + fake);
        cuts = to_int16(t_.cut_count[i] + 1);
        mids = to_int16(t_.mid_cuts[i] + (mid_cut ? 1 : 0));
      }
    }
    t_.fake_count[self] = fakes;
    t_.cut_count[self] = cuts;
    t_.mid_cuts[self] = mids;
    t_.pred[self] = static_cast<int32_t>(chosen);
    t_.pitch_sum[self] = chosen_pitch_sum;
    t_.sq_sum[self] = chosen_sq_sum;
    t_.cost[self] = cost;
  }

 private:
  static constexpr int kMostPredecessors = 8;
  CUT_TABLE& t_;
  int32_t origin_;
  const SEARCH_COLUMNS& columns_;
  int32_t pitch_, error_;
  const int32_t* penalty_;
  int64_t span_ = 0;
  bool windowed_[kMostPredecessors] = {};
  bool all_windowed_ = false;
  bool four_windows_ = false;
  uint64_t mask_[kMostPredecessors] = {};
  double distance_[kMostPredecessors] = {};
  double square_[kMostPredecessors] = {};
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

// The chosen cuts as segment records, the list ending ascending.
class SEGMENT_SINK {
 public:
  explicit SEGMENT_SINK(FPSEGPT_LIST* segments) : segments_(segments) {}
  int begin(int32_t cuts) {
    (void)cuts;
    return 1;
  }
  // Cuts come last first.
  int put(const CUT_TABLE& table, int64_t i, int32_t origin) {
    FPSEGPT* segment = new (std::nothrow) FPSEGPT;
    if (!segment) return 2;
    CUT_CANDIDATE candidate;
    table.to_candidate(i, origin, &candidate);
    segment->from_candidate(candidate);
    if (segments_->is_empty()) {
      segments_->append_element(segment);
    } else {
      segment->next = segments_->last->next;
      segments_->last->next = segment;
    }
    return 1;
  }

 private:
  FPSEGPT_LIST* segments_;
};

// The chosen cuts as positions only, ascending.
class POSITION_SINK {
 public:
  explicit POSITION_SINK(SYNC_CUTS* cuts) : cuts_(cuts) {}
  int begin(int32_t cuts) {
    if (cuts > cuts_->capacity) {
      cuts_->x.reset(new (std::nothrow) int32_t[static_cast<size_t>(cuts)]);
      cuts_->capacity = cuts_->x ? cuts : 0;
      if (!cuts_->x) return 2;
    }
    cuts_->count = next_ = cuts;
    return 1;
  }
  int put(const CUT_TABLE& table, int64_t i, int32_t origin) {
    (void)table;
    cuts_->x[static_cast<size_t>(--next_)] = static_cast<int32_t>(origin + i);
    return 1;
  }

 private:
  SYNC_CUTS* cuts_;
  int32_t next_ = 0;
};

// The search itself, arguments checked.
template <bool kPopcnt, class SINK>
__attribute__((always_inline)) inline int search_cuts(const sdk_instance* instance, int32_t left, int32_t right,
                                                      int32_t blank_level, int32_t pitch, int32_t pitch_error,
                                                      float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                                                      SINK* sink, double* deviation, const SYNC_COLUMNS* shared) {
  *occupied = 0;
  *deviation = 0;
  int32_t L = left, R = right;
  trim_blank_ends(projection, blank_level, &L, &R);
  if (R < L) return 1;
  const int32_t P = pitch, e = pitch_error;
  const int32_t origin = L - P;
  const int64_t count = static_cast<int64_t>(R) - L + 1 + 2 * P;
  CUT_TABLE table;
  if (table.init(count) != 1) return 2;
  auto index = [&](int32_t x) { return static_cast<int64_t>(x) - origin; };
  // Columns looked up once: the symmetry test of every candidate reads them
  // many times over. They cover origin .. R + P, every cell a candidate's
  // test spans.
  SEARCH_COLUMNS own;
  const SEARCH_COLUMNS* prepared = shared && shared->columns && shared->projection == projection && blank_level == 0
                                       ? shared->columns.get()
                                       : nullptr;
  if (!prepared || !prepared->covers(origin) || !prepared->covers(static_cast<int32_t>(origin + count))) {
    if (own.init(projection, blank_level, origin, static_cast<int32_t>(origin + count)) != 1) return 2;
    prepared = &own;
  }
  const SEARCH_COLUMNS& columns = *prepared;
  auto blank = [&](int32_t x) {
    return columns.covers(x) ? columns.blank(x) : projection->pile_count(x) <= blank_level;
  };
  for (int32_t x = L - P; x < L; ++x) table.start(index(x), 0);
  for (int32_t j = 0; j <= e && L + j <= R + P - 1; ++j) table.start(index(L + j), static_cast<int16_t>(j));

  const float scale = usable_scale(ink_scale);
  // Symmetry penalties by unmirrored pair count, at most (P + e + 1) / 2
  // pairs a cell.
  const double weight = instance->engine->sync_symmetry_weight;
  const int32_t most_pairs = (P + e + 1) / 2;
  std::unique_ptr<int32_t[]> penalties;
  if (weight > 0) {
    penalties.reset(new (std::nothrow) int32_t[static_cast<size_t>(most_pairs) + 1]);
    if (!penalties) return 2;
    // Any penalty from 65535 on takes an offset to the int16 top alike,
    // so the table stops there and its sums stay within int32.
    for (int32_t s = 0; s <= most_pairs; ++s) {
      const int32_t penalty = static_cast<int32_t>(weight * s / scale);
      penalties[static_cast<size_t>(s)] = penalty < 65535 ? penalty : 65535;
    }
  }
  const PREDECESSOR_CHOICE choice(&table, origin, columns, P, e, penalties.get());
  const int32_t t = static_cast<int32_t>(P * instance->engine->sync_blank_reach);
  int32_t last_blank = L - 1;
  int32_t x = L + e + 1;
  // Columns within the error of a position of this loop lie inside the
  // columns looked up.
  // How a cut at x would stand: on a blank, near one, at a projection
  // minimum inside a long ink run, or faked through ink.
  // near: columns.near(x) when the error is 2 and the caller read it already
  // (one word serves four positions), else 0 and read here.
  auto place = [&](int32_t x, bool* faked, bool* mid, int16_t* cut_offset, uint64_t near = 0, bool have_near = false) {
    const int32_t v = columns.value(x);
    *faked = *mid = false;
    int32_t offset = 0;
    if (v <= blank_level) {
      last_blank = x;
    } else {
      int32_t k = 1;
      if (e == 2) {
        // Bit 2 is x itself.
        const uint64_t around = have_near ? near : columns.near(x);
        k = ((around >> 1) | (around >> 3)) & 1 ? 1 : ((around | (around >> 4)) & 1 ? 2 : 3);
      } else {
        for (; k <= e; ++k)
          if (columns.blank(x + k) || columns.blank(x - k)) break;
      }
      if (k <= e) {
        offset = k;
      } else if (x - last_blank > t) {
        // Ink on and on behind: a cut at a projection minimum when no blank
        // lies within reach ahead either.
        bool blank_ahead = false;
        if (t >= 0) {
          const int32_t last = x + t;
          if (columns.covers(last)) {
            blank_ahead = columns.any_blank(x, last);
          } else {
            for (int32_t y = x; y <= last && !blank_ahead; ++y) blank_ahead = blank(y);
          }
        }
        int32_t m = 0;
        if (!blank_ahead)
          for (; m <= e; ++m)
            if (projection->local_min(x + m) || projection->local_min(x - m)) break;
        if (!blank_ahead && m <= e) {
          *mid = true;
          int32_t ink = static_cast<int16_t>(static_cast<int32_t>(v / scale));
          offset = m > ink ? m : ink;
        } else {
          *faked = true;
          offset = v;
        }
      } else {
        *faked = true;
        offset = v;
      }
    }
    *cut_offset = to_int16(offset);
  };
  // Four positions at a time where none is another's predecessor.
  const bool by_four = e == 2 && P > 3 + e;
  while (x < R - e) {
    uint64_t forward, mirrored;
    if (by_four && x + 3 < R - e && choice.inside(x, &forward, &mirrored)) {
      bool faked[4], mid[4];
      int16_t offset[4];
      const uint64_t near = columns.near(x);
      for (int l = 0; l < 4; ++l) place(x + l, &faked[l], &mid[l], &offset[l], near >> l, true);
      choice.assign_four<kPopcnt>(x, faked, mid, offset);
      x += 4;
      continue;
    }
    bool faked, mid;
    int16_t offset;
    place(x, &faked, &mid, &offset);
    if (e == 2 && choice.inside(x, &forward, &mirrored))
      choice.assign_inside<kPopcnt, 5>(x, faked, mid, offset, forward, mirrored);
    else
      choice.assign<kPopcnt>(x, faked, mid, offset);
    ++x;
  }

  int64_t best = -1;
  int32_t run_first = 0, run_last = 0;
  int32_t best_sum = 32767 + 32767;
  for (x = x > L + e + 1 ? x : L + e + 1; x < R + P; ++x) {
    const int64_t i = index(x);
    choice.assign<kPopcnt>(x, false, false, to_int16(x < R ? R - x : 0));
    table.terminal[i] = 1;
    if (table.fake_count[i] == 32767) continue;
    const int32_t sum = table.cut_count[i] + table.fake_count[i];
    if (sum > best_sum) continue;
    if (best < 0 || table.fake_count[i] < table.fake_count[best] ||
        (table.fake_count[i] == table.fake_count[best] && table.cost[i] < table.cost[best])) {
      best = i;
      best_sum = sum;
      run_first = run_last = x;
    } else if (table.fake_count[i] == table.fake_count[best] && table.cost[i] == table.cost[best] &&
               x == run_last + 1) {
      run_last = x;
    }
  }
  if (best < 0) {
    ASSERT_FAILED.error("pitch_sync_search", ERR_CONTINUE, "best_fake < MAX_INT16");
    return 1;
  }
  const int64_t chosen = index((run_first + run_last) / 2);
  int32_t length = 0;
  for (int64_t c = chosen; c >= 0; c = table.pred[c]) ++length;
  if (sink->begin(length) != 1) return 2;
  int32_t cells = -1;
  for (int64_t c = chosen; c >= 0; c = table.pred[c]) {
    const int32_t cx = static_cast<int32_t>(origin + c);
    for (int32_t col = cx + e - P; col < cx - e; ++col)
      if ((columns.covers(col) ? columns.value(col) : projection->pile_count(col)) != 0) {
        ++cells;
        break;
      }
    if (sink->put(table, c, origin) != 1) return 2;
  }
  *occupied = to_int16(cells);
  *deviation = table.cut_count[best] > 0
                   ? table.sq_sum[chosen] - table.pitch_sum[chosen] * table.pitch_sum[chosen] / table.cut_count[best]
                   : 0.0;
  return 1;
}

template <class SINK>
__attribute__((target("popcnt,bmi,bmi2,avx,avx2"))) int search_cuts_popcnt(
    const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
    int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied, SINK* sink,
    double* deviation, const SYNC_COLUMNS* shared) {
  return search_cuts<true>(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                           sink, deviation, shared);
}

template <class SINK>
int search_cuts_portable(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                         int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                         SINK* sink, double* deviation, const SYNC_COLUMNS* shared = nullptr) {
  return search_cuts<false>(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                            sink, deviation, shared);
}

// The build for this processor.
template <class SINK>
int search_cuts_here(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                     int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied, SINK* sink,
                     double* deviation, const SYNC_COLUMNS* shared = nullptr) {
  static const bool popcnt = __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                             __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("avx2");
  if (!popcnt)
    return search_cuts_portable(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection,
                                occupied, sink, deviation, shared);
  return search_cuts_popcnt(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                            sink, deviation, shared);
}

bool bad_search_arguments(const sdk_instance* instance, int32_t pitch, int32_t pitch_error,
                          const HISTOGRAM* projection, const int16_t* occupied, const void* out,
                          const double* deviation) {
  return !instance || !instance->engine || !projection || !occupied || !out || !deviation || pitch < 1 ||
         pitch_error < 0;
}

// The pitch and error of a row's search, and its ends past blank columns;
// false (with nothing found) when the ends cross.
bool row_search_range(const HISTOGRAM* projection, int32_t pitch, int32_t pitch_error, int32_t* P, int32_t* e,
                      int32_t* left, int32_t* right) {
  *P = pitch > 3 ? pitch : 3;
  *e = (*P - 3) / 2;
  if (pitch_error < *e) *e = pitch_error;
  if (*e < 0) *e = 0;
  trim_blank_ends(projection, 0, left, right);
  if (*right < *left) {
    ASSERT_FAILED.error("pitch_sync_row", ERR_CONTINUE, "right_edge >= left_edge");
    return false;
  }
  return true;
}

}  // namespace

int pitch_sync_search_portable(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level,
                               int32_t pitch, int32_t pitch_error, float ink_scale, const HISTOGRAM* projection,
                               int16_t* occupied, FPSEGPT_LIST* segments, double* deviation) {
  if (bad_search_arguments(instance, pitch, pitch_error, projection, occupied, segments, deviation))
    return VK_ERR_INVALID_PARAMETER;
  SEGMENT_SINK sink(segments);
  return search_cuts_portable(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection,
                              occupied, &sink, deviation);
}

int pitch_sync_search(const sdk_instance* instance, int32_t left, int32_t right, int32_t blank_level, int32_t pitch,
                      int32_t pitch_error, float ink_scale, const HISTOGRAM* projection, int16_t* occupied,
                      FPSEGPT_LIST* segments, double* deviation) {
  if (bad_search_arguments(instance, pitch, pitch_error, projection, occupied, segments, deviation))
    return VK_ERR_INVALID_PARAMETER;
  SEGMENT_SINK sink(segments);
  return search_cuts_here(instance, left, right, blank_level, pitch, pitch_error, ink_scale, projection, occupied,
                          &sink, deviation);
}

int pitch_sync_row(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                   float ink_scale, int32_t left, int32_t right, int16_t* occupied, FPSEGPT_LIST* segments,
                   double* deviation) {
  if (!instance || !projection || !occupied || !segments || !deviation) return VK_ERR_INVALID_PARAMETER;
  int32_t P, e, L = left, R = right;
  if (!row_search_range(projection, pitch, pitch_error, &P, &e, &L, &R)) {
    *occupied = 0;
    *deviation = 0;
    return 1;
  }
  return pitch_sync_search(instance, L, R, 0, P, e, ink_scale, projection, occupied, segments, deviation);
}

int pitch_sync_row_cuts(const sdk_instance* instance, int32_t pitch, int32_t pitch_error, const HISTOGRAM* projection,
                        float ink_scale, int32_t left, int32_t right, int16_t* occupied, SYNC_CUTS* cuts,
                        double* deviation, const SYNC_COLUMNS* shared) {
  if (!instance || !projection || !occupied || !cuts || !deviation) return VK_ERR_INVALID_PARAMETER;
  cuts->count = 0;
  int32_t P, e, L = left, R = right;
  if (!row_search_range(projection, pitch, pitch_error, &P, &e, &L, &R)) {
    *occupied = 0;
    *deviation = 0;
    return 1;
  }
  if (bad_search_arguments(instance, P, e, projection, occupied, cuts, deviation)) return VK_ERR_INVALID_PARAMETER;
  POSITION_SINK sink(cuts);
  return search_cuts_here(instance, L, R, 0, P, e, ink_scale, projection, occupied, &sink, deviation, shared);
}

int prepare_sync_columns(const HISTOGRAM* projection, int32_t left, int32_t right, int32_t most_pitch,
                         SYNC_COLUMNS* columns) {
  if (!projection || !columns) return VK_ERR_INVALID_PARAMETER;
  columns->projection = nullptr;
  columns->columns.reset();
  const int32_t P = most_pitch > 3 ? most_pitch : 3;
  int32_t L = left, R = right;
  trim_blank_ends(projection, 0, &L, &R);
  if (R < L) return 1;
  // Every search of the row covers its inked stretch and a pitch either
  // side, one column more on the right.
  const int64_t first = static_cast<int64_t>(L) - P, last = static_cast<int64_t>(R) + P + 1;
  if (first < INT32_MIN || last > INT32_MAX) return 1;
  std::unique_ptr<SEARCH_COLUMNS> made(new (std::nothrow) SEARCH_COLUMNS);
  if (!made) return 2;
  int status = made->init(projection, 0, static_cast<int32_t>(first), static_cast<int32_t>(last));
  if (status != 1) return status;
  columns->projection = projection;
  columns->columns = std::move(made);
  return 1;
}
