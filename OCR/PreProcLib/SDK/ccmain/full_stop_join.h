// English text: a small piece cut off the left top of an "s" and read as a
// full stop before it. The pieces are joined into one blob, a copy of the
// word result is read again, and the joined reading replaces the word's
// when it is better.
#ifndef ENGINE_FULL_STOP_JOIN_H
#define ENGINE_FULL_STOP_JOIN_H

#include <stdint.h>

#include "ccstruct/geometry.h"

class Recognizer;
struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;

// Whether a "." in box `dot` followed by an "s" in box `s` looks like one
// letter cut in two (the dot at the letter's left top).
bool is_split_full_stop(BOX16 dot, BOX16 s);

// 1 with the word result unchanged or replaced by the joined reading
// (*joined tells which); the reading's failure status otherwise. The source
// word's blobs and outlines are as before on every return.
int join_split_full_stop(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                         const TEXT_BLOCK* block, bool* joined);

// Frees the parts of a word result a replacement takes the place of: output
// word, the three choices and, for a combination, its own word.
void release_result_parts(WERD_RES* word);

#endif
