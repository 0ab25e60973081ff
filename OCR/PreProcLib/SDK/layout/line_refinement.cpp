/*
 * Splits lines that hold unlike nodes and then measures each resulting line. A line of more than
 * five nodes loses one towering node or is cut where the stroke width changes; after that each
 * line is offered to split_multi_line. New lines take the next slots of the caller's array, so it
 * needs prepared line objects beyond the count. Measuring and baseline fitting come last, since
 * they need the final node lists, and may run in parallel bands before the lines are sorted by
 * bottom.
 */
#include "layout/line_refinement.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/line_adjacency.h"
#include "layout/layout_bands.h"
#include "layout/line_baseline.h"
#include "layout/multi_line.h"

namespace {

int32_t blob_height(const LAYOUT_NODE* n) { return n->blob ? box_height0(n->blob->box) : 0; }
float blob_stroke(const LAYOUT_NODE* n) { return n->blob ? n->blob->stroke_width : 0.0f; }

LAYOUT_LINE* open_line(LAYOUT_LINE** lines, int32_t* count, int32_t parent, LAYOUT_NODE* first) {
  // Takes the next slot and raises the count; the slot must already point to a line object.
  LAYOUT_LINE* l = lines[(*count)++];
  l->first_node = first;
  l->parent_index = parent;
  l->wide_flat = 0;
  l->node_box = BOX16();
  LAYOUT_NODE* last = first;
  int32_t n = 0;
  // Each node must point back to its new line, and the walk yields the last node and the count as
  // well.
  for (LAYOUT_NODE* x = first; x; x = x->next_in_line) {
    x->line = l;
    last = x;
    ++n;
  }
  l->last_node = last;
  l->node_count = n;
  return l;
}

// Splits the tallest node off when it towers over the rest; true when done.
bool split_outlier(LAYOUT_LINE** lines, int32_t* count, int32_t index, int32_t* heights, int32_t n) {
  int32_t* sorted = heights + n;  // scratch behind the heights
  memcpy(sorted, heights, sizeof(int32_t) * static_cast<size_t>(n));
  std::sort(sorted, sorted + n);
  int32_t jumps[2] = {-1, -1};
  int32_t njumps = 0;
  for (int32_t i = 0; i + 1 < n; ++i)
    if (sorted[i + 1] - sorted[i] >= 6 && sorted[i + 1] > 2.5 * sorted[i]) {
      if (njumps < 2) jumps[njumps] = i;
      ++njumps;
    }
  // A second, lower jump is allowed for small marks, as in 2, 10, 10, 11, 12, 40, if at least two
  // nodes lie between the jumps. The last jump sits below the top value, so exactly one node has
  // that height.
  const bool outlier =
      (njumps == 1 && jumps[0] == n - 2) || (njumps == 2 && jumps[1] == n - 2 && jumps[0] <= jumps[1] - 2);
  if (!outlier) return false;
  const int32_t tallest = sorted[n - 1];
  LAYOUT_LINE* line = lines[index];
  LAYOUT_NODE* prev = nullptr;
  for (LAYOUT_NODE* x = line->first_node; x; prev = x, x = x->next_in_line) {
    if (blob_height(x) != tallest) continue;
    if (prev)
      prev->next_in_line = x->next_in_line;
    else
      line->first_node = x->next_in_line;
    if (line->last_node == x) line->last_node = prev;
    x->next_in_line = nullptr;
    --line->node_count;
    open_line(lines, count, index, x);
    return true;
  }
  return false;
}

// Cuts a long line where the stroke width changes for good.
void cut_stroke_changes(LAYOUT_LINE** lines, int32_t* count, int32_t index, const float* s, int32_t n, float* fwd,
                        float* bwd, int32_t* flags) {
  for (int32_t i = 0; i < n; ++i) {
    fwd[i] = bwd[i] = 0;
    flags[i] = 0;
  }
  for (int32_t i = 0; i < n - 1; ++i) {
    float best = 1e30f;
    for (int32_t j = i + 1; j <= i + std::min(4, n - 1 - i); ++j) best = std::min(best, fabsf(s[i] - s[j]));
    // The closest of the compared strokes decides, so one odd node nearby does not make a change;
    // differences below 1 count as none.
    fwd[i] = best < 1 ? 0 : best;
  }
  for (int32_t i = 1; i < n; ++i) {
    float best = 1e30f;
    for (int32_t j = i - std::min(4, i); j < i; ++j) best = std::min(best, fabsf(s[i] - s[j]));
    bwd[i] = best < 1 ? 0 : best;
  }
  // Of two adjacent changes the larger survives, and equal ones both stay. The pass works in
  // place, so a value cleared in one step no longer competes in the next.
  for (int32_t i = 0; i + 1 < n; ++i) {
    if (fwd[i] > fwd[i + 1]) fwd[i + 1] = 0;
    if (fwd[i + 1] > fwd[i]) fwd[i] = 0;
    if (bwd[i] > bwd[i + 1]) bwd[i + 1] = 0;
    if (bwd[i + 1] > bwd[i]) bwd[i] = 0;
  }
  // 2 marks the last node before a change, 1 the first node after it, 3 a node unlike both sides.
  // Strokes of twelve times 3 and twelve times 7 give flag 2 at index 11 and flag 1 at index 12.
  for (int32_t i = 0; i < n; ++i) flags[i] = (fwd[i] != 0 ? 2 : 0) + (bwd[i] != 0 ? 1 : 0);
  flags[0] += 1;
  flags[n - 1] += 2;
  // Inside the line a 2 stays only before a 1 and a 1 only after a 2; a lone odd node is no change
  // for good. The values added at both ends keep a cut from isolating the first or last node.
  for (int32_t i = 1; i < n - 1; ++i) {
    if (flags[i] == 2 && flags[i + 1] != 1)
      flags[i] = 0;
    else if (flags[i] == 1 && flags[i - 1] != 2)
      flags[i] = 0;
    else if (flags[i] == 3)
      flags[i] = 0;
  }
  LAYOUT_LINE* cur = lines[index];
  int32_t cur_index = index;
  int32_t piece_start = 0;
  int32_t i = 1;
  for (LAYOUT_NODE* x = cur->first_node ? cur->first_node->next_in_line : nullptr; x; x = x->next_in_line, ++i) {
    // The piece in front must have at least 11 nodes, counted from the last cut. In the example
    // above the cut comes after the twelfth node.
    if (flags[i] != 2 || !x->next_in_line || i - piece_start + 1 < 11) continue;
    LAYOUT_NODE* rest = x->next_in_line;
    x->next_in_line = nullptr;
    cur->last_node = x;
    cur->node_count = i - piece_start + 1;
    // Read before open_line, which raises the count.
    const int32_t new_index = *count;
    cur = open_line(lines, count, cur_index, rest);
    cur_index = new_index;
    piece_start = i + 1;
    // Go on from the new line's first node (a piece of one: no cut there).
    x = rest;
    ++i;
  }
}

// A line's box, heights, widths and strokes from its nodes (their
// deskewed boxes reset to their own), then its baseline fit; its nodes'
// stroke sum in *stroke_total (0 for an empty line).
int settle_line(sdk_instance* instance, LAYOUT_LINE* l, bool upside_down, double* stroke_total) {
  *stroke_total = 0;
  LAYOUT_NODE* first = l->first_node;
  if (!first) return 1;
  BOX16 box = first->blob ? first->blob->box : BOX16();
  int32_t max_h = box_height0(box), min_h = max_h;
  int64_t sum_h = 0, sum_w = 0;
  int32_t n = 0;
  double strokes = 0;
  LAYOUT_NODE* last = nullptr;
  for (LAYOUT_NODE* x = first; x; x = x->next_in_line) {
    const BOX16 bb = x->blob ? x->blob->box : BOX16();
    x->deskewed_box = bb;
    box = box.bounding_union(bb);
    const int32_t h = box_height0(bb);
    max_h = std::max(max_h, h);
    min_h = std::min(min_h, h);
    sum_h += h;
    sum_w += box_width0(bb);
    strokes += x->stroke_width;
    ++n;
    last = x;
  }
  *stroke_total = strokes;
  l->box = box;
  l->max_height = max_h;
  l->min_height = min_h;
  l->mean_height = static_cast<int32_t>(sum_h / n);
  l->mean_width = static_cast<int32_t>(sum_w / n);
  l->node_count = n;
  l->last_node = last;
  l->mean_stroke_width = std::max(1.0, strokes / n);
  l->min_stroke_width = 2147483647.0;
  l->max_stroke_width = 0;
  // Small nodes such as dots are kept out of the stroke range. If no node qualifies, as when all
  // heights are 0, the minimum stays at its huge start value and the maximum at 0.
  const int32_t tall = static_cast<int32_t>(0.65 * l->mean_height);
  for (const LAYOUT_NODE* x = first; x; x = x->next_in_line)
    if (blob_height(x) > tall) {
      l->min_stroke_width = std::min(l->min_stroke_width, x->stroke_width);
      l->max_stroke_width = std::max(l->max_stroke_width, x->stroke_width);
    }
  const int32_t bw = box_width0(box), bh = box_height0(box);
  // Nodes wider than high, piled up in a box barely wider than one of them. With 6 nodes of mean
  // width 30 and a box 40 wide, 51 > 40 holds and the box must be more than 120 high.
  l->stacked_column = l->mean_height < l->mean_width && !box.null_box() && 1.7 * l->mean_width > bw &&
                      n > 3 && bh > (bw * n) / 2;
  return fit_line_baseline(instance, l, upside_down);
}

// One slot per line, so bands write their results without touching each other's.
struct LINE_SETTLED {
  double strokes;
  int status;
};

}  // namespace

