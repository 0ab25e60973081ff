/*
 * Builds the text rows of a page in stages: rough rows per block, one skew gradient estimated over
 * the blocks together, then final rows that follow it. The final stage also counts fitted rows and
 * joined groups, and those counts, with the loop count held in the instance, feed a chain of
 * thresholds that gives the page a class. The stages must run in this order, since the later ones
 * work on the rows and the gradient that the earlier ones made. The block walks share one status,
 * so the first failure turns the remaining callbacks into no-ops.
 */
#include "textord/page_rows.h"

#include <math.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "textord/blob_box_export.h"
#include "textord/page_gradient.h"
#include "textord/row_lists.h"
#include "textord/row_making.h"
#include "textord/rule_erasure.h"
#include "vkstatus.h"

namespace {

bool is_vertical(const sdk_instance* instance, const TO_TEXT_BLOCK* block) {
  return instance->cjk_mode == 1 && block->columnar != 0 && block->columnar_done == 0;
}

// Mean stroke ratio |2 area / perimeter| and mean height of the row boxes
// that have an outline blob.
void stroke_statistics(TO_TEXT_BLOCK_LIST* blocks, float* mean_ratio, int32_t* mean_height) {
  double sum = 0;
  int64_t heights = 0;
  int32_t counted = 0;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    for_each_row(block->row_list, [&](TO_ROW* row) {
      for_each_blob(row->blob_list, [&](BLOBNBOX* b) {
        const C_BLOB* blob = b->outline_blob;
        if (!blob) return;
        int32_t perimeter = blob->perimeter();
        if (perimeter == 0) return;  // no outline to measure
        // Twice the area over the perimeter comes close to the stroke width: a bar of 5 by 100
        // gives 1000 / 210, about 4.8. An inverted box below adds no height but still counts in
        // the mean.
        sum += static_cast<float>(fabs(2.0 * blob->area() / static_cast<double>(perimeter)));
        if (b->box.right >= b->box.left && b->box.top >= b->box.bottom) heights += b->box.top - b->box.bottom;
        ++counted;
      });
    });
  });
  *mean_ratio = counted ? static_cast<float>(sum / counted) : 0.0f;
  *mean_height = counted ? static_cast<int32_t>(heights / counted) : 0;
}

// S is judged mostly against the box height H, and earlier tests win. With R below 5, H = 30 and S
// = 7, the stroke exceeds 0.21 * H = 6.3 but misses the 7.5 floor, so the page is thick (7 >= 6)
// and not very thick.
int32_t stroke_class(int32_t R, int32_t J, int32_t L, float S, int32_t H) {
  float jr = R ? static_cast<float>(J) / static_cast<float>(R) : 0.0f;
  if (R >= 5) {
    // Integer division: with R = 5, 14 loops give 2 and fall through, while 15 give 3 and match.
    if (L / R >= 3) return kPageClassManyLoops;
    if (jr >= 0.2f) return kPageClassJoined;
    if ((S < 5.0f || 0.16f * H > S) && jr >= 0.1f) return kPageClassJoined;
  }
  if (S > 0.21f * H && S >= 7.5f) return kPageClassVeryThickStrokes;
  if (S >= 0.2f * H) return kPageClassThickStrokes;
  if (S > 6.0f && S >= 0.13f * H && R > 3 &&
      (static_cast<float>(L) / static_cast<float>(R) > 1.5f || (S > 6.5f && S - 0.13f * H > 1.2f)))
    return kPageClassThickStrokes;
  return kPageClassNone;
}

}  // namespace

int32_t rows_page_class(int32_t R, int32_t J, int32_t L, float S, int32_t H, bool ruled, int32_t stroke_check) {
  const float jr = R ? static_cast<float>(J) / static_cast<float>(R) : 0.0f;
  if (ruled) return kPageClassRuled;
  // The limit jumps with the row count: 41 rows with 8 joins (0.195) are joined, while 40 rows
  // need 120.
  if ((R > 40 && jr > 0.175f) || (R > 5 && R <= 40 && jr >= 3.0f)) return kPageClassJoined;
  if (stroke_check == 1) return stroke_class(R, J, L, S, H);
  return kPageClassNone;
}

