/*
 * Measures how well a row's boxes sit on an evenly spaced grid of character cells.
 * Centre-to-centre gaps of the significant boxes give a median and then a mean pitch, which is
 * refined until the cells meet the row's ends. From that pitch several sets of cell edges are laid
 * out, starting from different good gaps, and the boxes are scored against them. Order matters:
 * the edges taken from the nearest good gap come first, because the other sets are pulled towards
 * them. Fit values of -1 mean that no grid could be built.
 */
#include "textord/cell_regularity.h"

#include <limits.h>
#include <math.h>
#include <stdlib.h>

#include <initializer_list>

#include "ccstruct/list_elements.h"
#include "ccstruct/statistics.h"
#include "ccutil/error_code.h"
#include "Engine/sdk_instance.h"
#include "textord/box_measures.h"
#include "vkstatus.h"

using box_measures::box_height;
using box_measures::box_width;

namespace {

float centre_of(BOX16 b) { return (b.left + b.right) * 0.5f; }

int16_t clamp16(double v) { return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32767 ? -32767 : v)); }

// The box of a box's corners turned by the skew.
BOX16 deskew(BOX16 b, float c, float s) {
  // Adding half and taking the floor rounds negative coordinates the same way as positive ones; a
  // plain cast would cut toward zero.
  auto tx = [&](int x, int y) { return static_cast<int32_t>(floorf(c * x - s * y + 0.5f)); };
  auto ty = [&](int x, int y) { return static_cast<int32_t>(floorf(c * y + s * x + 0.5f)); };
  int32_t xs[4] = {tx(b.left, b.bottom), tx(b.right, b.bottom), tx(b.left, b.top), tx(b.right, b.top)};
  int32_t ys[4] = {ty(b.left, b.bottom), ty(b.right, b.bottom), ty(b.left, b.top), ty(b.right, b.top)};
  int32_t l = xs[0], r = xs[0], lo = ys[0], hi = ys[0];
  for (int i = 1; i < 4; ++i) {
    l = xs[i] < l ? xs[i] : l;
    r = xs[i] > r ? xs[i] : r;
    lo = ys[i] < lo ? ys[i] : lo;
    hi = ys[i] > hi ? ys[i] : hi;
  }
  if (r == l) ++r;
  if (hi == lo) ++hi;
  return BOX16(clamp16(l), clamp16(lo), clamp16(r), clamp16(hi));
}

// Gap k runs from box k - 1 to box k, so index 0 of d and fd is not a gap. The arrays are
// borrowed, and filter is switched on only after the histograms show that there are well-sized
// pairs.
struct ROW_GAPS {
  const BOX16* boxes;  // significant
  int32_t count;
  const int32_t* d;    // d[k], k = 1 .. count - 1
  const float* fd;
  bool filter;
  int32_t width_lo, width_hi;
  bool well_sized(int32_t k) const {
    int32_t w = box_width(boxes[k]);
    return w >= width_lo && w <= width_hi;
  }
  // At pitch 30 a gap of 28 is good and one of 34 is not; with filter on, both boxes must be well
  // sized as well.
  bool good(int32_t k, double pitch) const {
    return fabs(d[k] - pitch) <= 0.1 * pitch && (!filter || (well_sized(k) && well_sized(k - 1)));
  }
  // The right edge of box k's cell: centres at 100 and 130 put it at 130 + 15 = 145.
  int32_t start_edge(int32_t k) const { return static_cast<int32_t>(centre_of(boxes[k]) + 0.5f * fd[k]); }
};

