/*
 * Supplies the helpers that line finding uses on linked nodes: lookup of neighbours above, below
 * and to the left, chains of stacked nodes with wide gaps on their left, sort comparisons and
 * tests on runs of nodes. The lookups read the neighbour links stored in the nodes, so the graph
 * must be built first. Chain results are kept in the nodes themselves: measuring writes them, a
 * second call on a linked node reads them back, and clearing resets them so that the nodes can be
 * measured again. The y axis points up, so a box's top is larger than its bottom.
 */
#include "layout/layout_line.h"

#include <stdlib.h>

#include "ccstruct/blob_box.h"
#include "cutil/engine_qsort.h"

LAYOUT_LINE* new_layout_lines(int32_t count) {
  // A count of zero or less still yields one record, so a null result can only mean that memory
  // ran out.
  if (count <= 0) count = 1;
  return static_cast<LAYOUT_LINE*>(calloc(static_cast<size_t>(count), sizeof(LAYOUT_LINE)));
}

void free_layout_lines(LAYOUT_LINE* lines) { free(lines); }

LAYOUT_NODE* find_stacked_neighbour(LAYOUT_NODE* node, uint8_t side) {
  if (!node) return nullptr;
  const LAYOUT_BOX& o = node->own_box;
  LAYOUT_NODE* best = nullptr;
  for (int32_t i = 0; i < node->neighbour_count && i < kLayoutMaxNeighbours; ++i) {
    LAYOUT_NODE* m = node->neighbours[i];
    if (!m) continue;
    const LAYOUT_BOX& b = m->own_box;
    const bool stacked = side == 0 ? b.top < o.bottom : o.top < b.bottom;
    if (!stacked) continue;
    // The horizontal overlap must be at least one unit wide; boxes that merely share an edge,
    // where lo equals hi, do not count as stacked.
    const int32_t lo = b.left > o.left ? b.left : o.left;
    const int32_t hi = b.right < o.right ? b.right : o.right;
    if (lo >= hi) continue;
    if (!best || b.left < best->own_box.left) best = m;
  }
  return best;
}

int16_t left_neighbour_gap(const LAYOUT_NODE* node) {
  if (!node || node->neighbour_count <= 0) return kNoLeftGap;
  const LAYOUT_BOX& o = node->own_box;
  // A left neighbour may reach into the node by less than a quarter of its height. For a node with
  // left 100 and height 40 the limit is 110, so a neighbour ending at 105 qualifies and gives a
  // gap of -5. Capping the limit at the node's own right keeps a tall, narrow node from accepting
  // something that ends beyond it.
  int32_t limit = o.left + (o.top - o.bottom) / 4;
  if (o.right < limit) limit = o.right;
  const LAYOUT_NODE* best = nullptr;
  int32_t best_overlap = 0;
  for (int32_t i = 0; i < node->neighbour_count && i < kLayoutMaxNeighbours; ++i) {
    const LAYOUT_NODE* m = node->neighbours[i];
    if (!m || m->own_box.right >= limit) continue;
    const int32_t top = m->own_box.top < o.top ? m->own_box.top : o.top;
    const int32_t bottom = m->own_box.bottom > o.bottom ? m->own_box.bottom : o.bottom;
    // Starting from an overlap of 0 with a strict comparison rejects neighbours that share no
    // height with the node, and on a tie the earlier link wins.
    if (top - bottom > best_overlap) {
      best_overlap = top - bottom;
      best = m;
    }
  }
  if (!best) return kNoLeftGap;
  const int32_t gap = o.left - best->own_box.right;
  return static_cast<int16_t>(gap > 32767 ? 32767 : (gap < -32768 ? -32768 : gap));
}

namespace {

// Accepts a gap of at least 1.25 node heights, so a node 20 high needs 25. A node with no left
// neighbour passes easily, since its gap is then kNoLeftGap. The gap is handed back even when it
// is refused.
bool gap_accepts(const LAYOUT_NODE* q, int16_t* gap) {
  *gap = left_neighbour_gap(q);
  const int32_t h = q->own_box.top - q->own_box.bottom;
  return *gap >= static_cast<int32_t>(1.25f * static_cast<float>(h));
}

}  // namespace

