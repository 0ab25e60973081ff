/*
 * Decides whether a small candidate line belongs to the current line and, if so, moves its nodes
 * over. The candidate first passes shape and window tests, then size, stroke and neighbour-link
 * tests that differ for CJK mode, then a gutter test. When the two lines barely share a row, the
 * function calls itself in test mode to see whether a third line has a better claim. A join edits
 * the node lists in place, so callers must expect an emptied candidate left in the list.
 */
#include "layout/line_window_merge.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box.h"
#include "layout/line_gutters.h"

namespace {

int32_t ht(const LAYOUT_LINE* x) { return box_height0(x->box); }
int32_t wd(const LAYOUT_LINE* x) { return box_width0(x->box); }
int32_t ov(const BOX16& a, const BOX16& b) { return std::min(a.top, b.top) - std::max(a.bottom, b.bottom); }
int32_t hov(const BOX16& a, const BOX16& b) { return std::min(a.right, b.right) - std::max(a.left, b.left); }
BOX16 blob_box(const LAYOUT_NODE* n) { return n->blob ? n->blob->box : BOX16(); }
bool wholly_left(const LAYOUT_LINE* q, const LAYOUT_LINE* a) { return q->box.right < a->box.left; }
bool wholly_right(const LAYOUT_LINE* q, const LAYOUT_LINE* a) { return q->box.left > a->box.right; }

// The neighbour of j in a: its first neighbour when that lies in a, else the
// first of its second and third that lies in a and not in q.
int32_t neighbour_in(const LAYOUT_NODE* j, const LAYOUT_LINE* a, const LAYOUT_LINE* q) {
  const int32_t k = std::min(j->neighbour_count, kLayoutMaxNeighbours);
  if (k > 0 && j->neighbours[0] && j->neighbours[0]->line == a) return 0;
  for (int32_t i = 1; i < std::min(k, 3); ++i)
    if (j->neighbours[i] && j->neighbours[i]->line == a && j->neighbours[i]->line != q) return i;
  return -1;
}

// Lets a node through despite a stroke mismatch when it is small and close beside or above a
// larger node of a. A node 10 high needs a neighbour at least 22 high (10 < 22 / 2) at a distance
// of at most 19. The neighbour must end further left, or lie below it with more than nine tenths
// of its width shared.
bool node_passes(const LAYOUT_NODE* j, const LAYOUT_LINE* a, const LAYOUT_LINE* q) {
  const int32_t i = neighbour_in(j, a, q);
  if (i < 0) return false;
  const LAYOUT_NODE* k = j->neighbours[i];
  const BOX16 jb = blob_box(j), kb = blob_box(k);
  if (jb.null_box()) return false;
  const int32_t hj = box_height0(jb);
  if (j->neighbour_distances[i] >= 2 * hj) return false;
  if (hj >= box_height0(kb) / 2) return false;
  return kb.right < jb.right || (kb.top < jb.bottom && 10 * hov(jb, kb) > 9 * box_width0(jb));
}

BOX16 grown(const BOX16& b, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  return BOX16(static_cast<int16_t>(b.left - left), static_cast<int16_t>(b.bottom - bottom),
               static_cast<int16_t>(b.right + right), static_cast<int16_t>(b.top + top));
}

}  // namespace

