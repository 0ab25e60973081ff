// Line-crossing split finders: they count how often a few test lines at
// fixed fractions of the blob box cut the outlines and look at the long
// horizontal, vertical and slanted edges.
#include <stdlib.h>

#include <algorithm>

#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Straddling: exactly one end beyond the line.
bool straddles_row(const EDGE_POINT* p, const EDGE_POINT* n, int32_t y) { return (p->y > y) != (n->y > y); }
// A point on the line counts as not beyond it, so an outline passing through the line at a vertex
// is counted once, not twice.
bool straddles_column(const EDGE_POINT* p, const EDGE_POINT* n, int32_t x) { return (p->x > x) != (n->x > x); }
// The slope must be below one fifth: a step of 51 by 10 passes, 50 by 10 does not.
bool nearly_horizontal(const EDGE_POINT* p) { return 5 * abs(p->step_y) < abs(p->step_x); }
bool nearly_vertical(const EDGE_POINT* p) { return 5 * abs(p->step_x) < abs(p->step_y); }

// split_x may be null when only the verdict is wanted.
uint8_t split_at(int16_t* split_x, int32_t x) {
  if (split_x) *split_x = static_cast<int16_t>(x);
  return 1;
}

// What the two-stems-under-a-bar finders measure in one walk.
struct STEM_SURVEY {
  // Test columns at a tenth, half and nine tenths of the width. The counters of lines, bars and
  // stems run on past the arrays, so a count above the array size still shows that there were too
  // many.
  int32_t lines[3];
  int32_t line_count[3] = {};
  int32_t line_y[3][2] = {};
  int32_t bars = 0;
  int32_t bar_length[3] = {};
  int32_t bar_y[3] = {};
  int32_t stems = 0;
  int32_t stem_x[4] = {};
  int32_t low_left, low_right;  // below the middle, either side of the centre
};

void survey_stems(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H, STEM_SURVEY* s) {
  s->lines[0] = L + W / 10;
  s->lines[1] = L + W / 2;
  s->lines[2] = L + (9 * W) / 10;
  // Both start outside the box, so any point found below the middle replaces them.
  s->low_left = L - 100;
  s->low_right = L + W + 100;
  const int32_t middle = B + H / 2;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    for (int i = 0; i < 3; ++i) {
      if (!straddles_column(p, n, s->lines[i])) continue;
      // Keeps the y of the edge's start, not of the crossing itself, which is enough for the later
      // tests of whether the stroke lies high.
      if (s->line_count[i] < 2) s->line_y[i][s->line_count[i]] = p->y;
      ++s->line_count[i];
    }
    if (nearly_horizontal(p) && abs(p->step_x) > W / 3) {
      if (s->bars < 3) {
        s->bar_length[s->bars] = abs(p->step_x);
        s->bar_y[s->bars] = p->y;
      }
      ++s->bars;
    }
    // A stem has two sides, so two stems are recorded as four edges.
    if (nearly_vertical(p) && straddles_row(p, n, middle)) {
      if (s->stems < 4) s->stem_x[s->stems] = p->x;
      ++s->stems;
    }
    if (p->y < middle) {
      if (p->x < L + W / 2)
        s->low_left = std::max<int32_t>(s->low_left, p->x);
      else
        s->low_right = std::min<int32_t>(s->low_right, p->x);
    }
  });
}

// Folds long horizontals at one level together; -1 when three lie at three
// levels (or there are none or too many), else the count left.
int32_t merge_bars(STEM_SURVEY* s, int16_t H) {
  // The tolerance is a fortieth of the height, 5 for H = 200.
  auto level = [&](int a, int b) { return abs(s->bar_y[a] - s->bar_y[b]) <= H / 40; };
  if (s->bars == 1) return 1;
  if (s->bars == 2) {
    // Pieces of one bar add up their lengths in entry 0, the only length stems_apart reads, and it
    // does so only when one bar is left.
    if (level(0, 1)) {
      s->bar_length[0] += s->bar_length[1];
      return 1;
    }
    return 2;
  }
  // Three bars come out as 2 when some pair is level, even when all three are; a level pair at 1
  // and 2 needs no adding up, since lengths are not read for two bars.
  if (s->bars == 3) {
    if (level(0, 1))
      s->bar_length[0] += s->bar_length[1];
    else if (level(0, 2))
      s->bar_length[0] += s->bar_length[2];
    else if (!level(1, 2))
      return -1;
    return 2;
  }
  return -1;
}

