// Word making of a fixed-pitch row: every blob is cut at the row's
// character-cell edges, the pieces of one cell become one blob, and empty
// cells end words and count as blanks; the row's repeated-character words
// go back in between at their places.
#ifndef ENGINE_FIXED_PITCH_WORDS_H
#define ENGINE_FIXED_PITCH_WORDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// *out is null when the row has no blob boxes or fewer than two cell edges.
// The boxes the cells reach and the repeated words are used up; boxes right
// of the last edge stay in the row. 1, 2, -13, or a failing cut's status
// (nothing made is kept then).
int fixed_pitch_words(sdk_instance* instance, TO_ROW* row, TEXT_ROW** out);

// Moves the first repeated word to the words, its blank count the pending
// blanks plus the whole pitches between prev_chop and its left edge (at most
// 255); prev_chop becomes its right edge, rep_left the next one's left edge
// (32767 when none is left), blanks 0. The word placed; null when the list
// is empty.
WERD* place_repeated_word(WERD_LIST* repeated, int16_t* rep_left, int16_t* prev_chop, uint8_t* blanks, float pitch,
                          WERD_LIST* words);

#endif
