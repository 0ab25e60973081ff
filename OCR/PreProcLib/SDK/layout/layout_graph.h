// The first half of the layout pass: one node per blob of a block in
// progress, the reach of the neighbour graph, the graph itself, and the
// grouping of nodes into regions. The pass owns the blobs from here on; on
// failure every blob goes back into the block's main list.
#ifndef ENGINE_LAYOUT_GRAPH_H
#define ENGINE_LAYOUT_GRAPH_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/statistics.h"
#include "layout/layout_records.h"

struct sdk_instance;

struct LAYOUT_PASS {
  TO_TEXT_BLOCK* block = nullptr;
  LAYOUT_NODE* nodes = nullptr;
  int32_t node_count = 0;
  LAYOUT_REGION* regions = nullptr;
  int32_t region_count = 0;
  double mean_stroke = 0;
  int32_t mean_height = 0;
  int32_t link_distance = 0;
  float scale = 1.0f;
  int32_t link_limit = 8;
  bool grown_line_mode = false;
  int32_t page_height = 1;
  int32_t page_span = 0;
  HISTOGRAM heights;
  uint8_t* visited = nullptr;      // N bytes, reused by line finding
  LAYOUT_NODE** stack = nullptr;   // N nodes
  BLOBNBOX_LIST oversized;         // set aside by the stroke filter
  BLOBNBOX_LIST discard;           // released by clean-up phases
  BLOBNBOX_LIST split_off;
  BLOBNBOX_LIST small_parts;
  TO_TEXT_BLOCK_LIST new_blocks;

  LAYOUT_PASS() = default;
  LAYOUT_PASS(const LAYOUT_PASS&) = delete;
  LAYOUT_PASS& operator=(const LAYOUT_PASS&) = delete;
  ~LAYOUT_PASS();
};

// Builds nodes, graph and regions of the block. 1 (also for a band factor
// of 2 or less, touching nothing, and for a block left empty by the stroke
// filter), 2 out of memory, or the stroke filter's failure. On any status
// but 1 every node's blob is back in the block's main list.
int layout_build_graph(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box, int32_t band_factor,
                       LAYOUT_PASS* pass);
// Puts every node's blob back into the block's main list, in node order,
// then the blobs the stroke filter set aside, and frees the work state.
void layout_pass_restore(LAYOUT_PASS* pass);
// Frees the work state; blobs of the oversized and discard lists are
// destroyed, node blobs are left to their new owners.
void layout_pass_release(LAYOUT_PASS* pass);

// The reach of the neighbour links from the mean blob height and stroke
// width, widened by the instance's larger scale.
void layout_set_link_distance(const sdk_instance* instance, LAYOUT_PASS* pass);
// Groups the linked nodes into regions (one per connected set, its nodes
// chained in depth-first order); allocates regions, stack and visited
// marks, leaving every mark set. 1 or 2.
int layout_group_regions(LAYOUT_PASS* pass);

float region_scale_estimate(sdk_instance* instance, const LAYOUT_REGION* region);

#endif
