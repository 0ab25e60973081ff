/*
 * Decides where to split a blob, using rules chosen by the character it was read as. The main
 * entry measures the blob into one DISPATCH, and the rule for that character tries finders and
 * seam builders in a fixed order, the first hit winning. An answer is a seam, a null seam for no
 * cut, or a marker for a whole character or for no rule. Zone histograms of the outline pixels
 * tell whole letters from joined ones. The last functions are separate checks and cuts that take a
 * blob directly.
 */
#include "wordrec/char_rules.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"
#include "ccstruct/chop_blob.h"
#include "wordrec/column_profile.h"
#include "wordrec/seam_search.h"
#include "wordrec/shape_cuts.h"
#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Means that no column has been chosen. It is the lowest 16-bit value, so column 0 stays an
// ordinary column.
constexpr int16_t kNoSplitColumn = -32768;

// Zone of every column and row of the box, so the pixel walk needs no
// division.
constexpr int32_t kZoneTableSize = 2048;
struct ZONE_TABLES {
  uint8_t column_of[kZoneTableSize];
  uint8_t row_of[kZoneTableSize];
  int32_t width, height;
  bool set(int16_t w, int16_t h, int32_t columns, int32_t rows) {
    width = w;
    height = h;
    // A false answer makes fill pass no tables, and each pixel is then placed by division.
    if (w <= 0 || h <= 0 || w > kZoneTableSize || h > kZoneTableSize) return false;
    // With w = 30 and three columns, x = 9 falls in column 0, x = 10 in column 1 and x = 29 in
    // column 2. The bound of 255 keeps the value within a byte.
    for (int32_t x = 0; x < w; ++x) column_of[x] = static_cast<uint8_t>(std::min((columns * x) / w, 255));
    for (int32_t y = 0; y < h; ++y) row_of[y] = static_cast<uint8_t>(std::min((rows * y) / h, 255));
    return true;
  }
};

// Walks the pixels of one edge by Bresenham's method and adds each to its zone. Coordinates are
// relative to the box, and row 0 is the bottom row because y grows upward.
void count_line_in_zones(ZONE_GRID* grid, const ZONE_TABLES* tables, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                         int16_t width, int16_t height, int32_t columns, int32_t rows) {
  const int32_t dx = abs(x1 - x0), dy = -abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  int32_t x = x0, y = y0;
  // The end pixel is left out, since the next edge starts on it; round a closed ring each vertex
  // is thus counted once.
  while (x != x1 || y != y1) {
    int32_t row, column;
    if (tables && x >= 0 && x < tables->width && y >= 0 && y < tables->height) {
      row = tables->row_of[y];
      column = tables->column_of[x];
    } else {
      row = height > 0 ? (rows * y) / height : 0;
      column = width > 0 ? (columns * x) / width : 0;
    }
    // Pixels that fall outside the requested zones or the fixed grid are dropped.
    if (row >= 0 && row < rows && row < kZoneGridSize && column >= 0 && column < columns && column < kZoneGridSize)
      ++grid->zone[row][column];
    // Taken once, before either update: both tests must see the same error, or diagonal moves
    // would be lost.
    const int32_t twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x += sx;
    }
    if (twice <= dx) {
      error += dx;
      y += sy;
    }
  }
}

// Adds one closed ring to the grid. An outline without points adds nothing, and the ring must lead
// back to its first point for the loop to end.
void histogram_outline(ZONE_GRID* grid, const ZONE_TABLES* tables, const CHOP_OUTLINE* outline, int16_t left,
                       int16_t bottom, int16_t width, int16_t height, int32_t columns, int32_t rows) {
  const EDGE_POINT* p = outline->first_point;
  if (!p) return;
  do {
    if (p->step_x != 0 || p->step_y != 0)
      count_line_in_zones(grid, tables, p->x - left, p->y - bottom, p->next_point->x - left,
                          p->next_point->y - bottom, width, height, columns, rows);
    p = p->next_point;
  } while (p != outline->first_point);
}

// Everything a rule reads of the blob, and the cut it makes.
struct DISPATCH {
  sdk_instance* instance;
  CHOP_BLOB* blob;
  CHOP_OUTLINE* first;
  // The box edges are inclusive, so W and H are one more than the differences.
  int16_t L, B, R, T, W, H;
  float A;
  int32_t N;
  // A ninth and nine tenths of the width, in whole pixels; the first is a threshold for zone
  // counts, the second the right end of thin-column searches.
  int32_t Y9, W9;
  ZONE_GRID grid1;
  // The column of the latest cut or attempt. run_builder falls back on it when a builder finds
  // something but gives no seam, so a rule that wants this fallback at a given column has to set
  // it first.
  int32_t X = 0;
  CHOP_SEAM* result = nullptr;

  // Height over width, the inverse of A.
  double hw() const { return static_cast<double>(static_cast<float>(H) / static_cast<float>(W)); }

  // Column seam search at X; its seam (or none) is the result.
  int cut(int32_t x, bool reject = true) {
    X = x;
    CHOP_SEAM* seam = nullptr;
    int status = column_seam_search(instance, blob, static_cast<int16_t>(x), reject, &seam);
    // On failure the earlier result stays in place, and the entry function disposes of it.
    if (status == ENGINE_OK) result = seam;
    return status;
  }
  int none() {
    result = nullptr;
    return ENGINE_OK;
  }
  int mark(CHOP_SEAM* marker) {
    result = marker;
    return ENGINE_OK;
  }
  int32_t large_outlines(int32_t divisor) const {
    // For a box of 100 by 80 and divisor 80 the limit is 100: an outline whose box measures 10 by
    // 10 is not counted, one of 11 by 10 is.
    const int32_t limit = static_cast<int16_t>((W * H) / divisor);
    int32_t n = 0;
    for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
      if ((o->box_right - o->box_left) * (o->box_top - o->box_bottom) > limit) ++n;
    return n;
  }
  bool whole_box(const CHOP_OUTLINE* o) const {
    return o->box_left == L && o->box_top == T && o->box_right == R && o->box_bottom == B;
  }
  // Adds every outline to the grid without clearing it, so the caller must hand over a zeroed
  // grid.
  void fill(ZONE_GRID* grid, int32_t columns, int32_t rows) {
    ZONE_TABLES tables;
    const bool tabled = tables.set(W, H, columns, rows);
    for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
      histogram_outline(grid, tabled ? &tables : nullptr, o, L, B, W, H, columns, rows);
  }
  // A fresh 3 x 6 grid: its top row tells whether a ninth of the width lies
  // between the outline pixels of the left and the right column.
  bool ninth_between_top_sides() {
    ZONE_GRID g = {};
    fill(&g, 3, 6);
    // Row 5 is the top. With W = 90 the ninth is 10, so 8 pixels on the left and 14 on the right
    // pass.
    return g.zone[5][0] <= Y9 && Y9 < g.zone[5][2];
  }
};

