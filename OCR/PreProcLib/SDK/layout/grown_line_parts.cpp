/*
 * Takes specks out of long text lines, then readies the surviving lines for chain building.
 * Removal flags lines by a histogram of node heights, splices the small nodes out and measures the
 * lines again from what is left. Preparation links line starts into margin chains, cuts the chains
 * where lines do not fit, and lists nearby lines by distance. Both work on shared records, where
 * nodes, chains and stacked lines point at each other, so a node that goes must leave those links
 * too. Removal has to run first, because it can change the first nodes that the chains hang on.
 */
#include "layout/grown_line_parts.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/line_adjacency.h"
#include "layout/margin_chains.h"
#include "layout/row_merging.h"

namespace {

// Compacts the list in place and clears the freed tail, so no stale pointer to x stays behind. A
// stored count above kLineStackNeighbours is clamped before it serves as a bound.
void remove_line_from(LAYOUT_LINE** list, int32_t* count, const LAYOUT_LINE* x) {
  int32_t k = 0;
  const int32_t n = std::min(*count, kLineStackNeighbours);
  for (int32_t i = 0; i < n; ++i)
    if (list[i] != x) list[k++] = list[i];
  for (int32_t i = k; i < n; ++i) list[i] = nullptr;
  *count = k;
}

// Takes node out of every neighbour's link list; the other links keep their
// distances and relation codes, in order.
void unlink_node(LAYOUT_NODE* node) {
  // The neighbours are reached through the node's own list, so links must be mutual for this to
  // clear them.
  for (int32_t i = 0; i < std::min(node->neighbour_count, kLayoutMaxNeighbours); ++i) {
    LAYOUT_NODE* x = node->neighbours[i];
    if (!x) continue;
    int32_t k = 0;
    const int32_t xn = std::min(x->neighbour_count, kLayoutMaxNeighbours);
    for (int32_t j = 0; j < xn; ++j) {
      if (x->neighbours[j] == node) continue;
      x->neighbours[k] = x->neighbours[j];
      x->neighbour_distances[k] = x->neighbour_distances[j];
      x->relation_codes[0][k] = x->relation_codes[0][j];
      x->relation_codes[1][k] = x->relation_codes[1][j];
      ++k;
    }
    x->neighbour_count = k;
  }
  // Cleared last, because the loop above reads this count as its bound.
  node->neighbour_count = 0;
}

// Whether a line's small nodes are specks to remove; sets the split height.
void flag_small_parts(LAYOUT_LINE* line, int32_t* counts, int32_t* areas) {
  // Both arrays need max_height + 1 entries, one slot per node height. Just the part this line
  // uses is cleared, so the buffers can be shared between lines of different height.
  const int32_t e = line->max_height;
  memset(counts, 0, sizeof(int32_t) * static_cast<size_t>(e + 1));
  memset(areas, 0, sizeof(int32_t) * static_cast<size_t>(e + 1));
  for (const LAYOUT_NODE* x = line->first_node; x; x = x->next_in_line) {
    if (x->deskewed_box.null_box()) {
      ++counts[0];
      continue;
    }
    // The clamp keeps the index inside the arrays if a box is taller than the recorded maximum.
    const int32_t h = std::min(box_height0(x->deskewed_box), e);
    ++counts[h];
    areas[h] += box_width0(x->deskewed_box) * box_height0(x->deskewed_box);
  }
  auto sum = [](const int32_t* a, int32_t from, int32_t to_excl) {
    int64_t s = 0;
    for (int32_t i = from; i < to_excl; ++i) s += a[i];
    return s;
  };
  if (line->node_count == 20) {
    // Looks for the longest run of heights that no node has, as a gap between specks and letters.
    // With max_height 70 the run must be longer than 28 and start above 10. Specks up to and
    // including 10 and letters from 50 pass: the run 11 to 49 has 39 heights.
    int32_t best_len = 0, best_start = 0;
    for (int32_t i = 0; i <= e;) {
      if (counts[i] != 0) {
        ++i;
        continue;
      }
      int32_t j = i;
      while (j <= e && counts[j] == 0) ++j;
      if (j - i > best_len) {
        best_len = j - i;
        best_start = i;
      }
      i = j;
    }
    const int32_t seventh = e / 7;
    if (!(best_len > 0.4 * e && best_start > seventh)) return;
    double max_small = 0, min_big = 10000.0;
    for (const LAYOUT_NODE* x = line->first_node; x; x = x->next_in_line) {
      const int32_t h = box_height0(x->deskewed_box);
      if (h <= seventh) max_small = std::max(max_small, x->stroke_width);
      if (h > e / 3) min_big = std::min(min_big, x->stroke_width);
    }
    const int64_t area_small = sum(areas, 0, seventh), count_small = sum(counts, 0, seventh);
    const int64_t area_big = sum(areas, seventh, e + 1);
    // The small nodes must cover less than a hundredth of the area of the rest, and the thinnest
    // stroke among nodes taller than a third must exceed twice the thickest small one. The zero
    // checks protect the division and make sure there is something to remove.
    if (area_big != 0 && count_small != 0 && static_cast<double>(area_small) / area_big < 0.01 &&
        min_big > 2 * max_small) {
      line->small_part_split = 1;
      line->small_part_height = seventh;
    }
    return;
  }
  // Other lines are split at half height. With max_height 40, thirty nodes of 3 by 3 give a low
  // area of 270 and twenty of 20 by 40 a high area of 16000. The area ratio is about 0.017 and 20
  // / 30 is below 1, so the split height becomes 20.
  const int32_t half = e / 2;
  const int64_t area_low = sum(areas, 0, half), count_low = sum(counts, 0, half);
  const int64_t area_high = sum(areas, half, e + 1), count_high = sum(counts, half, e + 1);
  if (area_high != 0 && count_low != 0 && static_cast<float>(area_low) / area_high < 0.1f &&
      static_cast<float>(count_high) / count_low < 1.0f) {
    line->small_part_split = 1;
    line->small_part_height = half;
  }
}

// Walks the line once with kept as the last survivor, and splices out nodes that are lower than
// small_part_height or have an empty box. Removed nodes lose line and region but keep region_next,
// so a walk over the region's nodes still passes through them.
void remove_flagged(LAYOUT_LINE* line, BLOBNBOX_LIST* removed) {
  LAYOUT_NODE* old_first = line->first_node;
  LAYOUT_NODE* kept = nullptr;
  for (LAYOUT_NODE* x = line->first_node; x;) {
    LAYOUT_NODE* next = x->next_in_line;
    if (!x->deskewed_box.null_box() && box_height0(x->deskewed_box) >= line->small_part_height) {
      kept = x;
      x = next;
      continue;
    }
    if (kept) {
      kept->next_in_line = next;
    } else {
      // The margin chain runs through first nodes, so this one leaves its chain before first_node
      // moves on.
      margin_chain_cut(x, true, true);
      line->first_node = next;
    }
    x->line = nullptr;
    x->next_in_line = nullptr;
    x->region = nullptr;
    x->source_list = 3;
    unlink_node(x);
    if (removed && x->blob) removed->append_element(x->blob);
    --line->node_count;
    x = next;
  }
  // Lines above and below refer to this line by its old first node; links that hold exactly that
  // node are moved to the new one.
  if (line->first_node && old_first && line->first_node != old_first) {
    for (int32_t i = 0; i < std::min(line->below_count, kLineStackNeighbours); ++i)
      if (line->below_lines[i] && line->below_lines[i]->above_link == old_first)
        line->below_lines[i]->above_link = line->first_node;
    for (int32_t i = 0; i < std::min(line->above_count, kLineStackNeighbours); ++i)
      if (line->above_lines[i] && line->above_lines[i]->below_link == old_first)
        line->above_lines[i]->below_link = line->first_node;
  }
  // An empty line will be dropped from the caller's array, so its stack neighbours must forget it
  // first.
  if (!line->first_node) {
    for (int32_t i = 0; i < std::min(line->below_count, kLineStackNeighbours); ++i)
      if (line->below_lines[i]) remove_line_from(line->below_lines[i]->above_lines, &line->below_lines[i]->above_count, line);
    for (int32_t i = 0; i < std::min(line->above_count, kLineStackNeighbours); ++i)
      if (line->above_lines[i]) remove_line_from(line->above_lines[i]->below_lines, &line->above_lines[i]->below_count, line);
    line->above_count = line->below_count = 0;
    line->above_link = line->below_link = nullptr;
  }
  // Null when no node survived.
  line->last_node = kept;
}

// Measures the line again from the deskewed boxes of its nodes. The mean is cut to a whole number:
// heights 10 and 11 give 10. A line without nodes gets zeros instead of the starting value of
// min_h.
void rebuild_line(LAYOUT_LINE* line) {
  BOX16 box;
  int32_t count = 0, max_h = 0, min_h = 0x7fffffff;
  int64_t sum = 0;
  LAYOUT_NODE* last = nullptr;
  for (LAYOUT_NODE* x = line->first_node; x; x = x->next_in_line) {
    box = box.bounding_union(x->deskewed_box);
    const int32_t h = box_height0(x->deskewed_box);
    max_h = std::max(max_h, h);
    min_h = std::min(min_h, h);
    sum += h;
    ++count;
    last = x;
  }
  line->box = box;
  line->max_height = max_h;
  line->min_height = count ? min_h : 0;
  line->mean_height = count ? static_cast<int32_t>(sum / count) : 0;
  line->node_count = count;
  line->last_node = last;
}

}  // namespace

