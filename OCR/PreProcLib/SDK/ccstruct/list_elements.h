// Walking and making the elements of the engine's lists: walks in order,
// sifting into other lists, a copy through a record's own status-returning
// assignment, and the default elements that a list's text form (a line with
// the count) stands for, filled later from the records.
#ifndef ENGINE_LIST_ELEMENTS_H
#define ENGINE_LIST_ELEMENTS_H

#include <stdint.h>
#include <stdio.h>

#include <new>

#include "ccutil/link_lists.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

// Walks every element of a circular list (singly or doubly linked) in order;
// f may not unlink it.
template <typename T, typename LIST, typename F>
void for_each_element(const LIST& list, F f) {
  auto* first = list.first();
  if (!first) return;
  auto* p = first;
  do {
    auto* next = p->next;
    f(static_cast<T*>(p));
    p = next;
  } while (p != first);
}

// The same walk while f returns 1; the first other status ends it and is
// returned.
template <typename T, typename LIST, typename F>
int for_each_element_status(const LIST& list, F f) {
  auto* first = list.first();
  if (!first) return 1;
  auto* p = first;
  do {
    auto* next = p->next;
    int status = f(static_cast<T*>(p));
    if (status != 1) return status;
    p = next;
  } while (p != first);
  return 1;
}

// Walks a list once; f gets each element and returns the list it moves to
// (at that list's end), or null to keep it where it is.
template <typename T, typename LIST, typename F>
void sift_elements(LIST* list, F f) {
  if (list->is_empty()) return;
  SLINK_ITERATOR it(list);
  it.mark_pass_start();
  do {
    LIST* to = f(static_cast<T*>(it.data()));
    if (to) to->append_element(it.extract());
    it.forward();
  } while (!it.pass_done());
}

// 1 with *out set; 2 out of memory; else the assignment's status, with the
// half-made copy deleted and *out null.
template <typename RECORD>
int copy_by_assignment(const RECORD& source, RECORD** out) {
  *out = nullptr;
  RECORD* copy = new (std::nothrow) RECORD;
  if (!copy) return 2;
  int status = (*copy = source);
  if (status != 1) {
    delete copy;
    return status;
  }
  *out = copy;
  return 1;
}

// A list copier for a record copied through its own assignment.
template <typename RECORD>
int copy_link_by_assignment(const SLINK* source, SLINK** out) {
  RECORD* copy = nullptr;
  int status = copy_by_assignment(*static_cast<const RECORD*>(source), &copy);
  *out = copy;
  return status;
}

// 1; 2 out of memory (the elements made so far stay on the list); -7 when no
// count can be read or it is negative.
template <typename ELEMENT, typename LIST>
int append_counted_elements(FILE* stream, LIST* list) {
  int32_t count = 0;
  if (read_int_text(stream, &count) != 1 || count < 0) return VK_ERR_FILE_READ;
  for (int32_t i = 0; i < count; ++i) {
    ELEMENT* element = new (std::nothrow) ELEMENT;
    if (!element) return 2;
    list->append_element(element);
  }
  return 1;
}

#endif
