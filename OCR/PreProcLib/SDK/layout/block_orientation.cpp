/*
 * Blobs are taken out of the block's four lists into an array of layout nodes, and overlapping or
 * close nodes are linked band by band on a raster. A walk over the links then gathers the nodes
 * into regions, whose classified directions decide the angle. From the moment the lists are
 * emptied, failures are carried in a status instead of returned, because the blobs go back to the
 * block only at the common end of the function.
 */
#include "layout/block_orientation.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/layout_records.h"
#include "layout/node_links.h"
#include "layout/region_direction.h"
#include "vkstatus.h"

namespace {

SLINK* take_first(SLINK_LIST* list) {
  SLINK_ITERATOR it(list);
  return it.extract();
}

// Each grid is one flat buffer plus a table of row pointers into it. The destructor also copes
// with an init that failed halfway, since the pointers start as null and free accepts null.
struct BAND_RASTER {
  int32_t columns = 0;
  int32_t rows = 0;
  LAYOUT_NODE** cells = nullptr;
  uint8_t* visited_cells = nullptr;
  LAYOUT_NODE*** node_rows = nullptr;
  uint8_t** visited_rows = nullptr;
  CELL_CLAIM* queue = nullptr;
  ~BAND_RASTER() {
    free(cells);
    free(visited_cells);
    free(node_rows);
    free(visited_rows);
    free(queue);
  }
  // The buffers come uninitialised from malloc, so clear has to run before the cells are read;
  // link_band does this for each band.
  bool init(int32_t w, int32_t h, int32_t node_count) {
    columns = w;
    rows = h;
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    cells = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * n));
    visited_cells = static_cast<uint8_t*>(malloc(n));
    node_rows = static_cast<LAYOUT_NODE***>(malloc(sizeof(LAYOUT_NODE**) * static_cast<size_t>(h)));
    visited_rows = static_cast<uint8_t**>(malloc(sizeof(uint8_t*) * static_cast<size_t>(h)));
    // The growth in link_band marks a cell visited before queueing it, so it adds a cell at most
    // once and a slot per cell is enough for it.
    queue = static_cast<CELL_CLAIM*>(malloc(sizeof(CELL_CLAIM) * std::max(n, static_cast<size_t>(node_count))));
    if (!cells || !visited_cells || !node_rows || !visited_rows || !queue) return false;
    for (int32_t r = 0; r < h; ++r) {
      node_rows[r] = cells + static_cast<size_t>(r) * static_cast<size_t>(w);
      visited_rows[r] = visited_cells + static_cast<size_t>(r) * static_cast<size_t>(w);
    }
    return true;
  }
  void clear() {
    const size_t n = static_cast<size_t>(columns) * static_cast<size_t>(rows);
    memset(cells, 0, sizeof(LAYOUT_NODE*) * n);
    memset(visited_cells, 0, n);
  }
};

