// The last stage of a chop improvement: the soundness checks of a cut and
// the character-specific checks that classify the two pieces and undo a cut
// whose pieces show a typical misreading of the whole character as two.
#ifndef ENGINE_CUT_CHECKS_H
#define ENGINE_CUT_CHECKS_H

#include <stdint.h>

#include "wordrec/seam.h"

class CHAR_CODE_SET;
struct sdk_instance;

// What the improvement step knew of the blob before it was cut.
struct CUT_CHECK_INPUT {
  int8_t code = 0;         // first byte of the best choice's text, signed
  int32_t char_id = -1;    // id of the best choice
  float cw = 0.0f;         // its certainty
  float rw = 0.0f;         // its rating
  int32_t height = 0;      // blob box top - bottom
  int32_t width = 0;       // blob box right - left
  bool single = false;     // one outline before the cut
  int32_t outline_count = 0;
  int32_t generation = 0;  // chop generation of the best choice
  char n_shape = 0;        // 'n' when the arch test saw an n
  char h_shape = 0;        // 'H' when the stem test saw an H
};

// Entered with blob `index` of the word cut: `blob` is the left piece and
// its next_blob the right piece, which is followed by `follower` (the blob
// that followed before the cut). The seam belongs to this call: on a kept
// cut it is handed out, otherwise it is released and the word is as it was
// (or as a retry left it). 1, or a failing step's status.
int check_chop_cut(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                   CHOP_BLOB* previous, CHOP_BLOB* blob, CHOP_BLOB* follower, CHOP_SEAM* seam, void* recognizer,
                   const CHAR_CODE_SET* charset, const CUT_CHECK_INPUT& in, CHOP_SEAM** out);

#endif
