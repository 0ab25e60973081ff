// The right-part split finder of 'n', 'd' and 'W' and its companions for
// blobs of two or three outlines: a mark on top, a second outline, or
// strokes in the right half standing apart from the rest.
#include <math.h>
#include <stdlib.h>

#include <algorithm>
#include <vector>

#include "Engine/sdk_instance.h"
#include "wordrec/seam_search.h"
#include "wordrec/edge_steps.h"
#include "wordrec/split_finders.h"

namespace {

// Length of the per-column counters in char_shape_test_53. Wider blobs leave before the counters
// are used, which keeps an index below W in range.
constexpr int32_t kSampledColumns = 1500;

// Box edges are inclusive, so the top row of a blob is B + H - 1.
bool reaches_top(const CHOP_OUTLINE* o, int16_t B, int16_t H) { return o->box_top == B + H - 1; }

// Crossings of y over every outline, in walk order: the first `capacity`
// kept, all counted.
int32_t row_crossings(const CHOP_OUTLINE* first, int32_t y, int32_t capacity, int32_t* xs) {
  int32_t n = 0;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
    if (!crosses_upper_closed(p->y, q->y, y)) return;
    // Only the store is bounded. A result above capacity tells callers there were too many
    // crossings, capacity 0 just counts, and entries past the returned count stay unset.
    if (n < capacity) xs[n] = x_at_row(p, y);
    ++n;
  });
  return n;
}

// Cases A (the outline lies in the first part: cut right of it) and B.
struct SIDE_CUT {
  bool case_a;
  // Column of the cut, in the middle of a gap between two strokes.
  int32_t m;
};

// Needs c sorted: the six crossings are then three strokes, c[0]-c[1], c[2]-c[3] and c[4]-c[5].
// With c = 10, 15, 30, 35, 60, 65, an outline over 15..30 lies in the first two strokes and is cut
// at 47; one over 35..60 lies in the last two and is cut at 22. The first case wins if both hold.
bool side_of(const int32_t c[6], const CHOP_OUTLINE* o, SIDE_CUT* out) {
  if (c[0] < o->box_left && o->box_right < c[3]) {
    *out = {true, (c[3] + c[4]) / 2};
    return true;
  }
  if (c[2] < o->box_left && o->box_right < c[5]) {
    *out = {false, (c[1] + c[2]) / 2};
    return true;
  }
  return false;
}

// Lowest crossing of the column and the nearest point on the cut's side.
void column_low_and_neighbour(const CHOP_OUTLINE* first, int16_t L, int16_t W, const SIDE_CUT& cut, int32_t* tmin,
                              int32_t* q) {
  *tmin = 99999;
  *q = cut.case_a ? L - 100 : L + W + 100;
  // If nothing crosses the cut, tmin stays 99999. That passes the "joined high or not at all"
  // check of char_shape_test_50 but fails the "joined low" checks of the other two finders.
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
    if (crosses_column(p, n, cut.m)) *tmin = std::min(*tmin, y_at_column(p, cut.m));
    if (cut.case_a && p->x < cut.m) *q = std::max<int32_t>(*q, p->x);
    if (!cut.case_a && p->x > cut.m) *q = std::min<int32_t>(*q, p->x);
  });
}

// Moves the cut from the middle of the gap to one column past the nearest outline point. A null
// column asks for the verdict alone.
uint8_t write_beside(int16_t* column, const SIDE_CUT& cut, int32_t q) {
  if (column) *column = static_cast<int16_t>(cut.case_a ? q + 1 : q - 1);
  return 1;
}

}  // namespace

uint8_t char_shape_test_50(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (outline_count(first) != 2) return 0;
  int32_t c[6];
  if (row_crossings(first, B + H / 3, 6, c) != 6) return 0;
  sort_values(c, c + 6);
  // Takes the outline whose box does not reach the bottom, such as a loop's inner edge; if the
  // first one does reach it, the second is used.
  const CHOP_OUTLINE* s = first->box_bottom != B ? first : first->next_outline;
  const int32_t hs = s->box_top - s->box_bottom + 1, ws = s->box_right - s->box_left + 1;
  if (0.5 * hs > ws || 0.25 * H > hs) return 0;
  SIDE_CUT cut;
  if (!side_of(c, s, &cut)) return 0;
  int32_t tmin, q;
  column_low_and_neighbour(first, L, W, cut, &tmin, &q);
  // The parts may join at the cut only above mid-height. With B = 0 and H = 80, a lowest crossing
  // at 40 is refused and one at 41 accepted.
  if (tmin <= B + H / 2) return 0;
  return write_beside(column, cut, q);
}

