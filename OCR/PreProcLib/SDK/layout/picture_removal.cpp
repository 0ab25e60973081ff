// The removal passes of picture blobs: blobs over picture cells, the ink
// mask with its flood fill, and blobs over filled ink.
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "layout/layout_blobs.h"
#include "layout/picture_blobs.h"

namespace {

// The result is the longer side in pixels, and a null box counts as 0.
int32_t box_side(const BOX16& b) {
  if (b.null_box()) return 0;
  int32_t w = static_cast<int16_t>(b.right - b.left), h = static_cast<int16_t>(b.top - b.bottom);
  return w > h ? w : h;
}

// The upper bound is tested first, so count must be at least 1: a count of 0 would give index -1.
int32_t clamp_index(int32_t v, int32_t count) { return v >= count ? count - 1 : (v < 0 ? 0 : v); }

// Weight of the cells under a box that are marked, against all its weight.
// Grid form: partial parts only with at least one full column, the rows only
// with a full row too. Mask form: every partial part, indexes clamped.
template <typename MARKED>
bool box_mostly_over(double gl, double gr, double gb, double gt, int32_t columns, int32_t rows, bool mask_form,
                     MARKED marked) {
  int32_t c0 = static_cast<int32_t>(ceil(gl)), r0 = static_cast<int32_t>(ceil(gb));
  int32_t c1 = static_cast<int32_t>(gr), r1 = static_cast<int32_t>(gt);
  if (c1 > columns - 1) c1 = columns - 1;
  if (r1 > rows - 1) r1 = rows - 1;
  double total = 0, over = 0;
  // Grid form skips a cell outside the grid in both sums, so a box partly off the grid is judged
  // by the part on it. Mask form moves such a cell to the nearest edge cell and still counts its
  // weight.
  auto take = [&](int32_t row, int32_t column, double weight) {
    if (mask_form) {
      row = clamp_index(row, rows);
      column = clamp_index(column, columns);
    } else if (row < 0 || column < 0 || row >= rows || column >= columns) {
      return;
    }
    total += weight;
    if (marked(row, column)) over += weight;
  };
  for (int32_t r = r0; r <= r1; ++r)
    for (int32_t c = c0; c <= c1; ++c) take(r, c, 1.0);
  // When gr lies past the last column, c1 has been clipped and gr - c1 is no longer a fraction of
  // a cell. The test against columns - 1 drops that part, and it also keeps ceil(gr) a valid
  // column.
  const bool has_a = gl != floor(gl), has_b = gr != c1 && gr < columns - 1;
  const bool has_p = gb != floor(gb), has_q = gt != r1 && gt < rows - 1;
  // These are the shares of the cut cells: gl = 1.25 gives c0 = 2, left_col = 1 and a = 0.75. A
  // corner cell is cut both ways, so it weighs the product of its two shares.
  const double a = c0 - gl, b = gr - c1, p = r0 - gb, q = gt - r1;
  const int32_t left_col = static_cast<int32_t>(gl), right_col = static_cast<int32_t>(ceil(gr));
  const int32_t bottom_row = static_cast<int32_t>(gb), top_row = static_cast<int32_t>(ceil(gt));
  // In grid form a box inside one column takes nothing: gl = 2.2 and gr = 2.7 give c0 = 3 and c1 =
  // 2, total stays 0 and the answer is false.
  const bool columns_ok = mask_form || c0 <= c1;
  const bool rows_ok = mask_form || (c0 <= c1 && r0 <= r1);
  if (columns_ok) {
    if (has_a) {
      for (int32_t r = r0; r <= r1; ++r) take(r, left_col, a);
      if (has_p) take(bottom_row, left_col, a * p);
      if (has_q) take(top_row, left_col, a * q);
    }
    if (has_b) {
      for (int32_t r = r0; r <= r1; ++r) take(r, right_col, b);
      if (has_p) take(bottom_row, right_col, b * p);
      if (has_q) take(top_row, right_col, b * q);
    }
  }
  if (rows_ok) {
    if (has_p)
      for (int32_t c = c0; c <= c1; ++c) take(bottom_row, c, p);
    if (has_q)
      for (int32_t c = c0; c <= c1; ++c) take(top_row, c, q);
  }
  // Exactly half is not enough, and a box that touched no cell is not over anything.
  return total > 0 && over > total / 2;
}

int32_t mask_column(const INK_MASK* m, int32_t x) { return clamp_index((x - m->x0) / m->cell_size, m->columns); }
int32_t mask_row(const INK_MASK* m, int32_t y) { return clamp_index((y - m->y0) / m->cell_size, m->rows); }

// A mask cell holds a count of outline points: 0 is empty, positive is ink, negative is filled.
// The count stops at INT32_MAX because wrapping to a negative value would read as filled.
void paint_point(INK_MASK* mask, int32_t x, int32_t y) {
  int32_t& cell = mask->at(mask_row(mask, y), mask_column(mask, x));
  if (cell < INT32_MAX) ++cell;
}

// Goes from mask cell to pixels to fine cell: c = 9 with size 2 and x_scale 0.125 gives 2.25, so
// column 2. No origin is added, so the mask and the grid must start at the same point.
int32_t fine_column(const CELL_GRID* fine, int32_t c, int32_t size) {
  int32_t v = static_cast<int32_t>(c * fine->x_scale * size);
  return v > fine->columns - 1 ? fine->columns - 1 : v;
}

int32_t fine_row(const CELL_GRID* fine, int32_t r, int32_t size) {
  int32_t v = static_cast<int32_t>(r * size * fine->y_scale);
  return v > fine->rows - 1 ? fine->rows - 1 : v;
}

}  // namespace

