#pragma once
// Gutters between side-by-side lines: the white band between two columns
// that no line merge may bridge.
#include "layout/layout_records.h"

// Whether a gap between lines whose tallest node is `taller` is wide enough
// to be a gutter at all: the cheap test before the scans.
bool gap_may_be_gutter(int32_t gap, int32_t taller);
// True when the gap between two lines of one region that stand side by side
// is a gutter: wider than a word space, crossed by no ink beside the lines,
// and clear over several rows above or below that have text close to both of
// its sides. The nodes' deskewed boxes are read from the node lists given:
// regions' lists (through `region_next`) or blocks' (through `next_in_line`).
bool lines_part_at_gutter(const LAYOUT_LINE* x, const LAYOUT_LINE* y, const LAYOUT_NODE* const* lists,
                          int32_t list_count, bool block_lists);
// The same over the nodes of the region the lines' nodes belong to, while
// the lines are not yet gathered into blocks.
bool lines_part_at_gutter_in_region(const LAYOUT_LINE* x, const LAYOUT_LINE* y);
