/*
 * Estimates one common slope for the lines and turns their node boxes level. Runs of lines on the
 * same row are fitted together, and their slopes are combined through a weighted mean, a plain
 * mean and a histogram. If the result is large enough, boxes and line measurements are rebuilt and
 * the lines sorted again.
 */
#include "layout/grown_line_skew.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/box_rotation.h"
#include "layout/line_baseline.h"

namespace {

constexpr int32_t kBins = 200;
constexpr float kNoSkew = 0.0015f;

bool skipped(const LAYOUT_LINE* l) { return l->wide_flat || l->stacked_column; }

}  // namespace

// The arguments are not interchangeable: f is not tested for lying wholly below l. With l from 0
// to 50 and f from 46 to 90, 4 units are shared and 40 rise above; 8 * 4 is less than 40, so they
// are separate rows.
bool lines_share_row(const LAYOUT_LINE* l, const LAYOUT_LINE* f) {
  if (!l || !f) return false;
  if (f->box.bottom > l->box.top) return false;
  const int32_t above = f->box.top - l->box.top, shared = l->box.top - f->box.bottom;
  if (above > 0 && shared > 0 && 8 * shared < above) return false;
  const int32_t hl = box_height0(l->box), hf = box_height0(f->box);
  return 4 * std::min(hl, hf) >= std::max(hl, hf);
}

// Bins are a hundredth wide with slope 0 in bin 100; 0.025 falls in bin 102. The negated test also
// sends a NaN to bin 0.
int32_t skew_slope_bin(float slope) {
  const float b = (slope + 1) * 100;
  if (!(b > 0)) return 0;
  if (b > kBins - 1) return kBins - 1;
  return static_cast<int32_t>(b);
}

int estimate_grown_line_skew(sdk_instance* instance, LAYOUT_LINE** lines, int32_t n, double stroke_sum,
                             int32_t node_count, bool upside_down, int width, int height, float* slope) {
  // Stays 0 on the returns before the rotation, which tells the caller that no box was changed.
  if (slope) *slope = 0;
  if (!instance || (!lines && n > 0) || n < 0) return -13;
  if (instance->cjk_mode) return 1;
  if (n == 0) return 1;
  float* slopes = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(n)));
  int32_t* weights = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  if (!slopes || !weights) {
    free(slopes);
    free(weights);
    return 2;
  }
  const double mean5 = node_count > 0 ? 5 * (stroke_sum / node_count) : 0;
  int32_t groups = 0;
  for (int32_t i = 0; i < n;) {
    LAYOUT_LINE* l = lines[i];
    if (!l || skipped(l)) {
      ++i;
      continue;
    }
    // Later lines are compared with the first of the run, not with the one before them.
    int32_t j = i + 1;
    int32_t weight = l->node_count;
    while (j < n && lines[j] && !skipped(lines[j]) && lines_share_row(l, lines[j])) weight += lines[j++]->node_count;
    float k = 0, intercept = 0;
    fit_lines_slope(instance, &k, &intercept, &lines[i], j - i, upside_down, mean5);
    slopes[groups] = k;
    weights[groups] = weight;
    ++groups;
    i = j;
  }
  int32_t hist[kBins] = {};
  double weighted = 0, plain = 0;
  int64_t weight_sum = 0;
  for (int32_t g = 0; g < groups; ++g) {
    hist[skew_slope_bin(slopes[g])] += weights[g];
    weighted += static_cast<float>(weights[g] * slopes[g]);
    plain += slopes[g];
    weight_sum += weights[g];
  }
  free(slopes);
  free(weights);
  if (groups == 0) return 1;
  int32_t peak = -1;
  for (int32_t b = 0; b < kBins; ++b)
    if (peak < 0 ? hist[b] > 0 : hist[b] > hist[peak]) peak = b;
  float kw = static_cast<float>(weighted / (node_count > 0 ? node_count : std::max<int64_t>(1, weight_sum)));
  float kp = static_cast<float>(plain / groups);
  if (peak >= 0 && weight_sum > 0) {
    // If bins peak - 5 to peak + 4 hold over 97 percent of the weight, the peak replaces both
    // means, so outliers lose their pull. Peak 103 gives 0.03.
    int64_t near = 0;
    for (int32_t b = std::max(0, peak - 5); b <= std::min(kBins - 1, peak + 4); ++b) near += hist[b];
    if (static_cast<double>(near) / weight_sum > 0.97) kp = kw = peak / 100.0f - 1;
  }
  if (fabsf(kp) <= kNoSkew || fabsf(kw) <= kNoSkew) return 1;
  // The flatter estimate wins, which keeps the correction cautious.
  const float k = fabsf(kp) > fabsf(kw) ? kw : kp;
  const float norm = sqrtf(1 + k * k);
  // A unit vector, so the boxes are rotated by the opposite angle without being scaled.
  const float vector[2] = {1 / norm, -k / norm};
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l) continue;
    BOX16 box;
    int32_t count = 0, max_h = 0, min_h = 0x7fffffff;
    int64_t sum_h = 0;
    LAYOUT_NODE* last = nullptr;
    for (LAYOUT_NODE* node = l->first_node; node; node = node->next_in_line) {
      // Starts from the blob's own box, so an earlier rotation is not added to this one.
      node->deskewed_box = node->blob ? node->blob->box : BOX16();
      rotate_box_in_page(&node->deskewed_box, vector, width, height);
      box = box.bounding_union(node->deskewed_box);
      const int32_t h = box_height0(node->deskewed_box);
      max_h = std::max(max_h, h);
      min_h = std::min(min_h, h);
      sum_h += h;
      ++count;
      last = node;
    }
    if (count == 0) continue;
    l->box = box;
    l->max_height = max_h;
    l->min_height = min_h;
    l->mean_height = static_cast<int32_t>(sum_h / count);
    l->node_count = count;
    l->last_node = last;
  }
  // Rotation moves the bottoms, so the old order may no longer hold.
  sort_lines_by_bottom(lines, n);
  if (slope) *slope = k;
  return 1;
}
