// Word making of a page: the pitch decision of every block and row, the
// word spacing statistics, then each block's rows made into text rows of
// words by the block word maker of the instance's script.
#ifndef ENGINE_WORD_MAKING_H
#define ENGINE_WORD_MAKING_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/geometry.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// The page size (top-right corner) is handed to the pitch decision. 1, or
// the first failing step's status (2 out of memory; -16 for a fixed-pitch
// row while no fixed-pitch word maker is installed).
int make_words(sdk_instance* instance, const ICOORD* page_size, TO_TEXT_BLOCK_LIST* blocks, void* recogniser,
               float gradient);
int make_block_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser);
int make_wide_script_block_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser);
// *out null when the row has no ready words.
int make_row_from_ready_words(TO_ROW* row, TO_TEXT_BLOCK* block, TEXT_ROW** out);

// The instance's word-making hook of the text orderings: make_words over
// the working blocks, the page size taken from the page image.
int make_words_of_page(sdk_instance* instance, TEXT_BLOCK_LIST* page_blocks, TO_TEXT_BLOCK_LIST* side,
                       TO_TEXT_BLOCK_LIST* working, void* recogniser, float gradient);

#endif
