/*
 * Finds which quarter turn a page's text has, the skew left over and a confidence.
 * estimate_page_orientation prunes the blobs, takes the dominant neighbour direction of their
 * centres, and turns the blobs by it in place. It then measures how sharply the tops and the
 * bottoms of the turned boxes line up. That comparison and the shape votes feed a small state
 * machine, which may add half a turn and sets the confidence. The hole and stem votes read the
 * turned blobs, so they belong after the rotation. Functions that return a status use 1 for
 * success.
 */
#include "textord/page_orientation.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "textord/box_measures.h"
#include "textord/page_text_order.h"
#include "textord/polygon_outline_ops.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

// Tenths of a degree over a full circle; bucket 0 is -180 degrees and bucket 1800 is 0.
constexpr int32_t kAngleBuckets = 3600;
// The smoothing kernel reaches 30 buckets, or 3 degrees, to each side, which makes 61 weights.
constexpr int32_t kKernelHalf = 30;
constexpr double kPi = 3.14159265359;

// Signed length shared by two intervals: zero when they only touch, and minus the gap when they
// are apart. For 0..10 and 15..20 it is -5, so callers test for > 0.
int32_t overlap(int32_t a0, int32_t a1, int32_t b0, int32_t b1) {
  return (a1 < b1 ? a1 : b1) - (a0 > b0 ? a0 : b0);
}

// Visits blob_list only, not the small or noise lists. A return inside f skips one box and does
// not end the walk, so callers that can fail keep a status and test it on entry.
template <typename F>
void for_each_block_box(TO_TEXT_BLOCK_LIST* blocks, F f) {
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    for_each_element<BLOBNBOX>(block->blob_list, [&](BLOBNBOX* b) { f(block, b); });
  });
}

}  // namespace

