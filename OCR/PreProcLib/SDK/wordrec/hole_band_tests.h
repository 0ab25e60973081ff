// Characters told apart by their holes and by how much steep outline lies
// in narrow horizontal bands: '8' and 'B', 'a', '5' and '6', '6', '2', '0'.
#ifndef ENGINE_HOLE_BAND_TESTS_H
#define ENGINE_HOLE_BAND_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

// '8' or 'B'; narrow_upper (may be null) tells whether the upper hole of an
// '8' is narrow.
int char_shape_test_61(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height,
                       uint8_t* narrow_upper);
int char_shape_test_70(const CHOP_OUTLINE* outline, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_102(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_99(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                       int16_t width, int16_t height, CHOP_OUTLINE* const pair[2]);
int char_shape_test_100(int16_t left, int16_t bottom, int16_t width, int16_t height, CHOP_OUTLINE* const one[1]);
int char_shape_test_101(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, CHOP_OUTLINE* const pair[2]);

#endif
