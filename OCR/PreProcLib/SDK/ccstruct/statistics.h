// Integer histograms, order statistics and quadratic least squares.
#ifndef ENGINE_STATISTICS_H
#define ENGINE_STATISTICS_H

#include <stddef.h>
#include <stdint.h>

#include "cutil/engine_qsort.h"

struct ENGINE_RANDOM;

// Counts for each integer in a half-open range, one int32 per value. Until a range is set, add
// does nothing and pile_count gives 0.
class HISTOGRAM {
 public:
  HISTOGRAM() = default;
  ~HISTOGRAM();
  // The object owns counts_, so a copied pointer would be freed twice.
  HISTOGRAM(const HISTOGRAM&) = delete;
  HISTOGRAM& operator=(const HISTOGRAM&) = delete;

  void release();
  int init(int32_t low, int32_t high);
  int set_range(int32_t low, int32_t high, bool* ok);
  void clear();
  void add(int32_t value, int32_t count);

  float mean() const;
  float sd() const;
  float ile(float fraction) const;
  int32_t ile_bucket(float fraction) const;
  float median() const;
  int32_t mode() const;
  int32_t min_bucket() const;
  int32_t max_bucket() const;
  bool local_min(int32_t value) const;
  int smooth(int32_t factor);
  int cluster(int32_t maximum, HISTOGRAM* clusters, int32_t* count, int32_t grow_limit, float min_separation,
              float multiple);
  // Position (from the low end) of the highest strict local maximum; equal
  // maxima averaged; 0 when none beats bucket 0's count.
  int32_t top_peak_position() const;
  void concentrate_short_runs(const HISTOGRAM& other);

  int32_t range_low() const { return range_low_; }
  int32_t range_high() const { return range_high_; }
  int32_t total() const { return total_; }
  int32_t pile_count(int32_t value) const;  // clamped bucket; 0 without counts
  bool has_counts() const { return counts_ != nullptr; }

 private:
  int reallocate_range(int32_t low, int32_t high);
  int32_t bucket_of(int32_t value) const;
  void grow_cluster(HISTOGRAM* clusters, int32_t index, int32_t from, float centre, int32_t limit);

  int32_t range_low_ = 0;
  // Exclusive: a range of 0 to 10 has ten buckets, 0 to 9.
  int32_t range_high_ = 0;
  // Sum of all buckets; code that writes counts_ directly must keep it in step.
  int32_t total_ = 0;
  // Comes from calloc and must be released with free.
  int32_t* counts_ = nullptr;
};

// Order statistics; the array is reordered. Index clamped to [0, count - 1].
int32_t choose_nth_item(int32_t index, float* array, int32_t count, ENGINE_RANDOM& random);
int32_t choose_nth_item_double(int32_t index, double* array, int32_t count, ENGINE_RANDOM& random);
int32_t choose_nth_item_sorted(int32_t index, void* array, int32_t count, size_t size, ENGINE_COMPARE compare);

// Least squares over points that are not stored, only summed. The coefficients change in fit and
// clear, so call fit after add or remove before reading them.
class QLSQ {
 public:
  void clear();
  void add(double x, double y);
  void remove(double x, double y);
  void fit(int degree);

  int32_t count() const { return n; }
  double get_a() const { return a; }
  double get_b() const { return b; }
  double get_c() const { return c; }

 private:
  int32_t n = 0;
  // Coefficients of y = a * x * x + b * x + c; a is 0 for a line.
  double a = 0, b = 0, c = 0;
  double sum_x = 0, sum_y = 0, sum_xx = 0, sum_xy = 0, sum_yy = 0;
  // Higher powers outgrow double quickly: x = 5000 gives 6.25e14 for the fourth power, and fifteen
  // such points pass 2^53. Long double helps where it is wider.
  long double sum_xxx = 0, sum_xxy = 0, sum_xxxx = 0;
};

#endif
