// Hand-made nodes, lines and blocks for the block phases of the grown-line
// pass: lines are rows of equal glyph nodes chained through next_in_line.
#ifndef ENGINE_TESTS_GROWN_BLOCK_BUILDERS_H
#define ENGINE_TESTS_GROWN_BLOCK_BUILDERS_H

#include <deque>

#include "ccstruct/blob_box.h"
#include "layout/grown_blocks.h"
#include "layout/layout_line.h"
#include "layout_builders.h"

struct GrownPage {
  std::deque<BLOBNBOX> blobs;
  std::deque<LAYOUT_NODE> nodes;
  std::deque<LAYOUT_LINE> lines;
  std::deque<LAYOUT_REGION> blocks;

  LAYOUT_NODE* Node(int l, int b, int r, int t, double stroke = 2) {
    blobs.emplace_back();
    blobs.back().box = BOX16(int16_t(l), int16_t(b), int16_t(r), int16_t(t));
    blobs.back().stroke_width = static_cast<float>(stroke);
    nodes.emplace_back();
    LAYOUT_NODE* n = &nodes.back();
    *n = LAYOUT_NODE{};
    n->blob = &blobs.back();
    n->index = static_cast<int32_t>(nodes.size()) - 1;
    n->stroke_width = stroke;
    SetNodeBox(n, l, b, r, t);
    n->deskewed_box = blobs.back().box;
    return n;
  }
  // A row of `count` glyphs `w` wide and `h` high, `gap` apart.
  LAYOUT_LINE* Line(int left, int bottom, int count, int w = 10, int h = 20, int gap = 4, double stroke = 2) {
    lines.emplace_back();
    LAYOUT_LINE* line = &lines.back();
    LAYOUT_NODE* prev = nullptr;
    for (int i = 0; i < count; ++i) {
      LAYOUT_NODE* n = Node(left + i * (w + gap), bottom, left + i * (w + gap) + w, bottom + h, stroke);
      AppendToLine(line, n, prev);
    }
    line->last_node = prev;
    line->node_count = count;
    line->box = BOX16(int16_t(left), int16_t(bottom), int16_t(left + count * (w + gap) - gap), int16_t(bottom + h));
    line->mean_height = line->max_height = line->min_height = h;
    line->mean_stroke_width = stroke;
    line->baseline_left = line->baseline_right = static_cast<float>(bottom);
    line->flat_fit_intercept = static_cast<float>(bottom);
    line->parent_index = -1;
    return line;
  }
  // Chains the first nodes of the lines (lowest first) as one margin chain.
  static void Chain(std::initializer_list<LAYOUT_LINE*> upwards) {
    LAYOUT_NODE* below = nullptr;
    for (LAYOUT_LINE* l : upwards) {
      LAYOUT_NODE* f = l->first_node;
      f->chain_flag = 1;
      f->chain_next = below;
      if (below) below->chain_prev = f;
      below = f;
    }
  }
};

#endif
