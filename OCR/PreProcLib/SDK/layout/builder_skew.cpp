// Middle phases of the line-and-block builder: skew, small marks attached to
// their lines, side-by-side lines merged, bands of small debris removed.
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/box_rotation.h"
#include "layout/builder_internal.h"
#include "layout/line_block_builder.h"
#include "layout/line_baseline.h"
#include "layout/line_gutters.h"

// Rebuilds a line's box, height range, node count and last_node from the deskewed boxes of its
// nodes. The two flags choose which averages are refreshed too, so a caller can keep a mean height
// or stroke taken earlier. An empty list gives zero counts and leaves last_node and both averages
// as they were.
void recompute_line_from_deskewed(LAYOUT_LINE* line, bool mean_height, bool stroke) {
  BOX16 box;
  int32_t count = 0, max_h = 0, min_h = 0;
  int64_t heights = 0;
  double strokes = 0;
  for (LAYOUT_NODE* p = line->first_node; p; p = p->next_in_line) {
    box += p->deskewed_box;
    const int32_t h = box_height0(p->deskewed_box);
    if (count == 0 || h > max_h) max_h = h;
    if (count == 0 || h < min_h) min_h = h;
    heights += h;
    strokes += p->stroke_width;
    ++count;
    line->last_node = p;
  }
  line->box = box;
  line->max_height = max_h;
  line->min_height = min_h;
  line->node_count = count;
  if (mean_height && count) line->mean_height = static_cast<int32_t>(heights / count);
  if (stroke && count) line->deskewed_stroke_width = strokes / count;
}

namespace {

// Estimates one slope for the whole region from its fitted lines and, if it is clear enough, turns
// the box of each linked node by it. Returns 2 when the work arrays can't be allocated, otherwise
// 1, whether or not anything was rotated.
int deskew(LINE_BUILDER* b) {
  const int32_t n = b->line_count;
  float* slopes = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(n > 0 ? n : 1)));
  int32_t* weights = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n > 0 ? n : 1)));
  if (!slopes || !weights) {
    free(slopes);
    free(weights);
    return 2;
  }
  const int32_t blobs = b->region->blob_count > 0 ? b->region->blob_count : 1;
  const double mean5 = 5 * (b->stroke_sum / blobs);
  int32_t fitted = 0;
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    // Stacked columns give no slope, so the arrays fill by fitted, not by i. These lines are still
    // rotated below with the rest.
    if (line->stacked_column) continue;
    float slope = 0, intercept = 0;
    fit_lines_slope(b->instance, &slope, &intercept, &line, 1, b->upside_down, mean5);
    slopes[fitted] = slope;
    weights[fitted] = line->node_count;
    ++fitted;
  }
  // Without a fitted line there is no plain estimate (0 / 0): no rotation.
  float kp = 0, kw = 0;
  if (fitted > 0) {
    float plain = 0, weighted = 0;
    for (int32_t i = 0; i < fitted; ++i) {
      plain += slopes[i];
      weighted += slopes[i] * static_cast<float>(weights[i]);
    }
    // Slopes 0.004 and 0.002 on lines of 30 and 10 nodes, in a region of 40 blobs, give kp = 0.003
    // and kw = 0.14 / 40 = 0.0035. The weighted sum is divided by the region's blob count, not by
    // the sum of weights, so blobs outside the fitted lines pull kw towards zero.
    kp = plain / static_cast<float>(fitted);
    kw = weighted / static_cast<float>(blobs);
  }
  free(slopes);
  free(weights);
  // Both estimates must exceed 1.5 units per 1000, so one long line or many short ones can't cause
  // a rotation alone. The smaller magnitude is then used, 0.003 in the example above.
  if (fitted > 0 && fabsf(kp) > 0.0015f && fabsf(kw) > 0.0015f) {
    const float k = fabsf(kp) > fabsf(kw) ? kw : kp;
    const float root = sqrtf(1 + k * k);
    // A unit vector for the angle opposite to the slope; dividing by root keeps the rotation from
    // scaling the boxes.
    const float vector[2] = {1 / root, -k / root};
    for (int32_t i = 0; i < n; ++i) {
      LAYOUT_LINE* line = b->lines[i];
      for (LAYOUT_NODE* p = line->first_node; p; p = p->next_in_line) {
        // Rotation starts from the blob's own box, so an earlier deskewed box doesn't add to the
        // angle.
        p->deskewed_box = p->blob->box;
        rotate_box_in_page(&p->deskewed_box, vector, b->page_width, b->page_height);
      }
      const double stroke = line->deskewed_stroke_width;
      recompute_line_from_deskewed(line, true, false);
      line->deskewed_stroke_width = stroke;
    }
  }
  // Needed even without a rotation: the later passes stop scanning at the first line out of reach
  // and so depend on the order.
  b->sort_lines();
  return 1;
}

