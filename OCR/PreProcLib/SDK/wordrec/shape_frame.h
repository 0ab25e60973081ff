// What every shape test of the character classifier shares: the blob is
// handed over as its first outline and its box (left, bottom, width,
// height) in the normalised word space (baseline y = 64, x-height line
// y = 192); lines are laid across the box at fractions of its size, and the
// outline's crossings of them are counted under one of four conventions and
// kept in small fixed lists. Nothing here allocates or fails.
#ifndef ENGINE_SHAPE_FRAME_H
#define ENGINE_SHAPE_FRAME_H

#include <stdint.h>

#include "ccstruct/seg_records.h"

struct sdk_instance;

// Crossing conventions of a step from a to b over a line at l.
enum CROSSING_RULE : uint8_t {
  CROSS_UPPER_CLOSED,  // min < l <= max
  CROSS_LOWER_CLOSED,  // min <= l < max
  CROSS_STRICT,        // min < l < max
  CROSS_CLOSED         // a != b and min <= l <= max
};

inline bool step_crosses(int a, int b, int l, CROSSING_RULE rule) {
  int lo = a < b ? a : b, hi = a < b ? b : a;
  switch (rule) {
    case CROSS_UPPER_CLOSED: return lo < l && l <= hi;
    case CROSS_LOWER_CLOSED: return lo <= l && l < hi;
    case CROSS_STRICT: return lo < l && l < hi;
    case CROSS_CLOSED: return a != b && lo <= l && l <= hi;
  }
  return false;
}

// Does the step leaving p cross the level y = l (or the line x = l)?
inline bool crosses_level(const EDGE_POINT* p, int l, CROSSING_RULE rule) {
  return step_crosses(p->y, p->y + p->step_y, l, rule);
}
inline bool crosses_column(const EDGE_POINT* p, int l, CROSSING_RULE rule) {
  return step_crosses(p->x, p->x + p->step_x, l, rule);
}

// base + along * num / den, the division truncating toward zero; num and
// den are step components (16-bit). Products that could pass 31 bits (an
// offset beyond 65535, far outside the normalised space) go through 64 bits.
inline int interpolate(int base, int along, int num, int den) {
  if (along >= -65535 && along <= 65535) return base + (along * num) / den;
  return base + static_cast<int>((static_cast<int64_t>(along) * num) / den);
}

// Where a crossing step meets the level (abscissa) or the column (ordinate),
// truncated toward zero; only called for steps that cross, whose divisor is
// then non-zero.
inline int level_abscissa(const EDGE_POINT* p, int l) {
  return p->step_y == 0 ? p->x : interpolate(p->x, l - p->y, p->step_x, p->step_y);
}
inline int column_ordinate(const EDGE_POINT* p, int l) {
  return p->step_x == 0 ? p->y : interpolate(p->y, l - p->x, p->step_y, p->step_x);
}

// A count and up to 16 positions in walk order. A counting list counts every
// crossing and keeps the first `capacity`; a saturating list stops counting
// at its capacity.
constexpr int kCrossingListMax = 16;
struct CROSSING_LIST {
  int32_t count;
  int32_t capacity;
  bool saturating;
  int32_t at[kCrossingListMax];
};

void crossing_list_init(CROSSING_LIST* list, int capacity, bool saturating);
void crossing_list_add(CROSSING_LIST* list, int position);
// Sorts the stored entries ascending; false (nothing sorted) when the count
// exceeds the capacity.
bool crossing_list_sort(CROSSING_LIST* list);

// Outlines of the blob from its first one (the chopper's column profiles
// define it; declared here so the tests need none of their tables).
int32_t outline_count(const CHOP_OUTLINE* first);
// The outline's own box is the blob box.
bool outline_box_is(const CHOP_OUTLINE* outline, int left, int bottom, int width, int height);
// The second outline of the list, or null.
inline const CHOP_OUTLINE* second_outline(const CHOP_OUTLINE* first) {
  return first ? first->next_outline : nullptr;
}
// The outer contour of a blob of two or more outlines, found among its first
// two by the edge it shares with the blob box; and the other of the two.
inline const CHOP_OUTLINE* outer_by_left(const CHOP_OUTLINE* first, int left) {
  return first->box_left == left ? first : first->next_outline;
}
inline const CHOP_OUTLINE* outer_by_bottom(const CHOP_OUTLINE* first, int bottom) {
  return first->box_bottom == bottom ? first : first->next_outline;
}
inline const CHOP_OUTLINE* other_outline(const CHOP_OUTLINE* first, const CHOP_OUTLINE* one) {
  return one == first ? first->next_outline : first;
}
// Width and height of an outline as the tests measure them (no +1).
inline int outline_width(const CHOP_OUTLINE* o) { return o->box_right - o->box_left; }
inline int outline_height(const CHOP_OUTLINE* o) { return o->box_top - o->box_bottom; }

// Offsets: n*a/b in 32-bit integers, product first, one truncating division;
// a decimal fraction in double precision, truncated.
inline int frac(int n, int a, int b) { return (n * a) / b; }
inline int level_at(int bottom, double fraction, int height) {
  return static_cast<int>(bottom + fraction * height);
}

inline int imin(int a, int b) { return a < b ? a : b; }
inline int imax(int a, int b) { return a > b ? a : b; }

// Sentinels 100 units outside the box for running extremes.
inline int max_x_start(int left) { return left - 100; }
inline int min_x_start(int left, int width) { return left + width + 100; }
inline int max_y_start(int bottom) { return bottom - 100; }
inline int min_y_start(int bottom, int height) { return bottom + height + 100; }

// The recognition image type of the instance (0 for a null instance).
int shape_image_type(const sdk_instance* instance);

// Walks every step of a ring once: for (EDGE_POINT* p : ring(o)) ...
struct RING_STEPS {
  const EDGE_POINT* first;
  struct iterator {
    const EDGE_POINT* p;
    const EDGE_POINT* first;
    bool started;
    const EDGE_POINT* operator*() const { return p; }
    iterator& operator++() {
      p = p->next_point;
      started = true;
      return *this;
    }
    bool operator!=(const iterator& other) const {
      return !(p == other.p && (started || p == nullptr));
    }
  };
  iterator begin() const { return {first, first, false}; }
  iterator end() const { return {first, first, true}; }
};
inline RING_STEPS ring(const CHOP_OUTLINE* o) { return {o ? o->first_point : nullptr}; }

#endif
