/*
 * Drives a page from image to rows and words along one shared road, segment(), whose switches the
 * public entries set. Blocks come from the caller, a zone file or a single page block;
 * block_layout() may then replace them, and the blocks in progress go on to text ordering or
 * direct rows. Blocks and blocks in progress are matched by position, so they must be filtered
 * together. State also passes through the instance, such as the zone box and the page_rejected
 * flag, which can end a run with 4. SegmentPageSimple and textord_zone_blocks run shorter
 * sequences of their own.
 */
#include "textord/page_segmentation.h"

#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/zone_file.h"
#include "ccutil/engine_string.h"
#include "ccutil/error_code.h"
#include "layout/block_orientation.h"
#include "layout/layout_pass.h"
#include "textord/box_run_words.h"
#include "textord/component_finding.h"
#include "textord/page_text_order.h"
#include "textord/row_assignment.h"
#include "textord/set_aside_blobs.h"
#include "textord/size_classes.h"
#include "vkstatus.h"

namespace {

// Unlinks the first element and hands it to the caller, who must then append it elsewhere or
// destroy it. The callers test for an empty list first.
SLINK* take_first(SLINK_LIST* list) {
  SLINK_ITERATOR it(list);
  return it.extract();
}

void move_all(SLINK_LIST* from, SLINK_LIST* to) {
  while (!from->is_empty()) to->append_element(take_first(from));
}

// Reports and carries on (ERR_CONTINUE), so code after a call must still cope with the state that
// was reported.
void report_assertion(const char* expression) {
  ASSERT_FAILED.error(expression, ERR_CONTINUE, "in file %s, line %d", __FILE__, __LINE__);
}

// The zone file's name: the input name without its extension. Only a dot
// in the last path component starts an extension ("./page" keeps its dot).
int zone_file_stem(STRING* name, STRING* stem) {
  const char* text = name->string();
  const size_t length = strlen(text);
  const char* slash = strrchr(text, '/');
  const char* dot = strrchr(slash ? slash + 1 : text, '.');
  // "scans/page.v2.tif" gives "scans/page.v2". In "scans.v2/page" the search starts after the
  // slash, finds no dot and keeps the whole name.
  const size_t keep = dot ? static_cast<size_t>(dot - text) : length;
  char* copy = static_cast<char*>(malloc(keep + 1));
  if (!copy) return 2;
  memcpy(copy, text, keep);
  copy[keep] = '\0';
  const int status = stem->assign_text(copy);
  free(copy);
  return status;
}

// Drops the non-text regions of the layout's output with their blocks in
// progress; the others get the zone.
void filter_regions(TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* working, const BOX16& zone) {
  TEXT_BLOCK_LIST kept_blocks;
  TO_TEXT_BLOCK_LIST kept_working;
  // Both lists are walked in step, the n-th block with the n-th block in progress, so they must
  // arrive in the same order. When the working list is shorter, the remaining blocks are handled
  // without a partner.
  while (!blocks->is_empty()) {
    auto* block = static_cast<TEXT_BLOCK*>(take_first(blocks));
    auto* bip = working->is_empty() ? nullptr : static_cast<TO_TEXT_BLOCK*>(take_first(working));
    // A block without a polygon has no region type: it is kept as text.
    const int32_t type = block->outline.polygon ? block->outline.polygon->type : 1;
    if (is_removed_region_type(type)) {
      // The pair goes together; leaving either one behind would shift every later match.
      TEXT_BLOCK::destroyer(block);
      if (bip) TO_TEXT_BLOCK::destroyer(bip);
      continue;
    }
    block->zone_box = zone;
    kept_blocks.append_element(block);
    if (bip) kept_working.append_element(bip);
  }
  move_all(&kept_blocks, blocks);
  move_all(&kept_working, working);
}

// Rows straight from row assignment for single-line pages, then words.
int direct_rows(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, const int32_t* page_size,
                TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* side, TO_TEXT_BLOCK_LIST* working, int32_t mode) {
  // Row assignment gets the whole working list, but the words below are made from the first
  // block's rows alone. The callers have checked that this block exists and has a row_size of at
  // least 2.
  TO_TEXT_BLOCK* first = working->first_block();
  float gradient = 0;
  int status = assign_blobs_to_rows(instance, page_size, first, working, context->recogniser, &gradient);
  if (status != 1) return status;
  if (mode == 3) {
    status = instance->make_words_hook
                 ? instance->make_words_hook(instance, blocks, side, working, context->recogniser, gradient)
                 : VK_ERR_NOT_AVAILABLE;
    // The caller returns at once on a failing status and never reaches its own cleanup_blocks()
    // call, so the row blobs are released here.
    if (status != 1) cleanup_blocks(working);
    return status;
  }
  return make_real_words(mode == 5, &first->row_list, first->source_block ? &first->source_block->rows : nullptr);
}

// The zone file's blocks in the rows the outline scan reads them in: page
// rows from the bottom in the English standard module, rows from the top
// otherwise (as zone rectangles of other languages arrive), so a zone picks
// the same part of the page in every language.
int zone_blocks_in_scan_rows(const sdk_instance* instance, int32_t height, TEXT_BLOCK_LIST* zones,
                             TEXT_BLOCK_LIST* blocks) {
  const bool rows_from_bottom = instance->language_code == 2 && instance->recognition_module_type == 0;
  int status = 1;
  while (!zones->is_empty()) {
    auto* block = static_cast<TEXT_BLOCK*>(take_first(zones));
    // After a failure the loop keeps draining the list, so that the remaining zones are destroyed
    // and not half converted.
    if (rows_from_bottom || status != 1) {
      if (status == 1) blocks->append_element(block);
      else TEXT_BLOCK::destroyer(block);
      continue;
    }
    const BOX16 box = block->outline.box;
    auto* turned = new (std::nothrow) TEXT_BLOCK;
    // Mirroring swaps the roles of the two edges: with height 100, bottom 5 and top 25 become
    // bottom 75 and top 95. The new block takes over just the name and the box, and the old one is
    // destroyed after init has read its name.
    status = turned ? turned->init(block->name.string(), 1, 0, 0, box.left, static_cast<int16_t>(height - box.top),
                                   box.right, static_cast<int16_t>(height - box.bottom))
                    : 2;
    if (status == 1) blocks->append_element(turned);
    else if (turned) TEXT_BLOCK::destroyer(turned);
    TEXT_BLOCK::destroyer(block);
  }
  return status;
}

}  // namespace