// Paints the boxes that touch rows start to start + rows - 1, counted from the page bottom, and
// links those that share a cell at distance 0. Then it grows the painted areas outwards one cell
// per round and links owners that meet, with the round number as the distance.
void link_band(sdk_instance* instance, BAND_RASTER* raster, LAYOUT_NODE* nodes, int32_t count, const BOX16& page,
               int32_t start, int32_t reach, bool small) {
  raster->clear();
  const int32_t w = raster->columns, b = raster->rows;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_NODE* node = &nodes[i];
    const BOX16& box = node->blob->box;
    if (!(box.top - page.bottom >= start && box.bottom - page.bottom < start + b && box.top > box.bottom)) continue;
    // Clips the box to the band. With start 100 and 50 rows, a box from 90 to 120 above the page
    // bottom fills rows 0 to 19.
    const int32_t y0 = std::max(0, box.bottom - page.bottom - start), y1 = std::min(b, box.top - page.bottom - start);
    if (box.right <= box.left) continue;
    const int32_t x0 = std::max(0, box.left - page.left), x1 = std::min(w, box.right - page.left);
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) {
        // The first box painted keeps the cell; a later one is linked to it but does not replace
        // it.
        LAYOUT_NODE*& cell = raster->node_rows[y][x];
        if (!cell)
          cell = node;
        else if (cell != node)
          link_nodes(instance, cell, node, 0, small);
      }
  }
  int32_t queued = 0;
  link_raster_neighbours(instance, raster->queue, &queued, raster->visited_rows, raster->node_rows, w, b);
  if (queued == 0 || reach < 2) return;
  static const int kSteps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  int32_t from = 0;
  // Each round handles only the entries queued before it began, so k is the number of steps grown
  // so far.
  for (int32_t k = 1;; ++k) {
    const int32_t to = queued;
    for (int32_t e = from; e < to; ++e) {
      const CELL_CLAIM entry = raster->queue[e];
      LAYOUT_NODE*& own = raster->node_rows[entry.row][entry.column];
      // The claim is written when the entry is processed, not when it is queued, so a neighbour
      // that is queued but unclaimed still reads as empty.
      if (!own) own = entry.owner;  // a painted cell keeps its blob
      for (const auto& s : kSteps) {
        const int32_t x = entry.column + s[0], y = entry.row + s[1];
        if (x < 0 || y < 0 || x >= w || y >= b) continue;
        LAYOUT_NODE* other = raster->node_rows[y][x];
        if (other && other != entry.owner) {
          link_nodes(instance, entry.owner, other, k, small);
        } else if (!other && !raster->visited_rows[y][x]) {
          raster->visited_rows[y][x] = 1;
          raster->queue[queued++] = CELL_CLAIM{x, y, entry.owner};
        }
      }
    }
    // Rounds run from 1 to reach - 1, so a reach of 4 gives at most three; growth also stops when
    // a round queued nothing new.
    if (k + 1 >= reach || queued == to) break;
    from = to;
  }
}

}  // namespace

