// Cutting a right-edge line chain where its edge jumps: each piece that
// stands after pieces on one edge line are joined is a segment, and each
// segment becomes a block.
#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "layout/line_chains.h"

namespace {

constexpr float kParagraphGapFactor = 1.25f;

int32_t edge_x(const LINE_CHAIN* c, const LAYOUT_NODE* n) { return c->side == 1 ? n->own_box.right : n->own_box.left; }
int32_t middle_y(const LAYOUT_NODE* n) { return (n->own_box.top + n->own_box.bottom) / 2; }

// Box of the whole line: the left side comes from the partner entry and the right side from this
// one. Without a partner it is the node's own box.
BOX16 line_span_box(const LINE_CHAIN_NODE* e) {
  const LAYOUT_NODE* n = e->node;
  const LAYOUT_NODE* p = e->partner ? e->partner->node : n;
  BOX16 b;
  b.left = p->own_box.left;
  b.right = n->own_box.right;
  b.bottom = std::max(p->own_box.bottom, n->own_box.bottom);
  b.top = std::min(p->own_box.top, n->own_box.top);
  return b;
}

int32_t mean_line_height(LINE_CHAIN_NODE* const* entries, int32_t first, int32_t last) {
  int64_t sum = 0, count = 0;
  for (int32_t i = first; i <= last; ++i) {
    const LAYOUT_LINE* l = entries[i]->node->line;
    if (!l) continue;
    sum += static_cast<int64_t>(l->node_count) * l->mean_height;
    count += l->node_count;
  }
  return count ? static_cast<int32_t>(sum / count) : 0;
}

void set_edge_line(CHAIN_SEGMENT* s) {
  const float dy = static_cast<float>(s->start[1] - s->end[1]);
  s->slope = dy != 0 ? static_cast<float>(s->start[0] - s->end[0]) / dy : 0.0f;
  s->offset = static_cast<float>(s->start[0]) - s->slope * static_cast<float>(s->start[1]);
}

void refresh(CHAIN_SEGMENT* s, LINE_CHAIN_NODE* const* entries) {
  BOX16 box;
  for (int32_t i = s->first; i <= s->last; ++i) box += line_span_box(entries[i]);
  s->box = box;
  s->mean_height = mean_line_height(entries, s->first, s->last);
  set_edge_line(s);
}

}  // namespace

