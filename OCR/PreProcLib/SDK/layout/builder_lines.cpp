// Line finding of the line-and-block builder: dash rules, line growth over
// the node links, ordering, the tall-outlier and stroke-change splits, and
// each line's statistics and baseline.
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "layout/builder_internal.h"
#include "layout/line_baseline.h"
#include "layout/line_growing.h"

namespace {

int32_t blob_height(const LAYOUT_NODE* n) { return box_height0(n->blob->box); }

// Accepts heights that are about equal or stand near 0.61 to 1: 14 and 22 give 0.64 and pass, 16
// and 20 give 0.8 and fail.
bool ratio_near_text(int32_t h1, int32_t h2) {
  const int32_t lo = h1 < h2 ? h1 : h2, hi = h1 < h2 ? h2 : h1;
  const float r = hi > 0 ? static_cast<float>(lo) / static_cast<float>(hi) : 1.0f;
  return fabsf(r - 0.61f) <= 0.1f || fabsf(r - 1.0f) <= 0.1f;
}

// Claims rows of at least six flat pieces before normal growth can take them, using the builder's
// stack as scratch space. A piece is flat when over five times wider than high, as 51 by 10 is.
void find_dash_rules(LINE_BUILDER* b) {
  LAYOUT_NODE** pieces = b->stack;
  int32_t n = 0;
  for (LAYOUT_NODE* node = b->region->first_node; node; node = node->region_next) {
    const BOX16& box = node->blob->box;
    if (box.null_box()) continue;
    const int32_t h = box.top - box.bottom, w = box.right - box.left;
    if (h > 0 && w * 100 / h > 500) pieces[n++] = node;
  }
  if (n < 5) return;
  // The runs below need pieces of one row side by side and in left to right order.
  layout_bubble_sort(pieces, n, [](const LAYOUT_NODE* b, const LAYOUT_NODE* a) {
    const BOX16& pa = a->blob->box;
    const BOX16& pb = b->blob->box;
    return pb.top < pa.bottom || (vertical_overlap(pa, pb) > 0 && pb.left < pa.left);
  });
  int32_t first = 0;
  while (first < n) {
    // The run is measured against its first piece, so a slowly slanting row cannot creep on
    // without end.
    int32_t last = first;
    while (last + 1 < n && vertical_overlap(pieces[last + 1]->blob->box, pieces[first]->blob->box) >= 0) ++last;
    if (last - first > 4 && run_is_regular(pieces, first, last)) {
      LAYOUT_LINE* line = b->new_line();
      line->first_node = pieces[first];
      line->dash_rule = 1;
      for (int32_t i = first; i <= last; ++i) {
        pieces[i]->line = line;
        pieces[i]->next_in_line = i < last ? pieces[i + 1] : nullptr;
      }
      if (last - first + 1 > b->largest_line) b->largest_line = last - first + 1;
    }
    first = last + 1;
  }
}

// Tests if n may join c in a line: mostly sideways from it, at some shared height, and alike in
// stroke and, unless the text is CJK, in height.
bool link_accepted(LINE_BUILDER* b, LAYOUT_NODE* c, LAYOUT_NODE* n, int32_t d, int32_t near) {
  const double sc = c->stroke_width, sn = n->stroke_width;
  const int32_t hc = blob_height(c), hn = blob_height(n);
  const BOX16& bc = c->blob->box;
  const BOX16& bn = n->blob->box;
  if (abs(n->centre_y - c->centre_y) > abs(n->centre_x - c->centre_x)) return false;
  if (bn.top < bc.bottom || bn.bottom > bc.top) return false;
  const double ds = fabs(sn - sc);
  if (sc > 3 && ds > 3 && (sn / sc > 1.2 || sn / sc < 0.8)) return false;
  if (!b->cjk) {
    if ((c->source_list > 1 || n->source_list > 1) && d > 2 * sc) return false;
    const double sum = sn + sc;
    if (sum > 0 && static_cast<int32_t>(abs(hc - hn) / sum) > 6) return false;
    const LAYOUT_NODE* t = hc >= hn ? c : n;
    // For the taller node, height in its own strokes is set against height in mean strokes: 60
    // high with stroke 6 gives 10; beside stroke 4 the mean gives 12 and passes, beside 3 it gives
    // 13 and fails.
    const int32_t ht = hc >= hn ? hc : hn;
    const double st = t->stroke_width;
    if (st >= 5 && sum > 0 &&
        abs(static_cast<int32_t>(ht / st) - static_cast<int32_t>(2 * ht / sum)) > 2)
      return false;
  }
  const int32_t bottoms = abs(bn.bottom - bc.bottom);
  if ((sc < 3 || sn < 3) && ds > 2) {
    if (ds > 6 || bottoms > 3) return false;
    if (!ratio_near_text(hc, hn)) return false;
  }
  // Links up to near are accepted here; those at most 2 units longer have to meet stricter rules
  // on stroke, bottom edge and height.
  if (b->cjk || d <= near) return true;
  if (d > near + 2 || ds > 1 || bottoms > 3) return false;
  LAYOUT_NODE* r = bn.left > bc.left ? n : c;
  int16_t length = 0;
  const int16_t g = measure_left_gap_chain(r, &length);
  if ((g - 2) / 2 < d && length > 5) return false;
  return ratio_near_text(hc, hn);
}

// Walks the links depth first and chains nodes in the order they are popped, which need not be
// left to right; order_line sorts them later. Marking a node when it is pushed keeps it from
// entering the stack twice.
void grow_lines(LINE_BUILDER* b) {
  for (LAYOUT_NODE* node = b->region->first_node; node; node = node->region_next) {
    if (node->line) continue;
    LAYOUT_LINE* line = b->new_line();
    line->first_node = node;
    line->dash_rule = 0;
    // The marks are clear between lines: every node marked is chained into
    // the line and cleared again below.
    b->visited[node->index] = 1;
    node->next_in_line = nullptr;
    int32_t top = 0, count = 1;
    LAYOUT_NODE* c = node;
    for (;;) {
      c->line = line;
      const int32_t near = static_cast<int32_t>(fmax(10.0, 2 * c->stroke_width));
      for (int32_t i = 0; i < c->neighbour_count && i < kLayoutMaxNeighbours; ++i) {
        LAYOUT_NODE* n = c->neighbours[i];
        if (!n || b->visited[n->index] || n->line) continue;
        if (!link_accepted(b, c, n, c->neighbour_distances[i], near)) continue;
        b->stack[top++] = n;
        b->visited[n->index] = 1;
      }
      if (top == 0) break;
      LAYOUT_NODE* next = b->stack[--top];
      next->next_in_line = nullptr;
      c->next_in_line = next;
      ++count;
      c = next;
    }
    for (LAYOUT_NODE* p = line->first_node; p; p = p->next_in_line) b->visited[p->index] = 0;
    if (count > b->largest_line) b->largest_line = count;
  }
}

// Bubble sort on the chain by left edge. Working on the link rather than the node lets the first
// node be exchanged too, and the strict comparison leaves equal edges alone, so the loop ends.
void order_line(LAYOUT_LINE* line) {
  bool exchanged = true;
  while (exchanged) {
    exchanged = false;
    LAYOUT_NODE** link = &line->first_node;
    while (*link && (*link)->next_in_line) {
      LAYOUT_NODE* a = *link;
      LAYOUT_NODE* c = a->next_in_line;
      if (c->own_box.left < a->own_box.left) {
        a->next_in_line = c->next_in_line;
        c->next_in_line = a;
        *link = c;
        exchanged = true;
      }
      link = &(*link)->next_in_line;
    }
  }
}

// Owns the arrays of split_lines, so they are freed on the early return after a failed allocation
// as well.
struct SPLIT_WORK {
  int32_t* heights = nullptr;
  int32_t* jumps = nullptr;
  float* strokes = nullptr;
  float* forward = nullptr;
  float* backward = nullptr;
  uint8_t* flags = nullptr;
  ~SPLIT_WORK() {
    free(heights);
    free(jumps);
    free(strokes);
    free(forward);
    free(backward);
    free(flags);
  }
};

// Moves the chain from `from` on into a new line split off `parent`.
LAYOUT_LINE* split_off(LINE_BUILDER* b, int32_t parent, LAYOUT_NODE* before, LAYOUT_NODE* from) {
  LAYOUT_LINE* line = b->new_line();
  line->parent_index = parent;
  line->first_node = from;
  // A null before means the caller has already unlinked the chain.
  if (before) before->next_in_line = nullptr;
  for (LAYOUT_NODE* p = from; p; p = p->next_in_line) p->line = line;
  return line;
}

// Splits a lone tall node off a line, or else cuts the line where its stroke changes. Arrays hold
// largest_line entries, and lines of five nodes or fewer stay whole. Gives 2 when memory runs out.
int split_lines(LINE_BUILDER* b) {
  if (b->largest_line == 0) return 1;
  const size_t m = static_cast<size_t>(b->largest_line);
  SPLIT_WORK w;
  w.heights = static_cast<int32_t*>(malloc(m * sizeof(int32_t)));
  w.jumps = static_cast<int32_t*>(malloc(m * sizeof(int32_t)));
  w.strokes = static_cast<float*>(malloc(m * sizeof(float)));
  w.forward = static_cast<float*>(calloc(m, sizeof(float)));
  w.backward = static_cast<float*>(calloc(m, sizeof(float)));
  w.flags = static_cast<uint8_t*>(calloc(m, 1));
  if (!w.heights || !w.jumps || !w.strokes || !w.forward || !w.backward || !w.flags) return 2;
  // New lines are appended while this runs; the fixed count keeps them from being split again.
  const int32_t existing = b->line_count;
  for (int32_t li = 0; li < existing; ++li) {
    LAYOUT_LINE* line = b->lines[li];
    line->parent_index = -1;
    int32_t n = 0;
    for (LAYOUT_NODE* p = line->first_node; p && n < b->largest_line; p = p->next_in_line) {
      w.strokes[n] = p->blob->stroke_width;
      w.heights[n] = blob_height(p);
      ++n;
    }
    if (n <= 5) continue;
    // Tall outlier.
    engine_qsort(w.heights, static_cast<size_t>(n), sizeof(int32_t), compare_ints_ascending);
    int32_t jumps = 0;
    for (int32_t i = 0; i + 1 < n; ++i)
      if (w.heights[i + 1] - w.heights[i] > 5 && w.heights[i + 1] > 2.5 * w.heights[i]) w.jumps[jumps++] = i;
    int32_t taken = -1;
    if (jumps == 1 && w.jumps[0] >= n - w.jumps[0] - 1) taken = w.jumps[0];
    if (jumps == 2 && w.jumps[1] - w.jumps[0] >= n - w.jumps[1]) taken = w.jumps[1];
    // Just one height may lie above the jump: 10, 10, 11, 11, 12, 40 jumps after the fifth, so
    // taken is 4 and the node of 40 gets its own line.
    if (taken >= 0 && n - taken == 2) {
      const int32_t tallest = w.heights[taken + 1];
      LAYOUT_NODE* before = nullptr;
      for (LAYOUT_NODE* p = line->first_node; p; before = p, p = p->next_in_line) {
        if (blob_height(p) != tallest) continue;
        if (before)
          before->next_in_line = p->next_in_line;
        else
          line->first_node = p->next_in_line;
        p->next_in_line = nullptr;
        split_off(b, li, nullptr, p);
        break;
      }
      continue;
    }
    // Stroke change.
    float* f = w.forward;
    float* k = w.backward;
    // Takes the smallest stroke difference to the next four nodes and to the previous four, so one
    // odd node among like ones raises no change at its neighbours.
    for (int32_t i = 0; i < n; ++i) {
      f[i] = 0;
      k[i] = 0;
      if (i < n - 1) {
        const int32_t reach = n - 1 - i < 4 ? n - 1 - i : 4;
        float best = fabsf(w.strokes[i] - w.strokes[i + 1]);
        for (int32_t j = 2; j <= reach; ++j) best = fminf(best, fabsf(w.strokes[i] - w.strokes[i + j]));
        f[i] = best;
      }
      if (i > 0) {
        const int32_t reach = i < 4 ? i : 4;
        float best = fabsf(w.strokes[i] - w.strokes[i - 1]);
        for (int32_t j = 2; j <= reach; ++j) best = fminf(best, fabsf(w.strokes[i] - w.strokes[i - j]));
        k[i] = best;
      }
    }
    for (int32_t i = 0; i < n; ++i) {
      if (f[i] < 1) f[i] = 0;
      if (k[i] < 1) k[i] = 0;
    }
    // Of two adjacent changes the smaller goes, which leaves the peak where the stroke turns.
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (f[i] < f[i + 1])
        f[i] = 0;
      else if (f[i + 1] < f[i])
        f[i + 1] = 0;
      if (k[i] < k[i + 1])
        k[i] = 0;
      else if (k[i + 1] < k[i])
        k[i + 1] = 0;
    }
    uint8_t* flag = w.flags;
    // Flag 2 marks a node unlike those after it, 1 a node unlike those before.
    for (int32_t i = 0; i < n; ++i) flag[i] = static_cast<uint8_t>((f[i] != 0 ? 2 : 0) + (k[i] != 0 ? 1 : 0));
    flag[0] |= 1;
    flag[n - 1] |= 2;
    // Inside the line only a 2 directly followed by a 1 survives: twelve nodes of stroke 3 and
    // twelve of stroke 6 leave 2 at index 11 and 1 at index 12.
    for (int32_t i = 1; i < n - 1; ++i) {
      if (flag[i] == 2 && flag[i + 1] != 1)
        flag[i] = 0;
      else if (flag[i] == 1 && flag[i - 1] != 2)
        flag[i] = 0;
      else if (flag[i] == 3)
        flag[i] = 0;
    }
    int32_t start = 0, index = 0;
    LAYOUT_NODE* before = nullptr;
    for (LAYOUT_NODE* p = line->first_node; p; before = p, p = p->next_in_line, ++index) {
      if (index < 2 || index >= n) continue;
      // The part before the cut must have more than 10 nodes; twelve and twelve are cut at index
      // 12.
      if (flag[index - 1] == 2 && index - start > 10) {
        split_off(b, li, before, p);
        start = index;
      }
    }
  }
  return 1;
}

