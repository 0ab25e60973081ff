// The classifier's description of a text line in baseline-normalised units:
// the x-height line and the baseline as fixed-size splines, the x-height and
// the ascender rise and descender drop.
#ifndef ENGINE_NORM_LINE_RECORD_H
#define ENGINE_NORM_LINE_RECORD_H

#include <stdint.h>

constexpr int kFixedSplineSegments = 12;

// A spline with room for a fixed number of segments, stored in place.
struct FIXED_SPLINE {
  int32_t segment_count = 0;
  int32_t x_starts[kFixedSplineSegments + 1] = {};
  double coefficients[kFixedSplineSegments][3] = {};  // a, b, c of a x^2 + b x + c

  double y(double x) const {
    if (segment_count <= 0) return 0.0;
    int i = 0;
    while (i + 1 < segment_count && x >= x_starts[i + 1]) ++i;
    return (coefficients[i][0] * x + coefficients[i][1]) * x + coefficients[i][2];
  }
};

struct NORM_LINE_RECORD {
  FIXED_SPLINE x_height_line;
  FIXED_SPLINE baseline;
  float x_height = 0;
  float ascender_rise = 0;
  float descender_drop = 0;
};

#endif
