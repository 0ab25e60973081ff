// Last phases of the line-and-block builder: line neighbour lists, blocks
// grown from seed lines, block neighbour lists, the two kinds of block
// merging, left-edge marks, and the block merge tests.
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/builder_internal.h"
#include "layout/line_block_builder.h"
#include "layout/node_turning.h"

namespace {

// Keeps distinct neighbours sorted by distance, nearest first. A new item goes behind equals, and
// in a full list the farthest entry drops out: 7 entered into {3, 7, 9} with three slots gives {3,
// 7, 7}.
template <typename T, int kSlots>
void enter_neighbour(T* (&items)[kSlots], int32_t (&distances)[kSlots], int32_t* count, T* item, int32_t distance) {
  for (int32_t i = 0; i < *count; ++i) {
    if (items[i] != item) continue;
    if (distance < distances[i]) distances[i] = distance;
    while (i > 0 && distances[i] < distances[i - 1]) {
      T* t = items[i];
      items[i] = items[i - 1];
      items[i - 1] = t;
      const int32_t d = distances[i];
      distances[i] = distances[i - 1];
      distances[i - 1] = d;
      --i;
    }
    return;
  }
  int32_t at = 0;
  while (at < *count && distances[at] <= distance) ++at;
  if (at >= kSlots) return;
  const int32_t last = *count < kSlots ? *count : kSlots - 1;
  for (int32_t j = last; j > at; --j) {
    items[j] = items[j - 1];
    distances[j] = distances[j - 1];
  }
  items[at] = item;
  distances[at] = distance;
  if (*count < kSlots) ++*count;
}

// The distance between two lines is the smallest found on a link from this line's nodes to the
// other's.
void line_neighbour_lists(LINE_BUILDER* b) {
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* line = b->lines[i];
    for (LAYOUT_NODE* n = line->first_node; n; n = n->next_in_line)
      for (int32_t k = 0; k < n->neighbour_count && k < kLayoutMaxNeighbours; ++k) {
        LAYOUT_NODE* m = n->neighbours[k];
        if (!m || !m->line || m->line == line) continue;
        enter_neighbour(line->neighbour_lines, line->neighbour_distances, &line->neighbour_count, m->line,
                        n->neighbour_distances[k]);
      }
  }
  for (int32_t i = 0; i < b->line_count; ++i)
    if (b->lines[i]->first_node) measure_left_gap_chain(b->lines[i]->first_node, nullptr);
}

// Decides whether c can be stacked on the block. Position is measured against the whole block, but
// strokes and heights against the seed line, so the measure does not drift as lines join.
bool growth_candidate(const LINE_BUILDER* b, const LAYOUT_REGION* block, const LAYOUT_LINE* seed,
                      const LAYOUT_LINE* c, int32_t running_top) {
  const BOX16& bb = block->box;
  const BOX16& cb = c->box;
  const int32_t hb = box_height0(bb), hc = box_height0(cb);
  const int32_t o = horizontal_overlap(bb, cb);
  if (!(o >= 0.9 * box_width0(bb) || o >= 0.9 * box_width0(cb))) return false;
  const int32_t t = bb.top;
  if (t - cb.bottom > 0.1 * hb || t - cb.bottom > 0.1 * hc) return false;
  const double sl = seed->mean_stroke_width, sc = c->mean_stroke_width;
  const double ds = fabs(sl - sc);
  if (sl < 3 || sc < 3) {
    if (ds > 2) return false;
  }
  if (sl >= 3 && (sl / sc < 0.5 || sl / sc > 1.75)) return false;
  const int32_t ql = static_cast<int32_t>(seed->max_height / sl);
  const int32_t qc = static_cast<int32_t>(c->max_height / sc);
  const int32_t qlc = static_cast<int32_t>(seed->max_height / sc);
  const int32_t qcl = static_cast<int32_t>(c->max_height / sl);
  const double m = sl < sc ? sl : sc;
  const int32_t pc = static_cast<int32_t>(c->max_height / m), pl = static_cast<int32_t>(seed->max_height / m);
  if (!b->cjk) {
    if (hc < 5 * sc) return false;
    if (qc > 4 && ql > 4) {
      const bool some_a = qc > 12 || ql > 12 || abs(qlc - ql) > 2 || abs(qcl - qc) > 2;
      const bool some_b = ds > 1 || abs(ql - qc) > 15 || abs(qlc - ql) > 2 || abs(qcl - qc) > 2;
      if (some_a && some_b && (pc > 13 || pl > 13 || abs(pc - pl) > 2)) return false;
      if (ds > 0.75) {
        // The allowed gap shrinks as strokes differ more: a difference of 0.8 allows 9 strokes, 1
        // or more allows 5. It is measured from the highest line accepted in this pass.
        const double factor = fmax(5.0, 20 * (1 - ds) + 5);
        if (cb.bottom - running_top > factor * m) return false;
      }
    }
  } else if ((abs(qlc - ql) > 6 || abs(qcl - qc) > 6) && abs(pc - pl) > 6) {
    return false;
  }
  return true;
}

