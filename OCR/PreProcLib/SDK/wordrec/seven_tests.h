// The digit '7': a flat top bar reaching both sides of the box above one
// slanted stem.
#ifndef ENGINE_SEVEN_TESTS_H
#define ENGINE_SEVEN_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_97(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height);
int char_shape_test_98(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                       int16_t width, int16_t height);

#endif
