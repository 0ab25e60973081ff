// Whether a region's text runs vertically, from the first usable link of
// each node: most pairs stacked above one another make it vertical. Outside
// East Asian data a vertical region is turned text (90 or 270 degrees).
#ifndef ENGINE_REGION_DIRECTION_H
#define ENGINE_REGION_DIRECTION_H

#include "layout/layout_records.h"

struct sdk_instance;

// 1, or the rotation estimate's failure (the region then stays vertical at
// 90 degrees with confidence 100).
int classify_region_direction(sdk_instance* instance, LAYOUT_REGION* region);

#endif
