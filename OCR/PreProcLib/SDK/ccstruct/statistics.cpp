/*
 * Counts integer values in a bucket array and derives averages, percentiles, peaks and clusters
 * from it, picks the nth item of an array, and fits lines or parabolas from running sums. A
 * histogram needs a successful init or set_range before add has any effect; the queries then read
 * the same counts, range and total. Values outside the range land in the end buckets and still
 * enter the total. Methods that replace the counts obtain the new array before freeing the old
 * one, so a failed allocation leaves the old data in place.
 */
#include "ccstruct/statistics.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/serialise.h"

HISTOGRAM::~HISTOGRAM() { release(); }

// Leaves range and total as they were. The null pointer is what the other methods test for, and it
// makes a second release do nothing.
void HISTOGRAM::release() {
  free(counts_);
  counts_ = nullptr;
}

int HISTOGRAM::reallocate_range(int32_t low, int32_t high) {
  // The width is taken in 64 bits because high - low can exceed int32, as with -2000000000 to
  // 2000000000. calloc supplies the zero counts that must go with total_ = 0.
  auto* fresh = static_cast<int32_t*>(calloc(static_cast<size_t>(int64_t(high) - low), sizeof(int32_t)));
  if (!fresh) return ENGINE_NO_MEMORY;
  free(counts_);
  counts_ = fresh;
  range_low_ = low;
  range_high_ = high;
  total_ = 0;
  return ENGINE_OK;
}

int HISTOGRAM::init(int32_t low, int32_t high) {
  // An empty or reversed range becomes [0, 1), so there is at least one bucket and bucket_of has a
  // valid index to return.
  if (high <= low) {
    low = 0;
    high = 1;
  }
  return reallocate_range(low, high);
}

// A bad range is not an error status: the call returns ENGINE_OK, keeps the old counts and range,
// and only *ok tells that nothing changed.
int HISTOGRAM::set_range(int32_t low, int32_t high, bool* ok) {
  if (ok) *ok = false;
  if (low >= high) return ENGINE_OK;
  int status = reallocate_range(low, high);
  if (status == ENGINE_OK && ok) *ok = true;
  return status;
}

void HISTOGRAM::clear() {
  if (counts_) memset(counts_, 0, sizeof(int32_t) * static_cast<size_t>(range_high_ - range_low_));
  total_ = 0;
}

// Clamps to the end buckets. With range 10 to 20, value 14 gives 4, value 3 gives 0 and value 25
// gives 9. The range must not be empty, which callers ensure by testing counts_ first.
int32_t HISTOGRAM::bucket_of(int32_t value) const {
  if (value < range_low_) return 0;
  if (value >= range_high_) return range_high_ - range_low_ - 1;
  return value - range_low_;
}

void HISTOGRAM::add(int32_t value, int32_t count) {
  if (!counts_) return;
  counts_[bucket_of(value)] += count;
  total_ += count;
}

int32_t HISTOGRAM::pile_count(int32_t value) const { return counts_ ? counts_[bucket_of(value)] : 0; }

// Averages bucket offsets and adds the low end once. One count each at 10 and 13 in a range
// starting at 10 gives 10 + 3 / 2 = 11.5.
float HISTOGRAM::mean() const {
  if (!counts_ || total_ == 0) return static_cast<float>(range_low_);
  int64_t sum = 0;
  for (int32_t i = 0; i < range_high_ - range_low_; ++i) sum += int64_t(i) * counts_[i];
  return range_low_ + static_cast<float>(sum) / total_;
}

// Works on offsets alone, since shifting all values by range_low_ does not change their spread.
// Divides by total_, not by total_ - 1.
float HISTOGRAM::sd() const {
  if (!counts_ || total_ == 0) return 0.0f;
  int64_t sum = 0;
  double sum_sq = 0;
  for (int32_t i = 0; i < range_high_ - range_low_; ++i) {
    sum += int64_t(i) * counts_[i];
    sum_sq += double(i) * i * counts_[i];
  }
  float mean = static_cast<float>(sum) / total_;
  float variance = static_cast<float>(sum_sq / total_) - mean * mean;
  // Rounding can leave a tiny negative variance when the values are all alike, and sqrtf would
  // turn that into NaN.
  return variance > 0 ? sqrtf(variance) : 0.0f;
}

