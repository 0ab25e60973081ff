/*
 * Reduces one side of a closed outline to a short list of straight segments, then reads that list
 * to tell similar letters apart. build_side_profile picks the two extreme points of a side, and
 * build_side_profile_between walks the ring from one to the other. Each step goes through
 * add_step, which settles what hides what; sorting and the insets follow once the walk is over.
 * The letter tests look values up by position along the axis. char_shape_test_264 reuses the same
 * walk for end points its caller has chosen, and side_value_at reads its result.
 */
#include "wordrec/side_profile.h"

#include <stdlib.h>

#include "wordrec/shape_frame.h"

namespace {

bool vertical_axis(uint8_t side) { return side == SIDE_LEFT || side == SIDE_RIGHT; }
// Sides whose visible piece is the one with the larger key.
bool larger_key_wins(uint8_t side) { return side == SIDE_RIGHT || side == SIDE_TOP; }

// Both ends are inclusive. lo > hi means nothing is left, and lo == hi is a single value, too
// short to stand as a segment.
struct SPAN {
  int lo, hi;
};

// The loser's span is cut back against the winner's; never split.
void trim(SPAN* loser, const SPAN& winner) {
  // The part above the winner is preferred: 10..30 against 15..20 becomes 21..30, and 10..14 is
  // given up. 10..18 against 15..20 becomes 10..14. A loser lying wholly inside gets swapped ends,
  // 20..15, which later checks read as empty.
  if (winner.hi < loser->hi) {
    loser->lo = winner.hi + 1;
  } else if (loser->lo < winner.lo) {
    loser->hi = winner.lo - 1;
  } else {
    loser->lo = winner.hi;
    loser->hi = winner.lo;
  }
}

// Adds one ring step, from p to p plus its step vector, to the visible set. It is first contested
// against the stored segments, then the list is compacted, and what remains of the step is stored
// last. A step perpendicular to the axis has no span and adds nothing.
void add_step(SIDE_PROFILE* profile, const EDGE_POINT* p) {
  bool vertical = profile->axis_vertical != 0;
  int px = p->x, py = p->y, nx = p->x + p->step_x, ny = p->y + p->step_y;
  int a0 = vertical ? py : px, a1 = vertical ? ny : nx;  // along the axis
  int d0 = vertical ? px : py, d1 = vertical ? nx : ny;  // depth
  int step_depth = vertical ? p->step_x : p->step_y;
  SPAN span{a0 < a1 ? a0 : a1, a0 < a1 ? a1 : a0};
  // Depth at the low end of the span, whichever way the step runs. The slope's sign follows suit:
  // y 30 to 20 with x 5 to 15 gives span 20..30, origin 15 and slope -1.
  int origin = a0 < a1 ? d0 : d1;
  int numerator = a0 < a1 ? step_depth : -step_depth;
  // Twice the step's middle depth, which ranks steps without a division.
  int key = d0 + d1;
  int lo0 = span.lo;
  float slope = span.hi > lo0 ? static_cast<float>(numerator) / static_cast<float>(span.hi - lo0) : 0.0f;
  bool larger = larger_key_wins(profile->side);

  for (int i = 0; i < profile->count && span.lo < span.hi; ++i) {
    PROFILE_SEGMENT& s = profile->segments[i];
    SPAN old{s.lo, s.hi};
    // Zero means the spans share one value, as consecutive steps do at their common point. That
    // still counts as a conflict, so the shared value ends up with one owner.
    int overlap = (span.hi < old.hi ? span.hi : old.hi) - (span.lo > old.lo ? span.lo : old.lo);
    if (overlap < 0) continue;
    // On equal keys the newer step wins.
    bool new_wins = key == s.order_key || (larger ? key > s.order_key : key < s.order_key);
    if (new_wins) {
      trim(&old, span);
      s.lo = static_cast<int16_t>(old.lo);
      s.hi = static_cast<int16_t>(old.hi);
    } else {
      trim(&span, old);
    }
  }

  // Compaction: drop emptied segments; a single-value remnant extends its
  // kept neighbour by one unit.
  int kept = 0;
  // Works in place, since kept never passes i. Example: 10..18 followed by a remnant 19..19
  // becomes 10..19. A remnant with no adjoining kept segment just before it is dropped.
  for (int i = 0; i < profile->count; ++i) {
    PROFILE_SEGMENT s = profile->segments[i];
    if (s.lo < s.hi) {
      profile->segments[kept++] = s;
    } else if (s.lo == s.hi && kept > 0) {
      PROFILE_SEGMENT& previous = profile->segments[kept - 1];
      if (abs(previous.lo - s.lo) == 1) previous.lo = s.lo;
      else if (abs(previous.hi - s.lo) == 1) previous.hi = s.lo;
    }
  }
  profile->count = static_cast<int16_t>(kept);

  // Once ten segments are held, a further one is not stored.
  if (span.lo < span.hi && profile->count < kProfileSegments) {
    PROFILE_SEGMENT& s = profile->segments[profile->count++];
    s.origin_point = p;
    s.lo = static_cast<int16_t>(span.lo);
    s.hi = static_cast<int16_t>(span.hi);
    // Measured from lo0, the untrimmed low end, because origin belongs there. A step over 20..30
    // with origin 40 and slope 1, trimmed to start at 25, gets depth 45.
    s.depth_lo = static_cast<int16_t>(static_cast<float>(origin) + static_cast<float>(span.lo - lo0) * slope);
    s.depth_hi = static_cast<int16_t>(static_cast<float>(origin) + static_cast<float>(span.hi - lo0) * slope);
    s.order_key = static_cast<int16_t>(key);
    s.inset_lo = s.inset_hi = 0;
    s.slope = slope;
  }
}

// Is candidate q strictly better than the current one for a side's start or end?
struct EXTREME_RULE {
  // The main coordinate decides; the other one only breaks ties.
  bool main_is_y;
  bool main_larger;
  bool tie_larger;
};

// Strict on both coordinates, so of two points at the same place the one met first in the ring is
// kept.
bool better(const EDGE_POINT* q, const EDGE_POINT* current, const EXTREME_RULE& r) {
  int qm = r.main_is_y ? q->y : q->x, cm = r.main_is_y ? current->y : current->x;
  int qt = r.main_is_y ? q->x : q->y, ct = r.main_is_y ? current->x : current->y;
  if (qm != cm) return r.main_larger ? qm > cm : qm < cm;
  return r.tie_larger ? qt > ct : qt < ct;
}

// Needs a non-null first_point, which build_side_profile checks beforehand.
const EDGE_POINT* extreme(const CHOP_OUTLINE* outline, const EXTREME_RULE& r) {
  const EDGE_POINT* best = outline->first_point;
  for (const EDGE_POINT* p : ring(outline))
    if (better(p, best, r)) best = p;
  return best;
}

// On these sides the outermost depth is the largest one, so insets are counted down from the
// maximum.
bool side_minus(uint8_t code) { return code == SIDE_RIGHT || code == SIDE_TOP; }

}  // namespace

