/*
 * Turns a page's text blocks into layout result records in page pixels. The block layout fills a
 * working list and the area and picture boxes; records are then laid down as areas, pictures,
 * text, in that order, so the text kinds can be judged on the tail of the array alone. Blocks move
 * out of the caller's list into the records, one each, paired by position with their working
 * block. Banding comes last, since it mixes the three groups. A status other than 1 skips the
 * remaining steps and leads to one shared clean-up.
 */
#include "textord/area_analysis.h"

#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "cutil/engine_qsort.h"
#include "layout/block_fields.h"
#include "layout/picture_regions.h"
#include "textord/set_aside_blobs.h"
#include "vkstatus.h"

namespace {

// Unlinks the head of the list and hands it to the caller, who then owns it. Both uses test for an
// empty list first.
SLINK* take_first(SLINK_LIST* list) {
  SLINK_ITERATOR it(list);
  return it.extract();
}

// Page pixels with rows from the top, from a working box (y up).
void set_record_box(LAYOUT_RESULT* r, const BOX16& b, float s, int32_t height) {
  // Dividing by the scale gives page pixels, and subtracting from the height turns y over. With s
  // 0.5 and height 1000, a box from bottom 100 to top 150 becomes top 700, bottom 800.
  r->left = static_cast<int32_t>(b.left / s);
  r->top = height - static_cast<int32_t>(b.top / s);
  r->right = static_cast<int32_t>(b.right / s);
  r->bottom = height - static_cast<int32_t>(b.bottom / s);
}

int compare_by_left(const void* a, const void* b) {
  const LAYOUT_RESULT* x = *static_cast<LAYOUT_RESULT* const*>(a);
  const LAYOUT_RESULT* y = *static_cast<LAYOUT_RESULT* const*>(b);
  return x->left < y->left ? -1 : x->left > y->left ? 1 : 0;
}

// Only the first `made` slots hold records; the array may be longer, as it is sized before the
// records exist.
void release_records(AREA_RESULT* result, int32_t made) {
  for (int32_t i = 0; i < made; ++i) free_layout_result(result->results[i]);
  free(result->results);
  result->results = nullptr;
  result->count = 0;
}

}  // namespace

// Two passes: the first gathers the extent and the blob-weighted mean stroke of the text records,
// the second judges each record against them. A record without blobs adds nothing to the mean, but
// its place and stroke width still count for the extremes.
void assign_text_kinds(LAYOUT_RESULT** records, int32_t count) {
  int32_t least_top = INT_MAX, largest_bottom = INT_MIN;
  double largest_stroke = -10000.0, stroke_sum = 0;
  int64_t blob_sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    const LAYOUT_RESULT* r = records[i];
    if (r->kind == 6 || r->kind == 16) continue;
    const TO_TEXT_BLOCK* bip = r->blocks_in_progress ? r->blocks_in_progress->first_block() : nullptr;
    const int32_t n = bip ? bip->blob_list.length() : 0;
    blob_sum += n;
    stroke_sum += n * r->stroke_width;
    least_top = std::min(least_top, r->top);
    largest_bottom = std::max(largest_bottom, r->bottom);
    largest_stroke = std::max(largest_stroke, r->stroke_width);
  }
  // Without blobs there is no mean stroke to judge the text by: plain text.
  const double m = blob_sum > 0 ? stroke_sum / static_cast<double>(blob_sum) : 0;
  // Worked case: 90 blobs of stroke 4 and 10 of stroke 10 give m = 4.6, so t is 13 pixels and, as
  // 10 >= 9.2, the limit is 8. Were the wider stroke 6, m would be 4.2 and the limit 12, which no
  // block reaches: without a clear outlier, stroke width makes nothing prominent.
  const int32_t t = static_cast<int32_t>(3 * m);
  const double limit = largest_stroke >= 2 * m ? 0.8 * largest_stroke : 2 * largest_stroke;
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_RESULT* r = records[i];
    if (r->kind == 6 || r->kind == 16) continue;
    r->kind = 1;
    if (m <= 0) continue;
    const bool small = r->stroke_width <= 0.7 * m;
    const bool near_top = r->top <= least_top + t;
    const bool near_bottom = r->bottom >= largest_bottom - t;
    // The bottom is tested first, so on a page so short that both margins overlap, small print
    // gets kind 14.
    if (small && near_bottom)
      r->kind = 14;
    else if (small && near_top)
      r->kind = 13;
    r->relative_stroke_width = static_cast<float>(r->stroke_width / m);
    // A block alone in its region stands out, unless it is a running header
    // or footer: those are nearly always set apart from the body, and would
    // otherwise never be told apart as such.
    const bool furniture = r->kind == 13 || r->kind == 14;
    if (r->stroke_width >= limit || (r->group_block_count == 1 && !furniture)) r->kind = 15;
  }
}

// The band is measured against its first record's bottom, not the lowest one so far. For
// top-bottom pairs 0-100, 50-200 and 150-250, the first two form a band and the third starts
// another. The incoming order decides the bands, as nothing here sorts by top.
void sort_area_bands(LAYOUT_RESULT** records, int32_t count) {
  for (int32_t i = 0; i < count;) {
    int32_t j = i + 1;
    while (j < count && records[j]->top < records[i]->bottom) ++j;
    engine_qsort(records + i, static_cast<size_t>(j - i), sizeof(LAYOUT_RESULT*), compare_by_left);
    i = j;
  }
}

