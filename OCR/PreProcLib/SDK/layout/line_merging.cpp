/*
 * Joins one line into another and keeps the lists of lines above and below consistent while doing
 * so. merge_lines hands over the nodes, moves the links, combines the measures, then sorts, prunes
 * and relinks the lists of the surviving line. That order counts: pruning walks a list from its
 * start and drops everything from the first misfit on, so near lines must come first, and back
 * links are completed from what pruning left. A link should stand in both lines, so joining and
 * pruning drop it at both ends. Vertical coordinates grow upwards: top is the larger value.
 */
#include "layout/line_merging.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "layout/margin_chains.h"

namespace {

bool holds(LAYOUT_LINE* const* list, int32_t count, const LAYOUT_LINE* x) {
  for (int32_t i = 0; i < std::min(count, kLineStackNeighbours); ++i)
    if (list[i] == x) return true;
  return false;
}

// Closes the hole in place, keeps the order of the rest and clears the slots behind the new count.
void remove_line(LAYOUT_LINE** list, int32_t* count, const LAYOUT_LINE* x) {
  int32_t k = 0;
  const int32_t n = std::min(*count, kLineStackNeighbours);
  for (int32_t i = 0; i < n; ++i)
    if (list[i] != x) list[k++] = list[i];
  for (int32_t i = k; i < n; ++i) list[i] = nullptr;
  *count = k;
}

bool append_line(LAYOUT_LINE** list, int32_t* count, LAYOUT_LINE* x) {
  // A line already listed counts as success, so linking the same pair twice leaves one entry.
  if (holds(list, *count, x)) return true;
  if (*count >= kLineStackNeighbours) return false;
  list[(*count)++] = x;
  return true;
}

// t above b (or below when !above), on both sides or not at all.
void link_pair(LAYOUT_LINE* b, LAYOUT_LINE* t, bool above) {
  LAYOUT_LINE** b_list = above ? b->above_lines : b->below_lines;
  int32_t* b_count = above ? &b->above_count : &b->below_count;
  LAYOUT_LINE** t_list = above ? t->below_lines : t->above_lines;
  int32_t* t_count = above ? &t->below_count : &t->above_count;
  const bool in_b = append_line(b_list, b_count, t);
  const bool in_t = append_line(t_list, t_count, b);
  // If one list is full, the entry is taken out of the other as well, even if it stood there
  // before, so no one-sided link remains.
  if (!in_b || !in_t) {
    remove_line(b_list, b_count, t);
    remove_line(t_list, t_count, b);
  }
}

// Zero or negative when the boxes do not overlap vertically; the amount is then the gap between
// them.
int32_t box_overlap_y(const BOX16& a, const BOX16& b) { return std::min(a.top, b.top) - std::max(a.bottom, b.bottom); }

BOX16 union_box(const BOX16& a, const BOX16& b) {
  return BOX16(std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
               std::max(a.top, b.top));
}

// Puts the nearest line first: lines above by ascending bottom, lines below by descending top.
void sort_by(LAYOUT_LINE** list, int32_t n, bool by_bottom_ascending) {
  // Stable insertion sort: the order repeated adjacent swaps give.
  for (int32_t i = 1; i < n; ++i) {
    LAYOUT_LINE* x = list[i];
    int32_t j = i;
    auto before = [&](const LAYOUT_LINE* a, const LAYOUT_LINE* b) {
      return by_bottom_ascending ? a->box.bottom < b->box.bottom : a->box.top > b->box.top;
    };
    while (j > 0 && before(x, list[j - 1])) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = x;
  }
}

// One cell per pixel column, holding the list index of the line that claimed it, or -1 while it is
// free. The size must start above zero, since cover grows it by doubling.
struct ColumnBuffer {
  int8_t* cells = nullptr;
  int32_t size = 0;
  // 0 ok, 2 out of memory (the buffer is freed).
  int cover(int32_t column) {
    if (column < size) return 0;
    // With 202 cells and column 500 the size goes to 404 and then 808; the new cells are set to
    // free.
    int32_t want = size;
    while (want <= column) want *= 2;
    auto* grown = static_cast<int8_t*>(realloc(cells, static_cast<size_t>(want)));
    if (!grown) {
      free(cells);
      cells = nullptr;
      return 2;
    }
    memset(grown + size, -1, static_cast<size_t>(want - size));
    cells = grown;
    size = want;
    return 0;
  }
};

// Prunes one list of s; returns 0, or 2 when the buffer could not grow.
int prune_list(LAYOUT_LINE* s, bool above, int32_t hh, bool one_row, ColumnBuffer* buf) {
  LAYOUT_LINE** list = above ? s->above_lines : s->below_lines;
  int32_t* count = above ? &s->above_count : &s->below_count;
  LAYOUT_NODE** link = above ? &s->above_link : &s->below_link;
  const int32_t n = std::min(*count, kLineStackNeighbours);
  if (n == 0) return 0;
  int32_t cut = -1;
  int32_t r = one_row ? count_neighbour_rows(s, hh, n, list, false, &cut) : 0;
  const BOX16& sb = s->node_box;
  if (sb.right > 0 && buf->cover(sb.right)) return 2;
  // The cells still hold claims from the list pruned before, so the columns under s are freed
  // first.
  for (int32_t x = std::max<int32_t>(0, sb.left); x < std::min<int32_t>(sb.right, buf->size); ++x) buf->cells[x] = -1;
  int32_t top = list[0]->node_box.top, bottom = list[0]->node_box.bottom;
  LAYOUT_LINE* leftmost = list[0];
  int32_t stop_at = -1;
  for (int32_t k = 0; k < n; ++k) {
    LAYOUT_LINE* m = list[k];
    const BOX16& mb = m->node_box;
    const int32_t lo = std::max(sb.left, mb.left), hi = std::min(sb.right, mb.right);
    const int32_t span = std::max(0, hi - lo);
    const int32_t mh = box_height0(mb);
    // j counts the columns where m is the first line, or where the owner overlaps m by more than
    // 80% of m's height and so counts as the same row. j == 0 means m is wholly hidden behind
    // other rows or shares no column with s.
    int32_t j = 0;
    for (int32_t x = std::max(0, lo); x < hi; ++x) {
      int8_t& cell = buf->cells[x];
      if (cell < 0) {
        cell = static_cast<int8_t>(k);
        ++j;
      } else if (box_overlap_y(mb, list[cell]->node_box) > 0.8 * mh) {
        ++j;
      }
    }
    const int32_t top2 = std::min<int32_t>(top, mb.top), bottom2 = std::max<int32_t>(bottom, mb.bottom);
    // A band no thicker than a quarter of the height is too thin to judge by, so the line is
    // accepted unchecked.
    if (k > 0 && top - bottom > hh / 4) {
      if (r == 0) r = count_neighbour_rows(s, hh, n, list, true, &cut);
      const int32_t band = top2 - bottom2;
      // With hh 40, a band of 30 that m would cut to 7 has shrunk too far, since 30 > 4 * 7. A
      // band under 10 also fails when m adds less than about half of its columns, and one under 5
      // fails regardless.
      const bool shrinks = top - bottom > 4 * band || (band < hh / 4 && j < span + 1 - j) || band < hh / 8;
      // With two or more rows, the row boundary, a shrunken band or a hidden line each end the
      // list. With a single row, a shrunken band is tolerated as long as m adds columns, because a
      // tilted row has little common band.
      bool stop;
      if (r >= 2)
        stop = k == cut || shrinks || j == 0;
      else if (shrinks)
        stop = !(r == 1 && j > 0);
      else
        stop = j == 0;
      if (stop) {
        stop_at = k;
        break;
      }
    }
    if (mb.left < leftmost->node_box.left) leftmost = m;
    top = top2;
    bottom = bottom2;
  }
  // Takes s out of the opposite list of each dropped line too, so no line keeps pointing at s.
  auto drop_from = [&](int32_t from) {
    for (int32_t k = from; k < n; ++k) {
      LAYOUT_LINE* m = list[k];
      if (above)
        remove_line(m->below_lines, &m->below_count, s);
      else
        remove_line(m->above_lines, &m->above_count, s);
      list[k] = nullptr;
    }
    *count = from;
  };
  if (stop_at >= 0) {
    drop_from(stop_at);
    *link = leftmost->first_node;
  } else if (r == 1) {
    *link = leftmost->first_node;
  } else if (top - bottom < static_cast<int32_t>(0.43 * hh)) {
    // Without a single row to vouch for the lines, a common band under 0.43 of the height drops
    // the whole list; for hh 40 that is a band below 17.
    drop_from(0);
  } else {
    *link = leftmost->first_node;
  }
  return 0;
}

}  // namespace