uint8_t char_shape_test_51(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  const int32_t outlines = outline_count(first);
  const CHOP_OUTLINE *full = nullptr, *p2 = nullptr, *r = nullptr;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    // The main outline must fill the whole blob box; the others are taken as inner ones. With more
    // than three outlines r is overwritten, but the count check below rejects those blobs.
    if (o->box_left == L && o->box_bottom == B && o->box_top == B + H - 1 && o->box_right == L + W - 1 && !full)
      full = o;
    else if (!p2)
      p2 = o;
    else
      r = o;
  }
  if (outlines < 2 || outlines > 3 || !full || !p2 || (outlines == 3 && !r)) return 0;
  auto area = [](const CHOP_OUTLINE* o) {
    return (o->box_top - o->box_bottom + 1) * (o->box_right - o->box_left + 1);
  };
  if (r) {
    const int32_t overlap = std::min(p2->box_right, r->box_right) - std::max(p2->box_left, r->box_left);
    const int32_t narrower = std::min(p2->box_right - p2->box_left + 1, r->box_right - r->box_left + 1);
    if (area(r) >= area(p2)) p2 = r;
    // Two inner outlines must sit one above the other. Boxes 10..29 and 12..31 overlap by 17
    // against a needed 0.8 * 20 = 16, so they pass; the larger then stands for both.
    if (overlap < 0.8 * narrower) return 0;
  }
  // Set when the inner outline lies wholly in the middle third. The row at H / 3 then runs beneath
  // it and must meet just two strokes, and a lower height is accepted for it.
  bool mid_band = false;
  if (p2->box_top < B + (2 * H) / 3) mid_band = p2->box_bottom > B + H / 3;
  int32_t c[6];
  if (row_crossings(first, (p2->box_top + p2->box_bottom) / 2, 6, c) != 6) return 0;
  int32_t unused[1];
  const int32_t k = row_crossings(first, B + H / 3, 0, unused);
  if (mid_band && k != 4) return 0;
  sort_values(c, c + 6);
  const int32_t hp = p2->box_top - p2->box_bottom + 1, wp = p2->box_right - p2->box_left + 1;
  if (wp < 0.5 * hp || hp < (mid_band ? 0.1 : 0.15) * H) return 0;
  SIDE_CUT cut;
  if (!side_of(c, p2, &cut)) return 0;
  int32_t tmin, q;
  column_low_and_neighbour(first, L, W, cut, &tmin, &q);
  const int32_t yq = B + H / 4;
  // Columns around the cut to search for the thinnest join, never starting left of the inner
  // outline's right edge. The upper end is exclusive.
  const int32_t lo = std::max<int32_t>(p2->box_right, cut.m - 21), hi = std::min<int32_t>(L + W, cut.m + 19);
  if (outlines == 2 && lo < hi) {
    const int32_t span = hi - lo;
    std::vector<int32_t> left_count(span, 0), right_count(span, 0), left_y(span, 0), right_y(span, 0);
    for_each_edge(full, [&](const EDGE_POINT* p, const EDGE_POINT* n) {
      if (p->step_x == 0) return;
      // The half-open range counts a point shared by two steps going the same way once, which the
      // "exactly one" test below depends on.
      for (int32_t x = std::max<int32_t>(std::min(p->x, n->x), lo); x < std::min<int32_t>(std::max(p->x, n->x), hi);
           ++x) {
        const int32_t i = x - lo;
        const int32_t y = y_at_column(p, x);
        if (p->step_x < 0) {
          if (left_count[i]++ == 0) left_y[i] = y;
        } else if (right_count[i]++ == 0) {
          right_y[i] = y;
        }
      }
    });
    int32_t thin = -1, thin_gap = 0;
    for (int32_t i = 0; i < span; ++i) {
      // One leftward and one rightward step mean a single stroke in this column, and the distance
      // between them is its thickness. On equal thickness the leftmost column stays.
      if (left_count[i] != 1 || right_count[i] != 1) continue;
      const int32_t gap = left_y[i] - right_y[i];
      if (thin < 0 || gap < thin_gap) {
        thin = lo + i;
        thin_gap = gap;
      }
    }
    if (thin >= 0 && thin_gap > 0) {
      // The thinnest column is used only inside a gap next to the middle stroke: right of it the
      // cut goes one column further right, left of it one further left. Otherwise the plain cut
      // beside the nearest point follows.
      if (c[3] <= thin && thin < c[4]) {
        if (tmin >= yq) return 0;
        if (column) *column = static_cast<int16_t>(thin + 1);
        return 1;
      }
      if (c[1] <= thin && thin < c[2]) {
        if (tmin >= yq) return 0;
        if (column) *column = static_cast<int16_t>(thin - 1);
        return 1;
      }
    }
  }
  if (tmin >= yq) return 0;
  return write_beside(column, cut, q);
}

