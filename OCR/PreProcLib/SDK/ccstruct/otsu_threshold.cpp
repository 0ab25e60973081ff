/*
 * Finds, for every channel of an interleaved rectangle, the value that best splits its pixels in
 * two, and a polarity naming the side with fewer pixels. Each channel is counted into one reused
 * histogram, which is then split by comparing the means of the two sides. A channel holding a
 * single value has no split and keeps -1. When no channel is lopsided enough, only the most
 * lopsided one gets a polarity, so a returned array has at least one entry that is not -1.
 */
#include "ccstruct/otsu_threshold.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"

void channel_histogram(const uint8_t* channel, int channel_count, int row_stride, int left, int top, int width,
                       int height, int* histogram) {
  if (!histogram) return;
  memset(histogram, 0, sizeof(int) * kHistogramSize);
  if (!channel || channel_count <= 0) return;
  // The rectangle is not clipped here, so it must lie inside the image.
  for (int r = top; r < top + height; ++r) {
    const uint8_t* p = channel + static_cast<int64_t>(r) * row_stride + static_cast<int64_t>(left) * channel_count;
    for (int x = 0; x < width; ++x, p += channel_count) ++histogram[*p];
  }
}

int otsu_split(const int* histogram, int* total, int* lower) {
  int64_t n = 0;
  double sum = 0;
  for (int v = 0; v < kHistogramSize; ++v) {
    n += histogram[v];
    sum += static_cast<double>(v) * histogram[v];
  }
  int best = -1;
  int64_t best_lower = 0;
  double best_score = 0;
  int64_t a = 0;
  double s = 0;
  for (int t = 0; t < kHistogramSize - 1; ++t) {
    a += histogram[t];
    s += static_cast<double>(t) * histogram[t];
    // An empty side would divide by zero, so values below the first used one are skipped and the
    // loop ends once all counts are at or below t.
    if (a == 0) continue;
    if (a == n) break;
    double low_mean = s / static_cast<double>(a);
    double high_mean = (sum - s) / static_cast<double>(n - a);
    double d = high_mean - low_mean;
    double score = static_cast<double>(a) * static_cast<double>(n - a) * (d * d);
    // Strictly greater, so the lowest of equal scores wins: 10 pixels at 50 and 10 at 200 score
    // alike for t = 50 to 199 and give 50.
    if (best < 0 || score > best_score) {
      best = t;
      best_score = score;
      best_lower = a;
    }
  }
  if (total) *total = static_cast<int>(n);
  if (lower) *lower = static_cast<int>(best_lower);
  return best;
}

int otsu_channel_thresholds(const uint8_t* pixels, int channel_count, int row_stride, int left, int top, int width,
                            int height, int** thresholds, int** polarities) {
  if (thresholds) *thresholds = nullptr;
  if (polarities) *polarities = nullptr;
  if (channel_count <= 0 || !thresholds || !polarities) return ENGINE_OK;
  int* t_out = static_cast<int*>(malloc(sizeof(int) * channel_count));
  int* p_out = static_cast<int*>(malloc(sizeof(int) * channel_count));
  if (!t_out || !p_out) {
    free(t_out);
    free(p_out);
    return ENGINE_NO_MEMORY;
  }
  bool clear = false;
  int candidate = -1;
  int64_t candidate_majority = -1;
  bool candidate_minority_low = false;
  int histogram[kHistogramSize];
  for (int c = 0; c < channel_count; ++c) {
    t_out[c] = -1;
    p_out[c] = -1;
    channel_histogram(pixels ? pixels + c : nullptr, channel_count, row_stride, left, top, width, height, histogram);
    int total = 0, lower = 0;
    int t = otsu_split(histogram, &total, &lower);
    if (lower <= 0 || lower >= total) continue;
    t_out[c] = t;
    // Of 100 pixels, 80 at or below t give polarity 0 and 20 give 1; 40 only make the channel a
    // candidate with a majority of 60.
    if (lower > 0.75 * total) {
      p_out[c] = 0;
      clear = true;
    } else if (lower < 0.25 * total) {
      p_out[c] = 1;
      clear = true;
    } else {
      int64_t majority = lower > total - lower ? lower : total - lower;
      if (majority > candidate_majority) {
        candidate = c;
        candidate_majority = majority;
        candidate_minority_low = lower < total / 2.0;
      }
    }
  }
  if (!clear) {
    if (candidate >= 0)
      p_out[candidate] = candidate_minority_low ? 1 : 0;
    else
      p_out[0] = 1;
  }
  *thresholds = t_out;
  *polarities = p_out;
  return ENGINE_OK;
}
