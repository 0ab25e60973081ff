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
};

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
};

#endif
