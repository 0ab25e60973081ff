// Letters of a stem with arms or bars: 'E' / 'F' by a bottom bar and empty
// gaps, 'r' by an arm near the right, 'L' by its foot, 'f' by a far-reaching
// top, 'S' by flat top and bottom rows, '&' by two loops and a free arm.
#ifndef ENGINE_BAR_ARM_TESTS_H
#define ENGINE_BAR_ARM_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_113(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_114(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
// detached (optional) gets 1 when a small piece right of the foot decides.
int char_shape_test_140(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height, int32_t* detached);
int char_shape_test_138(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_139(const CHOP_OUTLINE* first, int16_t left, int16_t bottom, int16_t width, int16_t height);
int char_shape_test_141(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_184(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_173(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
