/*
 * Moves small, rejected, line-like and set-aside blobs between the page-wide lists of the instance
 * and the lists of the block they lie in, counts outlines, and rescales blobs by their average
 * height. distribute_set_aside_blobs and gather_set_aside_blobs are a pair and must agree on which
 * block list stands for which instance list. Blobs change lists by being unlinked and linked
 * again, without copying, so each has one owner at a time. find_components_in_boxes is separate:
 * it runs the component search with a filter that drops blobs lying on none of the given boxes.
 */
#include "textord/set_aside_blobs.h"

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "textord/component_finding.h"
#include "vkstatus.h"

namespace {

// Doubled, a coordinate of 15999 becomes 31998, which still fits the 16-bit box coordinates.
constexpr int32_t kMaxZoneSide = 15999;

int32_t blob_outlines(const C_BLOB* blob) { return blob ? count_outlines(blob->outlines) : 0; }

BOX16 element_box(const C_BLOB* blob) { return blob->bounding_box(); }
BOX16 element_box(const BLOBNBOX* box) { return box->box; }

// Moves each element of `from` whose centre lies in a block's text block to
// that block's list (after its first element).
template <typename ELEMENT, typename LIST_OF>
void distribute(SLINK_LIST* from, TO_TEXT_BLOCK_LIST* blocks, LIST_OF list_of) {
  SLINK_ITERATOR it(from);
  // The length is taken before the loop because elements leave the list during it; each original
  // element is looked at once.
  const int32_t n = from->length();
  for (int32_t i = 0; i < n; ++i) {
    auto* element = static_cast<ELEMENT*>(it.data());
    const BOX16 b = element_box(element);
    const float x = (b.left + b.right) * 0.5f, y = (b.bottom + b.top) * 0.5f;
    SLINK_LIST* target = nullptr;
    for (SLINK* e = blocks->first(); e && !target; e = e == blocks->last ? nullptr : e->next) {
      auto* block = static_cast<TO_TEXT_BLOCK*>(e);
      if (!block->source_block) continue;
      const BOX16& box = block->source_block->outline.box;
      // All four sides count as inside, so a centre on a shared border goes to the earlier block.
      // Elements that lie in no block stay in `from`.
      if (box.left <= x && x <= box.right && box.bottom <= y && y <= box.top) target = list_of(block);
    }
    if (!target) {
      it.forward();
      continue;
    }
    it.extract();
    it.forward();
    if (target->is_empty()) {
      target->append_element(element);
    } else {
      // Later elements go in directly behind the first, so a, b, c arrive as a, c, b. `last` must
      // follow when the head was the only element, or list walks would stop before the new one.
      SLINK* head = target->first();
      element->next = head->next;
      head->next = element;
      if (target->last == head) target->last = element;
    }
  }
}

void gather(SLINK_LIST* to, SLINK_LIST* from) {
  if (from->is_empty()) return;
  // An empty `to` is filled element by element in the same order; add_list_after is used only when
  // `to` already has an element.
  if (to->is_empty()) {
    while (!from->is_empty()) {
      SLINK_ITERATOR it(from);
      to->append_element(it.extract());
    }
    return;
  }
  SLINK_ITERATOR it(to);
  it.add_list_after(from);
}

// With keep_outline_blob the outline blob must already be in another list, since the box gives up
// its pointer to it. Both pointers are cleared before the box itself is destroyed.
void delete_blob_box(BLOBNBOX* b, bool keep_outline_blob) {
  POLY_BLOB::destroyer(b->polygon_blob);
  b->polygon_blob = nullptr;
  if (!keep_outline_blob) C_BLOB::destroyer(b->outline_blob);
  b->outline_blob = nullptr;
  BLOBNBOX::destroyer(b);
}

// Line-like blobs (30 or more heights wide) leave the list for line_blobs;
// the others add their heights.
void separate_line_blobs(sdk_instance* instance, BLOBNBOX_LIST* list, double* sum, int32_t* count) {
  SLINK_ITERATOR it(list);
  const int32_t n = list->length();
  for (int32_t i = 0; i < n; ++i) {
    auto* b = static_cast<BLOBNBOX*>(it.data());
    if (!b->outline_blob) {
      it.forward();
      continue;
    }
    const BOX16 box = b->outline_blob->bounding_box();
    const int32_t w = box.right - box.left, h = box.top - box.bottom;
    // Integer division: a blob 10 high leaves at width 300 but stays at 299. A height of 0 is not
    // divided by; such a blob stays and is counted with height 0.
    if (h > 0 && w / h > 29) {
      it.extract();
      it.forward();
      instance->line_blobs.append_element(b->outline_blob);
      delete_blob_box(b, true);
      continue;
    }
    *sum += h;
    ++*count;
    it.forward();
  }
}

int rescale_list(sdk_instance* instance, BLOBNBOX_LIST* list) {
  SLINK_ITERATOR it(list);
  const int32_t n = list->length();
  for (int32_t i = 0; i < n; ++i) {
    auto* b = static_cast<BLOBNBOX*>(it.data());
    if (!b->outline_blob) {
      it.forward();
      continue;
    }
    int32_t failed = 0;
    const int status = b->outline_blob->scale(&failed, instance->image_scale_x, instance->image_scale_y);
    if (status != 1) return status;
    // A blob that can't be scaled is not an error: it moves to rejected_blobs and only its box is
    // deleted. A bad status, in contrast, ends the loop with the earlier blobs already scaled.
    if (failed) {
      it.extract();
      it.forward();
      instance->rejected_blobs.append_element(b->outline_blob);
      delete_blob_box(b, true);
      continue;
    }
    // The stored box is a copy of the outline's bounds and would keep the old scale otherwise.
    b->box = b->outline_blob->bounding_box();
    it.forward();
  }
  return 1;
}

struct KEEP_FILTER {
  const BLOBNBOX_LIST* keep;
};

// Callback for find_components_filtered; `data` is the KEEP_FILTER. Each blob's box is taken back
// to unscaled image pixels and turned to rows from the top before it is compared, and blobs
// meeting no box are deleted with their outlines.
void keep_blobs_on_boxes(sdk_instance* instance, TO_TEXT_BLOCK_LIST* working, const void* data) {
  const BLOBNBOX_LIST* keep = static_cast<const KEEP_FILTER*>(data)->keep;
  const float sx = instance->image_scale_x, sy = instance->image_scale_y;
  const bool scaled = sx != 1.0f || sy != 1.0f;
  for_each_element<TO_TEXT_BLOCK>(*working, [&](TO_TEXT_BLOCK* block) {
    // Rows from the top as the page's blob-box export counts them: the last
    // row of an English page image is row 0.
    int32_t h = 0;
    if (instance->language_code == 2)
      h = (instance->page_image ? instance->page_image->ysize : 0) - 1;
    else if (block->source_block)
      h = block->source_block->zone_box.top + block->source_block->zone_box.bottom - 1;
    SLINK_ITERATOR it(&block->blob_list);
    const int32_t n = block->blob_list.length();
    for (int32_t i = 0; i < n; ++i) {
      auto* b = static_cast<BLOBNBOX*>(it.data());
      BOX16 image = b->box;
      if (scaled) {
        image.left = static_cast<int16_t>(static_cast<int32_t>(image.left / sx));
        image.right = static_cast<int16_t>(static_cast<int32_t>(image.right / sx));
        image.bottom = static_cast<int16_t>(static_cast<int32_t>(image.bottom / sy));
        image.top = static_cast<int16_t>(static_cast<int32_t>(image.top / sy));
      }
      // Turning the rows swaps top and bottom: with h = 999, a box from 290 to 300 becomes rows
      // 699 to 709.
      const BOX16 rows(image.left, static_cast<int16_t>(h - image.top), image.right,
                       static_cast<int16_t>(h - image.bottom));
      bool meets = false;
      for (SLINK* e = keep->first(); e && !meets; e = e == keep->last ? nullptr : e->next)
        meets = !rows.intersection(static_cast<BLOBNBOX*>(e)->box).null_box();
      if (meets) {
        it.forward();
        continue;
      }
      it.extract();
      it.forward();
      delete_blob_box(b, false);
    }
  });
}

}  // namespace

