// Seam-building split finders: cut points inserted into the blob's outlines
// and a finished seam of one or two splits through the points nearest the
// chosen targets.
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "wordrec/seam.h"
#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"
#include "wordrec/split_geometry.h"

// Takes the ring point nearest to each target (x, y pairs in targets) over all outlines, pairs the
// points into splits and makes one seam of them. target_count must be 2 or 4, as there is room for
// four points and two splits. *found and *seam are written only on success, so callers clear them
// first; ENGINE_OK with *found still 0 means no seam.
int assemble_target_seam(sdk_instance* instance, CHOP_OUTLINE* first, const int32_t* targets, int32_t target_count,
                         uint8_t* found, CHOP_SEAM** seam) {
  EDGE_POINT* nearest[4] = {};
  for (int32_t t = 0; t < target_count; ++t) {
    // A squared distance, so a point counts only within about 1000 units of its target. The strict
    // comparison below keeps the first of equally near points.
    double best = 999999.0;
    for (CHOP_OUTLINE* o = first; o; o = o->next_outline) {
      EDGE_POINT* p = o->first_point;
      if (!p) continue;
      do {
        double dx = p->x - targets[2 * t], dy = p->y - targets[2 * t + 1];
        if (dx * dx + dy * dy < best) {
          best = dx * dx + dy * dy;
          nearest[t] = p;
        }
        p = p->next_point;
      } while (p != o->first_point);
    }
    if (!nearest[t]) return ENGINE_OK;
    // Targets that fall on the same ring point would give a split without length or two splits
    // sharing an end, so no seam is made.
    for (int32_t u = 0; u < t; ++u)
      if (nearest[u] == nearest[t]) return ENGINE_OK;
  }
  CHOP_SPLIT* splits[2] = {};
  for (int32_t s = 0; s < target_count / 2; ++s) {
    if (make_split(nearest[2 * s], nearest[2 * s + 1], &splits[s]) != ENGINE_OK) {
      release_split(splits[0]);
      return ENGINE_NO_MEMORY;
    }
  }
  CHOP_SEAM* made = nullptr;
  if (make_seam(instance->engine->good_seam_score, splits[0]->end_a->x, splits[0], splits[1], nullptr, &made) !=
      ENGINE_OK) {
    // Until make_seam succeeds the splits still belong to this function, so both are released
    // here.
    release_split(splits[0]);
    release_split(splits[1]);
    return ENGINE_NO_MEMORY;
  }
  *seam = made;
  *found = 1;
  return ENGINE_OK;
}

