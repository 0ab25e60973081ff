// Word choices to and from plain choices, and their use with the dictionary:
// kept in the engine for callers that hold readings as plain strings.
#ifndef ENGINE_PLAIN_CHOICE_WORDS_H
#define ENGINE_PLAIN_CHOICE_WORDS_H

#include <stdint.h>

#include "cutil/generic_vector.h"

class CHAR_CODE_SET;
class Classifier;
struct BLOB_CHOICE_LIST;
struct PLAIN_CHOICE;
struct WORD_CHOICE;
struct sdk_instance;

typedef GenericVector<PLAIN_CHOICE*> PLAIN_CHOICE_LIST;

// Appends the plain choice's characters (lengths byte n: byte length of
// character n) with their piece counts, then its rating, certainty, origin
// and fragment mark. None does nothing. 1, 2, or -13 for a character the set
// lacks or lengths that run past the text.
int from_plain_choice(const PLAIN_CHOICE* plain, const CHAR_CODE_SET* set, WORD_CHOICE* word);

// Keeps the better of the two readings in *out and frees the other: the plain
// choice wins when it has a text and a rating not above the word's. 1, or 2.
int keep_better_choice(const CHAR_CODE_SET* set, WORD_CHOICE* word, PLAIN_CHOICE* plain, WORD_CHOICE** out);

// The dictionary's verdict on a UTF-8 text read with the recogniser's set;
// *code gets the accepting graph's origin code (0 when none).
int text_is_dictionary_word(Classifier* recogniser, const char* text, bool numbers_ok, int32_t* code);

// Records the plain choice as a new choice of the dictionary's stopper.
int log_plain_choice(Classifier* recogniser, sdk_instance* instance, const PLAIN_CHOICE* plain);

// For each position a list of plain choices made from its blob choices (the
// caller frees them with free_plain_choice_lists).
int plain_choices_of_word(Classifier* recogniser, BLOB_CHOICE_LIST* const* lists, int32_t count,
                          const CHAR_CODE_SET* set, GenericVector<PLAIN_CHOICE_LIST*>** out);
void free_plain_choice_lists(GenericVector<PLAIN_CHOICE_LIST*>* lists);

#endif
