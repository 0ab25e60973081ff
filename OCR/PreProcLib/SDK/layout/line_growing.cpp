/*
 * Gathers a region's nodes into lines in rounds. Wide flat nodes in regular rows become dash rules
 * first, and runs of tall thin ones are marked excluded; what is left is grown into lines by
 * walking neighbour links depth first. Links that narrowly miss the distance limit are put aside
 * and tried once the lines are sorted. The order of the rounds matters, since a node's line and
 * excluded marks keep it out of later growth.
 */
#include "layout/line_growing.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/line_merging.h"
#include "layout/margin_chains.h"
#include "layout/multi_line.h"
#include "layout/node_turning.h"

namespace {

BOX16 bbox(const LAYOUT_NODE* n) { return n->blob ? n->blob->box : BOX16(); }
int32_t bh(const LAYOUT_NODE* n) { return box_height0(bbox(n)); }
bool valid(const BOX16& b) { return b.right >= b.left && b.top >= b.bottom; }
int32_t vov(const BOX16& a, const BOX16& b) { return std::min(a.top, b.top) - std::max(a.bottom, b.bottom); }
int32_t hov(const BOX16& a, const BOX16& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
bool near_ratio(float r) { return fabsf(r - 0.61f) <= 0.1f || fabsf(r - 1.0f) <= 0.1f; }

// Blob boxes by node index for the growing loop, which reads the box of a
// node once for each of its links: each blob is then read once.
struct GrowthBox {
  BOX16 box;
  uint8_t held;
};

struct Deferred {
  LAYOUT_NODE* right;
  LAYOUT_NODE* left;
  int32_t distance;
};

}  // namespace

int grow_region_lines(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_LINE** lines, int32_t* count,
                      LAYOUT_NODE** rule_pieces, int32_t* rule_count, int32_t working_width, int32_t* largest) {
  if (largest) *largest = 0;
  if (!instance || !region || !lines || !count) return -13;
  int32_t total = 0, max_index = 0;
  for (LAYOUT_NODE* x = region->first_node; x; x = x->region_next) {
    ++total;
    max_index = std::max(max_index, x->index);
    x->excluded = 0;
  }
  if (total == 0) return 1;
  auto** stack = static_cast<LAYOUT_NODE**>(malloc(sizeof(LAYOUT_NODE*) * static_cast<size_t>(total)));
  // Indexed by node index, so indices must start from 0 and those of neighbours must not pass the
  // region's highest.
  auto* visited = static_cast<uint8_t*>(calloc(static_cast<size_t>(max_index) + 1, 1));
  const int32_t capacity = total / 2;
  // A region of one node has capacity 0; one record is still asked for, since malloc(0) may return
  // null and would read as out of memory.
  auto* deferred = static_cast<Deferred*>(malloc(sizeof(Deferred) * static_cast<size_t>(std::max(capacity, 1))));
  if (!stack || !visited || !deferred) {
    free(stack);
    free(visited);
    free(deferred);
    return 2;
  }
  const bool cjk = instance->cjk_mode != 0;
  int32_t most = 0;
  // Horizontal dash rules.
  int32_t k = 0;
  for (LAYOUT_NODE* x = region->first_node; x; x = x->region_next) {
    const BOX16 b = bbox(x);
    // The quotient is a whole percentage that must exceed 500: 50 by 10 gives 500 and fails, 51 by
    // 10 gives 510 and passes.
    if (valid(b) && box_height0(b) > 0 && box_width0(b) * 100 / box_height0(b) > 500) stack[k++] = x;
  }
  if (k >= 5) {
    layout_bubble_sort(stack, k, [](const LAYOUT_NODE* b, const LAYOUT_NODE* a) {
      // A piece wholly below another goes first, then the left one within a row, so each row's
      // pieces stand together for the run search.
      const BOX16 ab = bbox(a), bb = bbox(b);
      return bb.top < ab.bottom || (vov(ab, bb) > 0 && bb.left < ab.left);
    });
    for (int32_t s = 0; s < k;) {
      // Overlap is tested against the run's first piece, not the previous one, so a run cannot
      // drift up or down step by step.
      int32_t e = s + 1;
      while (e < k && vov(bbox(stack[s]), bbox(stack[e])) >= 0) ++e;
      if (e - s >= 6 && run_is_regular(stack, s, e - 1)) {
        LAYOUT_LINE* l = lines[(*count)++];
        l->first_node = stack[s];
        l->wide_flat = 1;
        for (int32_t i = s; i < e; ++i) {
          stack[i]->line = l;
          stack[i]->next_in_line = i + 1 < e ? stack[i + 1] : nullptr;
        }
        l->last_node = stack[e - 1];
        l->node_count = e - s;
        most = std::max(most, e - s);
      }
      s = e;
    }
  }
  // Vertical dash pieces.
  k = 0;
  for (LAYOUT_NODE* x = region->first_node; x; x = x->region_next) {
    const BOX16 b = bbox(x);
    // Whole division asks for a height of at least four widths: 39 high and 10 wide gives 3 and is
    // skipped.
    if (x->line || !valid(b) || box_width0(b) <= 0 || box_height0(b) / box_width0(b) <= 3) continue;
    stack[k++] = x;
    x->side_gap_left = node_side_gap(1, x);
    x->side_gap_right = node_side_gap(0, x);
    x->outside_flag = 0;
    x->outside_mean_height = 0;
    const LAYOUT_BOX& o = x->own_box;
    // Neighbours that span the piece's x range are left out of the sums. With own box x 100 to 104
    // and height 40, q is 10, the limits clamp to the box, and only a neighbour covering 100 to
    // 104 is left out.
    const int32_t q = (o.top - o.bottom) / 4, mid = (o.left + o.right) / 2;
    int64_t sum = 0;
    int32_t outside = 0;
    for (int32_t i = 0; i < std::min(x->neighbour_count, kLayoutMaxNeighbours); ++i) {
      const LAYOUT_NODE* y = x->neighbours[i];
      if (!y) continue;
      const LAYOUT_BOX& p = y->own_box;
      if (p.right >= std::min<int32_t>(o.left + q, o.right) && p.left <= std::max<int32_t>(o.right - q, o.left) &&
          p.left <= mid && mid <= p.right)
        continue;
      sum += bh(y);
      ++outside;
      // A piece 44 high is flagged by an outside neighbour of height 21 (462 > 440) but not by one
      // of 20.
      if (bh(y) * 22 > bh(x) * 10) x->outside_flag = 1;
    }
    if (outside) x->outside_mean_height = static_cast<int32_t>(sum / outside);
  }
  if (k >= 5) {
    layout_bubble_sort(stack, k, [](const LAYOUT_NODE* b, const LAYOUT_NODE* a) {
      const BOX16 ab = bbox(a), bb = bbox(b);
      return bb.right < ab.left || (hov(ab, bb) > 0 && bb.bottom < ab.bottom);
    });
    for (int32_t s = 0; s < k;) {
      int32_t e = s + 1;
      while (e < k && hov(bbox(stack[s]), bbox(stack[e])) >= 0) ++e;
      if (e - s >= 4 && pick_tallest_in_run(stack, s, e - 1))
        for (int32_t i = s; i < e; ++i) {
          stack[i]->excluded = 1;
          if (rule_pieces && rule_count) rule_pieces[(*rule_count)++] = stack[i];
        }
      s = e;
    }
  }
  // Grown lines.
  GrowthBox* boxes = static_cast<GrowthBox*>(calloc(static_cast<size_t>(max_index) + 1, sizeof(GrowthBox)));
  if (boxes)
    for (LAYOUT_NODE* x = region->first_node; x; x = x->region_next) boxes[x->index] = GrowthBox{bbox(x), 1};
  // Without the index (no memory), or for a node it does not hold, the blob.
  const auto box_of = [&](const LAYOUT_NODE* x) -> BOX16 {
    if (boxes && x->index >= 0 && x->index <= max_index && boxes[x->index].held) return boxes[x->index].box;
    return bbox(x);
  };
  const auto wide_box = [](const BOX16& b) { return valid(b) && box_width0(b) > 3 * box_height0(b); };
  int32_t ndeferred = 0;
  for (LAYOUT_NODE* start = region->first_node; start; start = start->region_next) {
    if (start->line || start->excluded) continue;
    LAYOUT_LINE* l = lines[(*count)++];
    l->first_node = start;
    l->wide_flat = 0;
    visited[start->index] = 1;
    start->next_in_line = nullptr;
    LAYOUT_NODE* c = start;
    int32_t depth = 0, nodes = 1;
    for (;;) {
      c->line = l;
      const double sc = c->stroke_width;
      const BOX16 cb = box_of(c);
      const bool c_wide = wide_box(cb);
      // The floor of 10 needs both nodes taller than 13: at stroke 3, two nodes of height 20 join
      // below distance 10, but 20 beside 12 only below 6.
      const double own = box_height0(cb) > 13 ? std::max(10.0, 2 * sc) : std::max(6.0, 2 * sc);
      for (int32_t i = 0; i < std::min(c->neighbour_count, kLayoutMaxNeighbours); ++i) {
        LAYOUT_NODE* nb = c->neighbours[i];
        if (!nb || visited[nb->index] || nb->line || nb->excluded) continue;
        const int32_t d = c->neighbour_distances[i];
        const BOX16 nbb = box_of(nb);
        const int32_t hc = box_height0(cb), hn = box_height0(nbb);
        const double threshold = hn > 13 ? own : std::max(6.0, 2 * sc);
        const int32_t v = vov(cb, nbb), h = hov(cb, nbb), m = std::min(hc, hn) / 2;
        if (h > 0 && v < 4 && v < m) continue;
        if ((wide_box(nbb) || c_wide) && v < m) continue;
        if (abs(nb->centre_y - c->centre_y) > abs(nb->centre_x - c->centre_x)) continue;
        if (!(cb.top >= nbb.bottom && cb.bottom <= nbb.top)) continue;
        const double sn = nb->stroke_width;
        // Difference and ratio must both be off: strokes 10 and 14 are parted, 30 and 34 (ratio
        // 1.13) are not.
        if (sc > 3 && fabs(sn - sc) > 3 && (sn / sc < 0.8 || sn / sc > 1.2)) continue;
        if (!cjk) {
          if ((c->source_list >= 2 || nb->source_list >= 2) && d > 2 * sc) continue;
          if (sc + sn > 0 && static_cast<int64_t>(abs(hc - hn) / (sc + sn)) >= 7) continue;
          const LAYOUT_NODE* t = hn > hc ? nb : c;
          const double st = t->stroke_width;
          const int32_t ht = hn > hc ? hn : hc;
          // Height 60 with stroke 6 beside stroke 3 measures 10 strokes by its own stroke and 13
          // by the mean; the difference of 3 drops the link.
          if (st >= 5 && abs(static_cast<int32_t>(ht / st) - static_cast<int32_t>(2 * ht / (sc + sn))) > 2) continue;
        }
        const int32_t hi = std::max(hc, hn);
        const float r = hi > 0 ? static_cast<float>(std::min(hc, hn)) / hi : 0.0f;
        if (!(sc >= 3 && sn >= 3) && !(fabs(sn - sc) <= 2)) {
          // Strokes that differ by more than 2, one of them below 3, still pass when the bottoms
          // nearly agree and the height ratio is near 0.61 or 1.
          if (!(fabs(sn - sc) <= 6 && abs(cb.bottom - nbb.bottom) < 4 && near_ratio(r))) continue;
        }
        // In cjk mode distance is not tested, so a link that got this far joins at once and none
        // is deferred.
        if (cjk || d < threshold) {
          stack[depth++] = nb;
          // Marked when pushed, not when popped, so a node linked from several others enters the
          // stack once and total slots are enough.
          visited[nb->index] = 1;
          continue;
        }
        if (d <= threshold + 2 && fabs(sn - sc) <= 1 && abs(cb.bottom - nbb.bottom) <= 3 && near_ratio(r) &&
            ndeferred < capacity) {
          const bool c_right = cb.left >= nbb.left;
          deferred[ndeferred++] = Deferred{c_right ? c : nb, c_right ? nb : c, d};
        }
      }
      if (depth == 0) break;
      LAYOUT_NODE* next = stack[--depth];
      next->next_in_line = nullptr;
      c->next_in_line = next;
      c = next;
      ++nodes;
    }
    l->node_count = nodes;
    most = std::max(most, nodes);
    // Only this line's nodes were marked: the next line starts clear.
    for (LAYOUT_NODE* x = start; x; x = x->next_in_line) visited[x->index] = 0;
  }
  // Growth leaves nodes in the order they came off the stack. Sorting comes first because the
  // check below asks whether the right node starts its line; it also covers lines present on
  // entry.
  for (int32_t i = 0; i < *count; ++i)
    if (lines[i]->first_node) line_sort_nodes(lines[i]);
  // Lines that meet over a deferred link join unless a margin parts them.
  for (int32_t i = 0; i < ndeferred; ++i) {
    Deferred& f = deferred[i];
    // Read from the node each time, because an earlier join can have given it another line.
    LAYOUT_LINE* lr = f.right->line;
    LAYOUT_LINE* ll = f.left->line;
    if (!lr || !ll || lr == ll || lr->first_node != f.right) continue;
    int16_t chain = 0;
    const int16_t g = measure_margin_chain(instance, f.right, &chain, false);
    // With g at 20, distances up to 9 join; a chain of three or fewer does not stop a join at any
    // distance.
    if (f.distance <= (g - 2) / 2 || chain <= 3) {
      merge_lines(instance, lr, ll, working_width);
      int32_t merged = 0;
      for (const LAYOUT_NODE* x = ll->first_node; x; x = x->next_in_line) ++merged;
      // ll holds the joined nodes and is counted again; lr's record keeps its place in lines, as
      // *count is not lowered.
      ll->node_count = merged;
      most = std::max(most, merged);
    }
  }
  free(boxes);
  free(stack);
  free(visited);
  free(deferred);
  if (largest) *largest = most;
  return 1;
}