// A seam builder's answer: its seam, a cut at X when it found without a
// seam, or nothing (false: try the next).
typedef int (*SEAM_BUILDER)(sdk_instance*, CHOP_OUTLINE*, int16_t, int16_t, int16_t, int16_t, uint8_t*, CHOP_SEAM**);

int run_builder(DISPATCH& d, SEAM_BUILDER builder, bool cut_when_found, bool* decided) {
  uint8_t found = 0;
  CHOP_SEAM* seam = nullptr;
  int status = builder(d.instance, d.first, d.L, d.B, d.W, d.H, &found, &seam);
  *decided = false;
  if (status != ENGINE_OK) return status;
  if (!found) return ENGINE_OK;
  *decided = true;
  if (seam) {
    d.result = seam;
    return ENGINE_OK;
  }
  if (cut_when_found) return d.cut(d.X);
  // Found but without a seam: decided stays true while the result is null, so callers that need a
  // seam test both.
  d.result = nullptr;
  return ENGINE_OK;
}

typedef uint8_t (*COLUMN_FINDER)(sdk_instance*, const CHOP_OUTLINE*, int16_t, int16_t, int16_t, int16_t, int16_t*);

bool column_of(DISPATCH& d, COLUMN_FINDER finder, int32_t* x) {
  int16_t column = 0;
  // When the finder fails, the caller's value is left alone; rule_W relies on this to carry x2
  // from one attempt to the next.
  if (!finder(d.instance, d.first, d.L, d.B, d.W, d.H, &column)) return false;
  *x = column;
  return true;
}

// One third in, moved right to the thinnest column when that lies further.
int32_t third_refined(DISPATCH& d, bool limit_to_55_percent) {
  int32_t x = d.L + d.W / 3;
  int16_t c = 0;
  int32_t thickness = 0;
  // The thinnest column is sought between 10 and 90 percent of the width. With L = 0 and W = 100
  // the start is 33; a thin column at 48 replaces it, one at 25 does not, and one at 60 does so
  // only without the 55 percent limit.
  if (char_shape_test_48(d.first, d.L, d.W, d.L + d.W / 10, d.L + d.W9, &c, &thickness) && x < c &&
      (!limit_to_55_percent || d.L + 0.55 * d.W > c))
    x = c;
  return x;
}

// Splits a blob read as 'n'. Outline count and proportions first pick a direct column or a
// builder; what they leave open goes to a 3 by 6 grid.
int rule_n(DISPATCH& d) {
  d.X = kNoSplitColumn;
  bool to_grid = false;
  if (d.N == 2) {
    const CHOP_OUTLINE* a = d.first;
    const CHOP_OUTLINE* b = d.first->next_outline;
    const CHOP_OUTLINE* wide = (b->box_right - b->box_left) > (a->box_right - a->box_left) ? b : a;
    const CHOP_OUTLINE* narrow = wide == a ? b : a;
    const int32_t h = (narrow->box_right - narrow->box_left) / 2;
    // The boxes share enough height to be side by side or nested, so the narrow outline is no mark
    // above the wide one and the grid decides.
    if (wide->box_top >= narrow->box_bottom + h) {
      to_grid = true;
    } else {
      int32_t x;
      if (d.T >= 186 && d.H > 120 && column_of(d, char_shape_test_29, &x)) return d.cut(x);
      if (d.N == 2 && d.T >= 186 && column_of(d, char_shape_test_30, &x)) return d.cut(x);
      const int32_t nl = narrow->box_left;
      // The cut goes to the side away from the mark. With L = 0 and R = 100, a mark from 10 to 20
      // gives max(80, 25) = 80, and one from 80 to 90 gives min(75, 20) = 20.
      d.X = nl - d.L < d.R - nl ? std::max<int32_t>((d.L + 4 * d.R) / 5, narrow->box_right + h)
                                : std::min<int32_t>(nl - h, (d.R + 4 * d.L) / 5);
    }
  } else if (d.N == 1 && d.H >= 150) {
    // A tall narrow blob gets a seam only from the builder. Without one X stays unset, and control
    // falls through to the grid.
    if (d.hw() >= 1.4) {
      bool decided = false;
      uint8_t found = 0;
      CHOP_SEAM* seam = nullptr;
      int status = char_shape_test_33(d.instance, d.first, d.L, d.B, d.W, d.H, &found, &seam);
      if (status != ENGINE_OK) return status;
      (void)decided;
      if (found && seam) {
        d.result = seam;
        return ENGINE_OK;
      }
    } else if (d.H >= d.W || d.hw() < 0.75) {
      to_grid = true;
    } else {
      int32_t x;
      if (column_of(d, char_shape_test_15, &x) || column_of(d, char_shape_test_12, &x)) d.X = x;
    }
  } else {
    to_grid = true;
  }
  // A finder that failed leaves X at the sentinel, which must not reach the cut.
  if (!to_grid && d.X != kNoSplitColumn) return d.cut(d.X);
  ZONE_GRID g = {};
  d.fill(&g, 3, 6);
  if (g.zone[5][0] <= d.Y9 && d.Y9 < g.zone[5][2]) {
    int16_t column = 0;
    CHOP_SEAM* seam = nullptr;
    uint8_t found = 0;
    int status = char_shape_test_53(d.instance, d.first, d.L, d.B, d.W, d.H, &column, &seam, &found);
    if (status != ENGINE_OK) return status;
    if (found && seam) {
      d.result = seam;
      return ENGINE_OK;
    }
    if (found) return d.cut(column);
    // Top ink heavy on the right and light on the left, but no position found: the cut goes two
    // fifths across, at 40 for L = 0 and R = 100.
    return d.cut((3 * d.L + 2 * d.R) / 5);
  }
  // Too little ink in the middle column, at the bottom or in the third row up, leaves the blob
  // uncut; otherwise it is halved.
  if (d.Y9 >= g.zone[2][1] || d.Y9 >= g.zone[0][1]) return d.none();
  return d.cut((d.L + d.R) / 2);
}

