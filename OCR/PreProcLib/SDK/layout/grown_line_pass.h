// The grown-line region pass: the line finder of a layout region in the
// grown-line mode. It grows text lines over the node links, refines,
// deskews and links them, cuts the margin chains of their starts into
// blocks, gives the remaining lines blocks of their own, merges the blocks
// and gives each its text block and block in progress.
#ifndef ENGINE_LAYOUT_GROWN_LINE_PASS_H
#define ENGINE_LAYOUT_GROWN_LINE_PASS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// outputs needs room for region->blob_count more regions from *output_count
// on; stack has one entry per node of the region and visited one byte per
// node index of the page. Blocks that received a block in progress are
// appended to block_list. Blobs of nodes removed as small parts go to
// small_parts, which must be given. Returns 1; 2 out of memory; -1 when the
// chain phase runs out of memory; -13 on a missing argument; or the failing
// status of the baseline fitter, a chain operation or the block maker. On
// every return the region's nodes are upright again and no node or output
// region keeps a pointer into the pass's line records.
int grow_region_lines_and_blocks(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_REGION* outputs,
                                 int32_t* output_count, LAYOUT_NODE** stack, uint8_t* visited,
                                 int32_t visited_length, int32_t height_range, LAYOUT_REGION** block_list,
                                 int32_t* block_list_length, BLOBNBOX_LIST* small_parts);

#endif