// Stems of one width under a level bar high up.
bool bar_test(const CHOP_OUTLINE* first, int16_t B, int16_t H, const int32_t stems[4]) {
  // Expects sorted stem edges. The columns divide the space between the inner edges into quarters:
  // inner edges 60 and 100 give 70, 80 and 90.
  const int32_t lines[3] = {(stems[2] + 3 * stems[1]) / 4, (stems[1] + stems[2]) / 2, (stems[1] + 3 * stems[2]) / 4};
  int32_t count[3] = {};
  int32_t ys[3][2] = {};
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    for (int i = 0; i < 3; ++i) {
      if (!straddles_column(p, n, lines[i])) continue;
      if (count[i] < 2) ys[i][count[i]] = y_at_column(p, lines[i]);
      ++count[i];
    }
  });
  int32_t upper[3], lower[3];
  for (int i = 0; i < 3; ++i) {
    // Two crossings mean one stroke above the gap and nothing beneath it; a third part there
    // rejects the blob.
    if (count[i] != 2) return false;
    upper[i] = std::max(ys[i][0], ys[i][1]);
    lower[i] = std::min(ys[i][0], ys[i][1]);
  }
  // The top of the bar must be above three quarters of the height at each of the three columns.
  if (std::min({upper[0], upper[1], upper[2]}) <= B + (3 * H) / 4) return false;
  // m is the mean stem width and r the mean bar thickness, which must roughly agree: m = 20
  // accepts r = 24 (4 < 11) but not r = 40 (20 < 15 fails). t sums the three thicknesses, so t / 6
  // lets each side of the bar wander by less than half of the mean thickness.
  const int32_t m = ((stems[1] - stems[0]) + (stems[3] - stems[2])) / 2;
  const int32_t t = (upper[0] + upper[1] + upper[2]) - (lower[0] + lower[1] + lower[2]);
  const int32_t r = t / 3;
  return abs(r - m) < (r + m) / 4 && std::max({lower[0], lower[1], lower[2]}) - std::min({lower[0], lower[1], lower[2]}) < t / 6 &&
         std::max({upper[0], upper[1], upper[2]}) - std::min({upper[0], upper[1], upper[2]}) < t / 6;
}

// A single bar must span half the width and lie in the top twentieth. With two bars the free space
// between the inner stem edges decides instead, and blobs at least 150 high get by with half the
// height rather than 0.6 of it. stem_x must be sorted before the call.
bool stems_apart(int32_t bars, const STEM_SURVEY& s, int16_t B, int16_t W, int16_t H) {
  if (bars == 1) return s.bar_length[0] >= W / 2 && s.bar_y[0] >= B + (95 * H) / 100;
  const int32_t apart = s.stem_x[2] - s.stem_x[1];
  return apart >= 0.6 * H || (H >= 150 && apart >= 0.5 * H);
}

}  // namespace

uint8_t char_shape_test_11(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  const int32_t outlines = outline_count(first);
  // Takes only blobs at least 1.25 times as wide as high; char_shape_test_12 covers widths from H
  // to 1.25 * H.
  if (1.25 * H > W || W > kProfileColumns - 1 || outlines < 1 || outlines > 2) return 0;
  STEM_SURVEY s;
  survey_stems(first, L, B, W, H, &s);
  int32_t bars = merge_bars(&s, H);
  if (s.stems != 4) return 0;
  sort_values(s.stem_x, s.stem_x + 4);
  bool bar_passed = false;
  // Bars at three levels, none, or too many are not yet a refusal here: bar_test may still show
  // one level stroke across the gap, and then stands in for the spacing test below.
  if (bars < 0) {
    if (!bar_test(first, B, H, s.stem_x)) return 0;
    bar_passed = true;
  }
  // Each test column must be cut twice and only in the top third, so at both ends and in the
  // centre there is nothing but the bar.
  for (int i = 0; i < 3; ++i) {
    if (s.line_count[i] != 2) return 0;
    if (s.line_y[i][0] < B + (2 * H) / 3 || s.line_y[i][1] < B + (2 * H) / 3) return 0;
  }
  if (bars == 1 || bars == 2) {
    if (!stems_apart(bars, s, B, W, H)) return 0;
  } else if (!bar_passed) {
    return 0;
  }
  // The cut goes midway between the inner stem edges.
  return split_at(split_x, static_cast<int16_t>(s.stem_x[1] + s.stem_x[2]) / 2);
}

