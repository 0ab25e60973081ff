/*
 * Scales feature points in place, derives a blob's centre from its bounding box and frees block
 * lists.
 */
#include "ccstruct/feature_outline_utils.h"

#include "ccstruct/chop_blob.h"

void normalise_point_ring(LIST_CELL* any_cell, float origin_x, float origin_y, float scale_x, float scale_y) {
  LIST_CELL* cell = any_cell;
  if (!cell) return;
  do {
    FPOINT* p = static_cast<FPOINT*>(cell->data);
    if (p) {
      p->x = (p->x - origin_x) * scale_x;
      p->y = (p->y - origin_y) * scale_y;
    }
    // An open chain ends at its null link, a ring on return to the starting cell.
    cell = cell->next;
  } while (cell && cell != any_cell);
}

void blob_centre_eighths(const CHOP_BLOB* blob, int32_t* x, int32_t* y) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  // The centre is half the sum, so eighths are four times the sum: edges 10 and 20 give 120.
  if (x) *x = (static_cast<int32_t>(tl.x) + br.x) * 4;
  if (y) *y = (static_cast<int32_t>(tl.y) + br.y) * 4;
}

void free_block_list(LIST list) { destroy_nodes(list, nullptr); }