// Sets the figures, last_node and baseline of the lines once splitting is done, since a split
// changes which nodes a line holds.
int measure_and_fit(LINE_BUILDER* b) {
  for (int32_t li = 0; li < b->line_count; ++li) {
    LAYOUT_LINE* line = b->lines[li];
    LAYOUT_NODE* first = line->first_node;
    if (!first) continue;
    line->box = first->blob->box;
    line->max_height = line->min_height = blob_height(first);
    line->mean_height = line->mean_width = line->node_count = 0;
    int64_t heights = 0, widths = 0;
    double strokes = 0;
    for (LAYOUT_NODE* p = first; p; p = p->next_in_line) {
      const BOX16& box = p->blob->box;
      p->deskewed_box = box;
      line->box += box;
      const int32_t h = box_height0(box);
      if (h > line->max_height) line->max_height = h;
      if (h < line->min_height) line->min_height = h;
      heights += h;
      widths += box_width0(box);
      strokes += p->stroke_width;
      b->stroke_sum += p->stroke_width;
      ++line->node_count;
      line->last_node = p;
    }
    line->mean_height = static_cast<int32_t>(heights / line->node_count);
    line->mean_width = static_cast<int32_t>(widths / line->node_count);
    // Block growth divides by this stroke, so it is kept at 1 or more.
    line->mean_stroke_width = fmax(1.0, strokes / line->node_count);
    const BOX16& box = line->box;
    line->stacked_column = line->mean_height < line->mean_width && !box.null_box() &&
                                   line->mean_width * 1.7 > box.right - box.left && line->node_count > 3 &&
                                   line->node_count * (box.right - box.left) / 2 < box.top - box.bottom
                               ? 1
                               : 0;
    const int status = fit_line_baseline(b->instance, line, b->upside_down);
    if (status != 1) return status;
  }
  // Block growth stops its scan by bottom edge and depends on this order.
  b->sort_lines();
  return 1;
}

}  // namespace

// Dash rules go first because growth skips nodes that already have a line, and ordering comes
// before splitting because the stroke test compares nodes side by side.
int builder_find_lines(LINE_BUILDER* b) {
  find_dash_rules(b);
  grow_lines(b);
  for (int32_t i = 0; i < b->line_count; ++i) order_line(b->lines[i]);
  int status = split_lines(b);
  if (status != 1) return status;
  return measure_and_fit(b);
}
