// The five line sets of a word (standard, raised, reduced, fitted and the
// row's) and the choice of the one recognition uses.
#ifndef ENGINE_WORD_LINES_H
#define ENGINE_WORD_LINES_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct sdk_instance;

enum WORD_LINE_SET { STANDARD_LINES = 0, RAISED_LINES = 1, REDUCED_LINES = 2, FITTED_LINES = 3, ROW_LINES = 4 };

// The line-fit mode a line set carries (the row set only).
inline int32_t& word_lines_fit_mode(WORD_LINE_FIT* fit) { return fit->reserved; }
// A row's line-fit mode (1: neither ascenders nor descenders) and value.
inline int32_t row_line_fit_mode(const TO_ROW* row) { return row->x_height_trust; }
inline float row_line_fit_value(const TO_ROW* row) { return row->line_gradient; }

// to_row may be null. 1, 2, -13, or a fit's failure.
int fit_word_lines(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, const QUAD_SPLINE* baseline, int32_t mode,
                   WERD* word, float ascender_rise, float descender_drop, float x_height, float line_fit_value,
                   void* recogniser);
int fit_row_word_lines(sdk_instance* instance, TEXT_ROW* row, TO_ROW* to_row, void* recogniser);

#endif
