/*
 * Splits one block of blobs into text blocks, optionally also reporting area and picture boxes. A
 * pass builds the node graph, finds a direction for the regions, turns them into lines and blocks,
 * merges and cleans the results, and finally hands the surviving blocks to the caller's lists. One
 * status value carries through the steps: once it is not 1 the later steps are skipped, and the
 * undo returns the blobs to the input block. Nothing reaches the caller before all fallible steps
 * have succeeded. The entry function relies on this to run a second pass with a smaller band
 * factor when the first runs out of memory.
 */
#include "layout/layout_pass.h"
#include "layout/layout_pass_internal.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "cutil/engine_qsort.h"
#include "layout/block_fields.h"
#include "layout/block_services.h"
#include "layout/graphic_split.h"
#include "layout/grown_line_pass.h"
#include "layout/layout_blobs.h"
#include "layout/layout_graph.h"
#include "layout/line_block_builder.h"
#include "layout/margin_noise.h"
#include "layout/picture_regions.h"
#include "layout/region_direction.h"
#include "layout/region_dissolve.h"
#include "layout/region_merging.h"
#include "layout/region_text_block.h"
#include "layout/stroke_consolidation.h"

// While positive, this makes a pass report out of memory right after line finding, when there are
// blocks to undo, and each such failure lowers it by one. Set to 1, the first pass of
// layout_segment_block fails and its second goes on; set to 2, both fail.
int32_t layout_pass_fail_after_lines = 0;

// Destroys a block's records while its blobs live on with their nodes.
void drop_block_keep_blobs(TO_TEXT_BLOCK* block) {
  // The blob lists are let go before the block is destroyed, because the blobs in them still
  // belong to nodes.
  for (int i = 0; i < 5; ++i) forget_list(block->size_class_lists(i));
  destroy_region_block(block);
}

void destroy_blobs(BLOBNBOX_LIST* list) {
  filter_blob_list(list, [](BLOBNBOX* b) {
    destroy_layout_blob(b);
    return false;
  });
}

// Larger bottoms sort first, so regions higher on the page come earlier. The elements are pointers
// to regions, hence the double indirection.
int compare_region_bottom_descending(const void* a, const void* b) {
  const LAYOUT_REGION* ra = *static_cast<LAYOUT_REGION* const*>(a);
  const LAYOUT_REGION* rb = *static_cast<LAYOUT_REGION* const*>(b);
  return rb->box.bottom - ra->box.bottom;
}

int64_t layout_box_area(const BOX16& b) {
  // The widening comes before the multiplication because the sides of a 16-bit box can reach
  // 65535, whose square does not fit in 32 bits.
  return b.null_box() ? 0 : static_cast<int64_t>(b.right - b.left) * (b.top - b.bottom);
}

BOX16 layout_grown_box(const BOX16& b, int32_t d) {
  BOX16 g = b;
  g.left = static_cast<int16_t>(g.left - d);
  g.bottom = static_cast<int16_t>(g.bottom - d);
  g.right = static_cast<int16_t>(g.right + d);
  g.top = static_cast<int16_t>(g.top + d);
  return g;
}

// Counts first, then allocates exactly and fills, so the predicate must answer the same in both
// rounds. With no match it returns 1 and leaves the outputs as they were. box_count is used as the
// running index and must therefore be 0 on entry. The caller owns the array.
int collect_region_boxes(LAYOUT_REGION* const* list, int32_t count, bool (*wanted)(const LAYOUT_REGION*),
                         BOX16** boxes, int32_t* box_count) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i)
    if (wanted(list[i])) ++n;
  if (n == 0) return 1;
  *boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(n)));
  if (!*boxes) return 2;
  for (int32_t i = 0; i < count; ++i)
    if (wanted(list[i])) (*boxes)[(*box_count)++] = list[i]->box;
  return 1;
}