void add_linked_line(LAYOUT_LINE* line, LAYOUT_LINE* m, int32_t d) {
  if (!line || !m) return;
  int32_t n = std::min(line->neighbour_count, kLineMaxNeighbours);
  int32_t at = -1;
  for (int32_t i = 0; i < n; ++i)
    if (line->neighbour_lines[i] == m) at = i;
  if (at >= 0) {
    // A known line is kept once, at its smallest distance. With distances 3, 5, 9 and the line at
    // 9 now seen at 4, the 5 shifts back and the list becomes 3, 4, 5.
    if (d >= line->neighbour_distances[at]) return;
    int32_t p = at;
    while (p > 0 && line->neighbour_distances[p - 1] > d) {
      line->neighbour_lines[p] = line->neighbour_lines[p - 1];
      line->neighbour_distances[p] = line->neighbour_distances[p - 1];
      --p;
    }
    line->neighbour_lines[p] = m;
    line->neighbour_distances[p] = d;
    return;
  }
  int32_t pos = 0;
  // The new entry goes behind those of equal distance, so ties keep their order of arrival.
  for (int32_t i = 0; i < n; ++i)
    if (line->neighbour_distances[i] <= d) pos = i + 1;
  if (pos >= kLineMaxNeighbours) return;
  // In a full list the shift starts at the last slot and overwrites the farthest entry.
  const int32_t last = std::min(n, kLineMaxNeighbours - 1);
  for (int32_t i = last; i > pos; --i) {
    line->neighbour_lines[i] = line->neighbour_lines[i - 1];
    line->neighbour_distances[i] = line->neighbour_distances[i - 1];
  }
  line->neighbour_lines[pos] = m;
  line->neighbour_distances[pos] = d;
  line->neighbour_count = std::min(n + 1, kLineMaxNeighbours);
}