uint8_t char_shape_test_52(sdk_instance*, const CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                           int16_t* column) {
  if (outline_count(first) != 3) return 0;
  const CHOP_OUTLINE *mark = nullptr, *left = nullptr, *r = nullptr;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline)
    if (reaches_top(o, B, H)) mark = o;
  for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
    if (o == mark) continue;
    // Only one outline can be the left part; any other that is not the mark becomes r, wherever it
    // starts.
    if (o->box_left == L && !left)
      left = o;
    else
      r = o;
  }
  if (!mark || !left || !r) return 0;
  const int32_t hs = mark->box_top - mark->box_bottom + 1, ws = mark->box_right - mark->box_left + 1;
  // The mark must sit above the left part, in the right third, with neither side more than twice
  // the other: 8 by 16 passes, 7 by 16 fails. The remaining outline must lie within the middle
  // third.
  if (left->box_top > mark->box_bottom || abs(ws - hs) > std::min(ws, hs) || mark->box_left < L + (2 * W) / 3 ||
      r->box_top >= B + (2 * H) / 3 || r->box_bottom <= B + H / 3)
    return 0;
  const int32_t ym = (r->box_top + r->box_bottom) / 2;
  int32_t c[6], unused[1];
  if (row_crossings(first, ym, 6, c) != 6 || row_crossings(first, B + H / 3, 0, unused) != 4) return 0;
  // Has to run before the sort, since it tests the second and third crossings met on the walk, not
  // the second and third from the left.
  if (c[2] < L + (2 * W) / 3 || c[1] > L + W / 3) return 0;  // in walk order
  sort_values(c, c + 6);
  const int32_t hr = r->box_top - r->box_bottom + 1, wr = r->box_right - r->box_left + 1;
  if (0.5 * hr > wr || 0.1 * H > hr) return 0;
  SIDE_CUT cut;
  if (!side_of(c, r, &cut)) return 0;
  int32_t tmin, q;
  column_low_and_neighbour(first, L, W, cut, &tmin, &q);
  // The join at the cut must be in the bottom quarter, or between the inner outline's middle and
  // the mark. An uncrossed column (99999) fails both.
  if (!(tmin < B + H / 4 || (ym < tmin && tmin < mark->box_bottom))) return 0;
  return write_beside(column, cut, q);
}

