// The 'h' shape test and the end-stroke cut finder.
#include <algorithm>

#include "wordrec/column_profile.h"
#include "wordrec/shape_cuts.h"

namespace {

// Capacity of the buffer a caller passes as positions; crossings returns -1 instead of writing a
// sixteenth entry, and -1 fails the exact counts the shape test asks for.
constexpr int32_t kMostCrossings = 15;

// Crossings of y = line (or x = line when `vertical`): the edge's ends lie on
// opposite sides, or it starts on the line and leaves it. -1 past the most.
int32_t crossings(const CHOP_OUTLINE* outline, int32_t line, bool vertical, int32_t* positions) {
  int32_t n = 0;
  const EDGE_POINT* p = outline->first_point;
  do {
    const EDGE_POINT* q = p->next_point;
    int32_t a = vertical ? p->x : p->y, b = vertical ? q->x : q->y;
    int32_t pa = vertical ? p->y : p->x, pb = vertical ? q->y : q->x;
    // The edge that ends on the line is not counted but the one leaving it is, so a corner on the
    // line counts once. The condition also keeps b - a non-zero: (10,0) to (20,5) meets row 2 at
    // 10 + 10 * 2 / 5 = 14.
    if ((a < line && b > line) || (a > line && b < line) || (a == line && b != line)) {
      if (n == kMostCrossings) return -1;
      positions[n++] = pa + (pb - pa) * (line - a) / (b - a);
    }
    p = q;
  } while (p != outline->first_point);
  sort_values(positions, positions + n);
  return n;
}

}  // namespace

bool char_shape_test_54(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height) {
  if (!first || first->next_outline) return false;
  int32_t at[kMostCrossings];
  // Four crossings are the edges of two legs: at[1] is the right edge of the left leg, at[2] the
  // left edge of the right leg. With left = 0 and width = 60 they must be at most 20 and at least
  // 40.
  for (int32_t percent : {15, 25, 35}) {
    if (crossings(first, bottom + (percent * height) / 100, false, at) != 4) return false;
    if (at[1] > left + width / 3 || at[2] < left + (2 * width) / 3) return false;
  }
  // Near the top a single stroke may remain, and it must stay within the left third.
  for (int32_t percent : {78, 86}) {
    if (crossings(first, bottom + (percent * height) / 100, false, at) != 2) return false;
    if (at[1] > left + width / 3) return false;
  }
  // Columns between the legs must meet just one stroke, the arch, lying between a third and three
  // quarters of the height.
  for (int32_t percent : {35, 50, 65}) {
    if (crossings(first, left + (percent * width) / 100, true, at) != 2) return false;
    if (at[0] < bottom + height / 3 || at[1] > bottom + (3 * height) / 4) return false;
  }
  return true;
}

bool char_shape_test_36(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int16_t* column) {
  if (width > kProfileColumns - 1 || width <= 0) return false;
  const int32_t yb = bottom + height / 5;
  const int32_t ym = bottom + height / 2;
  int32_t lowest[kProfileColumns], highest[kProfileColumns], passes[kProfileColumns];
  for (int32_t k = 0; k < width; ++k) {
    lowest[k] = 99999;
    highest[k] = 0;
    passes[k] = 0;
  }
  // Start values lie far outside the box, so when no point is above the middle row they shorten
  // neither run below.
  int32_t top_min = left + width + 100, top_max = left - 100;
  auto take = [&](int32_t x, int32_t y) {
    int32_t k = x - left;
    if (k < 0 || k >= width) return;
    ++passes[k];
    if (y < lowest[k]) lowest[k] = y;
    if (y > highest[k]) highest[k] = y;
  };
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    const EDGE_POINT* p = o->first_point;
    do {
      const EDGE_POINT* n = p->next_point;
      if (p->y > ym) {
        if (p->x < top_min) top_min = p->x;
        if (p->x > top_max) top_max = p->x;
      }
      // Edges are half open: the end point is left to the next edge, so a shared corner is not
      // passed twice. A vertical edge adds only its start point.
      if (p->step_x == 0) {
        take(p->x, p->y);
      } else if (p->step_x > 0) {
        for (int32_t x = p->x; x <= n->x - 1; ++x) take(x, p->y + (x - p->x) * p->step_y / p->step_x);
      } else {
        for (int32_t x = p->x; x >= n->x + 1; --x) take(x, p->y + (x - p->x) * p->step_y / p->step_x);
      }
      p = n;
    } while (p != o->first_point);
  }
  // A stroke column is passed once or twice, with its passes between a fifth and half of the
  // height; an empty column fails on passes.
  auto qualifies = [&](int32_t k) {
    return passes[k] >= 1 && passes[k] <= 2 && lowest[k] >= yb && lowest[k] <= ym && highest[k] >= yb &&
           highest[k] <= ym;
  };
  int32_t left_start = qualifies(0) ? 0 : -1;
  int32_t run_end = -1;
  if (left_start == 0 && width > 1 && qualifies(1)) {
    run_end = 1;
    while (run_end + 1 < width && qualifies(run_end + 1)) ++run_end;
  }
  // The left stroke must stop where the part above the middle row begins; the right one is bounded
  // by top_max in the same way.
  int32_t left_end = std::min(run_end, top_min - left);
  int32_t right_end = qualifies(width - 1) ? width - 1 : -1;
  int32_t run_start = -1;
  if (right_end >= 0 && width > 1 && qualifies(width - 2)) {
    run_start = width - 2;
    while (run_start - 1 >= 0 && qualifies(run_start - 1)) --run_start;
  }
  int32_t right_start = std::max(run_start, top_max - left);
  double left_length = left_end - left_start;
  double right_length = right_end - right_start;
  bool left_stroke;
  // One side must clearly win: 14 columns against 8 is exactly 1.75 times and is rejected, 14
  // against 7 is accepted.
  if (left_length > 1.75 * right_length)
    left_stroke = true;
  else if (right_length > 1.75 * left_length)
    left_stroke = false;
  else
    return false;
  int32_t start = left_stroke ? left_start : right_start;
  int32_t end = left_stroke ? left_end : right_end;
  double length = end - start;
  // For a width of 40 the stroke must span 8 to 14 columns; negative lengths from a side without a
  // run drop out here as well.
  if (start == -1 || end == -1 || length < 0.2 * width || length > 0.35 * width) return false;
  // The cut lies two columns inside the stroke from its inner end: left = 100 and end = 10 give
  // 108.
  if (column) *column = static_cast<int16_t>(left_stroke ? left + end - 2 : left + start + 2);
  return true;
}