// side, axis_vertical and both end points must be set beforehand. If either point is null the
// profile is left empty.
void build_side_profile_between(SIDE_PROFILE* profile) {
  profile->count = 0;
  const EDGE_POINT* start = profile->start_point;
  if (!start || !profile->end_point) return;
  // The walk ends with the step that leaves the end point, or when the ring
  // comes back to its start without meeting it.
  const EDGE_POINT* p = start;
  // The body runs before the test, so equal start and end points still contribute one step.
  do {
    add_step(profile, p);
    if (p == profile->end_point) break;
    p = p->next_point;
  } while (p && p != start);

  // Stable exchange sort by lo.
  for (int i = 0; i < profile->count; ++i)
    for (int j = 0; j + 1 < profile->count - i; ++j)
      if (profile->segments[j + 1].lo < profile->segments[j].lo) {
        PROFILE_SEGMENT t = profile->segments[j];
        profile->segments[j] = profile->segments[j + 1];
        profile->segments[j + 1] = t;
      }
  if (profile->count == 0) return;
  // The reference depth comes from the segments that were kept, not from the outline's box. Both
  // ends of each are examined because a segment can lean either way.
  int lowest = 32767, highest = -32768;
  for (int i = 0; i < profile->count; ++i) {
    const PROFILE_SEGMENT& s = profile->segments[i];
    int a = s.depth_lo < s.depth_hi ? s.depth_lo : s.depth_hi, b = s.depth_lo < s.depth_hi ? s.depth_hi : s.depth_lo;
    if (a < lowest) lowest = a;
    if (b > highest) highest = b;
  }
  bool from_max = side_minus(profile->side);
  for (int i = 0; i < profile->count; ++i) {
    PROFILE_SEGMENT& s = profile->segments[i];
    // Insets are never negative. With highest 50 on the right side, a depth of 45 gives inset 5.
    s.inset_lo = static_cast<int16_t>(from_max ? highest - s.depth_lo : s.depth_lo - lowest);
    s.inset_hi = static_cast<int16_t>(from_max ? highest - s.depth_hi : s.depth_hi - lowest);
  }
}

