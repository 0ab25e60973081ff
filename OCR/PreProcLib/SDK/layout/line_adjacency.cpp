/*
 * Maintains the graph of text lines stacked above and below each other. The pruning routines treat
 * a link as an above entry in one line and a below entry in the other, and remove both ends
 * together. Compaction drops lines without nodes and moves the rest forward, rewriting their
 * references; line_index has to name a record's slot meanwhile. The leftmost links are read from
 * the lists as they stand, so they reflect pruning only when made after it.
 */
#include "layout/line_adjacency.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

namespace {

// Removes every occurrence of x from a line list.
void remove_from(LAYOUT_LINE** list, int32_t* count, const LAYOUT_LINE* x) {
  int32_t k = 0;
  const int32_t n = std::min<int32_t>(*count, kLineStackNeighbours);
  for (int32_t i = 0; i < n; ++i)
    if (list[i] != x) list[k++] = list[i];
  for (int32_t i = k; i < n; ++i) list[i] = nullptr;
  *count = k;
}

void unlink_pair_above(LAYOUT_LINE* p, LAYOUT_LINE* u) {
  remove_from(p->above_lines, &p->above_count, u);
  remove_from(u->below_lines, &u->below_count, p);
}

int32_t line_height0(const LAYOUT_LINE* l) { return box_height0(l->box); }

// The record a line reference names after compaction: itself when it lies
// outside the array, null when dropped.
LAYOUT_LINE* remap(LAYOUT_LINE* p, LAYOUT_LINE** lines, int32_t count, const int32_t* map) {
  if (!p) return nullptr;
  const int32_t i = p->line_index;
  if (i < 0 || i >= count || lines[i] != p) return p;
  if (map) return map[i] < 0 ? nullptr : lines[map[i]];
  if (!p->first_node) return nullptr;
  // Without a map the new position is found by counting the kept lines before this one. This works
  // only while no record has been moved, since moving clears first_node.
  int32_t k = 0;
  for (int32_t j = 0; j < i; ++j)
    if (lines[j]->first_node) ++k;
  return lines[k];
}

void remap_list(LAYOUT_LINE** list, int32_t* n, int32_t cap, int32_t* distances, LAYOUT_LINE** lines,
                int32_t count, const int32_t* map) {
  int32_t k = 0;
  const int32_t m = std::min(*n, cap);
  for (int32_t i = 0; i < m; ++i) {
    LAYOUT_LINE* to = remap(list[i], lines, count, map);
    if (!to) continue;
    // Distances move with their lines so that equal indexes still belong together.
    if (distances) distances[k] = distances[i];
    list[k++] = to;
  }
  for (int32_t i = k; i < m; ++i) list[i] = nullptr;
  *n = k;
}

struct LevelEntry {
  LAYOUT_LINE* line;
  int32_t level;
};

// Working record of the converging-link pruning: the lines directly below that link up to this
// one, each with its level, and the highest of those levels.
struct LevelRecord {
  LAYOUT_LINE* line;
  int32_t count;
  LevelEntry entries[kLineStackNeighbours];
  int32_t top_level;
};

}  // namespace

// The pointers in the array stay put and the contents are copied between records, so a line
// pointer held elsewhere may name a different line afterwards. If the map cannot be allocated, the
// work still completes, only more slowly.
void compact_lines(LAYOUT_LINE** lines, int32_t* count) {
  if (!lines || !count || *count <= 0) return;
  const int32_t n = *count;
  int32_t* map = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  int32_t kept = 0;
  for (int32_t i = 0; i < n; ++i) {
    lines[i]->line_index = i;
    if (map) map[i] = lines[i]->first_node ? kept : -1;
    if (lines[i]->first_node) ++kept;
  }
  // Rewrite the references first, while line_index still names the old
  // positions; the moves below carry the rewritten lists along.
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l->first_node) continue;
    remap_list(l->above_lines, &l->above_count, kLineStackNeighbours, nullptr, lines, n, map);
    remap_list(l->below_lines, &l->below_count, kLineStackNeighbours, nullptr, lines, n, map);
    remap_list(l->neighbour_lines, &l->neighbour_count, kLineMaxNeighbours, l->neighbour_distances, lines, n,
               map);
    l->next_in_block = remap(l->next_in_block, lines, n, map);
    l->block_mark = remap(l->block_mark, lines, n, map);
  }
  free(map);
  int32_t k = 0;
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* src = lines[i];
    if (!src->first_node) continue;
    if (k != i) {
      LAYOUT_LINE* dst = lines[k];
      memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(LAYOUT_LINE));
      src->first_node = nullptr;
      // Nodes point back at their line by address, so the moved line's whole chain has to be
      // redirected.
      for (LAYOUT_NODE* node = dst->first_node; node; node = node->next_in_line) node->line = dst;
    }
    lines[k]->line_index = k;
    ++k;
  }
  // Records past the end hold no lines any more; leave them no references.
  for (int32_t i = k; i < n; ++i) {
    LAYOUT_LINE* l = lines[i];
    l->first_node = nullptr;
    l->above_count = l->below_count = l->neighbour_count = 0;
    l->above_link = l->below_link = nullptr;
    l->next_in_block = l->block_mark = nullptr;
    l->line_index = i;
  }
  *count = k;
}