// Cell count and grid box of a pitch from the good gaps.
void fit_cell_grid(const ROW_GAPS& g, BOX16 row_box, double pitch, int32_t margin, int32_t* nearest, BOX16* grid_box,
                   int32_t* cells) {
  *grid_box = row_box;
  *cells = 1;
  bool any = false;
  int64_t best_right_steps = 0, best_left_steps = 0;
  int64_t right_index = 0, left_index = 0;
  int32_t right_end = row_box.right, left_end = row_box.left;
  const double xr = row_box.right - margin, xl = row_box.left + margin;
  // Each good gap steps its cell out to both ends of the row, and the gap needing the fewest steps
  // wins at each end, so pitch errors add up least. With pitch 30, row 0 to 150, margin 5 and a
  // box centred on 45 after one on 15, the cell is 30 to 60; three steps reach 145 on the right
  // and one reaches 5 on the left, giving cells 0 to 4, which is 5.
  for (int32_t k = 1; k < g.count; ++k) {
    if (!g.good(k, pitch)) continue;
    const int32_t q = static_cast<int32_t>((centre_of(g.boxes[k]) - row_box.left) / pitch);
    const double e = g.start_edge(k);
    double lo = e - pitch, hi = e;
    int64_t steps = 0;
    for (int guard = 0; xr > hi && guard < 100000; ++guard, ++steps) lo += pitch, hi += pitch;
    for (int guard = 0; xr <= lo && guard < 100000; ++guard, --steps) lo -= pitch, hi -= pitch;
    if (!any || steps < best_right_steps) {
      best_right_steps = steps;
      right_index = q + steps;
      right_end = static_cast<int32_t>(hi) > row_box.right ? static_cast<int32_t>(hi) : row_box.right;
    }
    double llo = e - 2 * pitch, lhi = e - pitch;
    int64_t lsteps = 1;
    if (xl > lhi) {
      llo = e - pitch;
      lhi = e;
      lsteps = 0;
    }
    for (int guard = 0; xl <= llo && guard < 100000; ++guard, ++lsteps) llo -= pitch, lhi -= pitch;
    if (!any || lsteps < best_left_steps) {
      best_left_steps = lsteps;
      left_index = q - lsteps;
      left_end = static_cast<int32_t>(llo) < row_box.left ? static_cast<int32_t>(llo) : row_box.left;
    }
    any = true;
  }
  if (any) {
    grid_box->left = clamp16(left_end);
    grid_box->right = clamp16(right_end);
    int64_t n = right_index - left_index + 1;
    *cells = static_cast<int32_t>(n < 1 ? 1 : (n > 32767 ? 32767 : n));
  }
  *nearest = static_cast<int32_t>(box_width(*grid_box) / pitch + 0.5);
}

// The grid pitch near start whose cells meet the row's ends.
void refine_grid_pitch(const ROW_GAPS& g, const BOX16* all, int32_t all_count, BOX16 row_box, double start,
                       double* pitch, int32_t* cells, BOX16* grid_box) {
  const BOX16 last = all[all_count - 1];
  double P = start;
  int32_t margin = static_cast<int32_t>(0.2 * P);
  const int32_t half_last = last.null_box() ? 0 : box_width(last) / 2;
  if (half_last < margin) margin = half_last;
  if (P >= 0.1) {
    double step = 0.5;
    int32_t previous_diff = 0;
    // Up to ten tries. A grid is accepted when the last box's right end, less the margin, falls in
    // its last cell. Otherwise the pitch moves by step, and step halves when the error changes
    // sign: 0.5, 0.25, 0.125, then 0.0625, where the search falls back to the starting pitch.
    for (int call = 1; call < 11; ++call) {
      int32_t nearest = 0, n = 1;
      BOX16 gb;
      fit_cell_grid(g, row_box, P, margin, &nearest, &gb, &n);
      const double d = (last.right - margin) - gb.left;
      const int32_t diff = static_cast<int32_t>(d / P) - (nearest - 1);
      const int32_t P2 = n > 0 ? box_width(gb) / n : 0;
      if (P2 > 0 && n - 1 == static_cast<int32_t>(d / P2) && fabs(P2 - P) <= step) {
        *cells = n;
        *grid_box = gb;
        *pitch = P2;
        return;
      }
      if (diff == 0) {
        *cells = nearest;
        *grid_box = gb;
        *pitch = P;
        return;
      }
      if (step <= 0.1) break;
      if (diff < 1) {
        // A negative diff means that the last box ends in an earlier cell than the grid's last, so
        // smaller cells are tried.
        if (previous_diff > 0) step /= 2;
        P -= step;
      } else {
        if (previous_diff < 0) step /= 2;
        P += step;
      }
      previous_diff = diff;
      if (P < 0.1) break;
    }
  }
  *grid_box = row_box;
  *cells = static_cast<int32_t>(0.5 + box_width(row_box) / start);
  *pitch = start;
}

}  // namespace

