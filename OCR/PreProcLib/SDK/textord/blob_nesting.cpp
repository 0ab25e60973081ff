/*
 * Sorts a block's outlines into the buckets of a grid, then empties the buckets one blob at a
 * time. Filtering comes first, because the tally and the taking both walk the loaded grid.
 * Draining picks an outermost outline, counts what lies inside it and either moves those inner
 * outlines into the same blob or leaves them in the grid for later blobs. The grid owns the
 * outlines until they are extracted, and its cursor only moves forward. Blobs go to the block's
 * list or the instance's rejected list, or are deleted when outside the zone polygon.
 */
#include "textord/blob_nesting.h"

#include <new>

#include "Engine/sdk_instance.h"
#include "textord/blob_filters.h"
#include "textord/box_measures.h"
#include "textord/outline_filters.h"

namespace {

CHAIN_OUTLINE* outline_of(SLINK* p) { return static_cast<CHAIN_OUTLINE*>(p); }
using box_measures::box_area;
using box_measures::box_height;
using box_measures::box_width;

struct CELL_RANGE {
  int32_t left, bottom, right, top;
};

CELL_RANGE cells_of(const OUTLINE_GRID* grid, const BOX16& box) {
  return {grid->column_of(box.left), grid->row_of(box.bottom), grid->column_of(box.right), grid->row_of(box.top)};
}

// Calls f for every outline of the cells the box covers, rows upwards and
// each row left to right; f may extract the iterator's current outline.
template <typename F>
void visit_cells(OUTLINE_GRID* grid, const BOX16& box, F f) {
  CELL_RANGE r = cells_of(grid, box);
  for (int32_t row = r.bottom; row <= r.top; ++row)
    for (int32_t column = r.left; column <= r.right; ++column) {
      CHAIN_OUTLINE_LIST* cell = grid->cell(column, row);
      if (cell->is_empty()) continue;
      SLINK_ITERATOR it(cell);
      it.mark_pass_start();
      do {
        // A false from f ends the whole walk, not just the current cell.
        if (!f(&it)) return;
        it.forward();
      } while (!it.pass_done());
    }
}

}  // namespace

int OUTLINE_GRID::init(ICOORD bottom_left, ICOORD top_right_corner) {
  origin = bottom_left;
  top_right = top_right_corner;
  int32_t w = top_right.x - origin.x, h = top_right.y - origin.y;
  // The extra cell holds the remainder and keeps an empty extent at one cell: a width of 100 gives
  // 100 / 16 + 1 = 7 columns.
  columns = static_cast<int16_t>((w > 0 ? w : 0) / kOutlineBucketSize + 1);
  rows = static_cast<int16_t>((h > 0 ? h : 0) / kOutlineBucketSize + 1);
  cells = new (std::nothrow) CHAIN_OUTLINE_LIST[static_cast<size_t>(columns) * rows];
  cursor = 0;
  return cells ? 1 : ENGINE_NO_MEMORY;
}

// A point outside the grid lands in the nearest edge cell. Storing and searching share this clamp,
// so an outline beyond the grid is still found by a parent whose box covers it.
int32_t OUTLINE_GRID::column_of(int32_t x) const {
  int32_t c = (x - origin.x) / kOutlineBucketSize;
  return c < 0 ? 0 : c >= columns ? columns - 1 : c;
}

int32_t OUTLINE_GRID::row_of(int32_t y) const {
  int32_t r = (y - origin.y) / kOutlineBucketSize;
  return r < 0 ? 0 : r >= rows ? rows - 1 : r;
}