// Counts each outline and all those nested in it: an outer outline with two holes gives 3.
int32_t count_outlines(const CHAIN_OUTLINE_LIST& outlines) {
  int32_t n = 0;
  for (SLINK* e = outlines.first(); e; e = e == outlines.last ? nullptr : e->next)
    n += 1 + count_outlines(static_cast<CHAIN_OUTLINE*>(e)->children);
  return n;
}

// Blobs already handed out to the blocks' outline_blob_lists or set_aside_blob_boxes are not
// counted, so the total covers them only while they are in the instance's lists. Null `blocks`
// counts the instance's lists alone.
void recount_outlines(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance) return;
  int32_t total = 0;
  if (blocks)
    for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
      for_each_element<BLOBNBOX>(block->blob_list, [&](BLOBNBOX* b) { total += blob_outlines(b->outline_blob); });
    });
  // Each small blob counts as one, whatever outlines it has.
  total += instance->small_blobs.length();
  for_each_element<C_BLOB>(instance->rejected_blobs, [&](C_BLOB* b) { total += blob_outlines(b); });
  for_each_element<C_BLOB>(instance->line_blobs, [&](C_BLOB* b) { total += blob_outlines(b); });
  for_each_element<BLOBNBOX>(instance->set_aside_blob_boxes,
                             [&](BLOBNBOX* b) { total += blob_outlines(b->outline_blob); });
  instance->loop_count = total;
}

