// The engine's block records for a set of blobs the layout put together: a
// text block outlined by a rectangle and the block in progress that holds
// the blobs for row finding.
#ifndef ENGINE_LAYOUT_REGION_TEXT_BLOCK_H
#define ENGINE_LAYOUT_REGION_TEXT_BLOCK_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

// Moves the blobs into a new block in progress for the region (null for an
// empty list). 1, 2 out of memory (the blobs stay in the list), or the
// failing status of the histogram or text block set-up. height_range bounds
// the blob-height histogram: the page box height + 1.
int make_region_text_block(BLOBNBOX_LIST* blobs, int32_t height_range, LAYOUT_REGION* region);

// New records around the main blobs of the block in progress in the slot;
// the old records are destroyed once the new ones stand. A block without
// main blobs is destroyed and the slot left null. On failure the old block
// stays in the slot with all its blobs.
int rebuild_text_block(TO_TEXT_BLOCK** slot, int32_t height_range);

#endif
