// The instance's share of the blob classification entry and its rule bases:
// the zone filter, the page image's rescaling, and the shape-test table the
// rules call through.
#ifndef ENGINE_DECISION_FIELDS_H
#define ENGINE_DECISION_FIELDS_H

#include <stdint.h>

struct SHAPE_TEST_TABLE;

struct CLASSIFY_DECISION_FIELDS {
  uint8_t digit_filter = 0;     // the zone's character filter includes Digit or Plus
  float image_x_scale = 1.0f;   // resolution scale times the page enlargement
  float image_y_scale = 1.0f;
  // Rules that name characters by their raw position in the English
  // character set; tests and benchmarks turn them off to measure them.
  bool raw_id_rules = true;
  const SHAPE_TEST_TABLE* shape_tests = nullptr;  // null: the built-in tests
};

#endif