// Cuts a blob read as 'w' when it is clearly too wide, and otherwise checks a 12 by 5 grid for the
// pattern of one complete letter.
int rule_w(DISPATCH& d) {
  const double a = d.A;
  if (a > 1.3) {
    int32_t column = 0;
    if (char_shape_test_44(d.instance, d.first, d.L, d.B, d.W, d.H, &column)) return d.cut(column);
    if (char_shape_test_5(d.instance, d.first, d.L, d.B, d.W, d.H)) return d.cut(third_refined(d, false));
    int32_t x;
    if (column_of(d, char_shape_test_9, &x)) return d.cut(x);
    return d.none();
  }
  if (a > 1.15 && char_shape_test_5(d.instance, d.first, d.L, d.B, d.W, d.H)) return d.cut(third_refined(d, false));
  ZONE_GRID g = {};
  d.fill(&g, 12, 5);
  if (d.large_outlines(80) != 1) return d.none();
  auto z = [&](int r, int c) { return static_cast<int32_t>(g.zone[r][c]); };
  // Chooses the row in which the side openings are looked for: when the middle of the top row
  // outweighs its outer columns by more than half, the row below the top is used.
  const int r = z(4, 5) + z(4, 4) / 2 + z(4, 6) + z(4, 7) / 2 >
                        1.5 * (z(4, 0) + z(4, 1) + z(4, 2) + z(4, 9) + z(4, 10) + z(4, 11))
                    ? 3
                    : 4;
  const int32_t t = d.W / 24;
  // A whole letter has its two openings nearly free of ink in the chosen row, while the middle row
  // has ink in the same places. The right opening may lie one column further left. For W = 96 the
  // threshold is 4 pixels.
  if (z(r, 2) + z(r, 3) >= t || (z(r, 8) + z(r, 9) >= t && z(r, 8) + z(r, 7) >= t) || z(2, 2) + z(2, 3) <= t ||
      z(2, 8) + z(2, 9) <= t)
    return d.none();
  return d.mark(kSeamWholeCharacter);
}

// Two outlines, the second a small mark wholly above the first over its right
// half: an i's dot. A 'd' has none, so the blob is a letter joined to an 'i'.
bool dotted_right(const DISPATCH& d) {
  if (d.N != 2) return false;
  const CHOP_OUTLINE* a = d.first;
  const CHOP_OUTLINE* b = a->next_outline;
  // The outlines may come in either order; after the swap b is the one with the higher top.
  if (a->box_top > b->box_top) std::swap(a, b);
  const int32_t bw = b->box_right - b->box_left, bh = b->box_top - b->box_bottom;
  return a->box_bottom == d.B && b->box_bottom > a->box_top && 4 * bw < d.W && 4 * bh < d.H &&
         b->box_left + b->box_right > 2 * d.L + d.W;
}

// First tests a 3 by 8 grid for the shape of one 'd'. A blob with that shape is cut only on strong
// evidence and otherwise left whole; other blobs go to the builder and then to a finder.
int rule_d(DISPATCH& d) {
  ZONE_GRID g = {};
  d.fill(&g, 3, 8);
  auto z = [&](int r, int c) { return static_cast<int32_t>(g.zone[r][c]); };
  // Half the shorter side of a zone serves as the limit between empty and inked. For W = 96 and H
  // = 160 a zone is 32 by 20, so k is 10.
  const int32_t m = std::min(d.W / 3, d.H / 8), k = m / 2;
  bool bowl = false;
  if (z(3, 1) + z(2, 1) <= k && !dotted_right(d)) {
    // The upper left must be empty, which puts the top of the bowl in rows 4 and 5. If only the
    // topmost zone is empty there, the bowl is taken to be one row taller.
    const int32_t s = z(7, 0) + z(6, 0);
    int bar = -1, side = -1;
    if (s < k) {
      bar = 4;
      side = 2;
    } else if (!(s == k || z(7, 0) >= k)) {
      bar = 5;
      side = 3;
    }
    if (bar >= 0) {
      const int32_t b = (5 * d.W) / 12, v = (8 * d.H) / 24;
      // The bowl needs a top and a bottom bar in the middle column, both sides, and a stem in the
      // upper right. For W = 96 and H = 160 a bar takes 40 pixels and a side 53.
      bowl = z(bar, 1) + z(bar + 1, 1) >= b && z(0, 1) + z(1, 1) >= b && z(side, 0) + z(side + 1, 0) >= v &&
             z(side, 2) + z(side + 1, 2) >= v && z(6, 2) + z(7, 2) >= v;
    }
  }
  int32_t x2 = 0;
  if (bowl) {
    if (d.N == 2 && d.T > 200 && d.H > 140 && column_of(d, char_shape_test_29, &x2)) return d.cut(x2);
    if (d.N != 1) {
      // Three or more outlines, or a low blob, get no cut when the shape fits.
      if (d.N >= 3 || d.T < 201 || d.H < 141) return d.none();
      if (column_of(d, char_shape_test_30, &x2)) return d.cut(x2, false);
      return d.none();
    }
    int16_t column = 0;
    if (d.T > 200 && d.H > 140 && d.W > 0.95 * d.H && find_m_stroke_column(d.first, d.L, d.B, d.W, d.H, &column))
      return d.cut(column);
    return d.none();
  }
  int16_t column = 0;
  CHOP_SEAM* seam = nullptr;
  uint8_t found = 0;
  int status = char_shape_test_53(d.instance, d.first, d.L, d.B, d.W, d.H, &column, &seam, &found);
  if (status != ENGINE_OK) return status;
  if (found && seam) {
    d.result = seam;
    return ENGINE_OK;
  }
  if (found) return d.cut(column);
  if (d.T > 200 && d.H > 140 && column_of(d, char_shape_test_30, &x2)) return d.cut(x2, false);
  // Here the shape did not fit and nothing was found, so the answer is the marker and not a null
  // seam.
  return d.mark(kSeamNoRule);
}