// Lets each line take over small neighbours that fall in a window around it. An absorbed line
// stays in the array with a null first_node until compact_lines, so indexes stay valid during the
// scans.
void attach_small_lines(LINE_BUILDER* b) {
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* l = b->lines[i];
    if (!l->first_node) continue;
    // The window is widened by fractions of the mean height: with m = 20 it gains 17 on the left,
    // 16 on the right and 10 above and below. It is fixed before the scans, so an attached mark
    // doesn't extend the reach to further marks.
    const int32_t m = l->mean_height;
    BOX16 window = l->box;
    window.left = static_cast<int16_t>(window.left - static_cast<int32_t>(0.85 * m));
    window.right = static_cast<int16_t>(window.right + static_cast<int32_t>(0.8 * m));
    window.bottom = static_cast<int16_t>(window.bottom - m / 2);
    window.top = static_cast<int16_t>(window.top + m / 2);
    const double limit = 3 * l->mean_stroke_width;
    // Scans upwards, since top is the larger coordinate, and ends at the first line starting at or
    // above the window. The second loop does the same downwards.
    for (int32_t j = i + 1; j < b->line_count && b->lines[j]->box.bottom < window.top; ++j)
      attach_small_line(b->instance, l, b->lines[j], window, 2, limit);
    for (int32_t j = i - 1; j >= 0 && b->lines[j]->box.top >= window.bottom; --j)
      attach_small_line(b->instance, l, b->lines[j], window, 2, limit);
  }
  // attach_small_line leaves box and heights stale, so they are rebuilt here, before the lines are
  // sorted again. The mean height is kept from before, so the small marks don't lower it.
  for (int32_t i = 0; i < b->line_count; ++i)
    if (b->lines[i]->first_node) recompute_line_from_deskewed(b->lines[i], false, true);
  b->compact_lines();
  b->sort_lines();
}

// Tries to merge each line with those that overlap it vertically and returns the number of merges
// across a positive gap, or 0 when count_gaps is off. The box of l grows with each merge, which
// can bring further lines into reach of the same scan.
int32_t side_by_side_pass(LINE_BUILDER* b, int32_t gap_limit, bool count_gaps) {
  int32_t merges = 0;
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* l = b->lines[i];
    if (!l->first_node) continue;
    // Half the stroke width, held between 1 and 3, is the baseline tolerance passed to the merge:
    // a stroke of 4 allows 2.
    double s = 0.5 * l->mean_stroke_width;
    s = s < 1 ? 1 : (s > 3 ? 3 : s);
    auto attempt = [&](LAYOUT_LINE* other) {
      // The gap must be taken before the merge, which widens the box of l. Lines spanning 100..200
      // and 210..300 give 210 - 200 = 10; overlapping lines give a negative value and aren't
      // counted.
      const int32_t g = (l->box.left > other->box.left ? l->box.left : other->box.left) -
                        (l->box.right < other->box.right ? l->box.right : other->box.right);
      if (merge_side_by_side_lines(b->instance, l, other, gap_limit, 1.0, s) == 1 && g > 0 && count_gaps) {
        ++merges;
        ++b->gap_histogram[g < 499 ? g : 499];
      }
    };
    for (int32_t j = i + 1; j < b->line_count && l->first_node && b->lines[j]->box.bottom < l->box.top; ++j)
      attempt(b->lines[j]);
    for (int32_t j = i - 1; j >= 0 && l->first_node && l->box.bottom < b->lines[j]->box.top; --j)
      attempt(b->lines[j]);
  }
  return merges;
}

