// Layout operations of the engine API object: the frame every segmenting
// operation shares, the zone cache, the hand-over of the page's blocks and
// the services it only forwards to.
#include <new>

#include "api/baseapi.h"
#include "api/image_thresholder.h"
#include "api/recognizer.h"
#include "ccmain/instance_language_setup.h"
#include "ccmain/page_lists.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/geometry.h"
#include "ccstruct/text_block.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

// Runs each segmentation through one frame, run_layout, which prepares the block list, recogniser
// and binarised page before calling an engine entry. Each operation supplies a LayoutStep with its
// differences and a lambda that makes the call. The frame and the operations share page_blocks_,
// recog_ and is_binarized_. The Get methods first clear an earlier page result, then segment, then
// move page_blocks_ out to the caller and null the member, which makes the next run start with a
// fresh list. The remaining methods only forward to the engine's table or to the page lists.
constexpr int kLayoutFailed = 12;
constexpr int kLayoutAborted = 4;
constexpr int kNoOutput = 11;

// Both ends count: 10 and 16 reset the page, 9 and 17 do not. It judges the zone status an entry
// writes, not the status a method returns.
bool zone_status_resets_page(int32_t status) { return status >= 10 && status <= 16; }

}  // namespace

// How one operation departs from the shared frame. The steps are filled by position, so a field
// added or moved here shifts the values in every operation below.
struct RecBaseAPI::LayoutStep {
  bool return_when_blocks;  // the list already holds blocks: answer at once
  // SegmentZone uses 1, so blocks already present count as success; the other operations that
  // return early use 0, which their callers can tell from a fresh segmentation.
  int value_when_blocks;
  bool map_failures;        // negative results become 12
  bool map_abort;           // a stop seen after the entry becomes 4
  // kAlways checks after every entry that ran, kAfterSuccess only after a result of 1, and
  // kUnlessMapped after a result that was not turned into 12 or 4.
  SizeCheck check;
  BlocksAfter after;
};

// Serves the methods that are given no instance. It yields null until an instance with an engine
// is bound, so callers must test it.
const API_LAYOUT_ENTRIES* RecBaseAPI::entries() const {
  return bound_instance_ && bound_instance_->engine ? &bound_instance_->engine->layout_entries : nullptr;
}

// The null matters as much as the delete: run_layout takes a null list as the sign to call
// ResetPageState for a new one.
void RecBaseAPI::free_page_blocks() {
  delete page_blocks_;  // destroys every block
  page_blocks_ = nullptr;
}

// With a region 1000 wide, a bitmap of 1000 or 999 columns passes, while 998 or 1001 is reported.
// Height is tested the same way, and processing goes on in either case.
void RecBaseAPI::check_page_size(sdk_instance* instance) const {
  const BITMAP_IMAGE* image = instance->page_image;
  if (!image) return;
  // Reported only: a page one pixel smaller than the region is usual.
  if (!(image->xsize == rect_width_ || image->xsize == rect_width_ - 1))
    ASSERT_FAILED.error(
        "instance->sdkvars.page_image->get_xsize() == rect_width_ || "
        "instance->sdkvars.page_image->get_xsize() == rect_width_ - 1",
        ERR_CONTINUE, "in file %s, line %d", __FILE__, __LINE__);
  if (!(image->ysize == rect_height_ || image->ysize == rect_height_ - 1))
    ASSERT_FAILED.error(
        "instance->sdkvars.page_image->get_ysize() == rect_height_ || "
        "instance->sdkvars.page_image->get_ysize() == rect_height_ - 1",
        ERR_CONTINUE, "in file %s, line %d", __FILE__, __LINE__);
}

