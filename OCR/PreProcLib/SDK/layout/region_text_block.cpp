/*
 * Wraps a list of blobs in a text block, a rectangular polygon and a block in progress, with row
 * measures taken from the median blob height. Both public functions go through build_block, which
 * moves the blobs only after everything that can fail has succeeded. That order lets callers keep
 * or restore their blobs on an error.
 */
#include "layout/region_text_block.h"

#include <new>

#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "layout/block_services.h"

namespace {

// The list takes over the new vertex; 2 means it could not be allocated.
int append_vertex(ICOORDELT_LIST* list, int16_t x, int16_t y) {
  ICOORDELT* v = new (std::nothrow) ICOORDELT;
  if (!v) return 2;
  v->pos = ICOORD(x, y);
  list->append_element(v);
  return 1;
}

// Builds the records around the blobs; on success they have left the list.
int build_block(BLOBNBOX_LIST* blobs, int32_t height_range, TO_TEXT_BLOCK** out) {
  *out = nullptr;
  if (blobs->is_empty()) return 1;
  HISTOGRAM heights;
  // The range is raised to at least 1 so that the histogram has a bucket even for zero or negative
  // input.
  int status = heights.init(0, height_range < 1 ? 1 : height_range);
  if (status != 1) return status;
  BOX16 box;
  for_each_element<BLOBNBOX>(*blobs, [&](BLOBNBOX* b) {
    box += b->box;
    heights.add(b->box.null_box() ? 0 : b->box.top - b->box.bottom, 1);
  });
  ICOORDELT_LIST corners;
  // Corners run anticlockwise from the bottom left, with y growing upwards.
  status = append_vertex(&corners, box.left, box.bottom);
  if (status == 1) status = append_vertex(&corners, box.right, box.bottom);
  if (status == 1) status = append_vertex(&corners, box.right, box.top);
  if (status == 1) status = append_vertex(&corners, box.left, box.top);
  if (status != 1) return status;
  TEXT_BLOCK* text = new (std::nothrow) TEXT_BLOCK;
  if (!text) return 2;
  status = text->init("", 1, 0, 0, box.left, box.bottom, box.right, box.top);
  if (status != 1) {
    delete text;
    return status;
  }
  POLYGON_BLOCK* polygon = new (std::nothrow) POLYGON_BLOCK(&corners, 1);
  TO_TEXT_BLOCK* block = polygon ? new (std::nothrow) TO_TEXT_BLOCK(text) : nullptr;
  if (!block) {
    // Either allocation may have failed, and deleting a null polygon does nothing. The polygon
    // isn't attached to the text block yet, so both are freed separately.
    delete polygon;
    delete text;
    return 2;
  }
  text->outline.polygon = polygon;
  move_list_to_end(blobs, &block->blob_list);
  const float median = heights.median();
  const int32_t box_height = box.top - box.bottom;
  block->row_size = median;  // the line size
  const int32_t half = static_cast<int32_t>(0.5f * median);
  // Half the median, capped by the box height: a median of 31 in a box 200 high gives 15, and the
  // row spacing becomes 201.
  block->blob_size_limit = static_cast<float>(half < box_height ? half : box_height);
  block->row_spacing = static_cast<float>(box_height + 1);
  *out = block;
  return 1;
}

}  // namespace

int make_region_text_block(BLOBNBOX_LIST* blobs, int32_t height_range, LAYOUT_REGION* region) {
  if (!blobs || !region) return -13;
  TO_TEXT_BLOCK* block = nullptr;
  const int status = build_block(blobs, height_range, &block);
  // Assigned on failure too, which leaves the region with a null block.
  region->block = block;
  return status;
}

int rebuild_text_block(TO_TEXT_BLOCK** slot, int32_t height_range) {
  if (!slot) return -13;
  TO_TEXT_BLOCK* old = *slot;
  if (!old) return 1;
  BLOBNBOX_LIST taken;
  // The old block must be emptied first, or destroying it later would involve blobs that the new
  // one holds.
  move_list_to_end(&old->blob_list, &taken);
  TO_TEXT_BLOCK* fresh = nullptr;
  const int status = build_block(&taken, height_range, &fresh);
  if (status != 1) {
    move_list_to_end(&taken, &old->blob_list);  // the blobs are never lost
    return status;
  }
  destroy_region_block(old);
  *slot = fresh;
  return 1;
}
