/*
 * Links the starting nodes of text lines that stand above one another into chains, to find left
 * margins with clear space beside them. The search goes from a vertical neighbour to a line start
 * across the gap, and a link is made only if the search back from there returns to the same line.
 * chain_prev leads up and chain_next down, and both sides of a link are set together. The chain's
 * length, narrowest gap and flag are copied onto its nodes, so any change to the links must be
 * followed by marking again. left_gap has to be stored before the statistics are taken.
 */
#include "layout/margin_chains.h"

#include <stdlib.h>

#include <algorithm>

#include "ccstruct/blob_box.h"
#include "layout/multi_line.h"

namespace {

// Chains never hold more nodes than a short counts; a walk stops there.
constexpr int32_t kMaxChainSteps = 32767;

int32_t height(const LAYOUT_NODE* n) { return n->own_box.top - n->own_box.bottom; }
int32_t width(const LAYOUT_NODE* n) { return n->own_box.right - n->own_box.left; }
int32_t vertical_overlap(const LAYOUT_NODE* a, const LAYOUT_NODE* b) {
  return std::min(a->own_box.top, b->own_box.top) - std::max(a->own_box.bottom, b->own_box.bottom);
}
float stroke(const LAYOUT_NODE* n) { return n->blob ? n->blob->stroke_width : 0.0f; }
// Reads the low 30 bits of the stored area as a signed number: 5 stays 5, while 0x3FFFFFFF becomes
// -1. The 64-bit result keeps products such as 15 * area from overflowing.
int64_t area(const LAYOUT_NODE* n) {
  if (!n->blob) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(n->blob->area) << 2) >> 2;
}
int32_t line_nodes(const LAYOUT_LINE* l) { return l ? l->node_count : 0; }
int32_t line_mean_height_of(const LAYOUT_LINE* l) { return l ? l->mean_height : 0; }

// A line whose first_node has been cleared can still be placed through saved_first_node.
LAYOUT_NODE* line_start(const LAYOUT_LINE* l) {
  if (!l) return nullptr;
  return l->first_node ? l->first_node : l->saved_first_node;
}

bool lists_line(LAYOUT_LINE* const* list, int32_t count, const LAYOUT_LINE* x) {
  for (int32_t i = 0; i < std::min(count, kLineStackNeighbours); ++i)
    if (list[i] == x) return true;
  return false;
}

// Vertical distance of x from n in the search direction.
int32_t distance(const LAYOUT_NODE* n, const LAYOUT_NODE* x, bool up) {
  // Compares far edges, so a taller node counts as farther: from a node at 100..120, one above at
  // 130..150 is 30 away.
  return up ? x->own_box.top - n->own_box.top : n->own_box.bottom - x->own_box.bottom;
}

// Looks both ways from the given node, which itself counts as held. The step limit ends the walk
// even if the links form a ring.
bool chain_holds(const LAYOUT_NODE* from, const LAYOUT_NODE* x) {
  int32_t steps = 0;
  for (const LAYOUT_NODE* c = from; c && steps < kMaxChainSteps; c = c->chain_prev, ++steps)
    if (c == x) return true;
  steps = 0;
  for (const LAYOUT_NODE* c = from; c && steps < kMaxChainSteps; c = c->chain_next, ++steps)
    if (c == x) return true;
  return false;
}

}  // namespace

