/*
 * Pools a block's small, noise and large blob boxes with its main list, sorts them by left edge
 * and moves them all into one new row. After a first line fit the gradient is estimated over all
 * the blocks, and the later merging and fitting steps work with that row in place. A status other
 * than 1 ends the sequence at once, with the reported gradient still 0.
 */
#include "textord/row_assignment.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"
#include "textord/blob_merging.h"
#include "textord/page_gradient.h"
#include "textord/row_fits.h"
#include "textord/row_lists.h"

namespace {

// The list goes in as a whole right after the first blob box.
void insert_after_first(BLOBNBOX_LIST* target, BLOBNBOX_LIST* source) {
  // The lists are circular and hold just their last element, whose next is the first. A B with X Y
  // put in becomes A X Y B.
  if (source->is_empty()) return;
  if (target->is_empty()) {
    target->last = source->last;
    source->last = nullptr;
    return;
  }
  SLINK* first = target->first();
  SLINK* source_first = source->first();
  source->last->next = first->next;
  first->next = source_first;
  // With a single element in the target, the source's last element becomes the end of the ring.
  if (target->last == first) target->last = source->last;
  source->last = nullptr;
}

}  // namespace

int assign_blobs_to_rows(sdk_instance* instance, const int32_t* page_size, TO_TEXT_BLOCK* block,
                         TO_TEXT_BLOCK_LIST* blocks, void* context, float* gradient_out) {
  if (!instance || !block || !blocks || !gradient_out) return VK_ERR_INVALID_PARAMETER;
  *gradient_out = 0;
  insert_after_first(&block->blob_list, &block->small_list);
  insert_after_first(&block->blob_list, &block->noise_list);
  insert_after_first(&block->blob_list, &block->large_list);
  int status = sort_blobs_by_left(&block->blob_list);
  if (status != 1) return status;
  TO_ROW* row = nullptr;
  BLOBNBOX_IT it(&block->blob_list);
  while (!block->blob_list.is_empty()) {
    BLOBNBOX* b = static_cast<BLOBNBOX*>(it.extract());
    it.forward();
    float top = b->box.top, bottom = b->box.bottom;
    if (!row) {
      row = new (std::nothrow) TO_ROW(&b, top, bottom, block->row_size);
      if (!row) {
        // The box has already left the block's list and no row has taken it, so it must be
        // destroyed here.
        destroy_blob_box(b);
        return ENGINE_NO_MEMORY;
      }
      // Before the first row: it becomes the list's first element.
      if (block->row_list.is_empty()) {
        block->row_list.append_element(row);
      } else {
        DLINK* first = block->row_list.first();
        row->next = first;
        row->prev = block->row_list.last;
        block->row_list.last->next = row;
        first->prev = row;
      }
    } else {
      row->add_blob(b, top, bottom, block->row_size);
    }
  }
  if (row) {
    status = 1;
    for_each_row(block->row_list, [&](TO_ROW* r) {
      // The walk has no early exit, so after a failure the remaining rows are passed over.
      if (status == 1) status = fit_row_line(r);
    });
    if (status != 1) return status;
  }
  float gradient = 0, error = 0;
  status = estimate_page_gradient(instance, blocks, &gradient, &error);
  if (status != 1) return status;
  // A slope steeper than 45 degrees is not taken as page skew; the page then counts as level.
  if (gradient > 1 || gradient < -1) gradient = 0;
  status = merge_overlapping_blobs(instance, page_size, block, 0, FLOAT_POINT{1.0f, 0.0f});
  if (status != 1) return status;
  status = fit_parallel_rows(instance, block, 0, false, gradient);
  if (status != 1) return status;
  status = fit_row_baselines(instance, block, 0, false, context, gradient);
  if (status != 1) return status;
  *gradient_out = gradient;
  return 1;
}
