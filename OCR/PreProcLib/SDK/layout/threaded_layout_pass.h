// The layout pass with its neighbour graph grown on a page raster and its
// per-region work (text direction and grown-line finding) run in line or as
// one work item per region on the kernel thread pool.
#ifndef ENGINE_LAYOUT_THREADED_LAYOUT_PASS_H
#define ENGINE_LAYOUT_THREADED_LAYOUT_PASS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"
#include "layout/node_links.h"

struct sdk_instance;
class VKWaitEvent;

struct LAYOUT_WORK_ITEM {
  LAYOUT_REGION* region;
  int status;
  LAYOUT_NODE** stack;
  uint8_t* visited;
  int32_t page_rows;
  LAYOUT_REGION** list;
  int32_t list_count;
  LAYOUT_REGION* outputs;
  int32_t output_count;
  int32_t node_count;
  sdk_instance* instance;
  volatile int* pending;
  VKWaitEvent* done;
  BLOBNBOX_LIST* small_parts;  // the item's own list of blobs removed as small parts
};

// Appends the pair to both lists (limit 8 or 14) unless either is full or
// they are linked already; lists are never reordered.
void link_nodes_unsorted(sdk_instance* instance, LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t distance, bool limit8);
void link_raster_neighbours_unsorted(sdk_instance* instance, CELL_CLAIM* queue, int32_t* queue_count,
                                     uint8_t** visited, LAYOUT_NODE*** nodes, int32_t columns, int32_t rows);

// With `threads` set the pool form (no picture output), else the in-line
// form. 1, 2 out of memory, -13 bad arguments, or the first failing phase's
// status; on any status but 1 the block holds every blob it had and nothing
// is output.
int layout_segment_block_threaded(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                                  TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                                  uint8_t threads, BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                                  int32_t* picture_count);
int layout_segment_block_pool_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                                   TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                                   BOX16** area_boxes, int32_t* area_count);
int run_layout_work_item(LAYOUT_WORK_ITEM* item);

#endif