int detect_block_orientation(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box, TEXT_BLOCK_LIST*,
                             TO_TEXT_BLOCK_LIST*, int32_t band_factor, int32_t* angle) {
  if (!instance || !block || !page_box || !angle) return VK_ERR_INVALID_PARAMETER;
  // The block's lists and the angle are untouched here, and the same holds for the return on an
  // empty block.
  if (band_factor < 3) return 1;
  BLOBNBOX_LIST* lists[4] = {&block->blob_list, &block->large_list, &block->small_list, &block->noise_list};
  int32_t count = 0;
  for (BLOBNBOX_LIST* l : lists) count += l->length();
  if (count == 0) return 1;
  LAYOUT_NODE* nodes = new_layout_nodes(count);
  if (!nodes) return 2;
  double stroke_sum = 0;
  int64_t height_sum = 0;
  int32_t n = 0;
  for (uint8_t source = 0; source < 4; ++source)
    while (!lists[source]->is_empty()) {
      auto* blob = static_cast<BLOBNBOX*>(take_first(lists[source]));
      LAYOUT_NODE* node = &nodes[n];
      // The index equals the node's position in the array and later serves as its key into seen.
      node->index = n++;
      node->blob = blob;
      blob->layout_node = node;
      double stroke = 1.0;
      if (blob->outline_blob) {
        const int32_t perimeter = blob->outline_blob->perimeter();
        // Twice the area over the perimeter approximates the thickness of a long stroke: a 40 by 4
        // bar has area 160 and perimeter 88, which gives about 3.6. A missing outline or a zero
        // perimeter counts as 1.
        stroke = perimeter ? fabs(2.0 * blob->outline_blob->area() / perimeter) : 1.0;
      }
      node->stroke_width = stroke;
      node->centre_x = (blob->box.left + blob->box.right) / 2;
      node->centre_y = (blob->box.bottom + blob->box.top) / 2;
      node->source_list = source;
      stroke_sum += stroke;
      if (!blob->box.null_box()) height_sum += blob->box.top - blob->box.bottom;
    }
  // In the worst case no blob has a neighbour and each forms its own region, hence room for count
  // regions.
  LAYOUT_REGION* regions = new_layout_regions(count);
  auto* seen = static_cast<uint8_t*>(calloc(static_cast<size_t>(count), 1));
  auto* stack = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * static_cast<size_t>(count)));
  int status = regions && seen && stack ? 1 : 2;

  const bool cjk = instance->cjk_mode == 1;
  const double mean_stroke = stroke_sum / count;
  const int32_t mean_height = static_cast<int32_t>(height_sum / count);
  const int32_t u = cjk ? mean_height * 3 / 2 : mean_height * 4 / 3;
  const double t = (cjk ? 10 : 8) * mean_stroke;
  // The larger of a height-based and a stroke-based distance wins. Outside CJK mode, a mean height
  // of 30 gives 40 and a mean stroke of 4 gives 32, so the base is 40 before scaling.
  const int32_t base = t > u ? static_cast<int32_t>(t) : u;
  int32_t reach = static_cast<int32_t>(static_cast<float>(base) * std::max(instance->scale_x, instance->scale_y));
  // Only boxes of no height with hairline strokes give no reach; one pixel
  // keeps the bands moving.
  if (reach < 1) reach = 1;
  const BOX16& page = *page_box;
  const int32_t w = page.null_box() ? 1 : page.right - page.left + 1;
  const int32_t h = page.null_box() ? 1 : page.top - page.bottom + 1;
  // The product is formed in 64 bits so that a large reach cannot overflow before it is cut to the
  // page height.
  const int32_t band = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(reach) * band_factor, h));
  // The overlap lets neighbours split by one band's edge meet in the next band. It is used only
  // when the band is taller, so the step stays positive: reach 10 and factor 3 give band 30,
  // overlap 22 and step 8, while reach 2 gives band 6 and no overlap.
  const int32_t overlap = band > 2 * reach + 2 ? 2 * reach + 2 : 0;
  if (status == 1) {
    BAND_RASTER raster;
    if (!raster.init(w, band, count)) status = 2;
    for (int32_t start = 0; status == 1 && start < h; start += band - overlap)
      link_band(instance, &raster, nodes, count, page, start, reach, cjk);
  }
  int32_t region_count = 0;
  // Depth-first walk with its own stack. Nodes are marked when pushed, so none is stacked twice
  // and count slots suffice. The region_next chain follows the order of popping: if node 0 has
  // only the neighbours 1 and 2, and these lead nowhere else, the chain is 0, 2, 1.
  for (int32_t i = 0; status == 1 && i < count; ++i) {
    if (seen[i]) continue;
    LAYOUT_REGION* region = &regions[region_count++];
    LAYOUT_NODE* current = &nodes[i];
    seen[i] = 1;
    region->first_node = current;
    int32_t top = 0;
    for (;;) {
      current->region = region;
      // The cap keeps the loop within kLayoutMaxNeighbours entries even when the count is higher.
      for (int32_t k = 0; k < std::min(current->neighbour_count, kLayoutMaxNeighbours); ++k) {
        LAYOUT_NODE* m = current->neighbours[k];
        if (m && !seen[m->index]) {
          seen[m->index] = 1;
          stack[top++] = m;
        }
      }
      if (top == 0) break;
      LAYOUT_NODE* next = stack[--top];
      current->region_next = next;
      next->region_next = nullptr;
      current = next;
    }
  }
  // Stops at the first region whose status is not 1; the angle is then left unwritten.
  for (int32_t r = 0; status == 1 && r < region_count; ++r) status = classify_region_direction(instance, &regions[r]);
  if (status == 1) {
    const LAYOUT_REGION* best = nullptr;
    for (int32_t r = 0; r < region_count; ++r)
      if (!best || regions[r].blob_count > best->blob_count) best = &regions[r];
    if (best) *angle = best->rotation_angle;
  }
  // Every blob back in the main list, in node order.
  for (int32_t i = 0; i < n; ++i) {
    // The nodes are freed below, so the blob must not keep its pointer to one.
    nodes[i].blob->layout_node = nullptr;
    block->blob_list.append_element(nodes[i].blob);
  }
  free(stack);
  free(seen);
  free_layout_regions(regions);
  free_layout_nodes(nodes);
  return status;
}