// Finds the point below which the given fraction of the counts lies, treating the counts of a
// bucket as spread evenly over [value, value + 1).
float HISTOGRAM::ile(float fraction) const {
  int32_t size = range_high_ - range_low_;
  if (!counts_ || size <= 0) return static_cast<float>(range_low_);
  int32_t target = static_cast<int32_t>(fraction * total_);
  // The target is held within 1 to total_, so fraction 0 leads to the first filled bucket rather
  // than to the start of the range. With a total of 0 it ends at 0 and the next test returns the
  // low end.
  if (target <= 0) target = 1;
  if (target > total_) target = total_;
  if (target <= 0) return static_cast<float>(range_low_);
  int32_t sum = 0, i = 0;
  for (; i < size; ++i) {
    sum += counts_[i];
    if (sum >= target) break;
  }
  if (i == size) i = size - 1;
  if (counts_[i] == 0) return static_cast<float>(range_low_ + i + 1);
  // Steps back from the bucket's upper edge by the share of its counts beyond the target. Four
  // counts at 5 in a range from 0, fraction 0.5: target 2, sum 4, so 6 - 2 / 4 = 5.5.
  return range_low_ + (i + 1) - static_cast<float>(sum - target) / counts_[i];
}

// Uses the same target as ile but returns the bucket's value without interpolating. With a total
// of 0 the target falls to 0, and the first comparison already returns range_low_.
int32_t HISTOGRAM::ile_bucket(float fraction) const {
  int32_t size = range_high_ - range_low_;
  if (!counts_ || size <= 0) return range_low_;
  int32_t target = static_cast<int32_t>(fraction * total_);
  if (target <= 0) target = 1;
  if (target > total_) target = total_;
  int32_t sum = counts_[0];
  if (sum >= target) return range_low_;
  int32_t i = 1;
  for (; i < size; ++i) {
    sum += counts_[i];
    if (sum >= target) break;
  }
  if (i == size) i = size - 1;
  return range_low_ + i;
}

// When the interpolated median falls in an empty bucket, returns the midpoint of the nearest
// filled buckets on both sides. One count each at 2 and 7: ile gives 3.0, bucket 3 is empty, the
// walks stop at 2 and 7, and the result is 4.5.
float HISTOGRAM::median() const {
  if (!counts_) return static_cast<float>(range_low_);
  float m = ile(0.5f);
  if (total_ <= 1) return m;
  int32_t v = static_cast<int32_t>(floorf(m));
  if (pile_count(v) > 0 && v >= range_low_ && v < range_high_) return m;
  int32_t below = v, above = v;
  while (below > range_low_ && pile_count(below) == 0) --below;
  while (above < range_high_ - 1 && pile_count(above) == 0) ++above;
  return (below + above) / 2.0f;
}

// The >= lets a later bucket replace an equal one, so ties go to the highest value. If the best
// count is not positive the result is range_low_.
int32_t HISTOGRAM::mode() const {
  if (!counts_) return range_low_;
  int32_t best = 0;
  for (int32_t i = 1; i < range_high_ - range_low_; ++i)
    if (counts_[i] >= counts_[best]) best = i;
  return counts_[best] > 0 ? range_low_ + best : range_low_;
}

// With no filled bucket this returns range_high_ while max_bucket returns range_low_, so over a
// non-empty range the minimum then comes out above the maximum.
int32_t HISTOGRAM::min_bucket() const {
  if (counts_)
    for (int32_t i = 0; i < range_high_ - range_low_; ++i)
      if (counts_[i] != 0) return range_low_ + i;
  return range_high_;
}

int32_t HISTOGRAM::max_bucket() const {
  if (counts_)
    for (int32_t i = range_high_ - range_low_ - 1; i >= 0; --i)
      if (counts_[i] != 0) return range_low_ + i;
  return range_low_;
}

// An empty bucket always qualifies. Otherwise the walk crosses the plateau of equal counts and
// needs a higher count on each side; an end of the range counts as higher. In 5 2 2 4 both middle
// buckets qualify.
bool HISTOGRAM::local_min(int32_t value) const {
  if (!counts_) return false;
  int32_t size = range_high_ - range_low_;
  int32_t at = bucket_of(value);
  if (counts_[at] == 0) return true;
  int32_t lo = at - 1, hi = at + 1;
  while (lo >= 0 && counts_[lo] == counts_[at]) --lo;
  while (hi < size && counts_[hi] == counts_[at]) ++hi;
  bool lower_ok = lo < 0 || counts_[lo] > counts_[at];
  bool upper_ok = hi >= size || counts_[hi] > counts_[at];
  return lower_ok && upper_ok;
}