// Returns the clear space left of a node, 0 when the node is inside its line, or kNoMarginGap when
// nothing suitable lies to its left. The result can be negative, since a left neighbour may reach
// a little into the node's box.
int16_t node_left_gap(const LAYOUT_NODE* node, const LAYOUT_NODE** out) {
  if (!node) {
    if (out) *out = nullptr;
    return kNoMarginGap;
  }
  const LAYOUT_LINE* line = node->line;
  if (line && line->node_count > 2) {
    const LAYOUT_NODE* start = line_start(line);
    if (start && start != node) {
      // Nodes up to this one (itself counted) and the front marks anchored
      // on it: a node behind more than one real node is inside its line.
      int32_t k = 0, m = 0;
      for (const LAYOUT_NODE* x = start; x; x = x->next_in_line) {
        ++k;
        if (x == node) break;
        if (x->anchor_node == node) ++m;
      }
      // A third node with no marks before it gives k = 3, m = 0 and is inside; with two marks
      // anchored on it, k - m is 1 and it still counts as a start. A second node always goes on to
      // be measured. This return leaves out unwritten.
      if (k > 2 && k - m > 1) return 0;
    }
  }
  if (node->neighbour_count <= 0) {
    if (out) *out = nullptr;
    return kNoMarginGap;
  }
  const int32_t h = height(node), q = h / 4;
  const int32_t c = (node->own_box.left + node->own_box.right) / 2;
  const LAYOUT_NODE* best = nullptr;
  int32_t best_overlap = 0;
  int16_t gap = kNoMarginGap;
  for (int32_t i = 0; i < std::min(node->neighbour_count, kLayoutMaxNeighbours); ++i) {
    const LAYOUT_NODE* s = node->neighbours[i];
    if (!s || s->removed == 1 || s->excluded) continue;
    // A neighbour may reach in by under a quarter of the node's height: with height 40 and left
    // edge 100, one ending at 109 still counts as left. Failing that, it must end before the
    // centre and start more than 3 units further left.
    const bool left = s->own_box.right < std::min(node->own_box.left + q, static_cast<int32_t>(node->own_box.right)) ||
                      (s->own_box.right < c && s->own_box.left < node->own_box.left - 3);
    if (!left) continue;
    // A node's own front marks and the parts it contains do not take up its margin.
    if (s->anchor_node == node || s->container == node) continue;
    if (node->line && s->line) {
      if (s->line->wide_flat) continue;
      if (s->line != node->line && 5 * s->line->mean_height < node->line->mean_height) continue;
      // A lone node beside a line of more than five nodes is likely a speck, so it needs half the
      // height, half the stroke width and a tenth of the area to count. Other neighbours need just
      // a fifteenth of the area.
      if (s->line->node_count == 1 && node->line->node_count > 5) {
        if (2 * height(s) < h || stroke(node) > 2 * stroke(s) || 10 * area(s) < area(node)) continue;
      } else if (15 * area(s) < area(node)) {
        continue;
      }
    }
    const int32_t o = vertical_overlap(node, s);
    if (o > best_overlap && static_cast<int32_t>(height(s) * 2.5) > h) {
      best = s;
      // An overlap of more than half the height settles the choice: h + 1 is more than any later
      // overlap can reach, so the first such neighbour in the list stays.
      best_overlap = o > h / 2 ? h + 1 : o;
      gap = static_cast<int16_t>(node->own_box.left - s->own_box.right);
    }
  }
  if (out) *out = best;
  return gap;
}

// Tells whether b lies wholly above or below a, with 1 unit of tolerance, is of a comparable size
// and, unless quick is set, has a clear left margin. positioned reports the placement alone and is
// not written when a node is null or a shared line is refused, so callers must preset it.
bool node_is_vertical_neighbour(const LAYOUT_NODE* a, const LAYOUT_NODE* b, bool up, bool quick, bool same_line_ok,
                                bool* positioned) {
  if (!a || !b) return false;
  if (a->line && a->line == b->line && !same_line_ok) return false;
  const bool placed = up ? b->own_box.bottom >= a->own_box.top - 1 : b->own_box.top <= a->own_box.bottom + 1;
  if (positioned) *positioned = placed;
  if (!placed) return false;
  const int32_t ha = height(a), hb = height(b);
  if (!(hb > 4 && ha > 4 && ha < 4 * hb)) return false;
  if (ha > static_cast<int32_t>(hb * 2.5f) && area(a) > 10 * area(b)) return false;
  if (quick) return true;
  // The space left of b must exceed the taller of the two by more than 2, so heights 20 and 24
  // need a gap of at least 27.
  return node_left_gap(b, nullptr) > std::max(ha, hb) + 2;
}

// Judges a as a mere mark next to b. Being under a third in both height and width is enough;
// otherwise a must be alone in its line, and the closer the heights are, the more nodes b's line
// must have. With a 11 high and b 30, more than three nodes will do.
bool node_is_minor_to(const LAYOUT_NODE* a, const LAYOUT_NODE* b) {
  if (!a || !b) return false;
  const int32_t ha = height(a), hb = height(b);
  if (ha < hb / 3 && width(a) < width(b) / 3) return true;
  if (!a->line || a->line->node_count != 1) return false;
  const int32_t la = box_height0(a->line->box), lb = b->line ? box_height0(b->line->box) : 0;
  const int32_t n = line_nodes(b->line);
  if (ha < hb / 2) return n > 3 || 2 * la < lb;
  if (ha < (2 * hb) / 3) return n > 7 || 3 * la < lb;
  return n >= 4 && stroke(b) > 2 * stroke(a);
}

