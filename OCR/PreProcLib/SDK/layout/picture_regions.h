// Picture regions: text regions whose outline edges and blob density say
// picture are turned into pictures, and each picture is grouped with the
// pictures and small regions that overlap it into one picture region that
// keeps only its box.
#ifndef ENGINE_LAYOUT_PICTURE_REGIONS_H
#define ENGINE_LAYOUT_PICTURE_REGIONS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// The block's stroke width, given when the region's lines are found (the
// second of the block's two doubles; the first is the group's).
inline double& block_stroke_width(TO_TEXT_BLOCK* block) { return block->block_doubles[1]; }
inline double& block_group_stroke_width(TO_TEXT_BLOCK* block) { return block->block_doubles[0]; }

// 1 (also when working memory is short: then only the blob statistics are
// made), or the failing status of an edge histogram.
int detect_picture_regions(sdk_instance* instance, LAYOUT_REGION** regions, int32_t count, SLINK_LIST* discard);

// The texture test on a region's edge shares and blob density.
bool region_edges_look_like_text(const LAYOUT_REGION* region);

#endif