// Returns the children plus the weighted grandchildren; any value above budget means that the
// outline is no parent, and the walk stops there. The recursion gets a share of what is left: with
// budget 10 and weight 3, the first child is tallied with (10 - 1) / 3 = 3, and its result counts
// three times.
int32_t tally_inner_outlines(OUTLINE_GRID* grid, sdk_instance* instance, const CHAIN_OUTLINE* outline,
                             int32_t budget, NESTING_INNER_HITS* hits) {
  const sdk_engine* engine = instance->engine;
  double fill = engine->child_fill_fraction;
  if (instance->cjk_mode) fill /= 2;
  if (grid->row_of(outline->box.top) < grid->row_of(outline->box.bottom)) return 0;
  int32_t children = 0, grandchildren = 0;
  int32_t parent_area = 0;
  float box_share = 0;
  bool parent_checked = true;
  int32_t weight = engine->grandchild_weight > 0 ? engine->grandchild_weight : 1;
  int32_t result = -1;
  visit_cells(grid, outline->box, [&](SLINK_ITERATOR* it) {
    const CHAIN_OUTLINE* child = outline_of(it->data());
    if (child == outline || !(*child < *outline)) return true;
    if (hits) hits->add(child);
    ++children;
    if (children <= budget) {
      int32_t sub_budget = (budget - children) / weight;
      if (sub_budget <= 0)
        grandchildren += tally_inner_outlines(grid, instance, child, 1);
      else
        grandchildren += tally_inner_outlines(grid, instance, child, sub_budget) * weight;
    }
    if (children + grandchildren > budget) {
      result = children + grandchildren;
      return false;
    }
    // The parent's area is worked out once, at the first child. A parent that fills too little of
    // its box skips the tests of its children below and is judged by the count alone.
    if (children == 1) {
      int32_t a = outline->outer_area();
      parent_area = a < 0 ? -a : a;
      box_share = static_cast<float>(box_area(outline->box) * engine->parent_fill_fraction);
      if (box_share > parent_area) parent_checked = false;
    }
    if (!parent_checked) return true;
    if (engine->strict_child_test && box_height(child->box) <= engine->min_tested_child_height) return true;
    int32_t child_area = child->outer_area();
    if (child_area < 0) child_area = -child_area;
    if (engine->strict_child_test) {
      if (box_share > parent_area - child_area) {
        parent_checked = false;
        return true;
      }
      // Anything nested two deep so far, or a child whose squared step count is large for its
      // area, makes the outline no parent.
      if (grandchildren > 0 ||
          static_cast<int64_t>(child->stepcount) * child->stepcount >
              static_cast<int64_t>(engine->child_perimeter_ratio) * child_area) {
        result = budget + 1;
        return false;
      }
    }
    // A child that fills too little of its own box also rules the parent out: with fill at 0.5, a
    // 10 by 10 box needs an area of 50 or more.
    if (static_cast<double>(box_area(child->box)) * fill > static_cast<double>(child_area)) {
      result = budget + 1;
      return false;
    }
    return true;
  });
  return result >= 0 ? result : children + grandchildren;
}

void take_inner_outlines(OUTLINE_GRID* grid, const CHAIN_OUTLINE* outline, SLINK_ITERATOR* blob_it,
                         const NESTING_INNER_HITS* hits) {
  // The grid is as the tally left it, so the same visit meets the hits in order.
  const bool known = hits && !hits->overflowed;
  int32_t next = 0;
  visit_cells(grid, outline->box, [&](SLINK_ITERATOR* it) {
    CHAIN_OUTLINE* o = outline_of(it->data());
    const bool inner = known ? (next < hits->count && hits->found[next] == o) : (o != outline && *o < *outline);
    if (inner) {
      ++next;
      blob_it->add_after_then_move(it->extract());
    }
    return true;
  });
}

bool admit_as_parent(sdk_instance* instance, OUTLINE_GRID* grid, SLINK_ITERATOR* blob_it, BOX16 r) {
  const CHAIN_OUTLINE* p = outline_of(blob_it->data());
  int32_t limit = instance->engine->max_child_count;
  NESTING_INNER_HITS hits;
  int32_t n = tally_inner_outlines(grid, instance, p, limit, &hits);
  int32_t half = box_height(p->box) / 2;
  // Each refusal comes before anything is taken, so the inner outlines stay in their buckets and
  // are drained later.
  if (n > limit) return false;
  if (instance->border_reject_mode) {
    const BOX16& b = p->box;
    // An outline that reaches the bottom of the block must be taller than wide and more than half
    // its height clear of the other three sides: at height 40, a gap of 20 is refused and 21
    // passes.
    if (r.bottom >= b.bottom) {
      if (b.null_box() || box_width(b) >= box_height(b) || half >= r.top - b.top || half >= b.left - r.left ||
          half >= r.right - b.right)
        return false;
    }
    if (b.top >= r.top || r.left >= b.left || b.right >= r.right) return false;
  }
  if (n > 0) take_inner_outlines(grid, p, blob_it, &hits);
  return true;
}

