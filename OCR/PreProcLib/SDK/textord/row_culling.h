// Culling spurious rows (descenders, accents or noise between two lines) by
// the block's projection onto the deskewed vertical axis, and resetting the
// row bands around their deskewed positions.
#ifndef ENGINE_ROW_CULLING_H
#define ENGINE_ROW_CULLING_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

int cull_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t unused, bool flag, float gradient,
              FLOAT_POINT rotation);
void reset_row_bands(sdk_instance* instance, TO_TEXT_BLOCK* block);
BOX16 rotated_rows_box(TO_TEXT_BLOCK* block, float gradient);
void project_row_blobs(TO_TEXT_BLOCK* block, int32_t low, int32_t high, int32_t* projection, int32_t* work,
                       float gradient);
void projection_threshold(sdk_instance* instance, int32_t below, int32_t above, int32_t length,
                          const int32_t* projection, int32_t* threshold);
void crossing_distances(const int32_t* projection, int32_t* threshold, int32_t length);
bool row_is_spurious(TO_ROW* row, int32_t distance, int32_t position, TO_ROW_IT* rows, bool flag, float half_spacing);

#endif