LAYOUT_NODE* compact_neighbour_lines(LAYOUT_LINE** list, int32_t* count) {
  if (!list || !count) return nullptr;
  int32_t k = 0;
  const int32_t n = std::min(*count, kLineStackNeighbours);
  LAYOUT_NODE* best = nullptr;
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = list[i];
    if (!l || !l->first_node) continue;
    list[k++] = l;
    // On equal left edges the earlier line in the list wins.
    if (!best || l->first_node->own_box.left < best->own_box.left) best = l->first_node;
  }
  for (int32_t i = k; i < n; ++i) list[i] = nullptr;
  *count = k;
  return best;
}

void line_sort_neighbours(LAYOUT_LINE* line) {
  if (!line) return;
  sort_by(line->above_lines, std::min(line->above_count, kLineStackNeighbours), true);
  sort_by(line->below_lines, std::min(line->below_count, kLineStackNeighbours), false);
}

void link_neighbour_lines_back(LAYOUT_LINE** lines, int32_t n) {
  if (!lines) return;
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* q = lines[i];
    if (!q || !q->first_node) continue;
    for (int side = 0; side < 2; ++side) {
      const bool above = side == 0;
      LAYOUT_LINE** list = above ? q->above_lines : q->below_lines;
      int32_t* count = above ? &q->above_count : &q->below_count;
      // Lines whose own list is full are collected first and removed after the loop, because
      // removing them at once would shift the entries still to be visited.
      LAYOUT_LINE* full[kLineStackNeighbours];
      int32_t nfull = 0;
      for (int32_t k = 0; k < std::min(*count, kLineStackNeighbours); ++k) {
        LAYOUT_LINE* t = list[k];
        if (!t) continue;
        LAYOUT_LINE** back = above ? t->below_lines : t->above_lines;
        int32_t* back_count = above ? &t->below_count : &t->above_count;
        if (holds(back, *back_count, q)) continue;
        if (*back_count < kLineStackNeighbours)
          back[(*back_count)++] = q;
        else
          full[nfull++] = t;
      }
      for (int32_t k = 0; k < nfull; ++k) remove_line(list, count, full[k]);
    }
  }
}