// Appends the line's nodes to the block's chain and averages its figures in by node count: 30
// nodes at stroke 3 and 10 at stroke 5 give 3.5. The caller updates line_count.
void add_line_to_block(LAYOUT_REGION* block, LAYOUT_LINE* p) {
  for (LAYOUT_NODE* n = p->first_node; n; n = n->next_in_line) n->region = block;
  p->block = block;
  p->in_block = 1;
  block->last_node->next_in_line = p->first_node;
  block->last_node = p->last_node;
  const int32_t n = block->blob_count, k = p->node_count;
  if (n + k > 0) {
    block->stroke_width = (block->stroke_width * n + p->mean_stroke_width * k) / (n + k);
    block->line_height = static_cast<int32_t>((static_cast<int64_t>(block->line_height) * n +
                                               static_cast<int64_t>(box_height0(p->box)) * k) / (n + k));
    block->mean_blob_height =
        static_cast<int32_t>((static_cast<int64_t>(block->mean_blob_height) * n + static_cast<int64_t>(p->mean_height) * k) /
                             (n + k));
  }
  if (p->max_height > block->max_blob_height) block->max_blob_height = p->max_height;
  if (p->min_height < block->min_blob_height) block->min_blob_height = p->min_height;
  block->blob_count = n + k;
  // The list is sorted by distance, so the first neighbour already in this block is the nearest,
  // and only that link counts.
  for (int32_t i = 0; i < p->neighbour_count; ++i)
    if (p->neighbour_lines[i] && p->neighbour_lines[i]->block == block) {
      block->block_link_sum = static_cast<int16_t>(block->block_link_sum + p->neighbour_distances[i]);
      ++block->block_link_count;
      break;
    }
  // An empty first_node makes later scans pass over the line, while the pair tests still find its
  // start in saved_first_node. The chain has to be joined before this.
  p->saved_first_node = p->first_node;
  p->first_node = nullptr;
  block->box += p->box;
  block->last_line->next_in_block = p;
  block->last_line = p;
}

