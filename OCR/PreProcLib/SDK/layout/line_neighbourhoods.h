// Neighbourhoods of grown lines: window merging, above/below lists pruned
// and made mutual, side-by-side merging and row merging.
#ifndef ENGINE_LAYOUT_LINE_NEIGHBOURHOODS_H
#define ENGINE_LAYOUT_LINE_NEIGHBOURHOODS_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

constexpr int32_t kLineGapBins = 500;

// Works on lines[0..*n) (sorted by bottom) and leaves the lines that still
// hold nodes, sorted by bottom, in lines[0..*n). gap_histogram (may be
// null) has kLineGapBins counters. Returns 1, 2 when the neighbour pruning
// runs out of memory, -13 on a missing argument.
int link_grown_line_neighbours(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* n, int32_t working_width,
                               int32_t* gap_histogram);

#endif
