// Noise boxes much lower than a row's typical box leave the row, unless they
// are the detached part of a glyph (the dot of an i, an accent); their
// outline blobs go to the instance's small_blobs so that nothing is lost.
#ifndef ENGINE_SMALL_ROW_BLOBS_H
#define ENGINE_SMALL_ROW_BLOBS_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Puts removed blobs one after another behind the list's first element as
// it was when the cleanup began.
struct SMALL_BLOB_SINK {
  C_BLOB_LIST* list;
  SLINK* after;
  explicit SMALL_BLOB_SINK(C_BLOB_LIST* l) : list(l), after(l->first()) {}
  void put(C_BLOB* blob) {
    if (!after) {
      list->append_element(blob);
      return;
    }
    blob->next = after->next;
    after->next = blob;
    if (list->last == after) list->last = blob;
    after = blob;
  }
};

// 1, or the status of a histogram that cannot be made (rows already cleaned
// stay cleaned).
int remove_small_row_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block);

// Whether the small box a is a detached part of the glyph in box b.
bool is_split_glyph_part(const BLOBNBOX* a, const BLOBNBOX* b, const TO_ROW* row);

#endif
