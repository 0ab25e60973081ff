#include "wordrec/outline_measures.h"

#include <cmath>
#include <stdint.h>

#include "ccstruct/seg_records.h"

namespace {

// Sum of the step lengths of the ring, accumulated in T (the two perimeter
// measures differ only in their precision).
template <typename T>
T step_length_sum(const CHOP_OUTLINE* outline) {
  const EDGE_POINT* p0 = outline ? outline->first_point : nullptr;
  if (!p0) return 0;
  T sum = 0;
  const EDGE_POINT* p = p0;
  do {
    // 64 bits: two steps of -32768 would pass the 32-bit range.
    int64_t squares = int64_t(p->step_x) * p->step_x + int64_t(p->step_y) * p->step_y;
    sum += std::sqrt(static_cast<T>(squares));
    p = p->next_point;
  } while (p != p0);
  return sum;
}

}  // namespace

float char_shape_test_238(const CHOP_OUTLINE* outline) {
  const EDGE_POINT* p0 = outline ? outline->first_point : nullptr;
  if (!p0) return 0.0f;
  float sum = 0.0f;
  // Terms for P1 .. Pn-2 with their successors: stop when the successor is P0.
  for (const EDGE_POINT* p = p0->next_point; p != p0 && p->next_point != p0; p = p->next_point) {
    const EDGE_POINT* q = p->next_point;
    int32_t ax = static_cast<int16_t>(p->x - p0->x), ay = static_cast<int16_t>(p->y - p0->y);
    int32_t bx = static_cast<int16_t>(q->x - p0->x), by = static_cast<int16_t>(q->y - p0->y);
    sum += static_cast<float>(ax * by - ay * bx);
  }
  return sum * 0.5f;
}

float char_shape_test_240(const CHOP_OUTLINE* outline) {
  const EDGE_POINT* p0 = outline ? outline->first_point : nullptr;
  if (!p0 || p0->next_point->next_point == p0 || p0->next_point == p0) return 0.0f;
  const float x0 = p0->x, y0 = p0->y;
  // The first edge is P0's stored vector, standing for P1 - P0.
  float ax = p0->step_x, ay = p0->step_y;
  float sum = 0.0f;
  for (const EDGE_POINT* q = p0->next_point->next_point; q != p0; q = q->next_point) {
    float bx = static_cast<float>(q->x) - x0, by = static_cast<float>(q->y) - y0;
    sum += ax * by - ay * bx;
    ax = bx;
    ay = by;
  }
  return sum * 0.5f;
}

double outline_step_length(const CHOP_OUTLINE* outline) { return step_length_sum<double>(outline); }

float char_shape_test_239(const CHOP_OUTLINE* outline) { return static_cast<float>(outline_step_length(outline)); }

float char_shape_test_242(const CHOP_OUTLINE* outline) { return step_length_sum<float>(outline) * 0.5f; }
