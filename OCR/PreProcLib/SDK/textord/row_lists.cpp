/*
 * Edits circular lists of rows and blob boxes, where a list holds only its last element and
 * last->next is the first. Each change has to keep the ring closed and move last when the end
 * changes. Blob boxes and the blobs they point to are freed separately, so a box can outlive its
 * blobs.
 */
#include "textord/row_lists.h"

#include "ccstruct/poly_blob.h"

void unlink_row(TO_ROW_LIST* list, TO_ROW* row) {
  if (!list->last || !row) return;
  // A row linked to itself is the only one, so the list becomes empty.
  if (row->next == row) {
    list->last = nullptr;
  } else {
    DLINK* before = row->prev;
    DLINK* after = row->next;
    before->next = after;
    after->prev = before;
    if (list->last == row) list->last = before;
  }
  row->next = nullptr;
  row->prev = nullptr;
}

void delete_row(TO_ROW_LIST* list, TO_ROW* row) {
  unlink_row(list, row);
  TO_ROW::destroyer(row);
}

void append_blobs(BLOBNBOX_LIST* target, BLOBNBOX_LIST* source) {
  if (source == target || !source->last) return;
  if (!target->last) {
    target->last = source->last;
  } else {
    // Target A, B and source C, D: B now leads to C, D leads back to A, and D becomes last.
    SLINK* target_first = target->last->next;
    target->last->next = source->last->next;
    source->last->next = target_first;
    target->last = source->last;
  }
  source->last = nullptr;
}

int compare_blob_left(const void* a, const void* b) {
  const BLOBNBOX* x = *static_cast<const BLOBNBOX* const*>(a);
  const BLOBNBOX* y = *static_cast<const BLOBNBOX* const*>(b);
  return x->box.left < y->box.left ? -1 : x->box.left > y->box.left ? 1 : 0;
}

int sort_blobs_by_left(BLOBNBOX_LIST* list) { return list->sort(&compare_blob_left); }

void release_box_blobs(BLOBNBOX* box) {
  if (!box) return;
  POLY_BLOB::destroyer(box->polygon_blob);
  C_BLOB::destroyer(box->outline_blob);
  // The box may stay listed, so it must not keep pointers to freed blobs.
  box->polygon_blob = nullptr;
  box->outline_blob = nullptr;
}

void destroy_blob_box(BLOBNBOX* box) {
  if (!box) return;
  release_box_blobs(box);
  BLOBNBOX::destroyer(box);
}

void cleanup_blocks(TO_TEXT_BLOCK_LIST* blocks) {
  if (!blocks) return;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [](TO_ROW* row) { for_each_blob(row->blob_list, release_box_blobs); });
  });
}

void insert_row_before(TO_ROW_LIST* list, TO_ROW* at, TO_ROW* row) {
  if (!list->last) {
    list->append_element(row);
    return;
  }
  // If at is the first row, before is the last one, and its next pointer alone makes the new row
  // first.
  DLINK* before = at->prev;
  row->prev = before;
  row->next = at;
  before->next = row;
  at->prev = row;
}

void insert_row_after(TO_ROW_LIST* list, TO_ROW* at, TO_ROW* row) {
  if (!list->last) {
    list->append_element(row);
    return;
  }
  DLINK* after = at->next;
  row->prev = at;
  row->next = after;
  at->next = row;
  after->prev = row;
  if (list->last == at) list->last = row;
}
