/*
 * Measures a character's polygonal outlines and turns them into a stroke weight score, a lean flag
 * and a stems flag. measure_style builds one box round the outlines, estimates the stroke width
 * from six scan lines across it, then lets long steep edges vote on stems and lean. A character
 * without stems can instead have its edges drawn into four margin profiles, from which the lean is
 * read. The stroke width comes first because the vote's length limit and the bold score both
 * depend on it. Status 1 means success throughout, and the scan-line lists are reused per thread.
 */
#include "ccmain/char_style.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"

namespace {
// A point stands for the edge that starts at its pos and ends at pos + vec, so visiting an
// outline's points visits its edges.
template <typename F>
void for_each_edge(const OUTLINE* outline, F f) {
  for_each_element<POLY_POINT>(outline->points, f);
}

// Every edge of an outline and its children, depth first.
template <typename F>
void for_each_edge_deep(const OUTLINE* outline, F f) {
  for_each_edge(outline, f);
  for_each_element<OUTLINE>(outline->children, [&](OUTLINE* child) { for_each_edge_deep(child, f); });
}

template <typename F>
void for_each_outline(const OUTLINE_LIST& outlines, F f) {
  for_each_element<OUTLINE>(outlines, f);
}

// The corners must fit in 16 bits, since the casts drop anything above that.
void widen(BOX16* box, int32_t left, int32_t bottom, int32_t right, int32_t top) {
  *box += BOX16(static_cast<int16_t>(left), static_cast<int16_t>(bottom), static_cast<int16_t>(right),
                static_cast<int16_t>(top));
}

bool valid(const int32_t* profile, int32_t i) { return profile[i] != -1; }

// A run of rows of one profile: its mean row and mean value (real means:
// a lean of one column in ten rows must read as 0.1).
struct PROFILE_RUN {
  int32_t start = 0, length = 0;
  double mean_row = 0, mean_value = 0;
};

// first may be the higher row, as when upper_run calls this, so the bounds are ordered before
// summing. The sums are 64-bit and the caller passes at least one row, which keeps the divisor
// above zero.
void finish_run(const int32_t* profile, int32_t first, int32_t last, PROFILE_RUN* run) {
  int32_t lo = std::min(first, last), hi = std::max(first, last);
  int64_t rows = 0, values = 0;
  for (int32_t r = lo; r <= hi; ++r) {
    rows += r;
    values += profile[r];
  }
  run->start = first;
  run->length = hi - lo + 1;
  run->mean_row = static_cast<double>(rows) / run->length;
  run->mean_value = static_cast<double>(values) / run->length;
}

// The first run of k valid rows scanning up from row k (runs start below
// n - k); without one, the last partial run examined.
bool lower_run(const int32_t* profile, int32_t n, int32_t k, PROFILE_RUN* run) {
  bool found = false;
  // With n = 40 and k = 8 a run may start at rows 8 to 31, which keeps its start away from both
  // ends of the character. A run that starts near row 31 can still reach past it.
  int32_t r = k;
  while (r < n - k) {
    if (!valid(profile, r)) {
      ++r;
      continue;
    }
    int32_t start = r, length = 0;
    while (r < n && valid(profile, r) && length < k) ++length, ++r;
    finish_run(profile, start, start + length - 1, run);
    found = true;
    if (length == k) break;
  }
  return found;
}

// The first run of k valid rows scanning down from row n - k - 1 (runs
// start at or above row k).
bool upper_run(const int32_t* profile, int32_t n, int32_t k, PROFILE_RUN* run) {
  bool found = false;
  int32_t r = n - k - 1;
  while (r >= k) {
    if (!valid(profile, r)) {
      --r;
      continue;
    }
    int32_t start = r, length = 0;
    while (r >= 0 && valid(profile, r) && length < k) ++length, --r;
    finish_run(profile, start, start - length + 1, run);
    found = true;
    if (length == k) break;
  }
  return found;
}

struct PROFILE_LINE {
  bool is_line = false;
  double shift = 0;     // upper mean value - lower mean value
  double distance = 0;  // upper mean row - lower mean row
};

// Draws a straight line through the mean points of the lower and the upper run, then counts the
// valid rows that stray from it. shift and distance are filled in even when the rows turn out not
// to form a line.
PROFILE_LINE fit_profile_line(const int32_t* profile, int32_t n, int32_t k) {
  PROFILE_LINE line;
  PROFILE_RUN low, high;
  // Without two runs a row apart there is no line to test against.
  if (k < 1 || !lower_run(profile, n, k, &low) || !upper_run(profile, n, k, &high)) return line;
  line.shift = high.mean_value - low.mean_value;
  line.distance = high.mean_row - low.mean_row;
  // Both scans can settle on the same rows when few are valid. Leaving here keeps the slope finite
  // and also means that is_line implies a nonzero distance, which slant_from_profiles relies on
  // when it divides.
  if (line.distance == 0) return line;
  double slope = line.shift / line.distance;
  int32_t off = 0;
  for (int32_t r = 0; r < n; ++r) {
    if (!valid(profile, r)) continue;
    double expected = low.mean_value + (r - low.mean_row) * slope;
    // The cast truncates, so a row 1.9 columns off still fits and one 2.0 columns off does not.
    if (static_cast<int32_t>(fabs(profile[r] - expected)) > 1) ++off;
  }
  // Up to k rows may stray; with k = n / 5 from slant_from_profiles, a profile of 40 rows
  // tolerates 8.
  line.is_line = off <= k;
  return line;
}

// Longest run of columns whose values are valid and within the threshold;
// its mean column, or false when there is none.
bool contact_run(const int32_t* profile, int32_t w, int32_t k, int32_t* mean_column) {
  // Stands for no limit: measure_style admits boxes of at most 1000 pixels, so every valid value
  // passes when no smallest one is found below.
  int32_t threshold = 10000;
  if (k < w) {
    int32_t smallest = -1;
    for (int32_t c = k; c < w; ++c)
      if (valid(profile, c) && (smallest < 0 || profile[c] < smallest)) smallest = profile[c];
    if (smallest >= 0) threshold = smallest + 1;
  }
  int32_t best_start = -1, best_length = 0;
  int32_t c = 0;
  while (c < w) {
    if (!valid(profile, c) || profile[c] > threshold) {
      ++c;
      continue;
    }
    // The arrays hold w + 1 entries, so the run may take in column w itself. A run from column 4
    // through 8 has length 5 and mean column 4 + 4 / 2 = 6. On equal lengths the leftmost run is
    // kept.
    int32_t start = c;
    while (c <= w && valid(profile, c) && profile[c] <= threshold) ++c;
    if (c - start > best_length) {
      best_length = c - start;
      best_start = start;
    }
  }
  if (best_start < 0) return false;
  *mean_column = best_start + (best_length - 1) / 2;
  return true;
}

// Bresenham over every pixel of a line from (x0, y0) to (x1, y1).
template <typename F>
void step_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, F visit) {
  int32_t dx = abs(x1 - x0), dy = -abs(y1 - y0);
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t error = dx + dy;
  for (;;) {
    visit(x0, y0);
    if (x0 == x1 && y0 == y1) return;
    // Both tests use the error as it stood before either update, so one pass can step in x, in y
    // or diagonally. From (0, 0) to (2, 1) the pixels are (0, 0), (1, 1) and (2, 1).
    int32_t e2 = 2 * error;
    if (e2 >= dy) {
      error += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

// value >= 0: as unsigned, the unset -1 is above every value.
void keep_smaller(int32_t* slot, int32_t value) {
  *slot = static_cast<int32_t>(std::min(static_cast<uint32_t>(*slot), static_cast<uint32_t>(value)));
}

// Crossings of the outlines with the six scan lines.
struct SCAN_CROSSING {
  float position;
  // Direction class of the crossing edge from crossing_code. Two crossings bound a stroke only
  // when they share the same nonzero code.
  uint8_t code;
};

// Classes an edge by its extent a across the scan line and b along it; g is the least useful
// length. Code 1 is an edge nearly square to the line: a = 20, b = 2 passes since 20 > 10. Codes 2
// and 3 are oblique edges, split by the sign of dx * dy, which is the same whichever way the edge
// is traversed. Code 0 is too short or too flat to bound a stroke.
uint8_t crossing_code(float a, float b, float dx, float dy, float g, bool horizontal) {
  float v = (a + b) / 2.0f;
  float u = fabsf(a - b) / 2.0f;
  if (a > 5.0f * b && a >= g) return 1;
  bool steep = (1.75f * b < a && a <= 3.0f * b) ||
               (horizontal && 2.5f * b < a && a < 4.5f * b && a < 14.0f + b && a > 1.25f * v);
  // The second alternative takes edges near 45 degrees: a = 10, b = 8 gives u = 1 and v = 9, and 1
  // < 1.8. Oblique edges must be a third longer than g to count.
  if ((steep && a >= 4.0f * g / 3.0f) || (u < v / 5.0f && v >= 4.0f * g / 3.0f)) {
    float product = dx * dy;
    if (product < 0) return 2;
    if (product > 0) return 3;
  }
  return 0;
}

// The six scan lines' crossings, kept per thread from one blob to the next
// (each blob's style is measured once a reading).
std::vector<SCAN_CROSSING>* crossing_lists() {
  // The returned lists stay valid until the next call on the same thread, which empties them.
  // clear() keeps the capacity, so later characters seldom need to allocate.
  static thread_local std::vector<SCAN_CROSSING> lists[6];
  for (std::vector<SCAN_CROSSING>& list : lists) {
    if (list.capacity() > 4096)
      std::vector<SCAN_CROSSING>().swap(list);  // an odd picture blob's lists are not kept
    else
      list.clear();
  }
  return lists;
}

// Stable, as std::stable_sort, without its buffer for a line's few crossings.
void sort_crossings(std::vector<SCAN_CROSSING>& list) {
  auto before = [](const SCAN_CROSSING& x, const SCAN_CROSSING& y) { return x.position < y.position; };
  if (list.size() > 32) {
    std::stable_sort(list.begin(), list.end(), before);
    return;
  }
  for (size_t i = 1; i < list.size(); ++i) {
    const SCAN_CROSSING moved = list[i];
    size_t j = i;
    // The comparison is strict, so crossings at equal positions never pass each other and keep
    // their order.
    for (; j > 0 && before(moved, list[j - 1]); --j) list[j] = list[j - 1];
    list[j] = moved;
  }
}

// Counts edges that are at least limit tall and at least four times as tall as wide. Those less
// than eight times as tall as wide vote on lean: (3, 20) adds 1 since 12 <= 20 < 24, and so does
// (-3, -20), the same slope traversed downward. (2, 20) counts as upright. Opposite leans cancel
// in lean_votes but still add to long_count.
void count_slanted_edges(const OUTLINE_LIST& outlines, const BOX16& box, const TEXT_ROW* row, bool second_pass,
                         int32_t* long_count, int32_t* lean_votes, int32_t* upright_votes, double stroke) {
  int32_t h = box.top - box.bottom;
  double x_height = row ? row->x_height : 0.0;
  double limit = std::max(second_pass ? 0.5 * x_height : 3.5 * stroke, h / 2.0);
  if (limit < 0) limit = 0;
  *long_count = *lean_votes = *upright_votes = 0;
  for_each_outline(outlines, [&](OUTLINE* o) {
    for_each_edge_deep(o, [&](POLY_POINT* p) {
      double ax = fabs(p->vec.x), ay = fabs(p->vec.y);
      if (ay < limit || ay < 4.0 * ax) return;
      ++*long_count;
      if (ay < 8.0 * ax) {
        *lean_votes += (p->vec.x * p->vec.y > 0) ? 1 : -1;
      } else {
        ++*upright_votes;
      }
    });
  });
}
}  // namespace

STYLE_PROFILES::~STYLE_PROFILES() {
  free(row_left);
  free(row_right);
  free(col_bottom);
  free(col_top);
}

// Call once per object, as the pointers are overwritten without being freed. After a failure the
// destructor still releases whatever was allocated, because free accepts null.
int STYLE_PROFILES::init(int32_t width, int32_t height) {
  w = width;
  h = height;
  // One entry more than the size, because raster_edges accepts coordinates from 0 up to and
  // including w and h.
  size_t rows = static_cast<size_t>(height) + 1, columns = static_cast<size_t>(width) + 1;
  row_left = static_cast<int32_t*>(malloc(rows * sizeof(int32_t)));
  row_right = static_cast<int32_t*>(malloc(rows * sizeof(int32_t)));
  col_bottom = static_cast<int32_t*>(malloc(columns * sizeof(int32_t)));
  col_top = static_cast<int32_t*>(malloc(columns * sizeof(int32_t)));
  if (!row_left || !row_right || !col_bottom || !col_top) return 2;
  // Bytes of 0xFF make every int32_t -1, the unset mark that valid() tests and keep_smaller()
  // treats as larger than any distance.
  memset(row_left, 0xFF, rows * sizeof(int32_t));
  memset(row_right, 0xFF, rows * sizeof(int32_t));
  memset(col_bottom, 0xFF, columns * sizeof(int32_t));
  memset(col_top, 0xFF, columns * sizeof(int32_t));
  return 1;
}

// Rounds outward so that no corner falls outside: x from 2.3 to 5.1 widens the box to 2 and 6.
// Children are included by recursion.
BOX16 outline_outer_box(const OUTLINE* outline) {
  BOX16 box = outline->box;
  for_each_edge(outline, [&](POLY_POINT* p) {
    widen(&box, static_cast<int32_t>(floorf(p->pos.x)), static_cast<int32_t>(floorf(p->pos.y)),
          static_cast<int32_t>(ceilf(p->pos.x)), static_cast<int32_t>(ceilf(p->pos.y)));
  });
  for_each_element<OUTLINE>(outline->children, [&](OUTLINE* child) { box += outline_outer_box(child); });
  return box;
}

BOX16 blob_outer_box(const POLY_BLOB* blob) {
  BOX16 box;
  for_each_outline(blob->outlines, [&](OUTLINE* o) { box += outline_outer_box(o); });
  return box;
}

// Halves move away from zero: 2.5 gives 3 and -2.5 gives -3. NaN and magnitudes from 2^30 up fail
// the inner comparison and go to lroundf, so the plain cast sees only values that fit.
int32_t round_half_away(float f) {
  // lroundf's value, in line: a float's part past its truncation is exact.
  if (!(fabsf(f) < 1073741824.0f)) return static_cast<int32_t>(lroundf(f));
  int32_t i = static_cast<int32_t>(f);
  const float part = f - static_cast<float>(i);
  if (part >= 0.5f) ++i;
  else if (part <= -0.5f) --i;
  return i;
}

BOX16 outline_point_box(const OUTLINE* outline) {
  BOX16 box;
  for_each_edge(outline, [&](POLY_POINT* p) {
    int32_t x = round_half_away(p->pos.x), y = round_half_away(p->pos.y);
    widen(&box, x, y, x, y);
  });
  for_each_element<OUTLINE>(outline->children, [&](OUTLINE* child) { box += outline_point_box(child); });
  return box;
}

BOX16 blob_point_box(const POLY_BLOB* blob) {
  BOX16 box;
  for_each_outline(blob->outlines, [&](OUTLINE* o) { box += outline_point_box(o); });
  return box;
}

BOX16 style_measurement_box(const POLY_BLOB* blob) { return style_measurement_box(blob, blob_outer_box(blob)); }

// Joining the outward-rounded box matters to raster_edges, which subtracts the left and bottom
// edges from each corner and stops at a coordinate outside the box.
BOX16 style_measurement_box(const POLY_BLOB* blob, const BOX16& outer) {
  BOX16 box = blob->bounding_box();
  box += outer;
  box += blob_point_box(blob);
  return box;
}

namespace {

// Draws one outline and then its children into the profiles. An endpoint outside the box stops the
// rest of this outline and skips its children, yet still returns 1, so the caller goes on with
// what has been drawn so far.
int raster_edges(const OUTLINE* outline, int32_t left, int32_t bottom, STYLE_PROFILES* profiles) {
  const int32_t w = profiles->w, h = profiles->h;
  bool given_up = false;
  for_each_edge(outline, [&](POLY_POINT* p) {
    if (given_up) return;
    int32_t x0 = static_cast<int32_t>(p->pos.x - left), y0 = static_cast<int32_t>(p->pos.y - bottom);
    int32_t x1 = static_cast<int32_t>(p->pos.x + p->vec.x - left);
    int32_t y1 = static_cast<int32_t>(p->pos.y + p->vec.y - bottom);
    if (x0 < 0 || x0 > w || y0 < 0 || y0 > h || x1 < 0 || x1 > w || y1 < 0 || y1 > h) {
      given_up = true;
      return;
    }
    if (x0 == x1 && y0 == y1) return;
    step_line(x0, y0, x1, y1, [&](int32_t x, int32_t y) {
      keep_smaller(&profiles->row_left[y], x);
      // The right and top profiles store distances from their own edges, so in all four a smaller
      // value means ink nearer the edge.
      keep_smaller(&profiles->row_right[y], w - x);
      keep_smaller(&profiles->col_bottom[x], y);
      keep_smaller(&profiles->col_top[x], h - y);
    });
  });
  if (given_up) return 1;
  return for_each_element_status<OUTLINE>(
      outline->children, [&](OUTLINE* child) { return raster_edges(child, left, bottom, profiles); });
}

}  // namespace

int raster_outline_edges(const OUTLINE* outline, int32_t left, int32_t bottom, STYLE_PROFILES* profiles) {
  return raster_edges(outline, left, bottom, profiles);
}

// Decides lean in stages, each able to override the one before: margin averages of the lower and
// upper half, lines fitted to both sides, then where the character touches bottom and top. A right
// lean shows as a left margin that grows upward and a right margin that shrinks.
int slant_from_profiles(const STYLE_PROFILES& p, uint8_t* italic) {
  *italic = 0;
  const int32_t w = p.w, n = p.h;
  if (w == 0) return 1;
  HISTOGRAM histogram;
  int status = histogram.init(0, w + 1);
  if (status != 1) return status;

  int64_t Ll = 0, Lu = 0, Rl = 0, Ru = 0;
  int32_t cl = 0, cu = 0;
  for (int32_t r = 0; r < n; ++r) {
    if (!valid(p.row_left, r) || !valid(p.row_right, r)) continue;
    // The outer tenths are left out. With n = 40, rows 4 to 19 form the lower half and rows 20 to
    // 35 the upper.
    if (r >= n / 10 && r < n / 2) {
      Ll += p.row_left[r];
      Rl += p.row_right[r];
      ++cl;
    } else if (r >= n / 2 && r < n - n / 10) {
      Lu += p.row_left[r];
      Ru += p.row_right[r];
      ++cu;
    }
  }
  const int64_t TL = Ll + Lu, TR = Rl + Ru;
  // The side with the smaller total margin is examined. s flips the sign for the right side, so a
  // positive s * (Mu - Ml) means a right lean on either side.
  const bool right_side = TR < TL;
  const int32_t* examined = right_side ? p.row_right : p.row_left;
  const int32_t s = right_side ? -1 : 1;
  const int64_t lower_total = right_side ? Rl : Ll, upper_total = right_side ? Ru : Lu;
  const int64_t Ml = cl ? lower_total / cl : 0, Mu = cu ? upper_total / cu : 0;

  for (int32_t r = 0; r < n; ++r)
    if (valid(examined, r)) histogram.add(examined[r], 1);
  bool straight = false;
  if (histogram.total() > 0) {
    // The side is straight when its median margin, with the fuller neighbouring value if that is
    // large enough, covers over 55% of the rows. With 12 rows at the median, neighbours of 5 and 3
    // and 30 rows in all, 5 > 3.96 gives t = 17, and 17 > 16.5.
    int32_t m = histogram.ile_bucket(0.5f);
    int32_t at_m = histogram.pile_count(m);
    int32_t below = m > 0 ? histogram.pile_count(m - 1) : 0;
    int32_t above = m < w ? histogram.pile_count(m + 1) : 0;
    int32_t neighbour = above >= below ? above : below;
    int32_t t = at_m + (neighbour > 0.33 * at_m ? neighbour : 0);
    straight = t > 0.55 * histogram.total();
  }
  // The half means are whole numbers: a difference of 1 gives 5 / 40 = 0.125 at n = 40, which
  // passes 0.123, while at n = 41 it gives 0.122 and fails.
  if (!straight) {
    *italic = (static_cast<double>(s * (Mu - Ml)) * 5.0 / n >= 0.123) ? 1 : 0;
    double V = (Lu - Ll) * 0.5 / n, U = (Rl - Ru) * 0.5 / n;
    // Both sides must drift the same way; two negative values fail the 0.123 test, so only a right
    // lean sets the flag.
    if (V * U > 0 && std::max(V, U) > 0.123) *italic = 1;
  }

  const int32_t k = n / 5;
  PROFILE_LINE left_line = fit_profile_line(p.row_left, n, k);
  PROFILE_LINE right_line;
  if (left_line.is_line) right_line = fit_profile_line(p.row_right, n, k);
  if (left_line.is_line && right_line.is_line) {
    // dr is negated so that positive means a right lean on both sides.
    const double dl = left_line.shift, dr = -right_line.shift;
    const double Dl = left_line.distance, Dr = right_line.distance;
    const int64_t smaller = std::min(TL, TR), larger = std::max(TL, TR);
    if (dl > 0 && dr > 0 && (dl >= 1 || dr >= 1)) {
      *italic = 1;
      // Applies when the smaller margin total is at least half the larger. The slopes must then
      // prove the lean: a shift of 2 over 20 rows is 0.1, too little for a straight side, but
      // doubled to 0.2 it passes for one that is not.
      if (smaller >= larger - smaller) {
        double f = straight ? 1.0 : 2.0;
        double a = f * dl / Dl, b = f * dr / Dr;
        *italic = (a * b > 0 && std::max(a, b) > 0.123) ? 1 : 0;
      }
    } else if (dl > 0 && dr < 0 && (dl >= 1 || dr <= -1)) {
      // Both margins grow upward here, so the shape narrows toward the top. Very unequal margins
      // are taken as lean, while nearly equal ones clear the flag unless the side was straight.
      if (smaller != 0 && smaller < larger - smaller)
        *italic = 1;
      else if (!straight && (larger - smaller) < smaller / 2)
        *italic = 0;
    } else if (dl < 0 && dr > 0 && (dl <= -1 || dr >= 1)) {
      // The shape widens upward here, and it leans only if the right margin total is more than
      // twice a nonzero left one.
      double g = straight ? 0.35 : 1.0;
      *italic = (TR - TL > TL && TL != 0 && g * dr / Dr > 0.123) ? 1 : 0;
    }
  }

  int32_t bottom_mean = 0, top_mean = 0;
  bool bottom_run = contact_run(p.col_bottom, w, k, &bottom_mean);
  bool top_run = contact_run(p.col_top, w, k, &top_mean);
  if (bottom_run && top_run) {
    if (!straight) {
      int32_t difference = abs(bottom_mean - top_mean);
      // A character that touches bottom and top at nearly the same central column is taken as
      // upright. For w = 30 both columns must lie in 11 to 19 and differ by less than 3.
      auto middle = [&](int32_t c) { return c > w / 3 && c < (2 * w) / 3; };
      if ((difference < w / 10 || difference <= 1) && middle(bottom_mean) && middle(top_mean)) *italic = 0;
    }
  } else if (!straight) {
    *italic = 0;
  }
  return 1;
}

int stroke_width_estimate(const POLY_BLOB* blob, const BOX16& box, double* stroke_width, uint8_t* stroke_exact) {
  *stroke_exact = 0;
  double perimeter = blob->perimeter();
  // Twice the area over the perimeter approximates the width of a long stroke: a 4 by 40 bar gives
  // 320 / 88 + 0.5, about 4.1. This stays the answer when no scan line yields a usable run, and it
  // also caps the runs accepted below.
  double s0 = perimeter > 0 ? 2.0 * blob->area() / perimeter + 0.5 : 0.5;
  *stroke_width = s0;
  const int32_t w = box.right - box.left, h = box.top - box.bottom;
  const int32_t lines[6] = {box.bottom + h / 4, box.bottom + h / 2, box.bottom + 3 * h / 4,
                            box.left + w / 4,   box.left + w / 2,   box.left + 3 * w / 4};
  const float g = static_cast<float>(std::min(w, h) / 3);
  std::vector<SCAN_CROSSING>* crossings = crossing_lists();
  float at_line[6];
  for (int line = 0; line < 6; ++line) at_line[line] = static_cast<float>(lines[line]);
  for_each_outline(blob->outlines, [&](OUTLINE* o) {
    for_each_edge_deep(o, [&](POLY_POINT* p) {
      // Lines 0-2 are horizontal (crossed by a step in y), 3-5 vertical.
      auto cross_three = [&](int first_line, bool horizontal) {
        const float start = horizontal ? p->pos.y : p->pos.x;
        const float step = horizontal ? p->vec.y : p->vec.x;
        // An edge along the lines' direction crosses none of them.
        if (step == 0) return;
        const float end = start + step;
        for (int line = first_line; line < first_line + 3; ++line) {
          float at = at_line[line];
          // The interval includes the edge's start and excludes its end, so a corner lying on the
          // line is counted for one of its two edges, not both.
          bool crosses = step > 0 ? (start <= at && at < end) : (end < at && at <= start);
          if (!crosses) continue;
          float fraction = (at - start) / step;
          float position = horizontal ? p->pos.x + fraction * p->vec.x : p->pos.y + fraction * p->vec.y;
          float a = horizontal ? fabsf(p->vec.y) : fabsf(p->vec.x);
          float b = horizontal ? fabsf(p->vec.x) : fabsf(p->vec.y);
          crossings[line].push_back({position, crossing_code(a, b, p->vec.x, p->vec.y, g, horizontal)});
        }
      };
      cross_three(0, true);
      cross_three(3, false);
    });
  });
  double sum = 0, longest_horizontal = 0;
  int32_t kept = 0;
  for (int line = 0; line < 6; ++line) {
    std::vector<SCAN_CROSSING>& list = crossings[line];
    // Crossings are paired as entry and exit of ink, which an odd count does not allow, so such a
    // line is skipped.
    if (list.empty() || list.size() % 2) continue;
    sort_crossings(list);
    for (size_t i = 0; i + 1 < list.size(); i += 2) {
      if (list[i].code == 0 || list[i].code != list[i + 1].code) continue;
      double run = list[i + 1].position - list[i].position;
      // A run over twice the first estimate is more likely a junction or a bar cut lengthwise than
      // a stroke's width.
      if (run > 2.0 * s0) continue;
      sum += run;
      ++kept;
      if (line < 3 && run > longest_horizontal) longest_horizontal = run;
    }
  }
  if (kept > 0) {
    // A run on a horizontal line is preferred and marks the width as exact, which lets
    // bold_score_of use its lower thresholds. Otherwise the mean of the vertical lines' runs is
    // used.
    if (longest_horizontal > 0) {
      *stroke_width = longest_horizontal;
      *stroke_exact = 100;
    } else {
      *stroke_width = sum / kept;
    }
  }
  return 1;
}

// Two long steep edges are enough to report stems. Lean needs more net right-leaning votes than
// upright edges, so a tie is not italic.
void slant_vote(const OUTLINE_LIST& outlines, const BOX16& box, const TEXT_ROW* row, uint8_t* has_stems,
                uint8_t* italic, double stroke) {
  int32_t long_count = 0, lean = 0, upright = 0;
  count_slanted_edges(outlines, box, row, false, &long_count, &lean, &upright, stroke);
  int32_t h = box.top - box.bottom;
  double x_height = row ? row->x_height : 0.0;
  double height = box.null_box() ? 0.0 : h;
  // A thick, low character cannot hold an edge of 3.5 strokes: stroke 10 and height 30 ask for 35.
  // The second pass then uses half the x-height, so with an x-height of 30 edges of 15 count.
  bool tall_enough = (6.0 * stroke > h || (box.null_box() && stroke > 0)) && height > 0.5 * x_height;
  if (long_count == 0 && tall_enough) count_slanted_edges(outlines, box, row, true, &long_count, &lean, &upright, stroke);
  *has_stems = long_count >= 2 ? 1 : 0;
  *italic = upright < lean ? 1 : 0;
}

// descender_drop is negative below the baseline. An x-height of 20 with a rise of 8 and no drop
// gives max(26, 28) = 28; a drop of -6 as well gives max(26, 7 + 20) = 27. A null row gives 0,
// which bold_score_of answers with 100.
double style_reference_height(const TEXT_ROW* row) {
  double Q = row ? row->x_height : 0.0, R = row ? row->ascender_rise : 0.0, P = row ? row->descender_drop : 0.0;
  if (P > -1.0) return R < 1.0 ? Q / 1.3 : std::max(1.3 * Q, R + Q);
  double U = R < 1.0 ? Q - P : (R - P) * 0.5 + Q;
  return std::max(1.3 * Q, U);
}

int16_t bold_score_of(double stroke, double reference_height, uint8_t stroke_exact, int32_t w, int32_t h) {
  double threshold = 0.045;
  if (stroke_exact) {
    if (2 * w < h)
      threshold = 0.042;
    else if (h > 1.35 * w)
      threshold = 0.043;
  }
  if (!(reference_height > 0)) return 100;  // no body height to weigh the stroke against
  double units = (stroke / reference_height) / threshold;
  // The cap holds the score to 300 * 100 + 100 = 30100, within int16_t.
  if (units > 300.0) units = 300.0;
  // Units are truncated before scaling, so scores move in steps of 100: a stroke of 3 against a
  // height of 28 is 2.38 units and scores 300.
  return static_cast<int16_t>(static_cast<int32_t>(units) * 100 + 100);
}

int measure_char_style(sdk_instance* instance, const POLY_BLOB* blob, int32_t size, const TEXT_ROW* row,
                       CHAR_STYLE* style) {
  // Checked here too, because blob_outer_box reads the blob before the other overload can test it.
  if (!blob) return -13;
  return measure_char_style(instance, blob, size, row, style, true, blob_outer_box(blob));
}

namespace {

int measure_style(const POLY_BLOB* blob, const TEXT_ROW* row, CHAR_STYLE* style, bool profile_slant_read,
                  const BOX16& outer_box) {
  // The reset would lose the caller's reference height, which the early returns below hand back
  // unchanged.
  double reference = style->reference_height;
  *style = CHAR_STYLE();
  style->reference_height = reference;
  BOX16 box = style_measurement_box(blob, outer_box);
  if (box.right < box.left || box.top < box.bottom) {
    style->bold_score = 1;
    return 1;
  }
  const int32_t w = box.right - box.left, h = box.top - box.bottom;
  // Boxes over 1000 pixels get a fixed score without being measured, which also bounds the size of
  // the profiles.
  if (w > 1000 || h > 1000) {
    style->bold_score = 300;
    return 1;
  }
  if (w < 1 || h < 1) {
    style->bold_score = 1;
    return 1;
  }
  double stroke = 0;
  int status = stroke_width_estimate(blob, box, &stroke, &style->stroke_exact);
  if (status != 1) return status;
  uint8_t vote_italic = 0;
  slant_vote(blob->outlines, box, row, &style->has_stems, &vote_italic, stroke);
  if (!style->has_stems && profile_slant_read) {
    // The edge profiles' slant counts only for a character without stems.
    STYLE_PROFILES profiles;
    status = profiles.init(w, h) == 1 ? 1 : 2;
    if (status == 1)
      status = for_each_element_status<OUTLINE>(blob->outlines, [&](OUTLINE* o) {
        return raster_outline_edges(o, box.left, box.bottom, &profiles);
      });
    if (status == 1) status = slant_from_profiles(profiles, &style->italic);
  }
  if (status != 1) return status;
  // With stems the vote decides. Without them italic keeps the profiles' result, or 0 if they were
  // not read.
  if (style->has_stems) style->italic = vote_italic;
  double m = style_reference_height(row);
  style->bold_score = bold_score_of(stroke, m, style->stroke_exact, w, h);
  style->stroke_width = stroke;
  style->reference_height = m;
  return 1;
}

}  // namespace

int measure_char_style(sdk_instance* instance, const POLY_BLOB* blob, int32_t, const TEXT_ROW* row,
                       CHAR_STYLE* style, bool profile_slant_read, const BOX16& outer_box) {
  if (!blob || !style) return -13;
  const int status = measure_style(blob, row, style, profile_slant_read, outer_box);
  // Cleared by every measured character with outlines, at one depth and on
  // every path: profiles rastered, given up or not made, or a failure.
  if (instance && !blob->outlines.is_empty() && instance->error.code == ENGINE_HEAP_FULL) instance->error.code = 0;
  return status;
}
