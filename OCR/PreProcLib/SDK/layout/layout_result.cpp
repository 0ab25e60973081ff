/*
 * Creates and frees layout records and tests their blobs against a rectangle. A record is plain
 * calloc'ed memory, so no destructor runs and its lists must be deleted before the record itself
 * is freed. The partial releases set their pointer to null, which lets the full release follow
 * them without deleting a list twice. The box collector grows the caller's array through the
 * append routine and hands back the possibly moved pointer.
 */
#include "layout/layout_result.h"

#include <stdlib.h>

#include <initializer_list>

#include "ccstruct/list_elements.h"
#include "textord/row_lists.h"

namespace {

bool meets(const BOX16& a, const BOX16& b) { return !a.intersection(b).null_box(); }

}  // namespace

LAYOUT_RESULT* new_layout_result() { return static_cast<LAYOUT_RESULT*>(calloc(1, sizeof(LAYOUT_RESULT))); }

void free_layout_blocks_in_progress(LAYOUT_RESULT* result) {
  if (!result || !result->blocks_in_progress) return;
  // Row blobs that no word took still own their outlines.
  cleanup_blocks(result->blocks_in_progress);
  delete result->blocks_in_progress;  // destroys every block in progress
  result->blocks_in_progress = nullptr;
}

void free_layout_text_blocks(LAYOUT_RESULT* result) {
  if (!result || !result->blocks) return;
  delete result->blocks;
  result->blocks = nullptr;
}

void free_layout_blob_list(LAYOUT_RESULT* result) {
  if (!result || !result->stored_blobs) return;
  // The outline blobs belong elsewhere: only the blob records go.
  delete result->stored_blobs;
  result->stored_blobs = nullptr;
}

void free_layout_result(LAYOUT_RESULT* result) {
  if (!result) return;
  free_layout_blocks_in_progress(result);
  free_layout_text_blocks(result);
  free_layout_blob_list(result);
  free(result);
}

bool layout_has_blobs_in_rect(const BOX16& rect, const LAYOUT_RESULT* result) {
  if (!result || !result->stored_blobs) return false;
  bool found = false;
  // The walk visits the whole list; once found is set, the remaining boxes are no longer tested.
  for_each_element<BLOBNBOX>(*result->stored_blobs, [&](BLOBNBOX* b) { found = found || meets(rect, b->box); });
  return found;
}

BOX16* box_array_append(BOX16* boxes, const BOX16* value, int32_t* count, int32_t* capacity, int32_t step) {
  if (!value || !count || !capacity || step <= 0) return nullptr;
  // A null array starts afresh: whatever count and capacity held is overwritten before it is read.
  if (!boxes) {
    boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(step)));
    if (!boxes) return nullptr;
    *capacity = step;
    *count = 0;
  }
  if (*count >= *capacity) {
    auto* grown = static_cast<BOX16*>(realloc(boxes, sizeof(BOX16) * static_cast<size_t>(*count + step)));
    if (!grown) {
      // A failed realloc leaves the old array allocated, and the caller gets only null back, so it
      // is released here.
      free(boxes);
      *count = 0;
      *capacity = 0;
      return nullptr;
    }
    boxes = grown;
    *capacity = *count + step;
  }
  boxes[(*count)++] = *value;
  return boxes;
}

BOX16* layout_collect_blobs_in_rect(const BOX16* rect, const LAYOUT_RESULT* result, BOX16* boxes, int32_t* capacity,
                                    int32_t* count, int32_t step) {
  if (!capacity || !count) return boxes;
  if (!result) return rect ? box_array_append(boxes, rect, count, capacity, step) : boxes;
  if (!result->blocks_in_progress || !rect) return boxes;
  bool out_of_memory = false;
  for_each_element<TO_TEXT_BLOCK>(*result->blocks_in_progress, [&](TO_TEXT_BLOCK* block) {
    for (BLOBNBOX_LIST* list : {&block->blob_list, &block->large_list})
      for_each_element<BLOBNBOX>(*list, [&](BLOBNBOX* b) {
        // After a failed append the array is null, and another append would start a new one
        // holding only the later boxes; the flag prevents that.
        if (out_of_memory || !b->outline_blob) return;
        const BOX16 box = b->outline_blob->bounding_box();
        if (!meets(*rect, box)) return;
        boxes = box_array_append(boxes, &box, count, capacity, step);
        if (!boxes) out_of_memory = true;
      });
  });
  return boxes;
}
