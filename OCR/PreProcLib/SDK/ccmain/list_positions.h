// Per-character positions of the word lists the recognition control keeps in
// step (output blobs, blob-choice lists): the element at an index, taken out
// or put in there.
#ifndef ENGINE_LIST_POSITIONS_H
#define ENGINE_LIST_POSITIONS_H

#include <stdint.h>

#include "ccutil/link_lists.h"

struct BLOB_CHOICE;

// The element at a 0-based index; null outside the list.
SLINK* list_element_at(const SLINK_LIST* list, int32_t index);
// Unlinks the element at the index and hands it back; null outside.
SLINK* list_unlink_at(SLINK_LIST* list, int32_t index);
// Links the element in so that it stands at the index (0..length).
void list_insert_at(SLINK_LIST* list, int32_t index, SLINK* element);

void* ptr_list_data_at(const PTR_LIST* list, int32_t index);
// Takes the cell out, frees it and hands back its data; null outside.
void* ptr_list_take_at(PTR_LIST* list, int32_t index);
// A new cell at the index (0..length); 1, or 2 with the list unchanged.
int ptr_list_insert_at(PTR_LIST* list, int32_t index, void* data);
// The top choice of the blob-choice list at the index of a word's lists;
// null outside the lists or for an empty list.
const BLOB_CHOICE* top_choice_at(const PTR_LIST* lists, int32_t index);

#endif
