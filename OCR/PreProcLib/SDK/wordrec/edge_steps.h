// Edge-by-edge walks over chopper outlines and the crossing tests of one
// edge (a point and the next) against a row or a column, shared by the
// split finders.
#ifndef ENGINE_EDGE_STEPS_H
#define ENGINE_EDGE_STEPS_H

#include <stdint.h>

#include "ccstruct/seg_records.h"
#include "wordrec/column_profile.h"

// Longest ring a walk follows: a broken or endless ring ends the walk.
constexpr int kMaxRingSteps = 1 << 20;

// Every point of one ring once; an empty outline has none.
template <typename F>
void for_each_point(const CHOP_OUTLINE* outline, F visit) {
  const EDGE_POINT* start = outline ? outline->first_point : nullptr;
  const EDGE_POINT* p = start;
  for (int n = 0; p && n < kMaxRingSteps; ++n) {
    visit(p);
    p = p->next_point;
    if (p == start) return;
  }
}

// Every edge of one ring once, as (point, next point).
template <typename F>
void for_each_edge(const CHOP_OUTLINE* outline, F visit) {
  for_each_point(outline, [&](const EDGE_POINT* p) {
    if (p->next_point) visit(p, p->next_point);
  });
}

// Every edge of every outline from `first` on.
template <typename F>
void for_each_blob_edge(const CHOP_OUTLINE* first, F visit) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) for_each_edge(o, visit);
}

// Exactly one end below the row (or left of the column).
inline bool crosses_row(const EDGE_POINT* p, const EDGE_POINT* n, int32_t y) {
  return crosses_upper_closed(p->y, n->y, y);
}
inline bool crosses_column(const EDGE_POINT* p, const EDGE_POINT* n, int32_t x) {
  return crosses_upper_closed(p->x, n->x, x);
}

// Where a crossing edge meets a row (x) or a column (y), truncated toward
// zero; only for edges that cross, whose divisor is then non-zero.
inline int32_t x_at_row(const EDGE_POINT* p, int32_t y) { return p->x + (y - p->y) * p->step_x / p->step_y; }
inline int32_t y_at_column(const EDGE_POINT* p, int32_t x) { return p->y + (x - p->x) * p->step_y / p->step_x; }

#endif