POINT_STACK::~POINT_STACK() { free(pairs); }

int POINT_STACK::init(int32_t pairs_capacity) {
  // The first capacity is also the growth step, so it must not be 0, or push would grow by nothing
  // and write past the end.
  if (pairs_capacity < 1) pairs_capacity = 1;
  pairs = static_cast<int16_t*>(malloc(sizeof(int16_t) * 2 * static_cast<size_t>(pairs_capacity)));
  if (!pairs) return 2;
  capacity = step = pairs_capacity;
  count = 0;
  return 1;
}

int POINT_STACK::push(int16_t column, int16_t row) {
  if (count == capacity) {
    // This bound keeps the index 2 * count + 1 within 32 bits.
    if (capacity > INT32_MAX / 4 - step) return 2;
    int32_t grown = capacity + step;
    int16_t* more = static_cast<int16_t*>(realloc(pairs, sizeof(int16_t) * 2 * static_cast<size_t>(grown)));
    // On failure realloc leaves the old block in place, so pairs still owns it and the destructor
    // frees it.
    if (!more) return 2;
    pairs = more;
    capacity = grown;
  }
  pairs[2 * count] = column;
  pairs[2 * count + 1] = row;
  ++count;
  return 1;
}

bool POINT_STACK::pop(int16_t* column, int16_t* row) {
  if (count == 0) return false;
  --count;
  *column = pairs[2 * count];
  *row = pairs[2 * count + 1];
  return true;
}

// Walks the chain code from the start point and counts every point passed, then does the same for
// the nested outlines, so the edges of holes are ink too.
int paint_outline_points(const CHAIN_OUTLINE_LIST* outlines, INK_MASK* mask) {
  for_each_element<CHAIN_OUTLINE>(*outlines, [&](CHAIN_OUTLINE* o) {
    int32_t x = o->start.x, y = o->start.y;
    paint_point(mask, x, y);
    for (int32_t i = 0; i < o->stepcount; ++i) {
      ICOORD v = CHAIN_OUTLINE::step_vector(o->step_code(i));
      x += v.x;
      y += v.y;
      paint_point(mask, x, y);
    }
    paint_outline_points(&o->children, mask);
  });
  return 1;
}