void link_lines_to_leftmost_neighbours(LAYOUT_LINE** lines, int32_t count) {
  if (!lines) return;
  // On equal left edges the earlier entry wins; an empty list gives null, which overwrites an
  // older link.
  auto leftmost = [](LAYOUT_LINE* const* list, int32_t n) -> LAYOUT_NODE* {
    const LAYOUT_LINE* best = nullptr;
    for (int32_t i = 0; i < std::min(n, kLineStackNeighbours); ++i)
      if (list[i] && (!best || list[i]->box.left < best->box.left)) best = list[i];
    return best ? best->first_node : nullptr;
  };
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_LINE* l = lines[i];
    if (!l || !l->first_node) continue;
    l->above_link = leftmost(l->above_lines, l->above_count);
    l->below_link = leftmost(l->below_lines, l->below_count);
  }
}

// Breadth-first walk in which the output array is also the queue: each round expands the entries
// the last one added. A line reached by two paths appears twice, and the capacity ends the walk if
// links form a loop.
int32_t collect_lines_below(LAYOUT_LINE** out, int32_t capacity, const LAYOUT_LINE* start) {
  if (!out || capacity <= 0 || !start) return 0;
  int32_t n = 0;
  for (int32_t i = 0; i < std::min(start->below_count, kLineStackNeighbours) && n < capacity; ++i)
    out[n++] = start->below_lines[i];
  int32_t level_start = 0;
  while (n < capacity) {
    const int32_t level_end = n;
    for (int32_t i = level_start; i < level_end && n < capacity; ++i) {
      const LAYOUT_LINE* l = out[i];
      if (!l) continue;
      for (int32_t j = 0; j < std::min(l->below_count, kLineStackNeighbours) && n < capacity; ++j)
        out[n++] = l->below_lines[j];
    }
    if (n == level_end) break;
    level_start = level_end;
  }
  return n;
}

// Drops the link from p to u when another line c above p has a line l above it at u's height, so
// that the link jumps over c's level; l may be u itself.
void prune_skip_links_above(LAYOUT_LINE** lines, int32_t count) {
  if (!lines) return;
  for (int32_t pi = 0; pi < count; ++pi) {
    LAYOUT_LINE* p = lines[pi];
    if (!p) continue;
    LAYOUT_LINE* copy[kLineStackNeighbours];
    const int32_t n = std::min(p->above_count, kLineStackNeighbours);
    // Unlinking compacts p's list, so decisions are made on a copy and carried out once all are
    // known.
    memcpy(copy, p->above_lines, sizeof(LAYOUT_LINE*) * static_cast<size_t>(n));
    bool marked[kLineStackNeighbours] = {};
    for (int32_t i = 0; i < n; ++i) {
      const LAYOUT_LINE* u = copy[i];
      if (!u) continue;
      for (int32_t k = 0; k < n && !marked[i]; ++k) {
        const LAYOUT_LINE* c = copy[k];
        if (k == i || !c) continue;
        for (int32_t j = 0; j < std::min(c->above_count, kLineStackNeighbours); ++j) {
          const LAYOUT_LINE* l = c->above_lines[j];
          if (!l) continue;
          const int32_t d = line_height0(c), t = line_height0(l);
          const int32_t w = std::min(d, t);
          const int32_t a = 2 * std::max(d, t) / 3;
          // The smaller height must exceed two thirds of the larger. For 30 and 27, a is 20 and 27
          // passes; c and l must then overlap vertically by less than 9, and l and u by more than
          // 20.
          if (w <= a) continue;
          const int32_t v = std::min(c->box.top, l->box.top) - std::max(c->box.bottom, l->box.bottom);
          if (v >= w / 3) continue;
          const int32_t lu = std::min(l->box.top, u->box.top) - std::max(l->box.bottom, u->box.bottom);
          if (lu <= a) continue;
          marked[i] = true;
          break;
        }
      }
    }
    for (int32_t i = 0; i < n; ++i)
      if (marked[i]) unlink_pair_above(p, copy[i]);
  }
}