// Counts rows by linking each line to its nearest right-hand neighbour at the same height; a line
// without one ends a row. On a result of two or more, cut is the index behind the last list member
// of the row found first. Without force, a height of at least 0.75 of the box of s returns 0 and
// leaves cut untouched.
int32_t count_neighbour_rows(const LAYOUT_LINE* s, int32_t height, int32_t count, LAYOUT_LINE* const* list,
                             bool force, int32_t* cut) {
  if (!s || !list || !cut) return 0;
  const int32_t d = static_cast<int32_t>(0.75 * box_height0(s->box));
  if (height >= d && !force) return 0;
  *cut = count + 1;
  if (count < 1) return 0;
  const int32_t n = std::min(count, kLineStackNeighbours);
  int32_t right[kLineStackNeighbours];
  int32_t rows = 0;
  for (int32_t i = 0; i < n; ++i) {
    const LAYOUT_LINE* a = list[i];
    right[i] = -1;
    int32_t best_gap = 0;
    for (int32_t j = 0; j < n; ++j) {
      if (j == i) continue;
      const LAYOUT_LINE* b = list[j];
      if (box_overlap_y(a->box, b->box) <= 0.65 * a->max_height) continue;
      const int32_t g = b->box.left - a->box.right;
      // A small overlap, less than half the height of a, still counts as lying to the right.
      if (g <= -box_height0(a->box) / 2) continue;
      if (right[i] < 0 || g < best_gap) {
        right[i] = j;
        best_gap = g;
      }
    }
    // The neighbour must be within 3.5 heights; at height 20 a gap of 70 still joins the row, 71
    // ends it.
    if (right[i] >= 0 && 35 * height >= 10 * best_gap) continue;
    right[i] = -1;
    ++rows;
  }
  if (rows <= 1) return rows;
  // Starts at the first row end in list order and follows the links leftwards. With right = {1,
  // -1, 3, -1} there are two rows, the walk visits 1 and 0, and cut becomes 2.
  int32_t cur = 0;
  for (int32_t i = 0; i < n; ++i)
    if (right[i] < 0) {
      cur = i;
      break;
    }
  int32_t m = cur;
  for (int32_t steps = 0; steps < n; ++steps) {
    int32_t p = -1;
    for (int32_t i = 0; i < n; ++i)
      if (right[i] == cur) {
        p = i;
        break;
      }
    if (p < 0) break;
    m = std::max(m, p);
    cur = p;
  }
  *cut = m + 1;
  return rows;
}

int prune_neighbour_lines(LAYOUT_LINE** lines, int32_t n, int32_t column_range) {
  if (!lines) return 1;
  ColumnBuffer buf;
  buf.size = 2 * std::max(0, column_range) + 2;
  buf.cells = static_cast<int8_t*>(malloc(static_cast<size_t>(buf.size)));
  if (!buf.cells) return -1;
  memset(buf.cells, -1, static_cast<size_t>(buf.size));
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* s = lines[i];
    if (!s || !s->first_node) continue;
    int32_t hh = box_height0(s->box);
    bool one_row = false;
    // A box much taller than its tallest node suggests a tilted line. If more than 80% of the
    // nodes are below 1.35 mean heights, the tallest node replaces the box height: with 10 nodes,
    // box 50 and tallest 30, nine small nodes give hh = 30.
    if (10 * s->max_height < 8 * hh) {
      int32_t small = 0;
      const int32_t limit = static_cast<int32_t>(1.35 * s->mean_height);
      for (const LAYOUT_NODE* x = s->first_node; x; x = x->next_in_line)
        if (x->own_box.top - x->own_box.bottom < limit) ++small;
      if (8 * s->node_count < 10 * small) {
        one_row = true;
        hh = s->max_height;
      }
    }
    // On failure cover has already freed the cells, so this return must not free them again.
    if (prune_list(s, true, hh, one_row, &buf) || prune_list(s, false, hh, one_row, &buf)) return 2;
  }
  free(buf.cells);
  return 1;
}

