// Row assignment for page segmentation: a block's blob boxes become one row,
// the page gradient is estimated from all rows of the page, and the rows are
// merged, refitted and given baselines.
#ifndef ENGINE_ROW_ASSIGNMENT_H
#define ENGINE_ROW_ASSIGNMENT_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

// page_size: two ints, passed on and ignored; block must be in blocks.
int assign_blobs_to_rows(sdk_instance* instance, const int32_t* page_size, TO_TEXT_BLOCK* block,
                         TO_TEXT_BLOCK_LIST* blocks, void* context, float* gradient);

#endif
