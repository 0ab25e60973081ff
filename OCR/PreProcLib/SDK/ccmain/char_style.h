// Style of one recognised character, measured on its polygonal outlines in
// recognition-image pixels (y upward): stroke weight against the row's body
// height (bold), lean of its strokes (italic), upright stems, and serifs at
// its stroke ends.
#ifndef ENGINE_CHAR_STYLE_H
#define ENGINE_CHAR_STYLE_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct POLY_BLOB;
struct OUTLINE;
struct OUTLINE_LIST;
struct TEXT_ROW;

struct CHAR_STYLE {
  int16_t bold_score = 0;
  uint8_t italic = 0;
  uint8_t stroke_exact = 0;  // 100 when the width came from the longest run
  double stroke_width = 0.0;
  uint8_t has_stems = 0;
  double reference_height = 1.0;
};

// 1, or 2 when memory runs out. size is accepted and not used.
int measure_char_style(sdk_instance* instance, const POLY_BLOB* blob, int32_t size, const TEXT_ROW* row,
                       CHAR_STYLE* style);
// The same, given the blob's outer box (blob_outer_box); with
// profile_slant_read false a character without stems is not measured for
// the slant of its edge profiles (italic 0), for a caller that sets italic
// itself.
int measure_char_style(sdk_instance* instance, const POLY_BLOB* blob, int32_t size, const TEXT_ROW* row,
                       CHAR_STYLE* style, bool profile_slant_read, const BOX16& outer_box);
// 1; serif is 0 or 1.
int detect_serifs(sdk_instance* instance, const POLY_BLOB* blob, const TEXT_ROW* row, uint8_t* serif);
// The same, given the blob's outer box.
int detect_serifs(sdk_instance* instance, const POLY_BLOB* blob, const TEXT_ROW* row, uint8_t* serif,
                  const BOX16& outer_box);

// Boxes: outer (stored boxes and every corner rounded outward) and point
// (corners rounded to nearest), children included; the measurement box is
// their union with the stored box.
BOX16 outline_outer_box(const OUTLINE* outline);
BOX16 blob_outer_box(const POLY_BLOB* blob);
BOX16 outline_point_box(const OUTLINE* outline);
BOX16 blob_point_box(const POLY_BLOB* blob);
BOX16 style_measurement_box(const POLY_BLOB* blob);
BOX16 style_measurement_box(const POLY_BLOB* blob, const BOX16& outer_box);
// lroundf's value as an int32_t.
int32_t round_half_away(float f);

// Extent profiles of a box w wide and h high: per row the nearest ink from
// the left and right edges, per column from the bottom and the top; -1
// where no edge reaches.
struct STYLE_PROFILES {
  int32_t w = 0, h = 0;
  int32_t* row_left = nullptr;
  int32_t* row_right = nullptr;
  int32_t* col_bottom = nullptr;
  int32_t* col_top = nullptr;
  ~STYLE_PROFILES();
  int init(int32_t width, int32_t height);  // 1, or 2
};
int raster_outline_edges(const OUTLINE* outline, int32_t left, int32_t bottom, STYLE_PROFILES* profiles);
// 1, or 2 when the histogram cannot be set up (italic 0).
int slant_from_profiles(const STYLE_PROFILES& profiles, uint8_t* italic);
// 1, or 2.
int stroke_width_estimate(const POLY_BLOB* blob, const BOX16& box, double* stroke_width, uint8_t* stroke_exact);
void slant_vote(const OUTLINE_LIST& outlines, const BOX16& box, const TEXT_ROW* row, uint8_t* has_stems,
                uint8_t* italic, double stroke);
// Reference body height of a row; the bold score of a stroke against it.
double style_reference_height(const TEXT_ROW* row);
int16_t bold_score_of(double stroke, double reference_height, uint8_t stroke_exact, int32_t w, int32_t h);

#endif
