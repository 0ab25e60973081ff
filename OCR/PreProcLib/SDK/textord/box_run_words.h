// Words made straight from blob boxes: a run of a row's boxes into one word,
// and the single word of a block's first row for the single-word modes.
#ifndef ENGINE_BOX_RUN_WORDS_H
#define ENGINE_BOX_RUN_WORDS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/text_block.h"

// Space flags of a word: the gap before it is a doubtful space, or a
// doubtful non-space.
constexpr uint16_t W_FUZZY_SPACE = 0x400;
constexpr uint16_t W_FUZZY_NON_SPACE = 0x800;

// Moves the box's blob into a word in progress, the polygonal one when the
// box has both: a joined box adds its outlines to the last blob of its kind
// (or starts one when there is none). The box stays, without that blob.
void take_box_blob(BLOBNBOX* box, bool joined, PBLOB_LIST* polygons, C_BLOB_LIST* outlines);
// Toward zero; NaN gives 0 and values past the int16 range stop at its ends.
int16_t truncate_to_int16(float v);

// Takes up to count boxes from the iterator's place (never past the row's
// last box) into one word; a joined box adds its outlines to the blob before
// it. Polygonal blobs win over outline-coded ones. The iterator ends on the
// box after the run. 1, 2, -13 for null arguments, or the word's failure;
// the boxes taken are consumed in every case.
int make_word_from_box_run(BLOBNBOX_IT* it, int32_t count, bool start_of_row, bool fuzzy_space,
                           bool fuzzy_non_space, uint8_t blanks, WERD** out);

// One text row of one word from every box of the block's first row in
// progress (one blob only with single_blob). A block without rows gets no
// text row. 1, 2, -13 for null lists, or the text row's failure.
int make_real_words(bool single_blob, TO_ROW_LIST* rows, TEXT_ROW_LIST* text_rows);

#endif
