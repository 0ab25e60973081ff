// Characters whose shapes are nearly the same: zero and O, and the strokes
// |, l, I and 1. Two fix-ups rewrite a best choice's ids from the characters
// around them; one test decides whether a word holds a doubtful 1, I or l.
#ifndef ENGINE_CONFUSION_FIXUPS_H
#define ENGINE_CONFUSION_FIXUPS_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct WORD_CHOICE;
struct BLOB_CHOICE_LIST;

// 1, or the status of the text rebuild.
int fix_zero_and_oh(sdk_instance* instance, WERD_RES* word);
// choices: the word's blob-choice lists in blob order (count of them), or null.
void fix_bar_ell_one(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count);
// 1, or the failure status of the dictionary test (-16 while none is
// installed) or of the text pattern test; conflict is 1 for a doubtful word.
// A one-outline blob read as i standing on the baseline and reaching a
// quarter x-height over the x-height line has no dot: it takes its second
// choice when that is a 1, l or I. 1, or the failure status of the text
// update.
int fix_dotless_i(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count);
int one_ell_conflict(sdk_instance* instance, WERD_RES* word, bool update_map, uint8_t* conflict);
void reject_conflict_chars(sdk_instance* instance, WERD_RES* word);

// Index and byte offset of the first letter or digit; -1 when none.
int32_t first_alnum_index(const sdk_instance* instance, const WORD_CHOICE* choice);
int32_t first_alnum_offset(const sdk_instance* instance, const WORD_CHOICE* choice);
int32_t count_alpha_chars(const sdk_instance* instance, const WORD_CHOICE* choice);
bool has_digit_other_than_1(const sdk_instance* instance, const WORD_CHOICE* choice);

// The dictionary type of a word choice (its permuter code, 0 or below for no
// word), through the instance's hook; -16 while none is installed.
int dict_word_type(sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type);

#endif
