// Small list tools that row making shares: walking, unlinking and
// reordering rows and blob boxes, and moving blob boxes between lists.
#ifndef ENGINE_ROW_LISTS_H
#define ENGINE_ROW_LISTS_H

#include <stdlib.h>

#include "ccstruct/blob_box.h"

// Visits each row once in list order; f may delete the row it is given.
template <typename F>
void for_each_row(const TO_ROW_LIST& list, F f) {
  int32_t n = list.length();
  DLINK* p = list.first();
  for (int32_t i = 0; i < n; ++i) {
    DLINK* next = p->next;
    f(static_cast<TO_ROW*>(p));
    p = next;
  }
}

template <typename F>
void for_each_blob(const BLOBNBOX_LIST& list, F f) {
  for_each_element<BLOBNBOX>(list, f);
}

// The elements in list order, in a malloc'd array (null when empty or out of
// memory: check the count).
template <typename T, typename LIST>
T** list_array(const LIST& list, int32_t* count) {
  *count = list.length();
  if (*count == 0) return nullptr;
  T** a = static_cast<T**>(malloc(sizeof(T*) * static_cast<size_t>(*count)));
  if (!a) return nullptr;
  auto* p = list.first();
  for (int32_t i = 0; i < *count; ++i, p = p->next) a[i] = static_cast<T*>(p);
  return a;
}

// The list becomes exactly the array's elements in array order.
template <typename T, typename LIST>
void relink_list(LIST* list, T** a, int32_t count) {
  list->last = nullptr;
  for (int32_t i = 0; i < count; ++i) list->append_element(a[i]);
}

// Takes the row out of its list.
void unlink_row(TO_ROW_LIST* list, TO_ROW* row);
// Takes the row out and destroys it with its blob boxes (not their blobs).
void delete_row(TO_ROW_LIST* list, TO_ROW* row);
// Moves every blob box of the source to the end of the target.
void append_blobs(BLOBNBOX_LIST* target, BLOBNBOX_LIST* source);
// Left edge order; 1 or 2.
int sort_blobs_by_left(BLOBNBOX_LIST* list);
int compare_blob_left(const void* a, const void* b);
// Number of blob boxes of the row, joined ones included.
inline int32_t row_blob_count(const TO_ROW* row) { return row->blob_list.length(); }
// Frees a blob box's outline and polygonal blobs; the box stays, blobless.
void release_box_blobs(BLOBNBOX* box);
// Frees a blob box with its polygonal and outline blobs.
void destroy_blob_box(BLOBNBOX* box);
// Releases the outline and polygonal blobs of every row blob box; the boxes,
// rows and blocks stay for their owners (the failure paths of text ordering).
void cleanup_blocks(TO_TEXT_BLOCK_LIST* blocks);
// Height and width of a box, 0 for an invalid one.
inline int32_t box_height(const BOX16& b) { return b.top >= b.bottom ? b.top - b.bottom : 0; }
inline int32_t box_width(const BOX16& b) { return b.right >= b.left ? b.right - b.left : 0; }


// Inserts the (unlinked) row right before or after a row of the list.
void insert_row_before(TO_ROW_LIST* list, TO_ROW* at, TO_ROW* row);
void insert_row_after(TO_ROW_LIST* list, TO_ROW* at, TO_ROW* row);
inline TO_ROW* row_before(const TO_ROW_LIST& list, TO_ROW* row) {
  return list.first() == row ? nullptr : static_cast<TO_ROW*>(row->prev);
}
inline TO_ROW* row_after(const TO_ROW_LIST& list, TO_ROW* row) {
  return list.last == row ? nullptr : static_cast<TO_ROW*>(row->next);
}

#endif