// The tall-blob builders in turn: 32 (its seam only), then 33.
int tall_builders(DISPATCH& d, bool cut_when_33_found, bool* decided) {
  int status = run_builder(d, char_shape_test_32, false, decided);
  // A find without a seam from the first builder does not count, and the second then overwrites
  // the decision.
  if (status != ENGINE_OK || (*decided && d.result)) return status;
  return run_builder(d, char_shape_test_33, cut_when_33_found, decided);
}

int rule_h_upper(DISPATCH& d) {
  ZONE_GRID g = {};
  d.fill(&g, 7, 3);
  auto z = [&](int r, int c) { return static_cast<int32_t>(g.zone[r][c]); };
  const int32_t gl = std::min(d.W / 7, d.H / 3) / 2;
  // One complete 'H': ink in both outer columns of all three rows, a crossbar through the middle
  // row, and an empty centre above and below it. For W = 140 and H = 150 the limit is 10 pixels.
  if (z(0, 0) > gl && z(0, 3) < gl && z(0, 6) > gl && z(1, 0) > gl && z(1, 2) > gl && z(1, 3) > gl && z(1, 5) > gl &&
      z(1, 6) > gl && z(2, 0) > gl && z(2, 6) > gl && z(2, 3) < gl)
    return d.mark(kSeamWholeCharacter);
  // A wide, low blob without a crossbar at the centre is taken as two letters and halved.
  if (d.T <= 195 && d.B > 59 && z(1, 2) < gl && z(1, 3) == 0 && z(1, 6) == 0 && d.A > 1.3)
    return d.cut((d.L + d.R) / 2);
  bool decided = false;
  // The builders for tall blobs go first, and the column finders see only what these leave
  // undecided.
  if (d.H > 149 && d.hw() >= 1.4) {
    int status = tall_builders(d, true, &decided);
    if (status != ENGINE_OK || decided) return status;
  }
  int32_t x;
  if (column_of(d, char_shape_test_15, &x) || column_of(d, char_shape_test_18, &x)) return d.cut(x);
  int status = run_builder(d, char_shape_test_17, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  if (column_of(d, char_shape_test_19, &x)) return d.cut(x);
  return d.none();
}

// 17, then none: the end of the '&' and 'E' sequences.
int builder_or_none(DISPATCH& d, SEAM_BUILDER builder) {
  bool decided = false;
  int status = run_builder(d, builder, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  return d.none();
}

// Also used for an '8' that is tall but not narrow enough for rule_six.
int rule_ampersand_step2(DISPATCH& d) {
  bool decided = false;
  int status = run_builder(d, char_shape_test_34, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  int32_t x;
  if (column_of(d, char_shape_test_18, &x)) return d.cut(x);
  return builder_or_none(d, char_shape_test_17);
}

// More outlines mean fewer attempts: three or more go straight to builder 17, two take the middle
// sequence, and a single one tries a column and then the tall builders.
int rule_ampersand(DISPATCH& d) {
  if (d.N >= 3) return builder_or_none(d, char_shape_test_17);
  if (d.N == 2) return rule_ampersand_step2(d);
  int32_t x;
  if (column_of(d, char_shape_test_19, &x)) return d.cut(x);
  bool decided = false;
  int status = tall_builders(d, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  return d.none();
}

// Only tall blobs at least 1.4 times as high as wide, with at most two outlines, reach the
// builders. A narrow '8' comes here as well.
int rule_six(DISPATCH& d) {
  if (d.N > 2 || d.H < 150 || d.hw() < 1.4) return d.none();
  bool decided = false;
  int status = tall_builders(d, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  return d.none();
}

// The longest chain of attempts. Finders for special sizes come first, general ones later, and the
// grid is consulted last; x2 keeps the latest column found.
int rule_W(DISPATCH& d) {
  int32_t x2 = 0;
  bool found = false;
  if (d.T < 200 && d.H < 140 && d.N == 1 && d.W >= 2 * d.H) found = column_of(d, char_shape_test_8, &x2);
  if (!found) {
    if (d.N == 2 && d.T >= 201 && d.H >= 141 && d.H < d.W) found = column_of(d, char_shape_test_28, &x2);
    if (!found && d.W > 1.25 * d.H) {
      found = column_of(d, char_shape_test_11, &x2);
      if (!found && d.H > 150) found = column_of(d, char_shape_test_13, &x2);
    }
  }
  if (!found) {
    if (d.B <= 55 && d.T <= 199) {
      int16_t c = 0;
      found = char_shape_test_46(d.instance, d.first, d.L, d.B, d.W, d.H, &c);
      if (found) x2 = c;
    }
    if (!found && d.H > 149 && d.hw() >= 1.4) {
      bool decided = false;
      // Set before the builders run, so that they see the column carried so far.
      d.X = x2;
      int status = tall_builders(d, false, &decided);
      if (status != ENGINE_OK) return status;
      // Only a real seam ends the rule here; a find without one goes on to the common cut at x2.
      if (decided && d.result) return ENGINE_OK;
      found = decided;
    }
    if (!found && d.H > 140) found = column_of(d, char_shape_test_14, &x2);
  }
  if (found) return d.cut(x2);
  if (char_shape_test_5(d.instance, d.first, d.L, d.B, d.W, d.H)) return d.cut(third_refined(d, false));
  bool decided = false;
  d.X = x2;
  int status = run_builder(d, char_shape_test_27, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  if (column_of(d, char_shape_test_18, &x2)) return d.cut(x2);
  d.X = x2;
  status = run_builder(d, char_shape_test_17, true, &decided);
  if (status != ENGINE_OK || decided) return status;
  if (column_of(d, char_shape_test_9, &x2)) return d.cut(x2);
  if (d.N > 1 || !d.ninth_between_top_sides()) return d.none();
  int16_t column = 0;
  CHOP_SEAM* seam = nullptr;
  uint8_t right_found = 0;
  status = char_shape_test_53(d.instance, d.first, d.L, d.B, d.W, d.H, &column, &seam, &right_found);
  if (status != ENGINE_OK) return status;
  if (right_found && seam) {
    d.result = seam;
    return ENGINE_OK;
  }
  // The column from the search is not used; the cut goes two fifths across, at 80 for L = 0 and R
  // = 200.
  if (right_found) return d.cut((3 * d.L + 2 * d.R) / 5);
  return d.none();
}

// The 'M' and 'm' rule.
int rule_m(DISPATCH& d, bool upper_case) {
  // Finest grid of all the rules: 24 columns, joined in pairs into z2. Most tests read the 12
  // pairs, and g1 reads the single columns where more detail is needed.
  d.fill(&d.grid1, 24, 5);
  const int32_t t = d.W / 72;
  int32_t z2[5][12];
  for (int r = 0; r < 5; ++r)
    for (int c = 0; c < 12; ++c) z2[r][c] = d.grid1.zone[r][2 * c] + d.grid1.zone[r][2 * c + 1];
  auto z = [&](int r, int c) { return z2[r][c]; };
  auto g1 = [&](int r, int c) { return static_cast<int32_t>(d.grid1.zone[r][c]); };
  int32_t occupied_top = 0;
  for (int c = 0; c < 12; ++c) occupied_top += z(4, c) > t;
  int32_t gaps = 0, first_gap = -1;
  for (int c = 1; c < 12; ++c) {
    // A gap starts where the middle row changes from ink to blank. Ink in columns 0, 1, 5, 6, 10
    // and 11 gives two gaps, the first at column 2.
    if (z(2, c - 1) > t && z(2, c) <= t) {
      if (gaps++ == 0) first_gap = c;
    }
  }
  // A blank last column means that the final change was the end of the ink and not a gap between
  // strokes.
  if (z(2, 11) < t) --gaps;
  // Finds, among six columns, the one with the least ink in its bottom or top zone; on a tie the
  // first stays. It locates the opening of each half, whether this faces down or up.
  auto lowest_column = [&](int from) {
    int best = from;
    int32_t value = z(0, from);
    for (int c = from; c < from + 6; ++c) {
      for (int r : {0, 4}) {
        if (z(r, c) < value) {
          value = z(r, c);
          best = c;
        }
      }
    }
    return best;
  };
  const int cl = lowest_column(0), cr = lowest_column(6);
  const bool outer_top = g1(4, 21) + g1(4, 22) + g1(4, 23) != 0 && g1(4, 0) + g1(4, 1) + g1(4, 2) != 0;

  if (d.large_outlines(40) > 1) {
    if (d.N != 2) return d.mark(kSeamNoRule);
    // W / H is an integer quotient, so above 1 means at least twice as wide as high.
    if (d.T <= 199 && d.B > 59 && d.W / d.H > 1 && char_shape_test_42(d.instance, d.first, d.L, d.B, d.W, d.H)) {
      int16_t c = 0;
      int32_t thickness = 0;
      if (char_shape_test_48(d.first, d.L, d.W, d.L + d.W / 10, d.L + (4 * d.W) / 10, &c, &thickness))
        return d.cut(c);
    }
    int32_t x;
    if (column_of(d, char_shape_test_25, &x)) return d.cut(x);
    if (d.T <= 199 && d.B > 59 && d.A >= 1.5f && d.A < 2.0f && column_of(d, char_shape_test_43, &x)) return d.cut(x);
    return d.mark(kSeamNoRule);
  }

  // The state that the tests below hand on. kShared12 can lead to kShared13 and that to
  // kMiddleCut, and every failure leads to kFinders, so the two checks must run in this order.
  enum { kShared12, kShared13, kMiddleCut, kFinders } next = kFinders;
  if (upper_case) {
    // Legs at both bottom corners, little ink beside them, and a top open at the centre: one
    // complete 'M', left uncut.
    if (z(0, 0) + z(0, 1) > t && z(0, 2) + z(0, 3) < 2 * t && z(0, 8) + z(0, 9) < 2 * t && z(0, 10) + z(0, 11) > t &&
        z(4, 0) + z(4, 1) > t && z(4, 5) + z(4, 6) < t && z(4, 10) + z(4, 11) > t)
      return d.none();
    bool decided_step = false;
    if (gaps == 1) {
      if (first_gap <= 5) {
        // One gap in the left half and a blank column right of the centre: the narrower part is on
        // the left, so the cut goes one third across. The branch below is the mirror image and
        // cuts at two thirds.
        if (((z(0, 7) < t && z(4, 7) < t) || (z(0, 8) < t && z(4, 8) < t)) && outer_top)
          return d.cut((2 * d.L + d.R) / 3);
        next = kShared12;
        decided_step = true;
      } else if (((z(0, 3) < t && z(4, 3) < t) || (z(0, 4) < t && z(4, 4) < t)) && outer_top) {
        return d.cut((d.L + 2 * d.R) / 3);
      }
    }
    if (!decided_step) next = z(0, cr) < t && z(1, cr) < t ? kShared13 : kFinders;
  } else {
    // One complete 'm' has ink along the whole top, two gaps in the middle row and clear openings
    // at the quarter columns of the bottom row.
    if (gaps == 2 && occupied_top == 12 && g1(0, 5) + g1(0, 6) < t && g1(0, 17) + g1(0, 18) < t) {
      int16_t outcome = 0;
      if (char_shape_test_1(d.instance, d.first, d.L, d.B, d.W, d.H, 0, &outcome)) return d.none();
      if (outcome == 4 && d.ninth_between_top_sides()) return d.cut((3 * d.L + 2 * d.R) / 5);
      return d.mark(kSeamNoRule);
    }
    // The left half is open below and closed above, the right half the other way round, like an
    // 'n' next to a 'u'. Such a pair is cut in the middle.
    if (z(0, cl) < t && z(1, cl) < t && z(2, cl) < t && z(4, cl) > t && z(0, cr) > t && z(2, cr) < t &&
        z(3, cr) < t && z(4, cr) < t)
      next = kMiddleCut;
    else
      next = kShared12;
  }
  if (next == kShared12) next = z(0, cr) >= t || z(1, cr) >= t ? kFinders : kShared13;
  if (next == kShared13)
    next = z(2, cr) < t && z(4, cr) > t && z(0, cl) > t && z(2, cl) < t && z(3, cl) < t && z(4, cl) < t ? kMiddleCut
                                                                                                          : kFinders;
  if (next == kMiddleCut) {
    // Starts at the centre, then moves out of a stroke if the centre falls into one at half
    // height.
    int32_t x = (d.L + d.R) / 2;
    const int32_t y = d.B + d.H / 2;
    int32_t kept[8];
    int32_t count = 0;
    for (const CHOP_OUTLINE* o = d.first; o; o = o->next_outline) {
      const EDGE_POINT* p = o->first_point;
      do {
        const EDGE_POINT* q = p->next_point;
        // The range is open at its lower end, so a vertex on the line is counted for one of its
        // two edges when the ring passes through.
        if (std::min(p->y, q->y) < y && y <= std::max(p->y, q->y)) {
          if (count < 8) kept[count] = (p->x + q->x) / 2;
          ++count;
        }
        p = q;
      } while (p != o->first_point);
      if (count == 6 || count == 8) {
        int32_t c[8];
        std::copy(kept, kept + count, c);
        sort_values(c, c + count);
        // Eight crossings are four strokes. If the centre hits the second or third, the cut moves
        // between them: for 70 and 90 it goes to 80.
        if (count == 8 && ((c[4] <= x && x <= c[5]) || (c[2] <= x && x <= c[3])))
          x = (c[4] + c[3]) / 2;
        else if (count == 6 && c[2] <= x && x <= c[3])
          x = (c[1] + 4 * c[2]) / 5;
      }
    }
    return d.cut(x);
  }

  // The finders.
  if (upper_case && char_shape_test_2(d.instance, d.first, d.L, d.B, d.W, d.H)) return d.none();
  int16_t outcome = 0;
  if (char_shape_test_1(d.instance, d.first, d.L, d.B, d.W, d.H, 1, &outcome)) return d.none();
  int32_t x;
  if (outcome == 4) {
    if (d.T > 200 && d.H > 140 && d.H < d.W && static_cast<double>(d.A) <= 1.4 &&
        column_of(d, char_shape_test_39, &x))
      return d.cut(x);
    if (d.ninth_between_top_sides()) {
      int16_t column = 0;
      // Two fifths across is the fallback, and is used directly when there is more than one
      // outline.
      if (d.N > 1 || !find_m_stroke_column(d.first, d.L, d.B, d.W, d.H, &column)) column = static_cast<int16_t>((3 * d.L + 2 * d.R) / 5);
      return d.cut(column);
    }
    if (column_of(d, char_shape_test_41, &x)) return d.cut(x);
    return d.mark(kSeamNoRule);
  }
  const double a = static_cast<double>(d.A);
  // From here the top line and the proportions choose the finders. Blobs with their top above 200
  // are sorted by width over height; lower ones by their own height.
  if (d.T > 199) {
    if (d.T != 200) {
      bool narrow = d.H < 141;
      if (!narrow && d.A >= 1.5f) {
        if (column_of(d, char_shape_test_35, &x) || (d.N == 2 && column_of(d, char_shape_test_37, &x)) ||
            column_of(d, char_shape_test_9, &x))
          return d.cut(x);
      } else if (!narrow && a >= 1.2 && a < 1.5) {
        if (column_of(d, char_shape_test_38, &x) || (d.N == 1 && column_of(d, char_shape_test_26, &x)) ||
            (d.N == 2 && column_of(d, char_shape_test_25, &x)))
          return d.cut(x);
      } else if (narrow || a < 1.2) {
        // Covers every blob under 141 high too, so those skip both finders and go on to the last
        // resort.
        const bool small = d.T <= 220 || d.H <= 150 || d.W <= 150 || d.W >= 1.05 * d.H || a < 0.9;
        if (!small) {
          int16_t c = 0;
          if (char_shape_test_49(d.instance, d.first, d.L, d.B, d.W, d.H, &c)) return d.cut(c);
          if (column_of(d, char_shape_test_23, &x)) return d.cut(x);
        }
      }
    }
  } else if (d.H > 139) {
    if (d.B <= 55 && d.H >= 151 && d.W > 1.75 * d.H) {
      int16_t c = 0;
      if (char_shape_test_46(d.instance, d.first, d.L, d.B, d.W, d.H, &c)) return d.cut(c);
    }
  } else if (d.A >= 1.5f) {
    int32_t count = 0, lo = 0, hi = 0;
    int16_t c = 0;
    int32_t thickness = 0;
    if (char_shape_test_6(d.instance, d.first, d.L, d.B, d.W, d.H, &count, &lo, &hi) &&
        char_shape_test_48(d.first, d.L, d.W, d.L + d.W / 10, d.L + d.W9, &c, &thickness))
      return d.cut(c);
    if (column_of(d, char_shape_test_7, &x) || column_of(d, char_shape_test_24, &x) ||
        column_of(d, char_shape_test_8, &x) || column_of(d, char_shape_test_22, &x))
      return d.cut(x);
  }
  // Last: the thinnest column of a tall wide blob, or the seam of three
  // strokes.
  if (d.H < 151 || d.T < 221) return d.mark(kSeamNoRule);
  if (a >= 1.2) {
    int16_t c = 0;
    int32_t thickness = 0;
    // The thinnest column is accepted only while its ink is at most a fortieth of the height, 5
    // for H = 200.
    if (char_shape_test_48(d.first, d.L, d.W, d.L + d.W / 10, d.L + d.W9, &c, &thickness) &&
        !(d.H / 40 < thickness))
      return d.cut(c);
  }
  uint8_t found = 0;
  CHOP_SEAM* seam = nullptr;
  int status = char_shape_test_10(d.instance, d.first, d.L, d.B, d.W, d.H, &found, &seam);
  if (status != ENGINE_OK) return status;
  if (found && seam) {
    d.result = seam;
    return ENGINE_OK;
  }
  return d.mark(kSeamNoRule);
}

// The second byte is read only after the first has matched, so an empty string is not read past
// its end.
bool single_byte(const char* character, char c) { return character[0] == c && character[1] == 0; }

}  // namespace

// The histogram for outside callers. It works without tables, and adds to what the grid already
// holds.
void add_zone_histogram(ZONE_GRID* grid, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width,
                        int16_t height, int32_t columns, int32_t rows) {
  histogram_outline(grid, nullptr, outline, left, bottom, width, height, columns, rows);
}

// The result is written only when the status is ENGINE_OK. It may then be null, a marker or a
// seam, and callers must tell these apart before they use it.
int chop_by_character_rules(sdk_instance* instance, CHOP_BLOB* blob, const char* character, int32_t,
                            CHOP_SEAM** result) {
  if (!instance || !blob || !character || !result) return VK_ERR_INVALID_PARAMETER;
  // A blob without outlines has nothing to measure, so it is answered before the box is taken.
  if (!blob->first_outline) {
    *result = nullptr;
    return ENGINE_OK;
  }
  DISPATCH d = {};
  d.instance = instance;
  d.blob = blob;
  d.first = blob->first_outline;
  TPOINT top_left, bottom_right;
  blob_bounding_box(blob, &top_left, &bottom_right);
  d.L = top_left.x;
  d.T = top_left.y;
  d.R = bottom_right.x;
  d.B = bottom_right.y;
  // Edges at 10 and 109 give a width of 100.
  d.W = static_cast<int16_t>(d.R - d.L + 1);
  d.H = static_cast<int16_t>(d.T - d.B + 1);
  d.A = static_cast<float>(d.W) / static_cast<float>(d.H);
  for (const CHOP_OUTLINE* o = d.first; o; o = o->next_outline) ++d.N;
  d.Y9 = d.W / 9;
  d.W9 = (9 * d.W) / 10;
  int status;
  const unsigned char code = static_cast<unsigned char>(character[0]);
  const bool one_byte = character[0] != 0 && character[1] == 0;
  int32_t x;
  // Clearing bit 0x20 folds 'm' onto 'M'; the one-byte test keeps longer UTF-8 characters out.
  if (one_byte && (code & ~0x20u) == 'M') {
    status = rule_m(d, code == 'M');
  } else if (single_byte(character, 'n')) {
    status = rule_n(d);
  } else if (single_byte(character, 'w')) {
    status = rule_w(d);
  } else if (single_byte(character, 'd')) {
    status = rule_d(d);
  } else if (single_byte(character, 'b')) {
    if (d.N >= 3 || d.H < 150 || d.hw() < 1.4) {
      status = d.none();
    } else {
      bool decided = false;
      status = run_builder(d, char_shape_test_32, false, &decided);
      // The second builder runs unless the first gave a seam, and a find without a seam ends here
      // as no cut.
      if (status == ENGINE_OK && !(decided && d.result)) status = run_builder(d, char_shape_test_33, false, &decided);
      if (status == ENGINE_OK && !d.result) status = d.none();
    }
  } else if (single_byte(character, 'L')) {
    ZONE_GRID g = {};
    d.fill(&g, 3, 3);
    const int32_t gl = std::min(d.W / 3, d.H / 3) / 2;
    // One complete 'L' has ink along the bottom left and middle, and little to the right of the
    // stem in the two upper rows.
    const bool whole = g.zone[0][0] > gl && g.zone[0][1] > gl && g.zone[1][1] + g.zone[1][2] < gl &&
                       g.zone[2][1] + g.zone[2][2] < gl;
    status = whole ? d.mark(kSeamWholeCharacter) : d.none();
  } else if (single_byte(character, 'H')) {
    status = rule_h_upper(d);
  } else if (single_byte(character, 'R')) {
    status = d.H < 150 || d.hw() < 1.4 ? d.none() : builder_or_none(d, char_shape_test_33);
  } else if (single_byte(character, 'E')) {
    bool decided = false;
    status = ENGINE_OK;
    if (d.H >= 150 && d.hw() >= 1.4) status = run_builder(d, char_shape_test_33, true, &decided);
    if (status == ENGINE_OK && !decided) status = builder_or_none(d, char_shape_test_17);
  } else if (single_byte(character, 'e') || single_byte(character, 'a')) {
    const bool is_e = character[0] == 'e';
    // An 'a' stays within the x-height (y = 192 here); ink a quarter of it
    // higher is a taller letter joined to it (a t's stem and an i's dot), so
    // the blob is not judged whole.
    if (!is_e && (d.A >= 1.5f || d.T > 192 + 32)) {
      status = d.none();
    } else {
      const int32_t limit = static_cast<int16_t>((d.W * d.H) / (is_e ? 60 : 30));
      int32_t count = 0;
      for (const CHOP_OUTLINE* o = d.first; o; o = o->next_outline) {
        // Small specks and an outline that fills the whole box are not holes.
        if ((o->box_right - o->box_left) * (o->box_top - o->box_bottom) <= limit || d.whole_box(o)) continue;
        // The hole of an 'e' starts above the lowest third, that of an 'a' within it: for B = 0
        // and H = 120 the limit is 40. Exactly one such outline marks the blob as whole.
        if (is_e ? o->box_bottom > d.B + d.H / 3 : o->box_bottom < d.B + d.H / 3) ++count;
      }
      status = count == 1 ? d.mark(kSeamWholeCharacter) : d.none();
    }
  } else if (single_byte(character, 'N')) {
    int16_t column = 0;
    // The thin-column search is limited to 55 percent of the width here, so the cut stays near the
    // left third.
    if (char_shape_test_5(instance, d.first, d.L, d.B, d.W, d.H))
      status = d.cut(third_refined(d, true));
    else if (column_of(d, char_shape_test_15, &x))
      status = d.cut(x);
    else if (d.N == 1 && d.W >= d.H && d.H >= 140 && find_n_stroke_column(d.first, d.L, d.B, d.W, d.H, &column))
      status = d.cut(column);
    else
      status = d.mark(kSeamNoRule);
  } else if (single_byte(character, 'h')) {
    if (char_shape_test_54(instance, d.first, d.L, d.B, d.W, d.H)) {
      status = d.none();
    } else if (d.N <= 2 && d.H > 149 && d.hw() >= 1.4) {
      bool decided = false;
      status = tall_builders(d, false, &decided);
      if (status == ENGINE_OK && !decided) status = d.mark(kSeamNoRule);
    } else {
      status = d.mark(kSeamNoRule);
    }
  } else if (single_byte(character, 'W')) {
    status = rule_W(d);
  } else if (single_byte(character, '6')) {
    status = rule_six(d);
  } else if (single_byte(character, '8')) {
    // The tall narrow case goes to the builders; one merely higher than wide takes the middle part
    // of the ampersand sequence.
    if (d.N <= 2 && d.H >= 150 && d.hw() >= 1.4)
      status = rule_six(d);
    else if (d.N <= 2 && d.H >= 150 && d.W < d.H)
      status = rule_ampersand_step2(d);
    else
      status = d.none();
  } else if (single_byte(character, '&')) {
    status = rule_ampersand(d);
  } else if (single_byte(character, 'f')) {
    status = d.N == 1 && column_of(d, char_shape_test_21, &x) ? d.cut(x) : d.none();
  } else if (single_byte(character, 'J')) {
    status = d.N == 2 && column_of(d, char_shape_test_20, &x) ? d.cut(x) : d.none();
  } else if (!instance->wide_script && (strcmp(character, "\xEF\xAC\x81") == 0 || strcmp(character, "\xEF\xAC\x82") == 0)) {
    // The fi and fl ligatures: two stems under one bar.
    status = d.W > 1.25 * d.H && column_of(d, char_shape_test_11, &x) ? d.cut(x) : d.mark(kSeamNoRule);
  } else {
    // No rule: nothing to cut here (a cut at column 0 would only insert
    // points into a blob that happens to straddle it).
    status = d.none();
  }
  if (status == ENGINE_OK) *result = d.result;
  else if (d.result && !is_seam_marker(d.result)) release_seam(d.result);
  return status;
}

// Answers 1 when the centre column meets the first outline exactly twice and the upper crossing
// lies well below the top, as in the dip between joined letters. With B = 60 and H = 100 a
// crossing at 140 leaves 20 and passes; one at 150 leaves 10 and fails.
uint8_t n_middle_column_test(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H) {
  if (!first || !first->first_point) return 0;
  const int32_t xc = L + W / 2;
  int32_t ys[17];
  int32_t n = 0;
  const EDGE_POINT* p = first->first_point;
  do {
    const EDGE_POINT* q = p->next_point;
    // Half-open in both directions: a vertex on the column counts once, and an upright edge is
    // excluded, so the division below has no zero divisor.
    if ((p->x <= xc && xc < q->x) || (q->x < xc && xc <= p->x)) {
      // More than 16 crossings end the test before the array can overflow.
      if (n == 16) return 0;
      ys[n++] = static_cast<int32_t>(p->y + int64_t{xc - p->x} * (q->y - p->y) / (q->x - p->x));
    }
    p = q;
  } while (p != first->first_point);
  if (n != 2) return 0;
  const int32_t u = std::max(ys[0], ys[1]);
  const int32_t g = B + H - u;
  // A shallow dip still passes if the crossing itself is above 194, or if the blob reaches above
  // 199 and the dip is at least 13 percent of the height.
  if (g < (18 * H) / 100) return u > 194 || (B + H > 199 && g >= (13 * H) / 100);
  return 1;
}

bool n_split_allowed(sdk_instance*, const CHOP_BLOB* blob) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  return n_middle_column_test(blob->first_outline, tl.x, br.y, static_cast<int16_t>(br.x - tl.x + 1),
                              static_cast<int16_t>(tl.y - br.y + 1)) == 1;
}

// Answers 1 for the shape of a 'q': near the bottom only one stroke, at the right, and a closed
// bowl above it.
uint8_t q_tail_test(const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H) {
  int32_t outlines = 0;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) ++outlines;
  if (outlines > 2 || outlines == 0) return 0;
  for (int32_t y : {B + (13 * H) / 100, B + (22 * H) / 100}) {
    int32_t xs[16];
    int32_t n = 0;
    for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
      if (!((p->y <= y && y < q->y) || (q->y < y && y <= p->y))) return;
      // Crossings beyond the array are counted but not stored, so the exact count tests below
      // still reject them.
      if (n < 16) xs[n] = static_cast<int32_t>(p->x + int64_t{q->x - p->x} * (y - p->y) / (q->y - p->y));
      ++n;
    });
    // With L = 0, W = 90, B = 0 and H = 100, the lines at 13 and 22 must each meet one stroke,
    // with both edges at 60 or further right.
    if (n != 2 || std::min(xs[0], xs[1]) < L + (2 * W) / 3) return 0;
  }
  const int32_t x = L + W / 2;
  int32_t ys[16];
  int32_t n = 0;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
    if (!((p->x <= x && x < q->x) || (q->x < x && x <= p->x))) return;
    if (n < 16) ys[n] = static_cast<int32_t>(p->y + int64_t{q->y - p->y} * (x - p->x) / (q->x - p->x));
    ++n;
  });
  if (n != 4) return 0;
  sort_values(ys, ys + 4);
  // The bowl's underside at the centre must be more than a quarter of the height above the bottom,
  // which leaves room for the tail.
  return ys[0] - B > H / 4;
}

