// Small services of the recognition control: histogram modes, the dominant
// value among floats, character counts of a word choice, and the settings a
// worker instance takes from the main one.
#ifndef ENGINE_CONTROL_UTILITIES_H
#define ENGINE_CONTROL_UTILITIES_H

#include <stdint.h>

class HISTOGRAM;
class PTR_ITERATOR;
struct WORD_CHOICE;
struct sdk_instance;

// Raw ids of the English set whose case shows only in their size (the
// language data's role table lists them as "size-only case letters and marks").
constexpr int32_t kSizeOnlyCaseIds[18] = {6, 10, 12, 13, 19, 20, 21, 30, 34, 40, 45, 46, 60, 61, 77, 82, 91, 105};

// Takes the mode out of the histogram, at most 127 at a time.
void take_histogram_mode(HISTOGRAM* histogram, int8_t* value, int8_t* count);
// The first value with the most values within 1.5 of it, when those are more
// than fraction of all; else 0.
float dominant_value(const float* values, int32_t count, float fraction);
int32_t count_listed_chars(const WORD_CHOICE* choice);
// Characters whose bottom, top and height agree with the instance's extents.
int32_t count_height_consistent_chars(const sdk_instance* instance, const WORD_CHOICE* choice);
void copy_instance_settings(const sdk_instance* main, sdk_instance* worker);
// Adds the positions before the last whose top choice is ";", ":" or ".";
// the iterator ends on the first position.
void count_dotted_punctuation(const sdk_instance* instance, PTR_ITERATOR* positions, int32_t* count);

#endif
