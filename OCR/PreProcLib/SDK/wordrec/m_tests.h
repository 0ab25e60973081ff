// The letter 'm': six evenly spaced crossings at mid-height, or three humps
// of equal height.
#ifndef ENGINE_M_TESTS_H
#define ENGINE_M_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// long_legs: every mid-height crossing must be a step at least half the
// height long. mid_crossing_count (optional) gets the crossings found.
int char_shape_test_228(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, bool long_legs, int16_t* mid_crossing_count);
int char_shape_test_229(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
