// Small or faint print grouped into non-text areas: clusters of such
// regions merge into one region that keeps only a box, and larger regions
// mostly inside an area are swallowed by it.
#ifndef ENGINE_LAYOUT_SMALL_TEXT_AREAS_H
#define ENGINE_LAYOUT_SMALL_TEXT_AREAS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// "Small" learnt from the regions spanning much of the page. Always 1.
int group_small_text_into_areas(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard,
                                int32_t recompute);
// Fixed size tests, forward looking only, no centre test. Always 1.
int group_small_text_into_areas_simple(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count,
                                       SLINK_LIST* discard);

#endif