// Type 1 must stay out of this list, because filter_regions gives it to blocks without a polygon
// in order to keep them.
bool is_removed_region_type(int32_t type) {
  switch (type) {
    case 0:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 17:
      return true;
    default:
      return false;
  }
}

// The corners and the zone are separate on purpose of use: segment() passes the whole page as
// corners and the request's rectangle as zone. Corners are narrowed to 16 bits, so they must not
// exceed 32767. The list receives the block only after init succeeds; on failure it is destroyed
// here and the list stays unchanged.
int append_zone_block(TEXT_BLOCK_LIST* blocks, int32_t left, int32_t bottom, int32_t right, int32_t top,
                      const BOX16& zone) {
  auto* block = new (std::nothrow) TEXT_BLOCK;
  if (!block) return 2;
  const int status = block->init("", 1, 0, 0, static_cast<int16_t>(left), static_cast<int16_t>(bottom),
                                 static_cast<int16_t>(right), static_cast<int16_t>(top));
  if (status != 1) {
    TEXT_BLOCK::destroyer(block);
    return status;
  }
  block->zone_box = zone;
  blocks->append_element(block);
  return 1;
}

namespace {

// The block layout step shared by the entries: components (kept to the
// stored blobs when given), then one call per block in progress.
enum class BLOCK_STEP { LAYOUT, ORIENTATION };

// Works on local lists and touches the caller's two lists only after every block has been laid
// out, so an early return leaves them as they were. The instance is different: page_content_box
// may already be overwritten when the page turns out to be rejected.
int block_layout(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress,
                 const BLOBNBOX_LIST* stored, bool set_content_box, BLOCK_STEP step, BOX16** area_boxes,
                 int32_t* area_count, BOX16** picture_boxes, int32_t* picture_count, int32_t* angle) {
  if (!instance || !blocks || !blocks_in_progress) return VK_ERR_INVALID_PARAMETER;
  TO_TEXT_BLOCK_LIST side, local;
  BOX16 box;
  int status = find_components_in_boxes(instance, blocks, &side, &local, &box, stored);
  if (status != 1) return status;
  if (set_content_box) instance->page_content_box = box;
  if (instance->page_rejected == 1) return 4;
  // An empty result is only reported. The loop below then does nothing, the status stays 1 and
  // both of the caller's lists end up empty; segment() answers that with a fresh zone block.
  if (local.is_empty()) report_assertion("!to_block_it.empty()");
  TEXT_BLOCK_LIST new_blocks;
  TO_TEXT_BLOCK_LIST new_working;
  // The list is circular, so the walk has to stop at last(); following next from there would start
  // again at the first element.
  for (SLINK* e = local.first(); e && status == 1; e = e == local.last ? nullptr : e->next) {
    auto* bip = static_cast<TO_TEXT_BLOCK*>(e);
    // A block in progress without a source block is laid out over the box that the component
    // search returned.
    const BOX16 outline = bip->source_block ? bip->source_block->outline.box : box;
    if (step == BLOCK_STEP::LAYOUT)
      status = layout_segment_block(instance, bip, &outline, &new_blocks, &new_working, 0, area_boxes, area_count,
                                    picture_boxes, picture_count);
    else
      status = detect_block_orientation(instance, bip, &outline, &new_blocks, &new_working, 30, angle);
  }
  if (status != 1) return status;
  // The old contents are dropped only now, when the replacements are complete. Moving the elements
  // hands over ownership, so the emptied local lists destroy nothing of the result.
  blocks->clear();
  move_all(&new_blocks, blocks);
  blocks_in_progress->clear();
  move_all(&new_working, blocks_in_progress);
  return 1;
}

}  // namespace

