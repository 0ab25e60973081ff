/*
 * Reduces outline edges to a crossing count and a signed height sum per pixel column, and finds
 * split columns from them. A profile must be cleared with its origin before edges are added,
 * because columns are stored relative to that origin. scan_gaps then looks for runs of columns no
 * edge covers, while char_shape_test_48 looks for the column with the least ink;
 * char_shape_test_49 uses both, gaps to confirm the shape and the thinnest column to place the
 * cut.
 */
#include "wordrec/column_profile.h"

#include <stdlib.h>
#include <string.h>

void COLUMN_PROFILE::clear(int16_t origin_x) {
  memset(count, 0, sizeof(count));
  memset(sum, 0, sizeof(sum));
  origin = origin_x;
}

bool band_all(const EDGE_POINT*, const EDGE_POINT*, int32_t, int32_t) { return true; }

// Both ends must qualify, so an edge that passes through the line is left out of the band.
bool band_at_or_above(const EDGE_POINT* p, const EDGE_POINT* next, int32_t low, int32_t) {
  return p->y >= low && next->y >= low;
}

bool band_below(const EDGE_POINT* p, const EDGE_POINT* next, int32_t, int32_t high) {
  return p->y < high && next->y < high;
}

// The edge covers its columns half open, from the smaller x up to but not including the larger, so
// two edges meeting at a point do not both count that column. Rightward edges add their height and
// leftward ones subtract it, so a closed outline leaves the ink thickness up to sign: y 10
// rightward and y 30 leftward give -20.
void add_edge_to_profile(COLUMN_PROFILE* profile, const EDGE_POINT* p) {
  // A vertical edge covers no column, and its zero step_x would be a divisor below.
  if (p->step_x == 0) return;
  const EDGE_POINT* next = p->next_point;
  int32_t from = p->x < next->x ? p->x : next->x;
  int32_t to = p->x < next->x ? next->x : p->x;
  int32_t sign = p->step_x > 0 ? 1 : -1;
  for (int32_t x = from; x < to; ++x) {
    int32_t k = x - profile->origin;
    if (k < 0 || k >= kProfileColumns) continue;
    profile->count[k] += 1;
    profile->sum[k] += sign * (p->y + (x - p->x) * p->step_y / p->step_x);
  }
}

void build_band_profile(COLUMN_PROFILE* profile, const CHOP_OUTLINE* first, EDGE_BAND band, int32_t low,
                        int32_t high) {
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    const EDGE_POINT* p = o->first_point;
    if (!p) continue;
    do {
      if (band(p, p->next_point, low, high)) add_edge_to_profile(profile, p);
      p = p->next_point;
    } while (p != o->first_point);
  }
}

// A run counts once an inked column ends it, even if it began at c0; a run still open at c1 counts
// only with closing set. Empty columns 4 to 7 before ink at 8 give position (4 + 8) / 2 = 6.
int32_t scan_gaps(const COLUMN_PROFILE* profile, int32_t c0, int32_t c1, bool closing, int32_t capacity,
                  int32_t* positions) {
  if (c0 < 0) c0 = 0;
  if (c1 > kProfileColumns) c1 = kProfileColumns;
  int32_t gaps = 0;
  int32_t run_start = -1;
  for (int32_t c = c0; c < c1; ++c) {
    if (profile->count[c] == 0) {
      if (run_start < 0) run_start = c;
      continue;
    }
    if (run_start >= 0) {
      if (gaps < capacity) positions[gaps] = (run_start + c) / 2;
      ++gaps;
      run_start = -1;
    }
  }
  if (run_start >= 0 && closing && gaps < capacity) {
    positions[gaps] = (run_start + c1) / 2;
    ++gaps;
  }
  return gaps;
}

// Leaves out about a tenth of the width at each side: width 100 gives columns 11 to 89. Widths
// below 3 give an empty range.
bool standard_gap_range(int16_t width, int32_t* c0, int32_t* c1) {
  *c0 = width / 10 + 1;
  *c1 = (9 * width) / 10;
  return *c0 < *c1;
}

// Without a point strictly right of x and below y, the result is 100 past the frame, which lies
// outside the blob. The outline must have a first point.
int32_t nearest_low_point_right(const CHOP_OUTLINE* outline, const BLOB_FRAME& frame, int32_t x, int32_t y) {
  int32_t best = frame.left + frame.width + 100;
  const EDGE_POINT* p = outline->first_point;
  do {
    if (p->x > x && p->y < y && p->x < best) best = p->x;
    p = p->next_point;
  } while (p != outline->first_point);
  return best;
}

int32_t nearest_low_point_left(const CHOP_OUTLINE* outline, const BLOB_FRAME& frame, int32_t x, int32_t y) {
  int32_t best = frame.left - 100;
  const EDGE_POINT* p = outline->first_point;
  do {
    if (p->x < x && p->y < y && p->x > best) best = p->x;
    p = p->next_point;
  } while (p != outline->first_point);
  return best;
}

