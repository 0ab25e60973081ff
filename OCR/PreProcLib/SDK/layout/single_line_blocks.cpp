// Lines that no chain block took become blocks of their own, and such a
// block grows upwards over the lines that continue it. Lines that start a
// margin chain, or start far to the left, stop the growth, so paragraph
// starts and columns stay apart.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/grown_blocks.h"

namespace {

// Averages the node heights of a line, or gives 0 for a line without nodes. The value feeds the
// size comparison between successive lines in make_single_line_blocks.
void set_mean_own_height(LAYOUT_LINE* line) {
  int64_t sum = 0;
  int32_t count = 0;
  // Falls back to saved_first_node so that a line whose first_node is null still gets a height.
  LAYOUT_NODE* n = line->first_node ? line->first_node : line->saved_first_node;
  // The count limit ends the walk even if the links never reach last_node or null.
  for (; n && count < (1 << 20); n = n->next_in_line) {
    sum += n->own_box.top - n->own_box.bottom;
    ++count;
    if (n == line->last_node) break;
  }
  line->mean_own_height = count ? static_cast<int32_t>(sum / count) : 0;
}

bool starts_chain(const LAYOUT_LINE* l) { return l->first_node && l->first_node->chain_flag; }

// Whether candidate c may continue the seed's block this step.
bool takes(const GROWN_BLOCKS* g, const LAYOUT_LINE* s, const LAYOUT_REGION* block, const LAYOUT_LINE* c,
           int32_t top, int32_t gtop) {
  const double ss = s->mean_stroke_width, sc = c->mean_stroke_width;
  // sc is a divisor below. The caller has already ruled out a seed with no stroke width.
  if (sc <= 0) return false;
  const int32_t ov = std::min(c->box.right, block->box.right) - std::max(c->box.left, block->box.left);
  // The overlap must cover 90 % of one of the two widths, so a short last line under a wide block
  // passes, as does a wide line over a narrow block.
  if (!(ov >= 0.9 * box_width0(block->box) || ov >= 0.9 * box_width0(c->box))) return false;
  // The line may reach down into the block by at most 15 % of the smaller height.
  if (top - c->box.bottom > 0.15 * std::min(box_height0(c->box), box_height0(block->box))) return false;
  if ((ss < 3 || sc < 3) && fabs(ss - sc) > 2) return false;
  // The bounds are not symmetric: the candidate's stroke may be up to twice the seed's, but no
  // thinner than about 0.57 of it.
  if (ss >= 3 && (ss / sc > 1.75 || ss / sc < 0.5)) return false;
  const int32_t ms = s->max_height, mc = c->max_height;
  // Heights in strokes, each line by its own stroke and then by the other's. Small changes between
  // the two mean the lines are of similar size.
  const int32_t rs = static_cast<int32_t>(ms / ss), rc = static_cast<int32_t>(mc / sc);
  const int32_t rsc = static_cast<int32_t>(ms / sc), rcs = static_cast<int32_t>(mc / ss);
  const double m = std::min(ss, sc);
  if (g->cjk)
    return (abs(rsc - rs) <= 6 && abs(rcs - rc) <= 6) ||
           abs(static_cast<int32_t>(mc / m) - static_cast<int32_t>(ms / m)) <= 6;
  if (box_height0(c->box) < 5 * sc) return false;
  if (rc > 4 && rs > 4) {
    const bool a = rc <= 12 && rs <= 12 && abs(rsc - rs) <= 2 && abs(rcs - rc) <= 2;
    const bool b = fabs(sc - ss) <= 1 && abs(rs - rc) <= 15 && abs(rsc - rs) <= 2 && abs(rcs - rc) <= 2;
    const int32_t tc = static_cast<int32_t>(mc / m), ts = static_cast<int32_t>(ms / m);
    const bool t = tc <= 13 && ts <= 13 && abs(tc - ts) <= 2;
    if (!a && !b && !t) return false;
    const double d = fabs(sc - ss);
    // Different strokes call for a closer line: with a difference of 0.8 the gap may be 9 thin
    // strokes, from 1 upwards only 5.
    if (d > 0.75 && c->box.bottom - gtop > m * std::max(5.0, 5 + 20 * (1 - d))) return false;
  }
  return true;
}

// A step's lines may join unless they would carry the block across a
// paragraph start or a column edge.
bool step_completes(const LAYOUT_REGION* block, LAYOUT_LINE* const* taken, int32_t count) {
  if (count == 0) return true;
  if (count == 1) {
    const LAYOUT_LINE* c = taken[0];
    const bool flag = starts_chain(c);
    // A single line must match the block: a block with margin lines takes only a line that starts
    // a chain, and one without takes only a line that does not.
    if (block->margin_line_count > 0 && !flag) return true;
    if (block->margin_line_count == 0 && flag) return true;
    const LAYOUT_LINE* l = block->last_line;
    // Both start a chain, but the new line begins further left by more than 65 % of the last
    // line's width.
    if (l && l->saved_first_node && c->first_node && l->saved_first_node->chain_flag && flag &&
        l->saved_first_node->own_box.left - c->first_node->own_box.left > 0.65 * box_width0(l->box))
      return true;
    return false;
  }
  for (int32_t i = 0; i < count; ++i)
    if (starts_chain(taken[i])) return true;
  return false;
}

}  // namespace

