/*
 * Splits a block's blobs into text blocks by painting them on a page raster and growing links
 * between neighbouring blobs there. build_raster_graph makes the graph and its regions, then the
 * lines and blocks of each region are grown, either one region after the other with shared arrays
 * or as pool work items with arrays of their own. Both forms then merge, consolidate and output
 * over one list of region pointers. Each step runs only while the status is 1. The end is either
 * undo, which puts the blobs back, or output_blocks followed by finish, which hands over the
 * results.
 */
#include "layout/threaded_layout_pass.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "layout/block_services.h"
#include "layout/grown_line_pass.h"
#include "layout/layout_blobs.h"
#include "layout/layout_graph.h"
#include "layout/layout_pass_internal.h"
#include "layout/margin_noise.h"
#include "layout/picture_regions.h"
#include "layout/raster_growth.h"
#include "layout/region_direction.h"
#include "layout/region_dissolve.h"
#include "layout/region_merging.h"
#include "layout/stroke_consolidation.h"
#include "layout/stroke_filter.h"
#include "vkkrn_threads.h"

namespace {

// The page raster of the graph: one node reference per page pixel (the
// growth adds a visited byte and a queue entry per pixel, or the bands').
struct PAGE_RASTER {
  // A null page box leaves both sizes at 1, so the raster still has one cell.
  int32_t columns = 1;
  int32_t rows = 1;
  // One flat array holds all the cells; node_rows only points into it, so a cell can be read as
  // node_rows[y][x].
  LAYOUT_NODE** cells = nullptr;
  LAYOUT_NODE*** node_rows = nullptr;
  ~PAGE_RASTER() { release(); }
  // Nulls the pointers after freeing, because build_raster_graph calls it early and the destructor
  // runs it again.
  void release() {
    free(cells);
    free(node_rows);
    cells = nullptr;
    node_rows = nullptr;
  }
  size_t size() const { return static_cast<size_t>(columns) * static_cast<size_t>(rows); }
  bool make_nodes() {
    // Zeroed, since a null cell is how the growth knows that no blob covers a pixel.
    cells = static_cast<LAYOUT_NODE**>(calloc(size(), sizeof(LAYOUT_NODE*)));
    node_rows = static_cast<LAYOUT_NODE***>(malloc(sizeof(LAYOUT_NODE**) * static_cast<size_t>(rows)));
    if (!cells || !node_rows) return false;
    // The row number is widened before the multiplication, so a large page does not overflow 32
    // bits. With 200 columns, row 3 starts at cell 600.
    for (int32_t r = 0; r < rows; ++r) node_rows[r] = cells + static_cast<size_t>(r) * columns;
    return true;
  }
};

// Decides the link limit: where this holds, the pool form and the unsorted linking allow 14
// neighbours per node instead of 8.
bool grown_line_language(const sdk_instance* instance) {
  return instance->language_code == 2 && instance->recognition_module_type == 0;
}

// Nodes, painting, seeding, growth and regions; the pass keeps nodes,
// regions, stack and visited marks.
int build_raster_graph(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16& page, bool pool,
                       LAYOUT_PASS* pass) {
  // Recorded before the first step that can fail, because the callers give the pass to
  // layout_pass_restore after a failure too.
  pass->block = block;
  PAGE_RASTER raster;
  if (!page.null_box()) {
    // Both edges belong to the page: left 10 and right 19 make 10 columns.
    raster.columns = page.right - page.left + 1;
    raster.rows = page.top - page.bottom + 1;
  }
  pass->page_height = raster.rows;
  pass->page_span = raster.rows - 1;
  pass->scale = 1.0f;
  if (instance->cjk_mode != 1) {
    // Has to run before the blobs are counted, as it takes some out of the lists; those it sets
    // aside wait in pass->oversized.
    const int status = filter_blobs_by_stroke_width(instance, block, true, &pass->scale, &pass->oversized);
    if (status != 1) return status;
  }
  BLOBNBOX_LIST* lists[4];
  layout_blob_lists(block, true, lists);
  int32_t n = 0;
  for (BLOBNBOX_LIST* l : lists) n += l->length();
  // Counts as success. The callers recognise it by a node_count of 0, and the means below never
  // divide by zero.
  if (n == 0) return 1;
  // The pool form paints in bands, without a page raster.
  if (!pool && !raster.make_nodes()) return 2;
  pass->nodes = new_layout_nodes(n);
  if (!pass->nodes) return 2;
  const bool limit8 = pool ? !grown_line_language(instance) : false;
  double stroke_sum = 0;
  int64_t height_sum = 0;
  int32_t index = 0;
  for (int source = 0; source < 4; ++source)
    filter_blob_list(lists[source], [&](BLOBNBOX* b) {
      LAYOUT_NODE* node = &pass->nodes[index];
      // Nodes are numbered in visit order, list after list: with 3 blobs in the first list and 2
      // in the second, nodes 0 to 2 get source 0 and nodes 3 and 4 source 1.
      node->index = index++;
      node->blob = b;
      node->source_list = static_cast<uint8_t>(source);
      b->layout_node = node;
      // Multiplied by the filter's factor so that mean_stroke, which the line merging uses, is on
      // the same scale: an estimate of 6 at scale 0.5 counts as 3.
      node->stroke_width = pass->scale * blob_stroke_estimate(b);
      node->centre_x = (b->box.left + b->box.right) / 2;
      node->centre_y = (b->box.bottom + b->box.top) / 2;
      stroke_sum += node->stroke_width;
      // A null box adds no height but still counts in n: heights 10 and 20 with one null box
      // average to 10.
      if (!b->box.null_box()) height_sum += b->box.top - b->box.bottom;
      if (!pool) paint_raster_node(instance, node, page, raster.node_rows, raster.columns, raster.rows, limit8);
      return false;
    });
  pass->node_count = n;
  pass->mean_stroke = stroke_sum / n;
  pass->mean_height = static_cast<int32_t>(height_sum / n);
  // Needs the node count and means in place, as it gets nothing but the instance and the pass.
  // Both forms of growth read the link_distance below.
  layout_set_link_distance(instance, pass);
  // The pool form paints and grows in bands on the pool (same links, same
  // order); a page too small for bands is painted and grown here.
  bool banded = false;
  if (pool) {
    const int status = grow_raster_links_banded(instance, pass->nodes, n, page, raster.columns, raster.rows,
                                                pass->link_distance, limit8, !grown_line_language(instance),
                                                VKThreadToolsManaged::GetCoreCount(), &banded);
    if (status != 1) return status;
    // Only now is the page-sized raster worth its memory. Painting in index order gives the same
    // cells as the in-line form, which paints during the visit.
    if (!banded) {
      if (!raster.make_nodes()) return 2;
      for (int32_t i = 0; i < n; ++i)
        paint_raster_node(instance, &pass->nodes[i], page, raster.node_rows, raster.columns, raster.rows, limit8);
    }
  }
  if (!banded) {
    const int status =
        grow_raster_links_serial(instance, raster.node_rows, raster.columns, raster.rows, pass->link_distance, limit8);
    if (status != 1) return status;
  }
  // The links are kept in the nodes, so the raster can go before the regions are grouped.
  raster.release();
  const int status = layout_group_regions(pass);
  if (status != 1) return status;
  // The in-line form hands these marks to the line growth, which has to start with none set.
  memset(pass->visited, 0, static_cast<size_t>(n));
  return 1;
}

// What a pass has produced so far. The in-line form fills `outputs`, the pool form the arrays
// inside `items`; `list` only borrows pointers into either, so freeing it frees no region.
// release() leaves `areas` and `pictures` alone: undo and finish deal with those.
struct OUTPUT {
  LAYOUT_REGION* outputs = nullptr;
  int32_t output_count = 0;
  LAYOUT_REGION** list = nullptr;
  int32_t list_count = 0;
  BOX16* areas = nullptr;
  int32_t area_count = 0;
  BOX16* pictures = nullptr;
  int32_t picture_count = 0;
  // Pool form: the items' own output arrays.
  LAYOUT_WORK_ITEM* items = nullptr;
  int32_t item_count = 0;
  BLOBNBOX_LIST* item_small_parts = nullptr;
  void release() {
    free_layout_regions(outputs);
    free(list);
    for (int32_t i = 0; items && i < item_count; ++i) {
      free(items[i].stack);
      free(items[i].visited);
      free(items[i].list);
      free_layout_regions(items[i].outputs);
    }
    free(items);
    delete[] item_small_parts;
    outputs = nullptr;
    list = nullptr;
    items = nullptr;
    item_small_parts = nullptr;
  }
};

template <typename F>
void for_each_output(OUTPUT* out, F f) {
  // Either source may be missing: the in-line form has no items, the pool form no `outputs`, and a
  // failure can come before anything was allocated.
  for (int32_t i = 0; out->outputs && i < out->output_count; ++i) f(&out->outputs[i]);
  for (int32_t k = 0; out->items && k < out->item_count; ++k)
    for (int32_t i = 0; out->items[k].outputs && i < out->items[k].output_count; ++i) f(&out->items[k].outputs[i]);
}

void drop_region_block(LAYOUT_REGION* r) {
  if (!r->block) return;
  drop_block_keep_blobs(r->block);
  // Cleared so that a region reached a second time is skipped instead of dropping its block twice.
  r->block = nullptr;
}

// Failure: every block goes, every blob back into the block.
int undo(LAYOUT_PASS* pass, OUTPUT* out, int status) {
  // Blocks go before the arrays that point to them. The small parts are only forgotten here, not
  // destroyed as in finish, because their blobs return to the block with the restore.
  for_each_output(out, drop_region_block);
  for (int32_t i = 0; pass->regions && i < pass->region_count; ++i) drop_region_block(&pass->regions[i]);
  for (int32_t k = 0; out->item_small_parts && k < out->item_count; ++k) forget_list(&out->item_small_parts[k]);
  free(out->areas);
  free(out->pictures);
  out->release();
  layout_pass_restore(pass);
  return status;
}

void after_consolidation(OUTPUT* out, bool clear_excluded) {
  for (int32_t i = 0; i < out->list_count; ++i) {
    LAYOUT_REGION* r = out->list[i];
    if (!r->block) continue;
    // Consolidation can move blobs between regions, so the box is taken again from the blobs now
    // held. Only the in-line form also clears the excluded mark.
    update_block_box_from_blobs(r->block);
    if (clear_excluded) r->excluded = 0;
  }
}

int merge_one_line_regions(sdk_instance* instance, LAYOUT_PASS* pass, OUTPUT* out) {
  // Small pages are left as they are: 500 nodes skip the merging, 501 get it.
  if (instance->cjk_mode == 1 || pass->node_count <= 500) return 1;
  for (int32_t i = 0; i < out->list_count; ++i) {
    LAYOUT_REGION* r = out->list[i];
    if (!r->block) continue;
    update_block_box_from_blobs(r->block);
    // The merges see only the list and the mean stroke, so each region's own box must be current
    // before they compare regions.
    r->box = r->block->source_block->outline.box;
  }
  int status = merge_line_regions_horizontal(out->list, out->list_count, pass->mean_stroke);
  if (status == 1) status = merge_line_regions_vertical(out->list, out->list_count, pass->mean_stroke);
  if (status == 1) status = join_line_tails(out->list, out->list_count);
  return status;
}

// Reach of pictures and oversized blobs from their sides: three blob sides
// for a picture, three fifths of its side for a blob; a blob joins only a
// picture whose blobs are over a fifth of its reach's height.
const PICTURE_REACH kSideReach = {
    [](const LAYOUT_REGION* r) { return layout_grown_box(r->box, 3 * r->list_blob_side); },
    [](const BLOBNBOX* blob) {
      const BOX16& b = blob->box;
      // A null box has no side, so it is not grown. Otherwise the longer side counts, in whole
      // pixels: 24 gives a reach of 72 / 5 = 14.
      const int32_t side = b.null_box() ? 0 : std::max(b.right - b.left, b.top - b.bottom);
      return layout_grown_box(b, 3 * side / 5);
    },
    [](const LAYOUT_REGION* r, const BOX16&, const BOX16& g) {
      // The comparison is strict and avoids division: a blob height of 12 accepts a reach 59 high
      // but not one of 60.
      return 5 * r->list_blob_height > (g.null_box() ? 0 : g.top - g.bottom);
    }};

// Sorted output; excluded entries too. Blocks that are not output go with
// their blobs discarded.
void output_blocks(LAYOUT_PASS* pass, OUTPUT* out, TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* bips_out) {
  // Sorting moves only the pointers; the regions stay where they are in their arrays.
  if (out->list_count > 1)
    engine_qsort(out->list, static_cast<size_t>(out->list_count), sizeof(LAYOUT_REGION*),
                 compare_region_bottom_descending);
  for (int32_t i = 0; i < out->list_count; ++i) {
    LAYOUT_REGION* r = out->list[i];
    if (!r->block) continue;
    blocks_out->append_element(r->block->source_block);
    bips_out->append_element(r->block);
    // Marks the block as handed over, so the sweep below neither discards its blobs nor drops it.
    r->block = nullptr;
  }
  // Goes over the output arrays and not the list, so it also finds blocks of regions that are no
  // longer listed.
  for_each_output(out, [pass](LAYOUT_REGION* r) {
    if (!r->block) return;
    // The blobs are moved out first, from all five size classes, since dropping the block does not
    // free them.
    for (int k = 0; k < 5; ++k) move_list_to_end(r->block->size_class_lists(k), &pass->discard);
    drop_block_keep_blobs(r->block);
    r->block = nullptr;
  });
}

int finish(LAYOUT_PASS* pass, OUTPUT* out, BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
           int32_t* picture_count, bool pictures_asked) {
  // Ownership of the array passes to the caller. The pointer is then nulled so that the free below
  // does nothing; without a taker, that free releases the array.
  if (area_boxes) {
    *area_boxes = out->areas;
    out->areas = nullptr;
  }
  if (area_count) *area_count = out->area_count;
  // Unless pictures were asked for, the caller's picture outputs are not written at all.
  if (pictures_asked) {
    if (picture_boxes) {
      *picture_boxes = out->pictures;
      out->pictures = nullptr;
    }
    if (picture_count) *picture_count = out->picture_count;
  }
  free(out->areas);
  free(out->pictures);
  // After a success nobody needs the small parts. Those of the pool form lie in the items' lists,
  // those of the in-line form in pass->small_parts.
  for (int32_t k = 0; out->item_small_parts && k < out->item_count; ++k) destroy_blobs(&out->item_small_parts[k]);
  out->release();
  layout_pass_release(pass);
  destroy_blobs(&pass->small_parts);
  return 1;
}

int inline_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16& page, TEXT_BLOCK_LIST* blocks_out,
                TO_TEXT_BLOCK_LIST* bips_out, BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                int32_t* picture_count) {
  LAYOUT_PASS pass;
  OUTPUT out;
  int status = build_raster_graph(instance, block, page, false, &pass);
  if (status != 1) return undo(&pass, &out, status);
  // No blob was left to segment. The restore gives back what the filter set aside, and the
  // caller's lists, boxes and counts stay as they were.
  if (pass.node_count == 0) {
    layout_pass_restore(&pass);
    return 1;
  }
  const int32_t n = pass.node_count;
  for (int32_t i = 0; i < pass.region_count && status == 1; ++i)
    status = classify_region_direction(instance, &pass.regions[i]);
  if (status == 1) {
    // One slot per node, shared by all regions, since the count runs on from region to region.
    out.outputs = new_layout_regions(n);
    out.list = static_cast<LAYOUT_REGION**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_REGION*)));
    if (!out.outputs || !out.list) status = 2;
  }
  for (int32_t k = 0; status == 1 && k < pass.region_count; ++k) {
    LAYOUT_REGION* r = &pass.regions[k];
    r->region_count = static_cast<int16_t>(pass.region_count);
    r->region_index = static_cast<int16_t>(k);
    // Regions are worked one at a time, so they can share one stack and one set of visited marks.
    // A failure ends the loop with its status.
    status = grow_region_lines_and_blocks(instance, r, out.outputs, &out.output_count, pass.stack, pass.visited, n,
                                          pass.page_height, out.list, &out.list_count, &pass.small_parts);
  }
  if (status == 1) status = merge_one_line_regions(instance, &pass, &out);
  if (status == 1) status = consolidate_regions_by_stroke(instance, out.list, out.list_count, &pass.discard, pass.scale);
  if (status == 1) after_consolidation(&out, true);
  const bool pictures_asked = picture_boxes != nullptr;
  // Comes before the noise removal and the dissolving of grids, as both can discard blobs the
  // pictures are judged by.
  if (status == 1 && pictures_asked && instance->recognition_module_type != 0)
    status = collect_pictures(instance, &pass, out.list, out.list_count, kSideReach, &out.pictures,
                              &out.picture_count);
  if (status == 1 && instance->recognition_module_type != 0 && instance->cjk_mode != 1 && instance->favor_graphics)
    status = remove_margin_noise_regions(instance, out.list, out.list_count, &pass.discard, pictures_asked ? 0 : 1,
                                         pass.scale);
  // Grids are dissolved only for a caller who wants area boxes, so asking for them can change the
  // text output too.
  if (status == 1 && area_boxes) {
    status = dissolve_region_grids(instance, out.outputs, out.output_count, &pass.discard);
    if (status == 1)
      status = collect_region_boxes(out.list, out.list_count, area_wanted, &out.areas, &out.area_count);
  }
  if (status != 1) return undo(&pass, &out, status);
  output_blocks(&pass, &out, blocks_out, bips_out);
  return finish(&pass, &out, area_boxes, area_count, picture_boxes, picture_count, pictures_asked);
}

}  // namespace

