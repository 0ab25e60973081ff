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

// A blob's outline measures as the stroke estimate took them.
struct BLOB_OUTLINE_MEASURE {
  const BLOBNBOX* blob;
  int32_t area;
  int32_t perimeter;
  bool has_outlines;
};

// The filter above; where the estimates were taken in bands it also hands
// back their outline measures in the blobs' visit order before filtering
// (malloc'd, the caller frees; null and 0 otherwise). Measures and count
// are both given or both null (else -13).
int filter_blobs_by_stroke_width_measured(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* scale,
                                          SLINK_LIST* moved, BLOB_OUTLINE_MEASURE** measures,
                                          int32_t* measure_count);
int measure_blob_strokes(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths, int32_t count,
                         bool ignore_content_box, float* mean_ratio, float* mean_stroke);
int measure_blob_strokes_twice(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, float* widths,
                               int32_t count, float* mean_ratio, float* mean_stroke);
// |2 x area / perimeter| of the blob's outlines, 1 without them.
float blob_stroke_estimate(const BLOBNBOX* blob);

#endif
