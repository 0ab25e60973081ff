/*
 * Manages a malloc-based record that owns three C strings: a new record is cleared, then set as
 * often as needed, and freed together with its strings.
 */
#include "ccmain/plain_choice.h"

#include <float.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool copy_text(const char* from, char** to) {
  *to = nullptr;
  if (!from) return true;
  *to = strdup(from);
  return *to != nullptr;
}

}  // namespace

// Drops the pointers without freeing them, so it suits a fresh record, not one that still owns
// strings.
void PLAIN_CHOICE::clear() {
  rating = FLT_MAX;
  certainty = -FLT_MAX;
  text = nullptr;
  lengths = nullptr;
  piece_counts = nullptr;
  fragment_mark = 0;
}

// Frees the old strings first: the pointers must be null or owned, and the arguments must not
// point into this record.
int PLAIN_CHOICE::set(const char* new_text, const char* new_lengths, uint8_t new_origin, uint8_t new_fragment_mark,
                      const char* new_piece_counts, float new_rating, float new_certainty) {
  free(text);
  free(lengths);
  free(piece_counts);
  text = lengths = piece_counts = nullptr;
  // The || chain stops at the first failed copy, so l and p start null to keep the frees below
  // valid.
  char *t, *l = nullptr, *p = nullptr;
  if (!copy_text(new_text, &t) || !copy_text(new_lengths, &l) || !copy_text(new_piece_counts, &p)) {
    free(t);
    free(l);
    free(p);
    return 2;
  }
  text = t;
  lengths = l;
  piece_counts = p;
  origin = new_origin;
  fragment_mark = new_fragment_mark;
  rating = new_rating;
  certainty = new_certainty;
  return 1;
}

PLAIN_CHOICE* PLAIN_CHOICE_new() { return static_cast<PLAIN_CHOICE*>(malloc(sizeof(PLAIN_CHOICE))); }

void PLAIN_CHOICE_delete(PLAIN_CHOICE* choice) { free(choice); }

void PLAIN_CHOICE_free(PLAIN_CHOICE* choice) {
  if (!choice) return;
  free(choice->text);
  free(choice->lengths);
  free(choice->piece_counts);
  free(choice);
}

PLAIN_CHOICE* PLAIN_CHOICE_better(PLAIN_CHOICE* first, PLAIN_CHOICE* second) {
  if (!first) return second;
  if (!second) return first;
  if (second->rating <= first->rating && second->text) {
    PLAIN_CHOICE_free(first);
    return second;
  }
  PLAIN_CHOICE_free(second);
  return first;
}
