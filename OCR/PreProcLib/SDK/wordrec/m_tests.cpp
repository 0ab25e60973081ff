/*
 * Two independent checks, each walking every outline in the list once. The first gathers crossings
 * of the middle row in ring order and compares the two gaps between legs. The second compares the
 * highest points in three vertical bands.
 */
#include "wordrec/m_tests.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

int char_shape_test_228(const sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t,
                        int16_t height, bool long_legs, int16_t* mid_crossing_count) {
  // Cleared first and set again after the walk, so the caller gets the count even when the shape
  // is refused.
  if (mid_crossing_count) *mid_crossing_count = 0;
  const int h = height, y_mid = bottom + h / 2;
  constexpr int kMax = 16;
  int xs[kMax], n = 0;
  bool short_leg = false;
  for (const CHOP_OUTLINE* o = first; o && n < kMax; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      if (!crosses_level(p, y_mid, CROSS_STRICT)) continue;
      // The length of the step, whichever way it runs (the signed value
      // refused every blob: each ring also crosses the middle downward).
      if (long_legs && abs(p->step_y) < h / 2) short_leg = true;
      xs[n++] = interpolate(p->x, y_mid - p->y, p->step_x, p->step_y);
      // Leaves this ring, and the outer condition then ends the search, so the reported count
      // stops at 16.
      if (n == kMax) break;
    }
  if (mid_crossing_count) *mid_crossing_count = static_cast<int16_t>(n);
  if (n != 6 || short_leg) return 0;
  const int g1 = xs[2] - xs[1], g2 = xs[4] - xs[3];
  const int lo = imin(g1, g2), hi = imax(g1, g2);
  if (lo == 0) return 0;  // the ratio has no finite value
  // Gaps of 20 and 23 give 1.15 and pass; 20 and 25 give 1.25 and fail.
  return static_cast<float>(hi) / static_cast<float>(lo) < 1.2f ? 'm' : 0;
}

int char_shape_test_229(const sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t) {
  const int w = width, x13 = left + w / 3, x23 = left + frac(w, 2, 3);
  // A band without points keeps this low start, which makes the left side of the final comparison
  // negative and refuses the blob.
  int tops[3] = {bottom - 100, bottom - 100, bottom - 100};
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    for (const EDGE_POINT* p : ring(o)) {
      int band = p->x < x13 ? 0 : (p->x < x23 ? 1 : 2);
      tops[band] = imax(tops[band], p->y);
    }
  const int lo = imin(tops[0], imin(tops[1], tops[2])), hi = imax(tops[0], imax(tops[1], tops[2]));
  // Tops 100, 105 and 110 above the bottom differ by 10, under the allowed 11; a highest of 112
  // fails.
  return (lo - bottom) * 0.11 > hi - lo ? 'm' : 0;
}
