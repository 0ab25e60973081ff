// Ink balance from row and column sums of the outline's passes: 'W' heavy
// below, 'M' heavy above, 'H' balanced; 'n' open below, 'u' open above.
#ifndef ENGINE_INK_SUM_TESTS_H
#define ENGINE_INK_SUM_TESTS_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

int char_shape_test_214(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);
int char_shape_test_196(const sdk_instance* instance, const CHOP_OUTLINE* first, int16_t left, int16_t bottom,
                        int16_t width, int16_t height);

#endif