// Applies a triangular weighting that is not normalised: factor 2 weighs neighbours 1, 2, 1, so a
// lone count of 3 becomes 3, 6, 3 and total_ grows from 3 to 12. Compare counts after smoothing
// only with others smoothed alike.
int HISTOGRAM::smooth(int32_t factor) {
  if (factor <= 1 || !counts_) return ENGINE_OK;
  int32_t size = range_high_ - range_low_;
  // Needs a second array, because each result reads neighbours that must still hold their
  // unsmoothed counts.
  auto* fresh = static_cast<int32_t*>(calloc(static_cast<size_t>(size), sizeof(int32_t)));
  if (!fresh) return ENGINE_NO_MEMORY;
  int64_t total = 0;
  for (int32_t i = 0; i < size; ++i) {
    int64_t value = int64_t(factor) * counts_[i];
    for (int32_t e = 1; e < factor; ++e) {
      if (i - e >= 0) value += int64_t(factor - e) * counts_[i - e];
      if (i + e < size) value += int64_t(factor - e) * counts_[i + e];
    }
    fresh[i] = static_cast<int32_t>(value);
    total += value;
  }
  free(counts_);
  counts_ = fresh;
  total_ = static_cast<int32_t>(total);
  return ENGINE_OK;
}

int32_t HISTOGRAM::top_peak_position() const {
  int32_t size = range_high_ - range_low_;
  if (!counts_ || size <= 2) return 0;
  // Bucket 0 sets the bar without being a peak itself: an inner maximum must at least equal its
  // count. The last bucket cannot be a peak either.
  int32_t best = counts_[0];
  int64_t sum = 0;
  int32_t peaks = 0;
  for (int32_t i = 1; i < size - 1; ++i) {
    if (counts_[i] > counts_[i - 1] && counts_[i] > counts_[i + 1]) {
      if (counts_[i] > best) {
        best = counts_[i];
        sum = i;
        peaks = 1;
      } else if (counts_[i] == best) {
        sum += i;
        ++peaks;
      }
    }
  }
  if (peaks == 0) return 0;
  // Averages the tied peaks and rounds to nearest. Peaks at offsets 3 and 6 give sum 9, then (9 +
  // 1) / 2 = 5. The result is an offset; range_low_ is not added.
  return static_cast<int32_t>(floor((sum + 0.5 * peaks) / peaks));
}

// Moves the counts of each run of 2 to 4 filled buckets onto its fullest one, provided other holds
// nothing at those values. A run 1 3 2 becomes 0 6 0, so total_ stays right. other is read through
// pile_count, so values outside its range see its end buckets.
void HISTOGRAM::concentrate_short_runs(const HISTOGRAM& other) {
  if (!counts_) return;
  int32_t size = range_high_ - range_low_;
  int32_t i = 0;
  while (i < size) {
    if (counts_[i] == 0) {
      ++i;
      continue;
    }
    int32_t start = i;
    while (i < size && counts_[i] != 0) ++i;
    int32_t length = i - start;
    if (length < 2 || length > 4) continue;
    bool other_empty = true;
    for (int32_t k = start; k < i; ++k)
      if (other.pile_count(range_low_ + k) != 0) other_empty = false;
    if (!other_empty) continue;
    int32_t fullest = start;
    int32_t sum = 0;
    for (int32_t k = start; k < i; ++k) {
      sum += counts_[k];
      if (counts_[k] > counts_[fullest]) fullest = k;
    }
    for (int32_t k = start; k < i; ++k) counts_[k] = 0;
    counts_[fullest] = sum;
  }
}

// Extends a cluster both ways from its starting value while the counts do not rise, staying
// strictly within limit of centre. With centre 10 and limit 3 it can reach 8 to 12. The slope test
// reads the full counts, not just the unassigned ones.
void HISTOGRAM::grow_cluster(HISTOGRAM* clusters, int32_t index, int32_t from, float centre, int32_t limit) {
  HISTOGRAM& cluster = clusters[index];
  HISTOGRAM& assigned = clusters[0];
  // Takes only what no cluster holds yet and books it in clusters[0] as well, so a count is not
  // handed out twice.
  auto take = [&](int32_t value) {
    int32_t unassigned = pile_count(value) - assigned.pile_count(value);
    if (unassigned > 0) {
      cluster.add(value, unassigned);
      assigned.add(value, unassigned);
    }
  };
  for (int32_t i = from - 1; limit > centre - i && i >= range_low_; --i) {
    if (pile_count(i + 1) < pile_count(i)) break;
    take(i);
  }
  for (int32_t j = from + 1; limit > j - centre && j < range_high_; ++j) {
    if (pile_count(j - 1) < pile_count(j)) break;
    take(j);
  }
}

