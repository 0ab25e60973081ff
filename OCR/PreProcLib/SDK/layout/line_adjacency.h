// Upkeep of the above and below neighbour lists of grown lines: compaction,
// link nodes, the lines reachable downwards and two pruning rules.
#ifndef ENGINE_LAYOUT_LINE_ADJACENCY_H
#define ENGINE_LAYOUT_LINE_ADJACENCY_H

#include <stdint.h>

#include "layout/layout_line.h"

// Moves the records of lines that still hold nodes to the front of the
// array (lines[i] is record i) and renumbers them. Every line reference the
// kept records hold (neighbour lists, block links) follows its line; a
// reference to a dropped line is removed.
void compact_lines(LAYOUT_LINE** lines, int32_t* count);
void link_lines_to_leftmost_neighbours(LAYOUT_LINE** lines, int32_t count);
// Breadth-first over below_lines from the start line; returns the number of
// entries written (repeats kept).
int32_t collect_lines_below(LAYOUT_LINE** out, int32_t capacity, const LAYOUT_LINE* start);
void prune_skip_links_above(LAYOUT_LINE** lines, int32_t count);
void prune_converging_links_below(LAYOUT_LINE** lines, int32_t count);
int32_t line_mean_height(const LAYOUT_LINE* line);

#endif