uint8_t char_shape_test_12(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  const int32_t outlines = outline_count(first);
  if (W > 1.25 * H || W > kProfileColumns - 1 || W < H || outlines < 1 || outlines > 2) return 0;
  STEM_SURVEY s;
  survey_stems(first, L, B, W, H, &s);
  int32_t bars = merge_bars(&s, H);
  if (bars < 0 || s.stems != 4) return 0;
  for (int i = 0; i < 3; ++i)
    if (s.line_count[i] != 2) return 0;
  sort_values(s.stem_x, s.stem_x + 4);
  const int32_t high = B + (2 * H) / 3;
  bool left_side;
  // A stem edge within the left tenth means the left part stands at the blob's edge. Otherwise the
  // last stem edge must lie in the right tenth, and the left end must carry only a high stroke.
  if (s.stem_x[0] < L + 0.1 * W)
    left_side = true;
  else if (s.stem_x[3] > L + 0.9 * W && s.line_y[0][0] >= high && s.line_y[0][1] >= high)
    left_side = false;
  else
    return 0;
  // The centre must hold only the high stroke in both cases; the right end must as well when the
  // left part stands at the edge.
  if (s.line_y[1][0] < high || s.line_y[1][1] < high) return 0;
  if (left_side && (s.line_y[2][0] < high || s.line_y[2][1] < high)) return 0;
  if (!stems_apart(bars, s, B, W, H)) return 0;
  // The cut clears the lower part of the piece at the edge by one column: just right of the left
  // half's rightmost low point, or just left of the right half's leftmost one.
  return split_at(split_x, left_side ? s.low_left + 1 : s.low_right - 1);
}

uint8_t char_shape_test_14(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (outline_count(first) != 2 || H <= 139 || W < 1.4 * H) return 0;
  // The outline touching the blob's bottom is the base and the other one floats above it; the
  // lines v and w go through the middle of the floating one's box.
  const CHOP_OUTLINE* floating = first->box_bottom == B ? first->next_outline : first;
  const CHOP_OUTLINE* base = floating == first ? first->next_outline : first;
  const int32_t v = (floating->box_bottom + floating->box_top) / 2;
  const int32_t w = (floating->box_left + floating->box_right) / 2;
  const int32_t u = B + H / 3;
  int32_t p_x[6], q_y[4], r_x[4];
  int32_t np = 0, nq = 0, nr = 0;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_row(p, n, v)) {
      if (np < 6) p_x[np] = x_at_row(p, v);
      ++np;
    }
    if (crosses_column(p, n, w)) {
      if (nq < 4) q_y[nq] = y_at_column(p, w);
      ++nq;
    }
    if (crosses_row(p, n, u)) {
      if (nr < 4) r_x[nr] = x_at_row(p, u);
      ++nr;
    }
  });
  // After this check the arrays are full and safe to index by position: three strokes on row v,
  // two on column w and two on row u.
  if (np != 6 || nq != 4 || nr != 4) return 0;
  sort_values(p_x, p_x + 6);
  sort_values(q_y, q_y + 4);
  sort_values(r_x, r_x + 4);
  // Low down, the second stroke may not start left of where the middle stroke ends on row v, and
  // column w must be empty down from its lowest crossing past row u.
  if (r_x[2] < p_x[3] || q_y[0] <= u) return 0;
  // c lies between the middle stroke on row v and the second stroke on row u, e between that
  // second stroke and the blob's right end. With p_x[3] = 60 and r_x[2] = 80, c is 70.
  const int32_t c = (r_x[2] + p_x[3]) / 2, e = (L + W + r_x[3]) / 2;
  int32_t nc = 0, ne = 0, lowest_c = 99999, lowest_e = 99999;
  // Only the base is walked: at c and at e it must be one stroke that does not go below the
  // floating outline's middle.
  for_each_edge(base, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_column(p, n, c)) {
      ++nc;
      lowest_c = std::min(lowest_c, y_at_column(p, c));
    }
    if (crosses_column(p, n, e)) {
      ++ne;
      lowest_e = std::min(lowest_e, y_at_column(p, e));
    }
  });
  if (nc != 2 || ne != 2 || lowest_c < v || lowest_e < v) return 0;
  return split_at(split_x, p_x[3] + 1);
}

