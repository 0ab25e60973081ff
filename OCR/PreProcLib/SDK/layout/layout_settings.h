// The page layout's share of the engine instance: modes and tuning values it
// reads, and the page state it keeps from one request to the next. Fields
// that text ordering already owns (language_code, cjk_mode,
// recognition_module_type, page_rejected, image_scale_x/y) stay there.
#ifndef ENGINE_LAYOUT_SETTINGS_H
#define ENGINE_LAYOUT_SETTINGS_H

#include <stdint.h>

#include "ccstruct/geometry.h"

class VKReaderWriterLock;

struct LAYOUT_INSTANCE_FIELDS {
  uint8_t favor_graphics = 0;
  int32_t detect_vertical_zones = 0;  // 0 auto, 1 on, 2 off
  uint8_t detect_zone_rotation_angle = 0;
  uint8_t layout_discard_isolated_specks = 1;
  int32_t layout_min_blob_height = 6;
  uint8_t extra_blob_pass_enabled = 1;
  int32_t page_resolution = 300;
  float scale_x = 1.0f;
  float scale_y = 1.0f;

  BOX16 page_content_box;
  BOX16 segmentation_zone_box;
  float image_zoom = 1.0f;
  float page_skew_gradient = 0.0f;
  // The instance's lock that threaded steps pass through when their work
  // item ends; set by the API (absent: no lock is taken).
  VKReaderWriterLock* instance_lock = nullptr;
};

// Tuning values of the layout lines' baseline fits (engine-wide, set when
// the engine is made).
struct LAYOUT_ENGINE_SETTINGS {
  double flat_fit_error_weight = 3.0;
  uint8_t straight_baselines = 0;
  uint8_t line_quadratic_segments = 0;
  int32_t bend_min_nodes = 8;
  int32_t bend_window = 6;
  double bend_shift_fraction = 0.02;
  double quadratic_fit_tolerance = 0.1;
  double height_max_width_factor = 8.0;
  double line_descender_fraction = 0.25;
  double line_xheight_fraction = 0.5;
  double line_ascender_fraction = 0.25;
  double line_height_factor = 1.25;
  int32_t height_min_blob_height = 7;
  double height_max_fill = 0.7;
  double height_quantile = 0.75;
  double height_upper_quantile = 0.9;
};

// Resolution values of a page image given to the instance: the larger
// resolution, and per axis the ratio that brings the coarser axis up to the
// finer one (both 1 for a page over 15,999 pixels on either side).
void set_layout_page_resolution(LAYOUT_INSTANCE_FIELDS* fields, int32_t x_resolution, int32_t y_resolution,
                                int32_t width, int32_t height);

#endif
