// What the recognition passes keep of the words they read: the certainty
// tally of each pass and the heap of weak words the second pass collects.
#ifndef ENGINE_PASS_TALLIES_H
#define ENGINE_PASS_TALLIES_H

#include <stdint.h>

struct sdk_instance;

// Adds the certainty to the tally of pass 1 or 2 (bucket -2 x certainty,
// clamped to the tally) and counts it; the pass's new count, or 0 for
// another pass, which is not tallied.
double record_certainty(sdk_instance* instance, int32_t pass, float certainty);
// Keeps a copy of the text with its certainty; nothing is kept once the heap
// is full. 1, 2 when out of memory, -13 for a null argument.
int store_weak_word(sdk_instance* instance, const char* text, float certainty);

#endif
