// The single door through which a segmentation blob is classified: its
// polygonal copy and its neighbours' go to the recogniser's classifier, and
// a fixed sequence of decision stages then rewrites the top of the choice
// list (a template check for English, one shape-rule base chosen by
// language and zone, the entry's own shape rules, the recognition mode's
// rules).
#ifndef ENGINE_CLASSIFY_ENTRY_H
#define ENGINE_CLASSIFY_ENTRY_H

#include <stdint.h>

#include "wordrec/choice_effects.h"

class CHAR_CODE_SET;
class NORM_TRANSFORM;
struct BLOB_CHOICE_LIST;
struct CHOP_BLOB;
struct POLY_BLOB;
struct WERD;
struct sdk_instance;

struct RECOGNIZER_CLASSIFY_FIELDS;
struct DECISION_STAGE_TABLE;

// The recogniser's classifier of a polygonal blob: appends its choices, best
// first; 1 or a failure status.
typedef int (*POLY_BLOB_CLASSIFIER)(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                                    POLY_BLOB* previous, POLY_BLOB* blob, POLY_BLOB* next, const WERD* word,
                                    const NORM_TRANSFORM* transform, BLOB_CHOICE_LIST* choices, int flags);

// What the entry reads of the recogniser. The classifier is a replaceable
// member so that the recognition passes (and tests) can install another.
struct RECOGNIZER_CLASSIFY_FIELDS {
  POLY_BLOB_CLASSIFIER blob_classifier = nullptr;
  void* classifier_context = nullptr;
  const WERD* current_word = nullptr;
  const NORM_TRANSFORM* current_transform = nullptr;  // null: scale 1
  const CHAR_CODE_SET* char_set = nullptr;
  const DECISION_STAGE_TABLE* stages = nullptr;  // null: the engine's rule bases
};

// Classifies blob (recogniser: a RECOGNIZER_CLASSIFY_FIELDS); the signature
// is the instance's classify_blob_hook. 1 with the list in *out (the caller
// owns it), 2 out of memory, -16 without a classifier, or the status a step
// reported with nothing stored.
int classify_blob_choices(void* recogniser, sdk_instance* instance, CHOP_BLOB* previous, CHOP_BLOB* blob,
                          CHOP_BLOB* next, BLOB_CHOICE_LIST** out);

// A decision stage of the entry (a rule base); the slots are refreshed by
// the entry after each stage.
typedef void (*DECISION_STAGE)(RECOGNIZER_CLASSIFY_FIELDS* recogniser, sdk_instance* instance,
                               const CHOP_BLOB* blob, CHOICE_SLOTS* slots);

// The scale of the recogniser's normalisation (normalised units per image
// pixel), 1 without one.
float recogniser_scale(const RECOGNIZER_CLASSIFY_FIELDS* recogniser);
// The character is in the set and enabled by the black/white lists.
bool char_enabled(const CHAR_CODE_SET* set, int32_t id);
// A raw character-set position may be used by a rule: the raw-id rules are
// on and the position lies inside the character set in use.
bool raw_id_usable(const RECOGNIZER_CLASSIFY_FIELDS* recogniser, const sdk_instance* instance, int32_t id);

#endif