// Order matters: block list, recogniser, templates, bitmap, then the entry, which uses them all.
// Each step runs only while the status is 1, and the first other value falls through to the end,
// where the recogniser is dropped. The returns before the set-up, for a missing instance, a failed
// reset or a filled list, leave the recogniser alone.
template <typename ENTRY>
int RecBaseAPI::run_layout(sdk_instance* instance, const LayoutStep& step, ENTRY entry) {
  if (!instance || !instance->engine) return -13;
  // The reset has to leave a list behind, because the next step dereferences it.
  if (!page_blocks_) {
    int status = ResetPageState();
    if (status != 1) return status;
  }
  if (step.return_when_blocks && !page_blocks_->is_empty()) return step.value_when_blocks;
  int status = 1;
  if (!recog_) {
    status = build_recognizer(instance);
    // No recogniser at all returns 2 at once; one that exists but failed its set-up keeps its
    // status and is dropped below.
    if (!recog_) return 2;
    if (status == 1) {
      // Templates are loaded only for a recogniser built in this call; one that was already there
      // is used as it is.
      auto load = instance->engine->layout_entries.load_templates;
      status = load ? load(recog_, instance) : -16;
    }
  }
  if (status == 1 && !is_binarized_) status = BinarizePage(instance);
  if (status == 1) {
    status = entry();
    // A missing entry is "not available", not a failed segmentation.
    if (status != -16) {
      bool mapped = false;
      // A failure wins over a stop: -5 becomes 12 even with the abort flag set. When the entry did
      // not fail, the flag turns even a 1 into 4, so a stopped run never passes for a finished
      // one. Without these options the entry's own code goes back to the caller.
      if (step.map_failures && status < 0) {
        status = kLayoutFailed;
        mapped = true;
      } else if (step.map_abort && instance->abort_flag == 1) {
        status = kLayoutAborted;
        mapped = true;
      }
      if (step.check == SizeCheck::kAlways || (step.check == SizeCheck::kAfterSuccess && status == 1) ||
          (step.check == SizeCheck::kUnlessMapped && !mapped))
        check_page_size(instance);
    }
    // Happens whether the entry succeeded, failed or was missing, but not when the set-up before
    // it failed.
    if (step.after == BlocksAfter::kFreed) free_page_blocks();
  }
  if (status == 1) return 1;
  // Any result but 1 ends the recogniser, including 4 after a stop, so the next operation builds a
  // new one and loads its templates again.
  drop_recognizer(instance, false);
  return status;
}

// Without a request the page is segmented by the zoned entry; with one, the values come from the
// request or from the entry that works on its cache. Either way the zone status goes through
// status_out, which points to a local when the caller wants none.
int RecBaseAPI::SegmentZone(sdk_instance* instance, const BOX16* zone, ZONE_REQUEST* request, int32_t* zone_status,
                            uint8_t flag_a, uint8_t flag_b) {
  int32_t local_status = 0;
  int32_t* status_out = zone_status ? zone_status : &local_status;
  LayoutStep step = {true, 1, true, true, SizeCheck::kUnlessMapped, BlocksAfter::kKept};
  return run_layout(instance, step, [&]() -> int {
    const API_LAYOUT_ENTRIES& e = instance->engine->layout_entries;
    // Set before either entry runs, and also on the path that calls none, so the instance shows
    // which kind of zone was handled last.
    instance->zone_layout = request ? 1 : 0;
    if (!request) {
      if (!e.segment_page_zoned) return VK_ERR_NOT_AVAILABLE;
      return e.segment_page_zoned(recog_, instance, image_name_ ? image_name_->string() : nullptr,
                                  instance->page_image, page_blocks_, zone, status_out, flag_a, flag_b);
    }
    if (!request->layout_cache) {
      // A cached zone: its values come back without segmenting.
      *status_out = request->zone_status;
      instance->page_skew_gradient = request->skew_gradient;
      instance->zone_size_scaled = request->zone_size_scaled;
      instance->scale_x = request->x_scale;
      instance->scale_y = request->y_scale;
      // The two sizes are not stored in the request but derived again: a scaled size of 20 with
      // scales 1.5 and 2 gives 30 and 40.
      instance->zone_size = instance->scale_x * instance->zone_size_scaled;
      instance->zone_size_2 = instance->zone_size_scaled * instance->scale_y;
      return 1;
    }
    if (!e.textord_zone_blocks) return VK_ERR_NOT_AVAILABLE;
    int result = e.textord_zone_blocks(recog_, instance, instance->page_image, request->source_list,
                                       request->layout_cache, request->cache_blocks, status_out);
    if (e.free_layout_block_list) e.free_layout_block_list(request->cache_blocks);
    // Written back whatever the result was. These are the same five values the branch above
    // restores, so a value added to one side must be added to the other.
    request->zone_status = *status_out;
    request->skew_gradient = instance->page_skew_gradient;
    request->zone_size_scaled = instance->zone_size_scaled;
    request->x_scale = instance->scale_x;
    request->y_scale = instance->scale_y;
    return result;
  });
}

