// Point sizes of a page's rows, evened out between neighbouring rows, and
// the small size descriptor of a character box. The character records take
// their sizes from the word's own row; these serve callers that want one
// size per row.
#ifndef ENGINE_ROW_POINT_SIZES_H
#define ENGINE_ROW_POINT_SIZES_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct TEXT_ROW;

// The row's text height in pixels: x-height + ascender rise - descender
// drop; in ascender mode the same less 1, or the x-height plus twice the
// larger of ascender and descender when the smaller is under 0.7 of it.
int32_t row_text_height(const TEXT_ROW* row, bool ascender_mode);

// Row groups (the union box of each row's words) of nearly the same
// height: within 3 pixels.
bool word_groups_same_height(const BOX16& a, const BOX16& b);
// Neighbouring rows whose groups overlap horizontally share the smaller
// size.
void word_groups_merge_sizes(int32_t* sizes, const BOX16* groups, int32_t count);

// sizes[i] for rows[i] (page order); groups[i] the union box of the words
// of row i. A size changes from the previous row's only by 2 points or
// more; overlapping neighbours share the smaller size; runs of rows of
// nearly the same group height get their mean size. 1, or -13 for a null
// argument or a negative count.
int row_point_sizes(const sdk_instance* instance, const TEXT_ROW* const* rows, int32_t* sizes, const BOX16* groups,
                    int32_t count, bool ascender_mode);

// out[0] 20; out[1], out[2] 0.27 and 1.8 times the box height over the
// normalised x-height ((top - bottom) x normalisation), rounded and held in
// 1..255; out[3..4] 258 (little-endian); out[5] 1. 1, or -13 for a null
// output or a normalised x-height that is not positive.
int make_size_descriptor(const BOX16& box, int32_t top, int32_t bottom, float normalisation, uint8_t out[6]);

#endif
