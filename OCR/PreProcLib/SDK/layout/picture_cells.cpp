// The statistics-cell grids of picture removal and their classification.
#include <math.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/layout_blobs.h"
#include "layout/picture_blobs.h"

namespace {

int32_t box_side(const BOX16& b) {
  if (b.null_box()) return 0;
  int32_t w = static_cast<int16_t>(b.right - b.left), h = static_cast<int16_t>(b.top - b.bottom);
  return w > h ? w : h;
}

int32_t grid_column(const CELL_GRID* g, int32_t x) {
  // Points on or past the border are clamped into the edge cells. With a width of 250 and 2
  // columns, x at the far edge gives 250 * 0.008 = 2, which becomes column 1.
  int32_t c = static_cast<int32_t>((x - g->x0) * g->x_scale);
  if (c >= g->columns) c = g->columns - 1;
  return c < 0 ? 0 : c;
}

int32_t grid_row(const CELL_GRID* g, int32_t y) {
  int32_t r = static_cast<int32_t>((y - g->y0) * g->y_scale);
  if (r >= g->rows) r = g->rows - 1;
  return r < 0 ? 0 : r;
}

}  // namespace

// Blobs without an outline do not count. If none has one, the box stays as default-constructed,
// and the init functions have a branch for a null box.
BOX16 blob_lists_box(TO_TEXT_BLOCK* block, bool all_lists) {
  BOX16 box;
  for_each_layout_blob(block, all_lists, [&](BLOBNBOX* b, int) {
    if (b->outline_blob) box += b->box;
  });
  return box;
}

int init_cell_grid(CELL_GRID* grid, const BOX16& box, int32_t side) {
  if (box.null_box()) {
    grid->columns = grid->rows = 1;
    grid->x_scale = grid->y_scale = 1.0 / side;
    grid->x0 = box.left;
    grid->y0 = box.bottom;
  } else {
    int32_t w = static_cast<int16_t>(box.right - box.left), h = static_cast<int16_t>(box.top - box.bottom);
    // Columns are rounded down and then stretched over the box: a width of 250 with side 100 gives
    // 2 columns of 125. A width of 60 keeps one column at the full side of 100.
    grid->columns = w / side > 1 ? w / side : 1;
    grid->rows = h / side > 1 ? h / side : 1;
    grid->x_scale = static_cast<double>(grid->columns) / (w > side ? w : side);
    grid->y_scale = static_cast<double>(grid->rows) / (h > side ? h : side);
    grid->x0 = box.left;
    grid->y0 = box.bottom;
  }
  // Zeroed memory matters, because the fill functions only add to the cells.
  grid->cells = static_cast<PICTURE_CELL*>(calloc(static_cast<size_t>(grid->columns) * grid->rows, sizeof(PICTURE_CELL)));
  grid->row_index = static_cast<PICTURE_CELL**>(malloc(sizeof(PICTURE_CELL*) * grid->rows));
  if (!grid->cells || !grid->row_index) {
    // Releases whichever of the two allocations succeeded and nulls both pointers, so the caller's
    // own free_cell_grid call does no harm.
    free_cell_grid(grid);
    return 2;
  }
  for (int32_t r = 0; r < grid->rows; ++r) grid->row_index[r] = grid->cells + static_cast<size_t>(r) * grid->columns;
  return 1;
}

void free_cell_grid(CELL_GRID* grid) {
  free(grid->cells);
  free(grid->row_index);
  grid->cells = nullptr;
  grid->row_index = nullptr;
}

int init_ink_mask(INK_MASK* mask, const BOX16& box) {
  mask->cell_size = 10;
  mask->x0 = box.left;
  mask->y0 = box.bottom;
  if (box.null_box()) {
    mask->columns = mask->rows = 1;
  } else {
    int32_t w = static_cast<int16_t>(box.right - box.left), h = static_cast<int16_t>(box.top - box.bottom);
    // Unlike the cell grid, the mask is not stretched: a width of 255 gives 25 columns of 10.
    mask->columns = w / 10 > 1 ? w / 10 : 1;
    mask->rows = h / 10 > 1 ? h / 10 : 1;
  }
  mask->cells = static_cast<int32_t*>(calloc(static_cast<size_t>(mask->columns) * mask->rows, sizeof(int32_t)));
  mask->row_index = static_cast<int32_t**>(malloc(sizeof(int32_t*) * mask->rows));
  if (!mask->cells || !mask->row_index) {
    free_ink_mask(mask);
    return 2;
  }
  for (int32_t r = 0; r < mask->rows; ++r) mask->row_index[r] = mask->cells + static_cast<size_t>(r) * mask->columns;
  return 1;
}

