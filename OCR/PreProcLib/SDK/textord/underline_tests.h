// Whether a wide blob of a row is an underline (or a rule above the text):
// by the blob's horizontal projection for outline-coded blobs, and by the
// x-length it covers in zones around the baseline for polygonal blobs.
#ifndef ENGINE_UNDERLINE_TESTS_H
#define ENGINE_UNDERLINE_TESTS_H

#include <stdint.h>

#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"

class HISTOGRAM;
struct sdk_instance;

// Errors the zone walk records in the instance; none ends the test.
constexpr int32_t kZonePointOutside = -1507;
constexpr int32_t kZoneDoubleDown = -1508;
constexpr int32_t kZoneUpWithoutDown = -1509;
constexpr int32_t kZoneDownUnpaired = -1510;
constexpr int kNoZone = 99;
constexpr int kZoneLists = 6;

// Adds the outline's pixels, nested outlines included, to the histogram
// bucket of their row.
void add_row_pixel_counts(const CHAIN_OUTLINE* outline, HISTOGRAM* histogram);

// *result 1 for an underline, else 0; 1, or 2 (result untouched) when the
// histogram cannot be made.
int test_underline_by_projection(sdk_instance* instance, uint8_t unused, const C_BLOB* blob, int16_t baseline,
                                 int16_t x_height, uint8_t* result);

// *result 1 for an underline, else 0; 1, or 2 (result untouched) when out of
// memory. Fills the instance's zone table.
int test_underline_by_occupancy(sdk_instance* instance, uint8_t unused, const POLY_BLOB* blob, float baseline,
                                float x_height, uint8_t* result);

// Covered x-length per zone (0 to 5) over the blob's own outlines, against
// the instance's zone table; 1 or 2.
int measure_zone_occupancy(sdk_instance* instance, const POLY_BLOB* blob, float totals[kZoneLists]);

int zone_of_y(sdk_instance* instance, float y);
int first_zone_of_span(sdk_instance* instance, float y1, float y2);
void zone_exit_x(sdk_instance* instance, const POLY_POINT* at, int zone_a, int zone_b, float* x, float* y);

// One zone's covered interval of the walk: list link, a reserved word, the
// span and how the walk crossed the zone.
struct ZONE_INTERVAL {
  ZONE_INTERVAL* next = nullptr;
  void* reserved = nullptr;
  float start = 0;
  float end = 0;
  int16_t type = 0;
};

// Keeps each list in ascending order of start + end; types 0, 4 and 6 are
// not kept. 1, or 2 when out of memory.
int add_zone_interval(int zone, int type, ZONE_INTERVAL* lists[kZoneLists], float start, float end);

#endif
