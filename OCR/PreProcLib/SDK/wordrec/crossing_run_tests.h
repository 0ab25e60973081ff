// 'G' and 'S' from the vertical sequence of crossing counts on ten levels:
// two crossings, a run of four, a run of two, a run of four, two again.
#ifndef ENGINE_CROSSING_RUN_TESTS_H
#define ENGINE_CROSSING_RUN_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;

int char_shape_test_57(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_58(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);

#endif
