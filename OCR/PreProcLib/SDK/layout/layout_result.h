// Layout results of the area analysis: one record per area, picture or text
// block of a page, kept by the OCR pipeline with the zone made from it, and
// the queries over a record's blobs.
#ifndef ENGINE_LAYOUT_RESULT_H
#define ENGINE_LAYOUT_RESULT_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/text_block.h"

struct LAYOUT_RESULT {
  int32_t left;  // page pixels, rows counted from the top (top <= bottom)
  int32_t top;
  int32_t right;
  int32_t bottom;
  int32_t kind;  // 6 area, 16 picture, 1 text, 13/14 small text near top/bottom, 15 prominent text
  TEXT_BLOCK_LIST* blocks;
  TO_TEXT_BLOCK_LIST* blocks_in_progress;
  BLOBNBOX_LIST* stored_blobs;
  int32_t ordering_result;
  float skew_gradient;
  float image_zoom;
  float scale_x;
  float scale_y;
  double stroke_width;
  int32_t vertical;
  int32_t rotation_angle;
  int32_t rotation_confidence;
  int32_t region_index;
  double group_stroke_width;
  int32_t region_count;
  float relative_stroke_width;
  int32_t group_block_count;
  uint8_t split_off;
};

struct AREA_RESULT {
  int32_t count;
  LAYOUT_RESULT** results;
};

// A zero-filled record (plain heap); null when out of memory.
LAYOUT_RESULT* new_layout_result();
void free_layout_result(LAYOUT_RESULT* result);
void free_layout_blocks_in_progress(LAYOUT_RESULT* result);
void free_layout_text_blocks(LAYOUT_RESULT* result);
void free_layout_blob_list(LAYOUT_RESULT* result);

// Whether a stored blob's box meets the rectangle (touching counts).
bool layout_has_blobs_in_rect(const BOX16& rect, const LAYOUT_RESULT* result);
// Appends the outline-blob boxes of the record's blocks in progress that
// meet the rectangle; without a record, the rectangle itself.
BOX16* layout_collect_blobs_in_rect(const BOX16* rect, const LAYOUT_RESULT* result, BOX16* boxes, int32_t* capacity,
                                    int32_t* count, int32_t step);
// Appends one box, growing the array by `step`; null when memory ran out
// (a failed growth empties the array).
BOX16* box_array_append(BOX16* boxes, const BOX16* value, int32_t* count, int32_t* capacity, int32_t step);

#endif
