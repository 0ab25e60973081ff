// One text line of a layout region, as both line finders build it, and the
// small node services of line finding: stacked neighbours and the left-gap
// chains that tell whether a node starts a column.
#ifndef ENGINE_LAYOUT_LINE_H
#define ENGINE_LAYOUT_LINE_H

#include <stdint.h>

#include "ccstruct/geometry.h"
#include "layout/layout_records.h"

constexpr int kLineMaxNeighbours = 14;
constexpr int kLineStackNeighbours = 16;
constexpr int16_t kNoLeftGap = 0x7fff;

struct LAYOUT_LINE {
  BOX16 box;
  int32_t below_count;
  LAYOUT_LINE* below_lines[kLineStackNeighbours];
  LAYOUT_NODE* below_link;
  int32_t above_count;
  LAYOUT_LINE* above_lines[kLineStackNeighbours];
  LAYOUT_NODE* above_link;
  BOX16 core_box;
  int32_t neighbour_count;
  LAYOUT_LINE* neighbour_lines[kLineMaxNeighbours];
  int32_t neighbour_distances[kLineMaxNeighbours];
  LAYOUT_NODE* first_node;
  LAYOUT_NODE* saved_first_node;
  LAYOUT_NODE* last_node;
  int32_t tall_mean_height;
  int32_t mean_own_height;
  int32_t max_height;
  int32_t min_height;
  int32_t mean_height;
  int32_t mean_width;
  int32_t node_count;
  double mean_stroke_width;
  double min_stroke_width;
  double max_stroke_width;
  double deskewed_stroke_width;
  int32_t in_block;
  LAYOUT_LINE* next_in_block;
  LAYOUT_LINE* block_mark;
  float line_height;
  float baseline_left;
  float baseline_right;
  double baseline_middle;
  float flat_fit_offset;
  float flat_fit_error;
  float flat_fit_score;
  float flat_fit_distance;
  float flat_fit_slope;
  float flat_fit_intercept;
  float flat_fit_error_copy;
  LAYOUT_REGION* block;
  uint8_t slope_fitted;
  float fit_slope;
  float fit_intercept;
  int32_t small_part_split;
  int32_t small_part_height;
  int32_t parent_index;
  uint8_t wide_flat;
  uint8_t dash_rule;
  uint8_t other_flag;
  uint8_t stacked_column;
  BOX16 node_box;
  int32_t line_index;
};

// Zero-filled line records (calloc); null when out of memory. The BOX16s
// read as (0,0,0,0) until a phase sets them.
LAYOUT_LINE* new_layout_lines(int32_t count);
void free_layout_lines(LAYOUT_LINE* lines);

// Box measures where an invalid box counts as 0.
inline int32_t box_height0(const BOX16& b) { return b.null_box() ? 0 : b.top - b.bottom; }
inline int32_t box_width0(const BOX16& b) { return b.null_box() ? 0 : b.right - b.left; }

// The linked neighbour wholly below (side 0) or above (side 1) the node that
// overlaps it horizontally and has the smallest own left; null when none.
LAYOUT_NODE* find_stacked_neighbour(LAYOUT_NODE* node, uint8_t side);
// Gap from the node's own left to the right of its best-overlapping left
// neighbour; kNoLeftGap when none.
int16_t left_neighbour_gap(const LAYOUT_NODE* node);
// Builds (or reads back) the vertical chain of nodes with wide left gaps
// through the node; the chain's smallest gap, kNoLeftGap when none.
int16_t measure_left_gap_chain(LAYOUT_NODE* node, int16_t* length);
void clear_left_gap_chain(LAYOUT_NODE* node);

int compare_ints_ascending(const void* a, const void* b);
int compare_lines_by_bottom(const void* a, const void* b);
int compare_nodes_by_blob_bottom(const void* a, const void* b);
float float_difference(const float* a, const float* b);

// Rule-run tests over nodes[first..last].
bool run_is_regular(LAYOUT_NODE* const* nodes, int32_t first, int32_t last);
bool run_is_regular_min6(LAYOUT_NODE* const* nodes, int32_t first, int32_t last);
bool pick_tallest_in_run(LAYOUT_NODE* const* nodes, int32_t first, int32_t last);
bool pick_tallest_in_run_min4(LAYOUT_NODE* const* nodes, int32_t first, int32_t last);
int sort_lines_by_bottom(LAYOUT_LINE** lines, int32_t n);

// Smallest stored link distance between a node of one line and one of the
// other; 9999999 when either is missing or empty or no link joins them.
int32_t lines_min_link_distance(const LAYOUT_LINE* a, const LAYOUT_LINE* b);

#endif
