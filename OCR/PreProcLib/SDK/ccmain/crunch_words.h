// Garbage words: words of which recognition accepted nothing are graded by
// how much their text looks like garbage; terrible ones, and runs of doubtful
// ones beside them, get a crunch mode that the output reads; tiny, noisy or
// misplaced crunched words are marked for loose spacing or deletion.
#ifndef ENGINE_CRUNCH_WORDS_H
#define ENGINE_CRUNCH_WORDS_H

#include <stdint.h>

struct sdk_instance;
struct WERD;
struct WERD_RES;
struct PAGE_RESULT_ITERATOR;

// Crunch modes (WERD_RES::garbage_mode) and garbage levels.
enum : uint8_t { CRUNCH_NONE = 0, CRUNCH_KEEP_SPACE = 1, CRUNCH_LOOSE_SPACE = 2, CRUNCH_DELETE = 3 };
enum : int32_t { GARBAGE_NEVER = 0, GARBAGE_OK = 1, GARBAGE_DODGY = 2, GARBAGE_TERRIBLE = 3 };

// Each 1 or a failure status (-16 while the dictionary test has no answerer).
int mark_crunch_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it);
int mark_deletable_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it);

int garbage_level(sdk_instance* instance, WERD_RES* word, int32_t dict_type, int32_t* level);
bool terrible_word_crunch(const sdk_instance* instance, WERD_RES* word, int32_t level);
int potential_word_crunch(sdk_instance* instance, WERD_RES* word, int32_t level, int32_t dict_type, bool* flag);
// The mode (0, 2 or 3) and its reason code.
uint8_t word_deletable(const sdk_instance* instance, WERD_RES* word, int32_t* reason);
int convert_bad_unlv_chs(sdk_instance* instance, WERD_RES* word);
int merge_blank_pairs(sdk_instance* instance, WERD_RES* word);
int16_t count_space_chars(WERD_RES* word);
bool noise_outlines_only(const sdk_instance* instance, const WERD* word);

#endif
