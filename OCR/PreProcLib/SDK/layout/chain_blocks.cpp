// Blocks from the margin chains of a region's lines: each chain of line
// starts is captured by its left and its right edges, chains that continue
// each other are joined, right-edge chains are cut where the edge jumps, and
// every piece becomes a block of its lines.
#include <stdlib.h>

#include <algorithm>

#include "layout/grown_blocks.h"
#include "layout/line_chains.h"

namespace {

// Bounds the node walk, so a list linked into a ring can't hang it.
constexpr int32_t kMaxNodeSteps = 1 << 20;

// Must stop at last_node: once lines are joined to a block, that node's next pointer leads into
// the following line.
void set_line_region(LAYOUT_LINE* line, LAYOUT_REGION* block) {
  int32_t guard = 0;
  for (LAYOUT_NODE* n = line->first_node; n && guard < kMaxNodeSteps; n = n->next_in_line, ++guard) {
    n->region = block;
    if (n == line->last_node) break;
  }
}

// Saturates instead of wrapping, so long blocks can't turn the 16-bit counters negative.
int16_t clamp16(int64_t v) { return static_cast<int16_t>(std::max<int64_t>(-32768, std::min<int64_t>(32767, v))); }

}  // namespace

// Opens a block in the next output slot with l as its first line. Returns null when the output is
// full, leaving the line untouched and still available.
LAYOUT_REGION* start_line_block(GROWN_BLOCKS* g, LAYOUT_LINE* l, int32_t chain_block) {
  if (*g->output_count >= g->output_capacity) return nullptr;
  LAYOUT_REGION* block = &g->outputs[(*g->output_count)++];
  *block = LAYOUT_REGION{};
  l->in_block = 1;
  block->first_line = block->last_line = l;
  block->first_node = l->first_node;
  block->last_node = l->last_node;
  block->chain_block = chain_block;
  block->first_baseline = static_cast<double>((l->baseline_left + l->baseline_right) * 0.5f);
  block->next_merged = nullptr;
  block->last_merged = block;
  block->vertical = 0;
  block->line_height = box_height0(l->box);
  block->mean_blob_height = l->mean_height;
  block->max_blob_height = l->max_height;
  block->min_blob_height = l->min_height;
  block->box = l->box;
  block->line_count = 1;
  block->blob_count = l->node_count;
  block->stroke_width = l->mean_stroke_width;
  block->margin_line_count = 1;
  block->line_group_count = 1;
  l->block = block;
  set_line_region(l, block);
  // The head moves to saved_first_node, and a null first_node then marks the line as taken. This
  // must come after set_line_region, which walks from first_node.
  l->saved_first_node = l->first_node;
  l->first_node = nullptr;
  return block;
}

// Appends a line to a block, linking its nodes behind the block's last node. The line must still
// own its nodes, since the margin test and the region walk read first_node before it is cleared.
void join_line_to_block(LAYOUT_REGION* block, LAYOUT_LINE* m, int32_t group_step) {
  block->line_group_count = clamp16(block->line_group_count + group_step);
  if (m->first_node && m->first_node->chain_flag) block->margin_line_count = clamp16(block->margin_line_count + 1);
  set_line_region(m, block);
  m->block = block;
  if (block->last_node) block->last_node->next_in_line = m->first_node;
  block->last_node = m->last_node;
  // The averages need the blob count from before this line. A block of 30 blobs at height 20
  // joined by 10 at 24 gets (600 + 240) / 40 = 21, with integer division dropping any remainder.
  const int64_t nb = block->blob_count, nm = m->node_count;
  if (nb + nm > 0) {
    block->stroke_width = (nb * block->stroke_width + nm * m->mean_stroke_width) / static_cast<double>(nb + nm);
    block->line_height = static_cast<int32_t>((nb * block->line_height + nm * box_height0(m->box)) / (nb + nm));
    block->mean_blob_height = static_cast<int32_t>((nb * block->mean_blob_height + nm * m->mean_height) / (nb + nm));
  }
  block->max_blob_height = std::max(block->max_blob_height, m->max_height);
  block->min_blob_height = std::min(block->min_blob_height, m->min_height);
  block->blob_count = static_cast<int32_t>(nb + nm);
  // Adds the distance to the first listed neighbour already in this block, so a line contributes
  // at most one link to the sum.
  for (int32_t i = 0; i < std::min(m->neighbour_count, kLineMaxNeighbours); ++i) {
    const LAYOUT_LINE* other = m->neighbour_lines[i];
    if (other && other->block == block) {
      block->block_link_sum = clamp16(block->block_link_sum + m->neighbour_distances[i]);
      block->block_link_count = clamp16(block->block_link_count + 1);
      break;
    }
  }
  m->saved_first_node = m->first_node;
  m->first_node = nullptr;
  block->box += m->box;
  if (block->last_line) block->last_line->next_in_block = m;
  block->last_line = m;
  block->line_count += 1;
}

