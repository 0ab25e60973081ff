/*
 * Reduces an outline to straight segments for its left, right, top and bottom sides, so that the
 * position or depth of an edge can be looked up by row or column. Initialisation finds where each
 * side starts and ends on the ring; building then walks that stretch, clips overlapping edges so
 * that the outer one wins, sorts the segments and computes depths. Lookups and width samples read
 * the finished segments. The profile must therefore be zeroed, given its mask, initialised and
 * built in that order, which outline_profile_make does in one call.
 */
#include "wordrec/outline_profile.h"

#include <string.h>

#include <initializer_list>

#include "ccstruct/seg_records.h"

namespace {

// Bounds the ring walks, so a chain that never returns to its start still ends.
constexpr int32_t kRingLimit = 1 << 20;

// The codes are single bits so that a mask can combine them, but only one side can be looked up at
// a time: a combined value such as 3 gives -1.
int side_index(int code) {
  switch (code) {
    case PROFILE_LEFT: return 0;
    case PROFILE_RIGHT: return 1;
    case PROFILE_TOP: return 2;
    case PROFILE_BOTTOM: return 3;
    default: return -1;
  }
}

// The existing segment keeps its range against an edge at `level`.
bool existing_is_outer(int code, int level, int existing) {
  // Outer means smaller for left and bottom and larger for right and top. On equal levels the
  // result is false, so the new edge wins.
  switch (code) {
    case PROFILE_LEFT:
    case PROFILE_BOTTOM: return level > existing;
    default: return level < existing;
  }
}

// Adds the edge from p to its successor as a range of rows or columns. An edge that covers a
// single position, such as a horizontal one on the left side, is never stored.
void add_edge(OUTLINE_PROFILE_SIDE* side, const EDGE_POINT* p) {
  const EDGE_POINT* q = p->next_point;
  int from, to, base, numerator, level;
  if (side->orientation == 1) {
    if (p->y < q->y) {
      from = p->y, to = q->y, base = p->x, numerator = p->step_x;
    } else {
      // The range must ascend, so an edge walked downwards is turned round and its step negated.
      // From (10, 50) to (20, 30) this gives range 30 to 50, base 20 and slope -0.5, hence x 15 at
      // row 40.
      from = q->y, to = p->y, base = q->x, numerator = -p->step_x;
    }
    // The sum of both ends is twice the mean, which compares the same way and needs no division.
    level = p->x + q->x;
  } else {
    if (p->x < q->x) {
      from = p->x, to = q->x, base = p->y, numerator = p->step_y;
    } else {
      from = q->x, to = p->x, base = q->y, numerator = -p->step_y;
    }
    level = p->y + q->y;
  }
  const float slope = to > from ? static_cast<float>(numerator) / static_cast<float>(to - from) : 0.0f;
  // Kept because clipping moves from, while the base and slope belong to the unclipped start.
  const int from0 = from;
  // Clip the new range against the segments already there; a range is never
  // split, the loser's part on one side of the winner is dropped.
  for (int k = 0; k < side->count && from < to; ++k) {
    OUTLINE_PROFILE_SEGMENT& s = side->segments[k];
    int lo = from > s.from ? from : s.from;
    int hi = to < s.to ? to : s.to;
    if (hi < lo) continue;
    if (existing_is_outer(side->code, level, s.level)) {
      // The new edge keeps only what lies beyond the existing segment. Against 10 to 20, a new
      // range of 5 to 30 becomes 21 to 30, and its rows 5 to 9 are dropped.
      if (s.to < to) {
        from = s.to + 1;
      } else if (from < s.from) {
        to = s.from - 1;
      } else {
        // The new edge is wholly covered. Crossing its ends over makes the range empty, which ends
        // the loop and prevents the insertion below.
        from = s.to;
        to = s.from;
      }
    } else {
      if (to < s.to) {
        s.from = static_cast<int16_t>(to + 1);
      } else if (s.from < from) {
        s.to = static_cast<int16_t>(from - 1);
      } else {
        // The existing segment is wholly covered, so its range is inverted and the compaction
        // removes it.
        s.from = static_cast<int16_t>(to);
        s.to = static_cast<int16_t>(from);
      }
    }
  }
  // Compact: empty ranges go, single positions that touch the segment kept
  // before them extend it.
  int kept = 0;
  // Compacting in place works because kept never runs ahead of k.
  for (int k = 0; k < side->count; ++k) {
    OUTLINE_PROFILE_SEGMENT s = side->segments[k];
    if (s.from < s.to) {
      side->segments[kept++] = s;
    } else if (s.from == s.to && kept > 0) {
      OUTLINE_PROFILE_SEGMENT& prev = side->segments[kept - 1];
      int d1 = prev.from - s.to, d2 = prev.to - s.from;
      if (d1 == 1 || d1 == -1)
        prev.from = s.to;
      else if (d2 == 1 || d2 == -1)
        prev.to = s.to;
    }
  }
  side->count = static_cast<int16_t>(kept);
  // A side holds at most ten segments, and once it is full a further edge is not stored.
  if (from < to && side->count < kOutlineProfileSegments) {
    OUTLINE_PROFILE_SEGMENT& n = side->segments[side->count++];
    n.edge = p;
    n.from = static_cast<int16_t>(from);
    n.to = static_cast<int16_t>(to);
    // The values are interpolated from the unclipped start, and the conversion to int cuts off the
    // fraction.
    n.value_from = static_cast<int16_t>(static_cast<int>(static_cast<float>(from - from0) * slope + base));
    n.value_to = static_cast<int16_t>(static_cast<int>(base + static_cast<float>(to - from0) * slope));
    n.level = static_cast<int16_t>(level);
    n.slope = slope;
    n.depth_from = n.depth_to = 0;
  }
}

void finish_side(OUTLINE_PROFILE_SIDE* side) {
  // Exchange sort by start; equal starts keep their order.
  for (int i = 0; i < side->count; ++i)
    for (int j = i + 1; j < side->count; ++j)
      if (side->segments[j].from < side->segments[i].from) {
        OUTLINE_PROFILE_SEGMENT t = side->segments[i];
        side->segments[i] = side->segments[j];
        side->segments[j] = t;
      }
  const bool from_least = side->code == PROFILE_LEFT || side->code == PROFILE_BOTTOM;
  // Starts at the opposite end of the 16-bit range so that the first value replaces it.
  int extreme = from_least ? 32767 : -32768;
  for (int k = 0; k < side->count; ++k) {
    const OUTLINE_PROFILE_SEGMENT& s = side->segments[k];
    for (int v : {static_cast<int>(s.value_from), static_cast<int>(s.value_to)})
      extreme = from_least ? (v < extreme ? v : extreme) : (v > extreme ? v : extreme);
  }
  for (int k = 0; k < side->count; ++k) {
    OUTLINE_PROFILE_SEGMENT& s = side->segments[k];
    // Depth is measured inwards from the extreme. Left values 12 and 15 give depths 0 and 3, and
    // right values 88 and 95 give 7 and 0.
    s.depth_from = static_cast<int16_t>(from_least ? s.value_from - extreme : extreme - s.value_from);
    s.depth_to = static_cast<int16_t>(from_least ? s.value_to - extreme : extreme - s.value_to);
  }
}

}  // namespace