int16_t measure_left_gap_chain(LAYOUT_NODE* node, int16_t* length) {
  if (!node) {
    if (length) *length = 0;
    return kNoLeftGap;
  }
  // A linked node has been measured before, so the stored result is returned. A chain that came
  // out as a lone node has no links and is simply measured again.
  if (node->chain_prev || node->chain_next) {
    if (length) *length = node->chain_length;
    return node->chain_min_gap;
  }
  int32_t count = 0;
  int16_t min_gap = kNoLeftGap;
  LAYOUT_NODE* min_node = nullptr;
  auto keep = [&](LAYOUT_NODE* q, int16_t g) {
    ++count;
    // The test on min_node lets the first counted node register even when its gap equals the
    // starting value kNoLeftGap.
    if (!min_node || g < min_gap) {
      min_gap = g;
      min_node = q;
    }
  };
  // Upwards, the node first.
  LAYOUT_NODE* previous = nullptr;
  for (LAYOUT_NODE* q = node; q; q = find_stacked_neighbour(q, 1)) {
    int16_t g;
    if (!gap_accepts(q, &g)) break;
    if (previous) {
      // chain_next leads down the page and chain_prev leads up, so the node just reached becomes
      // the upper end.
      q->chain_next = previous;
      previous->chain_prev = q;
    }
    keep(q, g);
    previous = q;
  }
  // Downwards from the node's first stacked neighbour below.
  LAYOUT_NODE* bottom = node;
  previous = node;
  for (LAYOUT_NODE* q = find_stacked_neighbour(node, 0); q; q = find_stacked_neighbour(q, 0)) {
    int16_t g;
    if (!gap_accepts(q, &g)) break;
    // The starting node is linked here even if its own gap was refused above. It then heads the
    // chain without being counted, which is why the stamping walk below allows count + 1 steps.
    previous->chain_next = q;
    q->chain_prev = previous;
    keep(q, g);
    bottom = q;
    previous = q;
  }
  const int32_t bottom_height = bottom->own_box.top - bottom->own_box.bottom;
  // The flag needs five or more counted nodes and a smallest gap above one and a half heights of
  // the lowest node: with a height of 20 the gap must exceed 30.
  const uint8_t edge = count >= 5 && bottom_height * 3 / 2 < min_gap ? 1 : 0;
  // Every chain link points strictly upwards, so the walk ends; it is also
  // held to the nodes this chain holds, in case an older chain joins above.
  int32_t left = count + 1;
  for (LAYOUT_NODE* q = bottom; q && left > 0; q = q->chain_prev, --left) {
    q->chain_length = static_cast<int16_t>(count);
    q->chain_min_gap = min_gap;
    q->chain_flag = edge;
    q->chain_min_node = min_node;
  }
  if (length) *length = static_cast<int16_t>(count);
  return count ? min_gap : kNoLeftGap;
}

// Steps down from the line's first node, hopping at each link to the first node of the line that
// holds the linked node, then resets links, length and flag of the nodes above the one where it
// stopped.
void clear_left_gap_chain(LAYOUT_NODE* node) {
  if (!node || !node->line || !node->line->first_node) return;
  // Chains are short; the bound keeps a malformed chain from looping.
  constexpr int32_t kMaxSteps = 65536;
  LAYOUT_NODE* q = node->line->first_node;
  for (int32_t steps = 0; q->chain_next && steps < kMaxSteps; ++steps) {
    LAYOUT_NODE* next = q->chain_next;
    q = next->line && next->line->first_node ? next->line->first_node : next;
    if (q == next && !q->chain_next) break;
  }
  LAYOUT_NODE* up = q->chain_prev;
  for (int32_t steps = 0; up && steps < kMaxSteps; ++steps) {
    LAYOUT_NODE* next = up->chain_prev;
    up->chain_prev = nullptr;
    up->chain_next = nullptr;
    up->chain_length = 0;
    up->chain_flag = 0;
    up = next;
  }
}

int compare_ints_ascending(const void* a, const void* b) {
  return *static_cast<const int*>(a) - *static_cast<const int*>(b);
}

int compare_lines_by_bottom(const void* a, const void* b) {
  const LAYOUT_LINE* la = *static_cast<LAYOUT_LINE* const*>(a);
  const LAYOUT_LINE* lb = *static_cast<LAYOUT_LINE* const*>(b);
  return la->box.bottom - lb->box.bottom;
}

