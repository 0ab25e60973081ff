/*
 * Computes least-squares lines from running sums, and robust lines and parabolas from stored
 * points. The robust fits start from medians of slopes and intercepts, then try further candidates
 * and keep one only if its error is strictly smaller. They share the work arrays that init()
 * allocates, so each step overwrites the scratch values of the one before. Every robust fit ends
 * in store(), which publishes the result in the public fields.
 */
#include "ccstruct/line_fitters.h"

#include <math.h>
#include <stdlib.h>

#include "ccstruct/statistics.h"

void LLSQ::add_point(double x, double y) {
  ++count;
  sigx += x;
  sigy += y;
  sigxx += x * x;
  sigxy += x * y;
  sigyy += y * y;
}

// The points (0,1) and (2,5) give (10 - 2 * 6 / 2) / (4 - 2 * 2 / 2) = 2.
double LLSQ::slope() const {
  if (count < 2) return 0;
  double n = count;
  return (sigxy - sigx * sigy / n) / (sigxx - sigx * sigx / n);
}

// Takes any slope and passes the line through the mean point. For the points (0,1) and (2,5) with
// slope 2 this is (6 - 4) / 2 = 1.
double LLSQ::intercept(double m) const {
  if (count < 1) return 0;
  return (sigy - m * sigx) / count;
}

// Resetting the pointers lets init() call this after a partial allocation and the destructor call
// it again later.
void MEDIAN_FIT::release() {
  free(points_);
  free(residuals_);
  free(slopes_);
  free(intercepts_);
  free(quads_);
  points_ = nullptr;
  residuals_ = slopes_ = intercepts_ = nullptr;
  quads_ = nullptr;
  capacity_ = count_ = 0;
  fitted = false;
}

int MEDIAN_FIT::init(int32_t capacity) {
  release();
  if (capacity < 0) capacity = 0;
  // At least one element is requested, since malloc(0) may return null and would look like a
  // failure.
  size_t n = static_cast<size_t>(capacity > 0 ? capacity : 1);
  points_ = static_cast<FLOAT_POINT*>(malloc(n * sizeof(FLOAT_POINT)));
  residuals_ = static_cast<float*>(malloc(n * sizeof(float)));
  slopes_ = static_cast<float*>(malloc(n * sizeof(float)));
  intercepts_ = static_cast<float*>(malloc(n * sizeof(float)));
  quads_ = static_cast<double*>(malloc(n * sizeof(double)));
  if (!points_ || !residuals_ || !slopes_ || !intercepts_ || !quads_) {
    release();
    return ENGINE_NO_MEMORY;
  }
  capacity_ = capacity;
  return ENGINE_OK;
}

void MEDIAN_FIT::add(float x, float y) {
  fitted = false;
  if (count_ >= capacity_) return;
  points_[count_].x = x;
  points_[count_].y = y;
  ++count_;
}

void MEDIAN_FIT::store(double a, float g, float c, float e) {
  fitted = true;
  quad_a = a;
  gradient = g;
  intercept = c;
  error = e;
}

float MEDIAN_FIT::median_error(float g, float c) {
  for (int32_t i = 0; i < count_; ++i) {
    float r = g * points_[i].x + c - points_[i].y;
    residuals_[i] = r * r;
  }
  // For an even count this is the upper of the two middle values: with 4 points, index 2.
  int32_t at = choose_nth_item(count_ / 2, residuals_, count_, random_);
  return residuals_[at];
}

// Scores a parabola by its inliers when they clearly dominate, otherwise by its outliers. Only
// outlier residuals are stored, packed at the front of the work array.
float MEDIAN_FIT::quadratic_error(double a, float b, float c, float threshold) {
  int32_t inliers = 0, outliers = 0;
  double inlier_sum = 0;
  for (int32_t i = 0; i < count_; ++i) {
    double x = points_[i].x;
    double r = a * x * x + b * x + c - points_[i].y;
    float e = static_cast<float>(r * r);
    if (e <= threshold) {
      ++inliers;
      inlier_sum += e;
    } else {
      residuals_[outliers++] = e;
    }
  }
  // With 9 inliers, 2 outliers give the mean inlier error, but 3 give the median outlier error.
  // Reaching the median implies at least one outlier as long as there are points.
  if (3 * outliers < inliers) return static_cast<float>(inlier_sum / inliers);
  int32_t at = choose_nth_item(outliers / 2, residuals_, outliers, random_);
  return residuals_[at];
}