// The blocks are only working material here and are freed after the entry. If the list is already
// filled, the answer is 0 and neither the entry nor the freeing takes place.
int RecBaseAPI::AnalyzeRegions(sdk_instance* instance, int32_t value, uint8_t flag) {
  LayoutStep step = {true, 0, true, true, SizeCheck::kAlways, BlocksAfter::kFreed};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.segment_page_for_layout;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, image_name_ ? image_name_->string() : nullptr, instance->page_image, page_blocks_,
             value, flag);
  });
}

// Has no early return, so it runs on a list that already holds blocks and then frees them too.
// Failures and stops come back unmapped.
int RecBaseAPI::AnalyseArea(sdk_instance* instance, void* layout_result, uint8_t flag) {
  LayoutStep step = {false, 0, false, false, SizeCheck::kAlways, BlocksAfter::kFreed};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.analyse_page_layout;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, instance->page_image, page_blocks_, layout_result, flag);
  });
}

// Maps failures to 12 but does not look at the abort flag, so a stop shows only if the entry
// reports it. Angle and confidence are written by the entry alone; an early 0 leaves them as they
// were.
int RecBaseAPI::DetectOrientation(sdk_instance* instance, int32_t value, float* angle, float* confidence,
                                  int32_t value_2, uint8_t flag) {
  LayoutStep step = {true, 0, true, false, SizeCheck::kAlways, BlocksAfter::kFreed};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.segment_page_for_orientation;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, image_name_ ? image_name_->string() : nullptr, instance->page_image, page_blocks_,
             value, angle, confidence, value_2, flag);
  });
}

// Keeps the blocks in page_blocks_ for GetPageBlocks to hand over.
int RecBaseAPI::SegmentPageBlocks(sdk_instance* instance, const BOX16* zone, int32_t value, uint8_t flag) {
  LayoutStep step = {true, 0, false, false, SizeCheck::kAfterSuccess, BlocksAfter::kKept};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.segment_page_for_blocks;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, image_name_ ? image_name_->string() : nullptr, instance->page_image, page_blocks_,
             zone, value, flag);
  });
}

// Frees the blocks like AnalyseArea, so whatever the caller needs has to arrive through result.
int RecBaseAPI::SegmentSingleBlock(sdk_instance* instance, void* result) {
  LayoutStep step = {false, 0, false, false, SizeCheck::kAlways, BlocksAfter::kFreed};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.segment_page_simple;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, instance->page_image, page_blocks_, result);
  });
}

// Used by GetBlocks and ChopTestPage, both of which pick the blocks up from page_blocks_
// afterwards.
int RecBaseAPI::SegmentWholePage(sdk_instance* instance, const BOX16* zone, uint8_t flag) {
  LayoutStep step = {true, 0, false, false, SizeCheck::kAfterSuccess, BlocksAfter::kKept};
  return run_layout(instance, step, [&]() -> int {
    auto f = instance->engine->layout_entries.segment_page_whole;
    if (!f) return VK_ERR_NOT_AVAILABLE;
    return f(recog_, instance, image_name_ ? image_name_->string() : nullptr, instance->page_image, page_blocks_,
             zone, flag);
  });
}

// Success does not promise blocks: with a request they are freed and *blocks stays null, and only
// a call without a request hands the list over.
int RecBaseAPI::GetZoneBlocks(sdk_instance* instance, const BOX16* zone, int32_t* zone_status, ZONE_REQUEST* request,
                              TEXT_BLOCK_LIST** blocks, uint8_t flag_a, uint8_t flag_b) {
  if (!blocks) return kNoOutput;
  *blocks = nullptr;
  if (!instance || !instance->engine) return -13;
  // A page result from an earlier page would otherwise stand beside the new zone's blocks.
  if (page_results_) {
    int status = ResetPageState();
    if (status != 1) return status;
  }
  // Zones of one engine are segmented on several threads at once.
  __atomic_add_fetch(&instance->engine->zone_request_count, 1, __ATOMIC_RELAXED);
  int32_t local_status = 0;
  int32_t* status_out = zone_status ? zone_status : &local_status;
  int status = SegmentZone(instance, zone, request, status_out, flag_a, flag_b);
  if (status == 1) {
    if (!request) {
      *blocks = page_blocks_;
      page_blocks_ = nullptr;
    } else {
      free_page_blocks();
    }
  }
  // A zone status of 12, for example, resets the page even after a successful segmentation, and
  // the reset's result is then what the caller gets. A list already handed over has left
  // page_blocks_, so it is no longer part of the page state.
  if (zone_status_resets_page(*status_out)) status = ResetPageState();
  return status;
}