void merge_lines(sdk_instance* instance, LAYOUT_LINE* a, LAYOUT_LINE* b, int32_t column_range) {
  if (!a || !b || a == b) return;
  LAYOUT_NODE* fa = a->first_node;
  LAYOUT_NODE* fb = b->first_node;
  // x is the start of the right-hand part, which ends up inside the joined line. Its chain
  // neighbours are read before the cut so that both remaining chains can be measured again after
  // the join.
  LAYOUT_NODE* x = fa && (!fb || fa->own_box.left >= fb->own_box.left) ? fa : fb;
  LAYOUT_NODE* old_next = x ? x->chain_next : nullptr;
  LAYOUT_NODE* old_prev = x ? x->chain_prev : nullptr;
  if (x) margin_chain_cut(x, true, true);
  LAYOUT_NODE* a_last = nullptr;
  for (LAYOUT_NODE* n = fa; n; n = n->next_in_line) {
    n->line = b;
    a_last = n;
  }
  // The two node lists are put end to end, the one starting further left in front; they are not
  // interleaved.
  if (fa) {
    if (!fb) {
      b->first_node = fa;
      b->last_node = a_last;
    } else if (fa->own_box.left < fb->own_box.left) {
      a_last->next_in_line = fb;
      b->first_node = fa;
      if (!b->last_node) {
        LAYOUT_NODE* b_last = fb;
        while (b_last->next_in_line) b_last = b_last->next_in_line;
        b->last_node = b_last;
      }
    } else {
      LAYOUT_NODE* b_last = fb;
      while (b_last->next_in_line) b_last = b_last->next_in_line;
      b_last->next_in_line = fa;
      b->last_node = a_last;
    }
  }
  // The two lines may be each other's neighbours; without this b would end up linked to itself.
  remove_line(a->above_lines, &a->above_count, b);
  remove_line(a->below_lines, &a->below_count, b);
  remove_line(b->above_lines, &b->above_count, a);
  remove_line(b->below_lines, &b->below_count, a);
  for (int32_t i = 0; i < std::min(a->above_count, kLineStackNeighbours); ++i) {
    LAYOUT_LINE* t = a->above_lines[i];
    if (!t) continue;
    link_pair(b, t, true);
    remove_line(t->below_lines, &t->below_count, a);
  }
  for (int32_t i = 0; i < std::min(a->below_count, kLineStackNeighbours); ++i) {
    LAYOUT_LINE* t = a->below_lines[i];
    if (!t) continue;
    link_pair(b, t, false);
    remove_line(t->above_lines, &t->above_count, a);
  }
  b->above_link = compact_neighbour_lines(b->above_lines, &b->above_count);
  b->below_link = compact_neighbour_lines(b->below_lines, &b->below_count);
  a->above_count = a->below_count = 0;
  a->first_node = nullptr;
  measure_margin_chain(instance, old_next, nullptr, true);
  measure_margin_chain(instance, old_prev, nullptr, true);
  const int32_t na = a->node_count, nb = b->node_count;
  // Weighted by node count: three nodes at 4 and one at 8 give 5. It has to run before b takes the
  // summed count.
  if (na + nb > 0)
    b->mean_stroke_width = (b->mean_stroke_width * nb + a->mean_stroke_width * na) / (na + nb);
  b->node_count = na + nb;
  // Each baseline end comes from the line reaching further out, so the core boxes are compared
  // before they are united.
  if (a->core_box.left < b->core_box.left) b->baseline_left = a->baseline_left;
  if (a->core_box.right > b->core_box.right) b->baseline_right = a->baseline_right;
  b->node_box = union_box(a->node_box, b->node_box);
  b->core_box = union_box(a->core_box, b->core_box);
  b->box = union_box(a->box, b->box);
  b->max_stroke_width = std::max(a->max_stroke_width, b->max_stroke_width);
  b->max_height = std::max(a->max_height, b->max_height);
  b->min_stroke_width = std::min(a->min_stroke_width, b->min_stroke_width);
  line_sort_neighbours(b);
  LAYOUT_LINE* one[1] = {b};
  if (prune_neighbour_lines(one, 1, column_range) == 1) link_neighbour_lines_back(one, 1);
}