// Tries the cell under the box's centre and then, with single and an overlap of at most a quarter
// of the box, its neighbours. At pitch 30 and cell 30 to 60, box 35 to 57 counts as whole, while
// 40 to 64 has 20 of its 24 inside and counts as an overlap. whole and overlap are added to, not
// set. For a small mark off centre, fit, cell and both counts stay as passed in, so the caller
// must set fit beforehand.
void fit_box_to_cell(BOX16 box, const PITCH_CELL_GRID& grid, bool single, bool* fit, int32_t* cell, int32_t* whole,
                     int32_t* overlap, bool* small_out, bool* centred_out) {
  const double p = grid.pitch;
  const int32_t n = grid.edge_count - 1;
  const bool empty = box.null_box();
  const int32_t l = box.left, r = box.right;
  const int32_t w = box_width(box);
  int32_t q0 = static_cast<int32_t>(((l + r) * 0.5 - grid.box.left) / p);
  q0 = q0 < 0 ? 0 : (q0 > n ? n : q0);
  const int32_t grid_half = grid.box.null_box() ? 0 : box_height(grid.box) / 2;
  const bool small = w < p / 3 && box_height(box) < grid_half;
  const int32_t candidates[3] = {q0, q0 - 1, q0 + 1};
  const int ncand = single ? 3 : 1;
  bool fitted = false, centred = false;
  int32_t at = -1, add_whole = 0, add_overlap = 0;
  for (int i = 0; i < ncand; ++i) {
    const int32_t c = candidates[i];
    if (c > n || c < 0) continue;
    if (i > 0 && c < 1) continue;
    // edges holds right edges, so cell 0 has no stored left edge and gets one from the pitch.
    const int32_t le = c == 0 ? static_cast<int32_t>(grid.edges[0] - p) : grid.edges[c - 1];
    const int32_t re = grid.edges[c];
    const int32_t ov = empty ? 0 : (r < re ? r : re) - (l > le ? l : le);
    const bool inside = l > le && r < re;
    if (small) {
      const int32_t mid = (le + re) / 2, h = w / 2;
      const bool near_mid = empty ? (mid < r && l < mid) : (mid - h < r && l < mid + h);
      const float centre = (l + r) * 0.5f;
      // The centre must lie in the middle third: for cell 30 to 60, between 40 and 50.
      centred = near_mid && centre > (2 * le + re) / 3 && centre < (le + 2 * re) / 3;
    }
    if (ov == w) {
      fitted = true;
      at = c;
      add_whole = ov < 0.55 * p ? (inside ? 1 : 0) : 1;
      break;
    }
    if (ov >= 0.75 * w) {
      fitted = true;
      at = c;
      add_overlap = ov >= 0.5 * p ? 1 : (inside ? 1 : 0);
      break;
    }
    if (!single || ov > 0.25 * w) break;
  }
  if (small_out) *small_out = small;
  if (centred_out) *centred_out = small && centred;
  if (small && !centred) return;
  *fit = fitted;
  *cell = fitted ? at : -1;
  *whole += add_whole;
  *overlap += add_overlap;
}

// hits must come in at -1 for each cell; the third hit then brings a cell to 2 and clears
// single_use. A zero pitch leaves score as it was.
void score_grid_fit(const BOX16* boxes, int32_t count, const PITCH_CELL_GRID& grid, int16_t* hits, GRID_SCORE* score) {
  const double p = grid.pitch;
  if (p == 0) return;
  *score = GRID_SCORE();
  const int32_t n = grid.edge_count - 1;
  const int32_t o = grid.box.left;
  int32_t wide = 0;
  auto hit = [&](int32_t c) {
    if (c < 0 || c > n) return;
    if (hits[c] < 32767) ++hits[c];
    if (hits[c] >= 2) score->single_use = false;
  };
  for (int32_t i = 0; i < count; ++i) {
    const BOX16 b = boxes[i];
    if (box_width(b) >= 1.5 * p) {
      ++wide;
      // A box this wide is taken as several cells, and only its two ends are tested. At pitch 30
      // from 0, box 2 to 88 covers cells 0 to 2; the parts 2 to 30 and 60 to 88 both fit, so span
      // grows by 2 and whole by 1 + 2 = 3.
      const int32_t margin = static_cast<int32_t>(0.2 * p);
      int32_t f = static_cast<int32_t>((b.left - o + margin) / p);
      int32_t l = static_cast<int32_t>((b.right - o - margin) / p);
      f = f < 0 ? 0 : (f > n ? n : f);
      l = l < 0 ? 0 : (l > n ? n : l);
      const int32_t left_part_right = grid.edges[f];
      const int32_t right_part_left = l >= 1 ? grid.edges[l - 1] : static_cast<int32_t>(grid.edges[0] - p);
      BOX16 left_part(b.left, b.bottom, clamp16(left_part_right), b.top);
      BOX16 right_part(clamp16(right_part_left), b.bottom, b.right, b.top);
      bool fit_a = false, fit_b = false;
      int32_t cell = -1, whole = 0, overlap = 0;
      fit_box_to_cell(left_part, grid, false, &fit_a, &cell, &whole, &overlap, nullptr, nullptr);
      fit_box_to_cell(right_part, grid, false, &fit_b, &cell, &whole, &overlap, nullptr, nullptr);
      if (fit_a && fit_b) {
        for (int32_t c = f; c <= l; ++c) hit(c);
        score->span += l - f;
        score->whole += (l - f - 1) + whole;
        score->overlap += overlap;
      }
    } else {
      bool fit = false, small = false, centred = false;
      int32_t cell = -1;
      fit_box_to_cell(b, grid, true, &fit, &cell, &score->whole, &score->overlap, &small, &centred);
      if (small) ++score->small;
      if (centred) ++score->centred;
      if (fit) hit(cell);
    }
  }
  // The division is a whole-number one: with 5 boxes, 2 wide ones are enough to halve the counts.
  if (wide >= count / 2) {
    score->whole /= 2;
    score->overlap /= 2;
  }
}

