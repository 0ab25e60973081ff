/*
 * Provides singly linked lists of untyped pointers, where null is the empty list, and a growable
 * pointer array. List cells are taken from and returned to a per-thread stock, while the data they
 * point to stays the caller's, except in destroy_nodes. Calls that may change the head or move the
 * array hand back the new pointer, which must replace the caller's old one.
 */
#include "cutil/plain_list.h"

#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/kept_blocks.h"
#include "vkstatus.h"

namespace plain_list {
struct CellTag;
// 128 KB a thread at most.
using KeptCells = KeptBlocks<CellTag, sizeof(LIST_CELL), 8192>;
}  // namespace plain_list

// Cells are made and dropped by the hundred thousand a page: a thread keeps
// the ones it frees for its next ones instead of the C library.
LIST_CELL* new_list_cell() {
  auto* cell = static_cast<LIST_CELL*>(plain_list::KeptCells::take());
  if (cell) {
    cell->data = nullptr;
    cell->next = nullptr;
  }
  return cell;
}
void free_list_cell(LIST_CELL* cell) { plain_list::KeptCells::keep(cell); }

// *out is written last and only on success, so it may be the caller's own list variable.
int push(LIST list, void* data, LIST* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  LIST_CELL* cell = new_list_cell();
  if (!cell) return ENGINE_NO_MEMORY;
  cell->data = data;
  cell->next = list;
  *out = cell;
  return ENGINE_OK;
}

// Walks to the end on each call, so building a long list this way takes quadratic time; push
// followed by reverse is linear.
int push_last(LIST list, void* data, LIST* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  LIST_CELL* cell = new_list_cell();
  if (!cell) return ENGINE_NO_MEMORY;
  cell->data = data;
  if (!list) {
    *out = cell;
  } else {
    last(list)->next = cell;
    *out = list;
  }
  return ENGINE_OK;
}

// The head cell keeps its address, so other holders of the list see the change: inserting X before
// A, B puts X in the head cell and A in a new second cell. A null list has no cell to reuse; data
// is then not stored, though the status is ENGINE_OK.
int insert_front(LIST list, void* data) {
  if (!list) return ENGINE_OK;
  LIST_CELL* cell = new_list_cell();
  if (!cell) return ENGINE_NO_MEMORY;
  cell->data = list->data;
  cell->next = list->next;
  list->next = cell;
  list->data = data;
  return ENGINE_OK;
}

// Frees the cell but not its data, so read list->data first if it is still needed.
LIST pop(LIST list) {
  if (!list) return nullptr;
  LIST rest = list->next;
  free_list_cell(list);
  return rest;
}