int merge_lines_in_window(sdk_instance* instance, LAYOUT_LINE** list, int32_t n, int32_t ia, int32_t iq,
                          const BOX16& window, double limit, int32_t stroke_margin, uint8_t test_only) {
  // An emptied line has no first node, so a line that was joined earlier is turned away here and
  // cannot be joined twice.
  if (!list || ia < 0 || iq < 0 || ia >= n || iq >= n || ia == iq) return 0;
  LAYOUT_LINE* a = list[ia];
  LAYOUT_LINE* q = list[iq];
  if (!a || !q || !q->first_node || !a->first_node) return 0;
  const int32_t d = q->node_count;
  const int32_t v = ov(a->box, q->box);
  LAYOUT_NODE* s = q->first_node;
  // Under four nodes, just a lone flat node fails, for example one 4 high and 30 wide (24 < 30).
  // From four nodes on, the heights must differ by more than 1, so a row of equal marks is
  // refused.
  const bool shaped = d < 4 ? !(d == 1 && 6 * q->max_height < q->mean_width) : q->max_height - q->min_height > 1;
  // The window limits the candidate sideways; its top and bottom are not looked at here.
  if (!shaped || window.left > q->box.left || q->box.right > window.right) return 0;
  // The reach of a neighbour link grows with the candidate's stroke: a mean width of 2.5 gives 12
  // after truncation.
  const int32_t lim = static_cast<int32_t>(5 * q->mean_stroke_width);
  const bool cjk = instance && instance->cjk_mode;
  bool linked = false;  // a route that goes straight to the node links
  if (cjk) {
    if (q->mean_stroke_width > a->mean_stroke_width) return 0;
    int32_t count = 0;
    for (const LAYOUT_NODE* x = s; x; x = x->next_in_line) {
      const int32_t k = std::min(x->neighbour_count, kLayoutMaxNeighbours);
      for (int32_t i = 0; i < std::min(k, 3); ++i)
        if (x->neighbours[i] && x->neighbours[i]->line == a && x->neighbour_distances[i] <= lim) {
          ++count;
          break;
        }
    }
    // Half is rounded down, so five nodes need two links and a single node needs none.
    if (count < d / 2) return 0;
  } else {
    bool containment = d == 1;
    if (d == 2) {
      const bool q_full = !q->box.null_box(), a_full = !a->box.null_box();
      const int32_t ma = a_full ? a->box.bottom + ht(a) / 2 : a->box.bottom;
      // A pair must be low in height and sit in the upper half of a. With a 40 high and its bottom
      // at 100, the pair may be at most 21 high and must start at 120 or above.
      bool pair = !((q_full && a_full && ht(a) / 2 < ht(q) - 1) || (q_full && !a_full && ht(q) > 1)) &&
                  q->box.bottom >= ma;
      if (pair) {
        LAYOUT_NODE* l = s;
        LAYOUT_NODE* other = s->next_in_line;
        // Picks the node of the pair that faces a, since its neighbour distances tell how the pair
        // stands to the lines around it.
        if (other && wholly_left(q, a))
          l = other->centre_x > s->centre_x ? other : s;
        else if (other && wholly_right(q, a))
          l = other->centre_x < s->centre_x ? other : s;
        bool twin = false, has_other = false;
        int side = 0;
        int32_t nearest = 0;
        const int32_t k = std::min(l->neighbour_count, kLayoutMaxNeighbours);
        for (int32_t i = 0; i < k; ++i) {
          const LAYOUT_NODE* x = l->neighbours[i];
          if (!x) continue;
          const int32_t t = l->neighbour_distances[i];
          if (x->line == q) {
            const int32_t xh = x->own_box.top - x->own_box.bottom;
            // Twins stand on the same row within 1 unit, match in width within 2 and are closer
            // than half their height.
            if (t < xh / 2 && abs(x->own_box.bottom - l->own_box.bottom) <= 1 &&
                abs(x->own_box.top - l->own_box.top) <= 1 &&
                abs((x->own_box.right - x->own_box.left) - (l->own_box.right - l->own_box.left)) <= 2)
              twin = true;
          } else if (x->line == a) {
            if (hov(q->box, a->box) > ht(q) / 2)
              side = 0;
            else if (wholly_left(q, a) || wholly_right(q, a))
              side = 1;
          } else if (!has_other || t < nearest) {
            nearest = t;
            has_other = true;
          }
        }
        // The pair must be beside a, not over it, and other lines must keep their distance: a pair
        // 18 high needs the nearest foreign neighbour at 10 or more.
        if (k > 0 && twin && side && has_other && ht(q) < 2 * nearest) linked = true;
      }
      containment = !linked;
    }
    // A single node, or a pair that failed the twin test, may also skip the size and stroke tests
    // when every node has its container in a. The link tests below still apply to it.
    if (!linked && containment) {
      bool all = true;
      for (const LAYOUT_NODE* x = s; x && all; x = x->next_in_line)
        all = x->container && x->container->line == a;
      linked = all;
    }
    if (!linked) {
      // Candidates no taller than limit skip these size tests. A taller one must be clearly
      // smaller than a: with a at mean height 40 and maximum 48, a candidate of mean 32 and
      // maximum 36 is refused (30 < 32 and 24 < 36).
      if (limit < q->max_height) {
        const int32_t o = q->max_height;
        if ((3 * a->mean_height / 4 < q->mean_height && (a->max_height + 1) / 2 < o) ||
            fabs(q->mean_stroke_width - a->mean_stroke_width) > 2)
          return 0;
        if ((v < 0 && o > 0.9 * a->max_height) ||
            (((o > 2 * limit && v < a->mean_height / -4) || (o > 1.5 * limit && v < a->mean_height / -3)) &&
             o > 0.6 * a->max_height))
          return 0;
        if (1.5 * limit < q->mean_height && !q->box.null_box() && 3 * ht(q) < wd(q) && v < q->mean_height / 6 &&
            o > 0.6 * a->max_height)
          return 0;
        if (d > 3 && q->mean_height >= (2 * a->mean_height) / 3) return 0;
      }
      const double u = q->mean_stroke_width;
      // Thin strokes are compared by difference, because a ratio of small widths swings too much.
      // A mismatch is not final: the join survives if each node passes on its own.
      if ((u >= 3 && a->mean_stroke_width / u > 2) || (u < 3 && fabs(a->mean_stroke_width - u) > stroke_margin))
        for (const LAYOUT_NODE* j = s; j; j = j->next_in_line)
          if (!node_passes(j, a, q)) return 0;
    }
    // Node links.
    int32_t hits = 0, hit_distance = 0;
    const LAYOUT_NODE* hit = nullptr;
    for (const LAYOUT_NODE* x = s; x; x = x->next_in_line) {
      const int32_t k = std::min(x->neighbour_count, kLayoutMaxNeighbours);
      // A test run looks through all the neighbours within the cap, a joining run through at most
      // the first three.
      const int32_t look = (test_only || k < 4) ? k : 3;
      int32_t found = -1;
      if (look > 0 && x->neighbours[0] && x->neighbours[0]->line == a && x->neighbour_distances[0] <= lim)
        found = 0;
      for (int32_t i = 1; found < 0 && i < look; ++i)
        if (x->neighbours[i] && x->neighbours[i]->line == a && x->neighbour_distances[i] <= lim) found = i;
      if (found >= 0) {
        ++hits;
        hit = x->neighbours[found];
        hit_distance = x->neighbour_distances[found];
      }
    }
    if (hits == 0) {
      // Without any link, only a single node whose container has been removed may go on.
      if (!(d == 1 && s->container && s->container->removed == 1)) return 0;
    } else if (hits < d / 2) {
      return 0;
    }
    // One link is weak evidence for a lone node, so a rival neighbour in a third line is weighed
    // against it. For a node 20 high, a rival sharing 8 rows (0.4) wins when the linked node
    // shares 7 or fewer.
    if (d == 1 && hit) {
      const int32_t k = std::min(s->neighbour_count, kLayoutMaxNeighbours);
      const int32_t hs = box_height0(s->deskewed_box);
      for (int32_t i = 0; i < std::min(k, 3); ++i) {
        const LAYOUT_NODE* x = s->neighbours[i];
        if (!x || x->line == a || x->line == q) continue;
        const int32_t dist = s->neighbour_distances[i];
        if (dist > lim || dist > hit_distance + 1 || s->relation_codes[0][i] >= 2) continue;
        if (!(2 * box_height0(hit->deskewed_box) < 3 * box_height0(x->deskewed_box))) continue;
        const int32_t ok = ov(s->deskewed_box, x->deskewed_box);
        if (hs > 0 && static_cast<float>(ok) / hs > 0.35f && ov(s->deskewed_box, hit->deskewed_box) < ok) return 0;
      }
    }
  }
  const int32_t apart = std::max(a->box.left, q->box.left) - std::min(a->box.right, q->box.right);
  if (!cjk && apart > 0 && lines_part_at_gutter_in_region(a, q)) return 0;
  // Test runs stop before the rival search. Every nested call is a test run, so the recursion is
  // never more than one level deep.
  if (test_only) return 1;
  // A third line that overlaps the candidate more and would take it.
  if (v < ht(q) / 5) {
    const int32_t d3 = ht(q) / 3;
    auto windows = [](const LAYOUT_LINE* c, BOX16* wc, BOX16* wide) {
      const int32_t hm = c->mean_height;
      *wc = grown(c->box, static_cast<int32_t>(0.85 * hm), hm / 2, static_cast<int32_t>(0.8 * hm), hm / 2);
      const int32_t more = static_cast<int32_t>(1.5 * hm);
      *wide = grown(*wc, more, 0, more, 0);
    };
    for (int32_t j = iq + 1; j < n; ++j) {
      if (j == ia) continue;
      LAYOUT_LINE* c = list[j];
      if (!c) continue;
      // Ending the search here relies on the list being ordered by rising box.bottom; the backward
      // loop's break relies on the same order.
      if (c->box.bottom > q->box.top) break;
      const int32_t oc = ov(c->box, q->box);
      if (std::max(v, d3) >= oc) continue;
      BOX16 wc, wide;
      windows(c, &wc, &wide);
      const double cl = 3 * c->mean_stroke_width;
      // A third line that would itself join a, or take a in, is part of the same text row and so
      // is no rival.
      if (merge_lines_in_window(instance, list, n, ia, j, window, limit, stroke_margin, 1) ||
          merge_lines_in_window(instance, list, n, j, ia, wc, cl, stroke_margin, 1))
        continue;
      const int32_t gap_ca = hov(c->box, a->box);
      // The rival shares columns with a and rows with the candidate, while a has no row in common
      // with it: the candidate sits on the rival's row.
      if (gap_ca > std::min(wd(c), wd(a)) / 3 && oc > 0 && v < 0) return 0;
      const int32_t hmin = std::min(ht(q), ht(c)), hmax = std::max(ht(q), ht(c));
      if (gap_ca < 0 && v < 0 && -gap_ca < 2 * hmin && oc > 0.8 * hmin && hmin > 0.8 * hmax &&
          std::min(c->mean_stroke_width, q->mean_stroke_width) > 0.85 * std::max(c->mean_stroke_width, q->mean_stroke_width))
        return 0;
      // The last test asks the rival directly, with a window 1.5 mean heights wider on each side.
      if (merge_lines_in_window(instance, list, n, j, iq, wide, cl, stroke_margin, 1)) return 0;
    }
    for (int32_t i = iq - 1; i >= 0; --i) {
      if (i == ia) continue;
      LAYOUT_LINE* c = list[i];
      if (!c) continue;
      if (c->box.bottom < a->box.bottom - 3 * a->mean_height) break;
      const int32_t oc = ov(c->box, q->box);
      if (!(oc >= d3 && v < oc)) continue;
      BOX16 wc, wide;
      windows(c, &wc, &wide);
      const double cl = 3 * c->mean_stroke_width;
      if (merge_lines_in_window(instance, list, n, ia, i, window, limit, stroke_margin, 1) ||
          merge_lines_in_window(instance, list, n, i, ia, wc, cl, stroke_margin, 1))
        continue;
      bool reject = hov(c->box, a->box) > -std::min(wd(c), wd(a)) / 3 && oc > 0 && v < 0 &&
                    ov(c->box, a->box) < std::min(ht(a), ht(c)) / 2;
      bool pass = false;
      if (!reject) pass = merge_lines_in_window(instance, list, n, i, iq, wide, cl, stroke_margin, 1) != 0;
      // A long flat line that covers over nine tenths of the candidate's height keeps it from a
      // even without a node link, provided their columns overlap by less than 1.5 times the shared
      // height.
      if (c->node_count > 10 && !c->box.null_box() && 8 * ht(c) < wd(c) && oc > 0.9 * ht(q) &&
          hov(c->box, q->box) < 3 * oc / 2)
        reject = true;
      if (reject || pass) return 0;
    }
  }
  LAYOUT_NODE* last = nullptr;
  // Each node must name its new line before the lists are spliced, as the neighbour tests go by
  // node->line.
  for (LAYOUT_NODE* x = q->first_node; x; x = x->next_in_line) {
    x->line = a;
    last = x;
  }
  LAYOUT_NODE* a_last = a->last_node;
  if (!a_last) {
    a_last = a->first_node;
    while (a_last->next_in_line) a_last = a_last->next_in_line;
  }
  a_last->next_in_line = q->first_node;
  a->last_node = q->last_node ? q->last_node : last;
  a->node_count += d;
  // Clearing first_node marks the candidate as emptied. Of a's measurements only node_count is
  // updated; its box, heights and stroke width stay as they were before the join.
  q->first_node = nullptr;
  return 1;
}