// Joins each point to its nearest neighbour, counts the join angles in a circular histogram,
// smooths it and returns the angle of the highest value. The peak grows with the number of joins
// that agree, so peaks compare fairly only between sets of similar size. Fewer than two points
// make no joins and give -180 with peak 0.
int dominant_neighbour_angle(const ORIENTATION_POINT* points, int32_t n, float* angle_out, float* peak_out,
                             bool right_pointing, int32_t* steep_count) {
  if ((n > 0 && !points) || n < 0 || !angle_out || !peak_out) return VK_ERR_INVALID_PARAMETER;
  size_t slots = static_cast<size_t>(n > 0 ? n : 1);
  double* angles = static_cast<double*>(malloc(sizeof(double) * slots));
  float* lengths = static_cast<float*>(malloc(sizeof(float) * slots));
  int32_t* histogram = static_cast<int32_t*>(calloc(kAngleBuckets, sizeof(int32_t)));
  double* kernel = static_cast<double*>(malloc(sizeof(double) * (2 * kKernelHalf + 1)));
  double* smoothed = static_cast<double*>(malloc(sizeof(double) * kAngleBuckets));
  // The exits after the allocations go through here, so the five buffers are freed once; free
  // accepts the null ones left by a failed malloc.
  auto finish = [&](int status) {
    free(angles);
    free(lengths);
    free(histogram);
    free(kernel);
    free(smoothed);
    return status;
  };
  if (!angles || !lengths || !histogram || !kernel || !smoothed) return finish(ENGINE_NO_MEMORY);
  // A single point has no neighbour, so joins is either 0 or at least 2. That guarantees that
  // nearest is set before it is used as an index below.
  int32_t joins = n > 1 ? n : 0;
  // Nearest neighbours by a sweep over the points in x order: the search
  // leaves a side once the x distance alone exceeds the best so far, and
  // equal distances keep the point that comes first in the array.
  int32_t* order = joins ? static_cast<int32_t*>(malloc(sizeof(int32_t) * slots)) : nullptr;
  int32_t* rank = joins ? static_cast<int32_t*>(malloc(sizeof(int32_t) * slots)) : nullptr;
  if (joins && (!order || !rank)) {
    free(order);
    free(rank);
    return finish(ENGINE_NO_MEMORY);
  }
  for (int32_t i = 0; i < joins; ++i) order[i] = i;
  std::sort(order, order + joins, [&](int32_t a, int32_t b) {
    return points[a].x < points[b].x || (points[a].x == points[b].x && a < b);
  });
  // rank is the inverse of order: it tells where point i stands in the sweep, so the search can
  // start there and go both ways.
  for (int32_t k = 0; k < joins; ++k) rank[order[k]] = k;
  for (int32_t i = 0; i < joins; ++i) {
    int32_t nearest = -1;
    float best = 0;
    auto consider = [&](int32_t j) {
      float dx = points[j].x - points[i].x, dy = points[j].y - points[i].y;
      float d = dx * dx + dy * dy;
      if (nearest < 0 || d < best || (d == best && j < nearest)) {
        nearest = j;
        best = d;
      }
    };
    for (int32_t k = rank[i] + 1; k < joins; ++k) {
      float dx = points[order[k]].x - points[i].x;
      // The test is strict because a point at exactly the best distance may still win by its lower
      // index; stopping at equality would make the choice depend on the sweep.
      if (nearest >= 0 && dx * dx > best) break;
      consider(order[k]);
    }
    for (int32_t k = rank[i] - 1; k >= 0; --k) {
      float dx = points[i].x - points[order[k]].x;
      if (nearest >= 0 && dx * dx > best) break;
      consider(order[k]);
    }
    const ORIENTATION_POINT& a = points[i];
    const ORIENTATION_POINT& b = points[nearest];
    float dx = b.x - a.x, dy = b.y - a.y;
    // A join has no direction of its own, so A to B and B to A must give one angle. Joins flatter
    // than 45 degrees are made to point right. Steeper ones point up, unless right_pointing asks
    // for the right half plane throughout. Without this, vertical text would split its votes
    // between 90 and -90.
    if (right_pointing || fabsf(dy) < fabsf(dx)) {
      if (a.x >= b.x) {
        dx = a.x - b.x;
        dy = a.y - b.y;
      }
    } else if (a.y >= b.y) {
      dx = a.x - b.x;
      dy = a.y - b.y;
    }
    angles[i] = static_cast<float>(atan2f(dy, dx) * 180.0f) / kPi;
    lengths[i] = sqrtf(best);
  }
  free(order);
  free(rank);
  HISTOGRAM distances;
  int status = distances.init(0, 600);
  if (status != 1) return finish(status);
  // Lengths are cut to whole units for the median, while the length test below uses the exact
  // values.
  for (int32_t i = 0; i < joins; ++i) distances.add(static_cast<int32_t>(lengths[i]), 1);
  float median = distances.median();
  // Counts over all joins, including the long ones that the histogram leaves out, so the count can
  // be compared with the number of points.
  if (steep_count) {
    *steep_count = 0;
    for (int32_t i = 0; i < joins; ++i)
      if (fabs(angles[i]) > 5) ++*steep_count;
  }
  for (int32_t i = 0; i < joins; ++i) {
    // Long joins tend to span gaps between words or lines and say little about the text direction.
    // With a median of 20, a join of 30 stays and one of 31 is dropped.
    if (lengths[i] > 1.5f * median) continue;
    // The cast comes before the multiplication, so angles are counted by whole degrees: 2.7 gives
    // 182 and bucket 1820, -2.7 gives 177 and bucket 1770. Only every tenth bucket is filled, and
    // the smoothing spreads the counts over those between.
    int32_t bucket = static_cast<int32_t>(angles[i] + 180) * 10;
    histogram[((bucket % kAngleBuckets) + kAngleBuckets) % kAngleBuckets] += 1;
  }
  // Gaussian weights with a sigma of 30 buckets (1800 is 2 * 30 * 30), cut off at one sigma. The
  // centre weighs about 0.133 and the ends about 0.081.
  for (int32_t k = 0; k <= 2 * kKernelHalf; ++k)
    kernel[k] = 0.13298076013380652 * exp(-static_cast<double>((k - kKernelHalf) * (k - kKernelHalf)) / 1800.0);
  // The index wraps, so directions near -180 and 180 support each other.
  for (int32_t i = 0; i < kAngleBuckets; ++i) {
    double sum = 0;
    for (int32_t k = 0; k <= 2 * kKernelHalf; ++k)
      sum += histogram[((i - kKernelHalf + k) % kAngleBuckets + kAngleBuckets) % kAngleBuckets] * kernel[k];
    smoothed[i] = sum;
  }
  int32_t p = 0;
  for (int32_t i = 1; i < kAngleBuckets; ++i)
    if (smoothed[i] > smoothed[p]) p = i;
  if (smoothed[p] != 0) {
    // A plateau of equal values: its middle.
    double top = smoothed[p];
    // lo and hi run on unwrapped, below 0 or past the last bucket, so that their mean is right for
    // a plateau across the seam. The length test ends the walk if all buckets are equal.
    int32_t lo = p, hi = p;
    while (hi - lo + 1 < kAngleBuckets && smoothed[(hi + 1) % kAngleBuckets] == top) ++hi;
    while (hi - lo + 1 < kAngleBuckets && smoothed[((lo - 1) % kAngleBuckets + kAngleBuckets) % kAngleBuckets] == top)
      --lo;
    // Halving rounds down for negative sums as well: lo = -3 and hi = 0 give -2, which wraps to
    // bucket 3598.
    int32_t middle = lo + hi >= 0 ? (lo + hi) / 2 : -((-(lo + hi) + 1) / 2);
    p = (middle % kAngleBuckets + kAngleBuckets) % kAngleBuckets;
  } else {
    p = 0;
  }
  *angle_out = static_cast<float>(p - 1800) / 10.0f;
  *peak_out = static_cast<float>(smoothed[p]);
  return finish(1);
}

