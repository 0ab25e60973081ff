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
// Words of repeated characters set aside by row making, left to right.
inline WERD_LIST& row_repeated_words(TO_ROW* row) { return row->word_list; }
// Character-cell edges of a fixed-pitch row, ascending x.
inline ICOORDELT_LIST& row_char_cells(TO_ROW* row) { return row->point_list; }

inline bool is_proportional_row(const TO_ROW* row) {
  int32_t d = row_pitch_decision(row);
  return d == PITCH_PROPORTIONAL || d == PITCH_CORRECTED_PROPORTIONAL;
}

#endif
