/*
 * Turns a block's loose blob boxes into text rows in two rounds. The first round places boxes
 * roughly, with or without a gradient, and fits a line to each row; the rows-only path runs it on
 * every block just to estimate the page gradient. The second round starts from such rows and a
 * known gradient, settles their bands, empties them and places the boxes again by stages.
 * Underlines, merging, baselines and x-heights follow on the filled rows. Boxes move between the
 * block's lists and its rows throughout, so the stages depend on their order, and a status other
 * than 1 ends the round.
 */
#include "textord/row_making.h"

#include <float.h>
#include <math.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/poly_blob.h"
#include "textord/blob_merging.h"
#include "textord/group_pruning.h"
#include "textord/page_gradient.h"
#include "textord/row_bands.h"
#include "textord/row_culling.h"
#include "textord/row_fits.h"
#include "textord/row_lists.h"
#include "textord/row_placement.h"
#include "textord/row_xheight.h"
#include "textord/small_row_blobs.h"
#include "textord/underline_restoration.h"
#include "textord/underline_separation.h"
#include "vkstatus.h"

namespace {

// Beyond this many rows the pairwise territory test is not run.
constexpr int32_t kMaxTerritoryRows = 126;

bool is_english(const sdk_instance* instance) { return instance->language_code == 2; }

}  // namespace

int make_initial_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, const float* gradient, bool split_rows) {
  if (!instance || !block) return VK_ERR_INVALID_PARAMETER;
  PLACEMENT_PASS pass;
  pass.pass = 0;
  pass.poor_overlap_makes_new_row = true;
  pass.new_rows_allowed = true;
  pass.split_rows_at_end = split_rows;
  int status = place_blobs_in_rows(instance, block, gradient, pass);
  if (status != 1) return status;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    // The walk cannot be left early, so the test keeps the first failure and skips the remaining
    // fits.
    if (status == 1) status = fit_row_line(row);
  });
  return status;
}

void set_row_territories(TO_TEXT_BLOCK* block, float gradient) {
  int32_t n = block->row_list.length();
  // Beyond the limit the rows keep whatever limits they already had.
  if (n > kMaxTerritoryRows) return;
  // The negated comparison sends a NaN gradient here too. On a tilted page the rows get no
  // sideways limit.
  if (n < 1 || !(fabs(static_cast<double>(gradient)) < 0.001)) {
    for_each_row(block->row_list, [](TO_ROW* row) {
      row->left_limit = 0;
      row->right_limit = FLT_MAX;
    });
    return;
  }
  TO_ROW* rows[kMaxTerritoryRows];
  int32_t count = 0;
  for_each_row(block->row_list, [&](TO_ROW* row) {
    float left = FLT_MAX, right = 0;
    for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
      if (b->box.left < left) left = b->box.left;
      if (b->box.right > right) right = b->box.right;
    });
    if (left == FLT_MAX) left = 0;  // an empty row: nothing to limit
    row->left_limit = left;
    row->right_limit = right;
    rows[count++] = row;
  });
  for (int32_t i = 0; i < count; ++i) {
    TO_ROW* a = rows[i];
    // 0 and FLT_MAX stand for no neighbour on that side.
    a->neighbour_left = 0;
    a->neighbour_right = FLT_MAX;
    for (int32_t j = 0; j < count; ++j) {
      if (j == i) continue;
      TO_ROW* b = rows[j];
      // A positive vertical value means the two bands overlap; a negative horizontal one means
      // clear space lies between the rows.
      float vertical = fminf(a->top_limit, b->top_limit) - fmaxf(a->bottom_limit, b->bottom_limit);
      float horizontal = fminf(a->right_limit, b->right_limit) - fmaxf(a->left_limit, b->left_limit);
      if (!(vertical > 0) || !(horizontal < 0)) continue;
      if (b->left_limit > a->right_limit)
        a->neighbour_right = fminf(a->neighbour_right, b->left_limit);
      else if (a->left_limit > b->right_limit)
        a->neighbour_left = fmaxf(a->neighbour_left, b->right_limit);
    }
  }
  // Limits are widened only after all pairs are compared, because the comparison needs the plain
  // box extents.
  for (int32_t i = 0; i < count; ++i) {
    TO_ROW* r = rows[i];
    // A row ending at 400 whose nearest right neighbour starts at 460 reaches to 430. The
    // neighbour's left limit also comes to 430 if the first row is its nearest on the left.
    if (r->neighbour_right != FLT_MAX && r->neighbour_right >= r->right_limit)
      r->right_limit = r->right_limit + (r->neighbour_right - r->right_limit) * 0.5f;
    else
      r->right_limit = FLT_MAX;
    if (r->neighbour_left == 0)
      r->left_limit = 0;
    else if (r->left_limit >= r->neighbour_left)
      r->left_limit = r->left_limit - 0.5f * (r->left_limit - r->neighbour_left);
    else
      r->left_limit = 0;
  }
}