// Counts the polygon edges crossed by a ray going right from the box centre; an odd count is
// inside, and so is a centre exactly on a crossed edge. dx and dy hold the current vertex relative
// to the centre. For the square from 0,0 to 10,10 and centre 5,5, only the right side is crossed,
// so winding ends odd. Without a polygon the blob passes.
bool blob_in_zone_polygon(const sdk_instance* instance, const C_BLOB* blob) {
  const ZONE_POLYGON* zone = instance->zone_polygon;
  if (!zone || zone->vertex_count < 1 || !zone->vertices) return true;
  BOX16 box = blob->bounding_box();
  int32_t cx = (box.left + box.right) / 2, cy = (box.bottom + box.top) / 2;
  if (cx < zone->left || cx >= zone->right || cy < zone->bottom || cy >= zone->top) return false;
  int32_t dx = zone->vertices[0].x - cx, dy = zone->vertices[0].y - cy;
  int32_t winding = 0;
  for (int32_t i = 0; i < zone->vertex_count; ++i) {
    int32_t sx = zone->vertices[i].step_x, sy = zone->vertices[i].step_y;
    int64_t cross = static_cast<int64_t>(sy) * dx - static_cast<int64_t>(dy) * sx;
    if (dy > 0 && dy + sy <= 0) {
      if (cross == 0) return true;
      if (cross < 0) --winding;
    } else if (dy <= 0 && dy + sy > 0) {
      if (cross == 0) return true;
      if (cross > 0) ++winding;
    }
    dx += sx;
    dy += sy;
  }
  return (winding & 1) != 0;
}

// The bottom-left corner of a parent is neither right of nor above that of an outline inside it,
// so its cell comes no later in the scan and the parent is met before its children.
int drain_buckets_into_blobs(sdk_instance* instance, const NESTING_TARGET& block, OUTLINE_GRID* grid) {
  instance->speck_page_verdict = 0;
  int32_t cell_count = static_cast<int32_t>(grid->columns) * grid->rows;
  for (;;) {
    while (grid->cursor < cell_count && grid->cells[grid->cursor].is_empty()) ++grid->cursor;
    if (grid->cursor >= cell_count) break;
    CHAIN_OUTLINE_LIST* cell = &grid->cells[grid->cursor];
    // The outermost outline of the cell in one pass.
    SLINK_ITERATOR it(cell);
    SLINK* candidate = it.data();
    while (!it.at_last()) {
      it.forward();
      if (*outline_of(candidate) < *outline_of(it.data())) candidate = it.data();
    }
    it.attach(cell);
    while (it.data() != candidate) it.forward();
    CHAIN_OUTLINE_LIST parts;
    SLINK_ITERATOR blob_it(&parts);
    blob_it.add_after_then_move(it.extract());
    bool admitted = admit_as_parent(instance, grid, &blob_it, block.rect);
    C_BLOB* blob = new (std::nothrow) C_BLOB(&parts, instance->image_scale_x, instance->image_scale_y);
    if (!blob) return ENGINE_NO_MEMORY;  // the parts go with their list
    if (instance->zone_polygon && instance->zone_polygon->vertex_count >= 1 && !blob_in_zone_polygon(instance, blob)) {
      C_BLOB::destroyer(blob);
      continue;
    }
    (admitted ? block.blobs : &instance->rejected_blobs)->append_element(blob);
  }
  return finish_block_blobs(instance, block);
}

int nest_outlines_into_blobs(sdk_instance* instance, const NESTING_TARGET& block, ICOORD bottom_left,
                             ICOORD top_right, CHAIN_OUTLINE_LIST* outlines, int32_t row_flip_height) {
  OUTLINE_GRID grid;
  if (grid.init(bottom_left, top_right) != 1) return ENGINE_NO_MEMORY;
  run_outline_prefilters(instance, block.box, block.rect, outlines, row_flip_height);
  while (!outlines->is_empty()) {
    SLINK_ITERATOR it(outlines);
    CHAIN_OUTLINE* o = outline_of(it.extract());
    grid.cell(grid.column_of(o->box.left), grid.row_of(o->box.bottom))->append_element(o);
  }
  return drain_buckets_into_blobs(instance, block, &grid);
}
