// The final pitch decision of a row: its own definite verdict, or the votes
// of the page's rows of about its height, checked against the regularity of
// its own character cells.
#ifndef ENGINE_ROW_PITCH_SETTLEMENT_H
#define ENGINE_ROW_PITCH_SETTLEMENT_H

#include <stdint.h>

#include "ccstruct/blob_box.h"

struct sdk_instance;

// Rows and blocks are numbered from 1. 1, 2, -13, or a measurement's status.
int settle_row_pitch(sdk_instance* instance, TO_ROW* row, TO_TEXT_BLOCK* block, TO_TEXT_BLOCK_LIST* blocks,
                     int32_t row_number, int32_t block_number);

// Whether a quarter or more of the row's letter-sized blobs (at least three)
// are wider than 1.1 cells of the pitch and narrower than 1.5: such a grid
// counts touching groups, and the row is not fixed-pitch.
bool blobs_overfill_cells(const TO_ROW* row, double pitch);

#endif
