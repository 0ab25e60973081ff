/*
 * Holds a curve as quadratic segments over ascending integer x boundaries, and fits, evaluates,
 * shifts and extends it. build and fit fill the arrays through allocate, which discards the old
 * curve first; operator= and extrapolate prepare new arrays beside the old ones and swap them in
 * at the end. Evaluation finds its segment through segment_index. Coefficients apply to absolute
 * x, so a shift must change them as well as the boundaries.
 */
#include "ccstruct/quad_spline.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"
#include "vkstatus.h"

QUAD_SPLINE::~QUAD_SPLINE() { release(); }

void QUAD_SPLINE::release() {
  free(x_starts_);
  free(coefficients_);
  x_starts_ = nullptr;
  coefficients_ = nullptr;
  segment_count_ = 0;
}

// The extra entry holds the boundary that closes the last segment. The old curve is freed first,
// so a failure leaves the spline empty.
int QUAD_SPLINE::allocate(int32_t segments) {
  release();
  x_starts_ = static_cast<int32_t*>(calloc(static_cast<size_t>(segments) + 1, sizeof(int32_t)));
  coefficients_ = static_cast<QUAD_COEFFS*>(calloc(static_cast<size_t>(segments) + 1, sizeof(QUAD_COEFFS)));
  if (!x_starts_ || !coefficients_) {
    release();
    return ENGINE_NO_MEMORY;
  }
  segment_count_ = segments;
  return ENGINE_OK;
}

int QUAD_SPLINE::build(int32_t segment_count, const int32_t* x_starts, const double* coefficients) {
  if (segment_count < 1 || !x_starts || !coefficients) return VK_ERR_INVALID_PARAMETER;
  int status = allocate(segment_count);
  if (status != ENGINE_OK) return status;
  memcpy(x_starts_, x_starts, sizeof(int32_t) * (static_cast<size_t>(segment_count) + 1));
  // The triples lie flat: segment 2 takes entries 6, 7 and 8. Only a keeps double precision.
  for (int32_t i = 0; i < segment_count; ++i) {
    coefficients_[i].a = coefficients[3 * i];
    coefficients_[i].b = static_cast<float>(coefficients[3 * i + 1]);
    coefficients_[i].c = static_cast<float>(coefficients[3 * i + 2]);
  }
  return ENGINE_OK;
}

int QUAD_SPLINE::fit(const int32_t* S, int32_t m, const int32_t* xs, const int32_t* ys, int32_t count, int degree) {
  if (m < 1 || !S || count < 0 || (count > 0 && (!xs || !ys))) return VK_ERR_INVALID_PARAMETER;
  int32_t* first = static_cast<int32_t*>(calloc(static_cast<size_t>(m) + 1, sizeof(int32_t)));
  if (!first) return ENGINE_NO_MEMORY;
  int status = allocate(m);
  if (status != ENGINE_OK) {
    free(first);
    return status;
  }
  memcpy(x_starts_, S, sizeof(int32_t) * (static_cast<size_t>(m) + 1));
  int32_t p = 0;
  // first[k] becomes the index of the first point at or right of S[k]. p never moves back, so S
  // and xs must both ascend: S {0, 10, 20} with xs {2, 8, 10, 15} gives first {0, 2, 4}.
  for (int32_t k = 0; k < m; ++k) {
    while (p < count && xs[p] < S[k]) ++p;
    first[k] = p;
  }
  // Points beyond the last boundary therefore still count towards the last segment.
  first[m] = count;
  QLSQ qlsq;
  // Adds the point where the line between samples i0 and i0 + 1 meets a boundary: (10, 0) and (20,
  // 10) at 15 give 0 + 10 * 5 / 10 = 5.
  auto interpolate = [&](int32_t i0, int32_t at) {
    int32_t x0 = xs[i0], x1 = xs[i0 + 1], y0 = ys[i0], y1 = ys[i0 + 1];
    if (x1 == x0) return;  // no slope to interpolate along
    qlsq.add(at, y0 + int64_t(y1 - y0) * (at - x0) / (x1 - x0));
  };
  for (int32_t k = 0; k < m; ++k) {
    qlsq.clear();
    int32_t begin = first[k], end = first[k + 1];
    // A boundary with no sample on it gets an interpolated one, which draws adjoining fits
    // together. Nothing is added before the first sample or after the last, where there is no pair
    // to interpolate between.
    if (begin > 0 && begin < count && xs[begin] != S[k]) interpolate(begin - 1, S[k]);
    for (int32_t i = begin; i < end; ++i) qlsq.add(xs[i], ys[i]);
    if (end > begin && end < count && xs[end] != S[k + 1]) interpolate(end - 1, S[k + 1]);
    qlsq.fit(degree);
    coefficients_[k].a = qlsq.get_a();
    coefficients_[k].b = static_cast<float>(qlsq.get_b());
    coefficients_[k].c = static_cast<float>(qlsq.get_c());
  }
  free(first);
  return ENGINE_OK;
}