int measure_row_cell_regularity(sdk_instance* instance, TO_ROW* row, ROW_CELL_REGULARITY* out) {
  if (!instance || !row || !out) return VK_ERR_INVALID_PARAMETER;
  const float xh = row->x_height;
  const int32_t a = static_cast<int32_t>(0.6f * xh);
  const int32_t j = row->blob_list.length();
  // Only the four fits are set to -1; gap_regularity keeps a value already written.
  auto unmeasured = [&]() {
    out->nearest_fit = out->first_fit = out->last_fit = out->blended_fit = -1;
    return 1;
  };
  if (j < 2) return unmeasured();
  BOX16* all = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(j)));
  BOX16* sig = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(j)));
  int32_t* d = static_cast<int32_t*>(calloc(static_cast<size_t>(j), sizeof(int32_t)));
  float* fd = static_cast<float*>(calloc(static_cast<size_t>(j), sizeof(float)));
  int32_t* edges = nullptr;
  int16_t* hits = nullptr;
  auto finish = [&](int status) {
    free(all);
    free(sig);
    free(d);
    free(fd);
    free(edges);
    free(hits);
    return status;
  };
  if (!all || !sig || !d || !fd) return finish(2);
  int32_t i = 0, count_all = 0;
  int64_t height_sum = 0;
  for_each_element<BLOBNBOX>(row->blob_list, [&](BLOBNBOX* b) {
    BOX16 box = b->box;
    all[count_all++] = box;
    int32_t w = box_width(box), h = box_height(box);
    // Drops dots and flat strokes. With a = 12 a 20 by 3 dash fails on height, while a 3 by 15
    // stroke passes because its height only has to reach its width.
    if ((w > h ? w : h) >= a && h >= (w < a ? w : a)) {
      sig[i++] = box;
      height_sum += h;
    }
  });
  if (i < 2) {
    unmeasured();
    return finish(1);
  }
  const float gradient = instance->page_skew_gradient;
  if (gradient != 0) {
    const float root = sqrtf(1 + gradient * gradient);
    // Turns against the gradient: at 0.1 the point 100, 10 comes to height 0.
    const float c = 1 / root, s = -gradient / root;
    for (int32_t k = 0; k < count_all; ++k) all[k] = deskew(all[k], c, s);
    for (int32_t k = 0; k < i; ++k) sig[k] = deskew(sig[k], c, s);
  }
  BOX16 row_box;
  for (int32_t k = 0; k < count_all; ++k) row_box += all[k];
  int32_t m = -1;
  for (int32_t k = 1; k < i; ++k) {
    fd[k] = centre_of(sig[k]) - centre_of(sig[k - 1]);
    d[k] = static_cast<int32_t>(fd[k]);
    if (d[k] > m) m = d[k];
  }
  // Every gap runs backwards, so there is no distance to histogram. This exit and the median check
  // below return 1 without writing to out.
  if (m == -1 || m < 0) {
    ASSERT_FAILED.error("measure_row_cell_regularity", ERR_CONTINUE, "max_dist != -1");
    return finish(1);
  }
  ROW_GAPS g{sig, i, d, fd, false, static_cast<int32_t>(0.8f * xh), static_cast<int32_t>(1.5f * xh)};
  HISTOGRAM every, sized;
  int status = every.init(0, m + 1);
  if (status == 1) status = sized.init(0, m + 1);
  if (status != 1) return finish(status);
  for (int32_t k = 1; k < i; ++k) {
    every.add(d[k], 1);
    if (g.well_sized(k) && g.well_sized(k - 1)) sized.add(d[k], 1);
  }
  g.filter = sized.total() > 0;
  const int32_t P = g.filter ? sized.ile_bucket(0.5f) : every.ile_bucket(0.5f);
  if (P < 0.5 * xh) {
    ASSERT_FAILED.error("measure_row_cell_regularity", ERR_CONTINUE, "median_dist >= bad_row->xheight / 2");
    return finish(1);
  }
  int32_t excluded = 0, candidates = 0, regular = 0;
  int64_t candidate_sum = 0;
  for (int32_t k = 1; k < i; ++k) {
    // With a median of 30 and an x-height of 24, gaps from 8 up to 44 are candidates, which leaves
    // out wide spaces, and those from 26 to 34 count as regular.
    if (g.filter && (!g.well_sized(k) || !g.well_sized(k - 1))) {
      ++excluded;
    } else if (d[k] >= xh / 3 && d[k] < 1.5 * P) {
      ++candidates;
      candidate_sum += d[k];
      if (abs(d[k] - P) < 0.15 * P) ++regular;
    }
  }
  if (candidates == 0) {  // no pitch to build a grid on
    unmeasured();
    return finish(1);
  }
  out->gap_regularity = static_cast<double>(regular) / candidates;
  // Rows with more excluded than candidate gaps lose up to a quarter: 3 regular of 6 candidates
  // with 10 excluded gives 0.5 - 0.25 * 10 / 16, about 0.34.
  if (g.filter && excluded > candidates)
    out->gap_regularity -= 0.25 * excluded / static_cast<double>(excluded + candidates);
  const double S = static_cast<double>(candidate_sum) / candidates;
  if (S >= 2 * static_cast<double>(height_sum / i)) {
    unmeasured();
    return finish(1);
  }
  double pitch = S;
  int32_t n = 1;
  BOX16 grid_box;
  refine_grid_pitch(g, all, count_all, row_box, S, &pitch, &n, &grid_box);
  if (n < 1) n = 1;
  if (!(pitch > 0)) {
    unmeasured();
    return finish(1);
  }
  const int32_t o = grid_box.left;
  const size_t entries = static_cast<size_t>(n) + 1;
  edges = static_cast<int32_t*>(malloc(sizeof(int32_t) * entries * 6));
  hits = static_cast<int16_t*>(malloc(sizeof(int16_t) * entries));
  if (!edges || !hits) return finish(2);
  int32_t* A = edges;
  int32_t* A_dist = edges + entries;
  int32_t* F = edges + 2 * entries;
  int32_t* U = edges + 3 * entries;
  int32_t* B = edges + 4 * entries;
  int32_t* B_dist = edges + 5 * entries;
  for (size_t t = 0; t < entries; ++t) {
    A[t] = 0;
    A_dist[t] = INT_MAX;
    F[t] = U[t] = B[t] = 0;
    B_dist[t] = -1;
  }
  int32_t first_good = -1, last_good = -1;
  auto index_of = [&](int32_t k) { return static_cast<int32_t>((centre_of(sig[k]) - o) / pitch); };
  for (int32_t k = 1; k < i; ++k) {
    if (!g.good(k, pitch)) continue;
    if (first_good < 0) first_good = k;
    last_good = k;
    const int32_t q = index_of(k);
    const double e = g.start_edge(k);
    // Projects this gap's edge over the grid and keeps it wherever no earlier gap is as near in
    // cells. With e = 60 at cell 1 and pitch 30, edge 3 becomes 120.
    for (int32_t t = q < 0 ? 0 : q; t <= n; ++t)
      if (t - q < A_dist[t]) {
        A[t] = static_cast<int32_t>(e + (t - q) * pitch);
        A_dist[t] = t - q;
      }
    for (int32_t t = (q - 1 > n ? n : q - 1); t >= 0; --t)
      if (q - t < A_dist[t]) {
        A[t] = static_cast<int32_t>(e - (q - t) * pitch);
        A_dist[t] = q - t;
      }
  }
  if (first_good < 0) {
    unmeasured();
    return finish(1);
  }
  auto snap = [&](int32_t t, double* running) {
    int32_t v = static_cast<int32_t>(*running);
    // Within 2 units the position moves onto the nearest-gap edge and the walk goes on from there,
    // so rounding and pitch errors do not build up.
    if (abs(v - A[t]) <= 2) {
      v = A[t];
      *running = A[t];
    }
    return v;
  };
  auto walk_from = [&](int32_t k, int32_t* E) {
    const int32_t q = index_of(k);
    const double e = g.start_edge(k);
    double running = e + (q < 0 ? -q * pitch : 0);
    for (int32_t t = q < 0 ? 0 : q; t <= n; ++t, running += pitch) E[t] = snap(t, &running);
    running = e - pitch - (q - 1 > n ? (q - 1 - n) * pitch : 0);
    for (int32_t t = (q - 1 > n ? n : q - 1); t >= 0; --t, running -= pitch) E[t] = snap(t, &running);
  };
  walk_from(first_good, F);
  walk_from(last_good, U);
  for (int32_t k = 1; k < i; ++k) {
    if (!g.good(k, pitch)) continue;
    const int32_t q = index_of(k);
    const double e = g.start_edge(k);
    auto visit = [&](int32_t t, int32_t distance, double* running) {
      // An edge already set from at most 15 cells away is kept. One set from 20 cells away gives
      // way to a gap 4 cells away.
      if (B_dist[t] == -1 || B_dist[t] > (distance > 15 ? distance : 15)) {
        B[t] = snap(t, running);
        B_dist[t] = distance;
      } else {
        // Still called for its effect on running, which the following edges continue from.
        snap(t, running);
      }
    };
    double running = e + (q < 0 ? -q * pitch : 0);
    for (int32_t t = q < 0 ? 0 : q; t <= n; ++t, running += pitch) visit(t, t - q, &running);
    running = e - pitch - (q - 1 > n ? (q - 1 - n) * pitch : 0);
    for (int32_t t = (q - 1 > n ? n : q - 1); t >= 0; --t, running -= pitch) visit(t, q - t, &running);
  }
  auto score = [&](const int32_t* E, const BOX16* boxes, int32_t count, GRID_SCORE* s) {
    for (size_t t = 0; t < entries; ++t) hits[t] = -1;
    PITCH_CELL_GRID grid{E, n + 1, grid_box, pitch};
    score_grid_fit(boxes, count, grid, hits, s);
    // The base counts cells rather than boxes: a box spread over 3 cells adds 2 to span and 1 to
    // count.
    return s->span + count;
  };
  GRID_SCORE s1, s2, s3, s4, s5;
  const int32_t b1 = score(A, sig, i, &s1);
  const int32_t b2 = score(F, sig, i, &s2);
  int32_t b3 = b2;
  // The same gap lays out the same edges, so the first score holds for both.
  if (first_good == last_good)
    s3 = s2;
  else
    b3 = score(U, sig, i, &s3);
  // This score only feeds the largest base; its fits are not reported.
  const int32_t b4 = score(F, all, count_all, &s4);
  const int32_t b5 = score(B, sig, i, &s5);
  auto ratio = [](const GRID_SCORE& s, int32_t base) {
    return base > 0 ? static_cast<double>(s.whole + s.overlap) / base : 0.0;
  };
  out->nearest_fit = ratio(s1, b1);
  out->first_fit = ratio(s2, b2);
  out->last_fit = ratio(s3, b3);
  out->blended_fit = ratio(s5, b5);
  int32_t largest = b1;
  for (int32_t b : {b2, b3, b4, b5}) largest = b > largest ? b : largest;
  out->largest_fit_base = largest;
  out->cell_count = n;
  out->grid_pitch = pitch;
  out->nearest_single_use = s1.single_use;
  out->first_single_use = s2.single_use;
  out->last_single_use = s3.single_use;
  out->small_marks = s5.small;
  out->centred_small_marks = s5.centred;
  return finish(1);
}
