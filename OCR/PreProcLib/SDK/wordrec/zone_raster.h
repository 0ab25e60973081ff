// A coarse zoning feature: each step of an outline is drawn as a digital
// line and every drawn pixel adds one to the counter of the grid zone it
// falls in. The grid is the caller's 64 x 64 array of counters.
#ifndef ENGINE_ZONE_RASTER_H
#define ENGINE_ZONE_RASTER_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

constexpr int kZoneCounterGrid = 64;

// Counts the pixels of the line from (x0, y0) towards (x1, y1), the end
// point excluded, into zone (x*mx/dx, y*my/dy). Pixels whose zone lies
// outside the grid, and every pixel when a divisor is not positive, are
// not counted.
void outline_line_to_zones(int32_t* grid, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dx, int16_t dy,
                           int16_t mx, int16_t my);
// Draws every non-zero step of the outline's ring, relative to (left, bottom).
void char_shape_test_93(const sdk_instance* instance, const CHOP_OUTLINE* outline, int32_t* grid, int16_t left,
                        int16_t bottom, int16_t dx, int16_t dy, int16_t mx, int16_t my);

#endif
