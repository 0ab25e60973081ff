// Results of recognising one page: a page result over the page's blocks,
// one block result per block, one row result per row, one word result per
// word (plus one standing for each combined word), and the iterator that
// walks them word by word. Blocks, rows and source words are referred to,
// never owned (except a combined word's own word).
#ifndef ENGINE_PAGE_RESULT_H
#define ENGINE_PAGE_RESULT_H

#include <stdint.h>

#include "ccstruct/choices.h"
#include "ccstruct/geometry.h"
#include "ccstruct/reject_map.h"
#include "ccstruct/text_block.h"

struct WERD_RES : SLINK {
  uint64_t reserved = 0;
  WERD* source_word = nullptr;  // owned only by a combination result
  WERD* outword = nullptr;      // owned
  NORM_TRANSFORM denorm;
  WORD_CHOICE* best_choice = nullptr;    // owned
  WORD_CHOICE* second_choice = nullptr;  // owned; present whenever best_choice is
  WORD_CHOICE* third_choice = nullptr;   // owned
  REJECT_MAP reject_map;
  uint8_t status_0 = 0, status_1 = 0, status_2 = 0, status_3 = 0;
  // Font votes: characters read in an italic and a bold font (after the
  // page vote +1 or -1 for words with too few of their own), and the two
  // fonts with most votes (255: none).
  int8_t italic_votes = 0, bold_votes = 0;
  uint8_t font_id = 255;
  int8_t font_votes = 0;
  uint8_t font_id2 = 255;
  int8_t font_votes2 = 0;
  int32_t status_int_a = 0;
  float x_height = 0;
  int32_t status_int_b = 0;
  uint8_t status_4 = 1, status_5 = 1, status_6 = 0, status_7 = 0;
  const void* ref_a = nullptr;
  const void* ref_b = nullptr;
  uint8_t is_combination = 0;
  uint8_t combo_part = 0;
  uint8_t status_8 = 0, status_9 = 0, status_10 = 1, status_11 = 0;
  // Rejection and output: accepted by recognition, done, recognition
  // failed; the word-level marks the output reads; the crunch mode (0 none,
  // 1 garbage keeping its space, 2 garbage with loose space, 3 deleted).
  uint8_t accepted = 0;
  uint8_t done = 0;
  uint8_t failed = 0;
  uint8_t reject_spaces = 0;
  uint8_t whole_word_accepted = 0;
  uint8_t word_italic = 0;
  uint8_t word_bold = 0;
  uint8_t bullet_word = 0;
  uint8_t end_mark = 0;
  uint8_t garbage_mode = 0;
  uint8_t spacing_class = 0;
  uint8_t spacing_votes = 0;
  // Recognition control: the reading is final (no further pass changes it).
  uint8_t finished = 0;
  // The word is one blob whose box is nearly square and well filled.
  uint8_t square_blob = 0;
  // The final pass and the second pass's confidence gate pass this word by.
  uint8_t doubtful = 0;
  // The word's own cap height (image units, with x_height) and whether
  // either is only a guess.
  float caps_height = 0;
  uint8_t guessed_x_height = 1;
  uint8_t guessed_caps_height = 1;
  // The dictionary's acceptable-result verdict and the classifier's verdict
  // that the word may adapt it; the page adaption's word test reads both.
  uint8_t acceptable = 0;
  uint8_t classifier_adaptable = 0;

  WERD_RES() = default;
  WERD_RES(WERD* word, float row_x_height) : source_word(word), x_height(row_x_height) {}
  ~WERD_RES();
  WERD_RES(const WERD_RES&) = delete;

  // Deep copy into a result whose owned parts are released; a failure
  // leaves those pointers null.
  int operator=(const WERD_RES& source);
  void forget_parts();

  static void destroyer(SLINK* result);
  static int copier(const SLINK* source, SLINK** out);

 private:
  void release_owned();
};

struct WERD_RES_LIST : SLINK_LIST {
  WERD_RES_LIST() = default;
  ~WERD_RES_LIST() { clear(); }
  void clear() { internal_clear(&WERD_RES::destroyer); }
  int deep_copy(const WERD_RES_LIST& source) { return SLINK_LIST::deep_copy(source, &WERD_RES::copier); }
};

struct ROW_RES : SLINK {
  uint64_t reserved = 0;
  TEXT_ROW* row = nullptr;
  int32_t char_count = 0;
  int32_t rej_count = 0;
  int32_t whole_word_rej_count = 0;
  WERD_RES_LIST word_results;
  float aux_float = -1.0f;
  int16_t aux_short = -1;
  // Sums of the words' italic and bold votes and the row's two fonts.
  int32_t italic_votes = 0;
  int32_t bold_votes = 0;
  uint8_t font_id = 255;
  int8_t font_votes = 0;
  uint8_t font_id2 = 255;
  int8_t font_votes2 = 0;
  // The row's spacing class and the votes behind it (output).
  uint8_t spacing_class = 0;
  uint8_t spacing_votes = 0;

