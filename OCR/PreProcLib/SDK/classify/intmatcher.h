// Integer matcher: the class pruner votes every class in a few table look-ups
// per feature and keeps the promising ones; the prototype matcher then rates
// one class from the evidence of its prototypes per configuration. All
// mutable state lives in an INT_MATCHER, one per engine instance.
#ifndef ENGINE_INTMATCHER_H
#define ENGINE_INTMATCHER_H

#include <stdint.h>

#include "classify/intfx.h"
#include "classify/intproto.h"

struct CLASSIFY_SETTINGS;
class Classifier;

constexpr int SE_TABLE_SIZE = 512;
constexpr int MAX_PROTO_EVIDENCE_SLOTS = 32;

struct SIMILARITY_TABLE {
  uint8_t evidence[SE_TABLE_SIZE];
  uint32_t table_mask;
  int table_shift;
  int multiplier_mask;
};

struct EVIDENCE_SCRATCH {
  uint8_t feature_evidence[MAX_NUM_CONFIGS];
  int32_t summed_evidence[MAX_NUM_CONFIGS];
  // The latest features' evidence per configuration on the 16-byte road
  // (the 32-byte one keeps it in registers): at most 257 features of at
  // most 255 before it goes into summed_evidence.
  uint16_t recent_evidence[MAX_NUM_CONFIGS];
  uint8_t proto_evidence[MAX_NUM_PROTOS][MAX_PROTO_EVIDENCE_SLOTS];
  // Bit b of word s: row 64 s + b of proto_evidence may be non-zero (its
  // prototype passed the pruner for some feature); every other row is zero.
  // A class reaches few of its prototypes, so only those rows are summed
  // and cleared.
  uint64_t reached[MAX_NUM_PROTO_SETS];
};

// A feature as the prototype matcher reads it, worked out once a blob for
// every class matched against it: where its pruner words sit in a
// prototype set, and its position from the centre.
struct MATCH_FEATURE {
  uint16_t pruner_x, pruner_y, pruner_direction;  // byte offsets into a set's pruner table
  int16_t x2;  // 2 (x - 128)
  int16_t y;   // y - 128
  uint8_t direction;
  uint8_t spare;
};

struct MATCH_FEATURES {
  int16_t count;
  MATCH_FEATURE of[kMaxIntFeatures];
};

struct INT_RESULT {
  float rating;
  uint8_t config;
  uint8_t config2;
  uint16_t unmatched_features;
};

struct PRUNER_RESULT {
  float pruner_rating;
  INT_RESULT match;
  int32_t class_id;
};

struct INT_MATCHER {
  const CLASSIFY_SETTINGS* settings;
  SIMILARITY_TABLE similarity;
  int16_t norm_weight;
  int good_proto_threshold;
  int bad_feature_threshold;
  int32_t vote_values[4];
  int32_t class_counts[MAX_NUM_CLASSES];
  int32_t adjusted_counts[MAX_NUM_CLASSES];
  int32_t sort_keys[MAX_NUM_CLASSES + 1];  // 1-based
  int32_t sort_ids[MAX_NUM_CLASSES + 1];
  uint64_t vote_lanes[MAX_NUM_CLASS_PRUNERS * CLASSES_PER_PRUNER / 4];  // pruner scratch: 16-bit sums
  // The pruner's refused and fragment marks of the first marks_classes
  // classes, read from a character set's slots under its flags version
  // (0: none made; no set has it).
  uint8_t class_marks[MAX_NUM_CLASSES];
  uint64_t marks_version;
  int marks_classes;
  bool marks_skip_fragments;
  MATCH_FEATURES blob_features;  // a caller's blob, for MatchPreparedClass
  EVIDENCE_SCRATCH match_scratch;
  EVIDENCE_SCRATCH good_scratch;
  EVIDENCE_SCRATCH bad_scratch;
};