// Turns margin chains into blocks in stages: follow links, merge chains, derive right edges, cut
// into segments, build. Returns 1 on success or with no lines, -1 when the arrays can't be
// allocated, and otherwise the failing helper's status.
int make_chain_blocks(GROWN_BLOCKS* g) {
  const int32_t n = g->line_count;
  if (n <= 0) return 1;
  auto** pairs = static_cast<LINE_CHAIN**>(calloc(2 * static_cast<size_t>(n), sizeof(LINE_CHAIN*)));
  auto* left = static_cast<LINE_CHAIN*>(calloc(static_cast<size_t>(n), sizeof(LINE_CHAIN)));
  auto* right = static_cast<LINE_CHAIN*>(calloc(static_cast<size_t>(n), sizeof(LINE_CHAIN)));
  int32_t chains = 0;
  // Visits all n slots, used or not, which relies on the arrays starting zeroed. It can't serve
  // the allocation failure below, where left or right may be null.
  auto release_all = [&]() {
    for (int32_t k = 0; k < n; ++k) {
      line_chain_release(&left[k]);
      line_chain_release(&right[k]);
    }
    free(pairs);
    free(left);
    free(right);
  };
  if (!pairs || !left || !right) {
    free(pairs);
    free(left);
    free(right);
    return -1;
  }
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_LINE* line = g->lines[i];
    const LAYOUT_NODE* f = line->first_node;
    // A chain is started from the line whose flagged first node has no chain_next, the end of the
    // links, so its other lines don't start it again. One start per line at most keeps chains
    // within n.
    if (!f || !f->chain_flag || f->chain_next) continue;
    const int status = line_chain_follow_links(line, &left[chains++]);
    if (status != 1) {
      release_all();
      return status;
    }
  }
  for (int32_t a = 0; a < chains; ++a)
    for (int32_t b = 0; b < chains; ++b) {
      if (a == b || left[a].absorbed || left[b].absorbed) continue;
      const int status = merge_line_chains(&left[a], &left[b]);
      if (status != 1) {
        release_all();
        return status;
      }
    }
  int32_t kept = 0;
  for (int32_t a = 0; a < chains; ++a) {
    if (left[a].absorbed) {
      line_chain_release(&left[a]);
      continue;
    }
    if (kept != a) {
      left[kept] = left[a];
      // The struct copy shares its storage with the source, so the source is reset; otherwise
      // release_all would release it twice.
      left[a] = LINE_CHAIN{};
    }
    ++kept;
  }
  chains = kept;
  // Done after the compaction, as pointers into left would otherwise refer to slots that have
  // moved.
  for (int32_t k = 0; k < chains; ++k) {
    left[k].chains = left;
    left[k].chain_count = chains;
    left[k].absorbed = nullptr;
    pairs[2 * k] = &left[k];
    pairs[2 * k + 1] = &right[k];
    // A right-edge chain that runs out of memory is left empty and makes no
    // block; its lines are left to the single-line blocks.
    line_chain_right_edges(&left[k], &right[k]);
  }
  for (int32_t k = 0; k < chains; ++k) segment_line_chain(&right[k]);

  // Each segment is one run of lines, one block.
  for (int32_t k = 0; k < chains; ++k) {
    LINE_CHAIN* c = &right[k];
    for (int32_t s = 0; s < c->segment_count; ++s) {
      const CHAIN_SEGMENT& seg = c->segments[s];
      if (!seg.start_entry) continue;
      LAYOUT_REGION* block = nullptr;
      // Walks the entries up to and including end_entry. The block is opened at the first line
      // still free, so a segment whose lines were all taken earlier uses no output slot.
      for (LINE_CHAIN_NODE* e = seg.start_entry; e; e = e->next) {
        LAYOUT_LINE* line = e->node ? e->node->line : nullptr;
        // A line is taken once: a second chain through it gets none of it.
        if (line && line->first_node) {
          if (!block)
            block = start_line_block(g, line, 1);
          else
            join_line_to_block(block, line, 1);
        }
        if (e == seg.end_entry) break;
      }
    }
  }
  // The blocks point to lines and nodes, not to chain entries, so they outlive the chains.
  release_all();
  return 1;
}
