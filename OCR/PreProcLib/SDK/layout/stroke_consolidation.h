// Regions consolidated by stroke width: heavy-stroke regions join their
// nearest like neighbour, and regions of specks join a suitable neighbour
// or, isolated, are discarded.
#ifndef ENGINE_LAYOUT_STROKE_CONSOLIDATION_H
#define ENGINE_LAYOUT_STROKE_CONSOLIDATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// 1, or 2 when working memory is not available (merges made stay).
int consolidate_regions_by_stroke(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count,
                                  SLINK_LIST* discard, float scale);

// Euclidean gap between two boxes, truncated; 0 when they overlap.
int region_box_gap(BOX16 a, BOX16 b);

int compare_floats_ascending(const void* a, const void* b);

#endif
