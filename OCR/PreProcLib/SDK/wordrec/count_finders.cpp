// Stroke-count split finders of 'M' and 'm': crossings of a few lines and
// long vertical edges instead of profiles.
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

bool long_vertical(const EDGE_POINT* p, int16_t H) { return p->step_x == 0 && abs(p->step_y) >= H / 2; }

// Two outlines: the small one is the second when the first starts at the
// blob's left.
const CHOP_OUTLINE* small_outline(const CHOP_OUTLINE* first, int16_t L) {
  // Exactly two outlines are required; one, or three and more, give null and the callers reject
  // the blob.
  if (!first || !first->next_outline || first->next_outline->next_outline) return nullptr;
  return first->box_left == L ? first->next_outline : first;
}

}  // namespace

uint8_t char_shape_test_41(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (!first || B + H > 200) return 0;
  const int32_t ym = B + H / 2, yq = B + H / 4;
  int32_t a[16], b[16];
  int32_t na = 0, nb = 0;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_lower_closed(p->y, n->y, ym)) {
      // Counting goes on past the 16 stored values, so the sort below has to limit itself to what
      // was kept.
      if (na < 16) a[na] = (p->x + n->x) / 2;
      ++na;
    }
    if (crosses_lower_closed(p->y, n->y, yq)) {
      if (nb < 16) b[nb] = (p->x + n->x) / 2;
      ++nb;
    }
  });
  if (na < 2 || nb < 2) return 0;
  sort_values(a, a + std::min(na, 16));
  sort_values(b, b + std::min(nb, 16));
  // After sorting, entries 0 and 1 are the two sides of the leftmost stroke. g starts at its right
  // side, which must lie within 3/7 of the width, and then moves on by a third of the mean stroke
  // width: strokes of 12 and 12 add 4.
  int32_t g = std::max(a[1], b[1]);
  if (g > L + (3 * W) / 7) return 0;
  g += ((a[1] - a[0]) + (b[1] - b[0])) / 6;
  // t lies halfway between the leftmost stroke's right side and the blob's right end.
  const int32_t t = (L + W + (a[1] + b[1]) / 2) / 2;
  int32_t i = 0, j = 0, lowest = 1000, q = L + W + 100;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if ((p->x > g) != (n->x > g)) {
      ++i;
      lowest = std::min(lowest, (p->y + n->y) / 2);
    }
    if ((p->x > t) != (n->x > t)) ++j;
    if (p->x > g) q = std::min<int32_t>(q, p->x);
  });
  // Column g must cut a single stroke lying in the top third, a bridge between the parts, while
  // column t must meet more than one stroke. The cut goes 2 left of the first point beyond g.
  if (i != 2 || j <= 3 || lowest < B + (2 * H) / 3) return 0;
  if (column) *column = static_cast<int16_t>(q - 2);
  return 1;
}

uint8_t char_shape_test_42(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H) {
  const CHOP_OUTLINE* small = small_outline(first, L);
  if (!small) return 0;
  if (small->box_right > L + W / 3 || small->box_top > B + H / 2) return 0;
  // The small outline's box needs an area of at least H * H / 8, so 800 for H = 80.
  if ((small->box_right - small->box_left) * (small->box_top - small->box_bottom) < (H * H) / 8) return 0;
  int32_t verticals = 0, leftmost = 1 << 30;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    if (!long_vertical(p, H)) return;
    ++verticals;
    leftmost = std::min<int32_t>(leftmost, p->x);
  });
  // The long verticals must leave room at the left, more than 0.3 of the width, where the small
  // outline lies.
  return verticals == 7 && leftmost - L > 0.3 * W;
}

uint8_t char_shape_test_43(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  const CHOP_OUTLINE* small = small_outline(first, L);
  if (!small || small->box_right > L + W / 3 || small->box_top > B + H / 2) return 0;
  const int32_t f = (small->box_left + small->box_right) / 2;
  int32_t i = 0, j = 0;
  int32_t e[5];
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_column(p, n, f)) ++i;
    if (long_vertical(p, H)) {
      if (j < 5) e[j] = p->x;
      ++j;
    }
  });
  if (j != 5 || (i != 4 && i != 6)) return 0;
  sort_values(e, e + 5);
  // The first two verticals must be close together, as the sides of one stroke: at 40 and 50 with
  // the last at 100, the gap 10 is below (100 - 50) / 4 = 12. The cut is then their middle, 45.
  if (e[0] - L < 0.3 * W || e[1] - e[0] >= (e[4] - e[1]) / 4) return 0;
  const int16_t m = static_cast<int16_t>(static_cast<int16_t>(e[0] + e[1]) / 2);
  // Column m may be cut only twice, so the split passes through a single stroke.
  int32_t at_m = 0;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) { at_m += crosses_column(p, n, m); });
  if (at_m != 2) return 0;
  if (column) *column = m;
  return 1;
}
