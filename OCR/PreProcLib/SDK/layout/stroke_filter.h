// Stroke estimates of a block's blobs, the size/stroke statistics, and the
// filter that sets aside blobs far too large for their strokes and drops
// thin specks; it hands back the text scale factor.
#ifndef ENGINE_STROKE_FILTER_H
#define ENGINE_STROKE_FILTER_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

int filter_blobs_by_stroke_width(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                                 SLINK_LIST* moved);
int measure_blob_strokes(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths, int32_t count,
                         bool ignore_content_box, float* mean_ratio, float* mean_stroke);
int measure_blob_strokes_twice(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths,
                               int32_t count, float* mean_ratio, float* mean_stroke);
// |2 x area / perimeter| of the blob's outlines, 1 without them.
float blob_stroke_estimate(const BLOBNBOX* blob);

#endif
