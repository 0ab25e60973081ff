// Page segmentation entries: a page image becomes the engine's block list
// with rows and words. A zone file or a page block gives the first blocks,
// the block layout lays each of them out, non-text regions are dropped and
// the text ordering makes rows and words.
#ifndef ENGINE_PAGE_SEGMENTATION_H
#define ENGINE_PAGE_SEGMENTATION_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;
struct BITMAP_IMAGE;
class STRING;

// What the entries read of the recogniser: its segmentation mode (the road
// of a page that arrives without blocks); the recogniser itself is passed
// through to the text ordering.
struct SEGMENTATION_CONTEXT {
  int32_t segmentation_mode = 0;
  void* recogniser = nullptr;
};

// Finds the components of every block, lays each block in progress out and
// replaces the block list and the list of blocks in progress by the layout's
// output. The four box outputs may be null. 1, 4 for a rejected page, or a
// failing status (the lists are then as they were).
int layout_segment_page(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress,
                        BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes, int32_t* picture_count);
int layout_segment_page_basic(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                              TO_TEXT_BLOCK_LIST* blocks_in_progress);

// Whole-page segmentation. name (may be null) is the input image's file
// name, beside which a zone file may lie; zone (may be null) is the
// request's rectangle, turned into page rows for English. 1; 2 out of
// memory; 4 rejected page; -13 bad arguments; or a step's failing status,
// with the block list emptied.
int SegmentPage(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone);

// The same with the components kept to the boxes of a stored blob list (all
// of them without one); page_content_box is left as it is.
int layout_segment_page_with_blobs(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                                   TO_TEXT_BLOCK_LIST* blocks_in_progress, const BLOBNBOX_LIST* stored,
                                   BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                                   int32_t* picture_count);
int layout_segment_page_with_blobs_basic(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                                         TO_TEXT_BLOCK_LIST* blocks_in_progress, const BLOBNBOX_LIST* stored);
// The text angle of the page's blocks (band factor 30); both lists come
// back empty.
int detect_page_text_angle(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress,
                           int32_t* angle);

// The request variants: zone recognition (the zone rectangle is turned only
// with the flip switch; extended text ordering, its page class in
// result_value), layout and orientation (zone file whatever the mode, block
// layout only for a page that arrives with blocks, rows only), the blocks
// request (components kept to a stored blob list), the text angle (the
// block list is always empty afterwards), and the text ordering of a stored
// layout result's blocks.
int SegmentPageZoned(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                     BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone, uint32_t* result_value,
                     uint8_t flip);
int SegmentPageForLayout(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                         BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone);
int SegmentPageForOrientation(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                              BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone, float* orientation,
                              float* skew, int32_t* confidence);
int SegmentPageForBlocks(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                         BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone,
                         const BLOBNBOX_LIST* stored);
int SegmentPageSimple(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                      TEXT_BLOCK_LIST* blocks, int32_t* angle);
int textord_zone_blocks(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                        TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress, BLOBNBOX_LIST** stored,
                        uint32_t* result_value);

// Polygon types of regions that are no text and leave the page.
bool is_removed_region_type(int32_t type);
// A text block for a zone: outline from the corners, zone box the zone.
int append_zone_block(TEXT_BLOCK_LIST* blocks, int32_t left, int32_t bottom, int32_t right, int32_t top,
                      const BOX16& zone);

#endif
