#include "ccutil/link_lists.h"

#include <new>

namespace {
void free_cell(SLINK* cell) { delete static_cast<PTR_CELL*>(cell); }
}  // namespace

void PTR_LIST::shallow_clear() { cells.internal_clear(free_cell); }

void PTR_LIST::internal_deep_clear(void (*destroyer)(void*)) {
  SLINK* p = cells.first();
  if (!p) return;
  cells.last->next = nullptr;
  cells.last = nullptr;
  while (p) {
    SLINK* next = p->next;
    if (destroyer) destroyer(static_cast<PTR_CELL*>(p)->data);
    free_cell(p);
    p = next;
  }
}

int PTR_LIST::append(void* data) {
  PTR_CELL* cell = new (std::nothrow) PTR_CELL;
  if (!cell) return 2;
  cell->data = data;
  cells.append_element(cell);
  return 1;
}

int PTR_LIST::deep_copy(const PTR_LIST& source, void* (*copier)(const void*)) {
  SLINK* first = source.cells.first();
  if (!first) return 1;
  SLINK* p = first;
  do {
    void* made = copier(static_cast<PTR_CELL*>(p)->data);
    if (!made) return 2;
    if (append(made) != 1) return 2;
    p = p->next;
  } while (p != first);
  return 1;
}

int PTR_LIST::sort(int (*comparator)(const void* a, const void* b)) {
  int32_t n = length();
  if (n < 2) return 1;
  void** array = static_cast<void**>(malloc(sizeof(void*) * static_cast<size_t>(n)));
  if (!array) return 2;
  SLINK* p = cells.first();
  for (int32_t i = 0; i < n; ++i, p = p->next) array[i] = static_cast<PTR_CELL*>(p)->data;
  engine_qsort(array, static_cast<size_t>(n), sizeof(void*), comparator);
  // Cells are reused in place: the order of the data changes, no allocation can fail.
  p = cells.first();
  for (int32_t i = 0; i < n; ++i, p = p->next) static_cast<PTR_CELL*>(p)->data = array[i];
  free(array);
  return 1;
}

int PTR_LIST::add_sorted(int (*comparator)(const void* a, const void* b), bool unique, void* data) {
  if (unique && !cells.is_empty() && static_cast<PTR_CELL*>(cells.last)->data == data) return 1;
  PTR_CELL* cell = new (std::nothrow) PTR_CELL;
  if (!cell) return 2;
  cell->data = data;
  if (cells.is_empty() || comparator(&static_cast<PTR_CELL*>(cells.last)->data, &data) < 0) {
    cells.append_element(cell);
    return 1;
  }
  SLINK* before = cells.last;
  SLINK* p = cells.first();
  do {
    void* here = static_cast<PTR_CELL*>(p)->data;
    if (unique && here == data) {
      delete cell;
      return 1;
    }
    if (comparator(&here, &data) > 0) {
      cell->next = p;
      before->next = cell;
      return 1;
    }
    before = p;
    p = p->next;
  } while (before != cells.last);
  cells.append_element(cell);
  return 1;
}

void* PTR_ITERATOR::extract() {
  SLINK* cell = it_.extract();
  if (!cell) return nullptr;
  void* data = static_cast<PTR_CELL*>(cell)->data;
  free_cell(cell);
  return data;
}

int PTR_ITERATOR::add_after_then_move(void* data) {
  PTR_CELL* cell = new (std::nothrow) PTR_CELL;
  if (!cell) return 2;
  cell->data = data;
  it_.add_after_then_move(cell);
  return 1;
}

int PTR_LIST::internal_dump(FILE* stream, int (*writer)(FILE*, const void*)) const {
  SLINK* first = cells.first();
  if (!first) return 1;
  SLINK* p = first;
  do {
    // A short write must not pass for a stored list.
    int status = writer(stream, static_cast<PTR_CELL*>(p)->data);
    if (status != 1) return status;
    p = p->next;
  } while (p != first);
  return 1;
}

int PTR_LIST::internal_de_dump(FILE* stream, int (*reader)(FILE*, void** out)) {
  int64_t count;
  memcpy(&count, static_cast<void*>(&cells), sizeof count);
  cells.last = nullptr;
  if (count < 0) return -9;
  for (int64_t i = 0; i < count; ++i) {
    void* data = nullptr;
    int status = reader(stream, &data);
    if (status != 1) return status;
    if (append(data) != 1) return 2;  // the reader's record stays the caller's
  }
  return 1;
}
