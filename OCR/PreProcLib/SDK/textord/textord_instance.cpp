#include "textord/textord_instance.h"

#include <stdlib.h>

TEXTORD_INSTANCE_FIELDS::~TEXTORD_INSTANCE_FIELDS() {
  delete outline_cache;
  outline_cache = nullptr;
}

int RULE_BOX_ARRAY::append(const RULE_BOX& box) {
  if (count == capacity) {
    int32_t grown = capacity ? capacity * 2 : 16;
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
