// The bridge between a page word (polygonal blobs, baseline-normalised) and
// the word matcher: the word goes in as a segmentation word, the matcher's
// result comes back as an output word whose blob count, best-choice length
// and number of per-blob choice lists agree. Words of more than 24 blobs are
// split at their widest gap and read in pieces.
#ifndef ENGINE_WORD_RECOGNISER_H
#define ENGINE_WORD_RECOGNISER_H

#include <stdint.h>

#include "ccstruct/choices.h"

class NORM_TRANSFORM;
class Recognizer;
class CHAR_CODE_SET;
struct ROW_SCALE_NOTE;
struct WERD;
struct POLY_BLOB;
struct SLINK;
struct sdk_instance;

constexpr int32_t kWholeWordBlobLimit = 24;
constexpr int32_t kSplitFallbackBlob = 22;
constexpr int32_t kSplitFallbackTail = 121;

// The word being recognised, as the recogniser keeps it for the matcher
// (Recognizer::word_context).
struct RECOGNIZER_WORD_CONTEXT {
  void* value1 = nullptr;
  void* value2 = nullptr;
  const char* forced_a = nullptr;  // stored only with the forced flag
  const char* forced_b = nullptr;
  const NORM_TRANSFORM* transform = nullptr;
  const WERD* word = nullptr;
};

// What one recognition hands back besides the choice lists; the numeric
// outputs are all given or all null.
struct WORD_RECOGNITION_OUTS {
  WORD_CHOICE** raw = nullptr;
  WERD** outword = nullptr;
  WORD_CHOICE** best = nullptr;
  float* certainty = nullptr;
  float* rating = nullptr;
  uint8_t* permuter = nullptr;
};

// 1, 2, or the failing step's status. On success the caller owns the best
// and raw choices and the output word, and `lists` gained one list per blob
// of the output word. On failure nothing is handed out and `lists` is
// emptied (every list freed).
int run_word_recogniser(Recognizer* recogniser, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* matcher_value,
                        const NORM_TRANSFORM* transform, const char* forced_a, void* value1, void* value2,
                        const char* forced_b, bool forced, BLOB_CHOICE_LIST_CLIST* lists,
                        const WORD_RECOGNITION_OUTS& outs);
int run_word_recogniser_part(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                             ROW_SCALE_NOTE* matcher_value, const NORM_TRANSFORM* transform, const char* forced_a,
                             void* value1, void* value2, const char* forced_b, bool forced,
                             BLOB_CHOICE_LIST_CLIST* lists, const WORD_RECOGNITION_OUTS& outs);
int split_and_run_word_recogniser(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                                  ROW_SCALE_NOTE* matcher_value, const NORM_TRANSFORM* transform,
                                  const char* forced_a, void* value1, void* value2, const char* forced_b,
                                  bool forced, BLOB_CHOICE_LIST_CLIST* lists, const WORD_RECOGNITION_OUTS& outs);

// Where an over-long word is split: the number of blobs of the first part.
int32_t word_split_position(const WERD* word);

// Adapts the classifier to the characters of the word marked '1' in mask;
// adaption_data (the raw choice) gives the per-character thresholds.
int adapt_classifier_to_word(Recognizer* recogniser, sdk_instance* instance, const WERD* word,
                             const NORM_TRANSFORM* transform, const WORD_CHOICE& best,
                             const WORD_CHOICE& adaption_data, const char* mask);

// Copier of polygonal blobs for list deep copies; 1, or 2 with nothing made.
int copy_poly_blob(const SLINK* source, SLINK** out);

// A new choice with room for `capacity` characters: no characters, rating 0,
// certainty the largest float; null when out of memory.
WORD_CHOICE* new_word_choice(int32_t capacity);
// The worst possible choice: no characters, rating the largest float,
// certainty the most negative, empty text and lengths.
void make_worst_choice(WORD_CHOICE* choice);
// Appends the space character until the choice is `length` long, then
// rebuilds its text and lengths; 1, or 2.
int pad_choice_with_spaces(WORD_CHOICE* choice, int32_t length, const CHAR_CODE_SET* set);
int32_t count_letters(const WORD_CHOICE& choice, const CHAR_CODE_SET* set);

#endif