// Two points with the same x have no finite slope; a flat line at their mean height stands in.
void MEDIAN_FIT::line_through(int32_t i, int32_t j, float* g, float* c) const {
  const FLOAT_POINT& p = points_[i];
  const FLOAT_POINT& q = points_[j];
  if (q.x != p.x) {
    *g = (q.y - p.y) / (q.x - p.x);
    *c = p.y - *g * p.x;
  } else {
    *g = 0;
    *c = (p.y + q.y) / 2;
  }
}

void MEDIAN_FIT::parabola_through(int32_t i, int32_t j, int32_t k, double* a, float* b, float* c) const {
  const FLOAT_POINT& pi = points_[i];
  const FLOAT_POINT& pj = points_[j];
  const FLOAT_POINT& pk = points_[k];
  // The product is zero as soon as two of the three x values coincide, and then a straight line
  // replaces the parabola. For (0,0), (1,1) and (2,4) it is -2 and the numerator is 2 * 1 - 4 * 1
  // = -2, so a = 1, b = 0 and c = 0.
  double d = (static_cast<double>(pk.x) - pi.x) * (static_cast<double>(pj.x) - pi.x) * (static_cast<double>(pj.x) - pk.x);
  if (d == 0) {
    *a = 0;
    line_through(i, k, b, c);
    return;
  }
  *a = ((static_cast<double>(pk.x) - pi.x) * (pj.y - pi.y) - (static_cast<double>(pk.y) - pi.y) * (pj.x - pi.x)) / d;
  *b = static_cast<float>((pj.y - pi.y) / (static_cast<double>(pj.x) - pi.x) - *a * (static_cast<double>(pj.x) + pi.x));
  *c = static_cast<float>(pi.y - (*a * pi.x + *b) * pi.x);
}

void MEDIAN_FIT::constrained_fit(float* out_intercept, float g) {
  int32_t n = count_;
  float c = 0, e = 0;
  if (n == 1) {
    c = points_[0].y - g * points_[0].x;
  } else if (n == 2) {
    c = (points_[0].y + points_[1].y - g * (points_[0].x + points_[1].x)) / 2;
    // The line runs midway between the two points, so both residuals have the same size and one
    // suffices.
    float r = g * points_[0].x + c - points_[0].y;
    e = r * r;
  } else if (n >= 3) {
    // With the slope fixed, each point implies one intercept. Their median is the first candidate,
    // and means over parts of the points then compete with it. slopes_ serves only as scratch
    // space here.
    for (int32_t i = 0; i < n; ++i) slopes_[i] = points_[i].y - g * points_[i].x;
    c = slopes_[choose_nth_item(n / 2, slopes_, n, random_)];
    e = median_error(g, c);
    auto try_candidate = [&](float candidate) {
      float ce = median_error(g, candidate);
      if (ce < e) {
        e = ce;
        c = candidate;
      }
    };
    auto mean_of = [&](int32_t from, int32_t to, double divisor) {  // indexes from..to-1
      double sum = 0;
      for (int32_t i = from; i < to; ++i) sum += points_[i].y - g * points_[i].x;
      return static_cast<float>(sum / divisor);
    };
    try_candidate(mean_of(0, n, n));
    int32_t third = n / 3;
    try_candidate(mean_of(0, third, third));
    try_candidate(mean_of(third, 2 * n / 3, 2 * n / 3 - third));
    // The last third can be empty: for n = 5, third is 1 and both bounds are 3. For n = 10 it
    // covers indexes 6 to 8.
    if (3 * third > 2 * n / 3) try_candidate(mean_of(2 * n / 3, 3 * third, 3 * third - 2 * n / 3));
    if (n - n / 8 > n / 8 + n / 2) try_candidate(mean_of(n / 8 + n / 2, n - n / 8, n / 2));
  }
  store(0, g, c, e);
  *out_intercept = c;
}

