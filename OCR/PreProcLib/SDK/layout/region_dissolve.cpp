/*
 * Finds crowds of small regions by projecting them onto a coarse grid and dissolves those that
 * look like scatter. dissolve_region_grids builds and smooths a column profile, and each of its
 * peaks goes to dissolve_column_band, which projects the regions of that band onto rows and hands
 * the members of each row peak to dissolve_region_cluster. The cluster step has the final say,
 * from gaps in the coverage and from alignment. Dissolving sets a region's block to null, and as
 * later bands and peaks test the block again, no region is dissolved twice. Status 2 stops the
 * loops at once.
 */
#include "layout/region_dissolve.h"

#include <stdlib.h>

#include <algorithm>

#include "layout/block_services.h"

namespace {

constexpr int32_t kCell = 10;
// Compared with sums over the smoothing window, so with 5 cells it means an average of four
// regions per cell. Profiles shorter than the window stay unsmoothed and meet the threshold with
// raw counts.
constexpr int32_t kPeakThreshold = 20;
constexpr int32_t kWindow = 5;
constexpr int32_t kMinRegions = 20;

// A box of zero width or height is not empty here; only crossed edges are.
bool box_empty(const BOX16& b) { return b.left > b.right || b.bottom > b.top; }

struct CELLS {
  int32_t first;
  int32_t last;
};

CELLS column_cells(const REGION_GRID& g, const LAYOUT_REGION& r) {
  // Cell indexes are clamped because the cell count is rounded down: a union width of 105 gives 10
  // columns, and an edge at offset 104 would fall in cell 10 but is put in 9. With g.left at 100,
  // a box from 125 to 163 covers cells 2 to 6.
  return {std::max(0, (r.box.left - g.left) / kCell), std::min((r.box.right - g.left) / kCell, g.columns - 1)};
}

CELLS row_cells(const REGION_GRID& g, const LAYOUT_REGION& r) {
  return {std::max(0, (r.box.bottom - g.bottom) / kCell), std::min((r.box.top - g.bottom) / kCell, g.rows - 1)};
}

bool is_large(const REGION_GRID& g, const LAYOUT_REGION& r) {
  return !box_empty(r.box) && (r.box.right - r.box.left > g.size_limit || r.box.top - r.box.bottom > g.size_limit);
}

// The block test drops regions already dissolved, so membership must be asked afresh for each
// peak.
bool is_small(const REGION_GRID& g, const LAYOUT_REGION& r) { return r.block && !is_large(g, r); }

void add_cells(int32_t* profile, CELLS c) {
  for (int32_t i = c.first; i <= c.last; ++i) ++profile[i];
}

// A peak widened over its neighbours holding at least half its height.
CELLS widen_peak(const int32_t* profile, int32_t length, int32_t first, int32_t last) {
  // Doubling the neighbour in 64 bits avoids both rounding and overflow. For 10 22 40 40 25 19
  // with the peak at cells 2 to 3, 22 and 25 pass while 10 and 19 fail, giving cells 1 to 4.
  const int64_t v = profile[first];
  int32_t lo = first;
  while (lo > 0 && 2 * static_cast<int64_t>(profile[lo - 1]) >= v) --lo;
  // Stands when the profile never falls below half before its end.
  int32_t hi = length - 1;
  for (int32_t c = last; c < length; ++c)
    if (2 * static_cast<int64_t>(profile[c]) < v) {
      hi = c - 1;
      break;
    }
  return {lo, hi};
}

// Groups regions whose extents overlap by three quarters of both widths
// (or heights); answers whether the groups line up as columns (rows).
bool lines_up(LAYOUT_REGION** regions, int32_t n, bool across, int32_t* group_first, int32_t* group_size) {
  int32_t groups = 0;
  for (int32_t i = 0; i < n; ++i) {
    const BOX16& b = regions[i]->box;
    const int32_t lo = across ? b.left : b.bottom, hi = across ? b.right : b.top;
    const int32_t size = box_empty(b) ? 0 : hi - lo;
    int32_t g = 0;
    for (; g < groups; ++g) {
      const BOX16& f = regions[group_first[g]]->box;
      const int32_t flo = across ? f.left : f.bottom, fhi = across ? f.right : f.top;
      const int32_t fsize = box_empty(f) ? 0 : fhi - flo;
      const int32_t overlap = std::min(hi, fhi) - std::max(lo, flo);
      // Both extents must be covered: sizes 40 and 50 overlapping by 35 pass for the first (30)
      // but fail for the second (37.5), and so stay apart.
      if (overlap >= 0.75 * size && overlap >= 0.75 * fsize) break;
    }
    if (g == groups) {
      group_first[groups] = i;
      group_size[groups++] = 0;
    }
    ++group_size[g];
  }
  // One single group says nothing about alignment along this axis; the caller tries the other axis
  // as well.
  if (groups <= 1) return false;
  int32_t most = 0;
  for (int32_t g = 0; g < groups; ++g) most = std::max(most, group_size[g]);
  // Groups smaller than this are taken as strays: with a largest group of 5 or less the bar is 3,
  // with one of 12 it is 6.
  const int32_t t = most <= 5 ? 3 : most / 2;
  int32_t sum = 0;
  bool first_seen = false;
  for (int32_t g = 0; g < groups; ++g) {
    if (group_size[g] < t) continue;
    if (!first_seen) {
      first_seen = true;
      // The first group that reaches the bar is left out of the sum, so one strong column alone
      // can't make a table. Sizes 6, 4, 3, 1 give a sum of 7 against 4 / 2 and line up; sizes 6,
      // 1, 1, 1 give 0 and do not.
      continue;
    }
    sum += group_size[g];
  }
  return groups / 2 < sum;
}

}  // namespace

