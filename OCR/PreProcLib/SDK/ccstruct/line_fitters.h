// Line fitters over point samples: LLSQ keeps running sums for the ordinary
// least-squares line; MEDIAN_FIT keeps the points and minimises the median
// squared residual, so that a minority of outliers cannot pull the line.
#ifndef ENGINE_LINE_FITTERS_H
#define ENGINE_LINE_FITTERS_H

#include <stdint.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/geometry.h"

struct LLSQ {
  int32_t count = 0;
  double sigx = 0, sigy = 0, sigxx = 0, sigxy = 0, sigyy = 0;

  void reset() { *this = LLSQ(); }
  void add_point(double x, double y);
  double slope() const;
  double intercept(double slope) const;
};

class MEDIAN_FIT {
 public:
  MEDIAN_FIT() = default;
  ~MEDIAN_FIT() { release(); }
  MEDIAN_FIT(const MEDIAN_FIT&) = delete;
  MEDIAN_FIT& operator=(const MEDIAN_FIT&) = delete;

  // Room for capacity points: 1, or 2 with no array kept.
  int init(int32_t capacity);
  void clear() {
    count_ = 0;
    fitted = false;
  }
  void add(float x, float y);  // ignored when full; clears fitted either way

  void constrained_fit(float* intercept, float gradient);
  void fit(float* gradient, float* intercept);
  void fit_limited(float* gradient, float* intercept, int32_t min_points, float max_slope);
  void fit_quadratic(double* a, float* b, float* c, float threshold);

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }

  bool fitted = false;
  double quad_a = 0;
  float gradient = 0;
  float intercept = 0;
  float error = 0;  // median squared residual of the last fit

 private:
  void release();
  float median_error(float g, float c);
  float quadratic_error(double a, float b, float c, float threshold);
  void line_through(int32_t i, int32_t j, float* g, float* c) const;
  void parabola_through(int32_t i, int32_t j, int32_t k, double* a, float* b, float* c) const;
  void fit_pairs(bool limited, int32_t min_points, float max_slope);
  void store(double a, float g, float c, float e);

  int32_t capacity_ = 0;
  int32_t count_ = 0;
  FLOAT_POINT* points_ = nullptr;
  float* residuals_ = nullptr;
  float* slopes_ = nullptr;
  float* intercepts_ = nullptr;
  double* quads_ = nullptr;
  ENGINE_RANDOM random_;
};

#endif
