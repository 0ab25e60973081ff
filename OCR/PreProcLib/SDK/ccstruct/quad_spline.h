// Piecewise quadratic baselines.
#ifndef ENGINE_QUAD_SPLINE_H
#define ENGINE_QUAD_SPLINE_H

#include <stdint.h>

// One segment's curve a*x*x + b*x + c, with x absolute rather than measured from the segment's
// start.
struct QUAD_COEFFS {
  double a;
  float b;
  float c;
  float y(float x) const { return static_cast<float>(x * (a * x + b) + c); }
};

class QUAD_SPLINE {
 public:
  QUAD_SPLINE() = default;
  ~QUAD_SPLINE();
  QUAD_SPLINE(const QUAD_SPLINE&) = delete;

  // coefficients: segment_count triples (a, b, c).
  int build(int32_t segment_count, const int32_t* x_starts, const double* coefficients);
  int fit(const int32_t* x_starts, int32_t segment_count, const int32_t* xs, const int32_t* ys, int32_t point_count,
          int degree);
  // Copying allocates, so this returns a status to check, not a reference.
  int operator=(const QUAD_SPLINE& other);

  int32_t segment_index(double x) const;
  double y(double x) const;
  double step(double x1, double x2) const;
  void move(int32_t dx, int32_t dy);
  // Not symmetric: the margin comes from this spline, which needs two segments where the other
  // needs three.
  bool overlap(const QUAD_SPLINE& other, double fraction) const;
  int extrapolate(double gradient, int32_t x_min, int32_t x_max);
  void raise(double distance);
  void set_constant(double value);

  int32_t segment_count() const { return segment_count_; }
  const int32_t* x_starts() const { return x_starts_; }
  const QUAD_COEFFS* coefficients() const { return coefficients_; }

 private:
  void release();
  int allocate(int32_t segments);

  // Zero goes with both arrays being null.
  int32_t segment_count_ = 0;
  // Owned, with segment_count_ + 1 entries; segment i runs from entry i to entry i + 1.
  int32_t* x_starts_ = nullptr;
  QUAD_COEFFS* coefficients_ = nullptr;
};

#endif
