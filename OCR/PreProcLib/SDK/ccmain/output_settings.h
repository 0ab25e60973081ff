// The output side's share of the engine and the instance: the settings that
// decide how recognised words leave the engine, and per instance the result
// buffer with its protocol state, the output counters and the state that
// runs from word to word through a page.
#ifndef ENGINE_OUTPUT_SETTINGS_H
#define ENGINE_OUTPUT_SETTINGS_H

#include <stdint.h>
#include <stdio.h>

#include "ccutil/engine_string.h"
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
  // Page, block and row quality.
  bool unrej_good_quality = true;
  bool quality_accept_all = false;
  double row_reject_ratio_limit = 1.1;
  bool quality_accept_any_text = false;
  bool quality_accept_ignores_outlines = false;
  char no_outline_check_chars[8] = "%| ";
  char two_outline_chars[16] = "ij!?%\":;";
  double page_reject_percent = 65.0;
  double block_reject_percent = 45.0;
  double row_reject_percent = 40.0;
  double row_whole_word_percent = 70.0;
  bool block_keep_perfect_words = true;
  bool row_keep_perfect_words = true;
  bool block_keep_good_words = false;
  bool row_keep_good_words = false;
  int32_t keep_min_length = 2;
  uint8_t row_fraction_rule_off = 1;
  double row_fraction_limit = 1.1;
  bool reject_spaces_between_rejects = true;
  bool keep_blob_choices = true;
  // Fuzzy spaces.
  bool fuzzy_space_fixing = true;
  bool word_for_word = true;
  bool split_noisy_words = true;
  bool noise_eval = true;
  bool noise_score_adjust = true;
  int32_t noise_edge_blobs = 1;
  double noise_small_outline_size = 0.28;
  bool uniform_spacing_skips_punct = true;
  bool number_punct_counts_as_digit = true;
  bool score_joined_ones = true;
  bool check_uniform_spacing = false;
  bool score_joined_punct = false;
  int32_t spacing_done_mode = 1;
  char number_punctuation[8] = ".,";
  // X-height re-estimation and the height-based case check.
  char tall_chars[48] = "!#$%&()/12346789?ABDEFGHIKLNQRT[]\\bdfhkl";
  char xheight_chars[24] = "acegmnopqrsuvwxyz";
  char pure_xheight_chars[8] = "aenqr";
  char case_ambiguous_chars[24] = "cCmMoO05sSuUvVwWxXzZ";
  char descender_ambiguous_chars[8] = "pPyY";
  double xht_fraction_of_caps = 0.7;
  double xht_tolerance = 0.35;
  double xht_min_top_factor = 0.5;
  bool xht_reject_doubtful_case = true;
  bool xht_use_ambig_caps = false;
  bool xht_reconcile_caps = true;
  bool xht_change_case = false;
  bool xht_include_dodgy_blobs = true;
  bool xht_require_tall_blob = true;
  bool xht_reject_bad_height = true;
  bool xht_mark_insane_words = true;
  double xht_reject_certainty = -6.0;
  // Reject refinements outside the recognition flow.
  bool mark_dubious = true;
  bool no_alphanum_rule = true;
  bool conflict_recheck = false;
  char single_char_exempt[8] = "-?=";
  char repeat_char_exempt[8] = "-?*=";
  char dubious_before[16] = "";
  char dubious_after[16] = "";
  int32_t image_cell_width = 40;
  int32_t image_cell_height = 36;
  int32_t image_cell_base = 22;
  int32_t image_position_bins = 20;
  int32_t image_accept_level = 3;
  double decision_min_score = 0.5;
  double decision_ratio = 0.6;
  double decision_sure_score = 0.99;
  int32_t decision_max_level = 4;
  char decision_similar_chars[8] = "Ss$";
  char decision_dash_chars[8] = "-_~";
  bool decision_accept_second_match = false;
  bool decision_same_needs_dict_word = false;
  bool decision_class_needs_dict_word = true;
  bool decision_use_conflict_class = true;
  bool decision_use_similar_class = true;
  bool decision_use_dash_class = true;
  bool decision_needs_good_quality = false;
  bool decision_needs_dict_permuter = true;
  bool decision_needs_acceptable_text = true;
  bool decision_sure_needs_alnum = true;
  // Where the engine's data files are ("confsets" is read from there).
  char data_prefix[256] = "";
};

struct WORD_CHOICE;
struct sdk_instance;
// The dictionary type of a word choice's text (its permuter code; 0 or below
// for no word), and whether no dangerous ambiguity applies to a choice; the
// recogniser installs both. 1 or a failure status.
typedef int (*DICT_WORD_HOOK)(void* context, sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type);
typedef int (*AMBIGUITY_HOOK)(void* context, sdk_instance* instance, WORD_CHOICE* choice, uint8_t* no_dangerous);
// The second recognition pass over one word (fuzzy-space fixing asks it for
// words it joined or split); the recogniser installs it. 1 or a failure status.
struct WERD_RES;
struct ROW_RES;
struct BLOCK_RESULT;
typedef int (*WORD_PASS2_HOOK)(void* context, sdk_instance* instance, WERD_RES* word, ROW_RES* row,
                               BLOCK_RESULT* block);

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
  WORD_PASS2_HOOK word_pass2_hook = nullptr;
  void* word_pass2_context = nullptr;
  // The confusion sets read on first use, one a line, in file order.
  STRING confusion_sets;
  bool confusion_sets_loaded = false;
};

#endif
