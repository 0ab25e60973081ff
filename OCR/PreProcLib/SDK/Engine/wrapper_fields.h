// The wrapper's share of the instance: copies of the engine parameters an
// instance takes at set-up, the values the pipeline's setters store, the
// request fields of the wrapper's operations and the instance's lock.
#ifndef ENGINE_WRAPPER_FIELDS_H
#define ENGINE_WRAPPER_FIELDS_H

#include <stdint.h>

#include "vkkrn_threads.h"

struct WRAPPER_RECT {
  int32_t left, top, right, bottom;
};

struct WRAPPER_INSTANCE_FIELDS {
  // Engine parameters A69, A70, A71 and A72 as the instance took them
  // (A73 is recognition_tradeoff, A75 recognize_font_attributes).
  uint8_t instance_flag = 0;
  int32_t instance_value = 0;
  uint8_t instance_flag_2 = 0;
  uint8_t enable_caps_caps = 0;
  // Setters of the pipeline (the layout fields keep favor_graphics,
  // detect_vertical_zones and detect_zone_rotation_angle).
  uint8_t discard_noise_like = 0;
  uint8_t not_table_zone = 1;
  uint8_t auto_second_pass = 0;
  uint8_t row_making = 1;
  int32_t script_rules_override = 0;
  int32_t second_pass_score = 0;  // 0..100, left by recognition with automatic second pass
  double page_scale = 1.0;        // what blob extraction recommends for the page
  WRAPPER_RECT empty_box = {32767, 32767, -32767, -32767};
  // Request and answer fields of the layout and recognition operations.
  int32_t noise_page_request = 0;  // 0 none, 1 and 2 the two tests
  int32_t noise_page_verdict = 0;  // 1 or 2: the page looks like noise
  int32_t zone_request_mode = 0;   // 1 area, 0 into the caller's list, 2 into the instance
  void* layout_output = nullptr;
  int32_t layout_pass = 0;  // 1 layout analysis, 2 orientation
  int32_t zone_value = 0;
  int32_t zone_inputs[4] = {};
  int32_t zone_input_box[4] = {};
  void* hand_over = nullptr;
  int32_t area_values[2] = {};
  uint8_t recognise_in_zone = 0;
  uint8_t orientation_request = 0;
  uint8_t analysis_flag = 0;
  uint8_t orientation_bytes[2] = {};
  WRAPPER_RECT* zone_rects = nullptr;  // left by layout; owned
  int32_t zone_rect_count = 0;
  VKReaderWriterLock lock;

  WRAPPER_INSTANCE_FIELDS() = default;
  WRAPPER_INSTANCE_FIELDS(const WRAPPER_INSTANCE_FIELDS&) = delete;
  WRAPPER_INSTANCE_FIELDS& operator=(const WRAPPER_INSTANCE_FIELDS&) = delete;
  ~WRAPPER_INSTANCE_FIELDS() { delete[] zone_rects; }
};

#endif