bool looks_like_q(sdk_instance*, const CHOP_BLOB* blob) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  return q_tail_test(blob->first_outline, tl.x, br.y, static_cast<int16_t>(br.x - tl.x + 1),
                     static_cast<int16_t>(tl.y - br.y + 1)) == 1;
}

int find_m_seam_after_cut(sdk_instance* instance, CHOP_BLOB* blob, const char*, int32_t, const int32_t* end_y,
                          CHOP_SEAM** result) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  const int32_t ym = (tl.y + br.y) / 2;
  int32_t x;
  // Only the first end point is read. Above the middle it puts the cut at 29 percent of the width,
  // below it at half: 58 or 100 for a box from 0 to 200. Exactly on the middle, no cut is tried.
  if (end_y[0] > ym)
    x = tl.x + (29 * (br.x - tl.x)) / 100;
  else if (end_y[0] < ym)
    x = (tl.x + br.x) / 2;
  else {
    *result = kSeamNoRule;
    return ENGINE_OK;
  }
  return column_seam_search(instance, blob, static_cast<int16_t>(x), true, result);
}

int find_m_seam_for_n_i(sdk_instance* instance, CHOP_BLOB* blob, const char*, const char*, const char*,
                        const int32_t* end_x, const int32_t* end_y, CHOP_SEAM** result) {
  TPOINT tl, br;
  blob_bounding_box(blob, &tl, &br);
  const int32_t ym = (tl.y + br.y) / 2, xm = (tl.x + br.x) / 2;
  // The first end point must lie both above and to the right of the box centre; otherwise the
  // marker is returned. The cut then goes at 35 percent, at 70 for a box from 0 to 200.
  if (ym >= end_y[0] || xm >= end_x[0]) {
    *result = kSeamNoRule;
    return ENGINE_OK;
  }
  return column_seam_search(instance, blob, static_cast<int16_t>(tl.x + (35 * (br.x - tl.x)) / 100), true, result);
}