// Orders by the blob's box, not by own_box, so each node being sorted must still have its blob.
int compare_nodes_by_blob_bottom(const void* a, const void* b) {
  const LAYOUT_NODE* na = *static_cast<LAYOUT_NODE* const*>(a);
  const LAYOUT_NODE* nb = *static_cast<LAYOUT_NODE* const*>(b);
  return na->blob->box.bottom - nb->blob->box.bottom;
}

float float_difference(const float* a, const float* b) { return *a - *b; }

bool run_is_regular(LAYOUT_NODE* const* nodes, int32_t first, int32_t last) {
  if (!nodes || last < first) return false;
  int32_t min_h = 0, max_h = 0, min_w = 0, max_w = 0, min_gap = 0, max_gap = 0;
  for (int32_t i = first; i <= last; ++i) {
    const BOX16& b = nodes[i]->blob->box;
    const int32_t h = box_height0(b), w = box_width0(b);
    if (i == first) {
      min_h = max_h = h;
      min_w = max_w = w;
    } else {
      if (h < min_h) min_h = h;
      if (h > max_h) max_h = h;
      if (w < min_w) min_w = w;
      if (w > max_w) max_w = w;
    }
    if (i < last) {
      const int32_t gap = nodes[i + 1]->blob->box.left - b.right;
      if (i == first) {
        min_gap = max_gap = gap;
      } else {
        if (gap < min_gap) min_gap = gap;
        if (gap > max_gap) max_gap = gap;
      }
    }
  }
  // Heights may differ by 15 percent (17 against 20 just passes) or by 2 units, which spares small
  // marks from rounding.
  const bool heights = 100 * min_h >= 85 * max_h || max_h - min_h <= 2;
  const bool widths = 100 * min_w >= 85 * max_w;
  // The smallest gap must be at least 30 percent of the largest, so 3 against 10 passes. A
  // negative gap, from overlapping or unordered boxes, fails this test; a single node has gaps of
  // 0 and passes.
  const bool gaps = 100 * min_gap >= 30 * max_gap;
  return heights && widths && gaps;
}

bool run_is_regular_min6(LAYOUT_NODE* const* nodes, int32_t first, int32_t last) {
  if (last - first < 5) return false;
  return run_is_regular(nodes, first, last);
}

bool pick_tallest_in_run(LAYOUT_NODE* const* nodes, int32_t first, int32_t last) {
  if (!nodes || last < first) return false;
  for (int32_t i = first; i <= last; ++i) {
    const LAYOUT_NODE* n = nodes[i];
    // One node is enough for true: it has no outside flag, no positive outside height, or an
    // outside height that neither side gap falls short of. The answer is a plain yes or no.
    if (!n->outside_flag || n->outside_mean_height <= 0 ||
        (n->outside_mean_height <= n->side_gap_left && n->outside_mean_height <= n->side_gap_right))
      return true;
  }
  return false;
}

bool pick_tallest_in_run_min4(LAYOUT_NODE* const* nodes, int32_t first, int32_t last) {
  if (last - first < 3) return false;
  return pick_tallest_in_run(nodes, first, last);
}

int sort_lines_by_bottom(LAYOUT_LINE** lines, int32_t n) {
  if (lines && n > 1) engine_qsort(lines, static_cast<size_t>(n), sizeof(LAYOUT_LINE*), compare_lines_by_bottom);
  return 1;
}

int32_t lines_min_link_distance(const LAYOUT_LINE* a, const LAYOUT_LINE* b) {
  constexpr int32_t kNone = 9999999;
  if (!a || !b || !a->first_node || !b->first_node || a->node_count == 0 || b->node_count == 0) return kNone;
  // Walking the line with fewer nodes saves work; only the links stored on that line's nodes are
  // read.
  const LAYOUT_LINE* walk = b->node_count < a->node_count ? b : a;
  const LAYOUT_LINE* other = walk == a ? b : a;
  int32_t best = kNone;
  for (const LAYOUT_NODE* n = walk->first_node; n; n = n->next_in_line)
    for (int32_t i = 0; i < n->neighbour_count && i < kLayoutMaxNeighbours; ++i)
      if (n->neighbours[i] && n->neighbours[i]->line == other && n->neighbour_distances[i] < best)
        best = n->neighbour_distances[i];
  return best;
}
