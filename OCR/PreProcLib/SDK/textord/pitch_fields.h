// A row's and a block's pitch and spacing values, kept in the records'
// word segmentation slots.
#ifndef ENGINE_PITCH_FIELDS_H
#define ENGINE_PITCH_FIELDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

enum PitchDecision : int32_t {
  PITCH_UNDECIDED = 0,
  PITCH_FIXED = 1,
  PITCH_WEAK_FIXED = 2,
  PITCH_PROPORTIONAL = 3,
  PITCH_WEAK_PROPORTIONAL = 4,
  PITCH_CORRECTED_FIXED = 5,
  PITCH_CORRECTED_PROPORTIONAL = 6,
};

inline int32_t& row_pitch_decision(TO_ROW* row) { return row->word_seg_int; }
inline int32_t row_pitch_decision(const TO_ROW* row) { return row->word_seg_int; }
inline float& row_fixed_pitch(TO_ROW* row) { return row->word_seg_floats[0]; }
inline float& row_fp_space(TO_ROW* row) { return row->word_seg_floats[1]; }
inline float& row_fp_nonspace(TO_ROW* row) { return row->word_seg_floats[2]; }
inline float& row_pr_space(TO_ROW* row) { return row->word_seg_floats[3]; }
inline float& row_pr_nonspace(TO_ROW* row) { return row->word_seg_floats[4]; }
// Set when the row's pitch came from the page's votes.
inline int32_t& row_pitch_voted(TO_ROW* row) { return row->row_making_b[0]; }
// 0, 50, 90, 100, or -1 for weak evidence.
inline int32_t& row_pitch_confidence(TO_ROW* row) { return row->row_making_b[1]; }
// Baseline fitting re-estimated the x-height from capitals.
inline uint8_t row_has_capitals(const TO_ROW* row) { return row->row_flags[1]; }
// Words of repeated characters set aside by row making, left to right.
inline WERD_LIST& row_repeated_words(TO_ROW* row) { return row->word_list; }
// Character-cell edges of a fixed-pitch row, ascending x.
inline ICOORDELT_LIST& row_char_cells(TO_ROW* row) { return row->point_list; }

// The block's pitch and spacing values.
inline int32_t& block_pitch_decision(TO_TEXT_BLOCK* block) { return block->block_value_a; }
inline float& block_fixed_pitch(TO_TEXT_BLOCK* block) { return block->block_floats_a[0]; }
inline float& block_kern_size(TO_TEXT_BLOCK* block) { return block->block_floats_a[1]; }
inline float& block_space_size(TO_TEXT_BLOCK* block) { return block->block_floats_a[2]; }
// The block's min space (an int and its float copy) and max non-space (its
// float copy holds the whole number).
inline int32_t& block_min_space(TO_TEXT_BLOCK* block) { return block->block_value_b; }
inline float& block_min_space_float(TO_TEXT_BLOCK* block) { return block->block_floats_b[0]; }
inline float& block_max_nonspace_float(TO_TEXT_BLOCK* block) { return block->block_floats_b[1]; }
inline float& block_pr_space(TO_TEXT_BLOCK* block) { return block->block_floats_b[2]; }
inline float& block_pr_nonspace(TO_TEXT_BLOCK* block) { return block->block_floats_b[3]; }

inline bool is_proportional_row(const TO_ROW* row) {
  int32_t d = row_pitch_decision(row);
  return d == PITCH_PROPORTIONAL || d == PITCH_CORRECTED_PROPORTIONAL;
}

#endif