// Runs one pass without a gap limit and, if that gave enough samples, a second one limited by the
// median gap it measured.
void merge_side_by_side(LINE_BUILDER* b) {
  const int32_t merges = side_by_side_pass(b, 0, true);
  if (merges > 40) {
    int32_t sum = 0, median = 0;
    // Finds the first bin at which the running sum passes half the merges: with 50 merges, the bin
    // that brings the sum to 26 or more.
    for (; median < 500; ++median) {
      sum += b->gap_histogram[median];
      if (2 * sum > merges) break;
    }
    // The limit affects only the link distance test of merge_side_by_side_lines, where 0 switches
    // that test off. The second pass can still find new pairs because the first one changed boxes,
    // stroke widths and heights.
    if (median >= 3) side_by_side_pass(b, median - 1 > 0 ? median - 1 : 0, false);
  }
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    if (!line->first_node) continue;
    BOX16 box;
    for (LAYOUT_NODE* p = line->first_node; p; p = p->next_in_line) box += p->deskewed_box;
    line->box = box;
  }
  b->compact_lines();
  b->sort_lines();
}

// Removes the first entry for gone and closes the hole. The distance and both relation codes must
// move with the pointer, as they share its index, and the order is kept because the attach tests
// look at the first three neighbours.
void unlink_neighbour(LAYOUT_NODE* holder, const LAYOUT_NODE* gone) {
  for (int32_t i = 0; i < holder->neighbour_count && i < kLayoutMaxNeighbours; ++i) {
    if (holder->neighbours[i] != gone) continue;
    for (int32_t j = i; j + 1 < holder->neighbour_count && j + 1 < kLayoutMaxNeighbours; ++j) {
      holder->neighbours[j] = holder->neighbours[j + 1];
      holder->neighbour_distances[j] = holder->neighbour_distances[j + 1];
      holder->relation_codes[0][j] = holder->relation_codes[0][j + 1];
      holder->relation_codes[1][j] = holder->relation_codes[1][j + 1];
    }
    --holder->neighbour_count;
    holder->neighbours[holder->neighbour_count] = nullptr;
    holder->neighbour_distances[holder->neighbour_count] = 0;
    return;
  }
}

