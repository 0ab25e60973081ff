// First phase of the grown-line pass: dash rules, then text lines grown over
// the node links, then lines merged over links that narrowly failed.
#ifndef ENGINE_LAYOUT_LINE_GROWING_H
#define ENGINE_LAYOUT_LINE_GROWING_H

#include <stdint.h>

#include <utility>

#include "layout/layout_line.h"

struct sdk_instance;

// Grows the lines of the region's nodes (region_next chain) into the free
// records lines[*count...] (one spare record per node). Pieces of vertical
// dash rules are marked excluded and appended to rule_pieces (may be null;
// room for every node). *largest receives the most nodes in one line.
// Returns 1, 2 when out of memory, -13 on a missing argument.
int grow_region_lines(sdk_instance* instance, LAYOUT_REGION* region, LAYOUT_LINE** lines, int32_t* count,
                      LAYOUT_NODE** rule_pieces, int32_t* rule_count, int32_t working_width, int32_t* largest);

// Bubble-sorts pieces, `before(b, a)` moving b in front of a. The relation
// need not be transitive, so the passes stay; a pass without a swap leaves the
// order as every later pass would.
template <typename Before>
void layout_bubble_sort(LAYOUT_NODE** p, int32_t n, Before before) {
  for (int32_t pass = 0; pass < n; ++pass) {
    bool swapped = false;
    for (int32_t i = 0; i + 1 < n; ++i)
      if (before(p[i + 1], p[i])) {
        std::swap(p[i], p[i + 1]);
        swapped = true;
      }
    if (!swapped) break;
  }
}

#endif
