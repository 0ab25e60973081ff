// A word's line sets fitted again from the row values it keeps, for a word
// whose blobs changed after word making (the page loop's owned copies).
#ifndef ENGINE_WORD_REFIT_H
#define ENGINE_WORD_REFIT_H

#include <stdint.h>

#include "ccstruct/quad_spline.h"

struct sdk_instance;
struct TEXT_ROW;
struct TO_ROW;
struct WERD;
class Recognizer;

// The row values are those the row set of the word was made from: its
// baseline spline, line-fit mode, ascender rise, descender drop, x-height
// and the row's line-fit value; to_row is null when the row in progress is
// gone. Fills the five line sets and chooses the one in use (possibly
// none). 1, 2, -13 (null argument, polygonal word), or a fit's failure.
int refit_owned_word(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, const QUAD_SPLINE* spline,
                     int32_t mode, float ascender_rise, float descender_drop, float x_height, float line_fit_value,
                     WERD* word, Recognizer* recogniser);

#endif
