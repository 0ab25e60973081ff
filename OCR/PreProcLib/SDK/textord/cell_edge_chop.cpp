/*
 * Cuts one box's blob at a vertical line with the cutter that suits its coding, keeping the rest
 * of the blob in the right lists so that the next edge can be cut from there.
 */
#include "textord/cell_edge_chop.h"

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/chain_chop.h"
#include "textord/poly_chop.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

int chop_blob_at_cell_edge(sdk_instance* instance, BLOBNBOX* box, int32_t chop_x, OUTLINE_LIST* left_polygons,
                           OUTLINE_LIST* right_polygons, CHAIN_OUTLINE_LIST* left_outlines,
                           CHAIN_OUTLINE_LIST* right_outlines, float tolerance) {
  if (!instance || !left_polygons || !right_polygons || !left_outlines || !right_outlines)
    return VK_ERR_INVALID_PARAMETER;
  // The cutters work in 16-bit page coordinates.
  const int16_t x = static_cast<int16_t>(chop_x < -32767 ? -32767 : chop_x > 32767 ? 32767 : chop_x);
  // Pending right pieces select the cutter even with no box, so a blob wider than a cell can be
  // cut again at each following edge.
  if (!right_polygons->is_empty() || (box && box->polygon_blob)) {
    POLY_BLOB* blob = box ? box->polygon_blob : nullptr;
    const float snap = instance->engine ? static_cast<float>(instance->engine->chop_snap_distance) : kChopSnapDistance;
    int status = chop_poly_blob(&blob, x, left_polygons, right_polygons, tolerance, snap);
    if (box) box->polygon_blob = blob;  // consumed either way
    if (status != 1) return status;
  } else if (!right_outlines->is_empty() || (box && box->outline_blob)) {
    C_BLOB* blob = box ? box->outline_blob : nullptr;
    int status = chop_chain_blob(&blob, x, tolerance, left_outlines, right_outlines);
    if (box) box->outline_blob = blob;  // consumed either way
    if (status != 1) return status;
  }
  // A box without a blob, with nothing pending, comes straight here and is just deleted.
  destroy_blob_box(box);
  return 1;
}