int QUAD_SPLINE::operator=(const QUAD_SPLINE& other) {
  if (&other == this) return ENGINE_OK;
  if (other.segment_count_ == 0) {
    release();
    return ENGINE_OK;
  }
  // The copies are complete before release, so running out of memory leaves the current curve
  // intact.
  int32_t* xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(other.segment_count_) + 1)));
  auto* cs = static_cast<QUAD_COEFFS*>(malloc(sizeof(QUAD_COEFFS) * (static_cast<size_t>(other.segment_count_) + 1)));
  if (!xs || !cs) {
    free(xs);
    free(cs);
    return ENGINE_NO_MEMORY;
  }
  memcpy(xs, other.x_starts_, sizeof(int32_t) * (static_cast<size_t>(other.segment_count_) + 1));
  memcpy(cs, other.coefficients_, sizeof(QUAD_COEFFS) * static_cast<size_t>(other.segment_count_));
  release();
  x_starts_ = xs;
  coefficients_ = cs;
  segment_count_ = other.segment_count_;
  return ENGINE_OK;
}

// Keeps the answer in [low, high), so x left of all boundaries gives segment 0 and x beyond the
// end gives the last. With starts {0, 10, 20, 30}, 10 gives 1 and 35 gives 2. An empty spline also
// gives 0, so callers test the count first.
int32_t QUAD_SPLINE::segment_index(double x) const {
  int32_t low = 0, high = segment_count_;
  while (high - low > 1) {
    int32_t middle = (low + high) / 2;
    if (x >= x_starts_[middle])
      low = middle;
    else
      high = middle;
  }
  return low;
}

double QUAD_SPLINE::y(double x) const {
  if (segment_count_ == 0) return 0;
  return coefficients_[segment_index(x)].y(static_cast<float>(x));
}

// Sums the jumps at the boundaries passed between x1 and x2, leaving out the slope within
// segments. Constants 5 and 8 meeting at 10 give 3 for step(3, 12); if x2 lies in an earlier
// segment than x1 the result is 0.
double QUAD_SPLINE::step(double x1, double x2) const {
  if (segment_count_ == 0) return 0;
  int32_t i1 = segment_index(x1), i2 = segment_index(x2);
  double total = 0;
  for (int32_t k = i1 + 1; k <= i2; ++k) {
    float at = static_cast<float>(x_starts_[k]);
    total += coefficients_[k].y(at) - coefficients_[k - 1].y(at);
  }
  return total;
}

