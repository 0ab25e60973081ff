// Merging a second reading of a word into the first, character by
// character: each character of the second reading is lined up with the
// characters of the first that lie under it on the page, and replaces them
// when the rules on certainty, rating, word kind and known confusions say so.
#ifndef ENGINE_SECOND_OPINION_H
#define ENGINE_SECOND_OPINION_H

#include "ccstruct/choices.h"

class CHAR_CODE_SET;
class NORM_TRANSFORM;
struct sdk_instance;
struct WERD;
struct WORD_LINE_FIT;

// One reading: best choice, normalised output word (one blob a character),
// per-character lists and the transform back to the page.
struct WORD_READING {
  WORD_CHOICE* choice = nullptr;
  WERD* outword = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;
  const NORM_TRANSFORM* transform = nullptr;
};

// The first reading is edited in place; what the second gives up moves over.
// 1 (also when nothing was merged), 2, or the failure of rebuilding the text.
int merge_second_opinion(const CHAR_CODE_SET* set, const sdk_instance* instance, const WORD_LINE_FIT* fit,
                         WORD_READING* first, WORD_READING* second);

#endif