// A line that still has its nodes starts a block, which takes in lines above it, pass after pass,
// until a pass adds none. Seeds keep their first_node, unlike the lines they take in.
void grow_blocks(LINE_BUILDER* b) {
  int32_t next = *b->output_count;
  for (int32_t i = 0; i < b->line_count; ++i) {
    LAYOUT_LINE* l = b->lines[i];
    if (!l->first_node) continue;
    LAYOUT_REGION* block = &b->outputs[next++];
    block->first_node = l->first_node;
    block->last_node = l->last_node;
    block->first_line = block->last_line = l;
    block->stroke_width = l->mean_stroke_width;
    block->next_merged = nullptr;
    block->last_merged = block;
    block->vertical = 0;
    block->line_height = box_height0(l->box);
    block->max_blob_height = l->max_height;
    block->mean_blob_height = l->mean_height;
    block->min_blob_height = l->min_height;
    block->first_baseline = l->baseline_middle;
    block->box = l->box;
    block->blob_count = l->node_count;
    block->line_count = 1;
    block->block_link_sum = block->block_link_count = 0;
    l->in_block = 1;
    l->block = block;
    for (LAYOUT_NODE* n = l->first_node; n; n = n->next_in_line) n->region = block;
    const double s = l->mean_stroke_width;
    // How far above the block a pass looks, fixed by the seed: a tallest node of 40 and stroke 3
    // give 40, or 48 for CJK.
    int32_t reach = l->max_height > static_cast<int32_t>(8 * s) ? l->max_height : static_cast<int32_t>(8 * s);
    if (b->cjk) {
      const int32_t r = l->max_height * 11 / 9;
      reach = r > static_cast<int32_t>(8 * s) ? r : static_cast<int32_t>(8 * s);
    }
    if (!b->cjk && box_height0(l->box) < 5 * s) continue;
    for (;;) {
      const int32_t t = block->box.top;
      int32_t running = t, taken = 0;
      for (int32_t j = i + 1; j < b->line_count; ++j) {
        LAYOUT_LINE* c = b->lines[j];
        if (!c->first_node) continue;
        // Stopping here is right only while the lines are sorted by bottom edge.
        if (c->box.bottom >= t + reach) break;
        if (!growth_candidate(b, block, l, c, running)) continue;
        b->growth[taken++] = c;
        if (c->box.top > running) running = c->box.top;
      }
      if (taken == 0) break;
      bool edge = false;
      // Among several candidates, one whose first node has chain_flag set ends the growth and none
      // joins; a lone candidate joins whatever its flag.
      if (taken > 1)
        for (int32_t k = 0; k < taken; ++k)
          if (b->growth[k]->first_node->chain_flag) edge = true;
      if (edge) break;
      for (int32_t k = 0; k < taken; ++k) add_line_to_block(block, b->growth[k]);
      block->line_count += taken;
    }
  }
  *b->output_count = next;
  for (int32_t k = b->first_output; k < next; ++k) {
    LAYOUT_REGION* block = &b->outputs[k];
    // From here on block_link_sum holds a mean, not a sum, and later merging relies on that. It
    // stays 0 without links.
    if (block->first_node && block->block_link_count > 0)
      block->block_link_sum = static_cast<int16_t>(block->block_link_sum / block->block_link_count);
  }
}

// Needs region set on the nodes, so it runs after growth. Links to nodes without a region are
// passed over.
void block_neighbour_lists(LINE_BUILDER* b) {
  const int32_t cap = b->cjk ? 8 : 14;
  for (int32_t k = b->first_output; k < *b->output_count; ++k) {
    LAYOUT_REGION* block = &b->outputs[k];
    for (LAYOUT_NODE* n = block->first_node; n; n = n->next_in_line) {
      const int32_t links = n->neighbour_count < cap ? n->neighbour_count : cap;
      for (int32_t i = 0; i < links; ++i) {
        LAYOUT_NODE* m = n->neighbours[i];
        if (!m || !m->region || m->region == block) continue;
        enter_neighbour(block->neighbour_regions, block->neighbour_region_distances, &block->neighbour_block_count,
                        m->region, n->neighbour_distances[i]);
      }
    }
  }
}

// Finds the block that now holds the nodes of r: if c went into b and b later into a, c leads to
// a.
LAYOUT_REGION* holder_of(LAYOUT_REGION* r) {
  // Merge chains are short and end at a block that holds its nodes.
  for (int32_t steps = 0; r && !r->first_node && steps < 1 << 20; ++steps) r = r->merged_into;
  return r && r->first_node ? r : nullptr;
}

