// The second recognition pass's share of the engine record
// (sdk_engine::second_pass) and of the instance (sdk_instance::second_pass):
// its switches, the certainty tallies of the passes and the weak-word heap.
#ifndef ENGINE_SECOND_PASS_SETTINGS_H
#define ENGINE_SECOND_PASS_SETTINGS_H

#include <stdint.h>

struct SECOND_PASS_ENGINE_SETTINGS {
  // Words the first pass finished are read again (the first also selects
  // the forced pass-2 reading).
  uint8_t pass2_force_recognition = 0;
  uint8_t pass2_redo_final_words = 0;
  // The x-height step also runs for finished words and for words without a
  // rejected character; a new x-height is estimated at all.
  uint8_t xheight_fix_final_words = 1;
  uint8_t xheight_fix_clean_words = 1;
  uint8_t xheight_reestimate = 1;
  // 0 no case fix, 1 only after a new x-height was found, 2 always.
  int32_t case_fix_mode = 2;
  uint8_t case_fix_before_xheight = 0;
  // Adopting an x-height retry: match counts compared, more accepted
  // letters and digits than this needed (0: no test), refused retries
  // marking the word's accepted characters.
  uint8_t xheight_quality_check = 1;
  int32_t xheight_min_alnum = 1;
  uint8_t xheight_mark_rejects = 1;
  // 2: a word mostly rejected after the retry is rejected whole.
  int32_t mostly_rejected_mode = 1;
  // Re-read words go to the instance's weak-word heap.
  uint8_t collect_weak_words = 0;
};

constexpr int32_t kCertaintyTallySize = 100;  // buckets of half a certainty unit
constexpr int32_t kWeakWordCapacity = 1000;

struct WEAK_WORD {
  char* text = nullptr;
  float certainty = 0;
};

struct SECOND_PASS_INSTANCE_FIELDS {
  // Nonzero turns off the refinements that only fit English text.
  int32_t english_refinements_off = 0;
  // Certainties of the best choices of pass 1 and pass 2.
  int32_t certainty_tally[2][kCertaintyTallySize] = {};
  int32_t certainty_count[2] = {0, 0};
  // Weak words kept by the second pass (made with room for all on first use).
  WEAK_WORD* weak_words = nullptr;
  int32_t weak_word_count = 0;

  SECOND_PASS_INSTANCE_FIELDS() = default;
  SECOND_PASS_INSTANCE_FIELDS(const SECOND_PASS_INSTANCE_FIELDS&) = delete;
  SECOND_PASS_INSTANCE_FIELDS& operator=(const SECOND_PASS_INSTANCE_FIELDS&) = delete;
  ~SECOND_PASS_INSTANCE_FIELDS() { release_weak_words(); }
  void release_weak_words();
};

#endif
