// The page layout's graph: one LAYOUT_NODE per component with its nearest
// neighbours, one LAYOUT_REGION per connected group of nodes (later per
// block). Both live in zero-filled arrays owned by one layout pass and refer
// to each other by address, so they are never copied or moved.
#ifndef ENGINE_LAYOUT_RECORDS_H
#define ENGINE_LAYOUT_RECORDS_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct BLOBNBOX;
struct TO_TEXT_BLOCK;
struct LAYOUT_LINE;
struct LAYOUT_REGION;

constexpr int kLayoutMaxNeighbours = 14;
constexpr int kLayoutMaxRegionNeighbours = 16;

// Boxes kept in the order top, bottom, right, left.
struct LAYOUT_BOX {
  int16_t top;
  int16_t bottom;
  int16_t right;
  int16_t left;
};

struct LAYOUT_NODE {
  int32_t index;
  int32_t sorted_index;
  int32_t neighbour_count;
  BLOBNBOX* blob;
  LAYOUT_NODE* neighbours[kLayoutMaxNeighbours];
  int32_t neighbour_distances[kLayoutMaxNeighbours];
  LAYOUT_LINE* line;
  LAYOUT_REGION* region;
  LAYOUT_NODE* region_next;
  LAYOUT_NODE* next_in_line;
  uint8_t excluded;
  uint8_t polarity;
  double stroke_width;
  int32_t centre_x;
  int32_t centre_y;
  uint8_t source_list;  // 0 main, 1 large, 2 small, 3 noise
  BOX16 deskewed_box;
  LAYOUT_BOX search_box;
  LAYOUT_BOX own_box;
  LAYOUT_NODE* anchor_node;
  LAYOUT_NODE* container;
  uint8_t links_changed;
  uint8_t outline_area_known;  // outline_area holds the blob's outline area
  LAYOUT_NODE* group_next;
  uint8_t turned;
  // The blob's outline area, taken where the graph makes the node: the
  // outlines stay as they are through the pass (turning moves boxes only).
  int32_t outline_area;
  LAYOUT_NODE* chain_prev;
  LAYOUT_NODE* chain_next;
  LAYOUT_NODE* chain_min_node;
  int16_t chain_length;
  int16_t chain_min_gap;
  int16_t left_gap;
  uint8_t chain_flag;
  int32_t removed;
  // Line finding: one relation code per link in each of two rows (recoded
  // when a region is turned), and the side measures of tall pieces that the
  // rule-run tests read.
  uint8_t relation_codes[2][kLayoutMaxNeighbours];
  int32_t outside_flag;
  int32_t outside_mean_height;
  int32_t side_gap_left;
  int32_t side_gap_right;
};

struct LAYOUT_REGION {
  TO_TEXT_BLOCK* block;
  int32_t vertical;
  int32_t rotation_angle;
  int32_t rotation_confidence;
  LAYOUT_NODE* first_node;
  LAYOUT_NODE* last_node;
  int32_t blob_count;
  double first_baseline;
  BOX16 box;
  double stroke_width;
  int32_t line_height;
  int32_t mean_blob_height;
  int32_t max_blob_height;
  int32_t min_blob_height;
  int32_t line_count;
  LAYOUT_REGION* merged_into;
  LAYOUT_REGION* next_merged;
  LAYOUT_REGION* last_merged;
  LAYOUT_LINE* first_line;
  LAYOUT_LINE* last_line;
  int32_t chain_block;
  int32_t neighbour_block_count;
  LAYOUT_REGION* neighbour_regions[kLayoutMaxRegionNeighbours];
  int32_t neighbour_region_distances[kLayoutMaxRegionNeighbours];
  int16_t region_count;
  int16_t region_index;
  double page_stroke_width;
  int16_t block_count;
  uint8_t left_edge_column;
  int16_t margin_line_count;
  int16_t line_group_count;
  int16_t block_link_sum;
  int16_t block_link_count;
  uint8_t removed;
  uint8_t specks_only;
  uint8_t absorbed;
  uint8_t picture;
  uint8_t picture_by_texture;
  uint8_t grouped;
  uint8_t touched;
  uint8_t picture_done;
  BOX16 grown_box;
  uint8_t excluded;
  double list_blob_stroke;
  int32_t list_blob_width;
  int32_t list_blob_height;
  int32_t list_blob_side;
  int32_t list_blob_count;
  BOX16 blob_box;
  uint8_t merged_large;
  uint8_t clustered;
  uint8_t outside_centre;
  double edge_share_steep_neg;
  double edge_share_diag_neg;
  double edge_share_flat;
  double edge_share_diag_pos;
  double edge_share_steep_pos;
  int32_t edge_total;
};

// Zero-filled arrays of the pass (calloc: records hold only plain fields and
// BOX16s, whose zero state the pass overwrites before reading). Null when out
// of memory.
LAYOUT_NODE* new_layout_nodes(int32_t count);
LAYOUT_REGION* new_layout_regions(int32_t count);
void free_layout_nodes(LAYOUT_NODE* nodes);
void free_layout_regions(LAYOUT_REGION* regions);

#endif