int AnalysePageLayout(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                      TEXT_BLOCK_LIST* blocks, AREA_RESULT* result) {
  if (!context || !instance || !page_image || !blocks || !result) return VK_ERR_INVALID_PARAMETER;
  result->count = 0;
  result->results = nullptr;
  const int32_t width = page_image->xsize, height = page_image->ysize;
  const BOX16 zone(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  TO_TEXT_BLOCK_LIST working;
  BOX16* areas = nullptr;
  BOX16* pictures = nullptr;
  int32_t area_count = 0, picture_count = 0;
  int status = 1;
  // Remembered before a zone block is added, because the list is never empty after that.
  const bool arrived_with_blocks = !blocks->is_empty();
  if (!arrived_with_blocks) {
    status = append_zone_block(blocks, 0, 0, width, height, zone);
    if (status == 1) instance->segmentation_zone_box = zone;
  }
  instance->extra_blob_pass_enabled = 0;
  // In a mode above 1, a page that came without blocks skips the layout: its one zone block
  // becomes a text record with no working block.
  if (status == 1 && (arrived_with_blocks || context->segmentation_mode <= 1))
    status = layout_segment_page(instance, blocks, &working, &areas, &area_count, &pictures, &picture_count);
  int32_t made = 0;
  if (status == 1) {
    for_each_element<TEXT_BLOCK>(*blocks, [&](TEXT_BLOCK* b) { b->zone_box = zone; });
    const int32_t block_count = blocks->length();
    // One slot per area, picture and block, so the loops below can append without a bounds check.
    // With a total of 0 the array stays null and the call still succeeds.
    const int32_t total = block_count + std::max(area_count, 0) + std::max(picture_count, 0);
    if (total > 0) {
      result->results = static_cast<LAYOUT_RESULT**>(calloc(static_cast<size_t>(total), sizeof(LAYOUT_RESULT*)));
      if (!result->results) status = 2;
    }
    const float s = instance->image_scale_y > 0 ? instance->image_scale_y : 1.0f;
    for (int32_t i = 0; status == 1 && i < area_count + picture_count; ++i) {
      LAYOUT_RESULT* r = new_layout_result();
      if (!r) {
        status = 2;
        break;
      }
      const bool area = i < area_count;
      set_record_box(r, area ? areas[i] : pictures[i - area_count], s, height);
      r->kind = area ? 6 : 16;
      result->results[made++] = r;
    }
    const int32_t first_text = made;
    // Must come before the loop below, which empties the working list.
    if (status == 1) distribute_set_aside_blobs(instance, &working);
    while (status == 1 && !blocks->is_empty()) {
      LAYOUT_RESULT* r = new_layout_result();
      auto* list = r ? new (std::nothrow) TEXT_BLOCK_LIST : nullptr;
      auto* bips = list ? new (std::nothrow) TO_TEXT_BLOCK_LIST : nullptr;
      // A null `bips` stands for a failure of any of the three allocations. The block has not been
      // taken yet, so it is still in the caller's list for the clean-up.
      if (!bips) {
        delete list;
        free(r);
        status = 2;
        break;
      }
      auto* block = static_cast<TEXT_BLOCK*>(take_first(blocks));
      auto* bip = working.is_empty() ? nullptr : static_cast<TO_TEXT_BLOCK*>(take_first(&working));
      list->append_element(block);
      if (bip) bips->append_element(bip);
      r->blocks = list;
      r->blocks_in_progress = bips;
      set_record_box(r, block->outline.box, s, height);
      // Only types 6 and 16 last: assign_text_kinds skips those and sets every other kind anew.
      r->kind = block->outline.polygon ? block->outline.polygon->type : 1;
      if (bip) {
        r->stroke_width = block_stroke_width(bip);
        r->vertical = block_vertical(bip);
        r->rotation_angle = block_rotation_angle(bip);
        r->rotation_confidence = block_rotation_confidence(bip);
        r->region_index = block_region_index(bip);
        r->group_stroke_width = block_group_stroke_width(bip);
        r->region_count = block_region_count(bip);
        r->group_block_count = block_group_block_count(bip);
        r->split_off = block_split_off_mark(bip);
      }
      result->results[made++] = r;
    }
    if (status == 1) assign_text_kinds(result->results + first_text, made - first_text);
    if (status == 1) {
      result->count = made;
      sort_area_bands(result->results, made);
    }
  }
  // Blocks already moved belong to records, so the caller's list holds just the rest; both parts
  // have to be released here.
  if (status != 1) {
    blocks->clear();
    if (result->results) release_records(result, made);
    result->count = 0;
  }
  free(areas);
  free(pictures);
  return status;
}

int AnalysePageLayoutEntry(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                           TEXT_BLOCK_LIST* blocks, AREA_RESULT* result) {
  return AnalysePageLayout(context, instance, page_image, blocks, result);
}