// Merges close blocks until a pass changes nothing, marks left-edge columns, then merges more
// widely spaced blocks the same way. The marks come in between because the second round refuses
// marked blocks.
void merge_blocks(LINE_BUILDER* b) {
  const int32_t first = b->first_output, end = *b->output_count;
  bool merged = true;
  while (merged) {
    merged = false;
    for (int32_t k = first; k < end; ++k) {
      LAYOUT_REGION* a = &b->outputs[k];
      if (!a->first_node) continue;
      const double reach = b->cjk ? fmax(10.0, 5 * a->stroke_width) : fmax(10.0, 10 * a->stroke_width);
      const uint8_t far = a->neighbour_block_count > 0 && reach < a->neighbour_region_distances[0] ? 1 : 0;
      // If the farthest listed neighbour is still within reach, the list may leave out others as
      // near, so all later blocks are tried. Otherwise the listed ones are enough.
      if (a->neighbour_block_count == 0 || a->neighbour_region_distances[a->neighbour_block_count - 1] <= reach) {
        for (int32_t j = k + 1; j < end && a->first_node; ++j) {
          LAYOUT_REGION* c = &b->outputs[j];
          if (c->first_node && merge_adjacent_blocks(b->instance, a, c, far, 2, reach)) merged = true;
        }
      } else {
        for (int32_t i = 0; i < a->neighbour_block_count && a->first_node; ++i) {
          // A listed neighbour may have been merged away since, so its present holder is tested,
          // which can also stand before a in the array.
          LAYOUT_REGION* c = holder_of(a->neighbour_regions[i]);
          if (c && c != a && merge_adjacent_blocks(b->instance, a, c, far, 2, reach)) merged = true;
        }
      }
    }
  }
  for (int32_t k = first; k < end; ++k) {
    LAYOUT_REGION* block = &b->outputs[k];
    block->left_edge_column = 0;
    if (!block->first_node) continue;
    const int32_t w = box_width0(block->box), h = box_height0(block->box);
    if (h < w) continue;
    const int32_t mh = block->mean_blob_height;
    const double s = block->stroke_width;
    const float limit = static_cast<float>((mh + s) * 0.5);
    float count = 0;
    for (LAYOUT_NODE* n = block->first_node; n; n = n->next_in_line) {
      if (n->deskewed_box.left - block->box.left > limit) continue;
      count += box_width0(n->deskewed_box) < mh / 2 ? 0.5f : 1.0f;
    }
    if (mh != 0) {
      // With a mean height of 20, a block 600 high gives r 10 and needs a count of 7. Blocks of up
      // to nine mean heights never get the mark.
      const float r = static_cast<float>(h) / static_cast<float>(3 * mh);
      if (r > 3 && 0.7f * r <= count) block->left_edge_column = 1;
    }
  }
  merged = true;
  while (merged) {
    merged = false;
    for (int32_t k = first; k < end; ++k) {
      LAYOUT_REGION* a = &b->outputs[k];
      if (!a->first_node) continue;
      const double reach = fmax(10.0, 5 * a->stroke_width);
      const uint8_t far = a->neighbour_block_count > 0 && reach < a->neighbour_region_distances[0] ? 1 : 0;
      for (int32_t j = k + 1; j < end && a->first_node; ++j) {
        LAYOUT_REGION* c = &b->outputs[j];
        if (c->first_node && merge_spaced_blocks(b->instance, a, c, far, 2)) merged = true;
      }
    }
  }
}

}  // namespace

void turn_layout_node(LAYOUT_NODE* node) { turn_node_to(node, node->turned ? 0 : 1); }

// Line links give growth its link distances, growth sets the nodes' regions, and those give the
// block links that merging reads, so the order is fixed.
int builder_make_blocks(LINE_BUILDER* b) {
  line_neighbour_lists(b);
  grow_blocks(b);
  block_neighbour_lists(b);
  merge_blocks(b);
  return 1;
}

// Gives the shortest listed distance from p or a block merged into it to q, or -1 for none. The
// two blocks' lists can differ, so the merge tests ask in both directions.
int32_t block_link_distance(sdk_instance*, const LAYOUT_REGION* p, const LAYOUT_REGION* q) {
  if (!p || !q) return -1;
  int32_t best = -1;
  int32_t guard = 0;
  for (const LAYOUT_REGION* r = p; r && guard < 1 << 20; r = r->next_merged, ++guard) {
    for (int32_t i = 0; i < r->neighbour_block_count && i < kLayoutMaxRegionNeighbours; ++i) {
      const LAYOUT_REGION* e = r->neighbour_regions[i];
      bool stands = e == q;
      // An entry emptied by merging still counts if its chain of merges leads to q.
      if (!stands && e && !e->first_node) {
        const LAYOUT_REGION* f = e->merged_into;
        for (int32_t steps = 0; f && steps < 1 << 20; f = f->merged_into, ++steps) {
          if (f == q) {
            stands = true;
            break;
          }
          if (f->first_node) break;
        }
      }
      if (stands && (best < 0 || r->neighbour_region_distances[i] < best)) best = r->neighbour_region_distances[i];
    }
    if (r->next_merged == r) break;
  }
  return best;
}

