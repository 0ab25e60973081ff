// Refinement of freshly grown lines: a towering node split off, long lines
// cut where the stroke changes, lines of several text lines split, then
// every line measured and its baseline fitted.
#ifndef ENGINE_LAYOUT_LINE_REFINEMENT_H
#define ENGINE_LAYOUT_LINE_REFINEMENT_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// lines[i] is record i of an array with one spare record per node; *count
// lines are in use. largest_line: the most nodes in any line. set_aside
// (may be null) receives the nodes the splitter takes out of every line.
// *stroke_sum (may be null) receives the sum of the nodes' stroke widths.
// Returns 1, 2 when out of memory, -13 on a missing argument, or the
// baseline fitter's failing status.
int refine_grown_lines(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* count, int32_t largest_line,
                       LAYOUT_NODE** set_aside, int32_t* set_aside_count, int32_t working_width,
                       int32_t working_height, bool upside_down, double* stroke_sum);

#endif
