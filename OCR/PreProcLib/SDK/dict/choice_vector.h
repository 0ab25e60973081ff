// Freeing a word's per-blob choice lists held in a vector by pointer.
#ifndef ENGINE_CHOICE_VECTOR_H
#define ENGINE_CHOICE_VECTOR_H

#include "dict/choice_access.h"
#include "dict/dictionary.h"

// Frees every list of the vector, then the vector; null is allowed.
inline void delete_blob_choice_vector(BLOB_CHOICE_LIST_VECTOR* vector) {
  if (!vector) return;
  for (int i = 0; i < vector->size(); ++i) delete_blob_choice_list((*vector)[i]);
  delete vector;
}

// Deep-clear callback for lists whose elements are choice lists.
inline void delete_blob_choice_list_element(void* list) {
  delete_blob_choice_list(static_cast<BLOB_CHOICE_LIST*>(list));
}

#endif
