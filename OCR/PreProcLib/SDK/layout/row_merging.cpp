/*
 * Joins pieces of one text line that lie side by side above or below a given line.
 * merge_neighbour_rows sorts the line's neighbours from left to right and hands each side to
 * merge_neighbour_row, which narrows the neighbours to a run, tests the pieces against each other
 * and merges the run into its leftmost piece. With only one neighbour on a side, it looks through
 * the whole line array for further pieces of that neighbour's row. The compatibility tests compare
 * heights and stroke widths, mostly as ratios, and lines_compatible applies them in both
 * directions because they are not symmetric.
 */
#include "layout/row_merging.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "layout/line_gutters.h"
#include "layout/line_merge_test.h"
#include "layout/line_merging.h"
#include "layout/margin_chains.h"

namespace {

// Smaller over larger, so the order of the arguments does not matter and 1 means equal. One value
// of 0 against a positive one gives 0, the strongest mismatch.
float ratio(double a, double b) {
  const double hi = std::max(a, b), lo = std::min(a, b);
  if (hi <= 0) return 1.0f;  // both empty: no difference
  return static_cast<float>(lo / hi);
}

// A negative result is the width of the gap between the boxes.
int32_t overlap_x(const BOX16& a, const BOX16& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }

// Some class of s and some of o agree in height within 15 % and overlap by
// more than `share` of s's class height.
bool classes_agree(const LAYOUT_LINE* s, const LAYOUT_LINE* o, double share) {
  LINE_HEIGHT_CLASS cs[3], co[3];
  line_height_classes(s, cs);
  line_height_classes(o, co);
  for (const LINE_HEIGHT_CLASS& a : cs) {
    if (a.height == 0) continue;
    for (const LINE_HEIGHT_CLASS& b : co) {
      if (b.height == 0) continue;
      const int32_t hi = std::max(a.height, b.height), lo = std::min(a.height, b.height);
      // Whole-number form of lo > 0.85 * hi: heights 18 and 20 agree, 17 and 20 do not.
      if (85 * hi >= 100 * lo) continue;
      if (std::min(a.high, b.high) - std::max(a.low, b.low) > share * a.height) return true;
    }
  }
  return false;
}

bool gap_fits(const LAYOUT_LINE* s, const LAYOUT_LINE* o, bool check_gap) {
  if (!check_gap) return true;
  // Limits the distance from s up to o only when o is flat, under five of its own stroke widths
  // high. Taller lines pass at any distance.
  if (box_height0(o->box) < 5 * o->mean_stroke_width) return o->box.bottom - s->box.top <= 4 * s->mean_stroke_width;
  return true;
}

// Whether a margin chain through c's line start cuts the row.
bool chain_cuts_row(sdk_instance* instance, LAYOUT_LINE* c) {
  int16_t k = 0;
  const int16_t g = measure_margin_chain(instance, c->first_node, &k, true);
  // Fewer than five chain members, or a measure more than 6 below the line's height, does not cut
  // the row; more than six members cut it at once. Only five or six need the closer look below.
  if (k < 5 || g + 6 < box_height0(c->box)) return false;
  if (k > 6) return true;
  int16_t len = 0, min_gap = 0;
  LAYOUT_NODE *end = nullptr, *min_node = nullptr;
  margin_chain_stats(c->first_node, &len, &end, &min_node, &min_gap, nullptr);
  if (len > 10 || !end || !end->line || !end->line->first_node) return true;
  int32_t steps = 0, total = 0, jumps = 0;
  int32_t lefts[16];
  // Follows the chain back from its end, at most 16 lines to stay inside lefts. This also writes
  // the chain length and flag to the first node of each line visited, so the call changes state
  // that later steps read.
  for (LAYOUT_NODE* x = end; x && steps < 16;) {
    LAYOUT_NODE* head = x->line && x->line->first_node ? x->line->first_node : x;
    head->chain_length = len;
    head->chain_flag = len > 3;
    lefts[steps++] = head->own_box.left;
    total += head->own_box.top - head->own_box.bottom;
    x = head->chain_prev;
  }
  const int32_t mean = total / steps;
  for (int32_t i = 1; i < steps; ++i)
    if (abs(lefts[i] - lefts[i - 1]) > mean / 3) ++jumps;
  // A jump is a shift of the line start by more than a third of the mean height. There is one
  // comparison fewer than lines, so fewer than five lines can never reach the 80 %; with five, all
  // four comparisons must jump.
  return 10 * jumps >= 8 * steps;
}

// The strict comparison keeps lines with equal left edges in their order.
void sort_by_left(LAYOUT_LINE** list, int32_t n) {
  for (int32_t i = 1; i < n; ++i) {
    LAYOUT_LINE* x = list[i];
    int32_t j = i;
    while (j > 0 && x->box.left < list[j - 1]->box.left) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = x;
  }
}

}  // namespace