  ROW_RES() = default;
  ROW_RES(const ROW_RES&) = delete;
  // The word results of a row (combined words get a result of their own).
  int init(TEXT_ROW* text_row);

  static void destroyer(SLINK* result);
  // Refused below the word lists: copies the fields, reports "Can't assign to lists".
  static int copier(const SLINK* source, SLINK** out);
};

struct ROW_RES_LIST : SLINK_LIST {
  ROW_RES_LIST() = default;
  ~ROW_RES_LIST() { clear(); }
  void clear() { internal_clear(&ROW_RES::destroyer); }
  int deep_copy(const ROW_RES_LIST& source) { return SLINK_LIST::deep_copy(source, &ROW_RES::copier); }
};

struct BLOCK_RESULT : SLINK {
  uint64_t reserved = 0;
  TEXT_BLOCK* block = nullptr;
  int32_t char_count = 0;
  int32_t rej_count = 0;
  int16_t aux_short_a = -1;
  int16_t aux_short_b = 0;
  float aux_float = -1.0f;
  uint8_t aux_flag_a = 0, aux_flag_b = 0, aux_flag_c = 0;
  ROW_RES_LIST row_results;

  BLOCK_RESULT() = default;
  BLOCK_RESULT(const BLOCK_RESULT&) = delete;
  int init(TEXT_BLOCK* text_block);
  // Only the rows the percentage selects.
  int init_rows_sampled(TEXT_BLOCK* text_block, int32_t percentage);

  static void destroyer(SLINK* result);
  static int copier(const SLINK* source, SLINK** out);

 private:
  int add_rows(TEXT_BLOCK* text_block, int32_t percentage);
};

struct BLOCK_RES_LIST : SLINK_LIST {
  BLOCK_RES_LIST() = default;
  ~BLOCK_RES_LIST() { clear(); }
  void clear() { internal_clear(&BLOCK_RESULT::destroyer); }
  int deep_copy(const BLOCK_RES_LIST& source) { return SLINK_LIST::deep_copy(source, &BLOCK_RESULT::copier); }
};

struct PAGE_RESULT {
  int32_t char_count = 0;
  int32_t rej_count = 0;
  BLOCK_RES_LIST block_results;
  int64_t aux_value = 0;
  uint8_t rejected = 0;  // the whole page was rejected

  PAGE_RESULT() = default;
  PAGE_RESULT(const PAGE_RESULT&) = delete;
  int init(TEXT_BLOCK_LIST* blocks);
  // The block at a 0-based index only; -1 takes every block.
  int init_for_block(TEXT_BLOCK_LIST* blocks, int32_t index);
  int init_for_block_rows(TEXT_BLOCK_LIST* blocks, int32_t index, int32_t percentage);
};

// Walks a page result word by word; a combined word shows as its own
// result, never as its pieces.
struct PAGE_RESULT_ITERATOR {
  PAGE_RESULT* page_res = nullptr;
  WERD_RES* prev_word = nullptr;
  ROW_RES* prev_row = nullptr;
  BLOCK_RESULT* prev_block = nullptr;
  WERD_RES* word = nullptr;
  ROW_RES* row = nullptr;
  BLOCK_RESULT* block = nullptr;
  WERD_RES* next_word = nullptr;
  ROW_RES* next_row = nullptr;
  BLOCK_RESULT* next_block = nullptr;

  explicit PAGE_RESULT_ITERATOR(PAGE_RESULT* page) : page_res(page) { restart_page(); }

  WERD_RES* restart_page();
  WERD_RES* forward() { return internal_forward(false); }
  WERD_RES* internal_forward(bool new_block);
  WERD_RES* forward_block();
  WERD_RES* forward_marking_blocks(bool new_block);
  void rej_stat_word();

 private:
  WERD_RES* walk(bool new_block, WERD_RES* mark_on_block_change);
  // Walk state: the block, row and word the walk looks at next.
  BLOCK_RESULT* block_cursor_ = nullptr;
  ROW_RES* row_cursor_ = nullptr;
  WERD_RES* word_cursor_ = nullptr;
};

// Sort comparators of the page-layout analysis (pointers to records).
int compare_int32_key_ascending(const void* a, const void* b);
int compare_int16_key_descending(const void* a, const void* b);

#endif