// For narrow boxes that stand between two neighbours on a line, looks for small boxes just above
// and just below, as the dot of an i would be. below_ratio is the share found below: 7 above and 3
// below give 0.3, and -1 means none were found. Either output may be null.
void dot_position_vote(const BOX16* small, int32_t ns, const BOX16* candidates, int32_t nc, const BOX16* all,
                       int32_t n, int32_t* dots, float* below_ratio) {
  int32_t above = 0, below = 0;
  for (int32_t c = 0; c < nc; ++c) {
    const BOX16& C = candidates[c];
    int32_t w = C.right - C.left, h = C.top - C.bottom;
    bool left = false, right = false;
    for (int32_t i = 0; i < n && !(left && right); ++i) {
      const BOX16& B = all[i];
      bool is_right = B.left > C.right, is_left = B.right < C.left;
      // Skips a side that already has its neighbour, and boxes that overlap the candidate in x,
      // which includes the candidate's own entry in all.
      if ((!is_right || right) && (!is_left || left)) continue;
      int32_t gap = is_right ? B.left - C.right : C.left - B.right;
      // A neighbour may be as far away as twice the candidate's width or its own width, whichever
      // is larger, and must share more than 80% of the candidate's height. This keeps out isolated
      // strokes and boxes of other lines.
      int32_t limit = 2 * w;
      if (!B.null_box() && box_measures::box_width(B) > limit) limit = box_measures::box_width(B);
      int32_t ov = overlap(C.bottom, C.top, B.bottom, B.top);
      if (gap < limit && ov > 0 && 10 * ov > 8 * h) {
        if (is_right) right = true;
        if (is_left) left = true;
      }
    }
    if (!(left && right)) continue;
    // The margin keeps the bands clear of the stroke itself. A box 10 wide from 100 to 140 has m =
    // 5 and looks at 145..165 above and 90..95 below. The lower band is clamped at 0 and may
    // become empty, which then matches nothing.
    int32_t m = w < 4 ? 2 : w / 2;
    int32_t up0 = C.top + m, up1 = C.top + m + 2 * w;
    int32_t b0 = C.bottom - m > 0 ? C.bottom - m : 0;
    int32_t low0 = b0 - m > 0 ? b0 - m : 0, low1 = b0;
    bool dot_above = false, dot_below = false;
    for (int32_t s = 0; s < ns; ++s) {
      const BOX16& S = small[s];
      if (overlap(C.left, C.right, S.left, S.right) <= 0) continue;
      if (overlap(up0, up1, S.bottom, S.top) > 0) dot_above = true;
      if (overlap(low0, low1, S.bottom, S.top) > 0) dot_below = true;
    }
    // A candidate with small boxes on both sides counts once in each total, so dots can exceed the
    // number of candidates.
    above += dot_above;
    below += dot_below;
  }
  if (dots) *dots = above + below;
  if (below_ratio) {
    *below_ratio = -1;
    if (above + below > 0) *below_ratio = 1.0f - static_cast<float>(above) / static_cast<float>(above + below);
  }
}

// Counts blobs whose single hole sits above or below the middle. Blobs with several outlines, no
// hole or more than one hole do not vote. The outputs may be null, and a null block list gives a
// tie.
int loop_position_vote(sdk_instance*, TO_TEXT_BLOCK_LIST* blocks, int32_t* holes_up, int32_t* holes_down) {
  int32_t up = 0, down = 0;
  if (blocks) {
    for_each_block_box(blocks, [&](TO_TEXT_BLOCK*, BLOBNBOX* b) {
      BOX16 outer, hole;
      if (b->outline_blob) {
        const CHAIN_OUTLINE_LIST& list = b->outline_blob->outlines;
        if (list.length() != 1 || list.first_outline()->children.length() != 1) return;
        outer = list.first_outline()->box;
        hole = list.first_outline()->children.first_outline()->box;
      } else if (b->polygon_blob) {
        const OUTLINE_LIST& list = b->polygon_blob->outlines;
        if (list.length() != 1 || list.first_outline()->children.length() != 1) return;
        outer = list.first_outline()->box;
        hole = list.first_outline()->children.first_outline()->box;
      } else {
        return;
      }
      float area =
          static_cast<float>(box_measures::box_width(b->box)) * static_cast<float>(box_measures::box_height(b->box));
      float hole_area =
          static_cast<float>(box_measures::box_width(hole)) * static_cast<float>(box_measures::box_height(hole));
      // Drops empty boxes before the division, and holes under 2% of the box area, which are more
      // likely specks than letter shapes.
      if (!(area > 0) || hole_area / area < 0.02f) return;
      if (!(hole.right <= outer.right && hole.top <= outer.top && outer.left <= hole.left)) return;
      // A hole that reaches into both the top and the bottom third, as in an o, says nothing about
      // up or down. In an outline from 0 to 30, a hole from 4 to 26 is skipped, while one from 12
      // to 26 has its centre at 19, above 15, and counts as up.
      int32_t third = (outer.top - outer.bottom) / 3;
      if (hole.bottom < outer.bottom + third && hole.top > outer.top - third) return;
      int32_t c_out = (outer.bottom + outer.top) / 2, c_hole = (hole.bottom + hole.top) / 2;
      if (c_out < c_hole)
        ++up;
      else if (c_hole < c_out)
        ++down;
    });
  }
  if (holes_up) *holes_up = up;
  if (holes_down) *holes_down = down;
  return up < down ? 1 : up > down ? 0 : -1;
}

