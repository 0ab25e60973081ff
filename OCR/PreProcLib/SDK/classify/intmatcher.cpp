#include "classify/intmatcher.h"

#include <emmintrin.h>
#include <immintrin.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "classify/classify_settings.h"

const uint32_t kAllProtosOn[MAX_NUM_PROTO_SETS * 2] = {~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                                        ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u};
const uint32_t kAllConfigsOn[2] = {~0u, ~0u};

int new_int_matcher(const CLASSIFY_SETTINGS* settings, INT_MATCHER** out) {
  INT_MATCHER* matcher = static_cast<INT_MATCHER*>(calloc(1, sizeof(INT_MATCHER)));
  if (!matcher) return ENGINE_NO_MEMORY;
  matcher->settings = settings;
  InitSimilarityTable(settings, &matcher->similarity);
  matcher->norm_weight = static_cast<int16_t>(settings->norm_factor_weight);
  for (int i = 0; i < 4; ++i) matcher->vote_values[i] = settings->pruner_vote_values[i];
  *out = matcher;
  return ENGINE_OK;
}

void free_int_matcher(INT_MATCHER* matcher) { free(matcher); }

void InitSimilarityTable(const CLASSIFY_SETTINGS* settings, SIMILARITY_TABLE* table) {
  for (int i = 0; i < SE_TABLE_SIZE; ++i) {
    double s = i * 262144.0 / 4294967296.0;
    double e = s / settings->similarity_half_distance;
    double v = 255.0 / (e * e + 1.0);
    if (settings->similarity_falloff > 0.0f) {
      double m = settings->similarity_falloff;
      double f = 1.0 - expf(static_cast<float>(-m)) * exp(m * i / 512.0);
      if (f < 0.0) v = 0.0;
      else if (f <= 1.0) v *= f;
    }
    table->evidence[i] = static_cast<uint8_t>(v + 0.5);
  }
  int bits = settings->similarity_index_bits;
  table->table_mask = ((1u << bits) - 1) << (9 - bits);
  table->table_shift = 2 * settings->distance_clip_bits - 10;
  table->multiplier_mask = (1 << settings->distance_clip_bits) - 1;
}

void CopySimilarityTable(INT_MATCHER* matcher, const SIMILARITY_TABLE* source) {
  matcher->similarity = *source;
  matcher->norm_weight = static_cast<int16_t>(matcher->settings->norm_factor_weight);
}

static int threshold_of(float fraction) {
  int value = static_cast<int>(fraction * 255.0f);
  return value < 0 ? 0 : (value > 255 ? 255 : value);
}

void SetGoodProtoThreshold(INT_MATCHER* matcher, float fraction) { matcher->good_proto_threshold = threshold_of(fraction); }
void SetBadFeatureThreshold(INT_MATCHER* matcher, float fraction) { matcher->bad_feature_threshold = threshold_of(fraction); }
void ClearNormWeight(INT_MATCHER* matcher) { matcher->norm_weight = 0; }
void RestoreNormWeight(INT_MATCHER* matcher) { matcher->norm_weight = static_cast<int16_t>(matcher->settings->norm_factor_weight); }

// Heap sort over 1-based arrays moving a companion array along; its order
// among equal keys is part of the pruner's output.
static void sort2(int n, int32_t* keys, int32_t* ids) {
  if (n < 2) return;
  int l = (n >> 1) + 1, ir = n;
  for (;;) {
    int32_t key, id;
    if (l > 1) {
      --l;
      key = keys[l];
      id = ids[l];
    } else {
      key = keys[ir];
      id = ids[ir];
      keys[ir] = keys[1];
      ids[ir] = ids[1];
      if (--ir == 1) {
        keys[1] = key;
        ids[1] = id;
        break;
      }
    }
    int i = l, j = l + l;
    while (j <= ir) {
      if (j < ir && keys[j] < keys[j + 1]) ++j;
      if (key < keys[j]) {
        keys[i] = keys[j];
        ids[i] = ids[j];
        i = j;
        j <<= 1;
      } else {
        j = ir + 1;
      }
    }
    keys[i] = key;
    ids[i] = id;
  }
}

// A table byte holds four classes' two-bit fields; its votes as four 16-bit
// lanes, made once per set of vote values and thread.
constexpr int32_t kMaxLaneVote = 127;
struct ByteVotes {
  int32_t votes[4] = {-1, -1, -1, -1};
  uint64_t of[256];
};

static const ByteVotes& byte_votes(const int32_t* votes) {
  static thread_local ByteVotes cache;
  if (memcmp(cache.votes, votes, sizeof(cache.votes)) != 0) {
    for (int b = 0; b < 256; ++b) {
      cache.of[b] = 0;
      for (int k = 0; k < 4; ++k)
        cache.of[b] |= static_cast<uint64_t>(votes[(b >> (2 * k)) & 3]) << (16 * k);
    }
    memcpy(cache.votes, votes, sizeof(cache.votes));
  }
  return cache;
}

