// The layout pass end to end: the neighbour graph and its regions, line
// finding per region, the page-wide clean-up phases, and the output of the
// laid-out blocks (top of the page first) with the boxes of removed areas
// and of pictures.
#ifndef ENGINE_LAYOUT_PASS_H
#define ENGINE_LAYOUT_PASS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// Runs the pass with band factor 30 and, only when that runs out of memory,
// once more with band factor 10 (the block then holds all its blobs again).
// The flag is accepted and not used. The area and picture outputs may be
// null (their steps are then skipped); their arrays are malloc'ed and
// belong to the caller. 1, 2 out of memory, -13 for a missing instance,
// block, page box or output list, or the failing status of a phase. On any
// status but 1 the block holds every blob it had and nothing is output.
int layout_segment_block(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                         TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out, uint8_t flag,
                         BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes, int32_t* picture_count);
// One run; a band factor of 2 or less returns 1 touching nothing.
int layout_segment_block_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                              TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                              uint8_t flag, int32_t band_factor, BOX16** area_boxes, int32_t* area_count,
                              BOX16** picture_boxes, int32_t* picture_count);

// Test hook: the number of coming passes that fail with 2 once line finding
// is done, as when memory runs out there (0: none).
extern int32_t layout_pass_fail_after_lines;

#endif
