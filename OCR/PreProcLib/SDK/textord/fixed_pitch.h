// The pitch decision of every block and row of a page: whether characters
// sit in cells of one width, that width, and the cells of fixed-pitch rows.
#ifndef ENGINE_FIXED_PITCH_H
#define ENGINE_FIXED_PITCH_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

// page_size, gradient and unused are not used by any step. 1, 2, -13.
int compute_fixed_pitch(sdk_instance* instance, const int16_t page_size[2], TO_TEXT_BLOCK_LIST* blocks, bool testing,
                        void* recogniser, float gradient, double unused);
int prepare_block_pitch(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_number, bool testing,
                        void* recogniser);
int compute_block_row_pitches(sdk_instance* instance, TO_TEXT_BLOCK* block, bool testing);
// Words of the rows' repeated-character runs, into each row's list of them.
int make_repeated_char_words(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser);
int try_page_fixed_pitch(sdk_instance* instance, const int16_t page_size[2], TO_TEXT_BLOCK_LIST* blocks,
                         bool* page_decided, float gradient);
int vote_block_pitch(sdk_instance* instance, TO_TEXT_BLOCK* block);
void count_row_pitch_decisions(TO_TEXT_BLOCK* block, int32_t counts[7]);
int classify_row_pitch(sdk_instance* instance, TO_ROW* row);

#endif
