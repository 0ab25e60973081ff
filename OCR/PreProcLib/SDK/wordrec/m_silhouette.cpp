// The 'm' silhouette test: three evenly spaced legs, a left side smooth to
// above the middle and a right side whose first change lies below it.
#include <math.h>
#include <stdlib.h>

#include "wordrec/shape_cuts.h"

namespace {

// Caps both the stored segments and the leg table; further segments are dropped, while a tenth leg
// refuses the blob.
constexpr int kMostSegments = 10;

// One side of a leg: the edge and the x of its lower end.
struct LEG_ENTRY {
  const EDGE_POINT* edge;
  int32_t x;
};

// The rows lo to hi of an edge that can be seen from one side of the blob. x_lo and x_hi are set
// when the segment is stored, and later trims move only lo and hi. depth is the sum of both end x
// values, twice the edge's midpoint, and slope is the change of x per row.
struct SILHOUETTE_SEGMENT {
  const EDGE_POINT* edge;
  int16_t lo, hi;
  int16_t x_lo, x_hi;
  int16_t depth;
  float slope;
};

// Builds the outermost profile of one side, edge by edge. left_side must be set before walk, which
// fills and sorts the segments that first_change then reads from the bottom up.
struct SILHOUETTE {
  SILHOUETTE_SEGMENT segments[kMostSegments];
  int count = 0;
  bool left_side;

  // The stored segment hides the candidate when it lies nearer the outside.
  bool stored_hides(const SILHOUETTE_SEGMENT& stored, const SILHOUETTE_SEGMENT& candidate) const {
    // On equal depth nothing stored hides the candidate, so the newer edge takes the shared rows.
    return left_side ? stored.depth < candidate.depth : stored.depth > candidate.depth;
  }

  // Keeps one piece of the hidden segment, preferring the part above the hiding one: 10 to 50
  // behind 20 to 30 becomes 31 to 50. Behind 30 to 60 it becomes 10 to 29. A fully covered segment
  // ends with lo above hi, which marks it as empty.
  static void trim(SILHOUETTE_SEGMENT* hidden, const SILHOUETTE_SEGMENT& hiding) {
    if (hiding.hi < hidden->hi) {
      hidden->lo = static_cast<int16_t>(hiding.hi + 1);
    } else if (hidden->lo < hiding.lo) {
      hidden->hi = static_cast<int16_t>(hiding.lo - 1);
    } else {
      hidden->lo = hiding.hi;
      hidden->hi = hiding.lo;
    }
  }

  void add_edge(const EDGE_POINT* p) {
    const EDGE_POINT* n = p->next_point;
    // A level edge covers no rows, and its slope would divide by zero.
    if (p->y == n->y) return;
    SILHOUETTE_SEGMENT candidate;
    candidate.edge = p;
    bool rising = n->y > p->y;
    candidate.lo = rising ? p->y : n->y;
    candidate.hi = rising ? n->y : p->y;
    // The untrimmed low end is kept because trimming may raise candidate.lo, while x must still be
    // worked out from the edge's real end.
    const int16_t lo0 = candidate.lo;
    const int16_t x0 = rising ? p->x : n->x;
    candidate.depth = static_cast<int16_t>(p->x + n->x);
    candidate.slope = rising ? static_cast<float>(p->step_x) / static_cast<float>(p->step_y)
                             : static_cast<float>(-p->step_x) / static_cast<float>(-p->step_y);
    for (int i = 0; i < count && candidate.lo < candidate.hi; ++i) {
      SILHOUETTE_SEGMENT& stored = segments[i];
      int16_t top = candidate.hi < stored.hi ? candidate.hi : stored.hi;
      int16_t floor = candidate.lo > stored.lo ? candidate.lo : stored.lo;
      // No shared row, so neither segment is trimmed.
      if (top < floor) continue;
      if (stored_hides(stored, candidate))
        trim(&candidate, stored);
      else
        trim(&stored, candidate);
    }
    // Packs the segments that still cover rows. One reduced to a single row is merged into the
    // segment kept before it if it lies next to one of its ends; otherwise it is lost.
    int kept = 0;
    for (int i = 0; i < count; ++i) {
      SILHOUETTE_SEGMENT& s = segments[i];
      if (s.lo < s.hi) {
        segments[kept++] = s;
      } else if (s.lo == s.hi && kept > 0) {
        SILHOUETTE_SEGMENT& last = segments[kept - 1];
        if (abs(last.lo - s.lo) == 1)
          last.lo = s.lo;
        else if (abs(last.hi - s.lo) == 1)
          last.hi = s.lo;
      }
    }
    count = kept;
    if (candidate.lo < candidate.hi && count < kMostSegments) {
      // Gives x at the trimmed ends: from x0 = 100 at row 20 with slope 0.5, a low end raised to
      // row 30 lies at 105.
      candidate.x_lo = static_cast<int16_t>(truncf((candidate.lo - lo0) * candidate.slope + x0));
      candidate.x_hi = static_cast<int16_t>(truncf(x0 + (candidate.hi - lo0) * candidate.slope));
      segments[count++] = candidate;
    }
  }

