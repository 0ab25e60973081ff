/*
 * Runs edge extraction over the text-like blocks of the instance's page image, then moves the
 * blobs of every text block into boxes on the working list and passes the side and working lists
 * through filter_blobs. The order matters: boxes can only be made from blobs already present, and
 * the optional filter sees them before filter_blobs does. Status 1 means carry on; any other value
 * ends the work and is returned.
 */
#include "textord/component_finding.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccutil/engine_hooks.h"
#include "textord/edge_extraction.h"
#include "textord/size_classes.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kMaxOrderedSide = 32767;  // boxes are 16-bit throughout

// A block without a polygon counts as text; with one, only types 1 to 5 do.
bool is_text_like(const TEXT_BLOCK* block) {
  const POLYGON_BLOCK* polygon = block->outline.polygon;
  return !polygon || (polygon->type >= 1 && polygon->type <= 5);
}

}  // namespace

// Empties each text block's blob list as it goes. On failure, blocks already appended stay on
// working_list.
int make_blocks_in_progress(TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* working_list) {
  if (!blocks || !working_list) return VK_ERR_INVALID_PARAMETER;
  int status = 1;
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* text_block) {
    // Returning leaves only this element's call, so later elements must be skipped by status.
    if (status != 1) return;
    TO_TEXT_BLOCK* block = new (std::nothrow) TO_TEXT_BLOCK(text_block);
    if (!block) {
      status = ENGINE_NO_MEMORY;
      return;
    }
    while (!text_block->blobs.is_empty()) {
      SLINK_ITERATOR it(&text_block->blobs);
      C_BLOB* blob = static_cast<C_BLOB*>(it.extract());
      BLOBNBOX* box = new (std::nothrow) BLOBNBOX(blob);
      if (!box) {
        // Already extracted, the blob is on no list and must be freed here.
        C_BLOB::destroyer(blob);
        TO_TEXT_BLOCK::destroyer(block);  // with the boxes made so far and their blobs
        status = ENGINE_NO_MEMORY;
        return;
      }
      block->blob_list.append_element(box);
    }
    working_list->append_element(block);
  });
  return status;
}

int find_components(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                    TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box) {
  return find_components_filtered(instance, blocks, side_list, working_list, page_box, nullptr, nullptr);
}

int find_components_filtered(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                             TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box, WORKING_BLOB_FILTER filter,
                             const void* filter_data) {
  if (!instance || !instance->engine || !blocks || !side_list || !working_list || !page_box)
    return VK_ERR_INVALID_PARAMETER;
  BITMAP_IMAGE* image = instance->page_image;
  if (!image) return VK_ERR_INVALID_PARAMETER;
  // An oversized page, say 32768 wide, counts as success with the lists and page_box untouched.
  if (image->xsize > kMaxOrderedSide || image->ysize > kMaxOrderedSide) return 1;
  report_alive(instance);
  stage_hook_noop(4);
  if (image->normal_polarity == 0) {
    int status = image->invert_image();
    if (status != 1) return status;
  }
  int status = 1;
  for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* block) {
    if (status != 1 || !is_text_like(block)) return;
    status = extract_edges(instance, image, block);
    if (status == 1) *page_box += block->outline.box;
  });
  if (status != 1) return status;
  report_alive(instance, 10);
  // A rejected page also returns 1, with page_box already widened but no working blocks made.
  if (instance->page_rejected == 1) return 1;
  status = make_blocks_in_progress(blocks, working_list);
  if (status != 1) return status;
  if (filter) filter(instance, working_list, filter_data);
  report_alive(instance);
  status = filter_blobs(instance, side_list);
  if (status == 1) status = filter_blobs(instance, working_list);
  if (status != 1) return status;
  report_alive(instance);
  return 1;
}
