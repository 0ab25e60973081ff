#include "textord/pitch_cells.h"

#include <math.h>

#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "textord/pitch_sync.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kSyncPitchError = 2;

// Moves every cell of from to the end of to.
void take_cells(ICOORDELT_LIST* to, ICOORDELT_LIST* from) {
  SLINK_ITERATOR it(to);
  it.move_to_last();
  it.add_list_after(from);
}

}  // namespace

int sync_row_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                   int16_t projection_right, int16_t* occupied, float pitch, ICOORDELT_LIST* cells, double* spread) {
  if (!instance || !instance->engine || !row || !projection || !occupied || !cells || !spread)
    return VK_ERR_INVALID_PARAMETER;
  if (row->blob_list.is_empty()) {
    *occupied = 0;
    *spread = pitch * 10.0;
    return 1;
  }
  FPSEGPT_LIST segments;
  int16_t count = 0;
  double total = 0;
  int status = pitch_sync_row(instance, static_cast<int32_t>(pitch), kSyncPitchError, projection,
                              static_cast<float>(instance->engine->sync_ink_scale_xheights * row->x_height),
                              projection_left, projection_right, &count, &segments, &total);
  if (status != 1) return status;
  status = for_each_element_status<FPSEGPT>(segments, [&](FPSEGPT* s) {
    return cells->append_point(ICOORD(static_cast<int16_t>(s->x), 0));
  });
  if (status != 1) return status;
  *occupied = count;
  *spread = count > 0 ? sqrt(total / count) : pitch * 10.0;
  return 1;
}

int evaluate_pitch_cells(sdk_instance* instance, TO_ROW* row, const HISTOGRAM* projection, int16_t projection_left,
                         int16_t projection_right, float* occupied, float pitch, ICOORDELT_LIST* cells, bool testing,
                         float* spread) {
  (void)testing;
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
  if (!instance || !instance->engine || !pitch || !occupied || !cells || !spread) return VK_ERR_INVALID_PARAMETER;
  const float p = *pitch;
  float s0 = 0;
  int status = evaluate_pitch_cells(instance, row, projection, projection_left, projection_right, occupied, p, cells,
                                    testing, &s0);
  if (status != 1) return status;
  float best_spread = s0, best_pitch = p;
  const int32_t steps = instance->engine->pitch_search_steps;
  for (int direction = 1; direction >= -1; direction -= 2) {
    for (int32_t k = 1; k <= steps; ++k) {
      const float candidate = p + direction * k;
      ICOORDELT_LIST scratch;
      float count = 0, s = 0;
      status = evaluate_pitch_cells(instance, row, projection, projection_left, projection_right, &count, candidate,
                                    &scratch, testing, &s);
      if (status != 1) {
        *pitch = best_pitch;
        *spread = best_spread;
        return status;
      }
      if (s < best_spread) {
        best_spread = s;
        best_pitch = candidate;
        cells->clear();
        take_cells(cells, &scratch);
        *occupied = count;
      }
      if (s > s0) break;
    }
  }
  *pitch = best_pitch;
  *spread = best_spread;
  return 1;
}