// Counts blobs that have long vertical edges on one side of their middle only, as b has on the
// left and d on the right. On a failure the outputs keep their old values.
int stem_side_vote(sdk_instance*, TO_TEXT_BLOCK_LIST* blocks, int32_t* left_stems, int32_t* right_stems) {
  int32_t lefts = 0, rights = 0;
  int status = 1;
  if (blocks) {
    for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
      for_each_element<BLOBNBOX>(block->blob_list, [&](BLOBNBOX* b) {
        // The list walk cannot be left early, so after a failure the remaining blobs are passed
        // over here and the first error is kept.
        if (status != 1) return;
        OUTLINE_LIST made;
        const OUTLINE_LIST* outlines = nullptr;
        if (b->outline_blob) {
          // Chain outlines are first turned into polygons in a list local to this blob; polygon
          // blobs are read directly. Collinear pieces are merged because a stem broken into short
          // edges would miss the minimum length.
          status = approximate_outline_list(&b->outline_blob->outlines, &made, block->block_x_height);
          if (status != 1) return;
          merge_collinear_edges_list(&made);
          outlines = &made;
        } else if (b->polygon_blob) {
          outlines = &b->polygon_blob->outlines;
        } else {
          return;
        }
        BOX16 box;
        for_each_element<OUTLINE>(*outlines, [&](OUTLINE* o) { box += polygon_outline_box(o); });
        // An edge must be two thirds of the blob's height to count as a stem: 20 for a height of
        // 30.
        int32_t min_length = 2 * box_measures::box_height(box) / 3;
        int32_t x0 = (box.left + box.right) / 2;
        int32_t left = 0, right = 0;
        count_vertical_edges(outlines, x0, min_length, &left, &right);
        // Blobs with stems on both sides, or on neither, look alike after half a turn and so give
        // no vote.
        if (left > 0 && right == 0) ++lefts;
        if (left == 0 && right > 0) ++rights;
      });
    });
  }
  if (status != 1) return status;
  if (left_stems) *left_stems = lefts;
  if (right_stems) *right_stems = rights;
  return 1;
}

