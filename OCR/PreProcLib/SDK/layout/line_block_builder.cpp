/*
 * Runs the line and block pass over one region and leaves the finished blocks in the caller's
 * arrays. The entry point fills a LINE_BUILDER, turns vertical text into horizontal, and calls
 * three builder stages, each only if the one before succeeded. Turning back and cleanup then run
 * whether or not a stage failed. hand_over sits between those two, so that text blocks are made
 * from upright blobs while the nodes are still linked.
 */
#include "layout/block_services.h"
#include "layout/line_block_builder.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "layout/block_fields.h"
#include "layout/builder_internal.h"
#include "layout/picture_regions.h"
#include "layout/region_text_block.h"

LAYOUT_LINE_OBSERVER layout_line_observer = nullptr;
void* layout_line_observer_context = nullptr;

namespace {

void observe_lines(const LINE_BUILDER& b, int phase) {
  if (!layout_line_observer) return;
  for (int32_t i = 0; i < b.line_count; ++i) layout_line_observer(layout_line_observer_context, phase, b.lines[i]);
}

// Works from a copy because each side is overwritten before its old value is needed. Left 10,
// bottom 20, right 50, top 30 become left 20, bottom 10, right 30, top 50; a second call restores
// the box.
void exchange_region_box(BOX16* box) {
  const BOX16 o = *box;
  box->left = o.bottom;
  box->bottom = o.left;
  box->right = o.top;
  box->top = o.right;
}

// Gives each output region that has nodes its text block, the orientation of the source region and
// a place in block_list. A failure stops at once, and the blocks handled before it stay in the
// list.
int hand_over(LINE_BUILDER* b) {
  LAYOUT_REGION* source = b->region;
  int32_t blocks = 0, total = 0;
  double stroke_sum = 0;
  for (int32_t k = b->first_output; k < *b->output_count; ++k) {
    LAYOUT_REGION* block = &b->outputs[k];
    if (!block->first_node) continue;
    block->vertical = source->vertical;
    block->rotation_angle = source->rotation_angle;
    block->rotation_confidence = source->rotation_confidence;
    block->region_count = source->region_count;
    block->region_index = source->region_index;
    // A temporary list over blobs that the nodes still point to.
    BLOBNBOX_LIST local;
    for (LAYOUT_NODE* n = block->first_node; n; n = n->next_in_line) local.append_element(n->blob);
    const int status = make_region_text_block(&local, b->height_range, block);
    if (status != 1) {
      forget_list(&local);
      return status;
    }
    TO_TEXT_BLOCK* t = block->block;
    if (t) {
      block_vertical(t) = block->vertical;
      block_stroke_width(t) = block->stroke_width;
      block_rotation_angle(t) = block->rotation_angle;
      block_rotation_confidence(t) = block->rotation_confidence;
      block_region_count(t) = block->region_count;
      block_region_index(t) = block->region_index;
    }
    b->block_list[(*b->block_list_length)++] = block;
    ++blocks;
    total += block->blob_count;
    stroke_sum += block->blob_count * block->stroke_width;
  }
  // Needs a second loop, as the mean is known only after all blocks are counted. It is weighted by
  // blobs: 10 blobs of width 3 and 30 of width 5 give 180 / 40 = 4.5. The test avoids dividing by
  // 0.
  if (total != 0)
    for (int32_t k = b->first_output; k < *b->output_count; ++k) {
      LAYOUT_REGION* block = &b->outputs[k];
      if (!block->first_node) continue;
      block->page_stroke_width = stroke_sum / total;
      block->block_count = static_cast<int16_t>(blocks);
      if (block->block) {
        block_group_stroke_width(block->block) = block->page_stroke_width;
        block_group_block_count(block->block) = blocks;
      }
    }
  return 1;
}

}  // namespace