// Votes equal to the field values (the default 0, 1, 2, 3): a cell's 32
// two-bit fields are summed side by side in one 64-bit word, four bits a
// class for five features, then eight bits for 85, then into the counts.
// One table at a time keeps its sums in registers; the sums are exact, so
// the counts are those of one vote at a time.
namespace intmatcher_swar {
constexpr uint64_t kPairs = 0x3333333333333333ull;
constexpr uint64_t kNibbles = 0x0F0F0F0F0F0F0F0Full;
constexpr int kFeatureBlock = 256;

inline void spill_lanes(uint64_t even_lo, uint64_t even_hi, uint64_t odd_lo, uint64_t odd_hi, int32_t* counts) {
  // Byte b of even_lo is class 4b, of odd_lo 4b + 1, of even_hi 4b + 2, of odd_hi 4b + 3.
  for (int b = 0; b < 8; ++b, even_lo >>= 8, even_hi >>= 8, odd_lo >>= 8, odd_hi >>= 8) {
    counts[4 * b] += static_cast<int32_t>(even_lo & 0xFF);
    counts[4 * b + 1] += static_cast<int32_t>(odd_lo & 0xFF);
    counts[4 * b + 2] += static_cast<int32_t>(even_hi & 0xFF);
    counts[4 * b + 3] += static_cast<int32_t>(odd_hi & 0xFF);
  }
}

// A feature's cell in a pruner table (its first word; stride words a cell).
inline uint32_t pruner_cell(const INTEGER_FEATURE& f, int stride) {
  const int x = (3 * f.x) >> 5, y = (3 * f.y) >> 5, d = (3 * f.direction) >> 5;
  return static_cast<uint32_t>(((x * NUM_CP_BUCKETS + y) * NUM_CP_BUCKETS + d) * stride);
}

void add_field_votes(const INTEGER_TEMPLATES* templates, int tables, int n, const INTEGER_FEATURE* features,
                     int32_t* counts) {
  static_assert(CLASSES_PER_PRUNER == 32 && WERDS_PER_CP_VECTOR == 2, "a cell is one 64-bit word");
  uint32_t cells[kFeatureBlock];
  for (int first = 0; first < n; first += kFeatureBlock) {
    const int m = n - first < kFeatureBlock ? n - first : kFeatureBlock;
    for (int i = 0; i < m; ++i) cells[i] = pruner_cell(features[first + i], WERDS_PER_CP_VECTOR);
    for (int t = 0; t < tables; ++t) {
      const CLASS_PRUNER_TABLE* table = templates->class_pruners[t];
      if (!table) continue;
      const uint32_t* words = &(*table)[0][0][0][0];
      int32_t* table_counts = counts + t * CLASSES_PER_PRUNER;
      for (int i = 0; i < m;) {
        uint64_t even_lo = 0, even_hi = 0, odd_lo = 0, odd_hi = 0;
        const int bytes_end = m - i < 85 ? m : i + 85;  // 85 * 3 fits a byte
        while (i < bytes_end) {
          uint64_t even = 0, odd = 0;  // nibble j: class 2j, class 2j + 1
          const int nibbles_end = bytes_end - i < 5 ? bytes_end : i + 5;  // 5 * 3 fits a nibble
          for (; i < nibbles_end; ++i) {
            uint64_t cell;
            memcpy(&cell, words + cells[i], sizeof cell);
            even += cell & kPairs;
            odd += (cell >> 2) & kPairs;
          }
          even_lo += even & kNibbles;
          even_hi += (even >> 4) & kNibbles;
          odd_lo += odd & kNibbles;
          odd_hi += (odd >> 4) & kNibbles;
        }
        spill_lanes(even_lo, even_hi, odd_lo, odd_hi, table_counts);
      }
    }
  }
}
// The same sums four tables at a time from the templates' side-by-side
// groups: one 32-byte load a feature serves four tables (four cache lines
// fewer), each 64-bit lane summed as above.
__attribute__((target("avx2"))) void add_grouped_field_votes(const INTEGER_TEMPLATES* templates, int tables, int n,
                                                             const INTEGER_FEATURE* features, int32_t* counts) {
  const __m256i pairs = _mm256_set1_epi64x(static_cast<long long>(kPairs));
  const __m256i nibbles = _mm256_set1_epi64x(static_cast<long long>(kNibbles));
  const int groups = (tables + 3) / 4;
  uint32_t cells[kFeatureBlock];
  for (int first = 0; first < n; first += kFeatureBlock) {
    const int m = n - first < kFeatureBlock ? n - first : kFeatureBlock;
    for (int i = 0; i < m; ++i) cells[i] = pruner_cell(features[first + i], 4);
    for (int g = 0; g < groups; ++g) {
      const uint64_t* group = PrunerGroupLane(templates, 4 * g);
      for (int i = 0; i < m;) {
        __m256i even_lo = _mm256_setzero_si256(), even_hi = even_lo, odd_lo = even_lo, odd_hi = even_lo;
        const int bytes_end = m - i < 85 ? m : i + 85;
        while (i < bytes_end) {
          __m256i even = _mm256_setzero_si256(), odd = even;
          const int nibbles_end = bytes_end - i < 5 ? bytes_end : i + 5;
          for (; i < nibbles_end; ++i) {
            const __m256i cell = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + cells[i]));
            even = _mm256_add_epi64(even, _mm256_and_si256(cell, pairs));
            odd = _mm256_add_epi64(odd, _mm256_and_si256(_mm256_srli_epi64(cell, 2), pairs));
          }
          even_lo = _mm256_add_epi64(even_lo, _mm256_and_si256(even, nibbles));
          even_hi = _mm256_add_epi64(even_hi, _mm256_and_si256(_mm256_srli_epi64(even, 4), nibbles));
          odd_lo = _mm256_add_epi64(odd_lo, _mm256_and_si256(odd, nibbles));
          odd_hi = _mm256_add_epi64(odd_hi, _mm256_and_si256(_mm256_srli_epi64(odd, 4), nibbles));
        }
        alignas(32) uint64_t el[4], eh[4], ol[4], oh[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(el), even_lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(eh), even_hi);
        _mm256_store_si256(reinterpret_cast<__m256i*>(ol), odd_lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(oh), odd_hi);
        for (int j = 0; j < 4; ++j) {
          const int t = 4 * g + j;
          // A missing table's lanes are zero; it is passed over as above.
          if (t < tables && templates->class_pruners[t])
            spill_lanes(el[j], eh[j], ol[j], oh[j], counts + t * CLASSES_PER_PRUNER);
        }
      }
    }
  }
}
}  // namespace intmatcher_swar

// The corrections and adjusted counts of classes [0, end) eight at a time
// where the votes are the field values (so the norm term's * 3 / 3 is
// itself); the best adjusted count of a class not a fragment, from `best`.
// The few-features division is made in doubles: both terms are positive
// and the dividend below 2^31, so the truncated quotient is the integer one.
__attribute__((target("avx2"))) static int32_t adjust_field_counts_wide(int end, int n, const uint16_t* expected_counts,
                                                                        const uint8_t* marks,
                                                                        const uint8_t* norm_factors,
                                                                        int norm_multiplier, int few_factor,
                                                                        int32_t* counts, int32_t* adjusted,
                                                                        int32_t best) {
  const __m256i features = _mm256_set1_epi32(n), few = _mm256_set1_epi32(few_factor * n);
  const __m256i one = _mm256_set1_epi32(1), two = _mm256_set1_epi32(2), multiplier = _mm256_set1_epi32(norm_multiplier);
  __m256i top = _mm256_set1_epi32(best);
  for (int c = 0; c + 8 <= end; c += 8) {
    __m256i count = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + c));
    if (expected_counts) {
      const __m256i expected =
          _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(expected_counts + c)));
      const __m256i short_of = _mm256_cmpgt_epi32(expected, features);
      if (!_mm256_testz_si256(short_of, short_of)) {
        const __m256i missing = _mm256_sub_epi32(expected, features);
        const __m256i dividend = _mm256_and_si256(_mm256_mullo_epi32(count, missing), short_of);
        const __m256i divisor = _mm256_blendv_epi8(one, _mm256_add_epi32(missing, few), short_of);
        const __m128i low = _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(dividend)),
                                                              _mm256_cvtepi32_pd(_mm256_castsi256_si128(divisor))));
        const __m128i high =
            _mm256_cvttpd_epi32(_mm256_div_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(dividend, 1)),
                                              _mm256_cvtepi32_pd(_mm256_extracti128_si256(divisor, 1))));
        count = _mm256_sub_epi32(count, _mm256_set_m128i(high, low));  // 0 where not short
      }
    }
    const __m256i mark = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(marks + c)));
    count = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(mark, one), one), count);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + c), count);
    __m256i norm = _mm256_setzero_si256();
    if (norm_factors)
      norm = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(norm_factors + c)));
    const __m256i value = _mm256_sub_epi32(count, _mm256_srai_epi32(_mm256_mullo_epi32(norm, multiplier), 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(adjusted + c), value);
    top = _mm256_max_epi32(top, _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(mark, two), two), value));
  }
  alignas(32) int32_t lanes[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), top);
  for (int k = 0; k < 8; ++k) best = lanes[k] > best ? lanes[k] : best;
  return best;
}

// The classes of [0, end) at or above the threshold into the 1-based sort
// arrays, in class order, eight compared at a time.
__attribute__((target("avx2"))) static int list_kept_wide(int end, const int32_t* adjusted, int32_t threshold,
                                                          int32_t* keys, int32_t* ids, int kept) {
  const __m256i below = _mm256_set1_epi32(threshold - 1);
  for (int c = 0; c + 8 <= end; c += 8) {
    const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(adjusted + c));
    for (unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(value, below))));
         bits; bits &= bits - 1) {
      const int at = c + __builtin_ctz(bits);
      ++kept;
      keys[kept] = adjusted[at];
      ids[kept] = at;
    }
  }
  return kept;
}

// One switch for the pruner's and the match's roads: the pruner's eight-
// and four-table steps are taken on the wide road, its plain code otherwise.
static std::atomic<int> intmatcher_evidence_road{-1};  // -1: not yet asked of the processor

static EVIDENCE_ROAD evidence_road() {
  int road = intmatcher_evidence_road.load(std::memory_order_relaxed);
  if (road < 0) {
    road = __builtin_cpu_supports("avx2") ? WIDE_EVIDENCE : NARROW_EVIDENCE;
    intmatcher_evidence_road.store(road, std::memory_order_relaxed);
  }
  return static_cast<EVIDENCE_ROAD>(road);
}

EVIDENCE_ROAD SetEvidenceRoad(EVIDENCE_ROAD road) {
  const EVIDENCE_ROAD was = evidence_road();
  if (road == WIDE_EVIDENCE && !__builtin_cpu_supports("avx2")) road = NARROW_EVIDENCE;
  if (road != SCALAR_EVIDENCE && road != WIDE_EVIDENCE) road = NARROW_EVIDENCE;
  intmatcher_evidence_road.store(road, std::memory_order_relaxed);
  return was;
}

static bool pruner_wide() { return evidence_road() == WIDE_EVIDENCE; }