int32_t outline_count(const CHOP_OUTLINE* first) {
  int32_t n = 0;
  for (; first; first = first->next_outline) ++n;
  return n;
}

// Merges the stored outline boxes without walking points; no outlines give an all-zero frame.
BLOB_FRAME blob_frame(const CHOP_OUTLINE* first) {
  BLOB_FRAME frame = {0, 0, 0, 0};
  if (!first) return frame;
  int32_t left = first->box_left, right = first->box_right, top = first->box_top, bottom = first->box_bottom;
  for (const CHOP_OUTLINE* o = first->next_outline; o; o = o->next_outline) {
    if (o->box_left < left) left = o->box_left;
    if (o->box_right > right) right = o->box_right;
    if (o->box_top > top) top = o->box_top;
    if (o->box_bottom < bottom) bottom = o->box_bottom;
  }
  frame.left = static_cast<int16_t>(left);
  frame.bottom = static_cast<int16_t>(bottom);
  frame.width = static_cast<int16_t>(right - left + 1);
  frame.height = static_cast<int16_t>(top - bottom + 1);
  return frame;
}

bool char_shape_test_48(const CHOP_OUTLINE* first, int16_t origin, int16_t width, int32_t x_from, int32_t x_to,
                        int16_t* column, int32_t* thickness) {
  if (column) *column = 0;
  if (width > kProfileColumns - 1) return false;
  COLUMN_PROFILE profile;
  profile.clear(origin);
  build_band_profile(&profile, first, band_all, 0, 0);
  int32_t thinnest = -1;
  for (int32_t k = 0; k < kProfileColumns; ++k) {
    if (k < x_from - origin || k > x_to - origin) continue;
    // A column cut by closed outlines has an even count; an odd one has no usable thickness.
    if (profile.count[k] == 0 || profile.count[k] % 2 != 0) continue;
    profile.sum[k] = abs(profile.sum[k]);
    if (thinnest < 0 || profile.sum[k] < profile.sum[thinnest]) thinnest = k;
  }
  if (thinnest < 0) return false;
  // Without a column pointer the answer is only whether a candidate exists, and thickness is not
  // written.
  if (!column) return true;
  // Equal neighbours to the right form a plateau and the cut goes to its middle: columns 20 to 23
  // give end = 24 and cut = 22.
  int32_t end = thinnest + 1;
  while (end < kProfileColumns && profile.sum[end] == profile.sum[thinnest]) ++end;
  int32_t cut = (thinnest + end) / 2;
  *column = static_cast<int16_t>(origin + cut);
  if (thickness) *thickness = profile.sum[cut];
  return true;
}

bool char_shape_test_49(sdk_instance*, const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int16_t* column) {
  if (!first || first->next_outline || height <= 149 || bottom + height <= 199 || width > kProfileColumns - 1)
    return false;
  const int32_t yq = bottom + height / 4;
  const int32_t y34 = bottom + (3 * height) / 4;
  const int32_t xm = left + width / 2;
  const int32_t tall_step = (3 * height) / 7;
  COLUMN_PROFILE upper, lower;
  upper.clear(left);
  lower.clear(left);
  int32_t j = 0, i = 0;
  const EDGE_POINT* p = first->first_point;
  do {
    const EDGE_POINT* n = p->next_point;
    // Only steep, long edges count here: with height 210 the y step must exceed 90. Four of them
    // at three-quarter height are the two sides of two legs.
    if (abs(p->step_y) > tall_step && crosses_upper_closed(p->y, n->y, y34)) ++j;
    if (crosses_upper_closed(p->x, n->x, xm)) ++i;
    if (p->y >= y34 && n->y >= y34) add_edge_to_profile(&upper, p);
    if (p->y < yq && n->y < yq) add_edge_to_profile(&lower, p);
    p = n;
  } while (p != first->first_point);
  if (j != 4 || i != 4) return false;
  int32_t c0, c1;
  if (!standard_gap_range(width, &c0, &c1)) return false;
  int32_t lower_gaps[3], upper_gaps[2];
  if (scan_gaps(&lower, c0, c1, false, 3, lower_gaps) != 1) return false;
  // One gap is needed in each band, and the upper one may not lie left of the lower one.
  if (scan_gaps(&upper, c0, c1, false, 2, upper_gaps) != 1 || upper_gaps[0] < lower_gaps[0]) return false;
  int32_t thickness = 0;
  bool found = char_shape_test_48(first, left, width, left + width / 10, left + (9 * width) / 10, column, &thickness);
  // The neck may be at most a fifteenth of the height, 10 for height 150. Failing here stores
  // kNoColumn, while the earlier returns leave column as it was.
  if (found && thickness <= height / 15) return true;
  if (column) *column = kNoColumn;
  return false;
}
