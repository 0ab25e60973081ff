// Small list callbacks of the engine's records: an int32 sort comparison, a
// deleter for plain list elements, and deep copies of lists through an
// element copier, with the character entries of a page's character
// extraction and their copier.
#ifndef ENGINE_RECORD_CALLBACKS_H
#define ENGINE_RECORD_CALLBACKS_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "ccutil/link_lists.h"

// Ascending order of two int32 values (pointers to them).
int compare_int32(const void* a, const void* b);
// Frees a list element that owns nothing else; none is ignored.
void free_plain_record(void* record);

// One character of a page's character extraction: its bytes (shared with
// the word's text, not owned), byte count (-1: up to the terminator),
// confidence and box. A separating space has an empty box.
struct CHARACTER_ENTRY : SLINK {
  const char* text = nullptr;
  int32_t length = 0;
  float confidence = 0.0f;
  BOX16 box;
};

// A new entry sharing the source's text pointer; 1, or 2.
int copy_character_entry(const SLINK* source, SLINK** out);

// Appends a copy of every source element, in order, at the destination's
// end; the first status other than 1 ends the copy (the copies made so far
// stay in the destination).
int copy_list_elements(SLINK_LIST* destination, const SLINK_LIST& source, int (*copier)(const SLINK*, SLINK**));

#endif
