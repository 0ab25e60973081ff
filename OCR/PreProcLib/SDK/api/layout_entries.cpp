// Adapters between the engine API's segmentation hooks and the layout's
// entries. The zone request's parts are read as: source list = the stored
// layout result's text blocks, layout cache = its blocks in progress (none
// once the first zoned ordering released them), cache blocks = the
// LAYOUT_RESULT record itself (its stored-blob slot receives the kept blobs,
// and its blocks in progress are what is released afterwards).
#include "api/layout_entries.h"

#include <stdlib.h>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccutil/engine_string.h"
#include "classify/classifier.h"
#include "layout/layout_result.h"
#include "textord/area_analysis.h"
#include "textord/page_segmentation.h"
#include "vkstatus.h"

namespace {

SEGMENTATION_CONTEXT context_of(CommonBase* recogniser) {
  SEGMENTATION_CONTEXT context;
  auto* r = static_cast<Recognizer*>(recogniser);
  context.segmentation_mode = r ? r->layout_mode_ : 0;
  // The text ordering hands it on to hooks that take a word recogniser.
  context.recogniser = r ? static_cast<WordRecognizer*>(r) : nullptr;
  return context;
}

// The input name as the layout takes it; `ok` is false when out of memory.
struct Name {
  STRING text;
  STRING* pointer = nullptr;
  bool ok = true;
  explicit Name(const char* name) {
    if (!name) return;
    ok = text.assign_text(name) == 1;
    if (ok) pointer = &text;
  }
};

// The layout may write the zone (it is turned for English pages): a copy.
struct Zone {
  BOX16 box;
  BOX16* pointer = nullptr;
  explicit Zone(const BOX16* zone) {
    if (!zone) return;
    box = *zone;
    pointer = &box;
  }
};

TEXT_BLOCK_LIST* block_list(void* blocks) { return static_cast<TEXT_BLOCK_LIST*>(blocks); }

int segment_page_zoned(CommonBase* r, sdk_instance* instance, const char* image_name, BITMAP_IMAGE* page, void* blocks,
                       const BOX16* zone, int32_t* zone_status, uint8_t flip, uint8_t) {
  Name name(image_name);
  if (!name.ok) return ENGINE_NO_MEMORY;
  Zone z(zone);
  SEGMENTATION_CONTEXT context = context_of(r);
  uint32_t page_class = 0;
  int status = SegmentPageZoned(&context, instance, name.pointer, page, block_list(blocks), z.pointer, &page_class,
                                flip);
  if (zone_status) *zone_status = static_cast<int32_t>(page_class);
  return status;
}

int segment_page_for_layout(CommonBase* r, sdk_instance* instance, const char* image_name, BITMAP_IMAGE* page,
                            void* blocks, int32_t, uint8_t) {
  Name name(image_name);
  if (!name.ok) return ENGINE_NO_MEMORY;
  SEGMENTATION_CONTEXT context = context_of(r);
  return SegmentPageForLayout(&context, instance, name.pointer, page, block_list(blocks), nullptr);
}

int analyse_page_layout(CommonBase* r, sdk_instance* instance, BITMAP_IMAGE* page, void* blocks, void* result,
                        uint8_t threads) {
  SEGMENTATION_CONTEXT context = context_of(r);
  // Threads allowed: the page's outline scan runs in bands on the pool.
  const bool was = instance ? instance->crack_scan_threads : false;
  if (instance) instance->crack_scan_threads = threads != 0;
  const int status =
      AnalysePageLayoutEntry(&context, instance, page, block_list(blocks), static_cast<AREA_RESULT*>(result));
  if (instance) instance->crack_scan_threads = was;
  return status;
}

// The API's confidence is the negated share (the wrapper reports
// -confidence x 100); an undecided page (-1) reads as 0.
int segment_page_for_orientation(CommonBase* r, sdk_instance* instance, const char* image_name, BITMAP_IMAGE* page,
                                 void* blocks, int32_t, float* angle, float* confidence, int32_t, uint8_t) {
  Name name(image_name);
  if (!name.ok) return ENGINE_NO_MEMORY;
  SEGMENTATION_CONTEXT context = context_of(r);
  float orientation = 0.0f, skew = 0.0f;
  int32_t share = -1;
  int status = SegmentPageForOrientation(&context, instance, name.pointer, page, block_list(blocks), nullptr,
                                         &orientation, &skew, &share);
  if (angle) *angle = orientation;
  if (confidence) *confidence = share < 0 ? 0.0f : -static_cast<float>(share) / 100.0f;
  return status;
}

int segment_page_for_blocks(CommonBase* r, sdk_instance* instance, const char* image_name, BITMAP_IMAGE* page,
                            void* blocks, const BOX16* zone, int32_t, uint8_t) {
  Name name(image_name);
  if (!name.ok) return ENGINE_NO_MEMORY;
  Zone z(zone);
  SEGMENTATION_CONTEXT context = context_of(r);
  return SegmentPageForBlocks(&context, instance, name.pointer, page, block_list(blocks), z.pointer, nullptr);
}

int segment_page_simple(CommonBase* r, sdk_instance* instance, BITMAP_IMAGE* page, void* blocks, void* angle) {
  SEGMENTATION_CONTEXT context = context_of(r);
  return SegmentPageSimple(&context, instance, page, block_list(blocks), static_cast<int32_t*>(angle));
}

int segment_page_whole(CommonBase* r, sdk_instance* instance, const char* image_name, BITMAP_IMAGE* page,
                       void* blocks, const BOX16* zone, uint8_t) {
  Name name(image_name);
  if (!name.ok) return ENGINE_NO_MEMORY;
  Zone z(zone);
  SEGMENTATION_CONTEXT context = context_of(r);
  return SegmentPage(&context, instance, name.pointer, page, block_list(blocks), z.pointer);
}

int zone_blocks(CommonBase* r, sdk_instance* instance, BITMAP_IMAGE* page, void* source_list, void* cache,
                void* cache_blocks, int32_t* zone_status) {
  auto* record = static_cast<LAYOUT_RESULT*>(cache_blocks);
  if (!record || !source_list) return VK_ERR_INVALID_PARAMETER;
  SEGMENTATION_CONTEXT context = context_of(r);
  uint32_t page_class = 0;
  int status = textord_zone_blocks(&context, instance, page, block_list(source_list),
                                   static_cast<TO_TEXT_BLOCK_LIST*>(cache), &record->stored_blobs, &page_class);
  if (zone_status) *zone_status = static_cast<int32_t>(page_class);
  return status;
}

void free_zone_cache(void* cache_blocks) { free_layout_blocks_in_progress(static_cast<LAYOUT_RESULT*>(cache_blocks)); }

int load_templates(CommonBase* r, sdk_instance* instance) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return static_cast<Classifier*>(static_cast<Recognizer*>(r))->InitAdaptiveClassifier(instance);
}

