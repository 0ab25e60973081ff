/*
 * Cuts the underline blobs of a block into letter parts and bare bar. restore_underlined_blobs
 * pops them one at a time, picks a row for each, counts the ink per column in that row's band and
 * turns the inked runs into cut positions. The chopper works from left to right: what lies left of
 * a cut gets a new blob box, what lies right waits in the shared lists for the next call. Letter
 * parts enter the row at once, bar pieces reach the block after the last underline.
 */
#include "textord/underline_restoration.h"

#include <math.h>
#include <stdio.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/row_lists.h"
#include "vkstatus.h"

namespace {

double lower_extent(const TO_ROW* row, double x) { return row->baseline.y(x) + row->descender_drop; }
double upper_extent(const TO_ROW* row, double x) {
  return row->baseline.y(x) + row->x_height + row->ascender_rise;
}

// The list is circular and known by its last element, so the head is unlinked through last->next.
BLOBNBOX* pop_first(BLOBNBOX_LIST* list) {
  BLOBNBOX* first = list->first_box();
  if (!first) return nullptr;
  if (list->last == first)
    list->last = nullptr;
  else
    list->last->next = first->next;
  first->next = nullptr;
  return first;
}

// The four lists the chopper fills, and the blob box made from the left
// ones.
struct CUT_LISTS {
  OUTLINE_LIST left_polygons, right_polygons;
  CHAIN_OUTLINE_LIST left_outlines, right_outlines;

  bool left_empty() const { return left_polygons.is_empty() && left_outlines.is_empty(); }
  bool right_empty() const { return right_polygons.is_empty() && right_outlines.is_empty(); }

  // A blob box around a new blob of the left lists (left empty after);
  // 1, or 2.
  int take_left(const sdk_instance* instance, uint8_t reversed, BLOBNBOX** out) {
    *out = nullptr;
    BLOBNBOX* box = new (std::nothrow) BLOBNBOX;
    if (!box) return ENGINE_NO_MEMORY;
    if (!left_polygons.is_empty()) {
      // If this allocation fails the constructor does not run, so the outlines stay in the lists
      // and go with their owner.
      POLY_BLOB* blob = new (std::nothrow)
          POLY_BLOB(&left_polygons, 0, 0, reversed, instance->image_scale_x, instance->image_scale_y);
      if (!blob) {
        delete box;
        return ENGINE_NO_MEMORY;
      }
      box->polygon_blob = blob;
      box->box = blob->bounding_box();
      box->area = static_cast<uint32_t>(static_cast<int32_t>(blob->area())) & 0x3FFFFFFFu;
      left_outlines.clear();
    } else {
      C_BLOB* blob = new (std::nothrow) C_BLOB(&left_outlines, instance->image_scale_x, instance->image_scale_y);
      if (!blob) {
        delete box;
        return ENGINE_NO_MEMORY;
      }
      blob->all_reversed = reversed;
      box->outline_blob = blob;
      box->box = blob->bounding_box();
      box->area = static_cast<uint32_t>(blob->area()) & 0x3FFFFFFFu;
    }
    *out = box;
    return 1;
  }
};

}  // namespace

// Walks the rows top down in three stages: rows wholly above the box, rows that reach it, then the
// first row below. A negative score is the distance to a row that misses the box, so the nearest
// wins when none overlaps. A list with rows yields a row; restore_underlined_blobs relies on that.
TO_ROW* find_underline_row(TO_ROW_LIST* rows, const BLOBNBOX* box) {
  if (!rows || !box || rows->is_empty()) return nullptr;
  double x = (box->box.left + box->box.right) / 2;
  double top = box->box.top, bottom = box->box.bottom;
  double best_gap = -2147483648.0;
  TO_ROW* best = nullptr;
  TO_ROW* row = rows->first_row();
  auto next = [&](TO_ROW* r) { return row_after(*rows, r); };
  while (row && lower_extent(row, x) > top) {
    best = row;
    best_gap = top - lower_extent(row, x);
    row = next(row);
  }
  while (row && upper_extent(row, x) >= bottom) {
    double overlap = fmin(top, upper_extent(row, x)) - fmax(bottom, lower_extent(row, x));
    if (overlap > best_gap) {
      best = row;
      best_gap = overlap;
    }
    row = next(row);
  }
  // For a box from 85 to 90, a row above that ends at 100 scores -10 and a row below that reaches
  // up to 80 scores -5, so the lower row is taken.
  if (best_gap < 0 && row && upper_extent(row, x) - bottom > best_gap) best = row;
  return best;
}

void add_band_pixel_counts(const CHAIN_OUTLINE* outline, const QUAD_SPLINE* baseline, float band_height,
                           float band_offset, HISTOGRAM* counts) {
  if (!outline || !baseline || !counts) return;
  int32_t x = outline->start.x, y = outline->start.y;
  for (int32_t i = 0; i < outline->stepcount; ++i) {
    int code = outline->step_code(static_cast<int16_t>(i));
    if (code == 0 || code == 2) {
      int32_t c = code == 2 ? x : x - 1;
      double base = baseline->y(static_cast<double>(c));
      int32_t lower = static_cast<int32_t>(floor(base + band_offset + 0.5));
      int32_t upper = static_cast<int32_t>(floor(base + band_offset + band_height + 0.5));
      // Band pixels below this edge. Top edges add and bottom edges subtract, which leaves the
      // ink: with a band from 10 to 20 and ink from 5 to 15, the top edge gives 5 and the bottom
      // edge 0, so 5 pixels.
      int32_t n = y < lower ? 0 : (y < upper ? y - lower : upper - lower);
      counts->add(c, code == 2 ? -n : n);
    }
    ICOORD step = CHAIN_OUTLINE::step_vector(code);
    x += step.x;
    y += step.y;
  }
  for_each_element<CHAIN_OUTLINE>(outline->children, [&](CHAIN_OUTLINE* child) {
    add_band_pixel_counts(child, baseline, band_height, band_offset, counts);
  });
}

