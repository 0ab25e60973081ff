/*
 * Reaches elements by index on circular, singly linked lists that keep a pointer to their last
 * element, whose next is the first. Lookup, unlinking and insertion share one helper that finds
 * the predecessor, because a single link can only be changed from the element in front. The
 * PTR_LIST functions also allocate and free the cell around a data pointer, but leave the data
 * itself alone.
 */
#include "ccmain/list_positions.h"

#include <new>

#include "ccstruct/choices.h"
#include "vkstatus.h"

namespace {

// The element before the index (the last one for index 0); null outside.
SLINK* element_before(const SLINK_LIST* list, int32_t index) {
  if (!list || list->is_empty() || index < 0) return nullptr;
  SLINK* p = list->last;
  for (int32_t i = 0; i < index; ++i) {
    // Coming back to last means the index is too large: with 3 elements, index 3 takes three steps
    // and ends on last again, while index 2 stops one short.
    p = p->next;
    if (p == list->last) return nullptr;
  }
  return p;
}

}  // namespace

SLINK* list_element_at(const SLINK_LIST* list, int32_t index) {
  SLINK* before = element_before(list, index);
  return before ? before->next : nullptr;
}

SLINK* list_unlink_at(SLINK_LIST* list, int32_t index) {
  SLINK* before = element_before(list, index);
  if (!before) return nullptr;
  SLINK* element = before->next;
  // An element that is its own predecessor is the sole one, so the list becomes empty.
  if (element == before) {
    list->last = nullptr;
  } else {
    before->next = element->next;
    if (element == list->last) list->last = before;
  }
  element->next = nullptr;
  return element;
}

void list_insert_at(SLINK_LIST* list, int32_t index, SLINK* element) {
  if (!list || !element) return;
  int32_t length = list->length();
  if (index >= length || list->is_empty()) {
    list->append_element(element);
    return;
  }
  // Position 0 links in behind last, which makes the element the first; last itself stays, as
  // appending was dealt with above.
  SLINK* before = element_before(list, index < 0 ? 0 : index);
  element->next = before->next;
  before->next = element;
}

void* ptr_list_data_at(const PTR_LIST* list, int32_t index) {
  SLINK* cell = list ? list_element_at(&list->cells, index) : nullptr;
  return cell ? static_cast<PTR_CELL*>(cell)->data : nullptr;
}

void* ptr_list_take_at(PTR_LIST* list, int32_t index) {
  SLINK* cell = list ? list_unlink_at(&list->cells, index) : nullptr;
  if (!cell) return nullptr;
  void* data = static_cast<PTR_CELL*>(cell)->data;
  delete static_cast<PTR_CELL*>(cell);
  return data;
}

int ptr_list_insert_at(PTR_LIST* list, int32_t index, void* data) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  PTR_CELL* cell = new (std::nothrow) PTR_CELL;
  if (!cell) return 2;
  cell->data = data;
  list_insert_at(&list->cells, index, cell);
  return 1;
}

const BLOB_CHOICE* top_choice_at(const PTR_LIST* lists, int32_t index) {
  const auto* list = static_cast<const BLOB_CHOICE_LIST*>(ptr_list_data_at(lists, index));
  return list ? list->first_choice() : nullptr;
}
