// Last phase of the grown-line pass: blocks joined by node links are merged
// in sweeps, tall blocks on a column edge are marked, a last pairwise
// absorption runs, a turned region's blocks come back upright, and every
// block goes to the block maker with the set-aside nodes and rule pieces it
// touches.
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/block_fields.h"
#include "layout/block_services.h"
#include "layout/grown_blocks.h"
#include "layout/node_turning.h"
#include "layout/picture_regions.h"
#include "layout/region_text_block.h"

namespace {

// Bound on walks along node and merge links, so that a chain closed into a ring still ends.
constexpr int32_t kMaxSteps = 1 << 20;
// Crowded passes let overlapping blocks merge: through the neighbour lists
// once the new blocks are many, in the bottom-order scan once the outputs
// (earlier regions' included) are.
constexpr int32_t kCrowdedNewBlocks = 5000;
constexpr int32_t kCrowdedOutputs = 1000;

// Visits the nodes from first_node up to and including last_node, even if last_node links further.
// The next link is read after the visit, so a visitor that relinks the node redirects the walk.
template <typename Visit>
void for_nodes(LAYOUT_REGION* block, Visit visit) {
  int32_t guard = 0;
  for (LAYOUT_NODE* n = block->first_node; n && guard < kMaxSteps; n = n->next_in_line, ++guard) {
    visit(n);
    if (n == block->last_node) break;
  }
}

// Tells by address whether r sits in the part of the outputs array filled for this region. Blocks
// left there by earlier regions fall below first_output and must not be merged again.
bool is_new(const GROWN_BLOCKS* g, const LAYOUT_REGION* r) {
  return r >= g->outputs + g->first_output && r < g->outputs + *g->output_count;
}

// Keeps x's neighbour list sorted by rising distance, with one entry per block at its smallest
// distance. With 3, 7, 9 listed, a new block at 5 gives 3, 5, 7, 9; if the block at 9 is seen
// again at 4, the list becomes 3, 4, 7.
void add_block_neighbour(LAYOUT_REGION* x, LAYOUT_REGION* y, int32_t d) {
  int32_t n = std::min(x->neighbour_block_count, kLayoutMaxRegionNeighbours);
  int32_t at = -1;
  for (int32_t i = 0; i < n; ++i)
    if (x->neighbour_regions[i] == y) at = i;
  if (at >= 0) {
    if (d >= x->neighbour_region_distances[at]) return;
    int32_t p = at;
    for (; p > 0 && x->neighbour_region_distances[p - 1] > d; --p) {
      x->neighbour_regions[p] = x->neighbour_regions[p - 1];
      x->neighbour_region_distances[p] = x->neighbour_region_distances[p - 1];
    }
    x->neighbour_regions[p] = y;
    x->neighbour_region_distances[p] = d;
    return;
  }
  int32_t pos = n;
  while (pos > 0 && x->neighbour_region_distances[pos - 1] > d) --pos;
  // The position reaches the limit only when the list is full and no entry is further than d, so
  // there is nothing to replace.
  if (pos >= kLayoutMaxRegionNeighbours) return;
  // In a full list the shift starts at the last slot, which drops the furthest entry instead of
  // writing past the array.
  const int32_t end = std::min(n, kLayoutMaxRegionNeighbours - 1);
  for (int32_t i = end; i > pos; --i) {
    x->neighbour_regions[i] = x->neighbour_regions[i - 1];
    x->neighbour_region_distances[i] = x->neighbour_region_distances[i - 1];
  }
  x->neighbour_regions[pos] = y;
  x->neighbour_region_distances[pos] = d;
  x->neighbour_block_count = std::min(n + 1, kLayoutMaxRegionNeighbours);
}

// The thinner stroke must be at least 55% of the thicker: 5 against 9 passes (500 >= 495), 5
// against 10 does not (500 < 550). Multiplying out avoids a division by zero.
bool like_stroke(const LAYOUT_REGION* a, const LAYOUT_REGION* b) {
  return 100 * std::min(a->stroke_width, b->stroke_width) >= 55 * std::max(a->stroke_width, b->stroke_width);
}

// The list is sorted, so its first entry is the nearest. A block without neighbours yields 0 and
// therefore never counts as relaxed in the sweeps.
int32_t nearest_distance(const LAYOUT_REGION* r) {
  return r->neighbour_block_count > 0 ? r->neighbour_region_distances[0] : 0;
}

// Neighbour lists keep pointing at blocks that have since been absorbed. This follows merged_into
// to the block that now holds the nodes, or gives null if the trail ends without one.
LAYOUT_REGION* standing(LAYOUT_REGION* r) {
  for (int32_t guard = 0; r && !r->first_node && guard < kMaxSteps; ++guard) r = r->merged_into;
  return r && r->first_node ? r : nullptr;
}

// Swaps the x and y axes, so a second call restores the box. Left 10, bottom 20, right 50, top 30
// becomes left 20, bottom 10, right 30, top 50. The copy is needed because fields are overwritten
// before they are read.
void exchange_box(BOX16* box) {
  const BOX16 o = *box;
  box->left = o.bottom;
  box->bottom = o.left;
  box->right = o.top;
  box->top = o.right;
}

// Edges count: a box ending at 20 meets one starting at 20.
bool boxes_meet(const BOX16& a, const BOX16& b) {
  return std::min(a.right, b.right) >= std::max(a.left, b.left) && std::min(a.top, b.top) >= std::max(a.bottom, b.bottom);
}

void write_block_in_progress(LAYOUT_REGION* x) {
  TO_TEXT_BLOCK* t = x->block;
  if (!t) return;
  block_vertical(t) = x->vertical;
  block_rotation_angle(t) = x->rotation_angle;
  block_rotation_confidence(t) = x->rotation_confidence;
  block_stroke_width(t) = x->stroke_width;
  block_region_count(t) = x->region_count;
  block_region_index(t) = x->region_index;
}

void take_region_direction(const LAYOUT_REGION* region, LAYOUT_REGION* x) {
  x->vertical = region->vertical;
  x->rotation_angle = region->rotation_angle;
  x->rotation_confidence = region->rotation_confidence;
  x->region_count = region->region_count;
  x->region_index = region->region_index;
}

// Must run before absorption_sweeps, because try_absorb_region refuses any block that carries this
// mark.
void mark_column_blocks(GROWN_BLOCKS* g) {
  for (int32_t k = g->first_output; k < *g->output_count; ++k) {
    LAYOUT_REGION* x = &g->outputs[k];
    x->left_edge_column = 0;
    if (!x->first_node) continue;
    const bool valid = !x->box.null_box();
    // A block wider than tall is passed over unless at least one of its lines was counted as a
    // margin line.
    if (valid && box_height0(x->box) < box_width0(x->box) && x->margin_line_count == 0) continue;
    // Nodes count as being on the left edge when they start within this band: left 100, mean
    // height 20 and stroke 4 give a limit of 112.
    const float lim = static_cast<float>(x->box.left + 0.5 * (x->mean_blob_height + x->stroke_width));
    const int32_t half = x->mean_blob_height / 2;
    double sum = 0;
    for_nodes(x, [&](LAYOUT_NODE* n) {
      // A node lower than half the mean height weighs only half, so small marks cannot make a
      // column by themselves as easily as full-size blobs.
      if (n->deskewed_box.left < lim) sum += box_height0(n->deskewed_box) >= half ? 1.0 : 0.5;
    });
    // The smaller of the two line counts is the yardstick. With 10 lines a score of 7 is enough;
    // blocks of three lines or fewer are never marked.
    const int32_t kk = std::min<int32_t>(x->line_count, x->line_group_count);
    if (kk > 3 && (x->margin_line_count >= 0.7 * kk || sum >= 0.7 * kk)) x->left_edge_column = 1;
  }
}

// Repeats until a whole pass absorbs nothing. It must end, since each success empties one block
// and none is filled again.
void absorption_sweeps(GROWN_BLOCKS* g) {
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = g->first_output; i < *g->output_count; ++i) {
      LAYOUT_REGION* a = &g->outputs[i];
      if (!a->first_node) continue;
      const double near = std::max(10.0, 5 * a->stroke_width);
      const bool relaxed = nearest_distance(a) > near;
      for (int32_t j = i + 1; j < *g->output_count && a->first_node; ++j) {
        LAYOUT_REGION* b = &g->outputs[j];
        if (b->first_node && try_absorb_region(g->instance, a, b, relaxed, 2)) changed = true;
      }
    }
  }
}