// An empty chain answers 1 and keeps its old segments; a null chain, missing points or a failed
// allocation answers -1.
int segment_line_chain(LINE_CHAIN* chain) {
  if (!chain || chain->count <= 0 || !chain->points) return chain && chain->count == 0 ? 1 : -1;
  const int32_t n = chain->count;
  auto** entries = static_cast<LINE_CHAIN_NODE**>(malloc(sizeof(LINE_CHAIN_NODE*) * static_cast<size_t>(n)));
  auto* steps = static_cast<int32_t*>(calloc(static_cast<size_t>(n), sizeof(int32_t)));
  auto* pieces = static_cast<CHAIN_SEGMENT*>(calloc(static_cast<size_t>(n), sizeof(CHAIN_SEGMENT)));
  auto* smooth = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(n)));
  if (!entries || !steps || !pieces || !smooth) {
    free(entries);
    free(steps);
    free(pieces);
    free(smooth);
    return -1;
  }
  int32_t k = 0;
  for (LINE_CHAIN_NODE* e = chain->first; e && k < n; e = e->next) entries[k++] = e;
  const int32_t count = k;
  const int32_t a = mean_line_height(entries, 0, count - 1);
  for (int32_t i = 0; i < count; ++i) {
    chain->points[2 * i] = edge_x(chain, entries[i]->node);
    chain->points[2 * i + 1] = middle_y(entries[i]->node);
  }
  auto x = [&](int32_t i) { return chain->points[2 * i]; };
  auto y = [&](int32_t i) { return chain->points[2 * i + 1]; };
  for (int32_t i = 0; i + 1 < count; ++i) steps[i] = x(i) - x(i + 1);
  // A step out and straight back is one step.
  for (int32_t i = 1; i + 2 < count; ++i) {
    // The net step survives: 30, -28 becomes 2, 0, while 30, -50 becomes 0, -20. The total is
    // unchanged, so smooth meets the real edge again after the pair.
    const int32_t f = steps[i] + steps[i + 1];
    if (steps[i] > 0 && f < steps[i]) {
      if (f < 0) {
        steps[i + 1] = f;
        steps[i] = 0;
      } else {
        steps[i] = f;
        steps[i + 1] = 0;
      }
    }
  }
  // Paragraph gaps: a baseline step well over the chain's usual one. The
  // chain is cut there for good; the other cuts only separate pieces that
  // are then chained together again.
  auto* gap_cut = static_cast<uint8_t*>(calloc(static_cast<size_t>(n), 1));
  auto* pitch = static_cast<float*>(malloc(sizeof(float) * static_cast<size_t>(n)));
  if (!gap_cut || !pitch) {
    free(gap_cut);
    free(pitch);
    free(entries);
    free(steps);
    free(pieces);
    free(smooth);
    return -1;
  }
  {
    auto baseline = [&](int32_t i) {
      const LAYOUT_LINE* l = entries[i]->node->line;
      return l ? l->flat_fit_intercept : static_cast<float>(y(i));
    };
    int32_t m = 0;
    for (int32_t i = 0; i + 1 < count; ++i) pitch[m++] = fabsf(baseline(i + 1) - baseline(i));
    if (m > 0) {
      // nth_element reorders pitch, which is why the loop below computes the differences again.
      // With a median of 40 a step of 51 cuts and one of 50 does not.
      std::nth_element(pitch, pitch + m / 2, pitch + m);
      const float usual = pitch[m / 2];
      for (int32_t i = 0; i + 1 < count; ++i)
        gap_cut[i] = usual > 0 && fabsf(baseline(i + 1) - baseline(i)) > kParagraphGapFactor * usual;
    }
  }
  smooth[0] = x(0);
  // Edge positions with the out-and-back steps removed: edges 500, 500, 470, 498 are read as 500,
  // 500, 498, 498.
  for (int32_t i = 0; i + 1 < count; ++i) smooth[i + 1] = smooth[i] - steps[i];
  // gap_cut[q] is the cut between entries q and q + 1, so this tells whether a paragraph gap
  // separates the two given entries.
  auto gap_between = [&](int32_t from, int32_t to) {
    for (int32_t q = std::max(from, 0); q < to && q < count; ++q)
      if (gap_cut[q]) return true;
    return false;
  };

  int32_t piece_count = 0, start = 0;
  // The pad v is at least 1, so a piece of a single entry still has start and end at different y
  // and gets a vertical edge line through its x.
  const int32_t v = a < 5 ? 1 : a / 5;
  auto close_piece = [&](int32_t last) {
    CHAIN_SEGMENT* s = &pieces[piece_count++];
    s->first = start;
    s->last = last;
    s->start[0] = smooth[start];
    s->start[1] = y(start) - v;
    s->end[0] = smooth[last];
    s->end[1] = y(last) + v;
    s->start_entry = entries[start];
    s->end_entry = entries[last];
    // -1 marks a standing piece; a joined one holds the index of the piece that took it in.
    s->mark = -1;
    set_edge_line(s);
    start = last + 1;
  };
  // With a = 40 a step of 121 cuts and one of 120 does not. Each piece takes at least one entry,
  // so the array of n holds them all.
  for (int32_t i = 0; i + 1 < count; ++i)
    if (abs(steps[i]) > 3 * a || gap_cut[i]) close_piece(i);
  close_piece(count - 1);
  for (int32_t i = 0; i < piece_count; ++i) {
    BOX16 box;
    for (int32_t j = pieces[i].first; j <= pieces[i].last; ++j) box += line_span_box(entries[j]);
    pieces[i].box = box;
    pieces[i].mean_height = mean_line_height(entries, pieces[i].first, pieces[i].last);
  }

  // Pieces whose middles lie on an earlier piece's edge line join it.
  for (int32_t g = 0; g < piece_count; ++g) {
    CHAIN_SEGMENT* r = &pieces[g];
    if (r->mark != -1) continue;
    for (int32_t j = g + 1; j < piece_count; ++j) {
      CHAIN_SEGMENT* s = &pieces[j];
      if (s->mark != -1) continue;
      if (gap_between(r->last, s->first)) break;
      const float my = static_cast<float>((s->start[1] + s->end[1]) / 2);
      const float mx = static_cast<float>(s->start[0] + s->end[0]) * 0.5f;
      if (!(fabsf(my * r->slope + r->offset - mx) < static_cast<float>(a))) continue;
      if (j > g + 1) {
        // A piece beyond the direct neighbour joins only over a short break. For entries 0 to 2
        // and 5 to 6 the gap is 3 and both hold 5 entries, so the vertical distance decides: it
        // must be under 4 * a.
        const int32_t gap = s->first - r->last;
        const int32_t entries_of_both = (r->last - r->first + 1) + (s->last - s->first + 1);
        if (entries_of_both < gap || s->start[1] - r->end[1] >= 4 * a || gap > 4) continue;
      }
      if (s->first < r->first) {
        r->first = s->first;
        r->start_entry = s->start_entry;
        r->start[0] = s->start[0];
        r->start[1] = s->start[1];
      }
      if (s->last > r->last) {
        r->last = s->last;
        r->end_entry = s->end_entry;
        r->end[0] = s->end[0];
        r->end[1] = s->end[1];
      }
      // This renews the slope too, so the next candidates are tested against the longer line.
      refresh(r, entries);
      // Pieces skipped in between are marked as well, since r's entry range now covers them.
      for (int32_t m = g + 1; m <= j; ++m) pieces[m].mark = g;
    }
  }
  // Standing pieces are chained into the next one (a ragged right edge is
  // no column edge), but never across a paragraph gap.
  for (bool joined = true; joined;) {
    joined = false;
    for (int32_t i = 0; i < piece_count; ++i) {
      CHAIN_SEGMENT* q = &pieces[i];
      if (q->mark != -1) continue;
      int32_t j = i + 1;
      while (j < piece_count && pieces[j].mark != -1) ++j;
      if (j >= piece_count) break;
      CHAIN_SEGMENT* p = &pieces[j];
      if (gap_between(q->last, p->first)) continue;
      // The later piece p keeps its own start x and takes over q's entries and start y. Pieces 0,
      // 1 and 2 with no paragraph gap between them therefore end up as piece 2.
      q->start[0] = q->end[0] = p->start[0];
      if (q->first < p->first) {
        p->first = q->first;
        p->start_entry = q->start_entry;
        p->start[1] = q->start[1];
      }
      if (q->last > p->last) {
        p->last = q->last;
        p->end_entry = q->end_entry;
        p->end[0] = q->end[0];
        p->end[1] = q->end[1];
      }
      refresh(p, entries);
      q->mark = j;
      joined = true;
    }
  }
  // Standing pieces move to the front in order; standing never exceeds i, so no piece is
  // overwritten before it is read.
  int32_t standing = 0;
  for (int32_t i = 0; i < piece_count; ++i)
    if (pieces[i].mark == -1) pieces[standing++] = pieces[i];
  free(chain->segments);
  // The chain now owns this array. start_entry and end_entry point at the chain's own entries, so
  // the segments must not outlive those.
  chain->segments = pieces;
  chain->segment_count = standing;
  free(entries);
  free(steps);
  free(smooth);
  free(gap_cut);
  free(pitch);
  return 1;
}
