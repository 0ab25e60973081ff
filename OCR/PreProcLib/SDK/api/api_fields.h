// The engine API object's share of the instance and of the engine record:
// the page bitmap it makes, the mode bytes its initialisers set, the page and
// zone values of the layout requests, and the page-segmentation entries that
// the layout installs (absent, the layout operations answer -16).
#ifndef ENGINE_API_FIELDS_H
#define ENGINE_API_FIELDS_H

#include <stdint.h>

#include "ccutil/link_lists.h"

class BITMAP_IMAGE;
class CommonBase;
struct sdk_instance;
struct sdk_engine;
struct BOX16;

struct API_INSTANCE_FIELDS {
  API_INSTANCE_FIELDS() = default;
  ~API_INSTANCE_FIELDS();
  API_INSTANCE_FIELDS(const API_INSTANCE_FIELDS&) = delete;
  API_INSTANCE_FIELDS& operator=(const API_INSTANCE_FIELDS&) = delete;

  BITMAP_IMAGE* owned_page_image = nullptr;  // page_image when the API made it
  bool page_blocked = false;                 // a page result made meanwhile is dropped
  uint8_t mode_flag = 0;                     // the two mode bytes every initialiser sets
  uint8_t mode_flag_2 = 0;
  int32_t text_size_limit = 16;
  int32_t char_mask = 0;
  int32_t x_resolution = 300;
  int32_t y_resolution = 300;
  float skew_gradient = 0.0f;
  float zone_size = 0.0f;
  float zone_size_2 = 0.0f;
  float zone_size_scaled = 0.0f;
  uint8_t zone_layout = 0;
  int32_t abort_flag = 0;  // 1: the page's work was stopped
  // The recogniser whose language data this instance shares (none for its
  // own data), and the recogniser set up for it.
  CommonBase* source_recogniser = nullptr;
  CommonBase* owning_recogniser = nullptr;
  // Blob entries of the edge extraction's analysis mode (not owned; none
  // until that mode keeps them).
  SLINK_LIST* blob_entries = nullptr;
};

// Page-segmentation entries; recogniser first, then the instance.
struct API_LAYOUT_ENTRIES {
  int (*segment_page_zoned)(CommonBase*, sdk_instance*, const char* image_name, BITMAP_IMAGE*, void* blocks,
                            const BOX16* zone, int32_t* zone_status, uint8_t flag_a, uint8_t flag_b) = nullptr;
  int (*segment_page_for_layout)(CommonBase*, sdk_instance*, const char* image_name, BITMAP_IMAGE*, void* blocks,
                                 int32_t value, uint8_t flag) = nullptr;
  int (*analyse_page_layout)(CommonBase*, sdk_instance*, BITMAP_IMAGE*, void* blocks, void* layout_result,
                             uint8_t flag) = nullptr;
  int (*segment_page_for_orientation)(CommonBase*, sdk_instance*, const char* image_name, BITMAP_IMAGE*,
                                      void* blocks, int32_t value, float* angle, float* confidence, int32_t value_2,
                                      uint8_t flag) = nullptr;
  int (*segment_page_for_blocks)(CommonBase*, sdk_instance*, const char* image_name, BITMAP_IMAGE*, void* blocks,
                                 const BOX16* zone, int32_t value, uint8_t flag) = nullptr;
  int (*segment_page_simple)(CommonBase*, sdk_instance*, BITMAP_IMAGE*, void* blocks, void* result) = nullptr;
  int (*segment_page_whole)(CommonBase*, sdk_instance*, const char* image_name, BITMAP_IMAGE*, void* blocks,
                            const BOX16* zone, uint8_t flag) = nullptr;
  int (*textord_zone_blocks)(CommonBase*, sdk_instance*, BITMAP_IMAGE*, void* source_list, void* cache,
                             void* cache_blocks, int32_t* zone_status) = nullptr;
  void (*free_layout_block_list)(void* cache_blocks) = nullptr;
  // The classifier's templates for a layout request's fresh recogniser.
  int (*load_templates)(CommonBase*, sdk_instance*) = nullptr;
  // Services the API only forwards to.
  int (*collect_outline_results)(sdk_instance*, void* outline_list, int32_t mode, void* result) = nullptr;
  int (*make_blob_spans)(sdk_instance*, void* outline_list, SLINK* blob_entry) = nullptr;
  void (*free_layout_result)(void* layout_result) = nullptr;
  uint8_t (*layout_has_blocks_in_rect)(const BOX16* rect, void* layout_result) = nullptr;
  int (*layout_collect_blobs_in_rect)(void* layout_result, const BOX16* rect, void* values, int32_t limit) = nullptr;
};

struct API_ENGINE_FIELDS {
  int32_t char_bit_width = 16;
  int32_t zone_request_count = 0;
  API_LAYOUT_ENTRIES layout_entries;
};

#endif