// Returns 1 when done, 2 when a work buffer is missing, -13 on bad arguments, or the first status
// other than 1 from a baseline fit. In that last case stroke_sum holds the sum up to and including
// the failing line, and the lines are left unsorted.
int refine_grown_lines(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* count, int32_t largest_line,
                       LAYOUT_NODE** set_aside, int32_t* set_aside_count, int32_t working_width,
                       int32_t working_height, bool upside_down, double* stroke_sum) {
  if (stroke_sum) *stroke_sum = 0;
  if (!instance || !count || (!lines && *count > 0) || *count < 0) return -13;
  compact_lines(lines, count);
  bool any = false;
  // The longest line is counted here rather than taken from the caller alone, because the buffers
  // below are indexed by node position.
  int32_t m = std::max<int32_t>(largest_line, 1);
  for (int32_t i = 0; i < *count; ++i) {
    int32_t k = 0;
    for (const LAYOUT_NODE* x = lines[i]->first_node; x; x = x->next_in_line) ++k;
    m = std::max(m, k);
    any = any || k > 0;
  }
  if (any) {
    const int32_t wh = std::max<int32_t>(working_height, 0) + 3, ww = std::max<int32_t>(working_width, 0) + 3;
    // Twice the length, as split_outlier sorts a copy behind the heights.
    int32_t* heights = static_cast<int32_t*>(malloc(sizeof(int32_t) * 2 * static_cast<size_t>(m)));
    float* strokes = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(m)));
    float* fwd = static_cast<float*>(calloc(static_cast<size_t>(m), sizeof(float)));
    float* bwd = static_cast<float*>(calloc(static_cast<size_t>(m), sizeof(float)));
    int32_t* flags = static_cast<int32_t*>(calloc(static_cast<size_t>(std::max(m, 4)), sizeof(int32_t)));
    auto** scratch = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * static_cast<size_t>(m + 200)));
    int32_t* rows = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(wh)));
    int32_t* hist = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(wh)));
    int32_t* cols = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(ww)));
    auto release = [&]() {
      free(heights);
      free(strokes);
      free(fwd);
      free(bwd);
      free(flags);
      free(scratch);
      free(rows);
      free(hist);
      free(cols);
    };
    if (!heights || !strokes || !fwd || !bwd || !flags || !scratch || !rows || !hist || !cols) {
      release();
      return 2;
    }
    // Fixed before the loop, so lines split off here are not examined for a further split.
    const int32_t present = *count;
    for (int32_t i = 0; i < present; ++i) {
      LAYOUT_LINE* l = lines[i];
      l->parent_index = -1;
      int32_t n = 0;
      for (const LAYOUT_NODE* x = l->first_node; x && n < m; x = x->next_in_line, ++n) {
        heights[n] = blob_height(x);
        strokes[n] = blob_stroke(x);
      }
      // Too few nodes to tell an outlier; the two functions below also rely on this minimum.
      if (n <= 5) continue;
      // A line that lost its outlier is not cut as well: the strokes array would no longer match
      // its nodes.
      if (split_outlier(lines, count, i, heights, n)) continue;
      cut_stroke_changes(lines, count, i, strokes, n, fwd, bwd, flags);
    }
    for (int32_t i = 0; i < *count; ++i) {
      LAYOUT_LINE* l = lines[i];
      if (!l->first_node) continue;
      // Starts inverted so that the first node sets all four sides. Split lines get their node box
      // here too, which open_line had only reset.
      BOX16 b(32767, 32767, -32768, -32768);
      for (const LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line) {
        b.left = std::min(b.left, x->own_box.left);
        b.bottom = std::min(b.bottom, x->own_box.bottom);
        b.right = std::max(b.right, x->own_box.right);
        b.top = std::max(b.top, x->own_box.top);
      }
      l->node_box = b;
    }
    // The split may raise the count; lines it adds are not offered again.
    const int32_t before_split = *count;
    for (int32_t i = 0; i < before_split; ++i)
      split_multi_line(lines, i, count, scratch, m + 200, rows, cols, hist, set_aside, set_aside_count, flags, wh,
                       ww, false);
    release();
  }
  compact_lines(lines, count);
  // Each line's measures and baseline fit read and write that line and its
  // nodes alone (each fit has its own random state): in bands where the
  // lines hold enough nodes, the stroke sums then taken in line order.
  const int32_t present = *count;
  int32_t nodes = 0;
  for (int32_t i = 0; i < present; ++i)
    for (const LAYOUT_NODE* x = lines[i]->first_node; x; x = x->next_in_line) ++nodes;
  int32_t bands = layout_band_count(instance, nodes);
  if (bands > present) bands = present;
  // Without this array, whether for one band or for lack of memory, the loop below settles the
  // lines one after the other.
  LINE_SETTLED* settled =
      bands > 1 ? static_cast<LINE_SETTLED*>(malloc(sizeof(LINE_SETTLED) * static_cast<size_t>(present))) : nullptr;
  if (settled) {
    try {
      layout_in_bands(present, bands, [=](int32_t, int32_t from, int32_t to) {
        for (int32_t i = from; i < to; ++i) settled[i].status = settle_line(instance, lines[i], upside_down, &settled[i].strokes);
      });
    } catch (const std::bad_alloc&) {
      // No band could start: the one walk below settles every line.
      free(settled);
      settled = nullptr;
    }
  }
  double page_strokes = 0;
  for (int32_t i = 0; i < present; ++i) {
    double strokes = 0;
    const int status = settled ? settled[i].status : settle_line(instance, lines[i], upside_down, &strokes);
    if (settled) strokes = settled[i].strokes;
    // Adding in line order gives the same floating-point sum however many bands ran.
    page_strokes += strokes;
    if (status != 1) {
      free(settled);
      if (stroke_sum) *stroke_sum = page_strokes;
      return status;
    }
  }
  free(settled);
  sort_lines_by_bottom(lines, *count);
  if (stroke_sum) *stroke_sum = page_strokes;
  return 1;
}