bool blob_over_marked_cells(const BLOBNBOX* blob, const CELL_GRID* g) {
  const BOX16& b = blob->box;
  return box_mostly_over((b.left - g->x0) * g->x_scale, (b.right - g->x0) * g->x_scale, (b.bottom - g->y0) * g->y_scale,
                         (b.top - g->y0) * g->y_scale, g->columns, g->rows, false,
                         [&](int32_t r, int32_t c) { return g->at(r, c).picture_mark != 0; });
}

bool blob_over_filled_mask(const BLOBNBOX* blob, const INK_MASK* m) {
  const BOX16& b = blob->box;
  // Held as a double so that the divisions below keep the fraction box_mostly_over needs for its
  // partial cells.
  const double s = m->cell_size;
  return box_mostly_over((b.left - m->x0) / s, (b.right - m->x0) / s, (b.bottom - m->y0) / s, (b.top - m->y0) / s,
                         m->columns, m->rows, true, [&](int32_t r, int32_t c) { return m->at(r, c) < 0; });
}

int remove_blobs_over_marked_cells(sdk_instance*, TO_TEXT_BLOCK* block, bool all_lists, const CELL_GRID* coarse,
                                   const CELL_GRID* fine, INK_MASK* mask) {
  BLOBNBOX_LIST* lists[4];
  int n = layout_blob_lists(block, all_lists, lists);
  int status = 1;
  for (int i = 0; i < n; ++i)
    filter_blob_list(lists[i], [&](BLOBNBOX* b) {
      // True keeps a blob in its list. After a failure all remaining blobs are kept, as are those
      // without outlines.
      if (status != 1 || !b->outline_blob) return true;
      // The blob must be mostly over marked cells in both grids; coarse marks alone do not remove
      // it.
      if (!blob_over_marked_cells(b, coarse) || !blob_over_marked_cells(b, fine)) return true;
      // The outlines are painted before the blob is destroyed, so its ink stays in the mask for
      // the flood fill to travel through.
      status = paint_outline_points(&b->outline_blob->outlines, mask);
      destroy_layout_blob(b);
      return false;
    });
  return status;
}

int paint_small_blobs(sdk_instance*, TO_TEXT_BLOCK* block, bool all_lists, const CELL_GRID* coarse, INK_MASK* mask) {
  double larger = coarse->x_scale > coarse->y_scale ? coarse->x_scale : coarse->y_scale;
  // This is the shorter side of a coarse cell in pixels: scales 0.0625 and 0.05 give 16, so a blob
  // with longer side 15 is painted and one with 16 is not. Painted blobs stay in their lists.
  int32_t threshold = static_cast<int32_t>(1.0 / larger);
  for_each_layout_blob(block, all_lists, [&](BLOBNBOX* b, int) {
    if (b->outline_blob && box_side(b->box) < threshold) paint_outline_points(&b->outline_blob->outlines, mask);
  });
  return 1;
}

// The rectangle is half open, [c0, c1) by [r0, r1), and the seeds are ink cells just outside it. A
// side on the mask's edge has no neighbours and is skipped.
int seed_flood_from_border(POINT_STACK* stack, const CELL_GRID* fine, INK_MASK* mask, int32_t c0, int32_t c1,
                           int32_t r0, int32_t r1) {
  const int32_t size = mask->cell_size;
  auto f = [&](int32_t c) { return fine_column(fine, c, size); };
  auto g = [&](int32_t r) { return fine_row(fine, r, size); };
  auto seed = [&](int32_t r, int32_t c, bool marked) {
    if (!marked) return 1;
    int32_t& cell = mask->at(r, c);
    if (cell <= 0) return 1;
    // The sign is flipped before the push, so a cell is stacked only once even when two picture
    // cells border it. Coordinates are stacked in 16 bits, which limits the mask's sides.
    cell = -cell;
    return stack->push(static_cast<int16_t>(c), static_cast<int16_t>(r));
  };
  int status = 1;
  if (c0 > 0)
    for (int32_t r = r0; r < r1 && status == 1; ++r) status = seed(r, c0 - 1, fine->at(g(r), f(c0)).picture_mark);
  if (c1 < mask->columns)
    for (int32_t r = r0; r < r1 && status == 1; ++r) status = seed(r, c1, fine->at(g(r), f(c1)).picture_mark);
  if (r0 > 0)
    for (int32_t c = c0; c < c1 && status == 1; ++c) status = seed(r0 - 1, c, fine->at(g(r0 - 1), f(c)).picture_mark);
  if (r1 < mask->rows)
    for (int32_t c = c0; c < c1 && status == 1; ++c) status = seed(r1, c, fine->at(g(r1), f(c)).picture_mark);
  return status;
}

