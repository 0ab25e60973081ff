// X-height, ascender rise and descender drop of rows and of their block.
#ifndef ENGINE_ROW_XHEIGHT_H
#define ENGINE_ROW_XHEIGHT_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

int estimate_row_xheight(sdk_instance* instance, TO_ROW* row, int32_t row_size, void* recogniser, float gradient);
int estimate_block_xheight(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient);

// Vertical text columns: box heights stand for heights above a baseline.
class HISTOGRAM;
void column_height_histograms(sdk_instance* instance, TO_ROW* row, int32_t low, int32_t high, HISTOGRAM* tops,
                              HISTOGRAM* floating_tops, HISTOGRAM* heights);
int estimate_column_xheight(sdk_instance* instance, TO_ROW* row, int32_t row_size, void* recogniser, float gradient);
int estimate_column_xheights(sdk_instance* instance, TO_TEXT_BLOCK* block, void* recogniser, float gradient);

#endif