void free_ink_mask(INK_MASK* mask) {
  free(mask->cells);
  free(mask->row_index);
  mask->cells = nullptr;
  mask->row_index = nullptr;
}

bool blob_is_text_like(const BLOBNBOX* blob, const CELL_GRID* grid) {
  const BOX16& b = blob->box;
  if (b.null_box()) return false;
  int32_t cw = static_cast<int32_t>(1.0 / grid->x_scale), ch = static_cast<int32_t>(1.0 / grid->y_scale);
  // The size limit follows the grid: 50 for cells of 100 and 12 for cells of 25. The same blob can
  // therefore be text-like on the coarse grid and not on the fine one.
  int32_t half = (cw < ch ? cw : ch) / 2;
  int32_t h = static_cast<int16_t>(b.top - b.bottom);
  return box_side(b) < half && h > 4 * blob->stroke_width;
}

int count_outline_points(const CHAIN_OUTLINE_LIST* outlines, CELL_GRID* grid, bool text_like) {
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) {
    int32_t x = o->start.x, y = o->start.y;
    // Counts the start and the point after each step, so 4 steps add 5 points. The exit sits
    // behind the count so that no step code past the last is read.
    for (int32_t i = 0;; ++i) {
      PICTURE_CELL& cell = grid->at(grid_row(grid, y), grid_column(grid, x));
      cell.point_density += 1;
      if (text_like) cell.text_point_density += 1;
      if (i >= o->stepcount) break;
      ICOORD v = CHAIN_OUTLINE::step_vector(o->step_code(i));
      x += v.x;
      y += v.y;
    }
    // Nested outlines add their points under the verdict reached for the whole blob.
    count_outline_points(&o->children, grid, text_like);
  });
  return 1;
}

// Credits the whole blob to the cell under its centre, while its outline points go to the cells
// they cross. mean_stroke holds a sum until normalise_cell_grid divides it.
int add_blob_to_cell(const BLOBNBOX* blob, CELL_GRID* grid, bool text_like) {
  const BOX16& b = blob->box;
  int32_t cx = (b.left + b.right) / 2, cy = (b.bottom + b.top) / 2;
  int32_t row = grid_row(grid, cy);
  PICTURE_CELL& cell = grid->at(row, grid_column(grid, cx));
  cell.mean_stroke += blob->stroke_width;
  cell.blob_count += 1;
  if (!text_like) return 1;
  ++cell.text_blob_count;
  int32_t cell_bottom = grid->y0 + static_cast<int32_t>(row / grid->y_scale);
  // Bands are 5 units high, counted from the cell's bottom: a blob from 12 to 31 adds its width to
  // bands 2 to 6. A blob starting 100 or more above the bottom of a taller cell adds nothing.
  int32_t lo = (b.bottom - cell_bottom) / 5, hi = (b.top - cell_bottom) / 5;
  if (hi > 19) hi = 19;
  if (lo < 0) lo = 0;
  int32_t width = b.null_box() ? 0 : static_cast<int16_t>(b.right - b.left);
  for (int32_t band = lo; band <= hi; ++band) cell.profile[band] = static_cast<int16_t>(cell.profile[band] + width);
  return 1;
}

int fill_cell_grid(sdk_instance*, TO_TEXT_BLOCK* block, bool all_lists, CELL_GRID* grid) {
  int status = 1;
  for_each_layout_blob(block, all_lists, [&](BLOBNBOX* b, int) {
    // The visitor cannot end the walk, so after a failure the remaining blobs are passed over and
    // the status survives.
    if (status != 1 || !b->outline_blob) return;
    bool text_like = blob_is_text_like(b, grid);
    status = count_outline_points(&b->outline_blob->outlines, grid, text_like);
    if (status == 1) status = add_blob_to_cell(b, grid, text_like);
  });
  return status;
}