// Decides whether a detected picture stands, by comparing its blob measures with its stroke width.
// The first two rules accept solid shapes anywhere on the page; the later, looser ones apply only
// to regions that reach into the inner page area and hold few blobs for their size.
bool picture_kept(const LAYOUT_REGION* r, const BOX16& inner) {
  const double s = r->stroke_width, h = r->list_blob_height, w = r->list_blob_width, k = r->list_blob_count;
  const double a = static_cast<double>(layout_box_area(r->box));
  if (h <= 7) return false;
  // With a stroke of 6 the height must be at least 24, together with a width above 18 or a height
  // below 120.
  if (s > 5 && h >= 4 * s && (w > 3 * s || h < 20 * s)) return true;
  if (s <= 5) {
    // Thin strokes need relatively taller blobs: the factor is 5 for a stroke of 2 and stays at 4
    // from a stroke of 3 upwards. A stroke of 2 thus asks for a height of at least 10.
    const double f = fmax(4.0, 7 - s);
    if (h >= f * s && (w > 4 * s || h < 20 * s)) return true;
  }
  const BOX16& b = r->box;
  if (b.right < inner.left || b.left > inner.right || b.top < inner.bottom || b.bottom > inner.top) return false;
  // The density term limits the blob count by area: a region of 100000 square units must hold
  // fewer than 300 blobs.
  if (s >= 12 && h > 2 * s && w > 1.5 * s && 0.003 * a > k) return true;
  if (s >= 7 && h > 2.5 * s && w > 2 * s && 0.003 * a > k) return true;
  return false;
}

// The shared test for a standing picture. Clearing the picture mark is therefore enough to hide a
// region from the absorbing and collecting steps.
bool is_picture(const LAYOUT_REGION* r) { return !r->block && r->picture && !r->absorbed; }

int keep_standing_pictures(sdk_instance* instance, LAYOUT_REGION** list, int32_t count, SLINK_LIST* discard,
                           int32_t* kept) {
  *kept = 0;
  const int status = detect_picture_regions(instance, list, count, discard);
  if (status != 1) return status;
  const BOX16& c = instance->page_content_box;
  BOX16 inner = c;
  if (!(c.right < c.left || c.top < c.bottom)) {
    // The margin is 5 percent of the content box per side, at most 150: a width of 2000 gives 100,
    // while 4000 gives 150 instead of 200. An inverted content box is taken as it is, without
    // margins.
    const double mx = fmin(0.05 * (c.right - c.left), 150.0), my = fmin(0.05 * (c.top - c.bottom), 150.0);
    inner.left = static_cast<int16_t>(c.left + mx);
    inner.right = static_cast<int16_t>(c.right - mx);
    inner.bottom = static_cast<int16_t>(c.bottom + my);
    inner.top = static_cast<int16_t>(c.top - my);
  }
  for (int32_t i = 0; i < count; ++i) {
    LAYOUT_REGION* r = list[i];
    if (!is_picture(r)) continue;
    if (!picture_kept(r, inner)) {
      r->picture = 0;
      continue;
    }
    ++*kept;
  }
  return 1;
}

int collect_pictures(sdk_instance* instance, LAYOUT_PASS* pass, LAYOUT_REGION** list, int32_t count,
                     const PICTURE_REACH& reach, BOX16** pictures, int32_t* picture_count) {
  int32_t kept = 0;
  const int status = keep_standing_pictures(instance, list, count, &pass->discard, &kept);
  if (status != 1 || kept == 0) return status;
  if (!pass->oversized.is_empty()) {
    // The reaches are worked out once, before any blob is absorbed. A picture's box may grow in
    // the loop below, but its reach does not, so the outcome does not depend on the order of the
    // blobs.
    for (int32_t i = 0; i < count; ++i)
      if (is_picture(list[i])) list[i]->grown_box = reach.region_reach(list[i]);
    // Each oversized blob joins the picture whose reach it overlaps most.
    for_each_element<BLOBNBOX>(pass->oversized, [&](BLOBNBOX* blob) {
      const BOX16 g = reach.blob_reach(blob);
      LAYOUT_REGION* best = nullptr;
      int64_t best_area = 0;
      for (int32_t i = 0; i < count; ++i) {
        LAYOUT_REGION* r = list[i];
        if (!is_picture(r) || !reach.tall_enough(r, blob->box, g)) continue;
        const BOX16 meet = r->grown_box.intersection(g);
        if (meet.null_box()) continue;
        const int64_t a = layout_box_area(meet);
        if (!best || a > best_area) {
          best = r;
          best_area = a;
        }
      }
      // Only the picture's box grows; the blob itself stays in the oversized list and is destroyed
      // when the pass is released.
      if (best) best->box += blob->box;
    });
  }
  return collect_region_boxes(list, count, is_picture, pictures, picture_count);
}

