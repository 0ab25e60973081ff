// The blob-to-row assignment pass of row making: each unassigned blob box of
// a block joins the row that overlaps it best, starts a row, or is left;
// rows that a box shows to be one line are merged.
#ifndef ENGINE_ROW_PLACEMENT_H
#define ENGINE_ROW_PLACEMENT_H

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct PLACEMENT_PASS {
  int32_t pass = 0;
  bool poor_overlap_makes_new_row = false;
  bool new_rows_allowed = false;
  bool check_row_extents = false;
  bool check_small_blob_neighbours = false;
  bool pad_small_new_rows = false;
  bool split_rows_at_end = false;
};

// gradient may be null.
// Share of its box a blob's ink covers for it to count as a filled shape.
constexpr double kFilledShapeInk = 0.9;
// A flat-filled picture or shape, never placed in a text row; cut_off: the
// box reaches the top or the foot of the image (a zone's edge cut it there).
bool is_filled_shape(const BOX16& box, uint32_t area, float row_size, bool cut_off = false);
int place_blobs_in_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, const float* gradient,
                        const PLACEMENT_PASS& options);
// *best: on entry the first row the box overlaps, on return the chosen row.
// verdict: 0 join it, 1 leave the box, 2 the box needs a new row.
int find_best_row(sdk_instance* instance, TO_ROW_LIST* rows, TO_ROW** best, int16_t* weak, bool check_row_extents,
                  bool check_small_blob_neighbours, const BLOBNBOX* box, int32_t* verdict, float top, float bottom,
                  float middle_x, float row_size);

#endif