int PruneClasses(const Classifier* classifier, INT_MATCHER* matcher, const INTEGER_TEMPLATES* templates,
                 int16_t feature_count, const INTEGER_FEATURE* features, const uint8_t* norm_factors,
                 const uint16_t* expected_counts, PRUNER_RESULT* results) {
  const CLASSIFY_SETTINGS* settings = matcher->settings;
  int class_count = templates->class_count;
  if (class_count > MAX_NUM_CLASSES) class_count = MAX_NUM_CLASSES;
  int32_t* counts = matcher->class_counts;
  int tables = templates->pruner_count;
  if (tables > MAX_NUM_CLASS_PRUNERS) tables = MAX_NUM_CLASS_PRUNERS;
  memset(counts, 0, sizeof(int32_t) * static_cast<size_t>(tables * CLASSES_PER_PRUNER > class_count
                                                             ? tables * CLASSES_PER_PRUNER
                                                             : class_count));
  const int32_t* votes = matcher->vote_values;
  int n = feature_count;
  bool small_votes = n <= kMaxIntFeatures;
  for (int i = 0; i < 4; ++i) small_votes = small_votes && votes[i] >= 0 && votes[i] <= kMaxLaneVote;
  const bool field_votes = votes[0] == 0 && votes[1] == 1 && votes[2] == 2 && votes[3] == 3;
  const bool wide_road = pruner_wide();  // read once: both steps on one road
  if (field_votes && templates->pruner_groups && tables == templates->pruner_count && wide_road) {
    intmatcher_swar::add_grouped_field_votes(templates, tables, n, features, counts);
  } else if (field_votes) {
    intmatcher_swar::add_field_votes(templates, tables, n, features, counts);
  } else if (small_votes) {
    // Four classes' votes per table byte, added in 16-bit lanes: the sums
    // stay below 2^16 (at most 512 features of at most 127 votes).
    const ByteVotes& expand = byte_votes(votes);
    uint64_t* lanes = matcher->vote_lanes;
    memset(lanes, 0, sizeof(uint64_t) * static_cast<size_t>(tables) * (CLASSES_PER_PRUNER / 4));
    for (int f = 0; f < n; ++f) {
      int x = (3 * features[f].x) >> 5, y = (3 * features[f].y) >> 5, d = (3 * features[f].direction) >> 5;
      for (int t = 0; t < tables; ++t) {
        const CLASS_PRUNER_TABLE* table = templates->class_pruners[t];
        if (!table) continue;
        const uint32_t* cell = (*table)[x][y][d];
        uint64_t* lane = lanes + t * (CLASSES_PER_PRUNER / 4);
        for (int w = 0; w < WERDS_PER_CP_VECTOR; ++w, lane += 4) {
          uint32_t word = cell[w];
          if (word == 0 && votes[0] == 0) continue;
          lane[0] += expand.of[word & 0xFF];
          lane[1] += expand.of[(word >> 8) & 0xFF];
          lane[2] += expand.of[(word >> 16) & 0xFF];
          lane[3] += expand.of[word >> 24];
        }
      }
    }
    for (int t = 0; t < tables; ++t)
      for (int q = 0; q < CLASSES_PER_PRUNER / 4; ++q) {
        uint64_t v = lanes[t * (CLASSES_PER_PRUNER / 4) + q];
        int32_t* base = counts + t * CLASSES_PER_PRUNER + 4 * q;
        for (int k = 0; k < 4; ++k) base[k] += static_cast<int32_t>((v >> (16 * k)) & 0xFFFF);
      }
  } else {
    for (int f = 0; f < n; ++f) {
      int x = (3 * features[f].x) >> 5, y = (3 * features[f].y) >> 5, d = (3 * features[f].direction) >> 5;
      for (int t = 0; t < tables; ++t) {
        const CLASS_PRUNER_TABLE* table = templates->class_pruners[t];
        if (!table) continue;
        const uint32_t* cell = (*table)[x][y][d];
        for (int w = 0; w < WERDS_PER_CP_VECTOR; ++w) {
          uint32_t word = cell[w];
          int32_t* base = counts + t * CLASSES_PER_PRUNER + 16 * w;
          if (votes[0] == 0) {
            for (int k = 0; word != 0; ++k, word >>= 2) base[k] += votes[word & 3];
          } else {
            for (int k = 0; k < 16; ++k, word >>= 2) base[k] += votes[word & 3];
          }
        }
      }
    }
  }
  if (class_count < 1) return 0;

  const CHAR_CODE_SET* set = nullptr;
  if (classifier) set = classifier->current_char_set ? classifier->current_char_set : &classifier->char_set;
  if (set && set->slot_count == 0) set = nullptr;
  const bool skip_fragments = settings->pruner_skip_fragments;
  const int norm_multiplier = settings->pruner_norm_multiplier;
  int32_t vote3 = votes[3];
  int32_t* adjusted = matcher->adjusted_counts;
  int32_t best = 0;
  // The slots' flags as a byte a class, made again when the set's flags
  // change (the static and adapted templates ask for different counts of
  // classes of one set, so the marks cover the larger).
  constexpr uint8_t kRefused = 1, kFragment = 2;
  uint8_t* marks = matcher->class_marks;
  const uint64_t version = set ? set->flags_version : 0;
  if (version == 0 || matcher->marks_version != version || matcher->marks_skip_fragments != skip_fragments ||
      matcher->marks_classes < class_count) {
    int covered = set && set->slot_count > class_count ? set->slot_count : class_count;
    if (covered > MAX_NUM_CLASSES) covered = MAX_NUM_CLASSES;
    for (int c = 0; c < covered; ++c) {
      const bool known = set && c < set->slot_count;
      const bool fragment = known && set->slots[c].fragment;
      marks[c] = static_cast<uint8_t>(((!known || !set->slots[c].enabled || (skip_fragments && fragment)) ? kRefused : 0) |
                                      (fragment ? kFragment : 0));
    }
    matcher->marks_version = version;
    matcher->marks_classes = covered;
    matcher->marks_skip_fragments = skip_fragments;
  }
  // One pass a class: its count's corrections, then its adjusted count.
  // Field votes are at least 0 and at most 3 a feature, which the wide
  // road's exact division needs.
  const int few_factor = settings->pruner_few_features_factor;
  const bool wide = field_votes && few_factor >= 0 && n <= kMaxIntFeatures && wide_road;
  const int wide_end = wide ? class_count & ~7 : 0;
  if (wide)
    best = adjust_field_counts_wide(wide_end, n, expected_counts, marks, norm_factors, norm_multiplier, few_factor,
                                    counts, adjusted, best);
  for (int c = wide_end; c < class_count; ++c) {
    int expected = expected_counts ? expected_counts[c] : 0;
    if (n < expected) {
      int32_t missing = expected - n;
      counts[c] -= counts[c] * missing / (missing + settings->pruner_few_features_factor * n);
    }
    const bool fragment = marks[c] & kFragment;
    if (marks[c] & kRefused) counts[c] = 0;
    int norm = norm_factors ? norm_factors[c] : 0;
    adjusted[c] = counts[c] - (((norm * norm_multiplier) >> 8) * vote3) / 3;
    if (adjusted[c] > best && !fragment) best = adjusted[c];
  }
  int32_t threshold = (best * settings->pruner_threshold_fraction) >> 8;
  if (threshold < 1) threshold = 1;
  int kept = wide ? list_kept_wide(wide_end, adjusted, threshold, matcher->sort_keys, matcher->sort_ids, 0) : 0;
  for (int c = wide_end; c < class_count; ++c) {
    if (adjusted[c] >= threshold) {
      ++kept;
      matcher->sort_keys[kept] = adjusted[c];
      matcher->sort_ids[kept] = c;
    }
  }
  if (kept == 0) return 0;
  sort2(kept, matcher->sort_keys, matcher->sort_ids);
  double full = static_cast<double>(vote3) * n;
  for (int k = 0; k < kept; ++k) {
    int from = kept - k;
    results[k].class_id = matcher->sort_ids[from];
    results[k].pruner_rating = full > 0 ? 1.0f - static_cast<float>(matcher->sort_keys[from]) / static_cast<float>(full) : 1.0f;
  }
  return kept;
}

// ---- prototype evidence ----------------------------------------------------

