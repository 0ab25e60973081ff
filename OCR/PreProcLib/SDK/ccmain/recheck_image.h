// The drawing side of the image re-check of rejected characters: the word's
// characters clipped from the page, each drawn into a square cell, scaled by
// its runs, and read out as the feature buffer a character classifier would
// take.
#ifndef ENGINE_RECHECK_IMAGE_H
#define ENGINE_RECHECK_IMAGE_H

#include <stdint.h>

#include <vector>

#include "ccmain/char_clip.h"

struct sdk_instance;
struct WERD_RES;
struct TEXT_ROW;
class BITMAP_IMAGE;

// Scales a one-bit image into the destination's size (the destination is
// created by the caller). Each row is cut into the positions where its value
// changes (starting from 1), the positions mapped to the new width and kept
// one apart so that no run vanishes, and the row rebuilt; then the same
// along the columns. A row or column with more changes than the new size is
// sampled at the nearest pixels instead. 1, 2 out of memory, -13 for a null
// or empty image, or an access failure.
int scale_bilevel_image(const sdk_instance* instance, BITMAP_IMAGE* source, BITMAP_IMAGE* destination);

// The characters of the word's output word (one blob a character) in page
// coordinates, with the page rows they were cut from: the output word is
// copied and taken back through the word's transform. 1, 2, -13, or the
// image's failure.
int char_clip_word(sdk_instance* instance, const WERD_RES* word, BITMAP_IMAGE* page, BLOB_ROW_SPANS_LIST* spans,
                   BOX_ROWS* rows, BOX16* box);

// One clipped character drawn into a v x v one-bit cell (cleared to white
// first, or after the drawing for a light-on-dark word) and scaled into a
// side x side square (created here). offset: the baseline's height in the
// cell. 1, 2, -13, or a drawing failure.
int draw_recheck_cell(const sdk_instance* instance, const BLOB_ROW_SPANS& piece, const BOX_ROWS& rows,
                      const BOX16& box, const TEXT_ROW* row, bool light_on_dark, int32_t v, int32_t side,
                      BITMAP_IMAGE* square, float* offset);

// The feature buffer of a square: its image_cell_height middle rows from the
// top down, image_cell_width pixels each, then image_position_bins
// values for the baseline position; pixels as they are (1 white, 0 ink).
// 1, -13 (a square narrower than a row of
// features), or an access failure.
int image_recheck_char(const sdk_instance* instance, BITMAP_IMAGE* square, float offset, int32_t v,
                       std::vector<float>* features);

#endif