// Chooses a method by outline count: a small mark on top, the finders above, a body with a
// separate piece, or the strokes of the right half. The return value is a status only; whether
// there is a cut is told by found, and a seam may come with it.
int char_shape_test_53(sdk_instance* instance, CHOP_OUTLINE* first, int16_t L, int16_t B, int16_t W, int16_t H,
                       int16_t* column, CHOP_SEAM** seam, uint8_t* found) {
  *found = 0;
  const int32_t n = outline_count(first);
  const int16_t default_column = static_cast<int16_t>(L + (2 * W) / 3);
  auto not_found = [&]() {
    *column = default_column;
    *found = 0;
    return ENGINE_OK;
  };
  auto found_at = [&](int32_t x) {
    *column = static_cast<int16_t>(x);
    *found = 1;
    return ENGINE_OK;
  };
  if (n >= 3) {
    if (H < W && n <= 4) {
      int32_t j = B - 100, tops = 0;
      const CHOP_OUTLINE* mark = nullptr;
      for (const CHOP_OUTLINE* o = first; o; o = o->next_outline) {
        if (reaches_top(o, B, H)) {
          ++tops;
          mark = o;
          continue;
        }
        // j becomes the highest point of the outlines that stay below the top, the level the mark
        // has to clear.
        for_each_edge(o, [&](const EDGE_POINT* p, const EDGE_POINT*) { j = std::max<int32_t>(j, p->y); });
      }
      // Exactly one outline may touch the top, and it must be small and clearly detached. With H =
      // 100 its bottom must be more than 5 above the rest and both box spans under 25.
      if (tops == 1 && mark->box_bottom > j + H / 20 &&
          std::max(mark->box_right - mark->box_left, mark->box_top - mark->box_bottom) < H / 4)
        return found_at(mark->box_left - 2);
    }
    if (n == 3 && (char_shape_test_51(instance, first, L, B, W, H, column) ||
                   char_shape_test_52(instance, first, L, B, W, H, column))) {
      *found = 1;
      return ENGINE_OK;
    }
    return not_found();
  }
  const CHOP_OUTLINE *body = nullptr, *piece = nullptr;
  if (n == 2) {
    // The body stands on the bottom without reaching the top, and the other outline is the piece.
    // Without such a body the two-outline finders decide, so from here on a set body implies
    // exactly two outlines.
    for (const CHOP_OUTLINE* o = first; o && !body; o = o->next_outline)
      if (o->box_bottom == B && !reaches_top(o, B, H)) body = o;
    piece = body == first ? first->next_outline : first;
    if (!body) {
      if (char_shape_test_50(instance, first, L, B, W, H, column) ||
          char_shape_test_51(instance, first, L, B, W, H, column)) {
        *found = 1;
        return ENGINE_OK;
      }
      return not_found();
    }
  }
  if (n == 0 || (n == 1 && B + H <= 184)) return not_found();
  // Leaves with found = 0 and column not written, unlike not_found, which stores the default
  // column.
  if (W > kSampledColumns - 1) return ENGINE_OK;
  const int32_t hb = body ? body->box_top - body->box_bottom : H;
  const int32_t y_hi = B + (2 * hb) / 3, y_mid = B + hb / 2, y_lo = B + hb / 3, g = L + W / 2;
  // Starting values outside the box mark "nothing seen". With no mid-height crossing k stays at L
  // + W + 100, so the default column lies left of k and the function ends without a cut.
  int32_t hi_x = L - 100, lo_max = L - 100, lo_min = L + W + 100, j = L - 100, k = L + W + 100;
  for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT* q) {
    if (p->x < g) return;
    if (p->y > y_hi) hi_x = std::max<int32_t>(hi_x, p->x);
    if (p->y < y_lo) {
      lo_max = std::max<int32_t>(lo_max, p->x);
      lo_min = std::min<int32_t>(lo_min, p->x);
    }
    if (p->step_y != 0 && crosses_upper_closed(p->y, q->y, y_mid)) {
      const int32_t x = x_at_row(p, y_mid);
      j = std::max(j, x);
      k = std::min(k, x);
    }
  });
  if (body) {
    int32_t c1[4], c2[4];
    const int32_t k1 = row_crossings(first, B + hb / 3, 4, c1), k2 = row_crossings(first, B + (2 * hb) / 3, 4, c2);
    // Wide counters: a column may gather many samples.
    std::vector<int32_t> lower(kSampledColumns, 0), upper(kSampledColumns, 0);
    for_each_blob_edge(first, [&](const EDGE_POINT* p, const EDGE_POINT*) {
      // Skipping vertical steps also skips empty ones, so length is never 0 in the divisions
      // below.
      if (p->step_x == 0) return;
      const float length = sqrtf(static_cast<float>(p->step_x * p->step_x + p->step_y * p->step_y));
      // Samples the step at unit distances, so a long step marks the columns it passes over and
      // not just its ends.
      for (int32_t s = 0; static_cast<float>(s) <= length; ++s) {
        const int32_t x = static_cast<int32_t>(s * p->step_x / length + p->x) - L;
        const int32_t y = static_cast<int32_t>(s * p->step_y / length + p->y);
        if (x < 0 || x >= kSampledColumns) continue;
        ++(y < y_mid ? lower : upper)[x];
      }
    });
    if (k1 == 4 || k2 == 4) {
      const int32_t piece_middle = (piece->box_left + piece->box_right) / 2 - L;
      // Looks for empty columns in the right half and cuts two columns before the first gap ends.
      // With W = 60 and columns 35..39 empty, first_end is 40 and the result L + 38. L - 100 means
      // no use: no gap, more than three, or one ending at or beyond the piece's middle.
      auto candidate = [&](const std::vector<int32_t>& counts) {
        int32_t gaps = 0, first_end = -1, start = -1;
        for (int32_t c = W / 2 + 1; c < W; ++c) {
          if (counts[c] == 0) {
            if (start < 0) start = c;
          } else if (start >= 0) {
            if (gaps++ == 0) first_end = c;
            start = -1;
          }
        }
        if (start >= 0 && gaps < 3) {
          if (gaps++ == 0) first_end = W;
        }
        if (gaps < 1 || gaps > 3 || first_end >= piece_middle) return L - 100;
        return L + first_end - 2;
      };
      const int32_t mu = candidate(upper), nl = candidate(lower);
      int32_t x = 0;
      bool lower_chosen = false, chosen = true;
      // Exactly one half must offer a gap. If both or neither do, the parts are not joined in just
      // one half, and the general method below takes over.
      if (mu > L && nl <= L)
        x = mu;
      else if (nl > L && mu <= L)
        x = nl, lower_chosen = true;
      else
        chosen = false;
      if (chosen) {
        // At most four crossings were stored even if more were counted, so the sort stops there.
        sort_values(c1, c1 + std::min(k1, 4));
        sort_values(c2, c2 + std::min(k2, 4));
        if (k1 == 4 && k2 == 4) {
          int32_t s = std::min(c1[2], c2[2]) - 2;
          // The gap column replaces the one beside the right stroke if it is less than a third of
          // the mean stroke width away: for widths 12 and 12 the limit is 24 / 6 = 4.
          if (x < s && s - x < ((c2[3] - c2[2]) + (c1[3] - c1[2])) / 6) s = x;
          if (piece->box_left < s) s = piece->box_left - 1;
          // The seam covers the half without the gap, where the strokes still join: the upper half
          // if the gap is in the lower one, and the reverse.
          const int32_t low = lower_chosen ? B + hb / 2 : B - 1, high = lower_chosen ? B + H : B + hb / 2;
          int status = build_column_seam(instance, first, static_cast<int16_t>(s), low, high, 1, seam);
          if (status != ENGINE_OK) return status;
          // A good status may still come without a seam; a plain column cut is given then.
          if (*seam) {
            *found = 1;
            return ENGINE_OK;
          }
          const int32_t m = c1[2] < c2[2] ? c1[2] : c2[2];
          return found_at(std::min(x, m - 2));
        }
        // Only the row with exactly four crossings is read, since the other may have left c[2]
        // unset.
        return found_at(std::min(x, (k1 == 4 ? c1[2] : c2[2]) - 2));
      }
    }
  }
  const int32_t n3 = (j - k) / 3;
  // Upper and lower thirds must not reach further right than the mid-height crossings by a third
  // of their span. With k = 40, j = 70, hi_x = 75, lo_max = 78 and lo_min = 44, the excesses 5 and
  // 8 are under 10 and the cut is 42 - 2 = 40.
  if (hi_x - j < n3 && lo_max - j < n3) return found_at((lo_min + k) / 2 - 2);
  *column = default_column;
  // Coinciding crossings give no stroke width to work with, and a default column left of the inner
  // crossing is not used as a cut.
  if (j == k || default_column < k) {
    *found = 0;
    return ENGINE_OK;
  }
  if (lo_min < k) return found_at((lo_min + k) / 2 - 2);
  int16_t mc = 0;
  int32_t thickness = 0;
  if (!char_shape_test_48(first, L, W, 2 * k - j, (k + j) / 2, &mc, &thickness)) {
    *found = 0;  // nothing thin between the crossings: no cut
    return ENGINE_OK;
  }
  if (mc == lo_min) return found_at(mc - 2);
  // A thick join, or one more than 5 columns from k, is trusted half: with mc = 40, k = 50 and
  // lo_min = 52 the cut moves to 46.
  if (thickness > 9 || abs(k - mc) > 5) return found_at((mc + lo_min) / 2);
  return found_at(mc);
}
