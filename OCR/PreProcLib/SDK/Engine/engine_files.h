// Recognition mode of an instance with its data-file name pattern, and the
// hOCR box attribute.
#ifndef SDK_ENGINE_FILES_H
#define SDK_ENGINE_FILES_H

#include <stdint.h>

class STRING;
struct TEXT_ROW;
struct sdk_instance;

int32_t sdk_get_recognition_mode(const sdk_instance* instance);  // -13 without instance
// Any mode outside 1..4 takes the text pattern. 1, 2 or -13.
int sdk_set_recognition_mode(sdk_instance* instance, int32_t mode);
const char* sdk_data_file_pattern(int32_t mode);
// Appends "' title=\"bbox l t r b\">" with rows counted from the top
// (engine boxes count y upwards). 1, 2 or -13.
int hocr_write_bbox(int32_t left, int32_t bottom, int32_t right, int32_t top, int32_t page_height, STRING* text);

// A text row with a flat baseline at baseline (from x -32000 on), the
// x-height, ascender rise ascender - baseline - x_height and descender drop
// descender - baseline. 1 with the row handed out, 2, or the row's failure
// (nothing handed out).
int make_row_from_metrics(TEXT_ROW** out, float baseline, float x_height, float descender, float ascender);

#endif