void clear_block_marks(LAYOUT_LINE* line) {
  for (; line; line = line->next_in_block) line->block_mark = nullptr;
}

namespace {

// Lines taken into a block have their start in saved_first_node, so both fields are checked.
bool line_counts(const LAYOUT_LINE* l) { return l->first_node || l->saved_first_node; }
LAYOUT_NODE* line_start(const LAYOUT_LINE* l) { return l->first_node ? l->first_node : l->saved_first_node; }

// The rows check of one pairing: false when x, beside two separate rows
// w and p of the other block, would bridge them.
bool rows_hold(const LAYOUT_LINE* w, const LAYOUT_LINE* p, int32_t k, bool p_on_tie) {
  const int32_t hw = box_height0(w->box), hp = box_height0(p->box);
  const int32_t ov = vertical_overlap(w->box, p->box);
  if (!(ov < 0.65 * hp && ov < 0.65 * hw)) return true;
  const LAYOUT_LINE* t = hp < hw || (hp == hw && p_on_tie) ? p : w;
  const double o = fmax(w->mean_stroke_width, p->mean_stroke_width);
  const int32_t ht = box_height0(t->box);
  // The less tall row must be at most k strokes high and exceed the overlap by less than 3
  // strokes: with k 5 and stroke 4, a height of 12 and overlap of 5 hold, a height of 30 fails.
  return !(k * o < ht || 3 * o <= ht - ov);
}

// Tests lines of a and b that share some height; one bad pair refuses the merge. any_overlap is
// set to true but never cleared, so the caller has to start it as false.
bool line_pairs_hold(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, bool adjacent, bool* any_overlap) {
  const bool cjk = instance && instance->cjk_mode == 1;
  // Marks from an earlier comparison would pass for partners found in this one.
  clear_block_marks(a->first_line);
  clear_block_marks(b->first_line);
  const int32_t k = adjacent ? 5 : 4;
  for (LAYOUT_LINE* r = b->first_line; r; r = r->next_in_block) {
    if (!line_counts(r)) continue;
    const double sr = r->mean_stroke_width;
    const int32_t qr = static_cast<int32_t>(r->max_height / sr);
    for (LAYOUT_LINE* p = a->first_line; p; p = p->next_in_block) {
      if (!line_counts(p)) continue;
      const int32_t hp = box_height0(p->box), hr = box_height0(r->box);
      const int32_t vov = vertical_overlap(p->box, r->box);
      if (any_overlap && (vov > 0 || horizontal_overlap(p->box, r->box) > 0)) *any_overlap = true;
      if (vov < 0.1 * hp && vov < 0.1 * hr) continue;
      const double sp = p->mean_stroke_width;
      if (!cjk) {
        const double s = sr + sp;
        // For adjacent blocks, p 40 high with stroke 2 is 20 strokes high, but 13 mean strokes
        // beside a stroke of 4; a change above 3 refuses the merge.
        const int32_t q2p = static_cast<int32_t>(2 * p->max_height / s);
        if (adjacent && abs(q2p - static_cast<int32_t>(p->max_height / sp)) > 3) return false;
        if (!adjacent && abs(q2p - static_cast<int32_t>(p->max_height / sr)) > 3) return false;
        if (abs(static_cast<int32_t>(2 * r->max_height / s) - qr) > 3) return false;
      }
      if (adjacent) {
        // Negative overlap is the space between the lines. For heights 30 and 40, gaps from 38 up
        // are checked against the chain measured from the right-hand line.
        const int32_t gap = -horizontal_overlap(p->box, r->box);
        if (gap > 0 && gap > (hp > hr ? hp : hr) - 3) {
          const LAYOUT_LINE* right = p->box.left > r->box.left ? p : r;
          int16_t length = 0;
          const int16_t g = measure_left_gap_chain(line_start(right), &length);
          if (length > 4 && g + 1 >= gap) return false;
        }
      }
      // r already has a partner on another row than p, so it may bridge two rows of a. The next
      // branch tests the same with the blocks exchanged.
      if (r->block_mark && r->block_mark != p &&
          vertical_overlap(r->block_mark->box, p->box) < 0.65 * hp &&
          vertical_overlap(r->block_mark->box, p->box) < 0.65 * box_height0(r->block_mark->box)) {
        if (!rows_hold(r->block_mark, p, k, true)) return false;
      } else if (p->block_mark && p->block_mark != r &&
                 vertical_overlap(p->block_mark->box, r->box) < 0.65 * hr &&
                 vertical_overlap(p->block_mark->box, r->box) < 0.65 * box_height0(p->block_mark->box)) {
        if (!rows_hold(p->block_mark, r, k, true)) return false;
      } else {
        r->block_mark = p;
        p->block_mark = r;
      }
    }
  }
  return true;
}

// b stays as an empty record in a's next_merged chain: its neighbour list is not copied, and
// block_link_distance still reads it there. The node chain must be joined before b's first_node is
// cleared.
void merge_block_into(LAYOUT_REGION* a, LAYOUT_REGION* b, bool heights) {
  for (LAYOUT_NODE* n = b->first_node; n; n = n->next_in_line) n->region = a;
  a->last_node->next_in_line = b->first_node;
  a->last_node = b->last_node;
  const int32_t na = a->blob_count, nb = b->blob_count;
  if (na + nb > 0) a->stroke_width = (a->stroke_width * na + b->stroke_width * nb) / (na + nb);
  a->blob_count = na + nb;
  // The sums are means by now, so they are weighted by link count: 12 from 3 links and 20 from 1
  // give 14.
  if (a->block_link_count > 0 && b->block_link_count > 0) {
    const int32_t ca = a->block_link_count, cb = b->block_link_count;
    a->block_link_sum = static_cast<int16_t>((a->block_link_sum * ca + b->block_link_sum * cb) / (ca + cb));
    a->block_link_count = static_cast<int16_t>(ca + cb);
  }
  b->first_node = nullptr;
  b->merged_into = a;
  a->box += b->box;
  a->last_line->next_in_block = b->first_line;
  a->last_line = b->last_line;
  a->line_count += b->line_count;
  a->last_merged->next_merged = b;
  a->last_merged = b->last_merged ? b->last_merged : b;
  if (heights) {
    if (b->max_blob_height > a->max_blob_height) a->max_blob_height = b->max_blob_height;
    if (b->min_blob_height < a->min_blob_height) a->min_blob_height = b->min_blob_height;
  }
}

int64_t box_area(const BOX16& b) { return static_cast<int64_t>(box_width0(b)) * box_height0(b); }

}  // namespace