// Two kinds of region are reported as areas: removed ones that no longer have a block, and
// excluded ones that were not merged as large. Either way the outside_centre mark rules a region
// out.
bool area_wanted(const LAYOUT_REGION* r) {
  return (!r->block && r->removed && !r->outside_centre) || (r->excluded && !r->merged_large && !r->outside_centre);
}

namespace {

// Results owned by the pass until it succeeds. The null and zero defaults let undo_pass run at
// whatever step the failure came.
struct PASS_OUTPUT {
  LAYOUT_REGION* outputs = nullptr;
  int32_t output_count = 0;
  LAYOUT_REGION** list = nullptr;
  int32_t list_count = 0;
  BOX16* areas = nullptr;
  int32_t area_count = 0;
  BOX16* pictures = nullptr;
  int32_t picture_count = 0;
};


// Reach of pictures and oversized blobs: 15 stroke widths; a blob joins
// only a picture whose blobs are over a seventh of its height.
const PICTURE_REACH kStrokeReach = {
    [](const LAYOUT_REGION* r) { return layout_grown_box(r->box, static_cast<int32_t>(15 * r->stroke_width)); },
    [](const BLOBNBOX* b) { return layout_grown_box(b->box, static_cast<int32_t>(15 * b->stroke_width)); },
    [](const LAYOUT_REGION* r, const BOX16& own, const BOX16&) {
      return 7.0 * r->list_blob_height > (own.null_box() ? 0 : own.top - own.bottom);
    }};

// A block made from split-off blobs has no measurements of its own yet, so it takes those of the
// block it came from.
void copy_block_statistics(TO_TEXT_BLOCK* to, const TO_TEXT_BLOCK* from) {
  to->block_ints_a[0] = from->block_ints_a[0];
  to->block_ints_a[1] = from->block_ints_a[1];
  to->block_doubles[0] = from->block_doubles[0];
  to->block_doubles[1] = from->block_doubles[1];
  to->block_ints_b[0] = from->block_ints_b[0];
  to->block_ints_b[1] = from->block_ints_b[1];
  to->columnar = from->columnar;
  to->columnar_done = from->columnar_done;
}

// Edges count as inside, so two equal boxes hold each other.
bool box_holds(const BOX16& outer, const BOX16& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.bottom >= outer.bottom &&
         inner.top <= outer.top;
}

const BOX16& text_box(const TO_TEXT_BLOCK* b) { return b->source_block->outline.box; }

// Works in two rounds. First the graphic blobs of each live block move into a new block of their
// own; then small text blocks lying inside one of those new blocks are folded into it. The second
// round waits until the new blocks are complete, since a text block may lie inside graphics split
// from a different region.
int split_off_graphics(LAYOUT_PASS* pass, PASS_OUTPUT* out) {
  for (int32_t i = 0; i < out->list_count; ++i) {
    LAYOUT_REGION* r = out->list[i];
    if (!r->block || r->removed) continue;
    TO_TEXT_BLOCK* old = r->block;
    const int32_t n = old->blob_list.length();
    int status = split_graphic_blobs(&pass->heights, &old->blob_list, &pass->split_off);
    if (status != 1) {
      // Blobs already split off go back to their block before the failure is reported, so that
      // none is left behind in the work list.
      move_list_to_end(&pass->split_off, &old->blob_list);
      return status;
    }
    if (!pass->split_off.is_empty()) {
      LAYOUT_REGION holder = {};
      status = make_region_text_block(&pass->split_off, pass->page_height, &holder);
      if (status != 1 || !holder.block) {
        move_list_to_end(&pass->split_off, &old->blob_list);
        // Success without a block is reported as out of memory, so the caller never sees status 1
        // with blobs left unplaced.
        return status != 1 ? status : 2;
      }
      copy_block_statistics(holder.block, old);
      block_split_off_mark(holder.block) = 1;
      pass->new_blocks.append_element(holder.block);
    }
    if (old->blob_list.is_empty()) {
      drop_block_keep_blobs(old);
      // The region loses its block when the split took all its blobs; later steps test this
      // pointer before using it.
      r->block = nullptr;
    } else if (old->blob_list.length() != n) {
      update_block_box_from_blobs(old);
    }
  }
  for (int32_t i = 0; i < out->list_count; ++i) {
    LAYOUT_REGION* r = out->list[i];
    if (!r->block || r->removed) continue;
    // The list is a ring whose last element leads back to the first, so the walk has to stop at
    // last rather than at null.
    for (SLINK* p = pass->new_blocks.first(); p; p = p == pass->new_blocks.last ? nullptr : p->next) {
      TO_TEXT_BLOCK* x = static_cast<TO_TEXT_BLOCK*>(p);
      // Only blocks of at most three blobs are folded in; larger text inside a graphic keeps its
      // own block.
      if (r->block->blob_list.length() > 3 || !box_holds(text_box(x), text_box(r->block))) continue;
      move_list_to_end(&r->block->blob_list, &x->blob_list);
      update_block_box_from_blobs(x);
      drop_block_keep_blobs(r->block);
      r->block = nullptr;
      // The region's block is gone now, and another turn of the loop would read through the null
      // pointer.
      break;
    }
  }
  return 1;
}

// Failure: every block made so far goes, its blobs staying with their
// nodes; the caller's outputs stay untouched.
void undo_pass(LAYOUT_PASS* pass, PASS_OUTPUT* out) {
  for (int32_t i = 0; out->outputs && i < out->output_count; ++i)
    if (out->outputs[i].block) {
      drop_block_keep_blobs(out->outputs[i].block);
      // Clearing the pointer keeps a block from being dropped twice if it is reached again.
      out->outputs[i].block = nullptr;
    }
  for (int32_t i = 0; pass->regions && i < pass->region_count; ++i)
    if (pass->regions[i].block) {
      drop_block_keep_blobs(pass->regions[i].block);
      pass->regions[i].block = nullptr;
    }
  while (!pass->new_blocks.is_empty()) {
    SLINK_ITERATOR it(&pass->new_blocks);
    drop_block_keep_blobs(static_cast<TO_TEXT_BLOCK*>(it.extract()));
  }
  free_layout_regions(out->outputs);
  free(out->list);
  free(out->areas);
  free(out->pictures);
  *out = PASS_OUTPUT();
  // Must come after the blocks are dropped: restoring puts the node blobs back into the main list,
  // and they may not still hang in a block's lists then.
  layout_pass_restore(pass);
}

}  // namespace

