// Work state shared by the phases of the line-and-block builder.
#ifndef ENGINE_LAYOUT_BUILDER_INTERNAL_H
#define ENGINE_LAYOUT_BUILDER_INTERNAL_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_line.h"

struct sdk_instance;

struct LINE_BUILDER {
  sdk_instance* instance = nullptr;
  LAYOUT_REGION* region = nullptr;
  LAYOUT_REGION* outputs = nullptr;
  int32_t* output_count = nullptr;
  int32_t first_output = 0;
  LAYOUT_NODE** stack = nullptr;
  uint8_t* visited = nullptr;
  int32_t visited_length = 0;
  int32_t height_range = 1;
  LAYOUT_REGION** block_list = nullptr;
  int32_t* block_list_length = nullptr;
  BLOBNBOX_LIST* small_parts = nullptr;

  LAYOUT_LINE* records = nullptr;
  int32_t records_used = 0;
  LAYOUT_LINE** lines = nullptr;
  int32_t line_count = 0;
  LAYOUT_LINE** growth = nullptr;
  int32_t gap_histogram[500] = {};
  double stroke_sum = 0;
  bool upside_down = false;
  bool cjk = false;
  int32_t largest_line = 0;
  int32_t page_width = 32767;
  int32_t page_height = 32767;

  LAYOUT_LINE* new_line() {
    LAYOUT_LINE* line = &records[records_used++];
    lines[line_count++] = line;
    line->parent_index = -1;
    return line;
  }
  void sort_lines() { sort_lines_by_bottom(lines, line_count); }
  // Drops lines without a first node, keeping the order.
  void compact_lines() {
    int32_t k = 0;
    for (int32_t i = 0; i < line_count; ++i)
      if (lines[i]->first_node) lines[k++] = lines[i];
    line_count = k;
  }
};

// Phases, in the order the builder runs them; each returns 1 or a failure.
int builder_find_lines(LINE_BUILDER* b);
int builder_skew_and_merge(LINE_BUILDER* b);
int builder_make_blocks(LINE_BUILDER* b);

// Shared geometry of lines and nodes.
inline int32_t vertical_overlap(const BOX16& a, const BOX16& b) {
  return (a.top < b.top ? a.top : b.top) - (a.bottom > b.bottom ? a.bottom : b.bottom);
}
inline int32_t horizontal_overlap(const BOX16& a, const BOX16& b) {
  return (a.right < b.right ? a.right : b.right) - (a.left > b.left ? a.left : b.left);
}
// Box, heights, count and last node of a line from its nodes' deskewed boxes.
void recompute_line_from_deskewed(LAYOUT_LINE* line, bool mean_height, bool stroke);

#endif
