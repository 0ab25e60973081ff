// Joins the blob boxes of a row that overlap horizontally (the dot of an i,
// broken strokes, accents) into one character box, then chops boxes wider
// than two pitches.
#ifndef ENGINE_BLOB_MERGING_H
#define ENGINE_BLOB_MERGING_H

#include "ccstruct/blob_box.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

int merge_overlapping_blobs(sdk_instance* instance, const int32_t* page_size, TO_TEXT_BLOCK* block, int32_t unused,
                            FLOAT_POINT rotation);
int merge_overlapping_blobs_in_row(sdk_instance* instance, void* unused_pointer, TO_TEXT_BLOCK* block,
                                   int32_t unused, TO_ROW* row, FLOAT_POINT rotation);
int merge_overlapping_blobs_ext(sdk_instance* instance, void* unused_pointer, TO_TEXT_BLOCK* block,
                                int32_t* merged_groups, int32_t* groups, FLOAT_POINT rotation);

#endif
