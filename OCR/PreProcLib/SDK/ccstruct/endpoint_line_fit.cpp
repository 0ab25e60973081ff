/*
 * Fits a line by scoring chords between a few points at each end of the list and keeping the one
 * with the lowest score. fit() owns the distance array, and chord_error() refills it for each
 * chord, so no distance carries over to the next candidate.
 */
#include "ccstruct/endpoint_line_fit.h"

#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/statistics.h"

namespace {

int compare_int64(const void* a, const void* b) {
  int64_t x = *static_cast<const int64_t*>(a), y = *static_cast<const int64_t*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

}  // namespace

// Each cross product is the distance from the chord times the chord's length, so dividing the
// square by length2 at the end gives a squared distance. For the chord (0,0)-(10,0) and the point
// (5,2), cross is 20 and 400 / 100 gives 4.
double ENDPOINT_LINE_FIT::chord_error(ICOORD start, ICOORD end, int64_t* distances) {
  int64_t dx = static_cast<int64_t>(end.x) - start.x;
  int64_t dy = static_cast<int64_t>(end.y) - start.y;
  int32_t n = 0;
  SLINK* p = points.first();
  if (!p) return 0;
  do {
    const ICOORD& q = static_cast<ICOORDELT*>(p)->pos;
    int64_t cross = dx * (q.y - start.y) - dy * (q.x - start.x);
    distances[n++] = cross < 0 ? -cross : cross;
    p = p->next;
  } while (p != points.first());
  int32_t index = choose_nth_item_sorted(3 * n / 4, distances, n, sizeof(int64_t), compare_int64);
  double d = static_cast<double>(distances[index]);
  double length2 = static_cast<double>(dx * dx + dy * dy);
  return length2 > 0 ? d * d / length2 : 0;
}

// An empty list yields two zero points, error 0 and ENGINE_OK. When the work array cannot be had,
// the outputs stay untouched.
int ENDPOINT_LINE_FIT::fit(ICOORD* start, ICOORD* end, double* error) {
  ICOORD s(0, 0), e(0, 0);
  double err = 0;
  int32_t n = points.length();
  if (n == 1) {
    s = e = static_cast<ICOORDELT*>(points.first())->pos;
  } else if (n == 2) {
    s = static_cast<ICOORDELT*>(points.first())->pos;
    e = static_cast<ICOORDELT*>(points.last)->pos;
  } else if (n >= 3) {
    int64_t* distances = static_cast<int64_t*>(malloc(sizeof(int64_t) * n));
    if (!distances) return ENGINE_NO_MEMORY;
    const ICOORDELT* elements[6];
    SLINK* p = points.first();
    for (int i = 0; i < 3; ++i, p = p->next) elements[i] = static_cast<ICOORDELT*>(p);
    // End candidates from the last point backwards, so that among equal
    // chords the longest one is taken first.
    p = points.first();
    for (int32_t i = 0; i < n - 3; ++i) p = p->next;
    // With 10 points, slots 5, 4 and 3 receive points 7, 8 and 9.
    for (int i = 5; i >= 3; --i, p = p->next) elements[i] = static_cast<ICOORDELT*>(p);
    double best = -1;
    for (int a = 0; a < 3; ++a)
      for (int b = 3; b < 6; ++b) {
        // Below six points the two ends overlap, so the same element can stand on both sides. The
        // test compares elements, not coordinates.
        if (elements[a] == elements[b]) continue;
        double score = chord_error(elements[a]->pos, elements[b]->pos, distances);
        if (best < 0 || score < best) {
          best = score;
          s = elements[a]->pos;
          e = elements[b]->pos;
        }
      }
    free(distances);
    err = best > 0 ? sqrt(best) : 0;
  }
  if (start) *start = s;
  if (end) *end = e;
  if (error) *error = err;
  return ENGINE_OK;
}