void smooth_profile(int32_t* profile, int32_t length, int32_t window) {
  if (!profile || length <= 0 || window <= 0) return;
  const int32_t w = std::min(window, 256);
  const int32_t h = w / 2;
  const int32_t last_value = profile[length - 1];
  auto value_at = [&](int64_t p) { return p >= length ? last_value : profile[p]; };
  // Keeps the original values of the current window, since the profile is overwritten while later
  // outputs still need them. Its size is the reason for the cap of 256.
  int32_t ring[256];
  int64_t sum = 0;
  for (int32_t i = 0; i < w; ++i) {
    ring[i] = i < h ? profile[0] : value_at(i - h);
    sum += ring[i];
  }
  int32_t oldest = 0;
  for (int32_t k = 0; k < length; ++k) {
    // Window sums of page profiles stay far inside int32.
    const int32_t entering = value_at(static_cast<int64_t>(k) + w - h);
    profile[k] = static_cast<int32_t>(sum);
    sum += static_cast<int64_t>(entering) - ring[oldest];
    ring[oldest] = entering;
    oldest = oldest + 1 == w ? 0 : oldest + 1;
  }
}

void find_profile_peaks(const int32_t* profile, int32_t length, int32_t threshold, int32_t* starts, int32_t* ends,
                        int32_t* count) {
  if (count) *count = 0;
  if (!profile || !starts || !ends || !count) return;
  int32_t i = 0;
  while (i < length) {
    // Equal neighbours are handled as one plateau, and the profile's ends count as lower ground.
    // For 5 30 30 12 and a threshold of 20 the result is the run 1 to 2.
    int32_t j = i;
    while (j + 1 < length && profile[j + 1] == profile[i]) ++j;
    const bool above_before = i == 0 || profile[i] > profile[i - 1];
    const bool above_after = j + 1 == length || profile[i] > profile[j + 1];
    if (above_before && above_after && profile[i] >= threshold) {
      starts[*count] = i;
      ends[*count] = j;
      ++*count;
    }
    i = j + 1;
  }
}

