/*
 * Walks an outline's ring step by step, shifts each step to the box corner and rasterises it with
 * integer arithmetic into the caller's zone counters, which are added to and never cleared here.
 */
#include "wordrec/zone_raster.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

void outline_line_to_zones(int32_t* grid, int16_t x0, int16_t y0, int16_t x1, int16_t y1, int16_t dx, int16_t dy,
                           int16_t mx, int16_t my) {
  if (!grid || dx <= 0 || dy <= 0) return;
  int ax = abs(x1 - x0), ay = abs(y1 - y0);
  int sx = x1 - x0 >= 0 ? 1 : -1, sy = y1 - y0 >= 0 ? 1 : -1;
  bool x_major = ax >= ay;
  int major = x_major ? ax : ay, minor = x_major ? ay : ax;
  // For (0,0) to (3,1) error starts at -1 and the pixels are (0,0), (1,0), (2,1); both coordinates
  // reach the end together, which ends the loop.
  int error = 2 * minor - major;
  int x = x0, y = y0;
  while (x != x1 || y != y1) {
    // Division truncates towards zero: x = -1 with mx 64 and dx 100 gives column 0.
    int column = (x * mx) / dx, row = (y * my) / dy;
    if (column >= 0 && column < kZoneCounterGrid && row >= 0 && row < kZoneCounterGrid) ++grid[row * kZoneCounterGrid + column];
    if (error >= 0) {
      x += sx;
      y += sy;
      error += 2 * minor - 2 * major;
    } else {
      if (x_major) x += sx;
      else y += sy;
      error += 2 * minor;
    }
  }
}

void char_shape_test_93(const sdk_instance*, const CHOP_OUTLINE* outline, int32_t* grid, int16_t left, int16_t bottom,
                        int16_t dx, int16_t dy, int16_t mx, int16_t my) {
  if (!outline || !grid) return;
  for (const EDGE_POINT* p : ring(outline)) {
    if (p->step_x == 0 && p->step_y == 0) continue;
    // Each step leaves out its end point, so a vertex shared by two steps is counted once.
    int16_t x0 = static_cast<int16_t>(p->x - left), y0 = static_cast<int16_t>(p->y - bottom);
    int16_t x1 = static_cast<int16_t>(p->x + p->step_x - left), y1 = static_cast<int16_t>(p->y + p->step_y - bottom);
    outline_line_to_zones(grid, x0, y0, x1, y1, dx, dy, mx, my);
  }
}
