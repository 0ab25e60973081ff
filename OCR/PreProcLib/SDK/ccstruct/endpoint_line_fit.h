// ENDPOINT_LINE_FIT: the chord between one of the first three and one of the
// last three points that best fits the middle 75% of all points, so stray
// points do not bend the line.
#ifndef ENGINE_ENDPOINT_LINE_FIT_H
#define ENGINE_ENDPOINT_LINE_FIT_H

#include <stdint.h>

#include "ccstruct/point_list.h"

class ENDPOINT_LINE_FIT {
 public:
  ENDPOINT_LINE_FIT() = default;
  ~ENDPOINT_LINE_FIT() { clear(); }
  ENDPOINT_LINE_FIT(const ENDPOINT_LINE_FIT&) = delete;
  ENDPOINT_LINE_FIT& operator=(const ENDPOINT_LINE_FIT&) = delete;

  void clear() { points.clear(); }
  int add_point(ICOORD point) { return points.append_point(point); }
  int fit(ICOORD* start, ICOORD* end, double* error);
  // Squared 75th-percentile distance of the points from the chord; the work
  // array holds one value per point (64-bit: 16-bit spans overflow int products).
  double chord_error(ICOORD start, ICOORD end, int64_t* distances);

  ICOORDELT_LIST points;
};

#endif