int dissolve_region_cluster(LAYOUT_REGION** regions, int32_t n, BLOBNBOX_LIST* discard) {
  if (!regions || n < 3) return 1;
  BOX16 b;
  for (int32_t i = 0; i < n; ++i) b += regions[i]->box;
  if (box_empty(b)) return 1;
  const int32_t width = b.right - b.left, height = b.top - b.bottom;
  // The extra element keeps the request above zero bytes for a box without extent.
  int32_t* cover_x = static_cast<int32_t*>(calloc(static_cast<size_t>(width) + 1, sizeof(int32_t)));
  int32_t* cover_y = static_cast<int32_t*>(calloc(static_cast<size_t>(height) + 1, sizeof(int32_t)));
  if (!cover_x || !cover_y) {
    free(cover_x);
    free(cover_y);
    return 2;
  }
  for (int32_t i = 0; i < n; ++i) {
    const BOX16& r = regions[i]->box;
    if (box_empty(r)) continue;
    // Edges are half open, so a region of zero width covers no column and touching regions don't
    // count a shared edge twice.
    for (int32_t x = r.left; x < r.right; ++x) ++cover_x[x - b.left];
    for (int32_t y = r.bottom; y < r.top; ++y) ++cover_y[y - b.bottom];
  }
  int32_t empty_x = 0, empty_y = 0;
  for (int32_t x = 0; x < width; ++x) empty_x += cover_x[x] == 0;
  for (int32_t y = 0; y < height; ++y) empty_y += cover_y[y] == 0;
  free(cover_x);
  free(cover_y);
  // Too much blank space means separate items and not a crowd. The two tests differ at the limit:
  // in a 100 by 100 box, 20 blank columns still go on but 20 blank rows end it.
  if (empty_x > 0.2 * width || empty_y >= 0.2 * height) return 1;
  // Alignment matters only where gaps exist; a cluster covering every row and column is dissolved
  // without it.
  if (empty_x || empty_y) {
    int32_t* work = static_cast<int32_t*>(malloc(2 * static_cast<size_t>(n) * sizeof(int32_t)));
    if (!work) return 2;
    const bool aligned = lines_up(regions, n, true, work, work + n) || lines_up(regions, n, false, work, work + n);
    free(work);
    if (aligned) return 1;
  }
  for (int32_t i = 0; i < n; ++i) {
    LAYOUT_REGION* r = regions[i];
    if (!r->block) continue;
    // The blobs must leave the block before it is destroyed.
    if (discard) move_list_to_end(&r->block->blob_list, discard);
    destroy_region_block(r->block);
    r->block = nullptr;
  }
  // The first member stands for the whole area from here on; the others keep their boxes but have
  // no block.
  regions[0]->box = b;
  regions[0]->removed = 1;
  return 1;
}

int dissolve_column_band(const REGION_GRID* grid, const int32_t* column_profile, int32_t first_cell,
                         int32_t last_cell, int32_t* row_profile, int32_t* peak_starts, int32_t* peak_ends,
                         BLOBNBOX_LIST* discard) {
  const REGION_GRID& g = *grid;
  const CELLS band = widen_peak(column_profile, g.columns, first_cell, last_cell);
  // The buffer is shared by all column bands, so counts of the previous band must be cleared.
  for (int32_t i = 0; i < g.rows; ++i) row_profile[i] = 0;
  for (int32_t i = 0; i < g.count; ++i) {
    const LAYOUT_REGION& r = g.regions[i];
    if (!is_small(g, r)) continue;
    // Only regions starting inside the band shape the row profile, whereas the membership test
    // below takes any region that overlaps it.
    const int32_t c = (r.box.left - g.left) / kCell;
    if (c >= band.first && c <= band.last) add_cells(row_profile, row_cells(g, r));
  }
  if (g.rows >= kWindow) smooth_profile(row_profile, g.rows, kWindow);
  int32_t peaks = 0;
  find_profile_peaks(row_profile, g.rows, kPeakThreshold, peak_starts, peak_ends, &peaks);
  if (peaks == 0) return 1;
  // Sized for every region, which suffices because a peak adds each one at most once.
  LAYOUT_REGION** members = static_cast<LAYOUT_REGION**>(malloc(static_cast<size_t>(g.count) * sizeof(void*)));
  if (!members) return 2;
  int status = 1;
  for (int32_t p = 0; p < peaks && status == 1; ++p) {
    const CELLS rows = widen_peak(row_profile, g.rows, peak_starts[p], peak_ends[p]);
    int32_t n = 0;
    for (int32_t i = 0; i < g.count; ++i) {
      LAYOUT_REGION& r = g.regions[i];
      if (!is_small(g, r)) continue;
      const CELLS c = column_cells(g, r), v = row_cells(g, r);
      if (c.first <= band.last && c.last >= band.first && v.first <= rows.last && v.last >= rows.first)
        members[n++] = &r;
    }
    status = dissolve_region_cluster(members, n, discard);
  }
  free(members);
  return status;
}