// Hands one block to the block maker and lists it. Returns the maker's status.
int hand_block(GROWN_BLOCKS* g, LAYOUT_REGION* x, BLOBNBOX_LIST* local) {
  const int status = make_region_text_block(local, g->height_range, x);
  if (status != 1) {
    forget_list(local);
    return status;
  }
  write_block_in_progress(x);
  // The list holds pointers into the outputs array, so that array must stay in place for as long
  // as the list is used.
  g->block_list[(*g->block_list_length)++] = x;
  return 1;
}

// The first block to touch a node gets it, and the cleared slot keeps later blocks and
// hand_left_over from taking it again. The box u is not widened by what is attached, so one piece
// cannot pull in the next.
void attach_touching(LAYOUT_NODE** nodes, int32_t count, LAYOUT_REGION* x, const BOX16& u, BLOBNBOX_LIST* local) {
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_NODE* n = nodes[i];
    if (!n || !n->blob || !boxes_meet(n->blob->box, u)) continue;
    n->next_in_line = nullptr;
    if (x->last_node) x->last_node->next_in_line = n;
    x->last_node = n;
    n->region = x;
    x->blob_count += 1;
    local->append_element(n->blob);
    nodes[i] = nullptr;
  }
}

// Gives each node that touched no block a block of its own. The slot is cleared first, so a node
// without a blob, or one that finds the outputs full, is dropped. The first maker status other
// than 1 ends the run.
int hand_left_over(GROWN_BLOCKS* g, LAYOUT_NODE** nodes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_NODE* n = nodes[i];
    if (!n) continue;
    nodes[i] = nullptr;
    if (!n->blob || *g->output_count >= g->output_capacity) continue;
    LAYOUT_REGION* x = &g->outputs[(*g->output_count)++];
    *x = LAYOUT_REGION{};
    n->next_in_line = nullptr;
    x->first_node = x->last_node = n;
    x->chain_block = 1;
    x->last_merged = x;
    x->blob_count = 1;
    x->line_count = 1;
    x->box = n->blob->box;
    x->margin_line_count = 1;
    x->line_group_count = 1;
    x->stroke_width = n->blob->stroke_width;
    n->region = x;
    take_region_direction(g->region, x);
    BLOBNBOX_LIST local;
    local.append_element(n->blob);
    const int status = hand_block(g, x, &local);
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace

// Expects order sorted by box bottom. Absorbed blocks stay in the array and are recognised by
// their null first_node, so no entry moves while sweeps repeat.
int merge_block_sweeps(GROWN_BLOCKS* g, LAYOUT_REGION** order, int32_t count) {
  const bool overlap_near = *g->output_count - g->first_output > kCrowdedNewBlocks;
  const bool overlap_scan = *g->output_count > kCrowdedOutputs;
  for (bool changed = true; changed;) {
    changed = false;
    for (int32_t i = 0; i < count; ++i) {
      LAYOUT_REGION* a = order[i];
      if (!a->first_node) continue;
      const double near = std::max(10.0, (g->cjk ? 5 : 10) * a->stroke_width);
      const bool relaxed = nearest_distance(a) > near;
      const int32_t nc = std::min(a->neighbour_block_count, kLayoutMaxRegionNeighbours);
      // The sorted list drops only its furthest entries, so one reaching past near lists the
      // closer linked blocks and is enough. Otherwise a block within reach may be absent, and the
      // ordered scan is used.
      if (nc > 0 && a->neighbour_region_distances[nc - 1] > near) {
        for (int32_t k = 0; k < nc && a->first_node; ++k) {
          LAYOUT_REGION* b = standing(a->neighbour_regions[k]);
          if (!b || b == a || !is_new(g, b) || !like_stroke(a, b)) continue;
          // A chain block skips the merge tests: it takes in only plain blocks lying wholly inside
          // its box, and is never taken in itself.
          if (a->chain_block) {
            if (!b->chain_block && box_contains_box(a->box, b->box)) {
              absorb_region(a, b);
              changed = true;
            }
          } else if (!b->chain_block &&
                     try_merge_regions(g->instance, a, b, relaxed, 2, overlap_near, near)) {
            changed = true;
          }
        }
      } else {
        for (int32_t j = i + 1; j < count; ++j) {
          LAYOUT_REGION* b = order[j];
          if (!b->first_node || !like_stroke(a, b)) continue;
          if (a->chain_block) {
            if (!b->chain_block && box_contains_box(a->box, b->box)) {
              absorb_region(a, b);
              changed = true;
            }
            continue;
          }
          if (b->chain_block) continue;
          // Blocks further on were sorted as starting higher still, so the scan can stop. With a
          // top of 100 and strokes 3 and 4, it stops at a bottom above 124.
          if (b->box.bottom > a->box.top + 6 * std::max(a->stroke_width, b->stroke_width)) break;
          if (try_merge_regions(g->instance, a, b, relaxed, 2, overlap_scan, near)) changed = true;
        }
      }
    }
  }
  return 1;
}

// Returns 1 when done, 2 when the sorting array cannot be had, or else the block maker's status,
// in which case blocks handed over earlier remain listed.
int merge_and_hand_over_blocks(GROWN_BLOCKS* g) {
  const int32_t first = g->first_output;
  for (int32_t k = first; k < *g->output_count; ++k) {
    LAYOUT_REGION* x = &g->outputs[k];
    // From here on block_link_sum holds the mean link distance, not a sum; take_chains and
    // try_absorb_region rely on that.
    if (x->first_node && x->block_link_count != 0)
      x->block_link_sum = static_cast<int16_t>(x->block_link_sum / x->block_link_count);
  }
  for (int32_t k = first; k < *g->output_count; ++k) {
    LAYOUT_REGION* x = &g->outputs[k];
    if (!x->first_node) continue;
    for_nodes(x, [&](LAYOUT_NODE* n) {
      for (int32_t i = 0; i < std::min(n->neighbour_count, kLayoutMaxNeighbours); ++i) {
        LAYOUT_NODE* m = n->neighbours[i];
        if (!m || m->excluded || m->removed) continue;
        LAYOUT_REGION* y = m->region;
        // Only x's list is filled here; y gets its entry for x when its own nodes are walked, if
        // they link back.
        if (y && y != x) add_block_neighbour(x, y, n->neighbour_distances[i]);
      }
    });
  }
  const int32_t count = *g->output_count - first;
  if (count > 0) {
    auto** order = static_cast<LAYOUT_REGION**>(malloc(sizeof(LAYOUT_REGION*) * static_cast<size_t>(count)));
    // Without the bottom order no block could be merged or handed over:
    // report the shortage so the caller can retry, rather than lose blocks.
    if (!order) return 2;
    // Pointers are sorted rather than the blocks, because nodes and neighbour lists hold addresses
    // into outputs.
    for (int32_t k = 0; k < count; ++k) order[k] = &g->outputs[first + k];
    std::stable_sort(order, order + count,
                     [](const LAYOUT_REGION* a, const LAYOUT_REGION* b) { return a->box.bottom < b->box.bottom; });
    merge_block_sweeps(g, order, count);
    free(order);
  }
  mark_column_blocks(g);
  absorption_sweeps(g);

  if (g->turned) {
    LAYOUT_REGION* region = g->region;
    region->vertical = g->vertical;
    region->rotation_angle = g->rotation_angle;
    region->rotation_confidence = g->rotation_confidence;
    exchange_box(&region->box);
    for (int32_t k = first; k < *g->output_count; ++k) {
      LAYOUT_REGION* x = &g->outputs[k];
      if (!x->first_node) continue;
      x->vertical = 1;
      x->rotation_angle = g->rotation_angle;
      x->rotation_confidence = g->rotation_confidence;
      exchange_box(&x->box);
    }
    // Every node comes back upright here, set-aside nodes and rule pieces
    // too, so the hand-over compares boxes in one frame.
    for (LAYOUT_NODE* n = region->first_node; n; n = n->region_next)
      if (n->turned) turn_node(n);
    // Clearing the flag keeps a later pass from swapping the boxes a second time.
    g->turned = false;
  }

  int32_t blocks = 0, total = 0;
  double stroke_sum = 0;
  const int32_t made = *g->output_count;
  for (int32_t k = first; k < made; ++k) {
    LAYOUT_REGION* x = &g->outputs[k];
    if (!x->first_node) continue;
    take_region_direction(g->region, x);
    ++blocks;
    // Weights are taken before attach_touching raises blob_count, so attached pieces do not shift
    // the mean stroke. Blocks of 30 blobs at stroke 4 and 10 at stroke 8 give 5.
    total += x->blob_count;
    stroke_sum += x->blob_count * x->stroke_width;
    BLOBNBOX_LIST local;
    BOX16 u;
    for_nodes(x, [&](LAYOUT_NODE* n) {
      if (!n->blob) return;
      local.append_element(n->blob);
      u += n->blob->box;
    });
    attach_touching(g->set_aside, g->set_aside_count, x, u, &local);
    attach_touching(g->rule_pieces, g->rule_count, x, u, &local);
    const int status = hand_block(g, x, &local);
    if (status != 1) return status;
  }
  int status = hand_left_over(g, g->set_aside, g->set_aside_count);
  if (status == 1) status = hand_left_over(g, g->rule_pieces, g->rule_count);
  if (status != 1) return status;
  if (total != 0) {
    const double mean = stroke_sum / total;
    // The range now includes the blocks made from left-over nodes; they receive the same mean and
    // count, though they did not enter into either.
    for (int32_t k = first; k < *g->output_count; ++k) {
      LAYOUT_REGION* x = &g->outputs[k];
      if (!x->first_node) continue;
      x->page_stroke_width = mean;
      x->block_count = static_cast<int16_t>(blocks);
      if (x->block) {
        block_group_stroke_width(x->block) = mean;
        block_group_block_count(x->block) = blocks;
      }
    }
  }
  return 1;
}