// Hands the blocks over only on 1. If the list was already filled, SegmentPageBlocks answers 0,
// *blocks stays null and the object keeps its list.
int RecBaseAPI::GetPageBlocks(sdk_instance* instance, const BOX16* zone, int32_t value, TEXT_BLOCK_LIST** blocks,
                              uint8_t flag) {
  if (!blocks) return kNoOutput;
  *blocks = nullptr;
  if (page_results_) {
    int status = ResetPageState();
    if (status != 1) return status;
  }
  int status = SegmentPageBlocks(instance, zone, value, flag);
  if (status == 1) {
    *blocks = page_blocks_;
    page_blocks_ = nullptr;
  }
  return status;
}

// Moves the list out whatever the status, so the caller owns it even after a failure and must
// expect null as well.
int RecBaseAPI::GetBlocks(sdk_instance* instance, const BOX16* zone, TEXT_BLOCK_LIST** blocks, uint8_t flag) {
  if (!blocks) return kNoOutput;
  if (page_results_) {
    int status = ResetPageState();
    if (status != 1) return status;
  }
  int status = SegmentWholePage(instance, zone, flag);
  // The caller takes whatever the page holds, and learns whether it is whole.
  *blocks = page_blocks_;
  page_blocks_ = nullptr;
  return status;
}

int RecBaseAPI::CollectAnalysisResults(sdk_instance* instance, int32_t mode, void* result) {
  if (!instance || !instance->engine) return -13;
  auto f = instance->engine->layout_entries.collect_outline_results;
  return f ? f(instance, instance->outline_cache, mode, result) : -16;
}

// An instance without blob entries has nothing to do and returns 1. Otherwise each entry goes to
// the engine in turn, and the first failure stops the walk with the rest untouched.
int RecBaseAPI::GetBlobImages(sdk_instance* instance) {
  if (!instance || !instance->engine) return -13;
  if (!instance->blob_entries || instance->blob_entries->is_empty()) return 1;
  auto f = instance->engine->layout_entries.make_blob_spans;
  if (!f) return VK_ERR_NOT_AVAILABLE;
  SLINK* first = instance->blob_entries->first();
  SLINK* entry = first;
  // The list is circular, so the walk ends on coming back to the first entry, not at a null; the
  // emptiness test above makes the first step valid. next is read after the call, so the entry
  // must still be linked then.
  do {
    int status = f(instance, instance->outline_cache, entry);
    if (status != 1) return status;
    entry = entry->next;
  } while (entry != first);
  return 1;
}

void RecBaseAPI::FreeLayoutResult(void* layout_result) {
  const API_LAYOUT_ENTRIES* e = entries();
  if (layout_result && e && e->free_layout_result) e->free_layout_result(layout_result);
}

int32_t RecBaseAPI::GetBlobCounter(sdk_instance* instance) { return get_blob_counter(instance); }
int32_t RecBaseAPI::GetSetAsideBlobCounter(sdk_instance* instance) { return get_set_aside_blob_counter(instance); }
void RecBaseAPI::ClearPageLists(sdk_instance* instance) { clear_page_lists(instance); }

// 0 stands both for no blocks and for a service that cannot be reached.
uint8_t RecBaseAPI::HasBlocksInRect(const BOX16* rect, void* layout_result) {
  const API_LAYOUT_ENTRIES* e = entries();
  return e && e->layout_has_blocks_in_rect ? e->layout_has_blocks_in_rect(rect, layout_result) : 0;
}

// Here an unreachable service shows as -16, so the caller can tell it from an answer of the
// service itself.
int RecBaseAPI::CollectBlobsInRect(void* layout_result, const BOX16* rect, void* values, int32_t limit) {
  const API_LAYOUT_ENTRIES* e = entries();
  return e && e->layout_collect_blobs_in_rect ? e->layout_collect_blobs_in_rect(layout_result, rect, values, limit)
                                              : -16;
}