// Goes through the neighbours and keeps the best candidate so far, in general the leftmost one
// that is not much farther away than the others.
LAYOUT_NODE* find_vertical_neighbour(LAYOUT_NODE* node, bool up, bool same_line_ok) {
  if (!node) return nullptr;
  LAYOUT_NODE* b = nullptr;
  for (int32_t i = 0; i < std::min(node->neighbour_count, kLayoutMaxNeighbours); ++i) {
    LAYOUT_NODE* p = node->neighbours[i];
    if (!p || p->removed == 1 || p->excluded || p->source_list == 3) continue;
    if (p->line && p->line->wide_flat) continue;
    if (!node_is_vertical_neighbour(node, p, up, false, same_line_ok, nullptr)) continue;
    if (!b) {
      b = p;
      continue;
    }
    if (!same_line_ok && p->line != b->line) {
      // A mark gives way to a fuller node of another line, whichever of the two comes first in the
      // list.
      if (node_is_minor_to(b, node) && node_is_minor_to(b, p)) {
        b = p;
        continue;
      }
      if (node_is_minor_to(p, node) && node_is_minor_to(p, b)) continue;
    }
    const int32_t dp = distance(node, p, up), db = distance(node, b, up);
    // A candidate on another row that is over 1.5 times as far is passed over: distances 40 and 25
    // give 80 > 75.
    if (dp > db && vertical_overlap(p, b) < line_mean_height_of(b->line) / 5 && 2 * dp > 3 * db) continue;
    if (p->own_box.left > b->own_box.left) continue;
    const int32_t edge = abs(b->own_box.left - node->own_box.left);
    // When b already lines up with the node, something well to its left on the same row is
    // probably set apart from the text. It replaces b only if at least 6 units separate the two
    // vertically.
    if (edge <= 5 && p->own_box.right < static_cast<int32_t>(b->own_box.left - height(b) * 1.35f)) {
      if (vertical_overlap(p, b) <= -6) b = p;
    } else if (line_nodes(b->line) >= 7 && p->line && p->line->node_count <= 2 &&
               node_left_gap(p, nullptr) > 2 * height(p) && edge <= 6 &&
               p->own_box.right < static_cast<int32_t>(b->own_box.left - height(b) * 1.1f)) {
      if (vertical_overlap(p, b) <= -6) b = p;
    } else {
      b = p;
    }
  }
  return b;
}

