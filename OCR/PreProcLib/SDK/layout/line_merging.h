// Joining two lines of the grown-line pass, and the above/below neighbour
// lists the join keeps mutual, sorted and pruned to the nearest row.
#ifndef ENGINE_LAYOUT_LINE_MERGING_H
#define ENGINE_LAYOUT_LINE_MERGING_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

// Moves a's nodes and links into b; a keeps no nodes and no links.
void merge_lines(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t column_range);
// Drops lines without nodes; the leftmost first node of the rest, or null.
LAYOUT_NODE* compact_neighbour_lines(LAYOUT_LINE** list, int32_t* count);
void line_sort_neighbours(LAYOUT_LINE* line);
void link_neighbour_lines_back(LAYOUT_LINE** lines, int32_t n);
int32_t count_neighbour_rows(const LAYOUT_LINE* s, int32_t height, int32_t count, LAYOUT_LINE* const* list,
                             bool force, int32_t* cut);
// 1 done, 2 out of memory while growing the column buffer, -1 no buffer.
int prune_neighbour_lines(LAYOUT_LINE** lines, int32_t n, int32_t column_range);

#endif