// Accepts a single outline that shows three strokes on the row a third of the way up, its middle
// part highest and its right part lowest. The seam is one split at a column between the first two
// strokes, below that row. A shape that does not fit returns ENGINE_OK with *found 0.
int char_shape_test_10(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  if (outline_count(first) != 1 || W > kProfileColumns - 1) return ENGINE_OK;
  const int32_t e = B + H / 3;
  int32_t xs[12];
  int32_t crossings = 0;
  int32_t left_x = L + W + 100, left_y = 0;
  // crossings goes on counting past the 12 stored values, so a busy outline fails the test for
  // exactly six instead of overrunning xs.
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, e)) {
      if (crossings < 12) xs[crossings] = x_at_row(p, e);
      ++crossings;
    }
    if (p->y > e && p->x < left_x) {
      left_x = p->x;
      left_y = p->y;
    }
  });
  if (crossings != 6) return ENGINE_OK;
  sort_values(xs, xs + 6);
  // The sorted crossings are the left and right sides of the three strokes. Widths of 20, 18 and
  // 22 give 60, so some point above row e must reach at least 60 / 9 = 6 units further left than
  // the first stroke does on row e.
  const int32_t strokes = (xs[1] - xs[0]) + (xs[3] - xs[2]) + (xs[5] - xs[4]);
  if (xs[0] - left_x < strokes / 9 || xs[0] - L > W / 5 || (L + W) - xs[5] > W / 8) return ENGINE_OK;
  const int32_t h = (xs[1] + xs[2]) / 2, d = (xs[3] + xs[4]) / 2;
  int32_t at_h[12], at_d[12];
  int32_t nh = 0, nd = 0;
  int32_t vl = B - 100, vm = B - 100, vr = B - 100;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_column(p, n, h)) {
      if (nh < 12) at_h[nh] = y_at_column(p, h);
      ++nh;
    }
    if (crosses_column(p, n, d)) {
      if (nd < 12) at_d[nd] = y_at_column(p, d);
      ++nd;
    }
    int32_t& high = p->x < h ? vl : (p->x < d ? vm : vr);
    high = std::max<int32_t>(high, p->y);
  });
  if (nh > 4 || nd > 4 || nh < 1 || nd < 2) return ENGINE_OK;
  sort_values(at_h, at_h + nh);
  sort_values(at_d, at_d + nd);
  const int32_t bh = std::max(at_h[nh - 1], vl);
  const int32_t cd = at_d[nd - 1], cd2 = at_d[nd - 2];
  const int32_t depth = strokes / 6;
  // The peaks must fall by at least depth from the middle zone to the left one, and again to the
  // right one. With strokes 60 depth is 10: peaks of 185, 200 and 170 from left to right pass,
  // while 195, 200 and 170 fail.
  if (bh - std::max(cd, vr) < depth || vm - bh < depth || left_y < cd2) return ENGINE_OK;
  COLUMN_PROFILE lower, middle;
  lower.clear(L);
  middle.clear(L);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    // Upright edges cover no column and would divide by zero below. The column range leaves out
    // its upper end, so a point where the ring runs on in the same direction is counted once.
    if (p->step_x == 0) return;
    for (int32_t x = std::min(p->x, n->x); x < std::max(p->x, n->x); ++x) {
      int32_t k = x - L;
      if (k < 0 || k >= kProfileColumns) continue;
      int32_t y = p->y + ((x - p->x) * p->step_y) / p->step_x;
      if (y < e) ++lower.count[k];
      if (y >= cd2 - depth && y <= cd + depth) ++middle.count[k];
    }
  });
  // Marks columns as occupied by raising their count to at least 1. The middle band gets the three
  // strokes of row e, and both profiles get the margins outside the outer strokes, so none of
  // these can pass for a gap.
  auto fill = [&](COLUMN_PROFILE* profile, int32_t from, int32_t to) {
    for (int32_t x = from; x <= to; ++x)
      if (x - L >= 0 && x - L < kProfileColumns) profile->count[x - L] = std::max(profile->count[x - L], 1);
  };
  fill(&middle, xs[0], xs[1]);
  fill(&middle, xs[2], xs[3]);
  fill(&middle, xs[4], xs[5]);
  for (COLUMN_PROFILE* profile : {&lower, &middle}) {
    fill(profile, L, xs[0]);
    fill(profile, xs[5], L + W - 1);
  }
  if (W <= 1) return ENGINE_OK;
  GAP_RUN middle_gaps[6], lower_gaps[6];
  if (scan_gap_runs(middle.count, 1, W, true, 6, middle_gaps) != 1 ||
      scan_gap_runs(lower.count, 1, W, true, 6, lower_gaps) != 1)
    return ENGINE_OK;
  const int32_t k = L + middle_gaps[0].centre, g = L + lower_gaps[0].centre;
  // The lower gap g only confirms the shape; the cut is made at k, the gap of the middle band.
  if (k < xs[1] || k > xs[2] || g < xs[2] || g > xs[4]) return ENGINE_OK;
  // Puts ring points on column k, so that the nearest points found for the targets lie on the cut
  // itself and not at some distant corner.
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(k));
  if (status != ENGINE_OK) return status;
  int32_t ends[2];
  int32_t low_crossings = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (!crosses_column(p, n, k)) return;
    int32_t y = y_at_column(p, k);
    if (y >= e) return;
    if (low_crossings < 2) ends[low_crossings] = y;
    ++low_crossings;
  });
  if (low_crossings != 2) return ENGINE_OK;
  const int32_t targets[4] = {k, std::min(ends[0], ends[1]), k, std::max(ends[0], ends[1])};
  return assemble_target_seam(instance, first, targets, 2, found, seam);
}