// Takes small debris out of long lines in two stages: a height histogram marks the lines to split,
// then their low nodes are unlinked and their blobs handed to small_parts. Returns 2 if the
// histograms can't be allocated, otherwise 1.
int remove_small_parts(LINE_BUILDER* b) {
  if (b->cjk || !b->small_parts) return 1;
  int32_t tallest = 0;
  for (int32_t i = 0; i < b->line_count; ++i)
    if (b->lines[i]->max_height > tallest) tallest = b->lines[i]->max_height;
  if (tallest < 1) return 1;
  // Sized for the tallest line, so one pair of arrays serves every line; the extra slot holds the
  // height equal to the maximum.
  const size_t size = static_cast<size_t>(tallest) + 1;
  int32_t* counts = static_cast<int32_t*>(calloc(size, sizeof(int32_t)));
  int64_t* areas = static_cast<int64_t*>(calloc(size, sizeof(int64_t)));
  if (!counts || !areas) {
    free(counts);
    free(areas);
    return 2;
  }
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    line->small_part_split = 0;
    const int32_t bw = box_width0(line->box), bh = box_height0(line->box);
    // Only lines with at least 20 nodes and a box at least ten times as wide as high are examined.
    if (line->node_count <= 19 || bh <= 0 || static_cast<float>(bw) / static_cast<float>(bh) < 10) continue;
    const int32_t h_max = line->max_height, half = h_max / 2;
    for (int32_t h = 0; h <= h_max; ++h) counts[h] = 0, areas[h] = 0;
    for (LAYOUT_NODE* p = line->first_node; p; p = p->next_in_line) {
      int32_t h = box_height0(p->deskewed_box);
      // Keeps the index inside this line's cleared range even if its stored maximum is lower than
      // a node's box.
      if (h > h_max) h = h_max;
      ++counts[h];
      areas[h] += static_cast<int64_t>(box_width0(p->deskewed_box)) * h;
    }
    int64_t small_area = 0, large_area = 0;
    int32_t small_count = 0, large_count = 0;
    for (int32_t h = 0; h <= h_max; ++h) {
      if (h < half) {
        small_area += areas[h];
        small_count += counts[h];
      } else {
        large_area += areas[h];
        large_count += counts[h];
      }
    }
    // The low nodes must outnumber the others yet cover under a tenth of their area. With h_max =
    // 40, thirty 4 by 4 specks (480) beside fifteen 30 by 40 letters (18000) give 0.027 and 0.5,
    // so the line is split at height 20.
    if (large_area != 0 && small_count != 0 &&
        static_cast<float>(small_area) / static_cast<float>(large_area) < 0.1f &&
        static_cast<float>(large_count) / static_cast<float>(small_count) < 1.0f) {
      line->small_part_split = 1;
      line->small_part_height = half;
    }
  }
  free(counts);
  free(areas);
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    if (!line->small_part_split) continue;
    LAYOUT_NODE* before = nullptr;
    LAYOUT_NODE* p = line->first_node;
    while (p) {
      LAYOUT_NODE* next = p->next_in_line;
      if (box_height0(p->deskewed_box) >= line->small_part_height) {
        before = p;
        p = next;
        continue;
      }
      if (before)
        before->next_in_line = next;
      else
        line->first_node = next;
      p->next_in_line = nullptr;
      p->line = nullptr;
      p->region = nullptr;
      // The node leaves its line for good, so the neighbours it lists must drop their pointers to
      // it, or later neighbour tests would still count it.
      for (int32_t k = 0; k < p->neighbour_count && k < kLayoutMaxNeighbours; ++k)
        if (p->neighbours[k]) unlink_neighbour(p->neighbours[k], p);
      p->neighbour_count = 0;
      b->small_parts->append_element(p->blob);
      --line->node_count;
      p = next;
    }
    line->last_node = before;
  }
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    if (line->first_node && line->node_count != 0) recompute_line_from_deskewed(line, true, false);
  }
  // Compacts in place: k never passes i, so no unread entry is overwritten, and the remaining
  // lines keep their order.
  int32_t k = 0;
  for (int32_t i = 0; i < b->line_count; ++i)
    if (b->lines[i]->first_node && b->lines[i]->node_count != 0) b->lines[k++] = b->lines[i];
  b->line_count = k;
  return 1;
}

}  // namespace

// Runs the phases in their required order: rotation first, as the later tests compare deskewed
// boxes, then small marks, then side-by-side merging, and debris last, when the lines are long
// enough to judge. CJK text skips the rotation. A status other than 1 from the rotation ends the
// run.
int builder_skew_and_merge(LINE_BUILDER* b) {
  if (!b->cjk) {
    int status = deskew(b);
    if (status != 1) return status;
  }
  attach_small_lines(b);
  merge_side_by_side(b);
  return remove_small_parts(b);
}

