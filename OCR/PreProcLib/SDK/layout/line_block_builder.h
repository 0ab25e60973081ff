// The line-and-block builder: the line finder of a layout region in the
// line-finder mode. It grows text lines over the node links, fits and
// deskews them, merges and cleans them, gathers them into blocks, merges the
// blocks and gives each its text block and block in progress.
#ifndef ENGINE_LAYOUT_LINE_BLOCK_BUILDER_H
#define ENGINE_LAYOUT_LINE_BLOCK_BUILDER_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_line.h"

struct sdk_instance;

// outputs needs room for region->blob_count more regions from *output_count
// on; stack has one entry and visited one byte per node of the page (the
// marks must be clear). Blocks that received a block in progress are
// appended to block_list. Blobs of nodes removed as small parts go to
// small_parts (null: no small-part removal). 1, 2 out of memory, or the
// failing status of a baseline fit or of the block maker. On every return
// the region's nodes are upright again and no node or output region keeps a
// pointer into the pass's line records.
int build_region_lines_and_blocks(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_REGION* outputs,
                                  int32_t* output_count, LAYOUT_NODE** stack, uint8_t* visited,
                                  int32_t visited_length, int32_t height_range, LAYOUT_REGION** block_list,
                                  int32_t* block_list_length, BLOBNBOX_LIST* small_parts);

// Two lines of a region joined when B is a small mark of A's text (1), or
// when B continues A side by side (1); 0 otherwise.
int attach_small_line(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, BOX16 window, int32_t margin,
                      double height_limit);
int merge_side_by_side_lines(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t gap_limit,
                             double stroke_tolerance, double baseline_tolerance);

// Block merge tests of the builder: B goes into A when they belong
// together.
uint8_t merge_adjacent_blocks(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, uint8_t far,
                              int32_t margin, double reach);
bool merge_spaced_blocks(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, uint8_t far, int32_t margin);
int32_t block_link_distance(sdk_instance* instance, const LAYOUT_REGION* p, const LAYOUT_REGION* q);
void clear_block_marks(LAYOUT_LINE* line);

// Test hook: sees every line of a region before the records go (phase 0
// after line finding, phase 1 once the blocks are made, before a turned
// region is turned back). A line's nodes are node_count nodes from its
// first_node (or saved_first_node) along next_in_line.
typedef void (*LAYOUT_LINE_OBSERVER)(void* context, int phase, const LAYOUT_LINE* line);
extern LAYOUT_LINE_OBSERVER layout_line_observer;
extern void* layout_line_observer_context;

// Exchanges x and y of a node (blob box, deskewed box, centre, own box) and
// flips its turned mark; the relation codes of its links to nodes in the
// other state are recoded on both sides.
void turn_layout_node(LAYOUT_NODE* node);

#endif
