// Walking and releasing the blob lists of a block in progress for the page
// layout: lists in the order main, large, small, noise.
#ifndef ENGINE_LAYOUT_BLOBS_H
#define ENGINE_LAYOUT_BLOBS_H

#include "ccstruct/blob_box.h"
#include "ccstruct/poly_blob.h"

// The lists in class order; three or four of them.
inline int layout_blob_lists(TO_TEXT_BLOCK* block, bool all_lists, BLOBNBOX_LIST* lists[4]) {
  lists[0] = &block->blob_list;
  lists[1] = &block->large_list;
  lists[2] = &block->small_list;
  lists[3] = &block->noise_list;
  return all_lists ? 4 : 2;
}

// Frees the blob box with its polygonal and outline-coded blobs.
inline void destroy_layout_blob(BLOBNBOX* blob) {
  if (blob->polygon_blob) POLY_BLOB::destroyer(blob->polygon_blob);
  if (blob->outline_blob) C_BLOB::destroyer(blob->outline_blob);
  BLOBNBOX::destroyer(blob);
}

// Rebuilds the list keeping the blobs for which decide() returns true; the
// others are already unlinked when decide() is told so (it then owns them).
template <typename F>
void filter_blob_list(BLOBNBOX_LIST* list, F decide) {
  SLINK* last = list->last;
  if (!last) return;
  SLINK* p = last->next;
  last->next = nullptr;
  list->last = nullptr;
  while (p) {
    SLINK* next = p->next;
    p->next = nullptr;
    BLOBNBOX* blob = static_cast<BLOBNBOX*>(p);
    if (decide(blob)) list->append_element(p);
    p = next;
  }
}

template <typename F>
void for_each_layout_blob(TO_TEXT_BLOCK* block, bool all_lists, F f) {
  BLOBNBOX_LIST* lists[4];
  int n = layout_blob_lists(block, all_lists, lists);
  for (int i = 0; i < n; ++i) for_each_element<BLOBNBOX>(*lists[i], [&](BLOBNBOX* b) { f(b, i); });
}

#endif
