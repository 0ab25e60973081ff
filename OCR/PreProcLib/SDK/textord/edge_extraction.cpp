/*
 * Traces the ink outlines of one text block and nests them into blobs. extract_edges takes the
 * outlines from scan_block_outlines, which either hands over a cached list or runs
 * scan_block_cracks, and then passes them to sort_outlines_into_blobs. During a scan the outlines
 * travel through instance->outline_sink, while clip_through_block whitens pixels outside the block
 * line by line. trace_page_outlines runs the same path with the page's layout state set aside, so
 * the instance fields it touches are shared with the page's own layout and must be put back
 * afterwards.
 */
#include "textord/edge_extraction.h"

#include <string.h>

#include <memory>
#include <new>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/text_block.h"
#include "textord/blob_nesting.h"
#include "textord/crack_scan.h"
#include "vkkrn_threads.h"

namespace {

// Caps the two bands per core: 4 cores give 8 bands, while 12 cores would give 24 and are cut to
// 16.
constexpr int32_t kMaxScanBands = 16;

// What the clipper needs for one band. Both pointers are borrowed; bands may share the block but
// not the iterator, which moves as lines are read.
struct CLIP_CONTEXT {
  TEXT_BLOCK* block;
  PAGE_BLOCK_LINE_ITER* line_it;
};

// Adapts clip_line_to_block to the scan's callback type. It passes 1 as the fill because 1 is
// white in the line buffers.
int clip_through_block(const void* context, PIXEL_LINE* line, int32_t left, int32_t right, int32_t y) {
  const CLIP_CONTEXT* c = static_cast<const CLIP_CONTEXT*>(context);
  return clip_line_to_block(c->block, c->line_it, line, 1, left, right, y);
}

}  // namespace

BOX16 block_scan_rect(const TEXT_BLOCK* block) {
  return block->outline.quick_rect.null_box() ? block->outline.box : block->outline.quick_rect;
}

// Whitens what lies outside the block on line y. pixels[0] is column left, hence the x - left in
// each index. A polygon, when there is one, takes precedence over the line iterator.
int clip_line_to_block(TEXT_BLOCK* block, PAGE_BLOCK_LINE_ITER* line_it, PIXEL_LINE* line, uint8_t white,
                       int32_t left, int32_t right, int32_t y) {
  uint8_t* pixels = line->pixels;
  if (block->outline.polygon) {
    ICOORDELT_LIST* runs = nullptr;
    int status = block->outline.polygon->line_segments(static_cast<int16_t>(y), &runs);
    if (status != 1) return status;
    // x is the first column not yet dealt with. In a run, pos.x is the start and pos.y the length:
    // with left 10, right 20 and a run of (12, 5), columns 10 and 11 are whitened, x jumps to 17,
    // and the last loop whitens 17 to 19. With no runs the whole line turns white.
    int32_t x = left;
    for_each_element<ICOORDELT>(*runs, [&](ICOORDELT* run) {
      int32_t start = run->pos.x, end = run->pos.x + run->pos.y;
      for (; x < start && x < right; ++x) pixels[x - left] = white;
      // Moves forward only, so a run that ends before x cannot bring columns already passed back
      // into play.
      if (end > x) x = end;
    });
    for (; x < right; ++x) pixels[x - left] = white;
    delete runs;
    return 1;
  }
  int16_t width = 0;
  int32_t start = line_it->get_line(static_cast<int16_t>(y), &width);
  int32_t end = start + width;
  for (int32_t x = left; x < right && x < start; ++x) pixels[x - left] = white;
  // Starting no lower than left keeps the index from going negative when the span ends before the
  // buffer begins. A width of 0 makes the two loops together whiten the whole line.
  for (int32_t x = end > left ? end : left; x < right; ++x) pixels[x - left] = white;
  return 1;
}

