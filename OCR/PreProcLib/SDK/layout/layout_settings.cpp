/*
 * Derives the working resolution and axis scales of a page. The resolution is stored even when the
 * size or resolution check leaves both scales at 1. For 200 by 100, it is 200 and scale_y becomes
 * 2.
 */
#include "layout/layout_settings.h"

void set_layout_page_resolution(LAYOUT_INSTANCE_FIELDS* fields, int32_t x_resolution, int32_t y_resolution,
                                int32_t width, int32_t height) {
  fields->page_resolution = x_resolution > y_resolution ? x_resolution : y_resolution;
  fields->scale_x = 1.0f;
  fields->scale_y = 1.0f;
  if (width > 15999 || height > 15999 || x_resolution <= 0 || y_resolution <= 0) return;
  if (x_resolution < y_resolution)
    fields->scale_x = static_cast<float>(y_resolution) / static_cast<float>(x_resolution);
  else if (y_resolution < x_resolution)
    fields->scale_y = static_cast<float>(x_resolution) / static_cast<float>(y_resolution);
}
