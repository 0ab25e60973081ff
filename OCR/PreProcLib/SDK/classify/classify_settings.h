// Engine-wide tuning values of the feature extractors and the integer
// matcher, set once by the engine's constructor and only read afterwards.
#ifndef ENGINE_CLASSIFY_SETTINGS_H
#define ENGINE_CLASSIFY_SETTINGS_H

#include <stdint.h>

struct CLASSIFY_SETTINGS {
  // integer matcher
  int similarity_index_bits = 9;
  int distance_clip_bits = 14;
  float similarity_falloff = 0.0f;
  float similarity_half_distance = 0.0075f;
  int norm_factor_weight = 14;
  int pruner_threshold_fraction = 229;
  int pruner_norm_multiplier = 30;
  int pruner_few_features_factor = 7;
  bool pruner_skip_fragments = false;
  int pruner_vote_values[4] = {0, 1, 2, 3};
  // feature outlines
  float horizontal_slope_limit = 0.41421357f;
  float vertical_slope_limit = 2.4142137f;
  float noise_run_length = 0.0f;
  float normalised_spread_target = 0.2f;
  float min_x_norm_spread = 0.0f;
  float x_norm_spread_cap = 0.325f;
  float min_y_norm_spread = 0.0f;
  float y_norm_spread_limit = 0.325f;
  double pico_piece_length = 0.05;
  // normalisation match
  float norm_adjust_midpoint = 32.0f;
  float norm_adjust_curl = 2.0f;
};

#endif