int layout_segment_page(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress,
                        BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes, int32_t* picture_count) {
  return block_layout(instance, blocks, blocks_in_progress, nullptr, true, BLOCK_STEP::LAYOUT, area_boxes,
                      area_count, picture_boxes, picture_count, nullptr);
}

int layout_segment_page_with_blobs(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                                   TO_TEXT_BLOCK_LIST* blocks_in_progress, const BLOBNBOX_LIST* stored,
                                   BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                                   int32_t* picture_count) {
  return block_layout(instance, blocks, blocks_in_progress, stored, false, BLOCK_STEP::LAYOUT, area_boxes,
                      area_count, picture_boxes, picture_count, nullptr);
}

int layout_segment_page_with_blobs_basic(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                                         TO_TEXT_BLOCK_LIST* blocks_in_progress, const BLOBNBOX_LIST* stored) {
  return layout_segment_page_with_blobs(instance, blocks, blocks_in_progress, stored, nullptr, nullptr, nullptr,
                                        nullptr);
}

int detect_page_text_angle(sdk_instance* instance, TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress,
                           int32_t* angle) {
  // Checked here because block_layout passes angle on without looking at it.
  if (!angle) return VK_ERR_INVALID_PARAMETER;
  return block_layout(instance, blocks, blocks_in_progress, nullptr, false, BLOCK_STEP::ORIENTATION, nullptr,
                      nullptr, nullptr, nullptr, angle);
}

int layout_segment_page_basic(sdk_instance* instance, TEXT_BLOCK_LIST* blocks,
                              TO_TEXT_BLOCK_LIST* blocks_in_progress) {
  return layout_segment_page(instance, blocks, blocks_in_progress, nullptr, nullptr, nullptr, nullptr);
}

