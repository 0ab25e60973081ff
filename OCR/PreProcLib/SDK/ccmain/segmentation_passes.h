// The entries through which the recognition passes read a word: the
// instance is put into the pass's state, chopping is suspended for words
// that must not be chopped, and the word recogniser's optional inputs are
// chosen. Also the blob callbacks the passes hand to the recogniser and two
// tests asked after a reading.
#ifndef ENGINE_SEGMENTATION_PASSES_H
#define ENGINE_SEGMENTATION_PASSES_H

#include <stdint.h>

#include "ccstruct/choices.h"

class NORM_TRANSFORM;
class Recognizer;
struct POLY_BLOB;
struct ROW_SCALE_NOTE;
struct WERD;
struct sdk_instance;

// Word flag bits the passes read.
constexpr uint16_t W_DO_NOT_CHOP = 0x100;
constexpr uint16_t W_REPEATED_CHARS = 0x200;

// Classifier of one polygonal blob of a normalised word into a new list.
typedef int (*PASS_CLASSIFY_CALLBACK)(Recognizer* recogniser, sdk_instance* instance, void* unused,
                                      POLY_BLOB* blob, void* unused2, void* unused3,
                                      const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out);

// What a pass hands back; the numeric outputs are all given or all null.
struct SEGMENTATION_OUTS {
  WORD_CHOICE** raw = nullptr;
  BLOB_CHOICE_LIST_CLIST* lists = nullptr;
  WERD** outword = nullptr;
  WORD_CHOICE** best = nullptr;
  float* certainty = nullptr;
  float* rating = nullptr;
  uint8_t* permuter = nullptr;
};

// The word recogniser's status; the instance's switches are put back on
// every return (top_choice_only ends at 0 for a word not to be chopped).
int segmentation_pass1(Recognizer* recogniser, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                       const NORM_TRANSFORM* transform, PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                       const SEGMENTATION_OUTS& outs);
int segmentation_pass2(Recognizer* recogniser, sdk_instance* instance, WERD* word, ROW_SCALE_NOTE* row_context,
                       const NORM_TRANSFORM* transform, PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                       const SEGMENTATION_OUTS& outs);
// Pass 2 with a forced input (as the recogniser's second forced input, or
// as its first); no numeric outputs, no suspension of chopping.
int segmentation_pass2_forced(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                              ROW_SCALE_NOTE* row_context, const NORM_TRANSFORM* transform, const char* forced,
                              PASS_CLASSIFY_CALLBACK callback, void* callback_context, const SEGMENTATION_OUTS& outs);
int segmentation_pass2_forced_first(Recognizer* recogniser, sdk_instance* instance, WERD* word,
                                    ROW_SCALE_NOTE* row_context, const NORM_TRANSFORM* transform, const char* forced,
                                    PASS_CLASSIFY_CALLBACK callback, void* callback_context,
                                    const SEGMENTATION_OUTS& outs);

// Classification of a normalised blob by the adaptive classifier: adapted
// and static templates, static only (`last` handed to the classifier), or
// always with the static ones.
int blob_classify_callback(Recognizer* recogniser, sdk_instance* instance, void* unused, POLY_BLOB* blob,
                           void* unused2, void* unused3, const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out);
int blob_classify_callback_static_only(Recognizer* recogniser, sdk_instance* instance, void* unused,
                                       POLY_BLOB* blob, void* unused2, void* last, const NORM_TRANSFORM* transform,
                                       BLOB_CHOICE_LIST* out);
int blob_classify_callback_static_always(Recognizer* recogniser, sdk_instance* instance, void* unused,
                                         POLY_BLOB* blob, void* unused2, void* unused3,
                                         const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* out);
// Learns the blob as `text` when `correct` is set (1 and nothing else
// otherwise); the learning's status.
int blob_learn_callback(Recognizer* recogniser, sdk_instance* instance, void* unused, POLY_BLOB* blob,
                        const NORM_TRANSFORM* transform, bool correct, const char* text);

// Whether the dictionary takes the choice as a result; `value` handed
// through. *acceptable is written on status 1.
int result_is_acceptable(Recognizer* recogniser, sdk_instance* instance, const WORD_CHOICE& choice, int32_t value,
                         bool* acceptable);
// Whether the classifier may adapt to the word with these choices: 1 only
// when a segmentation word was made and the classifier said yes. Returns 1
// or the failing step's status.
int classifier_adaption_check(Recognizer* recogniser, sdk_instance* instance, const WERD* word,
                              const WORD_CHOICE* best, const WORD_CHOICE* raw, bool* adaptable);

#endif
