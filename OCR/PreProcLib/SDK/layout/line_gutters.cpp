// The merge tests of both line finders bridge a gap between two lines unless
// a column edge stands there, and they find column edges by chains of line
// starts whose left gaps exceed a character height. Narrower gutters (two
// columns set close) join the lines of both columns into one. A gutter shows
// instead as a white band that runs down through many rows with text on both
// of its sides, which no word space of a column's own lines does for long.
#include "layout/line_gutters.h"

#include <stdlib.h>

#include <algorithm>

#include "layout/builder_internal.h"

namespace {

constexpr int32_t kReachRows = 8;    // row heights looked at above and below the pieces
constexpr int32_t kNearRows = 1;     // a gap crossed this close above and below is a word space
constexpr int32_t kRowsBeside = 4;   // rows of text needed on each side of the band
constexpr int32_t kMaxBeside = 512;  // nodes kept per side
// Lines of the left column end raggedly; those of the right one start at the gutter.
constexpr int32_t kRaggedRows = 4;

int compare_ints(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a), y = *static_cast<const int32_t*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// Rows among centre heights: a new row starts more than half a row above the last.
int32_t count_rows(int32_t* ys, int32_t n, int32_t pitch) {
  if (n == 0) return 0;
  qsort(ys, static_cast<size_t>(n), sizeof(int32_t), compare_ints);
  int32_t rows = 1, start = ys[0];
  for (int32_t i = 1; i < n; ++i) {
    if (ys[i] - start > pitch / 2) {
      ++rows;
      start = ys[i];
    }
  }
  return rows;
}

// The band between two pieces of text side by side: x from the left piece's
// right to the right piece's left, beside the rows from bottom to top of
// height h; taller is the tallest node of the two pieces.
struct Band {
  int32_t left, right, bottom, top, h, taller;
};

// Every node of the lists that `skip` leaves, with the box `box_of` gives.
template <class Skip, class BoxOf, class Visit>
void each_node(const LAYOUT_NODE* const* lists, int32_t list_count, bool block_lists, Skip skip, BoxOf box_of,
               Visit visit) {
  for (int32_t i = 0; i < list_count; ++i) {
    for (const LAYOUT_NODE* n = lists[i]; n; n = block_lists ? n->next_in_line : n->region_next) {
      if (n->source_list > 1 || n->removed || n->excluded || skip(n)) continue;
      const BOX16 box = box_of(n);
      if (!box.null_box() && !visit(box)) return;
    }
  }
}

// Whether ink crosses the band's core within a row above and a row below
// among the nodes linked to the two nodes beside the gap, or linked to
// those: the word spaces of a column, at a fraction of the cost of the scan
// over the region, which would find the same.
template <class Skip, class BoxOf>
bool crossed_near_links(const Band& b, int32_t core_left, int32_t core_right, const LAYOUT_NODE* const* seeds,
                        Skip skip, BoxOf box_of) {
  bool above = false, below = false;
  auto look = [&](const LAYOUT_NODE* n) {
    if (n->source_list > 1 || n->removed || n->excluded || skip(n)) return;
    const BOX16 box = box_of(n);
    if (box.null_box() || box.left >= core_right || box.right <= core_left) return;
    if (box.bottom > b.top && box.bottom - b.top < kNearRows * b.h) above = true;
    if (box.top < b.bottom && b.bottom - box.top < kNearRows * b.h) below = true;
  };
  for (int32_t s = 0; s < 2 && !(above && below); ++s) {
    const LAYOUT_NODE* seed = seeds[s];
    if (!seed) continue;
    for (int32_t i = 0; i < std::min(seed->neighbour_count, kLayoutMaxNeighbours); ++i) {
      const LAYOUT_NODE* t = seed->neighbours[i];
      if (!t) continue;
      look(t);
      for (int32_t j = 0; j < std::min(t->neighbour_count, kLayoutMaxNeighbours); ++j)
        if (t->neighbours[j]) look(t->neighbours[j]);
    }
  }
  return above && below;
}

template <class Skip, class BoxOf>
bool band_is_gutter(const Band& b, const LAYOUT_NODE* const* seeds, const LAYOUT_NODE* const* lists,
                    int32_t list_count, bool block_lists, Skip skip, BoxOf box_of) {
  // Column edges are ragged by a few pixels, and the pieces beside the band
  // may end short of them: only the middle third of the band must be clear.
  const int32_t margin = (b.right - b.left) / 3 > 2 ? (b.right - b.left) / 3 : 2;
  const int32_t core_left = b.left + margin, core_right = b.right - margin;
  if (crossed_near_links(b, core_left, core_right, seeds, skip, box_of)) return false;
  // Cleared as far as the reach of a band at a column's top or foot, whose
  // rows all lie on one side.
  int32_t clear_bottom = b.bottom - 2 * kReachRows * b.h, clear_top = b.top + 2 * kReachRows * b.h;
  // The rows beside are looked for within the reach on both sides; a band
  // with no text at all on one side within it, where the rows are counted
  // (the column's first or last lines), looks twice as far on the other.
  const int32_t window_left = b.left - kRaggedRows * b.h, window_right = b.right + b.h;
  bool crossed = false, text_above = false, text_below = false;
  each_node(lists, list_count, block_lists, skip, box_of, [&](const BOX16& box) {
    if (box.right > window_left && box.left < window_right) {
      const int32_t centre = (box.bottom + box.top) / 2;
      if (centre > b.top && centre < b.top + kReachRows * b.h) text_above = true;
      if (centre < b.bottom && centre > b.bottom - kReachRows * b.h) text_below = true;
    }
    if (box.left >= core_right || box.right <= core_left) return true;
    if (box.top < b.bottom) {
      if (box.top > clear_bottom) clear_bottom = box.top;
    } else if (box.bottom > b.top) {
      if (box.bottom < clear_top) clear_top = box.bottom;
    } else {
      crossed = true;  // ink in the gap beside the pieces themselves
    }
    crossed = crossed || (clear_top - b.top < kNearRows * b.h && b.bottom - clear_bottom < kNearRows * b.h);
    return !crossed;
  });
  if (crossed) return false;
  const int32_t reach_top = b.top + (text_below ? kReachRows : 2 * kReachRows) * b.h;
  const int32_t reach_bottom = b.bottom - (text_above ? kReachRows : 2 * kReachRows) * b.h;
  clear_top = std::min(clear_top, reach_top);
  clear_bottom = std::max(clear_bottom, reach_bottom);
  int32_t left_ys[kMaxBeside], right_ys[kMaxBeside];
  int32_t lefts = 0, rights = 0;
  each_node(lists, list_count, block_lists, skip, box_of, [&](const BOX16& box) {
    const int32_t centre = (box.bottom + box.top) / 2;
    if (centre <= clear_bottom || centre >= clear_top || (centre >= b.bottom && centre <= b.top)) return true;
    if (box.right <= core_left && box.right > window_left && lefts < kMaxBeside) left_ys[lefts++] = centre;
    if (box.left >= core_right && box.left < window_right && rights < kMaxBeside) right_ys[rights++] = centre;
    return true;
  });
  return count_rows(left_ys, lefts, b.h) >= kRowsBeside && count_rows(right_ys, rights, b.h) >= kRowsBeside;
}

Band band_between(const BOX16& x, const BOX16& y, int32_t h, int32_t taller) {
  const BOX16& left = x.left < y.left ? x : y;
  const BOX16& right = x.left < y.left ? y : x;
  return {left.right, right.left, x.bottom < y.bottom ? x.bottom : y.bottom, x.top > y.top ? x.top : y.top, h, taller};
}

}  // namespace

