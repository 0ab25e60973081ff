/*
 * Swaps the x and y axes of a node together with its blob box and link codes, and measures the gap
 * to a suitable side neighbour. The `turned` byte is the state shared between turns: it tells
 * whether the pair of codes on a link has already been converted.
 */
#include "layout/node_turning.h"

#include <algorithm>

#include "ccstruct/blob_box.h"

void exchange_axes(BOX16* box) {
  // The copy is needed because the fields overwrite one another.
  const BOX16 o = *box;
  box->left = o.bottom;
  box->bottom = o.left;
  box->right = o.top;
  box->top = o.right;
}

namespace {

// Swaps 0 with 3 and 1 with 2, and folds larger values into 4. A second pass would undo the first,
// so a link must not be recoded twice.
uint8_t recode(uint8_t c) { return c <= 3 ? static_cast<uint8_t>(3 - c) : 4; }

float blob_stroke(const LAYOUT_NODE* n) { return n->blob ? n->blob->stroke_width : 0.0f; }

}  // namespace

void turn_node_to(LAYOUT_NODE* node, uint8_t turned) {
  exchange_axes(&node->deskewed_box);
  if (node->blob) exchange_axes(&node->blob->box);
  std::swap(node->centre_x, node->centre_y);
  LAYOUT_BOX& o = node->own_box;
  std::swap(o.top, o.right);
  std::swap(o.bottom, o.left);
  node->turned = turned;
  const int32_t count = std::min<int32_t>(node->neighbour_count, kLayoutMaxNeighbours);
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_NODE* m = node->neighbours[i];
    if (!m || m->turned == turned) continue;  // this pair was recoded when m turned
    node->relation_codes[0][i] = recode(node->relation_codes[0][i]);
    node->relation_codes[1][i] = recode(node->relation_codes[1][i]);
    const int32_t mc = std::min<int32_t>(m->neighbour_count, kLayoutMaxNeighbours);
    for (int32_t j = 0; j < mc; ++j)
      if (m->neighbours[j] == node) {
        m->relation_codes[0][j] = recode(m->relation_codes[0][j]);
        m->relation_codes[1][j] = recode(m->relation_codes[1][j]);
        break;
      }
  }
}

void turn_node(LAYOUT_NODE* node) {
  if (node) turn_node_to(node, 0);
}

void turn_node_over(LAYOUT_NODE* node) {
  if (node) turn_node_to(node, 1);
}

int16_t node_side_gap(int side, const LAYOUT_NODE* node) {
  if (!node || node->neighbour_count <= 0) return kNoSideGap;
  const int32_t L = node->own_box.left, R = node->own_box.right;
  const int32_t T = node->own_box.top, B = node->own_box.bottom;
  const int32_t H = T - B;
  const int32_t q = H / 4;
  const int32_t m = (L + R) / 2;
  // With L 0, R 100 and H 40, lo is 90, hi 10 and m 50: a neighbour ending before 50 is on the
  // left, another starting after 10 is on the right.
  const int32_t lo = std::max(R - q, L);
  const int32_t hi = std::min(L + q, R);
  const LAYOUT_NODE* best = nullptr;
  int32_t best_overlap = 0;
  const int32_t count = std::min<int32_t>(node->neighbour_count, kLayoutMaxNeighbours);
  for (int32_t i = 0; i < count; ++i) {
    const LAYOUT_NODE* x = node->neighbours[i];
    if (!x || x->removed == 1 || x->excluded) continue;
    if (x->container == node || x->anchor_node == node) continue;
    const int32_t xh = x->own_box.top - x->own_box.bottom;
    // Needs at least 10/22 of the node's height: for H 44 that is 20.
    if (22 * xh < 10 * H) continue;
    // A missing blob counts as stroke 0, so a node without one rejects neighbours with a positive
    // stroke.
    if (blob_stroke(x) / 2 > blob_stroke(node)) continue;
    const int32_t xl = x->own_box.left, xr = x->own_box.right;
    const bool left_of = xr < hi || xr < m;
    bool on_side;
    if (side == 1)
      on_side = left_of;
    else
      on_side = (!left_of && xl > std::min(lo, hi)) || (left_of && xl > std::min(lo, m));
    if (!on_side) continue;
    const int32_t v = std::min<int32_t>(T, x->own_box.top) - std::max<int32_t>(B, x->own_box.bottom);
    if (v <= best_overlap) continue;
    best = x;
    // v cannot exceed H, so H + 1 settles the choice on the first neighbour overlapping by more
    // than half the height.
    best_overlap = v > H / 2 ? H + 1 : v;
  }
  if (!best) return kNoSideGap;
  // Negative when the boxes overlap in x.
  const int32_t gap = side == 1 ? L - best->own_box.right : best->own_box.left - R;
  return static_cast<int16_t>(gap);
}
