// The open bowls 'c', 'e' and 'G': the crossbar of 'e', the right-hand
// opening of 'c' and the spur of 'G'.
#ifndef ENGINE_OPEN_BOWL_TESTS_H
#define ENGINE_OPEN_BOWL_TESTS_H

#include <stdint.h>

// Declares shape tests that take outlines with their box, given as left, bottom, width and height
// in 16-bit values, and answer with an int. Five of them take a single outline, while test 110
// also takes a pair.
struct CHOP_OUTLINE;
struct sdk_instance;

// pair must point to two entries. The compiler does not check the 2, because an array parameter is
// passed as a plain pointer.
int char_shape_test_110(const sdk_instance* instance, const CHOP_OUTLINE* ignored, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, CHOP_OUTLINE* const pair[2]);
int char_shape_test_118(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_158(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_178(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_179(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_180(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