// Judges o from the side of s. The node counts and the class overlap are not symmetric, so
// swapping the arguments can change the answer.
bool line_compatible_with(const LAYOUT_LINE* s, const LAYOUT_LINE* o, bool check_gap, bool lenient) {
  if (!s || !o) return false;
  const float mh = ratio(s->mean_height, o->mean_height);
  const float u = ratio(s->mean_stroke_width, o->mean_stroke_width);
  // Negative when the two ranges of stroke width do not meet. That counts against a pair only when
  // the lines have enough nodes for the ranges to mean something.
  const double ov = std::min(s->max_stroke_width, o->max_stroke_width) -
                    std::max(s->min_stroke_width, o->min_stroke_width);
  if (ov < 0 && s->node_count > 10) {
    if (o->node_count > 10 && u < 0.75f) return false;
    if (ov < -1 && o->node_count > 5 && u < 0.65f) return false;
  }
  if (!lenient) {
    if ((mh < 0.75f && ratio(s->max_height, o->max_height) < 0.6f && u < 0.85f) || mh < 0.65f ||
        (u < 0.65f && mh < 0.85f) || (u < 0.62f && mh < 0.87f))
      return false;
    // Below a stroke width of 3 a ratio is too coarse, since 2 against 3 is already 0.67, so an
    // absolute difference of more than 2 is tested as well.
    if ((mh < 0.75f && u < 0.75f) || (mh < 0.8f && u < 0.8f && u + mh < 1.6f) ||
        ((s->mean_stroke_width < 3 || o->mean_stroke_width < 3) &&
         fabs(s->mean_stroke_width - o->mean_stroke_width) > 2))
      return false;
    return gap_fits(s, o, check_gap);
  }
  if (mh >= 0.75f && u >= 0.55f) return gap_fits(s, o, check_gap);
  // Mean heights may differ while one height class still matches, as when the mix of tall and low
  // glyphs differs. This way in does not look at the vertical gap.
  if (mh > 0.55f && u > 0.75f && classes_agree(s, o, 0.83)) return true;
  if (u >= 0.75f) return false;
  if (!classes_agree(s, o, 0.83) || u <= 0.25f) return false;
  // With quite different strokes, only one pairing is left: a piece of at most two nodes lying
  // wholly to the left of a line of more than 30. The two returns are the same case seen from
  // either line, so that it passes in both directions.
  if (o->node_count > 2) return o->node_count > 30 && s->node_count <= 2 && s->node_box.right < o->node_box.left;
  return s->node_count > 30 && o->node_box.right < s->node_box.left;
}

bool lines_compatible(const LAYOUT_LINE* a, const LAYOUT_LINE* b, bool check_gap, bool lenient) {
  return line_compatible_with(a, b, check_gap, lenient) && line_compatible_with(b, a, check_gap, lenient);
}

// Compares heights counted in stroke widths. Both boxes must be at least four strokes high.
bool line_fits_on_top(const LAYOUT_LINE* s, const LAYOUT_LINE* o, bool check_gap) {
  if (!s || !o) return false;
  const double c = s->mean_stroke_width, d = o->mean_stroke_width;
  if (box_height0(o->box) < 4 * d || box_height0(s->box) < 4 * c) return false;
  const double diff = fabs(c - d);
  if ((c < 3 || d < 3) && diff > 2) return false;
  if (std::min(c, d) < 0.5 * std::max(c, d) && (c >= 3 || d >= 3)) return false;
  if (c > 0 && d > 0) {
    const int32_t mo = static_cast<int32_t>(o->max_height / d), ms = static_cast<int32_t>(s->max_height / c);
    if (mo > 4 && ms > 4) {
      // x1 and x2 tell how far each count moves when measured with the other line's stroke.
      // Heights 30 and 35 with strokes 3 and 3.5 both give 10; crossed over they give 8 and 11, so
      // x1 is 2, x2 is 1 and the lines agree.
      const int32_t x1 = abs(static_cast<int32_t>(s->max_height / d) - ms);
      const int32_t x2 = abs(static_cast<int32_t>(o->max_height / c) - mo);
      const bool agree = (mo <= 12 && ms <= 12 && x1 <= 2 && x2 <= 2) ||
                         (diff <= 1 && abs(ms - mo) <= 15 && x1 <= 2 && x2 < 3);
      const double mn = std::min(c, d);
      if (!agree) {
        // Second chance for lines that disagree: measured with the thinner stroke, both must be at
        // most 13 high and within 2 of each other.
        const int32_t a = static_cast<int32_t>(o->max_height / mn), b = static_cast<int32_t>(s->max_height / mn);
        if (a > 13 || b > 13 || abs(a - b) > 2) return false;
      } else if (check_gap && diff > 0.75 &&
                 o->box.bottom - s->box.top > mn * std::max(5.0, (1 - diff) * 20 + 5)) {
        return false;
      }
    }
  }
  return gap_fits(s, o, check_gap);
}

