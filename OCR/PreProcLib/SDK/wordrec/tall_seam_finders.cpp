// Seam builders of tall blobs: cut columns from crossings and column
// extents, points inserted there, and a seam of one or two splits through
// the points nearest the wanted heights.
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "wordrec/seam.h"
#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"
#include "wordrec/split_geometry.h"

namespace {

// Crossings of a row or a column over the given outlines, in walk order.
struct CROSSINGS {
  // The fixed array bounds every capacity: a caller may ask for at most 8.
  int32_t at[8];
  int32_t count = 0;
  int32_t capacity;
  explicit CROSSINGS(int32_t cap) : capacity(cap) {}
  void add(int32_t v) {
    if (count < capacity) at[count] = v;
    // Counting goes on past the capacity without storing, so a test such as count != 4 also
    // catches a line with too many crossings.
    ++count;
  }
  void sort() { sort_values(at, at + std::min(count, capacity)); }
};

void row_crossings(const CHOP_OUTLINE* first, int32_t y, CROSSINGS* c) {
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->y, n->y, y)) c->add(x_at_row(p, y));
  });
}

void column_crossings(const CHOP_OUTLINE* first, int32_t x, CROSSINGS* c) {
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->x, n->x, x)) c->add(y_at_column(p, x));
  });
}

}  // namespace

// Looks for a cut in a single tall outline whose row at a third of the height meets two strokes.
// Each rejected shape returns ENGINE_OK with *found still 0; another status comes from the point
// insertion or the seam assembly. Callers therefore have to check both.
int char_shape_test_31(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  if (outline_count(first) != 1 || H <= 149 || 1.4 * W > H) return ENGINE_OK;
  const int32_t e = B + H / 3;
  CROSSINGS at_e(4);
  row_crossings(first, e, &at_e);
  if (at_e.count != 4) return ENGINE_OK;
  at_e.sort();
  const int32_t* x = at_e.at;
  // Three columns stand in the gap between the strokes and one to the left of the first stroke.
  // Crossings at 10, 30, 60 and 80 with L = 0 give c1 = 40, cw = 45, c2 = 50 and ca = 5.
  const int32_t c1 = (2 * x[1] + x[2]) / 3, cw = (x[1] + x[2]) / 2, c2 = (x[1] + 2 * x[2]) / 3, ca = (L + x[0]) / 2;
  CROSSINGS l1(6), lw(6), l2(6), la(4);
  column_crossings(first, c1, &l1);
  column_crossings(first, cw, &lw);
  column_crossings(first, c2, &l2);
  column_crossings(first, ca, &la);
  if (la.count != 2 && la.count != 4) return ENGINE_OK;
  if (la.count == 4 && la.at[1] > e) return ENGINE_OK;  // the second met by the walk
  if ((l1.count != 4 && l1.count != 6) || (lw.count != 2 && lw.count != 4 && lw.count != 6) || l2.count != 2)
    return ENGINE_OK;
  // Sorting has to wait until here, because the test on la above depends on walk order. From now
  // on index 0 is the lowest crossing and neighbours pair up as strokes.
  l1.sort();
  lw.sort();
  l2.sort();
  la.sort();
  if ((l1.count == 6 && l1.at[1] > e) || (lw.count == 6 && lw.at[1] > e)) return ENGINE_OK;
  int32_t ca_index = 0;
  if (la.count == 4) {
    if (la.at[1] > e) return ENGINE_OK;
    ca_index = la.at[1] < e ? 2 : 0;
  }
  if (e < l2.at[0] && l2.at[0] < B + (2 * H) / 3) return ENGINE_OK;
  const int32_t c1_index = l1.count == 6 && l1.at[1] < e ? 2 : 0;
  // u to t is the stroke at c1 and v to w the stroke at ca. The lowest pair is passed over when it
  // ends below row e and another pair follows.
  const int32_t u = l1.at[c1_index], t = l1.at[c1_index + 1], v = la.at[ca_index], w = la.at[ca_index + 1];
  if (std::min(w, t) - std::min(v, u) < std::min(t - u, w - v) / 2) return ENGINE_OK;
  const int32_t m0 = l2.at[0], m1 = l2.at[1];
  int32_t q = L - 100;
  // Skipped when the stroke at c2 spans row e. Otherwise q becomes the rightmost point above e and
  // left of c2; if that stroke lies wholly above e, points level with its lower edge or higher do
  // not count.
  if (m1 < e || m0 > e) {
    for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      if (p->x >= c2 || p->y <= e) return;
      if (m1 >= e && p->y >= m0) return;
      q = std::max<int32_t>(q, p->x);
    });
  }
  // Puts the cut two thirds of the way from c2 towards q: c2 = 50 and q = 20 give 92 / 3 = 30.
  const int32_t cut = (c2 + 2 * q + 2) / 3;
  // The seam needs outline points on the cut column, so they are inserted before the heights are
  // gathered. Nothing here takes them out again if a later check gives up.
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(cut));
  if (status != ENGINE_OK) return status;
  CROSSINGS high(4);
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (!crosses_upper_closed(p->x, n->x, cut)) return;
    const int32_t y = y_at_column(p, cut);
    if (y > B + (2 * H) / 5) high.add(y);
  });
  if (high.count < 2) return ENGINE_OK;
  high.sort();
  // Targets are x, y pairs, and the number passed on counts pairs: two points make one split, four
  // make two.
  const int32_t targets[4] = {cut, high.at[0], cut, high.at[1]};
  return assemble_target_seam(instance, first, targets, 2, found, seam);
}

