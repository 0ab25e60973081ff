// The older baseline fitter: a row's blob boxes are sorted into partitions
// of equal bottom height relative to the current baseline; the largest
// partition sits on the baseline and is fitted again, the others give the
// descender drop. Then the rows' and the block's x-heights.
#ifndef ENGINE_OLD_BASELINE_FITTER_H
#define ENGINE_OLD_BASELINE_FITTER_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

int fit_block_baselines_old(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient);
// degree 2 or 1; reference may be null.
int fit_row_baseline_old(sdk_instance* instance, TO_TEXT_BLOCK* block, TO_ROW* row, int32_t degree,
                         const QUAD_SPLINE* reference, void* recogniser);
// The partition a box of the given residual joins; current -1 for none.
// Returns the partition; offsets has room for six.
int32_t choose_partition(sdk_instance* instance, float residual, int32_t current, float jump, float* offsets,
                         int32_t* partition_count);
float combine_row_xheights(sdk_instance* instance, TO_TEXT_BLOCK* block);
// The word form: the word's blob boxes against its line fit (degree 2, no
// reference); the x-height is the word estimate.
int fit_word_baseline_old(sdk_instance* instance, WERD* word, WORD_LINE_FIT* fit, void* recogniser);

#endif
