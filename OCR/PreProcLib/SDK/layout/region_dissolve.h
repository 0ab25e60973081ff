// Dissolving crowds of tiny regions: the labels of a chart, a map or a
// scatter of marks leave dozens of small text regions. Where column and row
// occupancy profiles peak, a cluster that does not line up into a table or
// a list is dissolved into one removed area.
#ifndef ENGINE_LAYOUT_REGION_DISSOLVE_H
#define ENGINE_LAYOUT_REGION_DISSOLVE_H

#include <stdint.h>

#include "ccstruct/blob_box.h"
#include "layout/layout_records.h"

struct sdk_instance;

// Moving window sums in place: output k sums positions k - w/2 ...
// k + w - w/2 - 1, reading the end values past either end (w at most 256).
void smooth_profile(int32_t* profile, int32_t length, int32_t window);

// Peaks at or above the threshold as (first cell, last cell) runs; the
// output arrays hold up to (length + 1) / 2 entries.
void find_profile_peaks(const int32_t* profile, int32_t length, int32_t threshold, int32_t* starts, int32_t* ends,
                        int32_t* count);

// 1, or 2 when working memory is not available; blobs of dissolved regions
// end on the discard list.
int dissolve_region_grids(sdk_instance* instance, LAYOUT_REGION* regions, int32_t count, BLOBNBOX_LIST* discard);

// The crowded area of one column peak of the region array.
struct REGION_GRID {
  LAYOUT_REGION* regions;
  int32_t count;
  int32_t left;    // union box origin
  int32_t bottom;
  int32_t columns;
  int32_t rows;
  int32_t size_limit;  // a region wider or taller is large
};
int dissolve_column_band(const REGION_GRID* grid, const int32_t* column_profile, int32_t first_cell,
                         int32_t last_cell, int32_t* row_profile, int32_t* peak_starts, int32_t* peak_ends,
                         BLOBNBOX_LIST* discard);

// 1 (dissolved or left alone), or 2 when out of memory.
int dissolve_region_cluster(LAYOUT_REGION** regions, int32_t count, BLOBNBOX_LIST* discard);

#endif
