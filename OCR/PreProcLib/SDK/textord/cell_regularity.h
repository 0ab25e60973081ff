// How well a row's character boxes fit a grid of equal cells built from
// the row's own boxes: the evidence that settles a doubtful row's pitch.
#ifndef ENGINE_CELL_REGULARITY_H
#define ENGINE_CELL_REGULARITY_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

struct ROW_CELL_REGULARITY {
  double nearest_fit = 0;  // -1: the row cannot be measured
  double first_fit = 0;
  double last_fit = 0;
  double blended_fit = 0;
  int32_t largest_fit_base = 0;
  int32_t cell_count = 0;
  double grid_pitch = 0;
  double gap_regularity = 0;
  int32_t nearest_single_use = 0;
  int32_t first_single_use = 0;
  int32_t last_single_use = 0;
  int32_t small_marks = 0;
  int32_t centred_small_marks = 0;
};

// The record is zeroed by the caller. 1, 2, -13.
int measure_row_cell_regularity(sdk_instance* instance, TO_ROW* row, ROW_CELL_REGULARITY* out);

// A grid: cell right edges E[0..n]; cell k spans (E[k-1], E[k]], cell 0
// spans (E[0] - pitch, E[0]].
struct PITCH_CELL_GRID {
  const int32_t* edges;
  int32_t edge_count;  // n + 1
  BOX16 box;
  double pitch;
};

// Whole and overlap counts are added to; fit and cell are left alone for a
// small box that is not centred.
void fit_box_to_cell(BOX16 box, const PITCH_CELL_GRID& grid, bool single, bool* fit, int32_t* cell, int32_t* whole,
                     int32_t* overlap, bool* small, bool* centred);

struct GRID_SCORE {
  int32_t whole = 0, overlap = 0, span = 0, small = 0, centred = 0;
  bool single_use = true;
};
// hits: one counter per edge, set to -1 by the caller.
void score_grid_fit(const BOX16* boxes, int32_t count, const PITCH_CELL_GRID& grid, int16_t* hits, GRID_SCORE* score);

#endif
