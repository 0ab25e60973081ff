// The recognition control's share of the instance: the pass switches and
// adaption settings the page loops and their workers read.
#ifndef ENGINE_CONTROL_FIELDS_H
#define ENGINE_CONTROL_FIELDS_H

#include <stdint.h>

struct POLY_BLOB;
struct TEXT_ROW;

struct CONTROL_INSTANCE_FIELDS {
  // Both set from the zone flag given when the recogniser is initialised.
  uint8_t special_pass = 0;
  uint8_t special_zone = 0;
  // Smallest height and width of a word's single blob marked square.
  int32_t min_blob_size = 0;
  // Adaption: the accept-mask switch, the mode bits of the adaptability
  // test, the adaption-test run and its rejection switch, and the byte the
  // instance takes from the engine beside the adaption-test switch.
  uint8_t accept_string_output = 0;
  int32_t adaption_mode_bits = 39;
  uint8_t minimal_accept_adaption = 0;
  uint8_t minimal_accept_companion = 0;
  uint8_t minimal_rejection = 0;
  // Passes: 2 runs the first pass only; the output's extra step.
  int32_t pass_recognition_mode = 1;
  uint8_t output_extra_step = 1;
  // The page-layout scale and its products with the layout's x and y scales.
  float layout_scale = 1.0f;
  float layout_scale_x = 1.0f;
  float layout_scale_y = 1.0f;
  // The blob and row kept by a two-step blob comparison until its second call.
  const TEXT_ROW* remembered_row = nullptr;
  const POLY_BLOB* remembered_blob = nullptr;
};

#endif