int find_underline_cuts(const BLOBNBOX* box, const QUAD_SPLINE* baseline, ICOORDELT_LIST* cuts, float band_height,
                        float band_offset) {
  if (!box || !baseline || !cuts) return VK_ERR_INVALID_PARAMETER;
  int32_t left = box->box.left, right = box->box.right;
  HISTOGRAM counts;
  int status = counts.init(left, right + 1);
  if (status != 1) return status;
  // Only chain outlines are counted, so a box with just a polygon blob gets no ranges.
  if (box->outline_blob)
    for_each_element<CHAIN_OUTLINE>(box->outline_blob->outlines, [&](CHAIN_OUTLINE* o) {
      add_band_pixel_counts(o, baseline, band_height, band_offset, &counts);
    });
  int32_t c = left;
  while (c < right) {
    if (counts.pile_count(c) < 1) {
      ++c;
      continue;
    }
    int32_t end = c;
    while (end + 1 < right && counts.pile_count(end + 1) >= 1) ++end;
    status = cuts->append_point(ICOORD(static_cast<int16_t>(c), static_cast<int16_t>(end + 1)));
    if (status != 1) return status;
    // Column end + 1 is already known to be empty or past the box: ink in columns 3 to 5 gives the
    // range (3, 6) and the scan goes on at 7.
    c = end + 2;
  }
  return 1;
}

int restore_underlined_blobs(sdk_instance* instance, TO_TEXT_BLOCK* block) {
  if (!instance || !block || !instance->engine) return VK_ERR_INVALID_PARAMETER;
  if (block->row_list.is_empty() || block->underline_list.is_empty()) return 1;
  SPLIT_BLOB_AT_COLUMN chop = instance->split_blob_at_column;
  if (!chop) return VK_ERR_NOT_AVAILABLE;
  const int32_t margin = instance->engine->chop_error_margin;
  const float tolerance = static_cast<float>(margin + 0.5);
  // Kept apart from underline_list, because pieces added there during the loop would be popped and
  // cut again.
  BLOBNBOX_LIST pieces;
  BLOBNBOX* underline;
  while ((underline = pop_first(&block->underline_list)) != nullptr) {
    // Copied now, since the underline is handed over at the first cut while its box and reversed
    // flag are still needed.
    BOX16 box = underline->box;
    uint8_t reversed = underline->outline_blob    ? underline->outline_blob->all_reversed
                       : underline->polygon_blob ? underline->polygon_blob->all_reversed
                                                 : 0;
    TO_ROW* row = find_underline_row(&block->row_list, underline);
    ICOORDELT_LIST cuts;
    CUT_LISTS lists;
    bool cut = false;
    int status = find_underline_cuts(underline, &row->baseline, &cuts, row->x_height,
                                     static_cast<float>(instance->engine->underline_band_offset * row->x_height));
    auto piece_from_left = [&](BLOBNBOX_LIST* into, TO_ROW* target) {
      BLOBNBOX* piece = nullptr;
      int s = lists.take_left(instance, reversed, &piece);
      if (s != 1) return s;
      if (target)
        target->insert_blob(piece);
      else
        into->append_element(piece);
      return 1;
    };
    for (SLINK* e = cuts.first(); status == 1 && e; e = e == cuts.last ? nullptr : e->next) {
      ICOORD range = static_cast<ICOORDELT*>(e)->pos;
      // Ranges within the chopper's error margin stay in the bar: with a margin of 2, a range from
      // 10 to 13 is skipped and one from 10 to 14 is cut.
      if (range.y - range.x <= margin + 1) continue;
      // Only the first cut passes the underline; later ones pass null and go on with what the
      // right lists hold.
      status = chop(instance, cut ? nullptr : underline, range.x, &lists.left_polygons, &lists.right_polygons,
                    &lists.left_outlines, &lists.right_outlines, tolerance);
      if (status != 1) break;
      cut = true;
      if (!lists.left_empty()) status = piece_from_left(&pieces, nullptr);
      if (status != 1) break;
      status = chop(instance, nullptr, range.y, &lists.left_polygons, &lists.right_polygons, &lists.left_outlines,
                    &lists.right_outlines, tolerance);
      if (status != 1) break;
      if (lists.left_empty()) {
        fprintf(stderr, "Error:no outlines after chopping from %d to %d from (%d,%d)->(%d,%d)\n", range.x, range.y,
                box.left, box.bottom, box.right, box.top);
        continue;
      }
      status = piece_from_left(nullptr, row);
    }
    // What is right of the last letter still waits in the right lists; a cut at the box's right
    // edge moves it to the left ones.
    if (status == 1 && cut && !lists.right_empty()) {
      status = chop(instance, nullptr, box.right, &lists.left_polygons, &lists.right_polygons, &lists.left_outlines,
                    &lists.right_outlines, tolerance);
      if (status == 1 && !lists.left_empty()) status = piece_from_left(&pieces, nullptr);
    }
    // After a successful first chop the box is the chopper's; until then it belongs to this
    // function and has to be freed here.
    if (!cut) destroy_blob_box(underline);
    if (status != 1) return status;  // pieces, lists and cuts go with their owners
  }
  append_blobs(&block->underline_list, &pieces);
  return 1;
}
