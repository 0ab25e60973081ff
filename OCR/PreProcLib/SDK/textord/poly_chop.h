// Chopping polygonal outlines along a vertical line (a character-cell edge),
// the twin of chain_chop for blobs held as polygons.
#ifndef ENGINE_POLY_CHOP_H
#define ENGINE_POLY_CHOP_H

#include <stdint.h>

#include "ccstruct/poly_blob.h"

// A point is used as the cut itself when this close to the line.
constexpr float kChopSnapDistance = 0.5f;

// Cuts the pending right-hand outlines, then the blob's (consumed; *blob
// cleared; may be null). 1, 2, -13.
int chop_poly_blob(POLY_BLOB** blob, int16_t chop_x, OUTLINE_LIST* left_outlines, OUTLINE_LIST* right_outlines,
                   float tolerance, float snap = kChopSnapDistance);
// Places or cuts one outline with its holes; consumed on success, *outline
// cleared. 1, 2.
int split_poly_outline(OUTLINE** outline, int16_t chop_x, OUTLINE_LIST* left_outlines, OUTLINE_LIST* right_outlines,
                       float tolerance, float snap = kChopSnapDistance);

#endif
