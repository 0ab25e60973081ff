#include "textord/word_refit.h"

#include "textord/word_lines.h"

int refit_owned_word(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, const QUAD_SPLINE* spline,
                     int32_t mode, float ascender_rise, float descender_drop, float x_height, float line_fit_value,
                     WERD* word, Recognizer* recogniser) {
  // The spline may be the word's own row set: the fit copies it first.
  return fit_word_lines(instance, row, to_row, spline, mode, word, ascender_rise, descender_drop, x_height,
                        line_fit_value, recogniser);
}
