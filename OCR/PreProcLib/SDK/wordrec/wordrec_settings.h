// The word recogniser's share of the engine record and of the engine
// instance: the chopper's tuning values, the language and pass values the
// chopper reads, the chopper's working state and the blob match table.
#ifndef ENGINE_WORDREC_SETTINGS_H
#define ENGINE_WORDREC_SETTINGS_H

#include <stdint.h>

#include "ccutil/engine_string.h"

struct sdk_instance;
struct CHOP_BLOB;
struct BLOB_CHOICE_LIST;
struct BLOB_MATCH_ENTRY;
class Classifier;

// Engine-wide chopper tuning; set when the engine record is made and never
// changed afterwards.
struct WORDREC_ENGINE_SETTINGS {
  int32_t split_length_limit = 10000;  // largest weighted squared split length
  bool close_point_creep = false;
  int32_t point_tolerance = 2;         // points closer than this in x and y are one
  int32_t small_piece_points = 6;
  int32_t inside_angle_limit = -50;
  int32_t small_piece_area = 2000;     // twice the area of a piece too small to cut off
  float split_length_weight = 0.5f;
  float overlap_weight = 0.9f;
  float centre_weight = 0.15f;
  float sharpness_weight = 0.06f;
  float width_change_weight = 5.0f;
  float good_seam_score = 50.0f;
  int32_t x_distance_weight = 3;
  bool mark_ring_starts = true;
  double chop_certainty_limit = -1.75;
  float search_priority_floor = 1.0f;
};

// Classifier of one segmentation blob in the context of its neighbours: a
// new choice list (best first, or null) owned by the caller; 1 or a failure.
typedef int (*CLASSIFY_BLOB_HOOK)(void* recognizer, sdk_instance* instance, CHOP_BLOB* previous,
                                  CHOP_BLOB* blob, CHOP_BLOB* next, BLOB_CHOICE_LIST** out);

// Working state of the left reach walk of a seam array.
struct SEAM_WALK_STATE {
  int32_t depth = 0;
  int32_t width = 0;
  bool found[3] = {};
};

struct WORDREC_INSTANCE_FIELDS {
  // Language and mode, set by the recognition control.
  int32_t script_class = 0;   // 1 Japanese, 2 English, 3 Korean, 4 Russian, 0 other
  bool wide_script = false;   // Japanese, Korean or Chinese
  int32_t recognition_tradeoff = 1;   // 0 accurate, 1 balanced, 2 fast
  int32_t recognition_image_type = 0;
  uint8_t classify_piece_hint = 0;    // split hint of the piece being classified
  uint8_t chop_enabled = 0;
  uint8_t chop_enabled_for_page = 0;
  uint8_t association_enabled = 1;
  // Chopper part: limits the pass switches change.
  float seam_reject_limit = 100.0f;
  int32_t segmentation_state_budget = 30;
  float pass2_seam_reject_limit = 100.0f;
  int32_t pass2_state_budget = 30;
  SEAM_WALK_STATE seam_walk;
  // Classification cache of the word being matched.
  BLOB_MATCH_ENTRY* match_table = nullptr;
  bool match_table_ready = false;
  // Character classifier of a segmentation blob; the recogniser installs it.
  CLASSIFY_BLOB_HOOK classify_blob_hook = nullptr;
  void* classify_blob_context = nullptr;
  // Word matcher drivers: the word's blob count before chopping, less 2.
  int32_t stopper_joint_count = 0;
  // Set by the recognition control: the language name, and a special mode's
  // data already in memory with the recogniser that holds it (both null
  // when there is none).
  STRING language_name;
  Classifier* special_mode_holder = nullptr;
  const Classifier* special_mode_data = nullptr;

  WORDREC_INSTANCE_FIELDS() = default;
  WORDREC_INSTANCE_FIELDS(const WORDREC_INSTANCE_FIELDS&) = delete;
  WORDREC_INSTANCE_FIELDS& operator=(const WORDREC_INSTANCE_FIELDS&) = delete;
  ~WORDREC_INSTANCE_FIELDS();  // frees the match table
};


#endif
