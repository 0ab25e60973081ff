// Word spacing statistics: a block's typical gaps inside and between words,
// and each proportional row's kerning size, space size, space threshold,
// min space and max non-space, which the word-break decision works with.
#ifndef ENGINE_WORD_SPACING_H
#define ENGINE_WORD_SPACING_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;
struct GAP_MAP;
class HISTOGRAM;

// Every block of the list, then each of its proportional rows. 1, 2, -13.
int compute_word_spacing(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);

// space_width is -1 when the block has too few sure spaces to tell.
int measure_block_spacing(sdk_instance* instance, TO_TEXT_BLOCK* block, const GAP_MAP* map,
                          int16_t* space_width, int16_t* nonspace_width);

int measure_row_spacing(sdk_instance* instance, TO_ROW* row, const GAP_MAP* map, int16_t block_space_width,
                        int16_t block_nonspace_width);

// A row measured on its own gaps; *ok false (row untouched, or its three
// values zeroed when they contradict each other) when it cannot be.
int measure_isolated_row_spacing(sdk_instance* instance, TO_ROW* row, const GAP_MAP* map,
                                 const HISTOGRAM* all_gaps, bool likely_table, bool* ok);

// Space size, kerning size and threshold from the given histograms.
int estimate_row_space_and_kern(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* all_gaps,
                                const HISTOGRAM* space_gaps, const HISTOGRAM* small_gaps,
                                int16_t block_space_width, int16_t block_nonspace_width);

#endif
