// One word read again in the second pass: a fresh normalised copy under its
// row hint read by the second segmentation pass, a second opinion with
// chopping forced on for a weak reading, merged character by character,
// then the fix-ups, the acceptability test and the pass-2 reject map.
#ifndef ENGINE_SECOND_PASS_STEP_H
#define ENGINE_SECOND_PASS_STEP_H

#include <stdint.h>

#include "ccstruct/choices.h"

class Recognizer;
struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;

// Fills the word result's output word, best and classifier choices,
// transform, reject map and its failed and accepted marks. The blob-choice
// lists go to the best choice (keep_blob_choices) or are freed. 1, 2, or a
// failing step's status; the instance's switches and the row hint are put
// back on every return.
int recognize_word_pass2(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                         const TEXT_BLOCK* block);

// A weak reading (certainty below -4 or longer than 15, not from a
// dictionary graph) gets a second opinion, except in a special pass or in
// machine-readable-zone mode, and never an empty one.
bool pass2_wants_second_opinion(const sdk_instance* instance, const WORD_CHOICE* best);

// The wide-script form: one reading of a copy normalised under the row's
// own line at the given x-height, no second opinion. A word without blobs
// is left as it is.
int recognize_word_pass2_cjk(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row,
                             const TEXT_BLOCK* block, float x_height);

// Whether a choice carries text: not empty and not only spaces.
bool choice_has_text(const WORD_CHOICE* choice);

// The reading checks after a pass-2 reading, shared with the wide-script
// variant: an empty reading fails the word with every position rejected;
// otherwise repeated-character words get their own map, and other words the
// quote and dash joins, the acceptability test and the pass-2 reject map.
int finish_pass2_reading(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST_CLIST* lists);

// The per-character lists and the output word's blobs against the best
// choice's length, reported when they differ (the step goes on).
void check_reading_lengths(const WERD_RES* word, const BLOB_CHOICE_LIST_CLIST* lists);

#endif
