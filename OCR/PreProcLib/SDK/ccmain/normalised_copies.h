// Baseline-normalised polygonal copies of a word (baseline at y = 64, the
// x-height 128 units) and the way back from normalised boxes to the page.
#ifndef ENGINE_NORMALISED_COPIES_H
#define ENGINE_NORMALISED_COPIES_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct WERD;
struct WORD_LINE_FIT;
struct TEXT_ROW;
struct TEXT_BLOCK;
struct POLY_BLOB;

// A copy of the word normalised under one of its line fits (its spline and
// x-height). *out is written only on success (1); a failed copy is freed.
int make_normalised_copy(sdk_instance* instance, const WERD* word, const WORD_LINE_FIT* fit, const TEXT_ROW* row,
                         const TEXT_BLOCK* block, NORM_TRANSFORM* transform, WERD** out);
// The same under the row's own baseline with the caller's x-height.
int make_row_normalised_copy(sdk_instance* instance, const WERD* word, const TEXT_ROW* row, const TEXT_BLOCK* block,
                             NORM_TRANSFORM* transform, WERD** out, float x_height);

// A normalised box in page coordinates, widened to whole pixels.
BOX16 denormalise_box(BOX16 box, const NORM_TRANSFORM* transform);

// The box of the outline-coded blob of the source word that the normalised
// blob came from (*found 1), or the blob's own mapped box (*found 0) when no
// single blob answers for it.
BOX16 find_blob_at_box(const POLY_BLOB* blob, const WERD* word, const NORM_TRANSFORM* transform, uint8_t* found);

#endif
