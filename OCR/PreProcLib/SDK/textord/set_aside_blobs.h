// Blobs that outline extraction keeps on the instance (tiny loops, nesting
// failures, line-like blobs, set-aside blob boxes) travel with the blocks in
// progress of a zone and come back; a zone's blob sizes are judged once all
// its blocks are known; component finding may keep only the blobs on given
// boxes.
#ifndef ENGINE_SET_ASIDE_BLOBS_H
#define ENGINE_SET_ASIDE_BLOBS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/chain_outline.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

// Outlines of the list, each with all the outlines nested in it.
int32_t count_outlines(const CHAIN_OUTLINE_LIST& outlines);
// loop_count from the blobs the blocks in progress and the instance hold.
void recount_outlines(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);
// Each set-aside blob goes to the first block in progress whose text block
// holds its centre; the others stay with the instance.
void distribute_set_aside_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);
// Every block's set-aside blobs go back to the instance.
void gather_set_aside_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);
// Line-like blobs leave the blocks; small text of the zone is enlarged
// twice. 1, or the failing status of a blob's rescaling.
int rescale_zone_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);

// find_components keeping only the blob boxes of the working list that meet
// a box of keep_list (page rows from the top); null keep_list: every blob.
int find_components_in_boxes(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                             TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box, const BLOBNBOX_LIST* keep_list);

#endif