uint8_t char_shape_test_15(sdk_instance*, const CHOP_OUTLINE* first, int16_t, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (outline_count(first) != 1 || W < 1.05 * H || W >= kProfileColumns || H < 140) return 0;
  const int32_t m = H / 3, middle = B + H / 2;
  int32_t straddles = 0, verticals = 0, horizontals = 0, slanted = 0;
  int32_t centres[4];
  int32_t bar_y = 0, bar_min = 1 << 30, bar_max = -(1 << 30), slant_min = 1 << 30, slant_max = -(1 << 30);
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    const int32_t dx = abs(p->step_x), dy = abs(p->step_y);
    if (straddles_row(p, n, middle)) {
      if (straddles < 4) centres[straddles] = (p->x + n->x) / 2;
      ++straddles;
    }
    if (nearly_vertical(p) && dy >= m) ++verticals;
    if (nearly_horizontal(p) && dx >= m) {
      ++horizontals;
      // Overwritten by each bar found, which is harmless because the blob passes only with exactly
      // one.
      bar_y = (p->y + n->y) / 2;
      bar_min = std::min({bar_min, static_cast<int32_t>(p->x), static_cast<int32_t>(n->x)});
      bar_max = std::max({bar_max, static_cast<int32_t>(p->x), static_cast<int32_t>(n->x)});
    }
    // Slanted means from 45 degrees up to a slope of 3, and at least a third of the height: for H
    // = 150 a step of 30 by 60 counts. The steeper edges counted as vertical, with a slope above
    // 5, cannot also fall in here.
    if (dx <= dy && dy < 3 * dx && dy >= m) {
      ++slanted;
      slant_min = std::min({slant_min, static_cast<int32_t>(p->x), static_cast<int32_t>(n->x)});
      slant_max = std::max({slant_max, static_cast<int32_t>(p->x), static_cast<int32_t>(n->x)});
    }
  });
  if (straddles != 4 || horizontals != 1 || slanted != 2 || verticals != 2 || bar_y < B + (8 * H) / 10) return 0;
  sort_values(centres, centres + 4);
  // The slanted edges end before the bar does, so they belong to the left part. The bar must then
  // reach over both sides of the right stroke, and the cut falls one column after the slant.
  if (slant_max < bar_max) {
    if (!(bar_min < centres[2] && centres[3] < bar_max)) return 0;
    return split_at(split_x, slant_max + 1);
  }
  // The mirrored case: the bar covers the left stroke, and the cut falls one column before the
  // slant.
  if (!(bar_min < centres[0] && centres[1] < bar_max)) return 0;
  return split_at(split_x, slant_min - 1);
}

uint8_t char_shape_test_30(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  const int32_t outlines = outline_count(first);
  if (outlines < 2 || outlines > 3 || B + H <= 179) return 0;
  const CHOP_OUTLINE* o[3] = {first, first->next_outline, outlines == 3 ? first->next_outline->next_outline : nullptr};
  // The stored boxes are inclusive, so the top row is one less than B + H.
  const int32_t top = B + H - 1;
  auto reaches_top = [&](const CHOP_OUTLINE* x) { return x && x->box_top == top; };
  const CHOP_OUTLINE *base, *riser, *rest;
  // The roles go by box: base touches the bottom, riser reaches the top, rest is what remains.
  // With two outlines the third entry is null, and a base or riser that turns out null is refused
  // below.
  if (o[0]->box_bottom == B) {
    base = o[0];
    riser = reaches_top(o[1]) ? o[1] : o[2];
    rest = riser == o[1] ? o[2] : o[1];
  } else if (o[1]->box_bottom == B) {
    base = o[1];
    riser = reaches_top(o[0]) ? o[0] : o[2];
    rest = riser == o[0] ? o[2] : o[0];
  } else {
    base = o[2];
    riser = reaches_top(o[0]) ? o[0] : o[1];
    rest = riser == o[0] ? o[1] : o[0];
  }
  // The riser must float, with its middle above the top of the base.
  if (!base || !riser || H < W || (riser->box_bottom + riser->box_top) / 2 <= base->box_top) return 0;
  const int32_t base_height = base->box_top - base->box_bottom + 1;
  const int32_t l = B + base_height / 2, m = L + W / 2;
  int32_t crossings = 0, centres[4];
  int32_t high_left = B - 100, high_right = B - 100;
  // The riser is left out, so the crossings and heights describe only the base and the remaining
  // outline.
  for (const CHOP_OUTLINE* part : {base, rest}) {
    for_each_edge(part, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (crosses_row(p, n, l)) {
        if (crossings < 4) centres[crossings] = (p->x + n->x) / 2;
        ++crossings;
      }
      if (p->x < m)
        high_left = std::max<int32_t>(high_left, p->y);
      else
        high_right = std::max<int32_t>(high_right, p->y);
    });
  }
  // Two strokes at half the height of the base, one for each part of the split.
  if (crossings != 4) return 0;
  sort_values(centres, centres + 4);
  // With the riser at the left, the right half must stand higher by a tenth of the base's height
  // and its stroke must begin in the right two fifths; the other branch mirrors this.
  if (riser->box_left < m) {
    if (high_right - high_left < 0.1 * base_height || centres[2] < L + (3 * W) / 5) return 0;
  } else if (high_left - high_right < 0.1 * base_height || centres[1] > L + (2 * W) / 5) {
    return 0;
  }
  // The cut keeps 2 columns clear of both the riser and the neighbouring stroke: a riser starting
  // at 90 and a stroke centred at 84 give 82.
  if (riser->box_left > m) return split_at(split_x, std::min<int32_t>(riser->box_left, centres[2]) - 2);
  return split_at(split_x, std::max<int32_t>(riser->box_right, centres[1]) + 2);
}

