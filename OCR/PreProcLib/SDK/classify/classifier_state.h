// The adaptive classifier's engine-wide tuning values and its per-instance
// state: the feature cache of the blob being classified, the class cut-offs
// of the pruner, the learning switch and the statistics counters.
#ifndef ENGINE_CLASSIFIER_STATE_H
#define ENGINE_CLASSIFIER_STATE_H

#include <stdint.h>

#include "classify/classify_settings.h"
#include "classify/intfx.h"

struct CLASSIFY_CONTEXT;
struct INT_MATCHER;
struct MATCH_RESULTS;
struct TEMPLATE_MATCH_CACHE;

constexpr int kClassCutoffCount = 8192;

struct CLASSIFIER_SETTINGS {
  CLASSIFY_SETTINGS features;  // extractors and integer matcher
  // Classification.
  int min_permanent_classes = 1;
  double marginal_match_rating = 0.0;
  float bad_match_pad = 0.15f;
  float noise_blob_length = 12.0f;
  float rating_scale = 1.5f;
  float certainty_scale = 20.0f;
  double class_miss_scale = 0.00390625;
  bool use_int_features_for_adapted = true;
  int failed_adaptations_before_reset = 150;
  bool match_best_pruned_class_only = false;
  bool share_ratings_with_ambiguous_classes = false;
  float speckle_size_fraction = 0.3f;
  float speckle_rating_penalty = 10.0f;
  float speckle_certainty = -1.0f;
  // Set-up.
  bool classifier_enabled = true;
  // Learning.
  bool use_stopper_adaption_rules = true;
  float good_adaption_threshold = 0.125f;
  float min_adaption_threshold = 0.02f;
  float adaption_threshold_margin = 0.1f;
  int times_seen_for_permanent = 3;
  int relaxed_i_adaptation = 0;
  double max_proto_angle_delta = 0.015;
};

struct CLASSIFIER_COUNTERS {
  int64_t blobs_classified;
  int64_t adapted_calls;
  int64_t static_calls;
  int64_t ambiguity_calls;
  int64_t adapted_pruned;
  int64_t static_pruned;
  int64_t static_matches_reused;
  int64_t adapted_matches_reused;
  int64_t raw_matches_reused;  // class matches rated from a kept raw match
  int64_t ambiguity_matched;
  int64_t classes_output;
  int64_t words_adapted;
  int64_t chars_adapted;
};

struct CLASSIFIER_INSTANCE_STATE {
  CLASSIFIER_INSTANCE_STATE() = default;
  ~CLASSIFIER_INSTANCE_STATE();
  CLASSIFIER_INSTANCE_STATE(const CLASSIFIER_INSTANCE_STATE&) = delete;
  CLASSIFIER_INSTANCE_STATE& operator=(const CLASSIFIER_INSTANCE_STATE&) = delete;

  // Made by the classifier's set-up for this instance; freed with it.
  CLASSIFY_CONTEXT* context = nullptr;
  INT_MATCHER* matcher = nullptr;
  // Features of the blob being classified, extracted once per blob.
  INTEGER_FEATURE baseline_features[kMaxIntFeatures] = {};
  INTEGER_FEATURE normalised_features[kMaxIntFeatures] = {};
  FEATURE_SUMMARY summary = {};
  bool cache_valid = false;
  bool extraction_ok = false;
  // Expected feature counts of the class pruner.
  int16_t static_cutoffs[kClassCutoffCount] = {};
  int16_t adapted_cutoffs[kClassCutoffCount] = {};
  const float* sort_ratings = nullptr;  // read by the rating comparator
  bool numeric_mode = false;
  bool learning = false;
  int32_t failed_adaptations = 0;
  // Word-matching mode flags: as configured, and as the word matcher reads them.
  int32_t configured_word_matcher_mode = 32;
  int32_t word_matcher_mode = 0;
  // Scratch of one classification: pico features in integer form and the
  // per-class normalisation values.
  INTEGER_FEATURE pico_features[kMaxIntFeatures] = {};
  uint8_t norm_array[kClassCutoffCount] = {};
  CLASSIFIER_COUNTERS counters = {};
  // Template matches of the blobs met so far (template_match_cache.h) and
  // the match results of one classification, kept for the next (some 200 KB,
  // too large to allocate per blob).
  TEMPLATE_MATCH_CACHE* kept_matches = nullptr;
  MATCH_RESULTS* match_results = nullptr;
};

#endif