void outline_profile_init(OUTLINE_PROFILE* profile, int16_t left, int16_t top, int16_t right, int16_t bottom,
                          const EDGE_POINT* start) {
  profile->left = left;
  profile->top = top;
  profile->right = right;
  profile->bottom = bottom;
  const uint8_t codes[4] = {PROFILE_LEFT, PROFILE_RIGHT, PROFILE_TOP, PROFILE_BOTTOM};
  for (int i = 0; i < 4; ++i) {
    profile->sides[i].code = codes[i];
    profile->sides[i].orientation = i < 2 ? 1 : 0;
    // A null start marks a side without a ring, and the build step skips it.
    profile->sides[i].start = profile->sides[i].end = nullptr;
  }
  if (!start) return;
  // The corners follow a counter-clockwise ring with y upwards: the left side runs from top to
  // bottom, the bottom from left to right, the right side upwards and the top from right to left.
  // Following next_point from start to end then covers just that side.
  const EDGE_POINT *l_start = start, *l_end = start, *r_start = start, *r_end = start;
  const EDGE_POINT *t_start = start, *t_end = start, *b_start = start, *b_end = start;
  const EDGE_POINT* p = start;
  for (int32_t n = 0; n < kRingLimit; ++n) {
    // Ties keep the earlier point.
    if (p->y > l_start->y || (p->y == l_start->y && p->x < l_start->x)) l_start = p;
    if (p->y < l_end->y || (p->y == l_end->y && p->x < l_end->x)) l_end = p;
    if (p->y < r_start->y || (p->y == r_start->y && p->x > r_start->x)) r_start = p;
    if (p->y > r_end->y || (p->y == r_end->y && p->x > r_end->x)) r_end = p;
    if (p->x > t_start->x || (p->x == t_start->x && p->y > t_start->y)) t_start = p;
    if (p->x < t_end->x || (p->x == t_end->x && p->y > t_end->y)) t_end = p;
    if (p->x < b_start->x || (p->x == b_start->x && p->y < b_start->y)) b_start = p;
    if (p->x > b_end->x || (p->x == b_end->x && p->y < b_end->y)) b_end = p;
    p = p->next_point;
    if (!p) return;  // an open ring has no sides
    if (p == start) break;
  }
  profile->sides[0].start = l_start, profile->sides[0].end = l_end;
  profile->sides[1].start = r_start, profile->sides[1].end = r_end;
  profile->sides[2].start = t_start, profile->sides[2].end = t_end;
  profile->sides[3].start = b_start, profile->sides[3].end = b_end;
}