int dissolve_region_grids(sdk_instance*, LAYOUT_REGION* regions, int32_t count, BLOBNBOX_LIST* discard) {
  if (!regions || count < kMinRegions) return 1;
  BOX16 u;
  for (int32_t i = 0; i < count; ++i)
    if (regions[i].block) u += regions[i].box;
  const int32_t w = box_empty(u) ? 0 : u.right - u.left;
  const int32_t h = box_empty(u) ? 0 : u.top - u.bottom;
  // The size limit is in box units although it equals the larger cell count: a union of 2000 by
  // 3000 gives 200 columns, 300 rows and a limit of 300, a tenth of the longer side.
  REGION_GRID g{regions, count, u.left, u.bottom, w / kCell, h / kCell, std::max(w / kCell, h / kCell)};
  bool all_large = true;
  for (int32_t i = 0; i < count && all_large; ++i) all_large = regions[i].block && is_large(g, regions[i]);
  if (all_large || g.columns <= 0 || g.rows <= 0) return 1;
  const size_t cols = static_cast<size_t>(g.columns), rows = static_cast<size_t>(g.rows);
  const size_t most = std::max(cols, rows);
  int32_t* column_profile = static_cast<int32_t*>(calloc(cols, sizeof(int32_t)));
  int32_t* row_profile = static_cast<int32_t*>(calloc(rows, sizeof(int32_t)));
  int32_t* band_profile = static_cast<int32_t*>(calloc(rows, sizeof(int32_t)));
  // Four arrays in one allocation, each as long as the longer profile, so either axis fits.
  int32_t* peaks = static_cast<int32_t*>(calloc(4 * most, sizeof(int32_t)));
  int status = 1;
  if (!column_profile || !row_profile || !band_profile || !peaks) {
    status = 2;
  } else {
    for (int32_t i = 0; i < count; ++i) {
      if (!is_small(g, regions[i])) continue;
      add_cells(column_profile, column_cells(g, regions[i]));
      add_cells(row_profile, row_cells(g, regions[i]));
    }
    if (g.columns > 4) smooth_profile(column_profile, g.columns, kWindow);
    if (g.rows > 4) smooth_profile(row_profile, g.rows, kWindow);
    int32_t* col_starts = peaks;
    int32_t* col_ends = peaks + most;
    int32_t* band_starts = peaks + 2 * most;
    int32_t* band_ends = peaks + 3 * most;
    int32_t column_peaks = 0, row_peaks = 0;
    find_profile_peaks(column_profile, g.columns, kPeakThreshold, col_starts, col_ends, &column_peaks);
    // The row peak arrays are needed only for their count here.
    find_profile_peaks(row_profile, g.rows, kPeakThreshold, band_starts, band_ends, &row_peaks);
    // Without any row peak over the whole area no band is tried. The bands then reuse the row peak
    // arrays, whose contents are no longer needed.
    for (int32_t p = 0; row_peaks > 0 && p < column_peaks && status == 1; ++p)
      status = dissolve_column_band(&g, column_profile, col_starts[p], col_ends[p], band_profile, band_starts,
                                    band_ends, discard);
  }
  free(column_profile);
  free(row_profile);
  free(band_profile);
  free(peaks);
  return status;
}