void link_nodes_unsorted(sdk_instance*, LAYOUT_NODE* a, LAYOUT_NODE* b, int32_t distance, bool limit8) {
  if (!a || !b || a == b) return;
  const int32_t limit = limit8 ? 8 : 14;
  // Both lists are tested before either is written, so a link is never one-sided. At limit 8, a
  // node with 8 neighbours refuses a ninth even if the other node has none.
  if (a->neighbour_count >= limit || b->neighbour_count >= limit) return;
  // Searching one list is enough, because each link is stored on both sides.
  for (int32_t i = 0; i < a->neighbour_count; ++i)
    if (a->neighbours[i] == b) return;
  a->neighbours[a->neighbour_count] = b;
  a->neighbour_distances[a->neighbour_count++] = distance;
  b->neighbours[b->neighbour_count] = a;
  b->neighbour_distances[b->neighbour_count++] = distance;
}

// Makes the first ring of the growth: each free cell beside a painted one is claimed for that node
// and queued. Painted cells of two nodes that touch link the nodes at distance 0. Cells are
// scanned row by row, and the first claim wins.
void link_raster_neighbours_unsorted(sdk_instance* instance, CELL_CLAIM* queue, int32_t* queue_count,
                                     uint8_t** visited, LAYOUT_NODE*** nodes, int32_t columns, int32_t rows) {
  // The order matters: lists keep links in the order they were made, so once a node is full the
  // later directions lose out.
  static const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  const bool limit8 = instance && !grown_line_language(instance);
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = 0; x < columns; ++x) {
      LAYOUT_NODE* p = nodes[y][x];
      if (!p) continue;
      for (const auto& s : kSteps) {
        const int32_t cx = x + s[0], cy = y + s[1];
        // The range tests must come first, as they guard the lookup in visited.
        if (cx < 0 || cy < 0 || cx >= columns || cy >= rows || visited[cy][cx]) continue;
        LAYOUT_NODE* q = nodes[cy][cx];
        if (q && q != p) link_nodes_unsorted(instance, p, q, 0, limit8);
        queue[(*queue_count)++] = CELL_CLAIM{cx, cy, p};
        // Marked as soon as it is queued, so a cell enters the queue at most once here and the
        // entries added never exceed columns x rows. In a row A, empty, B the middle cell goes to
        // A, and B finds it taken.
        visited[cy][cx] = 1;
      }
    }
}

