// Pieces of one text line lying side by side over (or under) a line: their
// size and stroke compatibility and the merge of the run.
#ifndef ENGINE_LAYOUT_ROW_MERGING_H
#define ENGINE_LAYOUT_ROW_MERGING_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

bool line_compatible_with(const LAYOUT_LINE* s, const LAYOUT_LINE* o, bool check_gap, bool lenient);
bool lines_compatible(const LAYOUT_LINE* a, const LAYOUT_LINE* b, bool check_gap, bool lenient);
bool line_fits_on_top(const LAYOUT_LINE* s, const LAYOUT_LINE* o, bool check_gap);
void merge_neighbour_rows(sdk_instance* instance, LAYOUT_LINE** lines, int32_t index, int32_t column_range,
                          int32_t count);
void merge_neighbour_row(sdk_instance* instance, LAYOUT_LINE** lines, int32_t count, int32_t index, int32_t n,
                         LAYOUT_LINE** list, int32_t column_range);

#endif
