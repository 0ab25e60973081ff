// Column-profile split finders for a body with a separate piece: the body is
// profiled alone and cut so that the piece stays with its own part.
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Both pointers refer to outlines in the blob's own list and own nothing. The height counts both
// end rows, so a body from 60 to 179 is 120 high.
struct BODY_AND_PIECE {
  const CHOP_OUTLINE* body;
  const CHOP_OUTLINE* piece;
  int32_t body_height;
};

// Exactly two outlines: the body stands on the blob's bottom.
bool body_and_piece(const CHOP_OUTLINE* first, int16_t bottom, BODY_AND_PIECE* out) {
  // Zero, one, or three and more outlines are refused here, before out is written.
  if (!first || !first->next_outline || first->next_outline->next_outline) return false;
  const CHOP_OUTLINE* second = first->next_outline;
  // When both outlines reach the bottom, the first in the list counts as the body.
  out->body = first->box_bottom == bottom ? first : second;
  out->piece = out->body == first ? second : first;
  out->body_height = out->body->box_top - bottom + 1;
  return true;
}

// The cut between the gap at `gap` (relative to L) and the piece: at the
// body's nearest low point beyond the gap, or a third of the way from the
// gap to the piece.
int32_t cut_beside_piece(const BODY_AND_PIECE& bp, int16_t L, int16_t B, int16_t W, int32_t gap, bool piece_right) {
  // Only points in the lower half of the body count as low points, so its upper strokes can't pull
  // the cut towards them.
  const int32_t half = B + bp.body_height / 2;
  if (piece_right) {
    // The start value lies beyond the blob's right side, so it fails the test after the loop when
    // no point qualified.
    int32_t m = L + W + 100;
    for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      if (p->x > L + gap && p->y < half && p->x < m) m = p->x;
    });
    // A low point on the body's right edge doesn't count as found. Otherwise the cut stays two
    // columns left of both the point and the piece: m = 150 and box_left = 146 give 144.
    if (m < bp.body->box_right) return std::min<int32_t>(m, bp.piece->box_left) - 2;
    // The piece's edge weighs double, so the cut lands two thirds of the way from the gap to the
    // piece: a gap at 130 and box_left = 160 give 450 / 3 - 1 = 149.
    return static_cast<int16_t>(L + gap + 2 * bp.piece->box_left) / 3 - 1;
  }
  // Mirror case for a piece on the left: the search keeps the rightmost low point left of the gap,
  // and the cut goes two columns right of both it and the piece.
  int32_t m = L - 100;
  for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    if (p->x < L + gap && p->y < half && p->x > m) m = p->x;
  });
  if (m > L) return std::max<int32_t>(m, bp.piece->box_right) + 2;
  return static_cast<int16_t>(L + gap + 2 * bp.piece->box_right) / 3 + 1;
}

// The shape is already accepted when this runs, so it returns 1 even if the caller passes no
// split_x and only wants the verdict.
uint8_t answer(int16_t* split_x, const BODY_AND_PIECE& bp, int16_t L, int16_t B, int16_t W, int32_t gap,
               bool piece_right) {
  if (split_x) *split_x = static_cast<int16_t>(cut_beside_piece(bp, L, B, W, gap, piece_right));
  return 1;
}

// Column-stepping bands of the body: below `low`, at or above `high`.
void step_bands(const CHOP_OUTLINE* body, int16_t L, int32_t low, int32_t high, COLUMN_PROFILE* lower,
                COLUMN_PROFILE* upper) {
  lower->clear(L);
  upper->clear(L);
  for_each_edge(body, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    // Both ends must lie in the band. An edge that crosses a limit is added to neither profile.
    if (p->y >= high && n->y >= high) add_edge_to_profile(upper, p);
    if (p->y < low && n->y < low) add_edge_to_profile(lower, p);
  });
}

}  // namespace

// Accepts a wide blob whose body shows four strokes at two thirds of its height, with three gaps
// open below and two above. split_x is written only on acceptance.
uint8_t char_shape_test_25(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  BODY_AND_PIECE bp;
  // H <= 0 is tested before the ratio, which keeps the division from seeing a zero height.
  if (!body_and_piece(first, B, &bp) || B + H <= 179 || H <= 0 ||
      static_cast<float>(W) / static_cast<float>(H) < 1.22f)
    return 0;
  // The width must fit the profile's columns before any edge is counted. The piece must also lie
  // wholly above the body, with no shared row.
  if (W > kProfileColumns - 1 || bp.body->box_top >= bp.piece->box_bottom) return 0;
  // With B = 60 and a body 120 high, the upper band starts at 140 and the lower one ends at 90.
  const int32_t high = B + (2 * bp.body_height) / 3, low = B + bp.body_height / 4;
  int32_t crossings = 0;
  COLUMN_PROFILE lower, upper;
  lower.clear(L);
  upper.clear(L);
  for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, high)) ++crossings;
    arc_sample_edge(&upper, p, sample_at_or_above, high, 0);
    arc_sample_edge(&lower, p, sample_at_or_below, 0, low);
  });
  // Each stroke cut by the row gives two crossings, so eight mean four strokes.
  if (crossings != 8) return 0;
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  if (scan_gap_runs(lower.count, c0, c1, false, 3, q) != 3 || scan_gap_runs(upper.count, c0, c1, false, 2, u) != 2)
    return 0;
  // Gap centres are relative to L while boxes are absolute, hence the subtraction of L below.
  // Upper and lower gaps must alternate up to the piece, and the lower gap next to it guides the
  // cut.
  if (bp.piece->box_left > L + W / 2) {
    if (!(u[0].centre < q[1].centre && q[1].centre < u[1].centre && u[1].centre < q[2].centre &&
          q[2].centre < bp.piece->box_left - L))
      return 0;
    return answer(split_x, bp, L, B, W, q[2].centre, true);
  }
  if (!(u[0].centre < q[1].centre && q[1].centre < u[1].centre && q[0].centre < u[0].centre &&
        bp.piece->box_right - L < q[0].centre))
    return 0;
  return answer(split_x, bp, L, B, W, q[0].centre, false);
}