int build_region_lines_and_blocks(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_REGION* outputs,
                                  int32_t* output_count, LAYOUT_NODE** stack, uint8_t* visited,
                                  int32_t visited_length, int32_t height_range, LAYOUT_REGION** block_list,
                                  int32_t* block_list_length, BLOBNBOX_LIST* small_parts) {
  if (!instance || !region || !outputs || !output_count || !stack || !visited || !block_list ||
      !block_list_length || *output_count < 0)
    return -13;
  if (!region->first_node) return 1;
  // Grouping leaves the count and box to whoever needs them first.
  if (region->blob_count <= 0) {
    BOX16 box;
    int32_t count = 0;
    for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next, ++count) box += node->blob->box;
    region->blob_count = count;
    region->box = box;
  }
  LINE_BUILDER b;
  b.instance = instance;
  b.region = region;
  b.outputs = outputs;
  b.output_count = output_count;
  // Regions before this index belong to earlier calls; the later loops start here and leave them
  // alone.
  b.first_output = *output_count;
  b.stack = stack;
  b.visited = visited;
  b.visited_length = visited_length;
  b.height_range = height_range;
  b.block_list = block_list;
  b.block_list_length = block_list_length;
  b.small_parts = small_parts;
  b.cjk = instance->cjk_mode == 1;
  if (instance->page_image && instance->page_image->xsize > 0 && instance->page_image->ysize > 0) {
    b.page_width = instance->page_image->xsize;
    b.page_height = instance->page_image->ysize;
  }

  // Vertical text is worked on with x and y exchanged.
  const int32_t vertical = region->vertical, angle = region->rotation_angle,
                confidence = region->rotation_confidence;
  const bool turned = vertical != 0;
  if (turned) {
    region->vertical = 0;
    // After the exchange, text at 90 degrees reads upside down, and other vertical text counts as
    // upright. upside_down is taken from this temporary angle, so it has to be set after the turn.
    region->rotation_angle = angle == 90 ? 180 : 0;
    exchange_region_box(&region->box);
    for (LAYOUT_NODE* n = region->first_node; n; n = n->region_next) turn_layout_node(n);
  }
  b.upside_down = region->rotation_angle == 180;

  const int32_t n = region->blob_count;
  // One record per node is enough room, as even a line of a single node uses one.
  b.records = new_layout_lines(n);
  b.lines = static_cast<LAYOUT_LINE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_LINE*)));
  b.growth = static_cast<LAYOUT_LINE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_LINE*)));
  int status = b.records && b.lines && b.growth ? 1 : 2;
  if (status == 1) status = builder_find_lines(&b);
  if (status == 1) observe_lines(b, 0);
  if (status == 1) status = builder_skew_and_merge(&b);
  if (status == 1) status = builder_make_blocks(&b);
  if (status == 1) observe_lines(b, 1);

  // Back upright: every node of the region (also those removed as small
  // parts, whose blobs may go back to the block on a failure).
  if (turned) {
    region->vertical = 1;
    region->rotation_angle = angle;
    region->rotation_confidence = confidence;
    exchange_region_box(&region->box);
    // Walks the region's own chain, not the lines, to reach nodes that ended up in no block. The
    // turned test keeps an already upright node from being exchanged again.
    for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next)
      if (node->turned) turn_layout_node(node);
    for (int32_t k = b.first_output; k < *output_count; ++k) {
      LAYOUT_REGION* block = &outputs[k];
      if (!block->first_node) continue;
      block->rotation_angle = angle;
      block->rotation_confidence = confidence;
      block->vertical = 1;
      exchange_region_box(&block->box);
    }
  }
  // Has to follow the turn back, because it copies the region's restored orientation into the
  // blocks.
  if (status == 1) status = hand_over(&b);

  // The line records end with the pass: nothing may point into them.
  for (int32_t k = b.first_output; k < *output_count; ++k) {
    outputs[k].first_line = nullptr;
    outputs[k].last_line = nullptr;
  }
  // Clears the nodes' line pointers before the records they refer to are freed, on failure as
  // well.
  for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next) node->line = nullptr;
  free_layout_lines(b.records);
  free(b.lines);
  free(b.growth);
  return status;
}
