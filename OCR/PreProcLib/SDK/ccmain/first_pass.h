// The first recognition pass over one word of a page: the word is read
// under its candidate baselines, the best reading kept, checked and, where
// weak, read again for a second opinion; then the fix-ups, the reject map,
// the adaption steps, the document words and the font votes.
#ifndef ENGINE_FIRST_PASS_H
#define ENGINE_FIRST_PASS_H

#include <stdint.h>

#include "ccmain/first_pass_steps.h"
#include "ccmain/pass_tallies.h"
#include "ccstruct/choices.h"

class NORM_TRANSFORM;
class STRING;
struct HYPOTHESIS_TRY;
struct WERD;

// cluster_mode 1 re-checks the word's rejects against the page's sample
// clusters (then both lists are read; with 0 they never are). `page` is
// the caller's iterator, on this word: the row's earlier word results come
// from it, and the CJK pass gets it. 1, 2, -13, or the failing step's
// status (-16 while a step kept elsewhere is not installed).
int recognize_word_first_pass(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row,
                              TEXT_BLOCK* block, uint8_t cluster_mode, SAMPLE_CLUSTER_LIST* clusters,
                              CHAR_SAMPLE_LIST* samples, PAGE_RESULT_ITERATOR* page);

// The classifier adaption's accept mask: one character per reject-map
// position, "1" everywhere for an adaptable word, else "1" for an accepted
// and "0" for a rejected position. 1, or 2.
int first_pass_accept_mask(const WERD_RES* word, bool adaptable, STRING* mask);

// The finishing steps on a word whose reading did not fail (the first
// pass's and the CJK pass's alike): the fix-ups, the tally and verdicts,
// the reject map, the adaption steps, the document words and the font
// votes. 1, 2, -13, or the failing step's status.
int first_pass_finish_word(Recognizer* r, sdk_instance* instance, WERD_RES* word, uint8_t cluster_mode,
                           SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* samples, BLOB_CHOICE_LIST_CLIST* lists);

// What the result check's second reading calls: the first segmentation
// pass on the copy (context: FIRST_PASS_READER).
struct FIRST_PASS_READER {
  Recognizer* recogniser = nullptr;
  const TEXT_ROW* row = nullptr;
};
int first_pass_second_reading(void* context, sdk_instance* instance, WERD* copy, const NORM_TRANSFORM* transform,
                              WORD_CHOICE* choice, WERD** outword, BLOB_CHOICE_LIST_CLIST* lists);

// The mix rule of the row-hint choice: the choice among row hypotheses'
// rule on one reading (needs the instance's character set).
bool first_pass_mix_test(const sdk_instance* instance, const HYPOTHESIS_TRY& t);

#endif
