// Filters between outline extraction and nesting: outlines in rectangles the
// engine wrapper marked, the frame of a zone, and heavy noise. Each only
// deletes outlines from the list.
#ifndef ENGINE_OUTLINE_FILTERS_H
#define ENGINE_OUTLINE_FILTERS_H

#include <stdint.h>

#include "ccstruct/chain_outline.h"
#include "ccstruct/geometry.h"

struct sdk_instance;

// block_rect is the block's rectangle (its line iterator's box).
void filter_outlines_by_rects(sdk_instance* instance, BOX16 block_rect, CHAIN_OUTLINE_LIST* list,
                              int32_t row_flip_height);
void remove_frame_outlines(BOX16 block_box, CHAIN_OUTLINE_LIST* list);
void remove_noise_outlines(BOX16 block_box, CHAIN_OUTLINE_LIST* list);

// Runs the three in order, each only when the instance enables it.
void run_outline_prefilters(sdk_instance* instance, BOX16 block_box, BOX16 block_rect, CHAIN_OUTLINE_LIST* list,
                            int32_t row_flip_height);

#endif
