// Margin chains: the starts of lines at a column edge (margin, indent,
// gutter), linked from line to line above and below, with the measures that
// tell a real column edge, which line merging must not bridge.
#ifndef ENGINE_LAYOUT_MARGIN_CHAINS_H
#define ENGINE_LAYOUT_MARGIN_CHAINS_H

#include <stdint.h>

#include "layout/layout_line.h"

struct sdk_instance;

constexpr int16_t kNoMarginGap = 0x7fff;

// Gap from the node's left to its best left neighbour: 0 for a node well
// inside its line, kNoMarginGap without a neighbour on the left.
int16_t node_left_gap(const LAYOUT_NODE* node, const LAYOUT_NODE** out);
bool node_is_vertical_neighbour(const LAYOUT_NODE* self, const LAYOUT_NODE* other, bool up, bool quick,
                                bool same_line_ok, bool* positioned);
bool node_is_minor_to(const LAYOUT_NODE* a, const LAYOUT_NODE* b);
LAYOUT_NODE* find_vertical_neighbour(LAYOUT_NODE* node, bool up, bool same_line_ok);
LAYOUT_NODE* find_line_start_across(LAYOUT_NODE* node, bool up, bool check_first);
// The line start above (or below) that finds this node's line back. out
// names the node the search met in that line (null without a result).
LAYOUT_NODE* find_mutual_line_start(LAYOUT_NODE* node, bool up, bool check_first, LAYOUT_NODE** out);
void extend_margin_chain(LAYOUT_NODE* node, bool up, bool check_first, int16_t* count);
int16_t measure_margin_chain(sdk_instance* instance, LAYOUT_NODE* node, int16_t* length, bool check_first);
int count_chain_lines_with_gap(sdk_instance* instance, LAYOUT_NODE* node, int16_t threshold);
void margin_chain_stats(LAYOUT_NODE* node, int16_t* length, LAYOUT_NODE** bottom_end, LAYOUT_NODE** min_node,
                        int16_t* min_gap, int32_t* mean_height);
LAYOUT_NODE* margin_chain_mark(LAYOUT_NODE* node);
LAYOUT_NODE* margin_chain_cut(LAYOUT_NODE* node, bool cut_below, bool cut_above);
LAYOUT_NODE* line_anchor_link(LAYOUT_NODE* node);

#endif
