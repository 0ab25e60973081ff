/*
 * Divides a block's width into narrow buckets, counts the wide gaps between neighbouring blobs
 * over each, and tells whether a given gap touches a bucket that more than half of the rows leave
 * open. build first finds the block's extent and median x-height, which set the bucket size, and
 * then marks the gaps. in_table_column only reads that result and answers false while the map is
 * empty.
 */
#include "textord/gap_map.h"

#include <math.h>
#include <stdlib.h>

#include "ccstruct/blob_box.h"
#include "ccstruct/statistics.h"
#include "Engine/sdk_instance.h"
#include "vkstatus.h"

void GAP_MAP::release() {
  // Clearing the pointer lets release run again, from build or the destructor, without a double
  // free.
  free(map);
  map = nullptr;
}

int GAP_MAP::build(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  release();
  total_rows = 0;
  min_left = 32767;
  max_right = -32767;
  bucket_size = 0;
  map_max = 0;
  any_tabs = 0;
  HISTOGRAM heights;
  int status = heights.init(0, 128);
  if (status != 1) return status;
  int32_t rows = 0;
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    if (row->blob_list.is_empty()) return;
    ++rows;
    heights.add(static_cast<int32_t>(floorf(row->x_height + 0.5f)), 1);
    // The first and last boxes give the row's extent, which relies on the list running from left
    // to right.
    BLOBNBOX* first = row->blob_list.first_box();
    BLOBNBOX* last = static_cast<BLOBNBOX*>(row->blob_list.last);
    if (first->box.left < min_left) min_left = first->box.left;
    if (last->box.right > max_right) max_right = last->box.right;
  });
  total_rows = static_cast<int16_t>(rows > 32767 ? 32767 : rows);
  if (total_rows <= 2 || min_left >= max_right) {
    total_rows = min_left = max_right = 0;
    return 1;
  }
  // Half an x-height per bucket; at least one pixel, even for tiny text.
  int32_t size = static_cast<int32_t>(floorf(heights.median() + 0.5f)) / 2;
  bucket_size = static_cast<int16_t>(size < 1 ? 1 : size);
  map_max = (max_right - min_left) / bucket_size;
  // The extra bucket holds the right edge itself: an extent of 100 to 1100 with buckets of 10
  // gives map_max 100 and 101 buckets.
  map = static_cast<int16_t*>(calloc(static_cast<size_t>(map_max) + 1, sizeof(int16_t)));
  if (!map) {
    total_rows = min_left = max_right = 0;
    map_max = 0;
    return 2;
  }
  double big_gap = instance->engine->gap_map_big_gap_xheights;
  for_each_element<TO_ROW>(block->row_list, [&](TO_ROW* row) {
    if (row->blob_list.is_empty()) return;
    BLOBNBOX_IT it(&row->blob_list);
    SLINK* first = it.data();
    BOX16 previous = box_next_united(&it);
    // The list is circular, so the row is done when the iterator is back at its first box; a
    // single blob yields no gap.
    while (it.data() != first) {
      BOX16 next = box_next_united(&it);
      int32_t gap = next.left - previous.right;
      if (gap > row->x_height * big_gap && gap > 2) {
        // Both end buckets count, even if partly covered: with min_left 100 and buckets of 10, a
        // gap from 340 to 375 marks buckets 24 to 27.
        int32_t lo = (previous.right - min_left) / bucket_size;
        int32_t hi = (next.left - min_left) / bucket_size;
        if (lo < 0) lo = 0;
        if (hi > map_max) hi = map_max;
        for (int32_t i = lo; i <= hi; ++i)
          if (map[i] < 32767) ++map[i];
      }
      previous = next;
    }
  });
  for (int32_t i = 0; i <= map_max; ++i)
    if (map[i] > total_rows / 2) any_tabs = 1;
  return 1;
}

bool GAP_MAP::in_table_column(int16_t left, int16_t right) const {
  if (!any_tabs || !map || bucket_size <= 0) return false;
  int32_t lo = (left - min_left) / bucket_size;
  int32_t hi = (right - min_left) / bucket_size;
  if (lo < 0) lo = 0;
  if (hi > map_max) hi = map_max;
  if (lo > map_max || hi < 0 || hi < lo) return false;
  for (int32_t i = lo; i <= hi; ++i)
    if (map[i] > total_rows / 2) return true;
  return false;
}