// Spreads through ink in eight directions and stops at empty cells. Picture marks are not
// consulted here, so ink connected to a seed is filled however far it runs from the picture. Each
// step turns a positive cell negative, so the loop ends.
int flood_fill_ink(POINT_STACK* stack, INK_MASK* mask) {
  static const int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  int16_t c, r;
  while (stack->pop(&c, &r)) {
    for (const auto& d : kAround) {
      int32_t cc = c + d[0], rr = r + d[1];
      if (cc < 0 || rr < 0 || cc >= mask->columns || rr >= mask->rows) continue;
      int32_t& cell = mask->at(rr, cc);
      if (cell <= 0) continue;
      cell = -cell;
      int status = stack->push(static_cast<int16_t>(cc), static_cast<int16_t>(rr));
      if (status != 1) return status;
    }
  }
  return 1;
}

int fill_picture_cells_in_mask(const CELL_GRID* coarse, const CELL_GRID* fine, INK_MASK* mask) {
  POINT_STACK stack;
  int status = stack.init(2 * (mask->columns + mask->rows));
  if (status != 1) return status;
  const int32_t size = mask->cell_size;
  int32_t r0 = 0;
  for (int32_t i = 0; i < coarse->rows && status == 1; ++i) {
    // The upper mask row of coarse row i: y_scale 0.03125 with size 2 gives 16 for i = 0 and 32
    // for i = 1. The next row starts at this r1, so no mask row is skipped or visited twice.
    int32_t r1 = static_cast<int32_t>((i + 1) / (coarse->y_scale * size));
    if (r1 > mask->rows) r1 = mask->rows;
    int32_t c0 = 0;
    for (int32_t k = 0; k < coarse->columns && status == 1; ++k) {
      int32_t c1 = static_cast<int32_t>((k + 1) / (coarse->x_scale * size));
      if (c1 > mask->columns) c1 = mask->columns;
      if (coarse->at(i, k).picture_mark) {
        for (int32_t r = r0; r < r1; ++r)
          for (int32_t c = c0; c < c1; ++c) {
            if (!fine->at(fine_row(fine, r, size), fine_column(fine, c, size)).picture_mark) continue;
            int32_t& cell = mask->at(r, c);
            // Empty cells inside the picture become -1, so a blob there counts as over filled
            // cells even where no ink was painted. Cells already negative must stay so, since
            // negating them again would turn them back into ink.
            if (cell == 0) cell = -1;
            else if (cell > 0) cell = -cell;
          }
        status = seed_flood_from_border(&stack, fine, mask, c0, c1, r0, r1);
      }
      c0 = c1;
    }
    r0 = r1;
  }
  // The flood runs once, after every picture cell has been filled and has left its seeds on the
  // shared stack.
  if (status == 1) status = flood_fill_ink(&stack, mask);
  return status;
}

// Relies on the negative cells left by fill_picture_cells_in_mask, so it has to run after it; on a
// mask that is only painted it removes nothing.
int remove_blobs_over_filled_mask(sdk_instance*, TO_TEXT_BLOCK* block, bool all_lists, const INK_MASK* mask) {
  BLOBNBOX_LIST* lists[4];
  int n = layout_blob_lists(block, all_lists, lists);
  for (int i = 0; i < n; ++i)
    filter_blob_list(lists[i], [&](BLOBNBOX* b) {
      if (!b->outline_blob || !blob_over_filled_mask(b, mask)) return true;
      destroy_layout_blob(b);
      return false;
    });
  return 1;
}