// Looks for two nested outlines, the inner one in the upper half and the outer one standing on two
// legs, with at most one small outline at the lower right set aside. The seam has two splits, one
// through the band under the inner outline and one through the band over it.
int char_shape_test_17(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  *found = 0;
  *seam = nullptr;
  const int32_t outlines = outline_count(first);
  if (B + H <= 179 || H < W || W <= 0 || static_cast<float>(H) / static_cast<float>(W) > 1.5f || outlines < 2 ||
      outlines > 3)
    return ENGINE_OK;
  const CHOP_OUTLINE* dot = nullptr;
  int32_t dot_like = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o->box_left >= L + 0.75 * W && o->box_top <= B + H / 3 && o->box_top - o->box_bottom < H / 4 &&
        o->box_right - o->box_left < W / 4) {
      ++dot_like;
      // A second outline that fits clears the choice again, so dot is set only when exactly one
      // fits.
      dot = dot_like == 1 ? o : nullptr;
    }
  }
  const CHOP_OUTLINE* others[2] = {};
  int32_t n_others = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o == dot) continue;
    if (n_others == 2) return ENGINE_OK;
    others[n_others++] = o;
  }
  if (n_others != 2 || (outlines == 3 && !dot)) return ENGINE_OK;
  const int16_t ul = std::min(others[0]->box_left, others[1]->box_left);
  const int16_t ur = std::max(others[0]->box_right, others[1]->box_right);
  const int16_t ut = std::max(others[0]->box_top, others[1]->box_top);
  const int16_t ub = std::min(others[0]->box_bottom, others[1]->box_bottom);
  auto is_union = [&](const CHOP_OUTLINE* o) {
    return o->box_left == ul && o->box_right == ur && o->box_top == ut && o->box_bottom == ub;
  };
  // The outline whose box equals the joint box of both is the outer one, and the other becomes
  // piece. When neither box covers both, the outlines are not nested and the test ends.
  const CHOP_OUTLINE* piece = is_union(others[0]) ? others[1] : (is_union(others[1]) ? others[0] : nullptr);
  if (!piece) return ENGINE_OK;
  // For a joint box from 100 to 200 across and 60 to 200 up, piece must have its bottom at 130 or
  // higher, its left side at 120 or more and its right side at 166 or less.
  if (piece->box_bottom < ub + static_cast<int16_t>(ut - ub) / 2 ||
      piece->box_right > ul + static_cast<int16_t>(2 * (ur - ul)) / 3 ||
      piece->box_left < ul + static_cast<int16_t>(ur - ul) / 5)
    return ENGINE_OK;
  const int32_t xc = (piece->box_left + piece->box_right) / 2;
  const int32_t d = (piece->box_bottom + piece->box_top) / 2;
  const int32_t i_line = B + (4 * H) / 10;
  int32_t a[4], c[4];
  int32_t na = 0, nd = 0, nc = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o == dot) continue;
    for_each_edge(o, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (crosses_row(p, n, i_line)) {
        if (na < 4) a[na] = x_at_row(p, i_line);
        ++na;
      }
      if (crosses_row(p, n, d)) ++nd;
      if (crosses_column(p, n, xc)) {
        if (nc < 4) c[nc] = y_at_column(p, xc);
        ++nc;
      }
    });
  }
  if (na != 4 || nd != 4 || nc != 4) return ENGINE_OK;
  sort_values(a, a + 4);
  sort_values(c, c + 4);
  if (a[1] > xc || xc > a[2] || a[2] - a[1] < W / 5) return ENGINE_OK;
  // With piece inside the outer ring, the sorted c are outer, piece, piece, outer. So j_line runs
  // through the middle of the band under piece and n_line through the band over it, and exactly
  // two crossings on each mean one unbroken stroke there.
  const int32_t j_line = (c[0] + c[1]) / 2, n_line = (c[2] + c[3]) / 2;
  int32_t js[2], ns[2];
  int32_t nj = 0, nn = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o == dot) continue;
    for_each_edge(o, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (crosses_row(p, n, j_line)) {
        if (nj < 2) js[nj] = x_at_row(p, j_line);
        ++nj;
      }
      if (crosses_row(p, n, n_line)) {
        if (nn < 2) ns[nn] = x_at_row(p, n_line);
        ++nn;
      }
    });
  }
  if (nj != 2 || nn != 2) return ENGINE_OK;
  sort_values(js, js + 2);
  sort_values(ns, ns + 2);
  // Width of both legs together. Legs of 20 each give 40, so the lower band must stick out past
  // the legs by at least 6 on both sides, and the upper band by at least 10 on the right.
  const int32_t k = (a[1] - a[0]) + (a[3] - a[2]);
  if (a[0] - js[0] < k / 6 || js[1] - a[3] < k / 6 || ns[1] - a[3] < k / 4) return ENGINE_OK;
  // Two thirds and four fifths of the way across piece: a box from 120 to 150 gives m 140 and nx
  // 144.
  const int32_t m = (piece->box_left + 2 * piece->box_right) / 3;
  const int32_t nx = (piece->box_left + 4 * piece->box_right) / 5;
  int status = insert_blob_points_at_x(first, static_cast<int16_t>(m));
  if (status == ENGINE_OK) status = insert_blob_points_at_x(first, static_cast<int16_t>(nx));
  if (status != ENGINE_OK) return status;
  int32_t ys[4];
  int32_t ny = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    for_each_edge(o, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (crosses_column(p, n, m)) {
        int32_t y = y_at_column(p, m);
        if (y > i_line && y < d) {
          if (ny < 4) ys[ny] = y;
          ++ny;
        }
      }
      if (crosses_column(p, n, nx)) {
        int32_t y = y_at_column(p, nx);
        if (y >= d) {
          if (ny < 4) ys[ny] = y;
          ++ny;
        }
      }
    });
  }
  if (ny != 4) return ENGINE_OK;
  // Heights taken at m are all below d and those taken at nx are all at d or above, so sorting
  // puts the m values first.
  sort_values(ys, ys + 4);
  const int32_t targets[8] = {m, ys[0], m, ys[1], nx, ys[2], nx, ys[3]};
  return assemble_target_seam(instance, first, targets, 4, found, seam);
}