void build_side_profile(const CHOP_OUTLINE* outline, uint8_t side, SIDE_PROFILE* profile) {
  profile->side = side;
  profile->axis_vertical = vertical_axis(side) ? 1 : 0;
  profile->count = 0;
  profile->start_point = profile->end_point = nullptr;
  if (!outline || !outline->first_point) return;
  EXTREME_RULE start{}, end{};
  // Each pair assumes a ring running counterclockwise with y upward: down the left, along the
  // bottom, up the right, back over the top. With the opposite direction the walk would go round
  // the other three sides.
  switch (side) {
    case SIDE_LEFT:
      start = {true, true, false};   // highest, leftmost among them
      end = {true, false, false};    // lowest, leftmost
      break;
    case SIDE_RIGHT:
      start = {true, false, true};   // lowest, rightmost
      end = {true, true, true};      // highest, rightmost
      break;
    case SIDE_TOP:
      start = {false, true, true};   // rightmost, highest
      end = {false, false, true};    // leftmost, highest
      break;
    case SIDE_BOTTOM:
      start = {false, false, false};  // leftmost, lowest
      end = {false, true, false};     // rightmost, lowest
      break;
    // An unknown side code leaves an empty profile with null end points.
    default:
      return;
  }
  profile->start_point = extreme(outline, start);
  profile->end_point = extreme(outline, end);
  build_side_profile_between(profile);
}

// The first covering segment answers; when none does, *inset is left unwritten.
bool profile_inset_at(const SIDE_PROFILE* profile, int t, int* inset) {
  for (int i = 0; i < profile->count; ++i) {
    const PROFILE_SEGMENT& s = profile->segments[i];
    if (s.lo <= t && t <= s.hi) {
      // An inset on the right or top shrinks as depth grows, hence the subtraction. With inset_lo
      // 5, slope 0.5 and t five units past lo, the right side gives 2 and the left side 7, both
      // truncated.
      float along = static_cast<float>(t - s.lo) * s.slope;
      *inset = side_minus(profile->side) ? static_cast<int>(static_cast<float>(s.inset_lo) - along)
                                         : static_cast<int>(static_cast<float>(s.inset_lo) + along);
      return true;
    }
  }
  return false;
}

// Does not check that t lies in the segment; outside it the line is simply extended.
int profile_raw_at(const PROFILE_SEGMENT* s, int t) {
  return static_cast<int>(static_cast<float>(s->depth_lo) + static_cast<float>(t - s->lo) * s->slope);
}

namespace {

// The substitute 32767 makes an uncovered row look extremely deep, which the tests below rely on.
int inset_or_none(const SIDE_PROFILE& profile, int t) {
  int v;
  return profile_inset_at(&profile, t, &v) ? v : kNoProfileValue;
}

}  // namespace

// Samples eight rows, 64 to 134. One row whose ink comes within a quarter of the width of the
// right edge is enough for 'n'; uncovered rows do not count, so an empty profile gives 'r'.
int char_shape_test_76(const CHOP_OUTLINE* outline, int16_t width) {
  SIDE_PROFILE profile;
  build_side_profile(outline, SIDE_RIGHT, &profile);
  for (int y = 64; y <= 134; y += 10) {
    int inset;
    if (profile_inset_at(&profile, y, &inset) && inset < width / 4) return 'n';
  }
  return 'r';
}