// Moves all nodes of b into a and returns 1, or changes nothing and returns 0. Only the horizontal
// fit in the window is tested here; the caller's scan covers the vertical one. The box and heights
// of a aren't updated, so the caller must recompute them.
int attach_small_line(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, BOX16 window, int32_t margin,
                      double height_limit) {
  if (!a || !b || a == b || !a->first_node || !b->first_node) return 0;
  if (b->box.left < window.left || b->box.right > window.right) return 0;
  const bool cjk = instance && instance->cjk_mode == 1;
  const double sa = a->mean_stroke_width, sb = b->mean_stroke_width;
  const int32_t db = b->node_count;
  bool twins_path = false;
  if (cjk) {
    if (sb > sa) return 0;
    const int32_t e = static_cast<int32_t>(5 * sb);
    int32_t linked = 0;
    // Counts nodes of b with a near link to a, within five strokes and among the first three
    // neighbours. The halving is in integers: 3 nodes need 1 link, and a single node needs none on
    // this CJK path.
    for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) {
      const int32_t k = n->neighbour_count < 3 ? n->neighbour_count : 3;
      for (int32_t i = 0; i < k; ++i)
        if (n->neighbours[i] && n->neighbours[i]->line == a && n->neighbour_distances[i] <= e) {
          ++linked;
          break;
        }
    }
    if (linked < db / 2) return 0;
  } else {
    // Recognises a level pair of equal marks over a line, such as the two dots of an umlaut. Such
    // a pair skips the height and stroke tests below but must still pass the link test.
    if (db == 2) {
      const int32_t ha = box_height0(a->box), hb = box_height0(b->box);
      const bool a_valid = !a->box.null_box();
      const bool low = a_valid ? hb - 1 <= ha / 2 : hb <= 1;
      const bool above = b->box.bottom >= (a_valid ? a->box.bottom + ha / 2 : a->box.bottom);
      if (low && above) {
        LAYOUT_NODE* p = b->first_node;
        LAYOUT_NODE* q = p->next_in_line;
        bool twins = false, spoiled = false, third = false;
        int32_t d_third = 0;
        for (int32_t i = 0; q && i < p->neighbour_count && i < kLayoutMaxNeighbours; ++i) {
          LAYOUT_NODE* m = p->neighbours[i];
          if (!m) continue;
          const int32_t d = p->neighbour_distances[i];
          if (m == q) {
            const int32_t qh = q->own_box.top - q->own_box.bottom;
            const int32_t pw = p->own_box.right - p->own_box.left, qw = q->own_box.right - q->own_box.left;
            // The marks must be closer than half the height of q, with edges level within 1 and
            // widths within 2.
            if (2 * d < qh && abs(p->own_box.bottom - q->own_box.bottom) <= 1 &&
                abs(p->own_box.top - q->own_box.top) <= 1 && abs(pw - qw) <= 2)
              twins = true;
          } else if (m->line == a) {
            if (a->box.right < b->box.left) spoiled = true;
          } else if (m->line && m->line != b) {
            if (!third || d < d_third) d_third = d;
            third = true;
          }
        }
        // A neighbour in a third line spoils the pair when it is too near: with hb = 6 a distance
        // of 4 is accepted (6 < 8), but 3 is not.
        if (twins && !spoiled && (!third || hb < 2 * d_third)) twins_path = true;
      }
    }
    if (!twins_path) {
      if (b->max_height > height_limit || sb > sa) return 0;
      // When b is much thinner than a, as with strokes 3 and 8 (ratio 2.67) or, at margin 2,
      // strokes 2 and 5, every node of b must prove its tie to a. It needs a near node of a more
      // than twice its height, and must either reach past that node's right edge or sit above it
      // with over 90% of its width covered.
      if ((sb >= 3 && sa / sb > 2) || (sb < 3 && sa - sb > margin)) {
        for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) {
          const int32_t hn = box_height0(n->blob->box);
          bool ok = false;
          const int32_t k = n->neighbour_count < 3 ? n->neighbour_count : 3;
          for (int32_t i = 0; i < k && !ok; ++i) {
            const LAYOUT_NODE* m = n->neighbours[i];
            if (!m || m->line != a || n->neighbour_distances[i] >= 2 * hn) continue;
            const int32_t hm = box_height0(m->blob->box);
            if (!(2 * hn < hm)) continue;
            const BOX16& nb = n->blob->box;
            const BOX16& mb = m->blob->box;
            if (nb.right > mb.right || (mb.top < nb.bottom && 10 * horizontal_overlap(nb, mb) > 9 * box_width0(nb)))
              ok = true;
          }
          if (!ok) return 0;
        }
      }
    }
    const int32_t e = static_cast<int32_t>(5 * sb);
    int32_t linked = 0, f = 0;
    LAYOUT_NODE* m_last = nullptr;
    for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) {
      const int32_t k = n->neighbour_count < 3 ? n->neighbour_count : 3;
      for (int32_t i = 0; i < k; ++i) {
        LAYOUT_NODE* m = n->neighbours[i];
        if (m && m->line == a && m->line != b && n->neighbour_distances[i] <= e) {
          ++linked;
          m_last = m;
          f = n->neighbour_distances[i];
          break;
        }
      }
    }
    if (linked == 0 || linked < db / 2) return 0;
    // A single mark may belong to a third line instead. It is refused if a node s there is about
    // as near, overlaps over 80% of the mark's height, and the linked node of a is under 1.5 times
    // as tall as s: 30 against 24 refuses, 30 against 20 doesn't.
    if (db == 1) {
      LAYOUT_NODE* p = b->first_node;
      const int32_t ph = box_height0(p->deskewed_box);
      const int32_t k = p->neighbour_count < 3 ? p->neighbour_count : 3;
      for (int32_t i = 0; i < k; ++i) {
        const LAYOUT_NODE* s = p->neighbours[i];
        const int32_t d = p->neighbour_distances[i];
        if (!s || s->line == a || s->line == b || d > e || d > f + 1) continue;
        if (p->relation_codes[0][i] > 1) continue;
        if (2 * box_height0(m_last->deskewed_box) < 3 * box_height0(s->deskewed_box) && ph > 0 &&
            static_cast<double>(vertical_overlap(s->deskewed_box, p->deskewed_box)) / ph > 0.8)
          return 0;
      }
    }
  }
  for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) n->line = a;
  LAYOUT_NODE* a_last = a->last_node;
  if (!a_last)
    for (a_last = a->first_node; a_last->next_in_line; a_last = a_last->next_in_line) {
    }
  a_last->next_in_line = b->first_node;
  LAYOUT_NODE* b_last = b->last_node;
  if (!b_last)
    for (b_last = b->first_node; b_last->next_in_line; b_last = b_last->next_in_line) {
    }
  a->last_node = b_last;
  a->node_count += b->node_count;
  // The null head marks b as absorbed; the scans and compact_lines rely on it.
  b->first_node = nullptr;
  return 1;
}

