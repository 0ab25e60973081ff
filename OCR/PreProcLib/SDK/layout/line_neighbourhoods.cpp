/*
 * Turns grown lines into lines with neighbour lists, alternating between merging and relinking.
 * Fragments are merged within a window first; then lists of lines above and below are built,
 * pruned and made mutual, and only after that do the side-by-side and row merges run. The array is
 * kept sorted by bottom because the scans walk outwards from a line and stop at the first one out
 * of reach. A merge empties a line but leaves it in its slot, so loops test first_node and
 * drop_empty closes the holes between stages.
 */
#include "layout/line_neighbourhoods.h"

#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/line_adjacency.h"
#include "layout/line_baseline.h"
#include "layout/line_merge_test.h"
#include "layout/line_merging.h"
#include "layout/line_window_merge.h"
#include "layout/multi_line.h"
#include "layout/row_merging.h"

namespace {

void remove_from(LAYOUT_LINE** list, int32_t* count, const LAYOUT_LINE* x) {
  int32_t k = 0;
  const int32_t n = std::min(*count, kLineStackNeighbours);
  for (int32_t i = 0; i < n; ++i)
    if (list[i] != x) list[k++] = list[i];
  for (int32_t i = k; i < n; ++i) list[i] = nullptr;
  *count = k;
}

// Keeps the order of the remaining lines and clears the tail. The dropped lines are not freed
// here.
int32_t drop_empty(LAYOUT_LINE** lines, int32_t n) {
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i)
    if (lines[i] && lines[i]->first_node) lines[k++] = lines[i];
  for (int32_t i = k; i < n; ++i) lines[i] = nullptr;
  return k;
}

void rebuild_box(LAYOUT_LINE* l) {
  BOX16 box;
  for (const LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line) box = box.bounding_union(x->deskewed_box);
  l->box = box;
}

// Takes the measures afresh from the nodes, in deskewed coordinates. A line without nodes keeps
// its old values.
void rebuild_line(LAYOUT_LINE* l) {
  BOX16 box, core;
  int32_t count = 0, max_h = 0, min_h = 0x7fffffff;
  int64_t sum_h = 0;
  double stroke = 0;
  LAYOUT_NODE* last = nullptr;
  for (LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line) {
    box = box.bounding_union(x->deskewed_box);
    const int32_t h = box_height0(x->deskewed_box);
    max_h = std::max(max_h, h);
    min_h = std::min(min_h, h);
    sum_h += h;
    stroke += x->stroke_width;
    ++count;
    last = x;
  }
  if (count == 0) return;
  const int32_t m = static_cast<int32_t>(sum_h / count);
  for (const LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line) {
    const int32_t h = box_height0(x->deskewed_box);
    // The core box leaves out specks and thin upright strokes. With a mean height of 30, a node 10
    // high is out and one 11 high is in, unless it is at least 11 times as high as wide.
    if (m / 3 < h && h < 11 * box_width0(x->deskewed_box)) core = core.bounding_union(x->deskewed_box);
  }
  l->box = box;
  l->core_box = core;
  l->max_height = max_h;
  l->min_height = min_h;
  l->node_count = count;
  l->last_node = last;
  l->deskewed_stroke_width = stroke / count;
}

// Side-by-side merging of every line with the lines of its row; counts the
// positive gaps of the merges in the histogram when `hist` is given.
int32_t sweep_side_by_side(sdk_instance* instance, LAYOUT_LINE** lines, int32_t n, int32_t width, int32_t gap_limit,
                           int32_t* hist) {
  int32_t counted = 0;
  auto offer = [&](LAYOUT_LINE* a, LAYOUT_LINE* b, double lim) {
    if (!b->first_node || b->wide_flat) return;
    // The gap must be taken before the merge, which changes the box of a. It is negative when the
    // boxes overlap sideways.
    const int32_t gap = std::max(a->box.left, b->box.left) - std::min(a->box.right, b->box.right);
    if (try_merge_lines_horizontally(instance, a, b, gap_limit, width, 1.0, lim) == 1 && hist && gap > 0) {
      ++hist[std::min(gap, kLineGapBins - 1)];
      ++counted;
    }
  };
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* a = lines[i];
    if (!a->first_node || a->wide_flat) continue;
    // Half the mean stroke width, held between 1 and 3: a stroke of 4 gives 2.
    const double lim = std::min(3.0, std::max(1.0, 0.5 * a->mean_stroke_width));
    // Both scans read the box of a on each step, so lines that come into reach through a merge are
    // offered too.
    for (int32_t j = i + 1; j < n && lines[j]->box.bottom < a->box.top; ++j) offer(a, lines[j], lim);
    for (int32_t j = i - 1; j >= 0 && lines[j]->box.top > a->box.bottom; --j) offer(a, lines[j], lim);
  }
  return counted;
}

}  // namespace

