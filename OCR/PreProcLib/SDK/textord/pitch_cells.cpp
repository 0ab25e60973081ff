/*
 * Places the character cuts of a row at a given pitch and, in search_row_pitch, tries pitches in
 * steps of 1 to either side for a more regular set. The entries all rely on sync_row_cuts, which
 * turns the outcome of pitch_sync_row_cuts into an occupied count and a spread, a lower spread
 * meaning more even cells. append_cells then copies the chosen cuts into the caller's list.
 */
#include "textord/pitch_cells.h"

#include <math.h>

#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/pitch_sync.h"
#include "vkstatus.h"

namespace {

// An upper limit: pitch_sync_row_cuts lowers it to (pitch - 3) / 2 for small pitches, so pitch 5
// allows 1 and the full 2 applies from 7 on.
constexpr int32_t kSyncPitchError = 2;

// The cuts at one pitch as positions, with their occupied count and spread;
// a row without blob boxes gets none, occupied 0 and the spread pitch x 10.
int sync_row_cuts(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                  int16_t projection_right, float pitch, SYNC_CUTS* cuts, int16_t* occupied, double* spread,
                  const SYNC_COLUMNS* shared = nullptr) {
  cuts->count = 0;
  if (row->blob_list.is_empty()) {
    *occupied = 0;
    *spread = pitch * 10.0;
    return 1;
  }
  int16_t count = 0;
  double total = 0;
  // The pitch loses its fraction here, so 20.7 is searched as 20. total is a summed squared
  // deviation: 36 over 9 occupied cells gives a spread of 2. A count of 0 or less would break the
  // division or the root, so the spread is then pitch x 10.
  int status = pitch_sync_row_cuts(instance, static_cast<int32_t>(pitch), kSyncPitchError, projection,
                                   static_cast<float>(instance->engine->sync_ink_scale_xheights * row->x_height),
                                   projection_left, projection_right, &count, cuts, &total, shared);
  if (status != 1) return status;
  *occupied = count;
  *spread = count > 0 ? sqrt(total / count) : pitch * 10.0;
  return 1;
}

// Appends one cell per cut to cells.
int append_cells(const SYNC_CUTS& cuts, ICOORDELT_LIST* cells) {
  for (int32_t i = 0; i < cuts.count; ++i) {
    int status = cells->append_point(ICOORD(static_cast<int16_t>(cuts.x[static_cast<size_t>(i)]), 0));
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace

// Cells already in the list stay. *occupied and *spread are written only after full success,
// though a failed append can leave some new cells behind.
int sync_row_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                   int16_t projection_right, int16_t* occupied, float pitch, ICOORDELT_LIST* cells, double* spread) {
  if (!instance || !instance->engine || !row || !projection || !occupied || !cells || !spread)
    return VK_ERR_INVALID_PARAMETER;
  SYNC_CUTS cuts;
  int16_t count = 0;
  double s = 0;
  int status = sync_row_cuts(instance, row, projection, projection_left, projection_right, pitch, &cuts, &count, &s);
  if (status != 1) return status;
  status = append_cells(cuts, cells);
  if (status != 1) return status;
  *occupied = count;
  *spread = s;
  return 1;
}

int evaluate_pitch_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                         int16_t projection_right, float* occupied, float pitch, ICOORDELT_LIST* cells, bool testing,
                         float* spread) {
  (void)testing;
  // Only the two outputs replaced by locals are tested here; sync_row_cells checks the other
  // pointers.
  if (!occupied || !spread) return VK_ERR_INVALID_PARAMETER;
  int16_t count = 0;
  double s = 0;
  int status = sync_row_cells(instance, row, projection, projection_left, projection_right, &count, pitch, cells, &s);
  if (status != 1) return status;
  *occupied = count;
  *spread = static_cast<float>(s);
  return 1;
}

int search_row_pitch(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                     int16_t projection_right, float* pitch, float* occupied, ICOORDELT_LIST* cells, bool testing,
                     float* spread) {
  if (!instance || !instance->engine || !row || !projection || !pitch || !occupied || !cells || !spread)
    return VK_ERR_INVALID_PARAMETER;
  (void)testing;
  const float p = *pitch;
  const int32_t steps = instance->engine->pitch_search_steps;
  // The row's columns are looked up once for all the pitches tried.
  SYNC_COLUMNS columns;
  const float most = p + (steps > 0 ? steps : 0);
  // Columns prepared for the widest pitch also cover the narrower ones, whose searches reach less
  // far. Outside this range columns stays empty and each search looks up its own.
  if (!row->blob_list.is_empty() && most >= 0 && most < 32767) {
    int status = prepare_sync_columns(projection, projection_left, projection_right, static_cast<int32_t>(most),
                                      &columns);
    if (status != 1) return status;
  }
  SYNC_CUTS scratch;
  int16_t count0 = 0;
  double wide0 = 0;
  int status = sync_row_cuts(instance, row, projection, projection_left, projection_right, p, &scratch, &count0,
                             &wide0, &columns);
  if (status == 1) status = append_cells(scratch, cells);
  if (status != 1) return status;
  *occupied = count0;
  const float s0 = static_cast<float>(wide0);
  float best_spread = s0, best_pitch = p;
  // The pitches tried beside p leave their cuts as bare positions; only one
  // that does better becomes the row's cells.
  for (int direction = 1; direction >= -1; direction -= 2) {
    for (int32_t k = 1; k <= steps; ++k) {
      // A candidate below 3 is searched at 3, so from p = 4 the steps to 3, 2 and 1 all give the
      // same cuts.
      const float candidate = p + direction * k;
      int16_t count = 0;
      double wide = 0;
      status = sync_row_cuts(instance, row, projection, projection_left, projection_right, candidate, &scratch, &count,
                             &wide, &columns);
      // On failure the caller gets the best pitch and spread so far, which match the cells already
      // in the list.
      if (status != 1) {
        *pitch = best_pitch;
        *spread = best_spread;
        return status;
      }
      const float s = static_cast<float>(wide);
      // Strictly lower, so a tie keeps the pitch tried first: p itself, then the larger ones, then
      // the smaller.
      if (s < best_spread) {
        best_spread = s;
        best_pitch = candidate;
        // Drops everything in the list, including cells the caller had there before the call.
        cells->clear();
        status = append_cells(scratch, cells);
        if (status != 1) {
          *pitch = best_pitch;
          *spread = best_spread;
          return status;
        }
        *occupied = count;
      }
      // The limit is the spread at p, not the best one. With s0 = 2.0, spreads of 1.5 and then 1.8
      // let the walk go on, and 2.5 ends this direction only.
      if (s > s0) break;
    }
  }
  *pitch = best_pitch;
  *spread = best_spread;
  return 1;
}
