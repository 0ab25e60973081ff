/*
 * Sorts wide blob boxes out of a block's rows. A box wider than a set multiple of the row size has
 * its blob copied, turned so that the text line lies level, and given to one of two underline
 * tests. The copy serves the test only; the original box moves to the underline or large list or
 * stays in its row. The first failing step stops the rest.
 */
#include "textord/underline_separation.h"

#include <math.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/blob_box_geometry.h"
#include "ccstruct/poly_blob.h"
#include "textord/row_lists.h"
#include "textord/underline_tests.h"
#include "vkstatus.h"

namespace {

// Frees the test copy on each way out of an iteration, early returns included.
struct BLOB_OWNER {
  C_BLOB* outline = nullptr;
  POLY_BLOB* polygon = nullptr;
  ~BLOB_OWNER() {
    C_BLOB::destroyer(outline);
    POLY_BLOB::destroyer(polygon);
  }
};

int32_t overlap(int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi) {
  return (a_hi < b_hi ? a_hi : b_hi) - (a_lo > b_lo ? a_lo : b_lo);
}

// Tall blob boxes of the row that overlap b by half the smaller box each
// way, b itself included.
int32_t tall_neighbours(const TO_ROW* row, const BLOBNBOX* b, int32_t tall) {
  const BOX16& bb = b->box;
  const int32_t bw = box_width(bb), bh = box_height(bb);
  int32_t count = 0;
  for_each_blob(row->blob_list, [&](BLOBNBOX* c) {
    const BOX16& cb = c->box;
    const int32_t cw = box_width(cb), ch = box_height(cb);
    if (ch < tall) return;
    // For widths 100 and 10 the boxes have to share at least 5 columns; boxes that lie apart give
    // a negative overlap and drop out too.
    if (2 * overlap(bb.left, bb.right, cb.left, cb.right) < (bw < cw ? bw : cw)) return;
    if (2 * overlap(bb.bottom, bb.top, cb.bottom, cb.top) < (bh < ch ? bh : ch)) return;
    ++count;
  });
  return count;
}

}  // namespace

int separate_underlines(sdk_instance* instance, TO_TEXT_BLOCK* block, uint8_t flag, float gradient,
                        FLOAT_POINT rotation) {
  if (!instance || !instance->engine || !block) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* settings = instance->engine;
  const double s = block->row_size;
  const double x_height = (0.5 * settings->ascender_fraction + settings->xheight_fraction) * s;
  const int32_t tall = static_cast<int32_t>(settings->floating_height_ratio * s + 0.5);
  const double n = sqrt(1.0 + double(gradient) * gradient);
  // Turns by minus the sum of the gradient's and the rotation's angles; dividing by n keeps unit
  // length. Gradient 0.75 with rotation (1, 0) gives n = 1.25 and turn (0.8, -0.6).
  const FLOAT_POINT turn{static_cast<float>((rotation.x - gradient * rotation.y) / n),
                         static_cast<float>(-(gradient * rotation.x + rotation.y) / n)};
  const bool turning = turn.x != 1.0f || turn.y != 0.0f;

  int status = ENGINE_OK;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    // A return in here leaves only the current row, so after a failure this check passes over the
    // remaining ones.
    if (status != ENGINE_OK || row->blob_list.is_empty()) return;
    BLOBNBOX_IT it(&row->blob_list);
    it.mark_pass_start();
    do {
      BLOBNBOX* b = static_cast<BLOBNBOX*>(it.data());
      if (box_width(b->box) <= settings->rule_blob_min_width * s) {
        // continue jumps to the pass_done test, so the iterator has to move first.
        it.forward();
        continue;
      }
      BLOB_OWNER copy;
      uint8_t underline = 0;
      BLOBNBOX_LIST* to = nullptr;
      if (settings->underline_test_on_outlines && b->outline_blob) {
        if (turning) {
          status = turned_outline_blob_copy(b->outline_blob, &copy.outline, turn);
        } else {
          SLINK* made = nullptr;
          status = C_BLOB::copier(b->outline_blob, &made);
          copy.outline = static_cast<C_BLOB*>(made);
        }
        if (status != ENGINE_OK) return;
        status = test_underline_by_projection(instance, flag, copy.outline,
                                              static_cast<int16_t>(row->parallel_offset),
                                              static_cast<int16_t>(x_height), &underline);
        if (status != ENGINE_OK) return;
        if (underline)
          to = &block->underline_list;
        else if (tall_neighbours(row, b, tall) > settings->crowded_neighbour_limit)
          to = &block->large_list;
      } else if (b->has_blob()) {
        // This branch fills only the underline list; the crowding check goes with the projection
        // test alone.
        if (b->polygon_blob)
          status = turned_poly_blob_copy(b->polygon_blob, &copy.polygon, turn);
        else
          status = turned_poly_blob_from_outline_blob(b->outline_blob, &copy.polygon, static_cast<float>(s), turn);
        if (status != ENGINE_OK) return;
        status = test_underline_by_occupancy(instance, flag, copy.polygon, row->parallel_offset,
                                             static_cast<float>(x_height), &underline);
        if (status != ENGINE_OK) return;
        if (underline) to = &block->underline_list;
      }
      if (to) to->append_element(it.extract());
      it.forward();
    } while (!it.pass_done());
  });
  return status;
}