// Uses a single band with one iterator on the stack unless the instance asks for threads, and so
// accepts a null instance as far as this choice goes.
int scan_block_cracks(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block) {
  int32_t bands = 1;
  if (instance && instance->crack_scan_threads) {
    bands = 2 * VKThreadToolsManaged::GetCoreCount();
    if (bands > kMaxScanBands) bands = kMaxScanBands;
  }
  if (bands <= 1) {
    PAGE_BLOCK_LINE_ITER line_it(&block->outline);
    CLIP_CONTEXT context{block, &line_it};
    return scan_area_cracks(instance, image, block->outline.box, block_scan_rect(block), clip_through_block,
                            &context);
  }
  // A line iterator walks the block's sides: one for each band.
  std::vector<std::unique_ptr<PAGE_BLOCK_LINE_ITER>> iterators;
  std::vector<CLIP_CONTEXT> contexts;
  std::vector<const void*> pointers;
  try {
    // With the room reserved first, emplace_back need not allocate after the new, so the raw
    // iterator pointer always reaches its unique_ptr.
    iterators.reserve(static_cast<size_t>(bands));
    contexts.reserve(static_cast<size_t>(bands));
    for (int32_t b = 0; b < bands; ++b) {
      iterators.emplace_back(new PAGE_BLOCK_LINE_ITER(&block->outline));
      contexts.push_back(CLIP_CONTEXT{block, iterators.back().get()});
    }
    // Addresses are taken only once contexts is full, because they must stay valid for the whole
    // scan.
    for (const CLIP_CONTEXT& c : contexts) pointers.push_back(&c);
  } catch (const std::bad_alloc&) {
    return ENGINE_NO_MEMORY;
  }
  return scan_area_cracks_banded(instance, image, block->outline.box, block_scan_rect(block), clip_through_block,
                                 pointers.data(), bands);
}

// Modes: 1 hands over the cache if there is one, 0 scans and stores a copy, 2 scans and leaves the
// cache alone. The instance must not be null.
int scan_block_outlines(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block, SLINK_ITERATOR* outlines) {
  CHAIN_OUTLINE_LIST* out = static_cast<CHAIN_OUTLINE_LIST*>(outlines->list());
  int32_t mode = instance->outline_cache_mode;
  if (instance->outline_cache) {
    if (mode == 1) {
      CHAIN_OUTLINE_LIST* cache = instance->outline_cache;
      // Moves the outlines rather than copying them, so a cache serves one call. A later call
      // still in mode 1 finds none, switches to mode 2 and scans.
      while (!cache->is_empty()) {
        SLINK_ITERATOR it(cache);
        out->append_element(it.extract());
      }
      delete cache;
      instance->outline_cache = nullptr;
      // The list was filled without going through this iterator, so it is attached again to match
      // the new contents.
      outlines->attach(out);
      return 1;
    }
    if (mode != 0 && mode != 2) return 1;
  } else if (mode == 1) {
    instance->outline_cache_mode = mode = 2;
  }
  instance->outline_sink = outlines;
  int status = scan_block_cracks(instance, image, block);
  // Cleared before the status is looked at, so that a failed scan does not leave the instance
  // pointing at the caller's iterator.
  instance->outline_sink = nullptr;
  if (status != 1) return status;
  outlines->attach(out);
  if (mode == 0) {
    delete instance->outline_cache;
    instance->outline_cache = nullptr;
    CHAIN_OUTLINE_LIST* copy = new (std::nothrow) CHAIN_OUTLINE_LIST;
    if (copy && copy->deep_copy(*out) == 1)
      instance->outline_cache = copy;
    else
      delete copy;  // no cache; the scan itself went well
  }
  return 1;
}

int sort_outlines_into_blobs(sdk_instance* instance, TEXT_BLOCK* block, ICOORD bottom_left, ICOORD top_right,
                             CHAIN_OUTLINE_LIST* outlines, int32_t row_flip_height) {
  NESTING_TARGET target{block->outline.box, block_scan_rect(block), &block->blobs};
  return nest_outlines_into_blobs(instance, target, bottom_left, top_right, outlines, row_flip_height);
}

int extract_edges(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block) {
  CHAIN_OUTLINE_LIST outlines;
  SLINK_ITERATOR it(&outlines);
  int status = scan_block_outlines(instance, image, block, &it);
  if (status != 1) return status;
  const BOX16& box = block->outline.box;
  // A height of 0 means no row flip; only this pairing of language and module passes the image
  // height.
  int32_t flip = instance->language_code == 2 && instance->recognition_module_type == 0 ? image->ysize : 0;
  return sort_outlines_into_blobs(instance, block, ICOORD(box.left, box.bottom), ICOORD(box.right, box.top),
                                  &outlines, flip);
}