// Folds b into a and gives 1 when they nearly touch and their strokes, heights and lines agree. On
// 0 nothing has changed but the marks on their lines.
uint8_t merge_adjacent_blocks(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, uint8_t far,
                              int32_t margin, double reach) {
  if (!a || !b || a == b || !a->first_node || !b->first_node || !a->first_line || !b->first_line) return 0;
  if (a->first_line->dash_rule || b->first_line->dash_rule) return 0;
  const bool cjk = instance && instance->cjk_mode == 1;
  const double sa = a->stroke_width, sb = b->stroke_width;
  const int32_t ma = a->max_blob_height, mb = b->max_blob_height, na = a->blob_count, nb = b->blob_count;
  const double s_min = sa < sb ? sa : sb;
  bool single = false;
  int32_t e;
  if (cjk && (na == 1 || nb == 1)) {
    single = na == 1 ? (ma / sa < 11 || (nb == 1 && mb / sb < 11)) : mb / sb < 11;
    e = 10 * static_cast<int32_t>(s_min);
  } else {
    const LAYOUT_REGION* thin = sa <= sb ? a : b;
    // Strokes 3.5 and 4 widen b's box by 6, or by 7 when the thinner block is lower than four of
    // its strokes.
    e = thin->max_blob_height / thin->stroke_width < 4 ? static_cast<int32_t>(sa + sb)
                                                        : 2 * static_cast<int32_t>(s_min);
  }
  BOX16 grown = b->box;
  grown.left = static_cast<int16_t>(grown.left - e);
  grown.bottom = static_cast<int16_t>(grown.bottom - e);
  grown.right = static_cast<int16_t>(grown.right + e);
  grown.top = static_cast<int16_t>(grown.top + e);
  const BOX16 meet = grown.intersection(a->box);
  if (meet.null_box()) return 0;
  const int32_t d_h = box_height0(meet);
  const int32_t ha = box_height0(a->box), hb = box_height0(b->box);
  const int32_t side_a = ha > box_width0(a->box) ? ha : box_width0(a->box);
  const int32_t side_b = hb > box_width0(b->box) ? hb : box_width0(b->box);
  double limit;
  const double m_max = ma > mb ? ma : mb;
  if (!cjk) {
    // For a block whose longer side is under five strokes, the overlap with the widened box must
    // cover half its height.
    if (5 * sb > side_b && d_h < hb / 2) return 0;
    if (5 * sa > side_a && d_h < ha / 2) return 0;
    limit = fmax(10.0, fmin(0.6 * m_max, 5 * sb));
  } else {
    limit = fmax(10.0, fmin(0.6 * m_max, 10 * sb));
  }
  int32_t d = block_link_distance(instance, b, a);
  if (d == -1) {
    d = block_link_distance(instance, a, b);
    if (limit < d) return 0;
    // With no link either way, the pair goes on only if a block has more than 15 listed
    // neighbours.
    if (d == -1 && a->neighbour_block_count <= 15 && b->neighbour_block_count <= 15) return 0;
  } else if (limit < d) {
    return 0;
  }
  if (far || (b->neighbour_block_count > 0 && b->neighbour_region_distances[0] > reach)) {
    const int64_t smaller = box_area(a->box) < box_area(b->box) ? box_area(a->box) : box_area(b->box);
    if (box_area(meet) < 0.65 * smaller) return 0;
  }
  if (!single) {
    if ((sa < 3 || sb < 3) && fabs(sa - sb) > margin) return 0;
    if (sa >= 3 && (sa / sb > 1.75 || sa / sb < 0.55)) return 0;
    // A block over half as thick again as the other, with a tallest node over twice as high, is
    // accepted only when the two share 90% of one block's height.
    const bool a_heavy = sa > 1.5 * sb && static_cast<float>(ma) > 2.0f * static_cast<float>(mb);
    const bool b_heavy = sb > 1.5 * sa && static_cast<float>(mb) > 2.0f * static_cast<float>(ma);
    if (a_heavy || b_heavy) {
      const int32_t ov = vertical_overlap(a->box, b->box);
      if (!(ov >= 0.9 * ha || ov >= 0.9 * hb)) return 0;
    } else if (na == 1 && mb < ma) {
      if (nb > 4 && static_cast<double>(mb) / ma < 0.4) return 0;
    } else if (nb == 1 && ma < mb) {
      if (na > 4 && static_cast<double>(ma) / mb < 0.4) return 0;
    }
  } else if (fabs(sa - sb) > 3 * margin) {
    return 0;
  }
  if (!line_pairs_hold(instance, a, b, true, nullptr)) return 0;
  merge_block_into(a, b, false);
  return 1;
}