// Joins b to a when gap, strokes, baselines and heights agree, returning 1, or returns 0 with both
// lines unchanged. Tests run in sequence and the first failure ends them, so the relabelling at
// the end is reached only by accepted pairs.
int merge_side_by_side_lines(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t gap_limit,
                             double stroke_tolerance, double baseline_tolerance) {
  if (!a || !b || a == b || !a->first_node || !b->first_node) return 0;
  const bool cjk = instance && instance->cjk_mode == 1;
  const int32_t ha = box_height0(a->box), hb = box_height0(b->box);
  const double sa = a->mean_stroke_width, sb = b->mean_stroke_width;
  const int32_t g = a->box.left < b->box.left ? b->box.left - a->box.right : a->box.left - b->box.right;
  const int32_t h_max = ha > hb ? ha : hb;
  if (g > h_max) return 0;
  if (g > 0 && !cjk && lines_part_at_gutter_in_region(a, b)) return 0;
  const int32_t taller = a->max_height > b->max_height ? a->max_height : b->max_height;
  // Gaps above t need a further check. With h_max = 30 and a tallest node of 20, t is min(27, 25)
  // = 25, so gaps of 26 to 30 are refused if the right line starts on a chain longer than 4 whose
  // gap is about as wide.
  int32_t t = h_max - 3;
  if (static_cast<int32_t>(1.25 * taller) < t) t = static_cast<int32_t>(1.25 * taller);
  if (g > t) {
    LAYOUT_NODE* right = nullptr;
    if (a->box.right < b->box.left) right = b->first_node;
    else if (b->box.right < a->box.left) right = a->first_node;
    if (right) {
      int16_t length = 0;
      const int16_t gap = measure_left_gap_chain(right, &length);
      if (length > 4 && gap + 1 >= g) return 0;
    }
  }
  const double s_lo = sa < sb ? sa : sb, s_hi = sa < sb ? sb : sa;
  bool link_test = false;
  const int32_t h_stroke = sa > sb ? ha : hb;
  // With strokes 4 and 6 and a height of 30 for the heavier line, any gap below 12 passes, since
  // 32 > 30. This skips the baseline and overlap tests but not the height test further down.
  if (g < 3 * s_lo && s_lo > 0 && s_hi / s_lo < 3 && 8 * s_lo > h_stroke) {
    // close lines pass at once
  } else if (cjk) {
    if (fabs(sa - sb) > 4 * stroke_tolerance) return 0;
  } else {
    const int32_t ov = vertical_overlap(a->box, b->box);
    const float v = hb > 0 ? static_cast<float>(ov) / static_cast<float>(hb) : 0.0f;
    const float w = ha > 0 ? static_cast<float>(ov) / static_cast<float>(ha) : 0.0f;
    const double y = fabs(b->baseline_middle - a->baseline_middle);
    const double ds = fabs(sa - sb);
    // Clearly different strokes demand level baselines and a large shared height. Beyond 2.5 times
    // the tolerance, exactly one line must be a single node, and the gap may not exceed a quarter
    // of the lower line.
    if (ds > stroke_tolerance) {
      if (y > baseline_tolerance) return 0;
      const bool tall = a->max_height / sa >= 12 && b->max_height / sb >= 12;
      const float z = tall ? 0.66f : 0.8f;
      if (v < z || w < z) return 0;
      if (ds > 2.5 * stroke_tolerance) {
        if (v < 0.75f || w < 0.75f) return 0;
        if ((a->node_count == 1) == (b->node_count == 1)) return 0;
        if ((ha < hb ? ha : hb) / 4 < g) return 0;
      }
    } else if (y > baseline_tolerance) {
      if (v < 0.66f || w < 0.66f) {
        // small is the line with the smaller overlap share, which is the one with the taller box.
        // It gets the looser 0.55 limit if that box is much taller than its tallest node, for
        // example 28 in a box of 40 (0.7).
        const LAYOUT_LINE* small = v < w ? b : a;
        const float share = v < w ? v : w;
        const int32_t hs = small == a ? ha : hb;
        if (!(ha > 0 && hb > 0 && !a->box.null_box() && !b->box.null_box() &&
              static_cast<double>(small->max_height) / hs < 0.75 && share >= 0.55f))
          return 0;
      }
      link_test = true;
    }
  }
  // Measures the difference in tallest nodes in units of both strokes. A quotient of 6.5 rounds to
  // 7 and is refused, while CJK truncates it to 6 and accepts it.
  const double quotient = abs(b->max_height - a->max_height) / (sa + sb);
  const int32_t rounded = cjk ? static_cast<int32_t>(quotient) : static_cast<int32_t>(floor(quotient + 0.5));
  if (rounded > 6) return 0;
  if (link_test) {
    const int32_t d = lines_min_link_distance(a, b);
    // With strokes of 4 and a gap limit of 5, a link distance of 13 is refused: it exceeds 12.4,
    // and 5 + 3 < 13.
    if (d > 1.55 * (sa + sb) && gap_limit != 0 && gap_limit + 3 < d) return 0;
  }
  for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) n->line = a;
  LAYOUT_NODE* b_last = b->first_node;
  while (b_last->next_in_line) b_last = b_last->next_in_line;
  LAYOUT_NODE* a_last = a->first_node;
  while (a_last->next_in_line) a_last = a_last->next_in_line;
  // The lists are joined whole, not interleaved, and the one whose first node lies further left
  // goes first.
  if (b->first_node->own_box.left < a->first_node->own_box.left) {
    b_last->next_in_line = a->first_node;
    a->first_node = b->first_node;
    a->last_node = a_last;
  } else {
    a_last->next_in_line = b->first_node;
    a->last_node = b_last;
  }
  a->box += b->box;
  const int32_t total = a->node_count + b->node_count;
  // Weighted by node count, so it must precede the update of node_count: 10 nodes at 4 and 30 at 6
  // give 5.5. The baseline of a isn't refitted, so further merges in the same pass compare against
  // the old one.
  if (total > 0) a->mean_stroke_width = (sa * a->node_count + sb * b->node_count) / total;
  a->node_count = total;
  if (b->max_height > a->max_height) a->max_height = b->max_height;
  b->first_node = nullptr;
  return 1;
}