void distribute_set_aside_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !blocks) return;
  distribute<C_BLOB>(&instance->small_blobs, blocks, [](TO_TEXT_BLOCK* b) { return &b->outline_blob_lists[0]; });
  distribute<C_BLOB>(&instance->rejected_blobs, blocks, [](TO_TEXT_BLOCK* b) { return &b->outline_blob_lists[1]; });
  distribute<C_BLOB>(&instance->line_blobs, blocks, [](TO_TEXT_BLOCK* b) { return &b->outline_blob_lists[2]; });
  distribute<BLOBNBOX>(&instance->set_aside_blob_boxes, blocks,
                       [](TO_TEXT_BLOCK* b) { return static_cast<SLINK_LIST*>(&b->set_aside_blob_boxes); });
}

void gather_set_aside_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !blocks) return;
  SLINK_LIST* lists[4] = {&instance->small_blobs, &instance->rejected_blobs, &instance->line_blobs,
                          &instance->set_aside_blob_boxes};
  for (int k = 0; k < 4; ++k)
    for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
      // The index k pairs the lists as distribute_set_aside_blobs does; changing the order in one
      // place would mix the kinds of blobs.
      gather(lists[k], k < 3 ? static_cast<SLINK_LIST*>(&block->outline_blob_lists[k]) : &block->set_aside_blob_boxes);
    });
}

int rescale_zone_blobs(sdk_instance* instance, TO_TEXT_BLOCK_LIST* blocks) {
  if (!instance || !blocks) return VK_ERR_INVALID_PARAMETER;
  if (!instance->size_statistics || instance->recognition_mode == 1 || instance->recognition_mode == 4) return 1;
  bool decide = true;
  double sum = 0;
  int32_t count = 0;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (block->source_block) {
      const BOX16& box = block->source_block->outline.box;
      const BOX16& zone = block->source_block->zone_box;
      if (box.right > kMaxZoneSide || box.top > kMaxZoneSide || zone.right > kMaxZoneSide || zone.top > kMaxZoneSide)
        decide = false;
    }
    // Line-like blobs are taken out even when a block is too large for the scale decision;
    // `decide` is looked at only after all lists were walked.
    separate_line_blobs(instance, &block->blob_list, &sum, &count);
  });
  separate_line_blobs(instance, &instance->set_aside_blob_boxes, &sum, &count);
  if (!decide) return 1;
  // Without any blob the average is set to small_text_height, which can't pass the test below, so
  // the size scale is 1.
  const float m = count ? static_cast<float>(sum * instance->resolution_scale_y / count)
                        : static_cast<float>(instance->small_text_height);
  // With min_text_height 8 and small_text_height 20, an average of 12 gives scale 2, while 5 is
  // too small and 19.6 too close to 20, and both give 1.
  instance->size_scale = m >= instance->min_text_height && m + 0.5f < instance->small_text_height ? 2.0f : 1.0f;
  instance->image_scale_x = instance->size_scale * instance->resolution_scale_x;
  instance->image_scale_y = instance->size_scale * instance->resolution_scale_y;
  if (instance->image_scale_x == 1.0f && instance->image_scale_y == 1.0f) return 1;
  int status = 1;
  for_each_element<TO_TEXT_BLOCK>(*blocks, [&](TO_TEXT_BLOCK* block) {
    if (status == 1) status = rescale_list(instance, &block->blob_list);
  });
  if (status == 1) status = rescale_list(instance, &instance->set_aside_blob_boxes);
  return status;
}

int find_components_in_boxes(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side_list,
                             TO_TEXT_BLOCK_LIST* working_list, BOX16* page_box, const BLOBNBOX_LIST* keep_list) {
  // The filter lives on this function's stack, so it can be used only while the call below runs.
  // Without a keep_list no callback is passed and no blob is dropped here.
  KEEP_FILTER filter{keep_list};
  return find_components_filtered(instance, blocks, side_list, working_list, page_box,
                                  keep_list ? keep_blobs_on_boxes : nullptr, &filter);
}