void free_result(void* result) { free_layout_result(static_cast<LAYOUT_RESULT*>(result)); }

uint8_t has_blocks_in_rect(const BOX16* rect, void* result) {
  if (!rect) return 0;
  return layout_has_blobs_in_rect(*rect, static_cast<const LAYOUT_RESULT*>(result)) ? 1 : 0;
}

// 1, 2 when the array could not grow (it is then empty), -13 without values.
int collect_blobs_in_rect(void* result, const BOX16* rect, void* values, int32_t limit) {
  auto* array = static_cast<LAYOUT_BOX_ARRAY*>(values);
  if (!array || limit <= 0 || array->count < 0 || array->capacity < array->count) return VK_ERR_INVALID_PARAMETER;
  // Room is taken first, so that an empty answer always means out of memory.
  bool reserved = false;
  if (!array->boxes) {
    array->boxes = static_cast<BOX16*>(malloc(sizeof(BOX16) * static_cast<size_t>(limit)));
    if (!array->boxes) return ENGINE_NO_MEMORY;
    array->capacity = limit;
    array->count = 0;
    reserved = true;
  }
  array->boxes = layout_collect_blobs_in_rect(rect, static_cast<const LAYOUT_RESULT*>(result), array->boxes,
                                              &array->capacity, &array->count, limit);
  if (!array->boxes) {
    array->capacity = array->count = 0;
    return ENGINE_NO_MEMORY;
  }
  if (reserved && array->count == 0) {
    free(array->boxes);
    array->boxes = nullptr;
    array->capacity = 0;
  }
  return 1;
}

}  // namespace

void install_layout_entries(sdk_engine* engine) {
  if (!engine) return;
  API_LAYOUT_ENTRIES& e = engine->layout_entries;
  e.segment_page_zoned = segment_page_zoned;
  e.segment_page_for_layout = segment_page_for_layout;
  e.analyse_page_layout = analyse_page_layout;
  e.segment_page_for_orientation = segment_page_for_orientation;
  e.segment_page_for_blocks = segment_page_for_blocks;
  e.segment_page_simple = segment_page_simple;
  e.segment_page_whole = segment_page_whole;
  e.textord_zone_blocks = zone_blocks;
  e.free_layout_block_list = free_zone_cache;
  e.load_templates = load_templates;
  e.free_layout_result = free_result;
  e.layout_has_blocks_in_rect = has_blocks_in_rect;
  e.layout_collect_blobs_in_rect = collect_blobs_in_rect;
}
