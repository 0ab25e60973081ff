// The letter 't': a stem with a crossbar sticking out far enough, the top
// of the blob over the stem and a foot turning right.
#ifndef ENGINE_T_TESTS_H
#define ENGINE_T_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_142(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_143(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_144(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t hook_variant);
int char_shape_test_145(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, uint8_t mean_stem);
int char_shape_test_146(const sdk_instance* instance, const CHOP_OUTLINE* outline, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
