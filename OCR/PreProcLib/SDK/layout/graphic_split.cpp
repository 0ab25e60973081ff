/*
 * Moves blobs that look like graphics rather than glyphs from a block's list into split_off.
 * split_graphic_blobs fills one BLOB_SHAPE per blob, in list order, and the number of tall blobs
 * picks the test: nesting and overlap from nine on, detailed_test below that. The tests leave
 * their verdict in marked; move_marked then walks list and array in step, so neither may be
 * reordered in between. A list with more than 30 tall blobs is left as it is.
 */
#include "layout/graphic_split.h"

#include <math.h>
#include <stdlib.h>

namespace {

struct BLOB_SHAPE {
  BLOBNBOX* blob;
  int16_t top, bottom, right, left;
  int32_t width, height;
  int32_t ink;
  float fill;
  uint8_t marked;
  int32_t links;
  int32_t nested;
  int32_t container;
};

int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t max32(int32_t a, int32_t b) { return a > b ? a : b; }
int32_t overlap_x(const BLOB_SHAPE& p, const BLOB_SHAPE& q) { return min32(p.right, q.right) - max32(p.left, q.left); }
int32_t overlap_y(const BLOB_SHAPE& p, const BLOB_SHAPE& q) { return min32(p.top, q.top) - max32(p.bottom, q.bottom); }
// Shared borders count as inside, so two equal boxes contain each other.
bool inside(const BLOB_SHAPE& q, const BLOB_SHAPE& p) {
  return q.right <= p.right && q.top <= p.top && q.bottom >= p.bottom && q.left >= p.left;
}
// Ratios whose divisor can be 0 for a flat shape count as 0.
float ratio(float num, float den) { return den > 0 ? num / den : 0.0f; }

// Nesting of every ordered pair, then the ink of strongly overlapping
// pairs that do not nest. Answers the count of nested pairs.
int32_t nest_and_overlap(BLOB_SHAPE* s, int32_t n, double* ink, double* overlap) {
  int32_t pairs = 0;
  for (int32_t j = 0; j < n; ++j)
    for (int32_t k = 0; k < n; ++k)
      if (j != k && inside(s[k], s[j])) {
        // The counters add up over calls, so the records must be fresh. A shape with several
        // containers keeps the one with the highest index.
        ++s[j].nested;
        s[k].container = j;
        ++pairs;
      }
  *ink = 0;
  *overlap = 0;
  for (int32_t i = 0; i < n; ++i) *ink += s[i].ink;
  for (int32_t l = 0; l < n; ++l)
    for (int32_t m = l + 1; m < n; ++m) {
      if (s[m].container == l || s[l].container == m) continue;
      const int32_t ox = overlap_x(s[l], s[m]), oy = overlap_y(s[l], s[m]);
      // Both overlaps must exceed a quarter of the smaller shape's side. The inks of both are
      // added for each pair, so overlap can exceed ink when blobs have several such neighbours.
      if (ox > 0 && oy > 0 && ratio(ox, min32(s[l].width, s[m].width)) > 0.25f &&
          ratio(oy, min32(s[l].height, s[m].height)) > 0.25f)
        *overlap += static_cast<double>(s[l].ink) + s[m].ink;
    }
  return pairs;
}

void mark_all(BLOB_SHAPE* s, int32_t n) {
  for (int32_t i = 0; i < n; ++i) s[i].marked = 1;
}

float ink_ratio(const BLOB_SHAPE& a, const BLOB_SHAPE& b) {
  return ratio(static_cast<float>(min32(a.ink, b.ink)), static_cast<float>(max32(a.ink, b.ink)));
}

void detailed_test(const HISTOGRAM* heights, BLOB_SHAPE* s, int32_t n, int32_t median, int32_t tall) {
  double ink = 0, overlap = 0;
  nest_and_overlap(s, n, &ink, &overlap);
  if (overlap > 0.7 * ink) mark_all(s, n);
  for (int32_t i = 0; i < n; ++i) {
    if (s[i].nested > 2) s[i].marked = 1;
    // A flat shape (height 0) is no bar: outlines are at least a pixel high.
    if (s[i].height > 0 && s[i].width / s[i].height > 4 && s[i].fill > 0.9f) s[i].marked = 1;
  }
  const int32_t quarter = median / 4;
  int32_t side_links = 0, stack_links = 0, all_links = 0;
  for (int32_t a = 0; a < n; ++a) {
    if (s[a].marked) continue;
    for (int32_t b = 0; b < n; ++b) {
      if (s[b].marked) continue;
      BLOB_SHAPE &p = s[a], &u = s[b];
      const int32_t min_h = min32(p.height, u.height), min_w = min32(p.width, u.width);
      const int32_t ovx = overlap_x(p, u), ovy = overlap_y(p, u);
      // gx is the free space between u and the shape p to its right, negative when they overlap.
      // The strict comparison of right edges, and of tops in the other branch, keeps a shape from
      // linking with itself.
      const int32_t gx = p.left - u.right;
      if (gx > -(min_h / 4) && u.right < p.right) {
        const float ry = ratio(ovy, min_h);
        const float hr = ratio(min32(p.height, u.height), max32(p.height, u.height));
        if (!(ry > 0.2f && hr > 0.5f)) continue;
        const int32_t larger = u.height < p.height ? p.height : u.height;
        // With a larger height of 20 the gap must stay under 20, or under 60 when height ratio and
        // vertical overlap are both above 95 percent.
        if (gx >= larger && !(gx < 3 * larger && hr > 0.95f && ry > 0.95f)) continue;
        if (!(ink_ratio(p, u) > 0.15f)) continue;
        const int32_t ax = u.right - max32(u.left, p.left);
        if (!(ax < 1 || ovy <= 0 || ratio(ax, min_w) <= 0.25f || ry <= 0.25f)) continue;
        ++p.links;
        ++u.links;
        // Small shapes still collect links of their own, but a pair enters the totals only if its
        // lower height exceeds a quarter of the median.
        if (min_h > quarter) {
          ++side_links;
          ++all_links;
        }
      } else {
        const int32_t gy = p.bottom - u.top;
        if (!(gy > -(min_w / 4) && u.top < p.top)) continue;
        const float rx = ratio(ovx, min_w);
        if (!(rx > 0.2f)) continue;
        if (!(ratio(min32(p.width, u.width), max32(p.width, u.width)) > 0.5f)) continue;
        if (!(gy < max32(p.width, u.width) || (rx > 0.8f && gy < 2 * max32(p.height, u.height)))) continue;
        if (!(ink_ratio(p, u) > 0.15f)) continue;
        if (!(ovx <= 0 || ovy <= 0 || rx <= 0.25f || ratio(ovy, min_h) <= 0.25f)) continue;
        ++p.links;
        ++u.links;
        if (min_h > quarter) {
          ++stack_links;
          ++all_links;
        }
      }
    }
  }
  if (all_links == 0) {
    // No pair of sufficient height lines up: eight shapes with one tall one are all marked, with
    // two tall ones they are not.
    if (tall < n / 4 || (n <= 4 && tall <= n / 2)) mark_all(s, n);
  } else if (all_links > 1 && side_links == stack_links) {
    // Equal numbers of side and stack links show no reading direction, so the heights decide: a
    // spread beyond a factor of two, or extremes that are both rare in the histogram, marks
    // everything.
    const int32_t floor_h = max32(5, quarter);
    int32_t hmax = -1, hmin = 0;
    for (int32_t i = 0; i < n; ++i) {
      if (s[i].height <= floor_h) continue;
      if (hmax < 0 || s[i].height > hmax) hmax = s[i].height;
      if (hmax < 0 || s[i].height < hmin || hmin == 0) hmin = s[i].height;
    }
    if (hmax > 0 && (ratio(hmin, hmax) < 0.5f || (heights->pile_count(hmax) <= 49 && heights->pile_count(hmin) < 50)))
      mark_all(s, n);
  }
  for (int32_t i = 0; i < n; ++i) {
    const BLOB_SHAPE& p = s[i];
    if (p.nested > 1 || (p.container >= 0 && s[p.container].nested > 1) ||
        (p.links == 0 && p.height >= 2 * median && p.fill < 0.85f) ||
        (p.links == 1 && p.fill > 0.85f && p.height > 2 * median))
      s[i].marked = 1;
  }
  int32_t marked = 0;
  for (int32_t i = 0; i < n; ++i) marked += s[i].marked;
  // A single marked shape among more than five is taken back, and the spreading below is skipped.
  if (marked == 1 && n > 5) {
    for (int32_t i = 0; i < n; ++i) s[i].marked = 0;
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (s[i].marked) continue;
    // A mark set here counts for the shapes after i but not for those already passed, so the
    // result depends on list order.
    for (int32_t j = 0; j < n; ++j)
      if (s[j].marked && overlap_x(s[i], s[j]) > 0 && overlap_y(s[i], s[j]) > 0) {
        s[i].marked = 1;
        break;
      }
  }
}

void move_marked(BLOBNBOX_LIST* list, BLOB_SHAPE* s, int32_t n, BLOBNBOX_LIST* split_off) {
  SLINK_ITERATOR it(list);
  for (int32_t i = 0; i < n; ++i) {
    // The iterator steps on after an extraction as well, which keeps it level with s[i].
    if (s[i].marked) split_off->append_element(it.extract());
    it.forward();
  }
}

}  // namespace