int link_grown_line_neighbours(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* n, int32_t working_width,
                               int32_t* gap_histogram) {
  if (!instance || !n || (!lines && *n > 0) || *n < 0) return -13;
  int32_t count = *n;
  // Nodes start without margin chain state, as later joins cut and measure these chains.
  for (int32_t i = 0; i < count; ++i)
    for (LAYOUT_NODE* x = lines[i] ? lines[i]->first_node : nullptr; x; x = x->next_in_line) {
      x->chain_flag = 0;
      x->chain_prev = x->chain_next = x->chain_min_node = nullptr;
      x->chain_length = 0;
      x->chain_min_gap = 0;
    }
  count = drop_empty(lines, count);
  // Window merging.
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_LINE* a = lines[i];
    if (!a->first_node) continue;
    const int32_t h = a->mean_height;
    // One mean height of margin at the sides and half of one above and below. A box from 100 to
    // 500 across and 40 to 70 up, with mean height 20, gives 80 to 520 and 30 to 80. The window
    // stays as it is while the line takes in others.
    const BOX16 window(static_cast<int16_t>(a->box.left - h), static_cast<int16_t>(a->box.bottom - h / 2),
                       static_cast<int16_t>(a->box.right + h), static_cast<int16_t>(a->box.top + h / 2));
    const double limit = 3.0 * a->mean_stroke_width;
    for (int32_t j = i + 1; j < count && lines[j]->box.bottom < window.top; ++j)
      merge_lines_in_window(instance, lines, count, i, j, window, limit, 2, 0);
    for (int32_t j = i - 1; j >= 0 && lines[j]->box.top >= window.bottom; --j)
      merge_lines_in_window(instance, lines, count, i, j, window, limit, 2, 0);
  }
  // Boxes and counts must match the merged nodes before the lines are sorted and compared again.
  for (int32_t i = 0; i < count; ++i) rebuild_line(lines[i]);
  count = drop_empty(lines, count);
  sort_lines_by_bottom(lines, count);
  for (int32_t i = 0; i < count; ++i) line_sort_nodes(lines[i]);
  // Neighbour lines above and below.
  for (int32_t i = 0; i < count; ++i) {
    lines[i]->slope_fitted = 0;
    lines[i]->fit_slope = 0;
    lines[i]->fit_intercept = 0;
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_LINE* l = lines[i];
    l->above_count = l->below_count = 0;
    l->above_link = l->below_link = nullptr;
    const BOX16& nb = l->node_box;
    const int32_t hh = box_height0(nb);
    const int32_t e = nb.null_box() ? 0 : static_cast<int32_t>(1.39 * hh);
    // The count is tested before each append, so a list gets at most 16 entries.
    for (int32_t j = i + 1; j < count && lines[j]->node_box.bottom < nb.top + e && l->above_count <= 15; ++j)
      if (lines[j]->first_node && line_lies_above(instance, l, lines[j])) l->above_lines[l->above_count++] = lines[j];
    if (i > 0) {
      const int32_t b = nb.bottom - e;
      for (int32_t j = i - 1; j >= 0 && l->below_count <= 15; --j) {
        LAYOUT_LINE* m = lines[j];
        if (!m->first_node) continue;
        // The order is by bottom, so a tall line further down may still reach up to b. The scan
        // therefore goes on for two more line heights before it stops: with bottom 100 and height
        // 20, b is 73 and the scan ends at a bottom of 33 or less.
        if (b - 2 * hh >= m->node_box.bottom) break;
        // The lower line is passed first, so here the roles are swapped against the scan above.
        if (b < m->node_box.top && line_lies_above(instance, m, l)) l->below_lines[l->below_count++] = m;
      }
    }
  }
  if (prune_neighbour_lines(lines, count, working_width) != 1) {
    *n = count;
    return 2;
  }
  // Gaps far beyond the page's mean gap are no neighbourhood.
  int64_t gap_sum = 0;
  // Gaps are signed; overlapping boxes lower the mean. The sum is finished before any link is
  // dropped, so the limit is the same for all lines.
  int32_t gaps = 0;
  for (int32_t i = 0; i < count; ++i) {
    const LAYOUT_LINE* l = lines[i];
    for (int32_t k = 0; k < l->above_count; ++k, ++gaps) gap_sum += l->above_lines[k]->box.bottom - l->box.top;
    for (int32_t k = 0; k < l->below_count; ++k, ++gaps) gap_sum += l->box.bottom - l->below_lines[k]->box.top;
  }
  if (gaps >= 9) {
    const int32_t g = static_cast<int32_t>(gap_sum / gaps);
    const int32_t cut = g + 10;
    // Without a positive mean gap no gap is an outlier.
    if (g > 0)
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_LINE* l = lines[i];
        for (int side = 0; side < 2; ++side) {
          LAYOUT_LINE** list = side == 0 ? l->above_lines : l->below_lines;
          int32_t* cnt = side == 0 ? &l->above_count : &l->below_count;
          for (int32_t k = 0; k < *cnt; ++k) {
            const int32_t gap = side == 0 ? list[k]->box.bottom - l->box.top : l->box.bottom - list[k]->box.top;
            // Both limits must be exceeded. At a mean of 4 a gap of 15 goes, being 3.75 times the
            // mean and above 14; at a mean of 2 a gap of 8 stays, as it is not above 12.
            if (!(static_cast<float>(gap) / g > 3.5f && gap > cut)) continue;
            // The lists were filled walking away from l, so the first outlier ends the list, and
            // each link is dropped at both ends.
            for (int32_t d = k; d < *cnt; ++d) {
              LAYOUT_LINE* m = list[d];
              if (side == 0)
                remove_from(m->below_lines, &m->below_count, l);
              else
                remove_from(m->above_lines, &m->above_count, l);
              list[d] = nullptr;
            }
            *cnt = k;
            break;
          }
        }
      }
  }
  link_neighbour_lines_back(lines, count);
  // Back links were appended at the end of the lists, so the order has to be restored.
  for (int32_t i = 0; i < count; ++i) line_sort_neighbours(lines[i]);
  link_lines_to_leftmost_neighbours(lines, count);
  prune_converging_links_below(lines, count);
  for (int32_t i = 0; i < count; ++i) line_sort_neighbours(lines[i]);
  prune_skip_links_above(lines, count);
  // Side by side, then again with the page's typical gap as link limit.
  int32_t local_hist[kLineGapBins];
  int32_t* hist = gap_histogram ? gap_histogram : local_hist;
  // Counting starts from zero, whatever the caller's histogram held.
  memset(hist, 0, sizeof(int32_t) * kLineGapBins);
  const int32_t counted = sweep_side_by_side(instance, lines, count, working_width, 0, hist);
  // With more than 40 counted gaps the limit becomes one less than the median gap. For 41 gaps the
  // running sum must pass 20; if that happens in bin 6, the limit is 5. A limit below 2 is not
  // worth a second sweep. That sweep gets no histogram, so the counts stay those of the first.
  if (counted > 40) {
    int32_t run = 0, b = 0;
    for (; b < kLineGapBins; ++b) {
      run += hist[b];
      if (run > counted / 2) break;
    }
    const int32_t t = b > 0 ? b - 1 : 0;
    if (t >= 2) sweep_side_by_side(instance, lines, count, working_width, t, nullptr);
  }
  link_lines_to_leftmost_neighbours(lines, count);
  for (int32_t i = 0; i < count; ++i)
    if (lines[i]->first_node) rebuild_box(lines[i]);
  count = drop_empty(lines, count);
  sort_lines_by_bottom(lines, count);
  // The direction alternates so that merges can spread both up and down the page. Merging changes
  // boxes, hence the new sort after each sweep.
  for (int sweep = 0; sweep < 4; ++sweep) {
    if (sweep % 2 == 0)
      for (int32_t i = 0; i < count; ++i) merge_neighbour_rows(instance, lines, i, working_width, count);
    else
      for (int32_t i = count - 1; i >= 0; --i) merge_neighbour_rows(instance, lines, i, working_width, count);
    sort_lines_by_bottom(lines, count);
  }
  link_lines_to_leftmost_neighbours(lines, count);
  count = drop_empty(lines, count);
  *n = count;
  return 1;
}