int make_single_line_blocks(GROWN_BLOCKS* g) {
  // Done for all lines first, because the growth loop compares the means of any two lines.
  for (int32_t i = 0; i < g->line_count; ++i) set_mean_own_height(g->lines[i]);
  for (int32_t i = 0; i < g->line_count; ++i) {
    LAYOUT_LINE* s = g->lines[i];
    if (!s->first_node) continue;
    const int32_t ms = s->max_height;
    const double ss = s->mean_stroke_width;
    int32_t lim;
    // Reach of one step above the block's top. With a height of 30 and a stroke of 3, 30 exceeds
    // 24 and lim is 30, or 36 in the cjk case; with a stroke of 4 it is 32.
    if (ms > 8 * ss)
      lim = g->cjk ? 11 * ms / 9 : ms;
    else
      lim = static_cast<int32_t>(8 * ss);
    const uint8_t seed_flag = s->first_node->chain_flag ? 1 : 0;
    LAYOUT_REGION* block = start_line_block(g, s, 0);
    if (!block) break;
    block->margin_line_count = seed_flag;
    block->line_group_count = 1;
    // A line without a stroke width has nothing to compare.
    if (ss <= 0) continue;
    if (!g->cjk && box_height0(s->box) < 5 * ss) continue;
    // Last line accepted, kept from step to step, so each candidate is compared with its
    // predecessor as well as with the seed.
    const LAYOUT_LINE* p = nullptr;
    for (;;) {
      const int32_t top = block->box.top, upper = top + lim;
      int32_t gtop = top, taken = 0;
      // Every step scans again from the seed with the new top, so lines that were too high before
      // can come within reach.
      for (int32_t j = i + 1; j < g->line_count; ++j) {
        LAYOUT_LINE* c = g->lines[j];
        if (!c->first_node) continue;
        if (p) {
          const bool p_smaller = p->mean_own_height <= c->mean_own_height;
          const LAYOUT_LINE* small = p_smaller ? p : c;
          const LAYOUT_LINE* large = p_smaller ? c : p;
          const double hs = small->mean_own_height, hl = large->mean_own_height;
          const double sm = small->mean_stroke_width, sl = large->mean_stroke_width;
          // Skips a line when the smaller height is under 70 % of the larger and the taller line's
          // stroke is clearly heavier. Heights 12 and 20 with strokes 3 and 4 are skipped, as 120
          // < 140 and 32 > 30.
          if (10 * hs < 7 * hl && (sl - sm > 2 || 8 * sl > 10 * sm)) continue;
        }
        // Ends the scan, which relies on the lines being ordered by rising bottom.
        if (c->box.bottom >= upper) break;
        if (!takes(g, s, block, c, top, gtop)) continue;
        // growth needs room for every line after the seed.
        g->growth[taken++] = c;
        gtop = std::max<int32_t>(gtop, c->box.top);
        p = c;
      }
      // The whole step is judged before anything is joined, so its lines join together or not at
      // all.
      if (step_completes(block, g->growth, taken)) break;
      // Counts steps, not lines: two pieces taken in one step add one.
      block->line_group_count = static_cast<int16_t>(block->line_group_count + 1);
      for (int32_t k = 0; k < taken; ++k) join_line_to_block(block, g->growth[k], 0);
    }
  }
  return 1;
}