void outline_profile_build(OUTLINE_PROFILE* profile) {
  for (int i = 0; i < 4; ++i) {
    OUTLINE_PROFILE_SIDE* side = &profile->sides[i];
    // A side that was not asked for keeps its zero count, so lookups on it return
    // kOutlineProfileNone.
    if (!(profile->mask & side->code) || !side->start) continue;
    const EDGE_POINT* p = side->start;
    for (int32_t n = 0; n < kRingLimit && p && p->next_point; ++n) {
      add_edge(side, p);
      // Tested after the edge is added, so the edge leaving the end point is included, and a side
      // whose start and end coincide still gets one edge.
      if (p == side->end) break;
      p = p->next_point;
    }
    finish_side(side);
  }
}

void outline_profile_make(OUTLINE_PROFILE* profile, const CHOP_OUTLINE* outline, uint8_t mask) {
  // Zeroing comes first because it also clears the mask, and the segment counts must start at 0.
  // With a null outline the profile stays empty and can still be queried.
  memset(profile, 0, sizeof *profile);
  profile->mask = mask;
  if (!outline) return;
  outline_profile_init(profile, outline->box_left, outline->box_top, outline->box_right, outline->box_bottom,
                       outline->first_point);
  outline_profile_build(profile);
}

const OUTLINE_PROFILE_SIDE* outline_profile_side(const OUTLINE_PROFILE* profile, int code) {
  int i = side_index(code);
  return i < 0 ? nullptr : &profile->sides[i];
}

int outline_profile_value(const OUTLINE_PROFILE* profile, int code, int position, bool absolute) {
  const OUTLINE_PROFILE_SIDE* side = outline_profile_side(profile, code);
  if (!side) return kOutlineProfileNone;
  for (int k = 0; k < side->count; ++k) {
    const OUTLINE_PROFILE_SEGMENT& s = side->segments[k];
    if (s.from <= position && position <= s.to) {
      float d = static_cast<float>(position - s.from) * s.slope;
      if (absolute) return static_cast<int16_t>(static_cast<int>(s.value_from + d));
      if (code == PROFILE_LEFT || code == PROFILE_BOTTOM) return static_cast<int16_t>(static_cast<int>(s.depth_from + d));
      // On the right and top, depth shrinks as the value grows, so the slope is subtracted: depth
      // 7 with slope 0.5 is 5 four rows further on.
      return static_cast<int16_t>(static_cast<int>(s.depth_from - d));
    }
  }
  return kOutlineProfileNone;
}

// out needs room for 2 * count integers, and the profile must have been built with both the left
// and the right side in its mask, since an uncovered row yields 32767 instead of a position.
void outline_profile_widths(const OUTLINE_PROFILE* profile, int count, int32_t* out) {
  if (count < 1 || !out) return;
  const int bottom = profile->bottom, top = profile->top;
  for (int k = 0; k < count; ++k) {
    int y = bottom + (k * (top - bottom)) / count;
    // Rows are kept off the box edges. For a box from 0 to 100 and count 4 the sampled rows are 1,
    // 25, 50 and 75.
    if (y <= bottom) y = bottom + 1;
    if (y >= top) y = top - 1;
    out[2 * k] = y;
    out[2 * k + 1] = outline_profile_value(profile, PROFILE_RIGHT, y, true) -
                     outline_profile_value(profile, PROFILE_LEFT, y, true);
  }
}
