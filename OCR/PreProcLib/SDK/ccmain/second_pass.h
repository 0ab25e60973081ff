// The second recognition pass over one word result: the word is read again
// with what the engine learnt from the page, the first reading comes back
// when the new one is worse, a split full stop is joined in English words,
// and the word is read once more at its own x-height when that looks
// better. Wide-script words (Chinese, Japanese, Korean) take their own
// form of the pass.
#ifndef ENGINE_SECOND_PASS_H
#define ENGINE_SECOND_PASS_H

#include <stdint.h>

#include "ccstruct/geometry.h"

class Recognizer;
struct sdk_instance;
struct WERD;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;
struct TEXT_BLOCK_LIST;

// 1, or the first failing step's status (the word result may then hold a
// partly replaced reading). Chopping is as found on every return.
int run_word_second_pass(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block,
                         const TEXT_ROW* row);
int run_word_second_pass_cjk(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_BLOCK* block,
                             const TEXT_ROW* row);

// The pass on a word result made around the word and dropped afterwards;
// 1 whatever the pass answered (-13 for null arguments).
int recognize_single_word(Recognizer* recogniser, sdk_instance* instance, const TEXT_BLOCK* block, const TEXT_ROW* row,
                          WERD* word);

// The first word of the blocks whose box overlaps `box`: its block, row and
// a polygonal copy the caller owns (*word null when none overlaps). 1, or
// the copy's failure.
int find_word_in_box(TEXT_BLOCK_LIST* blocks, BOX16 box, TEXT_BLOCK** block, TEXT_ROW** row, WERD** word);
// The single-word pass on the copy of the first word in the box; the
// finder's status (1 also when nothing was found).
int recognize_word_in_box(Recognizer* recogniser, sdk_instance* instance, TEXT_BLOCK_LIST* blocks, BOX16 box);

// Whether a reading is good enough for the automatic second pass to leave
// it: by origin code, numbers above -3, dictionary words above -5.5,
// compound words above -2.5, the rest above -2.
bool good_enough_for_auto_pass(uint8_t origin, float certainty);

// Whether the first reading comes back instead of the new one: by the
// characters' classes (a clean first reading against one full of odd
// characters; the choices' per-character lists are read), and by the
// certainty rules.
struct WORD_CHOICE;
class CHAR_CODE_SET;
bool character_classes_favour_first(const sdk_instance* instance, const CHAR_CODE_SET* set,
                                    const WORD_CHOICE* old_choice, const WORD_CHOICE* new_choice);
bool certainty_rules_favour_first(const WORD_CHOICE* old_choice, const WORD_CHOICE* new_choice);

#endif