namespace {

// The page's layout state that a scan and its nesting read or write, set
// aside for a trace of one block and put back after it.
struct SET_ASIDE_LAYOUT {
  sdk_instance* instance;
  CHAIN_OUTLINE_LIST* cache;
  int32_t cache_mode, loop_count, outline_total, outline_cleared_count, speck_page_verdict;
  ENGINE_RECT* ignore_rects;
  ENGINE_RECT* clear_rects;
  ZONE_POLYGON* zone_polygon;
  float image_scale_x, image_scale_y, size_scale;
  bool size_statistics;
  double text_size_hint;
  C_BLOB_LIST* lists[3];
  SLINK* held[3];

  explicit SET_ASIDE_LAYOUT(sdk_instance* i)
      : instance(i),
        cache(i->outline_cache),
        cache_mode(i->outline_cache_mode),
        loop_count(i->loop_count),
        outline_total(i->outline_total),
        outline_cleared_count(i->outline_cleared_count),
        speck_page_verdict(i->speck_page_verdict),
        ignore_rects(i->ignore_rects),
        clear_rects(i->clear_rects),
        zone_polygon(i->zone_polygon),
        image_scale_x(i->image_scale_x),
        image_scale_y(i->image_scale_y),
        size_scale(i->size_scale),
        size_statistics(i->size_statistics),
        text_size_hint(i->text_size_hint),
        lists{&i->rejected_blobs, &i->line_blobs, &i->small_blobs} {
    for (int k = 0; k < 3; ++k) {
      // Keeping the tail pointer keeps the whole circular list, so the page's blobs are set aside
      // without being moved and the trace starts with empty lists.
      held[k] = lists[k]->last;
      lists[k]->last = nullptr;
    }
    i->outline_cache = nullptr;
    // Mode 2 with no cache makes scan_block_outlines scan afresh and store nothing.
    i->outline_cache_mode = 2;
    i->ignore_rects = nullptr;
    i->clear_rects = nullptr;
    i->zone_polygon = nullptr;
    i->image_scale_x = i->image_scale_y = i->size_scale = 1.0f;
    i->size_statistics = false;
  }
  // Blobs the page's filters would set aside are ink of the block too.
  ~SET_ASIDE_LAYOUT() { put_back(nullptr); }
  // Restores the saved state once. Blobs the trace left in the three lists go to the given list,
  // or are destroyed when it is null; this must come before the saved tail pointers are written
  // back, or those blobs would be lost.
  void put_back(C_BLOB_LIST* blobs) {
    if (!instance) return;
    for (int k = 0; k < 3; ++k) {
      while (!lists[k]->is_empty()) {
        SLINK_ITERATOR it(lists[k]);
        SLINK* blob = it.extract();
        if (blobs)
          blobs->append_element(blob);
        else
          C_BLOB::destroyer(blob);
      }
      lists[k]->last = held[k];
    }
    sdk_instance* i = instance;
    i->outline_cache = cache;
    i->outline_cache_mode = cache_mode;
    i->loop_count = loop_count;
    i->outline_total = outline_total;
    i->outline_cleared_count = outline_cleared_count;
    i->speck_page_verdict = speck_page_verdict;
    i->ignore_rects = ignore_rects;
    i->clear_rects = clear_rects;
    i->zone_polygon = zone_polygon;
    i->image_scale_x = image_scale_x;
    i->image_scale_y = image_scale_y;
    i->size_scale = size_scale;
    i->size_statistics = size_statistics;
    i->text_size_hint = text_size_hint;
    // Marks the state as restored, so the destructor's call after an explicit put_back does
    // nothing.
    instance = nullptr;
  }
};

}  // namespace

int trace_page_outlines(sdk_instance* instance, BITMAP_IMAGE* image, TEXT_BLOCK* block) {
  if (!instance || !image || !block || block->outline.box.null_box()) return -13;
  // A trace of its own: the cache, rectangles, zone and size decision belong
  // to the page's layout, and the trace leaves them as they were.
  SET_ASIDE_LAYOUT layout(instance);
  int status = extract_edges(instance, image, block);
  // Runs on failure as well as success; the destructor covers only an exit that skips this call.
  layout.put_back(&block->blobs);
  return status;
}
