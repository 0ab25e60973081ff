// Character cells of a fixed-pitch row: the cuts of pitch synchronisation
// along the row's projection, at the given pitch or a nearby one whose cuts
// are more regular.
#ifndef ENGINE_PITCH_CELLS_H
#define ENGINE_PITCH_CELLS_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;
class HISTOGRAM;

// *pitch in and out; the row's best cells go into cells. 1, 2, -13.
int search_row_pitch(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                     int16_t projection_right, float* pitch, float* occupied, ICOORDELT_LIST* cells, bool testing,
                     float* spread);
int evaluate_pitch_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                         int16_t projection_right, float* occupied, float pitch, ICOORDELT_LIST* cells, bool testing,
                         float* spread);
// Appends the cuts at this pitch to cells.
int sync_row_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                   int16_t projection_right, int16_t* occupied, float pitch, ICOORDELT_LIST* cells, double* spread);

#endif