// Runs on a pool thread, or on the calling one if queueing failed. Every path must reach the
// decrement at the end, so an error is kept in the status and never returned early; otherwise the
// waiter would wait for ever.
int run_layout_work_item(LAYOUT_WORK_ITEM* item) {
  int status = classify_region_direction(item->instance, item->region);
  if (status == 1) {
    // At least 1, so that a region without blobs does not ask for zero bytes, where malloc may
    // return null and look like a lack of memory.
    const int32_t n = std::max(item->region->blob_count, 1);
    item->outputs = new_layout_regions(n);
    item->list = static_cast<LAYOUT_REGION**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_REGION*)));
    item->stack = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * static_cast<size_t>(n)));
    // Covers the nodes of the whole page, while the other arrays need only the region's blobs.
    item->visited = static_cast<uint8_t*>(calloc(static_cast<size_t>(item->node_count), 1));
    // Arrays that were made stay with the item; OUTPUT::release frees them.
    if (!item->outputs || !item->list || !item->stack || !item->visited) status = 2;
  }
  if (status == 1) {
    item->output_count = 0;
    item->list_count = 0;
    status = grow_region_lines_and_blocks(item->instance, item->region, item->outputs, &item->output_count,
                                          item->stack, item->visited, item->node_count, item->page_rows, item->list,
                                          &item->list_count, item->small_parts);
  }
  // Stored before the count goes down, as the waiter reads it once the count is 0.
  item->status = status;
  VKReaderWriterLock* lock = item->instance->instance_lock;
  if (lock) {
    VKReaderWriterLockItem held = lock->AcquireWriterLock(VK_INFINITE);
    held.Release();
  }
  // Read beforehand, because the item must not be touched after the decrement: another item may be
  // the last one, and its Set lets the waiter free them all.
  VKWaitEvent* done = item->done;
  if (VKThreadToolsUnmanaged::VKInterlockedDecrement(item->pending) == 0) done->Set();
  return 0;
}

