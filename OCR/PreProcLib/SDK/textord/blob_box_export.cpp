/*
 * Collects blob boxes of a block, or of all blocks of a page, as new list entries scaled back and
 * mirrored vertically. Boxes from the block's rows, large list and underline list are taken as
 * they are; the rest must first pass an ownership test against the page's blocks.
 */
#include "textord/blob_box_export.h"

#include <initializer_list>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "textord/row_lists.h"
#include "textord/rule_erasure.h"
#include "vkstatus.h"

int export_block_blob_boxes(sdk_instance* instance, TO_TEXT_BLOCK* block, const TO_TEXT_BLOCK_LIST* page_blocks,
                            BLOBNBOX_LIST* out) {
  if (!instance || !block || !out || !block->source_block) return VK_ERR_INVALID_PARAMETER;
  const bool direct = instance->language_code == 2 && instance->recognition_module_type == 0;
  if (direct && !instance->page_image) return VK_ERR_INVALID_PARAMETER;
  // The source block's box stands for its zone.
  const BOX16 zone = block->source_block->outline.box;
  // Mirroring about the zone keeps a box in its place range: for a zone from 100 to 300 the flip
  // is 399, and a box from 120 to 150 becomes 249 to 279. The direct case mirrors about the whole
  // image instead.
  const int32_t flip = direct ? instance->page_image->ysize - 1 : zone.top + zone.bottom - 1;
  const float sx = instance->image_scale_x, sy = instance->image_scale_y;
  const bool scaled = sx != 1.0f || sy != 1.0f;
  int status = 1;
  // After a failed allocation each further call does nothing, so the loops below need no checks;
  // entries already appended stay in `out`.
  auto put = [&](BOX16 b) {
    if (status != 1) return;
    int32_t left = b.left, bottom = b.bottom, right = b.right, top = b.top;
    if (scaled) {
      left = static_cast<int32_t>(left / sx);
      right = static_cast<int32_t>(right / sx);
      bottom = static_cast<int32_t>(bottom / sy);
      top = static_cast<int32_t>(top / sy);
    }
    BLOBNBOX* e = new (std::nothrow) BLOBNBOX;
    if (!e) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    // Top and bottom trade places, so the mirrored box still has its bottom below its top.
    e->box = BOX16(static_cast<int16_t>(left), static_cast<int16_t>(flip - top), static_cast<int16_t>(right),
                   static_cast<int16_t>(flip - bottom));
    out->append_element(e);
  };
  // Without page blocks every candidate passes, so exporting several blocks that way would repeat
  // the instance's blobs for each.
  auto mine = [&](BOX16 b) { return !page_blocks || owning_block(page_blocks, b) == block; };
  auto boxes = [&](const BLOBNBOX_LIST& list) { for_each_blob(list, [&](BLOBNBOX* b) { put(b->box); }); };
  for_each_row(block->row_list, [&](TO_ROW* row) { boxes(row->blob_list); });
  boxes(block->large_list);
  boxes(block->underline_list);
  for (const C_BLOB_LIST* list : {&instance->rejected_blobs, &instance->line_blobs})
    for_each_element<C_BLOB>(*list, [&](C_BLOB* blob) {
      BOX16 b = blob->bounding_box();
      if (mine(b)) put(b);
    });
  for_each_blob(block->set_aside_blob_boxes, [&](BLOBNBOX* b) {
    if (mine(b->box)) put(b->box);
  });
  // Small blobs count only when marked as discarded.
  for_each_element<C_BLOB>(instance->small_blobs, [&](C_BLOB* blob) {
    if (!blob->discard_mark) return;
    BOX16 b = blob->bounding_box();
    if (mine(b)) put(b);
  });
  return status;
}

// Passing the whole list as page blocks gives an instance-wide blob to its owning block alone. The
// first failing status stops further exports and is returned; an empty list gives 1.
int export_page_blob_boxes(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, BLOBNBOX_LIST* out) {
  if (!instance || !blocks || !out) return VK_ERR_INVALID_PARAMETER;
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (status == 1) status = export_block_blob_boxes(instance, block, blocks, out);
  });
  return status;
}