static int proto_slots(const INTEGER_CLASS* cls, int proto) {
  int length = cls->proto_lengths ? cls->proto_lengths[proto] : 0;
  // A long prototype keeps its best evidences only as far as its slots go.
  return length > MAX_PROTO_EVIDENCE_SLOTS ? MAX_PROTO_EVIDENCE_SLOTS : length;
}

static int class_sets(const INTEGER_CLASS* cls) {
  return cls->proto_set_count > MAX_NUM_PROTO_SETS ? MAX_NUM_PROTO_SETS : cls->proto_set_count;
}

static int class_configs(const INTEGER_CLASS* cls) {
  return cls->config_count > MAX_NUM_CONFIGS ? MAX_NUM_CONFIGS : cls->config_count;
}

static constexpr int one_complement_abs(int32_t value) { return value < 0 ? -value - 1 : value; }

// Eight configuration bits as eight all-ones or all-zero bytes: a
// prototype's evidence goes into every configuration it belongs to with a
// few byte-wise maxima instead of one step per configuration.
struct ByteMasks {
  uint64_t of[256];
  ByteMasks() {
    for (int b = 0; b < 256; ++b) {
      of[b] = 0;
      for (int i = 0; i < 8; ++i)
        if (b & (1 << i)) of[b] |= 0xFFull << (8 * i);
    }
  }
};
static const ByteMasks kByteMasks;

// The direction term of a feature's distance from a prototype, squared, by
// the byte difference of their directions: one load a prototype hit.
namespace intmatcher_detail {
// Made at compile time, so no static initialiser runs before it.
struct DirectionSquares {
  uint32_t of[256];
  constexpr DirectionSquares() : of() {
    for (int d = 0; d < 256; ++d) {
      int32_t m = 256 * static_cast<int8_t>(static_cast<uint8_t>(d));
      m = one_complement_abs(m);
      if (m > 16383) m = 16383;
      of[d] = static_cast<uint32_t>(m * m);
    }
  }
};
static constexpr DirectionSquares kDirectionSquares{};
}  // namespace intmatcher_detail

static void clear_scratch(const INTEGER_CLASS* cls, EVIDENCE_SCRATCH* scratch) {
  memset(scratch->summed_evidence, 0, sizeof(int32_t) * static_cast<size_t>(class_configs(cls)));
  // The match leaves both zero; a list leaves its last feature's evidence.
  memset(scratch->feature_evidence, 0, sizeof(scratch->feature_evidence));
  memset(scratch->recent_evidence, 0, sizeof(scratch->recent_evidence));
  // Only the rows an earlier class reached can hold anything (the matcher
  // starts zeroed); whole rows, as slots past a prototype's length are
  // never read.
  for (int s = 0; s < MAX_NUM_PROTO_SETS; ++s) {
    static_assert(MAX_PROTO_EVIDENCE_SLOTS == 32, "two 16-byte halves a row");
    for (uint64_t r = scratch->reached[s]; r; r &= r - 1) {
      __m128i* row = reinterpret_cast<__m128i*>(scratch->proto_evidence[PROTOS_PER_PROTO_SET * s + __builtin_ctzll(r)]);
      _mm_storeu_si128(row, _mm_setzero_si128());
      _mm_storeu_si128(row + 1, _mm_setzero_si128());
    }
    scratch->reached[s] = 0;
  }
}

// The whole row: clear_scratch zeroes it and only the first proto_slots
// bytes are ever written.
static int proto_evidence_sum(const EVIDENCE_SCRATCH* scratch, int k) {
  static_assert(MAX_PROTO_EVIDENCE_SLOTS == 32, "two 16-byte halves a row");
  const __m128i zero = _mm_setzero_si128();
  const __m128i* row = reinterpret_cast<const __m128i*>(scratch->proto_evidence[k]);
  const __m128i sums = _mm_add_epi64(_mm_sad_epu8(_mm_loadu_si128(row), zero),
                                     _mm_sad_epu8(_mm_loadu_si128(row + 1), zero));
  return _mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4);
}

// A prototype's 64 configuration bits, configuration 0 the lowest (the two
// words' order is the machine's: asserted little-endian).
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "configuration word 0 holds the low bits");
static inline uint64_t proto_configs(const INTEGER_PROTO& proto) {
  static_assert(sizeof proto.configs == sizeof(uint64_t), "a prototype's configurations in one 64-bit word");
  uint64_t configs;
  memcpy(&configs, proto.configs, sizeof configs);
  return configs;
}

// No lengths read as all zero, without a test a prototype.
static const uint8_t kNoProtoLengths[MAX_NUM_PROTOS] = {};
static const uint8_t* lengths_of(const INTEGER_CLASS* cls) {
  return cls->proto_lengths ? cls->proto_lengths : kNoProtoLengths;
}

// A feature's evidence goes into its configurations' bytes and is then
// added to their sums: with 16-byte steps anywhere, with 32-byte ones where
// the processor has them; the same sums either way.
namespace intmatcher_detail {
struct NarrowEvidence {
  static_assert(MAX_NUM_CONFIGS == 64, "eight bytes of configurations");
  // A feature's evidence and the recent sums, in the scratch (the lists
  // read the feature's evidence there).
  struct Sums {
    EVIDENCE_SCRATCH* scratch;
    uint64_t wanted;
    Sums(EVIDENCE_SCRATCH* in, uint64_t wanted_configs) : scratch(in), wanted(wanted_configs) {}
    // The evidence into the prototype's wanted configurations; false when
    // it has none.
    bool raise(const INTEGER_PROTO& proto, uint8_t evidence) {
      const uint64_t config_bits = proto_configs(proto) & wanted;
      if (!config_bits) return false;
      NarrowEvidence::raise(scratch->feature_evidence, config_bits, evidence);
      return true;
    }
    void clear() { NarrowEvidence::clear(scratch->feature_evidence); }
    void add(int configs) { NarrowEvidence::add(scratch->recent_evidence, scratch->feature_evidence, configs); }
    void flush(int32_t* summed, int configs) { NarrowEvidence::flush(summed, scratch->recent_evidence, configs); }
  };
  static inline void raise(uint8_t* evidence_of, uint64_t config_bits, uint8_t evidence) {
    const __m128i value = _mm_set1_epi8(static_cast<char>(evidence));
    for (int group = 0; group < MAX_NUM_CONFIGS / 16; ++group, config_bits >>= 16) {
      if (!(config_bits & 0xFFFF)) continue;
      __m128i mask = _mm_set_epi64x(static_cast<long long>(kByteMasks.of[(config_bits >> 8) & 0xFF]),
                                    static_cast<long long>(kByteMasks.of[config_bits & 0xFF]));
      __m128i* at = reinterpret_cast<__m128i*>(evidence_of + 16 * group);
      _mm_storeu_si128(at, _mm_max_epu8(_mm_loadu_si128(at), _mm_and_si128(value, mask)));
    }
  }
  // The feature's evidence into the recent sums, leaving its bytes zero for
  // the next feature.
  static inline void add(uint16_t* recent, uint8_t* evidence_of, int configs) {
    const __m128i zero = _mm_setzero_si128();
    for (int group = 0; group < (configs + 15) >> 4; ++group) {
      __m128i* at = reinterpret_cast<__m128i*>(evidence_of + 16 * group);
      const __m128i e = _mm_loadu_si128(at);
      _mm_storeu_si128(at, zero);
      __m128i* sums = reinterpret_cast<__m128i*>(recent + 16 * group);
      _mm_storeu_si128(sums, _mm_add_epi16(_mm_loadu_si128(sums), _mm_unpacklo_epi8(e, zero)));
      _mm_storeu_si128(sums + 1, _mm_add_epi16(_mm_loadu_si128(sums + 1), _mm_unpackhi_epi8(e, zero)));
    }
  }
  static inline void flush(int32_t* summed, uint16_t* recent, int configs) {
    for (int j = 0; j < configs; ++j) summed[j] += recent[j];
    memset(recent, 0, sizeof(uint16_t) * static_cast<size_t>(configs));
  }
  // A prototype's evidence sum into each configuration of `bits`: a byte of
  // configurations at a time (a prototype belongs to some 27 configurations
  // of five bytes on the English data).
  static inline void add_to_configs(int32_t* summed, uint64_t bits, int32_t sum) {
    const __m128i value = _mm_set1_epi32(sum);
    const __m128i low = _mm_setr_epi32(1, 2, 4, 8), high = _mm_setr_epi32(16, 32, 64, 128);
    while (bits) {
      const int group = __builtin_ctzll(bits) >> 3;
      const __m128i byte = _mm_set1_epi32(static_cast<int>((bits >> (8 * group)) & 0xFF));
      bits &= ~(0xFFull << (8 * group));
      __m128i* at = reinterpret_cast<__m128i*>(summed + 8 * group);
      const __m128i add_low = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(byte, low), low), value);
      const __m128i add_high = _mm_and_si128(_mm_cmpeq_epi32(_mm_and_si128(byte, high), high), value);
      _mm_storeu_si128(at, _mm_add_epi32(_mm_loadu_si128(at), add_low));
      _mm_storeu_si128(at + 1, _mm_add_epi32(_mm_loadu_si128(at + 1), add_high));
    }
  }
  // Each reached prototype's best evidences into its configurations' sums;
  // rows no feature reached are 0 and add nothing.
  static inline void add_reached(const INTEGER_CLASS* cls, uint64_t wanted, EVIDENCE_SCRATCH* scratch) {
    for (int s = 0; s < MAX_NUM_PROTO_SETS; ++s) {
      for (uint64_t r = scratch->reached[s]; r; r &= r - 1) {
        const int b = __builtin_ctzll(r);
        const INTEGER_PROTO& proto = cls->proto_sets[s]->protos[b];  // reached, so the set exists
        const int sum = proto_evidence_sum(scratch, PROTOS_PER_PROTO_SET * s + b);
        if (sum == 0) continue;
        add_to_configs(scratch->summed_evidence, proto_configs(proto) & wanted,
                       sum);
      }
    }
  }
  // Into a prototype's descending slots, whose last (slots[length - 1]) is
  // below the evidence: before the first smaller one, the last dropping out;
  // found from the end, where small evidences land.
  static inline void insert(uint8_t* slots, int length, uint8_t evidence) {
    int at = length - 1;
    for (; at > 0 && slots[at - 1] < evidence; --at) slots[at] = slots[at - 1];
    slots[at] = evidence;
  }
  // All of them: the bytes past the class's configurations are never read.
  static inline void clear(uint8_t* evidence_of) {
    for (int group = 0; group < MAX_NUM_CONFIGS / 16; ++group)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(evidence_of + 16 * group), _mm_setzero_si128());
  }
};

