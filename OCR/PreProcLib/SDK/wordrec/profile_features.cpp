#include "wordrec/profile_features.h"

#include <math.h>
#include <string.h>

#include "wordrec/shape_frame.h"

namespace {

inline int clamp_entry(int i) { return i < 0 ? 0 : (i > kProfileEntries - 1 ? kProfileEntries - 1 : i); }
inline void lower_to(int32_t* e, int i, int v) {
  if (v < e[i]) e[i] = v;
}

// Walks the bins b1 .. b2 inclusive of one profile (in-range bins only),
// or the single clamped entry when the step stays in one bin.
template <typename Value>
void profile_step(int32_t* e, int offset, int b1, int b2, int single, Value value) {
  if (b1 == b2) {
    lower_to(e, clamp_entry(b1 + offset), single);
    return;
  }
  // Only bins of the profile are written; a box that does not hold the
  // ring leaves bins far outside it, which are skipped without a walk.
  const int lo = b1 < b2 ? b1 : b2, hi = b1 < b2 ? b2 : b1;
  for (int b = lo < 0 ? 0 : lo; b <= hi && b < kProfileBins; ++b) lower_to(e, offset + b, value(b));
}

// The part (along * step) / span of a step, through 64 bits: bins of a
// ring far outside the box make the factors large.
inline int part(int step, int along, int span) {
  if (along >= -65535 && along <= 65535) return (step * along) / span;  // fits 31 bits for a 16-bit step
  return static_cast<int>((static_cast<int64_t>(step) * along) / span);
}

// Nearest bin of a quotient: halves upward, through double as the record's
// producers round.
inline int bin_of(double q) { return static_cast<int>(q + 0.5); }

void count_step(int32_t* c, int offset, int b1, int b2) {
  if (b1 == b2) {
    ++c[clamp_entry(offset + b1)];
    return;
  }
  // Entries offset + b1, offset + b1 +- 1, ... up to offset + b2 excluded;
  // indices beyond the array fall on its first or last entry.
  const int64_t from = static_cast<int64_t>(offset) + b1, to = static_cast<int64_t>(offset) + b2;
  const int64_t lo = b2 > b1 ? from : to + 1, hi = b2 > b1 ? to - 1 : from;
  if (lo < 0) c[0] += static_cast<int32_t>((hi < 0 ? hi : -1) - lo + 1);
  if (hi > kProfileEntries - 1)
    c[kProfileEntries - 1] += static_cast<int32_t>(hi - (lo > kProfileEntries - 1 ? lo : kProfileEntries) + 1);
  for (int64_t i = lo < 0 ? 0 : lo; i <= hi && i < kProfileEntries; ++i) ++c[i];
}

struct ProjectionFrame {
  int left, bottom, width, height;
  int row_div, col_div, diag_div;
  float cosv, sinv;
  int row(int y) const { return bin_of((y - bottom) * 63 / row_div); }
  int col(int x) const { return bin_of((x - left) * 63 / col_div); }
  int diag(int x, int y) const {
    float v = (static_cast<float>(x - left) * cosv + static_cast<float>(y - bottom) * sinv) * 63.0f /
              static_cast<float>(diag_div);
    return bin_of(v);
  }
  int anti(int x, int y) const {
    float v = (static_cast<float>(x - left) * cosv + static_cast<float>(height - (y - bottom)) * sinv) * 63.0f /
              static_cast<float>(diag_div);
    return bin_of(v);
  }
};

// Divides the vector by its Euclidean length; a length of 0 leaves zeros.
void unit_of(const float* in, float* out, int n) {
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += static_cast<double>(in[i]) * in[i];
  double len = sqrt(sum);
  for (int i = 0; i < n; ++i) out[i] = len > 0 ? static_cast<float>(in[i] / len) : 0.0f;
}

}  // namespace

void profile_unit_groups(const float* source, float* target) {
  for (int g = 0; g < kProfileGroups / 8; ++g) unit_of(source + 8 * g, target + 8 * g, 8);
}

