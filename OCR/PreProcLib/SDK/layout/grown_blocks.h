// Work state of the grown-line pass that its block phases share: the lines
// left by line finding, the output regions that become blocks, the nodes set
// aside by the line splitter and the pieces of vertical dash rules.
#ifndef ENGINE_LAYOUT_GROWN_BLOCKS_H
#define ENGINE_LAYOUT_GROWN_BLOCKS_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

struct GROWN_BLOCKS {
  sdk_instance* instance = nullptr;
  LAYOUT_REGION* region = nullptr;  // the region the blocks come from
  LAYOUT_REGION* outputs = nullptr;
  int32_t* output_count = nullptr;
  int32_t first_output = 0;
  int32_t output_capacity = 0;  // outputs may be used up to this index
  LAYOUT_LINE** lines = nullptr;
  int32_t line_count = 0;
  LAYOUT_LINE** growth = nullptr;  // one slot per line
  LAYOUT_NODE** set_aside = nullptr;
  int32_t set_aside_count = 0;
  LAYOUT_NODE** rule_pieces = nullptr;
  int32_t rule_count = 0;
  int32_t height_range = 1;  // passed to the block maker
  LAYOUT_REGION** block_list = nullptr;
  int32_t* block_list_length = nullptr;
  bool cjk = false;
  // The region's own direction while it is worked on turned.
  bool turned = false;
  int32_t vertical = 0;
  int32_t rotation_angle = 0;
  int32_t rotation_confidence = 0;
};

// A new output region holding the line as its first line; null when the
// output array is full.
LAYOUT_REGION* start_line_block(GROWN_BLOCKS* g, LAYOUT_LINE* line, int32_t chain_block);
// The line joins the block below its last line; the group count grows by
// group_step.
void join_line_to_block(LAYOUT_REGION* block, LAYOUT_LINE* line, int32_t group_step);

// Chains of line starts become blocks (one per chain segment). 1, -1 when
// out of memory, or a chain operation's failing status.
int make_chain_blocks(GROWN_BLOCKS* g);
// Lines no chain block took become blocks and grow upwards. Always 1.
int make_single_line_blocks(GROWN_BLOCKS* g);
// Blocks merged, turned back and handed to the block maker; set-aside nodes
// and rule pieces go with the blocks they touch or make blocks of their own.
// 1, 2 when out of memory, or the block maker's failing status.
int merge_and_hand_over_blocks(GROWN_BLOCKS* g);
// Its merge sweeps over the new blocks in bottom order, until one changes
// nothing. Always 1.
int merge_block_sweeps(GROWN_BLOCKS* g, LAYOUT_REGION** order, int32_t count);

// Block merging of the pass: B into A when they belong together.
bool try_merge_regions(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, bool relaxed,
                       int32_t stroke_tolerance, bool overlap_ok, double near_distance);
int absorb_region(LAYOUT_REGION* a, LAYOUT_REGION* b);
int try_absorb_region(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, bool unused, int32_t k);
bool box_contains_box(const BOX16& outer, const BOX16& inner);

#endif
