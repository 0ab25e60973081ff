/*
 * Callbacks with plain signatures for sorting, freeing and copying list elements;
 * copy_list_elements walks a circular list and hands each element to a copier such as
 * copy_character_entry.
 */
#include "ccmain/record_callbacks.h"

#include <stdlib.h>
#include <string.h>

#include <new>

#include "vkstatus.h"

int compare_int32(const void* a, const void* b) {
  int32_t x, y;
  memcpy(&x, a, sizeof x);
  memcpy(&y, b, sizeof y);
  // A plain difference overflows for values of opposite sign far apart.
  return (x > y) - (x < y);
}

void free_plain_record(void* record) { free(record); }

int copy_character_entry(const SLINK* source, SLINK** out) {
  if (!source || !out) return VK_ERR_INVALID_PARAMETER;
  const CHARACTER_ENTRY* from = static_cast<const CHARACTER_ENTRY*>(source);
  CHARACTER_ENTRY* entry = new (std::nothrow) CHARACTER_ENTRY;
  if (!entry) return 2;
  // Only the pointer is copied, so the word's text must outlive both entries.
  entry->text = from->text;
  entry->length = from->length;
  entry->confidence = from->confidence;
  entry->box = from->box;
  *out = entry;
  return 1;
}

int copy_list_elements(SLINK_LIST* destination, const SLINK_LIST& source, int (*copier)(const SLINK*, SLINK**)) {
  if (!destination || !copier) return VK_ERR_INVALID_PARAMETER;
  if (source.is_empty()) return 1;
  const SLINK* first = source.first();
  const SLINK* p = first;
  // The last element links back to the first, so the test comes after the step; an empty list has
  // already returned.
  do {
    SLINK* made = nullptr;
    int status = copier(p, &made);
    if (status != 1) return status;
    destination->append_element(made);
    p = p->next;
  } while (p != first);
  return 1;
}