// Turns point counts into densities: 2000 points in a cell of 100 by 100 become 0.2. It must run
// once, after filling and before classifying, since a second run would divide again.
void normalise_cell_grid(CELL_GRID* grid) {
  double area = 1.0 / (grid->x_scale * grid->y_scale);
  for (int32_t i = 0; i < grid->columns * grid->rows; ++i) {
    PICTURE_CELL& c = grid->cells[i];
    c.point_density /= area;
    c.text_point_density /= area;
    if (c.blob_count > 0) c.mean_stroke /= c.blob_count;
  }
}

bool profile_is_text_like(const PICTURE_CELL* cell) {
  const int16_t* p = cell->profile;
  // Averaging over three bands, with the end bands weighted double, keeps single-band jitter from
  // counting as a change.
  int32_t s[20];
  s[0] = (2 * p[0] + p[1]) / 3;
  for (int i = 1; i <= 18; ++i) s[i] = (p[i - 1] + p[i] + p[i + 1]) / 3;
  s[19] = (p[18] + 2 * p[19]) / 3;
  int changes = 0, r = 0, direction = 0;  // 0 undecided, 1 rising, -1 falling
  for (int i = 1; i < 20; ++i) {
    if (s[i] == s[r]) continue;
    int sense = s[i] > s[r] ? 1 : -1;
    // The first slope counts as a change too, because direction starts undecided. Three separate
    // humps give 6 changes, 7 after the final increment, and pass; two humps give 5 and fail.
    if (sense != direction) {
      ++changes;
      direction = sense;
    }
    r = i;
  }
  changes += 1;
  return changes >= 6 && changes <= 9;
}

int32_t classify_cell_grid(CELL_GRID* grid, double point_threshold, double text_threshold) {
  int32_t marked = 0;
  for (int32_t i = 0; i < grid->columns * grid->rows; ++i) {
    PICTURE_CELL& c = grid->cells[i];
    c.picture_mark = 0;
    bool mark;
    // From a stroke of 3.5 on, density alone decides. Thinner strokes also need a sign against
    // text, for example 4 text-like blobs out of 10, as 5 > 4. A dense cell holding no blob centre
    // has stroke 0 and a flat profile, so it is marked as well.
    if (c.mean_stroke >= 3.5)
      mark = c.point_density > point_threshold;
    else
      mark = c.point_density > point_threshold &&
             (c.blob_count * 0.5 > c.text_blob_count || c.text_point_density < text_threshold ||
              (c.mean_stroke < 2.5 && !profile_is_text_like(&c)));
    if (mark) {
      c.picture_mark = 1;
      ++marked;
    }
  }
  return marked;
}

// Fills and classifies both grids before the first removal, so the verdicts rest on the complete
// block. The grids and the mask share one box and thus one origin.
int remove_picture_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  BOX16 box = blob_lists_box(block, true);
  CELL_GRID coarse, fine;
  INK_MASK mask;
  int status = init_cell_grid(&coarse, box, 100);
  if (status == 1) status = init_cell_grid(&fine, box, 25);
  if (status == 1) status = init_ink_mask(&mask, box);
  if (status == 1) status = fill_cell_grid(instance, block, true, &coarse);
  if (status == 1) status = fill_cell_grid(instance, block, true, &fine);
  if (status == 1) {
    normalise_cell_grid(&coarse);
    normalise_cell_grid(&fine);
    // Without a marked coarse cell the block is left alone; the fine grid is not consulted on its
    // own.
    if (classify_cell_grid(&coarse, 0.19, 0.17) > 0) {
      classify_cell_grid(&fine, 0.26, 0.24);
      status = remove_blobs_over_marked_cells(instance, block, true, &coarse, &fine, &mask);
      if (status == 1) status = paint_small_blobs(instance, block, true, &coarse, &mask);
      if (status == 1) status = fill_picture_cells_in_mask(&coarse, &fine, &mask);
      if (status == 1) status = remove_blobs_over_filled_mask(instance, block, true, &mask);
    }
  }
  // Reached after a failed step too; a grid that was never set up still has null pointers, which
  // free accepts.
  free_cell_grid(&coarse);
  free_cell_grid(&fine);
  free_ink_mask(&mask);
  return status;
}