struct WideEvidence {
  static_assert(MAX_NUM_CONFIGS == 64, "two 32-byte halves of configurations");
  // A feature's evidence (configurations 0-31, 32-63) and the recent sums
  // (16 configurations each) held in registers over the class's features.
  struct Sums {
    __m256i low, high;
    __m256i recent0, recent1, recent2, recent3;
    __m256i wanted;  // the wanted configurations' 64 bits in each lane
    __attribute__((target("avx2"))) Sums(EVIDENCE_SCRATCH*, uint64_t wanted_configs)
        : low(_mm256_setzero_si256()),
          high(_mm256_setzero_si256()),
          recent0(_mm256_setzero_si256()),
          recent1(_mm256_setzero_si256()),
          recent2(_mm256_setzero_si256()),
          recent3(_mm256_setzero_si256()),
          wanted(_mm256_set1_epi64x(static_cast<long long>(wanted_configs))) {}
    // Both halves from one broadcast of the 64 bits, without a branch on
    // the halves: most prototypes have configurations in both. The bits are broadcast
    // straight from the record (a load, no scalar steps before it).
    __attribute__((target("avx2"))) bool raise(const INTEGER_PROTO& proto, uint8_t evidence) {
      const __m256i bits =
          _mm256_and_si256(_mm256_set1_epi64x(static_cast<long long>(proto_configs(proto))), wanted);
      if (_mm256_testz_si256(bits, bits)) return false;
      const __m256i value = _mm256_set1_epi8(static_cast<char>(evidence));
      // Byte j of the low half takes bit j of the bits: their byte j / 8,
      // then bit j % 8 of it; the high half from bytes 4 to 7.
      const __m256i spread_low = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 3, 3, 3, 3);
      const __m256i spread_high = _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6,
                                                   6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
      const __m256i select = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ull));
      const __m256i in_low = _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread_low), select), select);
      const __m256i in_high =
          _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(bits, spread_high), select), select);
      low = _mm256_max_epu8(low, _mm256_and_si256(value, in_low));
      high = _mm256_max_epu8(high, _mm256_and_si256(value, in_high));
      return true;
    }
    // The bytes past the class's configurations are zero (raise takes only
    // wanted ones), so all four groups are added.
    __attribute__((target("avx2"))) void add(int) {
      recent0 = _mm256_add_epi16(recent0, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(low)));
      recent1 = _mm256_add_epi16(recent1, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(low, 1)));
      recent2 = _mm256_add_epi16(recent2, _mm256_cvtepu8_epi16(_mm256_castsi256_si128(high)));
      recent3 = _mm256_add_epi16(recent3, _mm256_cvtepu8_epi16(_mm256_extracti128_si256(high, 1)));
      low = high = _mm256_setzero_si256();
    }
    __attribute__((target("avx2"))) static void flush_group(int32_t* summed, __m256i recent) {
      __m256i* at = reinterpret_cast<__m256i*>(summed);
      _mm256_storeu_si256(at, _mm256_add_epi32(_mm256_loadu_si256(at),
                                               _mm256_cvtepu16_epi32(_mm256_castsi256_si128(recent))));
      _mm256_storeu_si256(at + 1, _mm256_add_epi32(_mm256_loadu_si256(at + 1),
                                                   _mm256_cvtepu16_epi32(_mm256_extracti128_si256(recent, 1))));
    }
    __attribute__((target("avx2"))) void flush(int32_t* summed, int) {
      flush_group(summed, recent0);
      flush_group(summed + 16, recent1);
      flush_group(summed + 32, recent2);
      flush_group(summed + 48, recent3);
      recent0 = recent1 = recent2 = recent3 = _mm256_setzero_si256();
    }
  };
  // Lane i of `select` is bit i of a byte of configurations: the sum where
  // the bit is set.
  __attribute__((target("avx2"))) static inline __m256i add_where(__m256i sums, __m256i bits, __m256i select,
                                                                 __m256i value) {
    return _mm256_add_epi32(sums, _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(bits, select), select), value));
  }
  // All 64 configurations' sums held in registers over the reached
  // prototypes, every byte of each prototype's configurations without a
  // branch (a prototype belongs to some five bytes of them).
  __attribute__((target("avx2"))) static inline void add_reached(const INTEGER_CLASS* cls, uint64_t wanted,
                                                                 EVIDENCE_SCRATCH* scratch) {
    static_assert(MAX_NUM_CONFIGS == 64, "eight groups of eight sums");
    __m256i* at = reinterpret_cast<__m256i*>(scratch->summed_evidence);
    __m256i s0 = _mm256_loadu_si256(at), s1 = _mm256_loadu_si256(at + 1), s2 = _mm256_loadu_si256(at + 2),
            s3 = _mm256_loadu_si256(at + 3), s4 = _mm256_loadu_si256(at + 4), s5 = _mm256_loadu_si256(at + 5),
            s6 = _mm256_loadu_si256(at + 6), s7 = _mm256_loadu_si256(at + 7);
    const __m256i select0 = _mm256_setr_epi32(1 << 0, 1 << 1, 1 << 2, 1 << 3, 1 << 4, 1 << 5, 1 << 6, 1 << 7);
    const __m256i select1 = _mm256_slli_epi32(select0, 8), select2 = _mm256_slli_epi32(select0, 16),
                  select3 = _mm256_slli_epi32(select0, 24);
    for (int s = 0; s < MAX_NUM_PROTO_SETS; ++s) {
      for (uint64_t r = scratch->reached[s]; r; r &= r - 1) {
        const int b = __builtin_ctzll(r);
        const INTEGER_PROTO& proto = cls->proto_sets[s]->protos[b];  // reached, so the set exists
        const int sum = proto_evidence_sum(scratch, PROTOS_PER_PROTO_SET * s + b);
        const uint64_t bits = proto_configs(proto) & wanted;
        if (sum == 0 || bits == 0) continue;
        const __m256i value = _mm256_set1_epi32(sum);
        const __m256i low = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(bits)));
        const __m256i high = _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(bits >> 32)));
        s0 = add_where(s0, low, select0, value);
        s1 = add_where(s1, low, select1, value);
        s2 = add_where(s2, low, select2, value);
        s3 = add_where(s3, low, select3, value);
        s4 = add_where(s4, high, select0, value);
        s5 = add_where(s5, high, select1, value);
        s6 = add_where(s6, high, select2, value);
        s7 = add_where(s7, high, select3, value);
      }
    }
    _mm256_storeu_si256(at, s0);
    _mm256_storeu_si256(at + 1, s1);
    _mm256_storeu_si256(at + 2, s2);
    _mm256_storeu_si256(at + 3, s3);
    _mm256_storeu_si256(at + 4, s4);
    _mm256_storeu_si256(at + 5, s5);
    _mm256_storeu_si256(at + 6, s6);
    _mm256_storeu_si256(at + 7, s7);
  }
  // The whole row at once. In a descending row, slot j after the insertion
  // is the larger of slot j and the smaller of slot j - 1 and the evidence
  // (slot -1 counting as 255): the slots at least the evidence stay, the
  // evidence goes after them, the smaller ones move up one and the last
  // drops out; the slots past the length stay zero.
  __attribute__((target("avx2"))) static inline void insert(uint8_t* slots, int length, uint8_t evidence) {
    static_assert(MAX_PROTO_EVIDENCE_SLOTS == 32, "one 32-byte row");
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                           21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i first = _mm256_setr_epi8(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                           0, 0, 0, 0, 0, 0, 0);
    __m256i* at = reinterpret_cast<__m256i*>(slots);
    const __m256i row = _mm256_loadu_si256(at);
    // Byte j of `up` is byte j - 1 of the row, byte 0 is 255.
    const __m256i up =
        _mm256_or_si256(_mm256_alignr_epi8(row, _mm256_permute2x128_si256(row, row, 0x08), 15), first);
    const __m256i value = _mm256_set1_epi8(static_cast<char>(evidence));
    const __m256i in_row = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(length)), index);
    const __m256i made = _mm256_max_epu8(row, _mm256_min_epu8(up, value));
    _mm256_storeu_si256(at, _mm256_and_si256(made, in_row));
  }
};