  // Adds the edges from one point to another, including the one that starts at last_start. The
  // guard ends the loop if that point is never met.
  void walk(const EDGE_POINT* from, const EDGE_POINT* last_start) {
    const EDGE_POINT* p = from;
    for (int guard = 0; guard < 100000; ++guard) {
      add_edge(p);
      if (p == last_start) break;
      p = p->next_point;
    }
    for (bool moved = true; moved;) {  // stable exchange sort by lo
      moved = false;
      for (int i = 0; i + 1 < count; ++i) {
        if (segments[i + 1].lo < segments[i].lo) {
          SILHOUETTE_SEGMENT swap = segments[i];
          segments[i] = segments[i + 1];
          segments[i + 1] = swap;
          moved = true;
        }
      }
    }
  }

  // The lowest change of direction: a steep segment or a jump to the next.
  const SILHOUETTE_SEGMENT* first_change(bool* by_slope) const {
    // The order by lo matters here, as each segment is compared with the next one up. A slope
    // above 2 means more than two columns per row, and a jump is over 10 columns. by_slope is left
    // untouched when null is returned.
    for (int i = 0; i < count; ++i) {
      if (fabsf(segments[i].slope) > 2.0f) {
        *by_slope = true;
        return &segments[i];
      }
      if (i + 1 < count && abs(segments[i].x_hi - segments[i + 1].x_lo) > 10) {
        *by_slope = false;
        return &segments[i];
      }
    }
    return nullptr;
  }
};

}  // namespace

bool char_shape_test_47(sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t bottom, int16_t width,
                        int16_t height) {
  // Accepts a single outline 112 to 144 high and wider than it is tall.
  if (!first || first->next_outline || abs(height - 128) > 16 || height >= width) return false;
  const int32_t middle = bottom + height / 2;
  LEG_ENTRY legs[kMostSegments];
  int legs_found = 0;
  const EDGE_POINT* start = first->first_point;
  const EDGE_POINT *top_left = start, *bottom_left = start, *bottom_right = start, *top_right = start;
  const EDGE_POINT* p = start;
  do {
    const EDGE_POINT* n = p->next_point;
    if (p->y > top_left->y || (p->y == top_left->y && p->x < top_left->x)) top_left = p;
    if (p->y > top_right->y || (p->y == top_right->y && p->x > top_right->x)) top_right = p;
    if (p->y < bottom_left->y || (p->y == bottom_left->y && p->x < bottom_left->x)) bottom_left = p;
    if (p->y < bottom_right->y || (p->y == bottom_right->y && p->x > bottom_right->x)) bottom_right = p;
    // A leg side is a long, nearly upright edge reaching below the middle. At height 128 it must
    // cover at least 33 rows, and over 33 rows may drift at most 19 columns.
    if (abs(p->step_y) > height / 4 && abs(p->step_x) * 100 < abs(p->step_y) * 60 &&
        (p->y < middle || n->y < middle)) {
      int32_t x = p->step_y <= 0 ? n->x : p->x;
      // A new leg where the edge lies apart from the last, or runs the other
      // way up or down.
      if (legs_found == 0 || abs(x - legs[legs_found - 1].x) >= width / 10 ||
          (p->step_y < 0) != (legs[legs_found - 1].edge->step_y < 0)) {
        if (legs_found == kMostSegments - 1) return false;
        legs[legs_found++] = {p, x};
      } else if (abs(p->step_y) > abs(legs[legs_found - 1].edge->step_y)) {
        legs[legs_found - 1] = {p, x};
      }
    }
    p = n;
  } while (p != start);
  // Three legs have two sides each. Entries 1 to 2 and 3 to 4, in ring order, give the gaps
  // between legs; gaps of 40 and 50 pass, 39 and 50 do not.
  if (legs_found != 6) return false;
  int32_t g1 = legs[2].x - legs[1].x, g2 = legs[4].x - legs[3].x;
  if ((g1 < g2 ? g1 : g2) * 100 < (g1 > g2 ? g1 : g2) * 80) return false;

  SILHOUETTE left_side, right_side;
  left_side.left_side = true;
  right_side.left_side = false;
  // Both walks follow next_point, the left from top to bottom and the right from bottom to top.
  left_side.walk(top_left, bottom_left);
  right_side.walk(bottom_right, top_right);
  bool by_slope = false;
  const SILHOUETTE_SEGMENT* change = left_side.first_change(&by_slope);
  if (!change) return false;
  // A slope change starts at the segment's low end, but a jump happens at its high end, so a
  // different row is compared with the middle.
  bool r1 = by_slope ? change->lo > middle : change->hi > middle;
  change = right_side.first_change(&by_slope);
  if (!change) return false;
  bool r2 = change->hi < middle;
  return r1 && r2;
}