// Allows wider gaps than merge_adjacent_blocks, but checks them against the blocks' own link
// distances. Marked left-edge columns are refused.
bool merge_spaced_blocks(sdk_instance* instance, LAYOUT_REGION* a, LAYOUT_REGION* b, uint8_t, int32_t margin) {
  if (!a || !b || a == b || !a->first_node || !b->first_node) return false;
  if (a->left_edge_column || b->left_edge_column) return false;
  const bool cjk = instance && instance->cjk_mode == 1;
  const double sa = a->stroke_width, sb = b->stroke_width;
  const int32_t ma = a->max_blob_height, mb = b->max_blob_height, na = a->blob_count, nb = b->blob_count;
  bool single = false;
  if (cjk && (na == 1 || nb == 1)) single = na == 1 ? (ma / sa < 11 || (nb == 1 && mb / sb < 11)) : mb / sb < 11;
  double limit;
  if (cjk) {
    const double w = fmin(0.6 * (ma > mb ? ma : mb), 10 * sb);
    limit = w < 10 ? 50 : 5 * w;
  } else {
    const int32_t m = ma < mb ? mb : ma;
    double floor_value;
    if (m >= 3) {
      limit = 50;
      floor_value = 10;
    } else {
      limit = 15;
      floor_value = 3;
    }
    // Stroke 3 and a height of 40 give g 15 and a limit of 75; with stroke 1.5 g is 7.5, below the
    // floor of 10, and the limit stays at 50.
    const double g = fmin(5 * sb, 0.6 * m);
    if (g >= floor_value) limit = 5 * g;
  }
  int32_t d = block_link_distance(instance, b, a);
  bool skip_spacing = false;
  if (d == -1) {
    d = block_link_distance(instance, a, b);
    if (d != -1 && limit < d) return false;
    if (d == -1) {
      const int32_t vov = vertical_overlap(a->box, b->box);
      const int32_t lefts = a->box.left > b->box.left ? a->box.left : b->box.left;
      const int32_t rights = a->box.right < b->box.right ? a->box.right : b->box.right;
      // With no link known, half the sideways gap stands in: edges at 100 and 140 give 20. Blocks
      // sharing under 2 units of height get a value beyond the limit.
      d = (vov < 2 ? static_cast<int32_t>(3 * limit) : lefts - rights + 1) / 2;
      if (d >= limit || d == -1) {
        if (a->neighbour_block_count > 15 || b->neighbour_block_count > 15)
          skip_spacing = true;
        else
          return false;
      }
    }
  } else if (limit < d) {
    return false;
  }
  if (!skip_spacing) {
    const int32_t la = a->block_link_sum, lb = b->block_link_sum;
    bool spaced;
    // A mean below 1 stands for no links, so the other block's decides alone. With both, the
    // distance must be under their sum rounded down to even: 12 and 15 allow up to 25.
    if (la < 1)
      spaced = lb < 1 || d < 2 * lb;
    else if (lb < 1)
      spaced = d < 2 * la;
    else
      spaced = d < ((la + lb) & ~1);
    if (!spaced) return false;
  }
  if (!single) {
    // The allowed stroke difference grows in steps with the thinner stroke: 1 up to stroke 7, 1.5
    // up to 8 and 2 above.
    const double s = sa < sb ? sa : sb, diff = fabs(sa - sb);
    if (s <= 7 && diff > 1) return false;
    if (s > 7 && s <= 8 && diff > 1.5) return false;
    if (s > 8 && diff > 2) return false;
    if (mb == 0 || static_cast<double>(ma) / mb > 2 || static_cast<double>(ma) / mb < 0.5) return false;
  } else if (fabs(sa - sb) > 3 * margin) {
    return false;
  }
  bool any_overlap = false;
  if (!line_pairs_hold(instance, a, b, false, &any_overlap)) return false;
  bool a_lines = false, b_lines = false;
  for (LAYOUT_LINE* l = a->first_line; l; l = l->next_in_block) a_lines = a_lines || line_counts(l);
  for (LAYOUT_LINE* l = b->first_line; l; l = l->next_in_block) b_lines = b_lines || line_counts(l);
  // Small blocks without overlapping lines need some likeness in height or stroke. Heights 10 and
  // 20 give 0.5 and strokes 2 and 3 give 0.67, so that pair is refused.
  if ((!a_lines || !b_lines || !any_overlap) && (na < 3 || nb <= 2)) {
    const float hr = mb > 0 && ma > 0 ? fminf(static_cast<float>(ma) / mb, static_cast<float>(mb) / ma) : 0.0f;
    const float sr = static_cast<float>(fmin(sa / sb, sb / sa));
    if (hr < 0.6f && sr < 0.7f) return false;
  }
  merge_block_into(a, b, true);
  return true;
}
