// Tuning values of the dictionary, the stopper and the permuters: the engine
// part is set once by the engine, the instance part at instance set-up.
#ifndef ENGINE_DICT_SETTINGS_H
#define ENGINE_DICT_SETTINGS_H

#include <stdint.h>
#include <stdlib.h>

struct DICT_ENGINE_SETTINGS {
  uint8_t load_punctuation_graph = 1;
  uint8_t load_word_graph = 1;
  uint8_t load_number_graph = 1;
  uint8_t doc_word_confidence_from_rating = 0;
  float doc_word_confidence_threshold = -1.75f;
  double doc_word_min_certainty = 0.0;
  // Per-character class table (one byte per character id; class 4 counts for
  // Japanese top-choice words); null when the engine has none.
  const uint8_t* char_classes = nullptr;
  int32_t char_class_count = 0;
};

// Slots of the segmentation search's visited-state table (two words each).
constexpr int kStateTableSlots = 2000;

struct DICT_INSTANCE_SETTINGS {
  DICT_INSTANCE_SETTINGS() = default;
  ~DICT_INSTANCE_SETTINGS() { free(visited_states); }
  DICT_INSTANCE_SETTINGS(const DICT_INSTANCE_SETTINGS&) = delete;
  DICT_INSTANCE_SETTINGS& operator=(const DICT_INSTANCE_SETTINGS&) = delete;

  // Stopper.
  float certainty_threshold_base = -2.5f;
  double pass2_reject_offset = 1.0;
  int32_t small_word_size = 2;
  float certainty_per_char = -0.5f;
  double allowable_badness = 3.0;
  double ambiguity_threshold_gain = 8.0;
  double ambiguity_threshold_offset = 1.5;
  bool no_acceptable_choices = false;
  bool keep_raw_choices = false;
  int32_t max_viable_choices = 10;
  float certainty_scale = 20.0f;  // the classifier's certainty factor
  // Permutation.
  double top_choice_rating_limit_factor = 2.0;
  float non_word_rating_factor = 1.25f;
  float garbage_word_rating_factor = 1.5f;
  uint8_t suppress_permute_result = 0;
  int32_t permute_top_choice_only = 0;
  int32_t permutation_count = 0;
  float dictionary_word_rating_factor = 1.1f;
  float frequent_word_rating_factor = 1.0f;
  float bad_case_word_rating_factor = 1.3125f;
  // Document words.
  uint8_t add_document_words = 1;
  // 1 Japanese, 2 English, 3 Korean, 4 Russian, 5 Spanish, 0 other.
  int32_t language_index = 0;
  // The segmentation search's visited states, kept from word to word.
  uint32_t* visited_states = nullptr;
};

#endif