int char_shape_test_77(const CHOP_OUTLINE* outline) {
  if (!outline) return 'P';
  // The top six rows are left out, so a box_top of 186 or less has no rows to compare and yields
  // 'P'.
  int top = outline->box_top - 6;
  if (top <= 180) return 'P';
  SIDE_PROFILE profile;
  build_side_profile(outline, SIDE_RIGHT, &profile);
  int previous = inset_or_none(profile, 180);
  for (int y = 181; y < top; ++y) {
    int d = inset_or_none(profile, y);
    // Going from a covered row to an uncovered one, or back, is a huge jump and gives 'F'. Two
    // uncovered rows in a row differ by 0.
    if (abs(d - previous) > 3) return 'F';
    previous = d;
  }
  return 'P';
}

int char_shape_test_78(const CHOP_OUTLINE* outline, int16_t width) {
  if (!outline) return 0;
  SIDE_PROFILE profile;
  build_side_profile(outline, SIDE_LEFT, &profile);
  int d192 = inset_or_none(profile, 192);
  // Ensures that the loop below visits at least row 194.
  if (outline->box_top < 195) return 0;
  int rises = 0, levels = 0, falls = 0, previous = d192, last = d192;
  for (int y = 194; y < outline->box_top; y += 2) {
    int d = inset_or_none(profile, y);
    if (d > previous) ++rises;
    else if (d == previous) ++levels;
    else ++falls;
    previous = last = d;
  }
  // At least one rise is needed, and a single fall is tolerated only from 21 rises upward. If row
  // 192 is uncovered, d192 is 32767 and fails the width test.
  return levels < 2 * rises && 20 * falls < rises && d192 < width / 3 && last > frac(width, 3, 4) ? 'f' : 0;
}

int char_shape_test_79(const CHOP_OUTLINE* outline, int16_t left, int16_t width) {
  SIDE_PROFILE profile;
  build_side_profile(outline, SIDE_RIGHT, &profile);
  if (profile.count == 0) return 'C';
  int xc = left + width / 2;
  for (int i = 0; i < profile.count; ++i) {
    const PROFILE_SEGMENT& s = profile.segments[i];
    // Clips the segment to rows 114..206. Checking the two clipped ends is enough, since depth is
    // linear between them; one end right of the centre column decides for 'E'.
    int a = s.lo > 114 ? s.lo : 114, b = s.hi < 206 ? s.hi : 206;
    if (b - a <= 0) continue;
    if (profile_raw_at(&s, b) > xc || profile_raw_at(&s, a) > xc) return 'E';
  }
  return 'C';
}

int char_shape_test_168(const sdk_instance*, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height) {
  // Accepts heights 178..206 and bottoms 50..78, and refuses when a second outline follows.
  if (!outline || outline->next_outline || abs(height - 192) > 14 || abs(bottom - 64) > 14) return 0;
  return char_shape_test_79(outline, left, width);
}

// `request` is a bit mask over the side codes; 3 fills left and right. Sides not asked for keep
// their old count and segments, so callers must not read them as fresh.
void char_shape_test_264(SIDE_PROFILE_SET* set) {
  if (!set) return;
  for (SIDE_DESCRIPTION& side : set->sides) {
    if (!(set->request & side.code)) continue;
    SIDE_PROFILE profile;
    profile.side = side.code;
    profile.axis_vertical = side.by_rows ? 1 : 0;
    profile.start_point = side.start;
    profile.end_point = side.end;
    build_side_profile_between(&profile);
    side.count = profile.count;
    for (int i = 0; i < profile.count; ++i) {
      side.segments[i].first = profile.segments[i].lo;
      side.segments[i].last = profile.segments[i].hi;
      // Only the inset is carried over; raw depths are not available from the description.
      side.segments[i].base = profile.segments[i].inset_lo;
      side.segments[i].slope = profile.segments[i].slope;
    }
  }
}

// Mirrors profile_inset_at on the copied segments. With base 6, slope 0.5 and i five past first,
// code 2 gives 3 and code 1 gives 8.
int side_value_at(const SIDE_DESCRIPTION* side, int i) {
  for (int k = 0; k < side->count; ++k) {
    const SIDE_SEGMENT& s = side->segments[k];
    if (s.first <= i && i <= s.last) {
      float along = static_cast<float>(i - s.first) * s.slope;
      bool minus = side->code == SIDE_RIGHT || side->code == SIDE_TOP;
      return static_cast<int>(static_cast<float>(s.base) + (minus ? -along : along));
    }
  }
  return kNoProfileValue;
}
