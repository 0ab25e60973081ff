#include "Engine/preproc_layout_list.h"

#include <stdlib.h>

#include <algorithm>

namespace {

// A list cut open after its last element, so that a walk ends at null
// even when a record's links were left half made.
template <typename T>
T* open_list(T* last) {
  if (!last) return nullptr;
  T* first = last->next;
  last->next = nullptr;
  return first ? first : last;
}

}  // namespace

void PreProc_FreeCircularList(PREPROC_LAYOUT_LIST** list) {
  if (!list) return;
  if (*list) {
    for (PREPROC_LAYOUT_BLOCK* block = open_list((*list)->last); block;) {
      PREPROC_LAYOUT_BLOCK* next = block->next;
      free(block->buffer);
      for (PREPROC_LAYOUT_LINE* line = open_list(block->lines); line;) {
        PREPROC_LAYOUT_LINE* after = line->next;
        delete line;
        line = after;
      }
      delete block;
      block = next;
    }
    delete *list;
  }
  *list = nullptr;
}

int32_t PreProc_FilterResults(const PREPROC_LAYOUT_LIST* list, int32_t page_width, int32_t page_height) {
  if (!list) return 1;
  if (!list->last) return 0;
  const int64_t side = std::min<int64_t>(page_width, page_height);
  const int64_t large = std::max<int64_t>(1, static_cast<int64_t>(side * 0.02));
  const int64_t small = std::max<int64_t>(1, static_cast<int64_t>(side * 0.008));
  const PREPROC_LAYOUT_BLOCK* block = list->last;
  // Bounded by a generous count: a damaged list must not loop forever.
  for (int64_t seen = 0; block && seen < (int64_t(1) << 24); ++seen) {
    block = block->next;
    if (!block) break;
    const int64_t width = int64_t(block->right) - block->left;
    const int64_t height = int64_t(block->bottom) - block->top;
    if ((height > large || width > large) && std::min(width, height) > small) return 1;
    if (block == list->last) break;
  }
  return 0;
}
