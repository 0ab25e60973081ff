// The first pass's check of a word's reading: an empty reading fails the
// word, a noisy weak one marks it doubtful, and a weak one that is not
// doubtful is read a second time (under a re-estimated x-height where the
// blobs allow) and the second reading merged into the first.
#ifndef ENGINE_RESULT_CHECK_H
#define ENGINE_RESULT_CHECK_H

#include <stdint.h>

#include "ccstruct/choices.h"

class CHAR_CODE_SET;
class NORM_TRANSFORM;
struct sdk_instance;
struct WERD;
struct WERD_RES;
struct TEXT_ROW;
struct TEXT_BLOCK;

// Reads a normalised copy of the word with the first segmentation pass:
// fills the choice, the output word and the per-character lists. 1, or the
// pass's failure.
typedef int (*SECOND_READING_HOOK)(void* context, sdk_instance* instance, WERD* copy, const NORM_TRANSFORM* transform,
                                   WORD_CHOICE* choice, WERD** outword, BLOB_CHOICE_LIST_CLIST* lists);

struct RESULT_CHECK_INPUT {
  const TEXT_ROW* row = nullptr;
  const TEXT_BLOCK* block = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;  // the first reading's
  bool digit_six_conflict = false;
  SECOND_READING_HOOK read = nullptr;
  void* read_context = nullptr;
};

enum ResultCheckNext { kResultFailed = 0, kResultGoOn = 1 };

// 1 with *next telling the first pass whether the word failed (release) or
// goes on to its fix-ups; 2, or a failing step's status.
int check_word_result(const CHAR_CODE_SET* set, sdk_instance* instance, WERD_RES* word,
                      const RESULT_CHECK_INPUT* input, int32_t* next);

#endif
