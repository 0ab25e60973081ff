// Outline extraction of one text block: scans the block's area of the page
// image (or takes the outlines an earlier scan left in the cache) and nests
// the outlines into the block's outline-coded blobs.
#ifndef ENGINE_EDGE_EXTRACTION_H
#define ENGINE_EDGE_EXTRACTION_H

#include <stdint.h>

#include "ccstruct/chain_outline.h"
#include "ccstruct/geometry.h"

struct sdk_instance;
struct TEXT_BLOCK;
struct PAGE_BLOCK_LINE_ITER;
struct PIXEL_LINE;
class BITMAP_IMAGE;

int extract_edges(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block);
int scan_block_outlines(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block, SLINK_ITERATOR* outlines);
int scan_block_cracks(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block);
int clip_line_to_block(TEXT_BLOCK* block, PAGE_BLOCK_LINE_ITER* line_it, PIXEL_LINE* line, uint8_t white,
                       int32_t left, int32_t right, int32_t y);
int sort_outlines_into_blobs(sdk_instance* instance, TEXT_BLOCK* block, ICOORD bottom_left, ICOORD top_right,
                             CHAIN_OUTLINE_LIST* outlines, int32_t row_flip_height);

// Traces the outlines of the page bitmap inside the block's area into
// outline-coded blobs of the block, at the bitmap's own scale. The page
// layout's state (outline cache, ignore and clear rectangles, zone polygon,
// size decision and its scale, set-aside blob lists, counters) is neither
// read nor changed, and blobs its filters would set aside stay in the
// block. 1, or a failure status.
int trace_page_outlines(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block);

// The block's rectangle: the quick rectangle of its line iterator, or its
// box when it has none.
BOX16 block_scan_rect(const TEXT_BLOCK* block);

#endif