int32_t count_list_cells(LIST list) {
  int32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

LIST last(LIST list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

// Counts from 0: in a list of three, n = 2 gives the last cell and n = 3 gives null.
LIST nth_cell(LIST list, int32_t n) {
  if (n < 0) return nullptr;
  while (list && n-- > 0) list = list->next;
  return list;
}

// No cells are copied: list2 becomes the tail of list1 and must not be destroyed separately. The
// two must be different lists, or the chain would loop.
LIST join_lists(LIST list1, LIST list2) {
  if (!list1) return list2;
  last(list1)->next = list2;
  return list1;
}

// Pushing each item to the front reverses the order: 1, 2, 3 builds 1, then 2, 1, then 3, 2, 1.
// The data pointers are shared with the input.
int reverse_copy(LIST list, LIST* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  LIST made = nullptr;
  for (; list; list = list->next) {
    LIST cell;
    if (push(made, list->data, &cell) != ENGINE_OK) {
      destroy_list(made);  // the partial copy goes, the input stays
      return ENGINE_NO_MEMORY;
    }
    made = cell;
  }
  *out = made;
  return ENGINE_OK;
}

// On success the old cells are gone and pointers to them are invalid; on failure the input list is
// intact and still the caller's.
int reverse(LIST list, LIST* out) {
  int status = reverse_copy(list, out);
  if (status == ENGINE_OK) destroy_list(list);
  return status;
}

int string_equal(void* context, void* data, void* key) {
  if (!data || !key) return data == key;
  return strcmp(static_cast<const char*>(data), static_cast<const char*>(key)) == 0;
}

int same_pointer(void* context, void* a, void* b) { return a == b; }

// A null match compares data as C strings, so lists of other data must pass their own function.
LIST find_cell(void* context, LIST list, void* key, LIST_MATCH match) {
  if (!match) match = string_equal;
  for (; list; list = list->next)
    if (match(context, list->data, key)) return list;
  return nullptr;
}

// Removes every matching cell, not just the first. The next pointer is read before the cell is
// freed, and previous stays put after a removal so that adjacent matches unlink correctly.
LIST delete_d(void* context, LIST list, void* key, LIST_MATCH match) {
  if (!match) match = string_equal;
  LIST head = list, previous = nullptr;
  while (list) {
    LIST next = list->next;
    if (match(context, list->data, key)) {
      if (previous)
        previous->next = next;
      else
        head = next;
      free_list_cell(list);
    } else {
      previous = list;
    }
    list = next;
  }
  return head;
}

static int compare_strings(void* context, void* a, void* b) {
  return strcmp(static_cast<const char*>(a), static_cast<const char*>(b));
}

// The list must already be in ascending order under compare. If an equal item exists, the list is
// unchanged and data is not stored, yet the status is ENGINE_OK, so the caller still has to deal
// with data.
int insert_sorted_unique(void* context, LIST list, void* data, LIST_COMPARE compare, LIST* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (!compare) compare = compare_strings;
  for (LIST cell = list; cell; cell = cell->next) {
    int order = compare(context, data, cell->data);
    if (order == 0) {
      *out = list;
      return ENGINE_OK;
    }
    // Inserting 20 into 10, 30 stops at 30: that cell now holds 20 and the added one after it
    // holds 30.
    if (order < 0) {
      // New cell after this one, then swap data: earlier cell pointers stay valid.
      LIST_CELL* added = new_list_cell();
      if (!added) return ENGINE_NO_MEMORY;
      added->data = cell->data;
      added->next = cell->next;
      cell->next = added;
      cell->data = data;
      *out = list;
      return ENGINE_OK;
    }
  }
  return push_last(list, data, out);
}

LIST destroy_list(LIST list) {
  while (list) list = pop(list);
  return nullptr;
}

// Without a destructor the data goes to free(), so it must then come from malloc or be null.
void destroy_nodes(LIST list, void (*destructor)(void*)) {
  while (list) {
    if (destructor)
      destructor(list->data);
    else
      free(list->data);
    list = pop(list);
  }
}

static size_t array_bytes(int64_t capacity) {
  return offsetof(POINTER_ARRAY, entries) + sizeof(void*) * static_cast<size_t>(capacity);
}

int array_new(void* context, int64_t capacity, POINTER_ARRAY** out) {
  if (!out || capacity < 0 || capacity > (int64_t(1) << 40)) return VK_ERR_INVALID_PARAMETER;
  // Growth doubles the capacity, and a capacity of 0 would never grow.
  if (capacity == 0) capacity = 2;
  auto* array = static_cast<POINTER_ARRAY*>(calloc(1, array_bytes(capacity)));
  if (!array) return ENGINE_NO_MEMORY;
  array->capacity = capacity;
  *out = array;
  return ENGINE_OK;
}

int array_push(void* context, POINTER_ARRAY* array, void* data, POINTER_ARRAY** out) {
  if (!array || !out) return VK_ERR_INVALID_PARAMETER;
  if (array->count >= array->capacity) {
    int64_t grown_capacity = array->capacity * 2;
    auto* grown = static_cast<POINTER_ARRAY*>(realloc(array, array_bytes(grown_capacity)));
    if (!grown) return ENGINE_NO_MEMORY;
    // realloc leaves the added part undefined: growing from 2 to 4 clears entries 2 and 3.
    memset(&grown->entries[grown->count], 0, sizeof(void*) * static_cast<size_t>(grown_capacity - grown->count));
    grown->capacity = grown_capacity;
    array = grown;
  }
  array->entries[array->count++] = data;
  *out = array;
  return ENGINE_OK;
}

int array_insert_at(void* context, POINTER_ARRAY* array, int64_t index, void* data, POINTER_ARRAY** out) {
  if (!array || !out || index < 0 || index > array->count) return VK_ERR_INVALID_PARAMETER;
  // Pushing a null first gains a slot and any growth. Inserting at 1 in A, B, C then makes count 4
  // and moves 4 - 1 - 1 = 2 entries, B and C; at index == count nothing moves.
  int status = array_push(context, array, nullptr, &array);
  if (status != ENGINE_OK) return status;
  memmove(&array->entries[index + 1], &array->entries[index],
          sizeof(void*) * static_cast<size_t>(array->count - 1 - index));
  array->entries[index] = data;
  *out = array;
  return ENGINE_OK;
}

// Frees the block alone; whatever the entries point to is left to the caller.
void array_free(POINTER_ARRAY* array) { free(array); }