int make_block_rows(sdk_instance* instance, TO_TEXT_BLOCK* block, int32_t block_left, bool refine, void* recogniser,
                    float gradient, FLOAT_POINT rotation, int32_t* fitted_row_count, int32_t* joined_group_count) {
  if (!instance || !block || !instance->engine) return VK_ERR_INVALID_PARAMETER;
  const sdk_engine* engine = instance->engine;
  float g = gradient;
  int status = fit_parallel_rows(instance, block, block_left, refine, g);
  if (status != 1) return status;
  status = cull_rows(instance, block, block_left, refine, g, rotation);
  if (status != 1) return status;
  status = rebuild_row_bands(instance, block, block_left, refine, g, rotation);
  if (status != 1) return status;
  // The rows keep their bands and give their boxes back.
  for_each_row(block->row_list, [&](TO_ROW* row) { append_blobs(&block->blob_list, &row->blob_list); });

  PLACEMENT_PASS pass;
  pass.pass = 1;
  pass.split_rows_at_end = true;
  status = place_blobs_in_rows(instance, block, &g, pass);
  if (status != 1) return status;

  // Large boxes come in once the ordinary ones have been placed. The pass settings are rebuilt
  // from their defaults so that nothing carries over from the pass before.
  append_blobs(&block->blob_list, &block->large_list);
  pass = PLACEMENT_PASS();
  pass.pass = 2;
  pass.poor_overlap_makes_new_row = pass.new_rows_allowed = pass.pad_small_new_rows = true;
  pass.split_rows_at_end = true;
  status = place_blobs_in_rows(instance, block, &g, pass);
  if (status != 1) return status;

  append_blobs(&block->blob_list, &block->noise_list);
  // Extents are read from the boxes now in the rows, so this has to follow the large boxes and
  // precede the noise boxes, whose pass turns on the row extent check.
  set_row_territories(block, g);
  pass = PLACEMENT_PASS();
  pass.pass = 3;
  pass.check_row_extents = true;
  pass.split_rows_at_end = true;
  status = place_blobs_in_rows(instance, block, &g, pass);
  if (status != 1) return status;

  append_blobs(&block->blob_list, &block->small_list);
  // The settings are not rebuilt here: the pass number 3 and splitting at the end carry over to
  // the small boxes.
  pass.check_row_extents = false;
  pass.check_small_blob_neighbours = instance->cjk_mode != 1 && !is_english(instance);
  status = place_blobs_in_rows(instance, block, &g, pass);
  if (status != 1) return status;

  for_each_row(block->row_list, [&](TO_ROW* row) {
    if (status == 1) status = sort_blobs_by_left(&row->blob_list);
  });
  if (status != 1) return status;
  // Row membership has changed since the first fit, so the lines are fitted again.
  status = fit_parallel_rows(instance, block, block_left, false, g);
  if (status != 1) return status;
  if (engine->small_row_blob_cleanup) {
    status = remove_small_row_blobs(instance, block);
    if (status != 1) return status;
  }
  status = separate_underlines(instance, block, refine ? 1 : 0, g, rotation);
  if (status != 1) return status;
  // The joined counter goes in before the fitted one, the reverse of this function's own parameter
  // order.
  status = merge_overlapping_blobs_ext(instance, nullptr, block, joined_group_count, fitted_row_count, rotation);
  if (status != 1) return status;
  status = prune_joined_groups(instance, block, refine, rotation);
  if (status != 1) return status;
  // The steps since the last fit can change the rows' boxes, and the baselines are to start from
  // current lines.
  status = fit_parallel_rows(instance, block, block_left, false, g);
  if (status != 1) return status;
  status = fit_row_baselines(instance, block, block_left, refine, recogniser, g);
  if (status != 1) return status;
  // Skipped only when both settings are on; either one alone still runs the estimate.
  if (!(engine->use_old_baseline_fitter && engine->xheight_in_baseline_fitter)) {
    status = estimate_block_xheight(instance, block, recogniser, g);
    if (status != 1) return status;
  }
  if (engine->restore_underlines) return restore_underlined_blobs(instance, block);
  return 1;
}

int make_page_rows_only(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, float* gradient) {
  if (!instance || !blocks || !gradient) return VK_ERR_INVALID_PARAMETER;
  *gradient = 0;
  // Boxes that are invalid, or small both ways, never make a row.
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    int32_t n = 0;
    BLOBNBOX** boxes = list_array<BLOBNBOX>(block->blob_list, &n);
    if (n > 0 && !boxes) {
      // The return leaves only this block. Later blocks are still filtered, and as none of them
      // sets status back to 1, the error lasts until the check after the loop.
      status = ENGINE_NO_MEMORY;
      return;
    }
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
      const BOX16& b = boxes[i]->box;
      bool invalid = b.top < b.bottom || b.right < b.left;
      // A box of 11 by 11 is destroyed, while one of 12 by 3 is kept.
      if (invalid || (b.right - b.left <= 11 && b.top - b.bottom <= 11))
        destroy_blob_box(boxes[i]);
      else
        boxes[kept++] = boxes[i];
    }
    // The list is rebuilt from the array, so the links of destroyed boxes are never followed.
    if (n > 0) relink_list(&block->blob_list, boxes, kept);
    free(boxes);
  });
  if (status != 1) return status;
  // Every block is tried; the last block's status is the one that counts.
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    status = make_initial_rows(instance, block, nullptr, false);
  });
  if (status != 1) return status;
  float skew = 0, second = 0;
  status = estimate_page_gradient_blended(instance, blocks, &skew, &second);
  // On failure the caller's gradient stays 0 and the remaining boxes keep their blobs.
  if (status != 1) return status;
  // Only the rows' geometry is needed from here on.
  cleanup_blocks(blocks);
  *gradient = skew;
  return 1;
}
