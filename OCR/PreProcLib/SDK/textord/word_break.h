// The word-break decision: whether a gap of a proportional row is a space,
// how many blanks it stands for, and whether later stages may undo it.
#ifndef ENGINE_WORD_BREAK_H
#define ENGINE_WORD_BREAK_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

// A row's word-spacing limits, kept in its word segmentation slots.
inline int32_t& row_space_threshold(TO_ROW* row) { return row->word_seg_ints[0]; }
inline int32_t& row_min_space(TO_ROW* row) { return row->word_seg_ints[1]; }
inline int32_t& row_max_nonspace(TO_ROW* row) { return row->word_seg_ints[2]; }

// True when the gap is a space; blanks and the fuzzy flags are set then.
// Gaps of 32767 mean none. Updates the instance's prev_gap_was_space.
bool make_word_break(sdk_instance* instance, TO_ROW* row, int16_t prev_gap, BOX16 prev_box, int16_t real_gap,
                     int16_t xheight_gap, BOX16 next_box, int16_t next_gap, uint8_t* blanks, bool* fuzzy_space,
                     bool* fuzzy_non_space);

#endif