// clusters must have maximum + 1 entries: entry 0 tallies everything assigned so far and the
// clusters start at 1. *count is set on failure too, to the number of clusters completed.
int HISTOGRAM::cluster(int32_t maximum, HISTOGRAM* clusters, int32_t* count, int32_t grow_limit,
                       float min_separation, float multiple) {
  if (count) *count = 0;
  if (maximum <= 0 || !counts_ || !clusters || !count) return ENGINE_OK;
  float* centres = static_cast<float*>(calloc(static_cast<size_t>(maximum) + 1, sizeof(float)));
  if (!centres) return ENGINE_NO_MEMORY;
  int32_t found = 0;
  // Clusters the caller has already filled act as seeds and are grown first. Their own counts are
  // not added to clusters[0] here, so the caller must have entered them there.
  while (found < maximum && clusters[found + 1].counts_ && clusters[found + 1].total_ > 0) {
    ++found;
    centres[found] = clusters[found].ile(0.5f);
    grow_cluster(clusters, found, clusters[found].mode(), centres[found], grow_limit);
  }
  int status = ENGINE_OK;
  // Without seeds the tally starts afresh over this range; with seeds it must survive, as it
  // records what they hold.
  if (found == 0) status = clusters[0].reallocate_range(range_low_, range_high_);
  while (status == ENGINE_OK && found < maximum) {
    int32_t best_value = 0, best_count = 0;
    for (int32_t v = range_low_; v < range_high_; ++v) {
      int32_t unassigned = pile_count(v) - clusters[0].pile_count(v);
      // Skipping values that cannot beat the best so far avoids the distance tests, and the strict
      // comparison gives ties to the lowest value.
      if (unassigned <= best_count) continue;
      bool allowed = true;
      float nearest = 0, nearest_distance = -1;
      for (int32_t k = 1; k <= found && allowed; ++k) {
        float distance = fabsf(v - centres[k]);
        if (distance <= min_separation) allowed = false;
        if (nearest_distance < 0 || distance < nearest_distance) {
          nearest_distance = distance;
          nearest = centres[k];
        }
      }
      // Also demands a ratio to the nearest centre. With centre 10 and multiple 1.5, values 7 to
      // 15 are refused while 6 and 16 may start a cluster.
      if (allowed && found > 0 && !(v > multiple * nearest || v < nearest / multiple)) allowed = false;
      if (!allowed) continue;
      best_value = v;
      best_count = unassigned;
    }
    if (best_count <= 0) break;
    ++found;
    HISTOGRAM& fresh = clusters[found];
    status = fresh.reallocate_range(range_low_, range_high_);
    if (status != ENGINE_OK) {
      --found;
      break;
    }
    fresh.add(best_value, best_count);
    clusters[0].add(best_value, best_count);
    grow_cluster(clusters, found, best_value, static_cast<float>(best_value), grow_limit);
    // Growth may be lopsided, so later distance tests use the finished cluster's median instead of
    // its starting value.
    centres[found] = fresh.ile(0.5f);
  }
  free(centres);
  *count = found;
  return status;
}

