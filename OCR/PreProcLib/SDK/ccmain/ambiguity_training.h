// Ambiguity training: each page word that matches exactly one box of the
// image's box file is read with the first pass, and every alternative the
// classifier and the word search produced is appended to "<image>.txt" as
// a line: alternative, true label, rating, certainty.
#ifndef ENGINE_AMBIGUITY_TRAINING_H
#define ENGINE_AMBIGUITY_TRAINING_H

#include <stdint.h>
#include <stdio.h>

class Recognizer;
class STRING;
struct PAGE_RESULT;
struct PAGE_RESULT_ITERATOR;
struct sdk_instance;

// Sets the training values of the instance and engine settings (they stay)
// and opens the output for appending; none when it cannot be opened (-14
// recorded on the instance).
FILE* open_ambiguity_output(sdk_instance* instance, STRING* image_name);
// 1 (a missing box file records -14), or a failing name operation's status.
int train_page_ambiguities(Recognizer* recogniser, sdk_instance* instance, STRING* image_name, PAGE_RESULT* page,
                           FILE* out);
void output_word_ambiguities(Recognizer* recogniser, sdk_instance* instance, PAGE_RESULT_ITERATOR* iterator,
                             const char* label, FILE* out);
// The stopper's alternatives: every recorded raw word choice of at least
// one character, when it or the label (of label_chars characters) has more
// than one, as "<text>\t<label>\t<rating>\t<certainty>".
void write_stopper_alternatives(Recognizer* recogniser, FILE* out, const char* label, int32_t label_chars);

#endif