void accumulate_outline_profiles(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left16, int16_t bottom16,
                                 int16_t width16, int16_t height16, int32_t* e, int32_t* c) {
  if (!outline || !e || !c) return;
  const int left = left16, bottom = bottom16, width = width16, height = height16;
  const int row_div = imax(height - 1, 1), col_div = imax(width - 1, 1);
  auto row_bin = [&](int y) { return ((y - bottom) * kProfileBins) / row_div; };
  auto col_bin = [&](int x) { return ((x - left) * kProfileBins) / col_div; };
  for (const EDGE_POINT* p : ring(outline)) {
    const int px = p->x, py = p->y, sx = p->step_x, sy = p->step_y;
    const int r1 = row_bin(py), r2 = row_bin(py + sy);
    const int k1 = col_bin(px), k2 = col_bin(px + sx);
    const int dx = px - left, dy = py - bottom;
    profile_step(e, 0, r1, r2, dx, [&](int r) { return dx + part(sx, r - r1, r2 - r1); });
    profile_step(e, 64, k1, k2, height - dy, [&](int k) { return height - dy - part(sy, k - k1, k2 - k1); });
    profile_step(e, 128, r1, r2, width - dx, [&](int r) { return width - dx - part(sx, r - r1, r2 - r1); });
    profile_step(e, 192, k1, k2, dy, [&](int k) { return dy + part(sy, k - k1, k2 - k1); });
  }
  ProjectionFrame f;
  f.left = left;
  f.bottom = bottom;
  f.width = width;
  f.height = height;
  f.row_div = imax(height + 1, 1);
  f.col_div = imax(width + 1, 1);
  float len = sqrtf(static_cast<float>(width) * width + static_cast<float>(height) * height);
  f.diag_div = imax(1, static_cast<int>(len + 1));
  f.cosv = len > 0 ? width / len : 0.0f;
  f.sinv = len > 0 ? height / len : 0.0f;
  for (const EDGE_POINT* p : ring(outline)) {
    const int px = p->x, py = p->y, nx = px + p->step_x, ny = py + p->step_y;
    count_step(c, 0, f.row(py), f.row(ny));
    count_step(c, 64, f.col(px), f.col(nx));
    count_step(c, 128, f.diag(px, py), f.diag(nx, ny));
    count_step(c, 192, f.anti(px, py), f.anti(nx, ny));
  }
}

void char_shape_test_223(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                         int16_t width, int16_t height, int, BLOB_PROFILE_FEATURES* out) {
  if (!out) return;
  BLOB_PROFILE_FEATURES& f = *out;
  for (int32_t& v : f.edge_distance) v = kProfileNoInk;
  memset(f.crossing_count, 0, sizeof f.crossing_count);
  memset(f.distance_mean, 0, sizeof f.distance_mean);
  memset(f.count_mean, 0, sizeof f.count_mean);
  memset(f.distance_unit, 0, sizeof f.distance_unit);
  memset(f.count_unit, 0, sizeof f.count_unit);
  memset(f.distance_side_unit, 0, sizeof f.distance_side_unit);
  memset(f.count_side_unit, 0, sizeof f.count_side_unit);
  f.width = width;
  f.height = height;
  // A flat or empty box has no proportion (it divided by zero).
  f.aspect = height != 0 ? static_cast<float>(width) / static_cast<float>(height) : 0.0f;
  f.outlines_upper = f.outlines_lower = f.outlines_left = f.outlines_right = f.outline_count = 0;
  const int wdiv = width > 0 ? width : 1, hdiv = height > 0 ? height : 1;
  const int mid_y = bottom + height / 2, mid_x = left + width / 2;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    accumulate_outline_profiles(instance, o, left, bottom, width, height, f.edge_distance, f.crossing_count);
    for (int32_t& v : f.crossing_count) v &= ~1;
    if (f.outline_count < kProfileOutlineMax) {
      int32_t* b = f.outline_boxes[f.outline_count];
      b[0] = ((o->box_right - o->box_left) * 64) / wdiv + 1;
      b[1] = ((o->box_top - o->box_bottom) * 64) / hdiv + 1;
      b[2] = ((o->box_left - left) * 64) / wdiv;
      b[3] = ((o->box_bottom - bottom) * 64) / hdiv;
    }
    ++f.outline_count;
    int cx = (o->box_left + o->box_right) / 2, cy = (o->box_top + o->box_bottom) / 2;
    if (cx < mid_x) ++f.outlines_left;
    else ++f.outlines_right;
    if (cy >= mid_y) ++f.outlines_upper;
    else ++f.outlines_lower;
  }
  for (int32_t& v : f.edge_distance)
    if (v != kProfileNoInk) ++v;
  int inked[kProfileGroups] = {};
  for (int i = 0; i < kProfileEntries; ++i) {
    if (f.edge_distance[i] != kProfileNoInk) {
      f.distance_mean[i / 8] += static_cast<float>(f.edge_distance[i]);
      ++inked[i / 8];
    }
    f.count_mean[i / 8] += static_cast<float>(f.crossing_count[i] / 2);
  }
  for (int g = 0; g < kProfileGroups; ++g) {
    f.distance_mean[g] = inked[g] ? f.distance_mean[g] / static_cast<float>(inked[g]) : 0.0f;
    f.count_mean[g] *= 0.125f;
  }
  unit_of(f.distance_mean, f.distance_unit, kProfileGroups);
  unit_of(f.count_mean, f.count_unit, kProfileGroups);
  profile_unit_groups(f.distance_mean, f.distance_side_unit);
  profile_unit_groups(f.count_mean, f.count_side_unit);
}