// What every feature's evidence reads of the class, the masks and the
// table, read once a class: the evidence's byte stores could otherwise
// alias them.
struct ClassEvidence {
  int configs;
  uint64_t wanted;  // the class's configurations the mask lets through
  int32_t multiplier_mask;
  int table_shift;
  uint32_t table_mask;
  const uint8_t* proto_lengths;
  // The sets a feature can reach: present, with some prototype of the class
  // the mask lets through; in ascending order, with those prototypes' bits.
  int live;
  uint8_t live_set[MAX_NUM_PROTO_SETS];
  const INTEGER_PROTO_SET* live_protos[MAX_NUM_PROTO_SETS];
  uint64_t live_allowed[MAX_NUM_PROTO_SETS];
  ClassEvidence(const SIMILARITY_TABLE* sim, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                const uint32_t* config_mask) {
    configs = class_configs(cls);
    const uint64_t valid = configs >= 64 ? ~0ull : ((1ull << configs) - 1);
    wanted = (config_mask[0] | (static_cast<uint64_t>(config_mask[1]) << 32)) & valid;
    const int sets = class_sets(cls);
    multiplier_mask = sim->multiplier_mask;
    table_shift = sim->table_shift;
    table_mask = sim->table_mask;
    proto_lengths = lengths_of(cls);
    live = 0;
    for (int s = 0; s < sets; ++s) {
      if (!cls->proto_sets[s]) continue;
      uint64_t allowed = proto_mask[2 * s] | (static_cast<uint64_t>(proto_mask[2 * s + 1]) << 32);
      const int past = cls->proto_count - PROTOS_PER_PROTO_SET * s;  // prototypes of the class in this set
      if (past < PROTOS_PER_PROTO_SET) allowed &= past > 0 ? (1ull << past) - 1 : 0;
      if (!allowed) continue;
      live_set[live] = static_cast<uint8_t>(s);
      live_protos[live] = cls->proto_sets[s];
      live_allowed[live++] = allowed;
    }
  }
};
}  // namespace intmatcher_detail

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a pruner word pair read as one 64-bit word");

// A set's two pruner words at a feature's offset as one: bit b is
// prototype 64 s + b.
static inline uint64_t pruner_bits_at(const INTEGER_PROTO_SET* set, uint16_t offset) {
  uint64_t bits;
  memcpy(&bits, reinterpret_cast<const unsigned char*>(set->pruner) + offset, sizeof bits);
  return bits;
}

static inline void prepare_features(const INTEGER_FEATURE* features, int count, MATCH_FEATURE* out) {
  constexpr int kBucket = WERDS_PER_PP_VECTOR * sizeof(uint32_t);  // bytes of a bucket's words
  for (int f = 0; f < count; ++f) {
    const INTEGER_FEATURE& in = features[f];
    MATCH_FEATURE& to = out[f];
    to.pruner_x = static_cast<uint16_t>(((PRUNER_X * NUM_PP_BUCKETS) + (in.x >> 2)) * kBucket);
    to.pruner_y = static_cast<uint16_t>(((PRUNER_Y * NUM_PP_BUCKETS) + (in.y >> 2)) * kBucket);
    to.pruner_direction = static_cast<uint16_t>(((PRUNER_DIRECTION * NUM_PP_BUCKETS) + (in.direction >> 2)) * kBucket);
    to.x2 = static_cast<int16_t>(2 * (in.x - 128));
    to.y = static_cast<int16_t>(in.y - 128);
    to.direction = in.direction;
    to.spare = 0;
  }
}

// Features made ready a block at a time where a caller has not done it
// for the blob.
constexpr int kPrepareBlock = 64;
// Each feature adds at most 255 to a recent sum.
constexpr int kRecentFeatures = 65535 / 255;

// Evidence of one feature for the class; false when no configuration got
// any (every byte of the feature's evidence is 0). With kSums the
// feature's evidence goes into the recent sums and its bytes are left
// zero; without, they stay for the caller and are cleared first.
template <class Ops, bool kSums, bool kOneSet = false>
static inline __attribute__((always_inline)) bool update_evidence_with(const SIMILARITY_TABLE* sim,
                                                                       const intmatcher_detail::ClassEvidence& of,
                                                                       const MATCH_FEATURE& feature,
                                                                       EVIDENCE_SCRATCH* scratch,
                                                                       typename Ops::Sums& sums,
                                                                       uint64_t* one_set_reached = nullptr) {
  if constexpr (!kSums) sums.clear();
  const int32_t multiplier_mask = of.multiplier_mask;
  const int table_shift = of.table_shift;
  const uint32_t table_mask = of.table_mask;
  const uint8_t* const proto_lengths = of.proto_lengths;
  bool raised = false;
  const int x2 = feature.x2, y = feature.y, T = feature.direction;
  // With one set (three classes in four) its pointer and mask stay in
  // registers over the class's features.
  const int live = kOneSet ? 1 : of.live;
  for (int l = 0; l < live; ++l) {
    const int s = of.live_set[l];
    const INTEGER_PROTO_SET* set = of.live_protos[l];
    uint64_t p = pruner_bits_at(set, feature.pruner_x) & pruner_bits_at(set, feature.pruner_y) &
                 pruner_bits_at(set, feature.pruner_direction) & of.live_allowed[l];
    // Every row the loop below may write: marked once a set, not once a slot.
    if constexpr (kOneSet)
      *one_set_reached |= p;  // a register over the features; the rows' stores may alias the scratch
    else
      scratch->reached[s] |= p;
    while (p) {
      int b = __builtin_ctzll(p);
      p &= p - 1;
      int k = PROTOS_PER_PROTO_SET * s + b;
      const INTEGER_PROTO& proto = set->protos[b];
      int32_t a3 = proto.A * x2 - proto.B * y + 512 * proto.C;
      a3 = one_complement_abs(a3);
      if (a3 > multiplier_mask) a3 = multiplier_mask;
      const uint32_t m2 = intmatcher_detail::kDirectionSquares.of[static_cast<uint8_t>(T - proto.direction)];
      uint32_t index = (static_cast<uint32_t>(a3 * a3) + m2) >> table_shift;
      uint8_t evidence = index > table_mask ? 0 : sim->evidence[index];
      if (evidence == 0) continue;  // a zero changes neither maximum nor slots
      if (sums.raise(proto, evidence)) raised = true;
      uint8_t* slots = scratch->proto_evidence[k];
      int length = proto_lengths[k];
      if (length > MAX_PROTO_EVIDENCE_SLOTS) length = MAX_PROTO_EVIDENCE_SLOTS;
      // The slots run in descending order: nothing goes in below the last.
      if (length == 0 || slots[length - 1] >= evidence) continue;
      Ops::insert(slots, length, evidence);
    }
  }
  if (!raised) return false;  // every configuration's evidence is 0
  if constexpr (kSums) sums.add(of.configs);
  return true;
}

