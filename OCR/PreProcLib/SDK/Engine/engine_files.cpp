/*
 * Independent helpers: one pair keeps an instance's recognition mode in step with its data-file
 * name pattern, one writes a box as an hOCR attribute, and one builds a flat text row from four
 * heights.
 */
#include "Engine/engine_files.h"

#include <stdio.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"

const char* sdk_data_file_pattern(int32_t mode) {
  switch (mode) {
    case 1: return "VORK.Micr.%name%.bin";
    case 2: return "VORK.Mrz.%name%.bin";
    case 3: return "VORK.Field.%name%.bin";
    case 4: return "VORK.Cmc7.%name%.bin";
    default: return "VORK.%lang%.%name%.bin";
  }
}

int32_t sdk_get_recognition_mode(const sdk_instance* instance) {
  return instance ? instance->recognition_mode : -13;
}

int sdk_set_recognition_mode(sdk_instance* instance, int32_t mode) {
  if (!instance) return -13;
  // The pattern is stored first, so when memory runs out the old mode stays.
  if (instance->data_file_pattern.assign_text(sdk_data_file_pattern(mode)) != 1) return ENGINE_NO_MEMORY;
  instance->recognition_mode = mode;
  return 1;
}

int hocr_write_bbox(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t page_height, STRING* text) {
  if (!text) return -13;
  char buffer[96];
  // On a page 1000 high, bottom 100 and top 150 become rows 900 and 850, so top is written first.
  snprintf(buffer, sizeof buffer, "' title=\"bbox %d %d %d %d\">", left, page_height - top, right, page_height - bottom);
  return (*text += buffer) == 1 ? 1 : ENGINE_NO_MEMORY;
}

int make_row_from_metrics(TEXT_ROW** out, float baseline, float x_height, float descender, float ascender) {
  if (!out) return -13;
  *out = nullptr;
  TEXT_ROW* row = new (std::nothrow) TEXT_ROW;
  if (!row) return ENGINE_NO_MEMORY;
  // One spline piece covers the whole width, and its only non-zero coefficient is the constant
  // baseline.
  const int32_t x_starts[2] = {-32000, 32000};
  const double coefficients[3] = {0.0, 0.0, baseline};
  // With baseline 100, x-height 20, ascender 128 and descender 94 the row gets a rise of 8 and a
  // drop of -6.
  int status = row->init_from_spline(1, x_starts, coefficients, 0, 0, x_height, ascender - (baseline + x_height),
                                     descender - baseline);
  if (status != 1) {
    delete row;
    return status;
  }
  *out = row;
  return 1;
}