uint8_t char_shape_test_21(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (outline_count(first) != 1 || B + H < 190 || W > H) return 0;
  const int32_t a = L + W / 3, b = L + (2 * W) / 3;
  const int32_t quarter = L + W / 4, half = L + W / 2, three_quarters = L + (3 * W) / 4;
  // The starting heights lie below the blob and right_min lies beyond it, so the first point in
  // each third replaces them.
  int32_t up_left = B - 100, up_middle = B - 100, up_right = B - 100, right_min = L + W + 100;
  int32_t at_quarter = 0, at_half = 0;
  for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (p->x < a)
      up_left = std::max<int32_t>(up_left, p->y);
    else if (p->x < b)
      up_middle = std::max<int32_t>(up_middle, p->y);
    else {
      up_right = std::max<int32_t>(up_right, p->y);
      right_min = std::min<int32_t>(right_min, p->x);
    }
    // Long edges may have no vertex near a test column, so the height at the crossing itself also
    // goes into the maximum.
    if (crosses_column(p, n, quarter)) {
      ++at_quarter;
      up_left = std::max(up_left, y_at_column(p, quarter));
    }
    if (crosses_column(p, n, half)) {
      ++at_half;
      up_middle = std::max(up_middle, y_at_column(p, half));
    }
    if (crosses_column(p, n, three_quarters)) up_right = std::max(up_right, y_at_column(p, three_quarters));
  });
  // The right third must rise at least a fifth of the height above the other two, which may differ
  // from each other by 0.08 of it: for H = 200, at least 40 and at most 16.
  if (at_quarter != 2 || at_half != 2 || up_right - up_left < 0.2 * H || up_right - up_middle < 0.2 * H ||
      abs(up_middle - up_left) > 0.08 * H)
    return 0;
  // f is the height of the lower left and middle parts above the bottom; f = 120 puts the test
  // rows at 30, 60 and 80 above B.
  const int32_t f = std::max(up_left, up_middle) - B;
  for (int32_t level : {B + f / 4, B + f / 2, B + (2 * f) / 3}) {
    int32_t count = 0, largest = L - 100;
    for_each_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (!crosses_row(p, n, level)) return;
      ++count;
      largest = std::max(largest, x_at_row(p, level));
    });
    // Each row must meet one stroke only, and that in the left half, so the tall right part does
    // not reach down to these rows.
    if (count != 2 || largest > L + W / 2) return 0;
  }
  // Just left of the leftmost vertex in the right third.
  return split_at(split_x, right_min - 1);
}

uint8_t char_shape_test_20(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* split_x) {
  if (outline_count(first) != 2) return 0;
  // The small piece is taken to be the second outline of the chain; in the other order the size
  // and place tests below decide.
  const CHOP_OUTLINE* piece = first->next_outline;
  const int32_t centre = (piece->box_top + piece->box_bottom) / 2;
  // The piece must be centred in the middle half of the height and end before the middle of the
  // width.
  if (centre <= B + H / 4 || centre >= B + (3 * H) / 4 || piece->box_right >= L + W / 2) return 0;
  // Both sides of the piece must be under a third of the height, so below 30 for H = 90.
  if (std::max(piece->box_right - piece->box_left, piece->box_top - piece->box_bottom) >= H / 3) return 0;
  return split_at(split_x, piece->box_right + 2);
}