// Runs one complete attempt. The caller's area and picture outputs are written only at the end of
// a full pass, so the early returns, failures included, leave them unchanged and a caller should
// initialise them.
int layout_segment_block_pass(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                              TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out, uint8_t,
                              int32_t band_factor, BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes,
                              int32_t* picture_count) {
  if (!instance || !block || !page_box || !blocks_out || !blocks_in_progress_out) return -13;
  if (band_factor <= 2) return 1;
  LAYOUT_PASS pass;
  int status = layout_build_graph(instance, block, page_box, band_factor, &pass);
  // No undo is needed here, because a failed graph build has already put the blobs back.
  if (status != 1) return status;
  if (pass.node_count == 0) return 1;
  const int32_t n = pass.node_count;
  const bool cjk = instance->cjk_mode == 1;
  const bool module0 = instance->recognition_module_type == 0;
  PASS_OUTPUT out;

  for (int32_t i = 0; i < pass.region_count && status == 1; ++i)
    status = classify_region_direction(instance, &pass.regions[i]);
  if (status == 1) {
    // There is room for one entry per node, which is the limit the line builders must stay within.
    out.outputs = new_layout_regions(n);
    out.list = static_cast<LAYOUT_REGION**>(calloc(static_cast<size_t>(n), sizeof(LAYOUT_REGION*)));
    if (!out.outputs || !out.list) status = 2;
  }
  if (status == 1) {
    // Grouping left every mark set; line finding needs them clear.
    memset(pass.visited, 0, static_cast<size_t>(n));
    for (int32_t k = 0; k < pass.region_count && status == 1; ++k) {
      LAYOUT_REGION* r = &pass.regions[k];
      r->region_count = static_cast<int16_t>(pass.region_count);
      r->region_index = static_cast<int16_t>(k);
      if (pass.grown_line_mode)
        status = grow_region_lines_and_blocks(instance, r, out.outputs, &out.output_count, pass.stack, pass.visited,
                                              n, pass.page_height, out.list, &out.list_count, &pass.small_parts);
      else
        status = build_region_lines_and_blocks(instance, r, out.outputs, &out.output_count, pass.stack,
                                               pass.visited, n, pass.page_height, out.list, &out.list_count,
                                               &pass.small_parts);
    }
  }
  if (status == 1 && layout_pass_fail_after_lines > 0) {
    --layout_pass_fail_after_lines;
    status = 2;
  }
  // Merging is reserved for blocks of more than 500 nodes outside CJK mode.
  if (status == 1 && !cjk && n > 500) {
    for (int32_t i = 0; i < out.list_count; ++i) out.list[i]->excluded = 0;
    for (int32_t i = 0; i < out.list_count; ++i) {
      LAYOUT_REGION* r = out.list[i];
      if (!r->block) continue;
      update_block_box_from_blobs(r->block);
      // The merge steps work on region boxes, so these are first brought in line with the blobs
      // the blocks really hold.
      r->box = text_box(r->block);
    }
    status = merge_line_regions_horizontal(out.list, out.list_count, pass.mean_stroke);
    if (status == 1) status = merge_line_regions_vertical(out.list, out.list_count, pass.mean_stroke);
    if (status == 1) status = join_line_tails(out.list, out.list_count);
  }
  if (status == 1) status = consolidate_regions_by_stroke(instance, out.list, out.list_count, &pass.discard, pass.scale);
  if (status == 1)
    for (int32_t i = 0; i < out.list_count; ++i)
      if (out.list[i]->block) {
        update_block_box_from_blobs(out.list[i]->block);
        // Exclusion marks set up to this point are dropped here. Those seen when the blocks are
        // handed over thus come from the later clean-up steps.
        out.list[i]->excluded = 0;
      }
  if (status == 1 && picture_boxes && !module0) status = collect_pictures(instance, &pass, out.list, out.list_count, kStrokeReach, &out.pictures,
                              &out.picture_count);
  // The picture phase measures the regions' blobs; without it the margin
  // clean-up measures them itself (unmeasured regions read as noise).
  if (status == 1 && !module0 && !cjk && instance->favor_graphics)
    status = remove_margin_noise_regions(instance, out.list, out.list_count, &pass.discard, picture_boxes ? 0 : 1,
                                         pass.scale);
  if (status == 1 && area_boxes && instance->language_code != 3) {
    status = dissolve_region_grids(instance, out.outputs, out.output_count, &pass.discard);
    if (status == 1 && !cjk && instance->favor_graphics)
      status = dissolve_fine_texture_regions(instance, out.outputs, out.output_count, &pass.discard);
    if (status == 1)
      status = collect_region_boxes(out.list, out.list_count, area_wanted, &out.areas, &out.area_count);
  }
  // Sorting fixes the order in which the blocks are handed over, highest bottom first.
  if (status == 1 && out.list_count > 1)
    engine_qsort(out.list, static_cast<size_t>(out.list_count), sizeof(LAYOUT_REGION*),
                 compare_region_bottom_descending);
  if (status == 1 && !cjk && instance->favor_graphics) status = split_off_graphics(&pass, &out);
  // The single exit for failures after the graph was built. No block has reached the caller's
  // lists yet, so everything can still be undone.
  if (status != 1) {
    undo_pass(&pass, &out);
    return status;
  }

  for (int32_t i = 0; i < out.list_count; ++i) {
    LAYOUT_REGION* r = out.list[i];
    if (!r->block || r->excluded) continue;
    blocks_out->append_element(r->block->source_block);
    blocks_in_progress_out->append_element(r->block);
    // Marks the block as handed over. The sweep over the outputs below drops blocks that are still
    // attached, and would otherwise destroy one the caller now holds.
    r->block = nullptr;
  }
  while (!pass.new_blocks.is_empty()) {
    SLINK_ITERATOR it(&pass.new_blocks);
    TO_TEXT_BLOCK* x = static_cast<TO_TEXT_BLOCK*>(it.extract());
    // Split-off blocks follow after the sorted ones. Both lists receive their entries in the same
    // order, so they stay in step.
    blocks_out->append_element(x->source_block);
    blocks_in_progress_out->append_element(x);
  }
  // Blocks that are not output (excluded areas) go; their blobs are
  // discarded with the others.
  for (int32_t i = 0; i < out.output_count; ++i)
    if (out.outputs[i].block) {
      // The blobs must move to the discard list before the block is dropped, since dropping keeps
      // blobs alive and nobody would own them afterwards.
      for (int k = 0; k < 5; ++k) move_list_to_end(out.outputs[i].block->size_class_lists(k), &pass.discard);
      drop_block_keep_blobs(out.outputs[i].block);
      out.outputs[i].block = nullptr;
    }
  free_layout_regions(out.outputs);
  free(out.list);
  // Ownership of the array passes to the caller, who gets null when there were no areas; without a
  // receiver it is freed.
  if (area_boxes) *area_boxes = out.areas;
  else free(out.areas);
  if (area_count) *area_count = out.area_count;
  if (picture_boxes) *picture_boxes = out.pictures;
  else free(out.pictures);
  if (picture_count) *picture_count = out.picture_count;
  layout_pass_release(&pass);
  // The small parts sit in a list of their own, apart from the oversized and discarded blobs that
  // the release destroys.
  destroy_blobs(&pass.small_parts);
  return 1;
}

int layout_segment_block(sdk_instance* instance, TO_TEXT_BLOCK* block, const BOX16* page_box,
                         TEXT_BLOCK_LIST* blocks_out, TO_TEXT_BLOCK_LIST* blocks_in_progress_out, uint8_t flag,
                         BOX16** area_boxes, int32_t* area_count, BOX16** picture_boxes, int32_t* picture_count) {
  if (!instance || !block || !page_box || !blocks_out || !blocks_in_progress_out) return -13;
  BOX16 page = *page_box;
  int status = layout_segment_block_pass(instance, block, &page, blocks_out, blocks_in_progress_out, flag, 30,
                                         area_boxes, area_count, picture_boxes, picture_count);
  // Only running out of memory leads to a second attempt. The failed pass has put the blobs back
  // in the block and added nothing to the output lists, so the retry with factor 10 instead of 30
  // can start afresh.
  if (status != 2) return status;
  page = *page_box;
  return layout_segment_block_pass(instance, block, &page, blocks_out, blocks_in_progress_out, flag, 10, area_boxes,
                                   area_count, picture_boxes, picture_count);
}
