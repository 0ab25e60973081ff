/*
 * Hands out each node or region array as a single zeroed block, so one free releases it; a count
 * of zero or less gives null, just as exhausted memory does.
 */
#include "layout/layout_records.h"

#include <stdlib.h>

LAYOUT_NODE* new_layout_nodes(int32_t count) {
  if (count <= 0) return nullptr;
  return static_cast<LAYOUT_NODE*>(calloc(static_cast<size_t>(count), sizeof(LAYOUT_NODE)));
}

LAYOUT_REGION* new_layout_regions(int32_t count) {
  if (count <= 0) return nullptr;
  return static_cast<LAYOUT_REGION*>(calloc(static_cast<size_t>(count), sizeof(LAYOUT_REGION)));
}

void free_layout_nodes(LAYOUT_NODE* nodes) { free(nodes); }
void free_layout_regions(LAYOUT_REGION* regions) { free(regions); }