namespace {

constexpr int32_t kRowTableRows = 300;
constexpr int32_t kRowCrossings = 8;

// Crossings of the chosen outlines with each row, row 0 being at B. count runs on to 255 while x
// keeps the first eight, so x may be read up to count only where count is at most kRowCrossings.
struct ROW_TABLE {
  uint8_t count[kRowTableRows];
  int16_t x[kRowTableRows][kRowCrossings];
};

// The bulge walk of one stroke over the rows from `from` to `to` - 1.
bool stroke_bulges(const ROW_TABLE& rows, int32_t from, int32_t to, int32_t wide, int32_t t, bool second) {
  // States 0 to 4 are narrow, wide, narrow, wide and past the second bulge; a row that changes the
  // state counts for the new one. With t 12 and wide 20, runs of 12 narrow, 3 wide, 12 narrow and
  // 3 wide rows pass, as a bulge needs only 12 / 5 = 2 rows.
  int32_t state = 0;
  int32_t rows_in[5] = {};
  for (int32_t r = from; r < to && r < kRowTableRows; ++r) {
    if (rows.count[r] % 2 != 0) continue;
    if (state == 4) continue;
    const int16_t* x = rows.x[r];
    int32_t first_width = rows.count[r] >= 2 ? x[1] - x[0] : 0;
    bool is_wide;
    if (!second) {
      is_wide = first_width >= wide;
    } else if (rows.count[r] < 4) {
      // With fewer than four crossings the second stroke has no sides of its own. Such a row opens
      // a bulge for it, which then lasts while the first width stays wide.
      is_wide = (state == 0 || state == 2) ? true : first_width >= wide;
    } else {
      is_wide = x[3] - x[2] >= wide;
    }
    if ((state == 0 || state == 2) && is_wide)
      ++state;
    else if ((state == 1 || state == 3) && !is_wide)
      ++state;
    ++rows_in[state];
  }
  return rows_in[0] >= t && rows_in[2] >= t && rows_in[1] >= t / 5 && rows_in[3] >= t / 5;
}

}  // namespace

