// Chop improvement of one blob: the route its character calls for (the
// character rules or the general seam search), the choice between a seam
// and a division of the outlines without cutting, the handling of a blob for
// which no seam was found, and the cut checks that end it.
#ifndef ENGINE_CHOP_IMPROVE_H
#define ENGINE_CHOP_IMPROVE_H

#include <stdint.h>

#include "wordrec/seam.h"

class CHAR_CODE_SET;
struct sdk_instance;

// What the blob selection knows of the blob's best choice.
struct CHOP_IMPROVE_INPUT {
  const char* text = "";   // its whole UTF-8 text
  int8_t code = 0;         // the first byte of it, signed
  int32_t char_id = -1;
  float cw = 0.0f;         // certainty
  float rw = 0.0f;         // rating
  int32_t generation = 0;  // chop generation
};

// Cuts blob `index` of the word when its character calls for it. With
// status 1 and a seam the word holds the two pieces (the blob and a new
// blob after it) and the caller inserts the seam; with status 1 and no seam
// the word is as before. The flags are set (both to 1) when neither piece
// may be chopped again; the caller clears them. 1, 2, or a failure.
int improve_chop_of_blob(sdk_instance* instance, CHOP_WORD* word, int32_t index, const SEAM_ARRAY* seams,
                         const CHOP_IMPROVE_INPUT& in, void* recognizer, const CHAR_CODE_SET* charset,
                         CHOP_SEAM** seam_out, uint8_t* left_flag, uint8_t* right_flag);

#endif