int make_rows(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks, void* recogniser, int32_t* page_class,
              BLOBNBOX_LIST** rectangles, float* gradient) {
  if (!instance || !blocks || !page_class || !gradient || !instance->engine) return VK_ERR_INVALID_PARAMETER;
  bool unsupported = false;
  // Every block is checked before anything is written, which keeps the outputs untouched on
  // refusal. The source block is needed later for its left edge.
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    unsupported = unsupported || is_vertical(instance, block) || !block->source_block;
  });
  if (unsupported) return VK_ERR_NOT_AVAILABLE;
  *gradient = 0;
  const bool classify = *page_class != kPageClassNotRequested;
  if (classify) *page_class = 0;
  if (rectangles) *rectangles = nullptr;
  int32_t fitted_row_count = 0, joined_group_count = 0;

  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (status == 1) status = make_initial_rows(instance, block, nullptr, true);
  });
  if (status != 1) return status;

  float g = 0, error = 0;
  status = estimate_page_gradient(instance, blocks, &g, &error);
  if (status != 1) return status;
  // An estimate outside -1 to 1 is replaced by no skew.
  if (g > 1.0f || g < -1.0f) g = 0;

  if (instance->language_code == 2) {
    for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
      if (status != 1) return;
      // The blobs go back to the block before its rows are cleared, so the second pass, now given
      // the gradient, has them to work on.
      SLINK_ITERATOR it(&block->blob_list);
      for_each_row(block->row_list, [&](TO_ROW* row) { it.add_list_after(&row->blob_list); });
      block->row_list.clear();
      status = make_initial_rows(instance, block, &g, false);
    });
    if (status != 1) return status;
  }

  const bool refine = !instance->engine->row_refinement_off;
  const FLOAT_POINT rotation{1.0f, 0.0f};
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (status == 1)
      status = make_block_rows(instance, block, block->source_block->outline.box.left, refine, recogniser, g,
                               rotation, &fitted_row_count, &joined_group_count);
  });
  if (status != 1) return status;
  instance->page_skew_gradient = g;

  if (!classify) {
    *page_class = 0;
    *gradient = g;
    return 1;
  }
  const int32_t R = fitted_row_count, J = joined_group_count, L = instance->loop_count;
  const float jr = R ? static_cast<float>(J) / static_cast<float>(R) : 0.0f;
  if (instance->analysis_mode) {
    instance->many_loops_per_row = 0;
    instance->many_joins_per_row = 0;
    if (R > 40) {
      if (L / R > 20)
        instance->many_loops_per_row = 1;
      else if (jr > 0.15f)
        instance->many_joins_per_row = 1;
    }
    *page_class = kPageClassAnalysed;
    *gradient = g;
    return 1;
  }
  if (!instance->check_page_kind) {
    *gradient = g;
    return 1;
  }
  int32_t page = kPageClassNone;
  // With 6 rows this takes 126 loops, as 125 / 6 still truncates to 20.
  if (R > 5 && L / R > 20) {
    int32_t white = 0, black = 0;
    for_each_element<C_BLOB>(instance->small_blobs, [&](C_BLOB* blob) {
      const CHAIN_OUTLINE* first = blob->outlines.first_outline();
      if (!first) return;
      if (first->flags & 1)
        ++white;
      else
        ++black;
    });
    // 10 white specks balance up to 50 black ones; at 51 the page counts as black specks.
    page = 5 * white >= black ? kPageClassAnalysed : kPageClassBlackSpecks;
    instance->page_rejected = 0;
  } else {
    if (instance->cjk_mode == 1) {
      *gradient = g;
      return 1;
    }
    if (instance->page_reject_mode == 2 && instance->page_rejected == 2) {
      instance->page_rejected = 1;
      *gradient = g;
      return 1;
    }
    bool ruled = false;
    status = erase_rules_in_page(instance, blocks, &ruled);
    if (status != 1) return status;
    float S = 0;
    int32_t H = 0;
    stroke_statistics(blocks, &S, &H);
    page = rows_page_class(R, J, L, S, H, ruled, instance->stroke_check);
  }
  *page_class = page;
  if (page != kPageClassNone && rectangles) {
    BLOBNBOX_LIST* list = new (std::nothrow) BLOBNBOX_LIST;
    if (!list) return ENGINE_NO_MEMORY;
    *rectangles = list;
    // The caller already holds the list here, so it must free it even when the export fails;
    // *gradient is then still 0.
    status = export_page_blob_boxes(instance, blocks, list);
    if (status != 1) return status;
  }
  *gradient = g;
  return 1;
}