int remove_grown_line_small_parts(sdk_instance* instance, LAYOUT_LINE** lines, int32_t* n, BLOBNBOX_LIST* removed) {
  if (!instance || !n || (!lines && *n > 0)) return -13;
  if (instance->cjk_mode) return 1;
  int32_t top = 0;
  for (int32_t i = 0; i < *n; ++i)
    if (lines[i]) top = std::max(top, lines[i]->max_height);
  if (top < 1) return 1;
  // One pair of buffers sized for the tallest line serves the whole loop.
  int32_t* counts = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(top + 1)));
  int32_t* areas = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(top + 1)));
  if (!counts || !areas) {
    free(counts);
    free(areas);
    return 2;
  }
  for (int32_t i = 0; i < *n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l) continue;
    l->small_part_split = 0;
    const int32_t bw = box_width0(l->box), bh = box_height0(l->box);
    // Long lines only: a row of twenty or more nodes at least ten heights
    // wide, as the builder's small-part test has it.
    if (l->node_count < 20 || l->box.null_box() || bh <= 0 || l->max_height < 1 ||
        static_cast<float>(bw) / static_cast<float>(bh) < 10)
      continue;
    flag_small_parts(l, counts, areas);
  }
  for (int32_t i = 0; i < *n; ++i)
    if (lines[i] && lines[i]->small_part_split) remove_flagged(lines[i], removed);
  // Survivors are measured again and moved to the front in their old order. Dropping a pointer
  // does not free its record, which stays with the caller.
  int32_t k = 0;
  for (int32_t i = 0; i < *n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l || !l->first_node || l->node_count == 0) continue;
    rebuild_line(l);
    lines[k++] = l;
  }
  for (int32_t i = k; i < *n; ++i) lines[i] = nullptr;
  *n = k;
  free(counts);
  free(areas);
  return 1;
}

