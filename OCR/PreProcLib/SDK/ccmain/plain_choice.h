// One word reading kept as plain strings (text, byte length of each
// character, piece count of each character) instead of character-set ids.
#ifndef ENGINE_PLAIN_CHOICE_H
#define ENGINE_PLAIN_CHOICE_H

#include <stdint.h>

struct PLAIN_CHOICE {
  float rating;  // lower is better
  float certainty;
  uint8_t origin;
  char* text;
  char* lengths;
  char* piece_counts;
  uint8_t fragment_mark;

  void clear();
  // Replaces the strings with copies (null stays null); 1, or 2 with all three null.
  int set(const char* new_text, const char* new_lengths, uint8_t new_origin, uint8_t new_fragment_mark,
          const char* new_piece_counts, float new_rating, float new_certainty);
};

PLAIN_CHOICE* PLAIN_CHOICE_new();  // fields unset until clear or set
void PLAIN_CHOICE_delete(PLAIN_CHOICE* choice);  // the record only
void PLAIN_CHOICE_free(PLAIN_CHOICE* choice);    // strings and record
// Keeps the second when it has a text and its rating is not greater; frees the other.
PLAIN_CHOICE* PLAIN_CHOICE_better(PLAIN_CHOICE* first, PLAIN_CHOICE* second);

#endif