// The same scheme for three strokes: six crossings, two lower gaps and one upper gap between them.
// The cut uses whichever lower gap is next to the piece.
uint8_t char_shape_test_28(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  BODY_AND_PIECE bp;
  if (!body_and_piece(first, B, &bp) || B + H <= 179) return 0;
  if (W > kProfileColumns - 1 || bp.body->box_top >= bp.piece->box_bottom) return 0;
  const int32_t high = B + (2 * bp.body_height) / 3;
  int32_t crossings = 0;
  for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT* n) { crossings += crosses_row(p, n, high); });
  if (crossings != 6) return 0;
  COLUMN_PROFILE lower, upper;
  step_bands(bp.body, L, B + bp.body_height / 4, high, &lower, &upper);
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  // The lower scan has room for three gaps though two are wanted, so a third one shows up in the
  // count and refuses the shape.
  if (scan_gap_runs(lower.count, c0, c1, false, 3, q) != 2 || scan_gap_runs(upper.count, c0, c1, false, 2, u) != 1)
    return 0;
  if (bp.piece->box_left > L + W / 2) {
    if (!(q[0].centre < u[0].centre && u[0].centre < q[1].centre && q[1].centre < bp.piece->box_left - L)) return 0;
    return answer(split_x, bp, L, B, W, q[1].centre, true);
  }
  if (!(q[0].centre < u[0].centre && u[0].centre < q[1].centre && bp.piece->box_right - L < q[0].centre)) return 0;
  return answer(split_x, bp, L, B, W, q[0].centre, false);
}

// Accepts a body with two strokes at half height and one across the centre column, open below
// through a single gap and closed above. That one gap guides the cut for a piece on either side.
uint8_t char_shape_test_29(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  BODY_AND_PIECE bp;
  if (!body_and_piece(first, B, &bp) || B + H <= 179) return 0;
  if (W > kProfileColumns - 1 || bp.body->box_top >= bp.piece->box_bottom) return 0;
  // The row comes from the body's height, but the column is the middle of the whole blob, piece
  // included.
  const int32_t middle = B + bp.body_height / 2, centre = L + W / 2;
  int32_t rows = 0, columns = 0;
  for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    rows += crosses_row(p, n, middle);
    columns += crosses_column(p, n, centre);
  });
  if (rows != 4 || columns != 2) return 0;
  COLUMN_PROFILE lower, upper;
  step_bands(bp.body, L, B + bp.body_height / 4, B + (2 * bp.body_height) / 3, &lower, &upper);
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  if (scan_gap_runs(lower.count, c0, c1, false, 3, q) != 1 || scan_gap_runs(upper.count, c0, c1, false, 2, u) != 0)
    return 0;
  if (bp.piece->box_left > L + W / 2) {
    if (!(q[0].centre < bp.piece->box_left - L)) return 0;
    return answer(split_x, bp, L, B, W, q[0].centre, true);
  }
  if (!(bp.piece->box_right - L < q[0].centre)) return 0;
  return answer(split_x, bp, L, B, W, q[0].centre, false);
}

// Unlike the other tests, this one takes its bands from the blob's height, doesn't require the
// piece to lie above the body, and cuts straight through a gap centre.
uint8_t char_shape_test_23(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  BODY_AND_PIECE bp;
  if (!body_and_piece(first, B, &bp) || B + H <= 199 || H <= 149) return 0;
  if (W > kProfileColumns - 1) return 0;
  const int32_t third = B + H / 3, centre = L + W / 2;
  int32_t long_rows = 0, columns = 0;
  for_each_edge(bp.body, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    // Only long, steep edges count: with H = 210 an edge must rise or fall by more than 90 and
    // cross the row at one third. Two of them are required.
    if (abs(p->step_y) > (3 * H) / 7 && crosses_row(p, n, third)) ++long_rows;
    columns += crosses_column(p, n, centre);
  });
  if (long_rows != 2 || columns != 4) return 0;
  COLUMN_PROFILE lower, upper;
  step_bands(bp.body, L, B + H / 4, third, &lower, &upper);
  int32_t c0, c1;
  if (!standard_gap_range(W, &c0, &c1)) return 0;
  GAP_RUN q[3], u[2];
  int32_t upper_gaps = scan_gap_runs(upper.count, c0, c1, false, 2, u);
  if (scan_gap_runs(lower.count, c0, c1, false, 3, q) != 1 || upper_gaps < 1 || upper_gaps > 2) return 0;
  // With one or two upper gaps allowed, the rightmost one found becomes the cut.
  const int32_t last = u[upper_gaps - 1].centre;
  // The piece must start at or right of the cut, so a piece on the left is refused.
  if (L + last > bp.piece->box_left) return 0;
  if (split_x) *split_x = static_cast<int16_t>(L + last);
  return 1;
}
