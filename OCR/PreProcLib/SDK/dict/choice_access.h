// Small helpers over the choice records that the permuters use to walk a
// blob's choices and to build lattices.
#ifndef ENGINE_CHOICE_ACCESS_H
#define ENGINE_CHOICE_ACCESS_H

#include <new>

#include "ccstruct/choices.h"

inline BLOB_CHOICE* first_choice(const BLOB_CHOICE_LIST* list) { return list ? list->first_choice() : nullptr; }
// The choice after c in its list, or null after the last.
inline BLOB_CHOICE* next_choice(const BLOB_CHOICE_LIST* list, const BLOB_CHOICE* c) {
  return c == list->last ? nullptr : static_cast<BLOB_CHOICE*>(c->next);
}
// Appends a copy of choice at the end of list; 1, or 2.
inline int append_blob_choice(BLOB_CHOICE_LIST* list, const BLOB_CHOICE& choice) {
  BLOB_CHOICE* copy = new (std::nothrow) BLOB_CHOICE;
  if (!copy) return 2;
  copy->copy_from(choice);
  list->append_element(copy);
  return 1;
}
// Frees a list held by pointer with its choices.
inline void delete_blob_choice_list(BLOB_CHOICE_LIST* list) { delete list; }

#endif