// The lists' road: each feature's evidence stays in feature_evidence.
static bool update_evidence(const SIMILARITY_TABLE* sim, const intmatcher_detail::ClassEvidence& of,
                            const MATCH_FEATURE& feature, EVIDENCE_SCRATCH* scratch) {
  intmatcher_detail::NarrowEvidence::Sums sums(scratch, of.wanted);
  return update_evidence_with<intmatcher_detail::NarrowEvidence, false>(sim, of, feature, scratch, sums);
}

// The evidence of n features into the recent sums (flushed before they
// can overflow); a feature that gave no configuration any is counted.
template <class Ops, bool kOneSet>
static inline __attribute__((always_inline)) void evidence_of_features(const SIMILARITY_TABLE* sim,
                                                                       const intmatcher_detail::ClassEvidence& of,
                                                                       const MATCH_FEATURE* features, int n,
                                                                       EVIDENCE_SCRATCH* scratch,
                                                                       typename Ops::Sums& sums, int* unmatched,
                                                                       int* recent) {
  int none = 0, latest = *recent;
  uint64_t reached = 0;
  for (int f = 0; f < n; ++f) {
    if (!update_evidence_with<Ops, true, kOneSet>(sim, of, features[f], scratch, sums, kOneSet ? &reached : nullptr)) {
      ++none;
    } else if (++latest == kRecentFeatures) {
      sums.flush(scratch->summed_evidence, of.configs);
      latest = 0;
    }
  }
  if constexpr (kOneSet) scratch->reached[of.live_set[0]] |= reached;
  *unmatched += none;
  *recent = latest;
}

// Every feature's evidence for the class (the blob's prepared features, or
// the raw ones made ready here), then each prototype's best ones into its
// configurations' sums; the count of features that gave no configuration
// any.
template <class Ops>
static inline __attribute__((always_inline)) int match_features_with(const SIMILARITY_TABLE* sim,
                                                                     const INTEGER_CLASS* cls,
                                                                     const uint32_t* proto_mask,
                                                                     const uint32_t* config_mask, int count,
                                                                     const MATCH_FEATURE* prepared,
                                                                     const INTEGER_FEATURE* raw,
                                                                     EVIDENCE_SCRATCH* scratch) {
  const intmatcher_detail::ClassEvidence of(sim, cls, proto_mask, config_mask);
  int unmatched = 0, recent = 0;
  typename Ops::Sums sums(scratch, of.wanted);
  MATCH_FEATURE block[kPrepareBlock];
  for (int first = 0; first < count;) {
    const MATCH_FEATURE* features = prepared ? prepared : block;
    const int n = prepared ? count : (count - first < kPrepareBlock ? count - first : kPrepareBlock);
    if (!prepared) prepare_features(raw + first, n, block);
    if (of.live == 1)
      evidence_of_features<Ops, true>(sim, of, features, n, scratch, sums, &unmatched, &recent);
    else
      evidence_of_features<Ops, false>(sim, of, features, n, scratch, sums, &unmatched, &recent);
    first += n;
  }
  sums.flush(scratch->summed_evidence, of.configs);
  Ops::add_reached(cls, of.wanted, scratch);
  return unmatched;
}

static int match_features_narrow(const SIMILARITY_TABLE* sim, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                                 const uint32_t* config_mask, int count, const MATCH_FEATURE* prepared,
                                 const INTEGER_FEATURE* raw, EVIDENCE_SCRATCH* scratch) {
  return match_features_with<intmatcher_detail::NarrowEvidence>(sim, cls, proto_mask, config_mask, count, prepared,
                                                                raw, scratch);
}

__attribute__((target("avx2"))) static int match_features_wide(const SIMILARITY_TABLE* sim, const INTEGER_CLASS* cls,
                                                               const uint32_t* proto_mask,
                                                               const uint32_t* config_mask, int count,
                                                               const MATCH_FEATURE* prepared,
                                                               const INTEGER_FEATURE* raw, EVIDENCE_SCRATCH* scratch) {
  return match_features_with<intmatcher_detail::WideEvidence>(sim, cls, proto_mask, config_mask, count, prepared,
                                                              raw, scratch);
}

// Plain code, one step of the description at a time: the road the other
// two are held to.
static int match_features_scalar(const SIMILARITY_TABLE* sim, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                                 const uint32_t* config_mask, int count, const MATCH_FEATURE* prepared,
                                 const INTEGER_FEATURE* raw, EVIDENCE_SCRATCH* scratch) {
  const int configs = class_configs(cls), sets = class_sets(cls);
  const uint64_t valid = configs >= 64 ? ~0ull : ((1ull << configs) - 1);
  const uint64_t wanted = (config_mask[0] | (static_cast<uint64_t>(config_mask[1]) << 32)) & valid;
  const uint8_t* lengths = lengths_of(cls);
  int unmatched = 0;
  for (int f = 0; f < count; ++f) {
    const int X = prepared ? prepared[f].x2 / 2 + 128 : raw[f].x;
    const int Y = prepared ? prepared[f].y + 128 : raw[f].y;
    const int T = prepared ? prepared[f].direction : raw[f].direction;
    uint8_t* evidence_of = scratch->feature_evidence;
    memset(evidence_of, 0, MAX_NUM_CONFIGS);
    for (int s = 0; s < sets; ++s) {
      const INTEGER_PROTO_SET* set = cls->proto_sets[s];
      if (!set) continue;
      for (int w = 0; w < WERDS_PER_PP_VECTOR; ++w) {
        const uint32_t p = set->pruner[PRUNER_X][X >> 2][w] & set->pruner[PRUNER_Y][Y >> 2][w] &
                           set->pruner[PRUNER_DIRECTION][T >> 2][w] & proto_mask[2 * s + w];
        for (int b = 0; b < 32; ++b) {
          const int k = PROTOS_PER_PROTO_SET * s + 32 * w + b;
          if (!((p >> b) & 1) || k >= cls->proto_count) continue;
          const INTEGER_PROTO& proto = set->protos[32 * w + b];
          int32_t a3 = 2 * proto.A * (X - 128) - proto.B * (Y - 128) + 512 * proto.C;
          a3 = std::min(one_complement_abs(a3), sim->multiplier_mask);
          int32_t m = 2 * 128 * static_cast<int8_t>(static_cast<uint8_t>(T - proto.direction));
          m = std::min(one_complement_abs(m), 16383);
          const uint32_t index = (static_cast<uint32_t>(a3 * a3) + static_cast<uint32_t>(m * m)) >> sim->table_shift;
          const uint8_t evidence = index > sim->table_mask ? 0 : sim->evidence[index];
          const uint64_t in = proto_configs(proto) & wanted;
          for (int j = 0; j < configs; ++j)
            if (((in >> j) & 1) && evidence > evidence_of[j]) evidence_of[j] = evidence;
          // Marked for clear_scratch, like the other roads' rows.
          scratch->reached[s] |= 1ull << (32 * w + b);
          uint8_t* slots = scratch->proto_evidence[k];
          uint8_t carried = evidence;
          for (int i = 0; i < std::min<int>(lengths[k], MAX_PROTO_EVIDENCE_SLOTS) && carried; ++i)
            if (slots[i] < carried) std::swap(slots[i], carried);
        }
      }
    }
    int total = 0;
    for (int j = 0; j < configs; ++j) {
      total += evidence_of[j];
      scratch->summed_evidence[j] += evidence_of[j];
    }
    if (total == 0) ++unmatched;
  }
  memset(scratch->feature_evidence, 0, MAX_NUM_CONFIGS);
  for (int k = 0; k < cls->proto_count && k < MAX_NUM_PROTOS; ++k) {
    const INTEGER_PROTO_SET* set = cls->proto_sets[k / PROTOS_PER_PROTO_SET];
    if (!set) continue;
    const INTEGER_PROTO& proto = set->protos[k % PROTOS_PER_PROTO_SET];
    int sum = 0;
    for (int i = 0; i < std::min<int>(lengths[k], MAX_PROTO_EVIDENCE_SLOTS); ++i) sum += scratch->proto_evidence[k][i];
    const uint64_t in = proto_configs(proto) & wanted;
    for (int j = 0; j < configs; ++j)
      if ((in >> j) & 1) scratch->summed_evidence[j] += sum;
  }
  return unmatched;
}

