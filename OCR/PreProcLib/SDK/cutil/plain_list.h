// Null-terminated lists of two-word cells, and growable pointer arrays.
#ifndef ENGINE_PLAIN_LIST_H
#define ENGINE_PLAIN_LIST_H

#include <stdint.h>

// Declares linked lists whose handle, LIST, is just the address of a cell, and an array kept as a
// header with its slots behind it. A LIST goes in by value, so a call that changes which cell
// comes first can tell the caller only through its return value or out parameter. Callers must go
// on with that result, not the handle they passed.
struct LIST_CELL {
  void* data;
  LIST_CELL* next;
};
typedef LIST_CELL* LIST;

typedef int (*LIST_MATCH)(void* context, void* data, void* key);
typedef int (*LIST_COMPARE)(void* context, void* a, void* b);

LIST_CELL* new_list_cell();
void free_list_cell(LIST_CELL* cell);

int push(LIST list, void* data, LIST* out);
int push_last(LIST list, void* data, LIST* out);
// Takes no out parameter, so the caller's handle still names the same cell afterwards.
int insert_front(LIST list, void* data);
LIST pop(LIST list);
int32_t count_list_cells(LIST list);
LIST last(LIST list);
LIST nth_cell(LIST list, int32_t n);
LIST join_lists(LIST list1, LIST list2);
int reverse_copy(LIST list, LIST* out);
int reverse(LIST list, LIST* out);
int string_equal(void* context, void* data, void* key);
int same_pointer(void* context, void* a, void* b);
LIST find_cell(void* context, LIST list, void* key, LIST_MATCH match);
LIST delete_d(void* context, LIST list, void* key, LIST_MATCH match);
int insert_sorted_unique(void* context, LIST list, void* data, LIST_COMPARE compare, LIST* out);
LIST destroy_list(LIST list);
void destroy_nodes(LIST list, void (*destructor)(void*));

// sizeof already counts one entry, which matters when a block size is worked out.
struct POINTER_ARRAY {
  int64_t capacity;
  int64_t count;
  void* entries[1];
};

int array_new(void* context, int64_t capacity, POINTER_ARRAY** out);
int array_push(void* context, POINTER_ARRAY* array, void* data, POINTER_ARRAY** out);
int array_insert_at(void* context, POINTER_ARRAY* array, int64_t index, void* data, POINTER_ARRAY** out);
void array_free(POINTER_ARRAY* array);

#endif