// A matcher for one instance with the given settings (which it keeps a
// pointer to); 1 or 2. Free with free_int_matcher.
int new_int_matcher(const CLASSIFY_SETTINGS* settings, INT_MATCHER** out);
void free_int_matcher(INT_MATCHER* matcher);

void InitSimilarityTable(const CLASSIFY_SETTINGS* settings, SIMILARITY_TABLE* table);
void CopySimilarityTable(INT_MATCHER* matcher, const SIMILARITY_TABLE* source);
void SetGoodProtoThreshold(INT_MATCHER* matcher, float fraction);
void SetBadFeatureThreshold(INT_MATCHER* matcher, float fraction);
void ClearNormWeight(INT_MATCHER* matcher);
void RestoreNormWeight(INT_MATCHER* matcher);

// Classes are refused when the classifier is null or has no character set,
// when they are disabled in it, and (by setting) when they are fragments.
int PruneClasses(const Classifier* classifier, INT_MATCHER* matcher, const INTEGER_TEMPLATES* templates,
                 int16_t feature_count, const INTEGER_FEATURE* features, const uint8_t* norm_factors,
                 const uint16_t* expected_counts, PRUNER_RESULT* results);

// Masks: the prototype mask has two words per prototype set, the
// configuration mask two words (configurations 0..63).
void MatchClass(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                const uint32_t* config_mask, uint16_t blob_length, int16_t feature_count,
                const INTEGER_FEATURE* features, uint8_t norm_factor, INT_RESULT* result);
// A blob's features made ready for MatchPreparedClass, which then rates
// each class as MatchClass would; false (and no features) when the count
// is negative or above kMaxIntFeatures.
bool PrepareMatchFeatures(int16_t feature_count, const INTEGER_FEATURE* features, MATCH_FEATURES* out);
void MatchPreparedClass(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                        const uint32_t* config_mask, uint16_t blob_length, const MATCH_FEATURES* features,
                        uint8_t norm_factor, INT_RESULT* result);
// A class's match split where the normalisation factor and the blob
// length come in: the raw match depends on the features, the class and the
// masks alone, so it can be kept for features met again with another
// factor or length. RateRawMatch then gives MatchPreparedClass's result.
struct RAW_MATCH {
  int32_t best;  // the best configuration's normalised evidence
  bool has_configs;
  uint8_t config;
  uint8_t config2;
  uint16_t unmatched_features;
};
void MatchPreparedClassRaw(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                           const uint32_t* config_mask, const MATCH_FEATURES* features, RAW_MATCH* out);
void RateRawMatch(const INT_MATCHER* matcher, const RAW_MATCH& match, uint16_t blob_length, uint8_t norm_factor,
                  INT_RESULT* result);
int ListGoodProtos(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                   const uint32_t* config_mask, uint16_t blob_length, int16_t feature_count,
                   const INTEGER_FEATURE* features, int16_t* proto_ids);
int ListBadFeatures(INT_MATCHER* matcher, const INTEGER_CLASS* cls, const uint32_t* proto_mask,
                    const uint32_t* config_mask, uint16_t blob_length, int16_t feature_count,
                    const INTEGER_FEATURE* features, uint8_t* feature_ids);

// The roads of the match: plain code, 16-byte steps (any x86-64), 32-byte
// steps (AVX2, the default where the processor has them); the same
// ratings on all. A road the processor lacks is taken as the 16-byte one.
// The class pruner takes its AVX2 steps on the 32-byte road only, its plain
// code on the others (the same counts and lists). Returns the previous road.
enum EVIDENCE_ROAD { SCALAR_EVIDENCE = 0, NARROW_EVIDENCE = 1, WIDE_EVIDENCE = 2 };
EVIDENCE_ROAD SetEvidenceRoad(EVIDENCE_ROAD road);

// Masks with every prototype / configuration on.
extern const uint32_t kAllProtosOn[MAX_NUM_PROTO_SETS * 2];
extern const uint32_t kAllConfigsOn[2];

#endif