// list must be one of the line's own neighbour arrays, sorted by left edge: comparing it with
// above_lines tells which side is being merged, and the other array then serves as the opposite
// side.
void merge_neighbour_row(sdk_instance* instance, LAYOUT_LINE** lines, int32_t count, int32_t index, int32_t n,
                         LAYOUT_LINE** list, int32_t column_range) {
  if (!lines || !list || index < 0 || index >= count) return;
  LAYOUT_LINE* l = lines[index];
  if (!l) return;
  // The counter can exceed what the neighbour arrays hold, so it is cut to their size.
  n = std::min(n, kLineStackNeighbours);
  const bool above = list == l->above_lines;
  const bool cjk = instance && instance->cjk_mode == 1;
  LAYOUT_LINE* const* opposite = above ? l->below_lines : l->above_lines;
  const int32_t opposite_count = above ? l->below_count : l->above_count;
  if (n > 1) {
    for (int32_t i = 0; i < n; ++i)
      if (!list[i] || !list[i]->first_node) return;
    int32_t leftmost = 0;
    for (int32_t i = 1; i < n; ++i)
      if (list[i]->first_node->own_box.left < list[leftmost]->first_node->own_box.left) leftmost = i;
    bool marked[kLineStackNeighbours] = {};
    for (int32_t i = 0; i < n; ++i) {
      LAYOUT_LINE* c = list[i];
      // A long column edge through the row: nothing here is one line.
      if (i != leftmost && chain_cuts_row(instance, c)) return;
      const int32_t cw = box_width0(c->core_box);
      const int32_t e = static_cast<int32_t>(0.1 * cw);
      // A piece that covers l by less than a tenth of its own width, in both kinds of box, is a
      // candidate for dropping. It is kept if a single line on the opposite side covers at least
      // 30 % of it.
      if (overlap_x(c->core_box, l->core_box) < e && overlap_x(c->box, l->box) < e) {
        const int32_t w3 = static_cast<int32_t>(0.3 * cw);
        if (opposite_count == 1 && opposite[0])
          marked[i] = overlap_x(c->core_box, opposite[0]->core_box) < w3;
        else
          marked[i] = w3 > 0;
      }
    }
    int32_t f = -1, e = -1;
    for (int32_t i = 0; i < n; ++i)
      if (!marked[i]) {
        if (f < 0) f = i;
        e = i;
      }
    // The run goes from the first unmarked piece to the last, and marked pieces between them stay
    // in. It needs at least two pieces.
    if (f < 0 || f >= e) return;
    for (int32_t m = f; m <= e; ++m) {
      const LAYOUT_LINE* lm = list[m];
      int32_t best = -1, best_gap = 0;
      for (int32_t j = f; j <= e; ++j) {
        if (j == m || list[j]->core_box.left >= lm->core_box.left) continue;
        const int32_t g = lm->core_box.left - list[j]->core_box.right;
        if (best < 0 || g < best_gap) {
          best = j;
          best_gap = g;
        }
      }
      // A gap of more than nine line heights to the nearest piece on the left ends the run there,
      // unless l spans at least a fifth of the piece and so ties it to the row.
      if (best >= 0 && best_gap > 9 * std::max(lm->mean_height, list[best]->mean_height) &&
          overlap_x(lm->core_box, l->core_box) < static_cast<int32_t>(0.2 * box_width0(lm->core_box))) {
        e = m - 1;
        break;
      }
    }
    if (f >= e) return;
    bool whole = false, weak = false;
    // The run is kept whole if one piece fits all the others under the lenient test and no two
    // strokes differ by more than a factor of two. Otherwise it shrinks to the leading pieces that
    // pass the strict test with their right neighbour.
    for (int32_t a = f; a <= e; ++a) {
      int32_t ok = 0;
      for (int32_t b = f; b <= e; ++b) {
        if (lines_compatible(list[a], list[b], false, true)) ++ok;
        if (ratio(list[a]->mean_stroke_width, list[b]->mean_stroke_width) < 0.5f) weak = true;
      }
      if (ok == e - f + 1) whole = true;
    }
    if (!(whole && !weak)) {
      int32_t end = f;
      while (end < e && lines_compatible(list[end], list[end + 1], false, false)) ++end;
      e = end;
      if (e - f + 1 < 2) return;
    }
    // Working from a copy keeps the run fixed whatever the merges do to the neighbour array that
    // list points into.
    LAYOUT_LINE* copy[kLineStackNeighbours];
    for (int32_t i = 0; i < n; ++i) copy[i] = list[i];
    // Left to right: past a gutter the lines belong to the next column, and
    // the line beside the gutter would read as ink crossing the gap between
    // the first line and any further one.
    for (int32_t i = f + 1; i <= e; ++i) {
      if (!cjk && lines_part_at_gutter_in_region(copy[i], copy[f])) break;
      merge_lines(instance, copy[i], copy[f], column_range);
    }
    return;
  }
  if (n != 1) return;
  LAYOUT_LINE* r = list[0];
  LAYOUT_NODE* first = l->first_node;
  if (!r || !r->first_node || !first || first->chain_length < 8 || opposite_count != 1 || !opposite[0]) return;
  LAYOUT_LINE* q = opposite[0];
  auto is_end = [&](const LAYOUT_NODE* x) { return x && (x == q->first_node || x == r->first_node); };
  // The margin chain must step directly from the start of l to the starts of the lines above and
  // below it, so the three share a left edge.
  if (!is_end(first->chain_prev) || !is_end(first->chain_next)) return;
  const int32_t qw = box_width0(q->core_box);
  // The opposite line must be wider than both others: it shows how far the row reaches, so pieces
  // lying under or over it may belong together.
  if (!(qw > box_width0(r->core_box) && qw > box_width0(l->core_box))) return;
  LAYOUT_LINE* found[10];
  int32_t nfound = 0;
  for (int32_t i = 0; i < count && nfound < 10; ++i) {
    LAYOUT_LINE* v = lines[i];
    if (!v || !v->first_node) continue;
    // Relies on lines being ordered by rising bottom. It also means v starts no higher than r, so
    // reach is the height the two share.
    if (v->core_box.bottom > r->core_box.bottom) break;
    const int32_t reach = std::min(r->core_box.top, v->core_box.top) - r->core_box.bottom;
    if (overlap_x(v->core_box, q->core_box) > 0.7 * box_width0(v->core_box) &&
        reach > 0.7 * box_height0(v->core_box))
      found[nfound++] = v;
  }
  if (nfound < 2) return;
  bool has_r = false;
  for (int32_t i = 0; i < nfound; ++i) has_r = has_r || found[i] == r;
  if (!has_r) return;
  for (int32_t i = 1; i < nfound; ++i) {
    // Uses the strict test, unlike the run above, and stops at the first piece that fails instead
    // of skipping it.
    if (!lines_compatible(found[i], found[0], false, false)) break;
    if (!cjk && lines_part_at_gutter_in_region(found[i], found[0])) break;
    merge_lines(instance, found[i], found[0], column_range);
  }
}

void merge_neighbour_rows(sdk_instance* instance, LAYOUT_LINE** lines, int32_t index, int32_t column_range,
                          int32_t count) {
  if (!lines || index < 0 || index >= count) return;
  LAYOUT_LINE* l = lines[index];
  if (!l || !l->first_node || l->wide_flat) return;
  for (int side = 0; side < 2; ++side) {
    // Both sides are sorted again on each pass because the first merge can change the neighbours.
    // line_sort_neighbours then runs after each side, since the left-to-right order is needed only
    // for the merge.
    sort_by_left(l->above_lines, std::min(l->above_count, kLineStackNeighbours));
    sort_by_left(l->below_lines, std::min(l->below_count, kLineStackNeighbours));
    if (side == 0)
      merge_neighbour_row(instance, lines, count, index, l->above_count, l->above_lines, column_range);
    else
      merge_neighbour_row(instance, lines, count, index, l->below_count, l->below_lines, column_range);
    line_sort_neighbours(l);
  }
}