namespace {

// Quickselect: partitions around a random pivot and continues in the part that holds index.
// Returns the item's position in the reordered array, not its value; offset tracks where part
// begins in that array.
template <typename T>
int32_t choose_nth(int32_t index, T* array, int32_t count, ENGINE_RANDOM& random) {
  if (!array || count <= 0) return 0;
  int32_t offset = 0;
  T* part = array;
  while (count > 1) {
    if (count == 2) {
      if (index > 0) return offset + (part[1] > part[0] ? 1 : 0);
      return offset + (part[1] > part[0] ? 0 : 1);
    }
    if (index < 0) index = 0;
    if (index >= count) index = count - 1;
    int32_t pivot_at = random_below(random, count);
    T pivot = part[pivot_at];
    // Frees slot 0 by moving its item to the pivot's place. The pivot lives in a local until the
    // loop that fills the middle band writes it back, once for each item equal to it.
    part[pivot_at] = part[0];
    // Three-way partition of part[1..count-1] around the pivot.
    int32_t next_lesser = 0, prev_greater = count;
    for (int32_t next_sample = 1; next_sample < prev_greater;) {
      T sample = part[next_sample];
      if (sample < pivot) {
        part[next_lesser++] = sample;
        ++next_sample;
      } else if (sample > pivot) {
        --prev_greater;
        part[next_sample] = part[prev_greater];
        part[prev_greater] = sample;
      } else {
        ++next_sample;
      }
    }
    for (int32_t k = next_lesser; k < prev_greater; ++k) part[k] = pivot;
    if (index < next_lesser) {
      count = next_lesser;
    } else if (index < prev_greater) {
      // Everything in the middle band equals the pivot, so its first position serves for any index
      // within it.
      return offset + next_lesser;
    } else {
      index -= prev_greater;
      part += prev_greater;
      offset += prev_greater;
      count -= prev_greater;
    }
  }
  return offset;
}

}  // namespace

int32_t choose_nth_item(int32_t index, float* array, int32_t count, ENGINE_RANDOM& random) {
  return choose_nth(index, array, count, random);
}

int32_t choose_nth_item_double(int32_t index, double* array, int32_t count, ENGINE_RANDOM& random) {
  return choose_nth(index, array, count, random);
}

// The whole array is sorted, so the item's position is the index itself, returned as passed.
int32_t choose_nth_item_sorted(int32_t index, void* array, int32_t count, size_t size, ENGINE_COMPARE compare) {
  if (count > 0) engine_qsort(array, static_cast<size_t>(count), size, compare);
  return index;
}

void QLSQ::clear() { *this = QLSQ(); }

void QLSQ::add(double x, double y) {
  ++n;
  sum_x += x;
  sum_y += y;
  sum_xx += x * x;
  sum_xy += x * y;
  sum_yy += y * y;
  long double lx = x, ly = y;
  sum_xxx += lx * lx * lx;
  sum_xxy += lx * lx * ly;
  sum_xxxx += lx * lx * lx * lx;
}

// Subtracts exactly the terms add put in, so pass the same x and y as were added. With no points
// left the call is ignored.
void QLSQ::remove(double x, double y) {
  if (n <= 0) return;
  --n;
  sum_x -= x;
  sum_y -= y;
  sum_xx -= x * x;
  sum_xy -= x * y;
  sum_yy -= y * y;
  long double lx = x, ly = y;
  sum_xxx -= lx * lx * lx;
  sum_xxy -= lx * lx * ly;
  sum_xxxx -= lx * lx * lx * lx;
}

// Solves the normal equations from the sums alone. A parabola needs degree 2 or more and at least
// four points; otherwise a line is fitted, and degree 0 gives the mean y. With no points all
// coefficients are 0.
void QLSQ::fit(int degree) {
  a = b = c = 0;
  if (n == 0 || degree < 0) return;
  long double ln = n;
  if (n >= 4 && degree >= 2) {
    long double P = ln * sum_xxx - (long double)sum_xx * sum_x;
    long double Q = ln * sum_xx - (long double)sum_x * sum_x;
    long double denominator = P * P - Q * (ln * sum_xxxx - (long double)sum_xx * sum_xx);
    // Too few distinct x values for a parabola: fall back to the line below.
    if (denominator != 0 && Q != 0) {
      long double la = (P * (ln * sum_xy - (long double)sum_x * sum_y) +
                        Q * ((long double)sum_xx * sum_y - ln * sum_xxy)) / denominator;
      long double lb = (ln * sum_xy + ((long double)sum_xx * sum_x - ln * sum_xxx) * la - (long double)sum_x * sum_y) / Q;
      a = static_cast<double>(la);
      b = static_cast<double>(lb);
      c = (sum_y - a * sum_xx - b * sum_x) / n;
      // A nearly singular system can overflow to infinity or NaN. Then a and b are cleared and the
      // line fit takes over, recomputing c.
      if (isfinite(a) && isfinite(b) && isfinite(c)) return;
      a = b = 0;
    }
  }
  double denominator = n * sum_xx - sum_x * sum_x;
  // All x equal: no slope can be told; keep the mean height.
  b = n > 1 && degree != 0 && denominator != 0 ? (n * sum_xy - sum_y * sum_x) / denominator : 0;
  c = (sum_y - b * sum_x) / n;
}