// Word spaces are about a third of the type size; a gutter is wider.
bool gap_may_be_gutter(int32_t gap, int32_t taller) { return gap >= 6 && 5 * gap >= 2 * taller; }

bool lines_part_at_gutter(const LAYOUT_LINE* x, const LAYOUT_LINE* y, const LAYOUT_NODE* const* lists,
                          int32_t list_count, bool block_lists) {
  if (!x || !y || !lists || !(x->first_node || x->saved_first_node) || !(y->first_node || y->saved_first_node))
    return false;
  const int32_t hx = box_height0(x->box), hy = box_height0(y->box);
  const Band band = band_between(x->box, y->box, hx > hy ? hx : hy,
                                 x->max_height > y->max_height ? x->max_height : y->max_height);
  if (band.h <= 0 || !gap_may_be_gutter(band.right - band.left, band.taller)) return false;
  // The nodes on either side of the gap: the left line's rightmost, the right line's leftmost.
  const LAYOUT_LINE* left = x->box.left < y->box.left ? x : y;
  const LAYOUT_NODE* seeds[2] = {nullptr, nullptr};
  for (const LAYOUT_NODE* n = left->first_node ? left->first_node : left->saved_first_node; n; n = n->next_in_line) {
    if (n->line != left) break;
    if (!seeds[0] || n->deskewed_box.right > seeds[0]->deskewed_box.right) seeds[0] = n;
  }
  const LAYOUT_LINE* right = left == x ? y : x;
  seeds[1] = right->first_node ? right->first_node : right->saved_first_node;
  return band_is_gutter(
      band, seeds, lists, list_count, block_lists, [&](const LAYOUT_NODE* n) { return n->line == x || n->line == y; },
      [](const LAYOUT_NODE* n) { return n->deskewed_box; });
}

bool lines_part_at_gutter_in_region(const LAYOUT_LINE* x, const LAYOUT_LINE* y) {
  if (!x || !x->first_node || !x->first_node->region) return false;
  const LAYOUT_NODE* nodes = x->first_node->region->first_node;
  return lines_part_at_gutter(x, y, &nodes, 1, false);
}
