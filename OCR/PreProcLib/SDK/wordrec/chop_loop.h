// Chopping a word's worst blob until the dictionary's stopper accepts the
// reading or no blob can be cut: the choice of the blob, one improvement
// step with the pieces' classification, and the loop.
#ifndef ENGINE_CHOP_LOOP_H
#define ENGINE_CHOP_LOOP_H

#include <stdint.h>

#include "dict/dictionary.h"
#include "wordrec/seam.h"

class CHAR_CODE_SET;
struct sdk_instance;

// The chop generation of a choice: 0 when the classifier made it, g + 1 for
// a piece of a blob of generation g, negative for a piece that must not be
// chopped again. It lives in the choice's first 32-bit word.
inline int32_t choice_chop_generation(const BLOB_CHOICE* c) { return c->reserved32; }
inline void set_choice_chop_generation(BLOB_CHOICE* c, int32_t g) { c->reserved32 = g; }

// The classifier and dictionary the word matcher works with.
struct WORD_MATCH_DEPS {
  void* recognizer = nullptr;  // handed to the instance's classifier hook
  Dictionary* dict = nullptr;
  const CHAR_CODE_SET* charset = nullptr;
};

// The blob to chop next: the first without choices, else the worst-rated
// doubtful one below the ceiling. Always 1; index -1 when none qualifies.
int pick_blob_to_chop(const WORD_MATCH_DEPS& deps, sdk_instance* instance, const BLOB_CHOICE_LIST_VECTOR& choices,
                      const char** text, int32_t* char_id, float ceiling, float* certainty, float* rating,
                      int32_t* generation, int32_t* index);
// The blobs a chop loop found no cut for. A blob whose neighbours and best
// choice are as they were then gives no cut again, so it is passed over.
struct CHOP_MISSES {
  struct MISS {
    const CHOP_BLOB* blob;
    const CHOP_BLOB* previous;
    const CHOP_BLOB* next;
    const BLOB_CHOICE_LIST* list;
    int32_t char_id, generation;
    float rating, certainty;
  };
  static constexpr int32_t kKept = 64;
  MISS misses[kKept];
  int32_t count = 0;
};
// One improvement step: cuts the worst blob that can be cut and classifies
// its pieces into the vector. 1, 2, or a failure. With `misses`, the blobs
// it finds no cut for are noted there and passed over while unchanged.
int chop_worst_blob(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word,
                    BLOB_CHOICE_LIST_VECTOR* choices, int32_t* index, SEAM_ARRAY** seams, bool* found,
                    CHOP_MISSES* misses = nullptr);
// Chops until the best choice is acceptable, nothing can be cut or the
// vector holds 64 lists.
int chop_until_acceptable(const WORD_MATCH_DEPS& deps, sdk_instance* instance, CHOP_WORD* word,
                          BLOB_CHOICE_LIST_VECTOR* choices, SegmentationState* state, WORD_CHOICE* best,
                          WORD_CHOICE* raw, SEAM_ARRAY** seams, int16_t* ambiguity);

#endif
