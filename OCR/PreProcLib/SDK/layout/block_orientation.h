// Text angle of one block in progress: its blobs are grouped into regions
// of neighbours on a banded raster of the block (memory bounded by the band,
// not the page), every region's direction is classified, and the angle of
// the region with the most blobs is the block's.
#ifndef ENGINE_LAYOUT_BLOCK_ORIENTATION_H
#define ENGINE_LAYOUT_BLOCK_ORIENTATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// angle (0, 90 or 270) is written only when the block has blobs. Every blob
// ends in the block's main list (main-list blobs first, then the large,
// small and noise ones). The two lists are not used. 1, 2 out of memory,
// or the direction classification's failing status.
int detect_block_orientation(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                             TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                             int32_t band_factor, int32_t* angle);

#endif