// Cuts the link from p to d when a longer chain under p reaches a line that d also reaches. Take h
// below d and g, g below f, and d and f below p, listed as h, g, f, d, p: d enters p's record at
// level 2 and f at 3, both reach h, and p loses d. Without memory for the records nothing is
// pruned.
void prune_converging_links_below(LAYOUT_LINE** lines, int32_t count) {
  if (!lines || count <= 0) return;
  auto* rec = static_cast<LevelRecord*>(calloc(static_cast<size_t>(count), sizeof(LevelRecord)));
  if (!rec) return;
  // Only lines of the array are levelled; a link outside it is left alone.
  auto record_of = [&](const LAYOUT_LINE* l) -> LevelRecord* {
    if (!l || l->line_index < 0 || l->line_index >= count || lines[l->line_index] != l) return nullptr;
    return &rec[l->line_index];
  };
  for (int32_t i = 0; i < count; ++i) {
    lines[i]->line_index = i;
    rec[i].line = lines[i];
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_LINE* q = lines[i];
    if (!q->first_node) continue;
    for (int32_t j = 0; j < std::min(q->above_count, kLineStackNeighbours); ++j) {
      LevelRecord* s = record_of(q->above_lines[j]);
      if (!s || s->count >= kLineStackNeighbours) continue;
      // The level counts only lines below q that came earlier in the array, so lower lines have to
      // precede upper ones for full chain lengths.
      const int32_t level = rec[i].top_level + 1;
      s->entries[s->count++] = LevelEntry{q, level};
      s->top_level = std::max(s->top_level, level);
    }
  }
  LAYOUT_LINE* d_lines[10];
  LAYOUT_LINE* f_lines[10];
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_LINE* p = lines[i];
    if (!p->first_node) continue;
    const LevelRecord& r = rec[i];
    for (int32_t e = 0; e < r.count; ++e) {
      if (r.entries[e].level >= r.top_level) continue;
      LAYOUT_LINE* d = r.entries[e].line;
      // At most ten lines below each side are compared, so a meeting point beyond them leaves the
      // link in place.
      const int32_t nd = collect_lines_below(d_lines, 10, d);
      bool cut = false;
      for (int32_t f = 0; f < r.count && !cut; ++f) {
        if (r.entries[f].level != r.top_level) continue;
        const int32_t nf = collect_lines_below(f_lines, 10, r.entries[f].line);
        for (int32_t a = 0; a < nd && d_lines[a] && !cut; ++a)
          for (int32_t b = 0; b < nf; ++b)
            if (d_lines[a] == f_lines[b]) {
              cut = true;
              break;
            }
      }
      if (cut) {
        remove_from(p->below_lines, &p->below_count, d);
        remove_from(d->above_lines, &d->above_count, p);
      }
    }
  }
  free(rec);
}

// Averages the nodes' own boxes, not the line box, and drops the fraction: heights 10, 11 and 11
// give 10.
int32_t line_mean_height(const LAYOUT_LINE* line) {
  if (!line || !line->first_node) return 0;
  int64_t sum = 0;
  int32_t n = 0;
  for (const LAYOUT_NODE* node = line->first_node; node; node = node->next_in_line) {
    sum += node->own_box.top - node->own_box.bottom;
    ++n;
  }
  return static_cast<int32_t>(sum / n);
}
