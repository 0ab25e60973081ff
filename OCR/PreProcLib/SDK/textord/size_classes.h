// Size classes of a block's blob boxes: ordinary boxes stay in blob_list,
// noise, small and large ones move to their lists; the block gets its text
// size, baseline spacing and largest expected blob; boxes that touch one of
// the caller's exclusion rectangles are removed.
#ifndef ENGINE_SIZE_CLASSES_H
#define ENGINE_SIZE_CLASSES_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "textord/textord_instance.h"

struct sdk_instance;

// The source block's box becomes the union of the boxes of the block's five
// blob-box lists (the empty box when they are empty).
void set_block_box_from_blobs(TO_TEXT_BLOCK* block);

int filter_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks);
int filter_blob_sizes(sdk_instance* instance, BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* noise, BLOBNBOX_LIST* small,
                      BLOBNBOX_LIST* large, float* line_size);
int filter_blob_sizes_two_stage(sdk_instance* instance, BLOBNBOX_LIST* blobs, BLOBNBOX_LIST* noise,
                                BLOBNBOX_LIST* small, BLOBNBOX_LIST* large, float* line_size);
// Removes (and frees, with their blobs) the boxes that touch a rectangle;
// the number removed.
int32_t remove_excluded_blobs(BLOBNBOX_IT* it, sdk_instance* instance, int32_t flip_base, const ENGINE_RECT* rects,
                              int32_t rect_count);

// Signed area of a blob box (30 bits).
inline int32_t blob_box_area(const BLOBNBOX* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b->area) << 2) >> 2;
}

#endif