// The evidence of the features for the class, before the normalisation
// factor and the blob length.
static void match_raw(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                      const uint32_t* config_mask, int feature_count, const MATCH_FEATURE* prepared,
                      const INTEGER_FEATURE* raw, RAW_MATCH* out) {
  EVIDENCE_SCRATCH* scratch = &matcher->match_scratch;
  clear_scratch(cls, scratch);
  int unmatched;
  switch (evidence_road()) {
    case WIDE_EVIDENCE:
      unmatched = match_features_wide(&matcher->similarity, cls, proto_mask, config_mask, feature_count, prepared,
                                      raw, scratch);
      break;
    case NARROW_EVIDENCE:
      unmatched = match_features_narrow(&matcher->similarity, cls, proto_mask, config_mask, feature_count, prepared,
                                        raw, scratch);
      break;
    default:
      unmatched = match_features_scalar(&matcher->similarity, cls, proto_mask, config_mask, feature_count, prepared,
                                        raw, scratch);
  }
  const int configs = class_configs(cls);
  int32_t best = 0, second = 0;
  int best_config = 0, second_config = 0;
  for (int j = 0; j < configs; ++j) {
    int32_t denominator = feature_count + cls->config_lengths[j];
    int32_t value = denominator > 0 ? scratch->summed_evidence[j] * 256 / denominator : 0;
    scratch->summed_evidence[j] = value;
    if (value > best) {
      second_config = best == 0 ? j : best_config;
      second = best;
      best = value;
      best_config = j;
    } else if (value > second) {
      second = value;
      second_config = j;
    }
  }
  out->best = best;
  out->has_configs = configs > 0;
  out->config = static_cast<uint8_t>(best_config);
  out->config2 = static_cast<uint8_t>(second_config);
  out->unmatched_features = static_cast<uint16_t>(unmatched);
}

void RateRawMatch(const INT_MATCHER* matcher, const RAW_MATCH& match, uint16_t blob_length, uint8_t norm_factor,
                  INT_RESULT* result) {
  double raw_rating = match.has_configs ? (65536.0 - match.best) / 65536.0 : 1.0;
  double w = matcher->norm_weight;
  double rating =
      w + blob_length > 0 ? (w * norm_factor / 256.0 + raw_rating * blob_length) / (w + blob_length) : raw_rating;
  result->rating = static_cast<float>(rating);
  result->config = match.config;
  result->config2 = match.config2;
  result->unmatched_features = match.unmatched_features;
}

static void rate_class(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                       const uint32_t* config_mask, uint16_t blob_length, int feature_count,
                       const MATCH_FEATURE* prepared, const INTEGER_FEATURE* raw, uint8_t norm_factor,
                       INT_RESULT* result) {
  RAW_MATCH match;
  match_raw(matcher, cls, proto_mask, config_mask, feature_count, prepared, raw, &match);
  RateRawMatch(matcher, match, blob_length, norm_factor, result);
}

void MatchClass(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                const uint32_t* config_mask, uint16_t blob_length, int16_t feature_count,
                const INTEGER_FEATURE* features, uint8_t norm_factor, INT_RESULT* result) {
  rate_class(matcher, cls, proto_mask, config_mask, blob_length, feature_count, nullptr, features, norm_factor,
             result);
}

bool PrepareMatchFeatures(int16_t feature_count, const INTEGER_FEATURE* features, MATCH_FEATURES* out) {
  out->count = 0;
  if (feature_count < 0 || feature_count > kMaxIntFeatures || (feature_count > 0 && !features)) return false;
  prepare_features(features, feature_count, out->of);
  out->count = feature_count;
  return true;
}

void MatchPreparedClassRaw(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                           const uint32_t* config_mask, const MATCH_FEATURES* features, RAW_MATCH* out) {
  match_raw(matcher, cls, proto_mask, config_mask, features->count, features->of, nullptr, out);
}

void MatchPreparedClass(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                        const uint32_t* config_mask, uint16_t blob_length, const MATCH_FEATURES* features,
                        uint8_t norm_factor, INT_RESULT* result) {
  rate_class(matcher, cls, proto_mask, config_mask, blob_length, features->count, features->of, nullptr, norm_factor,
             result);
}

int ListGoodProtos(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                   const uint32_t* config_mask, uint16_t /*blob_length*/, int16_t feature_count,
                   const INTEGER_FEATURE* features, int16_t* proto_ids) {
  EVIDENCE_SCRATCH* scratch = &matcher->good_scratch;
  clear_scratch(cls, scratch);
  const intmatcher_detail::ClassEvidence of(&matcher->similarity, cls, proto_mask, config_mask);
  MATCH_FEATURE block[kPrepareBlock];
  for (int first = 0; first < feature_count; first += kPrepareBlock) {
    const int n = feature_count - first < kPrepareBlock ? feature_count - first : kPrepareBlock;
    prepare_features(features + first, n, block);
    for (int f = 0; f < n; ++f) update_evidence(&matcher->similarity, of, block[f], scratch);
  }
  int written = 0;
  int protos = cls->proto_count > MAX_NUM_PROTOS ? MAX_NUM_PROTOS : cls->proto_count;
  for (int k = 0; k < protos; ++k) {
    int length = proto_slots(cls, k);
    int average = length > 0 ? proto_evidence_sum(scratch, k) / length : 0;
    if (average >= matcher->good_proto_threshold) proto_ids[written++] = static_cast<int16_t>(k);
  }
  return written;
}

int ListBadFeatures(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                    const uint32_t* config_mask, uint16_t /*blob_length*/, int16_t feature_count,
                    const INTEGER_FEATURE* features, uint8_t* feature_ids) {
  EVIDENCE_SCRATCH* scratch = &matcher->bad_scratch;
  clear_scratch(cls, scratch);
  int written = 0, configs = class_configs(cls);
  const intmatcher_detail::ClassEvidence of(&matcher->similarity, cls, proto_mask, config_mask);
  MATCH_FEATURE block[kPrepareBlock];
  for (int first = 0; first < feature_count; first += kPrepareBlock) {
    const int n = feature_count - first < kPrepareBlock ? feature_count - first : kPrepareBlock;
    prepare_features(features + first, n, block);
    for (int f = 0; f < n; ++f) {
      update_evidence(&matcher->similarity, of, block[f], scratch);
      int best = 0;
      for (int j = 0; j < configs; ++j)
        if (scratch->feature_evidence[j] > best) best = scratch->feature_evidence[j];
      if (best < matcher->bad_feature_threshold) feature_ids[written++] = static_cast<uint8_t>(first + f);
    }
  }
  return written;
}