int layout_segment_block_pool_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                                   TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                                   BOX16** area_boxes, int32_t* area_count) {
  if (!instance || !block || !page_box || !blocks_out || !blocks_in_progress_out) return -13;
  LAYOUT_PASS pass;
  OUTPUT out;
  int status = build_raster_graph(instance, block, *page_box, true, &pass);
  if (status != 1) return undo(&pass, &out, status);
  if (pass.node_count == 0) {
    layout_pass_restore(&pass);
    return 1;
  }
  const int32_t n = pass.node_count, regions = pass.region_count;
  out.items = static_cast<LAYOUT_WORK_ITEM*>(calloc(static_cast<size_t>(regions), sizeof(LAYOUT_WORK_ITEM)));
  out.item_small_parts = new (std::nothrow) BLOBNBOX_LIST[static_cast<size_t>(regions)];
  VKWaitEvent done;
  if (!out.items || !out.item_small_parts || done.Create(0, 0) != 1) return undo(&pass, &out, 2);
  // Set only once both arrays exist, as the cleanup loops run up to it. The zeroed items make
  // their frees harmless.
  out.item_count = regions;
  // Starts at the full number, so items that finish early cannot bring it to 0 while others are
  // still unqueued. It lives on this stack, like the event, so the function must not return before
  // the wait.
  volatile int pending = regions;
  for (int32_t j = 0; j < regions; ++j) {
    LAYOUT_REGION* r = &pass.regions[j];
    r->region_index = static_cast<int16_t>(j);
    r->region_count = static_cast<int16_t>(regions);
    LAYOUT_WORK_ITEM& item = out.items[j];
    item.region = r;
    item.status = 1;
    item.page_rows = pass.page_height;
    item.node_count = n;
    item.instance = instance;
    item.pending = &pending;
    item.done = &done;
    // A list for each item, so that no two threads append to the same one.
    item.small_parts = &out.item_small_parts[j];
  }
  int32_t queued = 0;
  for (int32_t j = 0; j < regions; ++j) {
    if (VKThreadPool::QueueUserWorkItem(reinterpret_cast<VK_WORK_ITEM>(run_layout_work_item), &out.items[j], 0) == 1) {
      ++queued;
      continue;
    }
    // Not queued: run here, so the count still reaches 0.
    run_layout_work_item(&out.items[j]);
  }
  (void)queued;
  // From here on no item is running, and their results can be read without locking.
  done.WaitOne(VK_INFINITE);
  // The first failure in region order decides, whichever came first in time: statuses 1, 2, -13
  // give 2.
  for (int32_t j = 0; j < regions && status == 1; ++j) status = out.items[j].status;
  if (status == 1) {
    out.list = static_cast<LAYOUT_REGION**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_REGION*)));
    if (!out.list) status = 2;
  }
  // Joined in region order, so the list does not depend on which thread finished first. Items with
  // 2 and 3 entries fill slots 0 to 1 and 2 to 4.
  for (int32_t j = 0; status == 1 && j < regions; ++j)
    for (int32_t i = 0; i < out.items[j].list_count; ++i) out.list[out.list_count++] = out.items[j].list[i];
  if (status == 1) status = merge_one_line_regions(instance, &pass, &out);
  if (status == 1) status = consolidate_regions_by_stroke(instance, out.list, out.list_count, &pass.discard, pass.scale);
  if (status == 1) after_consolidation(&out, false);
  if (status == 1 && area_boxes) {
    // Each item has its own output array, so grids are dissolved item by item, up to the first
    // failure.
    for (int32_t j = 0; j < regions; ++j)
      if (status == 1) status = dissolve_region_grids(instance, out.items[j].outputs, out.items[j].output_count,
                                                      &pass.discard);
    if (status == 1)
      status = collect_region_boxes(
          out.list, out.list_count, [](const LAYOUT_REGION* r) { return !r->block && r->removed; }, &out.areas,
          &out.area_count);
  }
  if (status != 1) return undo(&pass, &out, status);
  output_blocks(&pass, &out, blocks_out, blocks_in_progress_out);
  return finish(&pass, &out, area_boxes, area_count, nullptr, nullptr, false);
}

int layout_segment_block_threaded(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                                  TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out,
                                  uint8_t threads, BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                                  int32_t* picture_count) {
  if (!instance || !block || !page_box || !blocks_out || !blocks_in_progress_out) return -13;
  const BOX16 page = *page_box;
  // The pool form is not given the picture outputs, so with `threads` set they keep what the
  // caller put there.
  if (threads)
    return layout_segment_block_pool_pass(instance, block, &page, blocks_out, blocks_in_progress_out, area_boxes,
                                          area_count);
  return inline_pass(instance, block, page, blocks_out, blocks_in_progress_out, area_boxes, area_count,
                     picture_boxes, picture_count);
}
