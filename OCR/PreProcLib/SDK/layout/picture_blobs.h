// Removal of picture blobs from a block in progress: two grids of statistics
// cells (about 100 and 25 pixels) judge where pictures lie, a 10-pixel ink
// mask carries the verdict through connected ink, and blobs lying mostly
// over picture cells or filled ink are destroyed.
#ifndef ENGINE_PICTURE_BLOBS_H
#define ENGINE_PICTURE_BLOBS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct PICTURE_CELL {
  double point_density;
  double text_point_density;
  double mean_stroke;
  double blob_count;
  int32_t text_blob_count;
  uint8_t picture_mark;
  int16_t profile[20];
};

struct CELL_GRID {
  PICTURE_CELL* cells = nullptr;
  PICTURE_CELL** row_index = nullptr;
  int32_t columns = 1;
  int32_t rows = 1;
  double x_scale = 0;
  double y_scale = 0;
  int32_t x0 = 0;
  int32_t y0 = 0;
  PICTURE_CELL& at(int32_t row, int32_t column) const { return row_index[row][column]; }
};

// Ink counts per 10-pixel cell: 0 empty, positive inked (points painted),
// negative filled. Counts are 32-bit so that a dense cell never wraps.
struct INK_MASK {
  int32_t* cells = nullptr;
  int32_t** row_index = nullptr;
  int32_t columns = 1;
  int32_t rows = 1;
  int32_t cell_size = 10;
  int32_t x0 = 0;
  int32_t y0 = 0;
  int32_t& at(int32_t row, int32_t column) const { return row_index[row][column]; }
};

struct POINT_STACK {
  int16_t* pairs = nullptr;  // column, row
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t step = 0;
  ~POINT_STACK();
  int init(int32_t pairs_capacity);  // 1 or 2
  int push(int16_t column, int16_t row);  // 1 or 2
  bool pop(int16_t* column, int16_t* row);
};

int remove_picture_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block);
BOX16 blob_lists_box(TO_TEXT_BLOCK* block, bool all_lists);

// Grid geometry over a common box (cell side 100 or 25); memory is the
// caller's (init_cell_grid: 1 or 2; free_cell_grid releases it).
int init_cell_grid(CELL_GRID* grid, const BOX16& box, int32_t cell_side);
void free_cell_grid(CELL_GRID* grid);
int init_ink_mask(INK_MASK* mask, const BOX16& box);
void free_ink_mask(INK_MASK* mask);

int fill_cell_grid(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, CELL_GRID* grid);
int count_outline_points(const CHAIN_OUTLINE_LIST* outlines, CELL_GRID* grid, bool text_like);
int add_blob_to_cell(const BLOBNBOX* blob, CELL_GRID* grid, bool text_like);
bool blob_is_text_like(const BLOBNBOX* blob, const CELL_GRID* grid);
void normalise_cell_grid(CELL_GRID* grid);
// Marks picture cells with the point-density and text thresholds; the count
// of marked cells.
int32_t classify_cell_grid(CELL_GRID* grid, double point_threshold, double text_threshold);
bool profile_is_text_like(const PICTURE_CELL* cell);

int remove_blobs_over_marked_cells(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists,
                                   const CELL_GRID* coarse, const CELL_GRID* fine, INK_MASK* mask);
int paint_small_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists, const CELL_GRID* coarse,
                      INK_MASK* mask);
int fill_picture_cells_in_mask(const CELL_GRID* coarse, const CELL_GRID* fine, INK_MASK* mask);
int remove_blobs_over_filled_mask(sdk_instance* instance, TO_TEXT_BLOCK* block, bool all_lists,
                                  const INK_MASK* mask);
int paint_outline_points(const CHAIN_OUTLINE_LIST* outlines, INK_MASK* mask);
bool blob_over_marked_cells(const BLOBNBOX* blob, const CELL_GRID* grid);
bool blob_over_filled_mask(const BLOBNBOX* blob, const INK_MASK* mask);
int seed_flood_from_border(POINT_STACK* stack, const CELL_GRID* fine, INK_MASK* mask, int32_t c0, int32_t c1,
                           int32_t r0, int32_t r1);
int flood_fill_ink(POINT_STACK* stack, INK_MASK* mask);

#endif