void QUAD_SPLINE::move(int32_t dx, int32_t dy) {
  // The closing boundary moves too, hence <=; the pointer test stops an empty spline from touching
  // entry 0.
  for (int32_t i = 0; i <= segment_count_ && x_starts_; ++i) x_starts_[i] += dx;
  for (int32_t i = 0; i < segment_count_; ++i) {
    QUAD_COEFFS& q = coefficients_[i];
    // Expanding a(x - dx)^2 + b(x - dx) + c + dy needs the old b for both terms. For a 1, b 0, c 0
    // moved by (2, 1), b becomes -4 and c 5, so y(2) is 1.
    double old_b = q.b;
    q.b = static_cast<float>(old_b - 2 * q.a * dx);
    q.c = static_cast<float>(q.c - old_b * dx + q.a * dx * dx + dy);
  }
}

bool QUAD_SPLINE::overlap(const QUAD_SPLINE& other, double fraction) const {
  int32_t m = segment_count_;
  if (other.segment_count_ <= 2 || m < 2) return false;
  // Only inner boundaries are compared; the outer segments are ignored. Starts {0, 10, 90, 100}
  // and fraction 0.1 give margin 8, so the other spline must have its inner boundaries reach from
  // 18 or less to 82 or more.
  double margin = fraction * (x_starts_[m - 1] - x_starts_[1]);
  return other.x_starts_[1] <= x_starts_[1] + margin &&
         other.x_starts_[other.segment_count_ - 1] >= x_starts_[m - 1] - margin;
}

int QUAD_SPLINE::extrapolate(double gradient, int32_t x_min, int32_t x_max) {
  if (segment_count_ == 0) return ENGINE_OK;
  bool front = x_min < x_starts_[0];
  bool back = x_starts_[segment_count_] < x_max;
  if (!front && !back) return ENGINE_OK;
  int32_t m = segment_count_ + front + back;
  int32_t* xs = static_cast<int32_t*>(malloc(sizeof(int32_t) * (static_cast<size_t>(m) + 1)));
  auto* cs = static_cast<QUAD_COEFFS*>(malloc(sizeof(QUAD_COEFFS) * (static_cast<size_t>(m) + 1)));
  if (!xs || !cs) {
    free(xs);
    free(cs);
    return ENGINE_NO_MEMORY;
  }
  int32_t at = 0;
  if (front) {
    int32_t start = x_starts_[0];
    xs[0] = x_min;
    // The line has the given gradient and meets the old curve at its first boundary. y() still
    // reads the old arrays, so they must not be freed before both ends are done.
    cs[0] = {0.0, static_cast<float>(gradient), static_cast<float>(y(start) - start * gradient)};
    at = 1;
  }
  memcpy(xs + at, x_starts_, sizeof(int32_t) * (static_cast<size_t>(segment_count_) + 1));
  memcpy(cs + at, coefficients_, sizeof(QUAD_COEFFS) * static_cast<size_t>(segment_count_));
  if (back) {
    int32_t last_start = x_starts_[segment_count_];
    cs[m - 1] = {0.0, static_cast<float>(gradient), static_cast<float>(y(last_start) - last_start * gradient)};
    // One past x_max, so that x_max itself falls inside the added segment.
    xs[m] = x_max + 1;
  }
  free(x_starts_);
  free(coefficients_);
  x_starts_ = xs;
  coefficients_ = cs;
  segment_count_ = m;
  return ENGINE_OK;
}

void QUAD_SPLINE::raise(double d) {
  for (int32_t i = 0; i < segment_count_; ++i) {
    QUAD_COEFFS& q = coefficients_[i];
    // Curved and level segments rise by d in full; a sloping straight one rises by d / (b * b +
    // 1), so slope 1 and d 10 add 5.
    if (q.b == 0 || q.a != 0)
      q.c = static_cast<float>(q.c + d);
    else
      q.c = static_cast<float>(q.c + d / (double(q.b) * q.b + 1));
  }
}

// Boundaries stay as they are, and an empty spline stays empty.
void QUAD_SPLINE::set_constant(double v) {
  for (int32_t i = 0; i < segment_count_; ++i) coefficients_[i] = {0.0, 0.0f, static_cast<float>(v)};
}
