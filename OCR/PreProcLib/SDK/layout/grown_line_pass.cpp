/*
 * Runs the line and block phases over one region in a fixed order, from growing lines to handing
 * over merged blocks. A status of 1 lets the next phase run, while another value skips the
 * remaining phases and goes straight to the shared clean-up. WORK owns the line records and
 * pointer arrays, and GROWN_BLOCKS carries borrowed pointers to them through the block phases. A
 * vertical region is turned before the first phase and gets its direction back after the last one.
 */
#include "layout/grown_line_pass.h"

#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "layout/grown_blocks.h"
#include "layout/grown_line_parts.h"
#include "layout/grown_line_skew.h"
#include "layout/layout_line.h"
#include "layout/line_block_builder.h"
#include "layout/line_growing.h"
#include "layout/line_neighbourhoods.h"
#include "layout/line_refinement.h"
#include "layout/node_turning.h"

namespace {

// Releases the buffers of one pass on success and failure alike. The entries of lines point into
// records, so freeing that array leaves the lines themselves to free_layout_lines.
struct WORK {
  LAYOUT_LINE* records = nullptr;
  LAYOUT_LINE** lines = nullptr;
  LAYOUT_LINE** growth = nullptr;
  LAYOUT_NODE** set_aside = nullptr;
  LAYOUT_NODE** rule_pieces = nullptr;
  int32_t* gap_histogram = nullptr;
  ~WORK() {
    free_layout_lines(records);
    free(lines);
    free(growth);
    free(set_aside);
    free(rule_pieces);
    free(gap_histogram);
  }
};

// Phase 0 shows the lines before blocks are made, phase 1 after the single-line blocks and before
// merging.
void observe_lines(LAYOUT_LINE* const* lines, int32_t count, int phase) {
  if (!layout_line_observer) return;
  for (int32_t i = 0; i < count; ++i) layout_line_observer(layout_line_observer_context, phase, lines[i]);
}

}  // namespace

