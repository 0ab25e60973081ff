// The word passes' share of the engine record (sdk_engine::word_pass) and of
// the instance (sdk_instance::word_pass).
#ifndef ENGINE_WORD_PASS_SETTINGS_H
#define ENGINE_WORD_PASS_SETTINGS_H

#include <stdint.h>

struct WORD_PASS_ENGINE_SETTINGS {
  // A blob that fills the cell of a rotated block is scaled to the width
  // 128 x (body + margin) / body.
  float rotated_cell_body = 0.5f;
  float rotated_cell_margin = 0.25f;
  // A word read without a dictionary is looked up again after the matcher.
  bool dictionary_recheck = true;
  // First pass: the blob-choice lists go to the best choice at the end (else
  // they are freed), the dash fix-up runs, accepted words are stored as
  // document words.
  uint8_t keep_blob_choices = 1;
  uint8_t fix_dashes = 1;
  uint8_t document_words = 1;
};

struct WORD_PASS_INSTANCE_FIELDS {
  // Read by the adaptive classifier: static templates only, or always
  // beside the adapted ones; set before a blob is learned.
  int32_t static_match_only = 0;
  int32_t static_match_always = 0;
  int32_t blob_learning_mark = 0;
  // The row-hypothesis tries may stop once a reading is good enough.
  int32_t early_stop = 1;
};

#endif
