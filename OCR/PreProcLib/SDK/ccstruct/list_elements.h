// Making the elements of the engine's lists: a copy through a record's own
// status-returning assignment, and the default elements that a list's text
// form (a line with the count) stands for, filled later from the records.
#ifndef ENGINE_LIST_ELEMENTS_H
#define ENGINE_LIST_ELEMENTS_H

#include <stdint.h>
#include <stdio.h>

#include <new>

#include "ccutil/serialise.h"
#include "vkstatus.h"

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