// Finds the line start above or below a node from two sources, the neighbour search and the line's
// stored link, and returns null when another line stands between or the two lines are already
// chained through other nodes.
LAYOUT_NODE* find_line_start_across(LAYOUT_NODE* node, bool up, bool check_first) {
  if (!node || !node->line) return nullptr;
  LAYOUT_LINE* own = node->line;
  bool positioned = false;
  auto test = [&](const LAYOUT_NODE* x) {
    positioned = false;
    return node_is_vertical_neighbour(node, x, up, false, false, &positioned);
  };
  bool check_between = true;
  LAYOUT_NODE* r = find_vertical_neighbour(node, up, false);
  bool fallback = false;
  // In a line holding several text lines, the nearest row may belong to the same line, so the
  // search steps onto that row first and crosses over from there.
  if (!r && line_is_multi_line(own)) {
    LAYOUT_NODE* t = find_vertical_neighbour(node, up, true);
    if (t) r = find_vertical_neighbour(t, up, false);
  }
  if (!r) fallback = true;
  if (!fallback && check_first && r->line) {
    LAYOUT_NODE* f = r->line->first_node;
    if (f && f != r && f->anchor_node != r) {
      if (test(f)) {
        // The line's first node is preferred unless it is too far left: with a line height of 20
        // the offset must stay under 48. Beyond that r is kept, and the check for lines in between
        // is dropped.
        if (node->own_box.left - f->own_box.left < static_cast<int32_t>(2.4f * r->line->line_height))
          r = f;
        else
          check_between = false;
      } else if (positioned) {
        // The first node is in the right place but fails on size or margin, so the neighbour
        // result is given up for the stored link.
        fallback = true;
      }
    }
  }
  if (!fallback) {
    LAYOUT_NODE* s = up ? own->above_link : own->below_link;
    if (s && s != r) {
      bool usable = true;
      if (!test(s)) {
        if (s->anchor_node && test(s->anchor_node))
          s = s->anchor_node;
        else
          usable = false;
      }
      if (usable) {
        LAYOUT_LINE* e = r->line;
        LAYOUT_LINE* d = s->line;
        bool taken = false;
        if (e && d) {
          const bool in_d = up ? lists_line(d->above_lines, d->above_count, e) : lists_line(d->below_lines, d->below_count, e);
          const bool in_own =
              up ? lists_line(own->above_lines, own->above_count, e) : lists_line(own->below_lines, own->below_count, e);
          // If r's line is listed next to s's line but not next to this one, s is the nearer step
          // and r would skip a line.
          if (in_d && !in_own) {
            r = s;
            taken = true;
          }
        }
        if (!taken) {
          const int32_t dr = distance(node, r, up), ds = distance(node, s, up);
          if (dr > ds && vertical_overlap(r, s) < line_mean_height_of(e) / 5 && 3 * ds < 2 * dr &&
              abs(r->own_box.left - s->own_box.left) < static_cast<int32_t>(2.2f * (e ? e->line_height : 0.0f)))
            r = s;
        }
      }
    }
  } else {
    LAYOUT_NODE* s = up ? own->above_link : own->below_link;
    if (!s) return nullptr;
    if (!test(s)) {
      if (s->anchor_node && test(s->anchor_node))
        s = s->anchor_node;
      else
        return nullptr;
    }
    r = s;
  }
  LAYOUT_LINE* rl = r->line;
  if (check_between && rl && rl->first_node) {
    LAYOUT_LINE* const* list = up ? rl->below_lines : rl->above_lines;
    const int32_t n = up ? rl->below_count : rl->above_count;
    const int32_t lo = std::min(r->own_box.left, node->own_box.left);
    const int32_t hi = std::max(r->own_box.left, node->own_box.left);
    for (int32_t i = 0; i < std::min(n, kLineStackNeighbours); ++i) {
      const LAYOUT_LINE* q = list[i];
      if (!q || q == own || q->mean_height <= height(node) / 4) continue;
      // Only the strip between the two left edges matters. Edges at 100 and 180 are blocked by a
      // line spanning 120..400 (overlap 60), while equal edges leave an empty strip that nothing
      // can block.
      if (std::min<int32_t>(hi, q->node_box.right) - std::max<int32_t>(lo, q->node_box.left) > 0) return nullptr;
    }
  }
  const LAYOUT_NODE* a = own->first_node;
  const LAYOUT_NODE* b = rl ? rl->first_node : nullptr;
  if (a && b) {
    if (a != node && (a->chain_prev == r || a->chain_next == r)) return nullptr;
    if (b != r && (b->chain_prev == node || b->chain_next == node)) return nullptr;
  }
  return r;
}

// Accepts a line start only when the search in the opposite direction leads back to the node or
// its line, which keeps chains symmetric. It returns the start to be linked and gives the node
// actually found in out, which stays null on failure. left_gap of the start is refreshed on the
// way, even if the gap then proves too small.
LAYOUT_NODE* find_mutual_line_start(LAYOUT_NODE* node, bool up, bool check_first, LAYOUT_NODE** out) {
  if (out) *out = nullptr;
  if (!node || !node->line) return nullptr;
  LAYOUT_NODE* p = find_line_start_across(node, up, check_first);
  if (!p) return nullptr;
  LAYOUT_NODE* q = find_line_start_across(p, !up, check_first);
  if (!q || (q != node && q->line != node->line)) return nullptr;
  LAYOUT_LINE* l = p->line;
  if (!l) return nullptr;
  LAYOUT_NODE* f = l->first_node;
  if (!f) {
    f = l->saved_first_node;
    if (p != f) return nullptr;
  } else if (p != f) {
    // The found node must stand for its line's start: the first node itself, the saved first node,
    // or the node the first one is anchored on.
    if (p == l->saved_first_node)
      f = p;
    else if (f->anchor_node != p)
      return nullptr;
  }
  const LAYOUT_NODE* opposite = up ? f->chain_next : f->chain_prev;
  // A start whose link back this way is held by another line is refused, so linking never takes a
  // node out of another chain.
  if (opposite && opposite->line != node->line) return nullptr;
  const LAYOUT_NODE* a = line_start(node->line);
  if (!a) return nullptr;
  if (up ? a->own_box.top > f->own_box.bottom : a->own_box.bottom < f->own_box.top) return nullptr;
  f->left_gap = node_left_gap(f, nullptr);
  // The margin must be at least 1.1 heights, truncated: a start 25 high needs 27.
  if (f->left_gap < static_cast<int32_t>(1.1f * height(f))) return nullptr;
  if (out) *out = p;
  return f;
}