int split_graphic_blobs(const HISTOGRAM* heights, BLOBNBOX_LIST* block_list, BLOBNBOX_LIST* split_off) {
  if (!heights || !block_list || !split_off || block_list->is_empty()) return 1;
  const int32_t median = static_cast<int32_t>(heights->median());
  const int32_t n = block_list->length();
  BLOB_SHAPE* s = static_cast<BLOB_SHAPE*>(calloc(static_cast<size_t>(n), sizeof(BLOB_SHAPE)));
  if (!s) return 2;
  int32_t tall = 0, hmax = 0, i = 0;
  for_each_element<BLOBNBOX>(*block_list, [&](BLOBNBOX* b) {
    BLOB_SHAPE& p = s[i++];
    p.blob = b;
    p.top = b->box.top;
    p.bottom = b->box.bottom;
    p.right = b->box.right;
    p.left = b->box.left;
    const bool empty = b->box.right < b->box.left || b->box.top < b->box.bottom;
    p.width = empty ? 0 : p.right - p.left;
    p.height = empty ? 0 : p.top - p.bottom;
    p.ink = static_cast<int32_t>(static_cast<uint32_t>(b->area) << 2) >> 2;  // the signed 30-bit area
    const double area = static_cast<double>(p.width) * p.height;
    // A box without area has no real fill: infinite with ink, otherwise NaN, which fails every
    // fill comparison in detailed_test.
    p.fill = area > 0 ? static_cast<float>(p.ink / area) : (p.ink > 0 ? INFINITY : NAN);
    // calloc left 0 here, which would be a valid index.
    p.container = -1;
    if (p.height > median / 4) ++tall;
    if (p.height > hmax) hmax = p.height;
  });
  if (n == 1) {
    if (2 * median < s[0].height) s[0].marked = 1;
  }
  if (!s[0].marked || n > 1) {
    double ink = 0, overlap = 0;
    if (tall >= 16) {
      // Asks for a giant among small blobs: a tallest height of 205 gives 20, so the median must
      // be 19 or less.
      if (tall <= 30 && static_cast<uint32_t>(median) < static_cast<uint32_t>(hmax) / 10u) {
        const int32_t pairs = nest_and_overlap(s, n, &ink, &overlap);
        if (5 * ink < overlap && n / 2 < pairs) mark_all(s, n);
      }
    } else if (tall >= 9) {
      nest_and_overlap(s, n, &ink, &overlap);
      if (overlap > 0.7f * static_cast<float>(ink)) mark_all(s, n);
    } else {
      detailed_test(heights, s, n, median, tall);
    }
  }
  move_marked(block_list, s, n, split_off);
  free(s);
  return 1;
}