// Recognises a tall blob with a narrow stem at one side, an outline higher up on that side, and
// one low outline with two slanted strokes that run together in one or two places. The seam has
// one split for each such place.
int char_shape_test_27(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       uint8_t* found, CHOP_SEAM** seam) {
  if (found) *found = 0;
  if (seam) *seam = nullptr;
  if (!found || !seam || H < 200 || H > 300 || H < W || B > 55) return ENGINE_OK;
  const int32_t outlines = outline_count(first);
  const CHOP_OUTLINE* stem = nullptr;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    int32_t height = o->box_top - o->box_bottom;
    if (o->box_bottom >= 55 && o->box_bottom <= 127 && height >= 91 && height >= 2 * (o->box_right - o->box_left))
      stem = o;
  }
  if ((outlines != 3 && outlines != 4) || !stem) return ENGINE_OK;
  const bool stem_left = stem->box_right < L + W / 3;
  if (!stem_left && stem->box_left <= L + (2 * W) / 3) return ENGINE_OK;
  const CHOP_OUTLINE *near_upper = nullptr, *far_upper = nullptr, *low = nullptr;
  int32_t lows = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o->box_bottom >= 128) {
      if (stem_left ? o->box_right <= L + W / 3 : o->box_left >= L + (2 * W) / 3) near_upper = o;
      if (stem_left ? o->box_right > L + W / 2 : o->box_left < L + W / 2) far_upper = o;
    }
    if (o->box_bottom <= 54) {
      low = o;
      ++lows;
    }
  }
  if (lows != 1 || !near_upper) return ENGINE_OK;
  const int32_t hl = low->box_top - low->box_bottom;
  ROW_TABLE rows = {};
  int32_t long_slanted = 0;
  for (const CHOP_OUTLINE* o : {low, far_upper}) {
    for_each_edge(o, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      const int32_t dx = p->step_x, dy = p->step_y;
      // Counts long edges that are steep but not upright: for a dy of 80, dx must be over 10 and
      // under 40. The four required later are the two sides of two strokes.
      if (abs(dy) > hl / 3 && 2 * abs(dx) < abs(dy) && abs(dy) < 8 * abs(dx)) ++long_slanted;
      if (dy == 0) return;
      for (int32_t k = 0; k < abs(dy); ++k) {
        int32_t y = static_cast<int32_t>(p->y + static_cast<float>(k * dy) / static_cast<float>(abs(dy)));
        int32_t x = p->x + ((y - p->y) * dx) / dy;
        int32_t r = y - B;
        if (r < 0 || r >= kRowTableRows) continue;
        if (rows.count[r] < kRowCrossings) rows.x[r][rows.count[r]] = static_cast<int16_t>(x);
        if (rows.count[r] < 255) ++rows.count[r];
      }
    });
  }
  if (long_slanted != 4) return ENGINE_OK;
  const int32_t from = hl / 5, half = hl / 2;
  for (int32_t r = from; r < half; ++r)
    if (r >= kRowTableRows || rows.count[r] != 4) return ENGINE_OK;
  for (int32_t r = 0; r < hl && r < kRowTableRows; ++r) {
    // Has to come before the sort, which would otherwise run past the eight stored crossings.
    if (rows.count[r] > kRowCrossings) return ENGINE_OK;
    sort_values(rows.x[r], rows.x[r] + rows.count[r]);
  }
  if (half <= from) return ENGINE_OK;
  int32_t total = 0;
  for (int32_t r = from; r < half; ++r) total += (rows.x[r][1] - rows.x[r][0]) + (rows.x[r][3] - rows.x[r][2]);
  // Mean stroke width over rows known to have two strokes; the test of half against from keeps the
  // divisor above zero. With t 12 no single width may exceed 16, and a bulge begins at 20.
  const int32_t t = total / (2 * (half - from));
  for (int32_t r = from; r < half; ++r)
    if (rows.x[r][1] - rows.x[r][0] > t + t / 3 || rows.x[r][3] - rows.x[r][2] > t + t / 3) return ENGINE_OK;
  const int32_t wide = (5 * t) / 3;
  if (!stroke_bulges(rows, half, hl, wide, t, false) || !stroke_bulges(rows, half, hl, wide, t, true))
    return ENGINE_OK;
  int32_t transitions[4];
  int32_t nt = 0;
  for (int32_t r = std::max(half, 1); r < hl && r < kRowTableRows; ++r) {
    // Row half - 1 has four crossings, so the first change enters a stretch of rows with two
    // crossings and the next one leaves it. Rows 130 to 139 with two crossings give 130 and 140.
    if ((rows.count[r] == 2) != (rows.count[r - 1] == 2)) {
      if (nt < 4) transitions[nt] = r;
      ++nt;
    }
  }
  if (nt != 2 && nt != 4) return ENGINE_OK;
  auto base_row = [&](int32_t row) {
    for (int32_t r = row - 1; r >= 1; --r)
      if (rows.count[r] == 4) return r;
    return 0;
  };
  auto inner = [&](int32_t row, bool towards_second) {
    // Takes the facing sides of the two strokes from the nearest lower row where both are
    // separate. For 140 and 160 the column is 158 towards the second stroke, or 150 midway.
    const int16_t* x = rows.x[base_row(row)];
    return towards_second ? (9 * x[2] + x[1]) / 10 : (x[1] + x[2]) / 2;
  };
  int32_t cuts[2];
  if (nt == 2) {
    // A stretch starting in about the top sixth is cut close to the second stroke. For H 240, row
    // 210 gives 30 < 50 and is cut there, while row 190 gives 50 against 30 and is cut midway.
    cuts[0] = inner(transitions[0], H - transitions[0] < transitions[0] - (2 * H) / 3);
  } else {
    cuts[0] = inner(transitions[0], false);
    cuts[1] = inner(transitions[2], true);
  }
  for (int32_t i = 0; i < nt / 2; ++i) {
    int status = insert_blob_points_at_x(first, static_cast<int16_t>(cuts[i]));
    if (status != ENGINE_OK) return status;
  }
  // Table rows count from B, so B is added back. With one stretch the last four values are only
  // filler, as the count passed is 2.
  const int32_t targets[8] = {cuts[0], B + transitions[0], cuts[0], B + transitions[1],
                              nt == 4 ? cuts[1] : 0, nt == 4 ? B + transitions[2] : 0,
                              nt == 4 ? cuts[1] : 0, nt == 4 ? B + transitions[3] : 0};
  return assemble_target_seam(instance, first, targets, nt == 4 ? 4 : 2, found, seam);
}
