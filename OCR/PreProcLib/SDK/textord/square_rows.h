// Tools of the word makers for rows of square characters (Japanese, Chinese,
// Korean): the row's blob list cleaned, box arrays with their size figures
// and square flags, the character pitch from runs of square blobs, over-wide
// blobs of several outlines split, words from blob lists, and the cell runs
// of a row with their join counts.
#ifndef ENGINE_SQUARE_ROWS_H
#define ENGINE_SQUARE_ROWS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/werd.h"
#include "textord/vertical_columns.h"

// Size figures of a box array (integer divisions toward zero).
struct SQUARE_SIZES {
  int32_t mean_height = 0;     // non-empty heights over every entry
  int32_t largest_square = 0;  // tallest box with 0.8 < w/h < 1.2
  int32_t threshold = 0;       // (largest_square + mean_height) / 2
};

int32_t square_box_width(const BOX16& b);
int32_t square_box_height(const BOX16& b);
// w/h in single precision strictly between lo and hi; an empty or flat box
// has no ratio.
bool box_ratio_between(const BOX16& b, double lo, double hi);
// largest_start: 0, or -1 where a caller must tell "none" from 0.
SQUARE_SIZES measure_square_sizes(const BOX16* boxes, int32_t count, int32_t largest_start);
// Non-empty, at least the threshold high, 0.9 < w/h < 1.1.
bool is_standard_square(const BOX16& b, int32_t threshold);

// Boxes of the list's blob boxes in list order into a new malloc'd array
// (room for one at least). 1 or 2.
int copy_row_boxes(const BLOBNBOX_LIST* blobs, BOX16** boxes, int32_t* count);
// Moves the outlines in right after the blob's first outline, in their order.
void insert_outlines_after_first(C_BLOB* into, CHAIN_OUTLINE_LIST* from);

// Blob boxes without an outline blob go; joined ones give their outlines to
// the last kept blob box (a leading joined one is kept as it is).
void prepare_row_blobs(TO_ROW* row);
// Pitch from triples, then pairs of square blobs, then the tallest square
// blob, then the first box; kind 3, 2, 1, 0. 1, 2, -13.
int estimate_square_pitch(const BOX16* boxes, const uint8_t* square, int32_t first, int32_t last, int32_t tallest,
                          int32_t* pitch, int32_t* kind);
// Outlines right of the middle (then of one third, then of two thirds) of
// the box into a new blob; *out null when no position parts them.
int split_blob_outlines(CHAIN_OUTLINE_LIST* outlines, BOX16 box, float x_scale, float y_scale, C_BLOB** out);
// Blobs at least 10/9 pitch wide with several outlines are split in two;
// the arrays are then rebuilt (and replaced). 1, 2, -13.
int split_wide_blobs(BLOBNBOX_LIST* blobs, BOX16** boxes, uint8_t** square, int32_t* count, int32_t pitch);
// A word of every blob of the list (left empty), space flags clear. 1, 2.
int make_word_from_blobs(C_BLOB_LIST* blobs, uint8_t blanks, WERD** out);

// A run of a row's square blobs is the record of the vertical columns: one
// cell per blob; join counts are signed bytes (-1 is 255: narrow, joins
// nothing).
typedef COLUMN_SEGMENT CELL_RUN;
inline int8_t cell_run_join(const CELL_RUN* run, int32_t i) { return static_cast<int8_t>(run->cell_hints[i]); }
// first and last must be set. 1, 2 (arrays freed), -13.
int fill_cell_run_joins(const BOX16* boxes, int32_t pitch, CELL_RUN* run);
void free_cell_run(CELL_RUN* run);

#endif
