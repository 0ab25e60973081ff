// The output side's share of the engine and the instance: the settings that
// decide how recognised words leave the engine, and per instance the result
// buffer with its protocol state, the output counters and the state that
// runs from word to word through a page.
#ifndef ENGINE_OUTPUT_SETTINGS_H
#define ENGINE_OUTPUT_SETTINGS_H

#include <stdint.h>
#include <stdio.h>

#include "ccutil/result_buffer.h"

// Engine-wide, fixed when the engine is made.
struct OUTPUT_ENGINE_SETTINGS {
  bool write_map_file = false;
  bool write_block_marks = false;
  bool write_repeat_codes = false;
  char reject_marker[8] = "~";
  bool drop_initial_space = true;
  bool accept_all_rejects = false;
  bool mark_unrecognised = true;
  bool output_garbage_words = true;
  int32_t suspect_grade = 99;
  int32_t suspect_short_length = 2;
  bool suspect_short_only = false;
  double suspect_rating_limit = 999.9;
  double suspect_certainty_limit = -999.9;
  bool word_confidence = true;
  bool output_border_on = false;
  int32_t output_border = 32;
  // Word text patterns.
  char opening_punct_chars[8] = "('`\"";
  char trailing_punct_chars1[8] = ").,;:?!";
  char trailing_punct_chars2[8] = ")'`\"";
  int32_t min_initial_letters = 2;
  // Per-character tables of the Japanese language data (null otherwise),
  // table_size entries each: script class, size-variant flag, and null or
  // four variant ids (full size, small, two others; -1 for none).
  int32_t script_table_size = 0;
  const uint8_t* script_class_table = nullptr;
  const uint8_t* size_variant_flag = nullptr;
  const int32_t* const* size_variant_table = nullptr;
  // Confusable characters and the 1/I/l conflict (the conflict characters
  // and the conflict flag switch are the instance's rejection settings).
  bool fix_confusions = true;
  bool conflict_doc_dict_counts = false;
  bool conflict_dict_word_any = false;
  bool conflict_dict_perm_only = true;
  // Word reject maps.
  int32_t reject_mode = 0;  // 0 poor choices, 5 the full rule set
  int32_t done_mode = 5;
  bool reject_not_accepted = true;
  bool reject_with_blanks = true;
  bool reject_by_permuter = true;
  bool permuter_needs_sensible_text = false;
  bool reject_alphas_in_numbers = false;
  int32_t min_sane_xheight = 8;  // pixels
  int32_t image_border = 2;      // negative: no edge rejection
  double hyphen_low_ratio = 1.5;
  double hyphen_high_ratio = 1.8;
  double mostly_reject_fraction = 0.85;
  int32_t mostly_reject_mode = 1;
  // Garbage words: crunching and deletion marks.
  bool tilde_crunching = true;
  bool early_convert_bad_chars = false;
  bool early_merge_blank_pairs = true;
  int32_t crunch_rating_cap = 10;
  double crunch_terrible_rating = 80.0;
  bool crunch_terrible_garbage = true;
  double crunch_poor_garbage_cert = -9.0;
  double crunch_poor_garbage_rate = 60.0;
  double crunch_pot_poor_rate = 40.0;
  double crunch_pot_poor_cert = -8.0;
  bool crunch_leave_accept_strings = false;
  int32_t crunch_pot_indicators = 1;
  bool crunch_leave_ok_strings = true;
  bool crunch_accept_ok = true;
  bool crunch_include_numerals = false;
  int32_t crunch_leave_lc_strings = 4;
  int32_t crunch_leave_uc_strings = 4;
  int32_t crunch_long_repetitions = 3;
  double crunch_del_min_height = 0.7;
  double crunch_small_outline_size = 0.6;
  double crunch_del_cert = -10.0;
  double crunch_del_rating = 60.0;
  double crunch_del_low_word = 0.5;
  double crunch_del_high_word = 1.5;
  double crunch_del_max_height = 3.0;
  double crunch_del_min_width = 3.0;
};

struct WORD_CHOICE;
struct sdk_instance;
// The dictionary type of a word choice's text (its permuter code; 0 or below
// for no word), and whether no dangerous ambiguity applies to a choice; the
// recogniser installs both. 1 or a failure status.
typedef int (*DICT_WORD_HOOK)(void* context, sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type);
typedef int (*AMBIGUITY_HOOK)(void* context, sdk_instance* instance, WORD_CHOICE* choice, uint8_t* no_dangerous);

struct OUTPUT_INSTANCE_FIELDS : RESULT_BUFFER_FIELDS {
  FILE* map_file = nullptr;
  int32_t output_word_count = 0;
  int32_t output_char_count = 0;
  int32_t page_word_count = 0;
  bool accept_non_space = false;
  bool recognize_font_attributes = false;
  bool deskew_baseline = true;
  float base_scale = 1.0f;
  int32_t resolution = 300;
  // Word output state, carried from word to word within a page.
  uint8_t prev_rejected = 0;
  uint8_t prev_line_ended = 0;
  uint8_t prev_space_end = 0;
  uint8_t prev_unit_closed = 0;
  // Rejection: capitals-only fonts skip the height tests; the dictionary
  // questions go to the recogniser.
  bool caps_caps = false;
  DICT_WORD_HOOK dict_word_hook = nullptr;
  void* dict_word_context = nullptr;
  AMBIGUITY_HOOK ambiguity_hook = nullptr;
  void* ambiguity_context = nullptr;
};

#endif
