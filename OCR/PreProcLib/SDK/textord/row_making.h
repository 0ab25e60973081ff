// Row making within a block: rough rows without skew knowledge, then, with
// the page gradient known, the final rows with fitted lines, baselines and
// x-heights; and the rows-only path that stops at the page skew.
#ifndef ENGINE_ROW_MAKING_H
#define ENGINE_ROW_MAKING_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

// gradient may be null (no skew known yet).
int make_initial_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, const float* gradient, bool split_rows);
// The counters go to the overlap merge, which adds the finished groups to
// *fitted_row_count and the groups that took in a neighbour to
// *joined_group_count; either may be null.
int make_block_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_left, bool refine, void* recogniser,
                    float gradient, FLOAT_POINT rotation, int32_t* fitted_row_count, int32_t* joined_group_count);
int make_page_rows_only(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient);

// How far each row of a block reaches sideways: rows sharing a text band
// with rows beside them reach halfway into the gap; others are unlimited.
void set_row_territories(TO_TEXT_BLOCK* block, float gradient);

#endif