int grow_region_lines_and_blocks(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_REGION* outputs,
                                 int32_t* output_count, LAYOUT_NODE** stack, uint8_t* visited,
                                 int32_t visited_length, int32_t height_range, LAYOUT_REGION** block_list,
                                 int32_t* block_list_length, BLOBNBOX_LIST* small_parts) {
  if (!instance || !region || !outputs || !output_count || !stack || !visited || visited_length < 0 ||
      !block_list || !block_list_length || !small_parts || *output_count < 0)
    return -13;
  // Past this return n is at least 1, so the allocations below have a size above zero.
  if (!region->first_node) return 1;
  int32_t n = 0;
  BOX16 box;
  for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next, ++n)
    if (node->blob) box += node->blob->box;
  // Grouping leaves the count and box to whoever needs them first.
  if (region->blob_count <= 0) region->box = box;
  // Set after the test above, which reads the old count to decide whether the region still needs
  // its box.
  region->blob_count = n;

  GROWN_BLOCKS g;
  g.instance = instance;
  g.region = region;
  g.outputs = outputs;
  g.output_count = output_count;
  g.first_output = *output_count;
  // Leaves one output slot per node of the region, which is the room the caller has to provide.
  g.output_capacity = *output_count + n;
  g.height_range = height_range;
  g.block_list = block_list;
  g.block_list_length = block_list_length;
  g.cjk = instance->cjk_mode == 1;

  int32_t width = 32767, height = 32767;
  if (instance->page_image && instance->page_image->xsize > 0 && instance->page_image->ysize > 0) {
    width = static_cast<int32_t>(static_cast<float>(instance->page_image->xsize) * instance->image_scale_x);
    height = static_cast<int32_t>(static_cast<float>(instance->page_image->ysize) * instance->image_scale_y);
  }

  // Vertical text is worked on with x and y exchanged; the page's sides are
  // exchanged with it, so buffers sized by them still hold every node.
  if (region->vertical) {
    // The direction is saved before it is overwritten. An angle of 90 becomes 180 in the exchanged
    // frame and another angle becomes 0, so upside_down must be read after this block.
    g.turned = true;
    g.vertical = region->vertical;
    g.rotation_angle = region->rotation_angle;
    g.rotation_confidence = region->rotation_confidence;
    region->vertical = 0;
    region->rotation_angle = g.rotation_angle == 90 ? 180 : 0;
    exchange_axes(&region->box);
    for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next) turn_node_over(node);
    std::swap(width, height);
  }
  const bool upside_down = region->rotation_angle == 180;

  WORK w;
  w.records = new_layout_lines(n);
  w.lines = static_cast<LAYOUT_LINE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_LINE*)));
  w.growth = static_cast<LAYOUT_LINE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_LINE*)));
  w.set_aside = static_cast<LAYOUT_NODE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_NODE*)));
  w.rule_pieces = static_cast<LAYOUT_NODE**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_NODE*)));
  w.gap_histogram = static_cast<int32_t*>(calloc(kLineGapBins, sizeof(int32_t)));
  // One check covers the six allocations; those that succeeded are still released by WORK.
  int status = w.records && w.lines && w.growth && w.set_aside && w.rule_pieces && w.gap_histogram ? 1 : 2;
  int32_t count = 0, largest = 0;
  double stroke_sum = 0;
  if (status == 1) {
    // The phases reorder and drop these pointers while the records stay in place, so count can
    // shrink without losing memory.
    for (int32_t i = 0; i < n; ++i) w.lines[i] = &w.records[i];
    status = grow_region_lines(instance, region, w.lines, &count, w.rule_pieces, &g.rule_count, width, &largest);
  }
  if (status == 1)
    status = refine_grown_lines(instance, w.lines, &count, largest, w.set_aside, &g.set_aside_count, width, height,
                                upside_down, &stroke_sum);
  if (status == 1 && !g.cjk)
    status = estimate_grown_line_skew(instance, w.lines, count, stroke_sum, n, upside_down, width, height, nullptr);
  // Linking follows the skew step, because that step changes the line boxes and sorts the lines
  // again.
  if (status == 1) status = link_grown_line_neighbours(instance, w.lines, &count, width, w.gap_histogram);
  if (status == 1) status = remove_grown_line_small_parts(instance, w.lines, &count, small_parts);
  if (status == 1) {
    prepare_grown_line_chains(instance, w.lines, count);
    observe_lines(w.lines, count, 0);
    g.lines = w.lines;
    g.line_count = count;
    g.growth = w.growth;
    g.set_aside = w.set_aside;
    g.rule_pieces = w.rule_pieces;
    status = make_chain_blocks(&g);
  }
  if (status == 1) status = make_single_line_blocks(&g);
  if (status == 1) observe_lines(w.lines, count, 1);
  if (status == 1) status = merge_and_hand_over_blocks(&g);

  // Back upright on every return, whatever the phases reached.
  if (g.turned) {
    region->vertical = g.vertical;
    region->rotation_angle = g.rotation_angle;
    region->rotation_confidence = g.rotation_confidence;
    exchange_axes(&region->box);
    // Covers the outputs added by this pass and leaves earlier ones alone; slots without nodes are
    // skipped.
    for (int32_t k = g.first_output; k < *output_count; ++k) {
      LAYOUT_REGION* x = &outputs[k];
      if (!x->first_node) continue;
      x->vertical = 1;
      x->rotation_angle = g.rotation_angle;
      x->rotation_confidence = g.rotation_confidence;
      exchange_axes(&x->box);
    }
  }
  // The turned mark is tested per node, so one that is already upright is not turned again.
  for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next)
    if (node->turned) turn_node(node);

  // The line records end with the pass: nothing may point into them.
  for (int32_t k = g.first_output; k < *output_count; ++k) {
    // WORK frees the records when the function returns, so these pointers and the nodes' line
    // pointers would dangle.
    outputs[k].first_line = nullptr;
    outputs[k].last_line = nullptr;
  }
  for (LAYOUT_NODE* node = region->first_node; node; node = node->region_next) node->line = nullptr;
  return status;
}
