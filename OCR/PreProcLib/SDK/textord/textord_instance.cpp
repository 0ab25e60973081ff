/*
 * Releases what the text ordering fields own, grows and empties the array of erased rules, and
 * marks progress for whoever watches the run.
 */
#include "textord/textord_instance.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"

TEXTORD_INSTANCE_FIELDS::~TEXTORD_INSTANCE_FIELDS() {
  // Runs before the members' own destructors, so the list can still be walked.
  for_each_element<BLOBNBOX>(set_aside_blob_boxes, [](BLOBNBOX* b) {
    POLY_BLOB::destroyer(b->polygon_blob);
    C_BLOB::destroyer(b->outline_blob);
  });
  delete outline_cache;
  outline_cache = nullptr;
}

int RULE_BOX_ARRAY::append(const RULE_BOX& box) {
  if (count == capacity) {
    int32_t grown = capacity ? capacity * 2 : 16;
    // The result goes to a separate pointer because a failed realloc leaves the old block valid.
    auto* more = static_cast<RULE_BOX*>(realloc(items, sizeof(RULE_BOX) * static_cast<size_t>(grown)));
    if (!more) return 2;
    items = more;
    capacity = grown;
  }
  items[count++] = box;
  return 1;
}

void RULE_BOX_ARRAY::clear() {
  free(items);
  items = nullptr;
  count = capacity = 0;
}

void report_alive(sdk_instance* instance, int16_t progress) {
  PROGRESS_RECORD* record = instance ? instance->progress_record : nullptr;
  if (!record) return;
  record->alive = 1;
  // A negative progress only sets the alive byte.
  if (progress >= 0) record->progress = progress;
}