namespace {

// The figures the up/down decision weighs.
struct ORIENTATION_FACTS {
  // n is the number of blobs left after the cleaning and k the number of those turned. k is
  // smaller when a box has neither kind of outline. uniform counts turned boxes close to the
  // commonest size.
  int32_t n = 0, k = 0, uniform = 0;
  float d = 0, r = 0, peak_top = 0, peak_bottom = 0, peak_max = 0, peak_min = 0, peak_ratio = 0;
  // Joins between neighbouring tops, or bottoms, that slope by more than 5 degrees; few of them
  // mean an even edge.
  int32_t steep_top = 0, steep_bottom = 0, steep_max = 0, steep_min = 0;
};

int32_t min32(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

// Adding 45 before the whole division moves the switch to the halfway point: 44 gives turn 0 and
// skew 44, 45 gives turn 90 and skew -45, and 93 gives turn 90 and skew 3.
void orientation_from_direction(float direction, float* orientation, float* skew) {
  float turn = static_cast<float>(90 * (static_cast<int32_t>(45 + direction) / 90));
  *orientation = turn;
  *skew = direction - turn;
}

// 270 becomes 450 and then 90. fmodf keeps the sign of its input, so a negative angle needs the
// extra full turn: -270 becomes -90 and then 270.
void turn_upside_down(float* orientation) {
  *orientation = fmodf(*orientation + 180.0f, 360.0f);
  if (*orientation < 0) *orientation += 360.0f;
}

// A larger d gives more confidence, and up to 200 blobs score lower than more blobs do. With k =
// 100, d = 20 and a peak ratio of 1.5, y is 10 and the result 70; a ratio of 2.5 gives 85.
int32_t orientation_confidence_table(int32_t k, float d, float peak_ratio, int32_t smax, int32_t smin) {
  int32_t y = static_cast<int32_t>(30 - d), z = static_cast<int32_t>(10 - d);
  bool low_k = k < 201;
  if (d > 30) return low_k ? 90 : 100;
  if (d > 10) {
    if (low_k) return peak_ratio < 2 ? 80 - y : 90 - y / 2;
    if (peak_ratio < 2) return smin != 0 && smax / smin >= 2 ? 100 - y : 95 - y;
    return 100 - y / 2;
  }
  if (d == 10) return -1;
  // Zero is handled before smax / smin is formed. Many steep joins on one edge only are strong
  // evidence: k = 100 and smax = 35 give 15 + 40 = 55. Otherwise the score falls with z: d = 4
  // gives z = 6 and 50 - 30 = 20.
  if (smin == 0) return smax <= k / 5 ? (low_k ? 50 : 70) - 5 * z : min32(smax - k / 5, 30) + (low_k ? 40 : 50);
  if (smax / smin < 4) return (low_k ? 50 : 70) - 5 * z;
  return low_k ? min32((smax / smin - 3) * 10, 30) + 40 : min32((smax / smin - 3) * 10, 20) + 60;
}

// Returns 1 even when the page stays undecided, so callers must look at confidence for -1.
// orientation and skew are set from the centres first; later steps can change orientation by half
// a turn but leave skew alone.
int estimate_page_orientation(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                              int32_t* confidence) {
  if (!instance || !blocks || !orientation || !skew || !confidence) return VK_ERR_INVALID_PARAMETER;
  // Size histogram over the first block's larger side.
  int32_t side = 0;
  // The block's larger side is the range for the blob sizes, since a blob may lie along either
  // side before the page is turned. Without a block it stays 0.
  TO_TEXT_BLOCK* first = blocks->first_block();
  if (first && first->source_block) {
    const BOX16& b = first->source_block->outline.box;
    side = box_measures::box_width(b) > box_measures::box_height(b) ? box_measures::box_width(b)
                                                                    : box_measures::box_height(b);
  }
  HISTOGRAM sizes;
  int status = sizes.init(0, side);
  if (status != 1) return status;

  // Cleaning: boxes no letter can have go, with their blobs.
  ORIENTATION_FACTS f;
  int32_t nc = 0, ns = 0;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    SLINK_ITERATOR it(&block->blob_list);
    for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      int32_t w = box_measures::box_width(b->box), h = box_measures::box_height(b->box);
      // Drops boxes under 10 in both directions, over 500 in either, or at least 11 times as long
      // as wide, such as rules. A box of 8 by 12 stays and one of 30 by 330 goes.
      if (b->box.null_box() || (w < 10 && h < 10) || w > 500 || h > 500 || w >= 11 * h || h >= 11 * w) {
        // The element is taken out of the list before it is destroyed; the pass then goes on with
        // forward().
        destroy_blob_box(static_cast<BLOBNBOX*>(it.extract()));
        continue;
      }
      ++f.n;
      // Counts the tall, narrow boxes, such as 12 by 50, that may be an i. The same test fills the
      // array later and must stay identical, or c could run past the nc slots allocated.
      if (h > 0 && 0.2 < static_cast<double>(w) / h && static_cast<double>(w) / h < 0.3) ++nc;
    }
    // Noise blobs are added to the small ones because a dot may have been put in either list.
    SLINK_ITERATOR small(&block->small_list);
    small.move_to_last();
    small.add_list_after(&block->noise_list);
    ns += block->small_list.length();
  });
  // Nothing left to measure: a normal return with confidence -1, which also keeps the array sizes
  // below above zero.
  if (f.n == 0) {
    *orientation = 0;
    *skew = 0;
    *confidence = -1;
    return 1;
  }

  ORIENTATION_POINT* centres = static_cast<ORIENTATION_POINT*>(malloc(sizeof(ORIENTATION_POINT) * f.n));
  BOX16* boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * f.n));
  BOX16* candidates = nullptr;
  BOX16* smalls = nullptr;
  ORIENTATION_POINT* tops = static_cast<ORIENTATION_POINT*>(malloc(sizeof(ORIENTATION_POINT) * f.n));
  ORIENTATION_POINT* bottoms = static_cast<ORIENTATION_POINT*>(malloc(sizeof(ORIENTATION_POINT) * f.n));
  BOX16* rotated = static_cast<BOX16*>(malloc(sizeof(BOX16) * f.n));
  // The dot vote needs both kinds of box. If either is missing, both pointers stay null, and the
  // decision below reads that as no dot vote being possible.
  if (nc > 0 && ns > 0) {
    candidates = static_cast<BOX16*>(malloc(sizeof(BOX16) * nc));
    smalls = static_cast<BOX16*>(malloc(sizeof(BOX16) * ns));
  }
  auto finish = [&](int result) {
    free(centres);
    free(boxes);
    free(candidates);
    free(smalls);
    free(tops);
    free(bottoms);
    free(rotated);
    return result;
  };
  if (!centres || !boxes || !tops || !bottoms || !rotated || (nc > 0 && ns > 0 && (!candidates || !smalls)))
    return finish(ENGINE_NO_MEMORY);
  int32_t i = 0, c = 0, s = 0;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    for_each_element<BLOBNBOX>(block->blob_list, [&](BLOBNBOX* b) {
      // Boxes, candidates and small boxes are all copied before the rotation, so the dot vote
      // compares them in one coordinate frame.
      boxes[i] = b->box;
      centres[i] = ORIENTATION_POINT{(b->box.left + b->box.right) / 2.0f, (b->box.bottom + b->box.top) / 2.0f};
      ++i;
      int32_t w = box_measures::box_width(b->box), h = box_measures::box_height(b->box);
      if (candidates && h > 0 && 0.2 < static_cast<double>(w) / h && static_cast<double>(w) / h < 0.3)
        candidates[c++] = b->box;
    });
    if (smalls)
      for_each_element<BLOBNBOX>(block->small_list, [&](BLOBNBOX* b) {
        if (s < ns) smalls[s++] = b->box;
      });
  });

  float direction = 0, unused_peak = 0;
  // Steep joins may point up here, so that vertical lines of text give a direction near 90 instead
  // of being spread over both signs.
  status = dominant_neighbour_angle(centres, f.n, &direction, &unused_peak, false, nullptr);
  if (status != 1) return finish(status);
  // Must come before the calls for tops and bottoms, which reuse direction as a scratch output.
  orientation_from_direction(direction, orientation, skew);
  float radians = static_cast<float>(direction * kPi / 180.0);
  // The sine is negated because the blobs are turned back by the direction found, which brings the
  // text lines level.
  FLOAT_POINT rotation{cosf(radians), -sinf(radians)};

  // Turn every component by the detected direction.
  status = 1;
  for_each_block_box(blocks, [&](TO_TEXT_BLOCK*, BLOBNBOX* b) {
    if (status != 1) return;
    BOX16 box;
    if (b->outline_blob) {
      status = b->outline_blob->rotate(rotation);
      if (status != 1) return;
      box = b->outline_blob->bounding_box();
    } else if (b->polygon_blob) {
      b->polygon_blob->rotate(rotation);
      box = b->polygon_blob->bounding_box_recomputed();
    } else {
      return;
    }
    int32_t larger = box_measures::box_width(box) > box_measures::box_height(box) ? box_measures::box_width(box)
                                                                                  : box_measures::box_height(box);
    sizes.add(larger, 1);
    rotated[f.k] = box;
    float mid = (box.left + box.right) / 2.0f;
    tops[f.k] = ORIENTATION_POINT{mid, static_cast<float>(box.top)};
    bottoms[f.k] = ORIENTATION_POINT{mid, static_cast<float>(box.bottom)};
    ++f.k;
  });
  if (status != 1) return finish(status);
  // The lines are level now, so joins are read as pointing right. In upright Latin text more
  // letters rise above the x-height than drop below the baseline, so the bottoms should line up
  // more sharply than the tops.
  status = dominant_neighbour_angle(tops, f.k, &direction, &f.peak_top, true, &f.steep_top);
  if (status == 1) status = dominant_neighbour_angle(bottoms, f.k, &direction, &f.peak_bottom, true, &f.steep_bottom);
  if (status != 1) return finish(status);
  // Counts boxes within 20% of the commonest size: 16 to 24 for a peak at 20. Below 15 the count
  // stays 0 and the tests for an evenly sized page fail.
  int32_t at = sizes.top_peak_position();
  if (at >= 15)
    for (int32_t v = 8 * at / 10; v <= 12 * at / 10 && v < sizes.range_high(); ++v) f.uniform += sizes.pile_count(v);

  const int32_t n = f.n, k = f.k, q = k / 4, u = f.uniform;
  const float pt = f.peak_top, pb = f.peak_bottom;
  const float pmax = pt > pb ? pt : pb, pmin = pt > pb ? pb : pt;
  const float d = fabsf(pt - pb);
  // The difference as a percentage of the lower peak. A lower peak of zero gives infinity or 0
  // instead of a division by zero.
  const float r = pmin > 0 ? d * 100.0f / pmin : (d > 0 ? INFINITY : 0.0f);
  const float peak_ratio = pmin > 0 ? pmax / pmin : INFINITY;
  const int32_t st = f.steep_top, sb = f.steep_bottom;
  const int32_t smax = st > sb ? st : sb, smin = st > sb ? sb : st;
  const int32_t dt = static_cast<int32_t>(d);

  bool hole_ran = false, counts_known = false;
  int32_t g = -1, up = 0, down = 0, left_stems = 0, right_stems = 0;
  // Walks all the blobs, so it runs at most once; g, up and down keep the result for the later
  // steps.
  auto hole_vote = [&] {
    if (hole_ran) return;
    g = loop_position_vote(instance, blocks, &up, &down);
    hole_ran = true;
  };
  auto flip = [&] { turn_upside_down(orientation); };

  // The steps of the decision. No path returns to a step it has left, so the loop ends. result
  // keeps -1 for undecided.
  enum STEP { kStrong, kLines, kJ, kK, kVerdictM, kVerdictL, kStemConfidence, kTable, kDone };
  STEP step = kStrong;
  int32_t result = -1;
  bool flipped = false;

  // On a large page of evenly sized blobs the hole counts are reliable enough to question even a
  // clear difference of peaks, so they are taken up front.
  if (n > 399 && u >= 0.8 * n) {
    hole_vote();
    counts_known = true;
    step = d >= 6.5f && r >= 4 ? kStrong : kLines;
  } else {
    up = down = 0;
    if (d < 6.5f || r < 4) {
      hole_vote();
      step = kLines;
    } else {
      g = -1;
      step = kStrong;
    }
  }
  // Taken once, before the loop; a hole vote run later does not change them. counts_known guards
  // the test that relies on them.
  const int32_t hmin = up < down ? up : down, hmax = up < down ? down : up;

  while (step != kDone) {
    switch (step) {
      // The peaks differ clearly. Borderline cases go on to kLines, near-equal tall peaks are left
      // to the holes, and otherwise the sharper edge is taken as the baseline.
      case kStrong: {
        if ((d < 7 || r < 5) && n > 99 && u >= 0.8 * n) {
          hole_vote();
          step = kLines;
          break;
        }
        bool ratio_rule = hmin * 10 < hmax || (hmax >= 1.5 * hmin && hmin > 0.1 * n);
        if (counts_known && u >= 0.8 * n && hmax > 0.1 * n &&
            ((d < 11 && n > 399 && r < 15 && hmin * 10 < hmax) || (d < 15 && n > 799 && r < 15 && ratio_rule) ||
             (d < 25 && pmin > 150 && r < 8 && n > 799 && hmax > 0.15 * u && ratio_rule))) {
          step = kLines;
          break;
        }
        // Both edges line up about equally well and their steep joins are balanced too, so the
        // peaks cannot tell up from down and the holes decide.
        if (peak_ratio < 1.25f && pmin > 50 &&
            (smax == 0 || (smin != 0 && k > 99 && k / 5 < smax &&
                           static_cast<float>(smax) / static_cast<float>(smin) < 1.5f))) {
          hole_vote();
          int32_t votes;
          if (g == 1) {
            flip();
            votes = down - up;
          } else if (g == -1) {
            if (pb < pt) flip();
            result = 10;
            step = kDone;
            break;
          } else {
            votes = up - down;
          }
          // Each vote weighs more as the peaks differ more: 4 votes at d = 8.2 give 4 * 11 + 10 =
          // 54. The cap holds the result at 75.
          result = min32(votes * (dt + 3), 65) + 10;
          step = result == -1 ? kTable : kDone;
          break;
        }
        if (pb < pt) {
          if (candidates && smalls) {
            float below_ratio = -1;
            // If the peaks are within 20%, dots may overrule them: at most 35% of the dots below
            // means the page already stands upright. A vote not taken, or without dots, leaves -1
            // and the page is turned.
            if (pb / pt > 0.8f) {
              int32_t dots = 0;
              dot_position_vote(smalls, s, candidates, c, boxes, f.n, &dots, &below_ratio);
            }
            if (!(below_ratio != -1 && below_ratio <= 0.35f)) flip();
          } else {
            flip();
          }
        }
        step = kTable;
        break;
      }
      // Weighs the steep joins of the two edges. The paths that lead here have run the hole vote,
      // so g, up and down are valid from this step on.
      case kLines: {
        if (d > 3.5f && k > 29) {
          bool to_h = false;
          if (st == 0) {
            // The tops are all level while over a quarter of the bottoms are steep, so the tops
            // are the real baseline. With k = 100 this takes 26 steep joins.
            if (sb > q) {
              flip();
              result = 65;
              step = kDone;
              break;
            }
            if (sb == 0) {
              step = kJ;
              break;
            }
            to_h = true;
          } else if (sb == 0) {
            if (st > q) {
              result = 65;
              step = kDone;
            } else {
              step = kJ;
            }
            break;
          } else {
            // Both edges have steep joins, so one must have at least three times as many as the
            // other, by whole division, and the confidence is lower.
            if (sb > k / 5 && sb / st >= 3) {
              flip();
              result = 55;
              step = kDone;
              break;
            }
            to_h = true;
          }
          if (to_h && sb != 0 && k / 5 < st && st / sb > 2) {
            result = 55;
            step = kDone;
          } else {
            step = kJ;
          }
          break;
        }
        if (k > 19) {
          step = kJ;
          break;
        }
        // With fewer than 20 blobs and hardly any difference of peaks, the decision goes on only
        // if low holes lead by more than 2, or by at least 2 when there are no high ones.
        // Otherwise the first orientation stays, with confidence 0.
        if (d < 1.5f && !((down - up > 2 || up < 1) && (up != 0 || down > 1))) {
          result = 0;
          step = kDone;
        } else {
          step = kK;
        }
        break;
      }
      case kJ:
        // Over 85% of the joins are steep on both edges, so neither edge follows a line and the
        // peaks mean little.
        if (k > 500 && d < 2.5f && down - up <= 9 && up > 24 && static_cast<float>(st) / k > 0.85f &&
            static_cast<float>(sb) / k > 0.85f) {
          result = 0;
          step = kDone;
        } else {
          step = kK;
        }
        break;
      // Sets the holes against the steep joins, then decides whether the stem vote is worth its
      // cost.
      case kK: {
        if (d > 3.5f && k > 29) {
          if (g == -1) {
            int32_t m = up < 77 ? up / 7 : 10;
            if (m >= up - down && st < 0.6 * sb && sb > q) {
              flip();
              result = 10;
              step = kDone;
              break;
            }
          } else if (g == 1) {
            // Low holes lead by a seventh at most, capped at 10, while the tops are clearly less
            // even than the bottoms. The page is then not turned: down = 70 and up = 62 give m =
            // 10 against a lead of 8.
            int32_t m = down < 77 ? down / 7 : 10;
            if (m >= down - up && sb < 0.6 * st && st > q) {
              step = kVerdictL;
              break;
            }
          }
        }
        int32_t holes = up + down;
        bool excluded = k > 499 || (d < 1 && (k > 299 || d < 0.25f)) || k < 30 ||
                        (smax <= holes && (k > 299 || d < 1.5f || smax <= 0.8 * holes)) || 0.75 * smax <= down;
        // Stems are consulted if the steep joins differ between the edges and the larger count is
        // a fair share of k, with a lower bar for fewer than 300 blobs.
        bool stems = (smin < 0.75 * smax && (q < smax || (k < 300 && k / 6 < smax))) ||
                     (smin >= 0.75 * smax && k <= 299 && smin < smax && (q < smax || k / 6 < smax));
        if (!excluded && stems) {
          status = stem_side_vote(instance, blocks, &left_stems, &right_stems);
          if (status != 1) return finish(status);
          // One side must have over 2.5 times the stems of the other and also a fair share of the
          // blobs, so that a handful of letters cannot turn the page.
          bool dominant = (left_stems > 2.5 * right_stems && left_stems > 0.15 * k && left_stems > 0.2 * u) ||
                          (right_stems > 2.5 * left_stems && right_stems > 0.15 * k && right_stems > 0.2 * u);
          if (k < 300 && d < 1.5f && u >= (2 * n) / 3 && dominant) {
            // More b-like than d-like shapes are expected in upright text; half a turn swaps the
            // sides.
            flipped = left_stems < right_stems;
            if (flipped) flip();
            step = kStemConfidence;
          } else if (smin < 0.75 * smax) {
            flipped = pb < pt;
            if (flipped) flip();
            step = kStemConfidence;
          } else if (g == 1) {
            step = kVerdictM;
          } else if (g == -1) {
            result = 10;
            step = kDone;
          } else {
            step = kVerdictL;
          }
          break;
        }
        if (g == 1) {
          step = kVerdictM;
        } else if (g == -1) {
          if (pb < pt) flip();
          result = 10;
          step = kDone;
        } else {
          step = kVerdictL;
        }
        break;
      }
      case kStemConfidence: {
        // Confidence falls from 70 as the peaks come closer: d = 4 gives 70 - 30 = 40. Below 1 the
        // difference counts double, so d = 0.5 gives 25. A d above 10 makes the term negative and
        // lifts the value over 70.
        auto form_o = [&] {
          return d < 1 ? 70 - static_cast<int32_t>(10 - 2 * d) * 5 : 70 - static_cast<int32_t>(10 - d) * 5;
        };
        // A gentler slope of 4 per step when the stems back the chosen side by more than two to
        // one: d = 4 gives 46 instead of 40.
        auto form_p = [&] {
          if (k < 300 && smin < smax && k / 5 < smax &&
              (flipped ? 2 * left_stems < right_stems : 2 * right_stems < left_stems))
            return 70 - static_cast<int32_t>(10 - d) * 4;
          return form_o();
        };
        int32_t value;
        // Tested first because the next branch divides by smin.
        if (smin == 0) {
          if (smax <= k / 5)
            value = smin >= 0.75 * smax ? form_p() : form_o();
          else
            value = min32(smax - k / 5, 30) + 50;
        } else if (smax / smin < 4) {
          if (smin >= 0.75 * smax)
            value = form_p();
          else
            value = smax <= k / 5 ? form_o() : min32(smax - smin / 2 - k / 5, 30) + 50;
        } else {
          value = min32((smax / smin - 3) * 10, 20) + 60;
        }
        if (value != -1) {
          result = value;
          step = kDone;
        } else if (g == -1) {
          result = 10;
          step = kDone;
        } else {
          step = kVerdictL;
        }
        break;
      }
      case kVerdictM:
      case kVerdictL: {
        int32_t votes;
        // kVerdictM follows the holes and turns the page. kVerdictL leaves it as it is, also when
        // low holes lead narrowly but were overruled, and then uses their lead as the votes.
        if (step == kVerdictM) {
          flip();
          votes = down - up;
        } else {
          votes = g == 1 ? down - up : up - down;
        }
        // Below 50 blobs the votes weigh less and scale with n: n = 40, dt = 3 and 4 votes give 20
        // + 10 + 3 = 33, where a larger page would get 34. Both forms stop at 75.
        int32_t value = n < 50 ? min32((dt + 2) * votes + 10 + (votes * n) / 50, 75) : min32((dt + 3) * votes, 65) + 10;
        if (value == -1) {
          step = kTable;
        } else {
          result = value;
          step = kDone;
        }
        break;
      }
      case kTable:
        result = orientation_confidence_table(k, d, peak_ratio, smax, smin);
        step = kDone;
        break;
      case kDone:
        break;
    }
  }
  *confidence = result;
  return finish(1);
}

// Use this when the blocks are not needed afterwards: the cleanup also runs if the estimate fails,
// but not when an argument is null.
int detect_page_orientation(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* orientation, float* skew,
                            int32_t* confidence) {
  if (!instance || !blocks || !orientation || !skew || !confidence) return VK_ERR_INVALID_PARAMETER;
  int status = estimate_page_orientation(instance, blocks, orientation, skew, confidence);
  cleanup_blocks(blocks);
  return status;
}
