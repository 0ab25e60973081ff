// Whether the text of a word choice looks like an ordinary word (lower case,
// capitals, capitalised; with an opening mark, a hyphen, a possessive and
// trailing punctuation) or an abbreviation of letters each followed by a
// full stop.
#ifndef ENGINE_TEXT_PATTERN_H
#define ENGINE_TEXT_PATTERN_H

#include <stdint.h>

class CHAR_CODE_SET;
struct sdk_instance;

enum TEXT_PATTERN : int32_t {
  TEXT_PATTERN_NONE = 0,
  TEXT_PATTERN_LOWER = 1,
  TEXT_PATTERN_UPPER = 2,
  TEXT_PATTERN_CAPITALISED = 3,
  TEXT_PATTERN_LOWER_ABBREVIATION = 4,
  TEXT_PATTERN_UPPER_ABBREVIATION = 5,
};

// Case comes from the recogniser's character set; the punctuation sets and
// the least number of initial letters from the instance's engine. 1, or -13
// for a missing argument.
int classify_word_text_pattern(const CHAR_CODE_SET* set, const sdk_instance* instance, const char* text,
                               const char* lengths, int32_t* result);

#endif