// Walks to the end of the chain in one direction, links one more start there and repeats until
// none is found. Count grows by each node passed or added but not by the starting node, so the
// caller begins at 1.
void extend_margin_chain(LAYOUT_NODE* node, bool up, bool check_first, int16_t* count) {
  if (!node || !count) return;
  for (int32_t guard = 0; guard < kMaxChainSteps; ++guard) {
    LAYOUT_NODE* e = node;
    for (LAYOUT_NODE* x = up ? e->chain_prev : e->chain_next; x; x = up ? x->chain_prev : x->chain_next) {
      e = x;
      if (*count < kMaxChainSteps) ++*count;
    }
    LAYOUT_NODE* s = find_mutual_line_start(e, up, check_first, nullptr);
    if (!s) {
      // If the end node finds nothing, the node it is anchored on gets a try, since a front mark
      // may be too small to match the next line.
      LAYOUT_NODE* t = line_anchor_link(e);
      if (t) {
        s = find_mutual_line_start(t, up, check_first, nullptr);
        if (s == e) s = nullptr;
      }
    }
    // A start already in this chain would close it into a ring.
    if (!s || chain_holds(e, s)) return;
    if (up) {
      e->chain_prev = s;
      s->chain_next = e;
    } else {
      e->chain_next = s;
      s->chain_prev = e;
    }
    if (*count < kMaxChainSteps) ++*count;
    node = s;
  }
}

// Builds the chain through a node's line in both directions and returns its narrowest left gap. A
// start with too little margin gives length 1 and result 0, without touching any links. With no
// line or no start, length is left unwritten.
int16_t measure_margin_chain(sdk_instance*, LAYOUT_NODE* node, int16_t* length, bool check_first) {
  if (!node || !node->line) return 0;
  LAYOUT_LINE* line = node->line;
  LAYOUT_NODE* x = (node == line->first_node || node == line->saved_first_node) ? node : line->first_node;
  if (!x) return 0;
  x->left_gap = node_left_gap(x, nullptr);
  if (x->left_gap < static_cast<int32_t>(1.1f * height(x))) {
    if (length) *length = 1;
    return 0;
  }
  int16_t count = 1;
  extend_margin_chain(x, true, check_first, &count);
  extend_margin_chain(x, false, check_first, &count);
  margin_chain_mark(x);
  if (length) *length = count;
  return x->chain_min_gap;
}

// Counts the lines of a chain whose gap reaches the threshold. If even the narrowest gap exceeds
// it, the whole length is the answer; otherwise only the unbroken run around the node counts. At
// threshold 40, gaps of 55, 48, 30 and 60 going down add two, as the walk stops at 30.
int count_chain_lines_with_gap(sdk_instance* instance, LAYOUT_NODE* node, int16_t threshold) {
  if (!node || !node->line) return 0;
  int16_t n = 0;
  const int16_t g = measure_margin_chain(instance, node, &n, true);
  if (g > threshold) return n;
  int count = node->left_gap >= threshold ? 1 : 0;
  const LAYOUT_NODE* f = node->line->first_node;
  if (!f) return count;
  auto next_of = [](const LAYOUT_NODE* x, bool down) -> const LAYOUT_NODE* {
    const LAYOUT_NODE* s = x->line ? x->line->first_node : nullptr;
    return s ? (down ? s->chain_next : s->chain_prev) : nullptr;
  };
  int32_t steps = 0;
  for (const LAYOUT_NODE* x = f->chain_next; x && x->left_gap >= threshold && steps < kMaxChainSteps;
       x = next_of(x, true), ++steps)
    ++count;
  steps = 0;
  for (const LAYOUT_NODE* x = f->chain_prev; x && x->left_gap >= threshold && steps < kMaxChainSteps;
       x = next_of(x, false), ++steps)
    ++count;
  return count;
}

