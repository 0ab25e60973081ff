// Geometry over the blob and outline chains of a segmentation word, and the
// deletion of a whole word whose blobs may share the tail of one outline
// chain. Word texts come from the C allocator.
#ifndef ENGINE_CHOP_BLOB_H
#define ENGINE_CHOP_BLOB_H

#include <stdint.h>

#include "ccstruct/seg_records.h"

// Gap to the previous blob and width, per blob; record 0: count and width.
struct WIDTH_AND_GAP {
  int32_t first;
  int32_t second;
};

struct BOX_CORNERS {
  int32_t left, top, right, bottom;
};

void blob_bounding_box(const CHOP_BLOB* blob, TPOINT* top_left, TPOINT* bottom_right);
void blob_centre(const CHOP_BLOB* blob, TPOINT* centre);
void blobs_bounding_box(const CHOP_BLOB* first, TPOINT* top_left, TPOINT* bottom_right);
void blobs_centre(const CHOP_BLOB* first, TPOINT* centre);
int count_blobs(const CHOP_BLOB* first);
// Blob `index` of the list from `first` (0 is `first`); null past the end.
inline CHOP_BLOB* blob_at(CHOP_BLOB* first, int32_t index) {
  while (first && index-- > 0) first = first->next_blob;
  return first;
}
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
