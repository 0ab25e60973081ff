// One word on its way out of the engine: the output-time acceptance of its
// rejected characters (the suspect grade), the initial space that would
// double a space, repeated-character words as a repetition code, garbage
// words as reject markers, and the instance's word and character counters.
#ifndef ENGINE_WORD_OUTPUT_H
#define ENGINE_WORD_OUTPUT_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct WORD_CHOICE;
struct PAGE_RESULT_ITERATOR;

// Word flag bits the output reads besides the line marks.
constexpr uint16_t kWordRepeatedChar = 0x200;
constexpr uint16_t kWordFuzzySpaces = 0xC00;

// iterator: positioned on the word; line_end_code 0, 10 or 13;
// write_records: the buffer had room when the page started. 1, 2 when out
// of memory, -13 when the best choice and the reject map disagree in
// length, or the failure of a dictionary question or of the records.
int output_word(sdk_instance* instance, PAGE_RESULT_ITERATOR* iterator, uint8_t line_end_code, bool last_of_unit,
                bool write_records);

// 1, or the dictionary question's failure (-16 without a dictionary).
int mark_word_suspects(sdk_instance* instance, WERD_RES* word);
int32_t word_first_accepted_id(const sdk_instance* instance, WERD_RES* word);
bool numeric_like(const sdk_instance* instance, const char* text, const char* lengths);
int32_t count_alpha_ids(const sdk_instance* instance, const WORD_CHOICE* choice);
int32_t count_alnum_ids(const sdk_instance* instance, const WORD_CHOICE* choice);

#endif
