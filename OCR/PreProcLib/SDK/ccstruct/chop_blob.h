// Segmentation records (CHOP_WORD, CHOP_BLOB, CHOP_OUTLINE, EDGE_POINT):
// their release, the geometry over blob and outline chains, and the deletion
// of a whole word whose blobs may share the tail of one outline chain.
// Records come from the C allocator.
#ifndef ENGINE_CHOP_BLOB_H
#define ENGINE_CHOP_BLOB_H

#include <stdint.h>

struct TPOINT {
  int16_t x;
  int16_t y;
};

struct EDGE_POINT {
  int16_t x, y;
  int16_t step_x, step_y;
  uint8_t hidden;
  uint8_t chop_mark;
  EDGE_POINT* next_point;
  EDGE_POINT* prev_point;
};

struct CHOP_OUTLINE {
  int16_t box_left, box_top, box_right, box_bottom;  // y upwards: top >= bottom
  TPOINT start_point;
  EDGE_POINT* first_point;
  CHOP_OUTLINE* next_outline;
  CHOP_OUTLINE* child_outlines;
};

struct CHOP_BLOB {
  CHOP_OUTLINE* first_outline;
  int32_t reserved1, reserved2;
  CHOP_BLOB* next_blob;
  int32_t poly_value;
  int32_t join_limit;
  int8_t split_hint;
  int8_t poly_flag;
  int8_t word_flag;
};

struct CHOP_WORD {
  char* target_text;
  CHOP_BLOB* first_blob;
  uint8_t word_flag;
};

// Gap to the previous blob and width, per blob; record 0: count and width.
struct WIDTH_AND_GAP {
  int32_t first;
  int32_t second;
};

struct BOX_CORNERS {
  int32_t left, top, right, bottom;
};

CHOP_BLOB* free_blob_record(CHOP_BLOB* blob);  // returns the next blob
void free_outline_record(CHOP_OUTLINE* outline);
EDGE_POINT* free_edge_point(EDGE_POINT* point);  // returns the next point
void free_word_record(CHOP_WORD* word);

void blob_bounding_box(const CHOP_BLOB* blob, TPOINT* top_left, TPOINT* bottom_right);
void blob_centre(const CHOP_BLOB* blob, TPOINT* centre);
void blobs_bounding_box(const CHOP_BLOB* first, TPOINT* top_left, TPOINT* bottom_right);
void blobs_centre(const CHOP_BLOB* first, TPOINT* centre);
int count_blobs(const CHOP_BLOB* first);
int blob_widths_and_gaps(const CHOP_BLOB* first, WIDTH_AND_GAP** out);  // 1, or 2
int blob_boxes_scaled(const CHOP_BLOB* first, BOX_CORNERS** out, float divisor, float x_offset);  // 1, or 2
// Widths summed in 32 bits: a long word of wide blobs overflows 16.
void average_blob_width(const CHOP_BLOB* first, int target_height, int32_t* count, int32_t* average);

void free_edge_loop(EDGE_POINT* point);
void free_edge_loop_if_any(EDGE_POINT* point);
void delete_word(CHOP_WORD* word);
// The same without mark storage: what delete_word does when its marks
// cannot be had.
void delete_word_unmarked(CHOP_WORD* word);

bool get_mark(const uint8_t* marks, int index, bool packed);
void set_mark(uint8_t* marks, int index, bool packed, bool value);
bool test_mark_bit(const uint8_t* marks, int index);
void set_mark_bit(uint8_t* marks, int index, bool value);

#endif