void MEDIAN_FIT::fit_pairs(bool limited, int32_t min_points, float max_slope) {
  int32_t n = count_;
  float g = 0, c = 0, e = 0;
  if (n == 1) {
    c = points_[0].y;
  } else if (n == 2) {
    line_through(0, 1, &g, &c);
  } else if (n >= 3) {
    int32_t pairs = 0;
    // Pairs each point with its mirror from the other end. Seven points give (0,6), (1,5) and
    // (2,4), and the middle point is left out.
    for (int32_t i = 0; i < n - 1 - i; ++i, ++pairs) line_through(i, n - 1 - i, &slopes_[i], &intercepts_[i]);
    g = slopes_[choose_nth_item(pairs / 2, slopes_, pairs, random_)];
    // Slope and intercept medians are picked separately and need not come from the same pair, so
    // the combined line is scored against all points.
    c = intercepts_[choose_nth_item(pairs / 2, intercepts_, pairs, random_)];
    e = median_error(g, c);
    const int32_t tries[11][2] = {{0, n - 1},
                                  {n / 3, n - 1 - n / 3},
                                  {n / 4, n - 1 - n / 4},
                                  {n / 6, n - 1 - n / 6},
                                  {n / 8, n - 1 - n / 8},
                                  {0, n / 2},
                                  {0, n / 3},
                                  {0, n / 4},
                                  {n - 1 - n / 2, n - 1},
                                  {n - 1 - n / 3, n - 1},
                                  {n - 1 - n / 4, n - 1}};
    // With enough points the limited fit is the plain one; only short runs
    // keep to shallow candidates.
    bool shallow_only = limited && n < min_points;
    for (const auto& pair : tries) {
      float tg, tc;
      line_through(pair[0], pair[1], &tg, &tc);
      if (shallow_only && !(fabsf(tg) < max_slope)) continue;
      float te = median_error(tg, tc);
      if (te < e) {
        e = te;
        g = tg;
        c = tc;
      }
    }
  }
  // A short run with a shallow slope is reported as flat at the height of its first point, with
  // the error set to 0 instead of measured. This applies to one or two points as well.
  if (limited && n > 0 && n < min_points && fabsf(g) < max_slope) {
    g = 0;
    c = points_[0].y;
    e = 0;
  }
  store(0, g, c, e);
}

void MEDIAN_FIT::fit(float* out_gradient, float* out_intercept) {
  fit_pairs(false, 0, 0);
  *out_gradient = gradient;
  *out_intercept = intercept;
}

void MEDIAN_FIT::fit_limited(float* out_gradient, float* out_intercept, int32_t min_points, float max_slope) {
  fit_pairs(true, min_points, max_slope);
  *out_gradient = gradient;
  *out_intercept = intercept;
}

void MEDIAN_FIT::fit_quadratic(double* out_a, float* out_b, float* out_c, float threshold) {
  int32_t n = count_;
  if (n < 3) {
    fit_pairs(false, 0, 0);
    *out_a = 0;
    *out_b = gradient;
    *out_c = intercept;
    return;
  }
  int32_t k = n / 3;
  // Each parabola takes one point from each third. Nine points give k = 3 and the triples (0,3,6),
  // (1,4,7) and (2,5,8).
  for (int32_t i = 0; i < k; ++i) parabola_through(i, i + k, i + 2 * k, &quads_[i], &slopes_[i], &intercepts_[i]);
  // The three coefficients are chosen independently, each near the middle of its k values: for n =
  // 9, index 1 of 3.
  auto pick = [&](double* a, float* b, float* c) {
    *a = quads_[choose_nth_item_double(n / 6, quads_, k, random_)];
    *b = slopes_[choose_nth_item(n / 6, slopes_, k, random_)];
    *c = intercepts_[choose_nth_item(n / 6, intercepts_, k, random_)];
  };
  double a;
  float b, c;
  pick(&a, &b, &c);
  float e = quadratic_error(a, b, c, threshold);
  auto try_candidate = [&](double ta, float tb, float tc) {
    float te = quadratic_error(ta, tb, tc, threshold);
    if (te < e) {
      e = te;
      a = ta;
      b = tb;
      c = tc;
    }
  };
  // Second opinion: half the work entries refilled from the far end, so a
  // bad start of the row cannot decide alone.
  for (int32_t i = 0; i < k / 2; ++i)
    parabola_through(n - 1 - i, n - 1 - i - k, n - 1 - i - 2 * k, &quads_[i], &slopes_[i], &intercepts_[i]);
  {
    double ta;
    float tb, tc;
    pick(&ta, &tb, &tc);
    try_candidate(ta, tb, tc);
  }
  const int32_t picks[3] = {0, n / 6, n / 4};
  for (int32_t t : picks)
    for (int32_t u : picks)
      for (int32_t v : picks) {
        double ta;
        float tb, tc;
        parabola_through(t, u, v, &ta, &tb, &tc);
        try_candidate(ta, tb, tc);
      }
  // The stored error comes from quadratic_error(), so it depends on threshold and does not compare
  // directly with the error of a line fit.
  store(a, b, c, e);
  *out_a = a;
  *out_b = b;
  *out_c = c;
}