// Handles a small upper outline together with a base; a single outline is handed to
// char_shape_test_31.
int char_shape_test_32(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  const int32_t outlines = outline_count(first);
  if (outlines == 1) return char_shape_test_31(instance, first, L, B, W, H, found, seam);
  if (outlines != 2 || H <= 149 || W <= 0 || static_cast<float>(H) / W < 1.4f) return ENGINE_OK;
  // The piece is the outline that does not touch the blob's bottom. If both touch it, the next
  // outline is picked and fails the height test that follows: with B = 0 and H = 200 a piece must
  // start at 120 or higher.
  const CHOP_OUTLINE* piece = first->box_bottom != B ? first : first->next_outline;
  const CHOP_OUTLINE* base = piece == first ? first->next_outline : first;
  if (piece->box_bottom < B + (3 * H) / 5) return ENGINE_OK;
  int32_t below = 0;
  for_each_edge(base, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->x, n->x, piece->box_right) && y_at_column(p, piece->box_right) < piece->box_bottom)
      ++below;
  });
  // An odd number of base crossings straight below the piece's right side is the ray-casting sign
  // that this corner lies within the base ring; an even number puts it outside.
  if (below % 2 == 0) return ENGINE_OK;
  CROSSINGS at_middle(4);
  column_crossings(first, L + W / 2, &at_middle);
  int32_t steep = 0, s = L - 100;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
    // Seeks one nearly upright edge, at least five times as high as wide and two thirds of the
    // height long. As steep must be 1, s is the x of that very edge, and it has to lie in the
    // right quarter.
    if (abs(p->step_x) * 5 < abs(p->step_y) && abs(p->step_y) >= (2 * H) / 3) {
      ++steep;
      s = std::max<int32_t>(s, p->x);
    }
  });
  if (at_middle.count != 4 || steep != 1 || s < L + (3 * W) / 4) return ENGINE_OK;
  // One tenth in from the piece's right side: a piece from 20 to 60 is cut at 56.
  const int32_t cut = (9 * piece->box_right + piece->box_left) / 10;
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(cut));
  if (status != ENGINE_OK) return status;
  CROSSINGS high(4);
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (!crosses_upper_closed(p->x, n->x, cut)) return;
    const int32_t y = y_at_column(p, cut);
    if (y > B + (2 * H) / 5) high.add(y);
  });
  if (high.count != 4) return ENGINE_OK;
  high.sort();
  const int32_t targets[8] = {cut, high.at[0], cut, high.at[1], cut, high.at[2], cut, high.at[3]};
  return assemble_target_seam(instance, first, targets, 4, found, seam);
}