// Gathers figures from the line's start upward, then from the node below it downward, so the start
// is counted once. Gaps are read, not measured. Without a start the length and mean are 0 and the
// gap is kNoMarginGap.
void margin_chain_stats(LAYOUT_NODE* node, int16_t* length, LAYOUT_NODE** bottom_end, LAYOUT_NODE** min_node,
                        int16_t* min_gap, int32_t* mean_height) {
  int32_t len = 0;
  int64_t sum = 0;
  int16_t gap = kNoMarginGap;
  LAYOUT_NODE* gap_node = nullptr;
  LAYOUT_NODE* bottom = nullptr;
  LAYOUT_NODE* start = node ? line_start(node->line) : nullptr;
  auto visit = [&](LAYOUT_NODE* x) {
    ++len;
    sum += height(x);
    if (x->left_gap < gap) {
      gap = x->left_gap;
      gap_node = x;
    }
  };
  if (start) {
    bottom = start;
    for (LAYOUT_NODE* x = start; x && len < kMaxChainSteps; x = x->chain_prev) visit(x);
    for (LAYOUT_NODE* x = start->chain_next; x && len < kMaxChainSteps; x = x->chain_next) {
      visit(x);
      bottom = x;
    }
  }
  if (length) *length = static_cast<int16_t>(len);
  if (bottom_end) *bottom_end = bottom;
  if (min_node) *min_node = gap_node;
  if (min_gap) *min_gap = gap;
  if (mean_height) *mean_height = len ? static_cast<int32_t>(sum / len) : 0;
}

// Copies the chain's figures onto its nodes, climbing from the bottom end, which it returns. A
// null node is accepted, so callers may pass a missing neighbour.
LAYOUT_NODE* margin_chain_mark(LAYOUT_NODE* node) {
  if (!node) return nullptr;
  int16_t length = 0, gap = kNoMarginGap;
  LAYOUT_NODE *bottom = nullptr, *gap_node = nullptr;
  int32_t mean = 0;
  margin_chain_stats(node, &length, &bottom, &gap_node, &gap, &mean);
  const int32_t h = height(node);
  uint8_t flag = 0;
  // Short chains need stronger proof. For a node 20 high in a chain of mean height 24, five lines
  // need a gap over 30 and four need one over 40; fewer than four never set the flag.
  if (length > 4)
    flag = gap > (3 * std::min(h, mean)) / 2 || gap > 2 * h;
  else if (length == 4)
    flag = gap > 2 * h;
  int32_t steps = 0;
  for (LAYOUT_NODE* x = bottom; x && steps < kMaxChainSteps; x = x->chain_prev, ++steps) {
    x->chain_min_node = gap_node;
    x->chain_min_gap = gap;
    x->chain_length = length;
    x->chain_flag = flag;
  }
  return bottom;
}

// Separates a node from the chain below it, above it or both. The neighbours are read before any
// link is cleared, because afterwards they could no longer be reached.
LAYOUT_NODE* margin_chain_cut(LAYOUT_NODE* node, bool cut_below, bool cut_above) {
  if (!node || !node->line) return nullptr;
  const LAYOUT_NODE* f = line_start(node->line);
  LAYOUT_NODE* up = f ? f->chain_prev : nullptr;
  LAYOUT_NODE* down = f ? f->chain_next : nullptr;
  if (cut_above) {
    node->chain_prev = nullptr;
    if (up) up->chain_next = nullptr;
  }
  if (cut_below) {
    node->chain_next = nullptr;
    if (down) down->chain_prev = nullptr;
  }
  if (cut_above && cut_below) {
    node->chain_flag = 0;
    node->chain_min_node = nullptr;
    node->chain_length = 0;
    node->chain_min_gap = 0;
  }
  // Each remaining piece is measured afresh, as its nodes still carry the length and narrowest gap
  // of the whole chain. This must come after the links are cut, since marking follows them.
  margin_chain_mark(up);
  margin_chain_mark(down);
  return margin_chain_mark(node);
}

// Returns the node that the line's start is anchored on, provided it is in the same line. An
// anchor in another line is cleared, so this lookup can change the start node.
LAYOUT_NODE* line_anchor_link(LAYOUT_NODE* node) {
  if (!node || !node->line) return nullptr;
  LAYOUT_NODE* f = line_start(node->line);
  if (!f) return nullptr;
  LAYOUT_NODE* a = f->anchor_node;
  if (!a || a->line == f->line) return a;
  f->anchor_node = nullptr;  // stale: its line was split apart
  return nullptr;
}