namespace {

// The two page orderings still depend on the segmentation mode, which may send the page to
// direct_rows. The two rows-only orderings ignore the mode at that point.
enum class ORDERING { PAGE, PAGE_EXT, ROWS_ONLY, ROWS_ONLY_ALT };

// How one entry differs from the whole-page road.
struct ROAD {
  bool zone_file_by_mode = true;   // else read whenever a name is given
  bool flip_zone = true;           // English zone rectangles become page rows
  bool layout_needs_blocks = false;  // a page without blocks gets no block layout
  bool region_filter = true;
  bool direct_rows = true;
  ORDERING ordering = ORDERING::PAGE;
  const BLOBNBOX_LIST* stored = nullptr;  // the block layout keeps blobs on these
  // Kept apart from stored, which may be null in a blocks request: the layout then still goes
  // through the variant that leaves page_content_box alone.
  bool blocks_request = false;
  uint32_t* result_value = nullptr;
  float* orientation = nullptr;
  float* skew = nullptr;
  int32_t* confidence = nullptr;
};

// Gets first blocks, optionally lays them out, makes sure there are blocks in progress, then runs
// one ordering. Failures after the argument check go through fail(), which empties the block list,
// so a caller never sees partial output with a failing status.
int segment(const ROAD& road, const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
            BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect) {
  if (!context || !instance || !page_image || !blocks) return VK_ERR_INVALID_PARAMETER;
  const int32_t width = page_image->xsize, height = page_image->ysize;
  const int32_t mode = context->segmentation_mode;
  TO_TEXT_BLOCK_LIST side, working;
  int status = 1;
  auto fail = [&](int s) {
    blocks->clear();
    return s;
  };
  if ((!road.zone_file_by_mode || mode != 0) && name && name->length() > 0) {
    STRING stem;
    status = zone_file_stem(name, &stem);
    bool read = false;
    TEXT_BLOCK_LIST zones;
    // Later steps look only at whether the block list is empty, so a file that yields no zones
    // leads to the same single page block as no file.
    if (status == 1) status = read_unlv_file(&stem, height, &zones, &read);
    if (status == 1) status = zone_blocks_in_scan_rows(instance, height, &zones, blocks);
    if (status != 1) return fail(status);
  }
  BOX16 zone(0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (zone_rect) {
    if (instance->language_code == 2 && road.flip_zone) {
      // Both edges are saved first because the first assignment overwrites one of them. With
      // height 100, top 30 and bottom 10 become bottom 70 and top 90. The caller's rectangle is
      // changed in place, so passing it in a second time would turn it back.
      const int16_t top = zone_rect->top, bottom = zone_rect->bottom;
      zone_rect->bottom = static_cast<int16_t>(height - top);
      zone_rect->top = static_cast<int16_t>(height - bottom);
    }
    zone = *zone_rect;
  }
  int32_t effective = mode;
  bool lay_out = false;
  if (!blocks->is_empty()) {
    // Blocks that are already there, from the caller or from the zone file, override the
    // configured mode: they are laid out and never take the direct rows.
    effective = 1;
    lay_out = true;
  } else {
    // The block covers the whole page even when a smaller zone was requested; the zone travels in
    // zone_box and in the instance.
    status = append_zone_block(blocks, 0, 0, width, height, zone);
    if (status != 1) return fail(status);
    instance->segmentation_zone_box = zone;
    lay_out = !road.layout_needs_blocks && effective <= 1;
  }
  if (lay_out) {
    status = road.stored || road.blocks_request
                 ? layout_segment_page_with_blobs_basic(instance, blocks, &working, road.stored)
                 : layout_segment_page_basic(instance, blocks, &working);
    if (status != 1) return fail(status);
    if (road.region_filter) filter_regions(blocks, &working, zone);
    // When the filter or the layout leaves nothing, a single block with the zone's outline takes
    // over. Clearing working sends the page to the component search below, except for a blocks
    // request with stored blobs, which returns that block as it is.
    if (blocks->is_empty()) {
      status = append_zone_block(blocks, zone.left, zone.bottom, zone.right, zone.top, zone);
      if (status != 1) return fail(status);
      instance->segmentation_zone_box = zone;
      working.clear();
    }
  }
  if (blocks->is_empty()) return 1;
  int32_t page_size[2] = {width, height};
  if (!working.is_empty()) {
    status = filter_blobs(instance, &working);
  } else if (road.blocks_request && road.stored && effective <= 1) {
    // The region filter left no block: the zone block alone, without rows.
    return 1;
  } else {
    BOX16 box;
    status = road.blocks_request && road.stored
                 ? find_components_in_boxes(instance, blocks, &side, &working, &box, road.stored)
                 : find_components(instance, blocks, &side, &working, &box);
    // The search can succeed and still mark the page as rejected, so the flag is turned into
    // status 4 here.
    if (status == 1 && instance->page_rejected == 1) status = 4;
    // From here the size is the right and top edge of the found components, no longer that of the
    // image; direct_rows passes it to the row assignment.
    page_size[0] = box.right;
    page_size[1] = box.top;
  }
  if (status != 1) return fail(status);
  if (working.is_empty()) report_assertion("!port_blocks.empty()");
  TO_TEXT_BLOCK* first = working.first_block();
  // Direct rows need a mode above 2 and a first block with a row_size of at least 2. A page in
  // mode 5 with row_size 20 takes them, but the same page with zones from a file has effective
  // mode 1 and gets the full text ordering.
  if (road.ordering == ORDERING::ROWS_ONLY) {
    status = textord_rows_only(instance, &working);
  } else if (road.ordering == ORDERING::ROWS_ONLY_ALT) {
    status = textord_rows_only_alt(instance, &working, road.orientation, road.skew, road.confidence);
  } else if (!road.direct_rows || effective <= 2 || !first || first->row_size < 2.0f) {
    // Without a block in progress the direct rows have nothing to read.
    if (road.ordering == ORDERING::PAGE_EXT) {
      int32_t page_class = 0;
      status = textord_page_ext(instance, blocks, &side, &working, context->recogniser, nullptr, &page_class);
      // Written before the status is tested, so the class is delivered even when the ordering
      // fails.
      if (road.result_value) *road.result_value = static_cast<uint32_t>(page_class);
    } else {
      status = textord_page(instance, blocks, &side, &working, context->recogniser);
    }
  } else {
    status = direct_rows(context, instance, page_size, blocks, &side, &working, effective);
  }
  if (status != 1) return fail(status);
  // Row blobs that no word took still own their outlines.
  cleanup_blocks(&working);
  return 1;
}

}  // namespace

int SegmentPage(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect) {
  return segment(ROAD(), context, instance, name, page_image, blocks, zone_rect);
}

int SegmentPageZoned(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                     BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect, uint32_t* result_value,
                     uint8_t flip) {
  ROAD road;
  // The switch alone turns nothing: segment() also requires language_code 2.
  road.flip_zone = flip != 0;
  road.ordering = ORDERING::PAGE_EXT;
  road.result_value = result_value;
  return segment(road, context, instance, name, page_image, blocks, zone_rect);
}

int SegmentPageForLayout(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                         BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect) {
  ROAD road;
  // A named zone file is tried even in mode 0. If it gives no blocks and the caller brought none,
  // the page skips the layout and goes straight to the component search.
  road.zone_file_by_mode = false;
  road.layout_needs_blocks = true;
  // Regions of non-text types stay in the output, since this road keeps what the layout returns.
  road.region_filter = false;
  road.ordering = ORDERING::ROWS_ONLY;
  return segment(road, context, instance, name, page_image, blocks, zone_rect);
}

int SegmentPageForOrientation(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                              BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect,
                              float* orientation, float* skew, int32_t* confidence) {
  // Same road as SegmentPageForLayout apart from the ordering, which receives the three output
  // pointers unchecked by this function.
  ROAD road;
  road.zone_file_by_mode = false;
  road.layout_needs_blocks = true;
  road.region_filter = false;
  road.ordering = ORDERING::ROWS_ONLY_ALT;
  road.orientation = orientation;
  road.skew = skew;
  road.confidence = confidence;
  return segment(road, context, instance, name, page_image, blocks, zone_rect);
}

int SegmentPageForBlocks(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, STRING* name,
                         BITMAP_IMAGE* page_image, TEXT_BLOCK_LIST* blocks, BOX16* zone_rect,
                         const BLOBNBOX_LIST* stored) {
  ROAD road;
  // Set even when stored is null, in which case the components are not restricted to any boxes.
  road.blocks_request = true;
  road.stored = stored;
  return segment(road, context, instance, name, page_image, blocks, zone_rect);
}

int SegmentPageSimple(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                      TEXT_BLOCK_LIST* blocks, int32_t* angle) {
  if (!context || !instance || !page_image || !blocks || !angle) return VK_ERR_INVALID_PARAMETER;
  const BOX16 zone(0, 0, static_cast<int16_t>(page_image->xsize), static_cast<int16_t>(page_image->ysize));
  TO_TEXT_BLOCK_LIST working;
  int status = 1;
  bool detect = true;
  if (blocks->is_empty()) {
    status = append_zone_block(blocks, 0, 0, zone.right, zone.top, zone);
    // Switched off before the component search runs, in both branches, and not restored on return.
    instance->extra_blob_pass_enabled = 0;
    if (status == 1) instance->segmentation_zone_box = zone;
    // A page without blocks is measured in modes 0 and 1 alone. In higher modes the function
    // returns 1 and leaves *angle untouched, so the caller should set it beforehand.
    detect = status == 1 && context->segmentation_mode < 2;
  } else {
    instance->extra_blob_pass_enabled = 0;
  }
  if (detect) status = detect_page_text_angle(instance, blocks, &working, angle);
  // The blocks served the measurement only and are dropped whatever the status, including those
  // the caller passed in.
  blocks->clear();
  working.clear();
  return status;
}

int textord_zone_blocks(const SEGMENTATION_CONTEXT* context, sdk_instance* instance, BITMAP_IMAGE* page_image,
                        TEXT_BLOCK_LIST* blocks, TO_TEXT_BLOCK_LIST* blocks_in_progress, BLOBNBOX_LIST** stored,
                        uint32_t* result_value) {
  if (!context || !instance || !page_image || !blocks || !blocks_in_progress) return VK_ERR_INVALID_PARAMETER;
  // Nothing to order counts as success; result_value and stored are not written.
  if (blocks->is_empty()) return 1;
  // These steps change the blocks in progress in place, and filter_blobs must see the gathered and
  // rescaled blobs, so the order matters. A failure leaves the lists as they stand at that point,
  // without the emptying that segment() does.
  gather_set_aside_blobs(instance, blocks_in_progress);
  recount_outlines(instance, blocks_in_progress);
  int status = rescale_zone_blobs(instance, blocks_in_progress);
  if (status != 1) return status;
  int32_t page_size[2] = {page_image->xsize, page_image->ysize};
  status = filter_blobs(instance, blocks_in_progress);
  if (status != 1) return status;
  const int32_t mode = context->segmentation_mode;
  TO_TEXT_BLOCK* first = blocks_in_progress->first_block();
  if (!first) report_assertion("!port_blocks->empty()");
  // Unlike in segment(), the configured mode counts here although blocks are present, so a stored
  // layout can still reach the direct rows.
  if (mode <= 2 || !first || first->row_size < 2.0f) {
    TO_TEXT_BLOCK_LIST side;
    int32_t page_class = 0;
    status = textord_page_ext(instance, blocks, &side, blocks_in_progress, context->recogniser, stored, &page_class);
    if (result_value) *result_value = static_cast<uint32_t>(page_class);
    return status;
  }
  TO_TEXT_BLOCK_LIST side;
  // This branch has no page class and no component list to offer, so result_value and stored keep
  // the caller's values.
  return direct_rows(context, instance, page_size, blocks, &side, blocks_in_progress, mode);
}