// Treats a single tall outline that is one stroke wide at four fifths of the height and two
// strokes wide at two fifths. A first walk gathers the extents that fix columns o, b and v, so the
// crossings of those columns need a second walk.
int char_shape_test_33(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  if (outline_count(first) != 1 || H <= 149 || W <= 0 || static_cast<float>(H) / W < 1.4f) return ENGINE_OK;
  const int32_t y45 = B + (4 * H) / 5, y25 = B + (2 * H) / 5, y15 = B + H / 5;
  int32_t k45 = 0, xr45 = L - 100, steep = 0;
  CROSSINGS at25(4);
  int32_t top_min = L + W + 100, top_max = L - 100, bottom_min = L + W + 100, bottom_max = L - 100;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->y, n->y, y45)) {
      ++k45;
      xr45 = std::max(xr45, x_at_row(p, y45));
    }
    if (crosses_upper_closed(p->y, n->y, y25)) at25.add(x_at_row(p, y25));
    if (p->y >= y45) {
      top_min = std::min<int32_t>(top_min, p->x);
      top_max = std::max<int32_t>(top_max, p->x);
    }
    if (p->y <= y15) {
      bottom_min = std::min<int32_t>(bottom_min, p->x);
      bottom_max = std::max<int32_t>(bottom_max, p->x);
    }
    if (abs(p->step_x) * 3 < abs(p->step_y) && abs(p->step_y) >= H / 3) ++steep;
  });
  const int32_t o = (top_min + top_max) / 2;
  if (k45 != 2 || at25.count != 4 || steep != 4 || xr45 >= o) return ENGINE_OK;
  // v lies a quarter of the way from the top's middle to the foot's middle: o = 60 and b = 40 give
  // 55.
  const int32_t b = (bottom_min + bottom_max) / 2, v = (3 * o + b) / 4;
  int32_t j = 0, k = 0, t = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if ((p->y >= y45 || n->y >= y45) && crosses_upper_closed(p->x, n->x, o)) ++j;
    if ((p->y <= y25 || n->y <= y25) && crosses_upper_closed(p->x, n->x, b)) ++k;
    if (crosses_upper_closed(p->x, n->x, v)) {
      const int32_t y = y_at_column(p, v);
      if (y > y25 && y < y45) ++t;
    }
  });
  // k must be 0, which means that no edge reaching down to row y25 crosses the foot's middle
  // column: the shape is open between its two strokes there.
  if (k != 0 || (t != 2 && t != 3) || j != 2) return ENGINE_OK;
  at25.sort();
  const int32_t x1 = (v + at25.at[2]) / 2, x2 = (top_max + o) / 2;
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(x1));
  if (status == ENGINE_OK) status = insert_blob_points_at_x(first, static_cast<int16_t>(x2));
  if (status != ENGINE_OK) return status;
  CROSSINGS ys(4);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->x, n->x, x1)) {
      const int32_t y = y_at_column(p, x1);
      if (y >= y25 && y < y45) ys.add(y);
    }
    if (crosses_upper_closed(p->x, n->x, x2)) {
      const int32_t y = y_at_column(p, x2);
      if (y >= y45) ys.add(y);
    }
  });
  if (ys.count != 4) return ENGINE_OK;
  // Crossings kept for x1 lie below y45 and those for x2 at or above it, so sorting by height puts
  // the x1 points first, as the targets expect.
  ys.sort();
  const int32_t targets[8] = {x1, ys.at[0], x1, ys.at[1], x2, ys.at[2], x2, ys.at[3]};
  return assemble_target_seam(instance, first, targets, 4, found, seam);
}

// Treats a nearly square blob of two outlines, one filling the whole box and the other, q, ending
// before two thirds of the width.
int char_shape_test_34(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  if (outline_count(first) != 2 || H <= 149 || W > H || H > 1.25 * W) return ENGINE_OK;
  auto is_box = [&](const CHOP_OUTLINE* o) {
    // Box sides are inclusive, hence the - 1: L = 0 and W = 200 put the right side at 199.
    return o->box_left == L && o->box_right == L + W - 1 && o->box_bottom == B && o->box_top == B + H - 1;
  };
  const CHOP_OUTLINE* q = is_box(first) ? first->next_outline : (is_box(first->next_outline) ? first : nullptr);
  if (!q || q->box_right >= L + (2 * W) / 3) return ENGINE_OK;
  const int32_t x1 = (q->box_left + q->box_right) / 2, x2 = (q->box_left + 2 * q->box_right) / 3;
  const int32_t e = (q->box_top + q->box_bottom) / 2;
  CROSSINGS at_e(4), at_x1(6), at_x2(6);
  row_crossings(first, e, &at_e);
  column_crossings(first, x1, &at_x1);
  column_crossings(first, x2, &at_x2);
  if (at_x1.count != 6 || at_x2.count != 6 || at_e.count != 4) return ENGINE_OK;
  at_e.sort();
  at_x1.sort();
  at_x2.sort();
  // The room to the right of the last crossing must be at least the distance between the last two.
  // With L = 0, W = 200 and crossings at 110 and 150, 50 against 40 passes.
  if (L + W - at_e.at[3] < at_e.at[3] - at_e.at[2]) return ENGINE_OK;
  // Six sorted crossings form three strokes, so indexes 3 and 4 bound the upper gap and yv runs
  // through its middle.
  const int32_t yv = (at_x2.at[3] + at_x2.at[4]) / 2;
  int32_t at_yv = 0, s = L - 100;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (!crosses_upper_closed(p->y, n->y, yv)) return;
    ++at_yv;
    s = std::max<int32_t>(s, p->x);
  });
  if (at_yv != 2 || s > x1) return ENGINE_OK;
  const int32_t fifth = at_x2.at[4];
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(x1));
  if (status == ENGINE_OK) status = insert_blob_points_at_x(first, static_cast<int16_t>(x2));
  if (status != ENGINE_OK) return status;
  CROSSINGS ys(4);
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_upper_closed(p->x, n->x, x1)) {
      const int32_t y = y_at_column(p, x1);
      if (y < e) ys.add(y);
    }
    if (crosses_upper_closed(p->x, n->x, x2)) {
      const int32_t y = y_at_column(p, x2);
      if (y >= e && y < fifth) ys.add(y);
    }
  });
  if (ys.count != 4) return ENGINE_OK;
  // Row e parts the two sets: x1 points lie below it and x2 points on or above it, so sorting by
  // height keeps each column's points together.
  ys.sort();
  const int32_t targets[8] = {x1, ys.at[0], x1, ys.at[1], x2, ys.at[2], x2, ys.at[3]};
  return assemble_target_seam(instance, first, targets, 4, found, seam);
}