void prepare_grown_line_chains(sdk_instance* instance, LAYOUT_LINE** lines, int32_t n) {
  if (!lines || n <= 0) return;
  link_lines_to_leftmost_neighbours(lines, n);
  for (int32_t i = 0; i < n; ++i)
    if (lines[i] && lines[i]->first_node) measure_margin_chain(instance, lines[i]->first_node, nullptr, true);
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l || !l->first_node) continue;
    LAYOUT_NODE* f = l->first_node;
    // Both directions are tested, since the chain may continue to a line that does not fit on
    // either side.
    if (f->chain_prev && f->chain_prev->line && !lines_compatible(l, f->chain_prev->line, true, false))
      margin_chain_cut(f, false, true);
    if (f->chain_next && f->chain_next->line && !lines_compatible(l, f->chain_next->line, true, false))
      margin_chain_cut(f, true, false);
  }
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l || !l->first_node) continue;
    LAYOUT_NODE* f = l->first_node;
    LAYOUT_NODE* d = f->chain_next;
    if (!f->chain_flag || !d || l->below_count < 2) continue;
    // When the first two lines below both start with a flagged chain node, the chain is split
    // after this line. The link is broken by hand on both ends, so the two halves are marked
    // again.
    const LAYOUT_LINE* b0 = l->below_lines[0];
    const LAYOUT_LINE* b1 = l->below_lines[1];
    if (!b0 || !b1 || !b0->first_node || !b1->first_node) continue;
    if (!b0->first_node->chain_flag || !b1->first_node->chain_flag) continue;
    f->chain_next = nullptr;
    d->chain_prev = nullptr;
    margin_chain_mark(f);
    margin_chain_mark(d);
  }
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l) continue;
    for (LAYOUT_NODE* x = l->first_node; x; x = x->next_in_line)
      for (int32_t k = 0; k < std::min(x->neighbour_count, kLayoutMaxNeighbours); ++k) {
        // Several node pairs may join the same two lines; add_linked_line keeps the shortest
        // distance among them.
        const LAYOUT_NODE* y = x->neighbours[k];
        if (!y || y->excluded || y->removed || !y->line || y->line == l) continue;
        add_linked_line(l, y->line, x->neighbour_distances[k]);
      }
  }
}
