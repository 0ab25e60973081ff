#include "Engine/engine_files.h"

#include <stdio.h>

#include "Engine/sdk_instance.h"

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
  if (instance->data_file_pattern.assign_text(sdk_data_file_pattern(mode)) != 1) return ENGINE_NO_MEMORY;
  instance->recognition_mode = mode;
  return 1;
}

int hocr_write_bbox(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t page_height, STRING* text) {
  if (!text) return -13;
  char buffer[96];
  snprintf(buffer, sizeof buffer, "' title=\"bbox %d %d %d %d\">", left, page_height - top, right, page_height - bottom);
  return (*text += buffer) == 1 ? 1 : ENGINE_NO_MEMORY;
}
